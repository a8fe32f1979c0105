// baseline: proj
// targets: ls_kernel
// 10,000,000 points through Gauss-Krueger forward and inverse and through the
// SK-42 -> WGS-84 shift, side by side with PROJ's proj_trans_generic doing
// the same operations (tmerc on Krasovsky, zone 7; the rigorous geocentric
// chain through PZ-90). Ours must agree with PROJ as the tests hold it: the
// Gauss-Krueger projection both ways within a millimetre, the shift within
// 2 cm in plan and in height; a side past that is in its error state.
#include "bench/bench_check.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// Times six benchmarks in pairs, the kernel's conversion and then PROJ's, over one shared cloud of
// generated points. The cloud's b, l and h stay fixed as input, while x, y and z are scratch that
// the benchmarks overwrite, so none may rely on what an earlier one left there. Accuracy is
// measured apart from speed: a sampled comparison runs once, on first request, and the kernel-side
// benchmarks ask for it after their timed loops.
constexpr size_t kPoints = 10'000'000;
constexpr double kDeg = std::numbers::pi / 180;

struct Cloud {
  std::vector<double> b, l, h, x, y, z;
  Cloud() : b(kPoints), l(kPoints), h(kPoints), x(kPoints), y(kPoints), z(kPoints) {
    // The fixed seed gives the same points on every run, so timings and disagreements can be
    // compared between runs.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    auto next = [&s] {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      // Dropping 11 of the 64 bits leaves 53, which a double holds exactly; dividing by 2^53 gives
      // a value from 0 up to but not including 1.
      return static_cast<double>(s >> 11) / 9007199254740992.0;
    };
    for (size_t i = 0; i < kPoints; ++i) {
      b[i] = (40 + 30 * next()) * kDeg;
      // Longitudes of 36 to 42 degrees stay within 3 degrees of the 39 degree central meridian in
      // kGaussDef.
      l[i] = (36 + 6 * next()) * kDeg;
      h[i] = 1000 * next();
    }
  }
};

// Built on the first call and kept until exit: six arrays of 10,000,000 doubles, about 480 MB.
Cloud& Points() {
  static Cloud c;
  return c;
}

// The caller owns the result and releases it with proj_destroy.
PJ* MakeProj(const char* def) {
  PJ* p = proj_create(PJ_DEFAULT_CTX, def);
  if (!p) std::fprintf(stderr, "PROJ cannot create %s\n", def);
  return p;
}

// The false easting 7500000 is the zone number 7 in front of the usual 500 km. Eastings are
// compared without any adjustment, so the kernel's Y has to carry the same prefix.
const char* kGaussDef =
    "+proj=tmerc +ellps=krass +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +algo=poder_engsager";
// Rotations are in arc seconds and s in parts per million. The convention fixes the sign of the
// rotations: 0.66 seconds is about 20 m at the Earth's surface, so the opposite sign would far
// exceed the 20 mm tolerance.
const char* kShiftDef =
    "+proj=pipeline +step +proj=cart +ellps=krass "
    "+step +proj=helmert +x=25 +y=-141 +z=-80 +rx=0 +ry=-0.35 +rz=-0.66 +s=0 "
    "+convention=coordinate_frame "
    "+step +proj=helmert +x=-1.1 +y=-0.3 +z=-0.9 +rx=0 +ry=0 +rz=-0.2 +s=-0.12 "
    "+convention=coordinate_frame +step +inv +proj=cart +ellps=WGS84";

// Largest disagreement with PROJ over every 97th point of the benchmark's
// own cloud, reported beside the speed (millimetres), and how far it may go.
constexpr double kGaussTolMm = 1, kShiftTolMm = 20;
// Held in metres; the benchmarks multiply by 1000 to report and check millimetres.
struct Agreement {
  double fwd = 0, inv = 0, shiftPlan = 0, shiftHeight = 0;
};

const Agreement& Agree() {
  static const Agreement a = [] {
    Agreement r;
    Cloud& c = Points();
    PJ* gk = MakeProj(kGaussDef);
    PJ* sh = MakeProj(kShiftDef);
    TTransSK t;
    // A step of 97 samples 103,093 of the points.
    for (size_t i = 0; i < kPoints; i += 97) {
      // PROJ takes longitude first and, for these definitions, angles in radians. Its northing
      // matches the kernel's X and its easting the kernel's Y.
      PJ_COORD o = proj_trans(gk, PJ_FWD, proj_coord(c.l[i], c.b[i], 0, 0));
      double X, Y, B, L;
      TransBL_XY_Gauss(c.b[i], c.l[i], X, Y);
      r.fwd = std::fmax(r.fwd, std::hypot(X - o.enu.n, Y - o.enu.e));
      // The inverse starts from PROJ's plane coordinates, not the kernel's own, so an error shared
      // by the kernel's forward and inverse cannot cancel out.
      TransXY_BL_Gauss(o.enu.n, o.enu.e, B, L);
      // Radians become metres on a sphere of radius 6371000, with longitude shrunk by the cosine
      // of latitude: 1e-9 rad of latitude is about 6.4 mm, the same in longitude at 60 degrees
      // half that.
      r.inv = std::fmax(r.inv, std::hypot(B - c.b[i], (L - c.l[i]) * std::cos(B)) * 6371000);
      PJ_COORD s = proj_trans(sh, PJ_FWD, proj_coord(c.l[i], c.b[i], c.h[i], 0));
      TBLH q;
      t.TransBLHSK42_WGS84(TBLH{c.b[i], c.l[i], c.h[i]}, q);
      r.shiftPlan = std::fmax(
          r.shiftPlan, std::hypot(q.B - s.lpz.phi, (q.L - s.lpz.lam) * std::cos(q.B)) * 6371000);
      r.shiftHeight = std::fmax(r.shiftHeight, std::fabs(q.H - s.lpz.z));
    }
    proj_destroy(gk);
    proj_destroy(sh);
    return r;
  }();
  return a;
}

