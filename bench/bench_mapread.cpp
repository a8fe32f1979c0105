// baseline: gdal
// targets: ls_mapstore
// Reading whole maps of 1,000, 10,000, 100,000 and 1,000,000 objects (points,
// 20-point lines, areas of a 20-point contour with two 10-point holes; about
// 20 points an object): every object's code, localisation, geometry (into a
// TPolyMetric) and attribute line through the map object, side by side with
// the same geometries and fields in a FlatGeobuf file read through GDAL's C
// API. Opening a map and reading its header is timed on its own, at each
// size. --objects=N runs one size.
//
// Each side's first pass is untimed and checks every code, localisation,
// point and attribute against the objects written; each timed pass must give
// the digest of that pass. The counters give the objects, the points and the
// peak resident memory of the reading (the high-water mark is reset before
// each run).
#include <fstream>

#include "bench/bench_check.h"
#include "bench/mapbench_objects.h"

namespace {

using namespace mapbench;

// The map and FlatGeobuf file of one size; the files of the previous size are
// removed when the next size is made.
struct Data {
  TObjects Objs;
  TDir Dir;
  std::string Map, Fgb;
  explicit Data(int n) : Objs(n), Dir("mapread", n) {
    Map = Dir.Path + "/map.sf";
    Fgb = Dir.Path + "/map.fgb";
    WriteMap(Map, Objs);
    WriteFgb(Fgb, Objs);
  }
};

Data& TheData(int n) { return DataOfSize<Data>(n); }

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakMB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

void Report(benchmark::State& state, const Data& d) {
  state.counters["objects"] = double(d.Objs.Objs.size());
  state.counters["points"] = double(d.Objs.Points);
  state.counters["peak_MB"] = PeakMB();
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.Objs.Objs.size()));
}

// One pass over the map: the digest of codes, localisations, point counts
// and line lengths.
int64_t ReadMap(const std::string& map, int64_t& points) {
  ISFFile* sf = OpenMap(map);
  TPolyMetric m;
  std::string line;
  int64_t sum = 0;
  points = 0;
  if (!sf->Reset()) Fail("rewinding the map");
  while (sf->GetNextObject()) {
    sum += sf->GetCode() + sf->GetLoc();
    if (!GetObjMetric(sf, m)) Fail("GetObjMetric");
    points += m.CountPoints();
    if (!GetAttribLineStr(sf, line)) Fail("GetAttribLineStr");
    sum += int64_t(line.size());
  }
  FreeSFFile(sf);
  return sum + points;
}

int64_t ReadFgb(const std::string& fgb, std::vector<TPointDouble>& buf, int64_t& points) {
  GDALDatasetH ds = GDALOpenEx(fgb.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) Fail("GDALOpenEx");
  OGRLayerH lyr = GDALDatasetGetLayer(ds, 0);
  OGR_L_ResetReading(lyr);
  int64_t sum = 0;
  points = 0;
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
    sum += int64_t(std::strlen(OGR_F_GetFieldAsString(f, 2))) + int64_t(std::strlen(OGR_F_GetFieldAsString(f, 3)));
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    buf.clear();
    if (wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPolygon) {
      for (int r = 0; r < OGR_G_GetGeometryCount(g); ++r) take(OGR_G_GetGeometryRef(g, r));
    } else {
      take(g);
    }
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return sum + points;
}

void BM_MapRead(benchmark::State& state, int n) {
  Data& d = TheData(n);
  CheckMap(d.Map, d.Objs);
  int64_t points = 0;
  const int64_t digest = ReadMap(d.Map, points);
  ResetPeak();
  for (auto _ : state)
    if (ReadMap(d.Map, points) != digest || points != d.Objs.Points) Fail("map read differs");
  Report(state, d);
}

void BM_GdalFlatGeobufRead(benchmark::State& state, int n) {
  Data& d = TheData(n);
  CheckFgb(d.Fgb, d.Objs);
  std::vector<TPointDouble> buf;
  int64_t points = 0;
  const int64_t digest = ReadFgb(d.Fgb, buf, points);
  ResetPeak();
  for (auto _ : state)
    if (ReadFgb(d.Fgb, buf, points) != digest || points != d.Objs.Points) Fail("fgb read differs");
  Report(state, d);
}

// Opening the map and taking its header, then closing it.
void BM_MapOpen(benchmark::State& state, int n) {
  Data& d = TheData(n);
  BaseSFType h;
  for (auto _ : state) {
    ISFFile* sf = OpenMap(d.Map);
    if (!sf->GetSFHdr(h)) Fail("GetSFHdr");
    FreeSFFile(sf);
    if (h.Count != n) Fail("header count");
  }
  state.counters["objects"] = double(n);
}

// Opening the FlatGeobuf file and taking its layer and feature count.
void BM_GdalFlatGeobufOpen(benchmark::State& state, int n) {
  Data& d = TheData(n);
  GDALAllRegister();
  for (auto _ : state) {
    GDALDatasetH ds = GDALOpenEx(d.Fgb.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds) Fail("GDALOpenEx");
    if (OGR_L_GetFeatureCount(GDALDatasetGetLayer(ds, 0), 0) != n) Fail("feature count");
    GDALClose(ds);
  }
  state.counters["objects"] = double(n);
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : SizesFromArgs(argc, argv)) {
    auto open = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->MinTime(0.5); };
    open(benchmark::RegisterBenchmark(CaseName("BM_MapOpen", n).c_str(), BM_MapOpen, n));
    open(benchmark::RegisterBenchmark(CaseName("BM_GdalFlatGeobufOpen", n).c_str(), BM_GdalFlatGeobufOpen, n));
    Pace(benchmark::RegisterBenchmark(CaseName("BM_MapRead", n).c_str(), BM_MapRead, n), n);
    Pace(benchmark::RegisterBenchmark(CaseName("BM_GdalFlatGeobufRead", n).c_str(), BM_GdalFlatGeobufRead, n), n);
  }
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
