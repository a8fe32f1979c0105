// Joining strokes into lines at the sizes of real work: closed rings and
// open arcs of 100 strokes each, laid out on a grid, the strokes shuffled and
// every third one reversed. Time per stroke should stay flat from 10^5 to
// 10^6 strokes (linear growth). ns_per_stroke is shown in seconds per
// stroke by the library's rate format. One untimed pass comes first, so that
// the first case is not the only one timed in a fresh process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/PolyMetric.h"

namespace {

// False when a stroke was refused.
bool MakeStrokes(int n, bool shuffle, TPolyMetric& m) {
  const int per = 100;
  const int rings = n / per;
  const int side = static_cast<int>(std::ceil(std::sqrt(rings)));
  std::vector<std::pair<TPointDouble, TPointDouble>> st;
  st.reserve(n);
  for (int r = 0; r < rings; ++r) {
    const double cx = (r % side) * 30.0, cy = (r / side) * 30.0;
    const bool open = r % 4 == 0;  // a quarter are arcs, the rest rings
    const double span = open ? 1.5 * M_PI : 2 * M_PI;
    auto at = [&](int i) {
      if (!open && i == per) i = 0;  // the ring closes on its first point exactly
      const double a = span * i / per;
      return TPointDouble{cx + 10 * std::cos(a), cy + 10 * std::sin(a)};
    };
    for (int i = 0; i < per; ++i) st.push_back({at(i), at(i + 1)});
  }
  std::mt19937 rng(1);
  if (shuffle) std::shuffle(st.begin(), st.end(), rng);
  m.Clear();
  for (size_t i = 0; i < st.size(); ++i) {
    TPointDouble two[2] = {st[i].first, st[i].second};
    if (i % 3 == 0) std::swap(two[0], two[1]);
    if (!m.AddSubObj(two, 2)) return false;
  }
  return true;
}

void BM_JoinStrokes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TPolyMetric strokes, lines;
  if (!MakeStrokes(n, state.range(2) != 0, strokes)) {
    state.SkipWithError("a stroke was refused");
    return;
  }
  if (!JoinStrokesToLines(strokes, lines, state.range(1) != 0, false, 1e-6)) {
    state.SkipWithError("the strokes were refused");
    return;
  }
  for (auto _ : state) {
    if (!JoinStrokesToLines(strokes, lines, state.range(1) != 0, false, 1e-6)) {
      state.SkipWithError("the strokes were refused");
      break;
    }
    benchmark::DoNotOptimize(lines.CountPoints());
  }
  state.counters["lines"] = lines.CountPoly();
  state.counters["ns_per_stroke"] =
      benchmark::Counter(double(n) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Arguments: strokes, drop repeats, strokes shuffled (else in the order of
// their lines).
BENCHMARK(BM_JoinStrokes)->ArgsProduct({{100000, 1000000}, {0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);
LS_BENCHMARK_MAIN();
