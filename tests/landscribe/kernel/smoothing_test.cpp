#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Smoothing.h"
#include "metric_util.h"

using namespace metricutil;

namespace {

TDoubleDoubleCont Cont(const Pts& p) {
  TDoubleDoubleCont c;
  for (const TPointDouble& q : p) c.AddVal(q);
  return c;
}

Pts Points(const TDoubleDoubleCont& c) {
  Pts p;
  for (int i = 1; i <= c.Count(); ++i) p.push_back(c.GetVal(i));
  return p;
}

// A wavy open line.
Pts Wave() {
  Pts p;
  for (int i = 0; i <= 12; ++i) p.push_back(P(i * 10.0, (i % 2 ? 7.0 : -3.0) + i));
  return p;
}

double TotalArea(const TPolyMetric& m) {
  double a = 0;
  const auto parts = Parts(m);
  for (size_t i = 0; i < parts.size(); ++i) a += (i == 0 ? 1 : -1) * std::fabs(Area(parts[i]));
  return a;
}

}  // namespace

TEST(Smoothing, CurvePointsAndControlPoints) {
  const TPointDouble a = P(0, 0), b = P(1, 3), c = P(4, 5), d = P(7, 1);
  TPointDouble r;
  CalcBezierPoint(a, b, c, d, 0, r);
  EXPECT_EQ(+r.X, 0);
  CalcBezierPoint(a, b, c, d, 1, r);
  EXPECT_EQ(+r.X, 7);
  EXPECT_EQ(+r.Y, 1);
  CalcBezierPoint(a, b, c, d, 0.5, r);
  EXPECT_DOUBLE_EQ(+r.X, (0 + 3 * 1 + 3 * 4 + 7) / 8.0);
  EXPECT_DOUBLE_EQ(+r.Y, (0 + 3 * 3 + 3 * 5 + 1) / 8.0);
  CalcBSplinePoint(a, b, c, d, 0, r);
  EXPECT_DOUBLE_EQ(+r.X, (0 + 4 * 1 + 4) / 6.0);
  EXPECT_DOUBLE_EQ(+r.Y, (0 + 4 * 3 + 5) / 6.0);

  TPointDouble c1, c2;
  CalcBezierControlPoints(P(0, 0), P(1, 0), P(2, 0), 1, c1, c2);
  EXPECT_DOUBLE_EQ(+c1.X, 5.0 / 6);
  EXPECT_DOUBLE_EQ(+c2.X, 7.0 / 6);
  EXPECT_EQ(+c1.Y, 0);
  EXPECT_EQ(+c2.Y, 0);
  // No tension divisor: no tangent, and no division by zero.
  CalcBezierControlPoints(P(0, 0), P(1, 0), P(2, 0), 0, c1, c2);
  EXPECT_EQ(+c1.X, 1);
  EXPECT_EQ(+c2.X, 1);
}

