// Raster files through OpenRaster: every tile coding and layout reads back
// the pixels the writer put in; the edge cases of pixels, blocks, tiles and
// views; handles sharing one file; refused heads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "geokern/raster/codecs/jpegtile.h"
#include "geokern/raster/rasterfile.h"
#include "geokern/vector/scratch.h"
#include "platform/sys/path.h"
#include "raster_writer.h"

#include "immutable_file.h"

namespace {

using rtest::TRasterLayout;

using HeldRaster = rtest::Held<IRaster>;

std::string LayoutCell(const TRasterLayout& s, int64_t col, int64_t row) {
  std::string v;
  for (int64_t b = 0; b < s.bpp; ++b) v.push_back(char(rtest::CellByte(col, row, b)));
  return v;
}

bool Absent(const TRasterLayout& s, int64_t col, int64_t row) {
  const int64_t k = col / s.frameW + row / s.frameH * rtest::TilesAcross(s);
  for (int64_t a : s.absent)
    if (a == k) return true;
  return false;
}

struct Layout {
  const char* name;
  TRasterLayout layout;
};

std::vector<Layout> Layouts() {
  std::vector<Layout> out;
  TRasterLayout s;
  out.push_back({"stored, contiguous", s});
  s.table = true;
  out.push_back({"stored, tile table", s});
  s.absent = {1, 5};
  out.push_back({"stored, tile table, absent tiles", s});
  s.compression = raster::kCompressionQuickLz;
  out.push_back({"QuickLZ heights, absent tiles", s});
  s.absent = {};
  s.bpp = 3, s.frameW = 40, s.frameH = 24;
  out.push_back({"QuickLZ RGB", s});
  TRasterLayout small;
  small.table = true, small.compression = raster::kCompressionQuickLz, small.frameW = small.frameH = 8;
  out.push_back({"QuickLZ tiles of 128 bytes: uncompressed blocks, 3-byte heads", small});
  TRasterLayout p;
  p.dataOffset = 4268, p.bpp = 1;
  out.push_back({"stored, program head of 4268 bytes", p});
  TRasterLayout odd;
  odd.compression = 7, odd.bpp = 4;
  out.push_back({"unknown coding read as stored", odd});
  return out;
}

TEST(RasterFile, EveryLayoutReadsBackItsPixels) {
  smalltest::Scratch dir;
  for (const Layout& l : Layouts()) {
    const TRasterLayout& s = l.layout;
    const std::string path = dir.Put("r.rst", rtest::BuildRaster(s));
    HeldRaster r(OpenRaster(path.c_str(), 1, 1));
    ASSERT_TRUE(r) << l.name;
    EXPECT_EQ(r->GetImageWidth(), s.width) << l.name;
    EXPECT_EQ(r->GetImageHeight(), s.height) << l.name;
    EXPECT_EQ(r->GetTileWidth(), s.frameW) << l.name;
    EXPECT_EQ(r->GetTileHeight(), s.frameH) << l.name;
    EXPECT_EQ(r->GetCellSize(), s.bpp) << l.name;
    const size_t bpp = size_t(s.bpp);
    std::string whole(size_t(s.width * s.height) * bpp, '\x77');
    ASSERT_TRUE(r->GetPixelBlock(0, 0, int32_t(s.width), int32_t(s.height), whole.data())) << l.name;
    int bad = 0;
    for (int64_t y = 0; y < s.height; ++y) {
      for (int64_t x = 0; x < s.width; ++x) {
        std::string v(bpp, '\0');
        const bool got = r->GetPixel(int32_t(x), int32_t(y), v.data());
        const std::string inBlock = whole.substr(size_t(y * s.width + x) * bpp, bpp);
        if (Absent(s, x, y)) {
          bad += got || inBlock != std::string(bpp, '\x77');
        } else {
          bad += !got || v != LayoutCell(s, x, y) || inBlock != v;
        }
      }
    }
    EXPECT_EQ(bad, 0) << l.name;
  }
}

// A 100 x 70 raster of 2-byte cells in 32 x 32 tiles (4 x 3 tiles), tile 5
// absent, and the program's 4268-byte head.
struct EdgeFixture {
  smalltest::Scratch dir;
  TRasterLayout layout;
  std::string file;
  std::string path;
  EdgeFixture() {
    layout.table = false;
    layout.dataOffset = 4268;
    file = rtest::BuildRaster(layout);
    path = dir.Put("edge.rst", file);
    TRasterLayout holes = layout;
    holes.dataOffset = 264, holes.table = true, holes.absent = {5};
    std::string h = rtest::BuildRaster(holes);
    // Tile 6 at offset 0 with a size, tile 7 with size 0, tile 8 at a negative
    // offset, tile 9 shorter than a tile: none of them can be read.
    RASTERTILE e;
    auto entry = [&](int k) { return &h[size_t(264 + k * 12)]; };
    std::memcpy(&e, entry(6), 12), e.offset = 0, std::memcpy(entry(6), &e, 12);
    std::memcpy(&e, entry(7), 12), e.size = 0, std::memcpy(entry(7), &e, 12);
    std::memcpy(&e, entry(8), 12), e.offset = -12, std::memcpy(entry(8), &e, 12);
    std::memcpy(&e, entry(9), 12), e.size -= 2, std::memcpy(entry(9), &e, 12);
    dir.Put("holes.rst", h);
  }
};

TEST(RasterFile, EdgeCases) {
  EdgeFixture f;
  HeldRaster r(OpenRaster(f.path.c_str(), 1, 0));
  HeldRaster holes(OpenRaster((f.dir / "holes.rst").c_str(), 1, 1));
  ASSERT_TRUE(r);
  ASSERT_TRUE(holes);
  const TRasterLayout& s = f.layout;
  int16_t v = 0;
  // A buffer of 10 x 2 cells marked 0x7777 before each block.
  std::vector<int16_t> buf;
  auto mark = [&] { buf.assign(20, 0x7777); };
  auto cell = [&](int64_t col, int64_t row) {
    int16_t c;
    std::memcpy(&c, LayoutCell(s, col, row).data(), 2);
    return c;
  };
  struct Row {
    const char* name;
    std::function<bool()> holds;
  };
  const std::vector<Row> rows = {
      {"pixel at column ImageWidth - 1 of a padded edge tile",
       [&] { return r->GetPixel(99, 69, &v) && v == cell(99, 69); }},
      {"pixel at column ImageWidth fails", [&] { return !r->GetPixel(100, 0, &v) && !r->GetPixel(0, 70, &v); }},
      {"negative pixel and null value fail", [&] { return !r->GetPixel(-1, 0, &v) && !r->GetPixel(0, 0, nullptr); }},
      {"block at left -5 fills buffer columns 5 onwards only",
       [&] {
         mark();
         if (!r->GetPixelBlock(-5, 3, 10, 2, buf.data())) return false;
         for (int j = 0; j < 2; ++j)
           for (int i = 0; i < 10; ++i)
             if (buf[size_t(j * 10 + i)] != (i < 5 ? 0x7777 : cell(i - 5, 3 + j))) return false;
         return true;
       }},
      {"block ending at column 0 copies nothing and returns true",
       [&] {
         mark();
         return r->GetPixelBlock(-5, 0, 5, 2, buf.data()) && buf == std::vector<int16_t>(20, 0x7777);
       }},
      {"block ending left of column 0 fails", [&] { return !r->GetPixelBlock(-6, 0, 5, 2, buf.data()); }},
      {"block starting at ImageWidth fails, null buffer fails",
       [&] { return !r->GetPixelBlock(100, 0, 5, 2, buf.data()) && !r->GetPixelBlock(0, 0, 5, 2, nullptr); }},
      {"block over the image edge fills only the image part",
       [&] {
         mark();
         if (!r->GetPixelBlock(95, 68, 10, 2, buf.data())) return false;
         return buf[0] == cell(95, 68) && buf[4] == cell(99, 68) && buf[5] == 0x7777 && buf[14] == cell(99, 69) &&
                buf[15] == 0x7777;
       }},
      {"absent tile leaves the buffer and another tile still counts",
       [&] {
         // Columns 30-39 of rows 40-41: tile 4 (present) then tile 5 (absent).
         mark();
         if (!holes->GetPixelBlock(30, 40, 10, 2, buf.data())) return false;
         return buf[0] == cell(30, 40) && buf[1] == cell(31, 40) && buf[2] == 0x7777 && buf[19] == 0x7777;
       }},
      {"only absent tiles: nothing visited, false",
       [&] { return !holes->GetPixelBlock(40, 40, 5, 2, buf.data()) && !holes->GetPixel(40, 40, &v); }},
      {"absent tile and tiles outside the grid give null",
       [&] { return !holes->GetTile(1, 1) && !holes->GetTile(4, 0) && !holes->GetTile(0, 3) && !holes->GetTile(-1, 0); }},
      {"table entries of offset 0, size 0, a negative offset, a short size: no tile",
       [&] {
         return !holes->GetTile(2, 1) && !holes->GetTile(3, 1) && !holes->GetTile(0, 2) && !holes->GetTile(1, 2) &&
                holes->GetTile(2, 2) && holes->GetTile(0, 0);
       }},
      {"program head: first tile at byte 4268",
       [&] { return std::memcmp(r->GetTile(0, 0), f.file.data() + 4268, 32 * 32 * 2) == 0; }},
      {"block written into the padding of an edge tile",
       [&] {
         const std::vector<int16_t> in(4, 0x1234);
         std::vector<int16_t> out(4, 0);
         if (!r->SetPixelBlock(99, 69, 2, 2, in.data())) return false;
         auto* tile = static_cast<const int16_t*>(r->GetTile(3, 2));
         // (99, 69) and the padding cells (100, 69), (99, 70), (100, 70).
         const int16_t* t = tile + (69 - 64) * 32 + (99 - 96);
         return t[0] == 0x1234 && t[1] == 0x1234 && t[32] == 0x1234 && t[33] == 0x1234 &&
                r->GetPixelBlock(99, 69, 2, 2, out.data()) && out[0] == 0x1234 && out[1] == 0;
       }},
      {"fork: count 0 at hand-out, same pixels",
       [&] {
         IRaster* k = r->Fork(true);
         if (!k) return false;
         const bool ok = k->AddRef() == 1 && k->GetPixel(10, 10, &v) && v == cell(10, 10) && !k->SetPixel(0, 0, &v);
         return k->Release() == 0 && ok;
       }},
  };
  for (const Row& row : rows) EXPECT_TRUE(row.holds()) << row.name;
}

TEST(RasterFile, ViewSizes) {
  smalltest::Scratch dir;
  TRasterLayout big;
  big.width = 600, big.height = 300, big.frameW = big.frameH = 256, big.bpp = 3;  // tiles of 196,608 bytes
  const std::string path = dir.Put("big.rst", rtest::BuildRaster(big));
  struct Case {
    int32_t mb;
    int64_t before, after;  // view size after opening, after reading a tile
  } cases[] = {{1000, 300 * 1048576ll, 300 * 1048576ll}, {0, 2 * 65536, 5 * 65536}, {1, 16 * 65536, 16 * 65536}};
  for (const Case& c : cases) {
    raster::TRaster* t = static_cast<raster::TRaster*>(OpenRaster(path.c_str(), c.mb, 1));
    ASSERT_TRUE(t);
    HeldRaster h(t);
    EXPECT_EQ(t->ViewSize(), c.before) << c.mb;
    // A tile in the middle of the file, then every pixel of the image.
    ASSERT_TRUE(t->GetTile(1, 1)) << c.mb;
    EXPECT_EQ(t->ViewSize(), c.after) << c.mb;
    int bad = 0;
    std::string v(3, '\0');
    for (int y = 0; y < 300; y += 7)
      for (int x = 0; x < 600; x += 5) bad += !t->GetPixel(x, y, v.data()) || v != LayoutCell(big, x, y);
    EXPECT_EQ(bad, 0) << c.mb;
  }
}

TEST(RasterFile, HandlesAndProcessesShareWrites) {
  EdgeFixture f;
  HeldRaster a(OpenRaster(f.path.c_str(), 1, 0));
  HeldRaster b(OpenRaster(f.path.c_str(), 1, 1));
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  int16_t v = 0;
  ASSERT_TRUE(b->GetPixel(50, 40, &v));  // b's view is mapped before the write
  const int16_t one = 4321;
  ASSERT_TRUE(a->SetPixel(50, 40, &one));
  EXPECT_TRUE(b->GetPixel(50, 40, &v));
  EXPECT_EQ(v, one);
  // Another process writes through its own handle; both see it at once.
  const int16_t two = -77;
  const pid_t pid = fork();
  if (pid == 0) {
    IRaster* c = OpenRaster(f.path.c_str(), 1, 0);
    const bool ok = c && c->SetPixel(51, 40, &two);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(a->GetPixel(51, 40, &v));
  EXPECT_EQ(v, two);
  EXPECT_TRUE(b->GetPixel(51, 40, &v));
  EXPECT_EQ(v, two);
  // And the file holds it.
  const std::string bytes = smalltest::Scratch::Read(f.path);
  const int64_t at = 4268 + (1 * 4 + 1) * 32 * 32 * 2 + ((40 - 32) * 32 + (51 - 32)) * 2;
  EXPECT_EQ(std::memcmp(bytes.data() + at, &two, 2), 0);
}

TEST(RasterFile, ReadOnlyHandleOpensAReadOnlyFile) {
  EdgeFixture f;
  ASSERT_EQ(chmod(f.path.c_str(), 0444), 0);
  HeldRaster r(OpenRaster(f.path.c_str(), 1, 1));
  ASSERT_TRUE(r);
  int16_t v = 5;
  EXPECT_TRUE(r->GetPixel(3, 3, &v));
  EXPECT_FALSE(r->SetPixel(3, 3, &v));
  EXPECT_FALSE(r->SetPixelBlock(3, 3, 1, 1, &v));
  // Only a process that may not write the file sees a writable open refused.
  if (geteuid() != 0) {
    EXPECT_EQ(OpenRaster(f.path.c_str(), 1, 0), nullptr);
  }
}

TEST(RasterFile, CompressedTilesRefuseWrites) {
  smalltest::Scratch dir;
  TRasterLayout q;
  q.table = true, q.compression = raster::kCompressionQuickLz;
  TRasterLayout j;
  j.table = true, j.compression = raster::kCompressionJpeg, j.bpp = 3, j.frameW = j.frameH = 16;
  for (const TRasterLayout& s : {q, j}) {
    const std::string path = dir.Put("c.rst", rtest::BuildRaster(s));
    const std::string before = smalltest::Scratch::Read(path);
    HeldRaster r(OpenRaster(path.c_str(), 1, 0));
    ASSERT_TRUE(r);
    std::string v(size_t(s.bpp), '\x11');
    std::string cell(size_t(s.bpp), '\0');
    ASSERT_TRUE(r->GetPixel(2, 2, cell.data()));
    EXPECT_FALSE(r->SetPixel(2, 2, v.data()));
    EXPECT_FALSE(r->SetPixelBlock(0, 0, 1, 1, v.data()));
    std::string again(size_t(s.bpp), '\0');
    ASSERT_TRUE(r->GetPixel(2, 2, again.data()));
    EXPECT_EQ(again, cell);
    EXPECT_EQ(smalltest::Scratch::Read(path), before);
  }
}

TEST(RasterFile, JpegTilesDecodeAsTurboJpegDoes) {
  smalltest::Scratch dir;
  TRasterLayout s;
  s.table = true, s.compression = raster::kCompressionJpeg, s.bpp = 3, s.width = 90, s.height = 40;
  s.frameW = 48, s.frameH = 24, s.jpegQuality = 75;
  std::vector<std::string> coded;
  const std::string path = dir.Put("j.rst", rtest::BuildRaster(s, &coded));
  HeldRaster r(OpenRaster(path.c_str(), 1, 1));
  ASSERT_TRUE(r);
  tjhandle h = tjInitDecompress();
  for (int k = 0; k < 4; ++k) {
    std::string direct(48 * 24 * 3, '\0');
    ASSERT_EQ(tjDecompress2(h, reinterpret_cast<const unsigned char*>(coded[size_t(k)].data()), coded[size_t(k)].size(),
                            reinterpret_cast<unsigned char*>(direct.data()), 0, 0, 0, TJPF_RGB, raster::JpegTileFlags()),
              0);
    const void* tile = r->GetTile(k % 2, k / 2);
    ASSERT_TRUE(tile);
    EXPECT_EQ(std::memcmp(tile, direct.data(), direct.size()), 0) << "tile " << k;
  }
  tjDestroy(h);

  // A tile image of another size than the tile, and a JPEG raster whose
  // cells are not 3 bytes, would overrun the tile buffer: both fail.
  std::string file = rtest::BuildRaster(s);
  THeadRastr head;
  std::memcpy(&head, file.data(), sizeof head);
  head.FrameWidth = 40;  // the images stay 48 x 24
  std::memcpy(file.data(), &head, sizeof head);
  HeldRaster narrow(OpenRaster(dir.Put("w.rst", file).c_str(), 1, 1));
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->GetTile(0, 0), nullptr);
  head.FrameWidth = 48, head.BytePerPixel = 2;
  std::memcpy(file.data(), &head, sizeof head);
  HeldRaster cells2(OpenRaster(dir.Put("b.rst", file).c_str(), 1, 1));
  ASSERT_TRUE(cells2);
  EXPECT_EQ(cells2->GetTile(0, 0), nullptr);
  int16_t v;
  EXPECT_FALSE(cells2->GetPixel(0, 0, &v));
}

// Heads the library refuses, each a change to a valid file.
TEST(RasterFile, BadFilesAreRefused) {
  smalltest::Scratch dir;
  TRasterLayout s;
  s.table = true;
  const std::string valid = rtest::BuildRaster(s);
  ASSERT_TRUE(HeldRaster(OpenRaster(dir.Put("ok.rst", valid).c_str(), 1, 1)));
  struct Bad {
    const char* name;
    std::function<void(std::string&, THeadRastr&)> damage;
  };
  auto set = [](int64_t THeadRastr::*field, int64_t value) {
    return [field, value](std::string&, THeadRastr& h) { h.*field = value; };
  };
  const int64_t n = int64_t(valid.size());
  const std::vector<Bad> bad = {
      {"short file", [](std::string& f, THeadRastr&) { f.resize(200); }},
      {"wrong magic", [](std::string&, THeadRastr& h) { h.Code[0] = 'R'; }},
      {"FileSize below 264", set(&THeadRastr::FileSize, 263)},
      {"FileSize beyond the file", set(&THeadRastr::FileSize, n + 1)},
      {"HeadSize below 264", set(&THeadRastr::HeadSize, 0)},
      {"image width 0", set(&THeadRastr::ImageWidth, 0)},
      {"image height negative", set(&THeadRastr::ImageHeight, -70)},
      {"image width beyond 32 bits", set(&THeadRastr::ImageWidth, 1ll << 32)},
      {"tile width 0", set(&THeadRastr::FrameWidth, 0)},
      {"tile height negative", set(&THeadRastr::FrameHeight, -1)},
      {"cell size 0", set(&THeadRastr::BytePerPixel, 0)},
      {"tile byte size past 2^31", set(&THeadRastr::FrameWidth, 1ll << 30)},
      {"tile byte size overflowing 64 bits",
       [](std::string&, THeadRastr& h) { h.FrameWidth = h.FrameHeight = h.BytePerPixel = 0x7FFFFFFF; }},
      {"no table and no data offset",
       [](std::string&, THeadRastr& h) { h.TableOffset = 0, h.DataOffset = 0; }},
      {"tile table past the end", set(&THeadRastr::TableOffset, n - 20)},
      {"tile table at a negative offset", set(&THeadRastr::TableOffset, -12)},
      {"tile table larger than the file",
       [](std::string&, THeadRastr& h) { h.ImageWidth = 2000000, h.FrameWidth = 1; }},
  };
  for (const Bad& b : bad) {
    std::string file = valid;
    THeadRastr h;
    std::memcpy(&h, file.data(), sizeof h);
    b.damage(file, h);
    if (file.size() >= sizeof h) std::memcpy(file.data(), &h, sizeof h);
    EXPECT_EQ(OpenRaster(dir.Put("bad.rst", file).c_str(), 1, 1), nullptr) << b.name;
  }
  EXPECT_EQ(OpenRaster((dir / "missing.rst").c_str(), 1, 1), nullptr);
  EXPECT_EQ(OpenRaster(nullptr, 1, 1), nullptr);
}

}  // namespace

