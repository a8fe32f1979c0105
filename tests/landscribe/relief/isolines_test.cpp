// Isolines from spot heights: the levels, the height shift, the lines
// written into the map, and three oracles: a plane (straight lines exactly
// where the plane equals the level), a cone (closed rings on the analytic
// circles) and a hill on a regular grid held to GDAL's contour generator
// (tools/contour_reference.cc).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "landscribe/mapstore/map_fixture.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/isolines/Isolines.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

struct TIsoline {
  std::string Code;
  int32_t Loc = 0;
  std::string Level;
  std::vector<TPointDouble> Pts;
  double Length() const {
    double s = 0;
    for (size_t k = 1; k < Pts.size(); ++k) s += std::hypot(Pts[k].X - Pts[k - 1].X, Pts[k].Y - Pts[k - 1].Y);
    return s;
  }
  bool Closed() const { return Pts.size() > 3 && Pts.front().X == Pts.back().X && Pts.front().Y == Pts.back().Y; }
};

class Isolines : public MapDirTest {
 protected:
  struct TSpot {
    double X, Y, H;
  };
  void WriteSpots(const std::string& name, const std::vector<TSpot>& spots) {
    std::vector<TSfRawObject> objs;
    for (const TSpot& s : spots)
      objs.push_back(MakeObj("12500000", '1', {{s.X, s.Y, 0}}, "141:" + sys::FormatC("%.17g", s.H) + "/"));
    WriteMap(name, objs);
    ASSERT_TRUE(OpenMap(name));
  }
  // The line objects added to the map (every object that is not a spot
  // height).
  std::vector<TIsoline> Lines(const char* Attr = "141") {
    std::vector<TIsoline> out;
    EXPECT_TRUE(sf_->Reset());
    while (sf_->GetNextObject()) {
      if (std::string(sf_->GetCharCode()) == "12500000") continue;
      TIsoline l;
      l.Code = sf_->GetCharCode();
      l.Loc = sf_->GetLoc();
      EXPECT_TRUE(GetAttrValueByName(sf_, Attr, l.Level));
      TPolyMetric m;
      EXPECT_TRUE(GetObjMetric(sf_, m));
      l.Pts.assign(m.GetPointerToPoints(), m.GetPointerToPoints() + m.CountPoints());
      out.push_back(l);
    }
    return out;
  }
};

TEST(IsolineLevels, AnnouncedAndBuilt) {
  struct Case {
    double Hmin, Hmax, Step;
    int32_t Count;
    std::vector<double> Built;
  };
  const Case cases[] = {
      {103, 161, 20, 10, {120, 140, 160}},
      {-50, -5, 20, 2, {}},             // all below 0: levels 0 and 20 announced, none built
      {-300, -100, 20, 0, {}},          // Round(-5) + 2 < 1: nothing announced
      {0, 40, 20, 4, {0, 20, 40}},      // the bounds are built
      {12.5, 12.5, 0.5, 27, {12.5}},
  };
  for (const Case& c : cases) {
    int32_t n = -1;
    std::vector<double> built;
    ASSERT_TRUE(IsolineLevels(c.Hmin, c.Hmax, c.Step, n, built)) << c.Hmin;
    EXPECT_EQ(n, c.Count) << c.Hmin;
    EXPECT_EQ(built, c.Built) << c.Hmin;
  }
  EXPECT_EQ(IsolineStepText(3, 10, 40), "Шаг 3/10   H=40");
}

TEST(IsolineLevels, StepThatGivesNoEndOfLevelsIsRefused) {
  const double bad[] = {0, -20, NAN, INFINITY, -INFINITY, 1e-9};
  for (double step : bad) {
    int32_t n = -1;
    std::vector<double> built;
    EXPECT_FALSE(IsolineLevels(100, 1000, step, n, built)) << step;
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(built.empty());
  }
}

