// The attribute view: object keys for every map slot and record, the
// outline index and its preparation window, and the heartbeat's step that
// lists the attributes of the object under the cursor.
#include <climits>
#include <cmath>
#include <set>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/settings/NavigatForm.h"
#include "map_window_fixture.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/ui_test_app.h"

using namespace mwtest;

namespace {

const TFrame kFlowFrame{0, 0, 500, 1000};

// Keys decode back to their slot and record, stay in the classic decimal
// form below 10,000,000 records, and never collide.
TEST(FlowKeys, EverySlotAndRecordDecodes) {
  EXPECT_EQ(FlowKey(3, 1234), 30001234);
  EXPECT_EQ(FlowKey(1, 9999999), 19999999);
  EXPECT_EQ(FlowKey(214, 1), 2140000001);
  const int32_t slots[] = {1, 2, 3, 214, 215, 216, 1000, 1123, 1124};
  const int32_t records[] = {1, 1234, 9999999, 10000000, 10001234, 12345678, 99999999, 2000000000, INT32_MAX};
  std::set<int64_t> seen;
  for (int32_t m : slots)
    for (int32_t r : records) {
      const int64_t key = FlowKey(m, r);
      EXPECT_GT(key, 0);
      EXPECT_TRUE(seen.insert(key).second) << m << " " << r;
      int32_t map = 0, rec = 0;
      ASSERT_TRUE(DecodeFlowKey(key, map, rec)) << key;
      EXPECT_EQ(map, m);
      EXPECT_EQ(rec, r);
    }
  // What a 32-bit record + map x 10,000,000 confused.
  EXPECT_NE(FlowKey(3, 10001234), FlowKey(4, 1234));
  int32_t map, rec;
  EXPECT_TRUE(DecodeFlowKey(11240000005, map, rec));
  EXPECT_EQ(map, 1124);
  EXPECT_EQ(rec, 5);
  for (int64_t bad : {int64_t(0), int64_t(-30001234), int64_t(1234), int64_t(30000000)})
    EXPECT_FALSE(DecodeFlowKey(bad, map, rec)) << bad;
}

class FlowTest : public MapWindowTest {
 protected:
  void SetUp() override {
    uitest::App();
    MapWindowTest::SetUp();
    CreateFlowForms();
    // Outline points 10 metres (about 10 pixels) apart, closer than the
    // capture zone.
    FlowSensitivity = 10;
    FlowCodeMask.assign(1, '*');
    FlowAttrMask.assign(1, '*');
    FlowCaptureZone = 20;
    FlowInfoMode = false;
    FlowLastX = FlowLastY = -1;
    FlowLastRecord = 0;
  }
  void TearDown() override {
    OnPassMessages = nullptr;
    FlowInfoMode = false;
    FlowSensitivity = 100;
    FlowCodeMask.assign(1, '*');
    FlowAttrMask.assign(1, '*');
    SpatIndex->Clear();
    FreeFlowForms();
    MapWindowTest::TearDown();
  }

