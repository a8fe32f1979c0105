// baseline: gdal
// targets: ls_selops
// Replacing attribute 141 on every object of the map of the map-reading
// benchmark (1,000,000 objects by default), all selected: the attribute
// page's replacement (old value "*") against the same change through GDAL's
// SQL, one UPDATE in one transaction on a GeoPackage of the same objects.
// Each pass writes a new value; after the timed passes both sides count the
// objects holding the last value written, which must be all of them.
#include <string>

#include "bench/bench_check.h"
#include "bench/mapbench_objects.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/attrs/AttrOps.h"

namespace {

using namespace mapbench;

// Puts one set of objects into both stores and leaves the map open as the first project with every
// record selected, which is the state the replacement works on. A step that fails stops the
// program, so no pass is timed on half a map.
struct Data {
  TObjects Objs;
  TDir Dir;
  std::string Map, Gpkg;
  explicit Data(int n) : Objs(n), Dir("attrs", n) {
    Map = Dir.Path + "/map.sf";
    Gpkg = Dir.Path + "/map.gpkg";
    WriteMap(Map, Objs);
    const char* rtree[] = {"SPATIAL_INDEX=YES", nullptr};
    WriteOgr("GPKG", Gpkg, Objs, rtree);
    CreateGlobalObjects();
    Project.Count = 1;
    // Projects are numbered from 1, so with a Count of 1 the only one sits at index 1; OursHolding
    // reads the same slot.
    TElProject& el = Project.ElProject[1];
    int32_t err = 0;
    if (!el.SFFile->Open(Map.c_str(), false, err)) Fail("Open " + Map);
    el.SFFileOpen = el.SFFileVisible = true;
    // Records are numbered from 1 as well, hence the loop from 1 up to and including n.
    for (int32_t r = 1; r <= n; ++r)
      if (!AppendToSelection(r, 1)) Fail("selecting record " + std::to_string(r));
    if (SelObjects->Count() != n) Fail("selection");
  }
  // The body of a destructor runs before the members are destroyed, so the global objects, and
  // with them the open map, are let go while Dir still exists.
  ~Data() { FreeGlobalObjects(); }
};

Data& TheData(int n) { return DataOfSize<Data>(n); }

// Pass 1 gives "201.25", pass 499 "699.25" and pass 500 "200.25". Neighbouring passes never share
// a value, and the text is always six characters long, so no pass changes the length of what is
// stored.
std::string Value(int Pass) { return std::to_string(200 + Pass % 500) + ".25"; }

// Counts by walking the map file itself rather than the selection, from the start after Reset.
// Values are compared as text, and an object without the attribute is not counted.
int64_t OursHolding(const std::string& V) {
  ISFFile* sf = Project.ElProject[1].SFFile;
  int64_t n = 0;
  std::string v;
  if (!sf->Reset()) Fail("Reset");
  while (sf->GetNextObject())
    if (GetAttrValueByName(sf, "141", v) && v == V) ++n;
  return n;
}

// V goes into the SQL text as it is, which works because Value yields only digits and a point.
int64_t GdalHolding(GDALDatasetH Ds, const std::string& V) {
  OGRLayerH r = GDALDatasetExecuteSQL(Ds, ("SELECT COUNT(*) FROM objects WHERE h141 = '" + V + "'").c_str(), nullptr,
                                      nullptr);
  if (r == nullptr) Fail("SELECT");
  OGRFeatureH f = OGR_L_GetNextFeature(r);
  // Without a row the count is -1, which can equal no object count, so the caller's comparison
  // fails.
  const int64_t n = f ? OGR_F_GetFieldAsInteger64(f, 0) : -1;
  if (f) OGR_F_Destroy(f);
  GDALDatasetReleaseResultSet(Ds, r);
  return n;
}

void BM_ReplaceAttribute(benchmark::State& state, int n) {
  // Called for its effect only: ReplaceAttributeValue takes no map or selection and finds both in
  // the global objects set up here.
  TheData(n);
  int pass = 0;
  std::string v;
  for (auto _ : state) {
    v = Value(++pass);
    ReplaceAttributeValue("141", "*", v);
  }
  // After the loop v still holds the last value written, and the count stays outside the timed
  // part.
  const int64_t held = OursHolding(v);
  if (held != n) Fail("ours: " + std::to_string(held) + " objects hold " + v);
  state.counters["objects"] = double(held);
}

void BM_GdalGeoPackageUpdate(benchmark::State& state, int n) {
  Data& d = TheData(n);
  GDALDatasetH ds = GDALOpenEx(d.Gpkg.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
  if (!ds) Fail("GDALOpenEx");
  int pass = 0;
  std::string v;
  for (auto _ : state) {
    v = Value(++pass);
    if (GDALDatasetStartTransaction(ds, 0) != OGRERR_NONE) Fail("StartTransaction");
    OGRLayerH r = GDALDatasetExecuteSQL(ds, ("UPDATE objects SET h141 = '" + v + "'").c_str(), nullptr, nullptr);
    // An UPDATE normally returns no result set, so null is not taken for an error here; an update
    // that did not happen shows in the count after the loop.
    if (r) GDALDatasetReleaseResultSet(ds, r);
    if (GDALDatasetCommitTransaction(ds) != OGRERR_NONE) Fail("CommitTransaction");
  }
  const int64_t held = GdalHolding(ds, v);
  GDALClose(ds);
  if (held != n) Fail("GDAL: " + std::to_string(held) + " objects hold " + v);
  state.counters["objects"] = double(held);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = SizesFromArgs(argc, argv);
  if (sizes == kSizes) sizes = {1000000};
  for (int n : sizes) {
    // The fixed number of iterations makes the last value predictable: three passes at 1,000,000
    // objects end on "203.25", ten passes at smaller sizes on "210.25".
    auto reg = [&](const char* name, void (*fn)(benchmark::State&, int)) {
      benchmark::RegisterBenchmark(CaseName(name, n).c_str(), fn, n)->Unit(benchmark::kMillisecond)->Iterations(
          n >= 1000000 ? 3 : 10);
    };
    reg("BM_ReplaceAttribute", BM_ReplaceAttribute);
    reg("BM_GdalGeoPackageUpdate", BM_GdalGeoPackageUpdate);
  }
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
