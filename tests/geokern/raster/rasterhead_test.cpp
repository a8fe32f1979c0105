// Raster files without a raster object: creation, heads read and rewritten
// (also while a raster holds the file), tile counts, run-length coding, the
// corner georeference, and lines and triangles written into a georeferenced
// height raster made by these functions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "geokern/support/utils.h"
#include "geokern/vector/scratch.h"
#include "platform/sys/file.h"
#include "raster_writer.h"

#include <sys/stat.h>

#include "file_limit.h"

namespace {

using base::VERTEX;
using rtest::Held;

// Gives -1 when the file cannot be opened, which the tests below use to show that a refused call
// left no file behind.
int64_t FileSize(const std::string& path) {
  sys::File f;
  return f.Open(path, sys::File::kRead) ? f.Size() : -1;
}

// A file shorter than the struct gives a head of zeros, so a missing or truncated raster fails the
// field comparisons instead of being read past its end.
THeadRastr HeadOf(const std::string& path) {
  THeadRastr h{};
  std::string bytes = smalltest::Scratch::Read(path);
  if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
  return h;
}

// Copies the cells in the machine's byte order. The coded streams expected below are spelled low
// byte first, so 0x1234 appears as 34 12.
std::string Cells16(const std::vector<int16_t>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 2);
}

// One expected result per case; cases that also check the file or the
// output do so inside.
struct HeadCase {
  const char* name;
  std::function<int64_t(const smalltest::Scratch&)> run;
  int64_t expected;
};

