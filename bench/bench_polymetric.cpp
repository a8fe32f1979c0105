// Object geometry at the sizes of real work: one area of N points with 1,000
// holes, built point by point, normalised (every part closed and turned the
// other way) and measured. Reports the memory a point costs and the time per
// point, which stays flat from 10^5 to 10^6 points when normalising is linear.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"

namespace {

constexpr int kHoles = 1000;

// Heap bytes in use (small blocks and mapped ones).
size_t HeapInUse() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

// N points in 1 + kHoles open parts: the outer circle counter-clockwise and
// the holes clockwise on the map, i.e. every part wrongly oriented. False
// when a point or part was refused.
bool Build(TPolyMetric& m, int n) {
  m.Clear();
  const int parts = kHoles + 1;
  const int per = n / parts;
  const double cx = 6000000, cy = 7500000, R = 100000;
  if (!m.AddEmptySubObj()) return false;
  const int outerN = n - per * kHoles;
  for (int i = 0; i < outerN; ++i) {
    const double t = -2 * M_PI * i / outerN;
    if (!m.AddPointToLastSubObj({cx + R * std::cos(t), cy + R * std::sin(t)})) return false;
  }
  const int grid = 32;
  const double cell = 1.2 * R / grid;
  for (int h = 0; h < kHoles; ++h) {
    if (!m.AddEmptySubObj()) return false;
    const double hx = cx - 0.6 * R + cell * (h % grid + 0.5);
    const double hy = cy - 0.6 * R + cell * (h / grid + 0.5);
    for (int i = 0; i < per; ++i) {
      const double t = 2 * M_PI * i / per;
      if (!m.AddPointToLastSubObj({hx + 0.3 * cell * std::cos(t), hy + 0.3 * cell * std::sin(t)})) return false;
    }
  }
  return true;
}

void BM_Build(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  double bytesPerPoint = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const size_t before = HeapInUse();
    auto* m = new TPolyMetric;
    state.ResumeTiming();
    const bool built = Build(*m, n);
    state.PauseTiming();
    if (!built) {
      delete m;
      state.SkipWithError("building the area failed");
      break;
    }
    bytesPerPoint = double(HeapInUse() - before) / m->CountPoints();
    delete m;
    state.ResumeTiming();
  }
  state.counters["bytes_per_point"] = bytesPerPoint;
  state.counters["time_per_point"] =
      benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}

void BM_Normalize(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TPolyMetric src;
  TPolyMetric m;
  if (!Build(src, n) || !m.CopyFrom(src)) {
    state.SkipWithError("building the area failed");
    return;
  }
  size_t heapAfter = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool copied = m.CopyFrom(src);
    state.ResumeTiming();
    if (!copied) {
      state.SkipWithError("copying the area failed");
      return;
    }
    m.NormalizeMetric();
    benchmark::DoNotOptimize(m.GetPointerToPoints());
  }
  const size_t before = HeapInUse();
  {
    TPolyMetric probe;
    if (!probe.CopyFrom(src)) {
      state.SkipWithError("copying the area failed");
      return;
    }
    probe.NormalizeMetric();
    heapAfter = HeapInUse() - before;
    if (probe.CountPoly() != kHoles + 1 || !probe.IsLockedAll()) state.SkipWithError("normalising went wrong");
    state.counters["bytes_per_point"] = double(heapAfter) / probe.CountPoints();
  }
  state.counters["time_per_point"] =
      benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}

// For comparison: the same normalisation done part by part with the
// single-part operations, each of which moves every point behind its part.
void BM_NormalizePartByPart(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TPolyMetric src;
  if (!Build(src, n)) {
    state.SkipWithError("building the area failed");
    return;
  }
  TPolyMetric m;
  for (auto _ : state) {
    state.PauseTiming();
    const bool copied = m.CopyFrom(src);
    state.ResumeTiming();
    if (!copied) {
      state.SkipWithError("copying the area failed");
      return;
    }
    bool ok = true;
    for (int k = m.CountPoly(); k >= 1 && ok; --k) {
      // A part of fewer than 3 points cannot be closed; it goes below.
      const bool locked = m.LockSubMetric(k);
      if (m.GetArrCountVal(k) < 4) {
        ok = m.DelSubObj(k);
        continue;
      }
      ok = locked;
      const double a = CalcAreaPoints(m.GetPointerToSubObj(k), m.GetArrCountVal(k));
      if (ok && ((k == 1 && a > 0) || (k > 1 && a < 0))) ok = m.ReversMetricSubObj(k);
    }
    if (!ok) {
      state.SkipWithError("a part was refused");
      return;
    }
    benchmark::DoNotOptimize(m.GetPointerToPoints());
  }
  state.counters["time_per_point"] =
      benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Measure(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TPolyMetric m;
  if (!Build(m, n)) {
    state.SkipWithError("building the area failed");
    return;
  }
  m.NormalizeMetric();
  double sink = 0;
  for (auto _ : state) {
    TGabarit g{};
    double area = 0;
    double len = 0;
    double d = 0;
    if (!m.CalcGabarit(g)) {
      state.SkipWithError("the extent was refused");
      return;
    }
    for (int k = 1; k <= m.CountPoly(); ++k) area += CalcAreaPoints(m.GetPointerToSubObj(k), m.GetArrCountVal(k));
    if (!m.CalcDist(1, m.GetArrCountVal(1), len) || !m.CalcMinDistFromPointToContour({g.Xmin + 1, g.Ymin + 1}, d)) {
      state.SkipWithError("a measurement was refused");
      return;
    }
    sink += g.Xmax + area + len + d;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["time_per_point"] =
      benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_Build)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Normalize)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_NormalizePartByPart)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Measure)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

LS_BENCHMARK_MAIN();
