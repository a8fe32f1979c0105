// baseline: gdal
// targets: ls_raster
// TIFF exchange of a 10,000 x 10,000 RGB raster and of a 2-byte DEM of the
// same size. Export: ExportTiff of a program raster (one tie point with a
// pixel scale) beside GDALTranslate (what gdal_translate runs) of the same
// pixels from an uncompressed 1024-tiled GeoTIFF to a stripped one. Import:
// ImportTiff of our stripped TIFF to a ".frm" beside GDALTranslate of that
// TIFF to an uncompressed 1024-tiled GeoTIFF. Each pass makes its output
// anew; the OS page cache is warm for both sides; both run once untimed
// first. After each pass, outside the timing, the output's pixels are read
// back (GDAL for TIFFs, geokern for ".frm") and digested: equal digests on
// both sides of a row mean equal pixels. A side whose digest changes from
// pass to pass, or differs from the other side's of its row, is in its
// error state.
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "geokern/api/raster.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/tiff/ExportRasters.h"
#include "landscribe/raster/tiff/ImportTiff.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

constexpr int32_t kSide = 10000;

std::string Dir() {
  static const std::string d = [] {
    const auto p = std::filesystem::temp_directory_path() / "ls_bench_tiffexchange";
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return d;
}
std::string P(const std::string& n) { return Dir() + "/" + n; }

// Pixel (c, r) of the image of Bpp bytes a cell.
void Cell(int32_t bpp, int32_t c, int32_t r, uint8_t* p) {
  if (bpp == 2) {
    const int16_t z = int16_t((c * 3 + r * 5) % 9000 - 500);
    std::memcpy(p, &z, 2);
    return;
  }
  p[0] = uint8_t(c + r);
  p[1] = uint8_t((c >> 3) ^ r);
  p[2] = uint8_t(c * 7 + (r >> 2));
}

// The program raster "src<bpp>.raster" with a georeference, and the same
// pixels as an uncompressed 1024-tiled GeoTIFF "src<bpp>_tiled.tif". False,
// with neither file left (a later run would take a half-written one as
// made), when a write failed.
bool MakeSources(int32_t bpp) {
  const std::string raster = P("src" + std::to_string(bpp) + ".raster");
  const std::string tiled = P("src" + std::to_string(bpp) + "_tiled.tif");
  if (std::filesystem::exists(raster) && std::filesystem::exists(tiled)) return true;
  auto failed = [&] {
    std::filesystem::remove(raster);
    std::filesystem::remove(tiled);
    return false;
  };
  TRastrFile f;
  if (!f.NewRastr(raster, uint8_t(bpp), false, nullptr, kSide, kSide, 1024, 1024)) return failed();
  std::vector<uint8_t> line(size_t(f.FileWidth()) * bpp);
  std::vector<uint8_t> img(size_t(kSide) * kSide * bpp);
  for (int32_t r = 0; r < kSide; ++r) {
    for (int32_t c = 0; c < kSide; ++c) Cell(bpp, c, r, &line[size_t(c) * bpp]);
    std::memcpy(&img[size_t(r) * kSide * bpp], line.data(), size_t(kSide) * bpp);
    if (!f.SetLine(uint32_t(r + 1), line.data())) {
      (void)f.Close();  // the file goes anyway: its write already failed
      return failed();
    }
  }
  f.CloseNewNoInitRegime();
  if (!f.Close()) return failed();
  // Longitude 30..40, latitude 60..50 (easting first for ".raster").
  std::string corners;
  for (auto [c, r] : {std::pair{0, 0}, {kSide - 1, 0}, {0, kSide - 1}, {kSide - 1, kSide - 1}})
    corners += std::to_string(30 + (c + 0.5) * 0.001) + " " + std::to_string(60 - (r + 0.5) * 0.001) + " " +
               std::to_string(c) + " " + std::to_string(r) + "\r\n";
  if (!sys::WriteWholeFile(P("src" + std::to_string(bpp) + ".corners"), corners)) return failed();
  char** opts = nullptr;
  opts = CSLSetNameValue(opts, "TILED", "YES");
  opts = CSLSetNameValue(opts, "BLOCKXSIZE", "1024");
  opts = CSLSetNameValue(opts, "BLOCKYSIZE", "1024");
  opts = CSLSetNameValue(opts, "COMPRESS", "NONE");
  const int bands = bpp == 3 ? 3 : 1;
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), tiled.c_str(), kSide, kSide, bands,
                               bpp == 2 ? GDT_Int16 : GDT_Byte, opts);
  CSLDestroy(opts);
  if (ds == nullptr) return failed();
  double gt[6] = {30, 0.001, 0, 60, 0, -0.001};
  GDALSetGeoTransform(ds, gt);
  GDALSetProjection(ds, "EPSG:4326");
  const bool written = GDALDatasetRasterIO(ds, GF_Write, 0, 0, kSide, kSide, img.data(), kSide, kSide,
                                           bpp == 2 ? GDT_Int16 : GDT_Byte, bands, nullptr, bpp == 3 ? 3 : 2,
                                           kSide * bpp, 1) == CE_None;
  GDALClose(ds);
  return written ? true : failed();
}

