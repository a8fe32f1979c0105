// The blinker's half periods on the heartbeat clock and its exact erase,
// the pen of long outlines, the choice window's place beside the click, and
// the faults mended in the two-object tools and the mover: pairs from two
// maps refused, heights kept.
#include "landscribe/mapstore/MapEdits.h"
#include "mouse_tools_fixture.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

namespace mwtest {
namespace {

// A picture with some structure, so that an XOR outline changes it.
gdi::Bitmap Picture() {
  gdi::Bitmap b(200, 120, gdi::PixelFormat::pf24bit, 0xC0C0C0);
  gdi::Canvas c(b);
  c.pen.color = 0x800080;
  c.Rectangle(30, 30, 90, 80);
  return b;
}

bool Same(const gdi::Bitmap& A, const gdi::Bitmap& B) {
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.Pixel(x, y) != B.Pixel(x, y)) return false;
  return true;
}

TEST(Blinker, HalfPeriodsOfTheClockAndAnExactErase) {
  gdi::Bitmap b = Picture();
  const gdi::Bitmap orig = b;
  gdi::Canvas c(b);
  TPolyMetricInt outline;
  const TPoint pts[5] = {{10, 10}, {150, 10}, {150, 100}, {10, 100}, {10, 10}};
  const int32_t n = 5;
  ASSERT_TRUE(outline.SetMetric(pts, &n, 1));
  TMigalka m;
  m.Start(outline, 1000, c);
  EXPECT_TRUE(Same(b, orig));  // nothing until the first tick
  const struct {
    int64_t t;
    bool shown;
  } ticks[] = {{1050, true}, {1200, true}, {1250, false}, {1450, false}, {1500, true}, {1750, false}, {2000, true}};
  for (const auto& k : ticks) {
    m.Continue(k.t, c);
    EXPECT_EQ(m.Shown(), k.shown) << k.t;
    EXPECT_EQ(!Same(b, orig), k.shown) << k.t;
  }
  EXPECT_EQ(b.Pixel(80, 10), 0xC0C0C0 ^ 0xAAAAAA);
  m.Stop(c);
  EXPECT_TRUE(Same(b, orig));
  EXPECT_FALSE(m.Blinking());
  // A clock that skips a whole period keeps the picture and the flag in step.
  m.Start(outline, 0, c);
  m.Continue(50, c);
  m.Continue(550, c);  // two halves later: shown again
  EXPECT_TRUE(m.Shown());
  m.Continue(800, c);
  m.Stop(c);
  EXPECT_TRUE(Same(b, orig));
}

TEST(Blinker, LongOutlinesBlinkWithAThinPen) {
  for (int count : {100, 6000}) {
    gdi::Bitmap b(200, 60, gdi::PixelFormat::pf24bit, 0);
    gdi::Canvas c(b);
    std::vector<TPoint> pts;
    for (int i = 0; i < count; ++i) pts.push_back(TPoint{10 + i * 180 / count, 30});
    TPolyMetricInt outline;
    const int32_t n = count;
    ASSERT_TRUE(outline.SetMetric(pts.data(), &n, 1));
    TMigalka m;
    m.Start(outline, 0, c);
    m.Continue(0, c);
    int rows = 0;
    for (int y = 25; y < 35; ++y) rows += b.Pixel(100, y) != 0;
    EXPECT_EQ(rows, count > TMigalka::kThinPenPoints ? 1 : 2) << count;
    m.Stop(c);
  }
}

TEST(ChoiceWindow, PlacedBesideTheClickAndInsideTheScreen) {
  uitest::App();
  TSelectObjectForm& f = SelectObjectWindow();
  const int w = f.Width(), h = f.Height();
  PlaceSelectObjectForm(100, 100);
  EXPECT_EQ(f.Left(), 150);
  EXPECT_EQ(f.Top(), 100);
  const int sw = ui::ScreenWidth(), sh = ui::ScreenHeight();
  PlaceSelectObjectForm(sw - 10, sh - 5);
  EXPECT_EQ(f.Left(), sw - 10 - w - 50);
  EXPECT_EQ(f.Top(), sh - 30 - h);
  delete SelectObjectForm;
  SelectObjectForm = nullptr;
}

class TwoMapsTest : public MouseToolsTest {};

TEST_F(TwoMapsTest, APairFromTwoMapsIsRefused) {
  const std::string a = WriteMap("a.sf", {Obj("21110000", '2', {{300, 50, 0}, {300, 200, 0}})}, TFrame{0, 0, 500, 500});
  const std::string b = WriteMap("b.sf", {Obj("21110000", '2', {{300, 210, 0}, {300, 400, 0}})}, TFrame{0, 0, 500, 500});
  OpenWithView({a, b}, 1.0);
  ASSERT_EQ(Project.Count, 2);
  UnionMode = true;
  ClickAt(300, 205);
  EXPECT_EQ(Messages(kTwoMapsText), 1u);
  EXPECT_TRUE(Exists(1, 1));  // neither line was touched
  EXPECT_TRUE(Exists(1, 2));
  EXPECT_FALSE(Exists(2, 1));
  EXPECT_EQ(MapUnDo->fCnt, 0);
}

TEST_F(TwoMapsTest, MovesAndContourChangesKeepHeights) {
  TSfRawObject p = Obj("11110000", '1', {{400, 450, 123.5}});
  p.Dimension = 3;
  std::vector<TXYZ> area = Box(50, 50, 250, 450);
  std::vector<TXYZ> hole = Box(100, 100, 200, 200);
  for (auto& v : area) v.Z = 7;
  for (auto& v : hole) v.Z = 9;
  area.insert(area.end(), hole.begin(), hole.end());
  TSfRawObject ar = Obj("31110000", '9', area, {5, 5});
  ar.Dimension = 3;
  OpenWithView({WriteMap("z.sf", {p, ar}, TFrame{0, 0, 500, 500})}, 1.0);
  MoveMode = true;
  ClickAt(400, 450);
  int sx = 0, sy = 0;
  Screen(400, 450, sx, sy);
  Move(sx + 4, sy + 2);
  Click(sx + 4, sy + 2);
  ASSERT_TRUE(Map()->GetNumbObject(1));
  ASSERT_EQ(Map()->GetMetricDimension(), 3);
  TXYZ got[1];
  int32_t counts[1], parts = 0;
  ASSERT_TRUE(Map()->GetMetric3D(got, counts, parts));
  EXPECT_EQ(got[0].Z, 123.5);
  EXPECT_EQ(got[0].Y, 454);
  EXPECT_EQ(got[0].X, 398);
  MoveMode = false;
  ChangeContourMode = true;
  answers_.AnswerMessage(ui::mrOk);
  ClickAt(150, 150);
  ASSERT_TRUE(Map()->GetNumbObject(2));
  ASSERT_EQ(Map()->GetMetricDimension(), 3);
  TXYZ ring[10];
  int32_t rc[2];
  ASSERT_TRUE(Map()->GetMetric3D(ring, rc, parts));
  ASSERT_EQ(parts, 2);
  EXPECT_EQ(ring[0].Z, 9);  // the hole's ring first, with its heights
  EXPECT_EQ(ring[5].Z, 7);
}

}  // namespace
}  // namespace mwtest
