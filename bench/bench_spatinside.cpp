// baseline: geos
// 10,000,000 point tests against one prepared polygon of 100,000 vertices:
// TSpatInside against GEOS prepared geometry "contains". All sides must find
// the same points inside: one that does not is in its error state.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInside.h"

namespace {

constexpr int kVertices = 100000;
// LS_BENCH_TESTS=n runs n tests instead of 10,000,000 (quick looks).
const int64_t gTests = [] {
  const char* e = std::getenv("LS_BENCH_TESTS");
  return e ? std::atoll(e) : int64_t(10000000);
}();

// A closed contour of 100,000 vertices like a stretch of coast: a wavy
// radius of 6.5 to 10 km with a metre of noise on every vertex.
const std::vector<TPointDouble>& Contour() {
  static const std::vector<TPointDouble> pts = [] {
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<TPointDouble> p;
    for (int i = 0; i < kVertices - 1; ++i) {
      const double a = 2 * M_PI * i / (kVertices - 1);
      const double r = 8500 + 1000 * std::sin(5 * a) + 500 * std::sin(23 * a) + noise(rng);
      p.push_back({r * std::cos(a), r * std::sin(a)});
    }
    p.push_back(p.front());
    return p;
  }();
  return pts;
}

// The same test points for both: uniform over the polygon's box.
struct PointGen {
  uint64_t s = 88172645463325252ull;
  double Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return double(s >> 11) / double(1ull << 53) * 20000 - 10000;
  }
};

void BM_TSpatInside(benchmark::State& state) {
  const auto& c = Contour();
  TPolyMetric m;
  const int32_t n = int32_t(c.size());
  TSpatInside s;
  if (!m.SetMetric(c.data(), &n, 1) || !s.LoadPolygon(1, int32_t(state.range(0)), m)) {
    state.SkipWithError("the polygon was refused");
    return;
  }
  int64_t inside = 0;
  for (auto _ : state) {
    PointGen g;
    inside = 0;
    for (int64_t i = 0; i < gTests; ++i) {
      const double x = g.Next(), y = g.Next();
      inside += s.Inside(x, y) == 1;
    }
    benchmark::DoNotOptimize(inside);
  }
  state.counters["inside"] = double(inside);
  benchcheck::Agree(state, "points inside", double(inside));
  state.counters["ns_per_test"] = benchmark::Counter(double(gTests) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                     benchmark::Counter::kIs1000);
}
BENCHMARK(BM_TSpatInside)->Arg(20)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

void Quiet(const char*, ...) {}

void BM_GEOSPreparedContains(benchmark::State& state) {
  const auto& c = Contour();
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(h, Quiet);
  GEOSContext_setErrorHandler_r(h, Quiet);
  GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(c.size()), 2);
  for (size_t i = 0; i < c.size(); ++i) GEOSCoordSeq_setXY_r(h, cs, unsigned(i), c[i].X, c[i].Y);
  GEOSGeometry* ring = GEOSGeom_createLinearRing_r(h, cs);
  GEOSGeometry* poly = GEOSGeom_createPolygon_r(h, ring, nullptr, 0);
  const GEOSPreparedGeometry* prep = GEOSPrepare_r(h, poly);
  int64_t inside = 0;
  for (auto _ : state) {
    PointGen g;
    inside = 0;
    for (int64_t i = 0; i < gTests; ++i) {
      const double x = g.Next(), y = g.Next();
      GEOSGeometry* pt = GEOSGeom_createPointFromXY_r(h, x, y);
      inside += GEOSPreparedContains_r(h, prep, pt) == 1;
      GEOSGeom_destroy_r(h, pt);
    }
    benchmark::DoNotOptimize(inside);
  }
  state.counters["inside"] = double(inside);
  benchcheck::Agree(state, "points inside", double(inside));
  state.counters["ns_per_test"] = benchmark::Counter(double(gTests) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                     benchmark::Counter::kIs1000);
  GEOSPreparedGeom_destroy_r(h, prep);
  GEOSGeom_destroy_r(h, poly);
  GEOS_finish_r(h);
}
BENCHMARK(BM_GEOSPreparedContains)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

LS_BENCHMARK_MAIN();