TEST(IsolineLevels, HeightShiftMovesVerticesOffTheLevel) {
  struct Case {
    double H, L, HEps, Want;
  };
  const Case cases[] = {
      {140.03, 140, 0.05, 140.01}, {139.97, 140, 0.05, 139.99}, {140, 140, 0.05, 140.01},
      {140.03, 140, 0, 140.03},    {140.06, 140, 0.05, 140.06}, {140.03, 140, -1, 140.03},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ShiftHeightOffLevel(c.H, c.L, c.HEps), c.Want) << c.H;
}

TEST_F(Isolines, SpotHeightsFrom103To161DrawLevels120To160) {
  std::vector<TSpot> s;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1000);
  for (int k = 0; k < 200; ++k) {
    const double x = u(rng), y = u(rng);
    s.push_back({x, y, 103 + 58 * (x + y) / 2000});
  }
  s.push_back({0, 0, 103});
  s.push_back({1000, 1000, 161});
  WriteSpots("a.sf", s);
  ASSERT_TRUE(CreateAllIsolines(sf_, "21210000", "141", true, 20, 0.05));
  std::map<std::string, int> levels;
  for (const TIsoline& l : Lines()) {
    EXPECT_EQ(l.Loc, 2);
    EXPECT_EQ(l.Code, "21210000");
    EXPECT_GE(l.Pts.size(), 2u);
    ++levels[l.Level];
  }
  EXPECT_EQ(levels, (std::map<std::string, int>{{"120", 1}, {"140", 1}, {"160", 1}}));
}

TEST_F(Isolines, NothingToDrawGivesTrueAndWritesNothing) {
  WriteSpots("neg.sf", {{0, 0, -10}, {100, 0, -50}, {0, 100, -30}, {100, 100, -5}});
  EXPECT_TRUE(CreateAllIsolines(sf_, "21210000", "141", false, 20, 0.05));
  EXPECT_TRUE(Lines().empty());
  // One isoline outside [Hmin, Hmax].
  EXPECT_TRUE(CreateIsoline(sf_, "21210000", "141", false, -60, 0.05));
  EXPECT_TRUE(CreateIsoline(sf_, "21210000", "141", false, 0, 0.05));
  EXPECT_TRUE(Lines().empty());
  // One inside.
  EXPECT_TRUE(CreateIsoline(sf_, "21210000", "777", false, -20, 0.05));
  // Two corners above the level face each other: two lines.
  const std::vector<TIsoline> got = Lines("777");
  ASSERT_EQ(got.size(), 2u);
  for (const TIsoline& l : got) {
    EXPECT_EQ(l.Loc, 2);
    EXPECT_EQ(l.Level, "-20");
    EXPECT_EQ(l.Pts.size(), 2u);
  }
}

