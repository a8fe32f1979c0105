// baseline: gdal
// targets: geokern_static
// Windows of 1920 x 1080 pixels of a 10,000 x 10,000 raster read through its
// view (OpenRasterView + Prepare) at zooms 1, 4, -4, -16 and -64, beside GDAL
// reading the same windows (GDALRasterIO, nearest, overviews used) from
// equivalent 256 x 256 tiled GeoTIFFs with overviews at the same reductions.
// Two rasters: 2-byte heights in stored tiles (GeoTIFF: uncompressed Int16)
// and RGB in JPEG tiles (GeoTIFF: JPEG, YCbCr). Our previews sit beside the
// raster at reductions 4, 16 and 64 (every r-th pixel); GDAL's overviews are
// built by nearest sampling at 4, 16, 64. Both sides reopen their files on
// every run, so no block of a previous run helps; the OS page cache is warm
// for both. Both sides run once untimed first. Each side reads only the part
// of the window the image covers into a buffer of the window's cells; the
// digest (a sum over the cells read) is printed per side (the sides sample
// overviews at different positions and decode JPEG alike but not
// identically, so the digests of a pair agree only for stored tiles at zooms
// 1 and 4). Also timed: Draw of a prepared window into a bitmap (heights
// through the limited palette, as the program draws a DEM), and
// BuildRasterHistogramm of the heights beside a plain counting loop over the
// same cells held in memory.
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "geokern/api/raster.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "tests/geokern/raster/raster_writer.h"

namespace {

constexpr int32_t kSide = 10000, kTile = 256, kWinW = 1920, kWinH = 1080;
constexpr int32_t kReductions[] = {4, 16, 64};

std::string Dir() {
  static const std::string d = [] {
    const auto p = std::filesystem::temp_directory_path() / "ls_bench_rasterview";
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return d;
}
std::string Ours(bool dem) { return Dir() + (dem ? "/dem.rst" : "/rgb.rst"); }
std::string Tiff(bool dem) { return Dir() + (dem ? "/dem.tif" : "/rgb.tif"); }

int16_t Height(int64_t col, int64_t row) {
  return int16_t(400 + 300 * std::sin(col * 0.0013) * std::cos(row * 0.0021) + 40 * std::sin((col + row) * 0.011) +
                 double((col * 7919 + row * 104729) % 5));
}
uint8_t Rgb(int64_t col, int64_t row, int64_t b) {
  return uint8_t(128 + 100 * std::sin(col * 0.01 + b) * std::cos(row * 0.013 - b));
}

// Our stored DEM and its sampled previews.
void MakeDem() {
  for (int32_t r : {1, 4, 16, 64}) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".raster%04d", r);
    const std::string path = r == 1 ? Ours(true) : Dir() + "/dem" + ext;
    const int32_t w = kSide / r, h = kSide / r;
    if (!CreateRaster(path.c_str(), w, h, kTile, kTile, 2, 0)) continue;  // made by an earlier run
    rtest::Held<IRaster> out(OpenRaster(path.c_str(), 1, 0));
    std::vector<int16_t> strip(size_t(w) * kTile);
    for (int32_t y0 = 0; y0 < h; y0 += kTile) {
      const int32_t rows = std::min(kTile, h - y0);
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < w; ++x) strip[size_t(y) * w + x] = Height(int64_t(x) * r, int64_t(y0 + y) * r);
      benchcheck::Must(out->SetPixelBlock(0, y0, w, rows, strip.data()), "writing the DEM");
    }
  }
}

// Our JPEG raster and previews: the file's bytes made in memory.
void MakeRgb() {
  for (int32_t r : {1, 4, 16, 64}) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".raster%04d", r);
    const std::string path = r == 1 ? Ours(false) : Dir() + "/rgb" + ext;
    if (std::filesystem::exists(path)) continue;
    rtest::TRasterLayout s;
    s.width = s.height = kSide / r;
    s.frameW = s.frameH = kTile;
    s.bpp = 3;
    s.compression = raster::kCompressionJpeg;
    s.table = true;
    const int64_t across = rtest::TilesAcross(s), count = across * rtest::TilesDown(s);
    std::string file(264 + size_t(count) * 12, '\0');
    for (int64_t k = 0; k < count; ++k) {
      std::string raw;
      raw.reserve(size_t(kTile) * kTile * 3);
      const int64_t tc = k % across, tr = k / across;
      for (int64_t y = 0; y < kTile; ++y)
        for (int64_t x = 0; x < kTile; ++x)
          for (int64_t b = 0; b < 3; ++b) raw.push_back(char(Rgb((tc * kTile + x) * r, (tr * kTile + y) * r, b)));
      const std::string data = rtest::JpegCompress(raw, kTile, kTile, 90);
      const RASTERTILE e{int64_t(file.size()), int32_t(data.size())};
      std::memcpy(&file[264 + size_t(k) * 12], &e, 12);
      file += data;
    }
    THeadRastr h{};
    std::memcpy(h.Code, "_raster_", 8);
    h.FileSize = int64_t(file.size());
    h.HeadSize = 264;
    h.Compression = raster::kCompressionJpeg;
    h.ImageWidth = h.ImageHeight = s.width;
    h.FrameWidth = h.FrameHeight = kTile;
    h.BytePerPixel = 3;
    h.TableOffset = 264;
    h.DataOffset = 264;
    std::memcpy(&file[0], &h, sizeof h);
    if (!sys::WriteWholeFile(path, file)) {
      // A later run takes the file as made once it exists.
      std::filesystem::remove(path);
      benchcheck::Fail("writing " + path);
    }
  }
}

