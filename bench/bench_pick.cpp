// baseline: gdal
// targets: ls_app
// A click of the map window's pick (the objects under the cursor, then the
// holes: FindObjectsAtPoint and FindHolesAtPoint) on the 1,000,000-object
// map of the reading benchmark (points, 20-point lines, areas with two
// holes), against the floor: a bare scan of the same records reading each
// one's extent and comparing it with the pick square. The objects pass scans
// the records' extents once for both passes; the holes pass that follows it
// at the same point reads only its candidates (BM_PickHolesPass), a holes
// pass on its own scans them itself (BM_PickHolesPassAlone). GDAL is linked only
// for the shared map writer of the reading benchmark. --objects=N runs one
// size. Both sides are checked before timing: the pick's candidates are the
// floor's overlapping extents that a geometric test keeps, and each timed
// pass must give the digest of its first pass.
#include "bench/bench_check.h"
#include "bench/mapbench_objects.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/render/Redraw.h"

namespace {

using namespace mapbench;

// The click: on the contour of an area in the middle of the map, at one
// pixel per metre.
constexpr int kClickX = 500, kClickY = 500;

struct Data {
  TObjects Objs;
  TDir Dir;
  std::string Map;
  explicit Data(int n) : Objs(n), Dir("pick", n) {
    Map = Dir.Path + "/map.sf";
    WriteMap(Map, Objs);
    static bool made = false;
    if (!made) CreateGlobalObjects();
    made = true;
    // The map in slot 1 as the map list opens it, without the list's
    // frame checks and view fit (the view is set below).
    TElProject& el = Project.ElProject[1];
    int32_t err = 0;
    el.SFFile->Close();
    if (!el.SFFile->Open(Map.c_str(), false, err) || !el.SFFile->GetSFHdr(el.BaseSF)) Fail("open");
    el.FileName = Map;
    el.SFFileOpen = el.SFFileVisible = true;
    Project.Count = 1;
    // The middle object's area: x0 = 5,000,000 + 500 * 100, y0 = 7,000,000 +
    // (n / 2000) * 100; the click is on its contour (centre + 45 along X).
    const int mid = (n / 2) / 3 * 3 + 2;
    const double cx = 5000000.0 + (mid % 1000) * 100.0 + 50 + 45, cy = 7000000.0 + (mid / 1000) * 100.0 + 50;
    // Screen x follows Y (easting), y goes down as X (northing) grows less.
    const KoefAfType k{0, 1, kClickX - cy, -1, 0, kClickY + cx};
    Project.KoefGaussScr = k;
    Project.ElProject[1].KoefLocScr = k;
  }
};

Data& TheData(int n) { return DataOfSize<Data>(n); }

int64_t Pick(int32_t& objects, int32_t& holes) {
  FindObjectsAtPoint(kClickX, kClickY, "*", *ObjSpisok, true, 0, "*");
  objects = ObjSpisok->Count();
  int64_t sum = 0;
  for (int32_t i = 1; i <= objects; ++i) {
    TElSpis e{};
    ObjSpisok->Get(i, e);
    sum += e.NumbZap;
  }
  (void)FindHolesAtPoint(kClickX, kClickY, holes);  // always true: Count says what was found
  for (int32_t i = 1; i <= holes; ++i) {
    TElSpis e{};
    ObjSpisok->Get(i, e);
    sum += int64_t(e.NumbZap) * 7 + e.NumbVertex;
  }
  return sum;
}

// The floor: every record's extent read and compared with the pick square.
int64_t Scan(int32_t& overlapping) {
  TGabarit sq{};
  if (!ScreenBoxToMap(kClickX, kClickY, PickRadius, sq, 1)) Fail("box");
  ISFFile* SF = Project.ElProject[1].SFFile;
  int64_t sum = 0;
  overlapping = 0;
  if (!SF->Reset()) Fail("rewinding the map");
  while (SF->GetNextObject()) {
    TRectDouble r{};
    SF->GetGabarit(r);
    if (r.Right >= sq.Xmin && r.Left <= sq.Xmax && r.Bottom >= sq.Ymin && r.Top <= sq.Ymax) {
      ++overlapping;
      sum += SF->GetNumbZap();
    }
  }
  return sum;
}

void BM_Pick(benchmark::State& state, int n) {
  TheData(n);
  int32_t objects = 0, holes = 0;
  const int64_t digest = Pick(objects, holes);
  int32_t overlapping = 0;
  Scan(overlapping);
  if (objects < 1 || objects > overlapping) Fail("pick found " + std::to_string(objects));
  for (auto _ : state) {
    int32_t o = 0, h = 0;
    if (Pick(o, h) != digest) Fail("pick differs");
  }
  state.counters["objects"] = double(n);
  state.counters["found"] = objects;
  state.counters["holes"] = holes;
}

// An edit that leaves every byte as it was: record 1 written back as read.
// The map has changed for its object: what the objects pass found for the
// holes pass no longer holds.
void TouchMap() {
  ISFFile* SF = Project.ElProject[1].SFFile;
  if (!SF->GetNumbObject(1) || !SF->SetNumbObj(SF->GetNumbObj())) Fail("touch");
}

// Each of the pick's two passes on its own.
void BM_PickObjectsPass(benchmark::State& state, int n) {
  TheData(n);
  for (auto _ : state) {
    FindObjectsAtPoint(kClickX, kClickY, "*", *ObjSpisok, true, 0, "*");
    if (ObjSpisok->Count() < 1) Fail("objects pass");
  }
  state.counters["objects"] = double(n);
}

// The holes pass after the objects pass of the same click.
void BM_PickHolesPass(benchmark::State& state, int n) {
  TheData(n);
  FindObjectsAtPoint(kClickX, kClickY, "*", *ObjSpisok, true, 0, "*");
  for (auto _ : state) {
    int32_t holes = -1;
    (void)FindHolesAtPoint(kClickX, kClickY, holes);  // always true: Count says what was found
    if (holes != 0) Fail("holes pass");
  }
  state.counters["objects"] = double(n);
}

void BM_PickHolesPassAlone(benchmark::State& state, int n) {
  TheData(n);
  for (auto _ : state) {
    state.PauseTiming();
    TouchMap();
    state.ResumeTiming();
    int32_t holes = -1;
    (void)FindHolesAtPoint(kClickX, kClickY, holes);  // always true: Count says what was found
    if (holes != 0) Fail("holes pass");
  }
  state.counters["objects"] = double(n);
}

void BM_ExtentScanFloor(benchmark::State& state, int n) {
  TheData(n);
  int32_t overlapping = 0;
  const int64_t digest = Scan(overlapping);
  for (auto _ : state) {
    int32_t o = 0;
    if (Scan(o) != digest) Fail("scan differs");
  }
  state.counters["objects"] = double(n);
  state.counters["overlapping"] = overlapping;
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : SizesFromArgs(argc, argv)) {
    auto pace = [n](benchmark::internal::Benchmark* b) {
      b->Unit(benchmark::kMillisecond);
      if (n >= 1000000) b->Iterations(20);
    };
    pace(benchmark::RegisterBenchmark(CaseName("BM_Pick", n).c_str(), BM_Pick, n));
    pace(benchmark::RegisterBenchmark(CaseName("BM_PickObjectsPass", n).c_str(), BM_PickObjectsPass, n));
    pace(benchmark::RegisterBenchmark(CaseName("BM_PickHolesPass", n).c_str(), BM_PickHolesPass, n));
    pace(benchmark::RegisterBenchmark(CaseName("BM_PickHolesPassAlone", n).c_str(), BM_PickHolesPassAlone, n));
    pace(benchmark::RegisterBenchmark(CaseName("BM_ExtentScanFloor", n).c_str(), BM_ExtentScanFloor, n));
  }
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
