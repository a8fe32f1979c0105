// The page "Список выдел.": the list and its sort, the object commands,
// the metric table with its formats and edits, the general rows and the
// preview.
#include <cmath>

#include "info_fixture.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/selops/list/MetricText.h"
#include "landscribe/selops/list/QCoordForm.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/interaction.h"
#include "window_fixture.h"

namespace seltest {
namespace {

// Drives the list page of a test window as a person would, and checks both what the page shows and
// what its commands leave in the maps. The fixture makes the dialogs that the commands open and
// gives maps 1 and 2 the project's scale factor; a map opened later needs it set by its test. A
// test selects objects, opens a sub-page, chooses a row, queues the answers for the coming dialogs
// and only then calls the command that asks. Edited points are read back from the map record, not
// only from the table.
class ListPageTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    CreateParamDialogs();
    QCoordForm = new TQCoordForm;
    Project.ElProject[1].KoefLocScr = Project.ElProject[2].KoefLocScr = Project.KoefGaussScr;
  }
  void TearDown() override {
    delete QCoordForm;
    QCoordForm = nullptr;
    FreeParamDialogs();
    WindowTest::TearDown();
  }
  TListPage& L() { return w_->List; }
  // Shows the list page over the selection, sub-page Sub.
  void Open(int Sub) {
    // The recount empties the list and raises SelListChanged, so it comes first. OnChange is
    // called by hand once both page indexes are set and fills the list for the page then active.
    RecountSelection();
    w_->PageControl1->SetActivePageIndex(w_->TabList->PageIndex());
    w_->PageControl2->SetActivePageIndex(Sub);
    w_->PageControl1->OnChange();
  }
  void Choose(int32_t Map, int32_t Rec) {
    // The row is looked up by map and record because sorting moves rows. A failed ASSERT here
    // leaves only this helper, and the calling test goes on with the old choice.
    const int32_t row = L().Rows.Find(Map, Rec);
    ASSERT_GE(row, 0);
    L().ListObjects->SetItemIndex(row);
  }
  // Reads the stored points, so an edit that changed only the table would show. The result is
  // empty when the record or its metric cannot be read. The metric counts from 1 and the vector
  // from 0, so table row n is p[n].
  std::vector<TPointDouble> Points(int32_t Map, int32_t Rec) {
    std::vector<TPointDouble> p;
    ISFFile* sf = Project.ElProject[Map].SFFile;
    TPolyMetric m;
    if (sf->GetNumbObject(Rec) && GetObjMetric(sf, m))
      for (int i = 1; i <= m.CountPoints(); ++i) p.push_back(m.GetMetricVal(i));
    return p;
  }
  void ChooseMetricRow(int Row) { L().ListMetric->Item(Row)->SetSelected(true); }
};

TEST_F(ListPageTest, SortedRowsKeepTheirObjects) {
  // Select takes the record first and the map second, while Choose and Rows.Find take the map
  // first.
  Select({{kPoint, 1}, {kLine, 1}, {kHoledArea, 1}, {kArea, 1}, {1, 2}, {2, 2}, {3, 2}});
  RecountSelection();
  EXPECT_TRUE(SelListChanged);
  Open(0);
  EXPECT_FALSE(SelListChanged);
  ASSERT_EQ(L().ListObjects->Count(), 7);
  EXPECT_EQ(L().ListObjects->CellText(2, 5), "Вне классификатора");
  L().ListObjects->OnColumnClick(3);  // "Код"
  std::string codes;
  for (int i = 0; i < 7; ++i) codes += L().ListObjects->CellText(i, 3) + " ";
  EXPECT_EQ(codes, "31120000 31120000 31120000 31410000 31410000 32000000 41100000 ");
  // Every column sorts as the list's comparison orders its cells.
  for (int c = 0; c < 6; ++c) {
    L().ListObjects->OnColumnClick(c);
    // Neighbours may be equal, since codes repeat, hence "not greater" and not "less".
    for (int i = 0; i + 1 < 7; ++i)
      EXPECT_LE(CompareListTexts(L().ListObjects->CellText(i, c), L().ListObjects->CellText(i + 1, c)), 0) << c;
  }
  L().ListObjects->OnColumnClick(3);
  // Deleting the chosen row takes exactly its object out of the selection.
  L().ListObjects->SetItemIndex(4);
  // Taken before the deletion, because the rows move up afterwards. Row 4 is the second of two
  // rows with code 31410000 (rows 3 and 4), so a deletion that went by code or by the unsorted
  // order could hit the wrong object.
  const int32_t map = L().Rows.Row(4).Map, rec = L().Rows.Row(4).Rec;
  EXPECT_EQ(std::string(L().Rows.Row(4).Code), "31410000");
  uint16_t del = ui::VK_DELETE;
  L().ListObjects->OnKeyDown(del, 0);
  EXPECT_FALSE(IsSelected(map, rec));
  EXPECT_EQ(SelObjects->Count(), 6);
  EXPECT_EQ(L().ListObjects->Count(), 6);
  EXPECT_EQ(L().Rows.Find(map, rec), -1);
  // Keep only one.
  Choose(1, kArea);
  L().KeepOnlyObject();
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{{kArea, 1}}));
  // A recount empties the list; it is refilled only when the page is shown.
  RecountSelection();
  EXPECT_EQ(L().ListObjects->Count(), 0);
  w_->OnActivate();
  EXPECT_EQ(L().ListObjects->Count(), 1);
}

