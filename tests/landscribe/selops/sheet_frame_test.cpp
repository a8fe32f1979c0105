// The sheet-frame operations on a third map whose frame is the square
// (100, 100)-(900, 900) coded 13000000; maps 1 and 2 have no frame.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <cmath>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/selops/frames/SheetFrame.h"
#include "selops_fixture.h"
#include "command_guard.h"


namespace seltest {
namespace {

using Pts = std::vector<TXYZ>;

double Length(const TReadObj& O) {
  double s = 0;
  for (size_t i = 1; i < O.Points.size(); ++i)
    s += std::hypot(O.Points[i].X - O.Points[i - 1].X, O.Points[i].Y - O.Points[i - 1].Y);
  return s;
}

// Outer part minus the later parts.
double Area(const TReadObj& O) {
  double total = 0;
  size_t b = 0;
  for (size_t k = 0; k < O.Parts.size(); ++k) {
    double a = 0;
    const size_t n = size_t(O.Parts[k]);
    for (size_t i = 0; i + 1 < n; ++i)
      a += O.Points[b + i].X * O.Points[b + i + 1].Y - O.Points[b + i + 1].X * O.Points[b + i].Y;
    total += (k == 0 ? 1 : -1) * std::fabs(a / 2);
    b += n;
  }
  return total;
}

class SheetFrameTest : public SelTest {
 protected:
  enum : int32_t { kFrame = 1, kInside, kTouching, kU, kMulti, kCentreOut, kArea, kFar, kPointOut };
  // Records 1..9 of map 3.
  int32_t OpenFramed(const std::string& Name) {
    Pts multi = {{200, 800, 0}, {200, 950, 0}, {300, 950, 0}, {300, 800, 0},
                 {700, 800, 0}, {700, 950, 0}, {800, 950, 0}, {800, 800, 0}};
    Pts holed = Square(800, 800, 200);
    for (const TXYZ& p : Square(850, 850, 20)) holed.push_back(p);
    MakeMap(Name, {MakeObj("13000000", '3', Square(100, 100, 800)),
                   MakeObj("31410000", '2', {{200, 200, 0}, {300, 300, 0}}, "141:1/"),
                   MakeObj("31410000", '2', {{500, 500, 0}, {100, 500, 0}, {500, 600, 0}}),
                   MakeObj("31410000", '2', {{500, 800, 0}, {500, 950, 0}, {600, 950, 0}, {600, 800, 0}}, "141:7/"),
                   MakeObj("31410000", '8', multi, "", {4, 4}),
                   MakeObj("31410000", '2', {{800, 500, 0}, {1500, 500, 0}}),
                   MakeObj("31120000", '9', holed, "9:лес/", {5, 5}),
                   MakeObj("31120000", '3', Square(2000, 2000, 100)),
                   MakeObj("41100000", '1', {{950, 500, 0}})});
    return OpenInProject(Name);
  }
  std::vector<TReadObj> Read(const std::string& Name) { return ReadMap(Path(Name)); }
  static void CloseLastMap() {
    TElProject& el = Project.ElProject[Project.Count--];
    el.SFFile->Close();
    el.SFFileOpen = false;
  }
};

TEST_F(SheetFrameTest, AMaskMatchingNothingChangesNoMap) {
  OpenFramed("f.sf");
  const std::string before[3] = {SetBytes(Path("one.sf")), SetBytes(Path("two.sf")), SetBytes(Path("f.sf"))};
  testguard::AsCommand([&] { CutObjectsByFrame("99*", false, true, true, true); });
  int32_t objs = -1, pts = -1;
  Select({{kU, 3}});
  testguard::AsCommand([&] { ExtendObjectsToFrame(true, "99*", true, objs, pts, 1000); });
  EXPECT_EQ(objs, 0);
  EXPECT_EQ(pts, 0);
  EXPECT_EQ(view_.Status, "Дотянуто 0 точек у 0 объектов");
  EXPECT_EQ(SetBytes(Path("one.sf")), before[0]);
  EXPECT_EQ(SetBytes(Path("two.sf")), before[1]);
  EXPECT_EQ(SetBytes(Path("f.sf")), before[2]);
  SelectObjectsBeyondFrame("99*", false);
  EXPECT_EQ(SelObjects->Count(), 0);
  EXPECT_EQ(view_.Status, "Отобрано 0 объектов");
}

TEST_F(SheetFrameTest, SelectionTakesWhatReachesBeyondTheFrame) {
  OpenFramed("f.sf");
  SelectObjectsBeyondFrame("13*", false);
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{
                                   {kU, 3}, {kMulti, 3}, {kCentreOut, 3}, {kArea, 3}, {kFar, 3}, {kPointOut, 3}}));
  EXPECT_EQ(view_.Status, "Отобрано 6 объектов");
  // Only the selected ones; and a distance of 100 beyond takes only what
  // lies farther out.
  ClearSelection();
  Select({{kInside, 3}, {kU, 3}, {kFar, 3}});
  SelectObjectsBeyondFrame("13*", true, 60);
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{{kFar, 3}}));
  double d = 0;
  TPolyMetric frame, line;
  TPointDouble f[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, l[2] = {{5, 5}, {5, 17}};
  EXPECT_TRUE(frame.AddSubObj(f, 5));
  EXPECT_TRUE(line.AddSubObj(l, 2));
  EXPECT_TRUE(MaxDistanceOutsideFrame(line, frame, d));
  EXPECT_DOUBLE_EQ(d, 7);
  line.Clear();
  EXPECT_FALSE(MaxDistanceOutsideFrame(line, frame, d));
}

