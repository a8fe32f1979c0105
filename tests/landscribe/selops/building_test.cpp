// The building processing page: presets and their percentages, floors from
// seeded draws, foot heights from a height raster, simplification of
// outlines with the trial objects; one table of the page's cases.
#include <gtest/gtest.h>

#include <cmath>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/RasterPlace.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/selops/building/BuildingOps.h"
#include "landscribe/selops/building/BuildingPage.h"
#include "platform/sys/file.h"
#include "window_fixture.h"
#include "command_guard.h"

namespace seltest {
namespace {

struct Entry {
  int32_t Floors, Percent, Running;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> Entries(const T3IntCont& c) {
  std::vector<Entry> v;
  for (int32_t i = 1; i <= c.Count(); ++i) v.push_back({c.GetVal(i).Int1, c.GetVal(i).Int2, c.GetVal(i).Int3});
  return v;
}

class BuildingTest : public MapOpsTest {
 protected:
  void SetUp() override {
    MapOpsTest::SetUp();
    SetSelectionView(&view_);
  }
  void TearDown() override {
    ReleaseInterface(CurrRaster);
    BuildingRandomSeed().reset();
    SetSelectionView(nullptr);
    MapOpsTest::TearDown();
  }
  TPresets_H& Load(const std::string& text) {
    EXPECT_TRUE(sys::WriteWholeFile(Path("p.txt"), text));
    EXPECT_TRUE(presets_.LoadFromFile(Path("p.txt")));
    EXPECT_TRUE(presets_.CaclPercent());
    return presets_;
  }
  std::string Attr(int32_t Map, int32_t Rec, const char* Name) {
    ISFFile* sf = Project.ElProject[Map].SFFile;
    std::string v;
    if (!sf->GetNumbObject(Rec) || !GetAttrValueByName(sf, Name, v)) return "-";
    return v;
  }
  std::vector<TReadObj> Objects(int32_t Map) {
    std::vector<TReadObj> out;
    ISFFile* sf = Project.ElProject[Map].SFFile;
    TPolyMetric m;
    if (!sf->Reset()) return out;
    while (sf->GetNextObject()) {
      TReadObj o;
      o.Code = sf->GetCharCode();
      o.Loc = sf->GetLoc();
      if (GetObjMetric(sf, m))
        for (int i = 1; i <= m.CountPoints(); ++i) o.Points.push_back({m.GetMetricVal(i).X, m.GetMetricVal(i).Y, 0});
      out.push_back(o);
    }
    return out;
  }
  TPresets_H presets_;
  TStubView view_;
};

TEST_F(BuildingTest, PresetsFileAndPercentages) {
  TPresets_H& p = Load(
      " 7 1\n"                      // before the first name: ignored
      "Малоэтажка\n"
      "* a comment may stand anywhere\n"
      " 5 1\n\t9:1\n |12,2| extra\n"
      " x 3\n 4\n"                  // not two whole numbers: skipped
      "\n"
      "Три\n 1 1\n 2 1\n 3 1\n"
      "Семь\n 1 1\n 2 1\n 3 1\n 4 1\n 5 1\n 6 1\n 7 1\n"
      "Ноль\n 1 0\n 2 0\n"
      "Пусто\n");
  ASSERT_EQ(p.Count(), 5);
  EXPECT_EQ(p.fStrCont.GetVal(1), "Малоэтажка");
  EXPECT_EQ(p.fStrCont.GetVal(5), "Пусто");
  struct Case {
    int32_t Preset;
    std::vector<Entry> Want;
    std::vector<std::pair<int32_t, int32_t>> Draws;  // draw -> entry
  } cases[] = {
      {1, {{5, 25, 25}, {9, 25, 50}, {12, 50, 100}}, {{30, 2}, {0, 1}, {25, 1}, {26, 2}, {99, 3}}},
      {2, {{1, 33, 33}, {2, 33, 66}, {3, 33, 99}}, {{99, 3}, {0, 1}, {66, 2}, {67, 3}}},
      // rounded shares end at 98: a higher draw takes the last entry
      {3, {{1, 14, 14}, {2, 14, 28}, {3, 14, 42}, {4, 14, 56}, {5, 14, 70}, {6, 14, 84}, {7, 14, 98}},
       {{99, 7}, {98, 7}, {0, 1}}},
      // weights summing to 0 give no shares and draw nothing
      {4, {{1, 0, 0}, {2, 0, 0}}, {{0, 0}, {99, 0}}},
      {5, {}, {{50, 0}}},
  };
  for (const Case& c : cases) {
    const T3IntCont& e = *p.fArr3IntCont.GetVal(c.Preset);
    EXPECT_EQ(Entries(e), c.Want) << c.Preset;
    for (auto [draw, entry] : c.Draws) EXPECT_EQ(PickPresetEntry(e, draw), entry) << c.Preset << " draw " << draw;
  }
  for (int32_t pr : {1, 2, 3})
    for (int32_t r = 0; r <= 99; ++r) EXPECT_GT(PickPresetEntry(*p.fArr3IntCont.GetVal(pr), r), 0) << pr << " " << r;
  // Refusals keep what was loaded.
  EXPECT_FALSE(p.LoadFromFile(""));
  EXPECT_FALSE(p.LoadFromFile(Path("missing.txt")));
  EXPECT_EQ(p.Count(), 5);
  TPresets_H none;
  EXPECT_FALSE(none.CaclPercent());
}

// Weights of both signs whose shares lie beyond a whole number's range: the
// shares stop at its ends, the preset still loads, and no draw picks an
// entry past them.
TEST_F(BuildingTest, SharesOfWeightsOfBothSignsStayWholeNumbers) {
  TPresets_H& p = Load("Huge\n 1 2147483647\n 2 -2147483646\nSmall\n 1 1\n 2 -2\n");
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(Entries(*p.fArr3IntCont.GetVal(1)),
            (std::vector<Entry>{{1, INT32_MAX, INT32_MAX}, {2, INT32_MIN, -1}}));
  EXPECT_EQ(Entries(*p.fArr3IntCont.GetVal(2)), (std::vector<Entry>{{1, -100, -100}, {2, 200, 100}}));
  for (int32_t r = 0; r <= 99; ++r) {
    EXPECT_EQ(PickPresetEntry(*p.fArr3IntCont.GetVal(1), r), 0) << r;
    EXPECT_EQ(PickPresetEntry(*p.fArr3IntCont.GetVal(2), r), 2) << r;
  }
}

TEST_F(BuildingTest, FloorsFromSeededDraws) {
  TPresets_H& p = Load("A\n 5 1\n 9 1\n 12 2\nZero\n 3 0\n");
  MakeMap("h.sf", {MakeObj("44000000", '3', Square(0, 0, 10)), MakeObj("44000000", '3', Square(20, 0, 10)),
                   MakeObj("44000000", '3', Square(40, 0, 10)), MakeObj("44000000", '3', Square(60, 0, 10))});
  ASSERT_EQ(OpenInProject("h.sf"), 1);
  for (int r : {1, 2, 4}) EXPECT_TRUE(AppendToSelection(r, 1));
  BuildingRandomSeed() = 12345;
  EXPECT_EQ(testguard::AsCommand([&] { return DiversifyHouses(*p.fArr3IntCont.GetVal(1), true, 3, 5); }), 3);
  EXPECT_EQ(view_.Status, "Атрибут изменен у 3 объектов");
  std::vector<std::string> first;
  for (int r : {1, 2, 4}) {
    const std::string f = Attr(1, r, "399"), h = Attr(1, r, "400");
    EXPECT_TRUE(f == "3" || f == "4" || f == "5") << f;
    EXPECT_TRUE(h == "5" || h == "9" || h == "12") << h;
    first.push_back(f + "/" + h);
  }
  EXPECT_EQ(Attr(1, 3, "400"), "-");
  // The same seed draws the same; unticked floors leave "399" alone.
  EXPECT_EQ(testguard::AsCommand([&] { return DiversifyHouses(*p.fArr3IntCont.GetVal(1), true, 3, 5); }), 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Attr(1, std::vector<int>{1, 2, 4}[size_t(k)], "399") + "/" +
                                            Attr(1, std::vector<int>{1, 2, 4}[size_t(k)], "400"),
                                        first[size_t(k)]);
  // A preset without weight gives no floor count and the run still ends.
  EXPECT_EQ(testguard::AsCommand([&] { return DiversifyHouses(*p.fArr3IntCont.GetVal(2), false, 3, 5); }), 0);
  EXPECT_EQ(view_.Status, "Атрибут изменен у 0 объектов");
}

// A 100 x 50 height raster over easting 0..1000, northing 0..500: columns
// below 50 hold 100, the others 101.
void MakeDem(const std::string& P, int32_t CellSize = 2) {
  ASSERT_TRUE(CreateRaster(P.c_str(), 100, 50, 32, 32, CellSize, 0));
  IRaster* r = OpenRaster(P.c_str(), 1, 0);
  ASSERT_NE(r, nullptr);
  r->AddRef();
  if (CellSize == 2) {
    std::vector<int16_t> cells(100 * 50);
    for (int i = 0; i < 100 * 50; ++i) cells[size_t(i)] = i % 100 < 50 ? 100 : 101;
    EXPECT_TRUE(r->SetPixelBlock(0, 0, 100, 50, cells.data()));
  }
  r->Release();
  const BOUND b{0, 0, 1000, 500};
  ASSERT_TRUE(WriteRasterBound((P.substr(0, P.size() - 7) + ".corners").c_str(), 100, 50, &b));
  ReleaseInterface(CurrRaster);
  // Opened as the raster window opens the current raster: in the maps'
  // order, X the northing.
  CurrRaster = OpenRasterInMapOrder(P, true);
  ASSERT_NE(CurrRaster, nullptr);
  CurrRaster->AddRef();
}

// The map position (X northing, Y easting) of cell (C, R).
TXYZ Cell(double C, double R) {
  TPointDouble xy{};
  EXPECT_TRUE(RasterPosToMap(CurrRaster, C, R, xy));
  return {xy.X, xy.Y, 0};
}

TEST_F(BuildingTest, FootHeights) {
  MakeMap("f.sf", {});
  ASSERT_EQ(OpenInProject("f.sf"), 1);
  {
    ui::ScriptedInteraction si;
    EXPECT_EQ(testguard::AsCommand([&] { return CalcHouseFootHeights(false); }), -1);  // no raster
    MakeDem(Path("one.raster"), 1);
    EXPECT_EQ(testguard::AsCommand([&] { return CalcHouseFootHeights(false); }), -1);  // not heights
    ASSERT_EQ(si.Questions().size(), 2u);
    EXPECT_EQ(si.Questions()[1].text, kNoDemRasterText);
  }
  MakeDem(Path("dem.raster"));
  ISFFile* sf = Project.ElProject[1].SFFile;
  sf->Close();
  Project.Count = 0;
  MakeMap("f.sf", {MakeObj("44000000", '2', {Cell(49, 10), Cell(50, 10)}, "142:7/"),      // 100, 101
                   MakeObj("44000000", '1', {Cell(0, 10)}, "142:7/"),                     // column 0: outside
                   MakeObj("44000000", '2', {Cell(20, 49), Cell(99, 20)}, "142:7/"),      // both outside
                   MakeObj("44000000", '2', {Cell(10, 10), Cell(0, 0), Cell(80, 30)}),    // 100, 101
                   MakeObj("44000000", '1', {Cell(20, 20)}, "142:7/")});                  // not selected
  ASSERT_EQ(OpenInProject("f.sf"), 1);
  for (int r : {1, 2, 3, 4}) EXPECT_TRUE(AppendToSelection(r, 1));
  EXPECT_EQ(testguard::AsCommand([&] { return CalcHouseFootHeights(true); }), 4);
  EXPECT_EQ(view_.Status, " Рассчитано подножье у 4 объектов");
  const std::pair<int, const char*> want[] = {{1, "99.5"}, {2, "7"}, {3, "7"}, {4, "99.5"}, {5, "7"}};
  for (auto [rec, v] : want) EXPECT_EQ(Attr(1, rec, "142"), v) << rec;
  EXPECT_EQ(testguard::AsCommand([&] { return CalcHouseFootHeights(false); }), 5);
  EXPECT_EQ(Attr(1, 5, "142"), "99");
}

// A rectangle 20 x 10 with a few extra points a little off its edges.
std::vector<TXYZ> NearlyRectangular(double x0) {
  return {{x0, 0, 0},     {x0, 5, 0.0},     {x0 + 0.1, 10, 0}, {x0, 20, 0}, {x0 + 5, 20.1, 0},
          {x0 + 10, 20, 0}, {x0 + 10, 10, 0}, {x0 + 9.9, 4, 0},  {x0 + 10, 0, 0}, {x0, 0, 0}};
}
std::vector<TXYZ> LShape(double x0) {
  return {{x0, 0, 0}, {x0, 20, 0}, {x0 + 10, 20, 0}, {x0 + 10, 10, 0}, {x0 + 20, 10, 0}, {x0 + 20, 0, 0}, {x0, 0, 0}};
}

TEST_F(BuildingTest, SimplifiedOutlinesAndTrialObjects) {
  const std::vector<TXYZ> flat = {{0, 0, 0}, {0, 5, 0}, {0, 10, 0}, {0, 15, 0}, {0, 20, 0}, {0, 0, 0}};
  MakeMap("b.sf", {MakeObj("44000000", '3', NearlyRectangular(0)), MakeObj("44000000", '3', LShape(100)),
                   MakeObj("44000000", '3', flat),  // no area: skipped, the run goes on
                   MakeObj("44000000", '3', NearlyRectangular(200)),
                   MakeObj("44000000", '2', NearlyRectangular(300))});  // not an area
  ASSERT_EQ(OpenInProject("b.sf"), 1);
  const std::vector<TReadObj> before = Objects(1);
  TBuildingParams p;
  p.Trial = true;
  EXPECT_EQ(testguard::AsCommand([&] { return SimplifyBuildings(p); }), 2);
  EXPECT_EQ(view_.Status, "Упрощено 2 объектов");
  std::vector<TReadObj> after = Objects(1);
  ASSERT_EQ(after.size(), 7u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(after[i].Points.size(), before[i].Points.size()) << i;
  for (size_t i : {5u, 6u}) {
    EXPECT_EQ(after[i].Code, "22220000");
    EXPECT_EQ(after[i].Loc, 3);
    EXPECT_EQ(after[i].Points.size(), 5u);
  }
  // The fitted rectangle lies on the outline within a few centimetres.
  for (auto [i, x0] : {std::pair{5, 0.0}, {6, 200.0}})
    for (const TXYZ& q : after[size_t(i)].Points) {
      EXPECT_LT(std::min(std::fabs(q.X - x0), std::fabs(q.X - x0 - 10)), 0.1) << i;
      EXPECT_LT(std::min(std::fabs(q.Y), std::fabs(q.Y - 20)), 0.1) << i;
    }
  // A second run replaces the first run's trial objects.
  EXPECT_EQ(testguard::AsCommand([&] { return SimplifyBuildings(p); }), 2);
  after = Objects(1);
  ASSERT_EQ(after.size(), 7u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(after[i].Points.size(), before[i].Points.size()) << i;
  // Trial off: the outlines themselves change, the trial objects go.
  p.Trial = false;
  EXPECT_EQ(testguard::AsCommand([&] { return SimplifyBuildings(p); }), 2);
  after = Objects(1);
  ASSERT_EQ(after.size(), 5u);
  const size_t sizes[] = {5, 7, 6, 5, 10};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(after[i].Points.size(), sizes[i]) << i;
}

TEST(BuildingGeometry, RectangleFitAndFiltering) {
  // A turned rectangle is fitted onto itself.
  TDoubleDoubleCont pts;
  const double c = std::cos(0.3), s = std::sin(0.3);
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {0, 30}, {12, 30}, {12, 0}, {0, 0}})
    pts.AddVal(TPointDouble{x * c - y * s, x * s + y * c});
  TDoubleDoubleCont fit;
  fit.CopyFrom(pts);
  ASSERT_TRUE(FitRectangleToContour(fit));
  ASSERT_EQ(fit.Count(), 5);
  for (int32_t i = 1; i <= 5; ++i) {
    double d = 0;
    ASSERT_TRUE(pts.CalcMinDistFromPointToContour(fit.GetVal(i), d));
    EXPECT_LT(d, 1e-6) << i;
  }
  int32_t e = 0;
  EXPECT_TRUE(FindLongestEdge(pts, e));
  EXPECT_EQ(e, 1);
  TDoubleDoubleCont one;
  one.AddVal(TPointDouble{1, 1});
  EXPECT_FALSE(FindLongestEdge(one, e));
  EXPECT_FALSE(FitRectangleToContour(one));
  // A part of no area is neither fitted nor filtered.
  TPolyMetric flat;
  const TPointDouble f[] = {{0, 0}, {0, 5}, {0, 10}, {0, 5}, {0, 0}, {0, 0}};
  EXPECT_TRUE(flat.AddSubObj(f, 6));
  EXPECT_FALSE(FitBuildingRectangles(flat, 20, 30, 3));
  EXPECT_FALSE(FilterBuildingContour(flat, 1, 6, 1, 10));
  EXPECT_EQ(flat.CountPoints(), 6);
}

// A map that refuses new objects keeps the objects they were to be made
// from: labels from attributes, the selection appended to its own open map,
// trial outlines of buildings.
TEST_F(WindowTest, RefusedNewObjectsLeaveTheirSources) {
  MakeMap("b.sf", {MakeObj("44000000", '3', NearlyRectangular(0)), MakeObj("44000000", '3', NearlyRectangular(200))});
  const int32_t houses = OpenInProject("b.sf");
  auto codes = [this](int32_t Map) {
    std::vector<std::string> v;
    for (const TReadObj& o : ReadMap(Project.ElProject[Map].FileName)) v.push_back(o.Code + ":" + o.Attr);
    return v;
  };
  const std::vector<std::string> one = codes(1), b = codes(houses);
  {
    TRefusingSF refusing;
    TSlotStandIn in(1, refusing);
    w_->Labels.EditAttr->SetText("9");
    w_->Labels.ButtonCreate->Click();
    EXPECT_EQ(Status(), " Сформировано 0 подписей");
    Select({{kPoint, 1}, {kLine, 1}});
    ui::ScriptedInteraction si;
    si.AnswerSave(Path("one.sf"));
    w_->General.ButtonAppend->Click();
    ASSERT_EQ(si.Questions().size(), 2u);  // the file, then the failure
    EXPECT_EQ(si.Questions()[1].text, "Не все объекты дозаписаны в файл " + Path("one.sf"));
  }
  EXPECT_EQ(codes(1), one);
  {
    TRefusingSF refusing;
    TSlotStandIn in(houses, refusing);
    Select({{1, houses}, {2, houses}});
    w_->Building.CheckSimplifySel->SetChecked(true);
    w_->Building.CheckTrial->SetChecked(true);
    w_->Building.ButtonSimplify->Click();
    // Both trial outlines were refused: no count passes them off as done.
    EXPECT_EQ(Status(), "Упрощено 0 объектов;   не изменено 2 объектов");
  }
  EXPECT_EQ(codes(houses), b);
}

TEST_F(WindowTest, BuildingPageLoadsItsPresetsAtCreation) {
  const std::string keep = IniDir;
  IniDir = Path("ini");
  ASSERT_TRUE(sys::CreateDir(IniDir));
  ASSERT_TRUE(sys::WriteWholeFile(IniDir + "/Presets_Houses.txt", "Город\n 5 1\n 9 3\nСело\n 1 1\n"));
  delete SelectedWorkForm;
  SelectedWorkForm = w_ = new TSelectedWorkForm;
  TBuildingPage& b = w_->Building;
  EXPECT_EQ(b.ComboPresets->ItemIndex(), 0);
  EXPECT_EQ(b.ComboPresets->Text(), "Город");
  EXPECT_TRUE(b.ButtonDiversify->Enabled());
  EXPECT_FALSE(b.EditMinFloor->Enabled());
  b.CheckFloors->SetChecked(true);
  b.CheckFloors->OnClick();
  EXPECT_TRUE(b.EditMinFloor->Enabled());
  // Nothing selected: the floors command does nothing.
  w_->SetStatus("before");
  b.ButtonDiversify->Click();
  EXPECT_EQ(Status(), "before");
  EXPECT_TRUE(AppendToSelection(kArea, 1));
  BuildingRandomSeed() = 7;
  b.ButtonDiversify->Click();
  EXPECT_EQ(Status(), "Атрибут изменен у 1 объектов");
  BuildingRandomSeed().reset();
  // A value that is not a number: the simplification does nothing.
  b.EditEps->SetText("x");
  w_->SetStatus("before");
  b.ButtonSimplify->Click();
  EXPECT_EQ(Status(), "before");
  w_->PageControl1->SetActivePageIndex(10);
  gdi::Bitmap bmp;
  ASSERT_TRUE(w_->RenderTo(bmp));
  SavePicture(bmp, "building_page.png");
  IniDir = keep;
  // Without the file: "не загружены", the button stays off.
  delete SelectedWorkForm;
  SelectedWorkForm = w_ = new TSelectedWorkForm;
  EXPECT_EQ(w_->Building.ComboPresets->Text(), "не загружены");
  EXPECT_FALSE(w_->Building.ButtonDiversify->Enabled());
}

}  // namespace
}  // namespace seltest
