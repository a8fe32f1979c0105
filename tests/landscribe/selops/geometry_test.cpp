// The searches of the pages "Выделение 2" and "Выделение 3", each run
// through its button over small maps made for the case.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/selops/geometry/GeometryPages.h"
#include "landscribe/selops/geometry/GeometrySearch.h"
#include "platform/ui/interaction.h"
#include "window_fixture.h"

namespace seltest {
namespace {

using P = std::vector<std::pair<int, int>>;
using Objs = std::vector<TSfRawObject>;

TSfRawObject Area(double x0, double y0, double x1, double y1, const char* code = "31120000") {
  return MakeObj(code, '3', Rect(x0, y0, x1, y1));
}
TSfRawObject LineOf(std::vector<TXYZ> pts, const char* code = "31410000", std::string attr = "") {
  return MakeObj(code, '2', std::move(pts), attr);
}
TSfRawObject PointAt(double x, double y, const char* code = "11000000", std::string attr = "") {
  return MakeObj(code, '1', {{x, y, 0}}, attr);
}

class GeometryTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    CloseAll();
    g_ = &w_->Geometry;
  }
  void CloseAll() {
    for (int32_t k = 1; k <= Project.Count; ++k) {
      Project.ElProject[k].SFFile->Close();
      Project.ElProject[k].SFFileOpen = false;
    }
    Project.Count = 0;
    ClearSelection();
  }
  // The open maps are exactly these, made afresh.
  void Maps(const std::vector<Objs>& maps) {
    CloseAll();
    for (const Objs& o : maps) {
      const std::string name = "case" + std::to_string(++made_) + ".sf";
      MakeMap(name, o);
      OpenInProject(name);
    }
  }
  static P Selected() { return Pairs(SelObjects); }
  TGeometryPages* g_ = nullptr;
  int made_ = 0;
};

TEST_F(GeometryTest, MeasuresTakeTheirBoundsInEitherUnit) {
  struct Row {
    const char* what;
    Objs objs;
    std::function<void(TGeometryPages&)> set;
    ui::Button* TGeometryPages::*button;
    P want;
  };
  const std::vector<Row> rows = {
      {"area 100..200 sq m",
       {Area(0, 0, 10, 10), Area(20, 0, 40, 10), Area(50, 0, 70, 10.05), LineOf({{0, 0, 0}, {0, 150, 0}})},
       [](TGeometryPages&) {},
       &TGeometryPages::ButtonArea,
       {{1, 1}, {2, 1}}},
      {"area up to 1 кв.км.",
       {Area(0, 0, 1000, 1000), Area(0, 0, 1000, 1000.5)},
       [](TGeometryPages& g) {
         g.EditMinArea->SetText("0,5");
         g.ComboMinArea->SetItemIndex(1);
         g.EditMaxArea->SetText("1");
         g.ComboMaxArea->SetItemIndex(1);
       },
       &TGeometryPages::ButtonArea,
       {{1, 1}}},
      {"length 0.1..2.5 m",
       {LineOf({{0, 0, 0}, {0, 2.5, 0}}), LineOf({{0, 0, 0}, {0, 2.5001, 0}}), Area(0, 0, 0.5, 0.5)},
       [](TGeometryPages&) {},
       &TGeometryPages::ButtonLength,
       {{1, 1}}},
      {"length in km",
       {LineOf({{0, 0, 0}, {0, 1500, 0}}), LineOf({{0, 0, 0}, {0, 2500, 0}})},
       [](TGeometryPages& g) {
         g.EditMinLength->SetText("1");
         g.ComboMinLength->SetItemIndex(1);
         g.EditMaxLength->SetText("2");
         g.ComboMaxLength->SetItemIndex(1);
       },
       &TGeometryPages::ButtonLength,
       {{1, 1}}},
  };
  for (const Row& r : rows) {
    Maps({r.objs});
    r.set(*g_);
    (g_->*r.button)->Click();
    EXPECT_EQ(Selected(), r.want) << r.what;
    EXPECT_EQ(Status(), "Отобрано " + std::to_string(r.want.size()) + " объектов") << r.what;
  }
}

