// baseline: gdal
// targets: ls_raster
// The DEM of a map of 1,000,000 spot heights on a 10,000 x 10,000 node grid,
// beside GDAL's gdal_grid -a linear over the same points on the same nodes
// (pixel centres on our nodes), written as a 1024-tiled Int16 GeoTIFF; and
// the pyramid levels of a 10,000 x 10,000 RGB raster (our rule builds
// ".raster0004" and ".raster0016" there) beside gdaladdo -r nearest 4 16 on
// the same pixels as an uncompressed 1024-tiled GeoTIFF (overviews kept in
// an external ".ovr" file, as our levels are files of their own).
//
// Each side reads its input file and writes its output file in every pass:
// ours the map (".sf") through TTriangle::LoadDataFromSF, the triangulation,
// the node heights and the raster; GDAL a CSV of the same points through an
// OGR VRT layer. gdal_grid runs on one thread (GDAL_NUM_THREADS=1, the work
// ours does) and with its default of all processors. Every program runs once
// untimed first. The digest of a pass is a sampled sum of the heights (or
// level pixels) it wrote, read back from its file.
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "geokern/api/raster.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/dem/DemFromMap.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"

namespace {

using benchcheck::Must;

constexpr int32_t kSpots = 1000000, kNodes = 10000, kSide = 10000, kTile = 1024;

std::string Dir() {
  static const std::string d = [] {
    const auto p = std::filesystem::temp_directory_path() / "ls_bench_demfrommap";
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return d;
}

struct TSpots {
  double xmin = DBL_MAX, xmax = -DBL_MAX, ymin = DBL_MAX, ymax = -DBL_MAX;
};

// The spot heights, written once as our map and as GDAL's CSV with its VRT
// (x the easting, y the northing).
const TSpots& Spots() {
  static const TSpots s = [] {
    TSpots e;
    std::mt19937_64 rng(1000000);
    std::uniform_real_distribution<double> u(0, 10000);
    TSfRawWriter w;
    Must(w.Create(Dir() + "/spots.sf", true), "creating spots.sf");
    std::string csv = "x,y,z\n";
    csv.reserve(size_t(kSpots) * 40);
    for (int32_t k = 0; k < kSpots; ++k) {
      const double x = std::floor(u(rng) * 100) / 100, y = std::floor(u(rng) * 100) / 100;
      const double h = std::floor((300 + 120 * std::sin(x / 700) * std::cos(y / 900) + x * 0.01) * 10) / 10;
      TSfRawObject o;
      o.Code = "12500000";
      o.Loc = '1';
      o.Points = {TXYZ{x, y, 0}};
      o.AttribLine = "141:" + sys::FormatG16(h) + "/";
      w.Add(o);
      csv += sys::FormatG16(y) + "," + sys::FormatG16(x) + "," + sys::FormatG16(h) + "\n";
      e.xmin = std::min(e.xmin, x), e.xmax = std::max(e.xmax, x);
      e.ymin = std::min(e.ymin, y), e.ymax = std::max(e.ymax, y);
    }
    Must(w.Finish(), "writing spots.sf");
    Must(sys::WriteWholeFile(Dir() + "/spots.csv", csv), "writing spots.csv");
    Must(sys::WriteWholeFile(Dir() + "/spots.vrt", "<OGRVRTDataSource><OGRVRTLayer name=\"pts\"><SrcDataSource>" +
                                                       Dir() +
                                                       "/spots.csv</SrcDataSource><SrcLayer>spots</SrcLayer>"
                                                       "<GeometryType>wkbPoint</GeometryType><GeometryField "
                                                       "encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                                                       "</OGRVRTLayer></OGRVRTDataSource>"),
         "writing spots.vrt");
    return e;
  }();
  return s;
}

// Every 97th row of a band of 16-bit cells.
uint64_t SampleRows(const int16_t* rows, int32_t count, int32_t width, int32_t firstRow) {
  uint64_t h = 0;
  for (int32_t r = 0; r < count; ++r)
    if ((firstRow + r) % 97 == 0) h += benchdigest::Sum(rows + size_t(r) * width, size_t(width) * 2);
  return h;
}

uint64_t DigestOurDem(const std::string& name) {
  TRef<IRaster> r(OpenRaster(name.c_str(), 64, 1));
  if (!r) return 0;
  std::vector<int16_t> row(kNodes);
  uint64_t h = 0;
  for (int32_t y = 0; y < kNodes; y += 97)
    if (r->GetPixelBlock(0, y, kNodes, 1, row.data())) h += SampleRows(row.data(), 1, kNodes, y);
  return h;
}

uint64_t DigestTiffDem(const std::string& name) {
  GDALDatasetH ds = GDALOpen(name.c_str(), GA_ReadOnly);
  if (ds == nullptr) return 0;
  std::vector<int16_t> row(kNodes);
  uint64_t h = 0;
  for (int32_t y = 0; y < kNodes; y += 97)
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, y, kNodes, 1, row.data(), kNodes, 1, GDT_Int16, 0, 0) ==
        CE_None)
      h += SampleRows(row.data(), 1, kNodes, y);
  GDALClose(ds);
  return h;
}

// Seconds of the last pass of ours: map load, triangulation, raster.
double g_phase[3] = {0, 0, 0};

uint64_t OurDem() {
  const TSpots& e = Spots();
  using Clock = std::chrono::steady_clock;
  auto t = Clock::now();
  auto lap = [&t](int k) {
    const auto now = Clock::now();
    g_phase[k] = std::chrono::duration<double>(now - t).count();
    t = now;
  };
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = -1;
  uint64_t digest = 0;
  if (sf->Open((Dir() + "/spots.sf").c_str(), false, err) && err == 0) {
    TTriangle tin;
    int32_t perFrame = 0, exp = 0;
    bool noEq = false, verify = false, ignor = false;
    Must(tin.GetParam(perFrame, exp, noEq, verify, ignor) && tin.SetParam(perFrame, exp, false, verify, true),
         "setting up the triangulation");
    Must(tin.LoadDataFromSF(sf), "loading the spot heights");
    lap(0);
    int32_t cross = 0;
    Must(tin.TriangleFrame(cross, nullptr), "triangulation");
    lap(1);
    TDemGrid g;
    g.Xmin = e.xmin;
    g.Ymin = e.ymin;
    g.Rows = g.Cols = kNodes;
    g.Cell = (e.xmax - e.xmin) / kNodes;
    const bool ok = WriteDemRaster(tin, g, Dir() + "/dem.rlf");
    lap(2);
    if (ok) digest = DigestOurDem(Dir() + "/dem.rlf");
    sf->Close();
  }
  FreeSFFile(sf);
  return digest;
}

uint64_t GdalDem(const char* threads) {
  const TSpots& e = Spots();
  const double cell = (e.xmax - e.xmin) / kNodes;
  const std::string out = Dir() + "/dem.tif";
  std::filesystem::remove(out);
  const std::string cmd = std::string("GDAL_NUM_THREADS=") + threads +
                          " gdal_grid -q -a linear:radius=0:nodata=9999 -ot Int16 -of GTiff -co TILED=YES "
                          "-co BLOCKXSIZE=1024 -co BLOCKYSIZE=1024 -txe " +
                          sys::FormatG16(e.ymin - cell / 2) + " " + sys::FormatG16(e.ymin + (kNodes - 0.5) * cell) +
                          " -tye " + sys::FormatG16(e.xmin + (kNodes - 0.5) * cell) + " " +
                          sys::FormatG16(e.xmin - cell / 2) + " -outsize " + std::to_string(kNodes) + " " +
                          std::to_string(kNodes) + " -l pts " + Dir() + "/spots.vrt " + out;
  if (std::system(cmd.c_str()) != 0) return 0;
  return DigestTiffDem(out);
}

void BM_DemFromMap_Ours(benchmark::State& state) {
  benchdigest::Run(state, int64_t(kNodes) * kNodes * 2, OurDem);
  state.counters["load_s"] = g_phase[0];
  state.counters["tin_s"] = g_phase[1];
  state.counters["raster_s"] = g_phase[2];
}
void BM_DemFromMap_GdalGridLinear_1thread(benchmark::State& state) {
  benchdigest::Run(state, int64_t(kNodes) * kNodes * 2, [] { return GdalDem("1"); });
}
void BM_DemFromMap_GdalGridLinear_allcpus(benchmark::State& state) {
  benchdigest::Run(state, int64_t(kNodes) * kNodes * 2, [] { return GdalDem("ALL_CPUS"); });
}

// ---------------------------------------------------------------- pyramids

void MakeRow(int32_t r, uint8_t* row) {
  for (int32_t c = 0; c < kSide; ++c) {
    row[c * 3] = uint8_t(c + r);
    row[c * 3 + 1] = uint8_t((c >> 3) ^ r);
    row[c * 3 + 2] = uint8_t(c * 7 + (r >> 2));
  }
}

std::string OurRgb() { return Dir() + "/rgb.raster"; }
std::string TiffRgb() { return Dir() + "/rgb.tif"; }

// The same pixels in both files, made once.
void MakeRgbFiles() {
  static const bool made = [] {
    std::vector<uint8_t> line(size_t(kSide) * 3);
    TRastrFile f;
    Must(f.NewRastr(OurRgb(), 3, false, nullptr, kSide, kSide, kTile, kTile), "NewRastr rgb.raster");
    std::vector<uint8_t> fl(size_t(f.FileWidth()) * 3);
    GDALAllRegister();
    char** opts = nullptr;
    opts = CSLSetNameValue(opts, "TILED", "YES");
    opts = CSLSetNameValue(opts, "BLOCKXSIZE", "1024");
    opts = CSLSetNameValue(opts, "BLOCKYSIZE", "1024");
    opts = CSLSetNameValue(opts, "INTERLEAVE", "PIXEL");
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), TiffRgb().c_str(), kSide, kSide, 3, GDT_Byte, opts);
    CSLDestroy(opts);
    Must(ds != nullptr, "creating rgb.tif");
    for (int32_t r = 0; r < kSide; ++r) {
      MakeRow(r, line.data());
      std::memcpy(fl.data(), line.data(), line.size());
      Must(f.SetLine(uint32_t(r + 1), fl.data()), "writing rgb.raster");
      Must(GDALDatasetRasterIO(ds, GF_Write, 0, r, kSide, 1, line.data(), kSide, 1, GDT_Byte, 3, nullptr, 3, kSide * 3,
                               1) == CE_None,
           "writing rgb.tif");
    }
    f.CloseNewNoInitRegime();
    Must(f.Close(), "closing rgb.raster");
    GDALClose(ds);
    return true;
  }();
  (void)made;
}

