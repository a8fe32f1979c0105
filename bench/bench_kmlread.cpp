// baseline: gdal
// targets: ls_selops
// Reading a KML file of 100,000 placemarks with 10,000,000 coordinates
// into a new map (ReadKmlFiles: every coordinates block one line object),
// side by side with GDAL's KML driver opening the same file and reading
// every feature and every coordinate of its geometry through the C API.
// Half of the lines hold one tuple per line of their coordinates block, the
// other half all tuples on one line, the way writers differ.
//
// Each side's first pass is untimed. Afterwards our map is read back and
// checked against GDAL's reading: the same number of objects and points and
// the same sums of longitudes and latitudes; a digest of the map is printed
// so that speed work cannot change it.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/bench_check.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/kml/KmlRead.h"
#include "platform/sys/file.h"

namespace {

constexpr int kPlacemarks = 100000;
constexpr int kPoints = 100;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

struct Reading {
  int64_t Objects = 0, Points = 0;
  double SumLon = 0, SumLat = 0;
};

struct Data {
  std::string Dir, Kml, Map;
  Data() {
    Dir = "/tmp/ls_bench_kmlread_" + std::to_string(::getpid());
    std::filesystem::create_directories(Dir);
    Kml = Dir + "/lines.kml";
    Map = Dir + "/lines.sf";
    std::string t;
    t.reserve(size_t(kPlacemarks) * kPoints * 26);
    t += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    char buf[64];
    for (int k = 0; k < kPlacemarks; ++k) {
      t += "<Placemark>\n<name>line_" + std::to_string(k + 1) + "</name>\n<LineString>\n<coordinates>\n";
      const double lon0 = 30 + (k % 400) * 0.02, lat0 = 50 + (k / 400) * 0.01;
      for (int i = 0; i < kPoints; ++i) {
        const int n = std::snprintf(buf, sizeof buf, "%.7f,%.7f,0", lon0 + i * 1e-4 + std::sin(i * 0.3) * 1e-4,
                                    lat0 + i * 5e-5 + std::cos(i * 0.2) * 1e-4);
        t.append(buf, size_t(n));
        t += (k % 2 == 0 || i == kPoints - 1) ? '\n' : ' ';
      }
      t += "</coordinates>\n</LineString>\n</Placemark>\n";
    }
    t += "</Document>\n</kml>\n";
    if (!sys::WriteWholeFile(Kml, t)) Fail("write the KML file");
    CreateGlobalObjects();
    MetricCoords = false;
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
  if (!ReadKmlFiles({d.Kml}, d.Map, "11", "22", "33", false)) Fail("ReadKmlFiles");
}

Reading Theirs(Data& d) {
  Reading r;
  GDALAllRegister();
  GDALDatasetH ds = GDALOpenEx(d.Kml.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) Fail("GDALOpenEx");
  for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l) {
    OGRLayerH lyr = GDALDatasetGetLayer(ds, l);
    OGR_L_ResetReading(lyr);
    OGRFeatureH f;
    while ((f = OGR_L_GetNextFeature(lyr)) != nullptr) {
      OGRGeometryH g = OGR_F_GetGeometryRef(f);
      ++r.Objects;
      const int n = g ? OGR_G_GetPointCount(g) : 0;
      for (int i = 0; i < n; ++i) {
        r.SumLon += OGR_G_GetX(g, i);
        r.SumLat += OGR_G_GetY(g, i);
      }
      r.Points += n;
      OGR_F_Destroy(f);
    }
  }
  GDALClose(ds);
  return r;
}

Reading ReadBack(const std::string& Map) {
  Reading r;
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  TPolyMetric m;
  if (!sf->Open(Map.c_str(), false, err) || !sf->Reset()) Fail("open our map");
  while (sf->GetNextObject()) {
    if (!GetObjMetric(sf, m)) Fail("read an object");
    ++r.Objects;
    for (int i = 1; i <= m.CountPoints(); ++i) {
      r.SumLat += m.GetMetricVal(i).X;
      r.SumLon += m.GetMetricVal(i).Y;
    }
    r.Points += m.CountPoints();
  }
  FreeSFFile(sf);
  return r;
}

void BM_KmlRead_Ours(benchmark::State& st) {
  Data& d = TheData();
  Ours(d);  // warm-up
  for (auto _ : st) Ours(d);
  const Reading r = ReadBack(d.Map);
  if (r.Objects != kPlacemarks || r.Points != int64_t(kPlacemarks) * kPoints) Fail("our counts");
  st.counters["objects"] = double(r.Objects);
  st.counters["points"] = double(r.Points);
  std::printf("ours: objects=%lld points=%lld digest=%.6f\n", (long long)r.Objects, (long long)r.Points,
              r.SumLon + 3 * r.SumLat);
}

void BM_KmlRead_GdalKml(benchmark::State& st) {
  Data& d = TheData();
  Reading r = Theirs(d);  // warm-up
  for (auto _ : st) r = Theirs(d);
  st.counters["objects"] = double(r.Objects);
  st.counters["points"] = double(r.Points);
  std::printf("gdal: objects=%lld points=%lld digest=%.6f\n", (long long)r.Objects, (long long)r.Points,
              r.SumLon + 3 * r.SumLat);
  const Reading o = ReadBack(d.Map);
  if (o.Objects != r.Objects || o.Points != r.Points) Fail("counts differ from GDAL's");
  if (std::fabs(o.SumLon - r.SumLon) > 1e-6 * r.Points || std::fabs(o.SumLat - r.SumLat) > 1e-6 * r.Points)
    Fail("coordinates differ from GDAL's");
  std::printf("check_passed=1\n");
}

BENCHMARK(BM_KmlRead_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_KmlRead_GdalKml)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

LS_BENCHMARK_MAIN();