// The pixels of a TIFF through GDAL, interleaved, digested.
uint64_t DigestTiff(const std::string& file, int32_t bpp) {
  std::vector<uint8_t> b(size_t(kSide) * kSide * bpp);
  GDALDatasetH ds = GDALOpen(file.c_str(), GA_ReadOnly);
  if (ds == nullptr) return 0;
  const int bands = bpp == 3 ? 3 : 1;
  const bool ok = GDALDatasetRasterIO(ds, GF_Read, 0, 0, kSide, kSide, b.data(), kSide, kSide,
                                      bpp == 2 ? GDT_Int16 : GDT_Byte, bands, nullptr, bpp == 3 ? 3 : 2,
                                      kSide * bpp, 1) == CE_None;
  GDALClose(ds);
  return ok ? benchdigest::Sum(b.data(), b.size()) : 0;
}

uint64_t DigestRaster(const std::string& file, int32_t bpp) {
  std::vector<uint8_t> b(size_t(kSide) * kSide * bpp);
  IRaster* r = OpenRaster(file.c_str(), 300, 1);
  if (r == nullptr) return 0;
  r->AddRef();
  const bool ok = r->GetPixelBlock(0, 0, kSide, kSide, b.data());
  r->Release();
  return ok ? benchdigest::Sum(b.data(), b.size()) : 0;
}

bool Translate(const std::string& from, const std::string& to, std::vector<const char*> args) {
  args.push_back(nullptr);
  GDALTranslateOptions* o = GDALTranslateOptionsNew(const_cast<char**>(args.data()), nullptr);
  GDALDatasetH src = GDALOpen(from.c_str(), GA_ReadOnly);
  int err = 0;
  GDALDatasetH out = src ? GDALTranslate(to.c_str(), src, o, &err) : nullptr;
  GDALTranslateOptionsFree(o);
  if (out) GDALClose(out);
  if (src) GDALClose(src);
  return out != nullptr && err == 0;
}

// Runs Pass timed and Digest untimed, one untimed warm-up first. Every
// pass's digest must be the first one's, and the one the other side of the
// row (Row) gave.
template <class F, class D>
void Timed(benchmark::State& state, const std::string& Row, int32_t bpp, F Pass, D Digest) {
  if (!Pass()) {
    state.SkipWithError("pass failed");
    return;
  }
  uint64_t digest = 0, first = 0;
  bool digested = false;
  for (auto _ : state) {
    if (!Pass()) {
      state.SkipWithError("pass failed");
      break;
    }
    state.PauseTiming();
    // LS_BENCH_NO_DIGEST: for profiling the passes alone.
    if (std::getenv("LS_BENCH_NO_DIGEST") == nullptr) {
      digest = Digest();
      if (!digested) first = digest, digested = true;
      if (!benchcheck::Same(state, "a pass's digest against the first pass's", digest, first)) break;
    }
    state.ResumeTiming();
  }
  if (state.error_occurred()) return;
  state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * bpp);
  state.counters["digest"] = double(digest % 1000000007);
  if (digested) benchcheck::Agree(state, Row + ", " + std::to_string(bpp) + " bytes a cell", double(digest));
}

