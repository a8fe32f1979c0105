// targets: ls_kernel
// Sequential reading of a 2 GiB file through TMappedStream64 (1 MB views, as
// for map files) in 64 KiB and in 16-byte requests, side by side with read()
// into a buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/MappedStream64.h"
#include "platform/sys/path.h"

namespace {

constexpr int64_t kFileSize = int64_t(2) << 30;

// The file is written once per run and removed at exit.
struct BigFile {
  std::string path;
  BigFile() {
    path = "/tmp/ls_bench_stream_" + std::to_string(::getpid()) + ".bin";
    int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) std::abort();
    std::vector<uint64_t> block(1 << 17);  // 1 MiB
    for (int64_t off = 0; off < kFileSize; off += int64_t(block.size() * 8)) {
      for (size_t i = 0; i < block.size(); ++i) block[i] = uint64_t(off) + i * 0x9E3779B97F4A7C15ull;
      if (::write(fd, block.data(), block.size() * 8) != ssize_t(block.size() * 8)) std::abort();
    }
    ::close(fd);
  }
  ~BigFile() { ::unlink(path.c_str()); }
};

BigFile& File() {
  static BigFile f;
  return f;
}

void BM_ReadSyscall64K(benchmark::State& state) {
  std::vector<char> buf(65536);
  uint64_t sum = 0;
  for (auto _ : state) {
    int fd = ::open(File().path.c_str(), O_RDONLY);
    ssize_t r;
    while ((r = ::read(fd, buf.data(), buf.size())) > 0) sum += uint8_t(buf[size_t(r) - 1]);
    ::close(fd);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void StreamRead(benchmark::State& state, int32_t request) {
  std::vector<char> buf(static_cast<size_t>(request));
  uint64_t sum = 0;
  for (auto _ : state) {
    TMappedStream64 s(File().path, sys::fmOpenRead, 1);
    int32_t r;
    while ((r = s.Read(buf.data(), request)) > 0) sum += uint8_t(buf[size_t(r) - 1]);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_Stream64K(benchmark::State& state) { StreamRead(state, 65536); }
void BM_Stream16(benchmark::State& state) { StreamRead(state, 16); }

}  // namespace

// The first run also warms the page cache, so that every case reads from memory.
BENCHMARK(BM_ReadSyscall64K)->Unit(benchmark::kMillisecond)->Iterations(1)->Name("WarmUp_read64K");
BENCHMARK(BM_ReadSyscall64K)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Stream64K)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Stream16)->Unit(benchmark::kMillisecond)->Iterations(5);

LS_BENCHMARK_MAIN();
