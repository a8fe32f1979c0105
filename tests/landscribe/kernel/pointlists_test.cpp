/*
 * Checks the lists of two- and three-coordinate points through their public calls, with small
 * inputs whose results can be worked out by hand. Make fills a list, a call edits or measures it,
 * and SameListPoints reads it back through Points and compares it within a tolerance. Positions
 * and ranges count from 1 with both ends included. Several tests go on with the list an earlier
 * step left, so the order of their steps matters: a new step in the middle shifts the positions
 * used after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"

namespace {

using Pts = std::vector<TPointDouble>;

TDoubleDoubleCont Make(const Pts& p) {
  TDoubleDoubleCont c;
  for (const auto& q : p) c.AddVal(q);
  return c;
}

Pts Points(const TDoubleDoubleCont& c) {
  Pts p;
  for (int i = 1; i <= c.Count(); ++i) p.push_back(c.GetVal(i));
  return p;
}

::testing::AssertionResult SameListPoints(const TDoubleDoubleCont& c, const Pts& want, double tol = 1e-12) {
  Pts got = Points(c);
  auto text = [](const Pts& p) {
    std::string s;
    for (const auto& q : p)
      s.append(1, '(').append(std::to_string(q.X)).append(", ").append(std::to_string(q.Y)).append(") ");
    return s;
  };
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "got " << text(got) << "want " << text(want);
  for (size_t i = 0; i < got.size(); ++i)
    if (std::fabs(got[i].X - want[i].X) > tol || std::fabs(got[i].Y - want[i].Y) > tol)
      return ::testing::AssertionFailure() << "got " << text(got) << "want " << text(want);
  return ::testing::AssertionSuccess();
}

TEST(PointLists, AppendGrowsByTheGrowthRule) {
  TDoubleDoubleCont d;
  T3DoubleCont t;
  std::vector<int> dcaps, tcaps;
  int jump = 0;
  for (int i = 1; i <= 30000; ++i) {
    int before = d.CountMem();
    d.AddVal({double(i), 0});
    t.AddVal({double(i), 0, 0});
    if (d.CountMem() != before) {
      if (dcaps.size() < 4) dcaps.push_back(d.CountMem());
      // Beyond 10000 points the growth is 10000 points (plus the 10 spare).
      if (i > 10000) {
        // By the rule for shorter lists the capacity reaches 16884, so the list is full at i =
        // 16885 and gets 26895 places, then 36906 at i = 26896. Two steps land here.
        EXPECT_EQ(d.CountMem(), i + 10000 + 10);
        ++jump;
      }
    }
    if (tcaps.empty() || (tcaps.back() != t.CountMem() && tcaps.size() < 4)) tcaps.push_back(t.CountMem());
  }
  // A full list of n points (10 < n + 1 <= 10000) gets room for 2(n + 1) + 10.
  EXPECT_EQ(dcaps, (std::vector<int>{21, 54, 120, 252}));
  // Full at 21, the first list gets 2 * 22 + 10 = 54. The three-coordinate list has no 10 spare:
  // full at 11 it gets 2 * 12 = 24, then 2 * 25 = 50.
  EXPECT_EQ(tcaps, (std::vector<int>{11, 24, 50, 102}));
  EXPECT_GE(jump, 1);
  EXPECT_EQ(d.Count(), 30000);
  EXPECT_EQ(double(d.GetVal(30000).X), 30000.0);
  // Other growth reserves what is needed (plus 10 spare in TDoubleDoubleCont).
  TDoubleDoubleCont s;
  s.SetVal(100, {1, 1});
  EXPECT_EQ(s.CountMem(), 110);
  T3DoubleCont s3;
  s3.SetVal(100, {1, 1, 1});
  EXPECT_EQ(s3.CountMem(), 100);
  EXPECT_EQ(double(s3.GetVal(50).Z), 0.0);
}

TEST(PointLists, ElementEditsAndTheChangeFlag) {
  TPointDouble m[] = {{1, 1}, {2, 2}, {3, 3}};
  TDoubleDoubleCont c;
  EXPECT_FALSE(c.SetSimpleMetric(nullptr, 3));
  EXPECT_FALSE(c.SetSimpleMetric(m, 0));
  EXPECT_TRUE(c.SetSimpleMetric(m, 3));
  EXPECT_FALSE(c.Changed());
  c.ShiftMetric(0, 0);
  EXPECT_FALSE(c.Changed());
  c.ShiftMetric(1, -1);
  EXPECT_TRUE(c.Changed());
  EXPECT_TRUE(SameListPoints(c, {{2, 0}, {3, 1}, {4, 2}}));

  TDoubleDoubleCont d = Make({{0, 0}, {9, 9}});
  // The arguments are the position, the source, and the first and last source index; 3 down to 1
  // inserts the source backwards.
  EXPECT_TRUE(d.InsertPartMetricWithDirect(2, m, 3, 1));
  EXPECT_TRUE(SameListPoints(d, {{0, 0}, {3, 3}, {2, 2}, {1, 1}, {9, 9}}));
  // Position 6 is one past the five points and appends. With seven points afterwards, 9 is two
  // past the end and is refused; so is a source index of 0.
  EXPECT_TRUE(d.InsertPartMetricWithDirect(6, m, 2, 3));
  EXPECT_TRUE(SameListPoints(d, {{0, 0}, {3, 3}, {2, 2}, {1, 1}, {9, 9}, {2, 2}, {3, 3}}));
  EXPECT_FALSE(d.InsertPartMetricWithDirect(9, m, 1, 2));
  EXPECT_FALSE(d.InsertPartMetricWithDirect(1, m, 0, 2));
  // Its own points, reversed, while the storage grows.
  EXPECT_TRUE(d.InsertPartMetricWithDirect(1, d.GetPointerToMetric(), 7, 1));
  EXPECT_EQ(d.Count(), 14);
  // Point 7, (3, 3), comes first and point 1, (0, 0), seventh: the source is the list being
  // shifted, so its points must be taken as they were before the insert.
  EXPECT_EQ(double(d.GetVal(1).X), 3.0);
  EXPECT_EQ(double(d.GetVal(7).X), 0.0);

  TDoubleDoubleCont e;
  EXPECT_FALSE(e.InsertPoints(2, m, 3));
  EXPECT_TRUE(e.InsertPoints(1, m, 3));
  EXPECT_TRUE(e.InsertVal(4, {4, 4}));
  EXPECT_FALSE(e.InsertVal(6, {4, 4}));
  EXPECT_TRUE(e.DelPoints(2, 3));
  EXPECT_TRUE(SameListPoints(e, {{1, 1}, {4, 4}}));
  EXPECT_FALSE(e.DelVal(3));

  TDoubleDoubleCont f, empty;
  f.CopyFrom(e);
  EXPECT_FALSE(f.Changed());
  EXPECT_TRUE(SameListPoints(f, {{1, 1}, {4, 4}}));
  f.CopyFrom(empty);  // an empty source changes nothing
  EXPECT_EQ(f.Count(), 2);
  f.CopyFrom(f);
  EXPECT_EQ(f.Count(), 2);
  f.Clear();
  EXPECT_EQ(f.Count(), 0);
  EXPECT_FALSE(f.Changed());
}

TEST(PointLists, ClosingOpeningAndOrientation) {
  TDoubleDoubleCont one = Make({{1, 1}});
  EXPECT_FALSE(one.IsLocked());
  one.LockMetric();
  EXPECT_EQ(one.Count(), 1);
  // A single point is not a closed list, so closing added nothing, yet opening a one-point list
  // removes that point.
  one.UnLockMetric();
  EXPECT_EQ(one.Count(), 0);

  TDoubleDoubleCont c = Make({{0, 0}, {1, 0}, {1, 1}});
  c.LockMetric();
  EXPECT_TRUE(c.IsLocked());
  EXPECT_EQ(c.Count(), 4);
  c.LockMetric();
  EXPECT_EQ(c.Count(), 4);
  c.UnLockMetric();
  EXPECT_FALSE(c.IsLocked());
  c.ReversMetric();
  EXPECT_TRUE(SameListPoints(c, {{1, 1}, {1, 0}, {0, 0}}));
  EXPECT_TRUE(c.SwapMetric());
  EXPECT_TRUE(SameListPoints(c, {{1, 1}, {0, 1}, {0, 0}}));
  TDoubleDoubleCont e;
  EXPECT_FALSE(e.SwapMetric());
  EXPECT_FALSE(e.Rotate({0, 0}, 90));

  TDoubleDoubleCont r = Make({{1, 0}, {2, 1}});
  // Positive 90 degrees takes (x, y) to (y, -x): (2, 1) becomes (1, -2).
  EXPECT_TRUE(r.Rotate({0, 0}, 90));
  EXPECT_TRUE(SameListPoints(r, {{0, -1}, {1, -2}}, 1e-12));
  EXPECT_TRUE(r.Rotate(r.GetVal(1), 180));  // about its own first point
  EXPECT_TRUE(SameListPoints(r, {{0, -1}, {-1, 0}}, 1e-12));
}

TEST(PointLists, ChangeFirstPoint) {
  const TPointDouble a{0, 0}, b{1, 0}, c{1, 1}, d{0, 1};
  TDoubleDoubleCont ring = Make({a, b, c, d, a});
  // In a closed ring the old closing copy of a is dropped and the new first point c is repeated at
  // the end, so five points stay five.
  EXPECT_TRUE(ring.ChangeFirstPointSq(3));
  EXPECT_TRUE(SameListPoints(ring, {c, d, a, b, c}));
  TDoubleDoubleCont ring2 = Make({a, b, c, d, a});
  EXPECT_TRUE(ring2.ChangeFirstPointSq(5));  // the closing copy of point 1
  EXPECT_TRUE(SameListPoints(ring2, {a, b, c, d, a}));
  TDoubleDoubleCont open = Make({a, b, c, d});
  EXPECT_TRUE(open.ChangeFirstPointSq(2));
  EXPECT_TRUE(SameListPoints(open, {b, c, d, a}));
  // Point 1 is first already and 5 is past the four points; both are refused, as is the list of
  // two points below.
  EXPECT_FALSE(open.ChangeFirstPointSq(1));
  EXPECT_FALSE(open.ChangeFirstPointSq(5));
  TDoubleDoubleCont two = Make({a, b});
  EXPECT_FALSE(two.ChangeFirstPointSq(2));
}

TEST(PointLists, Measures) {
  TDoubleDoubleCont c = Make({{0, 0}, {10, 0}, {10, 5}});
  TGabarit g;
  EXPECT_TRUE(c.CalcGabarit(g));
  EXPECT_EQ(double(g.Xmax), 10.0);
  EXPECT_EQ(double(g.Ymax), 5.0);
  // The end 99 is cut to the last point, but a start past the list or after the end is refused,
  // and the range 3 to 2 also zeroes the box.
  EXPECT_TRUE(c.CalcGabaritPart(2, 99, g));
  EXPECT_EQ(double(g.Xmin), 10.0);
  EXPECT_FALSE(c.CalcGabaritPart(3, 2, g));
  EXPECT_EQ(double(g.Xmax), 0.0);
  EXPECT_FALSE(c.CalcGabaritPart(4, 5, g));
  EXPECT_FALSE(c.CalcGabaritPart(0, 2, g));
  TDoubleDoubleCont e;
  EXPECT_FALSE(e.CalcGabarit(g));

  double dist;
  EXPECT_TRUE(c.CalcDist(1, 3, dist));
  EXPECT_EQ(dist, 15.0);
  EXPECT_FALSE(c.CalcDist(2, 2, dist));
  EXPECT_FALSE(c.CalcDist(1, 4, dist));
  double mn, mx, mean;
  EXPECT_TRUE(c.CalcStatDist(mn, mx, mean));
  EXPECT_EQ(mn, 5.0);
  EXPECT_EQ(mx, 10.0);
  EXPECT_EQ(mean, 7.5);
  EXPECT_FALSE(e.CalcStatDist(mn, mx, mean));

  struct Case {
    TPointDouble p;
    double d;
  };
  // The contour is not closed for this measure: with an edge from (10, 5) back to (0, 0), the
  // point (5, 3) would be about 0.45 away instead of 3.
  for (const Case& k : std::vector<Case>{{{5, 3}, 3}, {{-3, -4}, 5}, {{12, 6}, std::sqrt(5.0)}, {{10, 2}, 0}}) {
    EXPECT_TRUE(c.CalcMinDistFromPointToContour(k.p, dist));
    EXPECT_NEAR(dist, k.d, 1e-12);
  }
  EXPECT_FALSE(Make({{1, 1}}).CalcMinDistFromPointToContour({0, 0}, dist));
  EXPECT_EQ(dist, 0.0);
}

TEST(PointLists, RemovingClosePoints) {
  TDoubleDoubleCont a = Make({{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}});
  EXPECT_TRUE(a.DelDbl(0));
  EXPECT_TRUE(SameListPoints(a, {{0, 0}, {1, 0}}));
  // Each kept point swallows what lies within Eps of it, not of its
  // predecessor: (2, 0) is 2 from (0, 0), (3, 0) is 1 from (2, 0).
  TDoubleDoubleCont b = Make({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  EXPECT_TRUE(b.DelDbl(1.5));
  EXPECT_TRUE(SameListPoints(b, {{0, 0}, {2, 0}}));
  EXPECT_FALSE(b.DelDbl(-1));

  // A range, given backwards; points outside it stay.
  TDoubleDoubleCont c = Make({{0, 0}, {0, 0}, {5, 0}, {5.1, 0}, {5.2, 0}, {9, 0}, {9, 0}});
  int32_t cd = -1;
  EXPECT_TRUE(c.DelDblExt(0.5, 5, 3, cd));
  EXPECT_EQ(cd, 2);
  EXPECT_TRUE(SameListPoints(c, {{0, 0}, {0, 0}, {5, 0}, {9, 0}, {9, 0}}));
  EXPECT_TRUE(c.DelDblExt(0, 4, 100, cd));  // the end is clipped
  EXPECT_EQ(cd, 1);
  EXPECT_EQ(c.Count(), 4);

  struct Case {
    int beg, end;
    bool ok;
    int count;
  };
  // Counting compares neighbours and removes nothing: 1 to 5 has pairs at distance 0 and 0.5, and
  // exactly 0.5 counts. An end past the list is refused here, where DelDblExt cuts it.
  TDoubleDoubleCont d = Make({{0, 0}, {0, 0}, {1, 0}, {1, 0.5}, {3, 0}});
  for (const Case& k : std::vector<Case>{{1, 5, true, 2},
                                         {5, 1, true, 2},
                                         {2, 2, false, 0},
                                         {3, 5, true, 1},
                                         {1, 6, false, 0},
                                         {0, 3, false, 0},
                                         {5, 6, false, 0}}) {
    EXPECT_EQ(d.CalcDblExt(0.5, k.beg, k.end, cd), k.ok) << k.beg << ".." << k.end;
    EXPECT_EQ(cd, k.count) << k.beg << ".." << k.end;
  }
  EXPECT_EQ(d.Count(), 5);

  T3DoubleCont t;
  for (TXYZ p : {TXYZ{0, 0, 0}, TXYZ{0, 0, 1}, TXYZ{0, 0.1, 1}, TXYZ{5, 5, 5}}) t.AddVal(p);
  T3DoubleCont t2;
  for (int i = 1; i <= t.Count(); ++i) t2.AddVal(t.GetVal(i));
  // Only X and Y are compared, so (0, 0, 0) and (0, 0, 1) are duplicates; with Z included below
  // they are not.
  t.DelDblXY(0);
  EXPECT_EQ(t.Count(), 3);
  t.DelDblXY(0.2);
  EXPECT_EQ(t.Count(), 2);
  t2.DelDblXYZ(0);
  EXPECT_EQ(t2.Count(), 4);
  // Point 3 is 0.1 from point 2 but about 1.005 from point 1. Measured from the last kept point,
  // as DelDbl does, it would stay and three points would be left.
  t2.DelDblXYZ(1.0);  // neighbours as they were: points 2 and 3 go
  EXPECT_EQ(t2.Count(), 2);
  t2.DelDblXYZ(-1);
  EXPECT_EQ(t2.Count(), 2);
}

TEST(PointLists, CuttingAnOvershoot) {
  const Pts p = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 6}};
  TDoubleDoubleCont a = Make(p);
  // The range 6 to 1 is taken as 1 to 6. Its first point (0, 0) comes back at point 4, so the tail
  // (5, 5), (6, 6) is cut.
  EXPECT_TRUE(a.DelZaxlest(6, 1));
  EXPECT_TRUE(SameListPoints(a, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  TDoubleDoubleCont b = Make(p);
  EXPECT_FALSE(b.DelZaxlest(1, 3));  // three points
  EXPECT_FALSE(b.DelZaxlest(1, 7));
  // Finding no return is a success with nothing cut, unlike the refusals above for a short range
  // and an end past the list.
  EXPECT_TRUE(b.DelZaxlest(2, 6));  // no return to point 2
  EXPECT_EQ(b.Count(), 6);
}

TEST(PointLists, Densifying) {
  TDoubleDoubleCont a = Make({{0, 0}, {2.5, 0}});
  // Length 2.5 against 1 gets two points, hence three equal pieces of 2.5 / 3.
  EXPECT_TRUE(a.InsertPointsToLongStraight(1));
  EXPECT_TRUE(SameListPoints(a, {{0, 0}, {2.5 / 3, 0}, {5.0 / 3, 0}, {2.5, 0}}));
  EXPECT_TRUE(a.Changed());

  // Exactly 2 x Eps gets 2 points; only the segments of the range change.
  TDoubleDoubleCont b = Make({{0, 0}, {0, 2}, {0, 2.5}, {0, 5}});
  // The range covers the segments 1-2 and 2-3. The last segment is 2.5 long and would be split
  // too, but lies outside.
  EXPECT_TRUE(b.InsertPointsToLongStraightMod(1, 3, 1));
  EXPECT_TRUE(SameListPoints(b, {{0, 0}, {0, 2.0 / 3}, {0, 4.0 / 3}, {0, 2}, {0, 2.5}, {0, 5}}));
  EXPECT_FALSE(b.InsertPointsToLongStraightMod(3, 3, 1));
  EXPECT_FALSE(b.InsertPointsToLongStraightMod(6, 9, 1));
  EXPECT_FALSE(b.InsertPointsToLongStraightMod(1, 3, 0));  // would never end

  TDoubleDoubleCont c = Make({{0, 0}, {2, 0}, {2, 0}, {2, 2}});
  EXPECT_TRUE(c.InsertPointsToSector(1));
  EXPECT_TRUE(SameListPoints(c, {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 2}}));
  EXPECT_FALSE(c.InsertPointsToSector(0));
  EXPECT_FALSE(c.InsertPointsToSectorMod(3, 1));  // length 0
  EXPECT_FALSE(c.InsertPointsToSectorMod(6, 1));
  EXPECT_TRUE(c.InsertPointsToSectorMod(5, 3));
  EXPECT_TRUE(SameListPoints(c, {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 1.25}, {2, 1.5}, {2, 1.75}, {2, 2}}));
}

TEST(PointLists, Simplification) {
  TDoubleDoubleCont a = Make({{0, 0}, {1, 0.05}, {2, 0}, {3, 0.5}});
  EXPECT_TRUE(a.FiltrMetr(0.1));
  EXPECT_TRUE(SameListPoints(a, {{0, 0}, {2, 0}, {3, 0.5}}));

  // A closed square with points on its sides keeps its corners.
  TDoubleDoubleCont sq = Make({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}});
  // First and last point coincide here, so the line between the ends has no direction to measure
  // from; the corners must survive all the same.
  EXPECT_TRUE(sq.FiltrMetr(0.01));
  EXPECT_TRUE(SameListPoints(sq, {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}));

  // A straight line of 100 points keeps its ends: more than 95 % gone.
  Pts line;
  for (int i = 0; i < 100; ++i) line.push_back({double(i), 0});
  TDoubleDoubleCont l = Make(line);
  // False does not mean untouched: 98 of 100 points are gone and the list is shortened, but a loss
  // of more than 95 % is reported as a failure.
  EXPECT_FALSE(l.FiltrMetr(0.01));
  EXPECT_TRUE(SameListPoints(l, {{0, 0}, {99, 0}}));
  TDoubleDoubleCont l20 = Make(Pts(line.begin(), line.begin() + 20));
  EXPECT_TRUE(l20.FiltrMetr(0.01));  // 18 of 20 is 90 %
  EXPECT_EQ(l20.Count(), 2);

  // A point beyond the segment's end is not on the corridor.
  TDoubleDoubleCont back = Make({{0, 0}, {3, 0}, {2, 0}, {5, 0}});
  ASSERT_TRUE(back.FiltrMetr(0.5));
  // Measured to the endless line, both inner points would be 0 away and go.
  EXPECT_EQ(back.Count(), 4);

  TDoubleDoubleCont b = Make({{0, 0}, {1, 0}, {2, 0}, {2, 1}});
  // A point goes when the angle between its two segments exceeds the limit in degrees: 180 at (1,
  // 0), but 90 at (2, 0). With the limit 180 below, a straight line is not over it and nothing
  // goes.
  EXPECT_TRUE(b.FiltrMetrAngle(170));
  EXPECT_TRUE(SameListPoints(b, {{0, 0}, {2, 0}, {2, 1}}));
  TDoubleDoubleCont c = Make({{0, 0}, {1, 0}, {2, 0}, {2, 1}});
  EXPECT_TRUE(c.FiltrMetrAngle(180));
  EXPECT_EQ(c.Count(), 4);
  TDoubleDoubleCont d = Make({{0, 0}, {1, 0}, {2, 0}, {1, 0}, {5, 5}});
  // At (2, 0) the line turns back, an angle of 0, so the point stays; the second (1, 0) has about
  // 51 degrees.
  EXPECT_TRUE(d.FiltrMetrAngle(170));
  EXPECT_TRUE(SameListPoints(d, {{0, 0}, {2, 0}, {1, 0}, {5, 5}}));
}

TEST(PointLists, MidpointSmoothing) {
  TDoubleDoubleCont a = Make({{0, 0}, {2, 0}, {2, 2}});
  // Each segment gives its midpoint. An open list keeps its ends besides; a ring starts and ends
  // at its first midpoint instead.
  a.FiltrMeanStroke(0);
  EXPECT_TRUE(SameListPoints(a, {{0, 0}, {1, 0}, {2, 1}, {2, 2}}));
  TDoubleDoubleCont ring = Make({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
  ring.FiltrMeanStroke(0);
  EXPECT_TRUE(SameListPoints(ring, {{1, 0}, {2, 1}, {1, 2}, {0, 1}, {1, 0}}));
  TDoubleDoubleCont few = Make({{0, 0}, {0, 0}, {2, 0}});
  // No midpoint is taken of a single remaining segment; (1, 0) would appear otherwise.
  few.FiltrMeanStroke(3);  // 2 points after the repeats go
  EXPECT_TRUE(SameListPoints(few, {{0, 0}, {2, 0}}));
}

TEST(PointLists, CurveLookup) {
  TDoubleDoubleCont c = Make({{0, 10}, {10, 20}});
  struct Case {
    double x;
    bool ok;
    double y;
  };
  // Both ends of the curve belong to it; outside them, and for NAN, the answer is false and y is
  // set to 0.
  for (const Case& k : std::vector<Case>{{5, true, 15}, {0, true, 10}, {10, true, 20}, {11, false, 0},
                                         {-1, false, 0}, {NAN, false, 0}}) {
    double y = -1;
    EXPECT_EQ(c.GetInterpolateVal(k.x, y), k.ok) << k.x;
    EXPECT_EQ(y, k.y) << k.x;
  }
  // 0 is looked up like any other argument on a curve that does not start
  // at 0: outside it, or between two points.
  double y = -1;
  TDoubleDoubleCont later = Make({{2, 5}, {4, 9}});
  EXPECT_FALSE(later.GetInterpolateVal(0, y));
  EXPECT_EQ(y, 0.0);
  TDoubleDoubleCont across = Make({{-2, 0}, {2, 4}});
  EXPECT_TRUE(across.GetInterpolateVal(0, y));
  EXPECT_EQ(y, 2.0);

  // Many points, looked up in both directions and at random: the cached
  // interval must never give a wrong answer.
  Pts p;
  // Y is jagged, so a wrong interval gives a wrong value, and the regular step of 0.5 lets expect
  // find the right interval without a search.
  for (int i = 0; i <= 1000; ++i) p.push_back({i * 0.5 - 100, double(i % 7) * i});
  TDoubleDoubleCont curve = Make(p);
  auto expect = [&](double x) {
    double f = (x + 100) / 0.5;
    int k = int(std::floor(f));
    // x = 400 gives k = 1000, which has no following point; the last segment with t = 1 is used.
    if (k >= 1000) k = 999;
    double t = f - k;
    return p[k].Y + (p[k + 1].Y - p[k].Y) * t;
  };
  // Steps of 0.37 stay in an interval or move to the next; 1.13 downwards skips at least one.
  for (double x = -100; x <= 400; x += 0.37) {
    ASSERT_TRUE(curve.GetInterpolateVal(x, y)) << x;
    ASSERT_NEAR(y, expect(x), 1e-9) << x;
  }
  for (double x = 400; x >= -100; x -= 1.13) {
    ASSERT_TRUE(curve.GetInterpolateVal(x, y)) << x;
    ASSERT_NEAR(y, expect(x), 1e-9) << x;
  }
  EXPECT_TRUE(curve.GetInterpolateVal(50, y));  // exact points
  EXPECT_EQ(y, p[300].Y);

  // A flat curve answers with its first point at the argument; a curve that
  // is not ascending ends its search.
  TDoubleDoubleCont flat = Make({{3, 1}, {3, 2}});
  EXPECT_TRUE(flat.GetInterpolateVal(3, y));
  EXPECT_EQ(y, 1.0);
  TDoubleDoubleCont single = Make({{3, 7}});
  EXPECT_TRUE(single.GetInterpolateVal(3, y));
  EXPECT_EQ(y, 7.0);
  TDoubleDoubleCont zigzag = Make({{0, 0}, {5, 1}, {1, 2}, {6, 3}, {2, 4}, {10, 5}});
  for (double x = 0; x <= 10; x += 0.5) ASSERT_TRUE(zigzag.GetInterpolateVal(x, y));
  TDoubleDoubleCont empty;
  EXPECT_FALSE(empty.GetInterpolateVal(0, y));
}

TEST(PointLists, RunningAverage) {
  TDoubleDoubleCont c = Make({{1, 1}, {2, 2}, {3, 6}, {4, 4}, {5, 10}});
  TDoubleDoubleCont out;
  ASSERT_TRUE(c.RunningAverage(3, false, out));
  // Windows are cut at the ends: (1 + 2) / 2 = 1.5 first, (4 + 10) / 2 = 7 last. With true, as
  // below, the ends keep their own values.
  EXPECT_TRUE(SameListPoints(out, {{1, 1.5}, {2, 3}, {3, 4}, {4, 20.0 / 3}, {5, 7}}));
  ASSERT_TRUE(c.RunningAverage(3, true, out));
  EXPECT_TRUE(SameListPoints(out, {{1, 1}, {2, 3}, {3, 4}, {4, 20.0 / 3}, {5, 10}}));
  // Even window as long as the list: the symmetric window is cut at the end.
  ASSERT_TRUE(c.RunningAverage(5, true, out));
  EXPECT_EQ(out.Count(), 5);
  TDoubleDoubleCont four = Make({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  ASSERT_TRUE(four.RunningAverage(4, true, out));
  EXPECT_TRUE(SameListPoints(out, {{1, 1}, {2, 2}, {3, 2.5}, {4, 4}}));

  // Window 1 is too short and 6 is longer than the list. The point added first proves that a
  // refused call empties out.
  for (int cp : {1, 6}) {
    out.AddVal({1, 1});
    EXPECT_FALSE(c.RunningAverage(cp, false, out)) << cp;
    EXPECT_EQ(out.Count(), 0);
  }
  // Source and result are one list, so an average must not read values already replaced; the
  // result equals the separate one above.
  ASSERT_TRUE(c.RunningAverage(3, false, c));  // into itself
  EXPECT_TRUE(SameListPoints(c, {{1, 1.5}, {2, 3}, {3, 4}, {4, 20.0 / 3}, {5, 7}}));
}

TEST(PointLists, SortsAndTheThreeDimensionalList) {
  TDoubleDoubleCont c = Make({{3, 1}, {1, 3}, {2, 2}});
  EXPECT_TRUE(c.MySort(1));
  EXPECT_TRUE(SameListPoints(c, {{1, 3}, {2, 2}, {3, 1}}));
  EXPECT_TRUE(c.MySort(2));
  EXPECT_TRUE(SameListPoints(c, {{3, 1}, {2, 2}, {1, 3}}));
  EXPECT_FALSE(c.MySort(3));
  EXPECT_FALSE(Make({{1, 1}}).MySort(1));

  T3DoubleCont t;
  TXYZ z = t.GetVal(0);
  EXPECT_EQ(double(z.X + z.Y + z.Z), 0.0);
  for (TXYZ p : {TXYZ{1, 2, 9}, TXYZ{2, 1, 8}, TXYZ{3, 0, 7}}) t.AddVal(p);
  z = t.GetVal(4);
  EXPECT_EQ(double(z.X + z.Y + z.Z), 0.0);
  EXPECT_TRUE(t.MySort(3));
  EXPECT_EQ(double(t.GetVal(1).Z), 7.0);
  EXPECT_FALSE(t.MySort(4));
  EXPECT_TRUE(t.InsertVal(1, {0, 0, 0}));
  EXPECT_FALSE(t.InsertVal(6, {0, 0, 0}));
  EXPECT_TRUE(t.DelPoints(2, 3));
  EXPECT_EQ(t.Count(), 2);
  // After the sort and the insert, the Z values are 0, 7, 8, 9; deleting 2 to 3 leaves 0 and 9.
  // The raw pointer counts from 0, so [1] is the second point.
  EXPECT_EQ(double(t.GetPointerToMetric()[1].Z), 9.0);
  t.ClearAll();
  EXPECT_EQ(t.CountMem(), 0);
}

}  // namespace