TEST_F(Isolines, FewPointsNoPointsAndBadStep) {
  // A map without height points.
  WriteMap("none.sf", {MakeObj("61100000", '2', {{0, 0, 0}, {10, 10, 0}}, "141:5/")});
  ASSERT_TRUE(OpenMap("none.sf"));
  EXPECT_TRUE(CreateAllIsolines(sf_, "21210000", "141", false, 20, 0.05));
  EXPECT_EQ(Lines().size(), 1u);  // the line alone
  WriteSpots("two.sf", {{0, 0, 10}, {100, 0, 50}});
  EXPECT_TRUE(CreateAllIsolines(sf_, "21210000", "141", false, 20, 0.05));
  EXPECT_TRUE(Lines().empty());
  EXPECT_FALSE(CreateAllIsolines(nullptr, "21210000", "141", false, 20, 0.05));
  // A step that is not a positive finite number does nothing at all.
  for (double step : {0.0, -20.0, double(NAN), double(INFINITY)})
    EXPECT_FALSE(CreateAllIsolines(sf_, "21210000", "141", false, step, 0.05)) << step;
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Isolines, HeightThatIsNotANumberIsShownAndRefused) {
  WriteMap("bad.sf", {MakeObj("12500000", '1', {{0, 0, 0}}, "141:10/"),
                      MakeObj("12500000", '1', {{10, 0, 0}}, "141:1O0/"),
                      MakeObj("12500000", '1', {{0, 10, 0}}, "141:30/")});
  ASSERT_TRUE(OpenMap("bad.sf"));
  ui::ClearRecordedQuestions();
  EXPECT_FALSE(CreateAllIsolines(sf_, "21210000", "141", false, 20, 0.05));
  EXPECT_EQ(ui::RecordedQuestions().size(), 1u);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Isolines, PlaneGivesStraightLinesWhereThePlaneEqualsTheLevel) {
  // h = 0.3 x - 0.2 y + 500 over a square, random points and its corners.
  auto plane = [](double x, double y) { return 0.3 * x - 0.2 * y + 500; };
  std::vector<TSpot> s;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1000);
  for (int k = 0; k < 400; ++k) {
    const double x = u(rng), y = u(rng);
    s.push_back({x, y, plane(x, y)});
  }
  for (double x : {0.0, 1000.0})
    for (double y : {0.0, 1000.0}) s.push_back({x, y, plane(x, y)});
  WriteSpots("plane.sf", s);
  ASSERT_TRUE(CreateAllIsolines(sf_, "21210000", "141", false, 50, 0));
  std::map<double, int> perLevel;
  for (const TIsoline& l : Lines()) {
    double L = 0;
    ASSERT_TRUE(sys::ParseDoubleText(l.Level, L));
    ++perLevel[L];
    ASSERT_GE(l.Pts.size(), 2u);
    const TPointDouble a = l.Pts.front(), b = l.Pts.back();
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    for (const TPointDouble& p : l.Pts) {
      EXPECT_NEAR(plane(p.X, p.Y), L, 1e-9);
      // Distance from the chord: the line is straight.
      EXPECT_NEAR(((b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X)) / len, 0, 1e-7);
    }
  }
  // Levels 300 (corner at x 0, y 1000) .. 800 (corner at x 1000, y 0),
  // exclusive: one line each.
  ASSERT_EQ(perLevel.size(), 9u);
  for (const auto& [L, n] : perLevel) {
    EXPECT_GT(L, 300);
    EXPECT_LT(L, 800);
    EXPECT_EQ(n, 1) << L;
  }
}

TEST_F(Isolines, ConeGivesClosedRingsOnTheCircles) {
  // h = 200 - r around (500, 500): the level L is the circle of radius
  // 200 - L. Points on rings 5 m apart, 5 m along each ring.
  std::vector<TSpot> s;
  s.push_back({500, 500, 200});
  for (double r = 5; r <= 200; r += 5) {
    const int n = int(std::ceil(2 * M_PI * r / 5));
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n + r;  // rings turned against each other
      s.push_back({500 + r * std::cos(a), 500 + r * std::sin(a), 200 - r});
    }
  }
  WriteSpots("cone.sf", s);
  ASSERT_TRUE(CreateAllIsolines(sf_, "21210000", "141", false, 30, 0.05));
  std::map<double, int> perLevel;
  for (const TIsoline& l : Lines()) {
    double L = 0;
    ASSERT_TRUE(sys::ParseDoubleText(l.Level, L));
    ++perLevel[L];
    EXPECT_TRUE(l.Closed()) << L;
    const double R = 200 - L;
    for (const TPointDouble& p : l.Pts) EXPECT_NEAR(std::hypot(p.X - 500, p.Y - 500), R, 0.2) << L;
    // The ring's length is close to the circle's.
    EXPECT_NEAR(l.Length(), 2 * M_PI * R, 0.01 * 2 * M_PI * R) << L;
  }
  EXPECT_EQ(perLevel, (std::map<double, int>{{30, 1}, {60, 1}, {90, 1}, {120, 1}, {150, 1}, {180, 1}}));
}

