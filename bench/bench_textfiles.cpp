// targets: geokern_static
// Text ".spatial" of 1,000,000 records with 10,000,000 vertices: writing and
// reading back, beside a plain std::from_chars loop over the same numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_check.h"
#include "geokern/support/mapfile.h"
#include "geokern/vector/textfiles.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kVerticesPerRecord = 10;

struct Data {
  std::vector<base::VERTEX> v;
  std::string dir;
  std::string path;
  int64_t file_size = 0;
  std::string numbers;  // the vertex lines of the file, for the from_chars loop

  Data() {
    v.resize(size_t(kRecords) * kVerticesPerRecord);
    uint64_t seed = 7;
    auto rnd = [&] {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      return double(seed >> 11) / double(1ULL << 53);
    };
    // Plane coordinates of a map to the millimetre.
    for (auto& p : v) {
      p.x = 6000000.0 + std::nearbyint(rnd() * 1e8) / 1000;
      p.y = 7000000.0 + std::nearbyint(rnd() * 1e8) / 1000;
    }
    char tmpl[] = "/tmp/ls_bench_text_XXXXXX";
    dir = mkdtemp(tmpl);
    path = dir + "/bench.spatial";
  }
  ~Data() {
    // Scratch files at the end of the run: nothing is left to tell, and the
    // file is not there when no benchmark wrote it.
    (void)sys::DeleteFile(path);
    (void)sys::RemoveDir(dir);
  }
};

Data& D() {
  static Data d;
  return d;
}

void WriteFile() {
  Data& d = D();
  topo::TSpatialWriter w(d.path);
  int32_t count = kVerticesPerRecord;
  for (int i = 0; i < kRecords; ++i)
    w.AddRecord(i + 1, 2, &count, d.v.data() + size_t(i) * kVerticesPerRecord, 1);
  if (!w.Close()) std::abort();
  d.file_size = sys::FileSize(d.path);
}

void EnsureFile() {
  Data& d = D();
  if (!d.numbers.empty()) return;
  if (d.file_size == 0) WriteFile();
  // The numbers exactly as the file holds them, one vertex a line.
  std::string text;
  if (!sys::ReadWholeFile(d.path, text)) std::abort();
  d.numbers.reserve(text.size());
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find("\r\n", b);
    if (e == std::string::npos) e = text.size();
    if (text.find(',', b) < e) d.numbers.append(text, b, e - b + 2);
    b = e + 2;
  }
}

void BM_WriteSpatial(benchmark::State& state) {
  for (auto _ : state) WriteFile();
  state.SetBytesProcessed(int64_t(state.iterations()) * D().file_size);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords * kVerticesPerRecord * 2);
  state.counters["file_MB"] = double(D().file_size) / 1e6;
}

void BM_ReadSpatial(benchmark::State& state) {
  EnsureFile();
  double sum = 0;
  int64_t vertices = 0;
  for (auto _ : state) {
    topo::TSpatialReader r(D().path);
    while (r.Next()) {
      const base::VERTEX* v = r.GetVertices();
      sum += v[0].x + v[r.GetVertexCount() - 1].y;
      vertices += r.GetVertexCount();
    }
  }
  benchmark::DoNotOptimize(sum);
  if (vertices != int64_t(state.iterations()) * kRecords * kVerticesPerRecord) state.SkipWithError("lost vertices");
  state.SetBytesProcessed(int64_t(state.iterations()) * D().file_size);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords * kVerticesPerRecord * 2);
}

// The floor: std::from_chars over the same numbers, already in memory, with
// nothing else to do.
void BM_FromCharsLoop(benchmark::State& state) {
  EnsureFile();
  const std::string& s = D().numbers;
  double sum = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const char* p = s.data();
    const char* e = p + s.size();
    while (p < e) {
      double x;
      auto r = std::from_chars(p, e, x);
      sum += x;
      ++n;
      p = r.ptr + 1;
      if (p < e && *p == '\n') ++p;
    }
  }
  benchmark::DoNotOptimize(sum);
  if (n != int64_t(state.iterations()) * kRecords * kVerticesPerRecord * 2) state.SkipWithError("lost numbers");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
  state.SetItemsProcessed(n);
}

// The floor of any reader of a mapped file: touching every cache line of it
// through the sliding window, with no parsing at all.
void BM_TouchMappedFile(benchmark::State& state) {
  EnsureFile();
  uint64_t sum = 0;
  for (auto _ : state) {
    support::TFileReader64 r(D().path);
    const int64_t step = r.Step();
    for (int64_t off = 0; off < r.Size(); off += step) {
      int64_t len = std::min(step, r.Size() - off);
      const unsigned char* p = r.GetPointer(off, len);
      for (int64_t i = 0; i < len; i += 64) sum += p[i];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * D().file_size);
}

// The floor of the line readers: every byte of the file through their read
// buffer, with no parsing at all.
void BM_ReadThroughBuffer(benchmark::State& state) {
  EnsureFile();
  uint64_t sum = 0;
  for (auto _ : state) {
    support::TTextFileReader64 r(D().path);
    const char *b, *e;
    bool last;
    while (r.Peek(b, e, last)) {
      for (const char* p = b; p < e; p += 64) sum += uint8_t(*p);
      r.Skip(e - b);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(int64_t(state.iterations()) * D().file_size);
}

}  // namespace

BENCHMARK(BM_WriteSpatial)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadSpatial)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FromCharsLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TouchMappedFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadThroughBuffer)->Unit(benchmark::kMillisecond)->Iterations(3);
LS_BENCHMARK_MAIN();