  // Two maps: map 1 holds a line along northing 250 (record 1) and a point
  // (record 2); map 2 a line along northing 100 (record 1).
  void OpenTwoMaps() {
    WriteMap("a.sf",
             {Obj("31110000", '2', {TXYZ{250, 100, 0}, TXYZ{250, 900, 0}}, {}, "141:120.5/9:река/"),
              Obj("12500000", '1', {TXYZ{400, 500, 0}}, {}, "141:88/")},
             kFlowFrame);
    WriteMap("b.sf", {Obj("31110000", '2', {TXYZ{100, 100, 0}, TXYZ{100, 900, 0}}, {}, "9:канал/")}, kFlowFrame);
    ASSERT_EQ(Open({Path("a.sf"), Path("b.sf")}), 2);
  }
  static void Screen(double X, double Y, int32_t& Sx, int32_t& Sy) {
    double x, y;
    TransPointAf(Project.KoefGaussScr, X, Y, x, y);
    Sx = int32_t(std::lround(x));
    Sy = int32_t(std::lround(y));
  }
  static void CursorAt(double X, double Y) { Screen(X, Y, CursorX, CursorY); }
  static std::vector<std::string> Lines() {
    std::vector<std::string> v;
    for (int i = 0; i < FlowForm->ListBox1->Count(); ++i) v.push_back(FlowForm->ListBox1->Item(i));
    return v;
  }
  static int32_t IndexedPoints() {
    TDoubleDoubleCont* p = nullptr;
    EXPECT_TRUE(SpatIndex->GetPointerToPoints(p));
    return p->Count();
  }
};

// The outlines are densified to the sensitivity and filed in the view's
// plane under their keys; the object nearest the cursor is found within the
// capture square, the boundary inside.
TEST_F(FlowTest, IndexFindsTheObjectUnderTheCursor) {
  OpenTwoMaps();
  ASSERT_TRUE(PrepareFlowIndex());
  EXPECT_FALSE(FlowIndexStale);
  // 800 metres at 10: at least 81 points, twice; and the point.
  EXPECT_GE(IndexedPoints(), 81 + 1 + 81);
  EXPECT_LE(IndexedPoints(), 82 + 1 + 82);
  int32_t map = 0, rec = 0, x, y;
  Screen(250, 530, x, y);  // between two indexed points of map 1's line
  ASSERT_TRUE(FindFlowObject(x, y - 5, map, rec));
  EXPECT_EQ(map, 1);
  EXPECT_EQ(rec, 1);
  Screen(100, 300, x, y);
  ASSERT_TRUE(FindFlowObject(x, y + 3, map, rec));
  EXPECT_EQ(map, 2);
  EXPECT_EQ(rec, 1);
  Screen(400, 500, x, y);
  ASSERT_TRUE(FindFlowObject(x + 19, y - 19, map, rec));
  EXPECT_EQ(map, 1);
  EXPECT_EQ(rec, 2);
  EXPECT_FALSE(FindFlowObject(x + 22, y, map, rec));
  EXPECT_FALSE(FindFlowObject(x, y + 22, map, rec));
}

// The nearest point search widens only as far as needed and agrees with a
// plain search wherever the nearest point lies within reach: clustered and
// sparse outlines, queries inside and far outside the grid.
TEST_F(FlowTest, NearestPointAgreesWithAPlainSearch) {
  std::vector<TSfRawObject> objs;
  uint32_t seed = 12345;
  const auto rnd = [&](double lo, double hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + (hi - lo) * double((seed >> 8) & 0xFFFF) / 65535.0;
  };
  for (int i = 0; i < 420; ++i) {
    // Most objects crowd one corner, a few lie far apart.
    const double span = i < 400 ? 40 : 500;
    const double x = rnd(0, span), y = rnd(0, 2 * span);
    objs.push_back(Obj("31110000", '2', {TXYZ{x, y, 0}, TXYZ{x + rnd(0, 5), y + rnd(0, 5), 0}}));
  }
  WriteMap("c.sf", objs, kFlowFrame);
  ASSERT_EQ(Open({Path("c.sf")}), 1);
  FlowSensitivity = 1;
  ASSERT_TRUE(PrepareFlowIndex());
  int32_t frames, cols, rows;
  ASSERT_TRUE(SpatIndex->GetCountFrames(frames, cols, rows));
  EXPECT_GT(frames, 20);
  TDoubleDoubleCont* pts = nullptr;
  ASSERT_TRUE(SpatIndex->GetPointerToPoints(pts));
  int within = 0;
  for (int q = 0; q < 2000; ++q) {
    const double x = rnd(-200, 700), y = rnd(-200, 1200), reach = rnd(1, 400);
    double best = 1e300;
    for (int32_t i = 1; i <= pts->Count(); ++i)
      best = std::min(best, std::hypot(pts->GetVal(i).X - x, pts->GetVal(i).Y - y));
    const int32_t ind = NearestFlowPoint(x, y, reach);
    if (best <= reach) {
      ++within;
      ASSERT_GT(ind, 0) << x << " " << y << " " << reach;
      EXPECT_EQ(std::hypot(pts->GetVal(ind).X - x, pts->GetVal(ind).Y - y), best) << x << " " << y;
    } else if (ind > 0) {
      EXPECT_GT(std::hypot(pts->GetVal(ind).X - x, pts->GetVal(ind).Y - y), reach);
    }
  }
  EXPECT_GT(within, 200);
  EXPECT_LT(within, 1900);
}

// On a map in degrees the outline points are at most 100 / 108000 degrees
// apart (one arc second taken as 30 metres).
TEST_F(FlowTest, DegreeMapSpacing) {
  WriteMap("deg.sf", {Obj("31110000", '2', {TXYZ{55.5, 37.5, 0}, TXYZ{55.5, 37.51, 0}})},
           {55.45, 37.4, 55.55, 37.6});
  ASSERT_EQ(Open({Path("deg.sf")}), 1);
  ASSERT_FALSE(MetricCoords);
  FlowSensitivity = 100;
  ASSERT_TRUE(PrepareFlowIndex());
  TDoubleDoubleCont* pts = nullptr;
  ASSERT_TRUE(SpatIndex->GetPointerToPoints(pts));
  const double eps = 100.0 / 108000.0;
  ASSERT_GE(pts->Count(), int32_t(std::ceil(0.01 / eps)) + 1);
  ASSERT_LE(pts->Count(), int32_t(std::ceil(0.01 / eps)) + 2);
  double prevX = 0, prevY = 0;
  for (int32_t i = 1; i <= pts->Count(); ++i) {
    // Back to the map's own degrees, as the map is drawn.
    const TPointDouble p = pts->GetVal(i);
    double sx, sy, lx, ly;
    TransPointAf(Project.KoefGaussScr, p.X, p.Y, sx, sy);
    ASSERT_TRUE(TransPointAfBack(Project.ElProject[1].KoefLocScr, sx, sy, lx, ly));
    EXPECT_NEAR(lx, 55.5, 1e-9);
    if (i > 1) {
      EXPECT_LE(std::hypot(lx - prevX, ly - prevY), eps * (1 + 1e-9));
    }
    prevX = lx;
    prevY = ly;
  }
  EXPECT_NEAR(prevY, 37.51, 1e-9);
}

// The heartbeat's step: the object line, an empty line and the attributes
// with values; a resting cursor does no work; another point of the same
// object keeps the list; nothing in the capture zone clears it.
TEST_F(FlowTest, TickListsTheAttributes) {
  void* cs = classif_->Api();
  ASSERT_TRUE(AddFeatureCS(cs, "311100002"));
  SetAnnoFT(GetFeatureCS(cs, "311100002"), "Река");
  ASSERT_TRUE(AddAttributeCS(cs, "141"));
  SetAnnoAT(GetAttributeCS(cs, "141"), "Высота");
  classif_->Features().UpdateFeatures();
  classif_->Attributes().UpdateAttributes();
  OpenTwoMaps();
  FlowInfoMode = true;
  // No index yet: the tick ends.
  EXPECT_TRUE(FlowInfoTick());
  ASSERT_TRUE(PrepareFlowIndex());
  CursorAt(250, 300);
  EXPECT_FALSE(FlowInfoTick());
  const std::vector<std::string> all = {"Объект 1   Код = 31110000(2)  Река", "",
                                        "Атрибут 141  (Высота) = 120.5", "Атрибут 9  (вне классификатора) = река"};
  EXPECT_EQ(Lines(), all);
  EXPECT_EQ(FlowLastRecord, 1);
  // The highlight lies over the picture on the paint box's copy.
  EXPECT_EQ(OverlayBitmap->Pixel(CursorX, CursorY), gdi::clYellow);
  // A resting cursor: nothing is looked up or listed again.
  FlowForm->ListBox1->Clear();
  FlowLastRecord = 0;
  EXPECT_FALSE(FlowInfoTick());
  EXPECT_EQ(FlowForm->ListBox1->Count(), 0);
  // Another point of the same object: the tick ends, the list stays.
  FlowLastRecord = 1;
  FlowForm->ListBox1->AddItem("kept");
  CursorAt(250, 700);
  EXPECT_TRUE(FlowInfoTick());
  EXPECT_EQ(Lines(), std::vector<std::string>{"kept"});
  // Nothing within the zone.
  CursorAt(330, 300);
  EXPECT_TRUE(FlowInfoTick());
  EXPECT_EQ(FlowForm->ListBox1->Count(), 0);
  EXPECT_EQ(FlowLastRecord, 0);
  // Off, the step does nothing and never ends the tick.
  FlowInfoMode = false;
  CursorAt(250, 300);
  EXPECT_FALSE(FlowInfoTick());
  EXPECT_EQ(FlowForm->ListBox1->Count(), 0);
}

// The cursor goes straight from map 1's line to map 2's, both record 1:
// another object, whose own attributes are listed.
TEST_F(FlowTest, TheSameRecordOfAnotherMapIsAnotherObject) {
  OpenTwoMaps();
  FlowInfoMode = true;
  ASSERT_TRUE(PrepareFlowIndex());
  CursorAt(250, 300);
  EXPECT_FALSE(FlowInfoTick());
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), "Атрибут 9  (вне классификатора) = река");
  CursorAt(100, 300);
  EXPECT_FALSE(FlowInfoTick());
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), "Атрибут 9  (вне классификатора) = канал");
}

