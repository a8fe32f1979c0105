// targets: ls_samples
// The height sources of the hydrography and the monotonicity check on
// generated river maps of about 10,000 and 100,000 river links (ten links a
// valley: eight along the main river, two tributaries), with a lake and a
// spot height beside every valley, water-edge marks on the rivers and lakes,
// contours, a sea and the frame. No outside library does this work; the
// target is growth no worse than n log n (at most 15 times the time for 10
// times the links), which holds only when marks and links are found through
// an index and not scanned for every water body.
//
// One pass, on a fresh work copy of the map with the simple chains and a
// network of one group per valley built untimed: sea heights, lake heights
// from their marks, the simple-river variant, the marks onto the network,
// the areal heights onto the network, sea junctions and frame points; the
// monotonicity check is timed on its own. Per-step times (ms) and a digest
// of the heights given are printed; the check must find one chain for each
// link given a wrong height (one in a hundred), or it is in its error state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "bench/hydro_bench_maps.h"
#include "samples/HydroSample.h"

namespace {


// A fresh work copy of the map, the simple chains, and a network of one
// group per valley (its river links, then its lake as an area link).
void Prepare(ISFFile*& SF, const THydroBenchMap& M) {
  if (SF != nullptr) SF->Close();
  int32_t err = 0;
  if (!SF->Open(M.File.c_str(), true, err)) std::abort();
  ClearHydroWork();
  if (!SelectRiversAndFormChains(SF, "311*", "141")) std::abort();
  AddHydroSampleNetwork(M.Truth, *HydroGroups);
  TPolyMetric m;
  const size_t lakes = M.Truth.Lakes.size(), perValley = lakes / std::max<size_t>(1, size_t(HydroGroups->Count));
  for (size_t i = 0; i < lakes; ++i) {
    const int32_t rec = M.Truth.Lakes[i].NumbZap;
    if (!SF->GetNumbObject(rec) || !GetObjMetric(SF, m)) std::abort();
    TLinkExt* l = HydroGroups->Group(int32_t(i / std::max<size_t>(1, perValley)) + 1)->AddEmptyLink();
    if (!l->SetMetric(m.GetPointerToPoints(), m.CountPoints())) std::abort();
    l->LinkData.Loc = 3;
    l->LinkData.NumbZap = rec;
  }
  HydroKnownAreaList->AddVal(M.Truth.SeaNumbZap);
}

uint64_t NetworkDigest(uint64_t h) {
  for (int32_t g = 1; g <= HydroGroups->Count; ++g)
    for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) {
      const TLinkExt& l = *HydroGroups->Group(g)->Link(i);
      for (int32_t v = 1; v <= l.LinkData.SpisH.Count(); ++v)
        h = HydroBenchMix(h, uint64_t(l.GetH(v).ValInt) * 1000003u + uint64_t(l.GetH(v).ValDouble * 1000));
      h = HydroBenchMix(h, uint64_t(l.CountOnSea() * 7 + l.CountOnFrame()));
    }
  return h;
}

