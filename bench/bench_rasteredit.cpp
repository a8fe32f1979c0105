// baseline: opencv4 gdal
// targets: ls_raster
// The map window's fill tool and the DEM hole filling against their peers.
//
// Fill: a 10,000 x 10,000 DEM file (2-byte cells, 1024 x 1024 tiles) holds a
// disk of about 7,000,000 cells of height 5 with a grid of small blocks of
// another height inside it; FloodFillRaster fills it from its centre in the
// file (reading and writing through the raster library), OpenCV's
// cv::floodFill (4-connected, exact value) fills the same cells held in
// memory (CV_32S). Passes alternate 5 -> 9 and 9 -> 5, so each does the same
// work. The digest is a sum over the image after one fill, checked equal on
// both sides before timing.
//
// Holes: a smooth 10,000 x 10,000 DEM with 1 % of its cells undefined (9999)
// in clusters of one to four cells. Ours: FindValueCells lists them, then
// FillHolesByRays fills them, in the file. GDAL: GDALFillNodata (search
// distance 100, no smoothing) on the same grid in a MEM dataset. The holes
// are put back between passes, untimed. Digests: the sum of the filled
// values of each side (the methods differ), and the mean difference of the
// two fills. A third side runs GDALFillNodata on the grid in a tiled
// GeoTIFF file, opened, filled and closed each pass, as ours works on a file.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <cpl_string.h>
#include <gdal_alg.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/edit/FloodFill.h"
#include "landscribe/raster/edit/MergeInsert.h"
#include "landscribe/raster/edit/RasterEdit.h"