TEST_F(GeometryTest, CrossingsWithinAndBetweenMaps) {
  const TSfRawObject loop = LineOf({{100, 100, 0}, {110, 110, 0}, {110, 100, 0}, {100, 110, 0}});
  const TSfRawObject straight = LineOf({{0, 0, 0}, {10, 10, 0}});
  Maps({{loop, straight}});
  g_->ButtonSelf->Click();
  EXPECT_EQ(Selected(), (P{{1, 1}}));
  EXPECT_EQ(Status(), " Выделено 1 объектов");
  // Two crossing lines of one map; the loop only crosses itself.
  Maps({{LineOf({{0, 0, 0}, {10, 10, 0}}), LineOf({{0, 10, 0}, {10, 0, 0}}), loop}});
  g_->ButtonMutual->Click();
  EXPECT_EQ(Selected(), (P{{1, 1}, {2, 1}}));
  EXPECT_EQ(Status(), " Обработано 3 объектов   выделено 2");
  // Record 1 of two maps crossing each other.
  Maps({{LineOf({{0, 0, 0}, {10, 10, 0}})}, {LineOf({{0, 10, 0}, {10, 0, 0}})}});
  g_->ButtonMutual->Click();
  EXPECT_EQ(Selected(), (P{{1, 1}, {1, 2}}));
}

TEST_F(GeometryTest, InsideAndNear) {
  // Encloser 1 (an area), a closed line 2 and an open line 3 of code 3*;
  // points on the outline, inside, outside, inside the closed line.
  Maps({{Area(0, 0, 100, 100), LineOf(Rect(200, 0, 300, 100), "31200000"), LineOf({{400, 0, 0}, {500, 100, 0}},
                                                                                   "31300000"),
         PointAt(0, 50), PointAt(50, 50), PointAt(150, 50), PointAt(250, 50), PointAt(450, 50),
         LineOf({{50, 50, 0}, {150, 50, 0}}, "12000000")}});
  g_->ButtonInside->Click();
  EXPECT_EQ(Selected(), (P{{4, 1}, {5, 1}, {7, 1}}));
  g_->RadioInclusion->SetItemIndex(1);
  g_->ButtonInside->Click();
  EXPECT_EQ(Selected(), (P{{4, 1}, {5, 1}, {7, 1}, {9, 1}}));
  // Near: within 10 m of a vertex or edge of any code-3 object (the open
  // line included); lying inside is not being near.
  g_->EditNearEps->SetText("10");
  g_->ButtonNear->Click();
  EXPECT_EQ(Selected(), (P{{4, 1}, {8, 1}}));
  // The point between the two outlines is 50 m from both, but its extent
  // meets neither: extents are compared as stored, not widened by Eps.
  g_->EditNearEps->SetText("60");
  g_->ButtonNear->Click();
  EXPECT_EQ(Selected(), (P{{4, 1}, {5, 1}, {7, 1}, {8, 1}, {9, 1}}));
  g_->EditNearEps->SetText("x");
  g_->ButtonNear->Click();
  EXPECT_EQ(Selected().size(), 5u);
}

