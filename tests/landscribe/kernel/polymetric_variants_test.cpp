/*
 * Checks the companions of the plain 2D geometry: the variant with heights, the one with point
 * attributes and the one with integer coordinates. Coordinates are passed from one type to another
 * and back, edited in place, and compared with values worked out by hand or with a slower
 * part-by-part run of the same operation. Points and parts are numbered from 1 through the
 * accessors, while the raw arrays and returned pointers count from 0. Many tests carry one object
 * through a chain of steps, so later expectations depend on the edits made before them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

namespace {

// Value-initialising the point first zeroes whatever members are not assigned here, so two points
// built from the same arguments agree.
TPointAttr PA(double x, double y, int eq = 0, int tag = 0, bool inner = false, bool see = false) {
  TPointAttr a{};
  a.X = x;
  a.Y = y;
  a.eq = eq;
  a.tag = tag;
  a.inner = inner;
  a.see = see;
  return a;
}

// Three parts of different sizes with fractional coordinates.
void MakeSample(TPolyMetric& m) {
  // Overall numbering runs through the parts: points 1 to 4 are part 1, points 5 and 6 are part 2,
  // and point 7 is part 3. Tests that use this sample rely on those positions.
  const std::vector<TPointDouble> pts = {{0.25, 1.5}, {3.75, -2.5}, {9, 9}, {0.25, 1.5},  // part 1, closed
                                         {1, 1},      {2, 2},                             // part 2
                                         {-5.5, 7.125}};                                  // part 3
  const int32_t counts[] = {4, 2, 1};
  // A failed ASSERT leaves only this helper; the calling test goes on with whatever the geometry
  // then holds.
  ASSERT_TRUE(m.SetMetric(pts.data(), counts, 3));
}

// The totals are asserted before the loops, so a length mismatch ends the comparison before any
// index could run past the shorter geometry. The unary plus hands the macro a temporary value
// instead of a reference to the member.
void ExpectSameXY(const TPolyMetric& a, const TPolyMetric& b) {
  ASSERT_EQ(a.CountPoints(), b.CountPoints());
  ASSERT_EQ(a.CountPoly(), b.CountPoly());
  for (int k = 1; k <= a.CountPoly(); ++k) EXPECT_EQ(a.GetArrCountVal(k), b.GetArrCountVal(k));
  for (int i = 1; i <= a.CountPoints(); ++i) {
    EXPECT_EQ(+a.GetMetricVal(i).X, +b.GetMetricVal(i).X) << i;
    EXPECT_EQ(+a.GetMetricVal(i).Y, +b.GetMetricVal(i).Y) << i;
  }
}

}  // namespace

TEST(GeometryVariants, ConversionsRoundTrip) {
  TPolyMetric src;
  MakeSample(src);

  TPolyMetric3D m3;
  ASSERT_TRUE(m3.CopyFrom2D(src));
  // A flat source has no heights, so the copied points get zero.
  EXPECT_EQ(+m3.GetMetricVal(2).Z, 0);
  TPolyMetric back;
  ASSERT_TRUE(back.CopyFrom3D(m3));
  ExpectSameXY(src, back);
  EXPECT_TRUE(back.Changed());

  TAttrMetric ma;
  ASSERT_TRUE(ma.CopyFromPoly(src));
  EXPECT_EQ(+ma.GetMetricVal(3).tag, 0);
  // Emptying the target first means the comparison below cannot pass on the points left by the 3D
  // round trip.
  back.Clear();
  ASSERT_TRUE(ma.CopyToPoly(back));
  ExpectSameXY(src, back);
  ASSERT_TRUE(back.CopyFromAttr(ma));
  ExpectSameXY(src, back);

  // Integer points: whole-number coordinates survive both ways.
  TPolyMetric whole;
  // Whole numbers are needed here because the integer type rounds, and the fractional sample would
  // not come back equal.
  const std::vector<TPointDouble> w = {{1, 2}, {-3, 4}, {5, -6}};
  const int32_t wc[] = {1, 2};
  ASSERT_TRUE(whole.SetMetric(w.data(), wc, 2));
  TPolyMetricInt mi;
  ASSERT_TRUE(whole.CopyToPolyMetricInt(mi));
  EXPECT_EQ(mi.CountPoly(), 2);
  EXPECT_EQ(+mi.GetMetricVal(3).Y, -6);
  ASSERT_TRUE(back.CopyFromPolyMetricInt(mi));
  ExpectSameXY(whole, back);

  // An empty source makes the copy return false and also empties the target: m3 held 7 points and
  // mi held 3. The order matters, since the last three checks reuse m3, mi and ma as empty sources
  // after their own refused copies.
  TPolyMetric empty;
  EXPECT_FALSE(m3.CopyFrom2D(empty));
  EXPECT_EQ(m3.CountPoints(), 0);
  EXPECT_FALSE(ma.CopyFromPoly(empty));
  EXPECT_FALSE(empty.CopyToPolyMetricInt(mi));
  EXPECT_EQ(mi.CountPoints(), 0);
  EXPECT_FALSE(back.CopyFromPolyMetricInt(mi));
  EXPECT_FALSE(back.CopyFrom3D(m3));
  EXPECT_FALSE(ma.CopyToPoly(back));
}

// Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4. The range is clamped
// symmetrically to plus or minus 2147483647, which is why -2147483648.0 comes out one higher even
// though int32_t could hold it.
TEST(GeometryVariants, IntegerConversionRoundsAndClamps) {
  const struct {
    double in;
    int32_t out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {0.49, 0}, {1e12, 2147483647}, {-1e12, -2147483647},
               {2147483647.4, 2147483647}, {-2147483648.0, -2147483647}};
  for (const auto& c : cases) {
    TPolyMetric m;
    // Adding to a geometry that has no parts yet succeeds, so no part has to be created
    // beforehand.
    ASSERT_TRUE(m.AddPointToLastSubObj({c.in, -c.in}));
    TPolyMetricInt mi;
    ASSERT_TRUE(m.CopyToPolyMetricInt(mi));
    EXPECT_EQ(+mi.GetMetricVal(1).X, c.out) << c.in;
  }
  // Converting NaN to an integer type directly is undefined in C++. The call must still succeed
  // and carry the other coordinate over; the integer that X becomes is deliberately left
  // unchecked.
  TPolyMetric nan;
  ASSERT_TRUE(nan.AddPointToLastSubObj({std::numeric_limits<double>::quiet_NaN(), 1}));
  TPolyMetricInt mi;
  ASSERT_TRUE(nan.CopyToPolyMetricInt(mi));  // must not be undefined behaviour
  EXPECT_EQ(+mi.GetMetricVal(1).Y, 1);
}

TEST(GeometryVariants, ThreeD) {
  TPolyMetric src;
  MakeSample(src);
  TDoubleCont z;
  // The loop stops one before the point count, giving heights 101 to 106 for seven points. The
  // copy needs one height per point and empties the target when they do not match.
  for (int i = 1; i < src.CountPoints(); ++i) z.AddVal(100.0 + i);
  TPolyMetric3D m3;
  EXPECT_FALSE(m3.CopyFrom2D_Z(src, z));  // one height short
  EXPECT_EQ(m3.CountPoints(), 0);
  z.AddVal(107);
  ASSERT_TRUE(m3.CopyFrom2D_Z(src, z));
  EXPECT_EQ(+m3.GetMetricVal(7).Z, 107);

  // An identity matrix with offsets 10 and -20: (0.25, 1.5) moves to (10.25, -18.5), and the
  // height 101 is not touched.
  const KoefAfType shift{1, 0, 10, 0, 1, -20};
  ASSERT_TRUE(m3.TransAfForw(shift));
  EXPECT_EQ(+m3.GetMetricVal(1).X, 10.25);
  EXPECT_EQ(+m3.GetMetricVal(1).Y, -18.5);
  EXPECT_EQ(+m3.GetMetricVal(1).Z, 101);

  // Closing has no minimum: A, B becomes A, B, A; an empty part stays.
  int sub = 0, ind = 0;
  // Part 1 takes points 1 to 4, so point 6 is in part 2.
  ASSERT_TRUE(m3.GetNumbSubObj(6, sub, ind));
  EXPECT_EQ(sub, 2);
  EXPECT_TRUE(m3.LockSubMetric(2));
  EXPECT_EQ(m3.GetArrCountVal(2), 3);
  // The closing copy lands at position 7 and pushes the single point of part 3 to position 8. It
  // must repeat the height of point 5 as well as its coordinates.
  EXPECT_EQ(+m3.GetMetricVal(7).Z, +m3.GetMetricVal(5).Z);
  // Closing a closed part reports success but adds nothing, so the total stays at 7 + 1 = 8.
  EXPECT_TRUE(m3.LockSubMetric(1));  // already closed
  EXPECT_EQ(m3.CountPoints(), 8);
  EXPECT_FALSE(m3.LockSubMetric(4));

  // Normalising drops the parts of at most 3 points and orients by X, Y.
  m3.NormalizeMetric();
  // The parts held 4, 3 and 1 points before the call, so only the first is long enough to stay.
  ASSERT_EQ(m3.CountPoly(), 1);
  EXPECT_EQ(m3.CountPoints(), 4);
  EXPECT_LE(CalcAreaXYZPoints(m3.GetPointerToSubObj(1), 4), 0);
  EXPECT_TRUE(m3.DelSubObj(1));  // the only part goes like any other
  EXPECT_EQ(m3.CountPoints(), 0);
  EXPECT_EQ(m3.CountPoly(), 0);

  ASSERT_TRUE(m3.PrepareToDirectMove(3, 2));
  EXPECT_EQ(+m3.GetMetricVal(3).Z, 0);
  EXPECT_FALSE(m3.DelSubObj(1));  // empty
}

TEST(GeometryVariants, AttrMarksTravelWithTheirPoints) {
  TAttrMetric m;
  const std::vector<TPointAttr> pts = {PA(0, 0, 1, 11), PA(0, 10, 2, 12, true), PA(10, 10, 3, 13), PA(10, 0, 4, 14, false, true)};
  const int32_t counts[] = {4};
  ASSERT_TRUE(m.SetAttrMetric(pts.data(), counts, 1));
  // The new point takes position 2 and the old second point moves to 3 with its eq and inner
  // values.
  ASSERT_TRUE(m.InsertPoint(2, PA(0, 5, 9, 19)));
  EXPECT_EQ(+m.GetMetricVal(3).eq, 2);
  EXPECT_TRUE(m.GetMetricVal(3).inner);
  // The tags now read 11, 19, 12, 13, 14 and reverse to 14, 13, 12, 19, 11. Deleting the first
  // leaves 13, 12, 19, 11, which the checks below rely on.
  m.ReversMetricSubObj(1);
  EXPECT_EQ(+m.GetMetricVal(1).tag, 14);
  EXPECT_TRUE(m.GetMetricVal(1).see);
  ASSERT_TRUE(m.DelPoint(1));
  EXPECT_EQ(+m.GetMetricVal(1).tag, 13);
  // Starting from -1 shows that the read really overwrites the value.
  TPointAttr v = PA(-1, -1, -1, -1);
  ASSERT_TRUE(m.GetSubMetricVal(1, 2, v));
  EXPECT_EQ(+v.tag, 12);
  EXPECT_FALSE(m.GetSubMetricVal(2, 1, v));

  TAttrMetric c;
  ASSERT_TRUE(c.CopyFrom(m));
  EXPECT_EQ(+c.GetMetricVal(4).tag, 11);
  ASSERT_TRUE(c.LockSubMetric(1));
  EXPECT_EQ(c.CountPoints(), 5);
  EXPECT_EQ(+c.GetMetricVal(5).tag, 13);  // the closing copy keeps the first point's marks
}

TEST(GeometryVariants, AttrUnlockAndNormalize) {
  const TPointAttr A = PA(0, 0), B = PA(1, 0), C = PA(5, 5);
  TAttrMetric m;
  const std::vector<TPointAttr> pts = {A, B, A, C};
  const int32_t counts[] = {3, 1};
  ASSERT_TRUE(m.SetAttrMetric(pts.data(), counts, 2));
  // Part 1 loses its closing A and keeps A and B; the part holding just C is removed, which leaves
  // two points in all.
  ASSERT_TRUE(m.UnLockMetric());
  ASSERT_EQ(m.CountPoly(), 1);  // the one-point part is gone
  EXPECT_EQ(m.CountPoints(), 2);
  EXPECT_EQ(+m.GetMetricVal(2).X, 1);

  TPolyMetric p;  // the plain geometry keeps a one-point part
  const std::vector<TPointDouble> pp = {{0, 0}, {1, 0}, {0, 0}, {5, 5}};
  ASSERT_TRUE(p.SetMetric(pp.data(), counts, 2));
  // The same input here gives 2 + 1 points, because the single-point part is kept.
  ASSERT_TRUE(p.UnLockMetric());
  EXPECT_EQ(p.CountPoly(), 2);
  EXPECT_EQ(p.CountPoints(), 3);

  // Counter-clockwise outer contour followed by a two-point part.
  const std::vector<TPointAttr> q = {PA(0, 0), PA(0, 10), PA(10, 10), PA(10, 0), PA(3, 3, 7), PA(4, 4)};
  // The area must start positive, otherwise the check for a non-positive area after normalising
  // would pass without any reversal.
  ASSERT_GT(CalcAreaAttrPoints(q.data(), 4), 0);
  const int32_t qc[] = {4, 2};
  ASSERT_TRUE(m.SetAttrMetric(q.data(), qc, 2));
  m.NormalizeMetric();
  // Unlike the variant with heights, this one keeps short parts when normalising: 4 points close
  // to 5 and 2 close to 3, so the last point is number 8.
  ASSERT_EQ(m.CountPoly(), 2);
  EXPECT_EQ(m.GetArrCountVal(1), 5);
  EXPECT_EQ(m.GetArrCountVal(2), 3);
  EXPECT_LE(CalcAreaAttrPoints(m.GetPointerToSubObj(1), 5), 0);
  EXPECT_EQ(+m.GetMetricVal(8).eq, 7);  // (3, 3) closes the short part
  EXPECT_EQ(+m.GetMetricVal(8).X, 3);

  EXPECT_TRUE(m.DelSubObj(1));
  // Deleting part 1 renumbers the rest, so the former part 2 is now addressed as 1.
  EXPECT_TRUE(m.DelSubObj(1));  // the only part goes like any other
  EXPECT_EQ(m.CountPoints(), 0);
  // With no points left, both opening and closing report false.
  EXPECT_FALSE(m.UnLockMetric());
  EXPECT_FALSE(m.LockMetric());
}

TEST(GeometryVariants, AttrEditingKeepsPartCounts) {
  TAttrMetric m;
  for (int k = 0; k < 3; ++k) {
    std::vector<TPointAttr> part;
    for (int i = 0; i < 3; ++i) part.push_back(PA(10 * k + i, 0, k, i));
    ASSERT_TRUE(m.AddSubObj(part.data(), 3));
  }
  // The bounds may come in either order and both ends are removed. Of nine points, 2 to 8 go,
  // leaving (0, 0) in part 1 and (22, 0) in part 3; the emptied middle part disappears and part 3
  // becomes part 2.
  ASSERT_TRUE(m.DelPoints(8, 2));  // middle of part 1 to middle of part 3
  ASSERT_EQ(m.CountPoly(), 2);
  EXPECT_EQ(m.GetArrCountVal(1), 1);
  EXPECT_EQ(m.GetArrCountVal(2), 1);
  EXPECT_EQ(+m.GetMetricVal(2).X, 22);
  ASSERT_TRUE(m.InsertPointAfter(1, PA(1, 1)));
  EXPECT_EQ(m.GetArrCountVal(1), 2);
  ASSERT_TRUE(m.AddPointToLastSubObj(PA(23, 0)));
  EXPECT_EQ(m.GetArrCountVal(2), 2);
  const std::vector<TPointAttr> more = {PA(23, 0.5), PA(40, 0)};
  ASSERT_TRUE(m.AddPointsToLastSubObj(more.data(), 2));
  // Distances are measured from the last point kept. After (23, 0) goes, (23, 0.5) is compared
  // with (22, 0), about 1.118 away, and stays; measured from the removed point it would be only
  // 0.5 away.
  ASSERT_TRUE(m.DelDbl(1.0));
  EXPECT_EQ(m.GetArrCountVal(2), 3);  // (22, 0) swallows (23, 0), which is 1 away
  TGabarit g{};
  ASSERT_TRUE(m.CalcGabarit(g));
  EXPECT_EQ(+g.Xmax, 40);
  // The maximum comes from (1, 1) in part 1, so the box spans all parts; the last part alone
  // reaches just 0.5.
  EXPECT_EQ(+g.Ymax, 1);
  const std::vector<TPointDouble> plain = {{1, 2}, {3, 4}};
  const int32_t pc[] = {2};
  ASSERT_TRUE(m.SetPolyMetric(plain.data(), pc, 1));
  // Plain coordinates carry no marks, so the attributes of the points they replace must not show
  // through.
  EXPECT_EQ(+m.GetMetricVal(2).tag, 0);
  EXPECT_FALSE(m.SetPolyMetric(plain.data(), pc, 0));
  m.Clear();
  EXPECT_EQ(m.CountPoints(), 0);
}

TEST(GeometryVariants, IntegerGeometry) {
  TPolyMetricInt mi;
  const std::vector<TPoint> pts = {{0, 0}, {0, 10}, {10, 10}};
  const int32_t counts[] = {2, 1};
  ASSERT_TRUE(mi.SetMetric(pts.data(), counts, 2));
  TPointDouble xy{};
  int seg = 0;
  // The distance runs on across the boundary between parts. The first segment uses 10 of the 15,
  // and the other 5 fall on the segment from (0, 10) to (10, 10), which gives (5, 10) on segment
  // 2. The whole path is 20 long, so 21 is refused.
  ASSERT_TRUE(mi.CalcCoordDist(15, xy, seg));
  EXPECT_EQ(+xy.X, 5);
  EXPECT_EQ(+xy.Y, 10);
  EXPECT_EQ(seg, 2);
  EXPECT_FALSE(mi.CalcCoordDist(21, xy, seg));
  double d = 0;
  ASSERT_TRUE(mi.CalcDist(1, 3, d));
  EXPECT_EQ(d, 20);
  EXPECT_EQ(mi.GetPointerToSubObj(2), mi.GetPointerToPoints() + 2);
  TPolyMetricInt c;
  ASSERT_TRUE(c.CopyFrom(mi));
  EXPECT_EQ(c.GetArrCountVal(2), 1);
  const int32_t zero[] = {0};
  // A refused SetMetric leaves the old contents in place, whereas the refused conversions tested
  // earlier empty their target.
  EXPECT_FALSE(c.SetMetric(pts.data(), zero, 1));
  EXPECT_EQ(c.CountPoints(), 3);
}

// The one-pass rewrites of the companions must give what their part-by-part
// operations give.
TEST(GeometryVariants, WholeMetricOperationsMatchPartByPart) {
  // The seed is fixed so that a failing round can be run again. Coordinates from 0 to 3 make
  // coinciding neighbours frequent, and a point count of 0 puts empty parts into the mix.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> partCount(1, 6), pointCount(0, 7), coord(0, 3);
  // Tags are compared along with coordinates: each generated point has its own tag, so keeping the
  // wrong one of two coinciding points is noticed.
  auto sameAttr = [](const TAttrMetric& a, const TAttrMetric& b) {
    if (a.CountPoints() != b.CountPoints() || a.CountPoly() != b.CountPoly()) return false;
    for (int k = 1; k <= a.CountPoly(); ++k) {
      if (a.GetArrCountVal(k) != b.GetArrCountVal(k)) return false;
    }
    for (int i = 1; i <= a.CountPoints(); ++i) {
      const TPointAttr p = a.GetMetricVal(i), q = b.GetMetricVal(i);
      if (p.X != q.X || p.Y != q.Y || p.tag != q.tag) return false;
    }
    return true;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<TPointAttr> pts;
    std::vector<int32_t> counts;
    int tag = 0;
    for (int k = partCount(rng); k > 0; --k) {
      const int n = pointCount(rng);
      for (int i = 0; i < n; ++i) pts.push_back(PA(coord(rng), coord(rng), 0, ++tag));
      // About a third of the parts with two or more points are closed by hand. The last point
      // takes the coordinates of the part's first, at index size - n, but keeps its own tag.
      if (n >= 2 && rng() % 3 == 0) {
        pts.back().X = pts[pts.size() - n].X;
        pts.back().Y = pts[pts.size() - n].Y;
      }
      counts.push_back(n);
    }
    if (pts.empty()) continue;
    TAttrMetric fast, slow;
    ASSERT_TRUE(fast.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size())));
    ASSERT_TRUE(slow.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size())));
    ASSERT_TRUE(fast.LockMetric());
    // The part-by-part reference refuses a part too short for it and goes on.
    for (int k = slow.CountPoly(); k >= 1; --k) (void)slow.LockSubMetric(k);
    EXPECT_TRUE(sameAttr(fast, slow)) << "lock, round " << round;

    // On this whole-number grid, 0 matches coinciding points, 1.0 also matches direct neighbours
    // lying exactly at the limit, and 1.5 also takes in diagonal ones at about 1.414.
    for (double eps : {0.0, 1.0, 1.5}) {
      // Both geometries are refilled for each tolerance because the previous pass has already
      // removed points.
      ASSERT_TRUE(fast.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size())));
      ASSERT_TRUE(slow.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size())));
      (void)fast.DelDbl(eps);  // refused or not, it is held to the reference below
      // The part-by-part reference refuses a part too short for it and goes on.
      for (int k = slow.CountPoly(); k >= 1; --k) (void)slow.DelDblSubObj(k, eps);
      EXPECT_TRUE(sameAttr(fast, slow)) << "duplicates " << eps << ", round " << round;
    }

    ASSERT_TRUE(fast.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size())));
    ASSERT_TRUE(slow.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size())));
    fast.NormalizeMetric();
    for (int k = 1; k <= slow.CountPoly(); ++k) {
      // The part-by-part reference refuses a part too short for it and goes on.
      (void)slow.LockSubMetric(k);
      // The area is taken after closing. Part 1 must end with a non-positive area and later parts
      // with a non-negative one; a zero area leaves the order alone.
      const double a = CalcAreaAttrPoints(slow.GetPointerToSubObj(k), slow.GetArrCountVal(k));
      if ((k == 1 && a > 0) || (k > 1 && a < 0)) slow.ReversMetricSubObj(k);
    }
    EXPECT_TRUE(sameAttr(fast, slow)) << "normalise, round " << round;

    // The same geometry with heights: parts of at most 3 points go.
    TPolyMetric plain;
    std::vector<TPointDouble> xy;
    for (const TPointAttr& p : pts) xy.push_back({p.X, p.Y});
    ASSERT_TRUE(plain.SetMetric(xy.data(), counts.data(), static_cast<int>(counts.size())));
    TPolyMetric3D f3, s3;
    ASSERT_TRUE(f3.CopyFrom2D(plain));
    ASSERT_TRUE(s3.CopyFrom2D(plain));
    for (int i = 1; i <= f3.CountPoints(); ++i) {
      // The height is the point's own number, so comparing Z later shows which source point ended
      // up in each place.
      f3.SetMetricVal(i, TXYZ{xy[i - 1].X, xy[i - 1].Y, double(i)});
      s3.SetMetricVal(i, TXYZ{xy[i - 1].X, xy[i - 1].Y, double(i)});
    }
    f3.NormalizeMetric();
    // Going from the last part down keeps the numbers of unvisited parts valid after a deletion.
    // It also means orientation follows the original number: if part 1 is dropped, the part that
    // moves into its place keeps the direction given to later parts.
    for (int k = s3.CountPoly(); k >= 1; --k) {
      // The part-by-part reference refuses a part too short for it and goes on.
      (void)s3.LockSubMetric(k);
      // Parts that were empty from the start are kept, so they still count in the comparison of
      // part totals.
      if (s3.GetArrCountVal(k) == 0) continue;
      // The count includes the closing point: two distinct points close to 3 and are dropped,
      // while an open triangle closes to 4 and stays.
      if (s3.GetArrCountVal(k) <= 3) {
        ASSERT_TRUE(s3.DelSubObj(k));
        continue;
      }
      const double a = CalcAreaXYZPoints(s3.GetPointerToSubObj(k), s3.GetArrCountVal(k));
      if ((k == 1 && a > 0) || (k > 1 && a < 0)) {
        ASSERT_TRUE(s3.ReversMetricSubObj(k));
      }
    }
    ASSERT_EQ(f3.CountPoints(), s3.CountPoints()) << round;
    ASSERT_EQ(f3.CountPoly(), s3.CountPoly()) << round;
    for (int k = 1; k <= f3.CountPoly(); ++k) EXPECT_EQ(f3.GetArrCountVal(k), s3.GetArrCountVal(k));
    for (int i = 1; i <= f3.CountPoints(); ++i) {
      EXPECT_EQ(+f3.GetMetricVal(i).X, +s3.GetMetricVal(i).X);
      EXPECT_EQ(+f3.GetMetricVal(i).Z, +s3.GetMetricVal(i).Z);
    }
  }
}

// Building a geometry in place: emptied with its memory kept, lengthened
// without zeroing (what was written stays through a growth), cut back, and
// a negative count refused with nothing changed.
TEST(GeometryVariants, FillingInPlace) {
  TAttrMetric a;
  const TPointAttr seed[3] = {PA(1, 2, 3, 1), PA(4, 5), PA(6, 7, 8, 2)};
  const int32_t one[1] = {3};
  ASSERT_TRUE(a.SetAttrMetric(seed, one, 1));
  a.ClearKeepMem();
  EXPECT_EQ(a.CountPoints(), 0);
  EXPECT_EQ(a.CountPoly(), 0);
  TPolyMetric m;
  // The jump from 2 to 5000 forces a real growth. The pointers are fetched again on each pass
  // because growing may move the storage.
  for (int n : {2, 5000}) {
    TPointAttr* pa = a.ResizeForDirectFill(n);
    TPointDouble* pm = m.ResizeForDirectFill(n);
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pm, nullptr);
    ASSERT_EQ(a.CountPoints(), n);
    ASSERT_EQ(m.CountPoints(), n);
    // Only the points past the previous length are written each time.
    for (int i = n == 2 ? 0 : 2; i < n; ++i) {
      pa[i] = PA(i, -i, i % 7, i % 3);
      pm[i] = TPointDouble{double(i), double(-i)};
    }
  }
  EXPECT_EQ(a.ResizeForDirectFill(-1), nullptr);
  EXPECT_EQ(m.ResizeForDirectFill(-1), nullptr);
  // Shrinking to 7 must keep the leading points, including the two written before the growth.
  ASSERT_NE(a.ResizeForDirectFill(7), nullptr);
  ASSERT_NE(m.ResizeForDirectFill(7), nullptr);
  // Part 2 is given its size before part 1. The counts 3 + 4 match the seven points, and setting
  // them must leave the point total unchanged.
  a.SetArrCountVal(2, 4);
  a.SetArrCountVal(1, 3);
  m.SetArrCountVal(1, 7);
  ASSERT_EQ(a.CountPoints(), 7);
  ASSERT_EQ(a.CountPoly(), 2);
  ASSERT_EQ(m.CountPoints(), 7);
  ASSERT_EQ(m.CountPoly(), 1);
  // Point i was written at array index i - 1, hence the shifted expectations.
  for (int i = 1; i <= 7; ++i) {
    const TPointAttr v = a.GetMetricVal(i);
    EXPECT_EQ(v.X, i - 1);
    EXPECT_EQ(v.Y, 1 - i);
    EXPECT_EQ(v.eq, (i - 1) % 7);
    EXPECT_EQ(v.tag, (i - 1) % 3);
    EXPECT_EQ(m.GetMetricVal(i).X, i - 1);
    EXPECT_EQ(m.GetMetricVal(i).Y, 1 - i);
  }
  TPointAttr last{};
  // Part 1 holds 3 points, so the fourth point of part 2 is point 7 overall, written with X = 6.
  ASSERT_TRUE(a.GetSubMetricVal(2, 4, last));
  EXPECT_EQ(last.X, 6);
}
