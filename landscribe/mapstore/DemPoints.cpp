#include "landscribe/mapstore/DemPoints.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geokern/vector/records.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

namespace {

constexpr const char* kHeightAttr = "141";

// The current object is a height point of the mask with a readable height.
[[nodiscard]] bool ReadHeightPoint(ISFFile* SF, const std::string& Mask, double& H) {
  if (SF->GetLoc() != 1 || !sys::MatchMask(SF->GetCharCode(), Mask)) return false;
  std::string v;
  if (!GetAttrValueByName(SF, kHeightAttr, v) || v.empty()) return false;
  return sys::ParseDoubleText(v, H, true) && std::isfinite(H);
}

int32_t CountHeightPoints(ISFFile* SF, const std::string& Mask) {
  int32_t n = 0;
  double h = 0;
  if (!SF->Reset()) return 0;
  while (SF->GetNextObject())
    if (ReadHeightPoint(SF, Mask, h)) ++n;
  return n;
}

[[nodiscard]] bool HasGeoreference(ITransformedRaster* Raster) {
  const base::VERTEX src{0, 0};
  base::VERTEX a{}, b{};
  return Raster->ColRow2XY(&a, &src, 1) && Raster->XY2ColRow(&b, &src, 1);
}

// The cluster pass: surrounded points go, frame by frame. False when the
// index of the points was refused memory (the user told): nothing deleted.
[[nodiscard]] bool DeleteClusters(ISFFile* SF, const std::string& Mask, double Radius, double Spread) {
  ClearProgressBar();
  SetProgressCaption("Удаление скоплений...");
  SetProgressBarText("Сбор информации...");
  TSpatIndMod index;
  double h = 0;
  if (!SF->Reset()) return true;
  TPolyMetric m;
  while (SF->GetNextObject()) {
    ui::ProcessMessages();
    if (!ReadHeightPoint(SF, Mask, h) || !GetObjMetric(SF, m) || m.CountPoints() < 1) continue;
    if (std::fabs(h) > 2e9) continue;
    if (!index.AddPoint(m.GetMetricVal(1), SF->GetNumbZap(), int32_t(std::lround(h)))) return false;
  }
  int32_t frames = 0, nx = 0, ny = 0;
  // No frames: fewer points than a cluster needs.
  if (!index.FormFrames(20) || !index.GetCountFrames(frames, nx, ny)) return true;
  TDoubleDoubleCont* pts = nullptr;
  TIntCont *recs = nullptr, *heights = nullptr;
  if (!index.GetPointerToPoints(pts) || !index.GetPointerToIndex1(recs) || !index.GetPointerToIndex2(heights))
    return false;
  std::vector<char> deleted(size_t(pts->Count()) + 1, 0);
  TIntCont ids;
  T3DoubleCont near;
  std::vector<int32_t> nearIds;
  for (int32_t y = 1; y <= ny; ++y) {
    SetProgressPos(int32_t(std::lround(y * 100.0 / ny)));
    for (int32_t x = 1; x <= nx; ++x) {
      ui::ProcessMessages();
      // x, y run over the index's own frames.
      if (!index.GetIndOnFrame(x, y, 1, ids)) continue;
      near.Clear();
      nearIds.clear();
      for (int32_t k = 1; k <= ids.Count(); ++k) {
        const int32_t id = ids.GetValue(k);
        if (deleted[size_t(id)]) continue;
        const TPointDouble p = pts->GetVal(id);
        near.AddVal({p.X, p.Y, double(heights->GetValue(id))});
        nearIds.push_back(id);
      }
      if (near.Count() <= 3) continue;
      // Points deleted here stay in the list for the rest of this frame.
      for (int32_t k = near.Count(); k >= 1; --k) {
        const int32_t id = nearIds[size_t(k - 1)];
        if (deleted[size_t(id)] || !IsPointSurrounded(near.GetVal(k), near, Radius, Spread)) continue;
        if (SF->DelNumbObject(recs->GetValue(id))) deleted[size_t(id)] = 1;
      }
    }
  }
  return true;
}

// Cells From .. From + Count - 1 of Row into Z (undefined where they cannot
// be read); with Places, Row goes into the row of each of their places.
// While Blocks holds, the cells are asked for in one block read, the cells
// it leaves unread staying undefined as GetPixel leaves them; a raster
// that refuses it is read cell by cell from then on. Kept apart from its
// callers so that what lives across each call stays in registers: a count
// kept in memory would make every call wait on the one before.
[[gnu::noinline]] void ReadCells(ITransformedRaster* Raster, int32_t Row, int32_t From, int32_t Count, int16_t* Z,
                                 base::VERTEX* Places, bool& Blocks) {
  const int16_t undef = int16_t(DemUndefValue);
  const double row = double(Row);
  if (Blocks) {
    std::fill_n(Z, Count, undef);
    if (Raster->GetPixelBlock(From, Row, Count, 1, Z)) {
      if (Places != nullptr)
        for (int32_t c = 0; c < Count; ++c) Places[c].y = row;
      return;
    }
    Blocks = false;
  }
  // Read only where GetPixel stored it.
  int16_t v = 0;
  if (Places == nullptr) {
    for (int32_t c = 0; c < Count; ++c) Z[c] = Raster->GetPixel(From + c, Row, &v) ? v : undef;
    return;
  }
  for (int32_t c = 0; c < Count; ++c) {
    Z[c] = Raster->GetPixel(From + c, Row, &v) ? v : undef;
    Places[c].y = row;
  }
}

// The sums of one block's cells for their mean: places (easting,
// northing), whole heights and the number of cells.
struct TPlaceSum {
  base::VERTEX P;
  int64_t Z;
  int32_t N;
};

// Column sums of 32 bits hold this many rows of 16-bit heights.
constexpr int32_t kMaxColumnRows = 65535;

// Adds the places D of one image row of Count blocks, Block cells each side
// by side, to the blocks' sums T, and Block to their counts. Each block's
// places are added in the order of its cells; eight blocks are summed side
// by side, so that eight chains of additions overlap instead of each
// waiting on the one before.
void AddPlaces(TPlaceSum* T, const base::VERTEX* D, size_t Count, size_t Block) {
  constexpr size_t K = 8;
  size_t b = 0;
  for (; b + K <= Count; b += K) {
    TPlaceSum* t = T + b;
    const base::VERTEX* d = D + b * Block;
    double e[K], n[K];
#pragma GCC unroll 8
    for (size_t k = 0; k < K; ++k) {
      e[k] = t[k].P.x;
      n[k] = t[k].P.y;
    }
    for (size_t i = 0; i < Block; ++i) {
#pragma GCC unroll 8
      for (size_t k = 0; k < K; ++k) {
        e[k] += d[k * Block + i].x;
        n[k] += d[k * Block + i].y;
      }
    }
#pragma GCC unroll 8
    for (size_t k = 0; k < K; ++k) {
      t[k].P = {e[k], n[k]};
      t[k].N += int32_t(Block);
    }
  }
  for (; b < Count; ++b) {
    const base::VERTEX* d = D + b * Block;
    double e = T[b].P.x, n = T[b].P.y;
    for (size_t i = 0; i < Block; ++i) {
      e += d[i].x;
      n += d[i].y;
    }
    T[b].P = {e, n};
    T[b].N += int32_t(Block);
  }
}

// The choice of one block's point over its Block x Block cells, row by
// row: Z(j, i) the height of cell i of row j, XY(j, i, x, y) its place
// (false when it has none). Undefined cells are ignored, ocean cells count
// as 0; mode 0 the first cell, 1 the mean, 2 the lowest, 3 the highest
// (the first of equals), another mode (0, 0, 0) when any cell is defined.
template <class FZ, class FXY>
[[nodiscard]] bool ChooseCell(int32_t Mode, int32_t Block, FZ&& Z, FXY&& XY, TXYZ& P) {
  P = {0, 0, 0};
  const auto usable = [](double& h) {
    if (h == DemUndefValue) return false;
    if (h == DemOceanValue) h = 0;
    return true;
  };
  double x = 0, y = 0;
  if (Mode == 0) {
    double h = Z(0, 0);
    if (!usable(h) || !XY(0, 0, x, y)) return false;
    P = {x, y, h};
    return true;
  }
  int32_t n = 0, bj = 0, bi = 0;
  double sx = 0, sy = 0, sz = 0, best = 0;
  for (int32_t j = 0; j < Block; ++j)
    for (int32_t i = 0; i < Block; ++i) {
      double h = Z(j, i);
      if (!usable(h)) continue;
      if (n == 0 || (Mode == 2 && h < best) || (Mode == 3 && h > best)) {
        best = h;
        bj = j;
        bi = i;
      }
      if (Mode == 1) {
        if (!XY(j, i, x, y)) return false;
        sx += x;
        sy += y;
        sz += h;
      }
      ++n;
    }
  if (n == 0) return false;
  if (Mode == 1) {
    P = {sx / n, sy / n, sz / n};
  } else if (Mode == 2 || Mode == 3) {
    if (!XY(bj, bi, x, y)) return false;
    P = {x, y, best};
  }
  return true;
}

}  // namespace

