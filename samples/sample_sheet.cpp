// The sample sheet: see SampleSheet.h. Everything is laid out in sheet
// metres, u to the east of the western edge and v to the north of the
// southern corners, and placed into the zone at the end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "samples/HydroSample.h"
#include "samples/SampleData.h"
#include "samples/SampleSheet.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

struct TUV {
  double U, V;
};
using TLine = std::vector<TUV>;

// The plane point of a geodetic one (degrees), the zone in the easting.
TUV PlaneOf(double B, double L) {
  double x = 0, y = 0;
  TransBL_XY_TM(ParEllKrasovsky, true, B * kDeg, L * kDeg, x, y);
  return TUV{y, x};
}

// The frame: 16 points round the sheet (every side in four parts along its
// parallel or meridian), from the north-west corner clockwise, in plane
// metres (U easting, V northing).
const std::vector<TUV>& FramePlane() {
  static const std::vector<TUV> ring = [] {
    const double b[4] = {kSheetNorth, kSheetNorth, kSheetSouth, kSheetSouth};
    const double l[4] = {kSheetWest, kSheetEast, kSheetEast, kSheetWest};
    std::vector<TUV> r;
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 4; ++i) {
        const double t = i / 4.0;
        r.push_back(PlaneOf(b[k] + (b[(k + 1) % 4] - b[k]) * t, l[k] + (l[(k + 1) % 4] - l[k]) * t));
      }
    return r;
  }();
  return ring;
}

// The origin of the sheet metres: the western edge and the lower southern corner.
TUV Origin() {
  const std::vector<TUV>& f = FramePlane();
  return TUV{f[0].U, std::min(f[8].V, f[12].V)};
}