TEST(ListMetricText, DegreesMinutesSeconds) {
  // 37.6173 splits as 0.6173 * 60 = 37.038 minutes, then 0.038 * 60 = 2.28 seconds. For -0.5 the
  // whole degrees are 0, so the minus has to be kept in the degrees text.
  struct Case {
    double V;
    const char* Cell;
  } cases[] = {
      {55.5, " 55° 30'  0.00000\""},
      {-55.5, "-55° 30'  0.00000\""},
      {-0.5, " -0° 30'  0.00000\""},
      {37.6173, " 37° 37'  2.28000\""},
      {10.999999999, " 11°  0'  0.00000\""},  // 59.999996 seconds carry
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DegMinSecCell(c.V), c.Cell) << c.V;
    const TDegMinSec d = SplitDegMinSec(c.V);
    double back = 0;
    // The text made by to_string has six decimals; an error of that size in the seconds is far
    // below the 1e-8 degrees allowed.
    ASSERT_TRUE(ReadDegMinSec(DegreesText(d), std::to_string(d.Min), std::to_string(d.Sec), back));
    EXPECT_NEAR(back, c.V, 1e-8) << c.V;
  }
  double v = 0;
  // A minus in the degrees covers the minutes too: -(55 + 30/60) = -55.5. With zero degrees the
  // minus may stand in the minutes instead.
  EXPECT_TRUE(ReadDegMinSec("-55", "30", "0", v));
  EXPECT_EQ(v, -55.5);
  EXPECT_TRUE(ReadDegMinSec(" 0", "-30", "0", v));
  EXPECT_EQ(v, -0.5);
  EXPECT_FALSE(ReadDegMinSec("55", "x", "0", v));
}