// Each case returns one number to compare with its expected value. Refusals return 0, and checks
// on file contents or buffers are made inside the lambda, while the scratch directory still
// exists.
TEST(RasterHead, FunctionsOnTheirCases) {
  const HeadCase cases[] = {
      {"create: 4 x 3 tiles of 256 x 256 x 2 after the head",
       [](const smalltest::Scratch& d) {
         const std::string p = d / "a.rst";
         // 1000 columns need 4 tiles of 256 and 700 rows need 3. Each tile takes 256 x 256 x 2 =
         // 131072 bytes, so 12 tiles after a head of 264 bytes make 1572864 + 264 = 1573128.
         if (!CreateRaster(p.c_str(), 1000, 700, 256, 256, 2, 0)) return int64_t(-1);
         EXPECT_EQ(HeadOf(p).DataOffset, 264);
         EXPECT_EQ(HeadOf(p).FileSize, 1573128);
         EXPECT_EQ(HeadOf(p).HeadSize, 264);
         return FileSize(p);
       },
       1573128},
      {"create again: refused, the file stays",
       [](const smalltest::Scratch& d) {
         const std::string p = d / "a.rst";
         EXPECT_TRUE(CreateRaster(p.c_str(), 1000, 700, 256, 256, 2, 0));
         const std::string before = smalltest::Scratch::Read(p);
         // The second call asks for other sizes, so if it did rewrite the file the byte comparison
         // that follows would show it.
         const bool again = CreateRaster(p.c_str(), 10, 10, 4, 4, 1, 0);
         EXPECT_EQ(smalltest::Scratch::Read(p), before);
         return int64_t(again);
       },
       0},
      {"read head of 263 bytes: refused, buffer untouched",
       [](const smalltest::Scratch& d) {
         const std::string p = d / "a.rst";
         EXPECT_TRUE(CreateRaster(p.c_str(), 10, 10, 4, 4, 2, 0));
         std::vector<char> buf(300, 'x');
         // 263 is one byte short of the smallest head. The buffer is larger than the length passed
         // and filled with 'x', so a write inside or just past the 263 bytes would show.
         const int32_t r = ReadRasterHead(p.c_str(), buf.data(), 263);
         EXPECT_EQ(std::string(buf.data(), buf.size()), std::string(300, 'x'));
         return int64_t(r);
       },
       0},
      {"read head of 264 bytes of the program's longer head",
       [](const smalltest::Scratch& d) {
         rtest::TRasterLayout s;
         s.dataOffset = 4268;
         const std::string p = d.Put("b.rst", rtest::BuildRaster(s));
         std::vector<char> buf(264);
         // The return value is the length of the whole head, 4268, although the buffer has room
         // for 264 bytes. A caller can ask with a short buffer first and then allocate the full
         // length.
         return int64_t(ReadRasterHead(p.c_str(), buf.data(), 264));
       },
       4268},
      {"write head of 300 bytes over tiles at 264: refused, file unchanged",
       [](const smalltest::Scratch& d) {
         const std::string p = d / "a.rst";
         EXPECT_TRUE(CreateRaster(p.c_str(), 10, 10, 4, 4, 2, 0));
         const std::string before = smalltest::Scratch::Read(p);
         std::vector<char> head(300, 'h');
         // The tiles begin at byte 264, so a head of 300 bytes would overwrite the first 36 bytes
         // of cells.
         const int32_t r = WriteRasterHead(p.c_str(), head.data(), 300);
         EXPECT_EQ(smalltest::Scratch::Read(p), before);
         return int64_t(r);
       },
       0},
      {"write head of 264 bytes: HeadSize and the caller's part only",
       [](const smalltest::Scratch& d) {
         const std::string p = d / "a.rst";
         EXPECT_TRUE(CreateRaster(p.c_str(), 10, 10, 4, 4, 2, 0));
         const std::string before = smalltest::Scratch::Read(p);
         std::string head(264, 'h');
         const int32_t r = WriteRasterHead(p.c_str(), head.data(), 264);
         const std::string after = smalltest::Scratch::Read(p);
         // The layout is checked in pieces: bytes 0 to 15 and 24 to 87 must keep their old values,
         // 88 to 263 come from the caller, and the tiles from 264 on stay. Bytes 16 to 23 are left
         // out of the comparison, and HeadSize is checked through HeadOf instead.
         EXPECT_EQ(after.substr(0, 16), before.substr(0, 16));
         EXPECT_EQ(after.substr(24, 64), before.substr(24, 64));
         EXPECT_EQ(after.substr(88, 176), head.substr(88));
         EXPECT_EQ(after.substr(264), before.substr(264));
         EXPECT_EQ(HeadOf(p).HeadSize, 264);
         return int64_t(r);
       },
       264},
      {"TileCount(256, 256)", [](const smalltest::Scratch&) { return int64_t(TileCount(256, 256)); }, 1},
      {"TileCount(256, 257)", [](const smalltest::Scratch&) { return int64_t(TileCount(256, 257)); }, 2},
      {"TileCount(256, 0)", [](const smalltest::Scratch&) { return int64_t(TileCount(256, 0)); }, 0},
      {"RLE of 10 equal 2-byte cells: one run",
       [](const smalltest::Scratch&) {
         const std::string src = Cells16(std::vector<int16_t>(10, 0x1234));
         std::string dst(src.size(), '\0');
         // A run is a two-byte count, low byte first, followed by one cell. Ten cells of 0x1234
         // become 0A 00 34 12, and the result is the coded length, 4.
         const int32_t n = RleCompress(dst.data(), src.data(), int32_t(src.size()), 2);
         EXPECT_EQ(dst.substr(0, 4), std::string("\x0A\x00\x34\x12", 4));
         return int64_t(n);
       },
       4},
      {"RLE of 10 different cells: does not shrink",
       [](const smalltest::Scratch&) {
         const std::string src = Cells16({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
         std::string dst(src.size(), '\0');
         // Ten runs of one cell would take 10 x 4 = 40 bytes against 20 of source. The result 0
         // tells the caller to keep the cells uncoded, and the destination need be no larger than
         // the source.
         return int64_t(RleCompress(dst.data(), src.data(), int32_t(src.size()), 2));
       },
       0},
      {"RLE of 70000 equal cells: runs of 65535 and 4465, decoded back",
       [](const smalltest::Scratch&) {
         const std::string src = Cells16(std::vector<int16_t>(70000, -7));
         std::string dst(src.size(), '\0');
         const int32_t n = RleCompress(dst.data(), src.data(), int32_t(src.size()), 2);
         // The count has 16 bits, so a run ends at 65535 (FF FF) and the other 70000 - 65535 =
         // 4465 cells (0x1171, stored 71 11) form a second run. The cell -7 is stored as F9 FF.
         EXPECT_EQ(dst.substr(0, 8), std::string("\xFF\xFF\xF9\xFF\x71\x11\xF9\xFF", 8));
         std::string back(src.size(), '\0');
         EXPECT_TRUE(RleDecompress(back.data(), int32_t(back.size()), dst.data(), n, 2));
         EXPECT_EQ(back, src);
         return int64_t(n);
       },
       8},
      {"RLE stream short of dstLen fails",
       [](const smalltest::Scratch&) {
         const std::string src("\x03\x00\x01\x00", 4);  // 3 cells of 6 wanted
         std::string dst(12, '\0');
         // The stream is well formed but fills 6 of the 12 bytes asked for. Decoding succeeds when
         // the destination is filled exactly, so a short stream counts as a failure.
         return int64_t(RleDecompress(dst.data(), 12, src.data(), 4, 2));
       },
       0},
  };
  for (const HeadCase& c : cases) {
    // Each case gets its own directory, because several create a.rst and CreateRaster refuses a
    // path that already exists.
    smalltest::Scratch dir;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(dir), c.expected);
  }
}

// Sizes that would divide by zero, make a file no reader opens, or pass
// 64 bits are refused and leave no file behind.
TEST(RasterHead, UnusableSizesAreRefused) {
  struct Sizes {
    int32_t w, h, tw, th, bpp;
  };
  // In the last entry the 1 x 1 tiles make the tile count about 2^62, which still fits in 64 bits.
  // Multiplying it by the bytes per cell is what passes the range, so the check has to cover the
  // whole product.
  const Sizes refused[] = {{10, 10, 0, 4, 2},  {10, 10, 4, 0, 2},   {10, 10, -4, 4, 2},
                           {0, 10, 4, 4, 2},   {10, -1, 4, 4, 2},   {10, 10, 4, 4, 0},
                           {2147483647, 2147483647, 1, 1, 2147483647}};
  smalltest::Scratch dir;
  const std::string p = dir / "z.rst";
  for (const Sizes& s : refused) {
    EXPECT_FALSE(CreateRaster(p.c_str(), s.w, s.h, s.tw, s.th, s.bpp, 0)) << s.w << " " << s.tw << " " << s.bpp;
    // Checked after each refusal, since a file left by one entry would make the next one fail
    // merely because the path exists.
    EXPECT_EQ(FileSize(p), -1);
  }
  // A tile size of zero or less gives no tiles rather than a division by zero, and the largest
  // 32-bit extent with tiles of 1 must come back without overflow.
  EXPECT_EQ(TileCount(0, 100), 0);
  EXPECT_EQ(TileCount(-3, 100), 0);
  EXPECT_EQ(TileCount(1, 2147483647), 2147483647);
  const BOUND b{0, 0, 10, 10};
  // The cell size is the bound's extent divided by the number of columns or rows, so a count of
  // zero has no georeference to write.
  EXPECT_FALSE(WriteRasterBound((dir / "z.corners").c_str(), 0, 5, &b));
  EXPECT_FALSE(WriteRasterBound((dir / "z.corners").c_str(), 5, 0, &b));
}

// A new raster has its disk blocks from the start: its cells are written
// through mapped views, where a block a full disk could not give would end
// the process. A raster the disk cannot hold (here the file-size limit) is
// refused at its creation and leaves no file.
TEST(RasterHead, ANewRasterHasItsBlocksOrIsNotMade) {
  smalltest::Scratch dir;
  const std::string p = dir / "b.rst";
  ASSERT_TRUE(CreateRaster(p.c_str(), 300, 200, 64, 64, 2, 0));
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // st_blocks counts units of 512 bytes. A file merely extended to its length would be sparse and
  // hold fewer blocks than its size needs.
  EXPECT_GE(int64_t(st.st_blocks) * 512, int64_t(st.st_size));
  const std::string q = dir / "c.rst";
  // 300 x 200 cells in tiles of 64 x 64 x 2 need 5 x 4 tiles of 8192 bytes, 163840 in all, far
  // beyond the limit of 4096 bytes.
  ASSERT_TRUE(testlimit::WithFileLimit(4096, [&] { EXPECT_FALSE(CreateRaster(q.c_str(), 300, 200, 64, 64, 2, 0)); }));
  EXPECT_EQ(FileSize(q), -1);
}

// A damaged head whose tiles start past the end of a short file: the head
// would reach past the file and is refused without lengthening it.
TEST(RasterHead, HeadIsNeverWrittenPastTheFile) {
  smalltest::Scratch dir;
  THeadRastr h{};
  std::memcpy(h.Code, "_raster_", 8);
  // The file is 564 bytes long, yet its head puts the tiles at 100000. A head of 4000 bytes passes
  // a check against DataOffset alone, so the file's real length has to be checked as well.
  h.DataOffset = 100000;
  std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
  bytes.append(300, 'd');
  const std::string p = dir.Put("s.rst", bytes);
  std::vector<char> head(4000, 'n');
  EXPECT_EQ(WriteRasterHead(p.c_str(), head.data(), 4000), 0);
  EXPECT_EQ(smalltest::Scratch::Read(p), bytes);
  EXPECT_EQ(WriteRasterHead(p.c_str(), head.data(), 564), 564);  // inside the file
  EXPECT_EQ(FileSize(p), 564);
}

// The program rewrites its part of the head while its raster is open: the
// open raster keeps working, and the head reads back through the file.
TEST(RasterHead, HeadsWorkWhileARasterHoldsTheFile) {
  smalltest::Scratch dir;
  const std::string p = dir / "h.rst";
  ASSERT_TRUE(CreateRaster(p.c_str(), 40, 30, 16, 16, 2, 4268));
  // The raster stays open through the head calls below, so they must work next to the hold it has
  // on the file.
  Held<IRaster> r(OpenRaster(p.c_str(), 1, 0));
  ASSERT_TRUE(r);
  const int16_t v = 1234;
  ASSERT_TRUE(r->SetPixel(39, 29, &v));
  std::string head(4268, '\0');
  std::memcpy(&head[0], "_raster_", 8);
  // Multiplying by 7 steps through all 256 byte values before repeating, so a caller part copied
  // from a slightly wrong offset does not compare equal.
  for (size_t i = 88; i < head.size(); ++i) head[i] = char(i * 7);
  EXPECT_EQ(WriteRasterHead(p.c_str(), head.data(), 4268), 4268);
  std::vector<char> back(4268);
  // First with room for the shortest head, then with room for all of it: both calls report 4268.
  EXPECT_EQ(ReadRasterHead(p.c_str(), back.data(), 264), 4268);
  EXPECT_EQ(ReadRasterHead(p.c_str(), back.data(), 4268), 4268);
  // The caller's part starts at 88, which leaves 4268 - 88 = 4180 bytes to compare. The bytes
  // before it belong to the library and need not match what was passed in.
  EXPECT_EQ(std::string(back.data() + 88, 4180), head.substr(88));
  int16_t got = 0;
  // The cell was set before the head was rewritten through the path, so reading it back through
  // the open raster shows that the rewrite did not disturb the tiles.
  EXPECT_TRUE(r->GetPixel(39, 29, &got));
  EXPECT_EQ(got, 1234);
  EXPECT_EQ(r->GetImageWidth(), 40);
}

TEST(RasterHead, RunsThatPassTheirBuffersFail) {
  // Exactly the room of the destination: the sanitizer sees any write past it.
  struct Stream {
    const char* name;
    std::string bytes;
    int32_t dstLen;
  };
  // Cells are 2 bytes wide, so a destination of 8 bytes holds 4 cells. The first stream asks for 5
  // at once and the second for 2 + 3; the last gives one cell, then an empty run, where 3 cells
  // are wanted.
  const Stream broken[] = {
      {"run longer than the destination", std::string("\x05\x00\x01\x00", 4), 8},
      {"second run passes the destination", std::string("\x02\x00\x01\x00\x03\x00\x02\x00", 8), 8},
      {"cell cut off by the end", std::string("\x02\x00\x01", 3), 4},
      {"count alone at the end", std::string("\x02\x00\x01\x00\x02\x00", 6), 8},
      {"runs short of the destination", std::string("\x01\x00\x01\x00\x00\x00\x05\x00", 8), 6},
  };
  for (const Stream& s : broken) {
    // The source is also copied into a buffer of its exact size, so a read past a cut-off cell or
    // a lone count is seen too.
    std::vector<uint8_t> src(s.bytes.begin(), s.bytes.end());
    std::vector<uint8_t> dst(size_t(s.dstLen), 0xEE);
    EXPECT_FALSE(RleDecompress(dst.data(), s.dstLen, src.data(), int32_t(src.size()), 2)) << s.name;
  }
  // Cells of other sizes, and the count 0, round-trip.
  for (int32_t cell : {1, 3, 5}) {
    std::string src;
    // The value changes every 40 cells, giving seven runs of 40 and one of 20, so the coded form
    // is shorter than the source at each cell size.
    for (int i = 0; i < 300; ++i) src += std::string(size_t(cell), char(i / 40));
    std::string coded(src.size(), '\0'), back(src.size(), '\0');
    const int32_t n = RleCompress(coded.data(), src.data(), int32_t(src.size()), cell);
    ASSERT_GT(n, 0) << cell;
    // A count of 0 is still followed by a cell, so the empty run takes 2 + cell bytes. The decoder
    // has to step over both and write nothing.
    coded.insert(0, std::string(2 + size_t(cell), '\0'));  // an empty run first
    EXPECT_TRUE(RleDecompress(back.data(), int32_t(back.size()), coded.data(), n + 2 + cell, cell));
    EXPECT_EQ(back, src) << cell;
  }
  // Heights in runs of 1 to 6 cells, ending in a run of one: every cell is
  // its own run's value, whatever is written ahead of a short run.
  std::vector<int16_t> heights;
  // i * 7 % 6 equals i % 6, so the run lengths go 1, 2, 3, 4, 5, 6 and start again. The values
  // differ by 37 from run to run, which makes a cell overwritten by its neighbour visible.
  for (int i = 0; heights.size() < 999; ++i) heights.insert(heights.end(), size_t(1 + i * 7 % 6), int16_t(i * 37 - 500));
  heights.resize(999);
  // 4321 differs from the run before it, so it stands as a run of one in the last cell, where a
  // decoder that writes ahead has no room left.
  heights.push_back(4321);
  const std::string src = Cells16(heights);
  std::string coded(src.size(), '\0');
  const int32_t n = RleCompress(coded.data(), src.data(), int32_t(src.size()), 2);
  ASSERT_GT(n, 0);
  // Sized to the decoded length exactly, so a decoder that writes wide blocks must stop doing so
  // near the end.
  std::vector<uint8_t> exact(src.size());
  EXPECT_TRUE(RleDecompress(exact.data(), int32_t(exact.size()), coded.data(), n, 2));
  EXPECT_EQ(std::string(exact.begin(), exact.end()), src);
  std::string odd(7, 'a'), out(7, '\0');
  EXPECT_EQ(RleCompress(out.data(), odd.data(), 7, 2), 0);  // not whole cells
}

// A DEM of W x H cells over a bound, made and georeferenced by the library
// itself, every cell 9999.
class GeoRaster : public ::testing::Test {
 protected:
  // With tiles of 32 the raster is 4 x 3 tiles, and its last column and row of tiles are only
  // partly used, so block reads and writes cross tile borders.
  static constexpr int32_t W = 120, H = 90;
  const BOUND bound_{5432100.0, 6543200.0, 5432100.0 + W * 25.0, 6543200.0 + H * 25.0};
  // Must stay declared before path_, whose initializer uses it; members are initialized in order
  // of declaration.
  smalltest::Scratch dir_;
  std::string path_ = dir_ / "dem.rst";

  void SetUp() override {
    ASSERT_TRUE(CreateRaster(path_.c_str(), W, H, 32, 32, 2, 0));
    {
      // The inner block ends this holder's life before the georeference is written and before a
      // test opens the same path.
      Held<IRaster> r(OpenRaster(path_.c_str(), 1, 0));
      ASSERT_TRUE(r);
      std::vector<int16_t> all(size_t(W) * H, 9999);
      ASSERT_TRUE(r->SetPixelBlock(0, 0, W, H, all.data()));
    }
    // Open passes just the raster's path, so the georeference is found through this name: the same
    // path with the extension .corners.
    ASSERT_TRUE(WriteRasterBound(support::ReplaceFileExt(path_, ".corners").c_str(), W, H, &bound_));
  }
  // Returns a raw pointer that the caller must hold; the tests put it straight into a Held.
  ITransformedRaster* Open() { return OpenTransformedRaster(path_.c_str(), false, false); }
  static std::vector<int16_t> Cells(IRaster* r) {
    std::vector<int16_t> v(size_t(W) * H);
    EXPECT_TRUE(r->GetPixelBlock(0, 0, W, H, v.data()));
    return v;
  }
  // Whole numbers mean cell centres, and fractions lie between them. The result starts as NAN so
  // that a conversion that writes nothing cannot pass for a point.
  static VERTEX MapOf(ITransformedRaster* r, double col, double row) {
    const VERTEX cr{col, row};
    VERTEX m{NAN, NAN};
    EXPECT_TRUE(r->ColRow2XY(&m, &cr, 1));
    return m;
  }
};

// Row 0 lies at the top of the bound, and the corner cells' centres are half a cell inside it:
// column 0 maps to 5432100 + 12.5 = 5432112.5, not to minx itself.
TEST_F(GeoRaster, CornersMapToCornerPixelCentres) {
  Held<ITransformedRaster> r(Open());
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->IsReady());
  const double dx = 25, dy = 25;
  const struct {
    double col, row, x, y;
  } corners[] = {{0, 0, bound_.minx + dx / 2, bound_.maxy - dy / 2},
                 {W - 1, 0, bound_.maxx - dx / 2, bound_.maxy - dy / 2},
                 {W - 1, H - 1, bound_.maxx - dx / 2, bound_.miny + dy / 2},
                 {0, H - 1, bound_.minx + dx / 2, bound_.miny + dy / 2}};
  for (const auto& c : corners) {
    const VERTEX m = MapOf(r.p, c.col, c.row);
    EXPECT_NEAR(m.x, c.x, 1e-6);
    EXPECT_NEAR(m.y, c.y, 1e-6);
    VERTEX back;
    ASSERT_TRUE(r->XY2ColRow(&back, &m, 1));
    EXPECT_NEAR(back.x, c.col, 1e-9);
    EXPECT_NEAR(back.y, c.row, 1e-9);
  }
  const std::string text = smalltest::Scratch::Read(support::ReplaceFileExt(path_, ".corners"));
  // The text file also stores the centre of the first cell. Two spaces, 18 characters of number
  // and one space make the 21 compared.
  EXPECT_EQ(text.substr(0, 21), "  5432112.5000000000 ");
}

