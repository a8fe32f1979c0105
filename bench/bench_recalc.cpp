// baseline: gdal
// targets: ls_relief
// Recalculating the 1,000,000-object benchmark map (about 20,000,000 points)
// from Gauss-Krueger (zone 7, Krasovsky) into B,L with RecalcCoordSystem,
// kind 1, opening, reading and saving the map included; against GDAL
// reprojecting the same geometries in a FlatGeobuf into a new FlatGeobuf
// (GDALVectorTranslate with the source and target SRS and PROJ's tmerc
// pipeline). After
// the timed passes both results are read back and compared point for point
// (max_diff_deg: the largest difference in degrees; digest: the sum of the
// first 1000 objects' latitudes).
//
// Then the metric check and the removal of repeated points (Eps 5 m) over
// maps of the first 10^5 and 10^6 objects, for the growth from one size to
// the other (journal_mb and overwritten_mb: what a pass wrote to its
// journal and the bytes of the map it overwrote, where the map object counts
// them; the recalculation says the same); and an edit that touches a few
// pages of the 10^6-object map (64 lines spread over it: code and points
// rewritten in place), kept the
// way the program keeps a map before a command changes it in place where
// the tree has that keeping, so that the keeping costs it nothing it does
// not need.
#include <benchmark/benchmark.h>
#include <gdal_utils.h>

#include <cmath>
#include <filesystem>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_check.h"
#include "bench/big_map_files.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/relief/utilities/CoordRecalc.h"
#include "landscribe/relief/utilities/MetricControl.h"
#include "platform/sys/path.h"
#if __has_include("landscribe/mapstore/MapGuard.h")
#include "landscribe/mapstore/MapGuard.h"
#define LS_BENCH_MAP_KEEP 1
#endif

namespace {

// The map's coordinates: X the northing, Y the full easting of zone 7.
// GDALVectorTranslate hands the stored coordinates to the operation in the
// traditional GIS order of these SRS (x first); the operation is a pipeline
// on the stored (northing, easting) order giving (latitude, longitude), as
// the map holds them.
constexpr const char* kSourceSRS = "+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +units=m +no_defs";
constexpr const char* kTargetSRS = "+proj=longlat +ellps=krass +no_defs";
constexpr const char* kPipeline =
    "+proj=pipeline +step +proj=axisswap +order=2,1 "
    "+step +inv +proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass "
    "+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1";

struct Data : TBigMapFiles {
  std::string work, fgbOut;
  Data() : TBigMapFiles("recalc") {
    CreateGlobalObjects();
    MetricCoords = true;
    // The header of a Gauss-Krueger map of SK-42, its frame the extent.
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    if (!sf->Open(map.c_str(), false, err)) std::abort();
    BaseSFType h{};
    benchcheck::Must(sf->GetSFHdr(h), "reading the map header");
    h.RectGaussD = h.AngleLocD;
    h.GaussUnit = 1;
    h.Projection = 1;
    h.SistKoord = 1;
    if (!sf->SetSFHdr(h) || !sf->SaveToFile(map.c_str())) std::abort();
    FreeSFFile(sf);
    work = dir + "/work.sf";
    fgbOut = dir + "/out.fgb";
  }
};

constexpr double kDblEps = 5.0;

Data& TheData() {
  static Data d;
  return d;
}

void OpenOnly(const std::string& file) {
  Project.Count = 1;
  TElProject& el = Project.ElProject[1];
  el.FileName = file;
  int32_t err = 0;
  if (!el.SFFile->Open(file.c_str(), false, err)) std::abort();
  el.SFFileOpen = true;
  benchcheck::Must(el.SFFile->GetSFHdr(el.BaseSF), "reading the map header");
}

void CloseAll() {
  CloseAllMapFiles();
  Project.Count = 0;
}

// Latitude, longitude of every point of the first objects of our result.
std::vector<TPointDouble> OurPoints(const std::string& file, int Objects) {
  std::vector<TPointDouble> out;
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  TPolyMetric m;
  if (sf->Open(file.c_str(), false, err) && sf->Reset())
    for (int i = 0; i < Objects && sf->GetNextObject(); ++i)
      if (GetObjMetric(sf, m))
        for (int k = 1; k <= m.CountPoints(); ++k) out.push_back(m.GetMetricVal(k));
  FreeSFFile(sf);
  return out;
}

void AddOgrPoints(OGRGeometryH g, std::vector<TPointDouble>& out) {
  const int n = OGR_G_GetGeometryCount(g);
  if (n > 0) {
    for (int i = 0; i < n; ++i) AddOgrPoints(OGR_G_GetGeometryRef(g, i), out);
    return;
  }
  for (int i = 0; i < OGR_G_GetPointCount(g); ++i) out.push_back({OGR_G_GetX(g, i), OGR_G_GetY(g, i)});
}

// The same from GDAL's result (its axes as the target SRS says: lat, lon).
std::vector<TPointDouble> GdalPoints(const std::string& file, int Objects) {
  std::vector<TPointDouble> out;
  GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) std::abort();
  OGRLayerH lyr = GDALDatasetGetLayer(ds, 0);
  OGR_L_ResetReading(lyr);
  OGRFeatureH f;
  for (int i = 0; i < Objects && (f = OGR_L_GetNextFeature(lyr)) != nullptr; ++i) {
    AddOgrPoints(OGR_F_GetGeometryRef(f), out);
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return out;
}

// What a pass wrote to its journal and the bytes of the map it overwrote,
// where the map object counts them (TSFFile::KeptCounts), in MB: added to
// Journal and Overwritten.
template <class TFile>
void AddKeptCounts(TFile* File, double& Journal, double& Overwritten) {
  if constexpr (requires { File->KeptCounts(); }) {
    if (File == nullptr) return;
    Journal += double(File->KeptCounts().Journal) / 1e6;
    Overwritten += double(File->KeptCounts().Overwritten) / 1e6;
  }
}

void CopyBig(Data& d) {
  if (!DeleteMapFiles(d.work) || !CopyMapFiles(d.map, d.work)) std::abort();
}

void BM_RecalcGaussToBL(benchmark::State& state) {
  Data& d = TheData();
  TRecalcParams p;
  double journal = 0, overwritten = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CopyBig(d);
    state.ResumeTiming();
    OpenOnly(d.work);
    if (!RecalcCoordSystem(RecalcGaussToBL, "", p)) std::abort();
    AddKeptCounts(dynamic_cast<TSFFile*>(Project.ElProject[1].SFFile), journal, overwritten);
    CloseAll();
  }
  state.counters["points"] = double(d.points);
  state.counters["journal_mb"] = journal / double(state.iterations());
  state.counters["overwritten_mb"] = overwritten / double(state.iterations());
}

