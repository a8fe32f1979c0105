/*
 * Files boxes, and runs of line vertices, by position so that a search reads a few cells instead
 * of whole lists. Both grids count the entries of each cell, turn the counts into start offsets
 * and drop the entries into one flat array, where a cell is a slice. The box grid stamps boxes so
 * that one lying in several cells is reported once. The run grid sizes its frames with a trial
 * pass, cuts the lines into runs per frame, and joins those runs again when queried.
 */
#include "landscribe/hydro/HydroIndex.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/SpatGrid.h"

namespace {

// Room the grid may take: about this many cells per box.
constexpr double kCellsPerBox = 1.0;
// The grid never has more cells than this on a side.
constexpr int32_t kMaxCellsSide = 4096;

// A width can overflow although both bounds are finite, as from -1e308 to 1e308, and it would
// spoil the sums that set the cell size. Both filing passes of Build ask this and must get the
// same answer.
bool Fileable(const TGabarit& G) {
  return std::isfinite(G.Xmin) && std::isfinite(G.Xmax) && std::isfinite(G.Ymin) && std::isfinite(G.Ymax) &&
         std::isfinite(G.Xmax - G.Xmin) && std::isfinite(G.Ymax - G.Ymin) && G.Xmin <= G.Xmax &&
         G.Ymin <= G.Ymax;
}

// Clamping gives a box that reaches past the grid valid indices, and comparing in double comes
// before a cast that a far value would not fit. With origin 0, size 10 and n 5, the value 27 gives
// cell 2, -3 gives 0 and 99 gives 4.
int32_t CellOf(double v, double origin, double size, int32_t n) {
  const double c = std::floor((v - origin) / size);
  if (!(c >= 0)) return 0;  // also NaN
  return c >= double(n - 1) ? n - 1 : int32_t(c);
}

}  // namespace

// A rebuild makes removed boxes live again. A number is the position in Boxes plus one, whether
// the box is filed in cells or kept in fEverywhere.
void THydroBoxGrid::Build(const std::vector<TGabarit>& Boxes) {
  fBoxes = Boxes;
  fLive.assign(Boxes.size(), 1);
  fStamp.assign(Boxes.size(), 0);
  fQuery = 0;
  fEverywhere.clear();
  fStart.clear();
  fItems.clear();
  fNX = fNY = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, sumW = 0, sumH = 0;
  int64_t filed = 0;
  for (size_t i = 0; i < Boxes.size(); ++i) {
    const TGabarit& g = Boxes[i];
    if (!Fileable(g)) {
      fEverywhere.push_back(int32_t(i) + 1);
      continue;
    }
    // The first filed box seeds the extent; starting from the zeros would stretch the grid to the
    // origin.
    if (filed == 0) {
      x0 = g.Xmin, y0 = g.Ymin, x1 = g.Xmax, y1 = g.Ymax;
    } else {
      x0 = std::min(x0, g.Xmin), y0 = std::min(y0, g.Ymin), x1 = std::max(x1, g.Xmax), y1 = std::max(y1, g.Ymax);
    }
    sumW += g.Xmax - g.Xmin;
    sumH += g.Ymax - g.Ymin;
    ++filed;
  }
  // With fNX still 0, Query skips the cells and looks at fEverywhere only.
  if (filed == 0) return;
  const double W = x1 - x0, H = y1 - y0;
  // Boxes that are finite one by one can still lie so far apart that the total extent overflows;
  // then all of them are compared directly.
  if (!std::isfinite(W) || !std::isfinite(H)) {  // extents too far apart to grid
    for (size_t i = 0; i < Boxes.size(); ++i)
      if (Fileable(Boxes[i])) fEverywhere.push_back(int32_t(i) + 1);
    std::sort(fEverywhere.begin(), fEverywhere.end());
    return;
  }
  // Cells about as large as the mean box, and about one per box.
  const double cells = std::max(1.0, double(filed) * kCellsPerBox);
  double side = (W > 0 && H > 0) ? std::sqrt(W * H / cells) : std::max(W, H) / cells;
  fCellX = std::max(side, sumW / double(filed));
  fCellY = std::max(side, sumH / double(filed));
  // Boxes that are all one and the same point give a side of 0, and CellOf divides by the cell
  // size.
  if (!(fCellX > 0)) fCellX = fCellY > 0 ? fCellY : 1;
  if (!(fCellY > 0)) fCellY = fCellX;
  fNX = int32_t(std::clamp(std::ceil(W / fCellX), 1.0, double(kMaxCellsSide)));
  fNY = int32_t(std::clamp(std::ceil(H / fCellY), 1.0, double(kMaxCellsSide)));
  // Once the count is capped, the cells must grow to cover the extent: a width of 10000 with cells
  // of 1 ends as 4096 cells of about 2.44.
  fCellX = std::max(fCellX, W / fNX);
  fCellY = std::max(fCellY, H / fNY);
  fX0 = x0;
  fY0 = y0;
  const size_t nCells = size_t(fNX) * size_t(fNY);
  // Counts are kept one place to the right, so the running sum turns them into starts: cells with
  // 2, 0 and 3 entries become 0, 2, 2, 5.
  std::vector<int64_t> count(nCells + 1, 0);
  for (size_t i = 0; i < Boxes.size(); ++i) {
    if (!Fileable(Boxes[i])) continue;
    int32_t a, b, c, d;
    CellRange(Boxes[i], a, b, c, d);
    for (int32_t iy = c; iy <= d; ++iy)
      for (int32_t ix = a; ix <= b; ++ix) ++count[size_t(iy) * size_t(fNX) + size_t(ix) + 1];
  }
  for (size_t k = 1; k <= nCells; ++k) count[k] += count[k - 1];
  fStart = count;
  fItems.resize(size_t(fStart[nCells]));
  // From here count serves as the write position of each cell while fStart keeps the starts. The
  // ranges must repeat those of the counting pass, or entries would spill into the next cell.
  for (size_t i = 0; i < Boxes.size(); ++i) {
    if (!Fileable(Boxes[i])) continue;
    int32_t a, b, c, d;
    CellRange(Boxes[i], a, b, c, d);
    for (int32_t iy = c; iy <= d; ++iy)
      for (int32_t ix = a; ix <= b; ++ix) fItems[size_t(count[size_t(iy) * size_t(fNX) + size_t(ix)]++)] = int32_t(i) + 1;
  }
}

