// baseline: geos
// targets: ls_mapstore
// Map clean-up: MakeHolesFromInnerAreas on 100,000 areas (50,000 blocks,
// each with a building inside; every tenth building crosses its block's
// border and every tenth touches it), each run on a fresh copy of the map,
// against GEOS in the same run (an STRtree of the areas, then
// GEOSPreparedContainsProperly_r and GEOSIntersects_r on the candidate
// pairs); DemToHeightPoints on a 10,000 x 10,000 DEM with block 10 in each
// of its four modes against reading every cell once through GetPixel of the
// raster interface, over a raster answering only GetPixel and over one that
// also answers block reads (which DemToHeightPoints uses where it can);
// ThinDemPoints with a radius on 10^5 and 10^6 height points. Counters give
// the holes made and the pairs listed (the digest) and the points made. Our
// holes and pairs must be GEOS's, and the points of each mode the same over
// both rasters: a side that differs is in its error state.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/AreaCleanup.h"
#include "landscribe/mapstore/DemPoints.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"

namespace {

constexpr int kSide = 224;  // 50,176 blocks
constexpr double kStep = 120, kBlock = 100, kHouse = 20;

struct TSquare {
  double x, y, s;
};

const std::vector<TSquare>& Areas() {
  static const std::vector<TSquare> a = [] {
    std::vector<TSquare> v;
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        const double x = 5000000 + i * kStep, y = 7000000 + j * kStep;
        v.push_back({x, y, kBlock});
        const int k = i * kSide + j;
        const double off = k % 10 == 0 ? 90 : k % 10 == 1 ? 0 : 40;  // crossing, touching, inside
        v.push_back({x + off, y + 40, kHouse});
      }
    return v;
  }();
  return a;
}

std::string MapFile() {
  static const std::string f = [] {
    const std::string file = (std::filesystem::temp_directory_path() / "ls_bench_cleanup.sf").string();
    CreateGlobalObjects();
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (!sf->NewMap(file.c_str()) || !sf->Reset()) std::abort();
    TPolyMetric m;
    bool block = true;
    for (const TSquare& q : Areas()) {
      const TPointDouble r[5] = {{q.x, q.y}, {q.x + q.s, q.y}, {q.x + q.s, q.y + q.s}, {q.x, q.y + q.s}, {q.x, q.y}};
      m.ClearAll();
      if (!m.AddSubObj(r, 5) || !sf->AddNewObject(0) || !sf->SetCharCode(block ? "71100000" : "72100000") || !sf->SetLoc(3) ||
          !SetObjMetric(sf, m))
        std::abort();
      block = !block;
    }
    if (!RecalcMapFrame(sf) || !sf->SaveToFile(file.c_str())) std::abort();
    sf->Close();
    FreeSFFile(sf);
    return file;
  }();
  return f;
}

void BM_MakeHolesFromInnerAreas(benchmark::State& state) {
  const std::string file = MapFile();
  int32_t count = 0;
  TSpisok listed;
  for (auto _ : state) {
    state.PauseTiming();
    // Every run edits a fresh copy of the same map.
    const std::string run = file.substr(0, file.size() - 3) + "_run.sf";
    if (!CopyMapFiles(file, run)) std::abort();
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    if (!sf->Open(run.c_str(), false, err)) std::abort();
    listed.Clear();
    state.ResumeTiming();
    const bool made = MakeHolesFromInnerAreas("711*", "721*", sf, listed, count);
    state.PauseTiming();
    sf->Close();
    FreeSFFile(sf);
    state.ResumeTiming();
    if (!made) {
      state.SkipWithError("MakeHolesFromInnerAreas could not read the map");
      break;
    }
  }
  state.counters["holes"] = count;
  state.counters["listed"] = listed.Count();
  if (!state.error_occurred() && benchcheck::Agree(state, "holes made", double(count)))
    benchcheck::Agree(state, "pairs listed", double(listed.Count()));
}
BENCHMARK(BM_MakeHolesFromInnerAreas)->Unit(benchmark::kMillisecond)->Iterations(1);

void Quiet(const char*, void*) {}

