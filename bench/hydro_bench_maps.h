// What the hydrography benchmarks share: generated river maps of a number
// of links (ten a valley: eight along the main river, two tributaries),
// made once per run in a scratch folder, the clocks, a digest step and the
// main block.
#pragma once
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include <benchmark/benchmark.h>

#include "bench/bench_check.h"
#include "landscribe/hydro/GidroUnit.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "samples/HydroSample.h"

struct THydroBenchMap {
  std::string File;
  THydroSample Truth;
};

// Rows: the valleys are laid out in that many rows (a map of one long row
// grows thin as the links grow).
// AreaRiverStep: see THydroSampleParams.
inline const THydroBenchMap& HydroBenchMap(int32_t Links, int32_t PointsPerLink = 7, int32_t Rows = 1,
                                           double AreaRiverStep = 0) {
  static std::map<std::tuple<int32_t, int32_t, int32_t, double>, THydroBenchMap> maps;
  THydroBenchMap& m = maps[{Links, PointsPerLink, Rows, AreaRiverStep}];
  if (m.File.empty()) {
    const std::string dir = sys::TempDir() + "/ls_bench_hydro";
    std::filesystem::create_directories(sys::ToSystemPath(dir));
    m.File = dir + "/rivers_" + std::to_string(Links) + "_" + std::to_string(PointsPerLink) + "_" +
             std::to_string(Rows) + (AreaRiverStep > 0 ? "_a" + std::to_string(int(AreaRiverStep)) : "") + ".sf";
    THydroSampleParams p;
    p.Rows = Rows;
    p.Rivers = Links / 10 / Rows;
    p.LinksPerRiver = 8;
    p.Tributaries = 2;
    p.PointsPerLink = PointsPerLink;
    p.LakesPerRiver = 1;
    p.AreaRiverStep = AreaRiverStep;
    if (!MakeHydroSampleMap(m.File, p, m.Truth)) std::abort();
  }
  return m;
}

inline double HydroBenchMs(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

// The process's CPU time in milliseconds (steadier than the wall clock on a
// shared machine).
inline double HydroBenchCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline uint64_t HydroBenchMix(uint64_t h, uint64_t v) {
  return (h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2))) * 0xBF58476D1CE4E5B9ull;
}

// Set by a benchmark whose result is wrong: the program then ends with
// status 1.
inline bool gHydroBenchFailed = false;

// Runs the benchmarks with the hydrography window's work objects and the
// program-wide network made (and freed after).
inline int RunHydroBenchmarks(int argc, char** argv) {
  ui::SetMonitorsForTest({});
  GidroForm = new TGidroForm;
  HydroGroups = new TArrGroupLinkExt;
  HydroGroup = new TGroupLinkExt;
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  delete GidroForm;
  delete HydroGroups;
  delete HydroGroup;
  return gHydroBenchFailed ? 1 : status;
}
