#include "landscribe/mapstore/DemPoints.h"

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
bool ReadHeightPoint(ISFFile* SF, const std::string& Mask, double& H) {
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

bool HasGeoreference(ITransformedRaster* Raster) {
  const base::VERTEX src{0, 0};
  base::VERTEX a{}, b{};
  return Raster->ColRow2XY(&a, &src, 1) && Raster->XY2ColRow(&b, &src, 1);
}

// The cluster pass: surrounded points go, frame by frame.
void DeleteClusters(ISFFile* SF, const std::string& Mask, double Radius, double Spread) {
  ClearProgressBar();
  SetProgressCaption("Удаление скоплений...");
  SetProgressBarText("Сбор информации...");
  TSpatIndMod index;
  double h = 0;
  if (!SF->Reset()) return;
  TPolyMetric m;
  while (SF->GetNextObject()) {
    ui::ProcessMessages();
    if (!ReadHeightPoint(SF, Mask, h) || !GetObjMetric(SF, m) || m.CountPoints() < 1) continue;
    if (std::fabs(h) > 2e9) continue;
    index.AddPoint(m.GetMetricVal(1), SF->GetNumbZap(), int32_t(std::lround(h)));
  }
  int32_t frames = 0, nx = 0, ny = 0;
  if (!index.FormFrames(20) || !index.GetCountFrames(frames, nx, ny)) return;
  TDoubleDoubleCont* pts = nullptr;
  TIntCont *recs = nullptr, *heights = nullptr;
  index.GetPointerToPoints(pts);
  index.GetPointerToIndex1(recs);
  index.GetPointerToIndex2(heights);
  std::vector<char> deleted(size_t(pts->Count()) + 1, 0);
  TIntCont ids;
  T3DoubleCont near;
  std::vector<int32_t> nearIds;
  for (int32_t y = 1; y <= ny; ++y) {
    SetProgressPos(int32_t(std::lround(y * 100.0 / ny)));
    for (int32_t x = 1; x <= nx; ++x) {
      ui::ProcessMessages();
      ids.Clear();
      index.GetIndOnFrame(x, y, 1, ids);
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
  if (SF->Reset()) {
    while (SF->GetNextObject()) {
      ui::ProcessMessages();
      if (!ReadHeightPoint(SF, CodeMask, H) || std::fabs(H) > 1e15) continue;
      if (++n % 10 == 0 && N > 0) SetProgressPos(int32_t(std::lround(n * 100.0 / N)));
      const int64_t r = (std::llround(H * 100) - B) % S;
      if (r <= T || S - r <= T) SF->DelCurrObject();
    }
  }
  if (Radius != 0) DeleteClusters(SF, CodeMask, Radius, Spread);
  SetProgressBarText("Сбор информации...");
  Count = N - CountHeightPoints(SF, CodeMask);
  HideProgress();
  return true;
}

bool ChooseBlockPoint(int32_t Mode, const T3DoubleCont& Points, int32_t Block, TXYZ& P) {
  P = {0, 0, 0};
  if (Block <= 0 || int64_t(Points.Count()) != int64_t(Block) * Block) return false;
  const auto usable = [](TXYZ& c) {
    if (c.Z == DemUndefValue) return false;
    if (c.Z == DemOceanValue) c.Z = 0;
    return true;
  };
  if (Mode == 0) {
    TXYZ c = Points.GetVal(1);
    if (!usable(c)) return false;
    P = c;
    return true;
  }
  int32_t n = 0;
  TXYZ sum{0, 0, 0}, best{0, 0, 0};
  for (int32_t i = 1; i <= Points.Count(); ++i) {
    TXYZ c = Points.GetVal(i);
    if (!usable(c)) continue;
    if (n == 0 || (Mode == 2 && c.Z < best.Z) || (Mode == 3 && c.Z > best.Z)) best = c;
    sum.X += c.X;
    sum.Y += c.Y;
    sum.Z += c.Z;
    ++n;
  }
  if (n == 0) return false;
  if (Mode == 1)
    P = {sum.X / n, sum.Y / n, sum.Z / n};
  else if (Mode == 2 || Mode == 3)
    P = best;
  return true;
}

bool DemToHeightPoints(ITransformedRaster* Raster, int32_t Mode, ISFFile* SF, int32_t Block, const std::string& Code) {
  if (Block <= 0 || Raster == nullptr || SF == nullptr || Mode < 0 || Mode > 3) return false;
  // Without a georeference no cell has a place.
  if (!HasGeoreference(Raster)) return false;
  const int32_t rows = Raster->GetImageHeight() / Block, cols = Raster->GetImageWidth() / Block;
  const int32_t width = cols * Block;
  // The cells of one block row, image row by image row, from column 0.
  std::vector<TXYZ> cells(size_t(width) * size_t(Block));
  std::vector<base::VERTEX> src(static_cast<size_t>(width)), dst(static_cast<size_t>(width));
  T3DoubleCont block, chosen;
  for (int32_t br = 0; br < rows; ++br) {
    ui::ProcessMessages();
    for (int32_t j = 0; j < Block; ++j) {
      const int32_t row = br * Block + j;
      for (int32_t c = 0; c < width; ++c) src[size_t(c)] = {double(c), double(row)};
      if (width > 0 && !Raster->ColRow2XY(dst.data(), src.data(), width)) return false;
      TXYZ* out = &cells[size_t(j) * size_t(width)];
      for (int32_t c = 0; c < width; ++c) {
        int16_t v = 0;
        const bool ok = Raster->GetPixel(c, row, &v);
        out[c] = {dst[size_t(c)].y, dst[size_t(c)].x, ok ? double(v) : double(DemUndefValue)};
      }
    }
    chosen.Clear();
    for (int32_t bc = 0; bc < cols; ++bc) {
      block.Clear();
      for (int32_t j = 0; j < Block; ++j)
        for (int32_t i = 0; i < Block; ++i) block.AddVal(cells[size_t(j) * size_t(width) + size_t(bc * Block + i)]);
      TXYZ p{};
      if (ChooseBlockPoint(Mode, block, Block, p)) chosen.AddVal(p);
    }
    if (chosen.Count() > 0 && !SF->AddNewHeightPointObjects(Code.c_str(), &chosen)) return false;
  }
  RecalcMapFrame(SF);
  return true;
}

bool HeightPointsToRaster(const std::string& Mask, ISFFile* SF, ITransformedRaster* Raster, int32_t& Count) {
  Count = 0;
  if (SF == nullptr || Raster == nullptr || !SF->Reset() || !HasGeoreference(Raster)) return false;
  TPolyMetric m;
  double H = 0;
  int32_t n = 0;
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
    if (Raster->SetPixel(int32_t(std::lround(cr.x)), int32_t(std::lround(cr.y)), &v)) ++Count;
  }
  return true;
}