TEST(Smoothing, BezierKeepsEndsAndAngleLimit) {
  TDoubleDoubleCont dst;
  // Straight: 41 points on the axis, vertices kept.
  ASSERT_TRUE(SmoothBezierCont(Cont({P(0, 0), P(10, 0), P(20, 0)}), dst, 1, 180));
  ASSERT_EQ(dst.Count(), 41);
  for (const TPointDouble& q : Points(dst)) EXPECT_EQ(+q.Y, 0);
  EXPECT_EQ(+dst.GetVal(21).X, 10);
  // Two points are copied; none is refused; K = 0 is refused with Dst empty.
  ASSERT_TRUE(SmoothBezierCont(Cont({P(0, 0), P(3, 4)}), dst, 1, 180));
  EXPECT_EQ(dst.Count(), 2);
  EXPECT_FALSE(SmoothBezierCont(Cont({}), dst, 1, 180));
  EXPECT_EQ(dst.Count(), 0);
  EXPECT_FALSE(SmoothBezierCont(Cont(Wave()), dst, 0, 180));
  EXPECT_EQ(dst.Count(), 0);

  // A wave: ends and vertices kept, and with an angle limit every kept
  // sample makes an angle of at most the limit towards its span's end.
  const Pts w = Wave();
  for (double K : {1.0, 1.2, 0.4}) {
    for (double limit : {180.0, 179.0, 175.0}) {
      ASSERT_TRUE(SmoothBezierCont(Cont(w), dst, K, limit));
      const Pts out = Points(dst);
      EXPECT_EQ(+out.front().X, +w.front().X);
      EXPECT_EQ(+out.back().X, +w.back().X);
      EXPECT_EQ(+out.back().Y, +w.back().Y);
      size_t v = 0;  // index of the next vertex of w in out
      TPointDouble last{};
      for (size_t i = 0; i < out.size(); ++i) {
        if (v < w.size() && out[i].X == w[v].X && out[i].Y == w[v].Y) {
          last = out[i];
          ++v;
          continue;
        }
        ASSERT_LT(v, w.size());
        double A = 0;
        ASSERT_TRUE(CalcAngleAtVertex(last, out[i], w[v], A));
        EXPECT_LE(A, limit + 1e-9);
        last = out[i];
      }
      EXPECT_EQ(v, w.size()) << "every vertex is kept";
      if (limit == 180) {
        EXPECT_EQ(out.size(), w.size() + 19 * (w.size() - 1));
      }
    }
  }
}

TEST(Smoothing, BSplineEndsClosureAndAutoThinning) {
  TDoubleDoubleCont dst;
  const TDoubleDoubleCont three = Cont({P(0, 0), P(1, 1), P(2, 0)});
  EXPECT_FALSE(SmoothBSplineCont(3, three, dst, 0));
  EXPECT_EQ(dst.Count(), 0);

  const Pts w = Wave();
  const TDoubleDoubleCont src = Cont(w);
  ASSERT_TRUE(SmoothBSplineCont(4, src, dst, 0));
  const Pts out = Points(dst);
  // Open: starts with the first point twice (up to rounding), ends on the
  // last; Src untouched.
  EXPECT_EQ(+out[0].X, +w[0].X);
  EXPECT_NEAR(out[1].X, w[0].X, 1e-12);
  EXPECT_NEAR(out[1].Y, w[0].Y, 1e-12);
  EXPECT_EQ(+out.back().X, +w.back().X);
  EXPECT_EQ(+out.back().Y, +w.back().Y);
  EXPECT_EQ(out.size(), 1 + 5 * (w.size() - 1) + 1);
  EXPECT_EQ(src.Count(), static_cast<int>(w.size()));
  // More samples than any list can hold: refused, Dst empty.
  EXPECT_FALSE(SmoothBSplineCont(INT32_MAX, src, dst, 0));
  EXPECT_EQ(dst.Count(), 0);
  // Steps = 0: one sample a span.
  ASSERT_TRUE(SmoothBSplineCont(0, src, dst, 0));
  EXPECT_EQ(dst.Count(), static_cast<int>(1 + (w.size() - 1) + 1));

  // Closed: the result is closed.
  const TDoubleDoubleCont sq = Cont({P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(0, 0)});
  ASSERT_TRUE(SmoothBSplineCont(3, sq, dst, 0));
  EXPECT_TRUE(dst.IsLocked());
  EXPECT_EQ(sq.Count(), 5);

  // Auto: 180 thins nothing; a smaller limit never adds points.
  TDoubleDoubleCont plain, thin;
  ASSERT_TRUE(SmoothBSplineContAuto(5, src, plain, 180));
  ASSERT_TRUE(SmoothBSplineContAuto(5, src, thin, 155));
  EXPECT_LE(thin.Count(), plain.Count());
  EXPECT_EQ(+thin.GetVal(thin.Count()).X, +w.back().X);
  TDoubleDoubleCont keep = Cont({P(1, 1)});
  EXPECT_FALSE(SmoothBSplineContAuto(5, three, keep, 170));
  EXPECT_EQ(keep.Count(), 1);  // untouched when refused before smoothing
}