TEST_F(Isolines, GridHillAgreesWithGdalContours) {
  // The grid of tools/contour_reference.cc: 61 x 61 nodes 10 m apart.
  auto height = [](double x, double y) {
    const double dx = x - 300, dy = y - 280;
    return 300 * std::exp(-(dx * dx + dy * dy) / (2 * 100.0 * 100.0)) + 0.02 * x;
  };
  std::vector<TSpot> s;
  for (int j = 0; j < 61; ++j)
    for (int i = 0; i < 61; ++i) s.push_back({i * 10.0, j * 10.0, height(i * 10.0, j * 10.0)});
  WriteSpots("grid.sf", s);
  ASSERT_TRUE(CreateAllIsolines(sf_, "21210000", "141", false, 25, 0));
  std::map<double, std::pair<int, double>> ours;
  for (const TIsoline& l : Lines()) {
    EXPECT_TRUE(l.Closed());
    double L = 0;
    ASSERT_TRUE(sys::ParseDoubleText(l.Level, L));
    ours[L].first += 1;
    ours[L].second += l.Length();
  }
  // GDAL's lines per level: level, count, total length.
  const struct {
    double L;
    int Count;
    double Length;
  } gdal[] = {
      {25, 1, 1482.648880}, {50, 1, 1232.509859},  {75, 1, 1077.849116},  {100, 1, 957.536349},
      {125, 1, 854.573522}, {150, 1, 761.164811},   {175, 1, 672.906021},   {200, 1, 586.271727},
      {225, 1, 497.859819}, {250, 1, 402.988604},   {275, 1, 291.790531},   {300, 1, 122.723643},
  };
  EXPECT_EQ(ours.size(), std::size(gdal));
  for (const auto& g : gdal) {
    ASSERT_TRUE(ours.count(g.L)) << g.L;
    EXPECT_EQ(ours[g.L].first, g.Count) << g.L;
    EXPECT_NEAR(ours[g.L].second, g.Length, 0.02 * g.Length) << g.L;
  }
}

}  // namespace

