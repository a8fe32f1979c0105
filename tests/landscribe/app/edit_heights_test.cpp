// Objects stored with heights keep them through the map window's editing:
// vertices that stay or are dragged keep their own heights, inserted ones
// take heights interpolated along their edge, holes and the object
// operations (reverse, split, one object as a map) carry them along.
// Driven by synthetic mouse events (1 pixel per metre: screen x = Y + 20,
// y = 540 - X).
#include <cmath>

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/EditHeights.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/edit/ObjectOps.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

class EditHeightsTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    std::vector<TSfRawObject> objs;
    TSfRawObject line = Obj("21110000", '2', {{300, 50, 10}, {300, 150, 20}, {300, 250, 40}});
    line.Dimension = 3;
    objs.push_back(line);  // 1
    std::vector<TXYZ> area = Box(50, 50, 250, 450);
    for (TXYZ& p : area) p.Z = 100;
    std::vector<TXYZ> hole = Box(100, 100, 200, 200);
    for (size_t i = 0; i < hole.size(); ++i) hole[i].Z = i == 2 ? 7 : 5;
    area.insert(area.end(), hole.begin(), hole.end());
    TSfRawObject a = Obj("31110000", '9', area, {5, 5});
    a.Dimension = 3;
    objs.push_back(a);                                                       // 2
    objs.push_back(Obj("21110000", '2', {{400, 50, 0}, {400, 250, 0}}));  // 3: plane
    OpenWithView({WriteMap("h.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    ASSERT_EQ(Project.Count, 1);
  }
  void TearDown() override {
    for (bool* f : {&RedMode, &EditHoleMode, &SdvigPointMode, &CaptureArmed, &CaptureSourcePicked, &VertexCaptureOn,
                    &InsertPointsOn, &VertexDragging})
      *f = false;
    EditLine->ClearAll();
    EditLine2->ClearAll();
    EditHeights.Clear();
    MouseToolsTest::TearDown();
  }
  static int SX(double Y) { return int(Y) + 20; }
  static int SY(double X) { return 540 - int(X); }
  void At(double X, double Y, ui::MouseButton b = ui::MouseButton::Left) { Click(SX(Y), SY(X), b); }
  void MoveTo(double X, double Y) { Move(SX(Y), SY(X)); }
  // The stored points of Rec with their heights; Dim := the dimension.
  std::vector<TXYZ> Stored(int Rec, int* Dim = nullptr, std::vector<int>* Parts = nullptr) {
    TObjGeom g;
    EXPECT_TRUE(Map()->GetNumbObject(Rec));
    if (Dim != nullptr) *Dim = Map()->GetMetricDimension();
    EXPECT_TRUE(g.Read(Map()));
    std::vector<TXYZ> r;
    for (int i = 1; i <= g.Metric.CountPoints(); ++i) {
      const TPointDouble p = g.Metric.GetMetricVal(i);
      r.push_back(TXYZ{p.X, p.Y, g.Is3D ? g.Metric3D.GetMetricVal(i).Z : -1});
    }
    if (Parts != nullptr) {
      Parts->clear();
      for (int k = 1; k <= g.Metric.CountPoly(); ++k) Parts->push_back(g.Metric.GetArrCountVal(k));
    }
    return r;
  }
};

TEST_F(EditHeightsTest, InsertedVertexIsInterpolatedAlongItsEdge) {
  RedMode = true;
  At(300, 100);  // pick the 3-D line
  ASSERT_TRUE(VertexCaptureOn);
  MoveTo(300, 52);  // vertex 1 active
  At(300, 52);      // start inserting
  At(305, 120);     // nearer to vertex 2: goes between 1 and 2
  At(305, 120, ui::MouseButton::Right);
  EXPECT_FALSE(VertexCaptureOn);
  int dim = 0;
  const auto p = Stored(1, &dim);
  EXPECT_EQ(dim, 3);
  ASSERT_EQ(p.size(), 4u);
  const double a = std::hypot(5, 70), b = std::hypot(5, 30);
  EXPECT_DOUBLE_EQ(p[0].Z, 10);
  EXPECT_EQ(p[1].X, 305);
  EXPECT_NEAR(p[1].Z, 10 + 10 * a / (a + b), 1e-9);
  EXPECT_DOUBLE_EQ(p[2].Z, 20);
  EXPECT_DOUBLE_EQ(p[3].Z, 40);
  // Undo gives the object back as it was, heights and all.
  ASSERT_EQ(MapUnDo->fCnt, 1);
  EXPECT_TRUE(MapUnDo->UnDoFunc(1));
  const auto u = Stored(1, &dim);
  EXPECT_EQ(dim, 3);
  ASSERT_EQ(u.size(), 3u);
  EXPECT_DOUBLE_EQ(u[1].Z, 20);
}

TEST_F(EditHeightsTest, DraggedVertexKeepsItsHeightAndExtensionTakesTheEnd) {
  RedMode = SdvigPointMode = true;
  At(300, 100);
  ASSERT_TRUE(VertexCaptureOn);
  MoveTo(300, 150);
  Down(SX(150), SY(300));
  Up(SX(160), SY(330));  // vertex 2 dragged
  SdvigPointMode = false;
  MoveTo(300, 248);  // the last vertex
  At(300, 248);      // insert after it: the line grows
  At(300, 300);
  At(300, 300, ui::MouseButton::Right);
  int dim = 0;
  const auto p = Stored(1, &dim);
  EXPECT_EQ(dim, 3);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1].X, 330);
  EXPECT_EQ(p[1].Y, 160);
  EXPECT_DOUBLE_EQ(p[1].Z, 20);  // dragged, not interpolated
  EXPECT_DOUBLE_EQ(p[3].Z, 40);  // beyond the last known height
}

