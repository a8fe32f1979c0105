// Drawing, editing and committing lines in the map window, driven by
// synthetic mouse events on the off-screen main window over a generated
// map (1 pixel per metre: screen x = Y + 20, y = 540 - X).
#include <cmath>

#include "geokern/api/raster.h"

#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/CreateList.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/edit/Shaping.h"
#include "mouse_tools_fixture.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "platform/sys/path.h"

namespace mwtest {
namespace {

class EditLinesTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    std::vector<TSfRawObject> objs;
    std::vector<TXYZ> area = Box(50, 50, 250, 450);
    for (const auto& h : {Box(100, 100, 200, 200), Box(100, 250, 200, 350)}) area.insert(area.end(), h.begin(), h.end());
    objs.push_back(Obj("31110000", '9', area, {5, 5, 5}));               // 1
    objs.push_back(Obj("21110000", '2', {{300, 50, 0}, {300, 200, 0}}));  // 2
    objs.push_back(Obj("21110000", '2', {{300, 230, 0}, {300, 400, 0}}));  // 3
    objs.push_back(Obj("31120000", '3', Box(350, 50, 450, 150)));        // 4
    OpenWithView({WriteMap("m.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    ASSERT_EQ(Project.Count, 1);
    KeepCode("21110000", 1);
  }
  void TearDown() override {
    FreeWindows();
    CreateListClassifier = nullptr;
    for (bool* f : {&CreateMode, &CreateByListMode, &HouseMode, &RectMode, &CircleMode, &RedMode, &EditHoleMode,
                    &SdvigPointMode, &IzolineMode, &UrezDEMMode, &CaptureArmed, &CaptureSourcePicked, &SmoothOnFinish,
                    &CreatingLine, &VertexCaptureOn, &InsertPointsOn, &VertexDragging, &NoCodeDialog})
      *f = false;
    EditLine->ClearAll();
    EditLine2->ClearAll();
    ReleaseInterface(CurrRaster);
    MouseToolsTest::TearDown();
  }
  // The list of objects to create as the person makes it in its editor from
  // features of the main classification, each with attribute 141 and the
  // tick "Одна точка" as given; the pick list shows it.
  void MakeCreateList(TZClassification& List, const std::vector<std::pair<std::string, bool>>& Entries) {
    TZAttribute* a = classif_->Attributes().Add("141");
    ASSERT_NE(a, nullptr);
    a->SetAnno("Высота");
    for (const auto& e : Entries) {
      TZFeature* f = classif_->Features().Add(e.first);
      ASSERT_NE(f, nullptr);
      f->SetAnno("Объект");
    }
    MakeWindow(EditObjSpisForm);
    MakeWindow(CreateObjSpisForm);
    LoadCreateList(*classif_, List, IniDir + "/ClassList.cls");
    TEditObjSpisForm& ed = *EditObjSpisForm;
    for (size_t i = 0; i < Entries.size(); ++i) {
      ASSERT_EQ(ed.ComboBoxObj->Item(int(i)), Entries[i].first + " Объект");
      ed.ComboBoxObj->SetItemIndex(int(i));
      ed.AddObjectClick();
      ed.ComboBoxAttr->SetItemIndex(0);
      ed.AddAttributeClick();
      ed.CheckBox1->SetChecked(Entries[i].second);
    }
    CreateObjSpisForm->Refill();
    ASSERT_EQ(CreateObjSpisForm->ListBox1->Count(), int(Entries.size()));
  }
  // The person chooses the entry of Id in the pick list.
  static void ChooseEntry(const std::string& Id) {
    ui::ListBox& l = *CreateObjSpisForm->ListBox1;
    for (int i = 0; i < l.Count(); ++i)
      if (l.Item(i).rfind(Id + " ", 0) == 0) l.SetItemIndex(i);
  }
  // The person closes the next object window with Result; Rec and Attr get
  // its first row's record and first attribute's code.
  void AnswerObjectWindow(int Result, std::string* Rec = nullptr, std::string* Attr = nullptr) {
    answers_.AnswerModal(Result, [Rec, Attr](ui::Form& f) {
      auto& w = static_cast<TSFInfoFormNew&>(f);
      EXPECT_EQ(w.ListObjects->Count(), 1);
      if (Rec != nullptr && w.ListObjects->Count() > 0) *Rec = w.ListObjects->CellText(0, 1);
      if (Attr != nullptr && w.ListAttrs->Count() > 0) *Attr = w.ListAttrs->Item(0)->SubItem(0);
    });
  }
  size_t ObjectWindows() const { return Asked("modal", "Информация по объектам"); }
  // Screen point of a plane point (X northing, Y easting).
  static int SX(double Y) { return int(Y) + 20; }
  static int SY(double X) { return 540 - int(X); }
  void At(double X, double Y, ui::MouseButton b = ui::MouseButton::Left, ui::Shift s = 0) { Click(SX(Y), SY(X), b, s); }
  void MoveTo(double X, double Y) { Move(SX(Y), SY(X)); }
  int Records() {
    int n = 0;
    while (Exists(n + 1)) ++n;
    return n;
  }
  std::string Attr(int Rec, const char* Name) {
    char buf[256];
    int32_t cnt = 0;
    EXPECT_TRUE(Map()->GetNumbObject(Rec));
    if (!Map()->GetHaracterByName(buf, Name, cnt)) return "<none>";
    return std::string(buf, cnt);
  }
};

TEST_F(EditLinesTest, AltRightKeepsOnePointAndDropsTheLast) {
  CreateMode = true;
  At(10, 10);
  At(10, 10, ui::MouseButton::Right, ui::ssAlt);
  EXPECT_EQ(EditLine->CountPoints(), 1);
  EXPECT_TRUE(CreatingLine);
  At(20, 10);
  At(30, 40);
  At(30, 40, ui::MouseButton::Right, ui::ssAlt | ui::ssDouble);
  EXPECT_EQ(EditLine->CountPoints(), 2);
  EXPECT_EQ(Records(), 4);
  // A plain right click commits the two points as a line.
  At(30, 40, ui::MouseButton::Right);
  EXPECT_FALSE(CreatingLine);
  ASSERT_EQ(Records(), 5);
  EXPECT_EQ(Points(5).size(), 2u);
  EXPECT_EQ(Map()->GetLoc(), 2);
  EXPECT_EQ(Project.ActiveObject, 5);
  ASSERT_EQ(MapUnDo->fCnt, 1);
  EXPECT_EQ(MapUnDo->fUnDo[1].Func, kUnDoCreated);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  // Undo takes the new object away.
  EXPECT_TRUE(MapUnDo->UnDoFunc(1));
  EXPECT_FALSE(Exists(5));
}

TEST_F(EditLinesTest, AreaNeedsThreePointsAndIsClosed) {
  CreateMode = true;
  KeepCode("31110000", 2);
  At(10, 10);
  At(10, 40);
  At(10, 40, ui::MouseButton::Right);
  EXPECT_EQ(Records(), 4);  // refused: an area of two points
  EditLine->Clear();
  At(10, 10);
  At(10, 40);
  At(40, 40);
  At(40, 40, ui::MouseButton::Right);
  ASSERT_EQ(Records(), 5);
  const auto p = Points(5);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[3].X, p[0].X);
  EXPECT_EQ(p[3].Y, p[0].Y);
  EXPECT_EQ(Map()->GetLoc(), 3);
}

TEST_F(EditLinesTest, CancelledCodeDialogWritesNothing) {
  CreateMode = true;
  NoCodeDialog = false;
  answers_.AnswerModal(ui::mrCancel);
  At(10, 10);
  At(20, 10);
  At(20, 10, ui::MouseButton::Right);
  EXPECT_EQ(Asked("modal", "Код объекта и лок."), 1u);
  EXPECT_EQ(Records(), 4);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  // The tick: the next object takes the dialog's fields without it.
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) {
    auto& c = static_cast<TCodeForm&>(f);
    c.Edit1->SetText("22220000");
    c.CheckBox3->SetChecked(true);
  });
  At(10, 10);
  At(20, 10);
  At(20, 10, ui::MouseButton::Right);
  EXPECT_TRUE(NoCodeDialog);
  At(10, 60);
  At(20, 60);
  At(20, 60, ui::MouseButton::Right);
  EXPECT_EQ(Asked("modal", "Код объекта и лок."), 2u);
  ASSERT_EQ(Records(), 6);
  EXPECT_EQ(std::string(Map()->GetCharCode()), "22220000");
}