void MakeTiff(bool dem) {
  if (std::filesystem::exists(Tiff(dem))) return;
  GDALDriverH drv = GDALGetDriverByName("GTiff");
  char** opt = nullptr;
  opt = CSLSetNameValue(opt, "TILED", "YES");
  opt = CSLSetNameValue(opt, "BLOCKXSIZE", "256");
  opt = CSLSetNameValue(opt, "BLOCKYSIZE", "256");
  if (!dem) {
    opt = CSLSetNameValue(opt, "COMPRESS", "JPEG");
    opt = CSLSetNameValue(opt, "PHOTOMETRIC", "YCBCR");
    opt = CSLSetNameValue(opt, "JPEG_QUALITY", "90");
  }
  const int bands = dem ? 1 : 3;
  GDALDatasetH ds = GDALCreate(drv, Tiff(dem).c_str(), kSide, kSide, bands, dem ? GDT_Int16 : GDT_Byte, opt);
  CSLDestroy(opt);
  const int cell = dem ? 2 : 3;
  std::vector<uint8_t> strip(size_t(kSide) * kTile * cell);
  for (int32_t y0 = 0; y0 < kSide; y0 += kTile) {
    const int32_t rows = std::min(kTile, kSide - y0);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        uint8_t* p = &strip[(size_t(y) * kSide + x) * cell];
        if (dem) {
          const int16_t v = Height(x, y0 + y);
          std::memcpy(p, &v, 2);
        } else {
          for (int b = 0; b < 3; ++b) p[b] = Rgb(x, y0 + y, b);
        }
      }
    CPLErr e = GDALDatasetRasterIO(ds, GF_Write, 0, y0, kSide, rows, strip.data(), kSide, rows,
                                   dem ? GDT_Int16 : GDT_Byte, bands, nullptr, cell, cell * kSide, dem ? 0 : 1);
    (void)e;
  }
  int levels[] = {4, 16, 64};
  CPLErr e = GDALBuildOverviews(ds, "NEAREST", 3, levels, 0, nullptr, nullptr, nullptr);
  (void)e;
  GDALClose(ds);
}

void Prepare() {
  static const bool made = [] {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_TIFF_OVR_BLOCKSIZE", "256");
    MakeDem();
    MakeRgb();
    MakeTiff(true);
    MakeTiff(false);
    return true;
  }();
  (void)made;
}

// The window at each zoom, in full-resolution pixels.
struct Window {
  int32_t zoom, col, row;
};
const Window kWindows[] = {{1, 3000, 4000}, {4, 3000, 4000}, {-4, 1000, 2000}, {-16, 0, 0}, {-64, 0, 0}};

Window WindowAt(int64_t zoom) {
  for (const Window& w : kWindows)
    if (w.zoom == zoom) return w;
  return kWindows[0];
}

uint64_t Sum(const uint8_t* p, size_t n) {
  uint64_t s = 0;
  for (size_t k = 0; k < n; k += 7) s += p[k];
  return s;
}

gdi::Bitmap& Target() {
  static gdi::Bitmap b(kWinW, kWinH);
  return b;
}

void BM_ViewPrepare(benchmark::State& state) {
  Prepare();
  const bool dem = state.range(0) == 2;
  const Window w = WindowAt(state.range(1));
  uint64_t digest = 0;
  auto run = [&] {
    IRasterView* v = OpenRasterView(Ours(dem).c_str());
    v->AddRef();
    if (!v->Prepare(&Target().canvas(), kWinW, kWinH, w.col, w.row, w.zoom)) state.SkipWithError("Prepare failed");
    digest = Sum(static_cast<const uint8_t*>(v->Buffer()), size_t(v->BufferSize()));
    v->Release();
  };
  run();
  for (auto _ : state) run();
  state.counters["digest"] = double(digest);
}

