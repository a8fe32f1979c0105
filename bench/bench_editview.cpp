// The editing and view helpers at the sizes of real work: label points of
// areas of 10^5 and 10^6 vertices with holes, sheet names of many points,
// joining long lines, trimming many-part geometries, drawing a long line and
// moving the rubber band over a large geometry. Each step runs at two sizes
// and reports its time per point (per_pt; per_move for the rubber band,
// whose work should not depend on the size), which should stay flat as the
// sizes grow. BM_JoinLinesMemoryFloor moves the same bytes as the join
// with plain memmove and memcpy: the least a join in front can cost, and
// how much of the growth the memory itself adds once the points no longer
// fit in the cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

namespace {

using Pts = std::vector<TPointDouble>;

// Time per item (shown with its unit, e.g. 460ps), beside the items per
// second.
void CostPer(benchmark::State& state, const char* name, int64_t itemsPerIteration) {
  state.SetItemsProcessed(state.iterations() * itemsPerIteration);
  state.counters[name] =
      benchmark::Counter(static_cast<double>(itemsPerIteration),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A closed star of n vertices around the origin (radii alternating between
// 60 and 100 km), with a square hole of 40 km in its middle, so that the
// mean lies in the hole and the chords have to find the label point.
bool StarWithHole(TPolyMetric& m, int n) {
  Pts p;
  p.reserve(static_cast<size_t>(n) + 6);
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    const double r = (i % 2) ? 60000 : 100000;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  p.push_back(p.front());
  const Pts hole = {{-20000, -20000}, {20000, -20000}, {20000, 20000}, {-20000, 20000}, {-20000, -20000}};
  const int32_t counts[2] = {n + 1, 5};
  p.insert(p.end(), hole.begin(), hole.end());
  return m.SetMetric(p.data(), counts, 2);
}

void BM_LabelPoint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TPolyMetric m;
  if (!StarWithHole(m, n)) {
    state.SkipWithError("the star was refused");
    return;
  }
  double x = 0, y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CalcLabelPoint(false, &m, x, y));
  }
  CostPer(state, "per_pt", n);
}
BENCHMARK(BM_LabelPoint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The sheet names of n points spread over the world.
void BM_SheetNames(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> dl(-179.9, 179.9), db(-83.9, 83.9);
  std::vector<std::pair<double, double>> pts(static_cast<size_t>(n));
  for (auto& p : pts) p = {dl(rng), db(rng)};
  std::string name, code;
  for (auto _ : state) {
    for (const auto& p : pts) benchmark::DoNotOptimize(GetNomenclature200(name, code, p.first, p.second));
  }
  CostPer(state, "per_pt", n);
}
BENCHMARK(BM_SheetNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Joins a line of n points in front of another of n points (the joined line
// ahead in its own order), then takes it off again.
void BM_JoinLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Pts a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    a[static_cast<size_t>(i)] = {static_cast<double>(i), 0};
    b[static_cast<size_t>(i)] = {static_cast<double>(i - n - 1), 1};
  }
  TPolyPolyLineM line;
  TPolyMetric other;
  const int32_t cnt = n;
  if (!other.SetMetric(b.data(), &cnt, 1)) {
    state.SkipWithError("the other line was refused");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const bool set = line.SetMetric(a.data(), &cnt, 1);
    state.ResumeTiming();
    if (!set) {
      state.SkipWithError("the line was refused");
      return;
    }
    benchmark::DoNotOptimize(line.UnionPolyMetric(other));
  }
  const TPointDouble first = line.GetMetricVal(1), last = line.GetMetricVal(2 * n);
  if (line.CountPoints() != 2 * n || line.CountPoly() != 1 || first.X != b.front().X || last.X != a.back().X) {
    state.SkipWithError("the joined line is not the other line followed by this one");
  }
  CostPer(state, "per_pt", 2 * int64_t{n});
}
BENCHMARK(BM_JoinLines)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The bytes BM_JoinLines moves, moved by the C library alone: this line's
// points make room, the other line's points fill it.
void BM_JoinLinesMemoryFloor(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  Pts line(2 * n + 10), a(n), b(n);
  for (size_t i = 0; i < n; ++i) {
    a[i] = {static_cast<double>(i), 0};
    b[i] = {static_cast<double>(i) - static_cast<double>(n) - 1, 1};
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(line.data(), a.data(), n * sizeof(TPointDouble));
    state.ResumeTiming();
    std::memmove(line.data() + n, line.data(), n * sizeof(TPointDouble));
    std::memcpy(line.data(), b.data(), n * sizeof(TPointDouble));
    benchmark::ClobberMemory();
  }
  CostPer(state, "per_pt", 2 * static_cast<int64_t>(n));
}
BENCHMARK(BM_JoinLinesMemoryFloor)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A multi-part area of n points in parts of 3 to 6 points, trimmed to an
// area of several parts (every part of fewer than 3 points after the first
// goes: one part in four here).
void BM_TrimManyParts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Pts p;
  std::vector<int32_t> counts;
  int k = 0;
  while (static_cast<int>(p.size()) < n) {
    const int c = (k % 4 == 3) ? 2 : 3 + k % 4;
    for (int i = 0; i < c; ++i) p.push_back({static_cast<double>(k), static_cast<double>(i)});
    counts.push_back(c);
    ++k;
  }
  TPolyMetric m;
  for (auto _ : state) {
    state.PauseTiming();
    const bool set = m.SetMetric(p.data(), counts.data(), static_cast<int>(counts.size()));
    state.ResumeTiming();
    if (!set) {
      state.SkipWithError("the area was refused");
      return;
    }
    benchmark::DoNotOptimize(CorrectMetricForLoc(9, &m));
  }
  const int64_t left = static_cast<int64_t>(p.size()) - 2 * (k / 4);
  if (m.CountPoly() != k - k / 4 || m.CountPoints() != left) {
    state.SkipWithError("the trimmed area kept other parts than those of three points and more");
  }
  CostPer(state, "per_pt", static_cast<int64_t>(p.size()));
}
BENCHMARK(BM_TrimManyParts)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A line of n points wandering over a 1000 x 1000 view in steps of a few
// pixels, as a detailed line looks on the screen.
void BM_DrawLine(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> d(-6, 6);
  Pts p(static_cast<size_t>(n));
  TPointDouble at{500, 500};
  for (auto& q : p) {
    at = {std::clamp(at.X + d(rng), 0.0, 999.0), std::clamp(at.Y + d(rng), 0.0, 999.0)};
    q = at;
  }
  TPolyPolyLineM line;
  const int32_t cnt = n;
  if (!line.SetMetric(p.data(), &cnt, 1)) {
    state.SkipWithError("the line was refused");
    return;
  }
  gdi::Bitmap bmp(1000, 1000);
  const KoefAfType k{0, 1, 0, 1, 0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(line.DrawLine(bmp.canvas(), gdi::clBlue, 1, k));
    bmp.canvas().Flush();
  }
  CostPer(state, "per_pt", n);
}
BENCHMARK(BM_DrawLine)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Mouse moves over a geometry of n points in 1000 parts: each move erases
// and draws the band at the active vertex.
void BM_RubberBand(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TPolyPolyLineM line;
  Pts p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) p[static_cast<size_t>(i)] = {500 + 400 * std::sin(i * 0.001), 500 + 400 * std::cos(i * 0.0013)};
  std::vector<int32_t> counts(1000, n / 1000);
  if (!line.SetMetric(p.data(), counts.data(), 1000) || !line.SetActiveVertex(n - n / 3)) {
    state.SkipWithError("the line or its active vertex was refused");
    return;
  }
  gdi::Bitmap bmp(1000, 1000);
  const KoefAfType k{0, 1, 0, 1, 0, 0};
  int i = 0;
  for (auto _ : state) {
    ++i;
    benchmark::DoNotOptimize(line.ShowAngle(100 + i % 800, 100 + (i * 7) % 800, bmp.canvas(), k));
  }
  bmp.canvas().Flush();
  CostPer(state, "per_move", 1);
}
BENCHMARK(BM_RubberBand)->Arg(100000)->Arg(1000000);

}  // namespace

LS_BENCHMARK_MAIN();
