// targets: ls_samples
// The first two stages of the hydrography on generated river maps of about
// 10,000 and 100,000 river links (ten links a valley: eight along the main
// river, two tributaries; 100 points a link, so the larger map holds about
// 10^7 river vertices; the valleys in 5 rows of 200 and 20 rows of 500,
// so that neither map is one long thin row) with their contours, lakes,
// marks, a sea and the frame: the selection into the network with its
// groups and joints, and the crossings with the contours with the flow
// direction. No outside library does this work; the target is growth no
// worse than n log n (at most 11 times the time for 10 times the links),
// which holds only when the links of a group, the joints and the crossings
// are found through indices.
//
// Per-stage CPU times (ms), the counts of groups, joints, heights and
// directions, the share of main links given their true direction, the
// links given the wrong one and a digest of the network are printed, and
// on the larger map the growth of the time of both stages from the smaller
// one (growth_x, between the fastest of three passes of each). The flow direction must not depend on how densely the
// rivers are digitised: at 100 points a link the true direction is to be
// found on at least half the main links (4,000 of 8,000 at 10^4 links, as
// the flow test reached when the readings of the contour at several scales
// were first held to agree), and on no link the wrong one; below that, or
// with a growth above 11 times, the run fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "bench/hydro_bench_maps.h"
#include "samples/HydroSample.h"

namespace {

// The target: at most this many times the time for ten times the links.
constexpr double kMostGrowth = 11;
// CPU time of both stages (ms) per map size run so far.
std::map<int32_t, double> gStageMs;

void BM_SelectionAndCrossings(benchmark::State& state) {
  // Valleys in rows so that neither map is one long row: 5 rows of 200
  // valleys, 20 rows of 500.
  const int32_t links = int32_t(state.range(0));
  const THydroBenchMap& M = HydroBenchMap(links, 100, links >= 100000 ? 20 : 5);
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(std::filesystem::path(M.File).parent_path());
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  if (!sf->Open(M.File.c_str(), false, err)) std::abort();
  double selMs = 0, crossMs = 0, fastestMs = 1e300;
  uint64_t digest = 0;
  int32_t passes = 0, groups = 0, joints = 0, heights = 0, directed = 0, right = 0, wrong = 0, mains = 0;
  std::map<int32_t, const THydroSampleLink*> byRec;
  for (const THydroSampleLink& t : M.Truth.Links) byRec[t.NumbZap] = &t;
  for (auto _ : state) {
    state.PauseTiming();
    ClearHydroWork();
    state.ResumeTiming();
    double t = HydroBenchCpuMs();
    if (!SelectHydroAndFormChains(sf, "311*", false, 1, 0.7, true, "141", "12", "180")) std::abort();
    const double selPass = HydroBenchCpuMs() - t;
    selMs += selPass;
    t = HydroBenchCpuMs();
    if (!ProcessRiverContourCrossings(sf, "2*", "141", 1)) std::abort();
    const double crossPass = HydroBenchCpuMs() - t;
    crossMs += crossPass;
    // The growth is taken between the fastest passes: the machine may be
    // busy with other work during one.
    fastestMs = std::min(fastestMs, selPass + crossPass);
    state.PauseTiming();
    uint64_t h = 0;
    groups = HydroGroups->Count;
    joints = heights = directed = right = wrong = mains = 0;
    for (int32_t g = 1; g <= HydroGroups->Count; ++g)
      for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) {
        const TLinkExt& l = *HydroGroups->Group(g)->Link(i);
        joints += l.CountLinks();
        h = HydroBenchMix(h, uint64_t(l.LinkData.NumbZap) * 131 + uint64_t(l.CountXY()) * 7 + uint64_t(l.LinkData.Direct + 2));
        for (int32_t v = 1; v <= l.LinkData.SpisH.Count(); ++v)
          if (l.GetH(v).ValInt == 3) {
            ++heights;
            h = HydroBenchMix(h, uint64_t(v) * 1000003u + uint64_t(l.GetH(v).ValDouble));
          }
        auto it = byRec.find(l.LinkData.NumbZap);
        if (it == byRec.end()) continue;
        directed += l.LinkData.Direct != 0;
        wrong += l.LinkData.Direct == -it->second->Direct;
        if (!it->second->Tributary) {
          ++mains;
          right += l.LinkData.Direct == it->second->Direct;
        }
      }
    digest = h;
    ++passes;
    state.ResumeTiming();
  }
  state.counters["select_ms"] = selMs / passes;
  state.counters["cross_ms"] = crossMs / passes;
  state.counters["links"] = double(M.Truth.Links.size());
  state.counters["groups"] = groups;
  state.counters["joints"] = joints;
  state.counters["kind3"] = heights;
  state.counters["directed"] = directed;
  state.counters["main_right_pct"] = mains > 0 ? 100.0 * right / mains : 0;
  state.counters["main_right"] = right;
  state.counters["mains"] = mains;
  state.counters["wrong"] = wrong;
  state.counters["digest"] = double(digest % 1000000007);
  gStageMs[links] = fastestMs;
  double growth = 0;
  if (auto smaller = gStageMs.find(links / 10); smaller != gStageMs.end() && smaller->second > 0) {
    growth = fastestMs / smaller->second;
    state.counters["growth_x"] = growth;
    // Told also when the run fails (the counters are then not shown).
    std::printf("growth from %d to %d links: %.0f ms to %.0f ms, %.2f times\n", smaller->first, links,
                smaller->second, fastestMs, growth);
  }
  if (wrong > 0 || int64_t(right) * 2 < int64_t(mains)) {
    state.SkipWithError(wrong > 0 ? "a link is given the wrong flow direction"
                                  : "the flow direction is lost on a densely digitised river");
    gHydroBenchFailed = true;
  } else if (growth > kMostGrowth) {
    state.SkipWithError("the stages grow faster than n log n");
    gHydroBenchFailed = true;
  }
  FreeSFFile(sf);
  std::filesystem::current_path(cwd);
}

BENCHMARK(BM_SelectionAndCrossings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return RunHydroBenchmarks(argc, argv); }