// "Маска атрибута" 141: the object line, the empty line and at most that
// one attribute.
TEST_F(FlowTest, AttributeMaskShowsOneLine) {
  OpenTwoMaps();
  ASSERT_TRUE(PrepareFlowIndex());
  FlowInfoMode = true;
  FlowAttrMask = "141";
  CursorAt(250, 300);
  EXPECT_FALSE(FlowInfoTick());
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Объект 1   Код = 31110000(2)  вне классификатора", "",
                                               "Атрибут 141  (вне классификатора) = 120.5"}));
  CursorAt(100, 300);  // map 2's line has no attribute 141
  EXPECT_FALSE(FlowLastRecord == 0);
  FlowLastRecord = 0;
  EXPECT_FALSE(FlowInfoTick());
  EXPECT_EQ(Lines().size(), 2u);
}

// "Прервать" during the preparation leaves an empty index, the window
// hidden and the flag reset; the view then finds nothing. A code mask that
// matches nothing gives an empty index too, the window closed.
TEST_F(FlowTest, AbortAndEmptyMaskLeaveNoIndex) {
  OpenTwoMaps();
  ASSERT_TRUE(PrepareFlowIndex());
  int calls = 0;
  bool shown = false;
  OnPassMessages = [&] {
    shown = shown || PrepareFlowAttrForm->Visible();
    if (++calls == 2) PrepareFlowAttrForm->Button1->Click();
  };
  EXPECT_FALSE(PrepareFlowIndex());
  EXPECT_TRUE(shown);
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(FlowIndexReady());
  EXPECT_EQ(IndexedPoints(), 0);
  EXPECT_FALSE(FlowPrepareAbort);
  EXPECT_FALSE(PrepareFlowAttrForm->Visible());
  FlowInfoMode = true;
  CursorAt(250, 300);
  EXPECT_TRUE(FlowInfoTick());
  EXPECT_EQ(FlowForm->ListBox1->Count(), 0);
  OnPassMessages = nullptr;
  FlowCodeMask = "9*";
  EXPECT_FALSE(PrepareFlowIndex());
  EXPECT_FALSE(FlowIndexReady());
  EXPECT_EQ(IndexedPoints(), 0);
  EXPECT_FALSE(PrepareFlowAttrForm->Visible());
  // Masks pick objects by code.
  FlowCodeMask = "3111*";
  EXPECT_TRUE(PrepareFlowIndex());
  const int32_t lines = IndexedPoints();
  FlowCodeMask = "*";
  EXPECT_TRUE(PrepareFlowIndex());
  EXPECT_EQ(IndexedPoints(), lines + 1);
  // No map: nothing, no window.
  EXPECT_TRUE(CloseAllMaps());
  EXPECT_FALSE(PrepareFlowIndex());
  EXPECT_FALSE(PrepareFlowAttrForm->Visible());
}

