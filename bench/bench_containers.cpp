// targets: ls_kernel
// Appending 10,000,000 points to TDoubleDoubleCont and sorting them by X,
// side by side with std::vector and std::sort. The sorts alone check what
// they leave: every point, in order of X, the X in the same order on both
// sides; a side that differs is in its error state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/ContanierUnit.h"

namespace {

constexpr int kPoints = 10000000;

const std::vector<TPointDouble>& Source() {
  static std::vector<TPointDouble> pts = [] {
    std::vector<TPointDouble> v(kPoints);
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> d(0, 1e6);
    for (auto& p : v) p = {d(rng), d(rng)};
    return v;
  }();
  return pts;
}

void BM_DoubleDoubleCont_Append(benchmark::State& state) {
  const auto& src = Source();
  for (auto _ : state) {
    TDoubleDoubleCont c;
    for (const auto& p : src) c.AddVal(p);
    benchmark::DoNotOptimize(c.GetPointerToMetric());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Vector_Append(benchmark::State& state) {
  const auto& src = Source();
  for (auto _ : state) {
    std::vector<TPointDouble> v;
    for (const auto& p : src) v.push_back(p);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_DoubleDoubleCont_AppendSort(benchmark::State& state) {
  const auto& src = Source();
  for (auto _ : state) {
    TDoubleDoubleCont c;
    for (const auto& p : src) c.AddVal(p);
    if (!c.MySort(1)) {
      state.SkipWithError("the sort was refused");
      break;
    }
    benchmark::DoNotOptimize(c.GetPointerToMetric());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Vector_AppendSort(benchmark::State& state) {
  const auto& src = Source();
  for (auto _ : state) {
    std::vector<TPointDouble> v;
    for (const auto& p : src) v.push_back(p);
    std::sort(v.begin(), v.end(), [](const TPointDouble& a, const TPointDouble& b) { return a.X < b.X; });
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// What a sort left: all the points, their X ascending, and a digest of the
// X in their order, which both sides must give.
void CheckSorted(benchmark::State& state, const TPointDouble* P, int64_t N) {
  if (!benchcheck::Same(state, "points after the sort", N, int64_t(kPoints))) return;
  double digest = 0;
  for (int64_t i = 0; i < N; ++i) {
    if (i > 0 && P[i].X < P[i - 1].X) {
      benchcheck::Differs(state, "point " + std::to_string(i) + " out of order");
      return;
    }
    digest += P[i].X * double(i % 977 + 1);
  }
  benchcheck::Agree(state, "the sorted X", digest);
}

// The sorts alone, over a fresh copy of the same points each time.
void BM_DoubleDoubleCont_Sort(benchmark::State& state) {
  const auto& src = Source();
  TDoubleDoubleCont c;
  for (auto _ : state) {
    state.PauseTiming();
    const bool set = c.SetSimpleMetric(src.data(), kPoints);
    state.ResumeTiming();
    if (!set || !c.MySort(1)) {
      state.SkipWithError("the points or their sort were refused");
      break;
    }
    benchmark::DoNotOptimize(c.GetPointerToMetric());
  }
  if (!state.error_occurred()) CheckSorted(state, c.GetPointerToMetric(), c.Count());
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Vector_Sort(benchmark::State& state) {
  const auto& src = Source();
  std::vector<TPointDouble> v;
  for (auto _ : state) {
    state.PauseTiming();
    v = src;
    state.ResumeTiming();
    std::sort(v.begin(), v.end(), [](const TPointDouble& a, const TPointDouble& b) { return a.X < b.X; });
    benchmark::DoNotOptimize(v.data());
  }
  CheckSorted(state, v.data(), int64_t(v.size()));
  state.SetItemsProcessed(state.iterations() * kPoints);
}

}  // namespace

BENCHMARK(BM_DoubleDoubleCont_Append)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Vector_Append)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DoubleDoubleCont_AppendSort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Vector_AppendSort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DoubleDoubleCont_Sort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Vector_Sort)->Unit(benchmark::kMillisecond)->Iterations(3);

LS_BENCHMARK_MAIN();