void BM_GdalVectorTranslate(benchmark::State& state) {
  Data& d = TheData();
  GDALAllRegister();
  const char* args[] = {"-f",     "FlatGeobuf", "-s_srs", kSourceSRS,         "-t_srs", kTargetSRS,
                        "-ct",    kPipeline,    "-lco",   "SPATIAL_INDEX=NO", nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(d.fgbOut);
    state.ResumeTiming();
    GDALVectorTranslateOptions* o = GDALVectorTranslateOptionsNew(const_cast<char**>(args), nullptr);
    GDALDatasetH src = GDALOpenEx(d.fgb.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!o || !src) std::abort();
    int err = 0;
    GDALDatasetH out = GDALVectorTranslate(d.fgbOut.c_str(), nullptr, 1, &src, o, &err);
    if (!out || err) std::abort();
    GDALClose(out);
    GDALClose(src);
    GDALVectorTranslateOptionsFree(o);
  }
  state.counters["points"] = double(d.points);
}

// Both results, compared after the timed passes.
void BM_CompareResults(benchmark::State& state) {
  Data& d = TheData();
  double maxDiff = 0, digest = 0;
  for (auto _ : state) {
    const std::vector<TPointDouble> a = OurPoints(d.work, 1000), b = GdalPoints(d.fgbOut, 1000);
    if (a.size() != b.size() || a.empty()) std::abort();
    maxDiff = 0;
    digest = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      maxDiff = std::max({maxDiff, std::fabs(a[i].X - b[i].X), std::fabs(a[i].Y - b[i].Y)});
      digest += a[i].X;
    }
  }
  state.counters["max_diff_deg"] = maxDiff;
  state.counters["digest"] = digest;
}

// A map of the first n objects of the benchmark map.
std::string SmallMap(Data& d, int n) {
  const std::string file = d.dir + "/first" + std::to_string(n) + ".sf";
  if (sys::FileExists(file)) return file;
  TSfRawWriter w;
  if (!w.Create(file, true)) std::abort();
  TSfRawObject o;
  for (int i = 0; i < n; ++i) {
    MakeBigMapObject(i, o);
    w.Add(o);
  }
  BaseSFType& h = w.Header();
  h.GaussUnit = 1;
  if (!w.Finish()) std::abort();
  return file;
}

