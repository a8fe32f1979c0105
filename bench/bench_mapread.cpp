// baseline: gdal
// targets: ls_mapstore
// Reading a whole map of 1,000,000 objects (points, 20-point lines, areas of
// a 20-point contour with two 10-point holes; about 20,000,000 points): every
// object's code, localisation, geometry (into TPolyMetric) and attribute line
// through the map object, side by side with the same geometries and fields in
// a FlatGeobuf file read through GDAL's C API. The counters give the objects,
// the points and the peak resident memory of the reading (the high-water mark
// is reset before each run).
#include <benchmark/benchmark.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/big_map_files.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"

namespace {

struct Data : TBigMapFiles {
  Data() : TBigMapFiles("mapread") {}
};

Data& TheData() {
  static Data d;
  return d;
}

void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void BM_MapRead(benchmark::State& state) {
  Data& d = TheData();
  ResetPeak();
  int64_t objects = 0, points = 0, sum = 0;
  for (auto _ : state) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    if (!sf->Open(d.map.c_str(), false, err)) std::abort();
    TPolyMetric m;
    std::string line;
    objects = points = 0;
    sf->Reset();
    while (sf->GetNextObject()) {
      sum += sf->GetCode() + sf->GetLoc();
      if (!GetObjMetric(sf, m)) std::abort();
      points += m.CountPoints();
      if (!GetAttribLineStr(sf, line)) std::abort();
      sum += int64_t(line.size());
      ++objects;
    }
    FreeSFFile(sf);
    benchmark::DoNotOptimize(sum);
  }
  if (points != d.points) std::abort();
  state.counters["objects"] = double(objects);
  state.counters["points"] = double(points);
  state.counters["peak_MB"] = PeakMB();
}

void BM_GdalFlatGeobufRead(benchmark::State& state) {
  Data& d = TheData();
  ResetPeak();
  int64_t objects = 0, points = 0, sum = 0;
  std::vector<TPointDouble> buf;
  for (auto _ : state) {
    GDALDatasetH ds = GDALOpenEx(d.fgb.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) std::abort();
    OGRLayerH lyr = GDALDatasetGetLayer(ds, 0);
    OGR_L_ResetReading(lyr);
    objects = points = 0;
    OGRFeatureH f;
    auto take = [&](OGRGeometryH g) {
      int n = OGR_G_GetPointCount(g);
      size_t at = buf.size();
      buf.resize(at + size_t(n));
      OGR_G_GetPoints(g, &buf[at].X, sizeof(TPointDouble), &buf[at].Y, sizeof(TPointDouble), nullptr, 0);
      points += n;
    };
    while ((f = OGR_L_GetNextFeature(lyr)) != nullptr) {
      sum += std::atoi(OGR_F_GetFieldAsString(f, 0)) + OGR_F_GetFieldAsInteger(f, 1);
      sum += int64_t(std::string(OGR_F_GetFieldAsString(f, 2)).size());
      OGRGeometryH g = OGR_F_GetGeometryRef(f);
      buf.clear();
      if (wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPolygon) {
        for (int r = 0; r < OGR_G_GetGeometryCount(g); ++r) take(OGR_G_GetGeometryRef(g, r));
      } else {
        take(g);
      }
      OGR_F_Destroy(f);
      ++objects;
    }
    GDALClose(ds);
    benchmark::DoNotOptimize(sum);
  }
  if (points != d.points) std::abort();
  state.counters["objects"] = double(objects);
  state.counters["points"] = double(points);
  state.counters["peak_MB"] = PeakMB();
}

BENCHMARK(BM_MapRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GdalFlatGeobufRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