TEST_F(SheetFrameTest, CutFollowsTheRulesInOrder) {
  struct Row {
    bool cut, whole, centre;
    const char* status;
    std::vector<int32_t> kept;  // original records still there
    size_t pieces;              // objects appended
  };
  const Row rows[] = {
      {true, true, true, "Удалено 3 объектов    Обрезано 3", {kFrame, kInside, kTouching}, 2 + 4 + 1},
      {false, true, true, "Удалено 3 объектов    Обрезано 0", {kFrame, kInside, kTouching, kU, kMulti, kArea}, 0},
      {true, false, false, "Удалено 0 объектов    Обрезано 4", {kFrame, kInside, kTouching, kFar, kPointOut},
       2 + 4 + 1 + 1},
      {false, false, false, "Удалено 0 объектов    Обрезано 0",
       {kFrame, kInside, kTouching, kU, kMulti, kCentreOut, kArea, kFar, kPointOut}, 0},
      {false, true, false, "Удалено 2 объектов    Обрезано 0",
       {kFrame, kInside, kTouching, kU, kMulti, kCentreOut, kArea}, 0},
  };
  int k = 0;
  for (const Row& r : rows) {
    const std::string name = "f" + std::to_string(k++) + ".sf";
    OpenFramed(name);
    const std::vector<TReadObj> src = Read(name);
    testguard::AsCommand([&] { CutObjectsByFrame("13*", false, r.cut, r.whole, r.centre); });
    EXPECT_EQ(view_.Status, r.status) << name;
    const std::vector<TReadObj> out = Read(name);
    ASSERT_EQ(out.size(), r.kept.size() + r.pieces) << name;
    for (size_t i = 0; i < r.kept.size(); ++i) EXPECT_EQ(out[i].Points.size(), src[size_t(r.kept[i] - 1)].Points.size());
    if (k > 1) CloseLastMap();  // each row cuts its own map alone
  }
  // The defaults, looked at piece by piece: the U line gives two lines with
  // its code and attributes, the two-part line one line per inside stretch
  // of each part, the holed area one area with its hole.
  const std::vector<TReadObj> out = Read("f0.sf");
  const size_t b = 3;
  for (size_t i = b; i < b + 6; ++i) {
    EXPECT_EQ(out[i].Loc, 2);
    EXPECT_EQ(out[i].Parts.size(), 1u);
    EXPECT_NEAR(Length(out[i]), 100, 1e-9);
  }
  EXPECT_EQ(out[b].Attr, "141:7/");
  EXPECT_EQ(out[b + 1].Attr, "141:7/");
  EXPECT_EQ(out[b + 6].Loc, 9);
  EXPECT_EQ(out[b + 6].Attr, "9:лес/");
  EXPECT_NEAR(Area(out[b + 6]), 100 * 100 - 20 * 20, 1e-9);
  // The drawing order files the pieces and no longer the cut objects.
  int ranked = 0;
  for (int c = 1; c <= kRankLists; ++c)
    for (int i = 1; i <= Project.ElProject[3].RankOut->SpisCont[c].Count(); ++i) ++ranked;
  EXPECT_EQ(ranked, 3 + 7);
}

TEST_F(SheetFrameTest, OnlySelectedObjectsAreCut) {
  // The map's last record deleted beforehand: the walk still knows where
  // the records of the run end.
  OpenFramed("f.sf");
  ASSERT_TRUE(testguard::AsCommand([] { return Project.ElProject[3].SFFile->DelNumbObject(kPointOut); }));
  Select({{kU, 3}, {kFrame, 3}});
  testguard::AsCommand([&] { CutObjectsByFrame("13*", true, true, true, true); });
  EXPECT_EQ(view_.Status, "Удалено 0 объектов    Обрезано 1");
  EXPECT_EQ(Read("f.sf").size(), 8u - 1 + 2);
}

