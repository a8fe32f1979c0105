/*
 * Answers questions about geometries whose points lie in one flat array, cut into parts by an
 * array of counts. One template walks the parts and hands each to a callback; a second merges the
 * per-part answers of a point test into one answer for contour and holes. The public functions
 * unpack their metric type and pass in the per-part routine from GeomUnit. The callbacks get
 * pointers into the metric's own arrays.
 */
#include "landscribe/kernel/GeomTests.h"

#include <cmath>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

namespace {

// Offsets of the parts of a geometry; the counts are not trusted: a part
// that would run past the points (or a negative count) ends the walk.
template <class P, class F>
void ForEachPart(const P* pts, const int32_t* counts, int parts, int n, F f) {
  // The callback gets the part number from 1, its first point, its count and its offset in the
  // whole array, and returns false to stop. Counts 5 and 4 give offsets 0 and 5.
  if (!pts || !counts) return;
  int64_t off = 0;
  for (int k = 0; k < parts; ++k) {
    const int64_t c = counts[k];
    if (c < 0 || off + c > n) return;
    if (!f(k + 1, pts + off, static_cast<int32_t>(c), static_cast<int32_t>(off))) return;
    off += c;
  }
}

template <class P, class Test>
int32_t MultiPartTest(const P* pts, const int32_t* counts, int parts, int n, Test test) {
  int32_t r = -1;
  bool first = true;
  ForEachPart(pts, counts, parts, n, [&](int, const P* p, int32_t c, int32_t) {
    if (first) {
      first = false;
      r = test(p, c);
      // Holes matter only for a point strictly inside part 1; on its border or outside it the
      // answer is already final.
      return r > 0 && parts > 1;
    }
    // A hole that does not contain or touch the point leaves the 1 from part 1 standing, and the
    // walk goes on to the next hole.
    const int32_t h = test(p, c);
    if (h == 0) {
      r = 0;
      return false;
    }
    if (h > 0) {
      r = -1;
      return false;
    }
    return true;
  });
  return r;
}

struct PolyView {
  const TPointDouble* pts;
  const int32_t* counts;
  int parts;
  int n;
};

PolyView View(const TPolyMetric& M) {
  // The cast lets the getters be called through a const reference; the view holds pointers to
  // const, so nothing is written through it.
  auto& m = const_cast<TPolyMetric&>(M);
  return PolyView{m.GetPointerToPoints(), m.GetPointerToArrCount(), M.CountPoly(), M.CountPoints()};
}

// Ind counts from 1. When there is no such part, p and c keep their old values, so callers look at
// the result first.
[[nodiscard]] bool PartOf(const TPolyMetric& M, int32_t Ind, const TPointDouble*& p, int32_t& c) {
  const PolyView v = View(M);
  bool found = false;
  ForEachPart(v.pts, v.counts, v.parts, v.n, [&](int k, const TPointDouble* pp, int32_t cc, int32_t) {
    if (k != Ind) return true;
    p = pp;
    c = cc;
    found = true;
    return false;
  });
  return found;
}

}  // namespace

double CalcAreaPolyMetric(const TPolyMetric& Metric) {
  const PolyView v = View(Metric);
  double area = 0;
  bool ok = false;
  ForEachPart(v.pts, v.counts, v.parts, v.n, [&](int k, const TPointDouble* p, int32_t c, int32_t) {
    if (k == 1) {
      if (c < 3) return false;
      ok = true;
      // fabs removes the sign that the direction of the contour gives the sum. A 10 by 10 contour
      // with a 2 by 2 hole gives 100 - 4 = 96, whichever way each is drawn.
      area = std::fabs(CalcAreaPoints(p, c));
      return true;
    }
    if (c >= 3) area -= std::fabs(CalcAreaPoints(p, c));
    return true;
  });
  return ok ? area : 0;
}

int32_t PointInPolyMetric(const TPolyMetric& Metric, double X, double Y) {
  const PolyView v = View(Metric);
  return MultiPartTest(v.pts, v.counts, v.parts, v.n,
                       [&](const TPointDouble* p, int32_t c) { return PointInPolygon(p, c, X, Y); });
}

