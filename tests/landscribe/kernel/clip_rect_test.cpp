#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "clip_fixtures.h"
#include "landscribe/kernel/ClipUnitRect.h"
#include "metric_util.h"

using namespace metricutil;

namespace {

TGabarit Rect(double x1, double y1, double x2, double y2) { return TGabarit{x1, y1, x2, y2}; }

std::vector<Pts> ClipLine(const std::vector<Pts>& parts, const TGabarit& r) {
  TClipping c;
  TPolyMetric m;
  Load(m, parts);
  EXPECT_TRUE(c.SetOgrRect(r));
  EXPECT_TRUE(c.SetMetricLine(m));
  EXPECT_TRUE(c.ClippingLine());
  return Parts(*c.GetPointerToMetricOut());
}

void ExpectSame(const Pts& got, const Pts& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, 1e-9) << what << " point " << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, 1e-9) << what << " point " << i;
  }
}

}  // namespace

// Lengths of clipped lines and areas of clipped polygons agree with GEOS
// clip_by_rect (values computed by tools/geos_reference.cc).
TEST(ClipRect, AgreesWithGeosOnFixtureTable) {
  const struct {
    const char* name;
    double value;
  } ref[] = {
      {"line inside", 10.6568542495},     {"line through", 10},
      {"line out and back", 10},          {"line zigzag", 24.8849735737},
      {"line diagonal", 14.1421356237},   {"line ends on frame", 10},
      {"line from frame across", 10},     {"line outside", 0},
      {"line two parts", 22},             {"line wave", 43.594363409},
      {"polygon covering", 100},          {"polygon triangle", 25},
      {"polygon inside", 20},             {"polygon u cut in two", 40},
      {"polygon with hole", 92},          {"polygon vertex on frame", 68.75},
      {"polygon star", 83.6071038294},
  };
  const auto cases = clipfix::Cases();
  ASSERT_EQ(cases.size(), std::size(ref));
  for (size_t k = 0; k < cases.size(); ++k) {
    const clipfix::Case& c = cases[k];
    ASSERT_STREQ(c.name, ref[k].name);
    std::vector<Pts> parts;
    for (const auto& r : c.parts) {
      Pts p;
      for (const auto& q : r) p.push_back(P(q.x, q.y));
      parts.push_back(p);
    }
    TPolyMetric m;
    Load(m, parts);
    TClipping clip;
    ASSERT_TRUE(clip.SetOgrRect(Rect(clipfix::kXmin, clipfix::kYmin, clipfix::kXmax, clipfix::kYmax)));
    double v = 0;
    if (c.polygon) {
      ASSERT_TRUE(clip.SetMetricPolygon(m));
      if (clip.ClippingPolygonRect()) {
        // Holes are clipped as parts of their own; every part is clipped
        // separately, so part 1 stays the outer contour.
        const auto out = Parts(*clip.GetPointerToMetricOut());
        for (size_t i = 0; i < out.size(); ++i) v += (i == 0 ? 1 : -1) * std::fabs(Area(out[i]));
      }
    } else {
      ASSERT_TRUE(clip.SetMetricLine(m));
      ASSERT_TRUE(clip.ClippingLine());
      for (const Pts& p : Parts(*clip.GetPointerToMetricOut())) {
        v += Length(p);
        for (const TPointDouble& q : p) {
          EXPECT_TRUE(+q.X >= -1e-9 && +q.X <= 10 + 1e-9 && +q.Y >= -1e-9 && +q.Y <= 10 + 1e-9) << c.name;
        }
      }
    }
    EXPECT_NEAR(v, ref[k].value, 1e-7) << c.name;
  }
}