namespace {

// The routine as first written: the control list copied out with its two
// extra ends, the samples appended one by one.
bool PlainBSpline(int32_t Steps, const Pts& s, Pts& Dst, double MinDist) {
  Dst.clear();
  const int n = static_cast<int>(s.size());
  if (n < 4 || Steps < 0) return false;
  const bool closed = s[0].X == s[n - 1].X && s[0].Y == s[n - 1].Y;
  Pts ext;
  if (closed) {
    ext = s;
    ext.push_back(s[1]);
    ext.push_back(s[2]);
  } else {
    Dst.push_back(s[0]);
    ext.push_back(IsEqualPoints(s[0], s[1]) ? s[0] : P(2 * s[0].X - s[1].X, 2 * s[0].Y - s[1].Y));
    ext.insert(ext.end(), s.begin(), s.end());
    ext.push_back(IsEqualPoints(s[n - 1], s[n - 2]) ? s[n - 1]
                                                     : P(2 * s[n - 1].X - s[n - 2].X, 2 * s[n - 1].Y - s[n - 2].Y));
  }
  const int m = Steps + 1;
  for (size_t q = 0; q + 3 < ext.size(); ++q)
    for (int i = 1; i <= m; ++i) {
      TPointDouble B;
      CalcBSplinePoint(ext[q], ext[q + 1], ext[q + 2], ext[q + 3], double(i - 1) / m, B);
      if (i == 1 || CalcDistPoints(ext[q + 1], B) >= MinDist) Dst.push_back(B);
    }
  if (closed) {
    if (!(Dst.front().X == Dst.back().X && Dst.front().Y == Dst.back().Y)) Dst.push_back(Dst.front());
  } else {
    Dst.push_back(s[n - 1]);
  }
  return true;
}

}  // namespace

// The spline reads its control points in place and takes its memory at
// once; every sample must be the one the plain routine gives, for open and
// closed lines, ends that repeat a point, samples dropped by distance, and
// a part beside others.
TEST(Smoothing, BSplineGivesThePlainRoutinesPoints) {
  Pts ring = Wave();
  ring.push_back(ring.front());
  Pts doubledEnds = Wave();
  doubledEnds.insert(doubledEnds.begin(), doubledEnds.front());
  doubledEnds.push_back(doubledEnds.back());
  Pts spiral;
  for (int i = 0; i < 3000; ++i) spiral.push_back(P(std::cos(i * 0.01) * i * 0.3, std::sin(i * 0.01) * i * 0.3));
  const Pts four = {P(0, 0), P(3, 1), P(5, -2), P(9, 0)};
  const Pts closedFour = {P(0, 0), P(0, 4), P(4, 4), P(0, 0)};
  const Pts lines[] = {Wave(), ring, doubledEnds, spiral, four, closedFour};
  const struct {
    int32_t Steps;
    double MinDist;
  } cases[] = {{0, 0}, {1, 0}, {1, 1.0}, {3, 0.5}, {7, 2.5}, {2, 1e9}};
  for (const Pts& line : lines)
    for (const auto& c : cases) {
      // The geometry wrappers drop exact repeats first.
      Pts once;
      for (const TPointDouble& q : line)
        if (once.empty() || once.back().X != q.X || once.back().Y != q.Y) once.push_back(q);
      Pts want, wantOnce;
      ASSERT_TRUE(PlainBSpline(c.Steps, line, want, c.MinDist));
      ASSERT_TRUE(PlainBSpline(c.Steps, once, wantOnce, c.MinDist));
      TDoubleDoubleCont dst;
      ASSERT_TRUE(SmoothBSplineCont(c.Steps, Cont(line), dst, c.MinDist));
      TPolyMetric alone, among;
      Load(alone, {line});
      Load(among, {{P(-5, -5), P(-6, -6)}, line});
      SmoothBSplinePolyMetric(c.Steps, alone, c.MinDist);
      SmoothBSplinePolyMetric(c.Steps, among, c.MinDist);
      ASSERT_EQ(alone.CountPoly(), 1);
      ASSERT_EQ(among.CountPoly(), 2);
      const std::pair<Pts, const Pts*> got[] = {
          {Points(dst), &want}, {Parts(alone)[0], &wantOnce}, {Parts(among)[1], &wantOnce}};
      for (const auto& [g, w] : got) {
        ASSERT_EQ(g.size(), w->size()) << line.size() << " " << c.Steps << " " << c.MinDist;
        for (size_t i = 0; i < g.size(); ++i) {
          ASSERT_EQ(g[i].X, (*w)[i].X) << i;
          ASSERT_EQ(g[i].Y, (*w)[i].Y) << i;
        }
      }
      EXPECT_FALSE(alone.Changed());
    }
}