TEST_F(GeoRaster, LineLeavesNoGapAndRises) {
  Held<ITransformedRaster> r(Open());
  ASSERT_TRUE(r);
  const VERTEX from = MapOf(r.p, 3.3, 70.2), to = MapOf(r.p, 110.6, 12.4);
  ASSERT_TRUE(RasterizeLineBounded(r.p, nullptr, &from, &to, 100, 1000, 0));
  const std::vector<int16_t> cells = Cells(r.p);
  int16_t previous = -1;
  // The ends round to columns 3 and 111. The line is wider than it is high, so each column between
  // them must hold at least one cell, and none of its values may be below the highest of the
  // column before.
  for (int32_t col = 3; col <= 111; ++col) {
    int16_t lowest = 9999, highest = -1;
    for (int32_t row = 0; row < H; ++row) {
      const int16_t v = cells[size_t(row) * W + size_t(col)];
      if (v == 9999) continue;
      lowest = std::min(lowest, v), highest = std::max(highest, v);
    }
    ASSERT_NE(lowest, 9999) << "gap at column " << col;
    EXPECT_GE(lowest, previous) << col;
    previous = highest;
  }
  EXPECT_EQ(cells[70 * W + 3], 100);
  EXPECT_EQ(cells[12 * W + 111], 1000);
}

