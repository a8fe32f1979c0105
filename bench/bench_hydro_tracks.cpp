// targets: ls_samples
// Mouths, sources and tracks of the hydrography: on generated river maps of
// about 10,000 and 100,000 river links (as in bench_hydro_arcs: the network
// is selected, crossed with the contours, its banks aligned and its heights
// interpolated along arcs, not timed), FindMouthsAndSources and FormTracks
// are timed; and on maps of braided rivers, 10^4 and 10^5 links in groups
// of 200 (reaches of two channels of different lengths between common
// nodes, one outlet with the mouth, one source, heights at both ends and at
// every tenth node) the same two routines. (The track rounds fill a group
// some reaches at a time and run the group's filling once a round, so one
// group alone grows with the square of its links.) No outside library does this work; the target is growth no
// worse than n log n (at most 15 times the time for 10 times the links).
//
// Per-stage CPU times (ms), the counts of tracks, heights and errors and a
// digest of the heights are printed. A run that finds an error, or other
// than a track a river (three a valley, two a braid), is in its error state.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/hydro_bench_maps.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/MouthsTracks.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/hydro/OppositeBanks.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"

namespace {

uint64_t NetworkDigest(int32_t& Known, int32_t& Tracks) {
  uint64_t h = 0;
  Known = Tracks = 0;
  for (int32_t g = 1; g <= HydroGroups->Count; ++g)
    for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) {
      const TLinkExt& l = *HydroGroups->Group(g)->Link(i);
      Tracks += l.CountTreck() > 0;
      for (int32_t v = 1; v <= l.CountXY(); ++v) {
        const TDoubleInt hv = l.GetH(v);
        if (!IsKnownHeightKind(hv.ValInt)) continue;
        ++Known;
        h = HydroBenchMix(h, uint64_t(std::llround(hv.ValDouble * 1000)) * 31 + uint64_t(hv.ValInt));
      }
    }
  return h;
}

void BM_MouthsAndTracks(benchmark::State& state) {
  const int32_t links = int32_t(state.range(0));
  const THydroBenchMap& M = HydroBenchMap(links, 7, links >= 100000 ? 20 : 5, 10);
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(std::filesystem::path(M.File).parent_path());
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  if (!sf->Open(M.File.c_str(), false, err)) std::abort();
  double mouthMs = 0, trackMs = 0;
  uint64_t digest = 0;
  int32_t passes = 0, known = 0, tracks = 0, errors = 0;
  TSpisok list;
  for (auto _ : state) {
    state.PauseTiming();
    ClearHydroWork();
    if (!SelectHydroAndFormChains(sf, "311*", false, 1, 0.7, true, "141", "12", "180")) std::abort();
    if (!ProcessRiverContourCrossings(sf, "2*", "141", 1)) std::abort();
    if (!CalcOppositeBanks(sf, "311*", "141", 0.7)) std::abort();
    if (!TransferBankInfo(sf, 1)) std::abort();
    int32_t count = 0;
    if (!InterpolateAlongArcs(sf, list, count, 1)) std::abort();
    list.Clear();
    state.ResumeTiming();
    double t = HydroBenchCpuMs();
    if (!FindMouthsAndSources(list)) std::abort();
    mouthMs += HydroBenchCpuMs() - t;
    list.Clear();
    t = HydroBenchCpuMs();
    if (!FormTracks(sf, list, "141", 3)) std::abort();
    trackMs += HydroBenchCpuMs() - t;
    state.PauseTiming();
    errors = list.Count();
    digest = NetworkDigest(known, tracks);
    ++passes;
    state.ResumeTiming();
  }
  state.counters["mouths_ms"] = mouthMs / passes;
  state.counters["tracks_ms"] = trackMs / passes;
  state.counters["links"] = double(M.Truth.Links.size());
  state.counters["groups"] = HydroGroups->Count;
  state.counters["tracks"] = tracks;
  state.counters["known"] = known;
  state.counters["errors"] = errors;
  state.counters["digest"] = double(digest % 1000000007);
  FreeSFFile(sf);
  std::filesystem::current_path(cwd);
  // A track a river of a valley (its main river and two tributaries, ten
  // links a valley), and no error on the network the maps were made with.
  if (benchcheck::Same(state, "errors", errors, 0))
    benchcheck::Same(state, "tracks", int64_t(tracks), int64_t(M.Truth.Links.size()) / 10 * 3);
}

