// baseline: liblz4
// targets: geokern_static
// Decoding the compressed tiles of raster files: 256 x 256 QuickLZ tiles of
// heights (2-byte cells, smooth terrain with noise in the low bits) and RGB
// (3-byte cells, a map-like picture), decoded directly and through
// IRaster::GetTile, side by side with LZ4's safe decoder on the same tiles
// compressed by LZ4, and with memcpy of the decoded bytes as the floor; JPEG
// tiles through GetTile beside tjDecompress2 on one reused handle with the
// same flags. Every side decodes the same 16 tiles per pass and runs once
// untimed first. The digest (a sum over the decoded bytes) shows both sides
// decoded the same pixels (a side whose digest is not the others' is in its
// error state); before any timing, every QuickLZ and LZ4 tile is
// decoded once and compared byte for byte with the original.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "geokern/raster/codecs/jpegtile.h"
#include "geokern/raster/codecs/quicklz.h"
#include "geokern/raster/rasterfile.h"
#include "platform/sys/file.h"
#include "tests/geokern/raster/raster_writer.h"

namespace {

using benchcheck::Must;

constexpr int kSide = 256, kTiles = 4;  // 4 x 4 tiles

// Terrain-like heights and an image-like RGB picture, with some noise.
uint8_t HeightByte(int64_t col, int64_t row, int64_t b) {
  const double h = 400 + 120 * std::sin(col * 0.013) * std::cos(row * 0.021) + 30 * std::sin((col + row) * 0.11) +
                   double((col * 7919 + row * 104729) % 5);
  const uint16_t v = uint16_t(int16_t(h));
  return uint8_t(v >> (8 * b));
}
// A map-like picture: areas of a few flat colours crossed by thin lines.
uint8_t RgbByte(int64_t col, int64_t row, int64_t b) {
  static const uint8_t kPalette[6][3] = {{255, 255, 255}, {200, 230, 180}, {170, 210, 240},
                                         {250, 240, 200}, {230, 200, 170}, {210, 210, 210}};
  const bool line = col % 50 == 0 || row % 64 == 0 || std::abs(col - (row * 13 / 10) % 1024) < 2;
  if (line) return uint8_t(b == 2 ? 90 : 40);
  return kPalette[((col / 40) * 3 + (row / 30) * 5 + (col + row) / 90) % 6][b];
}

struct Set {
  rtest::TRasterLayout layout;
  std::vector<std::string> raw, qlz, lz4, jpeg;
  std::string path;
};

rtest::TRasterLayout Layout(int64_t bpp, int32_t compression) {
  rtest::TRasterLayout s;
  s.width = s.height = kSide * kTiles;
  s.frameW = s.frameH = kSide;
  s.bpp = bpp;
  s.compression = compression;
  s.table = true;
  return s;
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("ls_bench_rastertiles_" + name)).string();
}

Set& Tiles(int64_t bpp) {
  static Set sets[2];
  Set& s = sets[bpp == 2 ? 0 : 1];
  if (!s.raw.empty()) return s;
  s.layout = Layout(bpp, raster::kCompressionQuickLz);
  const auto fill = bpp == 2 ? HeightByte : RgbByte;
  for (int k = 0; k < kTiles * kTiles; ++k) {
    s.raw.push_back(rtest::TileBytes(s.layout, k, fill));
    s.qlz.push_back(rtest::QlzCompress(s.raw.back()));
    std::string l(size_t(LZ4_compressBound(int(s.raw.back().size()))), '\0');
    l.resize(size_t(LZ4_compress_default(s.raw.back().data(), l.data(), int(s.raw.back().size()), int(l.size()))));
    s.lz4.push_back(l);
    // Every decoded byte of both sides checked once against the original,
    // beside the sampled digest the timed passes print.
    std::vector<char> back(s.raw.back().size());
    Must(raster::QlzDecompress(reinterpret_cast<const uint8_t*>(s.qlz.back().data()), s.qlz.back().size(),
                               reinterpret_cast<uint8_t*>(back.data()), back.size()) == back.size() &&
             std::memcmp(back.data(), s.raw.back().data(), back.size()) == 0,
         "QuickLZ tile decoded to its original bytes");
    Must(LZ4_decompress_safe(l.data(), back.data(), int(l.size()), int(back.size())) == int(back.size()) &&
             std::memcmp(back.data(), s.raw.back().data(), back.size()) == 0,
         "LZ4 tile decoded to its original bytes");
  }
  // The raster file of the same QuickLZ tiles, behind a tile table.
  std::string file;
  {
    const rtest::TRasterLayout& layout = s.layout;
    const int64_t count = kTiles * kTiles;
    file = std::string(264 + size_t(count) * 12, '\0');
    for (int64_t k = 0; k < count; ++k) {
      RASTERTILE e{int64_t(file.size()), int32_t(s.qlz[size_t(k)].size())};
      std::memcpy(&file[size_t(264 + k * 12)], &e, 12);
      file += s.qlz[size_t(k)];
    }
    THeadRastr h{};
    std::memcpy(h.Code, "_raster_", 8);
    h.FileSize = int64_t(file.size()), h.HeadSize = 264, h.Compression = layout.compression;
    h.ImageWidth = layout.width, h.ImageHeight = layout.height, h.FrameWidth = layout.frameW, h.FrameHeight = layout.frameH;
    h.BytePerPixel = bpp, h.TableOffset = 264, h.DataOffset = 264;
    std::memcpy(&file[0], &h, sizeof h);
  }
  s.path = TempPath(bpp == 2 ? "heights.rst" : "rgb.rst");
  Must(sys::WriteWholeFile(s.path, file), "writing the raster");
  return s;
}