// A geometry of one part is written back in place; it must come out as the
// same part does beside another one, change flag included.
TEST(Smoothing, OnePartComesOutAsAPartAmongSeveral) {
  Pts ring = Wave();
  ring.push_back(ring.front());
  const Pts straight = {P(0, 0), P(1, 0), P(2, 0), P(3, 0), P(4, 0.001), P(5, 0)};
  Pts longStraight;  // thinning would take more than 95 %: kept as it was
  for (int i = 0; i < 40; ++i) longStraight.push_back(P(i, 2 * i));
  const Pts lines[] = {Wave(), ring, straight, longStraight};
  void (*const wrappers[])(TPolyMetric&) = {
      [](TPolyMetric& m) { FiltrPolyMetric(m, 0.1); },
      [](TPolyMetric& m) { FiltrPolyMetric(m, 4); },
      [](TPolyMetric& m) { FiltrMeanStrokePolyMetric(m); },
      [](TPolyMetric& m) { SmoothBSplinePolyMetric(2, m, 0); },
      [](TPolyMetric& m) { SmoothBSplineAnglePolyMetric(5, m, 170); },
  };
  for (const Pts& line : lines)
    for (auto* treat : wrappers) {
      TPolyMetric one, two;
      Load(one, {line});
      Load(two, {line, {P(50, 50), P(60, 60)}});
      treat(one);
      treat(two);
      ASSERT_EQ(one.CountPoly(), 1);
      const Pts a = Parts(one)[0], b = Parts(two)[0];
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].X, b[i].X);
        EXPECT_EQ(a[i].Y, b[i].Y);
      }
      EXPECT_EQ(one.Changed(), two.Changed());
    }
}

TEST(Smoothing, PartWrappersAndDensification) {
  TPolyMetric m;
  Load(m, {{P(0, 0), P(0, 0), P(5, 0.001), P(10, 0)}, {P(0, 5), P(1, 5)}});
  FiltrPolyMetric(m, 0);
  EXPECT_EQ(m.CountPoints(), 6);  // untouched, repeat included
  FiltrPolyMetric(m, 0.1);
  EXPECT_EQ(m.CountPoly(), 2);
  EXPECT_EQ(m.GetArrCountVal(1), 2);
  EXPECT_EQ(m.GetArrCountVal(2), 2);

  Load(m, {Wave(), {P(0, 0), P(1, 1), P(2, 0)}});
  SmoothBSplinePolyMetric(2, m, 0);
  EXPECT_EQ(m.CountPoly(), 2);
  EXPECT_EQ(m.GetArrCountVal(1), static_cast<int>(1 + 3 * (Wave().size() - 1) + 1));
  EXPECT_EQ(m.GetArrCountVal(2), 3);  // too short: kept
  Load(m, {Wave()});
  SmoothBSplineAnglePolyMetric(5, m, 0);
  EXPECT_EQ(m.CountPoints(), static_cast<int>(Wave().size()));
  FiltrMeanStrokePolyMetric(m);
  EXPECT_EQ(m.CountPoints(), static_cast<int>(Wave().size()) + 1);

  TPolyMetric src, dst;
  Load(src, {{P(0, 0), P(10, 0)}});
  ASSERT_TRUE(DensifyPolyMetric(&src, &dst, 4));
  const Pts d = Parts(dst)[0];
  ASSERT_EQ(d.size(), 4u);
  EXPECT_DOUBLE_EQ(+d[1].X, 10.0 / 3);
  EXPECT_DOUBLE_EQ(+d[2].X, 20.0 / 3);
  EXPECT_FALSE(DensifyPolyMetric(&src, &dst, 0));
  EXPECT_EQ(dst.CountPoints(), 0);
  EXPECT_FALSE(DensifyPolyMetric(nullptr, &dst, 1));
  Load(src, {{P(3, 3)}});
  ASSERT_TRUE(DensifyPolyMetric(&src, &dst, 1));
  EXPECT_EQ(dst.CountPoints(), 1);

  // Only the edges between two global numbers, across parts.
  Load(src, {{P(0, 0), P(10, 0), P(20, 0)}, {P(0, 5), P(10, 5), P(20, 5)}});
  ASSERT_TRUE(DensifyPolyMetricPart(5, 2, &src, &dst, 5));
  EXPECT_EQ(dst.GetArrCountVal(1), 5);  // edge 2-3 split in three
  EXPECT_EQ(dst.GetArrCountVal(2), 5);  // edge 1-2 split in three
  EXPECT_FALSE(DensifyPolyMetricPart(3, 3, &src, &dst, 5));
  EXPECT_FALSE(DensifyPolyMetricPart(9, 12, &src, &dst, 5));
}

