// baseline: gdal
// targets: ls_app
// The find command's search by context on the map-reading benchmark's
// 1,000,000-object map: every object whose attribute line holds a text found
// in about 1 % of the lines ("141:10", the values 100..109 of attribute
// 141), through SearchObjectsInMap over the map's extent in every layer, as
// the find command calls it for each open map. Side by side with GDAL's OGR
// attribute filter attr LIKE '%141:10%' over a FlatGeobuf holding each
// object's attribute line in one field, every matching feature read. Both
// sides' counts and sums of record numbers (feature id + 1) must agree.
// The times include no file writing: both files are made before the first
// run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bench_check.h"
#include "bench/big_map_files.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/app/MapList.h"
#include "landscribe/mapview/pick/ObjectSearch.h"

namespace {

constexpr const char* kText = "141:10";
// The map's frame, as the attribute-view benchmark gives it.
const TGabarit kExtent{5000000, 7000000, 5000000 + 1000 * 100.0, 7000000 + 1000 * 100.0};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "check failed: %s\n", what);
  std::abort();
}

struct TDigest {
  int64_t found = 0;
  int64_t sum = 0;
};
TDigest gSides[2];
bool gHave[2] = {};

void Record(benchmark::State& state, int Side, const TDigest& d) {
  state.counters["found"] = double(d.found);
  state.counters["digest"] = double(d.sum);
  gSides[Side] = d;
  gHave[Side] = true;
  if (gHave[0] && gHave[1]) {
    if (gSides[0].found != gSides[1].found || gSides[0].sum != gSides[1].sum) Fail("the two sides differ");
    state.counters["check_passed"] = 1;
  }
  // About 1 % of the objects: 10 of every 900.
  if (d.found != kBigMapObjects / 900 * 10 + 10) Fail("unexpected count");
}

TBigMapFiles& Files() {
  static TBigMapFiles f("findcontext");
  return f;
}

void BM_FindByContext_Landscribe(benchmark::State& state) {
  TBigMapFiles& f = Files();
  CreateGlobalObjects();
  // The same objects in the same order, with the frame the map window's
  // checks want.
  const std::string map = f.dir + "/framed.sf";
  if (!WriteBigMapFile(map, kExtent)) Fail("writing the map");
  std::vector<std::string> maps{map};
  if (OpenMapList(maps) != 1 || Project.Count != 1) Fail("opening the map");
  for (int l = 1; l <= 10; ++l) SearchLayers[l] = true;
  TSpisok list;
  TDigest d;
  for (auto _ : state) {
    list.Clear();
    TGabarit g{};
    GetGabaritList(Project.ElProject[1].BaseSF, g);
    int32_t count = 0;
    if (!SearchObjectsInMap(g, kText, "", list, count, 1, "", "", "")) Fail("search");
    d = TDigest{};
    TElSpis el{};
    for (int32_t i = 1; i <= list.Count(); ++i) {
      list.Get(i, el);
      ++d.found;
      d.sum += el.NumbZap;
    }
  }
  Record(state, 0, d);
  if (!CloseAllMaps()) Fail("closing the map");
}

void BM_FindByContext_GdalLike(benchmark::State& state) {
  TBigMapFiles& f = Files();
  GDALAllRegister();
  GDALDatasetH ds = GDALOpenEx(f.fgb.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) Fail("GDALOpenEx");
  OGRLayerH lyr = GDALDatasetGetLayer(ds, 0);
  TDigest d;
  const std::string filter = std::string("attr LIKE '%") + kText + "%'";
  for (auto _ : state) {
    if (OGR_L_SetAttributeFilter(lyr, filter.c_str()) != OGRERR_NONE) Fail("filter");
    OGR_L_ResetReading(lyr);
    d = TDigest{};
    while (OGRFeatureH ft = OGR_L_GetNextFeature(lyr)) {
      ++d.found;
      d.sum += OGR_F_GetFID(ft) + 1;
      OGR_F_Destroy(ft);
    }
  }
  Record(state, 1, d);
  GDALClose(ds);
}

}  // namespace

BENCHMARK(BM_FindByContext_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindByContext_GdalLike)->Unit(benchmark::kMillisecond)->Iterations(3);
LS_BENCHMARK_MAIN();
