// baseline: gdal
// targets: ls_mapstore
// Spatial data set import and export of 1,000,000 objects (a third points,
// a third lines of 20 points, a third areas of a 10-point contour with a
// 5-point hole; three attributes each), binary form, side by side with
// GDAL's C API converting the same features (geometry and the three
// fields) from FlatGeobuf to FlatGeobuf without a spatial index. Our export
// reads the map and writes the set; our import reads the set and writes a
// new map. Each side runs once untimed first, so that both are timed with
// the files in the page cache. The digest (objects and a coordinate sum of
// the imported map, features of GDAL's output) is printed after the runs.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <cpl_string.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SpatialComponents.h"
#include "landscribe/mapstore/SpatialSet.h"
#include "platform/sys/path.h"

namespace {

// Shape lays the objects on a grid of 1000 columns and 1000 rows. As i % 3 picks the kind, there
// are 333,334 points, 333,333 lines and 333,333 areas.
constexpr int kObjects = 1000000;

// The folder is made on the first call and the same path is returned afterwards. The process id in
// its name keeps two runs at once apart. main removes the folder last, so nothing may use the path
// after that.
std::string Dir() {
  static const std::string d = [] {
    std::string s = sys::TempDir() + "/ls_bench_spatialset_" + std::to_string(getpid());
    std::filesystem::create_directories(s);
    return s;
  }();
  return d;
}

// Object i: its kind (0 point, 1 line, 2 area) and points (x easting, y
// northing), its part sizes.
void Shape(int i, std::vector<TPointDouble>& pts, std::vector<int32_t>& parts) {
  pts.clear();
  parts.clear();
  // Cells are 100 m apart: i = 2345 lies in column 345 of row 2, so x0 = 534500 and y0 = 6000200,
  // and 2345 % 3 = 2 makes it an area.
  const double x0 = 500000 + (i % 1000) * 100.0, y0 = 6000000 + (i / 1000) * 100.0;
  switch (i % 3) {
    case 0:
      pts.push_back({x0 + 0.5, y0 + 0.25});
      parts.push_back(1);
      break;
    case 1:
      for (int k = 0; k < 20; ++k) pts.push_back({x0 + k * 4.0, y0 + 10 * std::sin(k * 0.3)});
      parts.push_back(20);
      break;
    default:
      // Nine vertices 40 degrees apart on a circle of radius 30 m around (x0 + 40, y0 + 40).
      for (int k = 0; k < 9; ++k) {
        const double a = k * 2 * M_PI / 9;
        pts.push_back({x0 + 40 + 30 * std::cos(a), y0 + 40 + 30 * std::sin(a)});
      }
      // With nine points in the vector, size - 9 is index 0. Copying the first vertex closes the
      // contour exactly, where computing the angle for k = 9 could differ by rounding.
      pts.push_back(pts[pts.size() - 9]);
      parts.push_back(10);
      // The hole is a closed 10 m square around the same centre, well within the contour, and it
      // runs the opposite way round.
      pts.push_back({x0 + 35, y0 + 35});
      pts.push_back({x0 + 35, y0 + 45});
      pts.push_back({x0 + 45, y0 + 45});
      pts.push_back({x0 + 45, y0 + 35});
      pts.push_back({x0 + 35, y0 + 35});
      parts.push_back(5);
  }
}

// Text of attribute k of object i, in the order of kFields. Object 100 gets "name100", "3" and
// "class-9". Both source files take their values from here, so the two sides carry the same text.
std::string Attr(int i, int k) {
  switch (k) {
    case 0: return "name" + std::to_string(i);
    case 1: return std::to_string(i % 97);
    default: return "class-" + std::to_string(i % 13);
  }
}
const char* const kFields[] = {"name", "height", "kind"};

// Fills in only the global work objects that are still null, so calling it again keeps the
// existing ones. SourceMap needs it first because it writes through WorkMap.
void MakeWorkObjects() {
  if (WorkMap == nullptr) CreateSFFile(WorkMap);
  if (WorkMetric == nullptr) WorkMetric = new TPolyMetric;
  if (WorkMetric3D == nullptr) WorkMetric3D = new TPolyMetric3D;
  if (AttrNames == nullptr) AttrNames = new TStringCont;
  if (AttrValues == nullptr) AttrValues = new TStringCont;
}

// The source map, built once.
const std::string& SourceMap() {
  static const std::string name = [] {
    MakeWorkObjects();
    std::string n = Dir() + "/src.sf";
    if (!WorkMap->NewMap(n.c_str()) || !WorkMap->Reset()) std::abort();
    TStringCont names, values;
    for (const char* f : kFields) names.AddVal(f);
    TPolyMetric m;
    std::vector<TPointDouble> pts;
    std::vector<int32_t> parts;
    static const char* const kCodes[] = {"PNT", "LIN", "AREA"};
    static const int32_t kLoc[] = {1, 2, 3};
    // The names stay the same for the whole loop, while the values are cleared and refilled per
    // object in the same order, so that value k belongs to name k.
    for (int i = 0; i < kObjects; ++i) {
      Shape(i, pts, parts);
      for (TPointDouble& p : pts) std::swap(p.X, p.Y);  // the map keeps the northing first
      if (!m.SetMetric(pts.data(), parts.data(), int(parts.size()))) std::abort();
      values.Clear();
      for (int k = 0; k < 3; ++k) values.AddVal(Attr(i, k));
      if (!WorkMap->AddObjToMem(kCodes[i % 3], kLoc[i % 3], &names, &values, &m, nullptr)) std::abort();
    }
    // The steps stop at the first failure. The result is kept so that the map is closed in either
    // case before a failure aborts the program.
    const bool saved =
        WorkMap->FinishWriteFromMemToFile() && RecalcMapFrame(WorkMap) && WorkMap->SaveToFile(n.c_str());
    WorkMap->Close();
    if (!saved) std::abort();
    return n;
  }();
  return name;
}

// The source FlatGeobuf file, built once.
const std::string& SourceFgb() {
  static const std::string name = [] {
    // Drivers must be registered before one can be looked up by name. GdalConvert relies on this
    // too, as it calls SourceFgb before its own lookup.
    GDALAllRegister();
    std::string n = Dir() + "/src.fgb";
    GDALDriverH drv = GDALGetDriverByName("FlatGeobuf");
    GDALDatasetH ds = GDALCreate(drv, n.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    char** opt = CSLSetNameValue(nullptr, "SPATIAL_INDEX", "NO");
    OGRLayerH l = GDALDatasetCreateLayer(ds, "objects", nullptr, wkbUnknown, opt);
    CSLDestroy(opt);
    for (const char* f : kFields) {
      OGRFieldDefnH fd = OGR_Fld_Create(f, OFTString);
      OGR_L_CreateField(l, fd, TRUE);
      OGR_Fld_Destroy(fd);
    }
    std::vector<TPointDouble> pts;
    std::vector<int32_t> parts;
    // Taken after the fields are created, so that features made from it have all three.
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(l);
    for (int i = 0; i < kObjects; ++i) {
      Shape(i, pts, parts);
      OGRFeatureH f = OGR_F_Create(defn);
      for (int k = 0; k < 3; ++k) OGR_F_SetFieldString(f, k, Attr(i, k).c_str());
      OGRGeometryH g;
      if (i % 3 == 0) {
        g = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(g, 0, pts[0].X, pts[0].Y);
      } else if (i % 3 == 1) {
        g = OGR_G_CreateGeometry(wkbLineString);
        OGR_G_SetPointCount(g, 20);
        for (int k = 0; k < 20; ++k) OGR_G_SetPoint_2D(g, k, pts[k].X, pts[k].Y);
      } else {
        g = OGR_G_CreateGeometry(wkbPolygon);
        int at = 0;
        // The contour comes first and becomes the outer ring. "at" is the start of the current
        // part: with parts of 10 and 5, the hole reads points 10 to 14.
        for (int32_t c : parts) {
          OGRGeometryH r = OGR_G_CreateGeometry(wkbLinearRing);
          OGR_G_SetPointCount(r, c);
          for (int k = 0; k < c; ++k) OGR_G_SetPoint_2D(r, k, pts[at + k].X, pts[at + k].Y);
          at += c;
          OGR_G_AddGeometryDirectly(g, r);
        }
      }
      // The "Directly" calls hand over ownership: the rings belong to g and g to the feature, so
      // destroying the feature releases them all.
      OGR_F_SetGeometryDirectly(f, g);
      if (OGR_L_CreateFeature(l, f) != OGRERR_NONE) std::fprintf(stderr, "feature %d refused\n", i);
      OGR_F_Destroy(f);
    }
    // Closing the dataset finishes the file, so it has to come before the name is handed out for
    // reading.
    GDALClose(ds);
    return n;
  }();
  return name;
}

// Our export: the map into a binary set.
[[nodiscard]] bool Export() {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  // The map is opened afresh in each call, so a timed export includes opening it. The handle is
  // freed whether or not this succeeds.
  bool ok = sf->Open(SourceMap().c_str(), false, err);
  if (ok) {
    TAttributeWriter w;
    TSpatialWriter sw;
    ok = ExportSpatialSet(sf, Dir() + "/set.bspatial", w, sw);
  }
  FreeSFFile(sf);
  return ok;
}

// Our import: the set into a new map.
void Import() {
  TAttributeReader r;
  TSpatialReader sr;
  std::string name = Dir() + "/set.bspatial";
  if (!ImportSpatialSet(name, r, sr)) std::fprintf(stderr, "import failed\n");
}

// Copies the source layer feature by feature into a new out.fgb and returns how many features the
// output accepted. Opening, creating and closing the files are all part of the timed work.
int64_t GdalConvert() {
  GDALDatasetH src = GDALOpenEx(SourceFgb().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  const std::string out = Dir() + "/out.fgb";
  GDALDriverH drv = GDALGetDriverByName("FlatGeobuf");
  std::filesystem::remove(out);
  GDALDatasetH dst = GDALCreate(drv, out.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH sl = GDALDatasetGetLayer(src, 0);
  char** opt = CSLSetNameValue(nullptr, "SPATIAL_INDEX", "NO");
  OGRLayerH dl = GDALDatasetCreateLayer(dst, "objects", nullptr, wkbUnknown, opt);
  CSLDestroy(opt);
  OGRFeatureDefnH sd = OGR_L_GetLayerDefn(sl);
  for (int k = 0; k < OGR_FD_GetFieldCount(sd); ++k) OGR_L_CreateField(dl, OGR_FD_GetFieldDefn(sd, k), TRUE);
  // Fetched after the fields are copied, so that the new features have somewhere to put the
  // values.
  OGRFeatureDefnH dd = OGR_L_GetLayerDefn(dl);
  int64_t n = 0;
  OGR_L_ResetReading(sl);
  while (OGRFeatureH f = OGR_L_GetNextFeature(sl)) {
    OGRFeatureH g = OGR_F_Create(dd);
    OGR_F_SetFrom(g, f, TRUE);
    if (OGR_L_CreateFeature(dl, g) == OGRERR_NONE) ++n;
    // Creating a feature in the layer does not take ownership of it, so both the copy and the
    // feature read are released on each pass.
    OGR_F_Destroy(g);
    OGR_F_Destroy(f);
  }
  GDALClose(dst);
  GDALClose(src);
  return n;
}

void BM_OurExport(benchmark::State& state) {
  // Builds the source map before the clock starts; otherwise the first export would pay for it.
  SourceMap();
  if (!Export()) {
    state.SkipWithError("export failed");
    return;
  }
  for (auto _ : state)
    if (!Export()) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("export failed");
      break;
    }
}

void BM_OurImport(benchmark::State& state) {
  SourceMap();
  // The import reads the set that Export writes. Making it here lets this benchmark run alone,
  // without BM_OurExport before it.
  if (!Export()) {
    state.SkipWithError("export failed");
    return;
  }
  Import();
  for (auto _ : state) Import();
}

void BM_GdalFgbToFgb(benchmark::State& state) {
  SourceFgb();
  GdalConvert();
  for (auto _ : state) benchmark::DoNotOptimize(GdalConvert());
}

BENCHMARK(BM_OurExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OurImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GdalFgbToFgb)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reads back the map left by the import and prints figures to compare between runs. If the map
// cannot be opened, the count and sum stay 0.
void Digest() {
  ISFFile* m = nullptr;
  CreateSFFile(m);
  int32_t err = 0;
  int64_t count = 0;
  double sum = 0;
  if (m->Open((Dir() + "/set###.sf").c_str(), false, err)) {
    TPolyMetric pm;
    if (!m->Reset()) std::fprintf(stderr, "the imported map could not be rewound\n");
    while (m->GetNextObject()) {
      ++count;
      if (GetObjMetric(m, pm)) {
        const TPointDouble* p = pm.GetPointerToPoints();
        // Taking off the grid's origin keeps the sum small, so less precision is lost. The point
        // of object 0, northing 6000000.25 and easting 500000.5, adds 0.75.
        for (int i = 0; i < pm.CountPoints(); ++i) sum += p[i].X - 6000000 + p[i].Y - 500000;
      }
    }
  }
  FreeSFFile(m);
  // This runs one more conversion just for its feature count, whichever benchmarks were selected.
  std::printf("digest: imported objects=%lld coordinate sum=%.6f gdal features=%lld\n", (long long)count, sum,
              (long long)GdalConvert());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  // The digest reads files in the work folder, so it must come before the folder is removed.
  Digest();
  benchmark::Shutdown();
  std::filesystem::remove_all(Dir());
  return status;
}