// Showing the window with a stale index prepares it; closing it releases
// the main window's button and asks the poll to read the buttons.
TEST_F(FlowTest, WindowShowPreparesAndCloseReleases) {
  OpenTwoMaps();
  FlowIndexStale = true;
  FlowForm->ListBox1->AddItem("old");
  ShowMainFormRequest = false;
  FlowForm->Show();
  EXPECT_TRUE(ShowMainFormRequest);
  EXPECT_FALSE(FlowIndexStale);
  EXPECT_TRUE(FlowIndexReady());
  EXPECT_EQ(FlowForm->ListBox1->Count(), 0);
  FlowForm->ListBox1->AddItem("Объект 1   Код = 31110000(2)  Река");
  FlowForm->ListBox1->AddItem("");
  FlowForm->ListBox1->AddItem("Атрибут 141  (Высота) = 120.5");
  gdi::Bitmap shot;
  ASSERT_TRUE(shot.SetSize(FlowForm->Width(), FlowForm->Height()));
  ASSERT_TRUE(FlowForm->RenderTo(shot));
  ASSERT_TRUE(shot.SaveToPngFile(sys::TempDir() + "/ls_flow_form.png"));
  gdi::Bitmap shot2;
  ASSERT_TRUE(shot2.SetSize(PrepareFlowAttrForm->Width(), PrepareFlowAttrForm->Height()));
  PrepareFlowAttrForm->StatusBar1->SetSimpleText("Карта 1/2   Объект 1025/4000");
  ASSERT_TRUE(PrepareFlowAttrForm->RenderTo(shot2));
  ASSERT_TRUE(shot2.SaveToPngFile(sys::TempDir() + "/ls_flow_prepare.png"));
  EXPECT_EQ(PrepareFlowAttrForm->Caption(), "Подготовка ...");
  ToolsChanged = 0;
  FlowForm->Close();
  EXPECT_EQ(ToolsChanged, 1);
  EXPECT_FALSE(FlowForm->Visible());
}

}  // namespace

