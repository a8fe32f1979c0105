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
// the other (journal_MB and overwritten_MB: what a pass wrote to its
// journal and the bytes of the map it overwrote, where the map object counts
// them; the recalculation says the same); and an edit that touches a few
// pages of the 10^6-object map (64 lines spread over it: code and points
// rewritten in place), kept the
// way the program keeps a map before a command changes it in place where
// the tree has that keeping, so that the keeping costs it nothing it does
// not need.
//
// Each benchmark checks its result and is in its error state (the program
// exits non-zero) where it differs: the recalculated map holds every object
// with its points, within 0.1 m of where GDAL's transformation (the same
// pipeline) puts them, on objects spread over the whole map; the
// metric check counts every object and finds none wrong; the removal of
// repeated points reports the counts and leaves the points that the same
// removal over the objects in memory gives, on objects spread over the map
// (a pass put back, or written in part, shows there); the few-page edit
// leaves its 64 lines as its last pass wrote them. The checks read a sample
// of objects, so that they add nothing to the peak memory of a whole-map
// pass.
#include <benchmark/benchmark.h>
#include <gdal_utils.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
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

using benchcheck::Differs;
using benchcheck::Same;

// The objects a check reads back: every 97th of the map, spread over the
// whole of it.
constexpr int kSampleStep = 97;
// How far our B,L may lie from GDAL's. The recalculation's tests hold a
// millimetre against PROJ inside a zone; the benchmark map lies 400 to 500 km
// west of its zone's central meridian, well outside the zone, where the
// Gauss-Krueger series and PROJ's transverse Mercator part by up to 7.3 cm
// (measured). A tenth of a metre holds that and no wrong recalculation: a
// point left in the plane, another datum or another zone is tens of metres
// to kilometres off.
constexpr double kGdalTolMetres = 0.1;

// Ground distance in metres between two nearby geodetic points (latitude X,
// longitude Y, degrees).
double GeoDist(const TPointDouble& a, const TPointDouble& b) {
  constexpr double m = 111320;
  return std::hypot((a.X - b.X) * m, (a.Y - b.Y) * m * std::cos(a.X * std::numbers::pi / 180));
}

// The points of object i (record i + 1) of an open map; none where it does
// not read.
std::vector<TPointDouble> ObjectPoints(ISFFile* sf, int i) {
  std::vector<TPointDouble> out;
  TPolyMetric m;
  if (sf->GetNumbObject(i + 1) && GetObjMetric(sf, m))
    for (int k = 1; k <= m.CountPoints(); ++k) out.push_back(m.GetMetricVal(k));
  return out;
}

// A map opened on its own for a check of what a pass left in it.
struct TCheckedMap {
  ISFFile* sf = nullptr;
  BaseSFType h{};
  explicit TCheckedMap(const std::string& file) {
    CreateSFFile(sf);
    int32_t err = 0;
    if (!sf->Open(file.c_str(), false, err) || !sf->GetSFHdr(h)) {
      FreeSFFile(sf);
      sf = nullptr;
    }
  }
  ~TCheckedMap() {
    if (sf) FreeSFFile(sf);
  }
};

// GDAL's transformation of the map's plane points into B,L: the pipeline the
// translation is given, on the stored (northing, easting) order.
std::vector<TPointDouble> GdalRecalc(const std::vector<TXYZ>& Plane) {
  static OGRCoordinateTransformationH ct = [] {
    OGRCoordinateTransformationOptionsH o = OCTNewCoordinateTransformationOptions();
    OGRCoordinateTransformationH t = nullptr;
    if (o && OCTCoordinateTransformationOptionsSetOperation(o, kPipeline, FALSE))
      t = OCTNewCoordinateTransformationEx(nullptr, nullptr, o);
    OCTDestroyCoordinateTransformationOptions(o);
    benchcheck::Must(t != nullptr, "GDAL's transformation of the pipeline");
    return t;
  }();
  std::vector<double> x, y;
  for (const TXYZ& p : Plane) x.push_back(p.X), y.push_back(p.Y);
  std::vector<TPointDouble> out;
  if (!x.empty() && !OCTTransform(ct, int(x.size()), x.data(), y.data(), nullptr)) return out;
  for (size_t k = 0; k < x.size(); ++k) out.push_back({x[k], y[k]});
  return out;
}

