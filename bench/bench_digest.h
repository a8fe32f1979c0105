// What the raster benchmarks share: a sampled digest of the bytes a pass
// produced, and a timed loop that runs one untimed warm-up pass first and
// reports the last pass's digest, so that speed work cannot change the output
// unseen. Every timed pass must give the warm-up's digest: one that does not
// puts the benchmark in its error state (bench_check.h).
#pragma once
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_check.h"

namespace benchdigest {

inline uint64_t Sum(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  uint64_t h = 0;
  for (size_t i = 0; i < n; i += 61) h += b[i] * (i + 1);
  return h;
}

// The plain floor of a file reader: the file read whole with read() into
// Buf (large enough for it), as a digest term; 0 for a file that does not
// open.
inline uint64_t PlainFileDigest(const char* path, std::vector<char>& Buf) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 0;
  size_t got = 0;
  ssize_t r;
  while ((r = ::read(fd, Buf.data() + got, Buf.size() - got)) > 0) got += size_t(r);
  ::close(fd);
  return Sum(Buf.data(), got) % 1000003;
}

// Pass returns the digest of one pass over bytesPerPass bytes.
template <class F>
void Run(benchmark::State& state, int64_t bytesPerPass, F&& pass) {
  const uint64_t first = pass();  // untimed warm-up
  uint64_t digest = first;
  for (auto _ : state)
    if ((digest = pass()) != first) {
      benchcheck::Differs(state, "a pass's digest " + std::to_string(digest) + ", the first's " + std::to_string(first));
      return;
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * bytesPerPass);
  state.counters["digest"] = double(digest % 1000000007);
}

// Run, whose digest must also be the one every other benchmark of the
// program giving Key gave (benchcheck::Agree): the sides of a race that
// must hand over the same bytes.
template <class F>
void RunAgreeing(benchmark::State& state, const std::string& Key, int64_t bytesPerPass, F&& pass) {
  Run(state, bytesPerPass, pass);
  if (!state.error_occurred()) benchcheck::Agree(state, Key, state.counters["digest"]);
}

}  // namespace benchdigest
