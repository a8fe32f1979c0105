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
#include "platform/sys/clock.h"
#include "platform/ui/application.h"

namespace {

// Pending window messages are handled at most this often while building
// (the stop flag is still read every 100 edges).
constexpr uint32_t kMessagesEveryMs = 40;

using tin_detail::ClampInt;
using tin_detail::Cross;
using tin_detail::EdgeKey;

struct TCellRect {
  int32_t i1, j1, i2, j2;
  bool Contains(int32_t i, int32_t j) const { return i >= i1 && i <= i2 && j >= j1 && j <= j2; }
};

// Proper crossing of two segments: each one's ends strictly on both sides
// of the other's line.
bool ProperCross(const TElPoint& p1, const TElPoint& p2, const TElPoint& q1, const TElPoint& q2) {
  const double o1 = Cross(p1.X, p1.Y, p2.X, p2.Y, q1.X, q1.Y);
  const double o2 = Cross(p1.X, p1.Y, p2.X, p2.Y, q2.X, q2.Y);
  if (!((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0))) return false;
  const double o3 = Cross(q1.X, q1.Y, q2.X, q2.Y, p1.X, p1.Y);
  const double o4 = Cross(q1.X, q1.Y, q2.X, q2.Y, p2.X, p2.Y);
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

// The edges filed in the cells spanned by two cells. While building, edges
// with triangles on both sides are dropped from the cells as they are read:
// a new triangle that overlapped the network would cross its border, so
// the border edges and the constraints not yet inside it are enough.
void TTriangle::GatherEdges(int32_t C1, int32_t C2) {
  if (NfrX < 1) return;
  const int32_t i1 = (C1 - 1) % NfrX + 1, j1 = (C1 - 1) / NfrX + 1;
  const int32_t i2 = (C2 - 1) % NfrX + 1, j2 = (C2 - 1) / NfrX + 1;
  GatherEdgesRect(std::min(i1, i2), std::min(j1, j2), std::max(i1, i2), std::max(j1, j2));
}

void TTriangle::GatherEdgesRect(int32_t I1, int32_t J1, int32_t I2, int32_t J2) {
  const int32_t a = I1 + (J1 - 1) * NfrX, b = I2 + (J2 - 1) * NfrX;
  if (a == fGatherC1 && b == fGatherC2 && !FlagWasAddEdge) return;
  fGatherC1 = a;
  fGatherC2 = b;
  FlagWasAddEdge = false;
  fGathered.clear();
  if (fEdgeFrames.empty()) return;
  for (int32_t j = J1; j <= J2; ++j)
    for (int32_t i = I1; i <= I2; ++i) {
      TElFrameEdges& F = fEdgeFrames[static_cast<size_t>(i + (j - 1) * NfrX)];
      int32_t* items = F.Items;
      int32_t w = 0;
      for (int32_t k = 0; k < F.Count; ++k) {
        const int32_t e = items[k];
        const TElEdge& E = fEdges[static_cast<size_t>(e)];
        if (fPruneSettled && (E.N1 <= 0 || EdgeDone(E))) continue;
        items[w++] = e;
        fGathered.push_back(e);
      }
      F.Count = w;
    }
}

// Both new sides of triangle A, B, P against one gathering of the edges
// around the three points.
bool TTriangle::TriangleSidesFree(int32_t A, int32_t B, int32_t P) {
  const TElPoint& a = fPoints[static_cast<size_t>(A)];
  const TElPoint& b = fPoints[static_cast<size_t>(B)];
  const TElPoint& p = fPoints[static_cast<size_t>(P)];
  int32_t ia, ja, ib, jb, ip, jp;
  GetNumbFrameXY(a.X, a.Y, ia, ja);
  GetNumbFrameXY(b.X, b.Y, ib, jb);
  GetNumbFrameXY(p.X, p.Y, ip, jp);
  GatherEdgesRect(std::min({ia, ib, ip}), std::min({ja, jb, jp}), std::max({ia, ib, ip}), std::max({ja, jb, jp}));
  const double x0 = std::min({a.X, b.X, p.X}), x1 = std::max({a.X, b.X, p.X});
  const double y0 = std::min({a.Y, b.Y, p.Y}), y1 = std::max({a.Y, b.Y, p.Y});
  for (const int32_t e : fGathered) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0) continue;
    const TElPoint& q1 = fPoints[static_cast<size_t>(E.N1)];
    const TElPoint& q2 = fPoints[static_cast<size_t>(E.N2)];
    if ((q1.X < x0 && q2.X < x0) || (q1.X > x1 && q2.X > x1) || (q1.Y < y0 && q2.Y < y0) ||
        (q1.Y > y1 && q2.Y > y1))
      continue;
    const bool sharesAP = E.N1 == A || E.N1 == P || E.N2 == A || E.N2 == P;
    if (!sharesAP && ProperCross(a, p, q1, q2)) return false;
    const bool sharesPB = E.N1 == P || E.N1 == B || E.N2 == P || E.N2 == B;
    if (!sharesPB && ProperCross(p, b, q1, q2)) return false;
  }
  return true;
}

