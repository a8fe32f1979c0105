// Damaged raster files and tiles under the sanitizers: every open gives an
// object or null, every tile a decoded tile or null, and nothing reads or
// writes outside a buffer or loops without end.
#define ROBUST_DEFINE_ALLOC_HOOK
#include "robust_mutate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "geokern/raster/codecs/jpegtile.h"
#include "geokern/raster/codecs/quicklz.h"
#include "geokern/raster/rasterfile.h"
#include "geokern/vector/scratch.h"
#include "raster_exercise.h"
#include "raster_writer.h"

namespace {

// A damaged head may ask for one decoded tile of up to 2 GB: the tile buffer
// is one allocation of that size (grown by half), never touched beyond the
// decoded bytes.
constexpr size_t kTileAllocCap = size_t(3) << 30;

// The head's integer fields and the first tile-table entries.
std::vector<size_t> Fields(const rtest::TRasterLayout& s) {
  std::vector<size_t> f = {8, 16, 24, 28, 32, 40, 48, 56, 64, 72, 80};
  if (s.table)
    for (size_t k = 0; k < 3; ++k) f.push_back(size_t(s.dataOffset) + k * 12), f.push_back(size_t(s.dataOffset) + k * 12 + 8);
  return f;
}

struct Source {
  const char* name;
  rtest::TRasterLayout layout;
};

TEST(RobustRaster, DamagedFilesOpenOrFail) {
  std::vector<Source> sources;
  rtest::TRasterLayout s;
  s.width = 70, s.height = 50, s.frameW = s.frameH = 32;
  sources.push_back({"stored contiguous", s});
  s.table = true, s.absent = {1};
  sources.push_back({"stored table", s});
  s.compression = raster::kCompressionQuickLz;
  sources.push_back({"QuickLZ table", s});
  s.compression = raster::kCompressionJpeg, s.bpp = 3, s.frameW = s.frameH = 16, s.width = 30, s.height = 20;
  sources.push_back({"JPEG table", s});
  smalltest::Scratch dir;
  const std::string path = dir / "m.rst";
  uint64_t seed = 1;
  for (const Source& src : sources) {
    const std::vector<robust::Case> cases = robust::Mutations(rtest::BuildRaster(src.layout), seed++, 150, Fields(src.layout), 80);
    size_t opened = 0;
    robust::RunAll(
        cases,
        [&](const robust::Case& c) {
          ASSERT_TRUE(sys::WriteWholeFile(path, c.bytes));
          for (int readOnly : {1, 0}) {
            IRaster* r = OpenRaster(path.c_str(), readOnly ? 0 : 1, readOnly);
            if (!r) continue;
            ++opened;
            rtest::ExerciseRaster(r);
          }
        },
        kTileAllocCap);
    EXPECT_GT(opened, cases.size() / 4) << src.name;  // the damage leaves many files readable
  }
}

TEST(RobustRaster, DamagedTilesDecodeOrFail) {
  rtest::TRasterLayout s;
  s.frameW = 40, s.frameH = 24, s.bpp = 3;
  const std::string raw = rtest::TileBytes(s, 0, rtest::CellByte);
  const std::string qlz = rtest::QlzCompress(raw);
  const std::string jpg = rtest::JpegCompress(rtest::TileBytes(s, 0, rtest::SmoothByte), 40, 24);
  // Exactly one tile of room, so that the sanitizer sees any write past it.
  std::vector<uint8_t> out(raw.size());
  robust::RunAll(robust::Mutations(qlz, 21, 3000, {0, 1, 5}), [&](const robust::Case& c) {
    std::vector<uint8_t> in(c.bytes.begin(), c.bytes.end());
    raster::QlzDecompress(in.data(), in.size(), out.data(), out.size());
  });
  robust::RunAll(robust::Mutations(jpg, 22, 1500), [&](const robust::Case& c) {
    std::vector<uint8_t> in(c.bytes.begin(), c.bytes.end());
    (void)raster::DecodeJpegTile(in.data(), in.size(), 40, 24,
                                 out.data());  // damage may be refused: only safety counts
  });
}

// A JPEG raster whose head names tiles its images cannot fill (cells of
// many bytes, or frames far larger than the images) refuses the tile before
// taking a tile's worth of memory; the file as written still decodes.
TEST(RobustRaster, JpegTileOfAnotherShapeTakesNoTileMemory) {
  rtest::TRasterLayout s;
  s.compression = raster::kCompressionJpeg, s.bpp = 3, s.frameW = s.frameH = 16, s.width = 30, s.height = 20;
  s.table = true;
  const std::string good = rtest::BuildRaster(s);
  auto With = [&](size_t at, int64_t v) {
    std::string b = good;
    std::memcpy(&b[at], &v, sizeof v);
    return b;
  };
  struct Damage {
    const char* name;
    std::string bytes;
  };
  const Damage cases[] = {{"cells of 196608 bytes", With(64, 196608)},
                          {"frames of 2048 columns", With(48, 2048)},
                          {"frames of 2048 rows", With(56, 2048)}};
  smalltest::Scratch dir;
  const std::string path = dir / "j.rst";
  for (const Damage& d : cases) {
    ASSERT_TRUE(sys::WriteWholeFile(path, d.bytes)) << d.name;
    IRaster* r = OpenRaster(path.c_str(), 0, 1);
    ASSERT_NE(r, nullptr) << d.name;
    robust::AllocCap cap(1 << 20);
    EXPECT_EQ(r->GetTile(0, 0), nullptr) << d.name;
    EXPECT_EQ(cap.Tripped(), 0u) << d.name;
    r->Release();
  }
  ASSERT_TRUE(sys::WriteWholeFile(path, good));
  IRaster* r = OpenRaster(path.c_str(), 0, 1);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r->GetTile(0, 0), nullptr);
  r->Release();
}

