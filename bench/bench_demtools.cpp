// baseline: gdal
// targets: ls_raster
// The DEM tools against GDAL, on a 10,000 x 10,000 DEM (LS_BENCH_SIZE).
//
// Correction: about 1,000 star-shaped land areas of 1,000 vertices each
// (1,000,000 in all) over the DEM. Ours: CorrectDemByCoastline on a DEM
// file of zeros, every land cell becoming 1 and every other cell ocean
// (the file put back to zeros between passes, untimed). Peers: GDAL's
// rasterizer (GDALRasterizeGeometries, the engine of gdal_rasterize)
// burning the same polygons into an in-memory raster of the same grid, and
// the gdal_rasterize program of gdal-bin burning them from a FlatGeobuf
// file into an existing GeoTIFF. Digest: the land cells of each side.
//
// Coastline: the corrected DEM. Ours: CoastStrokesFromDem (from the file)
// and JoinSegmentsToLines of the strokes. Peer: GDALPolygonize (8-connected,
// as our shores follow each ocean's cells) of the land mask held in memory.
// Digest: our closed lines and GDAL's rings (outer and inner).
//
// The results are checked, and a benchmark whose result differs is in its
// error state (the program exits non-zero): our correction's land cells,
// counted in the DEM it wrote, are those it reports turned from ocean to
// land, the same every pass, and as many as GDAL's rasterizer burns (checked
// beside GDAL's pass, when ours ran before it); our coastline's lines are all
// closed, the same every pass, and as many as GDAL's rings (checked beside
// GDAL's pass likewise).
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <cpl_string.h>
#include <gdal_alg.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_scratch.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/utils/dem/CoastCorrection.h"
#include "landscribe/raster/utils/dem/CoastStrokes.h"
#include "platform/sys/numtext.h"