void THydroBoxGrid::CellRange(const TGabarit& G, int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2) const {
  x1 = CellOf(G.Xmin, fX0, fCellX, fNX);
  x2 = CellOf(G.Xmax, fX0, fCellX, fNX);
  y1 = CellOf(G.Ymin, fY0, fCellY, fNY);
  y2 = CellOf(G.Ymax, fY0, fCellY, fNY);
}

void THydroBoxGrid::Query(const TGabarit& G, std::vector<int32_t>& Out) {
  Out.clear();
  if (++fQuery == 0) {  // the stamps wrapped round
    std::fill(fStamp.begin(), fStamp.end(), 0);
    fQuery = 1;
  }
  // The stamp is set before the tests, so a box that fails them is not tested again in the next
  // cell either.
  auto take = [&](int32_t id) {
    int32_t& s = fStamp[size_t(id) - 1];
    if (s == fQuery) return;
    s = fQuery;
    if (fLive[size_t(id) - 1] && IsOverlapGabarits(fBoxes[size_t(id) - 1], G))
      Out.push_back(id);
  };
  for (int32_t id : fEverywhere) take(id);
  // A box wholly outside would otherwise be clamped to the border cells and scan them for nothing.
  if (fNX > 0 && !(G.Xmax < fX0 || G.Ymax < fY0 || G.Xmin > fX0 + fCellX * fNX || G.Ymin > fY0 + fCellY * fNY)) {
    int32_t a, b, c, d;
    CellRange(G, a, b, c, d);
    for (int32_t iy = c; iy <= d; ++iy)
      for (int32_t ix = a; ix <= b; ++ix) {
        const size_t k = size_t(iy) * size_t(fNX) + size_t(ix);
        for (int64_t j = fStart[k]; j < fStart[k + 1]; ++j) take(fItems[size_t(j)]);
      }
  }
  std::sort(Out.begin(), Out.end());
}