TEST_F(EditLinesTest, HouseThirdClickWritesAClosedRectangle) {
  CreateMode = HouseMode = RectMode = true;
  KeepCode("31110000", 2);
  At(10, 10);
  At(10, 110);
  At(60, 112);  // squared onto the right angle as it is placed
  EXPECT_FALSE(CreatingLine);
  ASSERT_EQ(Records(), 5);
  const auto p = Points(5);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[4].X, p[0].X);
  EXPECT_EQ(p[4].Y, p[0].Y);
  // Right angles: the sides are perpendicular.
  const double dot = (p[1].X - p[0].X) * (p[2].X - p[1].X) + (p[1].Y - p[0].Y) * (p[2].Y - p[1].Y);
  EXPECT_NEAR(dot, 0, 1e-6);
}

// The list of objects to create gives the code and localisation; an entry
// with attributes is shown in the object window, whose Cancel keeps it.
TEST_F(EditLinesTest, ByListEntries) {
  CreateMode = CreateByListMode = true;
  MakeWindow(SFInfoFormNew);
  TZClassification list;
  MakeCreateList(list, {{"111100001", true},
                        {"21110000x", false},
                        {"211100005", false},
                        {"211100000", false},
                        {"211100002", false}});
  ChooseEntry("111100001");
  std::string rec, attr;
  AnswerObjectWindow(ui::mrOk, &rec, &attr);
  At(10, 10);  // one-point entry: written at the first click
  EXPECT_FALSE(CreatingLine);
  ASSERT_EQ(Records(), 5);
  EXPECT_EQ(std::string(Map()->GetCharCode()), "11110000");
  EXPECT_EQ(Map()->GetLoc(), 1);
  EXPECT_EQ(Attr(5, "141"), "0");
  EXPECT_EQ(ObjectWindows(), 1u);
  EXPECT_EQ(rec, "5");
  EXPECT_EQ(attr, "141");
  for (const char* bad : {"21110000x", "211100005", "211100000"}) {
    SCOPED_TRACE(bad);
    ChooseEntry(bad);
    EditLine->Clear();
    At(10, 10);
    At(20, 20);
    At(20, 20, ui::MouseButton::Right);
    EXPECT_EQ(Records(), 5);
  }
  EXPECT_EQ(ObjectWindows(), 1u);
  // Cancel of the information window keeps a by-list object.
  ChooseEntry("211100002");
  AnswerObjectWindow(ui::mrCancel);
  EditLine->Clear();
  At(10, 10);
  At(20, 20);
  At(20, 20, ui::MouseButton::Right);
  EXPECT_EQ(Records(), 6);
  EXPECT_EQ(ObjectWindows(), 2u);
  EXPECT_EQ(std::string(Map()->GetCharCode()), "21110000");
  EXPECT_EQ(answers_.Pending(), 0u);
}

