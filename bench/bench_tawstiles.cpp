// targets: ls_raster
// Deleting empty terrain tiles and comparing tiles with samples, against
// plain read() of the same files into one buffer (no outside tool does
// this; reading the files is the physical limit).
//
// A folder of 200 tiles of 1201 x 1201 heights and a folder of as many
// samples of the same names. Empty-tile pass: every tile is 9998 but for
// one height in its last examined row, so each is read and scanned whole
// and none is deleted. Comparison pass: the work tiles hold 9998 where the
// samples hold 0, compared with ocean as zero, so every height of both is
// looked at and all tiles match. The plain sides read the same files
// (200 or 400) with read(). Digests: tiles kept / selected, and a sampled
// sum of the bytes read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "bench/bench_scratch.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/raster/utils/TawsTiles.h"
#include "platform/sys/file.h"

namespace {

using benchcheck::Must;

constexpr int32_t kN = 1201;
constexpr int kTiles = 200;

// Room for any two ints: the compiler cannot see that i stays below kTiles.
std::string TileName(int i) {
  char b[32];
  std::snprintf(b, sizeof b, "E%03dN%02d.taws", i % 180, 10 + i / 180);
  return b;
}

std::string Tile(int16_t Fill, int16_t Other) {
  std::string b(size_t(kTawsHeadSize) + size_t(kN) * kN * 2, '\0');
  std::memcpy(&b[124], &kN, 4);
  std::memcpy(&b[128], &kN, 4);
  for (size_t k = 0; k < size_t(kN) * kN; ++k) std::memcpy(&b[kTawsHeadSize + k * 2], &Fill, 2);
  const size_t last = size_t(kN - 2) * kN + size_t(kN - 2);
  std::memcpy(&b[kTawsHeadSize + last * 2], &Other, 2);
  return b;
}

struct Folders {
  std::string work, samples, empty;
  Folders() {
    work = benchscratch::Folder("ls_bench_taws/work");
    samples = benchscratch::Folder("ls_bench_taws/samples");
    empty = benchscratch::Folder("ls_bench_taws/empty");
    const std::string w = Tile(9998, 3), s = Tile(0, 3);
    for (int i = 0; i < kTiles; ++i) {
      Must(sys::WriteWholeFile(work + "/" + TileName(i), w) && sys::WriteWholeFile(samples + "/" + TileName(i), s) &&
               sys::WriteWholeFile(empty + "/" + TileName(i), w),
           "writing the tiles");
    }
  }
};

Folders& F() {
  static Folders f;
  return f;
}

uint64_t ReadAll(const std::vector<std::string>& Dirs, std::vector<char>& Buf) {
  uint64_t d = 0;
  for (const std::string& dir : Dirs)
    for (int i = 0; i < kTiles; ++i) d += benchdigest::PlainFileDigest((dir + "/" + TileName(i)).c_str(), Buf);
  return d;
}

const int64_t kTileBytes = int64_t(kTawsHeadSize) + int64_t(kN) * kN * 2;

void BM_DeleteEmptyTiles(benchmark::State& state) {
  const std::string dir = F().empty;
  benchdigest::Run(state, kTiles * kTileBytes, [&] {
    int32_t count = 0;
    Must(DeleteEmptyTiles(dir, 9998, count), "DeleteEmptyTiles");
    return uint64_t(kTiles - count);
  });
}

void BM_ReadPlain200(benchmark::State& state) {
  std::vector<char> buf(size_t(kTileBytes) + 4096);
  benchdigest::Run(state, kTiles * kTileBytes, [&] { return ReadAll({F().empty}, buf); });
}

void BM_CompareWithSamples(benchmark::State& state) {
  benchdigest::Run(state, 2 * kTiles * kTileBytes, [&] {
    TStringCont r;
    int32_t viewed = 0;
    CompareTilesWithSamples(true, true, F().samples, F().work, r, viewed);
    return uint64_t(r.Count()) * 1000 + uint64_t(viewed);
  });
}

void BM_ReadPlain400(benchmark::State& state) {
  std::vector<char> buf(size_t(kTileBytes) + 4096);
  benchdigest::Run(state, 2 * kTiles * kTileBytes, [&] { return ReadAll({F().samples, F().work}, buf); });
}

}  // namespace

BENCHMARK(BM_DeleteEmptyTiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadPlain200)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CompareWithSamples)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadPlain400)->Unit(benchmark::kMillisecond)->MinTime(1.0);
LS_BENCHMARK_MAIN();
