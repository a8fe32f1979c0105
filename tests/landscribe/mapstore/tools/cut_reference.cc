// Reference values of the cut test, computed with GEOS: for each fixture
// seed, the summed area of the intersections of its areas with the cutting
// polygon and the summed length of the intersections of its lines. Not part
// of the build; run by hand when the fixture changes (from
// tests/landscribe/mapstore):
//   g++ -std=c++20 -I. tools/cut_reference.cc -lgeos_c -o /tmp/cutref && /tmp/cutref
#include <geos_c.h>

#include <cstdio>

#include "cut_fixtures.h"

namespace {

GEOSContextHandle_t ctx;

GEOSCoordSequence* Seq(const cutfix::Ring& r) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, r.size(), 2);
  for (size_t i = 0; i < r.size(); ++i) GEOSCoordSeq_setXY_r(ctx, s, i, r[i].x, r[i].y);
  return s;
}

GEOSGeometry* Area(const std::vector<cutfix::Ring>& parts) {
  GEOSGeometry* shell = GEOSGeom_createLinearRing_r(ctx, Seq(parts[0]));
  std::vector<GEOSGeometry*> holes;
  for (size_t k = 1; k < parts.size(); ++k) holes.push_back(GEOSGeom_createLinearRing_r(ctx, Seq(parts[k])));
  return GEOSGeom_createPolygon_r(ctx, shell, holes.data(), unsigned(holes.size()));
}

}  // namespace

int main() {
  ctx = GEOS_init_r();
  GEOSGeometry* poly = Area(cutfix::CutPolygon());
  for (uint64_t seed : cutfix::kSeeds) {
    double area = 0, length = 0;
    for (const cutfix::Obj& o : cutfix::MakeFixture(seed)) {
      GEOSGeometry* g = o.loc == '2' ? GEOSGeom_createLineString_r(ctx, Seq(o.parts[0])) : Area(o.parts);
      GEOSGeometry* x = GEOSIntersection_r(ctx, g, poly);
      double v = 0;
      if (o.loc == '2') {
        GEOSLength_r(ctx, x, &v);
        length += v;
      } else {
        GEOSArea_r(ctx, x, &v);
        area += v;
      }
      GEOSGeom_destroy_r(ctx, x);
      GEOSGeom_destroy_r(ctx, g);
    }
    std::printf("    {%llu, %.17g, %.17g},\n", (unsigned long long)seed, area, length);
  }
  GEOSGeom_destroy_r(ctx, poly);
  GEOS_finish_r(ctx);
}