TEST_F(EditLinesTest, CancelledIsolineLeavesNoObjectAndNoUndo) {
  CreateMode = IzolineMode = true;
  MakeWindow(SFInfoFormNew);
  const std::string before = SetBytes(Project.ElProject[1].FileName);
  const auto work = [] { return dynamic_cast<TSFFile*>(Project.ElProject[1].SFFile)->WorkingFileName(); };
  const std::string copies = SetBytes(work());
  AnswerObjectWindow(ui::mrCancel);
  At(10, 10);
  At(20, 20);
  At(20, 20, ui::MouseButton::Right);
  EXPECT_EQ(ObjectWindows(), 1u);
  EXPECT_EQ(Records(), 4);
  EXPECT_EQ(MapUnDo->fCnt, 0);
  // Turned down, the object leaves nothing in the map, not even a deleted
  // record: its files are as they were.
  EXPECT_EQ(SetBytes(work()), copies);
  EXPECT_EQ(SetBytes(Project.ElProject[1].FileName), before);
  std::string rec;
  AnswerObjectWindow(ui::mrOk, &rec);
  At(10, 10);
  At(20, 20);
  At(20, 20, ui::MouseButton::Right);
  EXPECT_EQ(rec, "5");
  ASSERT_TRUE(Exists(5));
  EXPECT_EQ(std::string(Map()->GetCharCode()), IsolineCode);
  EXPECT_EQ(Attr(5, IsolineAttr.c_str()), "0");
  EXPECT_EQ(MapUnDo->fCnt, 1);
}