TEST_F(GeometryTest, PropertiesOfObjects) {
  Maps({{LineOf({{0, 0, 0}, {1, 1, 0}}, "10000002", "141:120/"), LineOf({{0, 0, 0}, {1, 1, 0}}, "10000002", "141:160/"),
         LineOf({{0, 0, 0}, {1, 1, 0}}, "10000002", "141:150/"), LineOf({{0, 0, 0}, {1, 1, 0}}, "10000002", "141:139.6/"),
         LineOf({{0, 0, 0}, {1, 1, 0}}, "10000002", "141:abc/"), LineOf({{0, 0, 0}, {1, 1, 0}}, "10000001", "141:80/"),
         LineOf({{0, 0, 0}, {1, 1, 0}}, "10000002", "141:-40/")}});
  g_->ButtonContours->Click();
  EXPECT_EQ(Selected(), (P{{1, 1}, {2, 1}, {7, 1}}));
  g_->EditContourStep->SetText("0");
  g_->ButtonContours->Click();
  EXPECT_EQ(Selected().size(), 3u);
  g_->EditNonNumAttr->SetText("141");
  g_->ButtonNonNum->Click();
  EXPECT_EQ(Selected(), (P{{5, 1}}));
  // Point counts, closure.
  Maps({{PointAt(0, 0), LineOf({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), Area(0, 0, 5, 5), LineOf(Rect(0, 0, 2, 2))}});
  g_->ButtonPoints->Click();
  EXPECT_EQ(Selected(), (P{{1, 1}}));
  g_->EditMaxPoints->SetText("3");
  g_->ButtonPoints->Click();
  EXPECT_EQ(Selected(), (P{{1, 1}, {2, 1}}));
  g_->ButtonClosed->Click();
  EXPECT_EQ(Selected(), (P{{3, 1}, {4, 1}}));
  g_->ButtonOpen->Click();
  EXPECT_EQ(Selected(), (P{{2, 1}}));
  // Record range; 5 to 3 empties the selection after the loss question.
  g_->EditRecFrom->SetText("2");
  g_->EditRecTo->SetText("9");
  g_->ButtonRecords->Click();
  EXPECT_EQ(Selected(), (P{{2, 1}, {3, 1}, {4, 1}}));
  g_->EditRecFrom->SetText("5");
  g_->EditRecTo->SetText("3");
  w_->CheckLossAsk->SetChecked(true);
  w_->EditLossLimit->SetText("0");
  {
    ui::ScriptedInteraction si;
    si.AnswerMessage(ui::mrOk);
    g_->ButtonRecords->Click();
    EXPECT_EQ(si.Questions().size(), 1u);
  }
  EXPECT_TRUE(Selected().empty());
  w_->CheckLossAsk->SetChecked(false);
}

// A map object that raises the stop request as it reaches its StopAt-th
// object, as Esc would between two objects.
class TStoppingSF : public TSFFile {
 public:
  int StopAt = 0;
  int Read = 0;
  bool GetNextObject() override {
    if (++Read == StopAt) RequestSelStop();
    return TSFFile::GetNextObject();
  }
};

// A record range far past the map's records ends with the map; a search
// stops where the person asks it to, keeps what it found, and the request
// ends with it.
TEST_F(GeometryTest, RecordRangeEndsWithTheMapAndSearchesStopOnRequest) {
  Objs pts;
  for (int i = 0; i < 100; ++i) pts.push_back(PointAt(i, i));
  Maps({pts});
  g_->EditRecFrom->SetText("1");
  g_->EditRecTo->SetText("2000000000");
  g_->EditRecMap->SetText("1");
  const auto start = std::chrono::steady_clock::now();
  g_->ButtonRecords->Click();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Selected().size(), 100u);

  TStoppingSF stopping;
  stopping.StopAt = 10;
  TSlotStandIn in(1, stopping);
  ClearSelection();
  g_->EditMinPoints->SetText("1");
  g_->EditMaxPoints->SetText("1");
  g_->ButtonPoints->Click();
  EXPECT_EQ(Selected().size(), 10u);
  EXPECT_FALSE(SelStopRequested());
  // The status says it stopped, with what is selected.
  EXPECT_EQ(w_->StatusBar1->SimpleText(), std::string(kStoppedSearchText) + "10");
}

TEST_F(GeometryTest, OvershootsAndThreeDimensionalObjects) {
  // An area running on past its start: the overshoot is found, the map
  // keeps it.
  std::vector<TXYZ> over = Rect(0, 0, 10, 10);
  over.push_back({10, 0, 0});
  Maps({{Area(0, 0, 5, 5), MakeObj("31120000", '3', over), Obj3D("31120000", '2', {{0, 0, 5}, {1, 1, 6}})}});
  g_->ButtonOvershoots->Click();
  EXPECT_EQ(Selected(), (P{{2, 1}}));
  EXPECT_EQ(ReadMap(Path("case1.sf"))[1].Points.size(), 6u);
  g_->Button3D->Click();
  EXPECT_EQ(Selected(), (P{{3, 1}}));
  // With " только выделенное" of the poly-polylines ticked on the page
  // "Специальные" only the selection (the 3-D line) is walked.
  w_->Special.CheckPolylinesSel->SetChecked(true);
  g_->ButtonOvershoots->Click();
  for (const auto& p : Selected()) EXPECT_NE(p, (P{{2, 1}})[0]);
  w_->Special.CheckPolylinesSel->SetChecked(false);
  // Objects of an old-format map report dimension 0 and are not taken.
  CloseAll();
  {
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Path("old.sf"), false));
    w.Add(Area(0, 0, 5, 5));
    w.Add(LineOf({{0, 0, 0}, {1, 1, 0}}));
    ASSERT_TRUE(w.Finish());
  }
  OpenInProject("old.sf");
  g_->Button3D->Click();
  EXPECT_TRUE(Selected().empty());
}

