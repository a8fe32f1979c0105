// targets: ls_samples
// The whole hydro-basin run of the utilities window (filtering, seas,
// lakes, contour adjacency, the network, heights from water bodies, sea
// junctions, contour crossings, banks, interpolation along arcs, mouths and
// tracks, the results and the islands) on generated river maps of about
// 10,000 and 100,000 river links with their contours (the larger about a
// million objects), each stage's CPU time reported. No outside library
// does this work; the target is growth no worse than n log n (at most 15
// times the time for 10 times the links).
//
// A digest of the spot heights written and their count are printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/hydro_bench_maps.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/ContourAdjacency.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroResults.h"
#include "landscribe/hydro/MouthsTracks.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/hydro/OppositeBanks.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"

namespace {

constexpr const char* kStages[] = {"filter", "seas", "lakes", "adjacency", "select", "areal", "junctions",
                                   "crossings", "banks", "transfer", "arcs", "mouths", "tracks", "write",
                                   "islands"};
constexpr int kStageCount = int(sizeof kStages / sizeof kStages[0]);

void BM_HydroBasin(benchmark::State& state) {
  const int32_t links = int32_t(state.range(0));
  const THydroBenchMap& M = HydroBenchMap(links, 7, links >= 100000 ? 20 : 5, 10);
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(std::filesystem::path(M.File).parent_path());
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  double ms[kStageCount] = {};
  int32_t passes = 0, spots = 0;
  uint64_t digest = 0;
  TSpisok list;
  for (auto _ : state) {
    state.PauseTiming();
    ClearHydroWork();
    sf->Close();
    int32_t err = 0;
    // On work copies: the generated map stays as it was for the next pass.
    if (!sf->Open(M.File.c_str(), true, err)) std::abort();
    int32_t last = 0;
    if (sf->Reset())
      while (sf->GetNextObject()) last = std::max(last, sf->GetNumbZap());
    state.ResumeTiming();
    int stage = 0;
    double t = HydroBenchCpuMs();
    auto lap = [&] {
      const double now = HydroBenchCpuMs();
      ms[stage++] += now - t;
      t = now;
    };
    int32_t a = 0, b = 0;
    // Each stage says whether it worked; the first that did not stops the
    // run, as its later stages would work on a half-made network.
    const char* failed = nullptr;
    auto step = [&](bool done) {
      lap();
      if (!done) failed = kStages[stage - 1];
      return done;
    };
    DeleteDuplicateVertices("3*", sf, a, 1, b);
    lap();
    bool ok = step(AssignSeaHeights(sf, "3123*", true, a, 0, "141"));
    ok = ok && step(AssignLakeHeights(sf, "3121*", "3122*", "344*", a, 1, "141", "12"));
    ok = ok && step(FindContourAdjacency(sf, "3*", "141", a, 1, 0.7));
    ok = ok && step(SelectHydroAndFormChains(sf, "311*", false, 1, 0.7, true, "141", "12", "180"));
    ok = ok && step(AssignRiverHeightsFromAreal(sf, "141", *HydroGroups, 1));
    ok = ok && step(MarkSeaJunctions(sf, 1));
    ok = ok && step(ProcessRiverContourCrossings(sf, "2*", "141", 1));
    ok = ok && step(CalcOppositeBanks(sf, "311*", "141", 0.7));
    ok = ok && step(TransferBankInfo(sf, 1));
    list.Clear();
    ok = ok && step(InterpolateAlongArcs(sf, list, a, 1));
    list.Clear();
    ok = ok && step(FindMouthsAndSources(list));
    list.Clear();
    ok = ok && step(FormTracks(sf, list, "141", 3));
    ok = ok && step(WriteHydroResult(sf, "141", false));
    ok = ok && step(FillIslandSpotHeights(sf, "141", 0.1));
    if (!ok) {
      state.SkipWithError((std::string("the stage failed: ") + failed).c_str());
      break;
    }
    state.PauseTiming();
    spots = 0;
    digest = 0;
    std::string v;
    if (sf->Reset())
      while (sf->GetNextObject())
        if (sf->GetNumbZap() > last && GetAttrValueByName(sf, "141", v)) {
          ++spots;
          digest = HydroBenchMix(digest, uint64_t(std::llround(std::atof(v.c_str()) * 100)));
        }
    ++passes;
    state.ResumeTiming();
  }
  for (int k = 0; k < kStageCount; ++k) state.counters[std::string(kStages[k]) + "_ms"] = ms[k] / passes;
  state.counters["links"] = double(M.Truth.Links.size());
  state.counters["spots"] = spots;
  state.counters["digest"] = double(digest % 1000000007);
  sf->Close();
  FreeSFFile(sf);
  std::filesystem::current_path(cwd);
}
BENCHMARK(BM_HydroBasin)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return RunHydroBenchmarks(argc, argv); }
