// The plain records the geodesy, primitive and fitting routines take. They
// belong to MyTypes.h; until that header is in the tree the same layouts are
// declared here.
#pragma once

#include <cstdint>

#if __has_include("landscribe/kernel/MyTypes.h")
#include "landscribe/kernel/MyTypes.h"
#else
#pragma pack(push, 1)
struct TPointDouble {
  double X;
  double Y;
};
struct TXYZ {
  double X;
  double Y;
  double Z;
};
struct TGabarit {
  double Xmin;
  double Ymin;
  double Xmax;
  double Ymax;
};
struct KoefAfType {
  double a, b, c, d, e, f;
};
struct TArrPointsXY {
  int32_t Count;
  double X[100];
  double Y[100];
};
struct TPointAttr {
  double X;
  double Y;
  int32_t eq;
  int32_t tag;
  bool inner;
  bool see;
};
struct TPoint {
  int32_t X;
  int32_t Y;
};
#pragma pack(pop)
#endif