TEST_F(SheetFrameTest, ExtensionPullsFirstPartVerticesOntoTheFrame) {
  // A two-part line: (103, 103) near the first frame vertex, (108, 106)
  // within 10 of the edges along X = 100... and Y = 100, (105, 500) near
  // the edge X = 100 only, (500, 500) far; the second part's (101, 300)
  // stays. An unselected line near the frame stays too.
  const Pts two = {{103, 103, 0}, {108, 106, 0}, {105, 500, 0}, {500, 500, 0}, {101, 300, 0}, {400, 300, 0}};
  MakeMap("e.sf", {MakeObj("13000000", '3', Square(100, 100, 800)), MakeObj("31410000", '8', two, "", {4, 2}),
                   MakeObj("31410000", '2', {{104, 200, 0}, {400, 200, 0}})});
  const int32_t map = OpenInProject("e.sf");
  Select({{2, map}, {1, map}});
  int32_t objs = 0, pts = 0;
  testguard::AsCommand([&] { ExtendObjectsToFrame(true, "13*", true, objs, pts, 0); });
  EXPECT_EQ(objs, 0);
  EXPECT_EQ(pts, 0);
  testguard::AsCommand([&] { ExtendObjectsToFrame(true, "13*", true, objs, pts, 10); });
  EXPECT_EQ(objs, 1);
  EXPECT_EQ(pts, 3);
  EXPECT_EQ(view_.Status, "Дотянуто 3 точек у 1 объектов");
  const std::vector<TReadObj> out = Read("e.sf");
  ASSERT_EQ(out.size(), 3u);
  const Pts want = {{100, 100, 0}, {108, 100, 0}, {100, 500, 0}, {500, 500, 0}, {101, 300, 0}, {400, 300, 0}};
  ASSERT_EQ(out[1].Points.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(out[1].Points[i].X, want[i].X) << i;
    EXPECT_DOUBLE_EQ(out[1].Points[i].Y, want[i].Y) << i;
  }
  EXPECT_DOUBLE_EQ(out[2].Points[0].X, 104);
  EXPECT_DOUBLE_EQ(out[0].Points[0].X, 100);
}

TEST_F(SheetFrameTest, ExtensionOnAGeodeticMapMeasuresInMetres) {
  // A frame of 0.01 degrees at latitude 55, longitude 37: a vertex 0.00001
  // degrees of latitude (about 1.1 m) inside the northern edge moves onto it
  // with Eps 2 m, not with Eps 0.5 m.
  MakeMap("g.sf", {MakeObj("13000000", '3', Square(55, 37, 0.01)),
                   MakeObj("31410000", '2', {{55.00999, 37.005, 0}, {55.005, 37.005, 0}})});
  const int32_t map = OpenInProject("g.sf");
  Select({{2, map}});
  int32_t objs = 0, pts = 0;
  testguard::AsCommand([&] { ExtendObjectsToFrame(true, "13*", false, objs, pts, 0.5); });
  EXPECT_EQ(pts, 0);
  testguard::AsCommand([&] { ExtendObjectsToFrame(true, "13*", false, objs, pts, 2); });
  EXPECT_EQ(pts, 1);
  const std::vector<TReadObj> out = Read("g.sf");
  EXPECT_NEAR(out[1].Points[0].X, 55.01, 1e-12);
  EXPECT_NEAR(out[1].Points[0].Y, 37.005, 1e-9);
}