namespace {

constexpr int32_t kSide = 10000, kFrame = 1024;
constexpr int32_t kDiskRadius = 1500, kCx = 5200, kCy = 4800;
constexpr int16_t kUndef = 9999;

std::string Dir() {
  static const std::string d = [] {
    const auto p = std::filesystem::temp_directory_path() / "ls_bench_rasteredit";
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return d;
}

// Writes a kSide x kSide DEM of Value(c, r) through the program's writer.
template <class F>
void WriteDem(const std::string& path, F Value) {
  std::filesystem::remove(path);
  TRastrFile f;
  if (!f.NewRastr(path, 2, false, nullptr, kSide, kSide, kFrame, kFrame)) std::abort();
  std::vector<int16_t> line(f.FileWidth());
  for (int32_t r = 0; r < kSide; ++r) {
    for (int32_t c = 0; c < kSide; ++c) line[size_t(c)] = Value(c, r);
    if (!f.SetLine(uint32_t(r) + 1, reinterpret_cast<const uint8_t*>(line.data()))) std::abort();
  }
  f.CloseNewNoInitRegime();
  if (!f.Close()) std::abort();
}

int16_t FillCell(int32_t c, int32_t r) {
  const int64_t dx = c - kCx, dy = r - kCy;
  if (dx * dx + dy * dy >= int64_t(kDiskRadius) * kDiskRadius) return int16_t((c * 31 + r * 17) % 4);
  // Blocks of 3 x 3 every 37 cells: the area winds around them.
  if (c % 37 < 3 && r % 37 < 3) return 7;
  return 5;
}

uint64_t SumCells(const int16_t* z, size_t n) {
  uint64_t s = 0;
  for (size_t i = 0; i < n; ++i) s += uint64_t(uint16_t(z[i])) * (i % 977 + 1);
  return s;
}

struct TFillData {
  std::string path = Dir() + "/fill.raster";
  cv::Mat mat;
  uint64_t digestOurs = 0, digestCv = 0;
  TFillData() {
    WriteDem(path, FillCell);
    mat.create(kSide, kSide, CV_32S);
    for (int32_t r = 0; r < kSide; ++r)
      for (int32_t c = 0; c < kSide; ++c) mat.at<int32_t>(r, c) = FillCell(c, r);
    // The two sides' images after one fill 5 -> 9, then back.
    IRaster* R = OpenRaster(path.c_str(), 10, 0);
    R->AddRef();
    if (!FloodFillRaster(kCx, kCy, R, 9)) std::abort();
    std::vector<int16_t> z(size_t(kSide) * kSide);
    benchcheck::Must(R->GetPixelBlock(0, 0, kSide, kSide, z.data()), "reading the filled raster");
    digestOurs = SumCells(z.data(), z.size());
    if (!FloodFillRaster(kCx, kCy, R, 5)) std::abort();
    R->Release();
    cv::floodFill(mat, cv::Point(kCx, kCy), cv::Scalar(9), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
    for (int32_t r = 0; r < kSide; ++r)
      for (int32_t c = 0; c < kSide; ++c) z[size_t(r) * kSide + size_t(c)] = int16_t(mat.at<int32_t>(r, c));
    digestCv = SumCells(z.data(), z.size());
    cv::floodFill(mat, cv::Point(kCx, kCy), cv::Scalar(5), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
  }
};

TFillData& FillData() {
  static TFillData d;
  return d;
}

void BM_FillOurs(benchmark::State& state) {
  TFillData& d = FillData();
  ITransformedRaster* R = OpenTransformedRaster(d.path.c_str(), false, false);
  R->AddRef();
  int16_t v = 9;
  benchdigest::Run(state, 0, [&] {
    if (!FloodFillRaster(kCx, kCy, R, v)) std::abort();
    v = v == 9 ? 5 : 9;
    return d.digestOurs;
  });
  R->Release();
  state.counters["same_as_opencv"] = d.digestOurs == d.digestCv;
  benchcheck::Same(state, "the filled image's digest against OpenCV's", d.digestOurs, d.digestCv);
}

void BM_FillOpenCV(benchmark::State& state) {
  TFillData& d = FillData();
  int32_t v = 9;
  int64_t area = 0;
  benchdigest::Run(state, 0, [&] {
    area = cv::floodFill(d.mat, cv::Point(kCx, kCy), cv::Scalar(v), nullptr, cv::Scalar(0), cv::Scalar(0), 4);
    v = v == 9 ? 5 : 9;
    return d.digestCv;
  });
  state.counters["area"] = double(area);
}

// A smooth surface; a hole cluster of one to four cells at 1 % of the cells.
int16_t Surface(int32_t c, int32_t r) {
  return int16_t(std::lround(500 + 300 * std::sin(c * 0.0011) * std::cos(r * 0.0007) + 0.01 * (c + r)));
}

struct THoleData {
  std::string path = Dir() + "/holes.raster";
  std::vector<int16_t> grid;     // with the holes
  std::vector<int32_t> holes;    // cell indices
  THoleData() {
    grid.resize(size_t(kSide) * kSide);
    for (int32_t r = 0; r < kSide; ++r)
      for (int32_t c = 0; c < kSide; ++c) grid[size_t(r) * kSide + size_t(c)] = Surface(c, r);
    std::mt19937 rng(12345);
    const size_t want = grid.size() / 100;
    while (holes.size() < want) {
      const int32_t c = int32_t(rng() % (kSide - 2)), r = int32_t(rng() % (kSide - 2));
      const int32_t n = int32_t(rng() % 4) + 1;
      const int32_t off[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (int32_t k = 0; k < n; ++k) {
        const size_t i = size_t(r + off[k][1]) * kSide + size_t(c + off[k][0]);
        if (grid[i] == kUndef) continue;
        grid[i] = kUndef;
        holes.push_back(int32_t(i));
      }
    }
    WriteDem(path, [&](int32_t c, int32_t r) { return grid[size_t(r) * kSide + size_t(c)]; });
  }
};

THoleData& HoleData() {
  static THoleData d;
  return d;
}

uint64_t SumHoles(const std::vector<int32_t>& holes, const std::function<int16_t(int32_t)>& at) {
  uint64_t s = 0;
  for (int32_t i : holes) s += uint64_t(uint16_t(at(i)));
  return s;
}

void BM_HolesOurs(benchmark::State& state) {
  THoleData& d = HoleData();
  ITransformedRaster* R = OpenTransformedRaster(d.path.c_str(), false, false);
  R->AddRef();
  T3DoubleCont list;
  TDoubleDoubleCont work;
  int32_t count = 0;
  // The holes are read and put back through a view of the whole file (the
  // program's own handle has a small one).
  IRaster* whole = OpenRaster(d.path.c_str(), 300, 0);
  whole->AddRef();
  const auto at = [&](int32_t i) {
    int16_t v = 0;
    benchcheck::Must(whole->GetPixel(i % kSide, i / kSide, &v), "reading a filled hole");
    return v;
  };
  const auto pass = [&] {
    FindValueCells(R, kUndef, kUndef, true, list);
    FillHolesByRays(R, list, work, count);
  };
  const auto restore = [&] {
    for (int32_t i : d.holes)
      if (!whole->SetPixel(i % kSide, i / kSide, &kUndef)) return false;
    return true;
  };
  pass();
  const uint64_t digest = SumHoles(d.holes, at);
  benchcheck::Must(restore(), "putting the holes back");
  for (auto _ : state) {
    pass();
    state.PauseTiming();
    if (!restore()) {
      state.SkipWithError("putting the holes back");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["digest"] = double(digest % 1000000007);
  state.counters["holes"] = double(list.Count());
  state.counters["filled"] = double(count);
  whole->Release();
  R->Release();
}

void BM_HolesGdal(benchmark::State& state) {
  THoleData& d = HoleData();
  GDALAllRegister();
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", kSide, kSide, 1, GDT_Int16, nullptr);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  GDALSetRasterNoDataValue(band, kUndef);
  const auto restore = [&] {
    if (GDALRasterIO(band, GF_Write, 0, 0, kSide, kSide, d.grid.data(), kSide, kSide, GDT_Int16, 0, 0) != CE_None)
      std::abort();
  };
  const auto pass = [&] { GDALFillNodata(band, nullptr, 100, 0, 0, nullptr, nullptr, nullptr); };
  std::vector<int16_t> out(d.grid.size());
  restore();
  pass();
  if (GDALRasterIO(band, GF_Read, 0, 0, kSide, kSide, out.data(), kSide, kSide, GDT_Int16, 0, 0) != CE_None)
    std::abort();
  const uint64_t digest = SumHoles(d.holes, [&](int32_t i) { return out[size_t(i)]; });
  // How far the two methods' fills lie apart on average (ours read back
  // from the file a pass of ours left filled).
  {
    ITransformedRaster* R = OpenTransformedRaster(d.path.c_str(), false, false);
    R->AddRef();
    T3DoubleCont list;
    TDoubleDoubleCont work;
    int32_t count = 0;
    FindValueCells(R, kUndef, kUndef, true, list);
    FillHolesByRays(R, list, work, count);
    R->Release();
    IRaster* whole = OpenRaster(d.path.c_str(), 300, 0);
    whole->AddRef();
    double diff = 0;
    for (int32_t i : d.holes) {
      int16_t v = 0;
      benchcheck::Must(whole->GetPixel(i % kSide, i / kSide, &v), "reading a filled hole");
      diff += std::fabs(double(v) - out[size_t(i)]);
      benchcheck::Must(whole->SetPixel(i % kSide, i / kSide, &kUndef), "putting a hole back");
    }
    whole->Release();
    state.counters["mean_diff_to_ours"] = diff / double(d.holes.size());
  }
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    pass();
  }
  state.counters["digest"] = double(digest % 1000000007);
  GDALClose(ds);
}

// The same on a file, as ours works: the grid in an uncompressed GeoTIFF of
// 1024 x 1024 tiles, opened, filled and closed (written back) each pass.
void BM_HolesGdalFile(benchmark::State& state) {
  THoleData& d = HoleData();
  GDALAllRegister();
  const std::string tif = Dir() + "/holes.tif";
  const auto restore = [&] {
    char** opts = nullptr;
    opts = CSLSetNameValue(opts, "TILED", "YES");
    opts = CSLSetNameValue(opts, "BLOCKXSIZE", "1024");
    opts = CSLSetNameValue(opts, "BLOCKYSIZE", "1024");
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), tif.c_str(), kSide, kSide, 1, GDT_Int16, opts);
    CSLDestroy(opts);
    GDALRasterBandH band = GDALGetRasterBand(ds, 1);
    GDALSetRasterNoDataValue(band, kUndef);
    if (GDALRasterIO(band, GF_Write, 0, 0, kSide, kSide, d.grid.data(), kSide, kSide, GDT_Int16, 0, 0) != CE_None)
      std::abort();
    GDALClose(ds);
  };
  const auto pass = [&] {
    GDALDatasetH ds = GDALOpen(tif.c_str(), GA_Update);
    GDALFillNodata(GDALGetRasterBand(ds, 1), nullptr, 100, 0, 0, nullptr, nullptr, nullptr);
    GDALClose(ds);
  };
  restore();
  pass();
  std::vector<int16_t> out(d.grid.size());
  {
    GDALDatasetH ds = GDALOpen(tif.c_str(), GA_ReadOnly);
    if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, kSide, kSide, out.data(), kSide, kSide, GDT_Int16, 0,
                     0) != CE_None)
      std::abort();
    GDALClose(ds);
  }
  const uint64_t digest = SumHoles(d.holes, [&](int32_t i) { return out[size_t(i)]; });
  for (auto _ : state) {
    state.PauseTiming();
    restore();
    state.ResumeTiming();
    pass();
  }
  state.counters["digest"] = double(digest % 1000000007);
}

}  // namespace

BENCHMARK(BM_FillOurs)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_FillOpenCV)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_HolesOurs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HolesGdal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HolesGdalFile)->Unit(benchmark::kMillisecond)->Iterations(3);
LS_BENCHMARK_MAIN();
