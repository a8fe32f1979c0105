// Whole-map operations: the cut by a polygon (held to GEOS on fixture maps),
// union and conversion to plane metres, copying and appending listed
// objects, segment split and join; refused targets and failed writes.
#include <cmath>
#include <functional>

#include "child_limit.h"
#include "cut_fixtures.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapview/dialogs/SaveForm.h"
#include "mapops_fixture.h"
#include "command_guard.h"

namespace {

class MapOpsCutTest : public MapOpsTest {
 protected:
  // The cutting polygon from rings.
  static void Polygon(TPolyMetric& m, const std::vector<cutfix::Ring>& rings) {
    m.ClearAll();
    for (const cutfix::Ring& r : rings) {
      std::vector<TPointDouble> p;
      for (const cutfix::P& q : r) p.push_back({q.x, q.y});
      ASSERT_TRUE(m.AddSubObj(p.data(), int(p.size())));
    }
  }
  static void Rect(TPolyMetric& m, double x0, double y0, double x1, double y1) {
    Polygon(m, {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}});
  }
  std::string Out() { return Path("out"); }
  bool Cut(const char* mask, const TPolyMetric& poly, int32_t exclMap = 0, int32_t exclRec = 0) {
    return CutMapsByPolygon(exclMap, exclRec, mask, poly, WorkMap, Out(), false);
  }
};

double RingArea(const std::vector<TXYZ>& p, size_t beg, size_t n) {
  double s = 0;
  for (size_t i = beg; i + 1 < beg + n; ++i) s += p[i].X * p[i + 1].Y - p[i + 1].X * p[i].Y;
  return std::fabs(s) / 2;
}

// Area (outer ring less holes) or length of an object read back.
double Measure(const TReadObj& o, bool area) {
  double v = 0;
  size_t beg = 0;
  for (size_t k = 0; k < o.Parts.size(); ++k) {
    const size_t n = size_t(o.Parts[k]);
    if (area) {
      v += (k == 0 ? 1 : -1) * RingArea(o.Points, beg, n);
    } else {
      for (size_t i = beg; i + 1 < beg + n; ++i)
        v += std::hypot(o.Points[i + 1].X - o.Points[i].X, o.Points[i + 1].Y - o.Points[i].Y);
    }
    beg += n;
  }
  return v;
}

TSfRawObject FromFixture(const cutfix::Obj& o) {
  TSfRawObject r = MakeObj(o.loc == '2' ? "31100000" : "71100000", o.loc, {}, "9:f/");
  for (const cutfix::Ring& ring : o.parts) {
    for (const cutfix::P& p : ring) r.Points.push_back({p.x, p.y, 0});
    r.Parts.push_back(int32_t(ring.size()));
  }
  return r;
}

// GEOS's areas and lengths of the same intersections, made by
// tools/cut_reference.cc.
TEST_F(MapOpsCutTest, SumsMatchGeos) {
  struct Ref {
    uint64_t seed;
    double area, length;
  } refs[] = {
      {1, 49841.962530368131, 3889.9706154643372},
      {2, 49986.082347301039, 2244.3788326870126},
      {3, 60997.909795680018, 2437.8021433528897},
      {4, 57046.744475508305, 4227.2819822531446},
  };
  TPolyMetric poly;
  Polygon(poly, cutfix::CutPolygon());
  for (const Ref& r : refs) {
    std::vector<TSfRawObject> objs;
    for (const cutfix::Obj& o : cutfix::MakeFixture(r.seed)) objs.push_back(FromFixture(o));
    Project.Count = 0;
    MakeMap("src", objs);
    OpenInProject("src");
    ui::ScriptedInteraction s;
    ASSERT_TRUE(Cut("*", poly)) << r.seed;
    EXPECT_TRUE(s.Questions().empty()) << "no unprocessed object, seed " << r.seed;
    CloseAllMapFiles();
    double area = 0, length = 0;
    for (const TReadObj& o : ReadMap(Out())) {
      EXPECT_EQ(o.Attr, "9:f/");
      if (o.Loc == 2 || o.Loc == 8) length += Measure(o, false);
      if (o.Loc == 3 || o.Loc == 9) area += Measure(o, true);
    }
    EXPECT_NEAR(area, r.area, 1e-6 * r.area) << r.seed;
    EXPECT_NEAR(length, r.length, 1e-6 * r.length) << r.seed;
  }
}

