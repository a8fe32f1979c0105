// baseline: gdal
// targets: ls_mapstore
// Import of a version-4 SXF file of 1,000,000 objects (10-point lines of
// doubles, 3 characteristics each) into a new map (ImportSxf), side by side
// with GDAL's SXF driver reading the same file and writing its features to a
// FlatGeobuf file through the C API. GDAL reads the file's passport
// differently: it needs state bits (offsets 96, 444 and 101) that our reader
// does not read, and its coordinates do not come out as ours; the race is on reading
// and writing the same records, and the check compares the object counts.
//
// KML export of 100,000 lines of 100 points each from a map in Gauss-Krueger
// metres (zone 7, Pulkovo 1942), as the selected-objects window runs it
// (ExportLinesToKml over the open map, no densification, chunks of 32000),
// side by side with GDAL's KML driver writing the same lines after an OGR
// transform from Pulkovo 1942 / Gauss-Krueger zone 7 (EPSG:28407) to Pulkovo
// 1942 geographic (EPSG:4284), no datum shift between them. The map is built
// once before the runs; GDAL takes the same points from memory.
//
// Each side's first pass is untimed. Afterwards both documents are read
// back: the same number of placemarks, and every coordinate of the first and
// last line within 1e-7 degrees of the other side; a digest of our document
// is printed so that speed work cannot change it.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/KML_Unit.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SxfImport.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "tests/landscribe/mapstore/sxf_writer.h"

namespace {

constexpr int kLines = 100000;
constexpr int kPoints = 100;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

struct Data {
  std::string Dir, Map, Ours, Theirs;
  std::vector<TPointDouble> Pts;  // X northing, Y easting; line after line
  Data() {
    Dir = "/tmp/ls_bench_exchange_" + std::to_string(::getpid());
    std::filesystem::create_directories(Dir);
    Map = Dir + "/lines.sf";
    Ours = Dir + "/lines.KML";
    Theirs = Dir + "/gdal.kml";
    Pts.reserve(size_t(kLines) * kPoints);
    for (int k = 0; k < kLines; ++k) {
      const double x0 = 5900000 + (k % 400) * 500.0, y0 = 7400000 + (k / 400) * 800.0;
      for (int i = 0; i < kPoints; ++i)
        Pts.push_back({x0 + i * 3.0 + std::sin(i * 0.3) * 20, y0 + i * 5.0 + std::cos(i * 0.2) * 15});
    }
    CreateGlobalObjects();
    MetricCoords = true;
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (!sf->NewMap(Map.c_str())) Fail("NewMap");
    TPolyMetric m;
    for (int k = 0; k < kLines; ++k) {
      m.Clear();
      if (!m.AddSubObj(&Pts[size_t(k) * kPoints], kPoints)) Fail("AddSubObj");
      if (!sf->AddObjToMem("31410000", 2, nullptr, nullptr, &m, nullptr)) Fail("AddObjToMem");
    }
    if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(Map.c_str())) Fail("map");
    FreeSFFile(sf);
    Project.Count = 1;
    int32_t err = 0;
    if (!Project.ElProject[1].SFFile->Open(Map.c_str(), false, err)) Fail("Open");
    Project.ElProject[1].SFFileOpen = true;
  }
  ~Data() {
    FreeGlobalObjects();
    std::filesystem::remove_all(Dir);
  }
};

Data& TheData() {
  static Data d;
  return d;
}

void Ours(Data& d) {
  if (ExportLinesToKml(d.Ours, false, false, 0, 32000, 2, 0x0000FF) != 0) Fail("ExportLinesToKml");
}

