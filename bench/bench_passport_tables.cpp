// targets: geokern
// The small files of the vector library at the sizes of real work:
//  - FindMP over a data set of 1,000,000 records (5 vertices each), binary
//    and text, beside a plain SR loop that reads the same records;
//  - a selection of 1,000,000 values saved and loaded, beside std::set
//    inserts of the same values;
//  - a coordinate table of 1,000,000 rows of 4 columns saved and loaded,
//    beside a stdio fprintf("%20.10f ") writer of the same rows;
//  - an arc of about 1,000,000 vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "geokern/geokern.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kValues = 1000000;
constexpr int kRows = 1000000;

struct Dir {
  std::string path;
  Dir() {
    char tmpl[] = "/tmp/ls_bench_small_XXXXXX";
    path = mkdtemp(tmpl) ? tmpl : "/tmp";
  }
  ~Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

Dir& Scratch() {
  static Dir d;
  return d;
}

// A data set of kRecords lines of 5 vertices, written once per form.
const std::string& DataSet(bool binary) {
  static std::string names[2];
  std::string& name = names[binary];
  if (!name.empty()) return name;
  name = Scratch().path + (binary ? "/b" : "/t");
  void* sw = CreateExSW((name + (binary ? ".bspatial" : ".spatial")).c_str(), binary);
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(0, 1e6);
  base::VERTEX v[5];
  int32_t n = 5;
  for (int i = 0; i < kRecords; ++i) {
    double x = u(rng), y = u(rng);
    for (int k = 0; k < 5; ++k) v[k] = base::VERTEX{x + k * 3.5, y - k * 2.25};
    AddRecordSW(sw, i + 1, 2, &n, v, 1);
  }
  FreeSW(sw);
  return name;
}

void BM_FindMP(benchmark::State& state) {
  const bool binary = state.range(0) != 0;
  const std::string& name = DataSet(binary);
  for (auto _ : state) {
    void* h = CreateMP();
    if (!FindMP(h, name.c_str(), binary)) state.SkipWithError("FindMP failed");
    BOUND b;
    GetBoundMP(h, &b);
    benchmark::DoNotOptimize(b);
    FreeMP(h);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FindMP)->Arg(1)->Arg(0)->ArgName("binary")->Unit(benchmark::kMillisecond);

// The same records read through the SR exports, bounds taken, nothing else.
void BM_ReadSR(benchmark::State& state) {
  const bool binary = state.range(0) != 0;
  const std::string& name = DataSet(binary);
  for (auto _ : state) {
    void* sr = CreateExSR((name + (binary ? ".bspatial" : ".spatial")).c_str(), binary);
    double minx = 1e300;
    while (NextSR(sr)) {
      BOUND b;
      GetBoundSR(sr, &b);
      minx = std::min(minx, b.minx);
    }
    benchmark::DoNotOptimize(minx);
    FreeSR(sr);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadSR)->Arg(1)->Arg(0)->ArgName("binary")->Unit(benchmark::kMillisecond);

std::vector<int32_t> Values() {
  std::mt19937 rng(2);
  std::vector<int32_t> v(kValues);
  for (auto& x : v) x = int32_t(rng());
  return v;
}

void BM_SelectionSave(benchmark::State& state) {
  void* h = CreateSE();
  for (int32_t v : Values()) AddSE(h, v);
  const std::string path = Scratch().path + "/s.sel";
  for (auto _ : state)
    if (!SaveSE(h, path.c_str())) state.SkipWithError("SaveSE failed");
  FreeSE(h);
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SelectionSave)->Unit(benchmark::kMillisecond);

void BM_SelectionLoad(benchmark::State& state) {
  const std::string path = Scratch().path + "/s2.sel";
  {
    void* h = CreateSE();
    for (int32_t v : Values()) AddSE(h, v);
    const bool saved = SaveSE(h, path.c_str());
    FreeSE(h);
    if (!saved) {
      state.SkipWithError("SaveSE failed");
      return;
    }
  }
  for (auto _ : state) {
    void* h = CreateSE();
    const bool loaded = LoadSE(h, path.c_str());
    FreeSE(h);
    if (!loaded) {
      state.SkipWithError("LoadSE failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_SelectionLoad)->Unit(benchmark::kMillisecond);

// Baseline: the tree inserts alone, with no file.
void BM_StdSetInsert(benchmark::State& state) {
  const std::vector<int32_t> values = Values();
  for (auto _ : state) {
    std::set<int32_t> s;
    for (int32_t v : values) s.insert(v);
    benchmark::DoNotOptimize(s.size());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_StdSetInsert)->Unit(benchmark::kMillisecond);

ICoords* Table() {
  ICoords* t = CreateCoords(nullptr, 4);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1e7, 1e7);
  for (int i = 0; i < kRows; ++i) {
    double row[4] = {u(rng), u(rng), u(rng), u(rng)};
    t->AddRow(row);
  }
  return t;
}

void BM_CoordsSave(benchmark::State& state) {
  ICoords* t = Table();
  const std::string path = Scratch().path + "/c.corners";
  for (auto _ : state)
    if (!t->Save(path.c_str())) state.SkipWithError("Save failed");
  t->Release();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CoordsSave)->Unit(benchmark::kMillisecond);

// Baseline: the same rows through stdio's fprintf.
void BM_FprintfRows(benchmark::State& state) {
  ICoords* t = Table();
  const std::string path = Scratch().path + "/c_stdio.txt";
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    for (int32_t r = 0; r < t->GetRowCount(); ++r) {
      const double* row = t->GetRow(r);
      for (int c = 0; c < 4; ++c) std::fprintf(f, "%20.10f ", row[c]);
      std::fputs("\r\n", f);
    }
    std::fclose(f);
  }
  t->Release();
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FprintfRows)->Unit(benchmark::kMillisecond);

void BM_CoordsLoad(benchmark::State& state) {
  const std::string path = Scratch().path + "/c2.corners";
  {
    ICoords* t = Table();
    const bool saved = t->Save(path.c_str());
    t->Release();
    if (!saved) {
      state.SkipWithError("the table was not saved");
      return;
    }
  }
  for (auto _ : state) {
    ICoords* t = CreateCoords(path.c_str(), 4);
    if (!t || t->GetRowCount() != kRows) state.SkipWithError("load failed");
    if (t) t->Release();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CoordsLoad)->Unit(benchmark::kMillisecond);

void BM_Arc(benchmark::State& state) {
  // A quarter circle of radius 1,000,000 with a step of about 1.57: 1,000,000
  // segments.
  base::VERTEX c{0, 0}, s{1e6, 0}, e{0, 1e6};
  const double step = 1e6 * std::tan((std::numbers::pi / 2) / 1000000);
  int32_t count = 0;
  for (auto _ : state) {
    IMetric* m = _CreateArc(&c, &s, &e, step);
    count = m->GetVertexCount();
    m->Release();
  }
  state.counters["vertices"] = count;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Arc)->Unit(benchmark::kMillisecond);

}  // namespace

LS_BENCHMARK_MAIN();
