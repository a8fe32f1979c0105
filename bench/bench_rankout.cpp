// targets: ls_mapstore
// Baseline: a bare walk over the same map in the same run (Reset, then
// GetNextObject, GetCode, GetLoc per record). The work: the drawing order of
// the map of the map-reading benchmark (1,000,000 objects), Rank from the
// beginning into a new TRankOut, as opening a map does. Ranking is that walk
// plus one append per record; the target is within 1.3 times the walk. Both
// sides read the same open map and run once untimed first, so that both are
// timed with the files in the page cache; each runs for at least 3 s.
// `digest` sums what each side saw per record and must be the same for both.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/bench_check.h"
#include "bench/big_map_objects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"

namespace {

struct Data {
  std::string dir, map;
  ISFFile* sf = nullptr;
  Data() {
    dir = "/tmp/ls_bench_rankout_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    map = dir + "/big.sf";
    CreateSFFile(sf);
    if (!sf->NewMap(map.c_str())) std::abort();
    TPolyMetric m;
    TPolyMetric3D m3;
    TStringCont names, values;
    TSfRawObject o;
    for (int i = 0; i < kBigMapObjects; ++i) {
      MakeBigMapObject(i, o);
      if (!AddRawObjectToMem(sf, o, m, m3, names, values)) std::abort();
    }
    if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(map.c_str())) std::abort();
    sf->Close();
    int32_t err = 0;
    if (!sf->Open(map.c_str(), false, err)) std::abort();
  }
  ~Data() {
    FreeSFFile(sf);
    std::filesystem::remove_all(dir);
  }
};

Data& TheData() {
  static Data d;
  return d;
}

// What a side saw: per record its number and its list (the walk: the list
// its code and localisation give).
int64_t Seen(int32_t List, int32_t NumbZap) { return int64_t(List) * 1000003 + NumbZap; }

int64_t RankOnce(ISFFile* sf) {
  TRankOut r;
  r.Rank(sf, true);
  int64_t digest = 0;
  for (int32_t k = 1; k <= kRankLists; ++k)
    for (int32_t j = 1; j <= r.SpisCont[k].Count(); ++j) digest += Seen(k, r.SpisCont[k].GetValue(j));
  return digest;
}

int64_t WalkOnce(ISFFile* sf, int64_t& objects) {
  int64_t digest = 0;
  objects = 0;
  benchcheck::Must(sf->Reset(), "rewinding the map");
  while (sf->GetNextObject()) {
    const int32_t code = sf->GetCode(), loc = sf->GetLoc();
    digest += Seen(TRankOut::ListOf(loc, code), sf->GetNumbZap());
    ++objects;
  }
  return digest;
}

void BM_RankOut(benchmark::State& state) {
  Data& d = TheData();
  RankOnce(d.sf);
  for (auto _ : state) {
    TRankOut r;
    r.Rank(d.sf, true);
    benchmark::DoNotOptimize(r.SpisCont[2].Count());
  }
  // Outside the timing: reading the lists back is not ranking.
  state.counters["digest"] = double(RankOnce(d.sf));
}

void BM_BareWalk(benchmark::State& state) {
  Data& d = TheData();
  int64_t objects = 0, digest = 0;
  WalkOnce(d.sf, objects);
  for (auto _ : state) {
    int64_t sum = 0;
    objects = 0;
    if (!d.sf->Reset()) {
      state.SkipWithError("rewinding the map");
      break;
    }
    while (d.sf->GetNextObject()) {
      sum += d.sf->GetCode() + d.sf->GetLoc();
      ++objects;
    }
    benchmark::DoNotOptimize(sum);
  }
  if (objects != kBigMapObjects) std::abort();
  digest = WalkOnce(d.sf, objects);
  state.counters["objects"] = double(objects);
  state.counters["digest"] = double(digest);
}

BENCHMARK(BM_RankOut)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

LS_BENCHMARK_MAIN();
