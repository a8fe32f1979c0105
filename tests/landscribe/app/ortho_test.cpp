// Right-angle tools of the map window: the orthogonal closure of a line
// and the right-angle point for the cursor while inserting, on plane and
// degree maps, and the hover feedback that follows it (1 pixel per metre:
// screen x = Y + 20, y = 540 - X).
#include <cmath>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/edit/Shaping.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

class OrthoTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    OpenWithView({WriteMap("o.sf", {Obj("21110000", '2', {{300, 50, 0}, {300, 200, 0}})}, TFrame{0, 0, 500, 500})},
                 1.0);
    MetricCoords = true;
  }
  void TearDown() override {
    for (bool* f : {&RedMode, &RectMode, &VertexCaptureOn, &InsertPointsOn}) *f = false;
    EditLine->ClearAll();
    MetricCoords = true;
    MouseToolsTest::TearDown();
  }
  static void SetLine(TPolyMetric& L, std::vector<TPointDouble> P) {
    const int32_t n = int32_t(P.size());
    ASSERT_TRUE(L.SetMetric(P.data(), &n, 1));
  }
};

TEST_F(OrthoTest, OrthogonalClosure) {
  struct Case {
    const char* Name;
    std::vector<TPointDouble> In;
    bool Result;
    int Points;             // after the call
    TPointDouble Last;      // the point before the closing one
    bool Message;
  };
  const double q = 100 - 3 * 100.0 / 95;  // the last side (100,100)-(97,5) meets the X axis here
  const Case cases[] = {
      {"slightly off", {{0, 0}, {0, 100}, {100, 100}, {97, 5}}, true, 5, {q, 0}, false},
      {"too far", {{0, 0}, {0, 100}, {100, 100}, {101, 98}}, false, 5, {101, 98}, true},
      {"last side parallel", {{0, 0}, {0, 100}, {100, 50}, {60, 50}}, true, 5, {60, 0}, false},
      {"first side of no length", {{0, 0}, {0, 0}, {100, 100}, {97, 5}}, false, 4, {97, 5}, false},
      {"three points", {{0, 0}, {0, 100}, {100, 100}}, false, 3, {100, 100}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t before = Messages(kNoOrthoCloseText);
    TPolyMetric l;
    SetLine(l, c.In);
    EXPECT_EQ(CloseOrthogonally(l, true), c.Result);
    ASSERT_EQ(l.CountPoints(), c.Points);
    EXPECT_EQ(Messages(kNoOrthoCloseText) - before, c.Message ? 1u : 0u);
    const int last = c.Points == 5 ? 4 : c.Points;
    EXPECT_NEAR(l.GetMetricVal(last).X, c.Last.X, 1e-9);
    EXPECT_NEAR(l.GetMetricVal(last).Y, c.Last.Y, 1e-9);
    if (c.Points == 5) {
      EXPECT_EQ(l.GetMetricVal(5).X, l.GetMetricVal(1).X);
      EXPECT_EQ(l.GetMetricVal(5).Y, l.GetMetricVal(1).Y);
    }
  }
}

TEST_F(OrthoTest, ClosureOnADegreeMapIsSquareInMetres) {
  TPolyMetric l;
  SetLine(l, {{55.0, 37.0}, {55.001, 37.001}, {55.000425, 37.00274}, {54.9994, 37.0017}});
  ASSERT_TRUE(CloseOrthogonally(l, false));
  const double rad = 3.14159265358979323846 / 180;
  TPointDouble m[3];
  for (int i : {1, 2, 4}) {
    const TPointDouble p = l.GetMetricVal(i);
    TransBL_XY_TMZone(7, ParEllKrasovsky, true, p.X * rad, p.Y * rad, m[i == 4 ? 2 : i - 1].X,
                      m[i == 4 ? 2 : i - 1].Y);
  }
  // The new last side meets the first at a right angle at the first point.
  const double ax = m[1].X - m[0].X, ay = m[1].Y - m[0].Y, bx = m[2].X - m[0].X, by = m[2].Y - m[0].Y;
  // (the zone's inverse projection holds to about a millimetre)
  EXPECT_NEAR((ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by)), 0, 1e-5);
  // In degrees it is not square: the closure was made in metres.
  const TPointDouble d1 = l.GetMetricVal(1), d2 = l.GetMetricVal(2), d4 = l.GetMetricVal(4);
  const double gx = d2.X - d1.X, gy = d2.Y - d1.Y, hx = d4.X - d1.X, hy = d4.Y - d1.Y;
  EXPECT_GT(std::fabs(gx * hx + gy * hy) / (std::hypot(gx, gy) * std::hypot(hx, hy)), 1e-4);
}

TEST_F(OrthoTest, RightAnglePointAtTheCursor) {
  struct Case {
    const char* Name;
    std::vector<TPointDouble> Line;
    int Index;
    bool InsBeg;
    TPointDouble Cursor;  // plane
    bool Ok;
    TPointDouble Expect;  // plane
  };
  const std::vector<TPointDouble> open = {{100, 100}, {100, 200}};
  const std::vector<TPointDouble> ring = {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
  const Case cases[] = {
      {"after the last point", open, 2, false, {150, 230}, true, {100 + std::hypot(50, 30), 200}},
      {"before the first point", open, 1, true, {150, 80}, true, {100 + std::hypot(50, 20), 100}},
      {"after the first point of an open line", open, 1, false, {150, 80}, false, {}},
      {"before the last point of an open line", open, 2, true, {150, 230}, false, {}},
      {"before the start of a ring", ring, 1, false, {10, -50}, true, {0, -std::hypot(10, 50)}},
      {"past the end of a ring", ring, 5, true, {-50, 10}, true, {-std::hypot(50, 10), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPolyPolyLineM l;
    SetLine(l, c.Line);
    l.SetFlagInsBeg(c.InsBeg);
    int sx = 0, sy = 0, x = -1, y = -1;
    Screen(c.Cursor.X, c.Cursor.Y, sx, sy);
    EXPECT_EQ(OrthoPointAtCursor(sx, sy, c.Index, x, y, l), c.Ok);
    if (!c.Ok) continue;
    int ex = 0, ey = 0;
    Screen(c.Expect.X, c.Expect.Y, ex, ey);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
  }
}

TEST_F(OrthoTest, InsertingFeedbackFollowsTheRightAngle) {
  RedMode = RectMode = true;
  ClickAt(300, 120);  // pick the line
  ASSERT_TRUE(VertexCaptureOn);
  int sx = 0, sy = 0;
  Screen(300, 198, sx, sy);
  Move(sx, sy);  // its last vertex
  Click(sx, sy);  // start inserting after it
  ASSERT_TRUE(InsertPointsOn);
  Screen(340, 230, sx, sy);
  Move(sx, sy);
  // The cursor is squared onto the perpendicular at (300, 200).
  int ex = 0, ey = 0;
  Screen(300 + std::hypot(40, 30), 200, ex, ey);
  EXPECT_EQ(CursorX, ex);
  EXPECT_EQ(CursorY, ey);
  EXPECT_EQ(RubberSegmentNew.right, ex);
  EXPECT_EQ(RubberSegmentNew.bottom, ey);
}

}  // namespace
}  // namespace mwtest
