#include "landscribe/kernel/StrokePairs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/StrokeFrames.h"
#include "landscribe/kernel/StrokeWalk.h"
#include "platform/ui/application.h"

namespace {

// Ends a frame of the index JoinStrokesToLines orders its ends by.
constexpr int32_t kEndsPerFrame = 100;

// How much testing of ends against the ends of their cells is worth trying
// before the general joining is left to do it, a multiple of the ends:
// ends crowded into a few cells would be tested each against all others.
constexpr int64_t kTestsPerEnd = 64;

// The window is kept answering every so many ends.
constexpr uint32_t kPumpEvery = 1u << 16;

using strokeframes::CellOf;
using strokewalk::Dist2;

void Pump(uint32_t& Count) {
  if ((++Count & (kPumpEvery - 1)) == 0) ui::ProcessMessages();
}

}  // namespace

bool TPairedStrokes::Join(const TPointDouble* Ends, int32_t NStrokes, double Eps, bool DelDbl) {
  fPoints.Free();
  fCounts.clear();
  if (NStrokes <= 0) return true;
  if (!Ends || NStrokes > INT32_MAX / 4) return false;
  if (!(Eps > 0)) Eps = 0;
  const int32_t n = 2 * NStrokes;
  try {
    if (!Match(Ends, n, Eps)) return false;
    if (DelDbl && Repeats(n)) return false;
    if (!Walk(Ends, n, Eps)) return false;
  } catch (const std::bad_alloc&) {
    fCounts.clear();
    return false;
  }
  return true;
}

bool TPairedStrokes::Match(const TPointDouble* Ends, int32_t NEnds, double Eps) {
  const double e2 = Eps * Eps;
  // The reach of a query, as the general joining takes it: twice Eps, and
  // at least far enough for the squares of tiny differences that vanish
  // below the double range.
  const double reach = std::max(2 * Eps, 1e-150);
  if (!std::isfinite(e2) || !std::isfinite(reach)) return false;
  // The extent as the index finds it: the first end, then each coordinate
  // below or above.
  TGabarit g{Ends[0].X, Ends[0].Y, Ends[0].X, Ends[0].Y};
  for (int32_t e = 0; e < NEnds; ++e) {
    const TPointDouble& p = Ends[e];
    if (!(std::isfinite(p.X) && std::isfinite(p.Y))) return false;
    if (p.X < g.Xmin) g.Xmin = p.X;
    if (p.X > g.Xmax) g.Xmax = p.X;
    if (p.Y < g.Ymin) g.Ymin = p.Y;
    if (p.Y > g.Ymax) g.Ymax = p.Y;
  }
  strokeframes::TFramePlan plan;
  plan.Begin(g, NEnds, kEndsPerFrame);

  // The own grid: about one end a cell, cells at least twice the reach.
  const double W = g.Xmax - g.Xmin, H = g.Ymax - g.Ymin;
  int32_t nx = 1, ny = 1;
  double ix = 1, iy = 1;
  {
    const double target = double(NEnds);
    double c = (W > 0 && H > 0) ? std::sqrt(W * H / target) : std::max(W, H) / target;
    c = std::max(c, 2 * reach);
    if (c > 0 && std::isfinite(c)) {
      nx = int32_t(std::max(1.0, std::min(std::floor(W / c) + 1, target)));
      ny = int32_t(std::max(1.0, std::min(std::floor(H / c) + 1, target)));
      ix = nx / W;
      iy = ny / H;
      if (!(ix > 0 && std::isfinite(ix))) nx = 1, ix = 1;
      if (!(iy > 0 && std::isfinite(iy))) ny = 1, iy = 1;
    }
  }
  if (int64_t(nx) * ny > 4 * int64_t(NEnds) + 4) return false;
  const size_t cells = size_t(nx) * size_t(ny);
  auto cellAt = [&](const TPointDouble& p) {
    return size_t(CellOf(p.Y, g.Ymin, iy, ny)) * size_t(nx) + size_t(CellOf(p.X, g.Xmin, ix, nx));
  };

  // The ends by cell, counted first (the index's frames on the same pass),
  // then filed from the last: the ends of a cell stay in their order, and
  // the cell's start is left in place of its count. Cell d's ends are then
  // order[first[d] .. first[d + 1]).
  uint32_t pumped = 0;
  workblocks::TWorkArray<int32_t> start, order;
  if (!start.Reset(cells + 2) || !order.Reset(size_t(NEnds))) return false;
  std::fill(start.get(), start.get() + cells + 2, 0);
  int32_t* const first = start.get() + 1;
  const bool counting = plan.Counting();
  for (int32_t e = 0; e < NEnds; ++e) {
    Pump(pumped);
    if (counting) plan.Count(Ends[e]);
    ++first[cellAt(Ends[e])];
  }
  int64_t tests = 0;
  for (size_t c = 0; c < cells; ++c) {
    const int64_t k = first[c];
    tests += k * k;
    if (c > 0) first[c] += first[c - 1];
  }
  first[cells] = NEnds;
  if (tests > kTestsPerEnd * int64_t(NEnds) + 4096) return false;
  strokeframes::TFrames frames;
  fFrames = plan.Finish(frames);
  // Frames of no size: the index answers no query, and every stroke is a
  // line of its own there.
  if (fFrames && !fFrameGrid.Take(frames)) return false;
  for (int32_t e = NEnds - 1; e >= 0; --e) {
    Pump(pumped);
    order[size_t(--first[cellAt(Ends[e])])] = e;
  }

  // Each end's one end within Eps, cell by cell.
  if (!fTwin.Reset(size_t(NEnds))) return false;
  int32_t* twin = fTwin.get();
  for (size_t c = 0; c < cells; ++c) {
    for (int32_t q = first[c]; q < first[c + 1]; ++q) {
      Pump(pumped);
      const int32_t e = order[size_t(q)];
      const TPointDouble p = Ends[e];
      const int32_t cx0 = CellOf(p.X - reach, g.Xmin, ix, nx), cx1 = CellOf(p.X + reach, g.Xmin, ix, nx);
      const int32_t cy0 = CellOf(p.Y - reach, g.Ymin, iy, ny), cy1 = CellOf(p.Y + reach, g.Ymin, iy, ny);
      int32_t hit = -1;
      for (int32_t cy = cy0; cy <= cy1; ++cy) {
        for (int32_t cx = cx0; cx <= cx1; ++cx) {
          const size_t d = size_t(cy) * size_t(nx) + size_t(cx);
          for (int32_t r = first[d]; r < first[d + 1]; ++r) {
            const int32_t o = order[size_t(r)];
            if (o == e || !(Dist2(Ends[o], p) <= e2)) continue;
            // A third end at the point, or a stroke shorter than Eps.
            if (hit >= 0 || o == (e ^ 1)) return false;
            hit = o;
          }
        }
      }
      twin[e] = hit;
    }
  }
  return true;
}