TEST_F(MapOpsCutTest, MaskExclusionAndEmptyResult) {
  MakeMap("a", {MakeObj("21000000", '2', {{-1, 5, 0}, {11, 5, 0}}, "9:l/"),  // crosses the hole's square
                MakeObj("91000000", '2', {{500, 500, 0}, {600, 600, 0}}),     // not in the mask
                MakeObj("22000000", '1', {{5, 1, 0}}),                        // inside
                MakeObj("22000000", '1', {{50, 50, 0}}),                      // outside
                MakeObj("23000000", '3', Square(100, 100, 10)),               // excluded
                MakeObj("23000000", '3', Square(1, 1, 2))});
  const int32_t k = OpenInProject("a");
  TPolyMetric poly;
  // A square with a hole: the line goes in and out twice.
  Polygon(poly, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}}});
  ASSERT_TRUE(Cut("2*", poly, k, 5));
  auto objs = ReadMap(Out());
  ASSERT_EQ(objs.size(), 6u);
  EXPECT_EQ(objs[0].Code, "21000000");
  EXPECT_EQ(objs[0].Loc, 2);
  EXPECT_EQ(objs[0].Attr, "9:l/");
  EXPECT_EQ(objs[1].Attr, "9:l/");
  EXPECT_DOUBLE_EQ(Measure(objs[0], false) + Measure(objs[1], false), 8);
  EXPECT_EQ(objs[2].Code, "91000000");
  EXPECT_EQ(objs[2].Points[1].X, 600);
  EXPECT_EQ(objs[3].Points[0].X, 5);
  EXPECT_EQ(objs[4].Points[0].X, 100);  // excluded, whole
  EXPECT_DOUBLE_EQ(Measure(objs[5], true), 4);

  // Covering nothing: no file.
  Rect(poly, 5000, 5000, 5001, 5001);
  EXPECT_TRUE(Cut("*", poly));
  EXPECT_FALSE(MapExists(Out()));
  EXPECT_FALSE(WorkMap->Reset()) << "the work map is left closed";
}