double Smooth(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

double Bump(double u, double v, double uc, double vc, double a, double s) {
  return a * std::exp(-((u - uc) * (u - uc) + (v - vc) * (v - vc)) / (2 * s * s));
}

// The main river's line and its tributaries' (v of u).
double RiverU(double v) { return 4100 + 600 * std::sin(2 * kPi * v / 7000); }
double Trib1V(double u) { return 7900 - 0.1 * u; }
double Trib2V(double u) { return 1100 + 0.1 * (7400 - u); }
// The highway across the sheet.
double Road(double u) { return 3000 + 0.1 * u + 150 * std::sin(u / 1400); }

// The settlement's middle: on the highway, west of the river.
TUV Settlement() {
  const double u = RiverU(Road(4200)) - 520;
  return TUV{u, Road(u)};
}

struct TLake {
  double U, V;
  double Level;
};
constexpr double kLakeRim = 380;

// The ground before the lakes fill their hollows.
double Ground(double u, double v) {
  // A plain falling to the north, so that the water courses fall all the
  // way along their valleys, with four hills.
  double h = 160 - 0.006 * v + 3 * std::sin(2 * kPi * u / 6000 + 0.7) * std::sin(2 * kPi * v / 7500 + 0.3);
  h += Bump(u, v, 1600, 2200, 55, 700) + Bump(u, v, 1500, 6000, 48, 650) + Bump(u, v, 6300, 3000, 40, 650) +
       Bump(u, v, 6400, 5300, 35, 800);
  const double ur = RiverU(v), d = u - ur, main = std::exp(-(d / 650) * (d / 650));
  h -= 22 * main;
  // The tributaries' valleys deepen from their sources and open into the
  // main valley, so that their floors fall all the way to the mouths.
  {
    const double dv = v - Trib1V(u);
    const double depth = std::min(12.0, 4 + 0.006 * std::max(0.0, u - 300)) * (1 - main);
    h -= depth * std::exp(-(dv / 300) * (dv / 300)) * Smooth((u - 200) / 700) * Smooth((ur + 200 - u) / 400);
  }
  {
    const double dv = v - Trib2V(u);
    const double depth = std::min(12.0, 4 + 0.006 * std::max(0.0, 6900 - u)) * (1 - main);
    h -= depth * std::exp(-(dv / 280) * (dv / 280)) * Smooth((7100 - u) / 300) * Smooth((u - ur + 200) / 400);
  }
  h -= Bump(u, v, 7000, Trib2V(7000), 9, 170) + Bump(u, v, 6300, 8100, 9, 170);
  return h;
}

// A lake fills its hollow up to the lowest point of its rim.
const std::vector<TLake>& Lakes() {
  static const std::vector<TLake> lakes = [] {
    std::vector<TLake> v{{7000, Trib2V(7000), 0}, {6300, 8100, 0}};
    for (TLake& l : v) {
      double low = 1e9;
      for (int i = 0; i < 720; ++i) {
        const double a = 2 * kPi * i / 720;
        low = std::min(low, Ground(l.U + kLakeRim * std::cos(a), l.V + kLakeRim * std::sin(a)));
      }
      l.Level = std::floor((low - 0.3) * 10) / 10;
      // No contour runs along a lake's water: its level is off the contours.
      const double off = std::fmod(l.Level, kSheetContourStep);
      if (off < 0.3 || off > kSheetContourStep - 0.3) l.Level -= 0.5;
    }
    return v;
  }();
  return lakes;
}

double Surface(double u, double v) {
  const double g = Ground(u, v);
  for (const TLake& l : Lakes())
    if (std::hypot(u - l.U, v - l.V) < kLakeRim && g < l.Level) return l.Level;
  return g;
}

bool InsideRing(const std::vector<TUV>& R, double u, double v) {
  bool in = false;
  for (size_t i = 0, j = R.size() - 1; i < R.size(); j = i++)
    if ((R[i].V > v) != (R[j].V > v) && u < (R[j].U - R[i].U) * (v - R[i].V) / (R[j].V - R[i].V) + R[i].U) in = !in;
  return in;
}

// The frame in sheet metres.
const std::vector<TUV>& FrameLocal() {
  static const std::vector<TUV> ring = [] {
    const TUV o = Origin();
    std::vector<TUV> r;
    for (const TUV& p : FramePlane()) r.push_back(TUV{p.U - o.U, p.V - o.V});
    return r;
  }();
  return ring;
}

bool Inside(double u, double v) { return InsideRing(FrameLocal(), u, v); }

// Level lines of a gridded function: marching squares, the cells' pieces
// joined into lines through the grid edges they share.
class TLevelLines {
 public:
  TLevelLines(double U0, double V0, double Step, int32_t NU, int32_t NV, const std::vector<double>& F)
      : fU0(U0), fV0(V0), fStep(Step), fNU(NU), fNV(NV), fF(F) {}

  std::vector<TLine> At(double Level) const {
    struct TSeg {
      int64_t A, B;
      TUV P, Q;
    };
    std::vector<TSeg> segs;
    auto val = [&](int32_t i, int32_t j) {
      const double f = fF[size_t(i) * size_t(fNU + 1) + size_t(j)] - Level;
      return f == 0 ? 1e-9 : f;
    };
    // Edge keys: horizontal edge (i, j)-(i, j+1) and vertical (i, j)-(i+1, j).
    auto hkey = [&](int32_t i, int32_t j) { return (int64_t(i) * (fNU + 1) + j) * 2; };
    auto vkey = [&](int32_t i, int32_t j) { return (int64_t(i) * (fNU + 1) + j) * 2 + 1; };
    auto hpt = [&](int32_t i, int32_t j) {
      const double a = val(i, j), b = val(i, j + 1);
      return TUV{fU0 + (j + a / (a - b)) * fStep, fV0 + i * fStep};
    };
    auto vpt = [&](int32_t i, int32_t j) {
      const double a = val(i, j), b = val(i + 1, j);
      return TUV{fU0 + j * fStep, fV0 + (i + a / (a - b)) * fStep};
    };
    for (int32_t i = 0; i < fNV; ++i)
      for (int32_t j = 0; j < fNU; ++j) {
        const double f00 = val(i, j), f01 = val(i, j + 1), f10 = val(i + 1, j), f11 = val(i + 1, j + 1);
        // The four edges: 0 bottom (i), 1 right (j+1), 2 top (i+1), 3 left (j).
        const int64_t key[4] = {hkey(i, j), vkey(i, j + 1), hkey(i + 1, j), vkey(i, j)};
        const bool cross[4] = {(f00 > 0) != (f01 > 0), (f01 > 0) != (f11 > 0), (f10 > 0) != (f11 > 0),
                               (f00 > 0) != (f10 > 0)};
        std::vector<int> e;
        for (int k = 0; k < 4; ++k)
          if (cross[k]) e.push_back(k);
        if (e.empty()) continue;
        auto pt = [&](int k) {
          switch (k) {
            case 0: return hpt(i, j);
            case 1: return vpt(i, j + 1);
            case 2: return hpt(i + 1, j);
            default: return vpt(i, j);
          }
        };
        if (e.size() == 2) {
          segs.push_back({key[e[0]], key[e[1]], pt(e[0]), pt(e[1])});
        } else {
          // A saddle cell: the centre's side decides which corners join.
          const bool centre = (f00 + f01 + f10 + f11) / 4 > 0;
          if (centre == (f00 > 0)) {
            segs.push_back({key[0], key[1], pt(0), pt(1)});
            segs.push_back({key[2], key[3], pt(2), pt(3)});
          } else {
            segs.push_back({key[0], key[3], pt(0), pt(3)});
            segs.push_back({key[1], key[2], pt(1), pt(2)});
          }
        }
      }
    std::unordered_map<int64_t, std::vector<int32_t>> at;
    for (size_t s = 0; s < segs.size(); ++s) {
      at[segs[s].A].push_back(int32_t(s));
      at[segs[s].B].push_back(int32_t(s));
    }
    std::vector<char> used(segs.size(), 0);
    std::vector<TLine> lines;
    auto walk = [&](int32_t s, int64_t from) {
      TLine l;
      l.push_back(segs[size_t(s)].A == from ? segs[size_t(s)].P : segs[size_t(s)].Q);
      while (s >= 0 && !used[size_t(s)]) {
        used[size_t(s)] = 1;
        const TSeg& g = segs[size_t(s)];
        const int64_t to = g.A == from ? g.B : g.A;
        l.push_back(g.A == from ? g.Q : g.P);
        from = to;
        s = -1;
        for (int32_t n : at[to])
          if (!used[size_t(n)]) s = n;
      }
      return l;
    };
    // Lines ending at the grid's border first, then the closed ones.
    for (size_t s = 0; s < segs.size(); ++s)
      for (int64_t k : {segs[s].A, segs[s].B})
        if (!used[s] && at[k].size() == 1) lines.push_back(walk(int32_t(s), k));
    for (size_t s = 0; s < segs.size(); ++s)
      if (!used[s]) lines.push_back(walk(int32_t(s), segs[s].A));
    return lines;
  }

 private:
  double fU0, fV0, fStep;
  int32_t fNU, fNV;
  const std::vector<double>& fF;
};

double Length(const TLine& L) {
  double s = 0;
  for (size_t i = 1; i < L.size(); ++i) s += std::hypot(L[i].U - L[i - 1].U, L[i].V - L[i - 1].V);
  return s;
}

// The pieces of a line inside the frame.
std::vector<TLine> ClipToSheet(const TLine& L) {
  std::vector<TLine> out;
  TLine run;
  for (const TUV& p : L) {
    if (Inside(p.U, p.V)) {
      run.push_back(p);
      continue;
    }
    if (run.size() >= 2) out.push_back(run);
    run.clear();
  }
  if (run.size() >= 2) out.push_back(run);
  return out;
}

// The point at arc length S along a line and the line's direction there.
bool Along(const TLine& L, double S, TUV& P, TUV& Dir) {
  for (size_t i = 1; i < L.size(); ++i) {
    const double d = std::hypot(L[i].U - L[i - 1].U, L[i].V - L[i - 1].V);
    if (S <= d && d > 0) {
      const double t = S / d;
      P = TUV{L[i - 1].U + (L[i].U - L[i - 1].U) * t, L[i - 1].V + (L[i].V - L[i - 1].V) * t};
      Dir = TUV{(L[i].U - L[i - 1].U) / d, (L[i].V - L[i - 1].V) / d};
      return true;
    }
    S -= d;
  }
  return false;
}

std::string Num(const char* Fmt, double V) {
  char b[64];
  std::snprintf(b, sizeof b, Fmt, V);
  return b;
}
std::string Height(const char* Attr, double H) { return std::string(Attr) + ":" + Num("%.1f", H) + "/"; }
std::string Text(const std::string& T) { return "9:" + T + "/"; }

class TSheetBuilder {
 public:
  std::vector<TSfRawObject> Objs;

  void Add(const std::string& Code, int32_t Loc, const TLine& Pts, const std::string& Attribs = "",
           std::vector<int32_t> Parts = {}) {
    const TUV o = Origin();
    TSfRawObject ob;
    ob.Code = Code;
    ob.Loc = char('0' + Loc);
    for (const TUV& p : Pts) ob.Points.push_back(TXYZ{o.V + p.V, o.U + p.U, 0});
    ob.Parts = std::move(Parts);
    ob.AttribLine = Attribs;
    Objs.push_back(std::move(ob));
  }
  // A caption on two points, reading from left to right.
  void Caption(const std::string& Code, TUV At, TUV Dir, const std::string& T) {
    if (Dir.U < 0) Dir = TUV{-Dir.U, -Dir.V};
    Add(Code, 4, {At, TUV{At.U + 50 * Dir.U, At.V + 50 * Dir.V}}, Text(T));
  }
};

// A closed ring round a centre with a wavy radius.
TLine Blob(double uc, double vc, double r, double wave, int32_t n, double phase = 0) {
  TLine l;
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n;
    const double rr = r * (1 + wave * std::sin(3 * a + phase) + 0.5 * wave * std::cos(5 * a + 2 * phase));
    l.push_back(TUV{uc + rr * std::cos(a), vc + rr * std::sin(a)});
  }
  l.push_back(l.front());
  return l;
}

