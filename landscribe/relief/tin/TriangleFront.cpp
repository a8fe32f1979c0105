// The advancing front of TTriangle: the first edge, the choice of the third
// vertex for every open edge, the admissibility of a candidate triangle, the
// contour, and the triangle list.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/tin/TinDetail.h"
#include "landscribe/relief/tin/TinLoop.h"
#include "landscribe/relief/tin/TinWork.h"
#include "platform/sys/clock.h"
#include "platform/ui/application.h"

namespace {

using tin_detail::ClampInt;
using tin_detail::Cross;
using tin_detail::EdgeKey;

struct TCellRect {
  int32_t i1, j1, i2, j2;
  bool Contains(int32_t i, int32_t j) const { return i >= i1 && i <= i2 && j >= j1 && j <= j2; }
};

// Proper crossing of two segments: each one's ends strictly on both sides
// of the other's line.
inline bool ProperCross(double p1x, double p1y, double p2x, double p2y, double q1x, double q1y, double q2x,
                        double q2y) {
  const double o1 = Cross(p1x, p1y, p2x, p2y, q1x, q1y);
  const double o2 = Cross(p1x, p1y, p2x, p2y, q2x, q2y);
  if (!((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0))) return false;
  const double o3 = Cross(q1x, q1y, q2x, q2y, p1x, p1y);
  const double o4 = Cross(q1x, q1y, q2x, q2y, p2x, p2y);
  return (o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0);
}

}  // namespace

// ---------------------------------------------------------------- first edge

bool TTriangle::FindFirstEdge(int32_t& N1, int32_t& N2) const {
  const int32_t np = SpisPoints.NumbPoints;
  if (np < 3) return false;
  int32_t i = 0;
  for (int32_t p = 1; p <= np && i == 0; ++p)
    if (fPoints[static_cast<size_t>(p)].Tag > 0) i = p;
  if (i == 0) return false;
  const TElPoint& I = fPoints[static_cast<size_t>(i)];
  int32_t m = 0;
  double best = 0;
  for (int32_t p = 1; p <= np; ++p) {
    const TElPoint& P = fPoints[static_cast<size_t>(p)];
    if (p == i || P.Tag <= 0) continue;
    const double d = (P.X - I.X) * (P.X - I.X) + (P.Y - I.Y) * (P.Y - I.Y);
    if (d > 0 && (m == 0 || d < best)) {
      m = p;
      best = d;
    }
  }
  if (m == 0) return false;
  const TElPoint& M = fPoints[static_cast<size_t>(m)];
  for (int32_t r = 1; r <= np; ++r) {
    const TElPoint& R = fPoints[static_cast<size_t>(r)];
    if (Cross(I.X, I.Y, M.X, M.Y, R.X, R.Y) > 0) {
      N1 = i;
      N2 = m;
      return true;
    }
  }
  N1 = m;
  N2 = i;
  return true;
}

bool TTriangle::NextActiveEdge(int32_t& e) {
  if (SpisEdges.NumbEdges == 0 || SpisEdges.NumbActEdge > SpisEdges.NumbEdges) return false;
  const TElEdge& E = fEdges[static_cast<size_t>(SpisEdges.NumbActEdge)];
  if (E.FlagLeft && E.FlagRight) ++SpisEdges.NumbActEdge;
  if (SpisEdges.NumbActEdge > SpisEdges.NumbEdges) return false;
  e = SpisEdges.NumbActEdge;
  return true;
}

// ---------------------------------------------------------------- edge tests

// Both new sides of triangle A, B, P against the open edges of the work
// cells around the three points. The cells hold no edge with triangles on
// both sides: a new triangle that overlapped the network would cross its
// border, so the border edges and the constraints not yet inside it are
// enough.
bool TTriangle::TriangleSidesFree(int32_t A, int32_t B, int32_t P, bool TestAP, bool TestPB) {
  if (!TestAP && !TestPB) return true;
  tin_detail::TWorkGrid& w = *fWork;
  const TElPoint& a = fPoints[static_cast<size_t>(A)];
  const TElPoint& b = fPoints[static_cast<size_t>(B)];
  const TElPoint& p = fPoints[static_cast<size_t>(P)];
  const double ax = a.X, ay = a.Y, bx = b.X, by = b.Y, px = p.X, py = p.Y;
  const double x0 = std::min({ax, bx, px}), x1 = std::max({ax, bx, px});
  const double y0 = std::min({ay, by, py}), y1 = std::max({ay, by, py});
  const int32_t i1 = w.Col(x0), i2 = w.Col(x1), j1 = w.Row(y0), j2 = w.Row(y1);
  for (int32_t j = j1; j <= j2; ++j)
    for (int32_t i = i1; i <= i2; ++i) {
      for (const tin_detail::TCellEdge& r : w.Edges[static_cast<size_t>(i + j * w.Gx)]) {
        // An edge at P shares an end with both new sides.
        if (r.N1 == P || r.N2 == P) continue;
        const TElPoint& q1 = fPoints[static_cast<size_t>(r.N1)];
        const TElPoint& q2 = fPoints[static_cast<size_t>(r.N2)];
        const double x1q = q1.X, y1q = q1.Y, x2q = q2.X, y2q = q2.Y;
        if ((x1q < x0 && x2q < x0) || (x1q > x1 && x2q > x1) || (y1q < y0 && y2q < y0) || (y1q > y1 && y2q > y1))
          continue;
        if (TestAP && r.N1 != A && r.N2 != A && ProperCross(ax, ay, px, py, x1q, y1q, x2q, y2q)) return false;
        if (TestPB && r.N1 != B && r.N2 != B && ProperCross(px, py, bx, by, x1q, y1q, x2q, y2q)) return false;
      }
    }
  return true;
}