namespace {

constexpr int32_t kFrame = 1024;
constexpr int kAreas = 1000, kVertices = 1000;

int32_t Side() { return benchscratch::Side(); }
std::string Dir() { return benchscratch::Folder("ls_bench_demtools"); }

// Cell (c, r) at northing 2000 - r, easting 1000 + c (the corners file
// keeps easting first).
void WriteCorners(const std::string& raster) {
  const double w = Side(), h = Side();
  const double pts[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  std::string t;
  for (auto& p : pts)
    t += sys::FormatG16(1000 + p[0]) + " " + sys::FormatG16(2000 - p[1]) + " " + sys::FormatG16(p[0]) + " " +
         sys::FormatG16(p[1]) + "\r\n";
  FILE* f = std::fopen((raster.substr(0, raster.rfind('.')) + ".corners").c_str(), "wb");
  std::fwrite(t.data(), 1, t.size(), f);
  std::fclose(f);
}

void WriteZeroDem(const std::string& path) {
  std::filesystem::remove(path);
  TRastrFile f;
  if (!f.NewRastr(path, 2, false, nullptr, uint32_t(Side()), uint32_t(Side()), kFrame, kFrame)) std::abort();
  std::vector<int16_t> line(f.FileWidth(), 0);
  for (int32_t r = 0; r < Side(); ++r)
    if (!f.SetLine(uint32_t(r) + 1, reinterpret_cast<const uint8_t*>(line.data()))) std::abort();
  f.CloseNewNoInitRegime();
  if (!f.Close()) std::abort();
  WriteCorners(path);
}

struct TData {
  std::string dem = Dir() + "/dem.raster", map = Dir() + "/land.sf", fgb = Dir() + "/land.fgb",
              tif = Dir() + "/land.tif";
  std::vector<std::vector<std::pair<double, double>>> rings;  // (easting, northing)
  TData() {
    GDALAllRegister();
    CreateGlobalObjects();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    const double S = Side();
    // Areas on a grid of cells, each a star inside its cell: no overlaps.
    const int per = int(std::ceil(std::sqrt(double(kAreas))));
    const double cell = S / per;
    TSfRawWriter w;
    if (!w.Create(map, true)) std::abort();
    for (int k = 0; k < kAreas; ++k) {
      const double cx = (k % per + 0.5) * cell, cy = (k / per + 0.5) * cell;
      const double rad = cell * (0.25 + 0.2 * u(rng));
      std::vector<std::pair<double, double>> ring;
      TSfRawObject o;
      o.Code = "32500000";
      o.Loc = '3';
      for (int i = 0; i < kVertices - 1; ++i) {
        const double a = 2 * M_PI * i / (kVertices - 1), d = rad * (0.6 + 0.4 * u(rng));
        const double c = cx + d * std::cos(a) + 0.013, r = cy + d * std::sin(a) + 0.017;
        ring.emplace_back(1000 + c, 2000 - r);
        o.Points.push_back(TXYZ{2000 - r, 1000 + c, 0});
      }
      ring.push_back(ring.front());
      o.Points.push_back(o.Points.front());
      w.Add(o);
      rings.push_back(ring);
    }
    if (!w.Finish()) std::abort();
    // The same areas for gdal_rasterize, and the GeoTIFF it burns into.
    GDALDriverH fg = GDALGetDriverByName("FlatGeobuf");
    std::filesystem::remove(fgb);
    GDALDatasetH v = GDALCreate(fg, fgb.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH l = GDALDatasetCreateLayer(v, "land", nullptr, wkbPolygon, nullptr);
    for (const auto& ring : rings) {
      OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(l));
      OGRGeometryH g = Polygon(ring);
      OGR_F_SetGeometryDirectly(f, g);
      if (OGR_L_CreateFeature(l, f) != OGRERR_NONE) std::abort();
      OGR_F_Destroy(f);
    }
    GDALClose(v);
    GDALDatasetH t = GDALCreate(GDALGetDriverByName("GTiff"), tif.c_str(), Side(), Side(), 1, GDT_Int16, nullptr);
    double gt[6] = {999.5, 1, 0, 2000.5, 0, -1};
    GDALSetGeoTransform(t, gt);
    GDALClose(t);
  }
  static OGRGeometryH Polygon(const std::vector<std::pair<double, double>>& ring) {
    OGRGeometryH g = OGR_G_CreateGeometry(wkbPolygon), lr = OGR_G_CreateGeometry(wkbLinearRing);
    for (const auto& p : ring) OGR_G_AddPoint_2D(lr, p.first, p.second);
    OGR_G_AddGeometryDirectly(g, lr);
    return g;
  }
};

TData& Data() {
  static TData d;
  return d;
}

using benchcheck::Same;

// Our results, for GDAL's passes to be checked against; -1 until ours ran.
int64_t g_our_land = -1, g_our_closed = -1;

// -1 when a row cannot be read.
int64_t CountValue(IRaster* R, int16_t V) {
  std::vector<int16_t> row(static_cast<size_t>(Side()));
  int64_t n = 0;
  for (int32_t r = 0; r < Side(); ++r) {
    if (!R->GetPixelBlock(0, r, Side(), 1, row.data())) return -1;
    for (int16_t z : row) n += z == V;
  }
  return n;
}

[[nodiscard]] bool ZeroDem(IRaster* R) {
  std::vector<int16_t> z(size_t(Side()) * 256, 0);
  for (int32_t r = 0; r < Side(); r += 256)
    if (!R->SetPixelBlock(0, r, Side(), std::min(256, Side() - r), z.data())) return false;
  return true;
}

void BM_CorrectionOurs(benchmark::State& state) {
  TData& d = Data();
  WriteZeroDem(d.dem);
  ITransformedRaster* R = OpenTransformedRaster(d.dem.c_str(), false, true);
  R->AddRef();
  ISFFile* map = nullptr;
  CreateSFFile(map);
  int32_t err = 0;
  if (!map->Open(d.map.c_str(), false, err)) std::abort();
  int32_t a = 0, b = 0, c = 0;
  int64_t first = -1;
  for (auto _ : state) {
    if (!CorrectDemByCoastline(false, Dir() + "/land_log.sf", R, map, "32500000", "31210000", "31250000", 1, 9998,
                               -9999, 10, a, b, c)) {
      state.SkipWithError("the log of the correction could not be written");
      break;
    }
    state.PauseTiming();
    const int64_t land = CountValue(R, 1);
    if (land < 0 || !ZeroDem(R)) {
      state.SkipWithError(land < 0 ? "reading the corrected DEM" : "clearing the DEM");
      break;
    }
    // The DEM holds what the correction reports it wrote, and each pass the
    // first one's.
    if (first < 0) first = land;
    if (!Same(state, "land cells in the DEM against those reported", land, int64_t(b)) ||
        !Same(state, "land cells against the first pass's", land, first))
      break;
    state.counters["land_cells"] = double(land);
    state.ResumeTiming();
  }
  if (!state.error_occurred()) g_our_land = first;
  // The last DEM kept corrected for the coastline.
  if (!CorrectDemByCoastline(false, Dir() + "/land_log.sf", R, map, "32500000", "31210000", "31250000", 1, 9998, -9999,
                             10, a, b, c))
    state.SkipWithError("the log of the correction could not be written");
  map->Close();
  FreeSFFile(map);
  R->Release();
  state.counters["ocean_to_land"] = b;
}

void BM_CorrectionGdalRasterize(benchmark::State& state) {
  TData& d = Data();
  std::vector<OGRGeometryH> geoms;
  for (const auto& ring : d.rings) geoms.push_back(TData::Polygon(ring));
  std::vector<int> bands{1};
  std::vector<double> burn(geoms.size(), 1.0);
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", Side(), Side(), 1, GDT_Int16, nullptr);
  double gt[6] = {999.5, 1, 0, 2000.5, 0, -1};
  GDALSetGeoTransform(ds, gt);
  std::vector<int16_t> out(size_t(Side()) * Side());
  for (auto _ : state) {
    GDALRasterizeGeometries(ds, 1, bands.data(), int(geoms.size()), geoms.data(), nullptr, nullptr, burn.data(),
                            nullptr, nullptr, nullptr);
    state.PauseTiming();
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    if (GDALRasterIO(band, GF_Read, 0, 0, Side(), Side(), out.data(), Side(), Side(), GDT_Int16, 0, 0) != CE_None)
      std::abort();
    int64_t n = 0;
    for (int16_t z : out) n += z == 1;
    state.counters["land_cells"] = double(n);
    GDALFillRaster(band, 0, 0);
    if (g_our_land >= 0 && !Same(state, "GDAL's land cells against ours", n, g_our_land)) break;
    state.ResumeTiming();
  }
  for (OGRGeometryH g : geoms) OGR_G_DestroyGeometry(g);
  GDALClose(ds);
}

void BM_CorrectionGdalRasterizeProgram(benchmark::State& state) {
  TData& d = Data();
  const std::string cmd = "gdal_rasterize -q -burn 1 -l land '" + d.fgb + "' '" + d.tif + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("gdal_rasterize failed");
}

// The land mask of the corrected DEM, in memory, for GDAL.
std::vector<uint8_t>& Mask() {
  static std::vector<uint8_t> m = [] {
    IRaster* R = OpenRaster(Data().dem.c_str(), 10, 1);
    R->AddRef();
    std::vector<uint8_t> v(size_t(Side()) * Side());
    std::vector<int16_t> row(static_cast<size_t>(Side()));
    for (int32_t r = 0; r < Side(); ++r) {
      benchcheck::Must(R->GetPixelBlock(0, r, Side(), 1, row.data()), "reading the corrected DEM");
      for (int32_t c = 0; c < Side(); ++c) v[size_t(r) * Side() + c] = row[size_t(c)] != 9998;
    }
    R->Release();
    return v;
  }();
  return m;
}

void BM_CoastlineOurs(benchmark::State& state) {
  TData& d = Data();
  ITransformedRaster* R = OpenTransformedRaster(d.dem.c_str(), true, true);
  R->AddRef();
  const std::string sh = Dir() + "/dem_sh.sf", sb = Dir() + "/dem_sb.sf";
  int64_t lines = 0, points = 0, firstLines = -1, firstPoints = -1;
  for (auto _ : state) {
    if (!CoastStrokesFromDem(R, 9998, sh, "45250000")) {
      state.SkipWithError("strokes failed");
      break;
    }
    int32_t err = 0;
    if (!WorkMap2->Open(sh.c_str(), false, err)) {
      state.SkipWithError("no strokes");
      break;
    }
    const bool joined = JoinSegmentsToLines(WorkMap2, sb, "45250000", 0.01, true, false, 0, false);
    WorkMap2->Close();
    if (!joined) {
      state.SkipWithError("the joined lines could not be written");
      break;
    }
    state.PauseTiming();
    lines = points = 0;
    int64_t all = 0;
    if (WorkMap2->Open(sb.c_str(), false, err) && WorkMap2->Reset()) {
      TPolyMetric m;
      while (WorkMap2->GetNextObject()) {
        ++all;
        if (GetObjMetric(WorkMap2, m)) {
          const TPointDouble a = m.GetMetricVal(1), b = m.GetMetricVal(m.CountPoints());
          lines += a.X == b.X && a.Y == b.Y;
          points += m.CountPoints();
        }
      }
    }
    WorkMap2->Close();
    // Every shore closed, and each pass the first one's.
    if (firstLines < 0) firstLines = lines, firstPoints = points;
    if (lines == 0) {
      benchcheck::Differs(state, "no coastline");
      break;
    }
    if (!Same(state, "closed lines against all lines", lines, all) ||
        !Same(state, "closed lines against the first pass's", lines, firstLines) ||
        !Same(state, "points against the first pass's", points, firstPoints))
      break;
    state.ResumeTiming();
  }
  R->Release();
  if (!state.error_occurred()) g_our_closed = lines;
  state.counters["closed_lines"] = double(lines);
  state.counters["points"] = double(points);
}

// The strokes alone, to tell the two steps apart.
void BM_CoastStrokesOnly(benchmark::State& state) {
  ITransformedRaster* R = OpenTransformedRaster(Data().dem.c_str(), true, true);
  R->AddRef();
  for (auto _ : state)
    if (!CoastStrokesFromDem(R, 9998, Dir() + "/dem_sh.sf", "45250000")) state.SkipWithError("strokes failed");
  R->Release();
}

void BM_CoastlineGdalPolygonize(benchmark::State& state) {
  std::vector<uint8_t>& m = Mask();
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", Side(), Side(), 1, GDT_Byte, nullptr);
  double gt[6] = {999.5, 1, 0, 2000.5, 0, -1};
  GDALSetGeoTransform(ds, gt);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  if (GDALRasterIO(band, GF_Write, 0, 0, Side(), Side(), m.data(), Side(), Side(), GDT_Byte, 0, 0) != CE_None)
    std::abort();
  char** opts = CSLSetNameValue(nullptr, "8CONNECTED", "8");
  int64_t rings = 0;
  for (auto _ : state) {
    GDALDatasetH vds = GDALCreate(GDALGetDriverByName("Memory"), "", 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH l = GDALDatasetCreateLayer(vds, "coast", nullptr, wkbPolygon, nullptr);
    OGRFieldDefnH fd = OGR_Fld_Create("v", OFTInteger);
    OGR_L_CreateField(l, fd, 0);
    OGR_Fld_Destroy(fd);
    // The band as its own mask: only the land (1) is traced.
    GDALPolygonize(band, band, l, 0, opts, nullptr, nullptr);
    state.PauseTiming();
    rings = 0;
    OGR_L_ResetReading(l);
    while (OGRFeatureH f = OGR_L_GetNextFeature(l)) {
      rings += OGR_G_GetGeometryCount(OGR_F_GetGeometryRef(f));
      OGR_F_Destroy(f);
    }
    GDALClose(vds);
    if (g_our_closed >= 0 && !Same(state, "GDAL's rings against our closed lines", rings, g_our_closed)) break;
    state.ResumeTiming();
  }
  CSLDestroy(opts);
  GDALClose(ds);
  state.counters["rings"] = double(rings);
}

}  // namespace

BENCHMARK(BM_CorrectionOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CorrectionGdalRasterize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CorrectionGdalRasterizeProgram)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoastlineOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoastStrokesOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoastlineGdalPolygonize)->Unit(benchmark::kMillisecond)->Iterations(3);
LS_BENCHMARK_MAIN();