TEST_F(GeometryTest, DuplicateLines) {
  const std::vector<TXYZ> a{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
  std::vector<TXYZ> b = a, c = a;
  for (TXYZ& p : b) p.X += 0.5;
  for (TXYZ& p : c) p.X += 3;
  Maps({{LineOf(a), LineOf(c), PointAt(0, 0), LineOf(b)}, {LineOf(a)}});
  g_->ButtonDupLines->Click();
  EXPECT_EQ(Selected(), (P{{1, 1}, {4, 1}, {1, 2}}));
  // From the selection: only pairs among the selected.
  ClearSelection();
  Select({{2, 1}, {4, 1}, {1, 2}});
  g_->CheckDupLineSel->SetChecked(true);
  g_->ButtonDupLines->Click();
  EXPECT_EQ(Selected(), (P{{4, 1}, {1, 2}}));
}

TEST_F(GeometryTest, DuplicatePoints) {
  // Two points 0.5 m apart: the later one goes, the other stays.
  Maps({{PointAt(100, 100), PointAt(100.5, 100), PointAt(300, 300), PointAt(300, 300, "12000000")}});
  g_->ButtonDupSelect->Click();
  EXPECT_EQ(Selected(), (P{{2, 1}}));
  EXPECT_EQ(Status(), "Расчет завершен, выделено 1 объектов");
  g_->CheckDupSameCode->SetChecked(false);
  g_->ButtonDupSelect->Click();
  EXPECT_EQ(Selected(), (P{{2, 1}, {4, 1}}));
  g_->CheckDupSameCode->SetChecked(true);
  g_->ButtonDupDelete->Click();
  EXPECT_EQ(Status(), "Расчет завершен, удалено 1 объектов");
  EXPECT_EQ(ReadMap(Path("case1.sf")).size(), 3u);
  // Same attributes: of a bare point and one with attributes the bare one
  // goes, whichever comes first; differing attributes are no duplicates.
  Maps({{PointAt(0, 0), PointAt(0, 0.2, "11000000", "9:дом/"), PointAt(50, 50, "11000000", "9:a/"),
         PointAt(50, 50.2, "11000000", "9:b/"), PointAt(80, 80, "11000000", "9:c/"), PointAt(80, 80.1)}});
  g_->CheckDupSameAttrs->SetChecked(true);
  g_->ButtonDupDelete->Click();
  const auto left = ReadMap(Path("case2.sf"));
  ASSERT_EQ(left.size(), 4u);
  for (const auto& o : left) EXPECT_FALSE(o.Attr.empty());
}

}  // namespace
}  // namespace seltest

#include <random>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/selops/geometry/ExtentIndex.h"