TLine Rectangle(double u, double v, double w, double h, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  TLine l;
  for (const TUV& q : {TUV{0, 0}, TUV{w, 0}, TUV{w, h}, TUV{0, h}, TUV{0, 0}})
    l.push_back(TUV{u + q.U * c - q.V * s, v + q.U * s + q.V * c});
  return l;
}

// A line sampled every Step metres along v = f(u) from U1 to U2.
template <class F>
TLine SampleU(F f, double U1, double U2, double Step) {
  TLine l;
  const int32_t n = std::max(1, int32_t(std::ceil(std::fabs(U2 - U1) / Step)));
  for (int32_t i = 0; i <= n; ++i) {
    const double u = U1 + (U2 - U1) * i / n;
    l.push_back(TUV{u, f(u)});
  }
  return l;
}

// Where a tributary v = f(u) meets the main river, walking from U.
template <class F>
double MeetRiver(F f, double U, double Dir) {
  double u = U;
  while ((RiverU(f(u)) - u) * Dir > 0) u += Dir;
  return u;
}

void Relief(TSheetBuilder& b, double umax, double vmax) {
  constexpr double step = 20;
  const int32_t nu = int32_t(std::ceil(umax / step)), nv = int32_t(std::ceil(vmax / step));
  std::vector<double> f(size_t(nu + 1) * size_t(nv + 1));
  double lo = 1e9, hi = -1e9;
  for (int32_t i = 0; i <= nv; ++i)
    for (int32_t j = 0; j <= nu; ++j) {
      const double h = Surface(j * step, i * step);
      f[size_t(i) * size_t(nu + 1) + size_t(j)] = h;
      lo = std::min(lo, h);
      hi = std::max(hi, h);
    }
  const TLevelLines grid(0, 0, step, nu, nv, f);
  for (double h = std::ceil(lo / kSheetContourStep) * kSheetContourStep; h <= hi; h += kSheetContourStep) {
    const bool index = std::fmod(h, kSheetIndexStep) == 0;
    for (const TLine& whole : grid.At(h))
      for (const TLine& l : ClipToSheet(whole)) {
        if (l.size() < 3) continue;
        b.Add(index ? kSheetIndexContourCode : kHydroContourCode, 2, l, Height("141", h));
        // Index contours carry their height every 2.5 km or so.
        const double len = Length(l);
        if (!index || len < 800) continue;
        for (double s = std::min(1200.0, len / 2); s < len - 300; s += 2500) {
          TUV p, d;
          if (Along(l, s, p, d)) b.Caption(kSheetContourLabelCode, p, d, Num("%.0f", h));
        }
      }
  }
}