// Only the flag changes; the number stays in its cells and Query passes over it. Numbers out of
// range are ignored.
void THydroBoxGrid::Remove(int32_t Numb) {
  if (Numb >= 1 && Numb <= Count()) fLive[size_t(Numb) - 1] = 0;
}

// ---------------------------------------------------------------------------
// THydroRunGrid

namespace {

// The most frames on a side: 1000, or twice the root of the point count
// for more than a quarter million points, so that a frame holds about as
// many points on a large map as on a small one while the frame starts
// take no more room than the points.
int64_t MaxFramesSide(int64_t Points) { return std::max<int64_t>(1000, int64_t(2 * std::sqrt(double(Points)))); }

}  // namespace

// Swapping with empty vectors gives the memory back, which clear() would not. Query numbers frames
// from 1, so a remembered frame of 0 matches none.
void THydroRunGrid::Clear() {
  fX0 = fY0 = fLX = fLY = 0;
  fNX = fNY = 0;
  fMemoFrame = fMemoExp = 0;
  std::vector<int64_t>().swap(fStart);
  std::vector<T3Int>().swap(fRuns);
  fWork.clear();
}

// Frames count from 1: with a frame width of 10, a point 25 past the origin has the position 3.5.
// An empty grid is refused before the division.
bool THydroRunGrid::FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const {
  if (fNX == 0 || fNY == 0 || fLX == 0 || fLY == 0) return false;
  ix = spatgrid::ClampFrame((X - fX0) / fLX + 1, fNX);
  iy = spatgrid::ClampFrame((Y - fY0) / fLY + 1, fNY);
  return true;
}