TEST_F(EditLinesTest, SmoothingSkipsThreePointsAndSmoothsFour) {
  SmoothOnFinish = true;
  CreateMode = true;
  for (int n : {3, 4}) {
    for (int i = 0; i < n; ++i) At(10 + 30 * (i % 2), 10 + 30 * i);
    At(10, 10, ui::MouseButton::Right);
  }
  const auto p3 = Points(5), p4 = Points(6);
  ASSERT_EQ(p3.size(), 3u);
  EXPECT_EQ(p3[1].X, 40);  // as clicked
  EXPECT_EQ(p3[1].Y, 40);
  bool moved = p4.size() != 4;
  for (size_t i = 0; i < p4.size() && !moved; ++i)
    moved = p4[i].X != 10 + 30 * (i % 2) || p4[i].Y != 10 + 30.0 * i;
  EXPECT_TRUE(moved);
}

// A 100 x 50 DEM over easting 0..1000, northing 0..500 (cells of 10 m),
// every cell Fill, made the current raster.
void MakeDem(const std::string& P, std::vector<int16_t>& Cells) {
  ASSERT_TRUE(CreateRaster(P.c_str(), 100, 50, 32, 32, 2, 0));
  IRaster* r = OpenRaster(P.c_str(), 1, 0);
  ASSERT_NE(r, nullptr);
  r->AddRef();
  EXPECT_TRUE(r->SetPixelBlock(0, 0, 100, 50, Cells.data()));
  r->Release();
  const BOUND b{0, 0, 1000, 500};
  ASSERT_TRUE(WriteRasterBound((P.substr(0, P.size() - 7) + ".corners").c_str(), 100, 50, &b));
  ReleaseInterface(CurrRaster);
  // As the raster window opens a ".raster": its easting-first ".corners"
  // read into (northing, easting).
  CurrRaster = OpenTransformedRaster(P.c_str(), true, true);
  ASSERT_NE(CurrRaster, nullptr);
  CurrRaster->AddRef();
}