// Deleting inside an area: a huge rectangle with the area as its hole,
// mask "2*".
TEST_F(MapOpsCutTest, DeleteInsideForm) {
  MakeMap("a", {MakeObj("21000000", '2', {{-10, 5, 0}, {20, 5, 0}}),  // crosses the area
                MakeObj("22000000", '1', {{5, 5, 0}}),                // inside: deleted
                MakeObj("22000000", '1', {{50, 50, 0}}),              // outside: kept
                MakeObj("51000000", '1', {{5, 5, 0}}),                // not in the mask
                MakeObj("71000000", '3', Square(0, 0, 10))});         // the active area
  const int32_t k = OpenInProject("a");
  const double big = 3.4028234663852886e+38;
  TPolyMetric poly;
  Polygon(poly, {{{-big, -big}, {-big, big}, {big, big}, {big, -big}, {-big, -big}},
                 {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
  ASSERT_TRUE(Cut("2*", poly, k, 5));
  const auto objs = ReadMap(Out());
  ASSERT_EQ(objs.size(), 5u);
  EXPECT_DOUBLE_EQ(Measure(objs[0], false) + Measure(objs[1], false), 20);
  EXPECT_EQ(objs[2].Points[0].X, 50);
  EXPECT_EQ(objs[3].Code, "51000000");
  EXPECT_EQ(objs[4].Code, "71000000");
}

TEST(MapOpsUnits, GaussToMeters) {
  struct Case {
    int32_t unit;
    double in, out;
  } cases[] = {{1, 12345, 12345}, {2, 12345, 1234.5}, {3, 12345, 123.45}, {4, 12345, 0}, {0, 7, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(GaussToMeters(c.unit, c.in), c.out) << c.unit;
  TElProject el;
  el.BaseSF.GaussUnit = 3;
  el.BaseSF.RectGaussD = {100, 200, 300, 400, 500, 600, 700, 800};
  EXPECT_TRUE(CalcGaussMeter(el));
  EXPECT_DOUBLE_EQ(el.GaussMeter.Y4, 8);
  el.BaseSF.GaussUnit = 5;
  EXPECT_FALSE(CalcGaussMeter(el));
  EXPECT_DOUBLE_EQ(el.GaussMeter.Y4, 800);
}

TEST(MapOpsUnits, VerifySheetFrame) {
  auto good = [] {
    TElProject el;
    el.FileName = "m.sf";
    el.BaseSF.GaussUnit = 1;
    el.BaseSF.RectGaussD = {0, 0, 10, 0, 10, 10, 0, 10};
    el.BaseSF.AngleLocD = {0, 0, 1, 0, 1, 1, 0, 1};
    el.BaseSF.GabaritList = {0, 0, 1, 1};
    return el;
  };
  struct Case {
    std::function<void(TElProject&)> spoil;
    const char* text;
  } cases[] = {
      {[](TElProject& e) { e.BaseSF.GaussUnit = 0; }, "m.sf  Не задана единица измерения Гаусса"},
      {[](TElProject& e) { e.BaseSF.RectGaussD = {1, 0, 1, 5, 1, 6, 1, 7}; }, "m.sf  Некорректные координаты Гаусса"},
      {[](TElProject& e) { e.BaseSF.AngleLocD = {0, 2, 1, 2, 3, 2, 4, 2}; }, "m.sf  Некорректные локальные координаты"},
      {[](TElProject& e) { e.BaseSF.GabaritList.Xmax = 0; }, "m.sf  Некорректные габариты листа"},
  };
  ui::ScriptedInteraction s;
  TElProject el = good();
  EXPECT_TRUE(VerifySheetFrame(el));
  for (const Case& c : cases) {
    TElProject e = good();
    c.spoil(e);
    EXPECT_FALSE(VerifySheetFrame(e));
    ASSERT_FALSE(s.Questions().empty());
    EXPECT_EQ(s.Questions().back().text, c.text);
  }
  EXPECT_EQ(s.Questions().size(), 4u);
}

TEST_F(MapOpsTest, UnionInMetres) {
  MakeMap("a", {MakeObj("100", '1', {{0, 0, 0}}, "9:a/")}, 1, 6000000, 7500000);
  MakeMap("b", {Obj3D("100", '2', {{500, 0, 4}, {1000, 1000, 5}})}, 3, 6001000, 7500000, 2);
  MakeMap("z", {MakeObj("100", '1', {{0, 0, 0}})}, 0);
  ui::ScriptedInteraction s;
  EXPECT_FALSE(UnionMaps({Path("a")}, Path("u")));
  ASSERT_TRUE(UnionMaps({Path("a"), Path("b")}, Path("u")));
  const auto objs = ReadMap(Path("u"));
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_NEAR(objs[0].Points[0].X, 6000000, 1e-6);
  EXPECT_EQ(objs[0].Attr, "9:a/");
  EXPECT_NEAR(objs[1].Points[0].X, 6002000, 1e-6);
  EXPECT_NEAR(objs[1].Points[1].Y, 7502000, 1e-6);
  EXPECT_EQ(objs[1].Points[1].Z, 5);
  EXPECT_TRUE(s.Questions().empty());

  // GaussUnit 0 stops with the message; no partly written map is left.
  EXPECT_FALSE(UnionMaps({Path("a"), Path("z")}, Path("v")));
  ASSERT_EQ(s.Questions().size(), 1u);
  EXPECT_EQ(s.Questions()[0].text, "Неверное значение единицы Гаусса !");
  EXPECT_FALSE(MapExists(Path("v")));
  // A source as the target is refused before anything is written.
  const std::string before = SetBytes(Path("a"));
  EXPECT_FALSE(UnionMaps({Path("a"), Path("b")}, Path("a")));
  EXPECT_EQ(SetBytes(Path("a")), before);
}

TEST_F(MapOpsTest, ConvertReplacesTheSource) {
  MakeMap("c", {MakeObj("100", '3', Square(0, 0, 10)), MakeObj("100", '3', {{0, 0, 0}, {1, 1, 0}}),
                Obj3D("100", '2', {{1000, 1000, 3}, {0, 0, 4}})},
          2, 6000000, 7500000);
  // A map of the person's named like a copy of the source is not touched.
  MakeMap("c_copy", {MakeObj("100", '1', {{5, 5, 0}})});
  const std::string theirs = SetBytes(Path("c_copy"));
  ASSERT_TRUE(ConvertMapToGauss(Path("c")));
  EXPECT_EQ(SetBytes(Path("c_copy")), theirs);
  EXPECT_FALSE(MapExists(NewMapTempName(Path("c"))));
  const auto objs = ReadMap(Path("c"));
  ASSERT_EQ(objs.size(), 2u);  // the two-point area is dropped
  EXPECT_NEAR(objs[0].Points[2].X, 6000010, 1e-6);
  EXPECT_NEAR(objs[1].Points[0].Y, 7501000, 1e-6);
  EXPECT_EQ(objs[1].Points[0].Z, 3);
  // A wrong unit: the message, nothing changed.
  MakeMap("w", {MakeObj("100", '1', {{0, 0, 0}})}, 5);
  const std::string before = SetBytes(Path("w"));
  ui::ScriptedInteraction s;
  EXPECT_FALSE(ConvertMapToGauss(Path("w")));
  ASSERT_EQ(s.Questions().size(), 1u);
  EXPECT_EQ(s.Questions()[0].text, "Неверное значение единицы Гаусса !");
  EXPECT_EQ(SetBytes(Path("w")), before);
}

TEST_F(MapOpsTest, CopyAndAppendListedObjects) {
  MakeMap("a", {MakeObj("100", '1', {{1, 1, 0}}, "9:a/"), Obj3D("200", '2', {{0, 0, 1}, {5, 5, 2}})});
  const int32_t k = OpenInProject("a");
  TIntIntCont pairs;
  ASSERT_TRUE(pairs.AddVal({2, k}));
  ASSERT_TRUE(pairs.AddVal({1, k}));
  EXPECT_TRUE(CopyObjectsToNewMap(Path("n"), pairs));
  auto objs = ReadMap(Path("n"));
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0].Code, "200");
  EXPECT_EQ(objs[0].Points[1].Z, 2);
  EXPECT_EQ(objs[1].Attr, "9:a/");

  // A missing source adds no record and the result is false.
  ASSERT_TRUE(pairs.AddVal({99, k}));
  ASSERT_TRUE(pairs.AddVal({1, 7}));
  EXPECT_FALSE(AppendObjectsToMap(Path("n"), pairs));
  objs = ReadMap(Path("n"));
  ASSERT_EQ(objs.size(), 4u);
  EXPECT_EQ(objs[3].Attr, "9:a/");
  EXPECT_EQ(objs[2].Points[1].Z, 2);
  // The open map itself is refused as a target.
  ui::ScriptedInteraction s;
  const std::string before = SetBytes(Path("a"));
  EXPECT_FALSE(CopyObjectsToNewMap(Path("a"), pairs));
  EXPECT_FALSE(AppendObjectsToMap(Path("a"), pairs));
  EXPECT_EQ(s.Questions().size(), 2u);
  CloseAllMapFiles();
  EXPECT_EQ(SetBytes(Path("a")), before);
}

TEST_F(MapOpsTest, SplitAndJoinSegments) {
  MakeMap("a", {MakeObj("100", '3', Square(0, 0, 10), "9:a/"), MakeObj("300", '1', {{1, 1, 0}})});
  ASSERT_TRUE(OpenMap("a"));
  ASSERT_TRUE(SplitLinesToSegments(sf_, Path("seg"), "555", false, true));
  sf_->Close();
  auto objs = ReadMap(Path("seg"));
  ASSERT_EQ(objs.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(objs[size_t(i)].Code, "555");
    EXPECT_EQ(objs[size_t(i)].Loc, 2);
    EXPECT_EQ(objs[size_t(i)].Points.size(), 2u);
    EXPECT_EQ(objs[size_t(i)].Attr, "9:a/");
  }
  EXPECT_EQ(objs[4].Code, "300");
  // With LinesOnly the area stays whole.
  ASSERT_TRUE(OpenMap("a"));
  ASSERT_TRUE(SplitLinesToSegments(sf_, Path("seg2"), "555", true, false));
  sf_->Close();
  EXPECT_EQ(ReadMap(Path("seg2")).size(), 2u);

  ASSERT_TRUE(OpenMap("seg"));
  ASSERT_TRUE(JoinSegmentsToLines(sf_, Path("joined"), "777", 0.001, true, false, 0, false));
  sf_->Close();
  objs = ReadMap(Path("joined"));
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0].Code, "300");
  EXPECT_EQ(objs[1].Code, "777");
  EXPECT_EQ(objs[1].Attr, "");
  EXPECT_EQ(objs[1].Points.size(), 5u);
  EXPECT_DOUBLE_EQ(Measure(objs[1], false), 40);
}

// Strokes are two-point lines of one part, with heights or without: they
// are joined, open lines first; a longer line, a two-part object and a
// point are copied as they are, before the joined lines.
TEST_F(MapOpsTest, JoinSegmentsTakesPlaneAndHeightStrokesAndCopiesTheRest) {
  MakeMap("s", {MakeObj("1", '2', {{0, 0, 0}, {10, 0, 0}}), MakeObj("300", '2', {{0, 50, 0}, {5, 50, 0}, {9, 51, 0}}),
                MakeObj("1", '2', {{10, 0, 0}, {10, 10, 0}}), Obj3D("1", '2', {{30, 0, 5}, {40, 0, 5}}),
                MakeObj("1", '2', {{10, 10, 0}, {0, 10, 0}}), MakeObj("400", '7', {{0, 60, 0}, {1, 61, 0}}, "", {1, 1}),
                MakeObj("1", '2', {{0, 10, 0}, {0, 0, 0}}), MakeObj("1", '2', {{20, 0, 0}, {30, 0, 0}}),
                MakeObj("500", '1', {{7, 7, 0}})});
  ASSERT_TRUE(OpenMap("s"));
  ASSERT_TRUE(JoinSegmentsToLines(sf_, Path("sj"), "777", 0.001, true, false, 0, false));
  sf_->Close();
  const auto objs = ReadMap(Path("sj"));
  ASSERT_EQ(objs.size(), 5u);
  const std::vector<std::string> codes = {"300", "400", "500", "777", "777"};
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(objs[i].Code, codes[i]) << i;
  EXPECT_EQ(objs[0].Points.size(), 3u);
  EXPECT_EQ(objs[1].Points.size(), 2u);
  const std::vector<std::pair<double, double>> open = {{40, 0}, {30, 0}, {20, 0}};
  const std::vector<std::pair<double, double>> ring = {{10, 0}, {0, 0}, {0, 10}, {10, 10}, {10, 0}};
  for (const auto& [obj, want] : {std::pair{&objs[3], &open}, std::pair{&objs[4], &ring}}) {
    ASSERT_EQ(obj->Points.size(), want->size());
    for (size_t i = 0; i < want->size(); ++i) {
      EXPECT_EQ(obj->Points[i].X, (*want)[i].first) << i;
      EXPECT_EQ(obj->Points[i].Y, (*want)[i].second) << i;
    }
  }
}

// A full disk during a cut, a union or a conversion: false, no partly
// written map, an earlier result of the name and every source as they
// were, the work map closed.
TEST_F(MapOpsTest, FullDiskLeavesSourcesUnchanged) {
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < 3000; ++i) objs.push_back(MakeObj("21000000", '2', Line(10, i % 900), "9:x/"));
  MakeMap("a", objs, 2);
  MakeMap("b", objs, 2);
  const std::string a = SetBytes(Path("a")), b = SetBytes(Path("b"));
  const int64_t limit = sys::FileSize(Path("a.mf")) / 2;
  OpenInProject("a");
  TPolyMetric poly;
  const TPointDouble sq[] = {{-1, -1}, {-1, 5000}, {5000, 5000}, {5000, -1}, {-1, -1}};
  ASSERT_TRUE(poly.AddSubObj(sq, 5));
  struct Case {
    const char* name;
    std::function<bool()> run;
    const char* out;
  } cases[] = {
      {"cut", [&] { return CutMapsByPolygon(0, 0, "*", poly, WorkMap, Path("out"), false); }, "out"},
      {"union", [&] { return UnionMaps({Path("a"), Path("b")}, Path("u")); }, "u"},
      {"convert", [&] { return ConvertMapToGauss(Path("b")); }, "b_copy"},
  };
  for (bool earlier : {false, true}) {
    for (const Case& c : cases) {
      // An earlier result of the name stays byte for byte; the conversion
      // replaces its source, and a map of the person's named like a copy of
      // the source stays too.
      const bool kept = earlier;
      if (kept) MakeMap(c.out, {MakeObj("100", '1', {{1, 1, 0}})});
      const std::string was = kept ? SetBytes(Path(c.out)) : std::string();
      EXPECT_FALSE(InChildWithFileLimit(limit, [&] {
        const bool r = c.run();
        return r || WorkMap->Reset();  // closed and false is the sound end
      })) << c.name;
      if (kept) {
        EXPECT_EQ(SetBytes(Path(c.out)), was) << c.name;
      } else {
        EXPECT_FALSE(MapExists(Path(c.out))) << c.name;
      }
      EXPECT_FALSE(MapExists(NewMapTempName(Path(c.out)))) << c.name;
      EXPECT_FALSE(MapExists(NewMapTempName(Path("b")))) << c.name;
      EXPECT_EQ(SetBytes(Path("a")), a) << c.name;
      EXPECT_EQ(SetBytes(Path("b")), b) << c.name;
    }
  }
  // With room they all succeed.
  EXPECT_TRUE(CutMapsByPolygon(0, 0, "*", poly, WorkMap, Path("out"), false));
  EXPECT_EQ(ReadMap(Path("out")).size(), 3000u);
}

