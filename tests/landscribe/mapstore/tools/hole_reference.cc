// Reference relations of the hole-pass test, computed with GEOS: for each
// fixture seed, the small areas that a large one contains properly (they
// become holes), those that overlap a large one or lie within it touching
// its border (listed, once per such large area), and the points within
// holefix::kDist of a large area. Not part of the build; run by hand when the
// fixture changes (from tests/landscribe/mapstore):
//   g++ -std=c++20 -I. tools/hole_reference.cc -lgeos_c -o /tmp/holeref && /tmp/holeref
#include <geos_c.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hole_fixtures.h"

namespace {

GEOSContextHandle_t ctx;

GEOSCoordSequence* Seq(const holefix::Ring& r) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, unsigned(r.size()), 2);
  for (size_t i = 0; i < r.size(); ++i) GEOSCoordSeq_setXY_r(ctx, s, unsigned(i), r[i].x, r[i].y);
  return s;
}

GEOSGeometry* Polygon(const holefix::Area& a) {
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(ctx, Seq(a.parts[0]));
  std::vector<GEOSGeometry*> holes;
  for (size_t k = 1; k < a.parts.size(); ++k) holes.push_back(GEOSGeom_createLinearRing_r(ctx, Seq(a.parts[k])));
  return GEOSGeom_createPolygon_r(ctx, shell, holes.data(), unsigned(holes.size()));
}

std::string List(const std::vector<int>& v) {
  std::string s = "{";
  for (size_t i = 0; i < v.size(); ++i) s += (i ? ", " : "") + std::to_string(v[i]);
  return s + "}";
}

}  // namespace

int main() {
  ctx = GEOS_init_r();
  for (uint64_t seed : holefix::kSeeds) {
    const holefix::Fixture f = holefix::MakeFixture(seed);
    std::vector<GEOSGeometry*> g;
    for (const holefix::Area& a : f.areas) {
      g.push_back(Polygon(a));
      if (GEOSisValid_r(ctx, g.back()) != 1) std::fprintf(stderr, "seed %llu: invalid area\n", (unsigned long long)seed);
    }
    std::vector<int> holes, listed, near;
    for (size_t i = 0; i < f.areas.size(); ++i) {
      if (f.areas[i].large) continue;
      for (size_t k = 0; k < f.areas.size(); ++k) {
        if (!f.areas[k].large) continue;
        const GEOSPreparedGeometry* big = GEOSPrepare_r(ctx, g[k]);
        const bool inside = GEOSPreparedContainsProperly_r(ctx, big, g[i]) == 1;
        GEOSPreparedGeom_destroy_r(ctx, big);
        if (inside)
          holes.push_back(int(i));
        else if (GEOSOverlaps_r(ctx, g[k], g[i]) == 1 || GEOSWithin_r(ctx, g[i], g[k]) == 1)
          listed.push_back(int(i));
      }
    }
    for (size_t j = 0; j < f.points.size(); ++j) {
      GEOSGeometry* p = GEOSGeom_createPointFromXY_r(ctx, f.points[j].x, f.points[j].y);
      double best = 1e300;
      for (size_t k = 0; k < g.size(); ++k) {
        if (!f.areas[k].large) continue;
        double d = 0;
        GEOSDistance_r(ctx, p, g[k], &d);
        if (d < best) best = d;
      }
      if (best <= holefix::kDist) near.push_back(int(j));
      GEOSGeom_destroy_r(ctx, p);
    }
    std::printf("    {%llu, %s,\n     %s,\n     %s},\n", (unsigned long long)seed, List(holes).c_str(),
                List(listed).c_str(), List(near).c_str());
    for (GEOSGeometry* x : g) GEOSGeom_destroy_r(ctx, x);
  }
  GEOS_finish_r(ctx);
}