TEST_F(EditLinesTest, WaterEdgeFromDem) {
  Project.ActiveMap = 1;
  const auto line = [] {
    EditLine->Clear();
    ASSERT_TRUE(EditLine->AddEmptySubObj());
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({10, 10}));
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({205, 305}));
  };
  std::vector<int16_t> cells(100 * 50, 9999);
  MakeDem(Path("d1.raster"), cells);
  // The cell under the vertex (205 north, 305 east).
  const base::VERTEX src{205, 305};
  base::VERTEX cr{0, 0};
  ASSERT_TRUE(CurrRaster->XY2ColRow(&cr, &src, 1));
  const int c = int(std::nearbyint(cr.x)), r = int(std::nearbyint(cr.y));
  ASSERT_TRUE(c >= 6 && c < 94 && r >= 6 && r < 44);
  line();
  EXPECT_FALSE(SetWaterEdgeFromDem(*EditLine, 2, CurrRaster, WaterEdgeCode, WaterEdgeAttr));  // only 9999
  EXPECT_EQ(Records(), 4);
  // The lowest of the 11 x 11 window counts; a lower cell just outside it
  // does not, the sea counts as 0.
  cells[size_t((r + 5) * 100 + c - 5)] = 37;
  cells[size_t(r * 100 + c)] = 120;
  cells[size_t((r - 6) * 100 + c)] = 3;
  MakeDem(Path("d2.raster"), cells);
  line();
  ASSERT_TRUE(SetWaterEdgeFromDem(*EditLine, 2, CurrRaster, WaterEdgeCode, WaterEdgeAttr));
  ASSERT_EQ(Records(), 5);
  EXPECT_EQ(Attr(5, WaterEdgeAttr.c_str()), "37");
  EXPECT_EQ(Points(5)[0].X, 205);
  EXPECT_EQ(Points(5)[0].Y, 305);
  EXPECT_EQ(MapUnDo->fUnDo[1].Func, kUnDoCreated);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  cells[size_t((r + 1) * 100 + c + 1)] = 9998;
  MakeDem(Path("d3.raster"), cells);
  // By the mouse: pick the area, hover its vertex, click with the tool.
  RedMode = UrezDEMMode = true;
  At(150, 400);  // inside the area, off its holes
  ASSERT_TRUE(VertexCaptureOn);
  ASSERT_EQ(Project.ActiveObject, 1);
  MoveTo(200, 350);  // a corner of its second hole
  int32_t v = 0;
  ASSERT_TRUE(EditLine->GetActiveVertex(v));
  const TPointDouble vp = EditLine->GetMetricVal(v);
  At(200, 350);
  UrezDEMMode = false;
  ASSERT_EQ(Records(), 6);
  EXPECT_EQ(Points(6)[0].X, vp.X);
  EXPECT_EQ(Points(6)[0].Y, vp.Y);
  EXPECT_EQ(Attr(6, WaterEdgeAttr.c_str()), "0");  // the sea cell is in its window
  EXPECT_EQ(EditLine->CountPoints(), 0);
  ReleaseInterface(CurrRaster);
}

TEST_F(EditLinesTest, InsertingAtTheLastPointExtendsTheLine) {
  RedMode = true;
  At(300, 120);  // pick line 2
  ASSERT_TRUE(VertexCaptureOn);
  EXPECT_EQ(MapUnDo->fUnDo[1].Func, kUnDoChanged);
  MoveTo(300, 198);  // the last vertex becomes active
  At(300, 198);      // start inserting
  EXPECT_TRUE(InsertPointsOn);
  At(320, 215);
  At(320, 215, ui::MouseButton::Right);
  EXPECT_FALSE(VertexCaptureOn);
  const auto p = Points(2);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[2].X, 320);
  EXPECT_EQ(p[2].Y, 215);
  EXPECT_TRUE(MapUnDo->UnDoFunc(1));
  EXPECT_EQ(Points(2).size(), 2u);
}

TEST_F(EditLinesTest, InsertionSideRuleInTheMiddle) {
  RedMode = true;
  At(300, 120);
  MoveTo(300, 52);  // vertex 1 active
  At(300, 52);
  // A click nearer to vertex 2 goes between 1 and 2, next to 2.
  At(310, 190);
  At(310, 190, ui::MouseButton::Right);
  const auto p = Points(2);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[1].X, 310);
  EXPECT_EQ(p[2].Y, 200);
}

TEST_F(EditLinesTest, DraggingTheFirstPointMovesTheClosingPoint) {
  RedMode = SdvigPointMode = true;
  At(400, 100);  // pick area 4
  ASSERT_TRUE(VertexCaptureOn);
  MoveTo(350, 50);
  Down(SX(50), SY(350));
  EXPECT_TRUE(VertexDragging);
  Up(SX(40), SY(340));
  EXPECT_FALSE(VertexDragging);
  At(420, 100, ui::MouseButton::Right);  // changed: written back
  const auto p = Points(4);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0].X, 340);
  EXPECT_EQ(p[0].Y, 40);
  EXPECT_EQ(p[4].X, 340);
  EXPECT_EQ(p[4].Y, 40);
}