// The stricter test of flat-triangle avoidance: touching counts too.
bool TTriangle::SegmentTouchesNoEdge(const TElPoint& a, const TElPoint& b, int32_t Active) {
  GatherEdges(CellOf(a.X, a.Y), CellOf(b.X, b.Y));
  for (const int32_t e : fGathered) {
    if (e == Active) continue;
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0) continue;
    const TElPoint& c = fPoints[static_cast<size_t>(E.N1)];
    const TElPoint& d = fPoints[static_cast<size_t>(E.N2)];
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
  return true;
}

// The side U -> V of a new triangle, its third vertex on the right, may be
// added: an existing edge of that pair must not hold a triangle on that side
// already (two triangles there would overlap).
bool TTriangle::SideFree(int32_t U, int32_t V, int32_t& Found) const {
  int32_t found = 0;
  Found = 0;
  if (!FindII64(IndexEdge64, EdgeKey(U, V), &found) || found < 1 || found > SpisEdges.NumbEdges) return true;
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
  std::vector<int32_t> pts;
  for (int32_t p = 1; p <= SpisPoints.NumbPoints; ++p)
    if (fPoints[static_cast<size_t>(p)].Tag > 0) pts.push_back(p);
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

// The search for the third vertex of the active edge A -> B. The point that
// sees A-B under the largest angle is sought first among the cells of A and
// B, then ring by ring around them over the cells that reach into the left
// half-plane, until the circle through A, B and the best point is covered;
// then no point of the left side sees A-B under a larger angle. When that
// point is refused (a side crosses an edge, or the side already carries a
// triangle), every candidate of a growing rectangle of cells is tried in
// order of the angle. Only an edge with no point at all on its left is a
// hull edge.
class TEdgeSearch {
 public:
  TEdgeSearch(TTriangle& T, int32_t A, int32_t B) : t(T), a(A), b(B) {
    const TElPoint& pa = t.fPoints[static_cast<size_t>(A)];
    const TElPoint& pb = t.fPoints[static_cast<size_t>(B)];
    ax = pa.X;
    ay = pa.Y;
    bx = pb.X;
    by = pb.Y;
    if (++t.fStamp == 0) {
      std::fill(t.fFrameStamp.begin(), t.fFrameStamp.end(), 0u);
      t.fStamp = 1;
    }
    stamp = t.fStamp;
    int32_t ia, ja, ib, jb;
    t.GetNumbFrameXY(ax, ay, ia, ja);
    t.GetNumbFrameXY(bx, by, ib, jb);
    base = {std::min(ia, ib), std::min(ja, jb), std::max(ia, ib), std::max(ja, jb)};
  }

  TTriangle& t;
  int32_t a, b;
  double ax, ay, bx, by;
  uint32_t stamp;
  TCellRect base;
  std::vector<TDoubleInt> cands;
  int32_t best = 0;
  double bestCrit = 0;
  bool collect = false;  // keep every candidate, not only the best

  TCellRect Grow(int32_t r) const {
    return {std::max(1, base.i1 - r), std::max(1, base.j1 - r), std::min(t.NfrX, base.i2 + r),
            std::min(t.NfrY, base.j2 + r)};
  }
  bool Whole(const TCellRect& R) const { return R.i1 == 1 && R.j1 == 1 && R.i2 == t.NfrX && R.j2 == t.NfrY; }

  double CellX(int32_t i) const { return t.Gabarit.Xmin + (i - 1) * t.LfrX; }
  double CellY(int32_t j) const { return t.Gabarit.Ymin + (j - 1) * t.LfrY; }

  // The cell reaches into the open left half-plane of A -> B.
  bool CellLeft(int32_t i, int32_t j) const {
    const double x0 = CellX(i), x1 = CellX(i + 1), y0 = CellY(j), y1 = CellY(j + 1);
    return Cross(ax, ay, bx, by, x0, y0) > 0 || Cross(ax, ay, bx, by, x1, y0) > 0 ||
           Cross(ax, ay, bx, by, x1, y1) > 0 || Cross(ax, ay, bx, by, x0, y1) > 0;
  }

  void ScanCell(int32_t i, int32_t j) {
    int32_t f = i + (j - 1) * t.NfrX;
    const int32_t m = t.fFrames[static_cast<size_t>(f)].NumbMain;
    if (m > 0) f = m;
    if (t.fFrameStamp[static_cast<size_t>(f)] == stamp) return;
    t.fFrameStamp[static_cast<size_t>(f)] = stamp;
    // The cell's live points, copied side by side when the build began.
    const TCellPoint* cp = t.fCellPts.data() + t.fCellStart[static_cast<size_t>(f)];
    const TCellPoint* end = t.fCellPts.data() + t.fCellStart[static_cast<size_t>(f) + 1];
    for (; cp != end; ++cp) {
      const int32_t p = cp->N;
      const double px = cp->X, py = cp->Y;
      const double c = Cross(ax, ay, bx, by, px, py);
      if (!(c > 0)) continue;
      const double crit = ((ax - px) * (bx - px) + (ay - py) * (by - py) - c) / (1000 * c);
      if (!collect && best != 0 && !(crit < bestCrit)) continue;
      // A point with edges, none of them open, is inside the network.
      if (t.fDeg[static_cast<size_t>(p)] > 0 && t.fOpenDeg[static_cast<size_t>(p)] == 0) continue;
      if (collect) cands.push_back({p, crit});
      if (best == 0 || crit < bestCrit) {
        best = p;
        bestCrit = crit;
      }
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

  // Scans the cells meeting the circle through A, B and the best point until
  // the best point no longer changes.
  void CoverCircle() {
    for (int guard = 0; guard < 64; ++guard) {
      const int32_t p = best;
      const TElPoint& P = t.fPoints[static_cast<size_t>(p)];
      const double d = 2 * ((ax - P.X) * (by - P.Y) - (ay - P.Y) * (bx - P.X));
      const double sa = (ax - P.X) * (ax - P.X) + (ay - P.Y) * (ay - P.Y);
      const double sb = (bx - P.X) * (bx - P.X) + (by - P.Y) * (by - P.Y);
      const double ux = ((by - P.Y) * sa - (ay - P.Y) * sb) / d;
      const double uy = ((ax - P.X) * sb - (bx - P.X) * sa) / d;
      const double cx = P.X + ux, cy = P.Y + uy, r = std::sqrt(ux * ux + uy * uy);
      TCellRect R;
      if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r)) {
        R = {1, 1, t.NfrX, t.NfrY};
      } else {
        R = {ClampInt(std::trunc((cx - r - t.Gabarit.Xmin) / t.LfrX) + 1, 1, t.NfrX),
             ClampInt(std::trunc((cy - r - t.Gabarit.Ymin) / t.LfrY) + 1, 1, t.NfrY),
             ClampInt(std::trunc((cx + r - t.Gabarit.Xmin) / t.LfrX) + 1, 1, t.NfrX),
             ClampInt(std::trunc((cy + r - t.Gabarit.Ymin) / t.LfrY) + 1, 1, t.NfrY)};
      }
      for (int32_t j = R.j1; j <= R.j2; ++j)
        for (int32_t i = R.i1; i <= R.i2; ++i) {
          if (!CellLeft(i, j)) continue;
          if (std::isfinite(r)) {
            const double qx = std::clamp(cx, CellX(i), CellX(i + 1));
            const double qy = std::clamp(cy, CellY(j), CellY(j + 1));
            if ((qx - cx) * (qx - cx) + (qy - cy) * (qy - cy) > r * r * (1 + 1e-9)) continue;
          }
          ScanCell(i, j);
        }
      if (best == p) return;
    }
  }

  // The triangle on A, B, P may be built.
  // The edges of the pairs a-P and P-b (0 none), from the last Admissible.
  int32_t foundAP = -1, foundPB = -1;
  bool Admissible(int32_t P) {
    return t.SideFree(a, P, foundAP) && t.SideFree(P, b, foundPB) && t.TriangleSidesFree(a, b, P);
  }

  // A fresh visit of the cells that keeps every candidate.
  void Restart() {
    if (++t.fStamp == 0) {
      std::fill(t.fFrameStamp.begin(), t.fFrameStamp.end(), 0u);
      t.fStamp = 1;
    }
    stamp = t.fStamp;
    collect = true;
    cands.clear();
    best = 0;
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

bool TTriangle::BuildTriangleOnEdge(int32_t e, bool Right) {
  const TElEdge E0 = fEdges[static_cast<size_t>(e)];
  if (E0.N1 <= 0 || E0.N2 <= 0 || (Right ? E0.NRight != 0 : E0.FlagLeft != 0)) return false;
  // The right side is worked as the left side of the reversed edge.
  const int32_t A = Right ? E0.N2 : E0.N1, B = Right ? E0.N1 : E0.N2;
  if (fPoints[static_cast<size_t>(A)].Tag <= 0 || fPoints[static_cast<size_t>(B)].Tag <= 0) return false;
  TEdgeSearch s(*this, A, B);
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

  int32_t ring = 0;  // the cells searched: the rectangle s.Grow(ring)
  if (!flat) {
    // The largest angle over the whole left side.
    s.ScanRect(s.base, nullptr);
    while (s.best == 0) {
      const TCellRect prev = s.Grow(ring);
      if (s.Whole(prev)) break;
      if (ring == expand + 1 && !AnyPointLeftOfHull(A, B)) break;
      ++ring;
      s.ScanRect(s.Grow(ring), &prev);
    }
    if (s.best == 0) return close(-1);
    s.CoverCircle();
    if (s.Admissible(s.best)) return build(s.best, s.foundAP, s.foundPB);
  }
  s.Restart();
  ring = std::max(ring, expand + 1);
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
  fFrames.clear();
  fFrameStore.clear();
  SpisFramesPoints = {0, 0, 0, nullptr};
  TDoubleDoubleCont* cross = nullptr;
  VerifyEdgeCrossM(cross);
  if (cross) {
    CountCross = cross->Count();
    if (!FlagIgnorIntersect && CountCross > 0) return false;
  }
  if (!FormArrayofSpisPoints()) return false;
  const int32_t np = SpisPoints.NumbPoints;
  const double want = std::nearbyint(3.3 * np);
  if (want > SpisEdges.NumbEdgesMem && want < std::numeric_limits<int32_t>::max()) {
    fEdges.resize(static_cast<size_t>(want) + 1);
    SpisEdges.NumbEdgesMem = static_cast<int32_t>(want);
    SpisEdges.Edges = fEdges.data() + 1;
  }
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
  // The live points of every frame side by side, for the candidate search.
  {
    const int32_t nf = NfrX * NfrY;
    fCellStart.assign(static_cast<size_t>(nf) + 2, 0);
    fCellPts.clear();
    for (int32_t f = 1; f <= nf; ++f) {
      fCellStart[static_cast<size_t>(f)] = static_cast<int64_t>(fCellPts.size());
      const TElFrame& F = fFrames[static_cast<size_t>(f)];
      for (int32_t k = 0; k < F.Count; ++k) {
        const TElPoint& q = fPoints[static_cast<size_t>(F.Items[k])];
        if (q.Tag > 0) fCellPts.push_back({q.X, q.Y, F.Items[k]});
      }
    }
    fCellStart[static_cast<size_t>(nf) + 1] = static_cast<int64_t>(fCellPts.size());
  }
  fPruneSettled = true;
  struct TEnd {
    TTriangle& t;
    ~TEnd() {
      // Settled edges were dropped from the cells: file every edge again.
      t.fPruneSettled = false;
      t.CreateAndFillEdgeFrame(t.NfrX, t.NfrY);
      t.fDeg.clear();
      t.fOpenDeg.clear();
      t.fCellPts.clear();
      t.fCellPts.shrink_to_fit();
      t.fHull.clear();
    }
  } end{*this};
  if (SpisEdges.NumbEdges == 0) {
    FlagNoEqAttr = false;
    int32_t n1 = 0, n2 = 0;
    if (!FindFirstEdge(n1, n2)) return false;
    AddEdgeAndFile(n1, n2, 0);
  }
  SpisEdges.NumbActEdge = 1;
  uint32_t lastMsg = sys::TickCount();
  int32_t e = 0;
  // Constraint edges and the first edge open only their left side; a right
  // side that no front reaches (a constraint on the hull of its own fan, a
  // lone segment) is opened once the fronts have stopped.
  std::vector<uint8_t> rightTried;
  int32_t rightFrom = 1;
  auto openRightSides = [&]() {
    rightTried.resize(static_cast<size_t>(SpisEdges.NumbEdges) + 1, 0);
    for (; rightFrom <= SpisEdges.NumbEdges; ++rightFrom) {
      const int32_t k = rightFrom;
      const TElEdge& E = fEdges[static_cast<size_t>(k)];
      if (rightTried[static_cast<size_t>(k)] || E.N1 <= 0 || E.N2 <= 0 || E.NRight != 0 || E.NumbLine == -1) continue;
      rightTried[static_cast<size_t>(k)] = 1;
      if (!AnyPointLeftOfHull(E.N2, E.N1)) continue;
      if (BuildTriangleOnEdge(k, true)) return true;
    }
    return false;
  };
  while (true) {
    if (!NextActiveEdge(e)) {
      if (openRightSides()) continue;
      break;
    }
    if (!fEdges[static_cast<size_t>(e)].FlagLeft) {
      if (!BuildTriangleOnEdge(e, false)) ++SpisEdges.NumbActEdge;
    }
    if (SpisEdges.NumbActEdge % 100 == 0) {
      const uint32_t now = sys::TickCount();
      if (now - lastMsg >= kMessagesEveryMs) {
        lastMsg = now;
        ui::ProcessMessages();
      }
      if (AProgress) {
        if (AProgress->GetFlagStop()) return false;
        const int64_t pos =
            std::min<int64_t>(100, static_cast<int64_t>(SpisEdges.NumbActEdge) * 100 / (3 * int64_t{np}));
        AProgress->SetMin(0);
        AProgress->SetMax(100);
        AProgress->SetPosition(static_cast<int32_t>(pos));
      }
    }
  }
  if (FlagVerifyContur) RemoveEdgesOutsideContur();
  return true;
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
  PolyMetric.LockMetric();
  PolyMetric.DelDbl(0);
  if (PolyMetric.CountPoints() <= 3) return false;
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
    AddTriangle(E.N1, E.N2, E.NLeft);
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
      if (!std::binary_search(listed.begin(), listed.end(), v)) AddTriangle(v[0], v[1], v[2]);
  }
  return &SpisTriangles;
}

bool TTriangle::DelTriangle(int32_t Numb) {
  if (fBusy || Numb < 1 || Numb > SpisTriangles.NumbTri) return false;
  std::copy(fTris.begin() + Numb + 1, fTris.begin() + SpisTriangles.NumbTri + 1, fTris.begin() + Numb);
  --SpisTriangles.NumbTri;
  return true;
}
