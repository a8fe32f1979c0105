// Damaged palette and histogram files and run-length streams under the
// sanitizers: every load gives a palette or null, every decoding true or
// false, and nothing is read or written outside a buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "geokern/vector/scratch.h"
#include "raster_writer.h"
#include "robust_mutate.h"

namespace {

std::string Le64(int64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

void Exercise(IPaletteEx* p) {
  rtest::Held<IPaletteEx> held(p);
  const int32_t n = p->Size();
  ASSERT_GE(n, 0);
  ASSERT_LE(n, 65536);
  const uint16_t cells[4] = {0, 1, 300, 65535};
  std::vector<unsigned char> out(12);
  p->ToRgb(out.data(), cells, 2, 4);
  p->ToRgb(out.data(), cells, 1, 4);
  const PALETTERGB c{10, 200, 30};
  const int32_t k = p->NearestIndex(&c);
  EXPECT_TRUE(n == 0 ? k == -1 : (k >= 0 && k < n));
}

TEST(RobustPalette, DamagedFilesLoadOrFail) {
  std::string colours;
  for (int k = 0; k < 30; ++k) colours += {char(k * 5), char(k * 3), char(255 - k)};
  const std::string palette = "palette_" + Le64(24 + 90) + Le64(30) + colours;
  std::string records;
  for (int k = 0; k < 40; ++k) {
    const int16_t h = int16_t(k < 30 ? 100 + 7 * k : -25000 - k);
    const int64_t count = 1 + k % 5;
    records.append(reinterpret_cast<const char*>(&h), 2);
    records += Le64(count);
  }
  const int32_t version = 2;
  const std::string histogram =
      "_hstgrmm" + Le64(20 + int64_t(records.size())) + std::string(reinterpret_cast<const char*>(&version), 4) + records;
  smalltest::Scratch dir;
  const std::string path = dir / "p.palette";
  uint64_t seed = 71;
  // Histogram files are fewer: each one colours a palette of 65536 entries.
  for (const std::string* valid : {&palette, &histogram}) {
    size_t loaded = 0;
    const size_t count = valid == &palette ? 400 : 80;
    const size_t cuts = valid == &palette ? 200 : 60;
    robust::RunAll(robust::Mutations(*valid, seed++, count, {8, 12, 16, 20, 30}, cuts), [&](const robust::Case& c) {
      ASSERT_TRUE(sys::WriteWholeFile(path, c.bytes));
      if (IPaletteEx* p = LoadPalette(path.c_str())) {
        ++loaded;
        Exercise(p);
      }
    });
    EXPECT_GT(loaded, 30u);
  }
}

// A histogram's head gives the count of its records: a damaged one may
// not size anything beyond what the file holds.
TEST(RobustPalette, DamagedHistogramsLoadOrFail) {
  std::vector<int16_t> heights;
  for (int k = 0; k < 60; ++k) heights.push_back(int16_t(k % 3 ? 50 + k : 9998 + k % 4));
  IDemHistogramm* h = CreateDemHistogramm();
  ASSERT_NE(h, nullptr);
  rtest::Held<IDemHistogramm> held(h);
  ASSERT_TRUE(h->BuildFromValues(heights.data(), int32_t(heights.size())));
  smalltest::Scratch dir;
  const std::string path = dir / "h.hstgrmm";
  ASSERT_TRUE(h->Save(path.c_str()));
  std::string valid;
  ASSERT_TRUE(sys::ReadWholeFile(path, valid));
  size_t loaded = 0;
  robust::RunAll(robust::Mutations(valid, 17, 600, {8, 12, 16, 20, 22, 30}, 100), [&](const robust::Case& c) {
    ASSERT_TRUE(sys::WriteWholeFile(path, c.bytes));
    if (!h->Load(path.c_str())) return;
    ++loaded;
    ASSERT_LE(int64_t(h->GetRecordCount()) * 10 + 20, int64_t(c.bytes.size()));
    const SHORTHISTORECORD* r = h->GetRecords();
    int64_t sum = 0;
    for (int32_t k = 0; k < h->GetRecordCount(); ++k) sum += r[k].height;
    EXPECT_TRUE(h->GetRecordCount() == 0 || r != nullptr || sum == 0);
  }, size_t(1) << 20);
  EXPECT_GT(loaded, 30u);
}

TEST(RobustPalette, DamagedRunsDecodeOrFail) {
  // A DEM row: land heights, a stretch of sea and undefined cells.
  std::vector<int16_t> row;
  for (int k = 0; k < 300; ++k) row.push_back(int16_t(k < 100 ? 9998 : k < 200 ? 150 + k / 3 : 9999));
  const int32_t bytes = int32_t(row.size() * 2);
  std::string coded(size_t(bytes), '\0');
  const int32_t n = RleCompress(coded.data(), row.data(), bytes, 2);
  ASSERT_GT(n, 0);
  coded.resize(size_t(n));
  for (int32_t cell : {2, 1, 3}) {
    robust::RunAll(robust::Mutations(coded, 90 + uint64_t(cell), 1500, {0, 4, 8}), [&](const robust::Case& c) {
      // Exactly the room of the source and of the destination.
      std::vector<uint8_t> in(c.bytes.begin(), c.bytes.end());
      std::vector<uint8_t> out(static_cast<size_t>(bytes));
      // Damaged input may be refused: only decoding it safely counts.
      (void)RleDecompress(out.data(), bytes, in.data(), int32_t(in.size()), cell);
      (void)RleDecompress(out.data(), bytes / 2, in.data(), int32_t(in.size()), cell);
    });
  }
}

}  // namespace