namespace {

// The filing of triangles by level gives, level by level, the very pieces
// of the plain cut of every triangle, in the same order.
// N random points over 1000 x 1000 into T, point k at (x, y) of height
// Height(k, x, y).
template <class F>
void AddRandomPoints(TTriangle& T, uint32_t Seed, int N, F&& Height) {
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> u(0, 1000);
  for (int k = 0; k < N; ++k) {
    const double x = u(rng), y = u(rng);
    ASSERT_TRUE(T.AddPoint(x, y, Height(k, x, y)));
  }
}

// The filing's pieces of every level of the step against the plain cut of
// every triangle, point for point; the number of pieces.
int64_t ExpectPiecesOfThePlainCut(TIsolineLevelIndex& Index, const TSpisPoints& Pts, const TSpisTriangles* Tris,
                                  double Step, int32_t N) {
  int64_t pieces = 0;
  for (int32_t i = 1; i <= N; ++i) {
    const double L = Step * (i - 1);
    TPolyMetric plain;
    EXPECT_TRUE(CalcIsolineSegments(&Pts, Tris, plain, L));
    int64_t count = 0;
    const TPointDouble* got = Index.Pieces(i, count);
    const std::vector<TPointDouble> fast(got, got + 2 * count);
    EXPECT_EQ(int(fast.size()), plain.CountPoints()) << Step << " " << L;
    if (int(fast.size()) != plain.CountPoints()) return pieces;
    for (size_t k = 0; k < fast.size(); ++k) {
      EXPECT_EQ(fast[k].X, plain.GetMetricVal(int(k) + 1).X) << Step << " " << L;
      EXPECT_EQ(fast[k].Y, plain.GetMetricVal(int(k) + 1).Y) << Step << " " << L;
    }
    pieces += int64_t(fast.size() / 2);
  }
  return pieces;
}

TEST(IsolineLevelIndex, SamePiecesInTheSameOrderAsThePlainCut) {
  TTriangle t;
  AddRandomPoints(t, 5, 3000, [](int k, double x, double y) {
    // Heights on whole levels too, so that vertices touch levels.
    return k % 7 == 0 ? 10.0 * std::round((x + y) / 40) : std::sin(x / 90) * 60 + y / 9;
  });
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  const TSpisTriangles* tris = t.FormAndGetSpisTriangles();
  ASSERT_TRUE(tris);
  const TSpisPoints& pts = *t.GetSpisPoints();
  for (double step : {10.0, 2.5, 0.7}) {
    int32_t n = 0;
    std::vector<double> built;
    ASSERT_TRUE(IsolineLevels(-100, 200, step, n, built));
    TIsolineLevelIndex index;
    ASSERT_TRUE(index.Fill(pts, *tris, step, n, int64_t(1) << 30));
    EXPECT_GT(ExpectPiecesOfThePlainCut(index, pts, tris, step, n), 1000) << step;
    // Too small a budget refuses the filing.
    EXPECT_FALSE(index.Fill(pts, *tris, step, n, 10));
  }
}

// Heights on a level and one rounding step above and below it, at steps
// whose quotients round either way, an odd number of points: each vertex
// is filed by the level it lies on or next to, as the plain cut finds it.
TEST(IsolineLevelIndex, HeightsNextToLevelsAsThePlainCut) {
  for (double step : {0.1, 0.7, 2.5, 3.0, 10.0}) {
    TTriangle t;
    AddRandomPoints(t, 11, 2001, [step](int k, double x, double y) {
      const double L = step * std::round((x + 2 * y) / 150);
      switch (k % 4) {
        case 0: return L;
        case 1: return std::nextafter(L, HUGE_VAL);
        case 2: return std::nextafter(L, -HUGE_VAL);
        default: return step * ((x + 2 * y) / 150);
      }
    });
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
    const TSpisTriangles* tris = t.FormAndGetSpisTriangles();
    ASSERT_TRUE(tris);
    const TSpisPoints& pts = *t.GetSpisPoints();
    int32_t n = 0;
    std::vector<double> built;
    ASSERT_TRUE(IsolineLevels(-1, 21 * step, step, n, built));
    TIsolineLevelIndex index;
    ASSERT_TRUE(index.Fill(pts, *tris, step, n, int64_t(1) << 30));
    EXPECT_GT(ExpectPiecesOfThePlainCut(index, pts, tris, step, n), 300) << step;
  }
}

// Rows of a grid at heights 0 and 1 by turns: every triangle holds the
// level 0.5, far more pieces than one chunk of the filing takes, and
// levels 0 and 1 run through the vertices.
TEST(IsolineLevelIndex, ALevelOfManyChunksAsThePlainCut) {
  TTriangle t;
  constexpr int kSide = 120;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) ASSERT_TRUE(t.AddPoint(i * 10.0, j * 10.0, j % 2));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  const TSpisTriangles* tris = t.FormAndGetSpisTriangles();
  ASSERT_TRUE(tris);
  const double step = 0.5;
  int32_t n = 0;
  std::vector<double> built;
  ASSERT_TRUE(IsolineLevels(0, 1, step, n, built));
  TIsolineLevelIndex index;
  ASSERT_TRUE(index.Fill(*t.GetSpisPoints(), *tris, step, n, int64_t(1) << 30));
  int64_t half = 0;
  ASSERT_NE(index.Pieces(2, half), nullptr);
  EXPECT_GT(half, 16384);  // the most a chunk holds
  ExpectPiecesOfThePlainCut(index, *t.GetSpisPoints(), tris, step, n);
}

// More levels than point codes of 16 bits can tell apart (heights near 300
// at a step of 0.009 count some 33,500 levels from 0): the same pieces as
// the plain cut at the levels the heights hold, and none elsewhere.
TEST(IsolineLevelIndex, ManyLevelsAsThePlainCut) {
  TTriangle t;
  AddRandomPoints(t, 8, 1500, [](int, double x, double y) { return 300 + std::sin(x / 90) * 0.4 + y / 2000; });
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  const TSpisTriangles* tris = t.FormAndGetSpisTriangles();
  ASSERT_TRUE(tris);
  const TSpisPoints& pts = *t.GetSpisPoints();
  const double step = 0.009;
  int32_t n = 0;
  std::vector<double> built;
  ASSERT_TRUE(IsolineLevels(299, 302, step, n, built));
  ASSERT_GT(n, TIsolineLevelIndex::kNarrowUpTo);
  TIsolineLevelIndex index;
  ASSERT_TRUE(index.Fill(pts, *tris, step, n, int64_t(1) << 30));
  int64_t pieces = 0;
  for (int32_t i = 1; i <= n; ++i) {
    int64_t count = 0;
    const TPointDouble* got = index.Pieces(i, count);
    const double L = step * (i - 1);
    if (L < 299 || L > 302) {
      ASSERT_EQ(count, 0) << L;
      continue;
    }
    TPolyMetric plain;
    EXPECT_TRUE(CalcIsolineSegments(&pts, tris, plain, L));
    ASSERT_EQ(int(2 * count), plain.CountPoints()) << L;
    for (int64_t k = 0; k < 2 * count; ++k) {
      ASSERT_EQ(got[k].X, plain.GetMetricVal(int(k) + 1).X);
      ASSERT_EQ(got[k].Y, plain.GetMetricVal(int(k) + 1).Y);
    }
    pieces += count;
  }
  EXPECT_GT(pieces, 1000);
}