bool ThinDemPoints(const std::string& CodeMask, ISFFile* SF, int32_t& Count, double Step, double Shift, double Tol,
                   double Radius, double Spread) {
  Count = 0;
  if (SF == nullptr || !std::isfinite(Step) || !std::isfinite(Shift) || !std::isfinite(Tol)) return false;
  const int64_t S = std::llround(Step * 100), T = std::llround(Tol * 100), B = std::llround(Shift * 100);
  // A step below a centimetre has no levels to compare with.
  if (S <= 0) return false;
  ClearProgressBar();
  SetProgressCaption("Прореживание точек DEM");
  ShowProgress();
  const int32_t N = CountHeightPoints(SF, CodeMask);
  int32_t n = 0;
  double H = 0;
  // A point that cannot be deleted (the map refuses the write) stops the thinning.
  bool deleted = true;
  if (SF->Reset()) {
    while (SF->GetNextObject()) {
      ui::ProcessMessages();
      if (!ReadHeightPoint(SF, CodeMask, H) || std::fabs(H) > 1e15) continue;
      if (++n % 10 == 0 && N > 0) SetProgressPos(int32_t(std::lround(n * 100.0 / N)));
      const int64_t r = (std::llround(H * 100) - B) % S;
      if ((r <= T || S - r <= T) && !SF->DelCurrObject()) {
        deleted = false;
        break;
      }
    }
  }
  const bool clustered = deleted && (Radius == 0 || DeleteClusters(SF, CodeMask, Radius, Spread));
  SetProgressBarText("Сбор информации...");
  Count = N - CountHeightPoints(SF, CodeMask);
  HideProgress();
  return clustered;
}