// The recalculated map: every object there, and the sampled ones with their
// points where GDAL puts them.
void CheckRecalculated(benchmark::State& state, const std::string& file) {
  TCheckedMap map(file);
  if (!map.sf) {
    Differs(state, "the recalculated map does not open");
    return;
  }
  if (!Same(state, "objects in the recalculated map", int64_t(map.h.Count), int64_t(kBigMapObjects))) return;
  TSfRawObject o;
  double worst = 0;
  for (int i = 0; i < kBigMapObjects; i += kSampleStep) {
    MakeBigMapObject(i, o);
    const std::vector<TPointDouble> got = ObjectPoints(map.sf, i), want = GdalRecalc(o.Points);
    if (!Same(state, ("points of object " + std::to_string(i)).c_str(), got.size(), o.Points.size()) ||
        !Same(state, "points GDAL transformed", want.size(), o.Points.size()))
      return;
    for (size_t k = 0; k < got.size(); ++k) worst = std::max(worst, GeoDist(got[k], want[k]));
  }
  benchcheck::Near(state, "metres from GDAL's B,L at most", worst, 0, kGdalTolMetres);
}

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
    const bool done = RecalcCoordSystem(RecalcGaussToBL, "", p);
    AddKeptCounts(dynamic_cast<TSFFile*>(Project.ElProject[1].SFFile), journal, overwritten);
    CloseAll();
    if (!done) {
      Differs(state, "the recalculation failed");
      return;
    }
  }
  state.counters["points"] = double(d.points);
  state.counters["journal_MB"] = journal / double(state.iterations());
  state.counters["overwritten_MB"] = overwritten / double(state.iterations());
  CheckRecalculated(state, d.work);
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
    if (a.empty()) {
      Differs(state, "no points of ours read back");
      return;
    }
    if (!Same(state, "points of the first 1000 objects", a.size(), b.size())) return;
    maxDiff = 0;
    digest = 0;
    double metres = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      maxDiff = std::max({maxDiff, std::fabs(a[i].X - b[i].X), std::fabs(a[i].Y - b[i].Y)});
      metres = std::max(metres, GeoDist(a[i], b[i]));
      digest += a[i].X;
    }
    if (!benchcheck::Near(state, "metres from GDAL's translation at most", metres, 0, kGdalTolMetres)) return;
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
  TMetricCounts c;
  for (auto _ : state) c = CheckMetrics();
  CloseAll();
  state.counters["objects"] = double(c.Total);
  // Every object checked, and none of the map's wrong for its localisation.
  if (Same(state, "objects checked", c.Total, int64_t(state.range(0))))
    Same(state, "objects found wrong", c.Point + c.Line + c.MultiLine + c.Area + c.MultiArea, int64_t(0));
}

// What the removal of repeated points makes of object i of the benchmark
// map, done in memory on its points as the command does it on the map: its
// points left (Left), and the points removed (none for an object it leaves
// alone).
int DblObject(int i, std::vector<TPointDouble>& Left) {
  TSfRawObject o;
  MakeBigMapObject(i, o);
  Left.clear();
  for (const TXYZ& p : o.Points) Left.push_back({p.X, p.Y});
  if (o.Loc == '1') return 0;
  TPolyMetric m;
  const std::vector<int32_t> parts = o.Parts.empty() ? std::vector<int32_t>{int32_t(o.Points.size())} : o.Parts;
  size_t at = 0;
  for (int32_t n : parts) {
    benchcheck::Must(m.AddEmptySubObj(), "a part of the reference metric");
    for (int32_t k = 0; k < n; ++k, ++at)
      benchcheck::Must(m.AddPointToLastSubObj({o.Points[at].X, o.Points[at].Y}), "a point of the reference metric");
  }
  int dbl = 0;
  if (!m.CalcDbl(kDblEps, dbl) || dbl < 1) return 0;
  const int was = m.CountPoints();
  benchcheck::Must(m.DelDbl(kDblEps), "the removal over the reference metric");
  Left.clear();
  for (int k = 1; k <= m.CountPoints(); ++k) Left.push_back(m.GetMetricVal(k));
  return was - m.CountPoints();
}