void BM_GEOSInnerAreas(benchmark::State& state) {
  int64_t holes = 0, listed = 0;
  for (auto _ : state) {
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeMessageHandler_r(h, Quiet, nullptr);
    GEOSContext_setErrorMessageHandler_r(h, Quiet, nullptr);
    std::vector<GEOSGeometry*> g;
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (const TSquare& q : Areas()) {
      GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, 5, 2);
      const double xs[5] = {q.x, q.x + q.s, q.x + q.s, q.x, q.x}, ys[5] = {q.y, q.y, q.y + q.s, q.y + q.s, q.y};
      for (unsigned i = 0; i < 5; ++i) GEOSCoordSeq_setXY_r(h, cs, i, xs[i], ys[i]);
      g.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, cs), nullptr, 0));
      GEOSSTRtree_insert_r(h, tree, g.back(), reinterpret_cast<void*>(g.size() - 1));
    }
    holes = listed = 0;
    struct Ctx {
      std::vector<size_t> hits;
    } ctx;
    for (size_t i = 0; i < g.size(); i += 2) {  // the blocks, the larger areas
      ctx.hits.clear();
      GEOSSTRtree_query_r(
          h, tree, g[i],
          [](void* item, void* u) { static_cast<Ctx*>(u)->hits.push_back(reinterpret_cast<size_t>(item)); }, &ctx);
      const GEOSPreparedGeometry* p = GEOSPrepare_r(h, g[i]);
      for (size_t j : ctx.hits) {
        if (j == i || j % 2 == 0) continue;
        if (GEOSPreparedContainsProperly_r(h, p, g[j]) == 1)
          ++holes;
        else if (GEOSIntersects_r(h, g[i], g[j]) == 1)
          ++listed;
      }
      GEOSPreparedGeom_destroy_r(h, p);
    }
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry* x : g) GEOSGeom_destroy_r(h, x);
    GEOS_finish_r(h);
  }
  state.counters["holes"] = double(holes);
  state.counters["listed"] = double(listed);
  if (benchcheck::Agree(state, "holes made", double(holes))) benchcheck::Agree(state, "pairs listed", double(listed));
}
BENCHMARK(BM_GEOSInnerAreas)->Unit(benchmark::kMillisecond)->Iterations(1);

// A DEM in memory with a plain georeference.
class TMemDem final : public ITransformedRaster {
 public:
  explicit TMemDem(int32_t n) : n_(n), cells_(size_t(n) * size_t(n)) {
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = int16_t(i % 3000);
  }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int32_t GetImageWidth() override { return n_; }
  int32_t GetImageHeight() override { return n_; }
  int32_t GetTileWidth() override { return n_; }
  int32_t GetTileHeight() override { return n_; }
  int32_t GetCellSize() override { return 2; }
  int64_t GetFileSize() override { return 0; }
  bool GetPixel(int32_t c, int32_t r, void* v) override {
    if (c < 0 || r < 0 || c >= n_ || r >= n_) return false;
    *static_cast<int16_t*>(v) = cells_[size_t(r) * size_t(n_) + size_t(c)];
    return true;
  }
  bool SetPixel(int32_t, int32_t, const void*) override { return false; }
  // Answered only while block reads are on, as the raster files answer
  // them; otherwise every cell goes through GetPixel.
  bool GetPixelBlock(int32_t l, int32_t t, int32_t w, int32_t h, void* buf) override {
    if (!blocks_ || l < 0 || t < 0 || w < 0 || h < 0 || l + w > n_ || t + h > n_) return false;
    int16_t* out = static_cast<int16_t*>(buf);
    for (int32_t r = t; r < t + h; ++r, out += w)
      std::memcpy(out, &cells_[size_t(r) * size_t(n_) + size_t(l)], size_t(w) * 2);
    return true;
  }
  void SetBlockReads(bool on) { blocks_ = on; }
  bool SetPixelBlock(int32_t, int32_t, int32_t, int32_t, const void*) override { return false; }
  void* GetTile(int32_t, int32_t) override { return nullptr; }
  IRaster* Fork(bool) override { return nullptr; }
  bool ColRow2XY(base::VERTEX* d, const base::VERTEX* s, int32_t k) override {
    for (int32_t i = 0; i < k; ++i) d[i] = {500000 + s[i].x * 10, 6000000 - s[i].y * 10};
    return true;
  }
  bool XY2ColRow(base::VERTEX* d, const base::VERTEX* s, int32_t k) override {
    for (int32_t i = 0; i < k; ++i) d[i] = {(s[i].x - 500000) / 10, (6000000 - s[i].y) / 10};
    return true;
  }
  bool IsReady() override { return true; }
  bool Reload() override { return false; }

 private:
  int32_t n_;
  std::vector<int16_t> cells_;
  bool blocks_ = false;
};