// NewMap refuses the files of an open map, for every caller.
TEST_F(MapOpsTest, NewMapRefusesAnOpenMap) {
  MakeMap("a", {MakeObj("100", '1', {{1, 1, 0}})});
  OpenInProject("a");
  const std::string before = SetBytes(Path("a"));
  ui::ScriptedInteraction s;
  EXPECT_FALSE(WorkMap->NewMap(Path("a").c_str()));
  EXPECT_FALSE(WorkMap->NewMap((Path("x/../a") + ".sf").c_str()));
  EXPECT_EQ(s.Questions().size(), 2u);
  TPolyMetric poly;
  const TPointDouble sq[] = {{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}};
  ASSERT_TRUE(poly.AddSubObj(sq, 5));
  EXPECT_FALSE(CutMapsByPolygon(0, 0, "*", poly, WorkMap, Path("a"), false));
  EXPECT_EQ(SetBytes(Path("a")), before);
  EXPECT_TRUE(WorkMap->NewMap(Path("fresh").c_str()));
}

}  // namespace

namespace {

// A header Count of 0 (the divisor of the progress), empty maps and a
// metric that cannot be read: nothing crashes, readable objects go through.
TEST_F(MapOpsTest, BadHeadersEmptyMapsAndUnreadableMetrics) {
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < 150; ++i) objs.push_back(MakeObj("21000000", '2', Line(3, i % 50)));
  MakeMap("zero", objs, 1);
  PatchValue<int32_t>(Path("zero.sf"), 52, 0);
  MakeMap("empty", {}, 1);
  MakeMap("bad", {MakeObj("21000000", '2', Line(3)), MakeObj("21000000", '2', Line(4, 1))}, 1);
  // The second object's metric lies past the end of the cut-back file.
  Truncate(Path("bad.mf"), sys::FileSize(Path("bad.mf")) - 8);
  TPolyMetric poly;
  const TPointDouble sq[] = {{-1, -1}, {-1, 500}, {500, 500}, {500, -1}, {-1, -1}};
  ASSERT_TRUE(poly.AddSubObj(sq, 5));
  for (const char* n : {"zero", "empty", "bad"}) OpenInProject(n);
  ui::ScriptedInteraction s;
  ASSERT_TRUE(CutMapsByPolygon(0, 0, "*", poly, WorkMap, Path("out"), true));
  EXPECT_EQ(ReadMap(Path("out")).size(), 151u);
  ASSERT_TRUE(UnionMaps({Path("zero"), Path("empty"), Path("bad")}, Path("u")));
  EXPECT_EQ(ReadMap(Path("u")).size(), 151u);
  CloseAllMapFiles();
  Project.Count = 0;
  ASSERT_TRUE(UnionMaps({Path("empty"), Path("empty")}, Path("u2")));
  EXPECT_TRUE(ReadMap(Path("u2")).empty());
  EXPECT_TRUE(ConvertMapToGauss(Path("empty")));
  EXPECT_TRUE(ConvertMapToGauss(Path("bad")));
  EXPECT_EQ(ReadMap(Path("bad")).size(), 1u);
  EXPECT_TRUE(s.Questions().empty());
}

