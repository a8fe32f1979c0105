// The objects of the large benchmark map, shared by the benchmarks that read
// it: 1,000,000 objects, in turn a point, a 20-point line and an area of a
// 20-point contour with two 10-point holes (about 20,000,000 points), on a
// grid 1000 objects wide.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

#include "landscribe/mapstore/SfRawWriter.h"

constexpr int kBigMapObjects = 1000000;

// Object i: kind i % 3 (0 point, 1 line, 2 area with two holes).
inline void MakeBigMapObject(int i, TSfRawObject& o) {
  const double x0 = 5000000.0 + (i % 1000) * 100.0, y0 = 7000000.0 + (i / 1000) * 100.0;
  o.Points.clear();
  o.Parts.clear();
  o.AttribLine = "141:" + std::to_string(100 + i % 900) + ".5/9:obj" + std::to_string(i) + "/";
  switch (i % 3) {
    case 0:
      o.Code = "12500000";
      o.Loc = '1';
      o.Points.push_back(TXYZ{x0, y0, 0});
      break;
    case 1:
      o.Code = "31110000";
      o.Loc = '2';
      for (int k = 0; k < 20; ++k) o.Points.push_back(TXYZ{x0 + k * 4.0, y0 + std::sin(k * 0.3) * 10.0, 0});
      break;
    default: {
      o.Code = "71100000";
      o.Loc = '9';
      auto ring = [&](double cx, double cy, double r, int n, double dir) {
        for (int k = 0; k < n - 1; ++k) {
          double a = dir * 2 * M_PI * k / (n - 1);
          o.Points.push_back(TXYZ{cx + r * std::cos(a), cy + r * std::sin(a), 0});
        }
        o.Points.push_back(o.Points[o.Points.size() - size_t(n - 1)]);
        o.Parts.push_back(n);
      };
      ring(x0 + 50, y0 + 50, 45, 20, -1);
      ring(x0 + 30, y0 + 50, 8, 10, 1);
      ring(x0 + 70, y0 + 50, 8, 10, 1);
    }
  }
}

// The big map as a map file, written once: File stays when it exists. Its
// plane frame is Extent (X northing, Y easting, metres); false when it
// cannot be written.
inline bool WriteBigMapFile(const std::string& File, const TGabarit& Extent) {
  if (FILE* f = std::fopen(File.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  TSfRawWriter w;
  if (!w.Create(File, true)) return false;
  TSfRawObject o;
  for (int i = 0; i < kBigMapObjects; ++i) {
    MakeBigMapObject(i, o);
    w.Add(o);
  }
  BaseSFType& h = w.Header();
  h.GaussUnit = 1;
  const TGabarit& e = Extent;
  h.RectGaussD = TFrameDouble{e.Xmax, e.Ymin, e.Xmax, e.Ymax, e.Xmin, e.Ymax, e.Xmin, e.Ymin};
  h.AngleLocD = h.RectGaussD;
  h.GabaritList = e;
  return w.Finish();
}
