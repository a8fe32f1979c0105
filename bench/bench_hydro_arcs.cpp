// targets: ls_samples
// Heights along arcs and the opposite banks on generated river maps of about
// 10,000 and 100,000 river links (ten links a valley, 7 points a link, the
// valleys in rows so that both maps are about square, an areal river of
// vertices every 10 m along its 8 km banks and a lake with islands in every
// row): the network is selected and crossed with
// the contours (not timed), then the pairing of the areal rivers
// (CalcOppositeBanks), the alignment of their banks (TransferBankInfo) and
// the interpolation along arcs (InterpolateAlongArcs) are timed. A second
// benchmark pairs one meandering areal river of 10^4 and 10^5 vertices.
// No outside library does this work; the target is growth no worse than
// n log n (at most 15 times the time for 10 times the work).
//
// Per-stage CPU times (ms), counts of pairs, heights and directions and a
// digest of the heights are printed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/hydro_bench_maps.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/hydro/OppositeBanks.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"

namespace {

void BM_ArcsAndBanks(benchmark::State& state) {
  const int32_t links = int32_t(state.range(0));
  const THydroBenchMap& M = HydroBenchMap(links, 7, links >= 100000 ? 20 : 5, 10);
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(std::filesystem::path(M.File).parent_path());
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  if (!sf->Open(M.File.c_str(), false, err)) std::abort();
  double pairMs = 0, bankMs = 0, interpMs = 0;
  uint64_t digest = 0;
  int32_t passes = 0, pairs = 0, known = 0, directed = 0, pieces = 0, removed = 0;
  TSpisok errors;
  for (auto _ : state) {
    state.PauseTiming();
    ClearHydroWork();
    if (!SelectHydroAndFormChains(sf, "311*", false, 1, 0.7, true, "141", "12", "180")) std::abort();
    if (!ProcessRiverContourCrossings(sf, "2*", "141", 1)) std::abort();
    state.ResumeTiming();
    double t = HydroBenchCpuMs();
    if (!CalcOppositeBanks(sf, "3112*", "141", 0.7)) std::abort();
    pairMs += HydroBenchCpuMs() - t;
    t = HydroBenchCpuMs();
    if (!TransferBankInfo(sf, 1)) std::abort();
    bankMs += HydroBenchCpuMs() - t;
    t = HydroBenchCpuMs();
    int32_t count = 0;
    if (!InterpolateAlongArcs(sf, errors, count, 1)) std::abort();
    interpMs += HydroBenchCpuMs() - t;
    state.PauseTiming();
    pairs = 0;
    for (int32_t k = 1; k <= HydroStageWork->EqCoast.Count(); ++k) pairs += HydroStageWork->EqCoast.Get(k)->Spis1->Count();
    uint64_t h = 0;
    known = directed = pieces = 0;
    removed = HydroGroups->CountDZ;
    for (int32_t g = 1; g <= HydroGroups->Count; ++g)
      for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) {
        const TLinkExt& l = *HydroGroups->Group(g)->Link(i);
        ++pieces;
        directed += l.LinkData.Direct != 0;
        for (int32_t v = 1; v <= l.CountXY(); ++v) {
          const TDoubleInt hv = l.GetH(v);
          if (!IsKnownHeightKind(hv.ValInt)) continue;
          ++known;
          h = HydroBenchMix(h, uint64_t(std::llround(hv.ValDouble * 1000)) * 31 + uint64_t(hv.ValInt));
        }
      }
    digest = h;
    ++passes;
    state.ResumeTiming();
  }
  state.counters["pair_ms"] = pairMs / passes;
  state.counters["banks_ms"] = bankMs / passes;
  state.counters["interp_ms"] = interpMs / passes;
  state.counters["links"] = double(M.Truth.Links.size());
  state.counters["pairs"] = pairs;
  state.counters["pieces"] = pieces;
  state.counters["removed"] = removed;
  state.counters["known"] = known;
  state.counters["directed"] = directed;
  state.counters["digest"] = double(digest % 1000000007);
  FreeSFFile(sf);
  std::filesystem::current_path(cwd);
}

// A meandering areal river 40 m wide with vertices every 10 m on both banks.
std::vector<TPointDouble> MeanderOutline(int32_t Vertices) {
  const int32_t n = Vertices / 2;
  std::vector<TPointDouble> c(static_cast<size_t>(n)), nrm(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double s = 10.0 * i;
    c[size_t(i)] = TPointDouble{300 * std::sin(s / 700), s};
    const double dx = 300 * std::cos(s / 700) / 700, dy = 1, len = std::hypot(dx, dy);
    nrm[size_t(i)] = TPointDouble{dy / len, -dx / len};
  }
  std::vector<TPointDouble> pts;
  for (int32_t i = 0; i < n; ++i)
    pts.push_back({c[size_t(i)].X + 20 * nrm[size_t(i)].X, c[size_t(i)].Y + 20 * nrm[size_t(i)].Y});
  for (int32_t i = n - 1; i >= 0; --i)
    pts.push_back({c[size_t(i)].X - 20 * nrm[size_t(i)].X, c[size_t(i)].Y - 20 * nrm[size_t(i)].Y});
  return pts;
}

void BM_PairAreaRiver(benchmark::State& state) {
  const std::vector<TPointDouble> pts = MeanderOutline(int32_t(state.range(0)));
  std::vector<int32_t> own, opp;
  double ms = 0;
  int32_t passes = 0;
  for (auto _ : state) {
    const double t = HydroBenchCpuMs();
    PairOppositeVertices(pts, false, own, opp);
    ms += HydroBenchCpuMs() - t;
    ++passes;
  }
  uint64_t h = 0;
  for (size_t k = 0; k < own.size(); ++k) h = HydroBenchMix(h, uint64_t(own[k]) * 1000003u + uint64_t(opp[k]));
  state.counters["pair_ms"] = ms / passes;
  state.counters["vertices"] = double(pts.size());
  state.counters["pairs"] = double(own.size());
  state.counters["digest"] = double(h % 1000000007);
}

BENCHMARK(BM_ArcsAndBanks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PairAreaRiver)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return RunHydroBenchmarks(argc, argv); }
