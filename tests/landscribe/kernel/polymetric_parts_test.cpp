// The plain geometry and the geometry with overlay marks keep their part
// counts through the same edits in the same way: one table of edits, run on
// both.
#include <gtest/gtest.h>

#include <vector>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

namespace {

// Ties a geometry to its point type. The general template is only declared, so using another
// geometry here fails to compile until it gets its own specialisation.
template <class Geo>
struct PointOf;
template <>
struct PointOf<TPolyMetric> {
  using Type = TPointDouble;
};
template <>
struct PointOf<TAttrMetric> {
  using Type = TPointAttr;
};

template <class Geo>
typename PointOf<Geo>::Type Pt(double x, double y) {
  // The braces value-initialise whatever else the point type carries besides X and Y.
  typename PointOf<Geo>::Type p{};
  p.X = x;
  p.Y = y;
  return p;
}

enum class Op { InsertPoint, InsertPointAfter, DelPoint, DelPoints, DelSubObj, DelDblSubObj, DelDbl };

// One edit and the whole state expected after it. Point indices in a and b run over all parts
// together from 1: with part sizes {3, 3}, index 4 is the first point of part 2, X = 10. For
// DelSubObj and DelDblSubObj, a is a part number instead. The row of a refused edit repeats the
// start state, so it is checked to change nothing.
struct EditCase {
  const char* name;
  std::vector<int> start;  // part sizes; point i of part k is (10 k + i, 0)
  Op op;
  int a;
  int b;  // second index, or the tolerance for the duplicate removal
  bool ok;
  std::vector<int> counts;  // afterwards
  std::vector<double> xs;   // X of every point afterwards
};

// Points (10 k + i, 0) for the part sizes given; a part size of -n gives n
// copies of one point (near duplicates for the removal).
template <class Geo>
void Fill(Geo& g, const std::vector<int>& sizes) {
  for (size_t k = 0; k < sizes.size(); ++k) {
    std::vector<typename PointOf<Geo>::Type> pts;
    const int n = sizes[k] < 0 ? -sizes[k] : sizes[k];
    for (int i = 0; i < n; ++i) pts.push_back(Pt<Geo>(10.0 * k + (sizes[k] < 0 ? 0 : i), 0));
    // Size 0 passes null with count 0, an empty part.
    ASSERT_TRUE(g.AddSubObj(pts.empty() ? nullptr : pts.data(), n));
  }
}

template <class Geo>
bool Apply(Geo& g, const EditCase& c) {
  // Inserted points get X = -1, which Fill does not produce, so they stand out in xs. There is no
  // default label: an Op without its own case would end at the false below.
  switch (c.op) {
    case Op::InsertPoint: return g.InsertPoint(c.a, Pt<Geo>(-1, 0));
    case Op::InsertPointAfter: return g.InsertPointAfter(c.a, Pt<Geo>(-1, 0));
    case Op::DelPoint: return g.DelPoint(c.a);
    case Op::DelPoints: return g.DelPoints(c.a, c.b);
    case Op::DelSubObj: return g.DelSubObj(c.a);
    case Op::DelDblSubObj: return g.DelDblSubObj(c.a, c.b);
    case Op::DelDbl: return g.DelDbl(c.b);
  }
  return false;
}

// In the first row, points 2 to 8 cover the rest of part 1, all of part 2 and two points of part
// 3, so X 0 and 22 stay and the emptied part goes. InsertPoint at 3 and InsertPointAfter at 2 hit
// the same place, yet the point joins part 2 in the first case and part 1 in the second.
const std::vector<EditCase> kCases = {
    {"delete across three parts", {3, 3, 3}, Op::DelPoints, 2, 8, true, {1, 1}, {0, 22}},
    {"delete given backwards", {3, 3, 3}, Op::DelPoints, 9, 7, true, {3, 3}, {0, 1, 2, 10, 11, 12}},
    {"delete a whole middle part", {3, 3, 3}, Op::DelPoints, 4, 6, true, {3, 3}, {0, 1, 2, 20, 21, 22}},
    {"delete from the start of one part", {3, 3, 3}, Op::DelPoints, 4, 5, true, {3, 1, 3},
     {0, 1, 2, 12, 20, 21, 22}},
    {"delete past the end", {3, 3}, Op::DelPoints, 5, 7, false, {3, 3}, {0, 1, 2, 10, 11, 12}},
    {"delete from no point", {3, 3}, Op::DelPoints, 0, 2, false, {3, 3}, {0, 1, 2, 10, 11, 12}},
    {"delete the point of a one-point part", {2, 1, 2}, Op::DelPoint, 3, 0, true, {2, 2}, {0, 1, 20, 21}},
    {"delete one inner point", {2, 3}, Op::DelPoint, 4, 0, true, {2, 2}, {0, 1, 10, 12}},
    {"insert at the first point of part 2", {2, 2}, Op::InsertPoint, 3, 0, true, {2, 3}, {0, 1, -1, 10, 11}},
    {"insert past the end joins the last part", {2, 2}, Op::InsertPoint, 5, 0, true, {2, 3},
     {0, 1, 10, 11, -1}},
    {"insert into nothing makes part 1", {}, Op::InsertPoint, 1, 0, true, {1}, {-1}},
    {"insert two past the end", {2}, Op::InsertPoint, 4, 0, false, {2}, {0, 1}},
    {"insert after the last point of part 1", {2, 2}, Op::InsertPointAfter, 2, 0, true, {3, 2},
     {0, 1, -1, 10, 11}},
    {"insert after no point", {2, 2}, Op::InsertPointAfter, 5, 0, false, {2, 2}, {0, 1, 10, 11}},
    {"delete part 2", {2, 3, 1}, Op::DelSubObj, 2, 0, true, {2, 1}, {0, 1, 20}},
    {"delete a missing part", {2}, Op::DelSubObj, 2, 0, false, {2}, {0, 1}},
    {"duplicates of one part", {2, -3, 2}, Op::DelDblSubObj, 2, 0, true, {2, 1, 2}, {0, 1, 10, 20, 21}},
    {"duplicates with a negative tolerance", {-3}, Op::DelDblSubObj, 1, -1, false, {3}, {0, 0, 0}},
    {"duplicates of every part", {-2, 3, -4}, Op::DelDbl, 0, 0, true, {1, 3, 1}, {0, 10, 11, 12, 20}},
    {"neighbours within 1 of every part", {3, 2}, Op::DelDbl, 0, 1, true, {2, 1}, {0, 2, 10}},
};

template <class Geo>
class PartEdits : public ::testing::Test {};

using Geometries = ::testing::Types<TPolyMetric, TAttrMetric>;
TYPED_TEST_SUITE(PartEdits, Geometries);

TYPED_TEST(PartEdits, CountsFollowThePoints) {
  for (const EditCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TypeParam g;
    Fill(g, c.start);
    EXPECT_EQ(Apply(g, c), c.ok);
    // ASSERT here and below, since the loops index counts and xs by the geometry's own sizes.
    ASSERT_EQ(g.CountPoly(), static_cast<int>(c.counts.size()));
    int sum = 0;
    for (int k = 1; k <= g.CountPoly(); ++k) {
      EXPECT_EQ(g.GetArrCountVal(k), c.counts[size_t(k - 1)]) << k;
      sum += g.GetArrCountVal(k);
    }
    ASSERT_EQ(g.CountPoints(), sum);
    ASSERT_EQ(g.CountPoints(), static_cast<int>(c.xs.size()));
    // The unary plus hands the macro a value instead of a reference to the member.
    for (int i = 1; i <= g.CountPoints(); ++i) EXPECT_EQ(+g.GetMetricVal(i).X, c.xs[size_t(i - 1)]) << i;
  }
}

}  // namespace
