// What the hydrography benchmarks share: generated river maps of a number
// of links (ten a valley: eight along the main river, two tributaries),
// made once per run in a scratch folder, a millisecond clock and a digest
// step.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/sys/path.h"
#include "samples/HydroSample.h"

struct THydroBenchMap {
  std::string File;
  THydroSample Truth;
};

inline const THydroBenchMap& HydroBenchMap(int32_t Links, int32_t PointsPerLink = 7) {
  static std::map<std::pair<int32_t, int32_t>, THydroBenchMap> maps;
  THydroBenchMap& m = maps[{Links, PointsPerLink}];
  if (m.File.empty()) {
    const std::string dir = sys::TempDir() + "/ls_bench_hydro";
    std::filesystem::create_directories(sys::ToSystemPath(dir));
    m.File = dir + "/rivers_" + std::to_string(Links) + "_" + std::to_string(PointsPerLink) + ".sf";
    THydroSampleParams p;
    p.Rivers = Links / 10;
    p.LinksPerRiver = 8;
    p.Tributaries = 2;
    p.PointsPerLink = PointsPerLink;
    p.LakesPerRiver = 1;
    if (!MakeHydroSampleMap(m.File, p, m.Truth)) std::abort();
  }
  return m;
}

inline double HydroBenchMs(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

inline uint64_t HydroBenchMix(uint64_t h, uint64_t v) {
  return (h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2))) * 0xBF58476D1CE4E5B9ull;
}
