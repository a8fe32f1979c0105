// Damaged BMP files decoded from memory and from files: each load returns,
// false for a file it cannot take, with the bitmap left as it was.
#define ROBUST_DEFINE_ALLOC_HOOK
#include "robust_mutate.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/sys/file.h"

using namespace gdi;

namespace {

void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v);
  b[at + 1] = char(v >> 8);
}

// A palette BMP of the given depth and compression (0 none, 1 RLE8, 2 RLE4)
// with the pixel bytes given.
std::string PaletteBmp(int w, int h, int bpp, uint32_t compression, const std::string& pixels) {
  const uint32_t colours = 1u << bpp;
  std::string b(54 + 4 * colours, '\0');
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 10, uint32_t(b.size()));
  Put32(b, 14, 40);
  Put32(b, 18, uint32_t(w));
  Put32(b, 22, uint32_t(h));
  Put16(b, 26, 1);
  Put16(b, 28, uint16_t(bpp));
  Put32(b, 30, compression);
  Put32(b, 34, uint32_t(pixels.size()));
  Put32(b, 46, colours);
  for (uint32_t i = 0; i < colours; ++i) Put32(b, 54 + 4 * i, i * 0x010305);
  b += pixels;
  Put32(b, 2, uint32_t(b.size()));
  return b;
}

std::vector<std::string> ValidFiles() {
  std::vector<std::string> files;
  for (PixelFormat pf : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    Bitmap bm(5, 3, pf);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) bm.SetPixel(x, y, Color(x * 40 + y * 7));
    files.push_back(bm.SaveToMemory());
  }
  std::string rows1, rows4, rows8;
  for (int y = 0; y < 4; ++y) {
    rows1 += std::string("\xA5\0\0\0", 4);
    rows4 += std::string("\x12\x34\x50\0", 4);
    rows8 += std::string("\x01\x02\x03\x04\x05\0\0\0", 8);
  }
  files.push_back(PaletteBmp(7, 4, 1, 0, rows1));
  files.push_back(PaletteBmp(5, 4, 4, 0, rows4));
  files.push_back(PaletteBmp(5, 4, 8, 0, rows8));
  // RLE8: runs, an absolute run, end of line, a delta and end of bitmap.
  files.push_back(PaletteBmp(6, 4, 8, 1, std::string("\x03\x07\x00\x03\x01\x02\x03\x00\x00\x00\x00\x02\x01\x01\x02\x09\x00\x01", 18)));
  // RLE4: the same shapes with nibbles.
  files.push_back(PaletteBmp(6, 4, 4, 2, std::string("\x04\x12\x00\x04\x34\x56\x00\x00\x06\x78\x00\x01", 12)));
  return files;
}

TEST(RobustBmp, DamagedFiles) {
  const std::vector<size_t> fields = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46, 50, 54};
  char tmpl[] = "/tmp/ls_robust_bmp_XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string path = tmpl;
  uint64_t seed = 0xB3;
  for (const std::string& valid : ValidFiles()) {
    {
      Bitmap check;
      ASSERT_TRUE(check.LoadFromMemory(valid.data(), valid.size())) << "valid file " << seed;
    }
    robust::RunAll(robust::Mutations(valid, ++seed, 250, fields, 120), [&](const robust::Case& c) {
      Bitmap bm(2, 2);
      bm.SetPixel(1, 1, 0x123456);
      if (!bm.LoadFromMemory(c.bytes.data(), c.bytes.size())) {
        EXPECT_EQ(bm.Width(), 2) << c.name;
        EXPECT_EQ(bm.Pixel(1, 1), Color(0x123456)) << c.name;
      } else {
        Color sum = 0;
        for (int y = 0; y < bm.Height(); y += 97)
          for (int x = 0; x < bm.Width(); x += 97) sum ^= bm.Pixel(x, y);
        (void)sum;
      }
    }, size_t(64) << 20);
    ASSERT_TRUE(sys::WriteWholeFile(path, valid.substr(0, valid.size() / 2)));
    Bitmap bm;
    EXPECT_FALSE(bm.LoadFromFile(path));
  }
  Bitmap bm;
  EXPECT_FALSE(bm.LoadFromFile(path + ".missing"));
  unlink(path.c_str());
}

// Compressed pictures may claim any size in a few bytes (an early end of
// bitmap leaves the rest blank): the loader refuses the pictures past its
// limits, and what it takes stays within a few hundred megabytes.
TEST(RobustBmp, HugeCompressedPicturesInTinyFiles) {
  const std::string eob("\x00\x01", 2);
  const struct {
    int w, h, bpp;
    uint32_t compression;
  } cases[] = {{65535, 4096, 8, 1}, {65535, 4096, 4, 2}, {16384, 16384, 8, 1}, {65535, 65535, 8, 1}, {11000, 11000, 8, 1}, {11000, 11000, 4, 2}, {5000, 5000, 8, 1}};
  robust::Watchdog dog(60);
  for (const auto& c : cases) {
    const std::string file = PaletteBmp(c.w, c.h, c.bpp, c.compression, eob);
    robust::AllocCap cap(size_t(256) << 20);
    Bitmap bm(2, 2);
    const bool loaded = bm.LoadFromMemory(file.data(), file.size());
    EXPECT_EQ(cap.Tripped(), 0u) << c.w << "x" << c.h << " loaded " << loaded;
  }
}

}  // namespace