TEST_F(GeoRaster, LineModesOnTheirCases) {
  Held<ITransformedRaster> r(Open());
  ASSERT_TRUE(r);
  const VERTEX p = MapOf(r.p, 7, 8);
  // A point: fromValue, the mean, then toValue in the same cell.
  EXPECT_TRUE(RasterizeLineBounded(r.p, nullptr, &p, &p, 10, 20, 0));
  int16_t v = 0;
  EXPECT_TRUE(r->GetPixel(7, 8, &v));
  EXPECT_EQ(v, 20);
  struct ModeCase {
    int16_t cell;
    int32_t mode;
    double value;
    int16_t expected;
  };
  // Mode 1 keeps the higher value, mode 2 the lower, and mode 3 leaves the cell here. 9999 and
  // 12000 give way to the new value in either mode, while 9998 gives way to 1 but not to -1.
  // Fractions are cut toward zero, and 70000 wraps to 70000 - 65536 = 4464.
  const ModeCase modes[] = {
      {9998, 1, 1, 1},      {9998, 1, -1, 9998},  {9999, 2, 500, 500},  {12000, 1, -5, -5}, {300, 1, 200, 300},
      {300, 1, 400, 400},   {300, 2, 200, 200},   {300, 2, 400, 300},   {-3, 1, -2, -2},    {-3, 3, 50, -3},
      {0, 0, 70000, 4464},  {0, 0, -3.7, -3},     {0, 1, -70000, 0},
  };
  for (const ModeCase& m : modes) {
    ASSERT_TRUE(r->SetPixel(7, 8, &m.cell));
    // Both ends carry the same value, so the repeated samples of the point cannot change the
    // outcome.
    EXPECT_TRUE(RasterizeLineBounded(r.p, nullptr, &p, &p, m.value, m.value, m.mode));
    EXPECT_TRUE(r->GetPixel(7, 8, &v));
    EXPECT_EQ(v, m.expected) << m.cell << " mode " << m.mode << " value " << m.value;
  }
  // Samples outside the bound are skipped.
  const VERTEX a = MapOf(r.p, 0, 50), b = MapOf(r.p, 100, 50);
  // The bound ends at column 50.2. The sample at column 50 is inside; the next, about half a
  // column on, is past the edge, so cell 51 stays untouched.
  const BOUND half{a.x - 1, a.y - 1, MapOf(r.p, 50.2, 50).x, a.y + 1};
  EXPECT_TRUE(RasterizeLineBounded(r.p, &half, &a, &b, 1, 1, 0));
  const std::vector<int16_t> cells = Cells(r.p);
  EXPECT_EQ(cells[50 * W + 50], 1);
  EXPECT_EQ(cells[50 * W + 51], 9999);
}