namespace {

// The maps reordered in the visibility window while the attribute view's
// index is built: the object under the cursor is still the one drawn there,
// read from its own map, not the record of that number in the map now in
// its old slot.
TEST_F(FlowTest, ReorderedMapsKeepTheirObjects) {
  OpenTwoMaps();
  FlowInfoMode = true;
  ASSERT_TRUE(PrepareFlowIndex());
  CursorAt(100, 300);  // map 2's line
  EXPECT_FALSE(FlowInfoTick());
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), "Атрибут 9  (вне классификатора) = канал");
  NavigatForm = new TNavigatForm;
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) {
    NavigatForm->ListBox1->SetItemIndex(1);
    NavigatForm->SpeedButtonUpClick();
    NavigatForm->BitBtnOKClick();
  });
  ShowNavigatWindow();
  delete NavigatForm;
  NavigatForm = nullptr;
  ASSERT_EQ(Project.ElProject[1].FileName, Path("b.sf"));
  int32_t map = 0, rec = 0, x = 0, y = 0;
  Screen(100, 300, x, y);
  ASSERT_TRUE(FindFlowObject(x, y, map, rec));
  EXPECT_EQ(map, 1);
  EXPECT_EQ(rec, 1);
  Screen(400, 500, x, y);
  ASSERT_TRUE(FindFlowObject(x, y, map, rec));
  EXPECT_EQ(map, 2);
  EXPECT_EQ(rec, 2);
  // The same place again is listed anew, from the moved map; map 1's line
  // reads its own attributes.
  FlowLastX = FlowLastY = -1;
  EXPECT_FALSE(FlowInfoTick());
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), "Атрибут 9  (вне классификатора) = канал");
  CursorAt(330, 300);  // nothing within reach: the list empties
  EXPECT_TRUE(FlowInfoTick());
  CursorAt(250, 300);
  EXPECT_FALSE(FlowInfoTick());
  ASSERT_FALSE(Lines().empty());
  EXPECT_EQ(Lines().back(), "Атрибут 9  (вне классификатора) = река");
}

}  // namespace
