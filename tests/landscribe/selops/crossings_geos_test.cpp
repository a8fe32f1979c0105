// The self-crossing and crossing searches against GEOS (isSimple and
// intersects) on random open lines in general position.
#include <geos_c.h>
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "landscribe/selops/geometry/GeometrySearch.h"
#include "selops_fixture.h"

namespace seltest {
namespace {

// Builds a thousand random short lines, lets GEOS decide which cross themselves and which meet
// another, and expects the two searches to select just those. Each line is kept both as a GEOS
// string and as a map object, and the two answers are compared as pairs of record and map number.
// The maps must be filled in the order in which pairOf counts.
class CrossingsGeosTest : public SelTest {};
using TSet = std::set<std::pair<int, int>>;

TEST_F(CrossingsGeosTest, AgreesWithGeosOnRandomLines) {
  std::mt19937 rng(41);
  std::uniform_real_distribution<double> pos(0, 1000), step(-40, 40);
  std::uniform_int_distribution<int> count(2, 7);
  const int kLines = 1000;
  std::vector<std::vector<TXYZ>> lines;
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < kLines; ++i) {
    std::vector<TXYZ> v{{pos(rng), pos(rng), 0}};
    for (int k = count(rng) - 1; k > 0; --k) v.push_back({v.back().X + step(rng), v.back().Y + step(rng), 0});
    lines.push_back(v);
    objs.push_back(MakeObj("31410000", '2', v));
  }
  // Records 1..1000 in two maps: the odd lines in map 3, the even in map 4,
  // so that record numbers repeat across maps.
  std::vector<TSfRawObject> odd, even;
  for (int i = 0; i < kLines; ++i) (i % 2 == 0 ? odd : even).push_back(objs[size_t(i)]);
  MakeMap("odd.sf", odd);
  MakeMap("even.sf", even);
  // The maps opened so far are closed and the count set to zero so that the new ones become
  // numbers 1 and 2, as pairOf expects.
  for (int k = 1; k <= Project.Count; ++k) Project.ElProject[k].SFFile->Close();
  Project.Count = 0;
  ASSERT_EQ(OpenInProject("odd.sf"), 1);
  ASSERT_EQ(OpenInProject("even.sf"), 2);
  // Index 7 is record 7 / 2 + 1 = 4 of map 7 % 2 + 1 = 2.
  auto pairOf = [](int i) { return std::make_pair(i / 2 + 1, i % 2 + 1); };

  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> g;
  for (const auto& l : lines) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(l.size()), 2);
    for (size_t k = 0; k < l.size(); ++k) GEOSCoordSeq_setXY_r(h, s, unsigned(k), l[k].X, l[k].Y);
    g.push_back(GEOSGeom_createLineString_r(h, s));
  }
  TSet self, crossing;
  for (int i = 0; i < kLines; ++i) {
    if (GEOSisSimple_r(h, g[size_t(i)]) == 0) self.insert(pairOf(i));
    for (int j = i + 1; j < kLines; ++j)
      if (GEOSIntersects_r(h, g[size_t(i)], g[size_t(j)]) == 1) {
        crossing.insert(pairOf(i));
        crossing.insert(pairOf(j));
      }
  }
  for (GEOSGeometry* x : g) GEOSGeom_destroy_r(h, x);
  GEOS_finish_r(h);
  // Two empty sets would compare equal, so the sample must first hold enough of both cases.
  ASSERT_GT(self.size(), 10u);
  ASSERT_GT(crossing.size(), 200u);

  SelectSelfIntersecting(false);
  const auto s = Pairs(SelObjects);
  EXPECT_EQ(TSet(s.begin(), s.end()), self);
  SelectMutualIntersections(false);
  const auto c = Pairs(SelObjects);
  EXPECT_EQ(TSet(c.begin(), c.end()), crossing);
  // The set drops repeats; comparing sizes shows that no object was selected twice.
  EXPECT_EQ(c.size(), crossing.size());
}

}  // namespace
}  // namespace seltest