// The plain sampling of the whole segment, as a reference for the clipped one.
void ReferenceLine(ITransformedRaster* r, VERTEX from, VERTEX to, double v0, double v1) {
  VERTEX ends[2] = {from, to}, pos[2];
  EXPECT_TRUE(r->XY2ColRow(pos, ends, 2));
  // Two samples for each cell along the longer axis, and at least two steps, so that no cell along
  // that axis is skipped and n cannot be zero.
  const double steps = std::max(1.0, std::ceil(std::max(std::fabs(pos[1].x - pos[0].x), std::fabs(pos[1].y - pos[0].y))));
  const int64_t n = int64_t(2 * steps);
  for (int64_t i = 0; i <= n; ++i) {
    const double t = double(i) / double(n);
    const VERTEX p{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
    VERTEX q;
    EXPECT_TRUE(r->XY2ColRow(&q, &p, 1));
    const double c = std::floor(q.x + 0.5), w = std::floor(q.y + 0.5);
    if (c < 0 || w < 0 || c >= r->GetImageWidth() || w >= r->GetImageHeight()) continue;
    // Cut toward zero first and narrowed to 16 bits afterwards, so that values out of range wrap
    // instead of being clamped.
    const int16_t v = int16_t(int64_t(std::trunc(v0 + t * (v1 - v0))));
    EXPECT_TRUE(r->SetPixel(int32_t(c), int32_t(w), &v));
  }
}

TEST_F(GeoRaster, FarEndsAreSampledOnlyInsideTheRaster) {
  Held<ITransformedRaster> r(Open());
  ASSERT_TRUE(r);
  const VERTEX inside = MapOf(r.p, 20.4, 30.7);
  const VERTEX far = MapOf(r.p, 180000.2, -91000.9);  // 360,000 samples in all
  // About 62 columns of the segment cross the raster, where the value moves by only about 2 of its
  // 6000. Values must therefore be worked out along the whole segment; spreading them over the
  // clipped part would give other cells.
  ReferenceLine(r.p, far, inside, -3000, 3000);
  const std::vector<int16_t> expected = Cells(r.p);
  std::vector<int16_t> reset(size_t(W) * H, 9999);
  EXPECT_TRUE(r->SetPixelBlock(0, 0, W, H, reset.data()));
  ASSERT_TRUE(RasterizeLineBounded(r.p, nullptr, &far, &inside, -3000, 3000, 0));
  EXPECT_EQ(Cells(r.p), expected);
  // Ends billions of cells away are done at once; ends that are not finite
  // are refused without a write.
  const VERTEX farther = MapOf(r.p, -4e12, 1e12);
  EXPECT_TRUE(RasterizeLineBounded(r.p, nullptr, &inside, &farther, 5, 5, 0));
  // Clears the far line just drawn, so the last comparison shows whether a refused call wrote
  // anything.
  EXPECT_TRUE(r->SetPixelBlock(0, 0, W, H, reset.data()));
  for (const VERTEX bad : {VERTEX{NAN, inside.y}, VERTEX{inside.x, INFINITY}}) {
    EXPECT_FALSE(RasterizeLineBounded(r.p, nullptr, &inside, &bad, 5, 5, 0));
    EXPECT_FALSE(RasterizeLineBounded(r.p, nullptr, &bad, &inside, 5, 5, 0));
  }
  EXPECT_EQ(Cells(r.p), reset);
}

// The plane through three map points and their values, at a map point.
double Plane(const VERTEX t[3], const double v[3], VERTEX p) {
  const double ax = t[1].x - t[0].x, ay = t[1].y - t[0].y, bx = t[2].x - t[0].x, by = t[2].y - t[0].y;
  const double det = ax * by - bx * ay;
  const double s = ((p.x - t[0].x) * by - bx * (p.y - t[0].y)) / det;
  const double u = (ax * (p.y - t[0].y) - (p.x - t[0].x) * ay) / det;
  return v[0] + s * (v[1] - v[0]) + u * (v[2] - v[0]);
}

// Barycentric inside test of a map point, with a margin in map units.
bool Inside(const VERTEX t[3], VERTEX p, double margin) {
  auto side = [&](VERTEX a, VERTEX b) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
  };
  const double s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
  return (s0 >= margin && s1 >= margin && s2 >= margin) || (s0 <= -margin && s1 <= -margin && s2 <= -margin);
}

