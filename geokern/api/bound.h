// A bound as it crosses the library boundary: minimum x, minimum y,
// maximum x, maximum y.
#pragma once

struct BOUND {
  double minx;
  double miny;
  double maxx;
  double maxy;
};
static_assert(sizeof(BOUND) == 32);