// A critical point of the ground: summit (+1) or saddle (-1).
struct TCritical {
  TUV P;
  int32_t Kind;
};

std::vector<TCritical> CriticalPoints(double umax, double vmax) {
  constexpr double step = 25, e = 1;
  auto grad2 = [&](double u, double v) {
    const double gu = (Ground(u + e, v) - Ground(u - e, v)) / (2 * e);
    const double gv = (Ground(u, v + e) - Ground(u, v - e)) / (2 * e);
    return gu * gu + gv * gv;
  };
  std::vector<TCritical> found;
  const int32_t nu = int32_t(umax / step), nv = int32_t(vmax / step);
  std::vector<double> g(size_t(nu + 1) * size_t(nv + 1));
  for (int32_t i = 0; i <= nv; ++i)
    for (int32_t j = 0; j <= nu; ++j) g[size_t(i) * size_t(nu + 1) + size_t(j)] = grad2(j * step, i * step);
  for (int32_t i = 1; i < nv; ++i)
    for (int32_t j = 1; j < nu; ++j) {
      const double c = g[size_t(i) * size_t(nu + 1) + size_t(j)];
      bool least = c < 1e-6;
      for (int32_t di = -1; di <= 1 && least; ++di)
        for (int32_t dj = -1; dj <= 1 && least; ++dj)
          if ((di || dj) && g[size_t(i + di) * size_t(nu + 1) + size_t(j + dj)] < c) least = false;
      if (!least) continue;
      // Newton steps onto the point where the slope vanishes.
      double u = j * step, v = i * step, huu = 0, hvv = 0, huv = 0;
      constexpr double k = 5;
      for (int it = 0; it < 20; ++it) {
        const double h0 = Ground(u, v);
        const double gu = (Ground(u + k, v) - Ground(u - k, v)) / (2 * k);
        const double gv = (Ground(u, v + k) - Ground(u, v - k)) / (2 * k);
        huu = (Ground(u + k, v) - 2 * h0 + Ground(u - k, v)) / (k * k);
        hvv = (Ground(u, v + k) - 2 * h0 + Ground(u, v - k)) / (k * k);
        huv = (Ground(u + k, v + k) - Ground(u + k, v - k) - Ground(u - k, v + k) + Ground(u - k, v - k)) / (4 * k * k);
        const double det = huu * hvv - huv * huv;
        if (det == 0) break;
        const double du = -(hvv * gu - huv * gv) / det, dv = -(huu * gv - huv * gu) / det;
        u += std::clamp(du, -step, step);
        v += std::clamp(dv, -step, step);
        if (std::hypot(du, dv) < 0.01) break;
      }
      const double det = huu * hvv - huv * huv;
      const int32_t kind = det < 0 ? -1 : (huu < 0 ? 1 : 0);
      if (kind == 0 || !Inside(u, v) || grad2(u, v) > 1e-8 || std::hypot(u - Settlement().U, v - Settlement().V) < 450)
        continue;
      bool inLake = false;
      for (const TLake& l : Lakes()) inLake = inLake || std::hypot(u - l.U, v - l.V) < kLakeRim + 50;
      bool near = inLake;
      for (const TCritical& c2 : found) near = near || std::hypot(c2.P.U - u, c2.P.V - v) < 100;
      if (!near) found.push_back({TUV{u, v}, kind});
    }
  return found;
}

