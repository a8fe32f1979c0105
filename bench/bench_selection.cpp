// baseline: gdal
// targets: ls_selops
// Selecting on the map of the map-reading benchmark (1,000,000 objects by
// default): select by conditions (code mask "3*" and attribute 141 in
// [200, 400], joined by AND), capture by a rectangle (partial, a sixteenth
// of the map) and by a polygon of 50 vertices (partial), each merged into
// the selection by overwrite; beside them the same queries through GDAL's C
// API: an attribute filter on the FlatGeobuf file, spatial filters on a
// GeoPackage with its R-tree. Both sides give the count and the sum of the
// record numbers found (FlatGeobuf's features count from 0, GeoPackage's
// from 1); the first, untimed pass of each side must agree with the other
// side's, and every timed pass with its own first.
#include <cmath>

#include "bench/bench_check.h"
#include "bench/mapbench_objects.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/selops/Capture.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/conditions/SelectByConditions.h"

namespace {

using namespace mapbench;

// The map spans X 5,000,000 .. 5,100,000 and Y 7,000,000 .. 7,100,000.
constexpr double kX0 = 5000000, kY0 = 7000000, kSide = 100000;
// The rectangle: the second quarter in each direction, its sides between
// the objects' cells.
constexpr double kRectX1 = kX0 + kSide / 4 + 97.5, kRectX2 = kX0 + kSide / 2 + 97.5;
constexpr double kRectY1 = kY0 + kSide / 4 + 97.5, kRectY2 = kY0 + kSide / 2 + 97.5;
constexpr int kPolygonVertices = 50;

struct TFound {
  int64_t Count = 0, Sum = 0;
  bool operator!=(const TFound& o) const { return Count != o.Count || Sum != o.Sum; }
};

// A 50-vertex star about the map's centre, closed (the last vertex repeats
// the first).
std::vector<TPointDouble> Star() {
  std::vector<TPointDouble> v;
  for (int k = 0; k < kPolygonVertices - 1; ++k) {
    const double a = 2 * M_PI * k / (kPolygonVertices - 1), r = (k % 2 ? 0.3 : 0.4) * kSide;
    v.push_back({kX0 + kSide / 2 + r * std::cos(a), kY0 + kSide / 2 + r * std::sin(a)});
  }
  v.push_back(v.front());
  return v;
}

struct Data {
  TObjects Objs;
  TDir Dir;
  std::string Map, Fgb, Gpkg;
  explicit Data(int n) : Objs(n), Dir("selection", n) {
    Map = Dir.Path + "/map.sf";
    Fgb = Dir.Path + "/map.fgb";
    Gpkg = Dir.Path + "/map.gpkg";
    WriteMap(Map, Objs);
    const char* noIndex[] = {"SPATIAL_INDEX=NO", nullptr};
    WriteOgr("FlatGeobuf", Fgb, Objs, noIndex);
    const char* rtree[] = {"SPATIAL_INDEX=YES", nullptr};
    WriteOgr("GPKG", Gpkg, Objs, rtree);
    // The program's work objects and the map in project slot 1.
    CreateGlobalObjects();
    Project.Count = 1;
    TElProject& el = Project.ElProject[1];
    int32_t err = 0;
    if (!el.SFFile->Open(Map.c_str(), false, err)) Fail("Open " + Map);
    el.SFFileOpen = el.SFFileVisible = true;
  }
  ~Data() { FreeGlobalObjects(); }
};

Data& TheData(int n) { return DataOfSize<Data>(n); }

TFound Selected() {
  TFound f;
  f.Count = SelObjects->Count();
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) f.Sum += SelObjects->GetVal(i).X;
  return f;
}

TFound Collect(OGRLayerH Lyr, int64_t FidBase) {
  TFound f;
  OGR_L_ResetReading(Lyr);
  OGRFeatureH h;
  while ((h = OGR_L_GetNextFeature(Lyr)) != nullptr) {
    ++f.Count;
    f.Sum += OGR_F_GetFID(h) + FidBase;
    OGR_F_Destroy(h);
  }
  return f;
}

TConditionInputs Conditions() {
  TConditionInputs in;
  in.CodeOn = true;
  in.CodeMask = "3*";
  in.AttrOn = true;
  in.AttrName = "141";
  in.RangeOn = true;
  in.MinText = "200";
  in.MaxText = "400";
  in.Mode = 1;
  return in;
}

TFound OursConditions() {
  if (!SelectByConditions(Conditions(), false)) Fail("SelectByConditions");
  return Selected();
}

