// targets: geokern_static
// Writing and reading back a .bspatial of 1,000,000 records with 10,000,000
// vertices through the SW and SR functions, against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_check.h"
#include "geokern/geokern.h"
#include "platform/sys/path.h"

namespace {

constexpr int32_t kRecords = 1000000;
constexpr int32_t kVerticesPerRecord = 10;

const std::string& FilePath() {
  static const std::string path = sys::TempDir() + "/bench_binfiles_" + std::to_string(getpid()) + ".bspatial";
  return path;
}

const std::vector<base::VERTEX>& Vertices() {
  static const std::vector<base::VERTEX> v = [] {
    std::vector<base::VERTEX> r(size_t(kRecords) * kVerticesPerRecord);
    for (size_t i = 0; i < r.size(); ++i) r[i] = {double(i % 7919) * 0.5, double(i % 104729) * 0.25};
    return r;
  }();
  return v;
}

int64_t WriteFile() {
  void* sw = CreateSW(FilePath().c_str());
  const int32_t counts[] = {kVerticesPerRecord};
  const base::VERTEX* v = Vertices().data();
  for (int32_t i = 0; i < kRecords; ++i) AddRecordSW(sw, i + 1, 2, counts, v + size_t(i) * kVerticesPerRecord, 1);
  FreeSW(sw);
  return sys::FileSize(FilePath());
}

void BM_WriteBspatial(benchmark::State& state) {
  int64_t bytes = 0;
  for (auto _ : state) bytes = WriteFile();
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["file_MB"] = double(bytes) / 1e6;
  std::remove(FilePath().c_str());
}

void BM_ReadBspatial(benchmark::State& state) {
  const int64_t bytes = WriteFile();
  for (auto _ : state) {
    void* sr = CreateSR(FilePath().c_str());
    // Every vertex byte is folded in, so that all of them reach the CPU,
    // without a chain of dependent floating-point additions.
    uint64_t fold = 0;
    int64_t records = 0;
    while (NextSR(sr)) {
      const base::VERTEX* v = GetMetricSR(sr);
      const int32_t n = GetVertexCountSR(sr);
      uint64_t bits[2];
      for (int32_t i = 0; i < n; ++i) {
        std::memcpy(bits, &v[i], sizeof bits);
        fold ^= bits[0] ^ bits[1];
      }
      ++records;
    }
    FreeSR(sr);
    if (records != kRecords) state.SkipWithError("records lost");
    benchmark::DoNotOptimize(fold);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  std::remove(FilePath().c_str());
}

// The floor: copying the same number of bytes from memory to memory.
void BM_MemcpySameBytes(benchmark::State& state) {
  const int64_t bytes = 48 + int64_t(kRecords) * (52 + 4 + 16 * kVerticesPerRecord);
  std::vector<char> from(size_t(bytes), 1);
  std::vector<char> to(size_t(bytes), 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

BENCHMARK(BM_WriteBspatial)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBspatial)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

LS_BENCHMARK_MAIN();
