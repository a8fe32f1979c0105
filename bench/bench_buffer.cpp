// baseline: geos
// Buffer zones at the sizes of real work, side by side with GEOS buffer
// (round joins of 9 segments a quarter circle, like our 10-degree arcs; flat
// caps, as our side lines have no caps): one meandering line of 100,000
// vertices, and 10,000 short lines of 10 vertices each. Each side runs once
// untimed first, so that both are timed with their working memory already
// mapped (the first touch of fresh pages is costly on virtual machines and
// would otherwise fall on the one timed pass of the slower side only). Each
// case runs for at least 3 s: a few passes alone swing by a tenth on a
// virtual machine.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "landscribe/kernel/BufferZone.h"
#include "landscribe/kernel/PolyMetric.h"

namespace {

constexpr double kEps = 3.0;

std::vector<TPointDouble> Meander(int n, double x0, double y0, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jit(-0.8, 0.8);
  std::vector<TPointDouble> p;
  p.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double t = i * 2.0;
    p.push_back(TPointDouble{x0 + t + jit(rng), y0 + 40 * std::sin(t * 0.01) + 10 * std::sin(t * 0.13) + jit(rng)});
  }
  return p;
}

std::vector<std::vector<TPointDouble>> Lines(int count, int n) {
  std::vector<std::vector<TPointDouble>> out;
  for (int k = 0; k < count; ++k) out.push_back(Meander(n, (k % 100) * 40.0, (k / 100) * 40.0, k + 1));
  return out;
}

// A digest of every coordinate bit and part count of both side lines: speed
// work on the buffer must leave it unchanged.
uint64_t Digest(uint64_t h, TPolyMetric& m) {
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
  };
  mix(uint64_t(m.CountPoly()));
  for (int s = 1; s <= m.CountPoly(); ++s) mix(uint64_t(m.GetArrCountVal(s)));
  const TPointDouble* p = m.GetPointerToPoints();
  for (int i = 0; i < m.CountPoints(); ++i) {
    uint64_t x, y;
    std::memcpy(&x, &p[i].X, 8);
    std::memcpy(&y, &p[i].Y, 8);
    mix(x);
    mix(y);
  }
  return h;
}

void BM_BufZone(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const auto lines = Lines(count, n);
  std::vector<TPolyMetric> src(lines.size());
  for (size_t k = 0; k < lines.size(); ++k) src[k].AddSubObj(lines[k].data(), int(lines[k].size()));
  TBufZone buf;
  for (const TPolyMetric& m : src) {
    buf.SetIsxMetric(m);
    buf.BufferZone(kEps, 0, 0, nullptr);
  }
  int64_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (const TPolyMetric& m : src) {
      buf.SetIsxMetric(m);
      buf.BufferZone(kEps, 0, 0, nullptr);
      points += buf.GetMetricL().CountPoints() + buf.GetMetricR().CountPoints();
    }
  }
  state.counters["out_points"] = double(points);
  uint64_t digest = 0;
  for (const TPolyMetric& m : src) {
    buf.SetIsxMetric(m);
    buf.BufferZone(kEps, 0, 0, nullptr);
    digest = Digest(Digest(digest, buf.GetMetricL()), buf.GetMetricR());
  }
  // Shown as a number of 24 bits, which a counter holds exactly.
  state.counters["digest"] = double(digest >> 40);
}

void BM_GeosBuffer(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const auto lines = Lines(count, n);
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geoms;
  for (const auto& l : lines) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, l.size(), 2);
    for (size_t i = 0; i < l.size(); ++i) GEOSCoordSeq_setXY_r(ctx, s, i, l[i].X, l[i].Y);
    geoms.push_back(GEOSGeom_createLineString_r(ctx, s));
  }
  for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(ctx, GEOSBufferWithStyle_r(ctx, g, kEps, 9, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND, 5.0));
  int64_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (GEOSGeometry* g : geoms) {
      GEOSGeometry* b = GEOSBufferWithStyle_r(ctx, g, kEps, 9, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND, 5.0);
      points += GEOSGetNumCoordinates_r(ctx, b);
      GEOSGeom_destroy_r(ctx, b);
    }
  }
  state.counters["out_points"] = double(points);
  for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(ctx, g);
  GEOS_finish_r(ctx);
}

}  // namespace

BENCHMARK(BM_BufZone)->Args({1, 100000})->Args({10000, 10})->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_GeosBuffer)->Args({1, 100000})->Args({10000, 10})->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