int32_t PointInPolyMetricRec(const TPolyMetricRec& Metric, double X, double Y) {
  return MultiPartTest(Metric.PointsDouble, Metric.ArrCount, Metric.CountPoly, Metric.CountPoints,
                       [&](const TPointDouble* p, int32_t c) { return PointInPolygon(p, c, X, Y); });
}

int32_t PointInAttrMetric(const TAttrMetric& Metric, double X, double Y) {
  return MultiPartTest(Metric.GetPointerToPoints(), Metric.GetPointerToArrCount(), Metric.CountPoly(),
                       Metric.CountPoints(),
                       [&](const TPointAttr* p, int32_t c) { return PointInPolygonAttr(p, c, X, Y); });
}

int32_t PointInXYZMetric(const TXYZMetric& Metric, double X, double Y) {
  return MultiPartTest(Metric.Points, Metric.ArrCount, Metric.CountPoly, Metric.CountPoints,
                       [&](const TXYZ* p, int32_t c) { return PointInPolygonAngleXYZ(p, c, X, Y); });
}

bool IsPointInPolyMetric(const TPolyMetric& Metric, double X, double Y) {
  return PointInPolyMetric(Metric, X, Y) >= 0;
}

bool AllPointsInPolyMetric(const TPointDouble* Points, int32_t Count, const TPolyMetric& Metric) {
  if (!Points) return Count <= 0;
  for (int32_t i = 0; i < Count; ++i) {
    const TPointDouble p = Points[i];
    if (PointInPolyMetric(Metric, p.X, p.Y) != 1) return false;
  }
  return true;
}

bool CrossSegmentPolyMetric(const TPointDouble& P1, const TPointDouble& P2,
                            const TPolyMetric& Metric, T3DoubleCont& Cont) {
  Cont.Clear();
  const TPointDouble a = P1, b = P2;
  TGabarit gs;
  CalcGabarit2Points(a, b, gs);
  const PolyView v = View(Metric);
  ForEachPart(v.pts, v.counts, v.parts, v.n, [&](int, const TPointDouble* p, int32_t c, int32_t off) {
    for (int32_t i = 0; i + 1 < c; ++i) {
      TGabarit ge;
      CalcGabarit2Points(p[i], p[i + 1], ge);
      if (!IsCrossGabarits(ge, gs)) continue;
      TPointDouble r;
      // off makes the number global: the second edge of a part that starts at offset 5 gets 5 + 1
      // + 1 = 7. A crossing at a vertex can be stored twice, once for each edge that meets there.
      if (CrossSegments(a, b, p[i], p[i + 1], r)) Cont.AddVal(TXYZ{r.X, r.Y, double(off + i + 1)});
    }
    return true;
  });
  return Cont.Count() > 0;
}

bool IsSubObjPointInGabarit(const TGabarit& G, const TPolyMetric& Metric, int32_t Ind) {
  const TPointDouble* p = nullptr;
  int32_t c = 0;
  if (!PartOf(Metric, Ind, p, c)) return false;
  for (int32_t i = 0; i < c; ++i)
    if (IsPointInGabarit(G, p[i].X, p[i].Y)) return true;
  return false;
}

// The four sides are tested as separate segments, so a part lying wholly inside G, or wholly
// around it, gives false; IsSubObjPointInGabarit finds the first of these.
bool IsSubObjCrossGabarit(const TGabarit& G, const TPolyMetric& Metric, int32_t Ind) {
  const TPointDouble* p = nullptr;
  int32_t c = 0;
  if (!PartOf(Metric, Ind, p, c)) return false;
  const TPointDouble sides[4][2] = {{{G.Xmin, G.Ymin}, {G.Xmin, G.Ymax}},
                                    {{G.Xmin, G.Ymax}, {G.Xmax, G.Ymax}},
                                    {{G.Xmax, G.Ymin}, {G.Xmax, G.Ymax}},
                                    {{G.Xmin, G.Ymin}, {G.Xmax, G.Ymin}}};
  for (const auto& s : sides)
    if (IsCrossSegmentPoints(s[0], s[1], p, c)) return true;
  return false;
}