void SpotHeight(TSheetBuilder& b, TUV p) {
  const double h = Surface(p.U, p.V);
  b.Add(kHydroSpotCode, 1, {p}, Height("141", h));
  b.Add(kSheetSpotLabelCode, 4, {TUV{p.U + 40, p.V - 15}}, Text(Num("%.1f", h)));
}

void SpotHeights(TSheetBuilder& b, double umax, double vmax) {
  const std::vector<TCritical> crit = CriticalPoints(umax, vmax);
  for (const TCritical& c : crit) SpotHeight(b, c.P);
  // Characteristic points over the slopes and the plain, about one and a
  // half a square kilometre, clear of the water and of the points above.
  for (double v = 400; v < vmax; v += 800)
    for (double u = 400; u < umax; u += 800) {
      const TUV p{u + 180 * std::sin(v / 310), v + 180 * std::cos(u / 270)};
      bool clear = Inside(p.U, p.V) && std::fabs(p.U - RiverU(p.V)) > 150 &&
                   std::hypot(p.U - Settlement().U, p.V - Settlement().V) > 600;
      for (const TLake& l : Lakes()) clear = clear && std::hypot(p.U - l.U, p.V - l.V) > kLakeRim + 100;
      for (const TCritical& c : crit) clear = clear && std::hypot(p.U - c.P.U, p.V - c.P.V) > 250;
      if (clear) SpotHeight(b, p);
    }
}