void Theirs(Data& d) {
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName("KML");
  if (!drv) Fail("KML driver");
  OGRSpatialReferenceH gk = OSRNewSpatialReference(nullptr), geo = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(gk, 28407);
  OSRImportFromEPSG(geo, 4284);
  OSRSetAxisMappingStrategy(gk, OAMS_TRADITIONAL_GIS_ORDER);
  OSRSetAxisMappingStrategy(geo, OAMS_TRADITIONAL_GIS_ORDER);
  OGRCoordinateTransformationH ct = OCTNewCoordinateTransformation(gk, geo);
  if (!ct) Fail("transformation");
  GDALDatasetH ds = GDALCreate(drv, d.Theirs.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  if (!ds) Fail("GDALCreate");
  // No SRS on the layer: the driver would otherwise carry the degrees on to
  // WGS 84, a datum shift our side does not make.
  OGRLayerH lyr = GDALDatasetCreateLayer(ds, "lines", nullptr, wkbLineString, nullptr);
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(lyr);
  const int nameField = OGR_FD_GetFieldIndex(defn, "Name");
  std::vector<double> x(kPoints), y(kPoints);
  for (int k = 0; k < kLines; ++k) {
    const TPointDouble* p = &d.Pts[size_t(k) * kPoints];
    for (int i = 0; i < kPoints; ++i) {
      x[i] = p[i].Y;  // easting first in GIS order
      y[i] = p[i].X;
    }
    if (!OCTTransform(ct, kPoints, x.data(), y.data(), nullptr)) Fail("OCTTransform");
    OGRGeometryH g = OGR_G_CreateGeometry(wkbLineString);
    OGR_G_SetPoints(g, kPoints, x.data(), sizeof(double), y.data(), sizeof(double), nullptr, 0);
    OGRFeatureH f = OGR_F_Create(defn);
    if (nameField >= 0) OGR_F_SetFieldString(f, nameField, ("lines_" + std::to_string(k + 1)).c_str());
    OGR_F_SetGeometryDirectly(f, g);
    if (OGR_L_CreateFeature(lyr, f) != OGRERR_NONE) Fail("OGR_L_CreateFeature");
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  OCTDestroyCoordinateTransformation(ct);
  OSRDestroySpatialReference(gk);
  OSRDestroySpatialReference(geo);
}

// The placemarks of a KML document, read through GDAL: (x, y) per line.
std::vector<std::vector<double>> ReadLines(const std::string& file, int& count) {
  std::vector<std::vector<double>> firstLast;
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) Fail("GDALOpenEx " + file);
  count = 0;
  std::vector<double> last;
  for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l) {
    OGRLayerH lyr = GDALDatasetGetLayer(ds, l);
    OGRFeatureH f;
    while ((f = OGR_L_GetNextFeature(lyr)) != nullptr) {
      OGRGeometryH g = OGR_F_GetGeometryRef(f);
      std::vector<double> c;
      for (int i = 0; g && i < OGR_G_GetPointCount(g); ++i) {
        c.push_back(OGR_G_GetX(g, i));
        c.push_back(OGR_G_GetY(g, i));
      }
      if (count++ == 0) firstLast.push_back(c);
      last = c;
      OGR_F_Destroy(f);
    }
  }
  firstLast.push_back(last);
  GDALClose(ds);
  return firstLast;
}

void Check(Data& d) {
  int n1 = 0, n2 = 0;
  auto a = ReadLines(d.Ours, n1), b = ReadLines(d.Theirs, n2);
  if (n1 != kLines || n2 != kLines) Fail("placemark count");
  for (int i = 0; i < 2; ++i) {
    if (a[i].size() != b[i].size() || a[i].size() != 2 * kPoints) Fail("point count");
    for (size_t j = 0; j < a[i].size(); ++j)
      if (std::fabs(a[i][j] - b[i][j]) > 1e-7)
        Fail("coordinate " + std::to_string(j) + ": " + std::to_string(a[i][j]) + " " + std::to_string(b[i][j]));
  }
  std::string text;
  if (!sys::ReadWholeFile(d.Ours, text)) Fail("read");
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  std::printf("check_passed=1 kml_bytes=%zu digest=%016llx\n", text.size(), (unsigned long long)h);
}

constexpr int kSxfObjects = 1000000;
constexpr int kSxfPoints = 10;

struct SxfData {
  std::string Dir, Sxf, Map, Fgb;
  SxfData() {
    Dir = "/tmp/ls_bench_sxf_" + std::to_string(::getpid());
    std::filesystem::create_directories(Dir);
    Sxf = Dir + "/in.sxf";
    Map = Dir + "/out";
    Fgb = Dir + "/fgb";  // a folder: one FlatGeobuf file per layer
    sxftest::File f;
    f.Objs.reserve(kSxfObjects);
    for (int k = 0; k < kSxfObjects; ++k) {
      sxftest::Obj o;
      o.Code = 31410000 + k % 7;
      o.Loc = 0;
      o.ElemType = 4;
      o.Parts.emplace_back();
      const double x0 = 5900000 + (k % 1000) * 100.0, y0 = 7400000 + (k / 1000) * 100.0;
      for (int i = 0; i < kSxfPoints; ++i) o.Parts[0].push_back({x0 + i * 7.5, y0 + i * 3.25});
      o.Sems = {sxftest::SemNum<int32_t>(5, 4, 0, k), sxftest::SemNum<double>(6, 8, -1, k * 0.5),
                sxftest::SemText(9, 126, "river " + std::to_string(k % 100))};
      f.Objs.push_back(std::move(o));
    }
    sxftest::Bytes b = sxftest::Build(f);
    // GDAL's state of the data: bits 0 and 1 of both flag bytes and a byte
    // of its own; our reader reads none of them.
    b[96] |= 0x03;
    b[400 + 44] |= 0x03;
    b[101] = 0x0B;
    sxftest::SealChecksum(b, 12);
    if (!sys::WriteWholeFile(Sxf, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()))) Fail("write");
    CreateGlobalObjects();
  }
  ~SxfData() { std::filesystem::remove_all(Dir); }
};

