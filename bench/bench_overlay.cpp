// baseline: geos
// Intersection, difference and union of areas with holes against GEOS in the
// same run: two areas of 10,000 outer vertices with 100 holes each, and
// 1,000 pairs of small areas. The large pair's result must have GEOS's area:
// the side run second is in its error state where it has not.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/GeomUnit.h"

namespace {

using Rings = std::vector<std::vector<TPointDouble>>;

// A wavy star of N vertices around (cx, cy) with 100 square holes of 12
// vertices on a 10 x 10 grid inside.
Rings BigArea(double cx, double cy, double rot, int N) {
  Rings rs;
  std::vector<TPointDouble> outer;
  for (int i = 0; i < N; ++i) {
    // The radius depends on t alone, so rot does not turn the outline. It only shifts where the
    // same curve is sampled, and with it the start vertex. With N = 10,000 a rot of 0.3 is about
    // 477.5 steps, so the two areas do not share sample angles.
    const double t = rot + 2 * M_PI * i / N;
    const double r = 1000 * (1 + 0.08 * std::sin(37 * t) + 0.03 * std::sin(211 * t));
    outer.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  rs.push_back(outer);
  // The holes must stay inside the outline and apart from each other. The outline's radius never
  // falls below 1000 * (1 - 0.11) = 890. With rot 0 the corner hole centred at (-600, -600)
  // reaches 848.5 + 40 = 888.5. Centres are 120 apart and holes 80 wide, which leaves a gap of 40,
  // so a larger hole or a wider grid soon breaks this.
  for (int gx = 0; gx < 10; ++gx)
    for (int gy = 0; gy < 10; ++gy) {
      const double x0 = cx - 600 + gx * 120 + 20 * std::sin(rot + gy), y0 = cy - 600 + gy * 120;
      std::vector<TPointDouble> h;
      for (int k = 0; k < 12; ++k) {
        // The minus sign runs the holes against the direction of the outer ring.
        const double a = -2 * M_PI * k / 12;
        h.push_back({x0 + 40 * std::cos(a), y0 + 40 * std::sin(a)});
      }
      rs.push_back(h);
    }
  return rs;
}

// Pairs of small stars. The fixed seed gives both small-pair benchmarks the same shapes, although
// each holds its own static copy.
struct Small {
  std::vector<Rings> a, b;
  Small() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 1000), off(-15, 15), rad(5, 20), jit(0.6, 1.0);
    auto star = [&](double cx, double cy) {
      // Gives 6 to 20 vertices.
      const int n = 6 + static_cast<int>(rng() % 15);
      const double r = rad(rng);
      std::vector<TPointDouble> p;
      for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        // X and Y draw separate factors, so a vertex does not stay on its ray from the centre.
        p.push_back({cx + r * jit(rng) * std::cos(t), cy + r * jit(rng) * std::sin(t)});
      }
      return Rings{p};
    };
    for (int i = 0; i < 1000; ++i) {
      const double cx = pos(rng), cy = pos(rng);
      a.push_back(star(cx, cy));
      // The second star is moved by up to 15 along each axis. Radii run from 5 to 20, so some
      // pairs can overlap and others lie apart: a shift of (15, 15) is 21.2 long, more than two
      // radii of 5 together.
      b.push_back(star(cx + off(rng), cy + off(rng)));
    }
  }
};

// Replaces whatever m held. It stops at the first ring refused, which leaves the earlier rings in
// m, so m is usable only after true.
bool ToMetric(const Rings& rs, TPolyMetric& m) {
  m.ClearAll();
  for (const auto& r : rs)
    if (!m.AddSubObj(r.data(), static_cast<int>(r.size()))) return false;
  return true;
}

// One GEOS context, made at the first call and shared by every GEOS call here.
GEOSContextHandle_t Ctx() {
  static GEOSContextHandle_t h = GEOS_init_r();
  return h;
}

