#include "landscribe/kernel/BufferNear.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {
// Sources of at most this many points are tested whole.
constexpr int kWhole = 48;
// Cells and filings beyond these: every point is tested against every item.
constexpr double kMaxFilings = double(1 << 26);
}  // namespace

void TSourceNear::Reset(const TPolyMetric& Src, double Eps) {
  TPolyMetric& src = const_cast<TPolyMetric&>(Src);
  S = src.GetPointerToPoints();
  const int nS = Src.CountPoints();
  lim = 0.999999 * Eps;
  lim2 = lim * lim;
  // Cells twice as wide as a point's neighbourhood: the item of a short
  // edge is filed in a cell or two each way, and the coarse boxes sort out
  // the longer lists this leaves.
  cell = 4 * lim;
  reach = lim * (1 + 1e-6);
  invCell = 1 / cell;
  grainScale = double(kGrains) * invCell;
  nearVal = lim2 * (1 - 1e-9), farVal = lim2 * (1 + 1e-9);
  nearEdge = nearVal * (1 - 1e-12), farEdge = farVal * (1 + 1e-12);
  farOff = 1e15 * cell;
  gridOk = dense = lastValid = false;
  recs.clear();
  recs.reserve(size_t(std::max(nS, 0)));
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Past this length the cross product of a point in the box is too coarse
  // for the bound on it to be trusted.
  const double maxL2 = 1e12 * lim2;
  int off = 0;
  for (int s = 1; s <= Src.CountPoly(); ++s) {
    const int c = std::max(0, Src.GetArrCountVal(s));
    if (c == 1) {
      const TPointDouble p = S[off];
      recs.push_back(Rec{p.X - 2 * reach, p.X + 2 * reach, p.Y - 2 * reach, p.Y + 2 * reach, p.X, p.Y, 0, 0, p.X, p.Y,
                         0, kInf, -(off + 1), 0});
    }
    for (int i = 1; i < c; ++i) {
      const TPointDouble a = S[off + i - 1], b = S[off + i];
      const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
      double cut = l2 * lim2 * (1 + 1e-7);
      if (!(l2 > 0 && l2 <= maxL2 && std::isnormal(cut) && std::isfinite(cut))) cut = kInf;
      recs.push_back(Rec{std::min(a.X, b.X) - reach, std::max(a.X, b.X) + reach, std::min(a.Y, b.Y) - reach,
                         std::max(a.Y, b.Y) + reach, a.X, a.Y, dx, dy, b.X, b.Y, l2, cut, off + i, 0});
    }
    off += c;
  }
  if (nS <= kWhole || recs.empty() || !(std::isfinite(cell) && cell > 0 && std::isfinite(invCell) &&
                                         invCell > 0 && std::isfinite(farOff) && std::isfinite(grainScale)))
    return;

  // The cells each record's box meets; none of it when a box is not finite,
  // its coordinates are too far for cell numbers or it meets too many.
  spans.resize(recs.size() * 4);
  int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
  double filings = 0;
  for (size_t k = 0; k < recs.size(); ++k) {
    const Rec& r = recs[k];
    const double spanX = (r.x1 - r.x0) / cell, spanY = (r.y1 - r.y0) / cell;
    if (!(spanX < 1e6 && spanY < 1e6 && (spanX + 1) * (spanY + 1) < 1e7) || !(std::fabs(r.x0) < farOff) ||
        !(std::fabs(r.y0) < farOff) || !(std::fabs(r.x1) < farOff) || !(std::fabs(r.y1) < farOff))
      return;
    int64_t* sp = &spans[4 * k];
    sp[0] = CellOf(r.x0), sp[1] = CellOf(r.x1), sp[2] = CellOf(r.y0), sp[3] = CellOf(r.y1);
    minX = std::min(minX, sp[0]), maxX = std::max(maxX, sp[1]), minY = std::min(minY, sp[2]),
    maxY = std::max(maxY, sp[3]);
    filings += double(sp[1] - sp[0] + 1) * double(sp[3] - sp[2] + 1);
    if (filings > kMaxFilings) return;
  }
  gridOk = true;
  const double cells = (double(maxX) - double(minX) + 1) * (double(maxY) - double(minY) + 1);
  if (cells <= 4.0 * filings + 1024) {
    dense = true;
    x0 = minX, y0 = minY;
    nx = maxX - minX + 1, ny = maxY - minY + 1;
    // Counts per cell, then ends of the cells; the records go in from the
    // last so that each cell lists them in order and start[c] ends at its
    // first.
    start.assign(size_t(nx * ny) + 1, 0);
    for (size_t k = 0; k < recs.size(); ++k) {
      const int64_t* sp = &spans[4 * k];
      for (int64_t iy = sp[2]; iy <= sp[3]; ++iy) {
        int32_t* row = start.data() + (iy - y0) * nx;
        for (int64_t ix = sp[0]; ix <= sp[1]; ++ix) ++row[ix - x0];
      }
    }
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    items.resize(size_t(filings) + kRound);
    grains.resize(size_t(filings) + kRound);
    for (size_t k = recs.size(); k-- > 0;) {
      const int64_t* sp = &spans[4 * k];
      const Rec& r = recs[k];
      const int64_t gx0 = Grain(r.x0), gx1 = Grain(r.x1), gy0 = Grain(r.y0), gy1 = Grain(r.y1);
      for (int64_t iy = sp[2]; iy <= sp[3]; ++iy) {
        int32_t* row = start.data() + (iy - y0) * nx;
        const int64_t oy = kGrains * iy;
        const uint32_t y = Word(0, gy0 - oy, 0, gy1 - oy) & 0xff00ff00u;
        for (int64_t ix = sp[0]; ix <= sp[1]; ++ix) {
          const size_t at = size_t(--row[ix - x0]);
          const int64_t ox = kGrains * ix;
          items[at] = int32_t(k);
          grains[at] = y | Word(gx0 - ox, 0, gx1 - ox, 0);
        }
      }
    }
    return;
  }
  // Far-apart cells may share a key, and a record filed in both then holds
  // the coarse box from each corner; the one from the point's own cell
  // holds the point whenever the record's box does.
  struct Filed {
    uint64_t key;
    int32_t item;
    uint32_t grains;
  };
  std::vector<Filed> filed;
  filed.reserve(size_t(filings));
  for (size_t k = 0; k < recs.size(); ++k) {
    const int64_t* sp = &spans[4 * k];
    const Rec& r = recs[k];
    const int64_t gx0 = Grain(r.x0), gx1 = Grain(r.x1), gy0 = Grain(r.y0), gy1 = Grain(r.y1);
    for (int64_t ix = sp[0]; ix <= sp[1]; ++ix)
      for (int64_t iy = sp[2]; iy <= sp[3]; ++iy) {
        const int64_t ox = kGrains * ix, oy = kGrains * iy;
        filed.push_back({Key(ix, iy), int32_t(k), Word(gx0 - ox, gy0 - oy, gx1 - ox, gy1 - oy)});
      }
  }
  std::sort(filed.begin(), filed.end(),
            [](const Filed& a, const Filed& b) { return a.key < b.key || (a.key == b.key && a.item < b.item); });
  keys.resize(filed.size());
  items.resize(filed.size() + kRound);
  grains.resize(filed.size() + kRound);
  for (size_t k = 0; k < filed.size(); ++k) keys[k] = filed[k].key, items[k] = filed[k].item, grains[k] = filed[k].grains;
}

void TSourceNear::FindCell(uint64_t key) {
  const auto lo = std::lower_bound(keys.begin(), keys.end(), key);
  auto hi = lo;
  while (hi != keys.end() && *hi == key) ++hi;
  lastValid = true, lastKey = key;
  lastBegin = size_t(lo - keys.begin()), lastEnd = size_t(hi - keys.begin());
}