// Split and join never write over their own source.
TEST_F(MapOpsTest, SegmentsRefuseTheirSource) {
  MakeMap("a", {MakeObj("100", '2', Line(3))});
  int32_t err = 0;
  ASSERT_TRUE(WorkMap->Open(Path("a").c_str(), false, err));
  EXPECT_FALSE(SplitLinesToSegments(WorkMap, Path("s"), "5", false, false));
  EXPECT_FALSE(JoinSegmentsToLines(WorkMap, Path("j"), "5", 0.1, false, false, 0, false));
  WorkMap->Close();
  ASSERT_TRUE(WorkMap2->Open(Path("a").c_str(), false, err));
  const std::string before = SetBytes(Path("a"));
  ui::ScriptedInteraction s;
  EXPECT_FALSE(SplitLinesToSegments(WorkMap2, Path("a"), "5", false, false));
  EXPECT_FALSE(JoinSegmentsToLines(WorkMap2, Path("a"), "5", 0.1, false, false, 0, false));
  EXPECT_EQ(s.Questions().size(), 2u);
  WorkMap2->Close();
  EXPECT_EQ(SetBytes(Path("a")), before);
}

}  // namespace

namespace {

// An area that only shares an edge with the polygon leaves no flat piece.
TEST_F(MapOpsTest, NoFlatAreaPieces) {
  MakeMap("a", {MakeObj("71000000", '3', Square(10, 0, 10)), MakeObj("71000000", '3', {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}, {0, 0, 0}}),
                MakeObj("22000000", '1', {{5, 1, 0}})});
  OpenInProject("a");
  TPolyMetric poly;
  const TPointDouble sq[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  ASSERT_TRUE(poly.AddSubObj(sq, 5));
  ASSERT_TRUE(CutMapsByPolygon(0, 0, "*", poly, WorkMap, Path("out"), false));
  const auto objs = ReadMap(Path("out"));
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0].Loc, 3);  // the triangle inside, closed: 4 points
  EXPECT_EQ(objs[0].Points.size(), 4u);
  EXPECT_EQ(objs[1].Loc, 1);
}

}  // namespace