TFound OursRect() {
  TPolyMetric area;
  const TPointDouble c[2] = {{kRectX1, kRectY1}, {kRectX2, kRectY2}};
  if (!area.AddSubObj(c, 2)) Fail("the rectangle");
  if (!CaptureObjects(area, false, kCaptureOverwrite, false, false)) Fail("CaptureObjects");
  return Selected();
}

TFound OursPolygon() {
  TPolyMetric poly;
  const std::vector<TPointDouble> s = Star();
  if (!poly.AddSubObj(s.data(), int(s.size()))) Fail("the star");
  int32_t n = 0;
  CaptureObjectsInPolygon(poly, false, n);
  return Selected();
}

GDALDatasetH OpenOgr(const std::string& File) {
  GDALDatasetH ds = GDALOpenEx(File.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) Fail("GDALOpenEx " + File);
  return ds;
}

TFound GdalConditions(const Data& d) {
  GDALDatasetH ds = OpenOgr(d.Fgb);
  OGRLayerH lyr = GDALDatasetGetLayer(ds, 0);
  if (OGR_L_SetAttributeFilter(lyr, "code LIKE '3%' AND CAST(h141 AS float) >= 200 AND CAST(h141 AS float) <= 400") !=
      OGRERR_NONE)
    Fail("SetAttributeFilter");
  const TFound f = Collect(lyr, 1);
  GDALClose(ds);
  return f;
}

TFound GdalRect(const Data& d) {
  GDALDatasetH ds = OpenOgr(d.Gpkg);
  OGRLayerH lyr = GDALDatasetGetLayer(ds, 0);
  OGR_L_SetSpatialFilterRect(lyr, kRectX1, kRectY1, kRectX2, kRectY2);
  const TFound f = Collect(lyr, 0);
  GDALClose(ds);
  return f;
}

TFound GdalPolygon(const Data& d) {
  GDALDatasetH ds = OpenOgr(d.Gpkg);
  OGRLayerH lyr = GDALDatasetGetLayer(ds, 0);
  OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
  for (const TPointDouble& p : Star()) OGR_G_AddPoint_2D(ring, p.X, p.Y);
  OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
  OGR_G_AddGeometryDirectly(poly, ring);
  OGR_L_SetSpatialFilter(lyr, poly);
  OGR_G_DestroyGeometry(poly);
  const TFound f = Collect(lyr, 0);
  GDALClose(ds);
  return f;
}

// Both sides' first passes must agree; each timed pass gives its first.
template <class F>
void Run(benchmark::State& state, TFound (*Other)(const Data&), const Data& d, F&& Pass, const char* What) {
  const TFound first = Pass(), other = Other(d);
  if (first != other)
    Fail(std::string(What) + ": " + std::to_string(first.Count) + " found, the other side " +
         std::to_string(other.Count));
  for (auto _ : state)
    if (Pass() != first) Fail(std::string(What) + " differs between passes");
  state.counters["found"] = double(first.Count);
  state.counters["objects"] = double(d.Objs.Objs.size());
}

void BM_SelectByConditions(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Run(state, GdalConditions, d, OursConditions, "conditions");
}
void BM_GdalFlatGeobufAttributeFilter(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Run(state, [](const Data&) { return OursConditions(); }, d, [&] { return GdalConditions(d); }, "attribute filter");
}
void BM_CaptureRect(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Run(state, GdalRect, d, OursRect, "rectangle");
}
void BM_GdalGeoPackageRect(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Run(state, [](const Data&) { return OursRect(); }, d, [&] { return GdalRect(d); }, "spatial filter rect");
}
void BM_CapturePolygon(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Run(state, GdalPolygon, d, OursPolygon, "polygon");
}
void BM_GdalGeoPackagePolygon(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Run(state, [](const Data&) { return OursPolygon(); }, d, [&] { return GdalPolygon(d); }, "spatial filter polygon");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = SizesFromArgs(argc, argv);
  if (sizes == kSizes) sizes = {1000000};
  for (int n : sizes) {
    auto reg = [&](const char* name, void (*fn)(benchmark::State&, int)) {
      benchmark::RegisterBenchmark(CaseName(name, n).c_str(), fn, n)->Unit(benchmark::kMillisecond)->Iterations(
          n >= 1000000 ? 5 : 20);
    };
    reg("BM_SelectByConditions", BM_SelectByConditions);
    reg("BM_GdalFlatGeobufAttributeFilter", BM_GdalFlatGeobufAttributeFilter);
    reg("BM_CaptureRect", BM_CaptureRect);
    reg("BM_GdalGeoPackageRect", BM_GdalGeoPackageRect);
    reg("BM_CapturePolygon", BM_CapturePolygon);
    reg("BM_GdalGeoPackagePolygon", BM_GdalGeoPackagePolygon);
  }
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