// Water-edge marks every Step metres along a water course.
void WaterMarks(TSheetBuilder& b, const TLine& L, double Step) {
  const double len = Length(L);
  for (double s = Step / 2; s < len; s += Step) {
    TUV p, d;
    if (Along(L, s, p, d) && Inside(p.U, p.V)) b.Add(kHydroMarkCode, 1, {p}, Height("12", Surface(p.U, p.V)));
  }
}

void Hydrography(TSheetBuilder& b, double vmax) {
  // The main river from the south edge to the north one, wider below the
  // first tributary's mouth.
  const double mouth1 = Trib1V(MeetRiver(Trib1V, 300, 1));
  TLine upper, lower;
  for (double v = 0; v <= vmax; v += 50) (v < mouth1 ? upper : lower).push_back(TUV{RiverU(v), v});
  lower.insert(lower.begin(), upper.back());
  for (const TLine& l : ClipToSheet(upper)) b.Add(kSheetRiverCode2, 2, l);
  for (const TLine& l : ClipToSheet(lower)) b.Add(kSheetRiverCode3, 2, l);
  TLine main = upper;
  main.insert(main.end(), lower.begin() + 1, lower.end());
  WaterMarks(b, main, 400);
  // Its name along a straight stretch.
  {
    const double v = 6200;
    b.Caption(kSheetRiverNameCode, TUV{RiverU(v) + 60, v}, TUV{1, 0.0}, "р. Быстрая");
  }
  // The tributaries: the first from the western slopes, the second out of
  // the eastern lake.
  const TLine t1 = SampleU(Trib1V, 300, MeetRiver(Trib1V, 300, 1), 50);
  const TLake& lake1 = Lakes()[0];
  double u2 = lake1.U;
  while (Surface(u2, Trib2V(u2)) <= lake1.Level + 1e-9) u2 -= 1;
  const TLine t2 = SampleU(Trib2V, u2 + 1, MeetRiver(Trib2V, u2, -1), 50);
  for (const TLine* t : {&t1, &t2}) {
    for (const TLine& l : ClipToSheet(*t)) b.Add(kHydroRiverCode, 2, l);
    WaterMarks(b, *t, 400);
  }
  // The lakes: their shores are the level lines of the ground at their
  // water level, the longest closed one round the hollow.
  for (const TLake& l : Lakes()) {
    constexpr double step = 4;
    const int32_t n = int32_t(2 * kLakeRim / step);
    std::vector<double> f(size_t(n + 1) * size_t(n + 1));
    for (int32_t i = 0; i <= n; ++i)
      for (int32_t j = 0; j <= n; ++j)
        f[size_t(i) * size_t(n + 1) + size_t(j)] = Ground(l.U - kLakeRim + j * step, l.V - kLakeRim + i * step);
    const TLevelLines grid(l.U - kLakeRim, l.V - kLakeRim, step, n, n, f);
    TLine shore;
    for (const TLine& c : grid.At(l.Level))
      if (c.size() > shore.size() && std::hypot(c.front().U - c.back().U, c.front().V - c.back().V) < 1e-6) shore = c;
    if (shore.size() < 4) continue;
    // Every second vertex: the shore stays within a metre of the level line.
    TLine thin;
    for (size_t i = 0; i + 1 < shore.size(); i += 2) thin.push_back(shore[i]);
    thin.push_back(thin.front());
    b.Add(kHydroLakeCode, 3, thin, Height("141", l.Level));
    b.Add(kHydroMarkCode, 1, {thin[thin.size() / 3]}, Height("12", l.Level));
  }
}