TEST_F(ListPageTest, MetricEdits) {
  Select({{3, 2}, {6, 1}});
  Open(2);
  Choose(2, 3);  // (950, 950) - (980, 990): 50 m
  ASSERT_EQ(L().ListMetric->Count(), 2);
  EXPECT_EQ(L().ListMetric->Item(1)->Caption(), "1-2");
  EXPECT_EQ(L().ListMetric->Item(1)->SubItem(0), "980");
  ui::ScriptedInteraction si;
  // Dist on the first point is refused with a message.
  ChooseMetricRow(0);
  si.AnswerMessage(ui::mrOk);
  L().MetricDist();
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, "Выделенная точка д.б. не первой !");
  // Dist 100 on the 50 m segment: 100 m along the same direction.
  ChooseMetricRow(1);
  si.AnswerModal(ui::mrOk, [](ui::Form&) { GetParamForm->Edit1->SetText("100"); });
  L().MetricDist();
  // The segment runs (30, 40) over 50 m, a direction of (0.6, 0.8). At 100 m the second point is
  // (950 + 60, 950 + 80) = (1010, 1030), and the first one does not move.
  auto p = Points(2, 3);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(p[1].X, 1010, 1e-9);
  EXPECT_NEAR(p[1].Y, 1030, 1e-9);
  // Edit accepted unchanged, in degrees on this plane map: the point stays.
  L().RadioFormat->SetItemIndex(2);
  L().RadioFormat->OnClick();
  EXPECT_EQ(L().ListCoordConv, 1);
  ChooseMetricRow(1);
  si.AnswerModal(ui::mrOk);
  L().MetricEdit();
  p = Points(2, 3);
  // Compared exactly on purpose: the dialog showed converted degrees, and a field left as it was
  // must keep the stored number instead of going through the conversion and back.
  EXPECT_EQ(p[1].X, 1010);
  EXPECT_EQ(p[1].Y, 1030);
  // Back to the stored units, so that the numbers typed next are taken as they are.
  L().RadioFormat->SetItemIndex(0);
  L().RadioFormat->OnClick();
  // Ins before row 1 with typed values.
  ChooseMetricRow(1);
  si.AnswerModal(ui::mrOk, [](ui::Form&) {
    QCoordForm->EditX->SetText("960");
    // A decimal comma is read like a point.
    QCoordForm->EditY->SetText("970,5");
  });
  L().MetricIns();
  p = Points(2, 3);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].X, 960);
  EXPECT_EQ(p[1].Y, 970.5);
  // A dialog with a field that is not a number changes nothing.
  si.AnswerModal(ui::mrOk, [](ui::Form&) { QCoordForm->EditX->SetText("abc"); });
  L().MetricAdd();
  EXPECT_EQ(Points(2, 3).size(), 3u);
  // Deleting the last row chooses the new last row; the only point stays.
  ChooseMetricRow(2);
  L().MetricDel();
  ASSERT_EQ(L().ListMetric->Count(), 2);
  EXPECT_TRUE(L().ListMetric->Item(1)->Selected());
  // No row is chosen by hand between these calls. The first takes row 1 and leaves one point; the
  // second meets the only point and must keep it.
  L().MetricDel();
  L().MetricDel();
  EXPECT_EQ(Points(2, 3).size(), 1u);
  EXPECT_EQ(L().ListMetric->Count(), 1);
}

TEST_F(ListPageTest, HeightsOfA3DObjectAreKept) {
  MakeMap("three.sf", {Obj3D("31410000", '2', {{100, 100, 10}, {200, 100, 20}, {300, 100, 30}})});
  ASSERT_EQ(OpenInProject("three.sf"), 3);
  Project.ElProject[3].KoefLocScr = Project.KoefGaussScr;
  Select({{1, 3}});
  Open(2);
  Choose(3, 1);
  EXPECT_EQ(L().ListShownDim, 3);
  EXPECT_EQ(L().ListMetric->Item(2)->SubItem(2), "30");
  ui::ScriptedInteraction si;
  ChooseMetricRow(1);
  // Only X is typed; the height must come through the edit from the Z field. The insertion then
  // makes four points, so row 3 is the old third point with height 30, and deleting it leaves the
  // heights 5, 10, 20.
  si.AnswerModal(ui::mrOk, [](ui::Form&) { QCoordForm->EditX->SetText("250"); });  // Z as shown: 20
  L().MetricEdit();
  ChooseMetricRow(0);
  si.AnswerModal(ui::mrOk, [](ui::Form&) {
    QCoordForm->EditX->SetText("50");
    QCoordForm->EditY->SetText("100");
    QCoordForm->EditZ->SetText("5");
  });
  L().MetricIns();
  ChooseMetricRow(3);
  L().MetricDel();
  ISFFile* sf = Project.ElProject[3].SFFile;
  TObjGeom g;
  ASSERT_TRUE(sf->GetNumbObject(1) && g.Read(sf));
  ASSERT_TRUE(g.Is3D);
  ASSERT_EQ(g.Metric3D.CountPoints(), 3);
  const double want[3][3] = {{50, 100, 5}, {100, 100, 10}, {250, 100, 20}};
  for (int i = 0; i < 3; ++i) {
    const TXYZ q = g.Metric3D.GetMetricVal(i + 1);
    EXPECT_EQ(q.X, want[i][0]);
    EXPECT_EQ(q.Y, want[i][1]);
    EXPECT_EQ(q.Z, want[i][2]);
  }
}