TEST(ClipRect, LinePartsStartAndEndOnTheFrame) {
  const TGabarit r = Rect(0, 0, 10, 10);
  // Inside: unchanged, one part.
  ExpectSame(ClipLine({{P(1, 1), P(5, 5), P(9, 2)}}, r).at(0), {P(1, 1), P(5, 5), P(9, 2)}, "inside");
  EXPECT_EQ(ClipLine({{P(1, 1), P(5, 5), P(9, 2)}}, r).size(), 1u);
  // Leaves and re-enters: two parts ending and starting on the frame.
  auto out = ClipLine({{P(5, 5), P(15, 5), P(15, 8), P(5, 8)}}, r);
  ASSERT_EQ(out.size(), 2u);
  ExpectSame(out[0], {P(5, 5), P(10, 5)}, "first run");
  ExpectSame(out[1], {P(10, 8), P(5, 8)}, "second run");
  // A segment through the rectangle with both ends outside: exactly two
  // points, the crossing nearer to its start first (both directions).
  out = ClipLine({{P(-5, 5), P(15, 5)}}, r);
  ASSERT_EQ(out.size(), 1u);
  ExpectSame(out[0], {P(0, 5), P(10, 5)}, "through");
  out = ClipLine({{P(15, 5), P(-5, 5)}}, r);
  ExpectSame(out.at(0), {P(10, 5), P(0, 5)}, "through backwards");
  // Through a corner only: the two equal crossings make no part.
  EXPECT_TRUE(ClipLine({{P(-1, 9), P(1, 11)}}, r).empty());
  // Outside on one side, and a segment whose ends share an outside region.
  EXPECT_TRUE(ClipLine({{P(11, 1), P(14, 5), P(12, 9)}}, r).empty());
  EXPECT_TRUE(ClipLine({{P(-1, -20), P(-1, 30)}}, r).empty());
  // A line along a frame edge counts as inside.
  out = ClipLine({{P(0, 2), P(0, 8)}}, r);
  ASSERT_EQ(out.size(), 1u);
  ExpectSame(out[0], {P(0, 2), P(0, 8)}, "along the frame");
  // Starting on the frame and leaving across the rectangle: the exit is the
  // far crossing, not the start point.
  out = ClipLine({{P(10, 4), P(-5, 4)}}, r);
  ASSERT_EQ(out.size(), 1u);
  ExpectSame(out[0], {P(10, 4), P(0, 4)}, "from the frame across");
}

TEST(ClipRect, PolygonPassesAndFailures) {
  TClipping c;
  TPolyMetric m;
  Load(m, {{P(-5, -5), P(15, -5), P(15, 15), P(-5, 15)}});  // open: closed on setting
  ASSERT_TRUE(c.SetOgrRect(Rect(0, 0, 10, 10)));
  ASSERT_TRUE(c.SetMetricPolygon(m));
  ASSERT_TRUE(c.ClippingPolygonRect());
  auto out = Parts(*c.GetPointerToMetricOut());
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 5u);
  EXPECT_EQ(out[0].front().X, out[0].back().X);
  EXPECT_EQ(out[0].front().Y, out[0].back().Y);
  EXPECT_DOUBLE_EQ(std::fabs(Area(out[0])), 100);

  // A concave polygon cut in two comes back as one ring.
  Load(m, {{P(2, 12), P(2, -5), P(8, -5), P(8, 12), P(6, 12), P(6, -2), P(4, -2), P(4, 12)}});
  ASSERT_TRUE(c.SetMetricPolygon(m));
  ASSERT_TRUE(c.ClippingPolygonRect());
  EXPECT_EQ(c.GetPointerToMetricOut()->CountPoly(), 1);

  // Entirely left of the rectangle: the first pass leaves nothing.
  Load(m, {{P(-5, 1), P(-1, 1), P(-1, 5)}});
  ASSERT_TRUE(c.SetMetricPolygon(m));
  EXPECT_FALSE(c.ClippingPolygonRect());

  // No points, and no rectangle after Clear.
  TPolyMetric empty;
  EXPECT_FALSE(c.SetMetricPolygon(empty));
  EXPECT_FALSE(c.SetMetricLine(empty));
  c.Clear();
  Load(m, {{P(1, 1), P(5, 1), P(5, 5)}});
  ASSERT_TRUE(c.SetMetricPolygon(m));
  EXPECT_FALSE(c.ClippingPolygonRect());
  ASSERT_TRUE(c.SetMetricLine(m));
  EXPECT_FALSE(c.ClippingLine());
}

TEST(ClipRect, IntegerCopyRoundsHalvesToEven) {
  TClipping c;
  TPolyMetric m;
  Load(m, {{P(2.5, 3.5), P(4.4, 5.6)}, {P(-0.5, 1.5), P(7, 7)}});
  ASSERT_TRUE(c.SetOgrRect(Rect(-100, -100, 100, 100)));
  ASSERT_TRUE(c.SetMetricLine(m));
  ASSERT_TRUE(c.ClippingLine());
  TPolyMetricInt mi;
  ASSERT_TRUE(c.CopyOutToPolyMetricInt(mi));
  ASSERT_EQ(mi.CountPoints(), 4);
  ASSERT_EQ(mi.CountPoly(), 2);
  const TPoint want[] = {{2, 4}, {4, 6}, {0, 2}, {7, 7}};
  for (int i = 0; i < 4; ++i) {
    const TPoint p = mi.GetMetricVal(i + 1);
    EXPECT_EQ(p.X, want[i].X) << i;
    EXPECT_EQ(p.Y, want[i].Y) << i;
  }
  EXPECT_EQ(mi.GetArrCountVal(1), 2);
  // Nothing to copy after an empty result.
  Load(m, {{P(200, 200), P(300, 300)}});
  ASSERT_TRUE(c.SetMetricLine(m));
  ASSERT_TRUE(c.ClippingLine());
  EXPECT_FALSE(c.CopyOutToPolyMetricInt(mi));
  EXPECT_EQ(mi.CountPoints(), 0);
}