// Takes the first ring as the outer one and the rest as holes, so rs must not be empty. Each ring
// takes over its coordinate sequence and the polygon takes over the rings. The caller destroys
// only the polygon.
GEOSGeometry* ToGeos(const Rings& rs) {
  GEOSContextHandle_t h = Ctx();
  std::vector<GEOSGeometry*> rings;
  for (const auto& r : rs) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, static_cast<unsigned>(r.size() + 1), 2);
    // GEOS wants closed rings, while Rings leaves out the repeated vertex. A hole of 12 vertices
    // gives 13 coordinates, the last from index 12 % 12 = 0. An empty ring would divide by zero.
    for (size_t i = 0; i <= r.size(); ++i) {
      const TPointDouble p = r[i % r.size()];
      GEOSCoordSeq_setXY_r(h, s, static_cast<unsigned>(i), p.X, p.Y);
    }
    rings.push_back(GEOSGeom_createLinearRing_r(h, s));
  }
  return GEOSGeom_createPolygon_r(h, rings[0], rings.data() + 1, static_cast<unsigned>(rings.size() - 1));
}

// The count of result areas, or -1 when a step was refused.
int RunOp(TCrossPolyPolygonM& cp, int op, const TPolyMetric& a, const TPolyMetric& b) {
  // Both operands are set again on each call, so this cost is part of the timed work.
  if (!cp.SetIsxMetric(a) || !cp.SetProMetric(b)) return -1;
  int code = 0;
  bool ok;
  if (op == 0) ok = cp.InsidePolyPolygon(code);
  else if (op == 1) ok = cp.OutsidePolyPolygon(code);
  else ok = cp.UnionPolyPolygon(code);
  // Zero is a valid, empty result, so callers test for n < 0.
  return ok ? cp.Results().Count() : -1;
}

// Uses the same op numbers as RunOp and kOps. The caller owns the returned geometry.
GEOSGeometry* GeosOp(int op, const GEOSGeometry* a, const GEOSGeometry* b) {
  if (op == 0) return GEOSIntersection_r(Ctx(), a, b);
  if (op == 1) return GEOSDifference_r(Ctx(), a, b);
  return GEOSUnion_r(Ctx(), a, b);
}

const char* kOps[] = {"intersection", "difference", "union"};
// How far apart our result's area and GEOS's may be, a share of it: the
// rounding of two ways of summing the same outline.
constexpr double kAreaTol = 1e-9;

void BM_Big_Ours(benchmark::State& st) {
  const int op = static_cast<int>(st.range(0));
  TPolyMetric a, b;
  if (!ToMetric(BigArea(0, 0, 0, 10000), a) || !ToMetric(BigArea(300, 200, 0.3, 10000), b)) {
    st.SkipWithError("building the areas failed");
    return;
  }
  // One object serves all the passes, and its last results are still there for the area sum after
  // the loop.
  TCrossPolyPolygonM cp;
  for (auto _ : st) {
    const int n = RunOp(cp, op, a, b);
    if (n < 0) {
      st.SkipWithError("the operation was refused");
      return;
    }
    benchmark::DoNotOptimize(n);
  }
  // The result's area, to be read beside GEOS's.
  double area = 0;
  for (int i = 1; i <= cp.Results().Count(); ++i) {
    TAttrMetric* m = cp.Results().GetVal(i);
    // Ring areas are signed, so holes reduce the sum, and the subtraction turns the total positive
    // like GEOS's. Results and their rings both count from 1.
    for (int k = 1; k <= m->CountPoly(); ++k) area -= CalcAreaAttrPoints(m->GetPointerToSubObj(k), m->GetArrCountVal(k));
  }
  st.counters["area"] = area;
  st.SetLabel(kOps[op]);
  benchcheck::Agree(st, std::string("the area of the ") + kOps[op], area, kAreaTol * std::fabs(area));
}

void BM_Big_Geos(benchmark::State& st) {
  const int op = static_cast<int>(st.range(0));
  // The arguments must match those in BM_Big_Ours, or the compared areas would belong to different
  // shapes.
  GEOSGeometry* a = ToGeos(BigArea(0, 0, 0, 10000));
  GEOSGeometry* b = ToGeos(BigArea(300, 200, 0.3, 10000));
  for (auto _ : st) {
    GEOSGeometry* r = GeosOp(op, a, b);
    benchmark::DoNotOptimize(r);
    GEOSGeom_destroy_r(Ctx(), r);
  }
  // The loop destroyed its results, so the operation runs once more, untimed, to get the area.
  GEOSGeometry* r = GeosOp(op, a, b);
  double area = 0;
  GEOSArea_r(Ctx(), r, &area);
  GEOSGeom_destroy_r(Ctx(), r);
  st.counters["area"] = area;
  GEOSGeom_destroy_r(Ctx(), a);
  GEOSGeom_destroy_r(Ctx(), b);
  st.SetLabel(kOps[op]);
  benchcheck::Agree(st, std::string("the area of the ") + kOps[op], area, kAreaTol * std::fabs(area));
}

