// Plain records shared across the library boundary: a vertex and a bound.
#pragma once

namespace base {

struct VERTEX {
  double x;
  double y;
};
static_assert(sizeof(VERTEX) == 16);

}  // namespace base

struct BOUND {
  double minx;
  double miny;
  double maxx;
  double maxy;
};
static_assert(sizeof(BOUND) == 32);