TEST_F(EditLinesTest, UnchangedObjectAbandonedByRightClick) {
  RedMode = true;
  At(300, 120);
  ASSERT_TRUE(VertexCaptureOn);
  MoveTo(300, 60);
  At(300, 60, ui::MouseButton::Right);
  EXPECT_FALSE(VertexCaptureOn);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_FALSE(Tool("ToolButtonCut")->Enabled());
  const auto p = Points(2);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1].Y, 200);
}

// A line committed, an edited object written back or given up: the line
// tracer forgets where it stood, so that the next line is traced afresh; a
// point added on the way keeps the trace.
TEST_F(EditLinesTest, CommittedOrAbandonedLinesResetTheTracer) {
  CreateMode = true;
  At(10, 10);
  MarkTrace();
  At(20, 10);
  EXPECT_EQ(TraceVisited(), 1);
  At(20, 10, ui::MouseButton::Right);
  ASSERT_EQ(Records(), 5);
  EXPECT_EQ(TraceVisited(), 0);
  EXPECT_TRUE(TraceChain->IsNewTrace());
  CreateMode = false;
  // Picked and given up unchanged.
  RedMode = true;
  At(300, 120);
  ASSERT_TRUE(VertexCaptureOn);
  MarkTrace();
  At(300, 60, ui::MouseButton::Right);
  EXPECT_FALSE(VertexCaptureOn);
  EXPECT_EQ(TraceVisited(), 0);
  // Picked, extended and written back.
  At(300, 120);
  MoveTo(300, 198);
  At(300, 198);
  At(320, 215);
  MarkTrace();
  At(320, 215, ui::MouseButton::Right);
  EXPECT_EQ(Points(2).size(), 3u);
  EXPECT_EQ(TraceVisited(), 0);
}

TEST_F(EditLinesTest, EditedHoleBecomesTheLastPart) {
  EditHoleMode = true;
  At(150, 150);  // inside the first hole
  ASSERT_TRUE(VertexCaptureOn);
  EXPECT_EQ(Project.ActiveHole, 2);
  MoveTo(100, 100);
  At(100, 100);
  At(120, 90);
  At(120, 90, ui::MouseButton::Right);
  std::vector<int> parts;
  const auto p = Points(1, &parts);
  ASSERT_EQ(parts, (std::vector<int>{5, 5, 6}));
  EXPECT_EQ(p[10].Y, 100);  // the untouched hole moved up
  EXPECT_EQ(p[5].Y, 250);
}

TEST_F(EditLinesTest, CancelledCaptureRestoresTheActiveObject) {
  RedMode = true;
  At(300, 120);
  ASSERT_EQ(Project.ActiveObject, 2);
  CaptureArmed = true;
  At(300, 300);  // the source: line 3
  EXPECT_TRUE(CaptureSourcePicked);
  EXPECT_EQ(Project.ActiveObject, 3);
  At(300, 300, ui::MouseButton::Right);
  EXPECT_FALSE(CaptureArmed);
  EXPECT_FALSE(CaptureSourcePicked);
  EXPECT_EQ(Project.ActiveObject, 2);
  EXPECT_EQ(EditLine2->CountPoints(), 0);
}

TEST_F(EditLinesTest, CaptureInsertsARunForwardsOrReversed) {
  RedMode = true;
  At(300, 120);
  MoveTo(300, 198);  // vertex 2 of line 2
  At(300, 198);      // inserting after it
  CaptureArmed = true;
  At(300, 300);
  MoveTo(300, 398);  // the end of line 3 follows the cursor
  At(300, 398);
  EXPECT_EQ(Project.ActiveObject, 2);
  ASSERT_EQ(EditLine->CountPoints(), 3);
  EXPECT_NEAR(EditLine->GetMetricVal(3).Y, 400, 1e-9);
}

