// Capture by click, rectangle and polygon over the two generated maps.
#include <gtest/gtest.h>

#include "landscribe/selops/Capture.h"
#include "platform/ui/interaction.h"
#include "selops_fixture.h"

namespace seltest {
namespace {

using P = std::vector<std::pair<int, int>>;

// Plane point to screen pixel of the fixture's view.
TRect At(double X, double Y, int dx = 0, int dy = 0) {
  const int x = int(Y), y = int(1000 - X);
  return TRect{x, y, x + dx, y + dy};
}

TEST_F(SelTest, FiveOrFewerPixelsAreAClickSixARectangle) {
  // The line passes 2 pixels beside (200, 300): a click box reaches it, a
  // 6-pixel rectangle from the same press does not.
  struct Row {
    int dx, dy;
    P selected;
  };
  for (const Row& r : {Row{5, 5, {{kLine, 1}}}, Row{-5, 5, {{kLine, 1}}}, Row{6, 5, {}}, Row{5, 6, {}}}) {
    ClearSelection();
    EXPECT_TRUE(CaptureObjectsInRect(At(200, 300, r.dx, r.dy), kCaptureAdd, false, false));
    EXPECT_EQ(Pairs(SelObjects), r.selected) << r.dx << "," << r.dy;
  }
}

TEST_F(SelTest, ClickInsideAnAreaAndItsHoles) {
  struct Row {
    double X, Y;
    bool holes;
    P objects, holesSel;
  };
  const Row rows[] = {
      {620, 150, false, {{kHoledArea, 1}}, {}},         // inside, far from the outline
      {750, 250, false, {}, {}},                        // deep in hole 1
      {705, 250, false, {{kHoledArea, 1}}, {}},         // in hole 1, 5 px from its edge
      {750, 250, true, {}, {{kHoledArea, 20001}}},      // Ctrl: hole 1
      {665, 365, true, {}, {{kHoledArea, 30001}}},      // Ctrl: hole 2
      {620, 150, true, {}, {}},                         // Ctrl outside every hole
      {500, 500, false, {{kPoint, 1}}, {}},             // a point object
      {540, 550, false, {{1, 2}}, {}},                  // the line of map 2
  };
  for (const Row& r : rows) {
    ClearSelection();
    EXPECT_TRUE(CaptureObjectsInRect(At(r.X, r.Y), kCaptureAdd, r.holes, false));
    EXPECT_EQ(Pairs(SelObjects), r.objects) << r.X << " " << r.Y;
    EXPECT_EQ(Pairs(SelHoles), r.holesSel) << r.X << " " << r.Y;
  }
}

TEST_F(SelTest, RectangleFullAndPartial) {
  struct Row {
    TRect R;  // screen
    bool holes, full;
    P objects, holesSel;
  };
  // Screen x = Y, y = 1000 - X.
  const Row rows[] = {
      {{110, 360, 140, 390}, false, false, {{kHoledArea, 1}}, {}},  // within the area
      {{220, 220, 280, 280}, false, false, {}, {}},                 // within hole 1
      {{190, 190, 310, 310}, false, false, {{kHoledArea, 1}}, {}},  // round hole 1: a corner in the area
      {{190, 190, 310, 310}, true, true, {}, {{kHoledArea, 20001}}},  // hole 1 wholly inside
      {{190, 190, 310, 310}, true, false, {}, {{kHoledArea, 20001}}},
      {{220, 220, 280, 280}, true, false, {}, {{kHoledArea, 20001}}},  // its corner inside the hole
      {{590, 790, 710, 910}, false, true, {{kArea, 1}}, {}},
      {{590, 790, 700, 910}, false, true, {}, {}},                  // touching is not strictly inside
      {{590, 790, 650, 850}, false, false, {{kArea, 1}}, {}},
  };
  for (const Row& r : rows) {
    ClearSelection();
    EXPECT_TRUE(CaptureObjectsInRect(r.R, kCaptureAdd, r.holes, r.full));
    EXPECT_EQ(Pairs(SelObjects), r.objects) << r.R.Left << "," << r.R.Top << " full " << r.full;
    EXPECT_EQ(Pairs(SelHoles), r.holesSel) << r.R.Left << "," << r.R.Top;
  }
}

TEST_F(SelTest, CaptureModesMergeAndAnUnknownModeChangesNothing) {
  Select({{kCaption, 1}});
  EXPECT_TRUE(CaptureObjectsInRect(At(500, 500), kCaptureAdd, false, false));
  EXPECT_EQ(Pairs(SelObjects), (P{{kCaption, 1}, {kPoint, 1}}));
  EXPECT_TRUE(CaptureObjectsInRect(At(500, 500), kCaptureRemove, false, false));
  EXPECT_EQ(Pairs(SelObjects), (P{{kCaption, 1}}));
  EXPECT_TRUE(CaptureObjectsInRect(At(500, 500), kCaptureOverwrite, false, false));
  EXPECT_EQ(Pairs(SelObjects), (P{{kPoint, 1}}));
  TPolyMetric a;
  const TPointDouble pts[2] = {{0, 0}, {1000, 1000}};
  EXPECT_TRUE(a.AddSubObj(pts, 2));
  EXPECT_FALSE(CaptureObjects(a, false, 4, false, false));
  EXPECT_FALSE(CaptureObjects(a, false, 0, false, false));
  EXPECT_EQ(Pairs(SelObjects), (P{{kPoint, 1}}));
}

TEST_F(SelTest, PolygonAlwaysOverwrites) {
  Select({{kCaption, 1}, {kLine, 1}});
  // A triangle round the point object and through the holed area's hole 2.
  TPolyMetric poly;
  const TPointDouble t[4] = {{450, 450}, {450, 600}, {670, 370}, {450, 450}};
  EXPECT_TRUE(poly.AddSubObj(t, 4));
  int32_t count = -1;
  EXPECT_EQ(CaptureObjectsInPolygon(poly, false, count), 1);
  EXPECT_EQ(Pairs(SelObjects), (P{{kPoint, 1}, {kHoledArea, 1}, {1, 2}}));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(view_.Status, "Отобрано 3 объектов");
  CaptureObjectsInPolygon(poly, true, count);
  EXPECT_EQ(Pairs(SelObjects), (P{{kPoint, 1}}));
  // A polygon wholly inside an area takes it through its vertices.
  const TPointDouble in[4] = {{120, 620}, {120, 680}, {180, 650}, {120, 620}};
  poly.Clear();
  EXPECT_TRUE(poly.AddSubObj(in, 4));
  CaptureObjectsInPolygon(poly, false, count);
  EXPECT_EQ(Pairs(SelObjects), (P{{kArea, 1}}));
}

}  // namespace
}  // namespace seltest