TMemDem& Dem() {
  static TMemDem d(10000);
  return d;
}

void DemToHeightPointsRun(benchmark::State& state, bool BlockReads) {
  const std::string file = (std::filesystem::temp_directory_path() / "ls_bench_dem.sf").string();
  int64_t points = 0;
  Dem().SetBlockReads(BlockReads);
  for (auto _ : state) {
    state.PauseTiming();
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (!sf->NewMap(file.c_str()) || !sf->Reset()) std::abort();
    Dem();  // made before the clock runs
    state.ResumeTiming();
    if (!DemToHeightPoints(&Dem(), int32_t(state.range(0)), sf, 10, "12500000")) std::abort();
    state.PauseTiming();
    BaseSFType hdr{};
    if (!sf->GetSFHdr(hdr)) {
      state.SkipWithError("reading the header of the height points");
      FreeSFFile(sf);
      break;
    }
    points = hdr.NumbMax;
    sf->Close();
    FreeSFFile(sf);
    state.ResumeTiming();
  }
  Dem().SetBlockReads(false);
  state.counters["points"] = double(points);
  // Block reads change how the cells are read, not the points made.
  if (!state.error_occurred())
    benchcheck::Agree(state, "height points in mode " + std::to_string(state.range(0)), double(points));
}
void BM_DemToHeightPoints(benchmark::State& state) { DemToHeightPointsRun(state, false); }
// Modes 0 (first cell), 1 (mean), 2 (lowest), 3 (highest).
BENCHMARK(BM_DemToHeightPoints)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);
// The same over the raster answering block reads.
void BM_DemToHeightPointsBlockReads(benchmark::State& state) { DemToHeightPointsRun(state, true); }
BENCHMARK(BM_DemToHeightPointsBlockReads)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every cell read once through the raster interface, as DemToHeightPoints
// reads it: a call through the interface, not resolved (or guessed and
// inlined) at compile time, since the raster is defined in this file.
__attribute__((optimize("no-devirtualize", "no-devirtualize-speculatively"))) void BM_ReadEveryCell(
    benchmark::State& state) {
  int64_t sum = 0;
  ITransformedRaster* raster = &Dem();
  benchmark::DoNotOptimize(raster);
  for (auto _ : state) {
    sum = 0;
    int16_t v = 0;
    // Gathered without a branch so the loop measures the reads alone.
    bool read = true;
    for (int32_t r = 0; r < 10000; ++r)
      for (int32_t c = 0; c < 10000; ++c) {
        read &= raster->GetPixel(c, r, &v);
        sum += v;
      }
    benchmark::DoNotOptimize(sum);
    if (!read) {
      state.SkipWithError("reading a cell of the raster");
      break;
    }
  }
  state.counters["sum"] = double(sum);
}
BENCHMARK(BM_ReadEveryCell)->Unit(benchmark::kMillisecond)->Iterations(1);

// Height points on a jittered grid 3 m apart, heights 2 to 100 m; no level
// test deletes any (Step 1000), the cluster pass takes a radius of 5 m.
void BM_ThinDemPoints(benchmark::State& state) {
  const int64_t n = state.range(0);
  const int32_t side = int32_t(std::sqrt(double(n)));
  const std::string file = (std::filesystem::temp_directory_path() / "ls_bench_thin.sf").string();
  int32_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (!sf->NewMap(file.c_str()) || !sf->Reset()) std::abort();
    T3DoubleCont pts;
    uint32_t seed = 7;
    const auto rnd = [&] {
      seed = seed * 1664525u + 1013904223u;
      return double(seed >> 8) / double(1u << 24);
    };
    for (int32_t i = 0; i < side; ++i)
      for (int32_t j = 0; j < side; ++j) pts.AddVal({i * 3 + rnd(), j * 3 + rnd(), 2 + std::floor(rnd() * 98)});
    if (!sf->AddNewHeightPointObjects("12500000", &pts)) std::abort();
    state.ResumeTiming();
    const bool thinned = ThinDemPoints("125*", sf, count, 1000, 0, 1, 5, 5);
    state.PauseTiming();
    sf->Close();
    FreeSFFile(sf);
    state.ResumeTiming();
    if (!thinned) {
      state.SkipWithError("ThinDemPoints refused the map");
      break;
    }
  }
  state.counters["deleted"] = count;
  state.counters["points"] = double(side) * side;
}
BENCHMARK(BM_ThinDemPoints)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

LS_BENCHMARK_MAIN();