namespace {

IRaster* OpenReadThrough(const std::string& path) {
  try {
    return new raster::TRaster(path, raster::TRaster::ReadThrough{});
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

// A handle that reads its tiles through hands out the same tiles and blocks
// as a mapped one, on every layout and on the damaged tile entries.
TEST(RasterFile, ReadThroughReadsWhatAMappedHandleReads) {
  smalltest::Scratch dir;
  std::vector<Layout> layouts = Layouts();
  TRasterLayout j;
  j.table = true, j.compression = raster::kCompressionJpeg, j.bpp = 3, j.frameW = j.frameH = 16;
  layouts.push_back({"JPEG", j});
  EdgeFixture f;
  layouts.push_back({"damaged tile entries", f.layout});
  for (const Layout& l : layouts) {
    const TRasterLayout& s = l.layout;
    const std::string path =
        l.name == std::string("damaged tile entries") ? f.dir / "holes.rst" : dir.Put("t.rst", rtest::BuildRaster(s));
    HeldRaster mapped(OpenRaster(path.c_str(), 1, 1));
    HeldRaster through(OpenReadThrough(path));
    ASSERT_TRUE(mapped && through) << l.name;
    const size_t tileBytes = size_t(s.frameW * s.frameH * s.bpp);
    int bad = 0;
    for (int32_t tr = -1; tr <= rtest::TilesDown(s); ++tr) {
      for (int32_t tc = -1; tc <= rtest::TilesAcross(s); ++tc) {
        const auto* a = static_cast<const char*>(mapped->GetTile(tc, tr));
        const std::string want = a ? std::string(a, tileBytes) : std::string();
        const auto* b = static_cast<const char*>(through->GetTile(tc, tr));
        bad += (b == nullptr) != (a == nullptr) || (b && std::string(b, tileBytes) != want);
      }
    }
    EXPECT_EQ(bad, 0) << l.name;
    // Blocks over the whole image and beyond, over parts of a few tiles, and
    // of no rows or columns.
    const int32_t W = int32_t(s.width), H = int32_t(s.height);
    const int32_t blocks[][4] = {{-3, -3, W + 6, H + 6}, {5, 7, W - 9, 3}, {10, 5, W - 20, -2}, {33, 0, 0, H}};
    for (const auto& k : blocks) {
      const size_t blockBytes = size_t((s.width + 6) * (s.height + 6) * s.bpp);
      std::string x(blockBytes, '\x77'), y(blockBytes, '\x77');
      EXPECT_EQ(mapped->GetPixelBlock(k[0], k[1], k[2], k[3], x.data()),
                through->GetPixelBlock(k[0], k[1], k[2], k[3], y.data()))
          << l.name << " " << k[0] << " " << k[1];
      EXPECT_TRUE(x == y) << l.name << " " << k[0] << " " << k[1];
    }
    std::string v(size_t(s.bpp), '\0');
    EXPECT_FALSE(through->SetPixel(0, 0, v.data())) << l.name;
  }
}

// It sees a write through another handle at once; damaged heads are refused
// as by OpenRaster, and a file cut short under it gives no tile, not a fault.
TEST(RasterFile, ReadThroughOnWritesAndShortFiles) {
  EdgeFixture f;
  HeldRaster writer(OpenRaster(f.path.c_str(), 1, 0));
  HeldRaster reader(OpenReadThrough(f.path));
  ASSERT_TRUE(writer && reader);
  int16_t v = 0;
  ASSERT_TRUE(reader->GetPixel(50, 40, &v));
  const int16_t one = 1234;
  ASSERT_TRUE(writer->SetPixel(50, 40, &one));
  EXPECT_TRUE(reader->GetPixel(50, 40, &v));
  EXPECT_EQ(v, one);

  smalltest::Scratch dir;
  TRasterLayout s;
  s.table = true;
  const std::string valid = rtest::BuildRaster(s);
  THeadRastr h;
  std::memcpy(&h, valid.data(), sizeof h);
  struct Bad {
    const char* name;
    std::string file;
  };
  std::vector<Bad> bad = {{"short head", valid.substr(0, 200)},
                          {"head claims more than the file holds", valid.substr(0, valid.size() - 1)},
                          {"tile table cut", valid.substr(0, 270)}};
  THeadRastr table = h;
  table.TableOffset = int64_t(valid.size()) - 20;
  bad.push_back({"tile table past the end", valid});
  std::memcpy(bad.back().file.data(), &table, sizeof table);
  for (Bad& b : bad) {
    if (b.name != std::string("head claims more than the file holds") && b.file.size() >= sizeof h &&
        b.name != std::string("tile table past the end")) {
      THeadRastr cut = h;
      cut.FileSize = int64_t(b.file.size());
      std::memcpy(b.file.data(), &cut, sizeof cut);
    }
    const std::string path = dir.Put("bad.rst", b.file);
    EXPECT_EQ(OpenReadThrough(path), nullptr) << b.name;
    EXPECT_EQ(OpenRaster(path.c_str(), 1, 1), nullptr) << b.name;
  }

  // The file shrinks under an open handle: the tiles now past its end are
  // not read, the others still are.
  const std::string path = dir.Put("shrinks.rst", valid);
  HeldRaster r(OpenReadThrough(path));
  ASSERT_TRUE(r);
  ASSERT_EQ(truncate(path.c_str(), off_t(valid.size() - 100)), 0);
  EXPECT_EQ(r->GetTile(int32_t(rtest::TilesAcross(s) - 1), int32_t(rtest::TilesDown(s) - 1)), nullptr);
  EXPECT_NE(r->GetTile(0, 0), nullptr);
  EXPECT_FALSE(r->GetPixel(int32_t(s.width - 1), int32_t(s.height - 1), &v));
  std::vector<int16_t> block(size_t(s.width * s.height), 9999);
  EXPECT_TRUE(r->GetPixelBlock(0, 0, int32_t(s.width), int32_t(s.height), block.data()));
  std::string first(2, '\0');
  std::memcpy(first.data(), &block[0], 2);
  EXPECT_EQ(first, LayoutCell(s, 0, 0));
}

// A file cut short by another program under a handle that maps it: what
// lies past the new end fails to read (no SIGBUS, no zeros taken for cells)
// and takes no write (nothing lengthens the file again); what lies before it
// still reads and takes writes; FileCut tells it.
TEST(RasterFile, AFileCutShortUnderAMappedHandleFailsPastItsEnd) {
  smalltest::Scratch dir;
  TRasterLayout s;  // 4 x 3 tiles of 2,048 bytes after the 264-byte head
  const std::string path = dir.Put("cut.rst", rtest::BuildRaster(s));
  HeldRaster r(OpenRaster(path.c_str(), 1, 0));
  ASSERT_TRUE(r);
  auto* raw = static_cast<raster::TRaster*>(r.p);
  int16_t v = 0;
  ASSERT_TRUE(r->GetPixel(99, 69, &v));  // the view holds the whole file now
  EXPECT_FALSE(raw->FileCut());
  const int64_t cut = 12288;  // tiles 0 to 4 lie before it, tile 5 across it
  ASSERT_EQ(truncate(path.c_str(), off_t(cut)), 0);
  EXPECT_TRUE(raw->FileCut());
  EXPECT_FALSE(r->GetPixel(99, 69, &v));  // met in the view
  EXPECT_FALSE(r->GetPixel(99, 69, &v));  // past the end of the view mapped anew
  EXPECT_EQ(r->GetTile(3, 2), nullptr);
  EXPECT_EQ(r->GetTile(1, 1), nullptr);  // tile 5
  ASSERT_TRUE(r->GetPixel(40, 5, &v));   // tile 1
  std::string got(2, '\0');
  std::memcpy(got.data(), &v, 2);
  EXPECT_EQ(got, LayoutCell(s, 40, 5));
  const int16_t w = 4321;
  EXPECT_FALSE(r->SetPixel(99, 69, &w));
  EXPECT_TRUE(r->SetPixel(40, 5, &w));
  std::vector<int16_t> all(size_t(s.width * s.height), 7);
  EXPECT_FALSE(r->SetPixelBlock(0, 0, int32_t(s.width), int32_t(s.height), all.data()));
  EXPECT_EQ(sys::FileSize(path), cut);
  ASSERT_TRUE(r->GetPixel(40, 5, &v));
  EXPECT_EQ(v, 7);
  std::vector<int16_t> back(all.size(), -1);
  EXPECT_TRUE(r->GetPixelBlock(0, 0, int32_t(s.width), int32_t(s.height), back.data()));
  EXPECT_EQ(back[0], 7);
  EXPECT_EQ(back[back.size() - 1], -1);  // tile 11: not read
  EXPECT_EQ(back[size_t(60 * s.width + 32)], -1);  // tile 5 past the end: not read either
  EXPECT_EQ(back[size_t(31 * s.width + 99)], 7);   // tile 3
  EXPECT_EQ(sys::FileSize(path), cut);
}

// A handle whose view cannot hold a tile reads and writes blocks of stored
// tiles straight in the file; what it reads, what it writes (padding of edge
// tiles included) and what it answers equal a handle that sees the whole
// file through its view, and either sees the other's writes at once.
TEST(RasterFile, BlocksOutsideTheViewGoStraightToTheFile) {
  smalltest::Scratch dir;
  TRasterLayout s;
  s.width = 600, s.height = 300, s.frameW = s.frameH = 256;  // tiles of 131,072 bytes; 3 x 2 of them
  TRasterLayout absent = s;
  absent.table = true, absent.absent = {4};
  const int32_t W = int32_t(s.width), H = int32_t(s.height);
  // Blocks over several tiles, one tile exactly (its right neighbour gets no
  // column), whole rows of a tile, parts of rows, past every edge, of no
  // columns, inside the absent tile.
  const int32_t blocks[][4] = {{-3, -3, W + 6, H + 6}, {0, 0, 256, 256},   {256, 10, 256, 50}, {250, 250, 20, 20},
                               {590, 290, 30, 30},     {10, 5, W - 20, 3}, {300, 0, 0, H},     {300, 0, 0, 200},
                               {300, 260, 0, 10},      {300, 260, 10, 10}};
  for (const TRasterLayout& l : {s, absent}) {
    const std::string bytes = rtest::BuildRaster(l);
    const std::string nearPath = dir.Put("near.rst", bytes), wholePath = dir.Put("whole.rst", bytes);
    HeldRaster near(OpenRaster(nearPath.c_str(), 0, 0)), whole(OpenRaster(wholePath.c_str(), 300, 0));
    HeldRaster nearRead(OpenRaster(nearPath.c_str(), 0, 1));
    ASSERT_TRUE(near && whole && nearRead);
    const int64_t view = static_cast<raster::TRaster*>(near.p)->ViewSize();
    ASSERT_LT(view, int64_t(bytes.size()));
    int k = 0;
    for (const auto& b : blocks) {
      const size_t n = size_t(W + 6) * size_t(H + 6);
      std::vector<int16_t> x(n, 0x7777), y(n, 0x7777);
      EXPECT_EQ(near->GetPixelBlock(b[0], b[1], b[2], b[3], x.data()),
                whole->GetPixelBlock(b[0], b[1], b[2], b[3], y.data()))
          << k;
      EXPECT_TRUE(x == y) << k;
      std::vector<int16_t> in(n);
      for (size_t i = 0; i < n; ++i) in[i] = int16_t(i * 31 + size_t(k) * 1000);
      EXPECT_EQ(near->SetPixelBlock(b[0], b[1], b[2], b[3], in.data()),
                whole->SetPixelBlock(b[0], b[1], b[2], b[3], in.data()))
          << k;
      ++k;
    }
    EXPECT_TRUE(smalltest::Scratch::Read(nearPath) == smalltest::Scratch::Read(wholePath)) << l.table;
    EXPECT_EQ(static_cast<raster::TRaster*>(near.p)->ViewSize(), view);  // no tile was mapped for the blocks
    // A pixel written through the view, blocks read straight from the file
    // around it, and the other way round, by two handles of one file.
    int16_t v = 0;
    const int16_t one = 1111, two = 2222;
    ASSERT_TRUE(near->SetPixel(20, 20, &one));
    std::vector<int16_t> block(size_t(W) * 2);
    ASSERT_TRUE(nearRead->GetPixelBlock(0, 20, W, 2, block.data()));
    EXPECT_EQ(block[20], one);
    const std::vector<int16_t> row(300, two);
    ASSERT_TRUE(nearRead->GetPixel(599, 299, &v));  // its view now over the last tile
    ASSERT_TRUE(near->SetPixelBlock(0, 21, 300, 1, row.data()));
    EXPECT_TRUE(nearRead->GetPixel(20, 21, &v) && v == two);
    EXPECT_TRUE(nearRead->GetPixel(299, 21, &v) && v == two);
  }
}

// A block reports false when the file refuses the write of any of its tiles
// (a full disk, here the file-size limit): whether the view holds the tile
// or not, and when the block ends on a tile border, where the walk once
// stepped into the next tile with no cells and counted that as written.
TEST(RasterFile, BlockWritesTheFileRefusesFail) {
  smalltest::Scratch dir;
  TRasterLayout s;
  // Two tiles of 131,072 bytes: a handle's view over the first holds 262,144
  // bytes from the file's start, the second ends past it.
  s.width = 512, s.height = 256, s.frameW = s.frameH = 256;
  const int64_t tile0 = s.dataOffset, tile1 = tile0 + 256 * 256 * 2;
  const int64_t none = -1;
  struct Case {
    int64_t limit;  // where the file stops taking bytes; none: no limit
    int32_t left, top, width, height;
    bool written;
  } cases[] = {
      {tile0, 0, 0, 256, 256, false}, {tile0, 256, 0, 256, 256, false}, {tile0, 0, 0, 512, 256, false},
      {tile0, 10, 10, 20, 5, false},  {tile0, 0, 0, 256, 200, false},   {tile1, 0, 0, 256, 256, true},
      {tile1, 0, 0, 512, 256, false}, {tile1, 200, 0, 56, 256, true},   {tile1, 200, 0, 57, 1, false},
      {none, 0, 0, 512, 256, true},   {none, 0, 0, 256, 256, true},     {none, 250, 250, 16, 6, true},
  };
  for (bool viewed : {false, true}) {
    for (const Case& c : cases) {
      const std::string path = dir.Put("w.rst", rtest::BuildRaster(s));
      HeldRaster r(OpenRaster(path.c_str(), 0, 0));
      ASSERT_TRUE(r);
      int16_t v = 0;
      if (viewed) {
        ASSERT_TRUE(r->GetPixel(0, 0, &v));
        ASSERT_EQ(static_cast<raster::TRaster*>(r.p)->ViewSize(), 4 * 65536);
      }
      std::vector<int16_t> in(size_t(c.width) * size_t(c.height));
      for (size_t i = 0; i < in.size(); ++i) in[i] = int16_t(-1 - int64_t(i));
      bool wrote;
      {
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        if (c.limit != none) small.rlim_cur = rlim_t(c.limit);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        // Nothing is printed while the limit stands.
        wrote = r->SetPixelBlock(c.left, c.top, c.width, c.height, in.data());
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
      }
      const std::string what = std::to_string(c.limit) + " " + std::to_string(c.left) + "," + std::to_string(c.top) +
                               " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                               (viewed ? " viewed" : "");
      EXPECT_EQ(wrote, c.written) << what;
      // The tiles the file took hold the block's cells, the others theirs.
      std::vector<int16_t> out(in.size());
      ASSERT_TRUE(r->GetPixelBlock(c.left, c.top, c.width, c.height, out.data())) << what;
      int bad = 0;
      for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
          const int64_t col = c.left + x, row = c.top + y;
          const bool taken = c.limit == none || (col < 256 && c.limit >= tile1);
          int16_t want;
          std::memcpy(&want, LayoutCell(s, col, row).data(), 2);
          if (taken) want = in[size_t(y) * size_t(c.width) + size_t(x)];
          bad += out[size_t(y) * size_t(c.width) + size_t(x)] != want;
        }
      EXPECT_EQ(bad, 0) << what;
    }
  }
}

namespace {

// A pixel written through the view into a page the file system refuses
// (the raster made immutable after it was opened): the write fails instead
// of ending the process, the file keeps its cell, and once the file takes
// writes again so does the handle.
TEST(RasterFile, APixelTheFileSystemRefusesFails) {
  smalltest::Scratch dir;
  TRasterLayout s;
  const std::string path = dir.Put("fixed.rst", rtest::BuildRaster(s));
  HeldRaster r(OpenRaster(path.c_str(), 1, 0));
  ASSERT_TRUE(r);
  int16_t v = 0;
  ASSERT_TRUE(r->GetPixel(99, 69, &v));  // the view holds the whole file, only read so far
  const int16_t w = 4321;
  {
    testfolder::TImmutableFiles fixed({sys::ToSystemPath(path)});
    if (!fixed.Made())
      GTEST_SKIP() << "the file system of " << path << " or the process's rights (CAP_LINUX_IMMUTABLE) refuse the immutable flag";
    EXPECT_FALSE(r->SetPixel(40, 5, &w));
  }
  ASSERT_TRUE(r->GetPixel(40, 5, &v));
  std::string got(2, '\0');
  std::memcpy(got.data(), &v, 2);
  EXPECT_EQ(got, LayoutCell(s, 40, 5));
  EXPECT_EQ(smalltest::Scratch::Read(path), rtest::BuildRaster(s));
  EXPECT_TRUE(r->SetPixel(40, 5, &w));
  ASSERT_TRUE(r->GetPixel(40, 5, &v));
  EXPECT_EQ(v, w);
}

}  // namespace