void BM_GaussForward_Landscribe(benchmark::State& st) {
  Cloud& c = Points();
  for (auto _ : st) {
    for (size_t i = 0; i < kPoints; ++i) TransBL_XY_Gauss(c.b[i], c.l[i], c.x[i], c.y[i]);
    benchmark::DoNotOptimize(c.x.data());
  }
  st.SetItemsProcessed(st.iterations() * kPoints);
  st.counters["vsPROJ_mm"] = Agree().fwd * 1000;
  benchcheck::Near(st, "millimetres from PROJ at most", Agree().fwd * 1000, 0, kGaussTolMm);
}

void BM_GaussForward_PROJ(benchmark::State& st) {
  Cloud& c = Points();
  PJ* p = MakeProj(kGaussDef);
  for (auto _ : st) {
    st.PauseTiming();
    // proj_trans_generic overwrites its input, so the angles are copied back before each pass, off
    // the clock; otherwise the second pass would read eastings as longitudes.
    c.x = c.l;
    c.y = c.b;
    st.ResumeTiming();
    proj_trans_generic(p, PJ_FWD, c.x.data(), sizeof(double), kPoints, c.y.data(),
                       sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(c.x.data());
  }
  st.SetItemsProcessed(st.iterations() * kPoints);
  proj_destroy(p);
}

void BM_GaussInverse_Landscribe(benchmark::State& st) {
  Cloud& c = Points();
  for (size_t i = 0; i < kPoints; ++i) TransBL_XY_Gauss(c.b[i], c.l[i], c.x[i], c.y[i]);
  // Separate output arrays leave the plane coordinates intact, so passes repeat on the same input
  // without a copy.
  std::vector<double> B(kPoints), L(kPoints);
  for (auto _ : st) {
    for (size_t i = 0; i < kPoints; ++i) TransXY_BL_Gauss(c.x[i], c.y[i], B[i], L[i]);
    benchmark::DoNotOptimize(B.data());
  }
  st.SetItemsProcessed(st.iterations() * kPoints);
  st.counters["vsPROJ_mm"] = Agree().inv * 1000;
  benchcheck::Near(st, "millimetres from PROJ at most", Agree().inv * 1000, 0, kGaussTolMm);
}

void BM_GaussInverse_PROJ(benchmark::State& st) {
  Cloud& c = Points();
  PJ* p = MakeProj(kGaussDef);
  std::vector<double> e(kPoints), n(kPoints);
  // Same plane coordinates as the kernel's inverse gets, but kept aside in e and n because the
  // PROJ call destroys its working copy.
  for (size_t i = 0; i < kPoints; ++i) TransBL_XY_Gauss(c.b[i], c.l[i], n[i], e[i]);
  for (auto _ : st) {
    st.PauseTiming();
    c.x = e;
    c.y = n;
    st.ResumeTiming();
    proj_trans_generic(p, PJ_INV, c.x.data(), sizeof(double), kPoints, c.y.data(),
                       sizeof(double), kPoints, nullptr, 0, 0, nullptr, 0, 0);
    benchmark::DoNotOptimize(c.x.data());
  }
  st.SetItemsProcessed(st.iterations() * kPoints);
  proj_destroy(p);
}

void BM_ShiftSK42toWGS84_Landscribe(benchmark::State& st) {
  Cloud& c = Points();
  TTransSK t;
  for (auto _ : st) {
    for (size_t i = 0; i < kPoints; ++i) {
      TBLH r;
      t.TransBLHSK42_WGS84(TBLH{c.b[i], c.l[i], c.h[i]}, r);
      c.x[i] = r.B;
      c.y[i] = r.L;
      c.z[i] = r.H;
    }
    benchmark::DoNotOptimize(c.x.data());
  }
  st.SetItemsProcessed(st.iterations() * kPoints);
  st.counters["vsPROJ_plan_mm"] = Agree().shiftPlan * 1000;
  st.counters["vsPROJ_height_mm"] = Agree().shiftHeight * 1000;
  // Height is checked only once the plan check has passed.
  if (benchcheck::Near(st, "millimetres from PROJ in plan at most", Agree().shiftPlan * 1000, 0, kShiftTolMm))
    benchcheck::Near(st, "millimetres from PROJ in height at most", Agree().shiftHeight * 1000, 0, kShiftTolMm);
}

void BM_ShiftSK42toWGS84_PROJ(benchmark::State& st) {
  Cloud& c = Points();
  PJ* p = MakeProj(kShiftDef);
  for (auto _ : st) {
    st.PauseTiming();
    c.x = c.l;
    c.y = c.b;
    // The pipeline rewrites heights too, so all three arrays are restored.
    c.z = c.h;
    st.ResumeTiming();
    proj_trans_generic(p, PJ_FWD, c.x.data(), sizeof(double), kPoints, c.y.data(),
                       sizeof(double), kPoints, c.z.data(), sizeof(double), kPoints, nullptr, 0,
                       0);
    benchmark::DoNotOptimize(c.x.data());
  }
  st.SetItemsProcessed(st.iterations() * kPoints);
  proj_destroy(p);
}

}  // namespace

// Iterations is fixed at 3, so both sides of a pair do the same work, 30,000,000 points.
BENCHMARK(BM_GaussForward_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GaussForward_PROJ)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GaussInverse_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GaussInverse_PROJ)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShiftSK42toWGS84_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShiftSK42toWGS84_PROJ)->Unit(benchmark::kMillisecond)->Iterations(3);

LS_BENCHMARK_MAIN();
