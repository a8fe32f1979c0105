// baseline: gdal
// targets: ls_raster ls_app
// Image import of a 10,000 x 10,000 24-bit JPEG and PNG (ImportImageFile:
// FreeImage's decode, rows turned to red-green-blue and written through the
// program's raster writer in 1024 x 1024 frames) beside FreeImage's decode of
// the same file alone (load and free: the floor of the import) and GDAL's
// translation of it to a 1024 x 1024-tiled GeoTIFF (GDALTranslate, the
// library form of gdal_translate) in the same run. Every side runs once
// untimed first; the OS page cache is warm for all. After the timed passes
// both outputs are compared with FreeImage's decoded image pixel by pixel:
// check_passed=1 when our raster holds it exactly, and gdal_max_diff is the
// largest difference of a GDAL sample (0 for PNG; GDAL decodes JPEG with the
// accurate DCT and smooth upsampling, FreeImage with the fast ones). Where
// ours does not hold it, or GDAL's PNG differs, the benchmark is in its
// error state.
#include <FreeImage.h>
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/import/FreeRead.h"
#include "landscribe/raster/import/ImportRasters.h"

namespace {

constexpr int kSide = 10000;
const std::string kDir = "/tmp/ls_bench_import";

// A 24-bit image with gradients, texture and noise, saved once per format.
std::string Source(FREE_IMAGE_FORMAT fif, const char* ext) {
  std::filesystem::create_directories(kDir);
  const std::string path = kDir + "/src." + ext;
  if (std::filesystem::exists(path)) return path;
  FreeImage_Initialise(FALSE);
  FIBITMAP* b = FreeImage_Allocate(kSide, kSide, 24);
  std::mt19937 rng(7);
  for (int y = 0; y < kSide; ++y) {
    uint8_t* line = FreeImage_GetScanLine(b, y);
    for (int x = 0; x < kSide; ++x) {
      const uint32_t n = rng();
      line[3 * x] = uint8_t(x / 40 + (n & 15));
      line[3 * x + 1] = uint8_t(y / 40 + ((n >> 4) & 15));
      line[3 * x + 2] = uint8_t(((x ^ y) & 63) + ((n >> 8) & 31));
    }
  }
  const int flags = fif == FIF_PNG ? PNG_Z_BEST_SPEED : JPEG_QUALITYGOOD;
  FreeImage_Save(fif, b, path.c_str(), flags);
  FreeImage_Unload(b);
  return path;
}

uint64_t DecodeAlone(const std::string& path) {
  FIBITMAP* b = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
  const uint64_t d = benchdigest::Sum(FreeImage_GetScanLine(b, kSide / 2), size_t(kSide) * 3);
  FreeImage_Unload(b);
  return d;
}

uint64_t Import(const std::string& path) {
  if (!ImportImageFile(path, ".xxw", false, gkDefault)) return 0;
  return uint64_t(std::filesystem::file_size(path.substr(0, path.rfind('.')) + ".raster"));
}

uint64_t GdalTiled(const std::string& path) {
  const std::string out = path.substr(0, path.rfind('.')) + "_gdal.tif";
  const char* argv[] = {"-of", "GTiff", "-co", "TILED=YES", "-co", "BLOCKXSIZE=1024", "-co", "BLOCKYSIZE=1024",
                        "-q", nullptr};
  GDALTranslateOptions* o = GDALTranslateOptionsNew(const_cast<char**>(argv), nullptr);
  GDALDatasetH src = GDALOpen(path.c_str(), GA_ReadOnly);
  GDALDatasetH dst = GDALTranslate(out.c_str(), src, o, nullptr);
  GDALClose(dst);
  GDALClose(src);
  GDALTranslateOptionsFree(o);
  return uint64_t(std::filesystem::file_size(out));
}

// Our raster and GDAL's GeoTIFF against the decoded image, every pixel.
bool Check(const std::string& path, int& gdalMaxDiff) {
  gdalMaxDiff = 0;
  FIBITMAP* b = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
  TRastrFile f;
  const std::string base = path.substr(0, path.rfind('.'));
  GDALDatasetH g = GDALOpen((base + "_gdal.tif").c_str(), GA_ReadOnly);
  bool ok = b != nullptr && f.Open(base + ".raster") && g != nullptr;
  std::vector<uint8_t> want(size_t(kSide) * 3), got(size_t(kSide) * 3);
  for (int r = 0; ok && r < kSide; ++r) {
    std::memcpy(want.data(), FreeImage_GetScanLine(b, kSide - 1 - r), want.size());
    SwapRgbLine(want.data(), kSide);
    uint8_t* line = nullptr;
    ok = f.GetLine(uint32_t(r + 1), line) && std::memcmp(line, want.data(), want.size()) == 0;
    int bands[3] = {1, 2, 3};
    ok = ok && GDALDatasetRasterIO(g, GF_Read, 0, r, kSide, 1, got.data(), kSide, 1, GDT_Byte, 3, bands, 3,
                                   size_t(kSide) * 3, 1) == CE_None;
    for (size_t i = 0; ok && i < got.size(); ++i) gdalMaxDiff = std::max(gdalMaxDiff, std::abs(got[i] - want[i]));
  }
  if (g != nullptr) GDALClose(g);
  // Only read: the close has nothing to write back, and a file that never
  // opened has already made ok false.
  const bool closed = f.Close();
  if (b != nullptr) FreeImage_Unload(b);
  return ok && closed;
}

template <uint64_t (*Pass)(const std::string&)>
void Case(benchmark::State& state, FREE_IMAGE_FORMAT fif, const char* ext) {
  GDALAllRegister();
  const std::string path = Source(fif, ext);
  benchdigest::Run(state, int64_t(kSide) * kSide * 3, [&] { return Pass(path); });
  if (Pass == &GdalTiled) {
    int diff = 0;
    const bool held = Check(path, diff);
    state.counters["check_passed"] = held ? 1 : 0;
    state.counters["gdal_max_diff"] = diff;
    // Ours must hold the decoded image exactly; GDAL too where the decode
    // is lossless.
    if (!held)
      benchcheck::Differs(state, "our raster does not hold the decoded image exactly");
    else if (fif == FIF_PNG)
      benchcheck::Same(state, "GDAL's largest difference on a PNG", diff, 0);
  }
}

void BM_Jpeg_DecodeAlone(benchmark::State& s) { Case<DecodeAlone>(s, FIF_JPEG, "jpg"); }
void BM_Jpeg_Import(benchmark::State& s) { Case<Import>(s, FIF_JPEG, "jpg"); }
void BM_Jpeg_GdalTiledTiff(benchmark::State& s) { Case<GdalTiled>(s, FIF_JPEG, "jpg"); }
void BM_Png_DecodeAlone(benchmark::State& s) { Case<DecodeAlone>(s, FIF_PNG, "png"); }
void BM_Png_Import(benchmark::State& s) { Case<Import>(s, FIF_PNG, "png"); }
void BM_Png_GdalTiledTiff(benchmark::State& s) { Case<GdalTiled>(s, FIF_PNG, "png"); }

}  // namespace

// Interleaved so that load changes fall on every side alike.
BENCHMARK(BM_Jpeg_DecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Jpeg_Import)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Jpeg_GdalTiledTiff)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Png_DecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Png_Import)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Png_GdalTiledTiff)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
LS_BENCHMARK_MAIN();
