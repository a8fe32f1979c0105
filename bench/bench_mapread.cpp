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

#include "bench/mapread_objects.h"
#include "landscribe/mapstore/SfFile.h"

namespace {

using mapread::kObjects;
using mapread::MakeObject;

struct Data {
  std::string dir, map, fgb;
  int64_t points = 0;
  Data() {
    dir = "/tmp/ls_bench_mapread_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    map = dir + "/big.sf";
    fgb = dir + "/big.fgb";
    // The map is built as the program builds maps: through the bulk writer.
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (!sf->NewMap(map.c_str())) std::abort();
    TPolyMetric m;
    TPolyMetric3D m3;
    TStringCont names, values;
    GDALAllRegister();
    GDALDriverH drv = GDALGetDriverByName("FlatGeobuf");
    GDALDatasetH ds = drv ? GDALCreate(drv, fgb.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!ds) std::abort();
    const char* lopts[] = {"SPATIAL_INDEX=NO", nullptr};
    OGRLayerH lyr = GDALDatasetCreateLayer(ds, "objects", nullptr, wkbUnknown, const_cast<char**>(lopts));
    for (auto [name, type] : {std::pair{"code", OFTString}, std::pair{"loc", OFTInteger}, std::pair{"attr", OFTString}}) {
      OGRFieldDefnH fd = OGR_Fld_Create(name, type);
      OGR_L_CreateField(lyr, fd, 1);
      OGR_Fld_Destroy(fd);
    }
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(lyr);
    TSfRawObject o;
    for (int i = 0; i < kObjects; ++i) {
      MakeObject(i, o);
      if (!AddRawObjectToMem(sf, o, m, m3, names, values)) std::abort();
      points += int64_t(o.Points.size());
      OGRFeatureH f = OGR_F_Create(defn);
      OGR_F_SetFieldString(f, 0, o.Code.c_str());
      OGR_F_SetFieldInteger(f, 1, o.Loc - '0');
      OGR_F_SetFieldString(f, 2, o.AttribLine.c_str());
      OGRGeometryH g;
      auto set = [&](OGRGeometryH h, size_t from, int n) {
        OGR_G_SetPoints(h, n, &o.Points[from].X, sizeof(TXYZ), &o.Points[from].Y, sizeof(TXYZ), nullptr, 0);
      };
      if (o.Loc == '1') {
        g = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(g, 0, o.Points[0].X, o.Points[0].Y);
      } else if (o.Loc == '2') {
        g = OGR_G_CreateGeometry(wkbLineString);
        set(g, 0, int(o.Points.size()));
      } else {
        g = OGR_G_CreateGeometry(wkbPolygon);
        size_t from = 0;
        for (int32_t n : o.Parts) {
          OGRGeometryH r = OGR_G_CreateGeometry(wkbLinearRing);
          set(r, from, n);
          OGR_G_AddGeometryDirectly(g, r);
          from += size_t(n);
        }
      }
      OGR_F_SetGeometryDirectly(f, g);
      if (OGR_L_CreateFeature(lyr, f) != OGRERR_NONE) std::abort();
      OGR_F_Destroy(f);
    }
    GDALClose(ds);
    if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(map.c_str())) std::abort();
    FreeSFFile(sf);
  }
  ~Data() { std::filesystem::remove_all(dir); }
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