// The stricter test of flat-triangle avoidance: touching counts too.
bool TTriangle::SegmentTouchesNoEdge(const TElPoint& a, const TElPoint& b, int32_t Active) {
  tin_detail::TWorkGrid& w = *fWork;
  const TElEdge& act = fEdges[static_cast<size_t>(Active)];
  const int32_t act1 = act.N1, act2 = act.N2;
  const int32_t ia = w.Col(a.X), ja = w.Row(a.Y), ib = w.Col(b.X), jb = w.Row(b.Y);
  for (int32_t j = std::min(ja, jb); j <= std::max(ja, jb); ++j)
    for (int32_t i = std::min(ia, ib); i <= std::max(ia, ib); ++i) {
      for (const tin_detail::TCellEdge& r : w.Edges[static_cast<size_t>(i + j * w.Gx)]) {
        if (r.N1 == act1 && r.N2 == act2) continue;
        const TElPoint& c = fPoints[static_cast<size_t>(r.N1)];
        const TElPoint& d = fPoints[static_cast<size_t>(r.N2)];
        const double den = (b.X - a.X) * (d.Y - c.Y) - (b.Y - a.Y) * (d.X - c.X);
        if (den != 0) {
          auto same = [](const TElPoint& u, const TElPoint& v) { return u.X == v.X && u.Y == v.Y; };
          if (same(c, a) || same(c, b) || same(d, a) || same(d, b)) continue;
          const double t = ((c.X - a.X) * (d.Y - c.Y) - (c.Y - a.Y) * (d.X - c.X)) / den;
          const double u = ((c.X - a.X) * (b.Y - a.Y) - (c.Y - a.Y) * (b.X - a.X)) / den;
          if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return false;
        } else {
          const bool eq = (c.X == a.X && c.Y == a.Y && d.X == b.X && d.Y == b.Y) ||
                          (c.X == b.X && c.Y == b.Y && d.X == a.X && d.Y == a.Y);
          if (eq) continue;
          if (Cross(a.X, a.Y, b.X, b.Y, c.X, c.Y) == 0 &&
              (ClassifyPointSegment(c.X, c.Y, a.X, a.Y, b.X, b.Y) == 5 ||
               ClassifyPointSegment(d.X, d.Y, a.X, a.Y, b.X, b.Y) == 5))
            return false;
        }
      }
    }
  return true;
}

// The side U -> V of a new triangle, its third vertex on the right, may be
// added: an existing edge of that pair must not hold a triangle on that side
// already (two triangles there would overlap).
bool TTriangle::SideFree(int32_t U, int32_t V, int32_t& Found) {
  const int32_t found = FindEdge(U, V);
  Found = 0;
  if (found < 1 || found > SpisEdges.NumbEdges) return true;
  Found = found;
  const TElEdge& E = fEdges[static_cast<size_t>(found)];
  if (E.N1 <= 0) return true;
  if (E.N1 == V) return !(E.NLeft > 0 || E.NLeft == -3);
  return E.NRight <= 0;
}

// No candidate seeing A-B under a larger angle than P (the first Upto of
// the sorted list) lies inside triangle A, B, P or on its sides A-P, P-B.
bool TTriangle::TriangleEmpty(int32_t A, int32_t B, int32_t P, const std::vector<TDoubleInt>& Cands,
                              size_t Upto) const {
  const TElPoint& a = fPoints[static_cast<size_t>(A)];
  const TElPoint& b = fPoints[static_cast<size_t>(B)];
  const TElPoint& p = fPoints[static_cast<size_t>(P)];
  for (size_t k = 0; k < Upto; ++k) {
    const int32_t q = Cands[k].ValInt;
    if (q == P) continue;
    const TElPoint& Q = fPoints[static_cast<size_t>(q)];
    if ((Q.X == p.X && Q.Y == p.Y)) continue;
    if (Cross(b.X, b.Y, p.X, p.Y, Q.X, Q.Y) >= 0 && Cross(p.X, p.Y, a.X, a.Y, Q.X, Q.Y) >= 0 &&
        Cross(a.X, a.Y, b.X, b.Y, Q.X, Q.Y) > 0)
      return false;
  }
  return true;
}

// ---------------------------------------------------------------- hull

