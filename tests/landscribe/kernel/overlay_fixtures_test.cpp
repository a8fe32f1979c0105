// Overlay of areas on hand-made pairs (values from GEOS, see
// tools/overlay_fixtures.py), its failure codes, degenerate inputs, and the
// sorting of rings into areas with holes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/GeomUnit.h"

namespace {

using Rings = std::vector<std::vector<TPointDouble>>;

struct Fixture {
  const char* name;
  Rings a, b;
  double area[3];
  int polys[3];
  int holes[3];
};

const Fixture kFixtures[] = {
#include "overlay_geos_fixtures.inc"
};

void Make(const Rings& rs, TPolyMetric& m) {
  m.ClearAll();
  for (const auto& r : rs) ASSERT_TRUE(m.AddSubObj(r.data(), static_cast<int>(r.size())));
}

struct Stats {
  double area = 0;
  int polys = 0, holes = 0;
  bool oriented = true, closed = true;
};

Stats Measure(const cArrAttrMetric& res) {
  Stats s;
  for (int i = 1; i <= res.Count(); ++i) {
    TAttrMetric* m = res.GetVal(i);
    ++s.polys;
    for (int k = 1; k <= m->CountPoly(); ++k) {
      const TPointAttr* p = m->GetPointerToSubObj(k);
      const int c = m->GetArrCountVal(k);
      const double a = CalcAreaAttrPoints(p, c);
      if (k == 1 ? a > 0 : a < 0) s.oriented = false;
      if (c < 4 || p[0].X != p[c - 1].X || p[0].Y != p[c - 1].Y) s.closed = false;
      s.area += -a;
      if (k > 1) ++s.holes;
    }
  }
  return s;
}

enum Op { kInter, kDiff, kUnion };

bool RunOp(TCrossPolyPolygonM& cp, Op op, const Rings& a, const Rings& b, int& code) {
  TPolyMetric ma, mb;
  Make(a, ma);
  Make(b, mb);
  cp.ClearAll();
  if (!cp.SetIsxMetric(ma) || !cp.SetProMetric(mb)) return false;
  code = -1;
  switch (op) {
    case kInter: return cp.InsidePolyPolygon(code);
    case kDiff: return cp.OutsidePolyPolygon(code);
    default: return cp.UnionPolyPolygon(code);
  }
}

TEST(OverlayFixtures, AgreeWithGeos) {
  TCrossPolyPolygonM cp;
  for (const Fixture& f : kFixtures) {
    for (int op = 0; op < 3; ++op) {
      int code = 0;
      ASSERT_TRUE(RunOp(cp, static_cast<Op>(op), f.a, f.b, code)) << f.name << " op " << op << " code " << code;
      const Stats s = Measure(cp.Results());
      EXPECT_NEAR(s.area, f.area[op], 1e-9 * std::max(1.0, f.area[op])) << f.name << " op " << op;
      EXPECT_EQ(s.polys, f.polys[op]) << f.name << " op " << op;
      EXPECT_EQ(s.holes, f.holes[op]) << f.name << " op " << op;
      EXPECT_TRUE(s.oriented) << f.name << " op " << op;
      EXPECT_TRUE(s.closed) << f.name << " op " << op;
    }
  }
}

std::vector<TPointDouble> Sq(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

TEST(OverlayFixtures, ShortcutsAndResultsAsPlainGeometry) {
  TCrossPolyPolygonM cp;
  int code = 0;
  // A small square inside a large one: the intersection is the small one.
  ASSERT_TRUE(RunOp(cp, kInter, {Sq(0, 0, 10, 10)}, {Sq(2, 2, 5, 5)}, code));
  cArrPolyMetric* out = nullptr;
  ASSERT_TRUE(cp.GetNewPolyMetric(out));
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(out->Count(), 1);
  TPolyMetric* m = out->GetVal(1);
  EXPECT_EQ(m->CountPoly(), 1);
  EXPECT_EQ(m->CountPoints(), 5);
  EXPECT_DOUBLE_EQ(-CalcAreaPoints(m->GetPointerToPoints(), m->CountPoints()), 9.0);
  // Difference of equal areas: no result, and no plain geometry either.
  ASSERT_TRUE(RunOp(cp, kDiff, {Sq(0, 0, 3, 3)}, {Sq(0, 0, 3, 3)}, code));
  EXPECT_EQ(cp.Results().Count(), 0);
  EXPECT_FALSE(cp.GetNewPolyMetric(out));
  EXPECT_EQ(out, nullptr);
}

TEST(OverlayFixtures, FailureCodes) {
  TCrossPolyPolygonM cp;
  TPolyMetric sq;
  const auto s = Sq(0, 0, 1, 1);
  ASSERT_TRUE(sq.AddSubObj(s.data(), 4));
  // An empty operand: closing fails.
  for (int op = 0; op < 3; ++op) {
    cp.ClearAll();
    ASSERT_TRUE(cp.SetIsxMetric(sq));
    int code = 0;
    const bool ok = op == 0 ? cp.InsidePolyPolygon(code) : op == 1 ? cp.OutsidePolyPolygon(code) : cp.UnionPolyPolygon(code);
    EXPECT_FALSE(ok);
    EXPECT_EQ(code, 11);
  }
  // Setting an empty geometry is refused and keeps the previous one.
  TPolyMetric empty;
  EXPECT_FALSE(cp.SetIsxMetric(empty));
  EXPECT_EQ(cp.Isx().CountPoints(), 5);
  EXPECT_FALSE(cp.SetProMetricM(s.data(), nullptr, 0));
  // Every vertex of both on one line parallel to an axis: the crossing step fails.
  const std::vector<TPointDouble> l1 = {{0, 5}, {1, 5}, {2, 5}}, l2 = {{3, 5}, {4, 5}, {1.5, 5}};
  int code = 0;
  EXPECT_FALSE(RunOp(cp, kUnion, {l1}, {l2}, code));
  EXPECT_EQ(code, 13);
  // A tracing on empty inputs reports code 1.
  cp.ClearAll();
  code = 5;
  EXPECT_FALSE(cp.Inside(code));
  EXPECT_EQ(code, 1);
}

TEST(OverlayFixtures, DegenerateInputsGiveCleanResults) {
  TCrossPolyPolygonM cp;
  const Rings b = {Sq(5, -5, 15, 5)};
  // A square with repeated points and a spike behaves as the square.
  const Rings spiky = {{{0, 0}, {10, 0}, {10, 0}, {10, 2}, {14, 2}, {10, 2}, {10, 10}, {0, 10}, {0, 10}}};
  const Rings clean = {Sq(0, 0, 10, 10)};
  for (int op = 0; op < 3; ++op) {
    int c1 = 0, c2 = 0;
    ASSERT_TRUE(RunOp(cp, static_cast<Op>(op), clean, b, c1));
    const double want = Measure(cp.Results()).area;
    ASSERT_TRUE(RunOp(cp, static_cast<Op>(op), spiky, b, c2)) << op;
    const Stats s = Measure(cp.Results());
    EXPECT_NEAR(s.area, want, 1e-9) << op;
    EXPECT_TRUE(s.oriented && s.closed) << op;
  }
  // Zero-area rings (a flat triangle, a ring of one repeated point): either a
  // failure code or a result without area, never a hang.
  const Rings flat = {{{0, 0}, {4, 4}, {8, 8}}};
  const Rings dot = {{{3, 3}, {3, 3}, {3, 3}}};
  for (const Rings* r : {&flat, &dot}) {
    for (int op = 0; op < 3; ++op) {
      int code = 0;
      const bool ok = RunOp(cp, static_cast<Op>(op), *r, b, code);
      if (!ok) {
        EXPECT_GT(code, 0);
        continue;
      }
      const Stats s = Measure(cp.Results());
      const double want = op == kUnion ? 100.0 : 0.0;
      EXPECT_NEAR(s.area, want, 1e-9) << op;
    }
  }
}

TEST(OverlayFixtures, NonFiniteCoordinatesDoNotCrash) {
  TCrossPolyPolygonM cp;
  const double nan = std::nan(""), inf = HUGE_VAL;
  const Rings bad = {{{0, 0}, {nan, 1}, {4, 4}, {0, inf}}};
  const Rings sq = {Sq(1, 1, 3, 3)};
  for (int op = 0; op < 3; ++op) {
    int code = 0;
    RunOp(cp, static_cast<Op>(op), bad, sq, code);
    RunOp(cp, static_cast<Op>(op), sq, bad, code);
  }
  SUCCEED();
}

TEST(SortCapsuleHoles, SortsRingsByNesting) {
  TCrossPolyPolygonM cp;
  cArrAttrMetric out;
  TAttrMetric rings;
  auto add = [&](const std::vector<TPointDouble>& r) {
    std::vector<TPointAttr> pts;
    for (const auto& p : r) {
      TPointAttr a{};
      a.X = p.X;
      a.Y = p.Y;
      pts.push_back(a);
    }
    pts.push_back(pts.front());
    ASSERT_TRUE(rings.AddSubObj(pts.data(), static_cast<int>(pts.size())));
  };
  auto areaOf = [](TAttrMetric* m, int k) { return CalcAreaAttrPoints(m->GetPointerToSubObj(k), m->GetArrCountVal(k)); };

  // An outer square, a second disjoint one, a small square inside the first.
  add(Sq(0, 0, 10, 10));
  add(Sq(20, 0, 30, 10));
  add(Sq(2, 2, 4, 4));
  ASSERT_TRUE(cp.SortCapsuleHoles(rings, out));
  ASSERT_EQ(out.Count(), 2);
  int withHole = 0;
  for (int i = 1; i <= 2; ++i) {
    TAttrMetric* m = out.GetVal(i);
    EXPECT_LE(areaOf(m, 1), 0);
    if (m->CountPoly() == 2) {
      ++withHole;
      EXPECT_DOUBLE_EQ(areaOf(m, 1), -100.0);
      EXPECT_DOUBLE_EQ(areaOf(m, 2), 4.0);
    }
  }
  EXPECT_EQ(withHole, 1);
  EXPECT_EQ(rings.CountPoly(), 1);  // the outer contours are taken out

  // An island inside a hole is an area of its own, not a second hole.
  rings.Clear();
  add(Sq(3, 3, 7, 7));    // island
  add(Sq(0, 0, 10, 10));  // outer
  add(Sq(2, 2, 8, 8));    // hole
  ASSERT_TRUE(cp.SortCapsuleHoles(rings, out));
  ASSERT_EQ(out.Count(), 2);
  double total = 0;
  int holes = 0;
  for (int i = 1; i <= out.Count(); ++i) {
    TAttrMetric* m = out.GetVal(i);
    for (int k = 1; k <= m->CountPoly(); ++k) total -= areaOf(m, k);
    holes += m->CountPoly() - 1;
  }
  EXPECT_DOUBLE_EQ(total, 100.0 - 36.0 + 16.0);
  EXPECT_EQ(holes, 1);

  // Rings that fit no area (two overlapping squares, each holding the
  // other's first point) are kept as areas, not dropped.
  rings.Clear();
  add(Sq(0, 0, 10, 10));
  add({{5, 5}, {15, 5}, {15, 15}, {5, 15}});
  add(Sq(40, 40, 41, 41));
  const int points = rings.CountPoints();
  ASSERT_TRUE(cp.SortCapsuleHoles(rings, out));
  int kept = 0;
  for (int i = 1; i <= out.Count(); ++i) kept += out.GetVal(i)->CountPoints();
  EXPECT_EQ(out.Count(), 3);
  EXPECT_EQ(kept, points);

  // Too little to sort.
  rings.Clear();
  EXPECT_FALSE(cp.SortCapsuleHoles(rings, out));
  EXPECT_EQ(out.Count(), 0);
}

TEST(ResultLists, GrowAndBorrow) {
  cArrAttrMetric a;
  a.AddEmptyArr(3);
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a.GetCountMem(), 3);
  TAttrMetric m;
  TPointAttr p{};
  ASSERT_TRUE(m.AddSubObj(&p, 1));
  a.AddVal(m);
  EXPECT_EQ(a.Count(), 4);
  EXPECT_EQ(a.GetCountMem(), 14);
  EXPECT_EQ(a.GetVal(4)->CountPoints(), 1);
  EXPECT_EQ(a.GetVal(0), nullptr);
  EXPECT_EQ(a.GetVal(5), nullptr);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  cArrPolyMetric b;
  ASSERT_TRUE(b.SetMemForData(7));
  EXPECT_GE(b.GetCountMem(), 7);
  b.AddEmptyArr(2);
  EXPECT_EQ(b.Count(), 2);
  EXPECT_EQ(b.GetVal(3), nullptr);
}

}  // namespace