void BM_GdalRasterIO(benchmark::State& state) {
  Prepare();
  const bool dem = state.range(0) == 2;
  const Window w = WindowAt(state.range(1));
  int32_t x0, y0, cw, ch;
  if (!VisibleRect2(kSide, kSide, w.col, w.row, w.zoom, kWinW, kWinH, &x0, &y0, &cw, &ch)) {
    state.SkipWithError("the image does not cover the window");
    return;
  }
  // The source part of the covered window, in full-resolution pixels.
  int32_t sx, sy, sw, sh;
  if (w.zoom >= 2) {
    sx = w.col + x0 / w.zoom, sy = w.row + y0 / w.zoom, sw = cw / w.zoom, sh = ch / w.zoom;
  } else {
    const int32_t m = w.zoom <= -2 ? -w.zoom : 1;
    sx = (w.col / m + x0) * m, sy = (w.row / m + y0) * m, sw = cw * m, sh = ch * m;
  }
  const int cell = dem ? 2 : 3, bands = dem ? 1 : 3;
  std::vector<uint8_t> buffer(size_t(kWinW) * kWinH * cell);
  uint64_t digest = 0;
  auto run = [&] {
    GDALDatasetH ds = GDALOpen(Tiff(dem).c_str(), GA_ReadOnly);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    extra.eResampleAlg = GRIORA_NearestNeighbour;
    const CPLErr e = GDALDatasetRasterIOEx(
        ds, GF_Read, sx, sy, sw, sh, buffer.data() + (size_t(y0) * kWinW + x0) * cell, cw, ch,
        dem ? GDT_Int16 : GDT_Byte, bands, nullptr, cell, GSpacing(cell) * kWinW, dem ? 0 : 1, &extra);
    if (e != CE_None) state.SkipWithError("GDALRasterIO failed");
    GDALClose(ds);
    digest = Sum(buffer.data(), buffer.size());
  };
  run();
  for (auto _ : state) run();
  state.counters["digest"] = double(digest);
}

void BM_ViewDraw(benchmark::State& state) {
  Prepare();
  const bool dem = state.range(0) == 2;
  const Window w = WindowAt(state.range(1));
  rtest::Held<IRasterView> v(OpenRasterView(Ours(dem).c_str()));
  gdi::Canvas* dc = &Target().canvas();
  if (!v->Prepare(dc, kWinW, kWinH, w.col, w.row, w.zoom)) {
    state.SkipWithError("the view could not be prepared");
    return;
  }
  IDemHistogramm* h = CreateDemHistogramm();
  h->AddRef();
  IPalette* palette = nullptr;
  if (dem) {
    if (!h->BuildFromView(v.p, kWinW, kWinH, w.col, w.row, w.zoom)) {
      state.SkipWithError("the histogram of the view could not be built");
      h->Release();
      return;
    }
    palette =
        DemHisto2LimitedPalette(h, h->GetMin(), nullptr, h->GetMax(), nullptr, nullptr, nullptr, nullptr, nullptr);
    palette->AddRef();
  }
  for (auto _ : state)
    if (!v->Draw(dc, 0, 0, palette, gdi::SRCCOPY)) {
      state.SkipWithError("the view could not be drawn");
      break;
    }
  state.counters["digest"] = double(Sum(Target().ScanLine(kWinH / 2), size_t(kWinW) * 3));
  if (palette) palette->Release();
  h->Release();
}

// Arg: the megabytes the raster is seen through.
void BM_BuildRasterHistogramm(benchmark::State& state) {
  Prepare();
  rtest::Held<IRaster> r(OpenRaster(Ours(true).c_str(), int32_t(state.range(0)), 1));
  const std::string out = Dir() + "/dem.histogramm";
  if (!BuildRasterHistogramm(out.c_str(), r.p)) {
    state.SkipWithError("the histogram file could not be made");
    return;
  }
  for (auto _ : state)
    if (!BuildRasterHistogramm(out.c_str(), r.p)) {
      state.SkipWithError("the histogram file could not be made");
      break;
    }
  std::string bytes;
  if (!sys::ReadWholeFile(out, bytes)) {
    state.SkipWithError("the histogram file could not be read");
    return;
  }
  state.counters["digest"] = double(Sum(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// The same counts over the same cells held in memory, tile by tile.
void BM_CountingLoop(benchmark::State& state) {
  Prepare();
  rtest::Held<IRaster> r(OpenRaster(Ours(true).c_str(), 1, 1));
  std::vector<uint16_t> cells(size_t(kSide) * kSide);
  if (!r->GetPixelBlock(0, 0, kSide, kSide, cells.data())) {
    state.SkipWithError("the DEM could not be read");
    return;
  }
  std::vector<int64_t> counts(65536);
  auto run = [&] {
    std::fill(counts.begin(), counts.end(), 0);
    for (uint16_t c : cells) ++counts[c];
    benchmark::DoNotOptimize(counts.data());
  };
  run();
  for (auto _ : state) run();
  uint64_t sum = 0;
  for (int64_t c : counts) sum += uint64_t(c) % 251;
  state.counters["digest"] = double(sum);
}

void Windows(benchmark::internal::Benchmark* b) {
  b->ArgNames({"cell", "zoom"});
  for (int cell : {2, 3})
    for (const Window& w : kWindows) b->Args({cell, w.zoom});
  b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ViewPrepare)->Apply(Windows);
BENCHMARK(BM_GdalRasterIO)->Apply(Windows);
BENCHMARK(BM_ViewDraw)->Apply(Windows);
BENCHMARK(BM_BuildRasterHistogramm)->Arg(1)->Arg(64)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);

LS_BENCHMARK_MAIN();