Set& JpegTiles() {
  static Set s;
  if (!s.raw.empty()) return s;
  s.layout = Layout(3, raster::kCompressionJpeg);
  s.layout.jpegQuality = 85;
  s.raw.push_back({});
  std::string file = rtest::BuildRaster(s.layout, &s.jpeg);
  s.path = TempPath("jpeg.rst");
  Must(sys::WriteWholeFile(s.path, file), "writing the JPEG raster");
  return s;
}

using benchdigest::Sum;

// One pass decodes every tile of the set. Every side must hand over the
// same bytes: the tiles of one cell size, or the JPEG tiles (Jpeg), decode
// to one digest.
template <class F>
void Run(benchmark::State& state, size_t tileBytes, F&& decodeAll, bool Jpeg = false) {
  const std::string key = Jpeg ? "the decoded JPEG tiles"
                               : "the decoded tiles of " + std::to_string(state.range(0)) + "-byte cells";
  benchdigest::RunAgreeing(state, key, kTiles * kTiles * int64_t(tileBytes), decodeAll);
}

void BM_QuickLzDirect(benchmark::State& state) {
  Set& s = Tiles(state.range(0));
  std::vector<uint8_t> out(s.raw[0].size());
  Run(state, out.size(), [&] {
    uint64_t d = 0;
    for (const std::string& t : s.qlz) {
      raster::QlzDecompress(reinterpret_cast<const uint8_t*>(t.data()), t.size(), out.data(), out.size());
      d += Sum(out.data(), out.size());
    }
    return d;
  });
}

void BM_QuickLzGetTile(benchmark::State& state) {
  Set& s = Tiles(state.range(0));
  IRaster* r = OpenRaster(s.path.c_str(), 300, 1);
  r->AddRef();
  Run(state, s.raw[0].size(), [&] {
    uint64_t d = 0;
    for (int k = 0; k < kTiles * kTiles; ++k) d += Sum(r->GetTile(k % kTiles, k / kTiles), s.raw[0].size());
    return d;
  });
  r->Release();
}

void BM_Lz4Safe(benchmark::State& state) {
  Set& s = Tiles(state.range(0));
  std::vector<char> out(s.raw[0].size());
  Run(state, out.size(), [&] {
    uint64_t d = 0;
    for (const std::string& t : s.lz4) {
      LZ4_decompress_safe(t.data(), out.data(), int(t.size()), int(out.size()));
      d += Sum(out.data(), out.size());
    }
    return d;
  });
}

void BM_Memcpy(benchmark::State& state) {
  Set& s = Tiles(state.range(0));
  std::vector<char> out(s.raw[0].size());
  Run(state, out.size(), [&] {
    uint64_t d = 0;
    for (const std::string& t : s.raw) {
      std::memcpy(out.data(), t.data(), t.size());
      benchmark::ClobberMemory();
      d += Sum(out.data(), out.size());
    }
    return d;
  });
}

void BM_JpegGetTile(benchmark::State& state) {
  Set& s = JpegTiles();
  IRaster* r = OpenRaster(s.path.c_str(), 300, 1);
  r->AddRef();
  const size_t tileBytes = size_t(kSide) * kSide * 3;
  Run(state, tileBytes, [&] {
    uint64_t d = 0;
    for (int k = 0; k < kTiles * kTiles; ++k) d += Sum(r->GetTile(k % kTiles, k / kTiles), tileBytes);
    return d;
  }, true);
  r->Release();
}

void BM_JpegDirect(benchmark::State& state) {
  Set& s = JpegTiles();
  tjhandle h = tjInitDecompress();
  std::vector<unsigned char> out(size_t(kSide) * kSide * 3);
  Run(state, out.size(), [&] {
    uint64_t d = 0;
    for (const std::string& t : s.jpeg) {
      tjDecompress2(h, reinterpret_cast<const unsigned char*>(t.data()), t.size(), out.data(), 0, 0, 0, TJPF_RGB,
                    raster::JpegTileFlags());
      d += Sum(out.data(), out.size());
    }
    return d;
  }, true);
  tjDestroy(h);
}

// Argument: bytes per cell (2 heights, 3 RGB).
BENCHMARK(BM_QuickLzDirect)->Arg(2)->Arg(3)->MinTime(2);
BENCHMARK(BM_QuickLzGetTile)->Arg(2)->Arg(3)->MinTime(2);
BENCHMARK(BM_Lz4Safe)->Arg(2)->Arg(3)->MinTime(2);
BENCHMARK(BM_Memcpy)->Arg(2)->Arg(3)->MinTime(2);
BENCHMARK(BM_JpegGetTile)->MinTime(2);
BENCHMARK(BM_JpegDirect)->MinTime(2);

}  // namespace

LS_BENCHMARK_MAIN();