// A QuickLZ raster whose head names frames of a gigabyte refuses the tile
// before taking a tile's worth of memory; a block that decodes to less than
// a tile gives its cells and an empty rest, not the rest of the tile read
// before; the file as written still decodes.
TEST(RobustRaster, QuickLzTileOfAnotherSizeTakesNoTileMemory) {
  rtest::TRasterLayout s;
  s.compression = raster::kCompressionQuickLz, s.width = 70, s.height = 50, s.frameW = s.frameH = 32;
  s.table = true;
  std::vector<std::string> coded;
  const std::string good = rtest::BuildRaster(s, &coded);
  // The first tile's block, cut to half a tile (the table entry unchanged).
  std::string half = good;
  const std::string shortBlock = rtest::QlzCompress(rtest::TileBytes(s, 0, rtest::CellByte).substr(0, 1024));
  ASSERT_LE(shortBlock.size(), coded[0].size());
  half.replace(good.find(coded[0]), shortBlock.size(), shortBlock);
  std::string huge = good;
  const int64_t columns = 16775456;  // tiles of 1 GB
  std::memcpy(&huge[48], &columns, sizeof columns);
  smalltest::Scratch dir;
  const std::string path = dir / "q.rst";
  {
    ASSERT_TRUE(sys::WriteWholeFile(path, huge));
    IRaster* r = OpenRaster(path.c_str(), 0, 1);
    ASSERT_NE(r, nullptr);
    robust::AllocCap cap(1 << 20);
    EXPECT_EQ(r->GetTile(0, 0), nullptr);
    EXPECT_EQ(cap.Tripped(), 0u);
    r->Release();
  }
  {
    ASSERT_TRUE(sys::WriteWholeFile(path, half));
    IRaster* r = OpenRaster(path.c_str(), 0, 1);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->GetTile(1, 0), nullptr);
    const auto* t = static_cast<const unsigned char*>(r->GetTile(0, 0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rtest::TileBytes(s, 0, rtest::CellByte).substr(0, 1024) + std::string(1024, '\0'),
              std::string(reinterpret_cast<const char*>(t), 32 * 32 * 2));
    r->Release();
  }
  ASSERT_TRUE(sys::WriteWholeFile(path, good));
  IRaster* r = OpenRaster(path.c_str(), 0, 1);
  ASSERT_NE(r, nullptr);
  const auto* t = static_cast<const unsigned char*>(r->GetTile(0, 0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t), 32 * 32 * 2), rtest::TileBytes(s, 0, rtest::CellByte));
  r->Release();
}

// The thread's JPEG decompressor is kept from tile to tile: a damaged image
// between good ones leaves nothing behind, each good one decodes to the
// same cells as the first time.
TEST(RobustRaster, DamagedJpegTilesLeaveTheNextDecodeAsBefore) {
  rtest::TRasterLayout s;
  s.frameW = 40, s.frameH = 24, s.bpp = 3;
  const std::string jpg = rtest::JpegCompress(rtest::TileBytes(s, 0, rtest::SmoothByte), 40, 24);
  const std::vector<uint8_t> in(jpg.begin(), jpg.end());
  std::vector<uint8_t> want(size_t(40 * 24 * 3)), out(want.size());
  ASSERT_TRUE(raster::DecodeJpegTile(in.data(), in.size(), 40, 24, want.data()));
  ASSERT_TRUE(raster::JpegTileSizeIs(in.data(), in.size(), 40, 24));
  EXPECT_FALSE(raster::JpegTileSizeIs(in.data(), in.size(), 40, 25));
  size_t refused = 0;
  for (const robust::Case& c : robust::Mutations(jpg, 23, 300)) {
    std::vector<uint8_t> bad(c.bytes.begin(), c.bytes.end());
    if (bad.empty()) continue;
    // A cut head, then a cut image: both stop the decoder half-way.
    refused += !raster::JpegTileSizeIs(bad.data(), std::min<size_t>(bad.size(), 20), 40, 24);
    refused += !raster::DecodeJpegTile(bad.data(), bad.size(), 40, 24, out.data());
    std::fill(out.begin(), out.end(), uint8_t(0));
    ASSERT_TRUE(raster::DecodeJpegTile(in.data(), in.size(), 40, 24, out.data())) << c.name;
    ASSERT_EQ(out, want) << c.name;
  }
  EXPECT_GT(refused, 0u);
}

}  // namespace