void TTriangle::BuildHull() {
  fHull.clear();
  // The points leftmost, lowest, rightmost and topmost (first found) span
  // a quadrilateral; no point strictly inside it is a hull vertex, so only
  // the others are sorted.
  int32_t ext[4] = {0, 0, 0, 0};
  for (int32_t p = 1; p <= SpisPoints.NumbPoints; ++p) {
    const TElPoint& q = fPoints[static_cast<size_t>(p)];
    if (q.Tag <= 0) continue;
    if (ext[0] == 0) {
      ext[0] = ext[1] = ext[2] = ext[3] = p;
      continue;
    }
    if (q.X < fPoints[static_cast<size_t>(ext[0])].X) ext[0] = p;
    if (q.Y < fPoints[static_cast<size_t>(ext[1])].Y) ext[1] = p;
    if (q.X > fPoints[static_cast<size_t>(ext[2])].X) ext[2] = p;
    if (q.Y > fPoints[static_cast<size_t>(ext[3])].Y) ext[3] = p;
  }
  auto inside = [&](const TElPoint& q) {
    for (int k = 0; k < 4; ++k) {
      const TElPoint& u = fPoints[static_cast<size_t>(ext[k])];
      const TElPoint& v = fPoints[static_cast<size_t>(ext[(k + 1) % 4])];
      if (!(Cross(u.X, u.Y, v.X, v.Y, q.X, q.Y) > 0)) return false;
    }
    return true;
  };
  std::vector<int32_t> pts;
  for (int32_t p = 1; p <= SpisPoints.NumbPoints; ++p) {
    const TElPoint& q = fPoints[static_cast<size_t>(p)];
    if (q.Tag > 0 && !inside(q)) pts.push_back(p);
  }
  std::sort(pts.begin(), pts.end(), [&](int32_t u, int32_t v) {
    const TElPoint& a = fPoints[static_cast<size_t>(u)];
    const TElPoint& b = fPoints[static_cast<size_t>(v)];
    return a.X < b.X || (a.X == b.X && a.Y < b.Y);
  });
  if (pts.size() < 3) {
    fHull = pts;
    return;
  }
  std::vector<int32_t> h(pts.size() * 2);
  size_t k = 0;
  auto turn = [&](int32_t o, int32_t a, int32_t b) {
    const TElPoint& O = fPoints[static_cast<size_t>(o)];
    const TElPoint& A = fPoints[static_cast<size_t>(a)];
    const TElPoint& B = fPoints[static_cast<size_t>(b)];
    return Cross(O.X, O.Y, A.X, A.Y, B.X, B.Y);
  };
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && turn(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && turn(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k > 1 ? k - 1 : k);
  fHull = std::move(h);
}

// Some live point lies strictly left of A -> B (the farthest one is a hull
// vertex).
bool TTriangle::AnyPointLeftOfHull(int32_t A, int32_t B) const {
  const TElPoint& a = fPoints[static_cast<size_t>(A)];
  const TElPoint& b = fPoints[static_cast<size_t>(B)];
  for (const int32_t v : fHull) {
    const TElPoint& q = fPoints[static_cast<size_t>(v)];
    if (Cross(a.X, a.Y, b.X, b.Y, q.X, q.Y) > 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------- one edge

// The ends of the active edge A -> B.
struct TEdgeEnds {
  TEdgeEnds(const TElPoint& A, const TElPoint& B) : ax(A.X), ay(A.Y), bx(B.X), by(B.Y) {}
  double ax, ay, bx, by;
  // The box [x0, x1] x [y0, y1] reaches into the open left half-plane.
  bool BoxLeft(double x0, double y0, double x1, double y1) const {
    return Cross(ax, ay, bx, by, x0, y0) > 0 || Cross(ax, ay, bx, by, x1, y0) > 0 ||
           Cross(ax, ay, bx, by, x1, y1) > 0 || Cross(ax, ay, bx, by, x0, y1) > 0;
  }
};

// The search for the third vertex of the active edge A -> B when the point
// that sees A-B under the largest angle (TNearSearch) is refused (a side
// crosses an edge, or the side already carries a triangle): every
// candidate of a growing rectangle of frames is tried in order of the
// angle. Only an edge with no point at all on its left is a hull edge.
class TEdgeSearch : public TEdgeEnds {
 public:
  TEdgeSearch(TTriangle& T, int32_t A, int32_t B) : TEdgeEnds(T.fPoints[static_cast<size_t>(A)], T.fPoints[static_cast<size_t>(B)]), t(T) {
    int32_t ia, ja, ib, jb;
    t.GetNumbFrameXY(ax, ay, ia, ja);
    t.GetNumbFrameXY(bx, by, ib, jb);
    base = {std::min(ia, ib), std::min(ja, jb), std::max(ia, ib), std::max(ja, jb)};
  }

  TTriangle& t;
  uint32_t stamp = 0;
  TCellRect base;
  std::vector<TDoubleInt> cands;

  TCellRect Grow(int32_t r) const {
    return {std::max(1, base.i1 - r), std::max(1, base.j1 - r), std::min(t.NfrX, base.i2 + r),
            std::min(t.NfrY, base.j2 + r)};
  }
  bool Whole(const TCellRect& R) const { return R.i1 == 1 && R.j1 == 1 && R.i2 == t.NfrX && R.j2 == t.NfrY; }

  double CellX(int32_t i) const { return t.Gabarit.Xmin + (i - 1) * t.LfrX; }
  double CellY(int32_t j) const { return t.Gabarit.Ymin + (j - 1) * t.LfrY; }

  bool CellLeft(int32_t i, int32_t j) const { return BoxLeft(CellX(i), CellY(j), CellX(i + 1), CellY(j + 1)); }

  // Every live point of the cell's frame on the left, with its criterion.
  void ScanCell(int32_t i, int32_t j) {
    int32_t f = i + (j - 1) * t.NfrX;
    const int32_t m = t.fFrames[static_cast<size_t>(f)].NumbMain;
    if (m > 0) f = m;
    if (t.fFrameStamp[static_cast<size_t>(f)] == stamp) return;
    t.fFrameStamp[static_cast<size_t>(f)] = stamp;
    const TElFrame& F = t.fFrames[static_cast<size_t>(f)];
    for (int32_t k = 0; k < F.Count; ++k) {
      const int32_t p = F.Items[k];
      const TElPoint& q = t.fPoints[static_cast<size_t>(p)];
      if (q.Tag <= 0) continue;
      const double px = q.X, py = q.Y;
      const double c = Cross(ax, ay, bx, by, px, py);
      if (!(c > 0)) continue;
      const double crit = ((ax - px) * (bx - px) + (ay - py) * (by - py) - c) / (1000 * c);
      // A point with edges, none of them open, is inside the network.
      if (t.fDeg[static_cast<size_t>(p)] > 0 && t.fOpenDeg[static_cast<size_t>(p)] == 0) continue;
      cands.push_back({p, crit});
    }
  }

  // Every cell of R outside Done that reaches into the left half-plane.
  void ScanRect(const TCellRect& R, const TCellRect* Done) {
    for (int32_t j = R.j1; j <= R.j2; ++j)
      for (int32_t i = R.i1; i <= R.i2; ++i) {
        if (Done && Done->Contains(i, j)) continue;
        if (CellLeft(i, j)) ScanCell(i, j);
      }
  }

  // A fresh visit of the frames.
  void Restart() {
    if (++t.fStamp == 0) {
      std::fill(t.fFrameStamp.begin(), t.fFrameStamp.end(), 0u);
      t.fStamp = 1;
    }
    stamp = t.fStamp;
    cands.clear();
  }

  // The cells of triangle A, B, P lie inside R (so every point inside the
  // triangle is among the candidates).
  bool InRect(int32_t P, const TCellRect& R) const {
    const TElPoint& q = t.fPoints[static_cast<size_t>(P)];
    int32_t i, j;
    t.GetNumbFrameXY(q.X, q.Y, i, j);
    return R.Contains(i, j);
  }
};

// The point that sees A -> B under the largest angle, over the work grid:
// the cells of A and B, then ring by ring around them, each ring only
// where a point better than the best so far may lie (see Run). Ties go to
// the point met first.
class TNearSearch : public TEdgeEnds {
 public:
  TNearSearch(TTriangle& T, int32_t A, int32_t B)
      : TEdgeEnds(T.fPoints[static_cast<size_t>(A)], T.fPoints[static_cast<size_t>(B)]), t(T), w(*T.fWork) {
    const int32_t ia = w.Col(ax), ja = w.Row(ay), ib = w.Col(bx), jb = w.Row(by);
    base = {std::min(ia, ib), std::min(ja, jb), std::max(ia, ib), std::max(ja, jb)};
  }

  TTriangle& t;
  tin_detail::TWorkGrid& w;
  TCellRect base;  // 0-based cells
  int32_t best = 0;
  double bestCrit = 0;

  TCellRect Grow(int32_t r) const {
    return {std::max(0, base.i1 - r), std::max(0, base.j1 - r), std::min(w.Gx - 1, base.i2 + r),
            std::min(w.Gy - 1, base.j2 + r)};
  }
  bool Whole(const TCellRect& R) const { return R.i1 == 0 && R.j1 == 0 && R.i2 == w.Gx - 1 && R.j2 == w.Gy - 1; }

  bool CellLeft(int32_t i, int32_t j) const {
    return BoxLeft(w.CellX(i), w.CellY(j), w.CellX(i + 1), w.CellY(j + 1));
  }

  void ScanCell(int32_t i, int32_t j) {
    const size_t cell = static_cast<size_t>(i + j * w.Gx);
    const tin_detail::TCellPoint* cp = w.Pts.data() + w.PtStart[cell];
    const tin_detail::TCellPoint* end = w.Pts.data() + w.PtStart[cell + 1];
    for (; cp != end; ++cp) {
      const double px = cp->X, py = cp->Y;
      const double c = Cross(ax, ay, bx, by, px, py);
      if (!(c > 0)) continue;
      const double crit = ((ax - px) * (bx - px) + (ay - py) * (by - py) - c) / (1000 * c);
      if (best != 0 && !(crit < bestCrit)) continue;
      // A point with edges, none of them open, is inside the network.
      const int32_t p = cp->N;
      if (t.fDeg[static_cast<size_t>(p)] > 0 && t.fOpenDeg[static_cast<size_t>(p)] == 0) continue;
      best = p;
      bestCrit = crit;
    }
  }

  // The circle through A, B and the best point; false when it has none.
  bool Circle(double& cx, double& cy, double& r) const {
    const TElPoint& P = t.fPoints[static_cast<size_t>(best)];
    const double d = 2 * ((ax - P.X) * (by - P.Y) - (ay - P.Y) * (bx - P.X));
    const double sa = (ax - P.X) * (ax - P.X) + (ay - P.Y) * (ay - P.Y);
    const double sb = (bx - P.X) * (bx - P.X) + (by - P.Y) * (by - P.Y);
    const double ux = ((by - P.Y) * sa - (ay - P.Y) * sb) / d;
    const double uy = ((ax - P.X) * sb - (bx - P.X) * sa) / d;
    cx = P.X + ux;
    cy = P.Y + uy;
    r = std::sqrt(ux * ux + uy * uy);
    return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(r);
  }

  // The cells where a point seeing A-B under a larger angle than the best
  // one may lie: inside the circle and left of A -> B, so in the box of A,
  // B and the circle's extreme points on that side (a little wider for
  // rounding).
  TCellRect CapCells(double cx, double cy, double r) const {
    double x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
    const double m = r * 1e-9, tol = -m * r;
    if (Cross(ax, ay, bx, by, cx - r, cy) >= tol) x0 = std::min(x0, cx - r);
    if (Cross(ax, ay, bx, by, cx + r, cy) >= tol) x1 = std::max(x1, cx + r);
    if (Cross(ax, ay, bx, by, cx, cy - r) >= tol) y0 = std::min(y0, cy - r);
    if (Cross(ax, ay, bx, by, cx, cy + r) >= tol) y1 = std::max(y1, cy + r);
    return {w.Col(x0 - m), w.Row(y0 - m), w.Col(x1 + m), w.Row(y1 + m)};
  }

  // The cell (i, j) of ring Ring (the rectangle Grow(Ring) less
  // Grow(Ring - 1)) when it can hold a better point.
  void TryCell(int32_t i, int32_t j, bool Round, double cx, double cy, double r) {
    if (Round) {
      const double qx = std::clamp(cx, w.CellX(i), w.CellX(i + 1));
      const double qy = std::clamp(cy, w.CellY(j), w.CellY(j + 1));
      if ((qx - cx) * (qx - cx) + (qy - cy) * (qy - cy) > r * r * (1 + 1e-9)) return;
    }
    if (CellLeft(i, j)) ScanCell(i, j);
  }

  // The best point over the left side: the cells of A and B, then ring by
  // ring around them, each ring only where the cells can hold a point
  // better than the best so far; done when the rings cover those cells.
  // AnyLeft tells whether any point lies left of A -> B at all.
  template <class F>
  void Run(F AnyLeft) {
    for (int32_t j = base.j1; j <= base.j2; ++j)
      for (int32_t i = base.i1; i <= base.i2; ++i)
        if (CellLeft(i, j)) ScanCell(i, j);
    for (int32_t ring = 0;; ++ring) {
      const TCellRect G = Grow(ring);
      TCellRect C{0, 0, w.Gx - 1, w.Gy - 1};
      double cx = 0, cy = 0, r = 0;
      bool round = false;
      if (best == 0) {
        if (Whole(G)) return;
        if (ring == 2 && !AnyLeft()) return;
      } else if (Circle(cx, cy, r)) {
        round = true;
        C = CapCells(cx, cy, r);
        if (G.i1 <= C.i1 && G.j1 <= C.j1 && G.i2 >= C.i2 && G.j2 >= C.j2) return;
      } else if (Whole(G)) {
        return;
      }
      const TCellRect N = Grow(ring + 1);
      // Ring ring + 1 within C.
      const int32_t ci1 = std::max(N.i1, C.i1), ci2 = std::min(N.i2, C.i2);
      const int32_t cj1 = std::max(N.j1, C.j1), cj2 = std::min(N.j2, C.j2);
      for (int32_t j = cj1; j <= cj2; ++j) {
        if (j < G.j1 || j > G.j2) {
          for (int32_t i = ci1; i <= ci2; ++i) TryCell(i, j, round, cx, cy, r);
        } else {
          if (N.i1 < G.i1 && N.i1 >= ci1) TryCell(N.i1, j, round, cx, cy, r);
          if (N.i2 > G.i2 && N.i2 <= ci2) TryCell(N.i2, j, round, cx, cy, r);
        }
      }
    }
  }
};

bool TTriangle::BuildTriangleOnEdge(int32_t e, bool Right) {
  const TElEdge E0 = fEdges[static_cast<size_t>(e)];
  if (E0.N1 <= 0 || E0.N2 <= 0 || (Right ? E0.NRight != 0 : E0.FlagLeft != 0)) return false;
  // The right side is worked as the left side of the reversed edge.
  const int32_t A = Right ? E0.N2 : E0.N1, B = Right ? E0.N1 : E0.N2;
  if (fPoints[static_cast<size_t>(A)].Tag <= 0 || fPoints[static_cast<size_t>(B)].Tag <= 0) return false;
  const int32_t expand = std::max(1, Expand);
  const bool flat = FlagNoEqAttr && fPoints[static_cast<size_t>(A)].H == fPoints[static_cast<size_t>(B)].H;

  auto build = [&](int32_t P, int32_t KnownAP, int32_t KnownPB) {
    AddEdgeAndFile(A, P, B, KnownAP);
    AddEdgeAndFile(P, B, A, KnownPB);
    if (Right) fRightBuilt = true;
    TElEdge& E = fEdges[static_cast<size_t>(e)];
    const bool was = EdgeDone(E);
    if (Right) {
      E.NRight = P;
    } else {
      E.FlagLeft = 1;
      E.NLeft = P;
    }
    MarkClosedChange(e, was);
    return true;
  };
  auto close = [&](int32_t Code) {
    if (Right) return false;
    TElEdge& E = fEdges[static_cast<size_t>(e)];
    E.FlagLeft = 1;
    E.NLeft = Code;
    return false;
  };

  if (!flat) {
    // The largest angle over the whole left side.
    TNearSearch n(*this, A, B);
    n.Run([&] { return AnyPointLeftOfHull(A, B); });
    if (n.best == 0) return close(-1);
    int32_t knownAP = -1, knownPB = -1;
    // A side that is an edge already crosses no other edge.
    if (SideFree(A, n.best, knownAP) && SideFree(n.best, B, knownPB) &&
        TriangleSidesFree(A, B, n.best, knownAP == 0, knownPB == 0))
      return build(n.best, knownAP, knownPB);
  }
  // The frames' cells from here on.
  TEdgeSearch s(*this, A, B);
  int32_t ring = expand + 1;  // the cells searched: the rectangle s.Grow(ring)
  s.Restart();
  s.ScanRect(s.Grow(ring), nullptr);

  // Every candidate of a growing rectangle, in order of the angle (flat
  // avoidance: points of another height first).
  std::unordered_set<int64_t> tried;
  const double hA = fPoints[static_cast<size_t>(A)].H;
  for (int32_t want = ring;; ++want) {
    if (want > ring) {
      const TCellRect prev = s.Grow(ring);
      ring = want;
      s.ScanRect(s.Grow(ring), &prev);
    }
    const TCellRect R = s.Grow(ring);
    std::vector<TDoubleInt>& c = s.cands;
    std::stable_sort(c.begin(), c.end(), [](const TDoubleInt& u, const TDoubleInt& v) {
      return u.ValDouble < v.ValDouble;
    });
    // Flat avoidance tries the points of another height under the stricter
    // test, then those of equal height; every point is then tried once more
    // under the plain test so that no side is left open for want of it.
    for (int pass = flat ? 0 : 1; pass <= (flat ? 2 : 1); ++pass) {
      for (size_t k = 0; k < c.size(); ++k) {
        const int32_t P = c[k].ValInt;
        const bool other = fPoints[static_cast<size_t>(P)].H != hA;
        if (flat && pass == 0 && !other) continue;
        if (flat && pass == 1 && other) continue;
        const int64_t key = static_cast<int64_t>(P) * 4 + pass;
        if (!s.InRect(P, R) || tried.count(key)) continue;
        tried.insert(key);
        if (!TriangleEmpty(A, B, P, c, k)) continue;
        int32_t knownAP = -1, knownPB = -1;
        if (!SideFree(A, P, knownAP) || !SideFree(P, B, knownPB)) continue;
        const TElPoint& pa = fPoints[static_cast<size_t>(A)];
        const TElPoint& pb = fPoints[static_cast<size_t>(B)];
        const TElPoint& pp = fPoints[static_cast<size_t>(P)];
        bool ok;
        if (flat && pass == 0) {
          // P-A, B-P and the middle of A-B to P touch no edge.
          const TElPoint mid{0, (pa.X + pb.X) / 2, (pa.Y + pb.Y) / 2, hA, 0};
          ok = SegmentTouchesNoEdge(pp, pa, e) && SegmentTouchesNoEdge(pb, pp, e) &&
               SegmentTouchesNoEdge(mid, pp, e) && TriangleSidesFree(A, B, P);
        } else {
          ok = TriangleSidesFree(A, B, P);
        }
        if (ok) return build(P, knownAP, knownPB);
      }
    }
    if (s.Whole(R)) break;
    if (c.empty() && !AnyPointLeftOfHull(A, B)) break;
  }
  return close(s.cands.empty() ? -1 : -2);
}

// ---------------------------------------------------------------- the build

bool TTriangle::TriangleFrame(int32_t& CountCross, IProgress* AProgress) {
  TTriangleBusy busy(*this);
  CountCross = 0;
  if (!busy.Ok()) return false;
  ForgetSides();
  fFrames.clear();
  fFrameStore.clear();
  fFrameFlat.clear();
  SpisFramesPoints = {0, 0, 0, nullptr};
  TDoubleDoubleCont* cross = nullptr;
  if (!VerifyEdgeCrossM(cross)) return false;
  if (cross) {
    CountCross = cross->Count();
    if (!FlagIgnorIntersect && CountCross > 0) return false;
  }
  // The points' cells found for the point frames serve the edge frames of
  // this run (neither the points nor the grid move until it ends).
  struct TLend {
    TTriangle& t;
    explicit TLend(TTriangle& T) : t(T) { t.fLendCells = true; }
    void End() {
      t.fLendCells = false;
      t.fKeptCell.clear();
    }
    ~TLend() { End(); }
  } lend(*this);
  if (!FormArrayofSpisPoints()) return false;
  const int32_t np = SpisPoints.NumbPoints;
  const double want = std::nearbyint(3.3 * np);
  if (want > SpisEdges.NumbEdgesMem && want < std::numeric_limits<int32_t>::max()) {
    fEdges.resize(static_cast<size_t>(want) + 1);
    SpisEdges.NumbEdgesMem = static_cast<int32_t>(want);
    SpisEdges.Edges = fEdges.data() + 1;
  }
  if (SpisEdges.NumbEdges == 0) FlagNoEqAttr = false;
  if (InsertionFits()) {
    const int done = BuildByInsertion(AProgress);
    if (done >= 0) {
      if (done > 0 && FlagVerifyContur) RemoveEdgesOutsideContur();
      CreateAndFillEdgeFrame(NfrX, NfrY);
      return done > 0;
    }
  }
  lend.End();
  // Open edges per point, for the points already inside the network.
  fDeg.assign(static_cast<size_t>(np) + 1, 0);
  fOpenDeg.assign(static_cast<size_t>(np) + 1, 0);
  for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0) continue;
    ++fDeg[static_cast<size_t>(E.N1)];
    ++fDeg[static_cast<size_t>(E.N2)];
    if (!EdgeDone(E)) {
      ++fOpenDeg[static_cast<size_t>(E.N1)];
      ++fOpenDeg[static_cast<size_t>(E.N2)];
    }
  }
  BuildHull();
  StartWork();
  struct TEnd {
    TTriangle& t;
    ~TEnd() {
      // The frames get every edge once the work grid is gone.
      t.EndWork();
      t.CreateAndFillEdgeFrame(t.NfrX, t.NfrY);
      t.fDeg.clear();
      t.fOpenDeg.clear();
      t.fHull.clear();
    }
  } end{*this};
  if (SpisEdges.NumbEdges == 0) {
    FlagNoEqAttr = false;
    int32_t n1 = 0, n2 = 0;
    if (!FindFirstEdge(n1, n2)) return false;
    AddEdgeAndFile(n1, n2, 0);
  }
  const bool done = RunFront(
      AProgress, [&](int32_t e) { return BuildTriangleOnEdge(e, false); },
      [&](int32_t k) {
        const TElEdge& E = fEdges[static_cast<size_t>(k)];
        return AnyPointLeftOfHull(E.N2, E.N1) && BuildTriangleOnEdge(k, true);
      });
  if (!done) return false;
  EndWork();
  if (FlagVerifyContur) RemoveEdgesOutsideContur();
  return true;
}

// The work grid: about kWorkPointsPerCell live points a cell; however thin
// the box, no side beyond kMaxWorkSide and not many more cells than points.
namespace {
constexpr int32_t kWorkPointsPerCell = 3;
constexpr int32_t kMaxWorkSide = 1 << 14;
}  // namespace

void TTriangle::StartWork() {
  fWork = std::make_unique<tin_detail::TWorkGrid>();
  tin_detail::TWorkGrid& w = *fWork;
  const int32_t np = SpisPoints.NumbPoints;
  int64_t live = 0;
  for (int32_t p = 1; p <= np; ++p) live += fPoints[static_cast<size_t>(p)].Tag > 0;
  const double dx = Gabarit.Xmax - Gabarit.Xmin, dy = Gabarit.Ymax - Gabarit.Ymin;
  const double cells = std::max<double>(1, static_cast<double>(live) / kWorkPointsPerCell);
  double side = std::sqrt(dx * dy / cells);
  if (!(side > 0) || !std::isfinite(side)) side = std::max(dx, dy) / cells;
  const double limit = std::min<double>(kMaxWorkSide, cells + 1);
  w.Gx = ClampInt(std::trunc(dx / side) + 1, 1, static_cast<int32_t>(limit));
  w.Gy = ClampInt(std::trunc(dy / side) + 1, 1, static_cast<int32_t>(limit));
  while (static_cast<double>(w.Gx) * w.Gy > 4 * cells + 64) {
    if (w.Gx >= w.Gy)
      w.Gx = std::max(1, w.Gx / 2);
    else
      w.Gy = std::max(1, w.Gy / 2);
  }
  w.X0 = Gabarit.Xmin;
  w.Y0 = Gabarit.Ymin;
  w.Cw = dx > 0 ? dx / w.Gx : 1;
  w.Ch = dy > 0 ? dy / w.Gy : 1;
  const size_t nc = static_cast<size_t>(w.Gx) * static_cast<size_t>(w.Gy);
  // Live points by cell, in number order within a cell.
  std::vector<int32_t> cellOf(static_cast<size_t>(np) + 1, -1);
  w.PtStart.assign(nc + 1, 0);
  for (int32_t p = 1; p <= np; ++p) {
    const TElPoint& q = fPoints[static_cast<size_t>(p)];
    if (q.Tag <= 0) continue;
    const int32_t c = w.Col(q.X) + w.Row(q.Y) * w.Gx;
    cellOf[static_cast<size_t>(p)] = c;
    ++w.PtStart[static_cast<size_t>(c) + 1];
  }
  for (size_t c = 0; c < nc; ++c) w.PtStart[c + 1] += w.PtStart[c];
  w.Pts.resize(static_cast<size_t>(w.PtStart[nc]));
  {
    std::vector<int64_t> fill(w.PtStart.begin(), w.PtStart.end() - 1);
    for (int32_t p = 1; p <= np; ++p) {
      const int32_t c = cellOf[static_cast<size_t>(p)];
      if (c < 0) continue;
      const TElPoint& q = fPoints[static_cast<size_t>(p)];
      w.Pts[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = {q.X, q.Y, p};
    }
  }
  w.Edges.assign(nc, {});
  // The edges present (constraints, contour) in the cells and around
  // their ends.
  const int32_t ne = SpisEdges.NumbEdges;
  const size_t cap = static_cast<size_t>(std::max(ne, SpisEdges.NumbEdgesMem)) + 1;
  w.Head.assign(static_cast<size_t>(np) + 1, 0);
  w.Next.assign(2 * cap, 0);
  for (int32_t e = 1; e <= ne; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0) continue;
    w.Next[2 * static_cast<size_t>(e)] = w.Head[static_cast<size_t>(E.N1)];
    w.Next[2 * static_cast<size_t>(e) + 1] = w.Head[static_cast<size_t>(E.N2)];
    w.Head[static_cast<size_t>(E.N1)] = e;
    w.Head[static_cast<size_t>(E.N2)] = e;
    if (!EdgeDone(E))
      tin_detail::FileWorkEdge(w, fPoints[static_cast<size_t>(E.N1)], fPoints[static_cast<size_t>(E.N2)], E.N1, E.N2);
  }
  w.FirstNew = ne + 1;
}

void TTriangle::EndWork() {
  if (!fWork) return;
  if (fWork->FirstNew <= SpisEdges.NumbEdges && (fIndexFrom == 0 || fWork->FirstNew < fIndexFrom))
    fIndexFrom = fWork->FirstNew;
  fWork.reset();
}

bool TTriangle::TriangleClassic(IProgress* AProgress) {
  TTriangleBusy busy(*this);
  if (!busy.Ok()) return false;
  ClearEdgesImpl();
  int32_t n1 = 0, n2 = 0;
  if (!FindFirstEdge(n1, n2)) return false;
  AddEdge(n1, n2, 0, 0);
  SpisEdges.NumbActEdge = 1;
  const int32_t np = SpisPoints.NumbPoints;
  int32_t e = 0;
  while (NextActiveEdge(e)) {
    TElEdge E = fEdges[static_cast<size_t>(e)];
    if (!E.FlagLeft && E.N1 > 0 && E.N2 > 0) {
      const TElPoint& a = fPoints[static_cast<size_t>(E.N1)];
      const TElPoint& b = fPoints[static_cast<size_t>(E.N2)];
      int32_t best = 0;
      double bestT = 0;
      for (int32_t p = 1; p <= np; ++p) {
        const TElPoint& q = fPoints[static_cast<size_t>(p)];
        if (q.Tag <= 0 || Cross(a.X, a.Y, b.X, b.Y, q.X, q.Y) <= 0) continue;
        double t = 0;
        if (!CalcCircleParam({a.X, a.Y}, {b.X, b.Y}, {q.X, q.Y}, t)) continue;
        if (best == 0 || t < bestT) {
          best = p;
          bestT = t;
        }
      }
      if (best > 0) {
        AddEdge(E.N1, best, 0, E.N2);
        AddEdge(best, E.N2, 0, E.N1);
      }
      TElEdge& W = fEdges[static_cast<size_t>(e)];
      W.FlagLeft = 1;
      W.NLeft = best > 0 ? best : -1;
    }
    if (AProgress) {
      if (AProgress->GetFlagStop()) return false;
      AProgress->SetMin(0);
      AProgress->SetMax(100);
      AProgress->SetPosition(static_cast<int32_t>(
          std::min<int64_t>(100, static_cast<int64_t>(SpisEdges.NumbActEdge) * 100 / (3 * int64_t{np}))));
    }
  }
  return true;
}

// ---------------------------------------------------------------- contour

bool TTriangle::ConturFrom(TPolyMetric& M, const double* H) {
  fConturPts.clear();
  fConturCount.clear();
  const TPointDouble* pts = M.GetPointerToPoints();
  int32_t off = 0;
  for (int32_t part = 1; part <= M.CountPoly(); ++part) {
    const int32_t c = M.GetArrCountVal(part);
    std::vector<TXYZ> ring;
    for (int32_t i = 0; i < c; ++i) ring.push_back({pts[off + i].X, pts[off + i].Y, H[off + i]});
    off += c;
    if (c == 0) continue;
    // The inside of the contour lies left of its edges, so that the fronts
    // of the contour edges fill it: the outer ring runs counter-clockwise
    // (negative by CalcAreaXYZPoints), holes the other way.
    const double area = CalcAreaXYZPoints(ring.data(), c);
    if ((part == 1 && area > 0) || (part > 1 && area < 0)) std::reverse(ring.begin(), ring.end());
    fConturPts.insert(fConturPts.end(), ring.begin(), ring.end());
    fConturCount.push_back(c);
    for (int32_t i = 0; i < c; ++i) {
      AppendPoint(ring[static_cast<size_t>(i)].X, ring[static_cast<size_t>(i)].Y, ring[static_cast<size_t>(i)].Z, -1);
      if (i > 0) AddEdge(SpisPoints.NumbPoints - 1, SpisPoints.NumbPoints, -1, 0);
    }
  }
  return true;
}

bool TTriangle::SetContur(const TPointDouble* Metric, const int32_t* ArrCount, int32_t Count, double Attr) {
  if (fBusy || Count <= 0 || !Metric || !ArrCount) return false;
  fConturPts.clear();
  fConturCount.clear();
  PolyMetric.Clear();
  if (!PolyMetric.SetMetric(Metric, ArrCount, Count)) return false;
  if (!PolyMetric.LockMetric() || !PolyMetric.DelDbl(0) || PolyMetric.CountPoints() <= 3) return false;
  std::vector<double> h(static_cast<size_t>(PolyMetric.CountPoints()), Attr);
  return ConturFrom(PolyMetric, h.data());
}

bool TTriangle::SetConturXYH(const TXYZ* Metric, int32_t CountPoints) {
  if (fBusy || CountPoints < 1 || !Metric) return false;
  fConturPts.clear();
  fConturCount.clear();
  std::vector<TPointDouble> xy;
  std::vector<double> h;
  for (int32_t i = 0; i < CountPoints; ++i) {
    if (!xy.empty() && xy.back().X == Metric[i].X && xy.back().Y == Metric[i].Y) continue;
    xy.push_back({Metric[i].X, Metric[i].Y});
    h.push_back(Metric[i].Z);
  }
  // The ring is closed like the one of SetContur.
  if (xy.size() >= 3 && (xy.front().X != xy.back().X || xy.front().Y != xy.back().Y)) {
    xy.push_back(xy.front());
    h.push_back(h.front());
  }
  if (xy.size() <= 3) return false;
  PolyMetric.Clear();
  const int32_t n = static_cast<int32_t>(xy.size());
  if (!PolyMetric.SetMetric(xy.data(), &n, 1)) return false;
  return ConturFrom(PolyMetric, h.data());
}

void TTriangle::RemoveEdgesOutsideContur() {
  if (fConturPts.size() <= 3 || SpisEdges.NumbEdges == 0) return;
  ForgetSides();
  TXYZMetric m{fConturPts.data(), fConturCount.data(), static_cast<int32_t>(fConturPts.size()),
               static_cast<int32_t>(fConturCount.size())};
  for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
    TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0 || E.NumbLine < 0) continue;
    const TElPoint& a = fPoints[static_cast<size_t>(E.N1)];
    const TElPoint& b = fPoints[static_cast<size_t>(E.N2)];
    if (PointInXYZMetric(m, (a.X + b.X) / 2, (a.Y + b.Y) / 2) < 0) {
      E.N1 = E.N2 = 0;
      FlagWasDelEdges = true;
    }
  }
}