// The points the removal takes from the first n objects of the map, and the
// objects it changes.
const TDuplicateCounts& DblReference(int n) {
  static std::map<int, TDuplicateCounts> done;
  auto [it, fresh] = done.try_emplace(n);
  if (fresh) {
    std::vector<TPointDouble> left;
    for (int i = 0; i < n; ++i)
      if (const int dbl = DblObject(i, left); dbl > 0) {
        it->second.Points += dbl;
        ++it->second.Objects;
      }
  }
  return it->second;
}

// The map a removal of repeated points left: its sampled objects hold the
// points the removal in memory leaves (a pass put back, or written only in
// part, leaves them as they were).
void CheckDblMap(benchmark::State& state, const std::string& file, int n) {
  TCheckedMap map(file);
  if (!map.sf) {
    Differs(state, "the map after the removal does not open");
    return;
  }
  if (!Same(state, "objects in the map after the removal", int64_t(map.h.Count), int64_t(n))) return;
  std::vector<TPointDouble> want;
  for (int i = 0; i < n; i += kSampleStep) {
    (void)DblObject(i, want);  // the points of an object left alone are its own
    const std::vector<TPointDouble> got = ObjectPoints(map.sf, i);
    const std::string what = "points of object " + std::to_string(i);
    if (!Same(state, what.c_str(), got.size(), want.size())) return;
    for (size_t k = 0; k < got.size(); ++k)
      if (!benchcheck::Near(state, (what + ", X").c_str(), got[k].X, want[k].X, 1e-6) ||
          !benchcheck::Near(state, (what + ", Y").c_str(), got[k].Y, want[k].Y, 1e-6))
        return;
  }
}

// Each pass on a fresh copy: points within 5 m of the one before are
// removed and the objects written back.
void BM_DeleteDuplicatePoints(benchmark::State& state) {
  Data& d = TheData();
  const std::string file = SmallMap(d, int(state.range(0)));
  const std::string copy = d.dir + "/dbl.sf";
  int64_t objects = 0;
  double journal = 0, overwritten = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!DeleteMapFiles(copy) || !CopyMapFiles(file, copy)) std::abort();
    OpenOnly(copy);
    state.ResumeTiming();
    const TDuplicateCounts c = DeleteDuplicatePoints(kDblEps);
    objects = c.Objects;
    state.PauseTiming();
    AddKeptCounts(dynamic_cast<TSFFile*>(Project.ElProject[1].SFFile), journal, overwritten);
    CloseAll();
    state.ResumeTiming();
  }
  // The result is the map: the objects changed and the points each sampled
  // object is left with. The count of points the command reports is held by
  // the tests, not here: the commits raced counted the close pairs in it,
  // more than the points removed, so it would part the two sides where the
  // maps they leave are the same.
  const TDuplicateCounts& want = DblReference(int(state.range(0)));
  state.counters["removed"] = double(want.Points);
  state.counters["objects_changed"] = double(objects);
  state.counters["journal_MB"] = journal / double(state.iterations());
  state.counters["overwritten_MB"] = overwritten / double(state.iterations());
  if (Same(state, "objects changed", objects, want.Objects)) CheckDblMap(state, copy, int(state.range(0)));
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
  // The lines as the last pass left them: after an odd number of passes
  // coded 31120000 and 1 m north, after an even number as they were.
  {
    TCheckedMap map(copy);
    if (!map.sf) {
      Differs(state, "the edited map does not open");
      return;
    }
    const double dx = flips % 2 == 1 ? 1 : 0;
    const int32_t code = flips % 2 == 1 ? 31120000 : 31110000;
    TSfRawObject o;
    for (int k = 0; k < kEdited; ++k) {
      const int32_t numb = k * (1000000 / kEdited) / 3 * 3 + 2;
      const std::string what = "line " + std::to_string(numb);
      MakeBigMapObject(numb - 1, o);
      const std::vector<TPointDouble> got = ObjectPoints(map.sf, numb - 1);
      if (!Same(state, (what + ", its code").c_str(), map.sf->GetCode(), code) ||
          !Same(state, (what + ", its points").c_str(), got.size(), o.Points.size()))
        return;
      for (size_t i = 0; i < got.size(); ++i)
        if (!benchcheck::Near(state, (what + ", X").c_str(), got[i].X, o.Points[i].X + dx, 1e-6) ||
            !benchcheck::Near(state, (what + ", Y").c_str(), got[i].Y, o.Points[i].Y, 1e-6))
          return;
    }
  }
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
LS_BENCHMARK_MAIN();