void BM_Export_Ours(benchmark::State& state) {
  const int32_t bpp = int32_t(state.range(0));
  if (!MakeSources(bpp)) {
    state.SkipWithError("the source rasters could not be written");
    return;
  }
  const std::string src = P("src" + std::to_string(bpp) + ".raster");
  const std::string out = P("src" + std::to_string(bpp) + ".tif");
  Timed(state, "the exported pixels", bpp, [&] { std::filesystem::remove(out); return ExportTiff(src); },
        [&] { return DigestTiff(out, bpp); });
}

void BM_Export_GdalTranslate(benchmark::State& state) {
  const int32_t bpp = int32_t(state.range(0));
  if (!MakeSources(bpp)) {
    state.SkipWithError("the source rasters could not be written");
    return;
  }
  const std::string src = P("src" + std::to_string(bpp) + "_tiled.tif");
  const std::string out = P("gdal" + std::to_string(bpp) + "_strip.tif");
  Timed(state, "the exported pixels", bpp, [&] { std::filesystem::remove(out); return Translate(src, out, {"-of", "GTiff", "-co", "COMPRESS=NONE"}); },
        [&] { return DigestTiff(out, bpp); });
}

void BM_Import_Ours(benchmark::State& state) {
  const int32_t bpp = int32_t(state.range(0));
  if (!MakeSources(bpp)) {
    state.SkipWithError("the source rasters could not be written");
    return;
  }
  const std::string src = P("src" + std::to_string(bpp) + ".raster");
  const std::string tif = P("src" + std::to_string(bpp) + ".tif");
  if (!std::filesystem::exists(tif) && !ExportTiff(src)) {
    state.SkipWithError("the export to TIFF failed");
    return;
  }
  const std::string copy = P("in" + std::to_string(bpp) + ".tif");
  std::filesystem::copy_file(tif, copy, std::filesystem::copy_options::overwrite_existing);
  const std::string out = P("in" + std::to_string(bpp) + ".frm");
  Timed(state, "the imported pixels", bpp, [&] { return ImportTiff(copy, true); },
        [&] { return DigestRaster(out, bpp); });
}

void BM_Import_GdalTranslate(benchmark::State& state) {
  const int32_t bpp = int32_t(state.range(0));
  if (!MakeSources(bpp)) {
    state.SkipWithError("the source rasters could not be written");
    return;
  }
  const std::string src = P("src" + std::to_string(bpp) + ".raster");
  const std::string tif = P("src" + std::to_string(bpp) + ".tif");
  if (!std::filesystem::exists(tif) && !ExportTiff(src)) {
    state.SkipWithError("the export to TIFF failed");
    return;
  }
  const std::string out = P("gdal" + std::to_string(bpp) + "_tiled.tif");
  Timed(state, "the imported pixels", bpp, [&] {
          std::filesystem::remove(out);
          return Translate(tif, out, {"-of", "GTiff", "-co", "TILED=YES", "-co", "BLOCKXSIZE=1024", "-co",
                                      "BLOCKYSIZE=1024", "-co", "COMPRESS=NONE"});
        },
        [&] { return DigestTiff(out, bpp); });
}

struct GdalInit {
  GdalInit() {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_CACHEMAX", "256");
  }
} gdalInit;

}  // namespace

BENCHMARK(BM_Export_Ours)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Export_GdalTranslate)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Import_Ours)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Import_GdalTranslate)->Arg(3)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

LS_BENCHMARK_MAIN();
