// baseline: gdal
// targets: ls_selops
// Cutting the map of the map-reading benchmark (1,000,000 objects by
// default) by its sheet frame: the frame covers the whole map but for 15
// slits 20 m wide, each running through a column of 1000 objects, so that
// its outline crosses about 1% of the objects (the lines and areas of those
// columns; no object lies wholly outside). CutObjectsByFrame with its three
// options ticked, against the same cut through GDAL's C API on a GeoPackage
// of the same objects (R-tree index): the frame's outline as the spatial
// filter (OGR tests the candidates against it with a prepared GEOS
// geometry), OGR_G_Intersection (GEOS) of each object that crosses with the
// frame, every part of the result written as a new feature with the
// object's fields, and the object deleted, in one transaction. Every pass
// starts from a fresh copy of the files (copying is not timed). After the
// passes both sides count their objects by kind and sum the lengths of the
// lines and the areas of the polygons, which must agree.
#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/mapbench_objects.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/frames/SheetFrame.h"

namespace {

using namespace mapbench;
namespace fs = std::filesystem;

constexpr int kSlits = 15;
// Within the 100 m column, clear of the lines' vertices (every 4 m) and of
// the areas' holes.
constexpr double kSlitFrom = 41, kSlitTo = 61;
constexpr double kRelTolerance = 1e-9;

// The frame outline: a rectangle 100 m beyond the objects on every side,
// with the slits cut in from its low-Y side up to 50 m beyond the last row.
std::vector<TPointDouble> FrameRing(int n) {
  const int cols = std::min(n, 1000), rows = (n + 999) / 1000;
  const double x0 = 5000000.0 - 100, x1 = 5000000.0 + cols * 100.0 + 100;
  const double y0 = 7000000.0 - 100, y1 = 7000000.0 + rows * 100.0 + 100, ySlit = y1 - 50;
  std::vector<TPointDouble> r{{x0, y0}};
  for (int k = 0; k < kSlits; ++k) {
    const double c = 5000000.0 + (30 + 65 * k) * 100.0;
    r.push_back({c + kSlitFrom, y0});
    r.push_back({c + kSlitFrom, ySlit});
    r.push_back({c + kSlitTo, ySlit});
    r.push_back({c + kSlitTo, y0});
  }
  r.insert(r.end(), {{x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
  return r;
}

struct TDigest {
  int64_t Points = 0, Lines = 0, Areas = 0;
  double Length = 0, Area = 0;
};

void Same(const TDigest& A, const TDigest& B) {
  auto close = [](double a, double b) { return std::fabs(a - b) <= kRelTolerance * std::max(1.0, std::fabs(a)); };
  if (A.Points != B.Points || A.Lines != B.Lines || A.Areas != B.Areas || !close(A.Length, B.Length) ||
      !close(A.Area, B.Area)) {
    std::fprintf(stderr, "ours: %lld points, %lld lines %.9f m, %lld areas %.9f m2\n", (long long)A.Points,
                 (long long)A.Lines, A.Length, (long long)A.Areas, A.Area);
    std::fprintf(stderr, "GDAL: %lld points, %lld lines %.9f m, %lld areas %.9f m2\n", (long long)B.Points,
                 (long long)B.Lines, B.Length, (long long)B.Areas, B.Area);
    Fail("the two cuts differ");
  }
}

// Taken about the ring's first point: products of whole map coordinates
// would lose the square metres.
double RingArea(const TPointDouble* p, int n) {
  double s = 0;
  for (int i = 1; i + 1 < n; ++i)
    s += (p[i].X - p[0].X) * (p[i + 1].Y - p[0].Y) - (p[i + 1].X - p[0].X) * (p[i].Y - p[0].Y);
  return std::fabs(s) / 2;
}

struct Data {
  TObjects Objs;
  TDir Dir;
  std::string Orig, Map, Gpkg, GpkgOrig;
  std::vector<TPointDouble> Ring;
  explicit Data(int n) : Objs(n), Dir("framecut", n) {
    Orig = Dir.Path + "/orig";
    fs::create_directories(Orig);
    Map = Dir.Path + "/map.sf";
    Gpkg = Dir.Path + "/map.gpkg";
    GpkgOrig = Orig + "/map.gpkg";
    const char* rtree[] = {"SPATIAL_INDEX=YES", nullptr};
    WriteOgr("GPKG", GpkgOrig, Objs, rtree);
    // The map holds the frame as well, after the objects.
    Ring = FrameRing(n);
    TObj frame{};
    frame.Code = "13000000";
    frame.Loc = 3;
    frame.First = Objs.Pts.size();
    frame.CountParts = 1;
    frame.Parts[0] = frame.Points = int(Ring.size());
    Objs.Pts.insert(Objs.Pts.end(), Ring.begin(), Ring.end());
    Objs.Objs.push_back(frame);
    WriteMap(Orig + "/map.sf", Objs);
    Objs.Objs.pop_back();
    CreateGlobalObjects();
  }
  ~Data() {
    CloseMap();
    FreeGlobalObjects();
  }
  // Fresh copies of the map's files, or of the GeoPackage.
  void Restore(bool Gdal) {
    CloseMap();
    for (const auto& e : fs::directory_iterator(Orig))
      if ((e.path().extension() == ".gpkg") == Gdal)
        fs::copy_file(e.path(), fs::path(Dir.Path) / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  void OpenMap() {
    Project.Count = 1;
    TElProject& el = Project.ElProject[1];
    int32_t err = 0;
    if (!el.SFFile->Open(Map.c_str(), false, err)) Fail("Open " + Map);
    el.SFFileOpen = el.SFFileVisible = true;
  }
  void CloseMap() {
    if (Project.Count < 1) return;
    TElProject& el = Project.ElProject[1];
    if (el.SFFileOpen) el.SFFile->Close();
    el.SFFileOpen = el.SFFileVisible = false;
    Project.Count = 0;
  }
};

Data& TheData(int n) { return DataOfSize<Data>(n); }

TDigest OursDigest() {
  ISFFile* sf = Project.ElProject[1].SFFile;
  TDigest d;
  TPolyMetric m;
  if (!sf->Reset()) Fail("Reset");
  while (sf->GetNextObject()) {
    const int loc = sf->GetLoc();
    if (std::string(sf->GetCharCode()) == "13000000") continue;
    if (!GetObjMetric(sf, m)) Fail("metric");
    if (loc == 1) {
      ++d.Points;
    } else if (loc == 2) {
      ++d.Lines;
      for (int i = 1; i < m.CountPoints(); ++i)
        d.Length += std::hypot(m.GetMetricVal(i + 1).X - m.GetMetricVal(i).X,
                               m.GetMetricVal(i + 1).Y - m.GetMetricVal(i).Y);
    } else {
      ++d.Areas;
      for (int k = 1; k <= m.CountPoly(); ++k)
        d.Area += (k == 1 ? 1 : -1) * RingArea(m.GetPointerToSubObj(k), m.GetArrCountVal(k));
    }
  }
  return d;
}

TDigest GdalDigest(GDALDatasetH Ds) {
  OGRLayerH lyr = GDALDatasetGetLayer(Ds, 0);
  OGR_L_SetSpatialFilter(lyr, nullptr);
  OGR_L_ResetReading(lyr);
  TDigest d;
  OGRFeatureH f;
  while ((f = OGR_L_GetNextFeature(lyr)) != nullptr) {
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    switch (wkbFlatten(OGR_G_GetGeometryType(g))) {
      case wkbPoint: ++d.Points; break;
      case wkbLineString:
        ++d.Lines;
        d.Length += OGR_G_Length(g);
        break;
      case wkbPolygon:
        ++d.Areas;
        d.Area += OGR_G_Area(g);
        break;
      default: Fail("unexpected geometry");
    }
    OGR_F_Destroy(f);
  }
  return d;
}

void BM_CutObjectsByFrame(benchmark::State& state, int n) {
  Data& d = TheData(n);
  for (auto _ : state) {
    state.PauseTiming();
    d.Restore(false);
    d.OpenMap();
    state.ResumeTiming();
    CutObjectsByFrame("1300*", false, true, true, true);
  }
  const TDigest ours = OursDigest();
  d.CloseMap();
  state.counters["lines"] = double(ours.Lines);
  state.counters["areas"] = double(ours.Areas);
}

// The cut of one GeoPackage: the crossing objects are gathered under the
// spatial filter first (a layer being read is not written), then replaced.
void GdalCut(GDALDatasetH Ds, OGRGeometryH Frame, OGRGeometryH Outline) {
  OGRLayerH lyr = GDALDatasetGetLayer(Ds, 0);
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(lyr);
  OGR_L_SetSpatialFilter(lyr, Outline);
  OGR_L_ResetReading(lyr);
  std::vector<OGRFeatureH> crossing;
  OGRFeatureH f;
  while ((f = OGR_L_GetNextFeature(lyr)) != nullptr) {
    if (OGR_G_Within(OGR_F_GetGeometryRef(f), Frame))
      OGR_F_Destroy(f);  // touches the outline from inside
    else
      crossing.push_back(f);
  }
  OGR_L_SetSpatialFilter(lyr, nullptr);
  if (GDALDatasetStartTransaction(Ds, 0) != OGRERR_NONE) Fail("StartTransaction");
  for (OGRFeatureH c : crossing) {
    OGRGeometryH cut = OGR_G_Intersection(OGR_F_GetGeometryRef(c), Frame);
    if (cut == nullptr) Fail("OGR_G_Intersection");
    const auto type = wkbFlatten(OGR_G_GetGeometryType(cut));
    const bool multi = type == wkbMultiLineString || type == wkbMultiPolygon || type == wkbGeometryCollection;
    const int parts = multi ? OGR_G_GetGeometryCount(cut) : 1;
    for (int k = 0; k < parts; ++k) {
      OGRGeometryH piece = multi ? OGR_G_GetGeometryRef(cut, k) : cut;
      const auto pt = wkbFlatten(OGR_G_GetGeometryType(piece));
      if (pt != wkbLineString && pt != wkbPolygon) continue;
      OGRFeatureH nf = OGR_F_Create(defn);
      OGR_F_SetFieldString(nf, 0, OGR_F_GetFieldAsString(c, 0));
      OGR_F_SetFieldInteger(nf, 1, pt == wkbLineString ? 2 : OGR_G_GetGeometryCount(piece) > 1 ? 9 : 3);
      OGR_F_SetFieldString(nf, 2, OGR_F_GetFieldAsString(c, 2));
      OGR_F_SetFieldString(nf, 3, OGR_F_GetFieldAsString(c, 3));
      OGR_F_SetGeometry(nf, piece);
      if (OGR_L_CreateFeature(lyr, nf) != OGRERR_NONE) Fail("OGR_L_CreateFeature");
      OGR_F_Destroy(nf);
    }
    OGR_G_DestroyGeometry(cut);
    if (OGR_L_DeleteFeature(lyr, OGR_F_GetFID(c)) != OGRERR_NONE) Fail("OGR_L_DeleteFeature");
    OGR_F_Destroy(c);
  }
  if (GDALDatasetCommitTransaction(Ds) != OGRERR_NONE) Fail("CommitTransaction");
}

OGRGeometryH FramePolygon(const std::vector<TPointDouble>& Ring) {
  OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
  OGR_G_SetPoints(ring, int(Ring.size()), &Ring[0].X, sizeof(TPointDouble), &Ring[0].Y, sizeof(TPointDouble), nullptr,
                  0);
  OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
  OGR_G_AddGeometryDirectly(poly, ring);
  return poly;
}

void BM_GdalGeosCut(benchmark::State& state, int n) {
  Data& d = TheData(n);
  OGRGeometryH frame = FramePolygon(d.Ring);
  OGRGeometryH outline = OGR_G_Boundary(frame);
  GDALDatasetH ds = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    if (ds) GDALClose(ds);
    d.Restore(true);
    ds = GDALOpenEx(d.Gpkg.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr);
    if (!ds) Fail("GDALOpenEx");
    state.ResumeTiming();
    GdalCut(ds, frame, outline);
  }
  const TDigest gdal = GdalDigest(ds);
  GDALClose(ds);
  OGR_G_DestroyGeometry(outline);
  OGR_G_DestroyGeometry(frame);
  // Our side's result of the last pass is in the map files.
  d.OpenMap();
  const TDigest ours = OursDigest();
  d.CloseMap();
  Same(ours, gdal);
  state.counters["lines"] = double(gdal.Lines);
  state.counters["areas"] = double(gdal.Areas);
  std::printf("digest: %lld points, %lld lines %.6f m, %lld areas %.6f m2 (both sides)\n", (long long)gdal.Points,
              (long long)gdal.Lines, gdal.Length, (long long)gdal.Areas, gdal.Area);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = SizesFromArgs(argc, argv);
  if (sizes == kSizes) sizes = {1000000};
  GDALAllRegister();
  for (int n : sizes) {
    auto reg = [&](const char* name, void (*fn)(benchmark::State&, int)) {
      benchmark::RegisterBenchmark(CaseName(name, n).c_str(), fn, n)->Unit(benchmark::kMillisecond)->Iterations(
          n >= 1000000 ? 3 : 5);
    };
    // Ours first: the GDAL case compares its result with ours.
    reg("BM_CutObjectsByFrame", BM_CutObjectsByFrame);
    reg("BM_GdalGeosCut", BM_GdalGeosCut);
  }
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
