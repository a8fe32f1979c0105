// The buffer's nearness test alone, on the points it is asked about in real
// work: the offset lines of the buffer benchmark's sources (one meandering
// line of 100,000 vertices; 10,000 lines of 10 vertices). Each pass builds
// the test for every source and asks it about every point of both offset
// lines (one object, built again for each source); `near` counts the points
// found near, which must not change from pass to pass (a pass that finds
// others puts the benchmark in its error state).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/BufferNear.h"
#include "landscribe/kernel/BufferZone.h"
#include "landscribe/kernel/PolyMetric.h"

namespace {

using benchcheck::Must;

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

struct Case {
  TPolyMetric src;
  std::vector<TPointDouble> pts;
};

std::vector<Case> MakeCases(int count, int n) {
  std::vector<Case> out(static_cast<size_t>(count));
  TBufZone buf;
  for (int k = 0; k < count; ++k) {
    const auto line = Meander(n, (k % 100) * 40.0, (k / 100) * 40.0, k + 1);
    Case& c = out[size_t(k)];
    Must(c.src.AddSubObj(line.data(), int(line.size())) && c.src.DelDbl(0) && c.src.DelDbl(kEps / 10),
         "building a source line");
    Must(buf.SetIsxMetric(c.src) && buf.BuildOffsetLines(kEps, 10), "the offset lines of a source line");
    for (TPolyMetric* m : {&buf.GetMetricL(), &buf.GetMetricR()}) {
      const TPointDouble* p = m->GetPointerToPoints();
      c.pts.insert(c.pts.end(), p, p + m->CountPoints());
    }
  }
  return out;
}

void BM_SourceNear(benchmark::State& state) {
  auto cases = MakeCases(int(state.range(0)), int(state.range(1)));
  int64_t near = 0, asked = 0;
  TSourceNear test;  // kept from source to source, as the buffer keeps it
  int64_t first = -1;
  for (auto _ : state) {
    near = 0, asked = 0;
    for (Case& c : cases) {
      test.Reset(c.src, kEps);
      for (const TPointDouble& q : c.pts) near += test.Test(q);
      asked += int64_t(c.pts.size());
    }
    if (first < 0) first = near;
    if (!benchcheck::Same(state, "points found near against the first pass's", near, first)) return;
  }
  state.counters["near"] = double(near);
  state.counters["asked"] = double(asked);
}

}  // namespace

BENCHMARK(BM_SourceNear)->Args({1, 100000})->Args({10000, 10})->Unit(benchmark::kMillisecond);
LS_BENCHMARK_MAIN();