SxfData& TheSxf() {
  static SxfData d;
  return d;
}

int64_t SxfOurs(SxfData& d) {
  if (!ImportSxf(d.Sxf, d.Map)) Fail("ImportSxf");
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  if (!sf->Open((d.Map + ".sf").c_str(), false, err)) Fail("open");
  BaseSFType h{};
  if (!sf->GetSFHdr(h)) Fail("reading the map header");
  FreeSFFile(sf);
  return h.Count;
}

int64_t SxfTheirs(SxfData& d) {
  GDALAllRegister();
  GDALDatasetH src = GDALOpenEx(d.Sxf.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!src) Fail("GDAL cannot open the SXF file");
  GDALDriverH drv = GDALGetDriverByName("FlatGeobuf");
  std::filesystem::remove_all(d.Fgb);
  GDALDatasetH dst = drv ? GDALCreate(drv, d.Fgb.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
  if (!dst) Fail("GDALCreate");
  int64_t n = 0;
  const char* lopts[] = {"SPATIAL_INDEX=NO", nullptr};
  for (int l = 0; l < GDALDatasetGetLayerCount(src); ++l) {
    OGRLayerH in = GDALDatasetGetLayer(src, l);
    OGRFeatureDefnH idefn = OGR_L_GetLayerDefn(in);
    OGRLayerH out = GDALDatasetCreateLayer(dst, OGR_L_GetName(in), nullptr, wkbUnknown, const_cast<char**>(lopts));
    for (int i = 0; i < OGR_FD_GetFieldCount(idefn); ++i) OGR_L_CreateField(out, OGR_FD_GetFieldDefn(idefn, i), 1);
    OGRFeatureDefnH odefn = OGR_L_GetLayerDefn(out);
    OGRFeatureH f;
    OGR_L_ResetReading(in);
    while ((f = OGR_L_GetNextFeature(in)) != nullptr) {
      OGRFeatureH g = OGR_F_Create(odefn);
      OGR_F_SetFrom(g, f, 1);
      if (OGR_L_CreateFeature(out, g) != OGRERR_NONE) Fail("OGR_L_CreateFeature");
      OGR_F_Destroy(g);
      OGR_F_Destroy(f);
      ++n;
    }
  }
  GDALClose(dst);
  GDALClose(src);
  return n;
}

void BM_SxfImport_Ours(benchmark::State& st) {
  SxfData& d = TheSxf();
  int64_t n = SxfOurs(d);  // warm-up
  for (auto _ : st) n = SxfOurs(d);
  if (n != kSxfObjects) Fail("our object count");
  st.counters["objects"] = double(n);
}

void BM_SxfImport_GdalToFgb(benchmark::State& st) {
  SxfData& d = TheSxf();
  int64_t n = SxfTheirs(d);  // warm-up
  for (auto _ : st) n = SxfTheirs(d);
  if (n != kSxfObjects) Fail("GDAL's object count " + std::to_string(n));
  st.counters["objects"] = double(n);
  std::printf("check_passed=1 sxf_objects=%lld\n", (long long)n);
}

void BM_KmlExport_Ours(benchmark::State& st) {
  Data& d = TheData();
  Ours(d);  // warm-up
  for (auto _ : st) Ours(d);
  st.counters["lines"] = kLines;
}

void BM_KmlExport_GdalKml(benchmark::State& st) {
  Data& d = TheData();
  Theirs(d);  // warm-up
  for (auto _ : st) Theirs(d);
  st.counters["lines"] = kLines;
  Check(d);
}

BENCHMARK(BM_SxfImport_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SxfImport_GdalToFgb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KmlExport_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KmlExport_GdalKml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

LS_BENCHMARK_MAIN();