namespace seltest {
namespace {

// The index answers exactly what comparing against every extent answers,
// in list order, for small, large, degenerate and far-off extents.
TEST(ExtentIndexTest, AnswersAsTheWholeWalk) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> pos(-1000, 1000), size(0, 50);
  std::vector<TGabarit> ext;
  for (int i = 0; i < 3000; ++i) {
    const double x = pos(rng), y = pos(rng);
    const double w = i % 100 == 0 ? 800 : i % 7 == 0 ? 0 : size(rng);
    ext.push_back({x, y, x + w, y + (i % 11 == 0 ? 0 : size(rng))});
  }
  TExtentIndex index;
  index.Build(ext);
  std::vector<int32_t> got, want;
  for (int q = 0; q < 500; ++q) {
    const double x = pos(rng) * 1.2, y = pos(rng) * 1.2, w = q % 50 == 0 ? 3000 : size(rng);
    const TGabarit g{x, y, x + w, y + size(rng)};
    want.clear();
    for (int32_t i = 0; i < int32_t(ext.size()); ++i)
      if (IsOverlapGabarits(g, ext[size_t(i)])) want.push_back(i);
    index.Query(g, got);
    ASSERT_EQ(got, want) << q;
  }
  // Touching borders count.
  index.Query(ext[5], got);
  EXPECT_TRUE(std::find(got.begin(), got.end(), 5) != got.end());
  TExtentIndex none;
  none.Build({});
  none.Query(ext[0], got);
  EXPECT_TRUE(got.empty());
}

TEST_F(GeometryTest, PagesRenderTheirControls) {
  w_->Show();
  for (int p : {1, 2}) {
    w_->PageControl1->SetActivePageIndex(p);
    gdi::Bitmap bmp;
    ASSERT_TRUE(w_->RenderTo(bmp));
    int white = 0;
    for (int y = 100; y < 500; ++y)
      for (int x = 0; x < 1100; ++x) white += bmp.Pixel(x, y) == 0xFFFFFF;
    EXPECT_GT(white, 8 * 100 * 15) << p;
    SavePicture(bmp, "selected_work_select" + std::to_string(p + 1) + ".png");
  }
  w_->Hide();
}

}  // namespace
}  // namespace seltest

#include <cmath>

#include "landscribe/kernel/SpatIndMod.h"
#include "command_guard.h"

