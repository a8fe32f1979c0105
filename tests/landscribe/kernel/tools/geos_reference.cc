// Reference values of the kernel tests, computed with GEOS. Not part of the
// build; run by hand when a fixture changes:
//   g++ -std=c++20 -I. tools/geos_reference.cc -lgeos_c -o /tmp/geosref && /tmp/geosref
// (from tests/landscribe/kernel). Prints the values the tests hold.
#include <geos_c.h>

#include <cstdio>

#include "clip_fixtures.h"
#include "stroke_fixtures.h"

#include <algorithm>

namespace {

// One context handle serves every GEOS call here; main creates it before Build or Seq runs and
// releases it after the last geometry is destroyed.
GEOSContextHandle_t ctx;

// The sequence passes to the ring or line created from it, which takes it over, so nothing here
// destroys a sequence.
GEOSCoordSequence* Seq(const clipfix::Ring& r) {
  GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, r.size(), 2);
  for (size_t i = 0; i < r.size(); ++i) GEOSCoordSeq_setXY_r(ctx, s, i, r[i].x, r[i].y);
  return s;
}

// Ownership moves upward: rings, holes and lines pass to the polygon or collection made from them,
// so destroying the returned geometry frees them all. The vectors hold only the pointers and may
// go out of scope. Part 0 of a polygon is the shell, the others are holes.
GEOSGeometry* Build(const clipfix::Case& c) {
  if (c.polygon) {
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(ctx, Seq(c.parts[0]));
    std::vector<GEOSGeometry*> holes;
    for (size_t k = 1; k < c.parts.size(); ++k) holes.push_back(GEOSGeom_createLinearRing_r(ctx, Seq(c.parts[k])));
    return GEOSGeom_createPolygon_r(ctx, shell, holes.data(), holes.size());
  }
  std::vector<GEOSGeometry*> lines;
  for (const auto& r : c.parts) lines.push_back(GEOSGeom_createLineString_r(ctx, Seq(r)));
  return GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(), lines.size());
}

}  // namespace

int main() {
  ctx = GEOS_init_r();
  for (const auto& c : clipfix::Cases()) {
    GEOSGeometry* g = Build(c);
    GEOSGeometry* r = GEOSClipByRect_r(ctx, g, clipfix::kXmin, clipfix::kYmin, clipfix::kXmax, clipfix::kYmax);
    double v = 0;
    if (c.polygon)
      GEOSArea_r(ctx, r, &v);
    else
      GEOSLength_r(ctx, r, &v);
    std::printf("{\"%s\", %.12g},\n", c.name, v);
    GEOSGeom_destroy_r(ctx, r);
    GEOSGeom_destroy_r(ctx, g);
  }
  // Contour strokes merged into lines.
  for (double level : {2.5, 5.5}) {
    const auto segs = strokefix::ContourStrokes(60, level);
    std::vector<GEOSGeometry*> lines;
    for (const auto& s : segs)
      lines.push_back(GEOSGeom_createLineString_r(ctx, Seq({{s.x1, s.y1}, {s.x2, s.y2}})));
    GEOSGeometry* ml = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(), lines.size());
    // Merging joins strokes only where their end points coincide exactly; EdgePoint provides that
    // by computing a shared crossing the same way for both neighbouring cells.
    GEOSGeometry* merged = GEOSLineMerge_r(ctx, ml);
    const int n = GEOSGetNumGeometries_r(ctx, merged);
    int closed = 0;
    std::vector<double> len;
    for (int i = 0; i < n; ++i) {
      // A pointer into merged, which stays the owner; it must not be destroyed on its own.
      const GEOSGeometry* g = GEOSGetGeometryN_r(ctx, merged, i);
      closed += GEOSisClosed_r(ctx, g) ? 1 : 0;
      double l = 0;
      GEOSLength_r(ctx, g, &l);
      len.push_back(l);
    }
    // Sorted, so that the printed values do not depend on the order in which the merged lines come
    // out.
    std::sort(len.begin(), len.end());
    std::printf("{%g, %zu strokes, %d lines, %d closed, lengths {", level, segs.size(), n, closed);
    for (double l : len) std::printf("%.10g, ", l);
    std::printf("}},\n");
    GEOSGeom_destroy_r(ctx, merged);
    GEOSGeom_destroy_r(ctx, ml);
  }
  GEOS_finish_r(ctx);
  return 0;
}