TEST_F(EditLinesTest, ShapingTable) {
  // Circle of 7 degrees: 51 points and the closing one.
  TPolyMetric c;
  const TPointDouble tri[3] = {{0, 10}, {10, 0}, {0, -10}};
  const int32_t three = 3;
  ASSERT_TRUE(c.SetMetric(tri, &three, 1));
  ASSERT_TRUE(MakeCircleBy3Points(c, true, 7));
  EXPECT_EQ(c.CountPoints(), 52);
  EXPECT_NEAR(c.GetMetricVal(1).Y, 10, 1e-9);  // on the Y side of the centre
  // Collinear points: no circle, line unchanged.
  const TPointDouble col[3] = {{0, 0}, {1, 1}, {2, 2}};
  ASSERT_TRUE(c.SetMetric(col, &three, 1));
  EXPECT_FALSE(MakeCircleBy3Points(c, true, 10));
  EXPECT_EQ(c.CountPoints(), 3);
  // The longer side first.
  const TPointDouble r3[3] = {{0, 0}, {10, 0}, {10, 30}};
  ASSERT_TRUE(c.SetMetric(r3, &three, 1));
  ASSERT_TRUE(MakeRectangleBy3Points(c, true));
  ASSERT_EQ(c.CountPoints(), 5);
  EXPECT_EQ(c.GetMetricVal(1).Y, 30);
  EXPECT_NEAR(std::hypot(c.GetMetricVal(2).X - c.GetMetricVal(1).X, c.GetMetricVal(2).Y - c.GetMetricVal(1).Y), 30,
              1e-9);
  // On a degree map the rectangle is right-angled in metres.
  const TPointDouble deg[3] = {{55.0, 37.0}, {55.001, 37.002}, {55.0015, 37.0012}};
  ASSERT_TRUE(c.SetMetric(deg, &three, 1));
  ASSERT_TRUE(MakeRectangleBy3Points(c, false));
  TPointDouble m[4];
  const double rad = 3.14159265358979323846 / 180;
  for (int i = 0; i < 4; ++i)
    TransBL_XY_TMZone(7, ParEllKrasovsky, true, c.GetMetricVal(i + 1).X * rad, c.GetMetricVal(i + 1).Y * rad, m[i].X,
                      m[i].Y);
  for (int i = 0; i < 4; ++i) {
    const TPointDouble a = m[i], b = m[(i + 1) % 4], d = m[(i + 2) % 4];
    const double dot = (b.X - a.X) * (d.X - b.X) + (b.Y - a.Y) * (d.Y - b.Y);
    EXPECT_NEAR(dot / (std::hypot(b.X - a.X, b.Y - a.Y) * std::hypot(d.X - b.X, d.Y - b.Y)), 0, 1e-6);
  }
}

