// baseline: gdal
// targets: ls_relief
// Isolines every 10 m of 10^6 spot heights of an analytic relief, side by
// side with GDAL's GDALContourGenerate on the 1000 x 1000 grid of the same
// heights and levels. Our spot heights lie on the grid's nodes; they are
// triangulated once, apart (that time is reported on its own), and every
// pass draws all isolines of the network into a new map without smoothing
// (CreateAllIsolinesFromTin: the triangles filed by level, sections,
// joining, writing the line objects; the triangle list is formed with the
// network).
// GDAL writes its lines into an in-memory layer. Both report their line
// count and total length, so that speed work cannot change the output
// unseen; each side runs once untimed first.
#include <benchmark/benchmark.h>

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_check.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/isolines/Isolines.h"

namespace {

using benchcheck::Must;

constexpr int kN = 1000;
constexpr double kCell = 10;
constexpr double kStep = 10;

// Ridges and valleys over a slope, some 900 m of relief.
double Height(double x, double y) {
  return 500 + 250 * std::sin(x / 1300) * std::cos(y / 1700) + 120 * std::sin((x + 2 * y) / 2300) + 0.02 * x;
}

struct TDigest {
  int64_t Lines = 0;
  double Length = 0;
};

std::string MapName() { return "/tmp/bench_isolines_" + std::to_string(getpid()) + ".sf"; }

// The network of the grid's heights and its triangle list, built once and
// timed apart.
TSpisTriangles* gTris = nullptr;
TTriangle& Network() {
  static TTriangle* t = [] {
    auto* tin = new TTriangle;
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i)
        Must(tin->AddPoint(i * kCell, j * kCell, Height(i * kCell, j * kCell)), "adding a grid point");
    const auto t0 = std::chrono::steady_clock::now();
    int32_t cross = 0;
    if (!tin->TriangleFrame(cross, nullptr)) std::fprintf(stderr, "triangulation failed\n");
    const auto t1 = std::chrono::steady_clock::now();
    gTris = tin->FormAndGetSpisTriangles();
    const auto t2 = std::chrono::steady_clock::now();
    std::fprintf(stderr, "triangulation of %d points: %.0f ms, triangle list of %d: %.0f ms\n", kN * kN,
                 std::chrono::duration<double, std::milli>(t1 - t0).count(), gTris ? gTris->NumbTri : 0,
                 std::chrono::duration<double, std::milli>(t2 - t1).count());
    return tin;
  }();
  return *t;
}

TDigest OursPass() {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  const std::string name = MapName();
  Must(DeleteMapFiles(name), "deleting the previous map");
  Must(sf->NewMap(name.c_str()), "creating the map");
  Must(CreateAllIsolinesFromTin(Network(), gTris, sf, "21210000", "141", false, kStep, 0), "the isolines");
  TDigest d;
  TPolyMetric m;
  Must(sf->Reset(), "reading the isolines");
  while (sf->GetNextObject()) {
    if (!GetObjMetric(sf, m)) continue;
    ++d.Lines;
    const TPointDouble* p = m.GetPointerToPoints();
    for (int k = 1; k < m.CountPoints(); ++k) d.Length += std::hypot(p[k].X - p[k - 1].X, p[k].Y - p[k - 1].Y);
  }
  FreeSFFile(sf);
  Must(DeleteMapFiles(name), "deleting the map");
  return d;
}

GDALDatasetH GridDataset() {
  static GDALDatasetH ds = [] {
    GDALAllRegister();
    GDALDatasetH d = GDALCreate(GDALGetDriverByName("MEM"), "", kN, kN, 1, GDT_Float64, nullptr);
    double gt[6] = {0, kCell, 0, 0, 0, kCell};
    GDALSetGeoTransform(d, gt);
    std::vector<double> v(size_t(kN) * kN);
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i) v[size_t(j) * kN + i] = Height(i * kCell, j * kCell);
    if (GDALRasterIO(GDALGetRasterBand(d, 1), GF_Write, 0, 0, kN, kN, v.data(), kN, kN, GDT_Float64, 0, 0) !=
        CE_None)
      std::fprintf(stderr, "grid not written\n");
    return d;
  }();
  return ds;
}

TDigest GdalPass() {
  GDALDatasetH out = GDALCreate(GDALGetDriverByName("Memory"), "c", 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(out, "c", nullptr, wkbLineString, nullptr);
  OGRFieldDefnH fd = OGR_Fld_Create("h", OFTReal);
  OGR_L_CreateField(layer, fd, 0);
  OGR_Fld_Destroy(fd);
  GDALContourGenerate(GDALGetRasterBand(GridDataset(), 1), kStep, 0, 0, nullptr, 0, 0, layer, -1, 0, nullptr,
                      nullptr);
  TDigest d;
  OGR_L_ResetReading(layer);
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    ++d.Lines;
    d.Length += OGR_G_Length(OGR_F_GetGeometryRef(f));
    OGR_F_Destroy(f);
  }
  GDALClose(out);
  return d;
}

template <class F>
void Run(benchmark::State& state, F pass) {
  TDigest d = pass();
  for (auto _ : state) d = pass();
  state.counters["lines"] = double(d.Lines);
  state.counters["length_km"] = d.Length / 1000;
}

void BM_Isolines_Landscribe(benchmark::State& state) {
  Network();
  Run(state, OursPass);
}
void BM_Isolines_GDAL(benchmark::State& state) {
  GridDataset();
  Run(state, GdalPass);
}

BENCHMARK(BM_Isolines_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Isolines_GDAL)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace


BENCHMARK_MAIN();