void BM_HeightSources(benchmark::State& state) {
  const THydroBenchMap& M = HydroBenchMap(int32_t(state.range(0)));
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  std::map<std::string, double> step;
  uint64_t digest = 0;
  int32_t passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Prepare(sf, M);
    state.ResumeTiming();
    uint64_t h = 0;
    int32_t count = 0;
    auto t = std::chrono::steady_clock::now();
    // A step that did not work stops the run: the later ones would time
    // work on heights that are not there.
    bool ok = AssignSeaHeights(sf, "3123*", true, count, 0, "141");
    step["sea"] += HydroBenchMs(t);
    h = HydroBenchMix(h, uint64_t(count));
    t = std::chrono::steady_clock::now();
    ok = ok && AssignLakeHeights(sf, "3121*", "3122*", "344*", count, 1, "141", "12");
    step["lakes"] += HydroBenchMs(t);
    h = HydroBenchMix(h, uint64_t(count));
    t = std::chrono::steady_clock::now();
    ok = ok && AssignHeightsFromWaterEdges(sf, "3121*", "344*", 1, "141", "12");
    step["simple"] += HydroBenchMs(t);
    t = std::chrono::steady_clock::now();
    ok = ok && AssignNetworkHeightsFromMarks(sf, *HydroGroups, "141", "12", 1);
    step["marks"] += HydroBenchMs(t);
    t = std::chrono::steady_clock::now();
    ok = ok && AssignRiverHeightsFromAreal(sf, "141", *HydroGroups, 1);
    step["areal"] += HydroBenchMs(t);
    t = std::chrono::steady_clock::now();
    ok = ok && MarkSeaJunctions(sf, 1) && MarkFramePoints(sf, 1);
    step["sea+frame"] += HydroBenchMs(t);
    if (!ok) {
      state.SkipWithError("a height step failed");
      break;
    }
    state.PauseTiming();
    h = NetworkDigest(h);
    for (int32_t i = 1; i <= HydroChains->Group(1)->Count; ++i) {
      const TLink& l = *HydroChains->Group(1)->Link(i);
      for (int32_t v = 1; v <= l.LinkData.SpisH.Count(); ++v) h = HydroBenchMix(h, uint64_t(l.GetH(v).ValDouble * 1000));
    }
    digest = h;
    ++passes;
    state.ResumeTiming();
  }
  for (auto& [name, ms] : step) state.counters[name + "_ms"] = ms / passes;
  state.counters["links"] = double(M.Truth.Links.size());
  state.counters["marks"] = M.Truth.Marks + M.Truth.SpotHeights;
  state.counters["lakes"] = double(M.Truth.Lakes.size());
  state.counters["digest"] = double(digest % 1000000007);
  FreeSFFile(sf);
}

void BM_CheckRiversMonotonic(benchmark::State& state) {
  const THydroBenchMap& M = HydroBenchMap(int32_t(state.range(0)));
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  Prepare(sf, M);
  int32_t seas = 0;
  if (!AssignSeaHeights(sf, "3123*", true, seas, 0, "141") ||
      !AssignHeightsFromWaterEdges(sf, "3121*", "344*", 1, "141", "12")) {
    state.SkipWithError("the heights from water bodies failed");
    FreeSFFile(sf);
    return;
  }
  // The true heights at every third vertex, as the crossings with contours
  // would give them, and one wrong height in every hundredth link.
  TGroupLink& g = *HydroChains->Group(1);
  std::map<int32_t, const THydroSampleLink*> byRec;
  for (const THydroSampleLink& t : M.Truth.Links) byRec[t.NumbZap] = &t;
  for (int32_t i = 1; i <= g.Count; ++i) {
    TLink& l = *g.Link(i);
    const THydroSampleLink& t = *byRec.at(l.LinkData.LinkObj);
    for (int32_t v = 1; v <= l.CountXY(); v += 3)
      if (l.GetH(v).ValInt == 0) l.SetH(v, TDoubleInt{3, t.Heights[size_t(v) - 1] + (i % 100 == 0 ? 500 : 0)});
  }
  TSpisok err;
  int32_t nonMono = 0;
  for (auto _ : state) {
    err.Clear();
    if (!CheckRiversMonotonic(err, nonMono)) {
      state.SkipWithError("CheckRiversMonotonic found no chains");
      break;
    }
  }
  uint64_t h = HydroBenchMix(uint64_t(nonMono), uint64_t(err.Count()));
  for (int32_t i = 1; i <= g.Count; ++i) h = HydroBenchMix(h, uint64_t(g.Link(i)->LinkData.Direct + 2));
  state.counters["links"] = g.Count;
  state.counters["non_monotonic"] = nonMono;
  state.counters["error_points"] = err.Count();
  state.counters["digest"] = double(h % 1000000007);
  FreeSFFile(sf);
  // The check finds the chains of the links given a wrong height, and no
  // others.
  if (!state.error_occurred()) benchcheck::Same(state, "chains not monotonic", nonMono, g.Count / 100);
}

BENCHMARK(BM_HeightSources)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CheckRiversMonotonic)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) { return RunHydroBenchmarks(argc, argv); }