// Heights far above the levels filed (up to some 290 levels of 1 from 0,
// a third of them on a level), coded first for the most levels as a run
// codes them, then filed for counts either side of the limit of codes held
// to a byte: the same pieces as the plain cut at every level filed.
TEST(IsolineLevelIndex, CodesHeldToAByteAsThePlainCut) {
  TTriangle t;
  AddRandomPoints(t, 21, 2500, [](int k, double x, double y) {
    const double h = (x + 2 * y) / 10 - 5;
    return k % 3 == 0 ? std::round(h) : h;
  });
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  const TSpisTriangles* tris = t.FormAndGetSpisTriangles();
  ASSERT_TRUE(tris);
  const TSpisPoints& pts = *t.GetSpisPoints();
  for (const bool coded : {true, false})
    for (const int32_t n : {40, 126, 127, 200}) {
      TIsolineLevelIndex index;
      if (coded) {
        double hmin = 0, hmax = 0;
        index.CodePoints(pts, 1, TIsolineLevelIndex::kNarrowUpTo, hmin, hmax);
        ASSERT_GT(hmax, 250);
      }
      ASSERT_TRUE(index.Fill(pts, *tris, 1, n, int64_t(1) << 30));
      EXPECT_GT(ExpectPiecesOfThePlainCut(index, pts, tris, 1, n), 20 * n) << n << " " << coded;
    }
}