void BM_CheckMetrics(benchmark::State& state) {
  Data& d = TheData();
  const std::string file = SmallMap(d, int(state.range(0)));
  OpenOnly(file);
  int64_t total = 0;
  for (auto _ : state) total = CheckMetrics().Total;
  CloseAll();
  state.counters["objects"] = double(total);
}

// Each pass on a fresh copy: points within 5 m of the one before are
// removed and the objects written back.
void BM_DeleteDuplicatePoints(benchmark::State& state) {
  Data& d = TheData();
  const std::string file = SmallMap(d, int(state.range(0)));
  const std::string copy = d.dir + "/dbl.sf";
  int64_t found = 0, objects = 0;
  double journal = 0, overwritten = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!DeleteMapFiles(copy) || !CopyMapFiles(file, copy)) std::abort();
    OpenOnly(copy);
    state.ResumeTiming();
    const TDuplicateCounts c = DeleteDuplicatePoints(kDblEps);
    found = c.Points;
    objects = c.Objects;
    state.PauseTiming();
    AddKeptCounts(dynamic_cast<TSFFile*>(Project.ElProject[1].SFFile), journal, overwritten);
    CloseAll();
    state.ResumeTiming();
  }
  state.counters["removed"] = double(found);
  state.counters["objects_changed"] = double(objects);
  state.counters["journal_mb"] = journal / double(state.iterations());
  state.counters["overwritten_mb"] = overwritten / double(state.iterations());
}

// 64 lines of the 10^6-object map, spread evenly over it, rewritten in place:
// their code and their points (as many, moved 1 m north). Each pass flips
// them between two states, so that the map opened once takes every pass.
// Where the map guard is there, pairs of passes run under it and pairs
// without it in turn, and journal_ratio is their time under it over their
// time without it: what the rollback journal costs a command that touches a
// few pages, free of the machine's load, which falls on both alike.
void BM_FewPageEdit(benchmark::State& state) {
  Data& d = TheData();
  const std::string file = SmallMap(d, 1000000);
  const std::string copy = d.dir + "/few.sf";
  if (!DeleteMapFiles(copy) || !CopyMapFiles(file, copy)) std::abort();
  OpenOnly(copy);
  ISFFile* sf = Project.ElProject[1].SFFile;
  constexpr int kEdited = 64;
  TPolyMetric m;
  std::vector<TPointDouble> p;
  int32_t flips = 0;
  double kept = 0, plain = 0;  // seconds of the passes with and without the guard
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
#ifdef LS_BENCH_MAP_KEEP
    const bool guarded = flips / 2 % 2 == 0;
    TMapGuard keep;
    if (guarded && !keep.Keep(Project.ElProject[1])) std::abort();
#else
    const bool guarded = true;
#endif
    const double dx = flips % 2 == 0 ? 1 : -1;
    for (int k = 0; k < kEdited; ++k) {
      // Object i of the map is record i + 1; i % 3 == 1 are the lines.
      const int32_t numb = k * (1000000 / kEdited) / 3 * 3 + 2;
      if (!sf->GetNumbObject(numb) || !GetObjMetric(sf, m) || m.CountPoly() != 1) std::abort();
      p.resize(size_t(m.CountPoints()));
      for (int i = 0; i < m.CountPoints(); ++i) p[size_t(i)] = {m.GetMetricVal(i + 1).X + dx, m.GetMetricVal(i + 1).Y};
      const int32_t parts[1] = {m.CountPoints()};
      if (!sf->SetCharCode(flips % 2 == 0 ? "31120000" : "31110000") || !sf->SetMetric(p.data(), parts, 1))
        std::abort();
    }
#ifdef LS_BENCH_MAP_KEEP
    if (keep.Failing()) std::abort();
    keep.Done();
#endif
    (guarded ? kept : plain) += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++flips;
  }
  CloseAll();
  state.counters["objects_changed"] = double(kEdited);
#ifdef LS_BENCH_MAP_KEEP
  if (plain > 0) state.counters["journal_ratio"] = kept / plain;
#endif
}

}  // namespace

BENCHMARK(BM_RecalcGaussToBL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GdalVectorTranslate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompareResults)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckMetrics)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteDuplicatePoints)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FewPageEdit)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK_MAIN();