// Level 2 (16 times smaller) sampled.
uint64_t DigestOurLevels() {
  TRef<IRaster> r(OpenRaster((Dir() + "/rgb.raster0016").c_str(), 10, 1));
  if (!r) return 0;
  std::vector<uint8_t> v(size_t(r->GetImageWidth()) * r->GetImageHeight() * 3);
  Must(r->GetPixelBlock(0, 0, r->GetImageWidth(), r->GetImageHeight(), v.data()), "reading rgb.raster0016");
  return benchdigest::Sum(v.data(), v.size());
}

uint64_t DigestTiffLevels() {
  GDALDatasetH ds = GDALOpen(TiffRgb().c_str(), GA_ReadOnly);
  if (ds == nullptr) return 0;
  GDALRasterBandH b = GDALGetOverview(GDALGetRasterBand(ds, 1), 1);
  uint64_t h = 0;
  if (b != nullptr) {
    const int w = GDALGetRasterBandXSize(b), hh = GDALGetRasterBandYSize(b);
    std::vector<uint8_t> v(size_t(w) * hh);
    if (GDALRasterIO(b, GF_Read, 0, 0, w, hh, v.data(), w, hh, GDT_Byte, 0, 0) == CE_None)
      h = benchdigest::Sum(v.data(), v.size());
  }
  GDALClose(ds);
  return h;
}

uint64_t OurPyramid() {
  MakeRgbFiles();
  BuildPyramid(OurRgb());
  return DigestOurLevels();
}

uint64_t GdalPyramid() {
  MakeRgbFiles();
  std::filesystem::remove(TiffRgb() + ".ovr");
  const std::string cmd = "gdaladdo -q -ro -r nearest " + TiffRgb() + " 4 16";
  if (std::system(cmd.c_str()) != 0) return 0;
  return DigestTiffLevels();
}

void BM_Pyramid_Ours(benchmark::State& state) {
  benchdigest::Run(state, int64_t(kSide) * kSide * 3, OurPyramid);
}
void BM_Pyramid_Gdaladdo(benchmark::State& state) {
  benchdigest::Run(state, int64_t(kSide) * kSide * 3, GdalPyramid);
}

}  // namespace

BENCHMARK(BM_DemFromMap_Ours)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DemFromMap_GdalGridLinear_1thread)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DemFromMap_GdalGridLinear_allcpus)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Pyramid_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pyramid_Gdaladdo)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  GDALAllRegister();
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Dir());
  return status;
}
