// Repeated joining on random networks with no junction of three pieces and
// exact end meetings gives the lines of GEOS line merge: the same point
// sequences up to direction, and up to the start point on rings.
#include <geos_c.h>

#include <algorithm>
#include <random>

#include "landscribe/relief/utilities/LineJoining.h"
#include "utils_fixture.h"
#include "command_guard.h"

namespace {

using TSeq = std::vector<std::pair<double, double>>;

// A canonical form: rings without their closing point, rotated and turned
// to the smallest sequence; open lines in the smaller of both directions.
TSeq Canonical(TSeq S) {
  if (S.size() > 2 && S.front() == S.back()) {
    S.pop_back();
    TSeq best;
    for (int dir = 0; dir < 2; ++dir) {
      for (size_t r = 0; r < S.size(); ++r) {
        TSeq t(S.begin() + long(r), S.end());
        t.insert(t.end(), S.begin(), S.begin() + long(r));
        if (best.empty() || t < best) best = t;
      }
      std::reverse(S.begin(), S.end());
    }
    best.push_back({1e300, 1e300});  // marks a ring
    return best;
  }
  TSeq r(S.rbegin(), S.rend());
  return std::min(S, r);
}

class JoiningGeosTest : public utest::UtilsTest {};

TEST_F(JoiningGeosTest, RepeatedJoiningGivesTheLinesOfGeosLineMerge) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::mt19937 rng(2024);
  for (int round = 0; round < 5; ++round) {
    std::vector<TSeq> pieces;
    // Open staircases in bands of their own, and rectangles cut into pieces.
    for (int l = 0; l < 30; ++l) {
      TSeq line;
      double x = 0, y = l * 50.0;
      const int n = 2 + int(rng() % 25);
      for (int i = 0; i < n; ++i) {
        line.push_back({x, y});
        if (rng() % 2) x += 1 + rng() % 4; else y += 1;
      }
      if (l % 5 == 4) {  // a ring to the right of the bands
        const double x0 = 1000 + l * 10.0;
        line = {{x0, 0}, {x0 + 5, 0}, {x0 + 5, 3}, {x0 + 2, 4}, {x0, 3}, {x0, 0}};
      }
      size_t from = 0;
      while (from + 1 < line.size()) {
        const size_t to = std::min(line.size() - 1, from + 1 + rng() % 4);
        TSeq p(line.begin() + long(from), line.begin() + long(to) + 1);
        if (rng() % 3 == 0) std::reverse(p.begin(), p.end());
        pieces.push_back(p);
        from = to;
      }
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    // Ours.
    std::vector<TSfRawObject> objs;
    for (const TSeq& p : pieces) {
      std::vector<TXYZ> xyz;
      for (auto [x, y] : p) xyz.push_back(TXYZ{x, y, 0});
      objs.push_back(utest::Obj("61000000", '2', xyz));
    }
    const int32_t k = OpenRaw(WriteMap("g" + std::to_string(round) + ".sf", objs, mwtest::TFrame{-10, -10, 2000, 2000}));
    ISFFile* sf = Project.ElProject[k].SFFile;
    TLineJoiner joiner;
    int32_t joins = 0;
    do testguard::AsCommand([&] { joiner.JoinLinesInMap(sf, "6*", kJointExact, joins, kCrossNone, kAttrAny, 1); });
    while (joins > 0);
    std::vector<TSeq> ours;
    TPolyMetric m;
    EXPECT_TRUE(sf->Reset());
    while (sf->GetNextObject()) {
      ASSERT_TRUE(GetObjMetric(sf, m));
      TSeq s;
      for (int32_t i = 1; i <= m.CountPoints(); ++i) s.push_back({m.GetMetricVal(i).X, m.GetMetricVal(i).Y});
      ours.push_back(Canonical(s));
    }
    // GEOS.
    std::vector<GEOSGeometry*> g;
    for (const TSeq& p : pieces) {
      GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(p.size()), 2);
      for (size_t i = 0; i < p.size(); ++i) GEOSCoordSeq_setXY_r(h, cs, unsigned(i), p[i].first, p[i].second);
      g.push_back(GEOSGeom_createLineString_r(h, cs));
    }
    GEOSGeometry* coll = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, g.data(), unsigned(g.size()));
    GEOSGeometry* merged = GEOSLineMerge_r(h, coll);
    std::vector<TSeq> theirs;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, merged); ++i) {
      const GEOSCoordSequence* cs = GEOSGeom_getCoordSeq_r(h, GEOSGetGeometryN_r(h, merged, i));
      unsigned n = 0;
      GEOSCoordSeq_getSize_r(h, cs, &n);
      TSeq s;
      for (unsigned j = 0; j < n; ++j) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, cs, j, &x, &y);
        s.push_back({x, y});
      }
      theirs.push_back(Canonical(s));
    }
    GEOSGeom_destroy_r(h, merged);
    GEOSGeom_destroy_r(h, coll);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours.size(), theirs.size()) << round;
    EXPECT_TRUE(ours == theirs) << round;
  }
  GEOS_finish_r(h);
}

}  // namespace