void BM_SmallPairs_Ours(benchmark::State& st) {
  const int op = static_cast<int>(st.range(0));
  static const Small s;
  std::vector<TPolyMetric> a(1000), b(1000);
  for (int i = 0; i < 1000; ++i)
    if (!ToMetric(s.a[static_cast<size_t>(i)], a[static_cast<size_t>(i)]) ||
        !ToMetric(s.b[static_cast<size_t>(i)], b[static_cast<size_t>(i)])) {
      st.SkipWithError("building the areas failed");
      return;
    }
  TCrossPolyPolygonM cp;
  for (auto _ : st) {
    bool refused = false;
    for (int i = 0; i < 1000; ++i) {
      const int n = RunOp(cp, op, a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
      // A refusal is noted and reported after the whole batch.
      refused |= n < 0;
      benchmark::DoNotOptimize(n);
    }
    if (refused) {
      st.SkipWithError("the operation was refused");
      return;
    }
  }
  st.SetLabel(kOps[op]);
}

void BM_SmallPairs_Geos(benchmark::State& st) {
  const int op = static_cast<int>(st.range(0));
  static const Small s;
  std::vector<GEOSGeometry*> a, b;
  for (int i = 0; i < 1000; ++i) {
    a.push_back(ToGeos(s.a[static_cast<size_t>(i)]));
    b.push_back(ToGeos(s.b[static_cast<size_t>(i)]));
  }
  // One pass covers all 1,000 pairs, so the reported time is for the batch, including destroying
  // the results.
  for (auto _ : st)
    for (int i = 0; i < 1000; ++i) {
      GEOSGeometry* r = GeosOp(op, a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
      benchmark::DoNotOptimize(r);
      GEOSGeom_destroy_r(Ctx(), r);
    }
  for (auto* g : a) GEOSGeom_destroy_r(Ctx(), g);
  for (auto* g : b) GEOSGeom_destroy_r(Ctx(), g);
  st.SetLabel(kOps[op]);
}

// The crossing step alone on the large pair: CrossQuick (the finder's
// exact meeting search and the insertion into both polygons) beside the
// finder's crossing search of the same two polygons as groups 1 and 2
// (FlagInt 2) with its sorting for insertion.
void BM_Big_Crossings(benchmark::State& st) {
  TPolyMetric a, b;
  if (!ToMetric(BigArea(0, 0, 0, 10000), a) || !ToMetric(BigArea(300, 200, 0.3, 10000), b) || !a.LockMetric() ||
      !b.LockMetric()) {
    st.SkipWithError("building the areas failed");
    return;
  }
  if (st.range(0) == 0) {
    TCrossPolyPolygonM cp;
    int n = 0;
    for (auto _ : st) {
      // CrossQuick inserts the crossings into both polygons, so each pass sets them afresh.
      if (!cp.SetIsxMetric(a) || !cp.SetProMetric(b) || !cp.CrossQuick(n)) {
        st.SkipWithError("the crossing search was refused");
        return;
      }
    }
    st.SetLabel("CrossQuick");
  } else {
    TIntersect in;
    int n = 0;
    for (auto _ : st) {
      // Drops the lines of the previous pass before the same two groups are added again.
      in.Clear();
      if (!in.AddLine(a.GetPointerToPoints(), a.GetPointerToArrCount(), a.CountPoly(), 0, 1, 1) ||
          !in.AddLine(b.GetPointerToPoints(), b.GetPointerToArrCount(), b.CountPoly(), 0, 2, 2) ||
          !in.VerifyCrossMod(2, true, nullptr)) {
        st.SkipWithError("the crossing search was refused");
        return;
      }
      n = in.GetSpisCross().Count();
      if (!in.SortCrossForInsert(1, 1) || !in.SortCrossForInsert(2, 2)) {
        st.SkipWithError("sorting the crossings was refused");
        return;
      }
    }
    st.counters["crossings"] = n;
    st.SetLabel("TIntersect");
  }
}

BENCHMARK(BM_Big_Crossings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// DenseRange includes both ends, so 0 to 2 covers the three entries of kOps.
BENCHMARK(BM_Big_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Big_Geos)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallPairs_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallPairs_Geos)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

LS_BENCHMARK_MAIN();