// ---------------------------------------------------------------- triangles

bool TTriangle::AddTriangle(int32_t A, int32_t B, int32_t C) {
  const int32_t np = SpisPoints.NumbPoints;
  if (A < 1 || B < 1 || C < 1 || A > np || B > np || C > np || A == B || B == C || A == C) return false;
  int32_t v[3] = {A, B, C};
  std::sort(v, v + 3);
  const int32_t n = SpisTriangles.NumbTri + 1;
  if (n > SpisTriangles.NumbTriMem) {
    SpisTriangles.NumbTriMem = n + 1000;
    fTris.resize(static_cast<size_t>(SpisTriangles.NumbTriMem) + 1);
  }
  fTris[static_cast<size_t>(n)] = {v[0], v[1], v[2]};
  SpisTriangles.NumbTri = n;
  SpisTriangles.Tri = fTris.data() + 1;
  return true;
}

pSpisTriangles TTriangle::FormAndGetSpisTriangles() {
  if (fBusy || SpisEdges.NumbEdges < 3) return nullptr;
  ClearII64(IndexTriangle64);
  SyncIndex();
  const int32_t mem = static_cast<int32_t>(std::nearbyint(2.2 * SpisPoints.NumbPoints));
  fTris.assign(static_cast<size_t>(std::max(mem, 0)) + 1, TElTriangle{0, 0, 0});
  SpisTriangles = {0, std::max(mem, 0), fTris.data() + 1};
  auto live = [&](int32_t u, int32_t v) {
    int32_t f = 0;
    if (!FindII64(IndexEdge64, EdgeKey(u, v), &f) || f < 1 || f > SpisEdges.NumbEdges) return false;
    const TElEdge& E = fEdges[static_cast<size_t>(f)];
    return E.N1 > 0 && E.N2 > 0;
  };
  for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0 || E.NLeft <= 0) continue;
    if (FlagWasDelEdges && !(live(E.N1, E.NLeft) && live(E.N2, E.NLeft))) continue;
    // A vertex outside the points (a list not of a build) leaves that
    // triangle out.
    (void)AddTriangle(E.N1, E.N2, E.NLeft);
  }
  // A triangle built on the right side of a constraint edge is recorded on
  // the right of its three sides only; list each such one once.
  if (!fRightBuilt) return &SpisTriangles;
  std::vector<std::array<int32_t, 3>> listed, right;
  for (int32_t k = 1; k <= SpisTriangles.NumbTri; ++k) {
    const TElTriangle& T = fTris[static_cast<size_t>(k)];
    listed.push_back({T.N1, T.N2, T.N3});
  }
  for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0 || E.NRight <= 0 || E.NRight > SpisPoints.NumbPoints) continue;
    if (!(live(E.N1, E.NRight) && live(E.N2, E.NRight))) continue;
    std::array<int32_t, 3> v{E.N1, E.N2, E.NRight};
    std::sort(v.begin(), v.end());
    right.push_back(v);
  }
  if (!right.empty()) {
    std::sort(listed.begin(), listed.end());
    std::sort(right.begin(), right.end());
    right.erase(std::unique(right.begin(), right.end()), right.end());
    for (const auto& v : right)
      if (!std::binary_search(listed.begin(), listed.end(), v))
        (void)AddTriangle(v[0], v[1], v[2]);  // vertices checked against the points above
  }
  return &SpisTriangles;
}

bool TTriangle::DelTriangle(int32_t Numb) {
  if (fBusy || Numb < 1 || Numb > SpisTriangles.NumbTri) return false;
  std::copy(fTris.begin() + Numb + 1, fTris.begin() + SpisTriangles.NumbTri + 1, fTris.begin() + Numb);
  --SpisTriangles.NumbTri;
  return true;
}