// Whether two strokes run between the same two points, either way round:
// the general joining would drop one of them.
bool TPairedStrokes::Repeats(int32_t NEnds) const {
  const int32_t* twin = fTwin.get();
  for (int32_t e = 0; e < NEnds; e += 2) {
    const int32_t t = twin[e];
    if (t >= 0 && twin[e + 1] >= 0 && twin[e + 1] == (t ^ 1)) return true;
  }
  return false;
}

bool TPairedStrokes::InOneBlock(const TPointDouble& A, const TPointDouble& B) const {
  if (!fFrames) return true;
  int32_t ax, ay, bx, by;
  fFrameGrid.FrameOf(A.X, A.Y, ax, ay);
  fFrameGrid.FrameOf(B.X, B.Y, bx, by);
  return std::abs(ax - bx) <= 1 && std::abs(ay - by) <= 1;
}

bool TPairedStrokes::Walk(const TPointDouble* Ends, int32_t NEnds, double Eps) {
  workblocks::TWorkArray<uint8_t> used;
  if (!used.Reset(size_t(NEnds / 2)) || !fPoints.Reset(size_t(NEnds))) return false;
  uint32_t pumped = 0;
  // A ring runs on from its first free end when the twin lies in the block
  // of frames the general joining asks, and else from that end's stroke
  // onwards.
  strokewalk::Walk(
      Ends, fTwin.get(), used.get(), NEnds, Eps, fPoints.get(), fCounts,
      [&](int32_t e, int32_t t) { return InOneBlock(Ends[e], Ends[t]); }, [&] { Pump(pumped); });
  return true;
}
