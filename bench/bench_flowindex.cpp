// baseline: geos
// targets: ls_app
// The attribute view's outline index on the map-reading benchmark's
// 1,000,000-object map (points, 20-point lines, areas of a 20-point contour
// with two 10-point holes; about 20,000,000 outline points at the default
// sensitivity of 100 metres): the whole preparation (every object read,
// densified, taken to the view's plane and filed), then the index formed
// from the filed points and 100,000 nearest-object lookups done as the
// heartbeat does them (cursor to plane, nearest outline point, the 20-pixel
// capture square, the object's map and record), side by side with GEOS's
// STRtree (C API) built from the same points and asked the same queries.
// Two views: the whole map in a 1920 x 1080 window (about 52 metres a
// pixel) and 50 times closer (about 1 metre a pixel). Each side's answers
// are summed into a digest; the two digests of a view must be equal.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/big_map_objects.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/app/MapList.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/sys/path.h"

namespace {

constexpr int kViewW = 1920, kViewH = 1080;
constexpr int kQueries = 100000;
constexpr int32_t kPointsPerFrame = 50;  // as the preparation forms its frames
const TGabarit kExtent{5000000, 7000000, 5000000 + 1000 * 100.0, 7000000 + 1000 * 100.0};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

std::string WorkDir() {
  static const std::string dir = [] {
    std::string d = sys::TempDir() + "/ls_bench_flowindex";
    if (!sys::CreateDir(d) && !sys::DirectoryExists(d)) Fail("creating the work folder");
    return d;
  }();
  return dir;
}

std::string BigMapFile() {
  const std::string file = WorkDir() + "/big.sf";
  if (!WriteBigMapFile(file, kExtent)) Fail("writing the map");
  return file;
}

// The view showing the whole map, or a fiftieth of it about the middle.
void SetView(bool Zoomed) {
  TGabarit f = kExtent;
  if (Zoomed) {
    const double cx = (f.Xmin + f.Xmax) / 2, cy = (f.Ymin + f.Ymax) / 2;
    const double hx = (f.Xmax - f.Xmin) / 100, hy = (f.Ymax - f.Ymin) / 100;
    f = TGabarit{cx - hx, cy - hy, cx + hx, cy + hy};
  }
  double k = std::min(kViewW / (f.Ymax - f.Ymin), kViewH / (f.Xmax - f.Xmin)), k2 = k;
  if (!CalcWindowCoefs(k, k2, TRect{0, 0, kViewW, kViewH}, f)) Fail("view");
  KtekB = k;
}

// The map open, its index prepared once; the same cursor positions for
// every run.
struct TData {
  std::vector<int32_t> qx, qy;
  TData() {
    CreateGlobalObjects();
    const std::string file = BigMapFile();
    if (!ResizeViewBuffers(kViewW, kViewH)) Fail("sizing the view");
    std::vector<std::string> files{file};
    if (OpenMapList(files) != 1 || Project.Count != 1) Fail("opening the map");
    uint64_t s = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < kQueries; ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      qx.push_back(int32_t((s >> 33) % kViewW));
      qy.push_back(int32_t((s >> 13) % kViewH));
    }
    if (!PrepareFlowIndex()) Fail("preparing the index");
  }
  static int32_t Points() {
    TDoubleDoubleCont* p = nullptr;
    if (!SpatIndex->GetPointerToPoints(p)) Fail("the index lent no points");
    return p->Count();
  }
};

TData& Data() {
  static TData d;
  return d;
}

struct TDigest {
  int64_t found = 0;
  uint64_t keys = 0;
  void Add(int32_t Map, int32_t Record) {
    ++found;
    keys += uint64_t(FlowKey(Map, Record));
  }
};
TDigest gDigests[2][2];  // [zoomed][geos]
bool gHave[2][2] = {};

void Record(benchmark::State& state, bool Zoomed, bool Geos, const TDigest& d, double BuildMs, double QueryMs) {
  state.counters["points"] = TData::Points();
  state.counters["found"] = double(d.found);
  state.counters["digest"] = double(d.keys % 1000000007);
  state.counters["build_ms"] = BuildMs;
  state.counters["query_ms"] = QueryMs;
  gDigests[Zoomed][Geos] = d;
  gHave[Zoomed][Geos] = true;
  if (gHave[Zoomed][0] && gHave[Zoomed][1]) {
    const TDigest &a = gDigests[Zoomed][0], &b = gDigests[Zoomed][1];
    if (a.found != b.found || a.keys != b.keys) Fail("the two sides found different objects");
    state.counters["check_passed"] = 1;
  }
}

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// --- Our side -----------------------------------------------------------------