// Hovering draws the edited line from a kept layer: the overlay must be
// exactly what drawing everything again gives, and a changed picture
// under the line or a changed line must never show the old layer.
TEST_F(EditLinesTest, HoverOverlayMatchesAFullDrawing) {
  const auto reference = [] {
    gdi::Bitmap b(*OverlayBitmap);
    EXPECT_TRUE(b.canvas().BitBlt(0, 0, ViewWidth, ViewHeight, BackBuffer->canvas(), BufOffsetX, BufOffsetY, gdi::SRCCOPY));
    EXPECT_TRUE(EditLine->DrawLine(b.canvas(), EditLineColor, EditLineWidth, Project.KoefGaussScr));
    if (EditLineKind == 1) {
      EXPECT_TRUE(EditLine->DrawAllVertexes(b.canvas(), Project.KoefGaussScr));
    }
    EXPECT_TRUE(EditLine->DrawAllActiveVertexes(b.canvas(), Project.KoefGaussScr));
    return b;
  };
  const auto same = [](const gdi::Bitmap& A, const gdi::Bitmap& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
    for (int y = 0; y < A.Height(); ++y)
      for (int x = 0; x < A.Width(); ++x)
        if (A.Pixel(x, y) != B.Pixel(x, y)) return false;
    return true;
  };
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    EditLineKind = kind;
    RedMode = true;
    At(400, 100);  // area 4
    ASSERT_TRUE(VertexCaptureOn);
    for (const TPointDouble& p : {TPointDouble{350, 50}, {450, 150}, {350, 150}, {450, 50}}) {
      MoveTo(p.X, p.Y);
      EXPECT_TRUE(same(*OverlayBitmap, reference()));
    }
    // The picture under the line changes: a mark drawn into the back buffer.
    for (int y = 10; y < 30; ++y)
      for (int x = 10; x < 30; ++x) BackBuffer->SetPixel(BufOffsetX + x, BufOffsetY + y, gdi::RGB(0, 0, 255));
    MoveTo(350, 50);
    EXPECT_EQ(OverlayBitmap->Pixel(20, 20), gdi::RGB(0, 0, 255));
    EXPECT_TRUE(same(*OverlayBitmap, reference()));
    // The line changes: a vertex moved.
    EditLine->SetMetricVal(2, {470, 150});
    MoveTo(450, 50);
    EXPECT_TRUE(same(*OverlayBitmap, reference()));
    At(400, 100, ui::MouseButton::Right);
    CancelEdit();
    RedrawMap();
  }
  EditLineKind = 1;
}

TEST_F(EditLinesTest, PicturesOfCreatingAndEditing) {
  const auto shot = [&](const char* Name) {
    gdi::Bitmap b(Surface().Canvas().bitmap());
    EXPECT_TRUE(b.SaveToPngFile(sys::TempDir() + "/" + Name));
    return b;
  };
  // Look 0: XOR segments, and the rubber segment to the cursor.
  CreateMode = true;
  CreateLineKind = 0;
  At(400, 100);
  At(450, 200);
  Move(SX(300), SY(380));
  const gdi::Bitmap xorLine = shot("h37_create_xor.png");
  // The rubber band ends at the cursor: its pixel differs from the grey back.
  EXPECT_NE(xorLine.Pixel(SX(300) - 1, SY(380) - 1), gdi::Color(0xC0C0C0));
  At(300, 380, ui::MouseButton::Right, ui::ssAlt);
  // Look 2: magenta with marks.
  CreateLineKind = 2;
  CreateLineColor = gdi::RGB(255, 0, 255);
  At(380, 300);
  const gdi::Bitmap marked = shot("h37_create_marks.png");
  int magenta = 0;
  for (int y = 0; y < marked.Height(); ++y)
    for (int x = 0; x < marked.Width(); ++x) magenta += marked.Pixel(x, y) == gdi::RGB(255, 0, 255);
  EXPECT_GT(magenta, 50);
  CreateLineKind = 0;
  EditLine->Clear();
  CreatingLine = CreateMode = false;
  RedrawMap();
  // An object being edited: yellow, the vertex under the cursor marked.
  RedMode = true;
  At(400, 100);  // area 4
  MoveTo(350, 150);
  const gdi::Bitmap edit = shot("h37_edit_object.png");
  int yellow = 0;
  for (int y = 0; y < edit.Height(); ++y)
    for (int x = 0; x < edit.Width(); ++x) yellow += edit.Pixel(x, y) == gdi::RGB(255, 255, 0);
  EXPECT_GT(yellow, 100);
  // The code dialog.
  gdi::Bitmap code;
  ASSERT_TRUE(code.SetSize(CodeForm->Width(), CodeForm->Height()));
  ASSERT_TRUE(CodeForm->RenderTo(code));
  ASSERT_TRUE(code.SaveToPngFile(sys::TempDir() + "/h37_code_form.png"));
}

}  // namespace
}  // namespace mwtest