TEST_F(ListPageTest, DegreesOnPlaneAndGeodeticMaps) {
  Select({{kPoint, 1}});
  Open(2);
  Choose(1, kPoint);
  L().RadioFormat->SetItemIndex(1);
  L().RadioFormat->OnClick();
  EXPECT_EQ(L().ListCoordConv, 1);
  // The expected text is made with the page's own conversion and number format, so the test checks
  // that the page applies them, not the projection itself.
  TPointDouble p{500, 500};
  ConvertForDisplay(p, 1);
  EXPECT_EQ(L().ListMetric->Item(0)->SubItem(0), GeneralFloatText(p.X));
  MetricCoords = false;  // the stored numbers are degrees
  // The chosen format is the same, but the conversion depends on MetricCoords as well and is
  // worked out again only on the click. Degrees shown as degrees need none.
  L().RadioFormat->OnClick();
  EXPECT_EQ(L().ListCoordConv, 0);
  EXPECT_EQ(L().ListMetric->Item(0)->SubItem(0), "500");
  L().RadioFormat->SetItemIndex(3);  // " Гаусс[м] " on plane maps: stored metres
  MetricCoords = true;
  L().RadioFormat->OnClick();
  EXPECT_EQ(L().ListCoordConv, 0);
  EXPECT_EQ(L().ListMetric->Item(0)->SubItem(1), "500");
}

TEST_F(ListPageTest, GeneralRows) {
  auto rows = ObjectGeneralRows(1, 6);  // a line of 3 points
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Размерность метрики", "2D"}));
  EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"Кол-во точек", "3"}));
  EXPECT_EQ(rows[3].second, "Нет");
  EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"Площадь [кв.км]", "0.00000000"}));
  rows = ObjectGeneralRows(1, kArea);  // 100 m square, closed
  // The sides give 4 * 100 = 400 m and 100 * 100 = 10000 square metres. The unit is part of the
  // row's label, so label and value are compared together.
  EXPECT_EQ(rows[3].second, "Да");
  EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"Периметр (внешний контур) [м]", "     400.0"}));
  EXPECT_EQ(rows[5], (std::pair<std::string, std::string>{"Площадь [кв.м]", "   10000.0"}));
}

TEST_F(ListPageTest, AttributeEditWrittenOnRowChange) {
  Select({{kPoint, 1}, {kLine, 1}});
  Open(0);
  Choose(1, kPoint);
  ASSERT_EQ(L().ListAttrs->Count(), 2);
  L().ListAttrs->Item(1)->SetSelected(true);  // "9"
  L().ComboEdit->SetText("Тверь");
  L().ComboEdit->OnChange();
  EXPECT_TRUE(L().EditPending());
  // Choosing another row is what writes the pending text. It must go to the point that was being
  // edited, not to the line just chosen.
  Choose(1, kLine);
  EXPECT_FALSE(L().EditPending());
  ISFFile* sf = Project.ElProject[1].SFFile;
  std::string line;
  ASSERT_TRUE(sf->GetNumbObject(kPoint));
  EXPECT_TRUE(GetAttribLineStr(sf, line));
  EXPECT_EQ(line, "141:12.0/9:Тверь/");
  // "Удалить атрибуты объекта"
  L().DeleteObjectAttributes();
  ASSERT_TRUE(sf->GetNumbObject(kLine));
  // The string still holds the point's attributes from the read above, so a failed read has to
  // empty it as well.
  EXPECT_FALSE(GetAttribLineStr(sf, line));  // no attribute line left
  EXPECT_EQ(line, "");
}

TEST_F(ListPageTest, PreviewOfAnAreaWithHoles) {
  Select({{kHoledArea, 1}});
  Open(1);
  Choose(1, kHoledArea);
  L().CheckMarks->SetChecked(true);
  gdi::Bitmap& img = L().Preview->ScreenImage();
  const int w = L().Preview->Width(), h = L().Preview->Height();
  // The margin keeps the background; the object reaches the 20-pixel edge.
  for (int x = 0; x < w; x += 7) {
    // The mask drops the top byte of the pixel, so only the colour is compared.
    EXPECT_EQ(img.Pixel(x, 5) & 0xFFFFFF, 0xC0C0C0u) << x;
    EXPECT_EQ(img.Pixel(x, h - 5) & 0xFFFFFF, 0xC0C0C0u) << x;
  }
  int drawn = 0;
  // Counts the pixels of column 20 that differ from the background: one is enough to show that the
  // object was scaled out to the margin.
  for (int y = 0; y < h; ++y) drawn += (img.Pixel(20, y) & 0xFFFFFF) != 0xC0C0C0u;
  EXPECT_GT(drawn, 0);
  SavePicture(img, "list_preview.png");
  gdi::Bitmap page;
  ASSERT_TRUE(w_->RenderTo(page));
  SavePicture(page, "list_page.png");
}

}  // namespace
}  // namespace seltest