// Braided rivers of kBraidLinks links each (a group each, large enough to be
// divided by further track starts), about Links links in all.
constexpr int32_t kBraidLinks = 200;

void MakeBraid(TGroupLinkExt& g, int32_t Links, uint32_t Seed);

void MakeBraids(int32_t Links) {
  HydroGroups->Clear();
  for (int32_t k = 0; k < Links / kBraidLinks; ++k) MakeBraid(*HydroGroups->AddEmptyGroup(), kBraidLinks, uint32_t(k + 1));
}

void MakeBraid(TGroupLinkExt& g, int32_t Links, uint32_t Seed) {
  std::mt19937 rnd(Seed);
  std::uniform_real_distribution<double> bend(5, 400);
  auto add = [&](std::vector<TPointDouble> pts) -> TLinkExt& {
    TLinkExt& l = *g.AddEmptyLink();
    if (!l.SetMetric(pts.data(), int32_t(pts.size()))) std::abort();
    PadLinkHeights(l);
    l.LinkData.ID = g.Count;
    l.LinkData.NumbZap = g.Count;
    l.LinkData.Loc = 2;
    l.LinkData.LocBuf = 2;
    if (!l.CalcDist()) std::abort();
    return l;
  };
  const int32_t reaches = (Links - 2) / 2;
  add({{0, -100}, {0, 0}}).SetH(1, TDoubleInt{2, 0});
  // Node k is at Y = 100 k and, every tenth, carries a height.
  std::vector<std::vector<std::pair<int32_t, int32_t>>> at(size_t(reaches) + 1);  // (link, vertex) per node
  at[0].push_back({1, 2});
  for (int32_t k = 0; k < reaches; ++k) {
    const double y0 = 100.0 * k;
    for (double side : {-1.0, 1.0}) {
      TLinkExt& l = add({{0, y0}, {side * bend(rnd), y0 + 50}, {0, y0 + 100}});
      at[size_t(k)].push_back({g.Count, 1});
      at[size_t(k) + 1].push_back({g.Count, 3});
      if ((k + 1) % 10 == 0) l.SetH(3, TDoubleInt{3, 0.01 * (k + 1)});
    }
  }
  TLinkExt& src = add({{0, 100.0 * reaches}, {0, 100.0 * reaches + 100}});
  src.SetH(2, TDoubleInt{2, 0.01 * reaches + 1});
  at[size_t(reaches)].push_back({g.Count, 1});
  for (const auto& node : at)
    for (size_t a = 0; a < node.size(); ++a)
      for (size_t b = a + 1; b < node.size(); ++b) {
        g.Link(node[a].first)->AddLink(node[b].first, node[a].second, node[b].second);
        g.Link(node[b].first)->AddLink(node[a].first, node[b].second, node[a].second);
      }
}

void BM_BraidedTracks(benchmark::State& state) {
  double mouthMs = 0, trackMs = 0;
  uint64_t digest = 0;
  int32_t passes = 0, known = 0, tracks = 0, errors = 0;
  TSpisok list;
  for (auto _ : state) {
    state.PauseTiming();
    ClearHydroWork();
    MakeBraids(int32_t(state.range(0)));
    list.Clear();
    state.ResumeTiming();
    double t = HydroBenchCpuMs();
    if (!FindMouthsAndSources(list)) std::abort();
    mouthMs += HydroBenchCpuMs() - t;
    list.Clear();
    t = HydroBenchCpuMs();
    if (!FormTracks(nullptr, list, "141", 3)) std::abort();
    trackMs += HydroBenchCpuMs() - t;
    state.PauseTiming();
    errors = list.Count();
    digest = NetworkDigest(known, tracks);
    ++passes;
    state.ResumeTiming();
  }
  state.counters["mouths_ms"] = mouthMs / passes;
  state.counters["tracks_ms"] = trackMs / passes;
  state.counters["links"] = double(HydroGroups->Count) * kBraidLinks;
  state.counters["groups"] = HydroGroups->Count;
  state.counters["tracks"] = tracks;
  state.counters["known"] = known;
  state.counters["errors"] = errors;
  state.counters["digest"] = double(digest % 1000000007);
  // A track a channel of each braid (two a group), and no error.
  if (benchcheck::Same(state, "errors", errors, 0)) benchcheck::Same(state, "tracks", tracks, 2 * HydroGroups->Count);
}

BENCHMARK(BM_MouthsAndTracks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BraidedTracks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return RunHydroBenchmarks(argc, argv); }
