// Damaged raster files and tiles under the sanitizers: every open gives an
// object or null, every tile a decoded tile or null, and nothing reads or
// writes outside a buffer or loops without end.
#define ROBUST_DEFINE_ALLOC_HOOK
#include "robust_mutate.h"

#include <gtest/gtest.h>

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

}  // namespace
