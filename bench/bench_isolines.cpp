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
// unseen; each side runs once untimed first. On that first run our side
// also prints a checksum of what it wrote: every object's code, kind,
// level text and points, bit for bit and in order, and the bytes of the
// map's files.
#include <benchmark/benchmark.h>

#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

// FNV-1a over the bytes given.
struct THash {
  uint64_t V = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t k = 0; k < n; ++k) V = (V ^ b[k]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) {
    Add(&v, sizeof v);
  }
};

// Every object as read back (code, kind, level text, point count, points)
// and the bytes of the map's files.
void PrintOurChecksum(ISFFile* sf, const std::string& name) {
  THash objects;
  int64_t points = 0;
  TPolyMetric m;
  Must(sf->Reset(), "reading the isolines");
  while (sf->GetNextObject()) {
    const char* code = sf->GetCharCode();
    objects.Add(code, std::strlen(code) + 1);
    objects.Add(sf->GetLoc());
    char text[256] = {};
    int32_t n = 0;
    if (sf->GetHaracterByName(text, "141", n)) objects.Add(text, size_t(std::clamp(n, 0, 255)));
    objects.Add(n);
    if (!GetObjMetric(sf, m)) continue;
    objects.Add(m.CountPoints());
    const TPointDouble* p = m.GetPointerToPoints();
    for (int k = 0; k < m.CountPoints(); ++k) objects.Add(p[k].X), objects.Add(p[k].Y);
    points += m.CountPoints();
  }
  sf->Close();
  THash files;
  const TMapFileNames n = MapFileNames(name);
  for (const std::string* file : {&n.SF, &n.MF, &n.HF}) {
    std::ifstream f(*file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    files.Add(bytes.size());
    files.Add(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "ours: %lld points, objects checksum %016llx, files checksum %016llx\n",
               static_cast<long long>(points), static_cast<unsigned long long>(objects.V),
               static_cast<unsigned long long>(files.V));
}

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

TDigest OursPass(bool checksum = false) {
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
  if (checksum) PrintOurChecksum(sf, name);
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
void Run(benchmark::State& state, F pass, TDigest first) {
  TDigest d = first;
  for (auto _ : state) d = pass();
  state.counters["lines"] = double(d.Lines);
  state.counters["length_km"] = d.Length / 1000;
}

void BM_Isolines_Landscribe(benchmark::State& state) {
  Network();
  Run(state, [] { return OursPass(); }, OursPass(true));
}
void BM_Isolines_GDAL(benchmark::State& state) {
  GridDataset();
  Run(state, GdalPass, GdalPass());
}

BENCHMARK(BM_Isolines_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Isolines_GDAL)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace


LS_BENCHMARK_MAIN();
