// targets: ls_relief
// No outside library computes these spot heights: the target is that the
// grid pass grows with its node count. CalcHeightGrid (8 profiles, summit
// pass, 50 points a frame) on a 1 x 1 degree sheet whose 400 cones are given
// by 4,000 closed contours of 250 vertices (1,000,000 vertices), at 20"
// (179 x 179 nodes) and at 10" (359 x 359 nodes). Each pass works on a
// fresh copy of the map (the copy is not timed). Counters: nodes, spot
// heights and summit points made, and a digest of their heights; the ratio
// of the two times is printed at the end (target at most 4.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_check.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/DemSpotHeights.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCones = 20;          // per side
constexpr int kRings = 10;          // per cone
constexpr int kRingPoints = 250;    // vertices a ring (closed)

[[noreturn]] void Fail(const char* What) {
  std::fprintf(stderr, "bench_heightgrid: %s failed\n", What);
  std::abort();
}

std::string Dir() {
  static const std::string d = (std::filesystem::temp_directory_path() / "ls_bench_heightgrid").string();
  return d;
}

// The sheet 55..56 by 37..38: cones 0.05 degrees apart, rings of 100 to
// 1,450 m falling 10 m each.
const std::string& Master() {
  static std::string file;
  if (!file.empty()) return file;
  CreateGlobalObjects();
  std::filesystem::create_directories(Dir());
  file = Dir() + "/cones.sf";
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  if (!sf->NewMap(file.c_str())) Fail("NewMap");
  TStringCont names, values;
  names.AddVal("141");
  values.AddVal("");
  TPolyMetric m;
  std::vector<TPointDouble> pts(kRingPoints + 1);
  for (int a = 0; a < kCones; ++a)
    for (int b = 0; b < kCones; ++b) {
      const double lat = 55.025 + 0.05 * a, lon = 37.025 + 0.05 * b;
      for (int r = 0; r < kRings; ++r) {
        const double rad = 100 + 150.0 * r;
        const double kx = rad / 111320, ky = rad / (111320 * std::cos(lat * kPi / 180));
        for (int i = 0; i <= kRingPoints; ++i) {
          const double t = 2 * kPi * (i % kRingPoints) / kRingPoints + 0.1 * a;
          pts[size_t(i)] = TPointDouble{lat + kx * std::cos(t), lon + ky * std::sin(t)};
        }
        m.Clear();
        if (!m.AddSubObj(pts.data(), int(pts.size()))) Fail("a ring");
        values.SetVal(1, std::to_string(300 - 10 * r + (a + b) % 7));
        if (!sf->AddObjToMem("21100000", 2, &names, &values, &m, nullptr)) Fail("AddObjToMem");
      }
    }
  if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf)) Fail("write");
  BaseSFType h{};
  if (!sf->GetSFHdr(h)) Fail("reading the map header");
  h.GabaritList = TGabarit{55, 37, 56, 38};
  h.Projection = 3;
  h.SistKoord = 1;
  if (!sf->SetSFHdr(h) || !sf->SaveToFile(file.c_str())) Fail("header");
  FreeSFFile(sf);
  return file;
}

std::map<int, double> Seconds;

void BM_HeightGrid(benchmark::State& State) {
  const double step = double(State.range(0));
  const std::string master = Master();
  const std::string work = Dir() + "/work.sf";
  THeightGridResult r;
  double digest = 0, total = 0;
  int64_t passes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    if (!CopyMapFiles(master, work)) Fail("copy");
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    if (!sf->Open(work.c_str(), false, err)) Fail("open");
    State.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    if (!CalcHeightGrid(sf, 8, 20, true, 50, 1.51, 8, step, &r)) Fail("CalcHeightGrid");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++passes;
    State.PauseTiming();
    digest = 0;
    if (!sf->Reset()) Fail("rewinding the map");
    while (sf->GetNextObject()) {
      std::string c = sf->GetCharCode(), h;
      if (c != kSpotHeightCode && c != kSummitPointCode) continue;
      if (!GetAttrValueByName(sf, "141", h)) Fail("a spot height without a height");
      digest += std::stod(h);
    }
    FreeSFFile(sf);
    State.ResumeTiming();
  }
  Seconds[int(step)] = total / double(passes);
  State.counters["nodes"] = double(r.NX) * r.NY;
  State.counters["points"] = r.Points;
  State.counters["summits"] = r.Summits;
  State.counters["digest"] = digest;
}
BENCHMARK(BM_HeightGrid)->Arg(20)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  if (Seconds.count(20) && Seconds.count(10) && Seconds[20] > 0) {
    const double ratio = Seconds[10] / Seconds[20];
    std::printf("ratio_10s_to_20s=%.2f (target <= 4.5) %s\n", ratio, ratio <= 4.5 ? "met" : "NOT met");
  }
  std::filesystem::remove_all(Dir());
  return status;
}