// The coding pass eight points at a time (where the processor has
// AVX-512) against its narrower loops: heights on levels, one rounding
// step either side, not numbers, zeros of either sign, point counts that
// leave each remainder of eight, codes of 16 and 32 bits. The range and
// every level's pieces are the same, and the pieces are the plain cut's.
TEST(IsolineLevelIndex, CodesEightAtATimeAsTheNarrowerLoops) {
  for (const int points : {1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210}) {
    TTriangle t;
    const double step = 2.5;
    AddRandomPoints(t, uint32_t(points), points, [step](int k, double x, double y) {
      const double L = step * std::round((x - y) / 40);
      switch (k % 6) {
        case 0: return L;
        case 1: return std::nextafter(L, HUGE_VAL);
        case 2: return std::nextafter(L, -HUGE_VAL);
        case 3: return k % 12 == 3 ? 0.0 : -0.0;
        default: return (x - y) / 16;
      }
    });
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
    const TSpisTriangles* tris = t.FormAndGetSpisTriangles();
    ASSERT_TRUE(tris);
    TSpisPoints& pts = *t.GetSpisPoints();
    int32_t n = 0;
    std::vector<double> built;
    ASSERT_TRUE(IsolineLevels(-70, 70, step, n, built));
    for (const int32_t upTo : {TIsolineLevelIndex::kNarrowUpTo, TIsolineLevelIndex::kNarrowUpTo + 1}) {
      TIsolineLevelIndex plain, wide;
      plain.UsePlainCoding(true);
      double lo[2], hi[2];
      plain.CodePoints(pts, step, upTo, lo[0], hi[0]);
      wide.CodePoints(pts, step, upTo, lo[1], hi[1]);
      EXPECT_EQ(lo[0], lo[1]);
      EXPECT_EQ(hi[0], hi[1]);
      ASSERT_TRUE(plain.Fill(pts, *tris, step, n, int64_t(1) << 30));
      ASSERT_TRUE(wide.Fill(pts, *tris, step, n, int64_t(1) << 30));
      for (int32_t i = 1; i <= n; ++i) {
        int64_t c0 = 0, c1 = 0;
        const TPointDouble* p0 = plain.Pieces(i, c0);
        const std::vector<TPointDouble> a(p0, p0 + 2 * c0);
        const TPointDouble* p1 = wide.Pieces(i, c1);
        ASSERT_EQ(c0, c1) << points << " " << i;
        for (int64_t k = 0; k < 2 * c0; ++k) {
          ASSERT_EQ(a[size_t(k)].X, p1[k].X);
          ASSERT_EQ(a[size_t(k)].Y, p1[k].Y);
        }
      }
      EXPECT_GT(ExpectPiecesOfThePlainCut(wide, pts, tris, step, n), 500) << points;
    }
    // Heights that are not numbers have no levels and are passed over in
    // the range, but for the first, which makes it none.
    for (const int first : {0, 1}) {
      for (int32_t k = 0; k < pts.NumbPoints; k += 5) pts.Point[k].H = k == 0 && first == 0 ? 1.0 : NAN;
      TIsolineLevelIndex plain, wide;
      plain.UsePlainCoding(true);
      double lo[2], hi[2];
      plain.CodePoints(pts, step, n, lo[0], hi[0]);
      wide.CodePoints(pts, step, n, lo[1], hi[1]);
      EXPECT_EQ(std::isnan(lo[0]), first == 1);
      EXPECT_EQ(std::isnan(lo[0]), std::isnan(lo[1]));
      if (first == 0) {
        EXPECT_EQ(lo[0], lo[1]);
        EXPECT_EQ(hi[0], hi[1]);
      }
      ASSERT_TRUE(wide.Fill(pts, *tris, step, n, int64_t(1) << 30));
      ExpectPiecesOfThePlainCut(wide, pts, tris, step, n);
    }
  }
}

}  // namespace

namespace {

// Sharp triangles are left out of the filing as RemoveSharpTriangles takes
// them out of the list: the sliver gives no piece, its neighbours do.
TEST(IsolineLevelIndex, SharpTrianglesGiveNoPiece) {
  std::vector<TElPoint> pts = {
      {1, 0, 0, 0, 0}, {2, 1000, 0, 20, 0}, {3, 500, 1e-9, 10, 0}, {4, 500, 800, 5, 0}, {5, 500, -800, 15, 0},
  };
  std::vector<TElTriangle> tris = {{1, 2, 4}, {1, 2, 3}, {1, 5, 2}};
  const TSpisPoints P{int32_t(pts.size()), int32_t(pts.size()), pts.data()};
  const TSpisTriangles T{int32_t(tris.size()), int32_t(tris.size()), tris.data()};
  TIsolineLevelIndex index;
  ASSERT_TRUE(index.Fill(P, T, 10, 4, 1000, 1e-5));
  EXPECT_EQ(index.Sharp(), std::vector<int32_t>{2});
  // Level 2 (height 10): the plain cut of triangles 1 and 3 only.
  int64_t count = 0;
  const TPointDouble* pieces = index.Pieces(2, count);
  std::vector<TPointDouble> got(pieces, pieces + 2 * count);
  std::vector<TElTriangle> kept = {tris[0], tris[2]};
  const TSpisTriangles K{2, 2, kept.data()};
  TPolyMetric plain;
  ASSERT_TRUE(CalcIsolineSegments(&P, &K, plain, 10));
  ASSERT_EQ(int(got.size()), plain.CountPoints());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].X, plain.GetMetricVal(int(k) + 1).X);
    EXPECT_EQ(got[k].Y, plain.GetMetricVal(int(k) + 1).Y);
  }
  EXPECT_EQ(got.size(), 4u);
  // Without the angle the sliver gives its piece too.
  ASSERT_TRUE(index.Fill(P, T, 10, 4, 1000));
  index.Pieces(2, count);
  EXPECT_EQ(count, 3);
}

}  // namespace
