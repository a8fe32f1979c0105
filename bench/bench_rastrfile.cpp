// baseline: gdal
// targets: ls_raster
// A 10,000 x 10,000 RGB raster written with the program's raster writer
// (TRastrFile: NewRastr without Init, SetLine row by row, Close; 1024 x 1024
// frames) and read back through geokern (OpenRaster, GetPixelBlock in strips
// of 1024 rows), beside GDAL's GTiff driver writing the same pixels as an
// uncompressed, pixel-interleaved, 1024 x 1024-tiled GeoTIFF (strips of 1024
// rows through GDALDatasetRasterIO) and reading them back the same way. Each
// write pass makes its file anew; each read pass opens the file anew (the OS
// page cache is warm for both). Both sides run once untimed first. The
// digest of a read pass is a sampled sum of all pixels read, equal on both
// sides when both files hold the same image; the write passes report the
// digest of the pixels they handed over. Every pass of every side must give
// the one digest of the image: one that does not is in its error state.
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "geokern/api/raster.h"
#include "landscribe/raster/Rastr_API.h"

namespace {

constexpr int32_t kSide = 10000, kFrame = 1024, kStrip = 1024;
constexpr int64_t kImageBytes = int64_t(kSide) * kSide * 3;

std::string Dir() {
  static const std::string d = [] {
    const auto p = std::filesystem::temp_directory_path() / "ls_bench_rastrfile";
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return d;
}
std::string Ours() { return Dir() + "/rgb.raster"; }
std::string Tiff() { return Dir() + "/rgb.tif"; }

// Row r of the image: a cheap pattern that changes along both axes.
void MakeRow(int32_t r, uint8_t* row) {
  for (int32_t c = 0; c < kSide; ++c) {
    row[c * 3] = uint8_t(c + r);
    row[c * 3 + 1] = uint8_t((c >> 3) ^ r);
    row[c * 3 + 2] = uint8_t(c * 7 + (r >> 2));
  }
}

// The rows made once: both writers take them from memory.
const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> img = [] {
    std::vector<uint8_t> v(static_cast<size_t>(kImageBytes));
    for (int32_t r = 0; r < kSide; ++r) MakeRow(r, &v[size_t(r) * kSide * 3]);
    return v;
  }();
  return img;
}

uint64_t WriteOurs() {
  const std::vector<uint8_t>& img = Image();
  TRastrFile f;
  if (!f.NewRastr(Ours(), 3, false, nullptr, kSide, kSide, kFrame, kFrame)) return 0;
  std::vector<uint8_t> line(size_t(f.FileWidth()) * 3);
  for (int32_t r = 0; r < kSide; ++r) {
    std::memcpy(line.data(), &img[size_t(r) * kSide * 3], size_t(kSide) * 3);
    if (!f.SetLine(uint32_t(r + 1), line.data())) return 0;
  }
  f.CloseNewNoInitRegime();
  return f.Close() ? benchdigest::Sum(img.data(), img.size()) : 0;
}

uint64_t WriteGdal() {
  const std::vector<uint8_t>& img = Image();
  GDALDriverH drv = GDALGetDriverByName("GTiff");
  char** opts = nullptr;
  opts = CSLSetNameValue(opts, "TILED", "YES");
  opts = CSLSetNameValue(opts, "BLOCKXSIZE", "1024");
  opts = CSLSetNameValue(opts, "BLOCKYSIZE", "1024");
  opts = CSLSetNameValue(opts, "INTERLEAVE", "PIXEL");
  opts = CSLSetNameValue(opts, "COMPRESS", "NONE");
  opts = CSLSetNameValue(opts, "BIGTIFF", "NO");
  GDALDatasetH ds = GDALCreate(drv, Tiff().c_str(), kSide, kSide, 3, GDT_Byte, opts);
  CSLDestroy(opts);
  if (ds == nullptr) return 0;
  bool ok = true;
  for (int32_t r = 0; r < kSide && ok; r += kStrip) {
    const int32_t h = std::min(kStrip, kSide - r);
    ok = GDALDatasetRasterIO(ds, GF_Write, 0, r, kSide, h, const_cast<uint8_t*>(&img[size_t(r) * kSide * 3]), kSide,
                             h, GDT_Byte, 3, nullptr, 3, kSide * 3, 1) == CE_None;
  }
  GDALClose(ds);
  return ok ? benchdigest::Sum(img.data(), img.size()) : 0;
}

// Both readers fill one image buffer strip by strip, then digest it.
std::vector<uint8_t>& ReadBuffer() {
  static std::vector<uint8_t> b(static_cast<size_t>(kImageBytes));
  return b;
}

uint64_t ReadOurs() {
  std::vector<uint8_t>& b = ReadBuffer();
  IRaster* r = OpenRaster(Ours().c_str(), 300, 1);
  if (r == nullptr) return 0;
  r->AddRef();
  bool ok = true;
  for (int32_t row = 0; row < kSide && ok; row += kStrip) {
    const int32_t h = std::min(kStrip, kSide - row);
    ok = r->GetPixelBlock(0, row, kSide, h, &b[size_t(row) * kSide * 3]);
  }
  r->Release();
  return ok ? benchdigest::Sum(b.data(), b.size()) : 0;
}

uint64_t ReadGdal() {
  std::vector<uint8_t>& b = ReadBuffer();
  GDALDatasetH ds = GDALOpen(Tiff().c_str(), GA_ReadOnly);
  if (ds == nullptr) return 0;
  bool ok = true;
  for (int32_t row = 0; row < kSide && ok; row += kStrip) {
    const int32_t h = std::min(kStrip, kSide - row);
    ok = GDALDatasetRasterIO(ds, GF_Read, 0, row, kSide, h, &b[size_t(row) * kSide * 3], kSide, h, GDT_Byte, 3,
                             nullptr, 3, kSide * 3, 1) == CE_None;
  }
  GDALClose(ds);
  return ok ? benchdigest::Sum(b.data(), b.size()) : 0;
}

void BM_Write_RastrFile(benchmark::State& state) {
  Image();
  benchdigest::RunAgreeing(state, "the image's digest", kImageBytes, [] {
    std::filesystem::remove(Ours());
    return WriteOurs();
  });
}

void BM_Write_GdalGTiff(benchmark::State& state) {
  Image();
  benchdigest::RunAgreeing(state, "the image's digest", kImageBytes, [] {
    std::filesystem::remove(Tiff());
    return WriteGdal();
  });
}

void BM_Read_Geokern(benchmark::State& state) {
  if (!std::filesystem::exists(Ours())) WriteOurs();
  benchdigest::RunAgreeing(state, "the image's digest", kImageBytes, ReadOurs);
}

void BM_Read_GdalGTiff(benchmark::State& state) {
  if (!std::filesystem::exists(Tiff())) WriteGdal();
  benchdigest::RunAgreeing(state, "the image's digest", kImageBytes, ReadGdal);
}

struct GdalInit {
  GdalInit() {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_CACHEMAX", "256");
  }
} gdalInit;

}  // namespace

BENCHMARK(BM_Write_RastrFile)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Write_GdalGTiff)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Read_Geokern)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Read_GdalGTiff)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

LS_BENCHMARK_MAIN();