TEST_F(GeoRaster, TriangleHoldsThePlaneOfItsVertices) {
  Held<ITransformedRaster> r(Open());
  ASSERT_TRUE(r);
  const VERTEX tri[3] = {MapOf(r.p, 10.3, 5.8), MapOf(r.p, 95.1, 30.2), MapOf(r.p, 40.7, 80.6)};
  const double values[3] = {120, 870.5, -340};
  const VERTEX corner = MapOf(r.p, 0, H - 1);
  EXPECT_TRUE(RasterizeTriangle(r.p, &corner, 25, 25, tri, values, 0));
  const std::vector<int16_t> cells = Cells(r.p);
  int written = 0;
  for (int32_t row = 0; row < H; ++row) {
    for (int32_t col = 0; col < W; ++col) {
      const VERTEX m = MapOf(r.p, col, row);
      const int16_t v = cells[size_t(row) * W + size_t(col)];
      // The vertex values lie between -340 and 870.5, so 9999 can only be an unwritten cell. The
      // two opposite margins let a centre within a millionth of an edge fall either way.
      if (v == 9999) {
        EXPECT_FALSE(Inside(tri, m, 1e-6)) << "missed " << col << "," << row;
        continue;
      }
      ++written;
      EXPECT_TRUE(Inside(tri, m, -1e-6)) << "outside " << col << "," << row;
      // The tolerance of one half expects rounding to the nearest whole value, unlike the lines,
      // which cut toward zero.
      EXPECT_NEAR(v, Plane(tri, values, m), 0.5 + 1e-6) << col << "," << row;
    }
  }
  // The triangle covers about 2800 cells, so this fails if next to nothing was drawn and the
  // checks above had little to test.
  EXPECT_GT(written, 2000);

  // A triangle far larger than the raster visits the raster's cells only.
  const VERTEX huge[3] = {MapOf(r.p, -1e9, -1e9), MapOf(r.p, 3e9, -1e9), MapOf(r.p, -1e9, 3e9)};
  const double five[3] = {5, 5, 5};
  EXPECT_TRUE(RasterizeTriangle(r.p, &corner, 25, 25, huge, five, 0));
  EXPECT_EQ(Cells(r.p), std::vector<int16_t>(size_t(W) * H, 5));
  const VERTEX bad[3] = {tri[0], tri[1], {NAN, 0}};
  EXPECT_FALSE(RasterizeTriangle(r.p, &corner, 25, 25, bad, values, 0));
  EXPECT_FALSE(RasterizeTriangle(r.p, &corner, 25, 25, nullptr, values, 0));
}