// place runs twice: first with the estimated frame size, so that FrameOf can measure how the
// points spread, then with the final size before any run is filed. The points are read only during
// this call.
bool THydroRunGrid::Build(const std::vector<TLine>& Lines, int32_t PointsPerFrame) {
  Clear();
  int64_t cnt = 0;
  const TPointDouble* first = nullptr;
  for (const TLine& l : Lines) {
    if (l.Count <= 0 || l.Points == nullptr) continue;
    cnt += l.Count;
    if (first == nullptr) first = l.Points;
  }
  // The upper limit keeps the count within the int32_t that FrameSide takes.
  if (cnt < 1 || cnt > INT32_MAX - 16 || PointsPerFrame < 1) return false;
  // The extent, in the order of the points.
  TGabarit G{first->X, first->Y, first->X, first->Y};
  for (const TLine& l : Lines)
    for (int32_t k = 0; l.Points != nullptr && k < l.Count; ++k) {
      const TPointDouble& p = l.Points[k];
      if (p.X < G.Xmin) G.Xmin = p.X;
      if (p.X > G.Xmax) G.Xmax = p.X;
      if (p.Y < G.Ymin) G.Ymin = p.Y;
      if (p.Y > G.Ymax) G.Ymax = p.Y;
    }
  const double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
  if (!std::isfinite(W) || !std::isfinite(H) || W == 0 || H == 0) return false;
  double cell = 0;
  if (!spatgrid::FrameSide(W, H, int32_t(cnt), PointsPerFrame, cell)) return false;
  const int64_t cap = MaxFramesSide(cnt);
  auto sides = [&](int64_t& NX, int64_t& NY) {
    NX = std::min(spatgrid::TruncCount(W / cell) + 1, cap);
    NY = std::min(spatgrid::TruncCount(H / cell) + 1, cap);
  };
  // The frame size is recomputed from the counts so that the frames span the extent exactly; cell
  // is only a target. The limit on the product keeps frame numbers within int32_t.
  auto place = [&](int64_t NX, int64_t NY) {
    if (NX < 1 || NY < 1 || NX * NY > INT32_MAX - 1) return false;
    fX0 = G.Xmin;
    fY0 = G.Ymin;
    fNX = int32_t(NX);
    fNY = int32_t(NY);
    fLX = W / double(NX);
    fLY = H / double(NY);
    return true;
  };
  try {
    int64_t NX = 0, NY = 0;
    sides(NX, NY);
    if (!place(NX, NY)) return false;
    // The mean count of the frames that hold points; a grid where points
    // crowd into few frames is made finer.
    {
      std::vector<uint8_t> filled(size_t(NX * NY), 0);
      int64_t nonEmpty = 0;
      for (const TLine& l : Lines)
        for (int32_t k = 0; l.Points != nullptr && k < l.Count; ++k) {
          int32_t ix = 1, iy = 1;
          (void)FrameOf(l.Points[k].X, l.Points[k].Y, ix, iy);  // placed just above: every point lies in one
          uint8_t& m = filled[size_t(ix - 1) + size_t(iy - 1) * size_t(fNX)];
          nonEmpty += m == 0;
          m = 1;
        }
      const double mean = nonEmpty > 0 ? double(cnt) / double(nonEmpty) : 0;
      // With 10 points wanted and a mean of 26, the cell is divided by 2.6 / 1.3 = 2, giving about
      // four times as many frames. Empty frames do not count in the mean, so clustered points
      // trigger this.
      if (mean > 1.5 * PointsPerFrame) {
        cell = cell / ((mean / PointsPerFrame) / 1.3);
        sides(NX, NY);
      }
    }
    if (cnt > 1000) {
      NX = std::max<int64_t>(NX, 50);
      NY = std::max<int64_t>(NY, 50);
    }
    if (!place(NX, NY)) {
      Clear();
      return false;
    }
    // The runs of every line frame by frame: the vertices a frame takes
    // come in ascending order for each frame, so a run stays open while
    // the next vertex continues it and is closed once the walk has passed
    // its end.
    struct TFramed {
      int32_t Frame;
      T3Int Run;
    };
    std::vector<TFramed> runs;
    struct TOpen {
      int32_t Frame, First, Last;
    };
    std::vector<TOpen> open;
    for (const TLine& l : Lines) {
      if (l.Count <= 0 || l.Points == nullptr) continue;
      const TPointDouble* p = l.Points;
      open.clear();
      // Vertex numbers must not descend within a frame. If it holds 3..5, then 5 changes nothing,
      // 6 extends the run to 3..6, and 8 stores 3..5 and opens a new run at 8.
      auto put = [&](int32_t f, int32_t v) {
        for (TOpen& o : open)
          if (o.Frame == f) {
            if (v <= o.Last + 1) {
              o.Last = std::max(o.Last, v);
            } else {
              runs.push_back({f, T3Int{l.Line, o.First, o.Last}});
              o.First = o.Last = v;
            }
            return;
          }
        open.push_back({f, v, v});
      };
      int32_t ax = 1, ay = 1, bx = 1, by = 1;
      (void)FrameOf(p[0].X, p[0].Y, ax, ay);  // placed: every point lies in one
      for (int32_t k = 0; k < l.Count; ++k) {
        put(ax - 1 + (ay - 1) * fNX, k + 1);
        if (k + 1 < l.Count) {
          (void)FrameOf(p[k + 1].X, p[k + 1].Y, bx, by);  // placed: every point lies in one
          // An edge between two points of one frame cannot leave that rectangle, so no side needs
          // testing.
          if (ax == bx && ay == by) {
            const int32_t f = ax - 1 + (ay - 1) * fNX;
            put(f, k + 1);
            put(f, k + 2);
          } else {
            const TPointDouble& A = p[k];
            const TPointDouble& B = p[k + 1];
            // Only frames in the rectangle spanned by the two end frames can be met: from (1, 1)
            // to (3, 2) that is six. Both end numbers go into each frame whose side is crossed,
            // even if neither vertex lies there.
            for (int32_t iy = std::min(ay, by); iy <= std::max(ay, by); ++iy) {
              const double y0 = G.Ymin + (iy - 1) * fLY, y1 = G.Ymin + iy * fLY;
              for (int32_t ix = std::min(ax, bx); ix <= std::max(ax, bx); ++ix) {
                const double x0 = G.Xmin + (ix - 1) * fLX, x1 = G.Xmin + ix * fLX;
                const TPointDouble c00{x0, y0}, c10{x1, y0}, c11{x1, y1}, c01{x0, y1};
                if (IsCrossSegments(A, B, c00, c10) || IsCrossSegments(A, B, c10, c11) ||
                    IsCrossSegments(A, B, c11, c01) || IsCrossSegments(A, B, c01, c00)) {
                  const int32_t f = ix - 1 + (iy - 1) * fNX;
                  put(f, k + 1);
                  put(f, k + 2);
                }
              }
            }
          }
          ax = bx;
          ay = by;
        }
        // A run that ends before this vertex can take no later one.
        size_t w = 0;
        // After vertex 7 the next number is 8, so a run ending at 7 may still grow and one ending
        // at 6 may not. Dropping closed runs keeps the linear search in put short.
        for (size_t i = 0; i < open.size(); ++i) {
          if (open[i].Last < k + 1)
            runs.push_back({open[i].Frame, T3Int{l.Line, open[i].First, open[i].Last}});
          else
            open[w++] = open[i];
        }
        open.resize(w);
      }
      for (const TOpen& o : open) runs.push_back({o.Frame, T3Int{l.Line, o.First, o.Last}});
    }
    const size_t frames = size_t(fNX) * size_t(fNY);
    fStart.assign(frames + 1, 0);
    for (const TFramed& r : runs) ++fStart[size_t(r.Frame) + 1];
    for (size_t f = 0; f < frames; ++f) fStart[f + 1] += fStart[f];
    fRuns.resize(runs.size());
    // A copy of the starts moves forward as the runs are placed, leaving fStart intact for Query.
    std::vector<int64_t> at(fStart.begin(), fStart.end() - 1);
    for (const TFramed& r : runs) fRuns[size_t(at[size_t(r.Frame)]++)] = r.Run;
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

bool THydroRunGrid::Query(double X, double Y, int32_t Expansion, double Eps, const std::vector<uint8_t>& Skip,
                          std::vector<T3Int>& Out) {
  int32_t ix, iy;
  if (!FrameOf(X, Y, ix, iy)) {
    Out.clear();
    return false;
  }
  const int32_t fr = ix + (iy - 1) * fNX;
  // On a repeat nothing is written, so the caller has to pass the same Out, unchanged since the
  // previous query.
  if (fMemoFrame == fr && fMemoExp == Expansion) return true;
  fMemoFrame = fr;
  fMemoExp = Expansion;
  Out.clear();
  int32_t x1 = ix, x2 = ix, y1 = iy, y2 = iy;
  if (Expansion >= 0) {
    spatgrid::ExpandClamp(x1, x2, y1, y2, Expansion, fNX, fNY);
  } else {
    spatgrid::WidenNearSides((X - fX0) / fLX + 1, (Y - fY0) / fLY + 1, ix, iy, Eps, x1, x2, y1, y2, fNX, fNY);
  }
  fWork.clear();
  const uint8_t* skip = Skip.data();
  const size_t nSkip = Skip.size();
  spatgrid::ForEachBlockRow(fStart, fNX, x1, x2, y1, y2, [&](int64_t b, int64_t e) {
    for (int64_t k = b; k < e; ++k) {
      const T3Int& r = fRuns[size_t(k)];
      if (size_t(r.Int1) < nSkip && skip[r.Int1] != 0) continue;
      fWork.push_back(r);
    }
  });
  if (fWork.empty()) return false;
  // The merge compares a run only with the last one put out, so runs of a line must be adjacent
  // and ordered by first vertex.
  std::sort(fWork.begin(), fWork.end(),
            [](const T3Int& a, const T3Int& b) { return a.Int1 != b.Int1 ? a.Int1 > b.Int1 : a.Int2 < b.Int2; });
  // Runs of one line that meet or touch become one.
  for (const T3Int& r : fWork) {
    // 3..5 and 6..9 become 3..9, while 3..5 and 7..9 stay apart. The larger end is kept because a
    // run can lie inside the one before it.
    if (!Out.empty() && Out.back().Int1 == r.Int1 && int64_t(r.Int2) <= int64_t(Out.back().Int3) + 1)
      Out.back().Int3 = std::max(Out.back().Int3, r.Int3);
    else
      Out.push_back(r);
  }
  return true;
}
