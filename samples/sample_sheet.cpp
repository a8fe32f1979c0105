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
// The eastern lake drains through the second tributary: its water stands at
// the sill of its outlet, 2 m above the floor of its hollow and half way
// between two contours. The western lake has no outlet.
constexpr double kOutletLakeLevel = 148;
// The outlet's channel: how far its floor runs level inside the lake and
// out to the sill (metres), its fall below the sill per metre, and the
// width (metres) over which the cut fades to a third of its depth to either
// side.
constexpr double kOutletInside = 20, kOutletFlat = 30, kOutletFall = 0.006;
constexpr double kOutletHalfWidth = 60;

// The ground before the outlet is cut and the lakes fill their hollows.
double Hollows(double u, double v) {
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

// The western lake fills its hollow up to a little below the lowest point
// of its rim; the eastern one up to its outlet's sill.
const std::vector<TLake>& Lakes() {
  static const std::vector<TLake> lakes = [] {
    std::vector<TLake> v{{7000, Trib2V(7000), kOutletLakeLevel}, {6300, 8100, 0}};
    TLake& l = v[1];
    double low = 1e9;
    for (int i = 0; i < 720; ++i) {
      const double a = 2 * kPi * i / 720;
      low = std::min(low, Hollows(l.U + kLakeRim * std::cos(a), l.V + kLakeRim * std::sin(a)));
    }
    l.Level = std::floor((low - 0.3) * 10) / 10;
    // No contour runs along a lake's water: its level is off the contours.
    const double off = std::fmod(l.Level, kSheetContourStep);
    if (off < 0.3 || off > kSheetContourStep - 0.3) l.Level -= 0.5;
    return v;
  }();
  return lakes;
}

// The outlet of the eastern lake along the second tributary's line (u of
// the places): where the hollow's rim leaves the water going west, the
// sill, and where the channel has come down below the valley's own floor
// and ends.
struct TOutlet {
  double Shore, Sill, End;
};
const TOutlet& Outlet() {
  static const TOutlet o = [] {
    const double level = Lakes()[0].Level;
    double u = Lakes()[0].U;
    while (Hollows(u, Trib2V(u)) < level) u -= 0.5;
    TOutlet r{u, u - kOutletFlat, 0};
    u = r.Sill;
    while (Hollows(u, Trib2V(u)) > level - kOutletFall * (r.Sill - u) - 0.5) u -= 0.5;
    r.End = u;
    return r;
  }();
  return o;
}

// The channel's floor on its line: level from inside the lake to the sill,
// falling below it down to its end; it rises steeply beyond both ends, so
// that the ground there stays as it was.
double OutletFloor(double u) {
  const TOutlet& o = Outlet();
  const double level = Lakes()[0].Level;
  if (u > o.Shore + kOutletInside) return level + 0.5 * (u - o.Shore - kOutletInside);
  if (u >= o.Sill) return level;
  const double f = level - kOutletFall * (o.Sill - u);
  return u >= o.End ? f : f + (0.5 + kOutletFall) * (o.End - u);
}

// The ground: the hollows with the outlet cut through the eastern lake's
// rim, so that the water leaves the lake falling all the way. On the
// second tributary's line the ground comes down to the channel's floor
// wherever it lies above it; the cut fades smoothly to either side.
double Ground(double u, double v) {
  const double line = Hollows(u, Trib2V(u)), dv = (v - Trib2V(u)) / kOutletHalfWidth;
  return Hollows(u, v) - std::max(0.0, line - OutletFloor(u)) * std::exp(-dv * dv);
}

// The lakes' shores, closed lines in the order of Lakes().
const std::vector<std::vector<TUV>>& LakeShores();

bool InsideRing(const std::vector<TUV>& R, double u, double v) {
  bool in = false;
  for (size_t i = 0, j = R.size() - 1; i < R.size(); j = i++)
    if ((R[i].V > v) != (R[j].V > v) && u < (R[j].U - R[i].U) * (v - R[i].V) / (R[j].V - R[i].V) + R[i].U) in = !in;
  return in;
}

// The ground with the lakes' water on it.
double Surface(double u, double v) {
  const double g = Ground(u, v);
  for (size_t k = 0; k < Lakes().size(); ++k)
    if (g < Lakes()[k].Level && InsideRing(LakeShores()[k], u, v)) return Lakes()[k].Level;
  return g;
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

// The lakes' shores: the level lines of the ground at their water level,
// the longest closed one round each hollow, every second vertex (the shore
// stays within a metre of the level line).
const std::vector<std::vector<TUV>>& LakeShores() {
  static const std::vector<TLine> shores = [] {
    std::vector<TLine> out;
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
        if (c.size() > shore.size() && std::hypot(c.front().U - c.back().U, c.front().V - c.back().V) < 1e-6)
          shore = c;
      TLine thin;
      for (size_t i = 0; i + 1 < shore.size(); i += 2) thin.push_back(shore[i]);
      if (!thin.empty()) thin.push_back(thin.front());
      out.push_back(thin);
    }
    return out;
  }();
  return shores;
}

double Length(const TLine& L) {
  double s = 0;
  for (size_t i = 1; i < L.size(); ++i) s += std::hypot(L[i].U - L[i - 1].U, L[i].V - L[i - 1].V);
  return s;
}

bool Along(const TLine& L, double S, TUV& P, TUV& Dir);

// Where segment A-B (A inside the frame, B outside) leaves the frame.
TUV FrameCrossing(const TUV& A, const TUV& B) {
  const std::vector<TUV>& f = FrameLocal();
  double best = 1;
  for (size_t i = 0; i < f.size(); ++i) {
    const TUV& p = f[i];
    const TUV& q = f[(i + 1) % f.size()];
    const double dx = B.U - A.U, dy = B.V - A.V, ex = q.U - p.U, ey = q.V - p.V;
    const double den = dx * ey - dy * ex;
    if (den == 0) continue;
    const double t = ((p.U - A.U) * ey - (p.V - A.V) * ex) / den, w = ((p.U - A.U) * dy - (p.V - A.V) * dx) / den;
    if (t >= 0 && t <= 1 && w >= 0 && w <= 1) best = std::min(best, t);
  }
  return TUV{A.U + (B.U - A.U) * best, A.V + (B.V - A.V) * best};
}

// The stretches of a line inside the frame; with OntoFrame a stretch that
// leaves the sheet ends on the frame line, as a water course is drawn.
std::vector<TLine> ClipToSheet(const TLine& L, bool OntoFrame = false) {
  std::vector<TLine> out;
  TLine run;
  for (size_t i = 0; i < L.size(); ++i) {
    const TUV& p = L[i];
    if (Inside(p.U, p.V)) {
      if (run.empty() && OntoFrame && i > 0) run.push_back(FrameCrossing(p, L[i - 1]));
      run.push_back(p);
      continue;
    }
    if (!run.empty() && OntoFrame) run.push_back(FrameCrossing(run.back(), p));
    if (run.size() >= 2) out.push_back(run);
    run.clear();
  }
  if (run.size() >= 2) out.push_back(run);
  return out;
}

// The line through the same places with a vertex every Step metres or a
// little less (equal steps, the ends kept); a closed line keeps at least
// six vertices.
TLine Resample(const TLine& L, double Step) {
  const double len = Length(L);
  const bool closed = L.size() > 2 && L.front().U == L.back().U && L.front().V == L.back().V;
  const int32_t n = std::max(closed ? 6 : 2, int32_t(std::ceil(len / Step)));
  TLine out{L.front()};
  TUV p, d;
  for (int32_t k = 1; k < n; ++k)
    if (Along(L, len * k / n, p, d)) out.push_back(p);
  out.push_back(L.back());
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

void Relief(TSheetBuilder& b, double umax, double vmax, double ContourStep) {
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
      for (const TLine& inside : ClipToSheet(whole)) {
        if (inside.size() < 3) continue;
        const TLine l = ContourStep > 0 ? Resample(inside, ContourStep) : inside;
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

// Where the line v = f(u) of a tributary, walked from U in direction Dir,
// reaches the main river, and its mouth: its last stretch turns downstream
// and meets the main river 40 m below that place, so that the tributary
// falls to the very end (its own valley floor rises a little where it
// meets the main valley's side at a right angle).
struct TConfluence {
  double TurnU;  // where the last stretch leaves the line v = f(u)
  TUV Mouth;     // on the main river
};
template <class F>
TConfluence Confluence(F f, double U, double Dir) {
  const double meet = MeetRiver(f, U, Dir);
  const double v = f(meet) + 40;
  return TConfluence{meet - 60 * Dir, TUV{RiverU(v), v}};
}

// The course of a tributary from U1 along v = f(u) and then to its mouth,
// a vertex every Step metres or a little less.
template <class F>
TLine Tributary(F f, double U1, const TConfluence& C, double Step) {
  TLine l = SampleU(f, U1, C.TurnU, Step);
  const TUV a = l.back();
  const int32_t n = std::max(1, int32_t(std::ceil(std::hypot(C.Mouth.U - a.U, C.Mouth.V - a.V) / Step)));
  for (int32_t i = 1; i <= n; ++i)
    l.push_back(TUV{a.U + (C.Mouth.U - a.U) * i / n, a.V + (C.Mouth.V - a.V) * i / n});
  return l;
}

// The eastern lake's shore where the second tributary leaves it: the
// westmost crossing of the shore with the line v = Trib2V(u).
TUV OutletOnShore(const TLine& Shore) {
  TUV best{1e300, 0};
  for (size_t i = 1; i < Shore.size(); ++i) {
    const TUV &p = Shore[i - 1], &q = Shore[i];
    const double fp = p.V - Trib2V(p.U), fq = q.V - Trib2V(q.U);
    if ((fp > 0) == (fq > 0) || fp == fq) continue;
    const double t = fp / (fp - fq);
    const TUV x{p.U + (q.U - p.U) * t, p.V + (q.V - p.V) * t};
    if (x.U < best.U) best = x;
  }
  return best;
}

void Hydrography(TSheetBuilder& b, double vmax, double RiverStep) {
  // The tributaries: the first from the western slopes, the second out of
  // the eastern lake; each ends on a vertex of the main river.
  const std::vector<TLine>& shores = LakeShores();
  const TUV outlet = OutletOnShore(shores[0]);
  const TConfluence c1 = Confluence(Trib1V, 300, 1), c2 = Confluence(Trib2V, outlet.U, -1);
  const TLine t1 = Tributary(Trib1V, 300, c1, RiverStep);
  const TLine t2 = [&] {
    TLine t = Tributary(Trib2V, outlet.U, c2, RiverStep);
    t.front() = outlet;
    return t;
  }();
  // The main river from the south edge to the north one, with a vertex at
  // each mouth, wider below the first tributary's.
  TLine main;
  const int32_t n = int32_t(std::ceil(vmax / RiverStep));
  for (int32_t i = 0; i <= n; ++i) {
    const double v = vmax * i / n;
    for (const TUV& m : {c2.Mouth, c1.Mouth})
      if (m.V < v && (main.empty() || main.back().V < m.V)) main.push_back(m);
    main.push_back(TUV{RiverU(v), v});
  }
  const auto split = std::find_if(main.begin(), main.end(), [&](const TUV& p) { return p.V == c1.Mouth.V; });
  const TLine upper(main.begin(), split + 1), lower(split, main.end());
  for (const TLine& l : ClipToSheet(upper, true)) b.Add(kSheetRiverCode2, 2, l);
  for (const TLine& l : ClipToSheet(lower, true)) b.Add(kSheetRiverCode3, 2, l);
  WaterMarks(b, main, 400);
  // Its name along a straight stretch.
  {
    const double v = 6200;
    b.Caption(kSheetRiverNameCode, TUV{RiverU(v) + 60, v}, TUV{1, 0.0}, "р. Быстрая");
  }
  for (const TLine* t : {&t1, &t2}) {
    for (const TLine& l : ClipToSheet(*t, true)) b.Add(kHydroRiverCode, 2, l);
    WaterMarks(b, *t, 400);
  }
  for (size_t k = 0; k < Lakes().size(); ++k) {
    const TLine& shore = shores[k];
    if (shore.size() < 4) continue;
    b.Add(kHydroLakeCode, 3, shore, Height("141", Lakes()[k].Level));
    b.Add(kHydroMarkCode, 1, {shore[shore.size() / 3]}, Height("12", Lakes()[k].Level));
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

bool MakeSampleSheet(const std::string& FileName, const TSheetDigitising& Digitising) {
  const std::vector<TUV>& frame = FrameLocal();
  double umax = 0, vmax = 0;
  for (const TUV& p : frame) umax = std::max(umax, p.U), vmax = std::max(vmax, p.V);
  TSheetBuilder b;
  TLine ring = frame;
  ring.push_back(ring.front());
  b.Add(kHydroFrameCode, 2, ring, std::string("180:") + kSheetNomenclature + "/");
  b.Add(kSheetTitleCode, 4, {TUV{umax / 2 - 600, vmax + 250}}, Text(kSheetNomenclature));
  Land(b, umax);
  Hydrography(b, vmax, Digitising.RiverStep > 0 ? Digitising.RiverStep : 50);
  Relief(b, umax, vmax, Digitising.ContourStep);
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