void BM_Prepare_Landscribe(benchmark::State& state) {
  Data();
  SetView(false);
  for (auto _ : state)
    if (!PrepareFlowIndex()) Fail("preparing the index");
  state.counters["points"] = TData::Points();
  state.counters["objects"] = kBigMapObjects;
}

void OursLookups(benchmark::State& state, bool Zoomed) {
  TData& d = Data();
  if (!PrepareFlowIndex()) Fail("preparing the index");
  SetView(Zoomed);
  TDigest digest;
  double build = 0, query = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    // The index formed again from the filed points.
    if (!SpatIndex->FormFrames(kPointsPerFrame)) Fail("frames");
    build = MsSince(t);
    t = std::chrono::steady_clock::now();
    digest = TDigest{};
    int32_t map, rec;
    for (int i = 0; i < kQueries; ++i)
      if (FindFlowObject(d.qx[size_t(i)], d.qy[size_t(i)], map, rec)) digest.Add(map, rec);
    query = MsSince(t);
  }
  Record(state, Zoomed, false, digest, build, query);
}

// --- GEOS ---------------------------------------------------------------------

struct TGeosQuery {
  const TPointDouble* pts;
  double x, y;
};
char gQueryItem;  // the query's own item: its address, which no point number is

int PointDistance(const void* a, const void* b, double* distance, void* userdata) {
  const auto* q = static_cast<const TGeosQuery*>(userdata);
  const auto where = [&](const void* item, double& x, double& y) {
    if (item == &gQueryItem) {
      x = q->x;
      y = q->y;
    } else {
      const TPointDouble& p = q->pts[reinterpret_cast<uintptr_t>(item) - 1];
      x = p.X;
      y = p.Y;
    }
  };
  double ax, ay, bx, by;
  where(a, ax, ay);
  where(b, bx, by);
  *distance = std::hypot(ax - bx, ay - by);
  return 1;
}

void GeosLookups(benchmark::State& state, bool Zoomed) {
  TData& d = Data();
  if (!PrepareFlowIndex()) Fail("preparing the index");
  SetView(Zoomed);
  TDoubleDoubleCont* points = nullptr;
  if (!SpatIndex->GetPointerToPoints(points)) Fail("the index lent no points");
  const TPointDouble* p = points->GetPointerToMetric();
  const int32_t n = points->Count();
  GEOSContextHandle_t ctx = GEOS_init_r();
  const KoefAfType& k = Project.KoefGaussScr;
  TDigest digest;
  double build = 0, query = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(ctx, 10);
    for (int32_t i = 0; i < n; ++i) {
      GEOSGeometry* g = GEOSGeom_createPointFromXY_r(ctx, p[i].X, p[i].Y);
      GEOSSTRtree_insert_r(ctx, tree, g, reinterpret_cast<void*>(uintptr_t(i) + 1));
      GEOSGeom_destroy_r(ctx, g);
    }
    build = MsSince(t);
    t = std::chrono::steady_clock::now();
    digest = TDigest{};
    const double zone = FlowCaptureZone;
    TGeosQuery q{p, 0, 0};
    for (int i = 0; i < kQueries; ++i) {
      const int32_t X = d.qx[size_t(i)], Y = d.qy[size_t(i)];
      if (!TransPointAfBack(k, X, Y, q.x, q.y)) continue;
      GEOSGeometry* g = GEOSGeom_createPointFromXY_r(ctx, q.x, q.y);
      const void* item = GEOSSTRtree_nearest_generic_r(ctx, tree, &gQueryItem, g, PointDistance, &q);
      GEOSGeom_destroy_r(ctx, g);
      if (item == nullptr) continue;
      const int32_t ind = int32_t(reinterpret_cast<uintptr_t>(item));
      double sx, sy;
      TransPointAf(k, p[ind - 1].X, p[ind - 1].Y, sx, sy);
      if (!(std::fabs(sx - X) <= zone) || !(std::fabs(sy - Y) <= zone)) continue;
      int32_t map, rec;
      if (FlowPointObject(ind, map, rec)) digest.Add(map, rec);
    }
    query = MsSince(t);
    GEOSSTRtree_destroy_r(ctx, tree);
  }
  GEOS_finish_r(ctx);
  Record(state, Zoomed, true, digest, build, query);
}

void BM_WholeView_Landscribe(benchmark::State& state) { OursLookups(state, false); }
void BM_WholeView_GEOS(benchmark::State& state) { GeosLookups(state, false); }
void BM_Zoom50_Landscribe(benchmark::State& state) { OursLookups(state, true); }
void BM_Zoom50_GEOS(benchmark::State& state) { GeosLookups(state, true); }

}  // namespace

BENCHMARK(BM_Prepare_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeView_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeView_GEOS)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zoom50_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zoom50_GEOS)->Unit(benchmark::kMillisecond)->Iterations(3);

LS_BENCHMARK_MAIN();
