// compared with: reading the same objects' codes, localisations and metrics through ISFFile, in the same run
// targets: ls_mapstore
// The drawing styles of the renderer: Load and LoadFromClassif of a
// classification of 20,000 features and 20,000 graphs, then one style lookup
// in the renderer's way (key from code and localisation, the feature, its
// graph, the style) for every object of the 1,000,000-object map of the
// map-reading benchmark. Styling must never dominate drawing: the lookups
// may take at most a quarter of the time of reading the same objects' codes,
// localisations and metrics through the map object. The ratio and a digest
// of the styles found are printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/big_map_objects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"

namespace {

constexpr int kFeatures = 20000;  // graphs as many, one per feature
// The keys of the map's objects (code + localisation reduced to its
// single-part form) are among the features.
const char* const kMapKeys[3] = {"125000001", "311100002", "711000003"};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bench_styles: %s failed\n", what);
  std::abort();
}

// Style texts of the four localisations.
std::string StyleText(int i) {
  switch (i % 4) {
    case 0:
      return "x 1 1 2 " + std::to_string(1 + i % 300);
    case 1:
      return "x 1.5 2 2 " + std::to_string(i * 37 % 16777216) + " Dash 3 0";
    case 2:
      return "x 2 3 2 255 Solid 1 " + std::to_string(i * 91 % 16777216) + " Cross";
    default:
      return "x 1 4 Arial " + std::to_string(i % 256) + " 25";
  }
}

struct Data {
  std::string dir, map, cls;
  std::vector<std::string> codes;  // of every map object
  std::vector<int32_t> locs;
  Data() {
    dir = "/tmp/ls_bench_styles_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    map = dir + "/big.sf";
    cls = dir + "/main_RSC.cls";
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (!sf->NewMap(map.c_str())) Fail("new map");
    TPolyMetric m;
    TPolyMetric3D m3;
    TStringCont names, values;
    TSfRawObject o;
    for (int i = 0; i < kBigMapObjects; ++i) {
      MakeBigMapObject(i, o);
      if (!AddRawObjectToMem(sf, o, m, m3, names, values)) Fail("adding an object");
    }
    if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(map.c_str()))
      Fail("finishing the map");
    // The codes and localisations the lookups take, read once beforehand.
    sf->Close();
    int32_t err = 0;
    if (!sf->Open(map.c_str(), false, err)) Fail("opening the map");
    if (!sf->Reset()) Fail("rewinding the map");
    while (sf->GetNextObject()) {
      codes.emplace_back(sf->GetCharCode());
      locs.push_back(sf->GetLoc());
    }
    FreeSFFile(sf);

    std::ofstream f(cls, std::ios::binary);
    static const char* const kLocal[4] = {"PNT", "LIN", "RGN", "TXT"};
    char key[16], graph[16];
    for (int i = 0; i < kFeatures; ++i) {
      // The map's three keys take the places of three features of their
      // localisation.
      const int map_key = i == 4 ? 0 : i == 5 ? 1 : i == 6 ? 2 : -1;
      if (map_key >= 0)
        std::snprintf(key, sizeof key, "%s", kMapKeys[map_key]);
      else
        std::snprintf(key, sizeof key, "%08d%d", 20000000 + 3 * i, i % 4 + 1);
      std::snprintf(graph, sizeof graph, "G%05d", i);
      f << "[feature." << key << "]\nname1=Feature " << i << "\nname2=\nanno=\"Объект " << i << "\"\ngraph=" << graph
        << "\nlocal=" << kLocal[i % 4] << "\nattributes=141,9,\n\n";
      f << "[graph." << graph << "]\nanno=\"Знак " << i << "\"\nstd=" << StyleText(i) << "\n\n";
    }
  }
  ~Data() { std::filesystem::remove_all(dir); }
};

Data& TheData() {
  static Data d;
  return d;
}

// Mean seconds per iteration of the two sides.
double g_read_s = 0, g_lookup_s = 0;
int64_t g_digest = 0;

void BM_LoadStyles(benchmark::State& state) {
  Data& d = TheData();
  int32_t features = 0, styles = 0;
  for (auto _ : state) {
    TZClassification z;
    if (!z.Load(d.cls)) Fail("loading the classification");
    TGraphData g;
    if (!g.LoadFromClassif(&z)) Fail("building the styles");
    features = z.Features().Count();
    styles = g.ListGraph.NumbStroke;
    benchmark::DoNotOptimize(styles);
  }
  if (features != kFeatures || styles != kFeatures) {
    std::fprintf(stderr, "%d features, %d styles\n", features, styles);
    Fail("counts after loading");
  }
  state.counters["features"] = features;
  state.counters["styles"] = styles;
}

void BM_ReadCodesLocsMetrics(benchmark::State& state) {
  Data& d = TheData();
  int64_t objects = 0, sum = 0;
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    if (!sf->Open(d.map.c_str(), false, err)) Fail("opening the map");
    TPolyMetric m;
    objects = 0;
    if (!sf->Reset()) Fail("rewinding the map");
    while (sf->GetNextObject()) {
      sum += sf->GetCharCode()[0] + sf->GetLoc();
      if (!GetObjMetric(sf, m)) Fail("reading a metric");
      sum += m.CountPoints();
      ++objects;
    }
    FreeSFFile(sf);
    benchmark::DoNotOptimize(sum);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (objects != kBigMapObjects) Fail("object count");
  g_read_s = total / double(state.iterations());
  state.counters["objects"] = double(objects);
}

void BM_StyleLookups(benchmark::State& state) {
  Data& d = TheData();
  if (d.codes.size() != size_t(kBigMapObjects)) Fail("codes read");
  TZClassification z;
  TGraphData g;
  if (!z.Load(d.cls) || !g.LoadFromClassif(&z)) Fail("loading the classification");
  int64_t found = 0, digest = 0;
  double total = 0;
  TStrokeGraph s;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    found = digest = 0;
    for (size_t i = 0; i < d.codes.size(); ++i) {
      if (!g.FindObjectStyle(z, d.codes[i], d.locs[i], s)) continue;
      ++found;
      digest += s.Loc + s.DiscrGraph.Numb + s.LineGraph.Color + s.PolygonGraph.ColorBrush + s.CodeLoc.Len;
    }
    benchmark::DoNotOptimize(digest);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  if (found != kBigMapObjects) Fail("styles found");
  g_lookup_s = total / double(state.iterations());
  g_digest = digest;
  state.counters["lookups"] = double(found);
}

BENCHMARK(BM_LoadStyles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCodesLocsMetrics)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StyleLookups)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  if (g_read_s > 0 && g_lookup_s > 0)
    std::printf("lookups / reading = %.3f (limit 0.25): %.1f ms against %.1f ms; digest %lld\n", g_lookup_s / g_read_s,
                g_lookup_s * 1e3, g_read_s * 1e3, static_cast<long long>(g_digest));
  benchmark::Shutdown();
  return status;
}