TEST_F(GeoRaster, TrianglesSharingAnEdgeFillTheirSquareOnce) {
  Held<ITransformedRaster> r(Open());
  ASSERT_TRUE(r);
  // A square with its corners at cell centres, split along a diagonal; then
  // the same with the corners between centres.
  for (double off : {0.0, 0.37}) {
    const VERTEX a = MapOf(r.p, 10 + off, 10 + off), b = MapOf(r.p, 60 + off, 10 + off);
    const VERTEX c = MapOf(r.p, 60 + off, 50 + off), d = MapOf(r.p, 10 + off, 50 + off);
    // Both triangles turn the same way, so they run along the shared diagonal in opposite
    // directions. With offset 0 it passes exactly through centres such as column 15, row 14, and
    // each of these must go to exactly one triangle.
    const VERTEX first[3] = {a, b, c}, second[3] = {c, d, a};
    const double v1[3] = {1, 1, 1}, v2[3] = {2, 2, 2};
    std::vector<int16_t> reset(size_t(W) * H, 9999);
    EXPECT_TRUE(r->SetPixelBlock(0, 0, W, H, reset.data()));
    ASSERT_TRUE(RasterizeTriangle(r.p, &a, 25, 25, first, v1, 0));
    const std::vector<int16_t> one = Cells(r.p);
    // The second triangle is drawn on a cleared raster, since drawing it over the first would hide
    // a cell claimed by both.
    EXPECT_TRUE(r->SetPixelBlock(0, 0, W, H, reset.data()));
    ASSERT_TRUE(RasterizeTriangle(r.p, &a, 25, 25, second, v2, 0));
    const std::vector<int16_t> two = Cells(r.p);
    for (int32_t row = 0; row < H; ++row) {
      for (int32_t col = 0; col < W; ++col) {
        const size_t k = size_t(row) * W + size_t(col);
        // Centres on the square's own border may fall either way by a
        // rounding of the georeference; the shared diagonal may not.
        const bool inside = col > 10 + off && col < 60 + off && row > 10 + off && row < 50 + off;
        const bool outside = col < 10 + off || col > 60 + off || row < 10 + off || row > 50 + off;
        // Counts how many of the two triangles claimed the cell. The limit of one holds on the
        // border too, where either zero or one is accepted.
        const int hits = (one[k] == 1) + (two[k] == 2);
        EXPECT_LE(hits, 1) << col << "," << row << " offset " << off;
        if (inside) {
          EXPECT_EQ(hits, 1) << col << "," << row << " offset " << off;
        }
        if (outside) {
          EXPECT_EQ(hits, 0) << col << "," << row << " offset " << off;
        }
      }
    }
  }
}

}  // namespace
