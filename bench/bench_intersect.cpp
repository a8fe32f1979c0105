// baseline: geos
// All crossings among 100,000 segments of random polylines: the crossing
// finder against GEOS noding of the same lines. Each crossing cuts two
// lines, so GEOS's pieces must be the lines and twice our crossings: the
// side run second is in its error state where they are not.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdarg>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/Intersect.h"

namespace {

// 1,000 random walks of 100 segments each in a 10 km square; steps of up
// to Step m: 150 gives a dense tangle (about 400,000 crossings), 30 a
// sparse one.
struct Lines {
  std::vector<std::vector<TPointDouble>> lines;
  explicit Lines(double Step) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> pos(0, 10000), step(-Step, Step);
    for (int l = 0; l < 1000; ++l) {
      std::vector<TPointDouble> p{{pos(rng), pos(rng)}};
      for (int i = 0; i < 100; ++i) p.push_back({p.back().X + step(rng), p.back().Y + step(rng)});
      lines.push_back(std::move(p));
    }
  }
};

const Lines& Data(int64_t Step) {
  static const Lines dense(150), sparse(30);
  return Step == 150 ? dense : sparse;
}

void BM_TIntersect(benchmark::State& state) {
  const Lines& d = Data(state.range(0));
  TIntersect in;
  int64_t crossings = 0;
  for (auto _ : state) {
    in.Clear();
    bool ok = true;
    for (size_t l = 0; l < d.lines.size(); ++l) {
      const int32_t n = int32_t(d.lines[l].size());
      ok &= in.AddLine(d.lines[l].data(), &n, 1, 0, 1, int32_t(l + 1));
    }
    if (!ok || !in.VerifyCrossMod(0, true, nullptr)) {
      state.SkipWithError("the crossing search was refused");
      break;
    }
    crossings = in.GetSpisCross().Count();
    benchmark::DoNotOptimize(crossings);
  }
  state.counters["crossings"] = double(crossings);
  state.counters["segments"] = 100000;
  if (!state.error_occurred())
    benchcheck::Agree(state, "pieces of the noded lines, step " + std::to_string(state.range(0)),
                      double(d.lines.size()) + 2 * double(crossings));
}
BENCHMARK(BM_TIntersect)->Arg(150)->Arg(30)->Unit(benchmark::kMillisecond);

void Quiet(const char*, ...) {}

void BM_GEOSNode(benchmark::State& state) {
  const Lines& d = Data(state.range(0));
  GEOSContextHandle_t h = GEOS_init_r();
  GEOSContext_setNoticeHandler_r(h, Quiet);
  GEOSContext_setErrorHandler_r(h, Quiet);
  std::vector<GEOSGeometry*> geoms;
  for (const auto& line : d.lines) {
    GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(line.size()), 2);
    for (size_t i = 0; i < line.size(); ++i) GEOSCoordSeq_setXY_r(h, cs, unsigned(i), line[i].X, line[i].Y);
    geoms.push_back(GEOSGeom_createLineString_r(h, cs));
  }
  GEOSGeometry* multi = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, geoms.data(), unsigned(geoms.size()));
  int64_t pieces = 0;
  for (auto _ : state) {
    GEOSGeometry* noded = GEOSNode_r(h, multi);
    pieces = noded ? GEOSGetNumGeometries_r(h, noded) : -1;
    benchmark::DoNotOptimize(pieces);
    if (noded) GEOSGeom_destroy_r(h, noded);
  }
  state.counters["pieces"] = double(pieces);
  benchcheck::Agree(state, "pieces of the noded lines, step " + std::to_string(state.range(0)), double(pieces));
  GEOSGeom_destroy_r(h, multi);
  GEOS_finish_r(h);
}
BENCHMARK(BM_GEOSNode)->Arg(150)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

LS_BENCHMARK_MAIN();
