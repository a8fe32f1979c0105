// baseline: gdal
// targets: ls_mapstore
// Whole-map operations on the 1,000,000-object benchmark map: the cut of the
// whole map by a 1,000-vertex polygon with a hole (CutMapsByPolygon, mask
// "*", into a new map), then the thinning of every object of the map in
// place (FilterObjectsMetric, 1 m). The baseline does the same through
// GDAL's C API on a FlatGeobuf of the same geometries: OGR_G_Intersection
// for each geometry whose envelope meets the polygon's, OGR_G_Simplify for
// the thinning, each result written to a new FlatGeobuf. Counters give the
// objects written and their points (the digest; the thinning counts the
// objects it rewrote).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/bench_check.h"
#include "bench/big_map_files.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/ProjectTables.h"

namespace {

using benchcheck::Must;

constexpr double kCx = 5050000, kCy = 7050000;  // the middle of the map
constexpr int kOuter = 900, kHole = 100;        // vertices of the rings
constexpr double kFilterEps = 1.0;

// The outer ring wavy about radius 30 km, the hole a circle of 10 km.
std::vector<std::vector<TPointDouble>> CutRings() {
  std::vector<std::vector<TPointDouble>> rings(2);
  for (int i = 0; i < kOuter; ++i) {
    const double a = 2 * M_PI * i / kOuter, r = 30000 + 3000 * std::sin(7 * a);
    rings[0].push_back({kCx + r * std::cos(a), kCy + r * std::sin(a)});
  }
  for (int i = 0; i < kHole; ++i) {
    const double a = -2 * M_PI * i / kHole;
    rings[1].push_back({kCx + 10000 * std::cos(a), kCy + 10000 * std::sin(a)});
  }
  for (auto& r : rings) r.push_back(r.front());
  return rings;
}

struct Data : TBigMapFiles {
  Data() : TBigMapFiles("mapops") {
    CreateGlobalObjects();
    MetricCoords = true;
  }
};

Data& TheData() {
  static Data d;
  return d;
}

// Objects and points of a map.
void CountMap(const std::string& file, int64_t& objects, int64_t& points) {
  objects = points = 0;
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  TPolyMetric m;
  if (sf->Open(file.c_str(), false, err) && sf->Reset())
    while (sf->GetNextObject()) {
      ++objects;
      if (GetObjMetric(sf, m)) points += m.CountPoints();
    }
  FreeSFFile(sf);
}

void OpenOnly(const std::string& file) {
  Project.Count = 1;
  TElProject& el = Project.ElProject[1];
  el.FileName = file;
  int32_t err = 0;
  if (!el.SFFile->Open(file.c_str(), false, err)) std::abort();
  el.SFFileOpen = true;
}

void CloseAll() {
  CloseAllMapFiles();
  Project.Count = 0;
}

void BM_CutMapsByPolygon(benchmark::State& state) {
  Data& d = TheData();
  TPolyMetric poly;
  for (const auto& r : CutRings()) Must(poly.AddSubObj(r.data(), int(r.size())), "building the cutting area");
  const std::string out = d.dir + "/cut.sf";
  int64_t objects = 0, points = 0;
  for (auto _ : state) {
    OpenOnly(d.map);
    if (!CutMapsByPolygon(0, 0, "*", poly, WorkMap, out, false)) std::abort();
    CloseAll();
    state.PauseTiming();
    CountMap(out, objects, points);
    Must(DeleteMapFiles(out), "deleting the cut map");
    state.ResumeTiming();
  }
  state.counters["objects"] = double(objects);
  state.counters["points"] = double(points);
}

OGRGeometryH OgrCutPolygon() {
  OGRGeometryH g = OGR_G_CreateGeometry(wkbPolygon);
  for (const auto& r : CutRings()) {
    OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
    for (const TPointDouble& p : r) OGR_G_AddPoint_2D(ring, p.X, p.Y);
    OGR_G_AddGeometryDirectly(g, ring);
  }
  return g;
}

int64_t OgrPoints(OGRGeometryH g) {
  const int n = OGR_G_GetGeometryCount(g);
  if (n == 0) return OGR_G_GetPointCount(g);
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += OgrPoints(OGR_G_GetGeometryRef(g, i));
  return s;
}

// Reads the FlatGeobuf, hands each geometry to Op (null: drop the feature)
// and writes the results with their fields to a new FlatGeobuf.
template <class Op>
void GdalRewrite(const std::string& in, const std::string& out, Op op, int64_t& objects, int64_t& points) {
  GDALDatasetH src = GDALOpenEx(in.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!src) std::abort();
  OGRLayerH lin = GDALDatasetGetLayer(src, 0);
  GDALDatasetH dst = nullptr;
  OGRLayerH lout = CreateBigMapLayer(dst, out);
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(lout);
  objects = points = 0;
  OGR_L_ResetReading(lin);
  OGRFeatureH f;
  while ((f = OGR_L_GetNextFeature(lin)) != nullptr) {
    OGRGeometryH r = op(OGR_F_GetGeometryRef(f));
    if (r != nullptr) {
      OGRFeatureH o = OGR_F_Create(defn);
      for (int i = 0; i < 3; ++i) OGR_F_SetFieldString(o, i, OGR_F_GetFieldAsString(f, i));
      ++objects;
      points += OgrPoints(r);
      OGR_F_SetGeometryDirectly(o, r);
      if (OGR_L_CreateFeature(lout, o) != OGRERR_NONE) std::abort();
      OGR_F_Destroy(o);
    }
    OGR_F_Destroy(f);
  }
  GDALClose(dst);
  GDALClose(src);
}

void BM_GdalIntersection(benchmark::State& state) {
  Data& d = TheData();
  OGRGeometryH poly = OgrCutPolygon();
  OGREnvelope pe;
  OGR_G_GetEnvelope(poly, &pe);
  const std::string out = d.dir + "/cut.fgb";
  int64_t objects = 0, points = 0;
  for (auto _ : state) {
    GdalRewrite(
        d.fgb, out,
        [&](OGRGeometryH g) -> OGRGeometryH {
          OGREnvelope e;
          OGR_G_GetEnvelope(g, &e);
          if (e.MaxX < pe.MinX || e.MinX > pe.MaxX || e.MaxY < pe.MinY || e.MinY > pe.MaxY) return nullptr;
          OGRGeometryH r = OGR_G_Intersection(g, poly);
          if (r != nullptr && OGR_G_IsEmpty(r)) {
            OGR_G_DestroyGeometry(r);
            r = nullptr;
          }
          return r;
        },
        objects, points);
    state.PauseTiming();
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
  OGR_G_DestroyGeometry(poly);
  state.counters["objects"] = double(objects);
  state.counters["points"] = double(points);
}

void BM_FilterObjectsMetric(benchmark::State& state) {
  Data& d = TheData();
  const std::string copy = d.dir + "/filter.sf";
  int64_t objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!CopyMapFiles(d.map, copy)) std::abort();
    state.ResumeTiming();
    OpenOnly(copy);
    int32_t n = 0;
    const bool filtered = FilterObjectsMetric(false, n, kFilterEps);
    CloseAll();
    objects = n;
    if (!filtered) {
      state.SkipWithError("FilterObjectsMetric failed");
      break;
    }
    state.PauseTiming();
    Must(DeleteMapFiles(copy), "deleting the copy");
    state.ResumeTiming();
  }
  // Rewritten objects; GDAL's count also holds the points, which it keeps
  // whole.
  state.counters["objects"] = double(objects);
}

void BM_GdalSimplify(benchmark::State& state) {
  Data& d = TheData();
  const std::string out = d.dir + "/filter.fgb";
  int64_t objects = 0, points = 0;
  for (auto _ : state) {
    GdalRewrite(
        d.fgb, out, [](OGRGeometryH g) { return OGR_G_Simplify(g, kFilterEps); }, objects, points);
    state.PauseTiming();
    std::filesystem::remove(out);
    state.ResumeTiming();
  }
  state.counters["objects"] = double(objects);
  state.counters["points"] = double(points);
}

BENCHMARK(BM_CutMapsByPolygon)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GdalIntersection)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FilterObjectsMetric)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GdalSimplify)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

LS_BENCHMARK_MAIN();