// GEOS's intersection of each object with the frame polygon.
struct TGeosCut {
  size_t count = 0;
  double measure = 0;
};
TGeosCut GeosCut(const TReadObj& O, bool IsArea) {
  GEOSContextHandle_t h = GEOS_init_r();
  auto ring = [&](size_t b, size_t n) {
    GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(n), 2);
    for (size_t i = 0; i < n; ++i) GEOSCoordSeq_setXY_r(h, cs, unsigned(i), O.Points[b + i].X, O.Points[b + i].Y);
    return cs;
  };
  std::vector<GEOSGeometry*> parts;
  GEOSGeometry* g = nullptr;
  if (IsArea) {
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, ring(0, size_t(O.Parts[0])));
    std::vector<GEOSGeometry*> holes;
    size_t b = size_t(O.Parts[0]);
    for (size_t k = 1; k < O.Parts.size(); b += size_t(O.Parts[k++]))
      holes.push_back(GEOSGeom_createLinearRing_r(h, ring(b, size_t(O.Parts[k]))));
    g = GEOSGeom_createPolygon_r(h, shell, holes.data(), unsigned(holes.size()));
  } else {
    size_t b = 0;
    for (size_t k = 0; k < O.Parts.size(); b += size_t(O.Parts[k++]))
      parts.push_back(GEOSGeom_createLineString_r(h, ring(b, size_t(O.Parts[k]))));
    g = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), unsigned(parts.size()));
  }
  const Pts fp = Square(100, 100, 800);
  GEOSCoordSequence* fcs = GEOSCoordSeq_create_r(h, 5, 2);
  for (unsigned i = 0; i < 5; ++i) GEOSCoordSeq_setXY_r(h, fcs, i, fp[i].X, fp[i].Y);
  GEOSGeometry* frame = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, fcs), nullptr, 0);
  GEOSGeometry* cut = GEOSIntersection_r(h, g, frame);
  GEOSGeometry* merged = IsArea ? GEOSGeom_clone_r(h, cut) : GEOSLineMerge_r(h, cut);
  TGeosCut r;
  r.count = size_t(GEOSGetNumGeometries_r(h, merged));
  if (IsArea)
    GEOSArea_r(h, merged, &r.measure);
  else
    GEOSLength_r(h, merged, &r.measure);
  for (GEOSGeometry* x : {g, frame, cut, merged}) GEOSGeom_destroy_r(h, x);
  GEOS_finish_r(h);
  return r;
}

TEST_F(SheetFrameTest, PiecesAgreeWithGeosIntersection) {
  OpenFramed("f.sf");
  const std::vector<TReadObj> src = Read("f.sf");
  testguard::AsCommand([&] { CutObjectsByFrame("13*", false, true, false, false); });
  const std::vector<TReadObj> out = Read("f.sf");
  // Pieces appended in the order of the cut objects: U, two-part line,
  // centre-out line, area.
  size_t at = 5;
  for (int32_t rec : {kU, kMulti, kCentreOut, kArea}) {
    const TReadObj& o = src[size_t(rec - 1)];
    const bool area = o.Loc == 3 || o.Loc == 9;
    const TGeosCut g = GeosCut(o, area);
    double measure = 0;
    for (size_t i = 0; i < g.count; ++i) measure += area ? Area(out[at + i]) : Length(out[at + i]);
    EXPECT_NEAR(measure, g.measure, 1e-9) << rec;
    at += g.count;
  }
  EXPECT_EQ(at, out.size());
}

}  // namespace
}  // namespace seltest

namespace seltest {
namespace {

// The cut's crossing test looks only at the frame edges near an object:
// on lines of whole coordinates around a jagged frame (touching its
// vertices and running along its edges often) it cuts exactly the lines
// that the plain test over every frame edge finds crossing.
TEST_F(SheetFrameTest, TheCrossingTestAgreesWithThePlainOne) {
  std::vector<TPointDouble> ring;
  for (int k = 0; k < 12; ++k) ring.push_back({100.0 + k * 60, k % 2 ? 300.0 : 200.0});
  for (const TPointDouble& p : std::vector<TPointDouble>{{760, 900}, {100, 900}, {100, 200}}) ring.push_back(p);
  Pts frame;
  for (const TPointDouble& p : ring) frame.push_back({p.X, p.Y, 0});
  std::vector<TSfRawObject> objs{MakeObj("13000000", '3', frame)};
  std::vector<bool> crossing;
  uint32_t seed = 7;
  auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return double((seed >> 8) % uint32_t(range));
  };
  for (int i = 0; i < 400; ++i) {
    // Near the jagged edge, on the frame's grid of 20.
    const TPointDouble a{80 + 20 * next(40), 160 + 20 * next(10)};
    const TPointDouble b{a.X + 20 * (next(5) - 2), a.Y + 20 * (next(5) - 2)};
    const TPointDouble c{b.X + 20 * (next(3) - 1), b.Y + 20 * (next(5) - 2)};
    objs.push_back(MakeObj("31410000", '2', {{a.X, a.Y, 0}, {b.X, b.Y, 0}, {c.X, c.Y, 0}}));
    crossing.push_back(IsCrossSegmentPointsInner(a, b, ring.data(), int32_t(ring.size())) ||
                       IsCrossSegmentPointsInner(b, c, ring.data(), int32_t(ring.size())));
  }
  MakeMap("jag.sf", objs);
  const int32_t m = OpenInProject("jag.sf");
  testguard::AsCommand([&] { CutObjectsByFrame("1300*", false, true, false, false); });
  ISFFile* sf = Project.ElProject[m].SFFile;
  int cut = 0;
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(!sf->GetNumbObject(i + 2), bool(crossing[size_t(i)])) << i;
    cut += crossing[size_t(i)];
  }
  EXPECT_GT(cut, 50);
  EXPECT_LT(cut, 350);
}

}  // namespace
}  // namespace seltest