TEST_F(EditHeightsTest, EditedHoleKeepsTheHeightsOfEveryPart) {
  EditHoleMode = true;
  At(150, 150);  // inside the hole
  ASSERT_TRUE(VertexCaptureOn);
  ASSERT_EQ(Project.ActiveHole, 2);
  MoveTo(100, 100);
  At(100, 100);  // start inserting after vertex 1 of the hole
  At(100, 150);  // a new vertex after the first one of the hole
  At(100, 150, ui::MouseButton::Right);
  int dim = 0;
  std::vector<int> parts;
  const auto p = Stored(2, &dim, &parts);
  EXPECT_EQ(dim, 3);
  ASSERT_EQ(parts, (std::vector<int>{5, 6}));
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(p[size_t(i)].Z, 100);
  // The hole: its own heights, the new vertex between heights 5 and 5 of
  // its neighbours, the vertex of height 7 kept.
  double z7 = 0;
  for (int i = 5; i < 11; ++i) {
    if (p[size_t(i)].X == 200 && p[size_t(i)].Y == 200) z7 = p[size_t(i)].Z;
    if (p[size_t(i)].Y == 150) {
      EXPECT_DOUBLE_EQ(p[size_t(i)].Z, 5);
    }
  }
  EXPECT_DOUBLE_EQ(z7, 7);
}

TEST_F(EditHeightsTest, PlaneObjectStaysPlane) {
  RedMode = true;
  At(400, 100);
  ASSERT_EQ(Project.ActiveObject, 3);
  MoveTo(400, 52);
  At(400, 52);
  At(410, 150);
  At(410, 150, ui::MouseButton::Right);
  int dim = 0;
  EXPECT_EQ(Stored(3, &dim).size(), 3u);
  EXPECT_EQ(dim, 2);
}

TEST_F(EditHeightsTest, ReverseSplitAndSaveAsMapCarryHeights) {
  Project.ActiveMap = 1;
  Project.ActiveObject = 1;
  ASSERT_TRUE(ReverseActiveObject());
  int dim = 0;
  auto p = Stored(1, &dim);
  EXPECT_EQ(dim, 3);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_DOUBLE_EQ(p[0].Z, 40);
  EXPECT_DOUBLE_EQ(p[2].Z, 10);
  // Split at vertex 2 (the edit line in map coordinates).
  EditLine->Clear();
  ASSERT_TRUE(EditLine->AddEmptySubObj());
  for (const TXYZ& q : p) ASSERT_TRUE(EditLine->AddPointToLastSubObj({q.X, q.Y}));
  ASSERT_TRUE(EditLine->SetActiveVertex(2));
  ASSERT_TRUE(SplitActiveLineAtVertex());
  p = Stored(1, &dim);
  EXPECT_EQ(dim, 3);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_DOUBLE_EQ(p[1].Z, 20);
  p = Stored(4, &dim);
  EXPECT_EQ(dim, 3);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_DOUBLE_EQ(p[0].Z, 20);
  EXPECT_DOUBLE_EQ(p[1].Z, 10);
  // One object as a map keeps them too.
  Project.ActiveObject = 2;
  ASSERT_TRUE(SaveActiveObjectAsMap(Path("one.txt")));
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  ASSERT_TRUE(sf->Open(Path("one.sf").c_str(), false, err));
  ASSERT_TRUE(sf->GetNumbObject(1));
  EXPECT_EQ(sf->GetMetricDimension(), 3);
  FreeSFFile(sf);
}