void Land(TSheetBuilder& b, double umax) {
  // Forest over the south-western hill and round the eastern one.
  b.Add(kSheetForestCode, 3, Blob(1500, 2100, 1100, 0.12, 72, 0.4));
  b.Add(kSheetForestCode, 3, Blob(6500, 5200, 900, 0.15, 72, 1.3));
  // The highway across the sheet over the river, the settlement on its
  // western bank, field roads out of it.
  const auto road = Road;
  b.Add(kSheetHighwayCode, 2, SampleU(road, 0, umax - 30, 100));
  const double ur = RiverU(road(4200));
  b.Add(kSheetBlockCode, 3, Blob(ur - 520, road(ur - 520), 380, 0.08, 48, 2.0));
  for (int32_t row = -2; row <= 2; ++row) {
    if (row == 0) continue;
    for (int32_t k = 0; k < 9; ++k) {
      const double u = ur - 820 + k * 65 + (row % 2) * 20;
      const double v = road(u) + row * 55 - (row > 0 ? 12 : 0);
      b.Add(kSheetBuildingCode, 3, Rectangle(u, v, 22 + 4 * (k % 3), 12, 0.1 * std::cos(u / 900)));
    }
  }
  b.Caption(kSheetPlaceNameCode, TUV{ur - 820, road(ur - 520) + 420}, TUV{1, 0}, "Заречье");
  auto north = [](double v) { return RiverU(v) - 450; };
  TLine field;
  for (double v = road(ur - 450) + 10; v < 9300; v += 100) field.push_back(TUV{north(v), v});
  for (const TLine& l : ClipToSheet(field)) b.Add(kSheetDirtRoadCode, 2, l);
  TLine toLake{{ur - 520, road(ur - 520) - 20}, {ur - 700, 1800}, {ur - 1500, 900}, {ur - 2300, 150}};
  b.Add(kSheetDirtRoadCode, 2, toLake);
}

}  // namespace

TSheetCorners SampleSheetCorners() {
  const std::vector<TUV>& f = FramePlane();
  TSheetCorners c{};
  for (int k = 0; k < 4; ++k) {
    c.X[k] = f[size_t(k) * 4].V;
    c.Y[k] = f[size_t(k) * 4].U;
  }
  return c;
}

double SampleSheetHeight(double X, double Y) {
  const TUV o = Origin();
  return Surface(Y - o.U, X - o.V);
}

bool InsideSampleSheet(double X, double Y) {
  const TUV o = Origin();
  return Inside(Y - o.U, X - o.V);
}

bool MakeSampleSheet(const std::string& FileName) {
  const std::vector<TUV>& frame = FrameLocal();
  double umax = 0, vmax = 0;
  for (const TUV& p : frame) umax = std::max(umax, p.U), vmax = std::max(vmax, p.V);
  TSheetBuilder b;
  TLine ring = frame;
  ring.push_back(ring.front());
  b.Add(kHydroFrameCode, 2, ring, std::string("180:") + kSheetNomenclature + "/");
  b.Add(kSheetTitleCode, 4, {TUV{umax / 2 - 600, vmax + 250}}, Text(kSheetNomenclature));
  Land(b, umax);
  Hydrography(b, vmax);
  Relief(b, umax, vmax);
  SpotHeights(b, umax, vmax);
  BaseSFType hdr{};
  std::strncpy(hdr.Name, kSheetNomenclature, sizeof hdr.Name);
  std::strncpy(hdr.NameSity, "Landscribe", sizeof hdr.NameSity);
  hdr.Scale = kSheetScale;
  if (!WriteMapThroughSF(FileName, b.Objs, &hdr)) return false;
  // The passport: SK-42, Gauss-Krueger, Baltic heights, the frame's corners
  // as the sheet's georeference.
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  BaseSFType h{};
  bool ok = sf->Open(FileName.c_str(), false, err) && sf->GetSFHdr(h);
  if (ok) {
    const TSheetCorners c = SampleSheetCorners();
    h.RectGaussD = TFrameDouble{c.X[0], c.Y[0], c.X[1], c.Y[1], c.X[2], c.Y[2], c.X[3], c.Y[3]};
    h.AngleLocD = h.RectGaussD;
    h.GaussUnit = 1;
    h.SistKoord = 1;
    h.Projection = 1;
    h.SistHeight = 1;
    ok = sf->SetSFHdr(h) && sf->SaveToFile("");
  }
  FreeSFFile(sf);
  return ok;
}