namespace {

// The union of all open maps: at least two, the changed ones offered for
// saving first.
TEST_F(MapOpsTest, UnionAllOpenMaps) {
  MakeMap("a", {MakeObj("100", '1', {{0, 0, 0}})});
  MakeMap("b", {MakeObj("200", '1', {{10, 10, 0}})});
  OpenInProject("a", true);
  ui::ScriptedInteraction s;
  EXPECT_FALSE(UnionAllMaps(Path("u")));
  OpenInProject("b");
  ASSERT_TRUE(testguard::AsCommand([] {
    return Project.ElProject[1].SFFile->GetNumbObject(1) && Project.ElProject[1].SFFile->SetAttribLine("5:x/");
  }));
  // The save prompt "Запись" answered with "Сохранить".
  s.AnswerModal(ui::mrOk);
  ASSERT_TRUE(UnionAllMaps(Path("u")));
  FreeSaveForm();
  const auto objs = ReadMap(Path("u"));
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0].Attr, "5:x/");  // saved before the union read it
  EXPECT_EQ(objs[1].Code, "200");
  ASSERT_EQ(s.Questions().size(), 1u);
  EXPECT_EQ(s.Questions()[0].caption, "Запись");
  EXPECT_FALSE(s.Questions()[0].unanswered);
}

}  // namespace