namespace seltest {
namespace {

// Two maps of scattered points, some with near and exact twins, of two
// codes, bare or with one of two attribute lines, among a few lines.
struct TDupPointMaps {
  struct TPt {
    double X, Y;
    int Code, Attr;  // 0 or 1; 0 none, 1 "9:a/", 2 "9:b/"
  };
  std::vector<std::vector<TPt>> Maps;
  explicit TDupPointMaps(uint32_t Seed) {
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> u(0, 400), d(-1.2, 1.2);
    for (int m = 0; m < 2; ++m) {
      std::vector<TPt> pts;
      for (int k = 0; k < 1500; ++k) {
        TPt p{u(rng), u(rng), int(rng() % 2), int(rng() % 3)};
        const std::vector<TPt>& from = (m == 1 && k % 7 == 3) ? Maps[0] : pts;
        if (k % 4 == 1 && !from.empty()) {
          const TPt& q = from[rng() % from.size()];
          p.X = q.X + (k % 3 == 0 ? 0 : d(rng));
          p.Y = q.Y + (k % 3 == 0 ? 0 : d(rng));
        }
        pts.push_back(p);
      }
      Maps.push_back(std::move(pts));
    }
  }
  static const char* Code(int c) { return c ? "12000000" : "11000000"; }
  static std::string Attr(int a) { return a == 0 ? "" : a == 1 ? "9:a/" : "9:b/"; }
  // The objects of map M: every 50th place is a line first.
  std::vector<TSfRawObject> Objects(size_t M) const {
    std::vector<TSfRawObject> out;
    for (size_t k = 0; k < Maps[M].size(); ++k) {
      const TPt& p = Maps[M][k];
      if (k % 50 == 0) out.push_back(MakeObj("31410000", '2', {{p.X, p.Y, 0}, {p.X + 3, p.Y, 0}}));
      out.push_back(MakeObj(Code(p.Code), '1', {{p.X, p.Y, 0}}, Attr(p.Attr)));
    }
    return out;
  }
  // Records of the points of map M, in walk order.
  std::vector<int32_t> Records(size_t M) const {
    std::vector<int32_t> r;
    int32_t rec = 0;
    for (size_t k = 0; k < Maps[M].size(); ++k) {
      if (k % 50 == 0) ++rec;
      r.push_back(++rec);
    }
    return r;
  }
  // What the search takes, in order, asking the grid index for each
  // point's block of 3 x 3 frames and trying it from its end.
  std::vector<std::pair<int, int>> Taken(bool SameMap, bool SameCode, bool SameAttrs, double EpsM) const {
    struct TQ {
      TPt P;
      int32_t Rec, Map;
    };
    std::vector<TQ> q{TQ{}};
    TSpatIndMod index;
    for (size_t m = 0; m < Maps.size(); ++m) {
      const std::vector<int32_t> recs = Records(m);
      for (size_t k = 0; k < Maps[m].size(); ++k) {
        q.push_back({Maps[m][k], recs[k], int32_t(m + 1)});
        EXPECT_TRUE(index.AddPoint({Maps[m][k].X, Maps[m][k].Y}, recs[k], int32_t(m + 1)));
      }
    }
    std::vector<std::pair<int, int>> out;
    if (!index.FormFrames(20)) return out;
    const double eps = MetricCoords ? EpsM : EpsM / 30.0 / 60.0 / 60.0;
    std::vector<bool> taken(q.size(), false);
    TIntCont block;
    const auto take = [&](size_t i) {
      taken[i] = true;
      out.push_back({q[i].Rec, q[i].Map});
    };
    for (size_t i = 1; i < q.size(); ++i) {
      if (taken[i]) continue;
      index.ClearFlagsBuf();
      if (!index.GetPointsInd(q[i].P.X, q[i].P.Y, 1, block)) return {};
      for (int32_t t = block.Count(); t >= 1 && !taken[i]; --t) {
        const size_t j = size_t(block.GetValue(t));
        if (j == i || taken[j]) continue;
        const double dx = q[j].P.X - q[i].P.X, dy = q[j].P.Y - q[i].P.Y;
        if (dx * dx + dy * dy > eps * eps * (1 + 1e-9) || std::hypot(dx, dy) > eps) continue;
        if (SameMap && q[i].Map != q[j].Map) continue;
        if (SameCode && q[i].P.Code != q[j].P.Code) continue;
        const int a = q[i].P.Attr, b = q[j].P.Attr;
        if (SameAttrs && a != 0 && b != 0 && a != b) continue;
        if (SameAttrs && a == 0 && b != 0)
          take(i);
        else
          take(j);
      }
    }
    return out;
  }
};

TEST_F(GeometryTest, DuplicatePointsAsTheGridBlocksGiveThem) {
  // Selected in the order taken, and deleted, exactly as trying each
  // point's block of frames in turn gives them; an Eps wider than a frame
  // (far more close pairs than points, which are then not kept) still
  // reaches no farther than the block.
  const TDupPointMaps maps(41);
  struct Case {
    bool sameMap, sameCode, sameAttrs;
    double eps;
  } cases[] = {
      {false, true, false, 1.0}, {true, false, false, 1.0}, {false, false, true, 1.0},
      {true, true, true, 0.7},   {false, false, false, 0},  {false, true, true, 150},
  };
  for (const Case& c : cases) {
    const auto want = maps.Taken(c.sameMap, c.sameCode, c.sameAttrs, c.eps);
    Maps({maps.Objects(0), maps.Objects(1)});
    int32_t count = 0;
    FindDuplicatePoints(true, c.sameMap, c.sameCode, count, c.sameAttrs, c.eps);
    EXPECT_EQ(Selected(), want) << c.eps;
    EXPECT_EQ(count, int32_t(want.size())) << c.eps;
    EXPECT_GT(want.size(), 20u) << c.eps;
    // Deleting takes the same points.
    testguard::AsCommand([&] { FindDuplicatePoints(false, c.sameMap, c.sameCode, count, c.sameAttrs, c.eps); });
    EXPECT_EQ(count, int32_t(want.size())) << c.eps;
    for (size_t m = 0; m < 2; ++m) {
      std::vector<std::string> left, kept;
      for (const TReadObj& o : ReadMap(Project.ElProject[int32_t(m) + 1].FileName))
        if (o.Loc == 1) left.push_back(o.Code + " " + std::to_string(o.Points[0].X) + " " + o.Attr);
      const std::vector<int32_t> recs = maps.Records(m);
      for (size_t k = 0; k < recs.size(); ++k) {
        if (std::find(want.begin(), want.end(), std::make_pair(int(recs[k]), int(m) + 1)) != want.end()) continue;
        const auto& p = maps.Maps[m][k];
        kept.push_back(std::string(TDupPointMaps::Code(p.Code)) + " " + std::to_string(p.X) + " " +
                       TDupPointMaps::Attr(p.Attr));
      }
      EXPECT_EQ(left, kept) << c.eps << " map " << m + 1;
    }
  }
}

}  // namespace
}  // namespace seltest
