/*
 * Exercises a geometry of several parts, an outer ring first and holes after it, by loading small
 * shapes, running operations and comparing counts and coordinates. The points lie in one run and
 * the part counts divide it, so both must agree after an edit. Load sets a geometry up, Parts cuts
 * it back into separate lists, and ExpectParts compares these with the wanted shapes. One test
 * gives random parts to whole-geometry operations and to their part-by-part counterparts and
 * demands the same result; the last one sets wrong counts by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

#include "test_shapes.h"

namespace {

using testshapes::Closed;
using testshapes::LoadParts;
using testshapes::Line;
using testshapes::Pts;
using testshapes::SamePoints;

// A metric made of the given parts, loaded in one block (Changed clear).
// Parts without a single point are added as empty parts.
void Load(TPolyMetric& m, const std::vector<Pts>& parts) {
  // LoadParts is used when there is at least one point; otherwise empty parts are added one by one
  // to a cleared geometry, since m may be loaded again in the same test.
  if (std::any_of(parts.begin(), parts.end(), [](const Pts& p) { return !p.empty(); })) {
    LoadParts(m, parts);
    return;
  }
  m.Clear();
  for (size_t i = 0; i < parts.size(); ++i) ASSERT_TRUE(m.AddEmptySubObj());
}

std::vector<Pts> Parts(const TPolyMetric& m) {
  std::vector<Pts> out;
  int g = 1;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    Pts p;
    for (int i = 0; i < m.GetArrCountVal(k); ++i) p.push_back(m.GetMetricVal(g++));
    out.push_back(p);
  }
  EXPECT_EQ(g - 1, m.CountPoints()) << "part counts must cover every point";
  return out;
}

void ExpectParts(const TPolyMetric& m, const std::vector<Pts>& want) {
  std::vector<Pts> got = Parts(m);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_TRUE(SamePoints(got[k], want[k])) << "part " << k + 1;
}

// Squares by their corners; "cw" has a non-positive trapezoid sum.
Pts SquareCW(double x0, double y0, double s) { return {{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}}; }
Pts Rev(Pts p) { return Pts(p.rbegin(), p.rend()); }

// Hand shoelace in the program's sign convention.
double Shoelace(const Pts& p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TPointDouble& u = p[i];
    const TPointDouble& v = p[(i + 1) % p.size()];
    a += (u.X + v.X) * (u.Y - v.Y) / 2;
  }
  return a;
}

}  // namespace

TEST(PolyMetricNumbering, PartsWithEmptyOneBetween) {
  TPolyMetric m;
  Load(m, {Line(3, 0), {}, Line(2, 10)});
  int sub = -1, ind = -1;
  // Points 1 to 3 fill part 1 and part 2 is empty, so global 4 is point 1 of part 3.
  ASSERT_TRUE(m.GetNumbSubObj(4, sub, ind));
  EXPECT_EQ(sub, 3);
  EXPECT_EQ(ind, 1);
  // Failure sets both outputs to 0 rather than leaving the last answer.
  EXPECT_FALSE(m.GetNumbSubObj(6, sub, ind));
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(ind, 0);
  EXPECT_FALSE(m.GetNumbSubObj(0, sub, ind));
  int g = 0;
  ASSERT_TRUE(m.GetTransparentInd(3, 1, g));
  EXPECT_EQ(g, 4);
  ASSERT_TRUE(m.GetTransparentInd(2, 0, g));  // index 0: last point of the previous part
  EXPECT_EQ(g, 3);
  EXPECT_FALSE(m.GetTransparentInd(4, 1, g));
  EXPECT_EQ(g, 0);
  EXPECT_FALSE(m.GetTransparentInd(1, 6, g));
  EXPECT_EQ(m.GetPointerToSubObj(3), m.GetPointerToPoints() + 3);
  EXPECT_EQ(m.GetPointerToSubObj(4), nullptr);
  EXPECT_EQ(+m.GetMetricVal(99).X, 0);
  EXPECT_EQ(m.GetArrCountVal(9), 0);
}

TEST(PolyMetricBuilding, EmptyPartsAreFilledLater) {
  TPolyMetric m;
  const Pts a = Line(2, 0);
  EXPECT_TRUE(m.AddPointToLastSubObj({5, 5}));  // no part yet: part 1 made
  EXPECT_TRUE(m.AddEmptySubObj());
  EXPECT_TRUE(m.AddSubObj(nullptr, 0));
  EXPECT_EQ(m.CountPoly(), 3);
  EXPECT_TRUE(m.AddPointsToLastSubObj(a.data(), 2));
  // A zero count is refused here, while AddSubObj takes it as an empty part; a negative one is
  // refused there too.
  EXPECT_FALSE(m.AddPointsToLastSubObj(a.data(), 0));
  EXPECT_FALSE(m.AddSubObj(a.data(), -1));
  ExpectParts(m, {{{5, 5}}, {}, a});
  EXPECT_TRUE(m.Changed());
  // The part borders go and the points stay: 1 + 0 + 2 = 3 in one part.
  m.PolyToSimple();
  EXPECT_EQ(m.CountPoly(), 1);
  EXPECT_EQ(m.GetArrCountVal(1), 3);

  // Makes room for 5 points and 2 parts whose counts are still 0, for the caller to write. Without
  // points the call fails and leaves the geometry empty.
  ASSERT_TRUE(m.PrepareToDirectMove(5, 2));
  EXPECT_EQ(m.CountPoints(), 5);
  EXPECT_EQ(m.CountPoly(), 2);
  EXPECT_EQ(m.GetArrCountVal(2), 0);
  EXPECT_TRUE(m.Changed());
  EXPECT_FALSE(m.PrepareToDirectMove(0, 2));
  EXPECT_EQ(m.CountPoints(), 0);
  EXPECT_EQ(m.CountPoly(), 0);
}

TEST(PolyMetricBuilding, SetMetricAndCopies) {
  TPolyMetric m;
  Pts pts = Line(9, 0);
  int32_t counts[] = {4, 5};
  ASSERT_TRUE(m.SetMetric(pts.data(), counts, 2));
  EXPECT_EQ(m.CountPoints(), 9);
  EXPECT_FALSE(m.Changed());
  int32_t zeros[] = {0, 0};
  // A refused SetMetric keeps the nine points held before, while the failing copies below empty
  // their target.
  EXPECT_FALSE(m.SetMetric(pts.data(), zeros, 2));
  EXPECT_EQ(m.CountPoints(), 9);
  int32_t bad[] = {12, -5};  // sums to a plausible 7, but would overlap parts
  EXPECT_FALSE(m.SetMetric(pts.data(), bad, 2));
  EXPECT_EQ(m.GetArrCountVal(1), 4);
  EXPECT_FALSE(m.SetMetric(nullptr, counts, 2));
  EXPECT_FALSE(m.SetMetric(pts.data(), counts, 0));

  TPolyMetric c;
  ASSERT_TRUE(c.AddPointToLastSubObj({1, 1}));
  ASSERT_TRUE(c.CopySubObjFrom(m, 2));
  ExpectParts(c, {Line(5, 4)});
  EXPECT_FALSE(c.Changed());
  EXPECT_FALSE(c.CopySubObjFrom(m, 3));
  EXPECT_EQ(c.CountPoints(), 0);
  ASSERT_TRUE(c.CopyFrom(m));
  ExpectParts(c, {Line(4, 0), Line(5, 4)});
  // Source and target are one object, so the points of part 1 have to survive the replacement of
  // the target.
  ASSERT_TRUE(c.CopySubObjFrom(c, 1));  // from itself
  ExpectParts(c, {Line(4, 0)});
  TPolyMetric empty;
  EXPECT_FALSE(c.CopyFrom(empty));
  EXPECT_EQ(c.CountPoly(), 0);
}

// A list taken as the only part keeps its points where they are and leaves
// the geometry as SetMetric would: one part, not changed; an empty list
// leaves no part at all.
TEST(PolyMetricBuilding, TakeAsOnePartMovesTheListIn) {
  TPolyMetric m;
  int32_t counts[] = {4, 5};
  const Pts pts = Line(9, 0);
  ASSERT_TRUE(m.SetMetric(pts.data(), counts, 2));
  TDoubleDoubleCont list;
  for (const TPointDouble& p : Line(6, 20)) list.AddVal(p);
  // Taken before the move: the equal address below shows that the storage changed hands and the
  // points were not copied elsewhere.
  const TPointDouble* where = list.GetPointerToMetric();
  m.TakeAsOnePart(list);
  ExpectParts(m, {Line(6, 20)});
  EXPECT_EQ(m.GetPointerToPoints(), where);
  EXPECT_FALSE(m.Changed());
  EXPECT_EQ(list.Count(), 0);
  list.AddVal({1, 2});  // the list stays usable
  EXPECT_EQ(list.Count(), 1);
  TDoubleDoubleCont none;
  m.TakeAsOnePart(none);
  EXPECT_EQ(m.CountPoints(), 0);
  EXPECT_EQ(m.CountPoly(), 0);
}

TEST(PolyMetricEditing, InsertJoinsTheRightPart) {
  TPolyMetric m;
  Load(m, {Line(3, 0), Line(2, 10)});
  // Global 4 is both the start of part 2 and the place after part 1. InsertPoint gives the point
  // to part 2, InsertPointAfter(3) further down gives it to part 1.
  ASSERT_TRUE(m.InsertPoint(4, {99, 0}));  // first index of part 2
  EXPECT_EQ(m.GetArrCountVal(1), 3);
  EXPECT_EQ(m.GetArrCountVal(2), 3);
  EXPECT_EQ(+m.GetMetricVal(4).X, 99);
  ASSERT_TRUE(m.InsertPointAfter(3, {77, 0}));  // part 1's last index
  EXPECT_EQ(m.GetArrCountVal(1), 4);
  EXPECT_EQ(+m.GetMetricVal(4).X, 77);
  ASSERT_TRUE(m.InsertPoint(m.CountPoints() + 1, {55, 0}));  // appends to the last part
  EXPECT_EQ(m.GetArrCountVal(2), 4);
  EXPECT_FALSE(m.InsertPoint(0, {1, 1}));
  EXPECT_FALSE(m.InsertPoint(m.CountPoints() + 2, {1, 1}));
  EXPECT_FALSE(m.InsertPointAfter(m.CountPoints() + 1, {1, 1}));
  EXPECT_EQ(m.CountPoints(), 8);

  const Pts src = {{100, 0}, {101, 0}, {102, 0}};
  // Part 1 has four points by now, so 5 is the first place of part 2, which grows from 4 to 7.
  ASSERT_TRUE(m.InsertPartMetricWithDirect(5, src.data(), 3, 1));  // backwards into part 2
  EXPECT_EQ(m.GetArrCountVal(2), 7);
  EXPECT_EQ(+m.GetMetricVal(5).X, 102);
  EXPECT_EQ(+m.GetMetricVal(7).X, 100);
  EXPECT_FALSE(m.InsertPartMetricWithDirect(1, src.data(), 0, 2));

  TPolyMetric none;  // no part at all: the point still gets a part
  ASSERT_TRUE(none.InsertPoint(1, {1, 2}));
  EXPECT_EQ(none.CountPoly(), 1);
  EXPECT_EQ(none.GetArrCountVal(1), 1);
}

TEST(PolyMetricEditing, DeletingAcrossParts) {
  struct Case {
    const char* name;
    int beg, end;
    std::vector<int> counts;  // expected part counts afterwards
    std::vector<double> firstX;
  };
  // Four parts: X values 0..2 | 10..12 | 20..22 | 30..32.
  const std::vector<Case> cases = {
      {"middle of 1 to middle of 3", 2, 8, {1, 1, 3}, {0, 22, 30}},
      {"reversed ends", 8, 2, {1, 1, 3}, {0, 22, 30}},
      {"whole part 2", 4, 6, {3, 3, 3}, {0, 20, 30}},
      {"start of 1 to end of 2", 1, 6, {3, 3}, {20, 30}},
      {"inside part 3", 8, 8, {3, 3, 2, 3}, {0, 10, 20, 30}},
      {"everything", 1, 12, {}, {}},
  };
  for (const Case& c : cases) {
    TPolyMetric m;
    Load(m, {Line(3, 0), Line(3, 10), Line(3, 20), Line(3, 30)});
    // With 2 and 8, the X values 1 to 21 go: part 1 keeps 0, part 3 keeps 22, and the emptied part
    // 2 disappears from the counts.
    ASSERT_TRUE(m.DelPoints(c.beg, c.end)) << c.name;
    ASSERT_EQ(m.CountPoly(), static_cast<int>(c.counts.size())) << c.name;
    for (size_t k = 0; k < c.counts.size(); ++k) {
      EXPECT_EQ(m.GetArrCountVal(static_cast<int>(k) + 1), c.counts[k]) << c.name;
      EXPECT_EQ(m.GetPointerToSubObj(static_cast<int>(k) + 1)->X, c.firstX[k]) << c.name;
    }
    // Called for its check that the counts cover every point; the result is not needed.
    Parts(m);
  }
  TPolyMetric m;
  Load(m, {Line(3, 0), Line(1, 10)});
  EXPECT_FALSE(m.DelPoints(0, 2));
  EXPECT_FALSE(m.DelPoints(2, 5));
  ASSERT_TRUE(m.DelPoint(4));  // the one-point part goes with its point
  EXPECT_EQ(m.CountPoly(), 1);
  EXPECT_FALSE(m.DelPoint(4));
}

TEST(PolyMetricEditing, DelSubObj) {
  TPolyMetric m;
  Load(m, {Line(3, 0)});
  EXPECT_TRUE(m.DelSubObj(1));
  EXPECT_EQ(m.CountPoints(), 0);
  EXPECT_EQ(m.CountPoly(), 0);

  Load(m, {Line(3, 0), {}, Line(2, 10)});
  EXPECT_FALSE(m.DelSubObj(2));  // empty, not the only part: kept
  EXPECT_EQ(m.CountPoly(), 3);
  EXPECT_FALSE(m.DelSubObj(4));
  EXPECT_TRUE(m.DelSubObj(3));
  ExpectParts(m, {Line(3, 0), {}});
}

TEST(PolyMetricEditing, SwapAndRotateFirstPoint) {
  TPolyMetric m;
  const TPointDouble a{0, 0}, b{1, 0}, c{2, 0}, d{3, 0};
  Load(m, {Closed({a, b, c, d}), Line(3, 10)});
  EXPECT_FALSE(m.ChangeFirstPointSq(1));
  EXPECT_FALSE(m.ChangeFirstPointSq(6));  // first point of part 2
  // Part 1 is a, b, c, d, a; starting at 3, c both opens and closes it. Part 2 is not touched.
  ASSERT_TRUE(m.ChangeFirstPointSq(3));
  ExpectParts(m, {Closed({c, d, a, b}), Line(3, 10)});
  ASSERT_TRUE(m.SwapTwoPoints(1, 6));
  EXPECT_EQ(+m.GetMetricVal(1).X, 10);
  EXPECT_FALSE(m.SwapTwoPoints(1, 9));
}

TEST(PolyMetricClosure, LockAndUnlock) {
  TPolyMetric m;
  Load(m, {Line(2, 0)});
  // Two points make no ring: closing is refused and adds nothing.
  EXPECT_FALSE(m.LockSubMetric(1));
  EXPECT_EQ(m.CountPoints(), 2);
  Load(m, {Closed(SquareCW(0, 0, 1))});
  // Already closed: success, no added point and no change flag.
  EXPECT_TRUE(m.LockSubMetric(1));
  EXPECT_EQ(m.CountPoints(), 5);
  EXPECT_FALSE(m.Changed());
  EXPECT_TRUE(m.IsLocked(1));
  EXPECT_FALSE(m.IsLocked(2));

  Load(m, {SquareCW(0, 0, 4), Line(2, 10), {{7, 7}}, SquareCW(1, 1, 1)});
  EXPECT_FALSE(m.IsLockedAll());
  // Parts of fewer than three points are passed over, and the call as a whole still succeeds.
  EXPECT_TRUE(m.LockMetric());
  ExpectParts(m, {Closed(SquareCW(0, 0, 4)), Line(2, 10), {{7, 7}}, Closed(SquareCW(1, 1, 1))});
  EXPECT_TRUE(m.Changed());
  EXPECT_TRUE(m.UnLockMetric());
  ExpectParts(m, {SquareCW(0, 0, 4), Line(2, 10), {{7, 7}}, SquareCW(1, 1, 1)});  // the one-point part stays
  TPolyMetric empty;
  EXPECT_FALSE(empty.LockMetric());
  EXPECT_FALSE(empty.UnLockMetric());
}

TEST(PolyMetricClosure, NormalizeCases) {
  const Pts cw = SquareCW(0, 0, 10);
  const Pts hole = SquareCW(2, 2, 2);  // clockwise: wrong for a hole
  struct Case {
    const char* name;
    std::vector<Pts> in;
    std::vector<Pts> out;
  };
  // A part is closed first, then dropped if it has points but fewer than four, then turned. So the
  // open triangle reaches four points and stays, while the closed (3, 3), (3, 5), (3, 3) gains
  // none and goes. The last case shows that the turning follows the part's old number: a hole
  // promoted to part 1 keeps its hole direction.
  const std::vector<Case> cases = {
      {"clockwise outer stays", {Closed(cw)}, {Closed(cw)}},
      {"counter-clockwise outer reversed", {Closed(Rev(cw))}, {Rev(Closed(Rev(cw)))}},
      {"open outer closed", {cw}, {Closed(cw)}},
      {"clockwise hole reversed", {Closed(cw), Closed(hole)}, {Closed(cw), Rev(Closed(hole))}},
      {"open 3-point part closed and kept", {Closed(cw), {{3, 3}, {3, 5}, {5, 3}}}, {Closed(cw), {{3, 3}, {3, 5}, {5, 3}, {3, 3}}}},
      {"closed 3-point part removed", {Closed(cw), {{3, 3}, {3, 5}, {3, 3}}}, {Closed(cw)}},
      {"short parts between", {Closed(cw), {{1, 1}}, Line(2, 4), Closed(Rev(hole))}, {Closed(cw), Closed(Rev(hole))}},
      {"empty hole survives", {Closed(cw), {}}, {Closed(cw), {}}},
      {"only part dropped", {Line(2, 0)}, {}},
      {"outer dropped, hole takes its place as it was", {Line(2, 0), Closed(Rev(hole))}, {Closed(Rev(hole))}},
  };
  for (const Case& c : cases) {
    TPolyMetric m;
    Load(m, c.in);
    m.NormalizeMetric();
    SCOPED_TRACE(c.name);
    ExpectParts(m, c.out);
  }
}

TEST(PolyMetricClosure, NormalizeKeepsTheChangeFlagForReversalsOnly) {
  TPolyMetric m;
  Load(m, {Closed(Rev(SquareCW(0, 0, 10))), Closed(SquareCW(1, 1, 1))});
  m.NormalizeMetric();
  // Turning two rings does not set the flag; adding a closing point or dropping a part, as below,
  // does.
  EXPECT_FALSE(m.Changed());
  EXPECT_LE(CalcAreaPoints(m.GetPointerToSubObj(1), m.GetArrCountVal(1)), 0);
  EXPECT_GE(CalcAreaPoints(m.GetPointerToSubObj(2), m.GetArrCountVal(2)), 0);
  Load(m, {SquareCW(0, 0, 10)});
  m.NormalizeMetric();
  EXPECT_TRUE(m.Changed());
  Load(m, {Closed(SquareCW(0, 0, 10)), Line(1, 0)});  // one point dropped
  m.NormalizeMetric();
  EXPECT_TRUE(m.Changed());
}

// The one-pass rewrites must give what the part-by-part operations give.
TEST(PolyMetricClosure, WholeMetricOperationsMatchPartByPart) {
  // The fixed seed repeats the run on one standard library. Coordinates 0 to 3 make repeated
  // points and zero areas frequent.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> partCount(1, 7), pointCount(0, 8), coord(0, 3);
  for (int round = 0; round < 300; ++round) {
    std::vector<Pts> parts(partCount(rng));
    for (Pts& p : parts) {
      const int n = pointCount(rng);
      for (int i = 0; i < n; ++i) p.push_back({double(coord(rng)), double(coord(rng))});
      // About a third of the parts with two or more points are closed here; others may be by
      // chance.
      if (n >= 2 && rng() % 3 == 0) p.back() = p.front();
    }
    TPolyMetric fast, slow;
    Load(fast, parts);
    Load(slow, parts);

    fast.NormalizeMetric();
    // Downwards, because a deleted part renumbers those after it and not the ones still to come.
    for (int k = slow.CountPoly(); k >= 1; --k) {
      // The part-by-part reference refuses a part too short for it and goes on.
      (void)slow.LockSubMetric(k);
      if (slow.GetArrCountVal(k) < 4) {
        (void)slow.DelSubObj(k);  // an empty part among others is refused and stays, as the program keeps it
        continue;
      }
      // The area is taken after closing and dropping. Part 1 may not be positive and a hole may
      // not be negative; zero is left alone.
      const double a = CalcAreaPoints(slow.GetPointerToSubObj(k), slow.GetArrCountVal(k));
      if ((k == 1 && a > 0) || (k > 1 && a < 0)) {
        ASSERT_TRUE(slow.ReversMetricSubObj(k));
      }
    }
    ExpectParts(fast, Parts(slow));
    EXPECT_EQ(fast.Changed(), slow.Changed()) << "round " << round;

    Load(fast, parts);
    Load(slow, parts);
    (void)fast.LockMetric();  // refused or not (no points), it is held to the reference below
    // The part-by-part reference refuses a part too short for it and goes on.
    for (int k = slow.CountPoly(); k >= 1; --k) (void)slow.LockSubMetric(k);
    ExpectParts(fast, Parts(slow));

    // On the whole-number grid 0 removes exact repeats, 1 also side neighbours, and 1.5 also
    // diagonal ones at about 1.414.
    for (double eps : {0.0, 1.0, 1.5}) {
      Load(fast, parts);
      Load(slow, parts);
      (void)fast.DelDbl(eps);  // refused or not, it is held to the reference below
      // The part-by-part reference refuses a part too short for it and goes on.
      for (int k = slow.CountPoly(); k >= 1; --k) (void)slow.DelDblSubObj(k, eps);
      ExpectParts(fast, Parts(slow));
      EXPECT_EQ(fast.Changed(), slow.Changed());
    }
  }
}

TEST(PolyMetricCleanUp, DuplicatesAndOvershoots) {
  TPolyMetric m;
  Load(m, {{{0, 0}, {0.5, 0}, {0.9, 0}, {3, 0}}, {{5, 5}, {5, 5}}});
  int cnt = -1;
  ASSERT_TRUE(m.CalcDbl(1.0, cnt));
  EXPECT_EQ(cnt, 3);  // 0-0.5, 0.5-0.9, (5,5)-(5,5)
  // Removal measures from the last kept point: 0.5 and 0.9 are both within 1 of 0, so three points
  // go in all.
  ASSERT_TRUE(m.DelDbl(1.0));
  ExpectParts(m, {{{0, 0}, {3, 0}}, {{5, 5}}});

  Load(m, {{{0, 0}, {0, 0}, {0.5, 0}, {0.5, 0}}});
  ASSERT_TRUE(m.DelDbl(0));
  ExpectParts(m, {{{0, 0}, {0.5, 0}}});
  EXPECT_FALSE(m.DelDblSubObj(2, 0));
  EXPECT_FALSE(m.DelDblSubObj(1, -1));

  Load(m, {{{1, 1}}, Line(2, 0)});
  EXPECT_FALSE(m.CalcDblSubObj(1, 0, cnt));  // a single point
  EXPECT_EQ(cnt, 0);

  const TPointDouble A{0, 0}, B{1, 0}, C{1, 1}, D{5, 5}, E{6, 6};
  Load(m, {{A, B, C, A, D, E}, {A, B, C, D}});
  // A comes back at point 4 of part 1, so D and E are cut; part 2 has no return and stays whole.
  EXPECT_TRUE(m.DelZaxlest());
  ExpectParts(m, {{A, B, C, A}, {A, B, C, D}});
  Load(m, {{A, B, C}});
  EXPECT_FALSE(m.DelZaxlestOnSubObj(1));
}

TEST(PolyMetricMeasures, AreaLengthAndDistanceWithHoles) {
  // Outer contour and two holes, drawn in the "wrong" directions on purpose.
  const Pts outer = {{0, 0}, {0, 100}, {80, 100}, {80, 0}};
  const Pts hole1 = {{10, 10}, {10, 30}, {30, 30}, {30, 10}};
  const Pts hole2 = {{50, 60}, {60, 80}, {70, 60}};
  TPolyMetric m;
  Load(m, {outer, hole1, hole2});
  // Closes the parts and turns them so that the outer area is negative and the holes positive,
  // which the signed sum below needs: -(-8000 + 400 + 200) = 7400.
  m.NormalizeMetric();
  ASSERT_EQ(m.CountPoly(), 3);
  // Hand shoelace: 80*100 outer, 20*20 square hole, triangle base 20 height 20.
  const double outerA = std::fabs(Shoelace(outer));
  const double holesA = std::fabs(Shoelace(hole1)) + std::fabs(Shoelace(hole2));
  EXPECT_DOUBLE_EQ(outerA, 8000);
  EXPECT_DOUBLE_EQ(holesA, 400 + 200);
  double signedSum = 0;
  for (int k = 1; k <= 3; ++k) signedSum += CalcAreaPoints(m.GetPointerToSubObj(k), m.GetArrCountVal(k));
  EXPECT_DOUBLE_EQ(-signedSum, outerA - holesA);

  // Perimeter of the outer ring, closed: 2 * (80 + 100).
  double len = 0;
  // Part 1 has five points after closing, so the range includes the side back to the start.
  ASSERT_TRUE(m.CalcDist(1, m.GetArrCountVal(1), len));
  EXPECT_DOUBLE_EQ(len, 360);
  EXPECT_FALSE(m.CalcDist(3, 3, len));
  EXPECT_EQ(len, 0);

  // Distances: from inside hole 1 to its nearest edge; the closing edge of
  // every part counts because the parts are closed now.
  double d = 0;
  ASSERT_TRUE(m.CalcMinDistFromPointToContour({20, 12}, d));
  EXPECT_DOUBLE_EQ(d, 2);
  ASSERT_TRUE(m.CalcMinDistFromPointToContour({-3, -4}, d));
  EXPECT_DOUBLE_EQ(d, 5);  // the corner (0, 0)
  ASSERT_TRUE(m.CalcMinDistFromPointToContour({40, 50}, d));
  EXPECT_DOUBLE_EQ(d, std::sqrt(200.0));  // vertex (50, 60) of the triangle; no edge foot is nearer

  TGabarit g{};
  ASSERT_TRUE(m.CalcGabaritSubObj(3, g));
  EXPECT_EQ(+g.Xmin, 50);
  EXPECT_EQ(+g.Ymax, 80);
  ASSERT_TRUE(m.CalcGabarit(g));
  EXPECT_EQ(+g.Xmax, 80);
  EXPECT_FALSE(m.CalcGabaritSubObj(4, g));
  // A failed call zeroes the box of the last success.
  EXPECT_EQ(+g.Xmax, 0);

  int h = -1, ph = -1, po = -1;
  EXPECT_TRUE(m.CheckCorrectHoles(h, ph, po));
  EXPECT_EQ(h, 0);
  T3IntCont wrong;
  m.FindWrongPointsInPolyPolygon(wrong);
  EXPECT_EQ(wrong.Count(), 0);
}

TEST(PolyMetricMeasures, HolesOnTheBorderOrOutside) {
  const Pts outer = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  TPolyMetric m;
  // Global numbers are 1 to 4 for the outer ring, then 5 to 7, 8 to 10 and 11 to 13 for the holes.
  // Point (5, 10) is the second of part 3, hence 9.
  Load(m, {outer, {{2, 2}, {2, 4}, {4, 4}}, {{5, 5}, {5, 10}, {7, 7}}, {{20, 20}, {21, 20}, {21, 21}}});
  int h = 0, ph = 0, po = 0;
  EXPECT_FALSE(m.CheckCorrectHoles(h, ph, po));
  EXPECT_EQ(h, 3);  // (5, 10) lies on the outer border
  EXPECT_EQ(ph, 2);
  EXPECT_EQ(po, 9);
  T3IntCont wrong;
  m.FindWrongPointsInPolyPolygon(wrong);
  // CheckCorrectHoles reports the first wrong point, this call lists them: one on the border and
  // the three of part 4, each as part, index in the part and global index.
  ASSERT_EQ(wrong.Count(), 4);
  EXPECT_EQ(+wrong.GetVal(1).Int3, 9);
  EXPECT_EQ(+wrong.GetVal(4).Int1, 4);
  EXPECT_EQ(+wrong.GetVal(4).Int2, 3);
}

TEST(PolyMetricMeasures, AllCoordXorY) {
  TPolyMetric m;
  // True when all X are equal or all Y are equal, across part borders too; a geometry without
  // points also answers true.
  EXPECT_TRUE(m.AllCoordXorY_Eq());
  Load(m, {{{1, 0}, {1, 5}, {1, 9}}});
  EXPECT_TRUE(m.AllCoordXorY_Eq());
  Load(m, {{{1, 0}, {2, 0}}, {{3, 0}}});
  EXPECT_TRUE(m.AllCoordXorY_Eq());
  Load(m, {{{1, 0}, {2, 1}}});
  EXPECT_FALSE(m.AllCoordXorY_Eq());
}

TEST(PolyMetricTransforms, AffineAndSwap) {
  TPolyMetric m;
  Load(m, {{{1, 2}, {3, 4}}});
  const KoefAfType k{2, 1, 5, -1, 3, 7};  // x' = 2x + y + 5, y' = -x + 3y + 7
  ASSERT_TRUE(m.TransAfForw(k));
  EXPECT_TRUE(m.Changed());
  EXPECT_DOUBLE_EQ(+m.GetMetricVal(1).X, 9);
  EXPECT_DOUBLE_EQ(+m.GetMetricVal(1).Y, 12);
  // The inverse exists because 2 * 3 - 1 * -1 = 7. The singular set below has 1 * 4 - 2 * 2 = 0
  // and must fail without touching the points.
  ASSERT_TRUE(m.TransAfBack(k));
  EXPECT_NEAR(+m.GetMetricVal(2).X, 3, 1e-12);
  EXPECT_NEAR(+m.GetMetricVal(2).Y, 4, 1e-12);
  const KoefAfType singular{1, 2, 0, 2, 4, 0};
  const TPointDouble before = m.GetMetricVal(1);
  EXPECT_FALSE(m.TransAfBack(singular));
  EXPECT_EQ(+m.GetMetricVal(1).X, +before.X);
  ASSERT_TRUE(m.SwapMetric());
  EXPECT_EQ(+m.GetMetricVal(1).X, +before.Y);
  ASSERT_TRUE(m.ShiftMetric(1, -1));
  EXPECT_EQ(+m.GetMetricVal(1).X, before.Y + 1);
  TPolyMetric empty;
  EXPECT_FALSE(empty.TransAfForw(k));
  EXPECT_FALSE(empty.ShiftMetric(1, 1));
  EXPECT_FALSE(empty.SwapMetric());
}

TEST(PolyMetricTransforms, GaussKrugerRoundTrip) {
  TPolyMetric m;
  Load(m, {{{55.75, 37.5}, {55.8, 37.9}, {56.0, 36.2}}});
  // X holds latitude and Y longitude in degrees, and the result replaces them in metres. All three
  // longitudes lie in the six-degree zone 36 to 42, number 7, which is the leading digit of the
  // eastings.
  ASSERT_TRUE(m.Trans_BL_XY(-1));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GT(+m.GetMetricVal(i).Y, 7000000);
    EXPECT_LT(+m.GetMetricVal(i).Y, 8000000);
  }
  EXPECT_NEAR(+m.GetMetricVal(1).X, 6.18e6, 2e4);  // about 6,180 km north of the equator
  ASSERT_TRUE(m.Trans_XY_BL(-1));
  EXPECT_NEAR(+m.GetMetricVal(1).X, 55.75, 1e-8);
  EXPECT_NEAR(+m.GetMetricVal(1).Y, 37.5, 1e-8);
  EXPECT_NEAR(+m.GetMetricVal(3).Y, 36.2, 1e-8);
  TPolyMetric empty;
  EXPECT_FALSE(empty.Trans_BL_XY(-1));
  EXPECT_FALSE(empty.Trans_XY_BL(7));
}

TEST(PolyMetricRobustness, InconsistentCountsNeverReachPastThePoints) {
  TPolyMetric m;
  Load(m, {Closed(SquareCW(0, 0, 1)), Line(4, 10)});
  m.SetArrCountVal(2, 1000);  // as a caller writing raw counts might leave it
  EXPECT_EQ(m.GetPointerToSubObj(2), nullptr);
  // The counts claim 1005 points where 9 exist. The operations below may not follow them past the
  // end of the list, and those held to ASSERT_TRUE answer true all the same.
  m.NormalizeMetric();
  ASSERT_TRUE(m.LockMetric());
  ASSERT_TRUE(m.UnLockMetric());
  ASSERT_TRUE(m.DelDbl(0));
  m.ReversMetric();
  int h = 0, ph = 0, po = 0;
  ASSERT_TRUE(m.CheckCorrectHoles(h, ph, po));
  double d = 0;
  EXPECT_TRUE(m.CalcMinDistFromPointToContour({0, 0}, d));
  EXPECT_FALSE(m.IsLocked(2));
  EXPECT_FALSE(m.DelSubObj(2));
  // With sound counts UnLockMetric would have taken the closing point of part 1; nine points show
  // that nothing was removed.
  EXPECT_EQ(m.CountPoints(), 9);
  // A negative count brings the sum to 5 - 7 = -2, below the points held; the part is refused and
  // the points stay.
  m.SetArrCountVal(2, -7);
  EXPECT_FALSE(m.ReversMetricSubObj(2));
  m.NormalizeMetric();
  EXPECT_EQ(m.CountPoints(), 9);
}
