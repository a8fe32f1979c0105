// targets: ls_mapstore
// Baseline: reading the same object's points (GetNumbObject, GetObjMetric)
// and copying them with memcpy, in the same run. The work: start-up plus
// exit of the program-wide work objects (CreateGlobalObjects,
// FreeGlobalObjects), with a limit of 0.2 s and 64 MB added (`cold_ms` and
// `added_MB`: the first start-up and exit of the process, and its resident
// memory after the start-up less before it); and recording an
// undo step (MapUnDo->AddObj) of an object of 1,000,000 points, within 2
// times the baseline. Both sides of the recording read the same open map and
// run once untimed first, so that both are timed with the file in the page
// cache and their memory mapped; each runs for at least 3 s. `digest` sums
// the points each side ends up holding and must be the same for both (the
// side run second is in its error state where it is not). The
// monitor list is a fixed one, so that no window system is started.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapstore/UnDo.h"
#include "platform/ui/application.h"

namespace {

constexpr int kPoints = 1000000;

double ResidentMB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int64_t Digest(const TPointDouble* p, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += p[i].X * 3 + p[i].Y;
  return int64_t(s);
}

// A map of one line of kPoints points, open in slot 1 of the program-wide
// objects.
struct Data {
  std::string dir, map;
  Data() {
    ui::SetMonitorsForTest({{0, 0, 1920, 1080}});
    dir = "/tmp/ls_bench_globals_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    map = dir + "/line.sf";
    TSfRawObject o;
    o.Code = "31110000";
    o.Loc = '2';
    o.AttribLine = "9:line/";
    for (int i = 0; i < kPoints; ++i) o.Points.push_back(TXYZ{5000000.0 + i * 0.5, 7000000.0 + (i % 977) * 0.25, 0});
    TSfRawWriter w;
    if (!w.Create(map, true)) std::abort();
    w.Add(o);
    if (!w.Finish()) std::abort();
  }
  ~Data() { std::filesystem::remove_all(dir); }
  // The program's objects with the map open in slot 1.
  void Open() {
    CreateGlobalObjects();
    int32_t err = 0;
    TElProject& e = Project.ElProject[1];
    if (!e.SFFile->Open(map.c_str(), false, err)) std::abort();
    e.SFFileOpen = true;
    Project.Count = 1;
  }
};

Data& TheData() {
  static Data d;
  return d;
}

// The first start-up and exit of the process, cold: every page it touches
// is new. Resident memory added by the start-up, and the time of both.
struct TColdStart {
  double AddedMB = 0, Ms = 0;
  TColdStart() {
    ui::SetMonitorsForTest({{0, 0, 1920, 1080}});
    const double before = ResidentMB();
    const auto t0 = std::chrono::steady_clock::now();
    CreateGlobalObjects();
    AddedMB = ResidentMB() - before;
    FreeGlobalObjects();
    Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
};

void BM_StartUpAndExit(benchmark::State& state) {
  static const TColdStart cold;  // before any other work of the process
  for (auto _ : state) {
    CreateGlobalObjects();
    FreeGlobalObjects();
  }
  state.counters["added_MB"] = cold.AddedMB;
  state.counters["cold_ms"] = cold.Ms;
}

// One recording, its step reused as the store reuses its geometries.
int64_t RecordOnce() {
  MapUnDo->fCnt = MapUnDo->fCntCurr = 0;
  if (!MapUnDo->AddObj(kUnDoChanged, 1, 1)) std::abort();
  TPolyMetric& m = *MapUnDo->fUnDo[1].Metric;
  return Digest(m.GetPointerToPoints(), m.CountPoints());
}

void BM_RecordStep(benchmark::State& state) {
  Data& d = TheData();
  d.Open();
  int64_t digest = RecordOnce();
  for (auto _ : state) {
    MapUnDo->fCnt = MapUnDo->fCntCurr = 0;
    benchmark::DoNotOptimize(MapUnDo->AddObj(kUnDoChanged, 1, 1));
  }
  digest = RecordOnce();
  if (MapUnDo->fUnDo[1].Metric->CountPoints() != kPoints) std::abort();
  state.counters["digest"] = double(digest);
  benchcheck::Agree(state, "the digest of the object's points", double(digest));
  FreeGlobalObjects();
}

void BM_ReadAndMemcpy(benchmark::State& state) {
  Data& d = TheData();
  d.Open();
  ISFFile* sf = Project.ElProject[1].SFFile;
  TPolyMetric m;
  std::vector<TPointDouble> copy;
  auto once = [&] {
    if (!sf->GetNumbObject(1) || !GetObjMetric(sf, m)) std::abort();
    copy.resize(size_t(m.CountPoints()));
    std::memcpy(copy.data(), m.GetPointerToPoints(), copy.size() * sizeof(TPointDouble));
  };
  once();
  for (auto _ : state) {
    once();
    benchmark::DoNotOptimize(copy.data());
  }
  state.counters["digest"] = double(Digest(copy.data(), int(copy.size())));
  benchcheck::Agree(state, "the digest of the object's points", double(Digest(copy.data(), int(copy.size()))));
  FreeGlobalObjects();
}

BENCHMARK(BM_StartUpAndExit)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RecordStep)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ReadAndMemcpy)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

LS_BENCHMARK_MAIN();