bool ChooseBlockPoint(int32_t Mode, const T3DoubleCont& Points, int32_t Block, TXYZ& P) {
  P = {0, 0, 0};
  if (Block <= 0 || int64_t(Points.Count()) != int64_t(Block) * Block) return false;
  const TXYZ* c = Points.GetPointerToMetric();
  return ChooseCell(
      Mode, Block, [&](int32_t j, int32_t i) { return c[size_t(j) * size_t(Block) + size_t(i)].Z; },
      [&](int32_t j, int32_t i, double& x, double& y) {
        const TXYZ& q = c[size_t(j) * size_t(Block) + size_t(i)];
        x = q.X;
        y = q.Y;
        return true;
      },
      P);
}

bool DemToHeightPoints(ITransformedRaster* Raster, int32_t Mode, ISFFile* SF, int32_t Block, const std::string& Code) {
  if (Block <= 0 || Raster == nullptr || SF == nullptr || Mode < 0 || Mode > 3) return false;
  // Heights are 16-bit cells; a cell of another size would not fit the
  // height it is read into.
  if (Raster->GetCellSize() != 2) return false;
  // Without a georeference no cell has a place.
  if (!HasGeoreference(Raster)) return false;
  const int32_t rows = Raster->GetImageHeight() / Block, cols = Raster->GetImageWidth() / Block;
  const size_t width = size_t(cols) * size_t(Block);
  const int32_t undef = DemUndefValue, ocean = DemOceanValue;
  // Cells of two bytes are read a row piece at a time where the raster can.
  bool blocks = true;
  // The map's frame as RecalcMapFrame would find it reading the map back:
  // the objects there now, then the points as they are appended.
  TMapFrameSum frame;
  if (!frame.AddMap(SF)) return false;
  T3DoubleCont chosen;
  const auto append = [&] {
    if (chosen.Count() == 0) return true;
    BaseSFType hdr{};
    if (!SF->GetSFHdr(hdr) || !SF->AddNewHeightPointObjects(Code.c_str(), &chosen)) return false;
    const TXYZ* p = chosen.GetPointerToMetric();
    for (int32_t k = 0; k < chosen.Count(); ++k) frame.Add({p[k].X, p[k].Y, p[k].X, p[k].Y}, hdr.NumbMax + k + 1);
    return true;
  };
  if (Mode == 1) {
    // The mean needs the places of all its cells. The sums of every block of
    // the block row grow image row by image row, each block's cells added
    // row by row as ChooseCell adds them, so both give the same points; the
    // blocks' sums are independent of each other and grow side by side.
    // Heights are whole numbers: their sum is kept whole, which is what the
    // sum of their doubles is while it stays below 2^53, and a whole sum is
    // the same in any order.
    const bool wholeZ = int64_t(Block) * Block < (int64_t(1) << 36);
    // Where a piece has neither value, its heights go into sums per column
    // (of 32 bits: Block of them fit) that the block takes at the end.
    const bool columnZ = wholeZ && Block <= kMaxColumnRows;
    // The two values as cells hold them, compared lane by lane; a value no
    // cell can hold is never met, and the other stands in for it.
    const bool undefFits = undef >= INT16_MIN && undef <= INT16_MAX;
    const bool oceanFits = ocean >= INT16_MIN && ocean <= INT16_MAX;
    const int16_t undef16 = int16_t(undefFits ? undef : ocean), ocean16 = int16_t(oceanFits ? ocean : undef16);
    std::vector<TPlaceSum> sums(static_cast<size_t>(cols));
    std::vector<double> zs(wholeZ ? 0 : size_t(cols));
    // A block row is taken in pieces of whole blocks, some thousand cells
    // wide, all Block rows of a piece before the next: heights, places and
    // sums of the piece stay in the nearest cache while they are summed.
    const size_t piece = size_t(Block) * std::max<size_t>(1, 1024 / size_t(Block));
    std::vector<int16_t> z(std::min(piece, width));
    std::vector<int32_t> columns(columnZ ? z.size() : 0);
    std::vector<base::VERTEX> src(width), xy(z.size());
    for (size_t c = 0; c < width; ++c) src[c].x = double(c);
    for (int32_t br = 0; br < rows; ++br) {
      ui::ProcessMessages();
      std::fill(sums.begin(), sums.end(), TPlaceSum{{0, 0}, 0, 0});
      std::fill(zs.begin(), zs.end(), 0.0);
      for (size_t c0 = 0; c0 < width; c0 += piece) {
        // Whole blocks (so is the width).
        const size_t n = std::min(piece, width - c0);
        const size_t nb = n / size_t(Block), first = c0 / size_t(Block);
        int32_t* col = columns.data();
        std::fill(columns.begin(), columns.end(), 0);
        for (int32_t j = 0; j < Block; ++j) {
          // Nothing that lives across the calls is summed there: it would
          // wait on memory at every cell.
          ReadCells(Raster, br * Block + j, int32_t(c0), int32_t(n), z.data(), &src[c0], blocks);
          if (!Raster->ColRow2XY(xy.data(), &src[c0], int32_t(n))) return false;
          // The heights into their columns, looking for an undefined or
          // ocean cell among them on the way.
          int32_t special = 0;
          if (columnZ) {
            for (size_t c = 0; c < n; ++c) {
              col[c] += z[c];
              special |= int32_t(z[c] == undef16) | int32_t(z[c] == ocean16);
            }
            special &= int32_t(undefFits || oceanFits);
            if (!special) {
              AddPlaces(&sums[first], xy.data(), nb, size_t(Block));
              continue;
            }
            // Such a row of the piece is summed cell by cell.
            for (size_t c = 0; c < n; ++c) col[c] -= z[c];
          }
          for (size_t b = 0; b < nb; ++b) {
            const size_t bc = first + b;
            // The sums in locals: the cells cannot be stored over them.
            TPlaceSum s = sums[bc];
            const int16_t* h = &z[b * size_t(Block)];
            const base::VERTEX* d = &xy[b * size_t(Block)];
            double zd = wholeZ ? 0 : zs[bc];
            for (int32_t i = 0; i < Block; ++i) {
              int32_t v = h[i];
              if (v == undef) continue;
              if (v == ocean) v = 0;
              s.P.x += d[i].x;
              s.P.y += d[i].y;
              s.Z += v;
              zd += double(v);
              ++s.N;
            }
            if (!wholeZ) zs[bc] = zd;
            sums[bc] = s;
          }
        }
        if (columnZ)
          for (size_t b = 0; b < nb; ++b) {
            int64_t zw = 0;
            for (size_t c = b * size_t(Block), e = c + size_t(Block); c < e; ++c) zw += col[c];
            sums[first + b].Z += zw;
          }
      }
      chosen.Clear();
      for (int32_t bc = 0; bc < cols; ++bc) {
        const TPlaceSum& s = sums[size_t(bc)];
        if (s.N == 0) continue;
        const double zsum = wholeZ ? double(s.Z) : zs[size_t(bc)];
        // The raster's easting first; the map's northing first.
        chosen.AddVal({s.P.y / s.N, s.P.x / s.N, zsum / s.N});
      }
      if (!append()) return false;
    }
    // No point chosen leaves the header as it was.
    return frame.Count == 0 || frame.Write(SF);
  }
  // The heights of one block row, image row by image row (mode 0 looks at
  // its first row only); the other modes need only the place of the cell
  // they choose.
  std::vector<int16_t> z(width * size_t(Block));
  const int32_t usedRows = Mode == 0 ? 1 : Block;
  for (int32_t br = 0; br < rows; ++br) {
    ui::ProcessMessages();
    for (int32_t j = 0; j < usedRows; ++j)
      ReadCells(Raster, br * Block + j, 0, int32_t(width), &z[size_t(j) * width], nullptr, blocks);
    chosen.Clear();
    for (int32_t bc = 0; bc < cols; ++bc) {
      const size_t c0 = size_t(bc) * size_t(Block);
      // The first cell, or the first of the lowest (highest) heights.
      int32_t bj = -1, bi = 0, best = 0;
      for (int32_t j = 0; j < Block && !(Mode == 0 && j > 0); ++j) {
        const int16_t* h = &z[size_t(j) * width + c0];
        const int32_t n = Mode == 0 ? 1 : Block;
        for (int32_t i = 0; i < n; ++i) {
          int32_t v = h[i];
          if (v == undef) continue;
          if (v == ocean) v = 0;
          if (bj < 0 || (Mode == 2 ? v < best : v > best)) {
            best = v;
            bj = j;
            bi = i;
          }
        }
      }
      if (bj < 0) continue;
      const base::VERTEX cr{double(c0 + size_t(bi)), double(br * Block + bj)};
      base::VERTEX d{};
      if (!Raster->ColRow2XY(&d, &cr, 1)) return false;
      chosen.AddVal({d.y, d.x, double(best)});
    }
    if (!append()) return false;
  }
  // No point chosen leaves the header as it was.
  return frame.Count == 0 || frame.Write(SF);
}