TEST(Smoothing, PolygonSplitByLine) {
  TPolyMetric sq;
  Load(sq, {{P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(0, 0)}});
  cArrPolyMetric parts;
  // Across: two pieces, areas summing to the square; the left piece first.
  ASSERT_TRUE(CutPolyMetricByLine(sq, Cont({P(5, -1), P(5, 11)}), parts));
  ASSERT_EQ(parts.Count(), 2);
  EXPECT_NEAR(TotalArea(*parts.GetVal(1)) + TotalArea(*parts.GetVal(2)), 100, 1e-9);
  // X is north and Y east: walking east, left is north (higher X).
  TGabarit g;
  ASSERT_TRUE(parts.GetVal(1)->CalcGabarit(g));
  EXPECT_NEAR(g.Xmin, 5, 1e-9);

  // A bent line through a polygon with a hole; the pieces still add up.
  TPolyMetric holed;
  Load(holed, {{P(0, 0), P(0, 20), P(20, 20), P(20, 0), P(0, 0)}, {P(2, 2), P(5, 2), P(5, 5), P(2, 5), P(2, 2)}});
  ASSERT_TRUE(CutPolyMetricByLine(holed, Cont({P(-5, 8), P(10, 12), P(25, 3)}), parts));
  ASSERT_GE(parts.Count(), 2);
  double sum = 0;
  for (int i = 1; i <= parts.Count(); ++i) sum += TotalArea(*parts.GetVal(i));
  EXPECT_NEAR(sum, 400 - 9, 1e-7);

  // A line that misses: the square whole, on either side of it.
  for (const Pts& l : {Pts{P(-1, -5), P(-1, 15)}, Pts{P(-1, 15), P(-1, -5)}}) {
    ASSERT_TRUE(CutPolyMetricByLine(sq, Cont(l), parts));
    ASSERT_EQ(parts.Count(), 1);
    EXPECT_NEAR(TotalArea(*parts.GetVal(1)), 100, 1e-9);
  }
  // A short line inside still cuts: it is prolonged.
  ASSERT_TRUE(CutPolyMetricByLine(sq, Cont({P(3, 4), P(3, 6)}), parts));
  EXPECT_EQ(parts.Count(), 2);
  // A long line (much longer than the polygon) cuts as well.
  ASSERT_TRUE(CutPolyMetricByLine(sq, Cont({P(5, -1000), P(5, 1000)}), parts));
  EXPECT_EQ(parts.Count(), 2);
  // Degenerate lines: two equal points give no piece; one point is refused.
  EXPECT_FALSE(CutPolyMetricByLine(sq, Cont({P(5, 5), P(5, 5)}), parts));
  EXPECT_EQ(parts.Count(), 0);
  EXPECT_FALSE(CutPolyMetricByLine(sq, Cont({P(5, 5)}), parts));
}