TEST(HeightRef, RunsAreInterpolatedAroundClosedParts) {
  // A closed square of heights 0, 10, 20, 30 whose corner 1 (height 0) was
  // removed and replaced by two new points: they lie between corner 4 (30)
  // and corner 2 (10), around the closing point.
  TPolyMetric ref;
  const TPointDouble sq[5] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  const int32_t five = 5;
  ASSERT_TRUE(ref.SetMetric(sq, &five, 1));
  THeightRef h;
  h.Assign(ref, {0, 10, 20, 30, 0}, 0);
  TPolyMetric line;
  const TPointDouble ed[6] = {{0, 5}, {0, 10}, {10, 10}, {10, 0}, {5, 0}, {0, 5}};
  const int32_t six = 6;
  ASSERT_TRUE(line.SetMetric(ed, &six, 1));
  std::vector<double> z;
  ASSERT_TRUE(h.HeightsFor(line, z));
  ASSERT_EQ(z.size(), 6u);
  // From (10, 0) at 30 to (0, 10) at 10 over 5 + hypot(5, 5) + 5.
  const double d = 5 + std::hypot(5, 5) + 5;
  EXPECT_NEAR(z[4], 30 - 20 * 5 / d, 1e-12);
  EXPECT_NEAR(z[0], 30 - 20 * (5 + std::hypot(5, 5)) / d, 1e-12);
  EXPECT_EQ(z[5], z[0]);
  EXPECT_EQ(z[1], 10);
  // A part with no known point takes the nearest reference heights.
  TPolyMetric far;
  const TPointDouble fp[2] = {{11, 11}, {-1, -1}};
  const int32_t two = 2;
  ASSERT_TRUE(far.SetMetric(fp, &two, 1));
  ASSERT_TRUE(h.HeightsFor(far, z));
  EXPECT_EQ(z, (std::vector<double>{20, 0}));
  // An empty reference gives nothing.
  THeightRef none;
  EXPECT_FALSE(none.HeightsFor(far, z));
}

// "1-ая т." of the palette on a closed line with heights: the vertex under
// the cursor becomes the first point and every point keeps its own height.
TEST_F(EditHeightsTest, NewFirstPointKeepsTheHeights) {
  ASSERT_TRUE(CloseAllMaps());
  TSfRawObject ring = Obj("21110000", '2', {{300, 50, 10}, {300, 150, 20}, {400, 150, 30}, {400, 50, 40}, {300, 50, 10}});
  ring.Dimension = 3;
  OpenWithView({WriteMap("ring.sf", {ring}, TFrame{0, 0, 500, 500})}, 1.0);
  RedMode = true;
  At(300, 100);  // pick the ring
  ASSERT_TRUE(VertexCaptureOn);
  MoveTo(400, 150);  // vertex 3 active
  Tool("ToolButtonFirstPoint")->Click();
  EXPECT_FALSE(VertexCaptureOn);
  int dim = 0;
  const auto p = Stored(1, &dim);
  EXPECT_EQ(dim, 3);
  const std::vector<TXYZ> want = {{400, 150, 30}, {400, 50, 40}, {300, 50, 10}, {300, 150, 20}, {400, 150, 30}};
  ASSERT_EQ(p.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(p[i].X, want[i].X, 1e-6);
    EXPECT_NEAR(p[i].Y, want[i].Y, 1e-6);
    EXPECT_DOUBLE_EQ(p[i].Z, want[i].Z);
  }
  EXPECT_EQ(Asked("message"), 0u);
}

}  // namespace
}  // namespace mwtest