bool HeightPointsToRaster(const std::string& Mask, ISFFile* SF, ITransformedRaster* Raster, int32_t& Count,
                          bool* WriteFailed, std::vector<TDemCellWas>* Written) {
  Count = 0;
  if (WriteFailed != nullptr) *WriteFailed = false;
  if (SF == nullptr || Raster == nullptr || !SF->Reset() || !HasGeoreference(Raster)) return false;
  // Heights are written as 16-bit cells: another cell size would read past
  // the value.
  if (Raster->GetCellSize() != 2) return false;
  TPolyMetric m;
  double H = 0;
  int32_t n = 0;
  // The cells written with the heights they had, to be put back when a
  // later one cannot be written: the raster takes all the heights or none.
  std::vector<TDemCellWas> written;
  while (SF->GetNextObject()) {
    if (++n % 10 == 0) ui::ProcessMessages();
    if (!ReadHeightPoint(SF, Mask, H) || !GetObjMetric(SF, m)) continue;
    if (m.CountPoly() != 1 || m.CountPoints() < 1 || m.CountPoints() > 2) continue;
    const double z = std::round(H);
    // A height that does not fit a cell would be written wrapped.
    if (z < INT16_MIN || z > INT16_MAX) continue;
    const TPointDouble p = m.GetMetricVal(1);
    const base::VERTEX src{p.Y, p.X};
    base::VERTEX cr{};
    if (!Raster->XY2ColRow(&cr, &src, 1) || !std::isfinite(cr.x) || !std::isfinite(cr.y)) continue;
    if (std::fabs(cr.x) > 2e9 || std::fabs(cr.y) > 2e9) continue;
    const int16_t v = int16_t(z);
    const int32_t col = int32_t(std::lround(cr.x)), row = int32_t(std::lround(cr.y));
    // A cell that cannot be read lies outside the raster (or in a tile it
    // lacks): the point is not this raster's.
    int16_t was = 0;
    if (!Raster->GetPixel(col, row, &was)) continue;
    if (!Raster->SetPixel(col, row, &v)) {
      (void)PutDemCellsBack(Raster, written);  // cells just written: best effort, the failure is told
      Count = 0;
      if (WriteFailed != nullptr) *WriteFailed = true;
      return false;
    }
    written.push_back({col, row, was});
    ++Count;
  }
  if (Written != nullptr) Written->insert(Written->end(), written.begin(), written.end());
  return true;
}

bool PutDemCellsBack(ITransformedRaster* Raster, const std::vector<TDemCellWas>& Cells) {
  if (Raster == nullptr) return Cells.empty();
  // Every cell is tried, whichever did not take its height.
  bool ok = true;
  for (auto w = Cells.rbegin(); w != Cells.rend(); ++w) ok = Raster->SetPixel(w->Col, w->Row, &w->Was) && ok;
  return ok;
}
