// Helpers of the triangulation tests: generated inputs and the checks that
// the triangles of a network tile its domain without overlap.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/relief/TriangleUnit.h"

namespace tin_test {

// A progress sink that records positions and may run something in between.
class TestProgress : public IProgress {
 public:
  int32_t QueryInterface(const TGUID&, void**) override { return -1; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int32_t GetMin() override { return 0; }
  void SetMin(const int32_t) override {}
  int32_t GetMax() override { return 100; }
  void SetMax(const int32_t) override {}
  int32_t GetPosition() override { return pos; }
  void SetPosition(const int32_t v) override {
    pos = v;
    ++calls;
    if (onPosition) onPosition();
  }
  void StepIt(const bool) override {}
  void SetFlagStop(const bool v) override { stop = v; }
  bool GetFlagStop() override {
    ++asked;
    return stop;
  }
  int32_t pos = 0, calls = 0, asked = 0;
  bool stop = false;
  std::function<void()> onPosition;
};


struct P2 {
  double X, Y;
};

inline double Orient(const P2& a, const P2& b, const P2& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// Convex hull, counter-clockwise, collinear points left out.
inline std::vector<P2> Hull(std::vector<P2> p) {
  std::sort(p.begin(), p.end(), [](const P2& a, const P2& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
  if (p.size() < 3) return p;
  std::vector<P2> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Orient(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Orient(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  return h;
}

inline double PolyArea(const std::vector<P2>& r) {
  double s = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const P2& a = r[i];
    const P2& b = r[(i + 1) % r.size()];
    s += a.X * b.Y - b.X * a.Y;
  }
  return s / 2;
}

inline std::vector<P2> LivePoints(TTriangle& t) {
  std::vector<P2> v;
  const TSpisPoints* sp = t.GetSpisPoints();
  for (int32_t k = 0; k < sp->NumbPoints; ++k)
    if (sp->Point[k].Tag > 0) v.push_back({sp->Point[k].X, sp->Point[k].Y});
  return v;
}

inline P2 Pt(TTriangle& t, int32_t n) {
  const TElPoint& p = t.GetSpisPoints()->Point[n - 1];
  return {p.X, p.Y};
}

struct TNetStats {
  double Area = 0;
  int32_t Triangles = 0;
  int32_t BadEdges = 0;      // a side shared by more than two triangles, or two on one side
  int32_t Degenerate = 0;    // triangles of zero area
  std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> Sides;  // side -> third vertices
};

// The listed triangles: their area sum, and every side used at most twice,
// by triangles on opposite sides of it.
inline TNetStats CheckNet(TTriangle& t) {
  TNetStats s;
  const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
  if (!tr) return s;
  s.Triangles = tr->NumbTri;
  for (int32_t k = 0; k < tr->NumbTri; ++k) {
    const TElTriangle& T = tr->Tri[k];
    const int32_t v[3] = {T.N1, T.N2, T.N3};
    const double a = Orient(Pt(t, v[0]), Pt(t, v[1]), Pt(t, v[2]));
    if (a == 0) ++s.Degenerate;
    s.Area += std::fabs(a) / 2;
    for (int i = 0; i < 3; ++i) {
      const int32_t u = v[i], w = v[(i + 1) % 3], o = v[(i + 2) % 3];
      s.Sides[{std::min(u, w), std::max(u, w)}].push_back(o);
    }
  }
  for (const auto& [side, thirds] : s.Sides) {
    if (thirds.size() > 2) ++s.BadEdges;
    if (thirds.size() == 2) {
      const P2 a = Pt(t, side.first), b = Pt(t, side.second);
      const double o1 = Orient(a, b, Pt(t, thirds[0])), o2 = Orient(a, b, Pt(t, thirds[1]));
      if (!((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0))) ++s.BadEdges;
    }
  }
  return s;
}

struct Seg {
  P2 A, B;
};

// Every constraint segment is covered by triangle sides lying on it and no
// side crosses it. Returns the number of faults.
inline int CheckConstraints(TTriangle& t, const TNetStats& s, const std::vector<Seg>& segs) {
  int faults = 0;
  for (const Seg& c : segs) {
    const double len = std::hypot(c.B.X - c.A.X, c.B.Y - c.A.Y);
    double covered = 0;
    for (const auto& [side, thirds] : s.Sides) {
      const P2 p = Pt(t, side.first), q = Pt(t, side.second);
      const double o1 = Orient(c.A, c.B, p), o2 = Orient(c.A, c.B, q);
      const double o3 = Orient(p, q, c.A), o4 = Orient(p, q, c.B);
      const double tol = 1e-9 * len * len;
      if (((o1 > tol && o2 < -tol) || (o1 < -tol && o2 > tol)) && ((o3 > tol && o4 < -tol) || (o3 < -tol && o4 > tol)))
        ++faults;
      if (std::fabs(o1) <= tol && std::fabs(o2) <= tol) {
        auto par = [&](const P2& r) {
          return ((r.X - c.A.X) * (c.B.X - c.A.X) + (r.Y - c.A.Y) * (c.B.Y - c.A.Y)) / (len * len);
        };
        const double t1 = par(p), t2 = par(q);
        if (std::min(t1, t2) >= -1e-9 && std::max(t1, t2) <= 1 + 1e-9) covered += std::hypot(q.X - p.X, q.Y - p.Y);
      }
    }
    if (std::fabs(covered - len) > 1e-7 * len) ++faults;
  }
  return faults;
}

}  // namespace tin_test
