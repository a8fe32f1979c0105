// A tile list as one raster of heights: the mosaic, holes, the made-up
// head, the georeference, writing back into the tiles, and the functions
// over single tiles; lists and tiles that do not fit refused or left as
// holes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "../vector/scratch.h"
#include "geokern/raster/terrain/taraster.h"
#include "as_reader.h"
#include "library_exports.h"
#include "raster_writer.h"
#include "taws_writer.h"

namespace {

using smalltest::Scratch;
using tawstest::HeightAt;
using tawstest::Int32At;
using tawstest::Mark;
using HeldRaster = rtest::Held<IRaster>;

constexpr int32_t kN = 1201;

std::string PutTile(const Scratch& dir, int32_t west, int32_t north, int32_t n = kN) {
  return dir.Put(raster::TawsTileName(west, north) + ".taws",
                 tawstest::TileBytes(n, west, north, [=](int32_t c, int32_t r) { return Mark(west, north, c, r); }));
}

std::string Entry(int i, int32_t west, int32_t north) {
  return std::to_string(i) + ", " + std::to_string(west + 1) + ", " + std::to_string(north) + ", " +
         std::to_string(west) + ", " + std::to_string(north - 1) + "," + raster::TawsTileName(west, north) + "\n";
}

// The list of the four tiles around (38, 55); the tiles named in `present`
// are written.
std::string PutFour(const Scratch& dir, const std::vector<int>& present = {0, 1, 2, 3}) {
  const int32_t at[4][2] = {{37, 56}, {38, 56}, {37, 55}, {38, 55}};
  std::string list = "tile list\n";
  for (int i = 0; i < 4; ++i) list += Entry(i, at[i][0], at[i][1]);
  for (int i : present) PutTile(dir, at[i][0], at[i][1]);
  return dir.Put("four.tawses", list);
}

TEST(TawsRaster, FourTilesMakeOneMosaic) {
  Scratch dir;
  const std::string list = PutFour(dir);
  HeldRaster r(OpenRaster(list.c_str(), 16, 1));
  ASSERT_NE(r.p, nullptr);
  EXPECT_EQ(r->GetImageWidth(), 2400);
  EXPECT_EQ(r->GetImageHeight(), 2400);
  EXPECT_EQ(r->GetTileWidth(), 1200);
  EXPECT_EQ(r->GetCellSize(), 2);
  EXPECT_EQ(r->GetFileSize(), int64_t(1200) * 1200 * 2 * 4 * 11 / 10);
  BOUND b;
  static_cast<raster::TTaRaster*>(r.p)->GetBound(&b);
  EXPECT_EQ(b.minx, 37);
  EXPECT_EQ(b.miny, 54);
  EXPECT_EQ(b.maxx, 39);
  EXPECT_EQ(b.maxy, 56);
  struct Px {
    int32_t col, row, west, north, tc, tr;
  } px[] = {{1200, 0, 38, 56, 0, 0},       {0, 0, 37, 56, 0, 0},         {1199, 1199, 37, 56, 1199, 1199},
            {2399, 2399, 38, 55, 1199, 1199}, {5, 1203, 37, 55, 5, 3}};
  for (const Px& p : px) {
    int16_t v = -1;
    ASSERT_TRUE(r->GetPixel(p.col, p.row, &v));
    EXPECT_EQ(v, Mark(p.west, p.north, p.tc, p.tr)) << p.col << "," << p.row;
  }
  int16_t v;
  EXPECT_FALSE(r->GetPixel(2400, 0, &v));
  EXPECT_FALSE(r->GetPixel(-1, 0, &v));
  // A block across the four tiles.
  std::vector<int16_t> blk(4 * 4, 0);
  ASSERT_TRUE(r->GetPixelBlock(1198, 1198, 4, 4, blk.data()));
  EXPECT_EQ(blk[0], Mark(37, 56, 1198, 1198));
  EXPECT_EQ(blk[3], Mark(38, 56, 1, 1198));
  EXPECT_EQ(blk[15], Mark(38, 55, 1, 1));
  EXPECT_EQ(blk[12], Mark(37, 55, 1198, 1));
  HeldRaster f(r->Fork(true));
  ASSERT_NE(f.p, nullptr);
  EXPECT_EQ(f->GetImageWidth(), 2400);
}

TEST(TawsRaster, MissingTileIsAHole) {
  Scratch dir;
  const std::string list = PutFour(dir, {0, 1, 2});
  HeldRaster r(OpenTawsesRaster(list.c_str(), 1));
  ASSERT_NE(r.p, nullptr);
  EXPECT_EQ(r->GetTile(1, 1), nullptr);
  EXPECT_NE(r->GetTile(0, 1), nullptr);
  int16_t v = 5;
  EXPECT_FALSE(r->GetPixel(1200, 1200, &v));
  std::vector<int16_t> blk(4, 77);
  ASSERT_TRUE(r->GetPixelBlock(1199, 1199, 2, 2, blk.data()));
  EXPECT_EQ(blk[0], Mark(37, 56, 1199, 1199));
  EXPECT_EQ(blk[3], 77);
  EXPECT_EQ(Scratch::Read(dir / "E038N55.taws"), "<missing>");  // not left behind
}

TEST(TawsRaster, HeadOfAList) {
  Scratch dir;
  const std::string list = PutFour(dir);
  std::vector<char> buf(300, 'x');
  ASSERT_EQ(ReadRasterHeadEx(list.c_str(), buf.data(), 300), 264);
  THeadRastr h;
  std::memcpy(&h, buf.data(), sizeof h);
  EXPECT_EQ(std::string(h.Code, 8), "_raster_");
  EXPECT_EQ(h.ImageWidth, 2400);
  EXPECT_EQ(h.ImageHeight, 2400);
  EXPECT_EQ(h.FrameWidth, 1200);
  EXPECT_EQ(h.BytePerPixel, 2);
  EXPECT_EQ(h.FileSize, 11520264);
  EXPECT_EQ(h.HeadSize, 264);
  EXPECT_EQ(h.DataOffset, 264);
  EXPECT_EQ(h.Version, 100);
  EXPECT_EQ(buf[299], 0);
  EXPECT_EQ(ReadRasterHeadEx(list.c_str(), buf.data(), 263), 0);
  EXPECT_EQ(ReadRasterHeadEx(dir.Put("text.txt", "just text\n").c_str(), buf.data(), 264), 0);
  EXPECT_EQ(ReadRasterHeadEx((dir / "none.tawses").c_str(), buf.data(), 264), 0);
  EXPECT_FALSE(IsRaster(list.c_str()));
  ASSERT_TRUE(CreateRaster((dir / "r.raster").c_str(), 8, 8, 4, 4, 2, 0));
  EXPECT_TRUE(IsRaster((dir / "r.raster").c_str()));
  EXPECT_FALSE(IsRaster((dir / "none.raster").c_str()));
  EXPECT_EQ(OpenRaster((dir / "text.txt").c_str(), 16, 1), nullptr);
}

TEST(TawsRaster, WritesBackIntoTheTiles) {
  Scratch dir;
  const std::string list = PutFour(dir);
  {
    HeldRaster r(OpenRaster(list.c_str(), 16, 0));
    ASSERT_NE(r.p, nullptr);
    std::vector<int16_t> all(size_t(2400) * 2400, 0);
    for (size_t i = 0; i < all.size(); ++i) all[i] = int16_t(i % 3000 + 100);
    ASSERT_TRUE(r->SetPixelBlock(0, 0, 2400, 2400, all.data()));
    int16_t v = 4321;
    ASSERT_TRUE(r->SetPixel(2399, 0, &v));
  }
  const int32_t at[4][2] = {{37, 56}, {38, 56}, {37, 55}, {38, 55}};
  for (int i = 0; i < 4; ++i) {
    const std::string t = Scratch::Read(dir / (raster::TawsTileName(at[i][0], at[i][1]) + ".taws"));
    const int64_t c0 = (i % 2) * 1200, r0 = (i / 2) * 1200;
    int32_t lo = 9999, hi = -9999;
    for (int32_t row = 0; row < kN; ++row)
      for (int32_t col = 0; col < kN; ++col) {
        const int16_t got = HeightAt(t, kN, col, row);
        if (col == kN - 1 || row == kN - 1) {
          ASSERT_EQ(got, Mark(at[i][0], at[i][1], col, row)) << i << " edge " << col << "," << row;
        } else {
          int16_t want = int16_t(((r0 + row) * 2400 + c0 + col) % 3000 + 100);
          if (i == 1 && row == 0 && col == 1199) want = 4321;
          ASSERT_EQ(got, want) << i << " " << col << "," << row;
        }
        lo = std::min<int32_t>(lo, got);
        hi = std::max<int32_t>(hi, got);
      }
    EXPECT_EQ(Int32At(t, 132), lo) << i;
    EXPECT_EQ(Int32At(t, 136), hi) << i;
  }
}

// A change is told done only when its tile's file holds it: a read-only
// raster takes none; a writable one writes each height at once; a tile cut
// short by another program refuses its change (and stays as short), and the
// other tiles still read right and take theirs.
TEST(TawsRaster, ChangesAreNeverDroppedSilently) {
  Scratch dir;
  const std::string list = PutFour(dir);
  {
    // Read-only: the change could not reach the tile.
    HeldRaster r(OpenRaster(list.c_str(), 16, 1));
    int16_t v = 1;
    EXPECT_FALSE(r->SetPixel(0, 0, &v));
    std::vector<int16_t> blk(4, 1);
    EXPECT_FALSE(r->SetPixelBlock(0, 0, 2, 2, blk.data()));
  }
  HeldRaster r(OpenRaster(list.c_str(), 16, 0));
  int16_t v = 1234;
  ASSERT_TRUE(r->SetPixel(3, 4, &v));
  const std::string tile = dir / "E037N56.taws";
  EXPECT_EQ(HeightAt(Scratch::Read(tile), kN, 3, 4), 1234);  // in the file already
  const int64_t whole = 140 + 2 * int64_t(kN) * kN;
  ASSERT_EQ(truncate(tile.c_str(), off_t(whole / 2)), 0);
  v = 777;
  EXPECT_FALSE(r->SetPixel(5, 5, &v));
  std::vector<int16_t> blk(4, 777);
  EXPECT_FALSE(r->SetPixelBlock(5, 5, 2, 2, blk.data()));
  EXPECT_EQ(int64_t(Scratch::Read(tile).size()), whole / 2);
  // Neither the change refused nor the cut tile keeps the others from
  // being read and changed.
  int16_t got = 0;
  ASSERT_TRUE(r->GetPixel(1200 + 7, 9, &got));
  EXPECT_EQ(got, Mark(38, 56, 7, 9));
  v = 4321;
  ASSERT_TRUE(r->SetPixel(1200 + 7, 9, &v));
  EXPECT_EQ(HeightAt(Scratch::Read(dir / "E038N56.taws"), kN, 7, 9), 4321);
  // A block over the cut tile and a whole one writes the whole one and
  // fails.
  std::vector<int16_t> two(4, 55);
  EXPECT_FALSE(r->SetPixelBlock(1199, 0, 2, 2, two.data()));
  EXPECT_EQ(HeightAt(Scratch::Read(dir / "E038N56.taws"), kN, 0, 1), 55);
  EXPECT_EQ(int64_t(Scratch::Read(tile).size()), whole / 2);
}

// A list whose tiles cannot all be written opens for reading only (a
// writable open is refused, so the program opens it for reading and refuses
// every edit); a tile that cannot be written since the list was opened for
// writing refuses its changes while the others take theirs.
TEST(TawsRaster, TilesThatCannotBeWrittenTakeNoChange) {
  Scratch dir;
  const std::string list = PutFour(dir);
  const std::string locked = dir / "E038N55.taws";
  const std::string before = Scratch::Read(locked);
  ASSERT_EQ(chmod((dir / "").c_str(), 0755), 0);
  for (const char* t : {"E037N56.taws", "E038N56.taws", "E037N55.taws", "four.tawses"})
    ASSERT_EQ(chmod((dir / t).c_str(), 0666), 0);
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  HeldRaster early(OpenRaster(list.c_str(), 16, 0));  // opened while the user may write every tile
  const int code = testuser::AsReader([&] {
    if (OpenRaster(list.c_str(), 16, 0) != nullptr) return 1;
    HeldRaster ro(OpenRaster(list.c_str(), 16, 1));
    int16_t got = 0;
    if (!ro || !ro->GetPixel(1200 + 3, 1200 + 4, &got) || got != Mark(38, 55, 3, 4)) return 2;
    if (!early) return 3;
    int16_t v = 99;
    if (early->SetPixel(1200 + 3, 1200 + 4, &v)) return 4;
    std::vector<int16_t> blk(4, 99);
    if (early->SetPixelBlock(1200 + 3, 1200 + 4, 2, 2, blk.data())) return 5;
    if (!early->GetPixel(1200 + 3, 1200 + 4, &got) || got != Mark(38, 55, 3, 4)) return 6;
    if (!early->SetPixel(3, 4, &v)) return 7;
    if (!early->GetPixel(3, 4, &got) || got != 99) return 8;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Scratch::Read(locked), before);
  EXPECT_EQ(HeightAt(Scratch::Read(dir / "E037N56.taws"), kN, 3, 4), 99);
}

TEST(TawsRaster, Georeference) {
  Scratch dir;
  const std::string list = PutFour(dir);
  ITransform* t = LoadTawsTransform(list.c_str());
  ASSERT_NE(t, nullptr);
  t->AddRef();
  ASSERT_TRUE(WriteTawsesBound(list.c_str()));
  ITransform* c = LoadAffineTransform((dir / "four.corners").c_str());
  ASSERT_NE(c, nullptr);
  c->AddRef();
  const double px = 1.0 / 1200;
  const base::VERTEX in[3] = {{0, 0}, {2399, 2399}, {1200, 0}};
  const base::VERTEX want[3] = {{37 + px / 2, 56 - px / 2}, {39 - px / 2, 54 + px / 2}, {38 + px / 2, 56 - px / 2}};
  base::VERTEX a[3], b[3];
  ASSERT_TRUE(t->Forward(a, in, 3));
  ASSERT_TRUE(c->Forward(b, in, 3));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(a[i].y, want[i].y, 1e-9) << i;
    EXPECT_NEAR(b[i].x, want[i].x, 1e-7) << i;
    EXPECT_NEAR(b[i].y, want[i].y, 1e-7) << i;
  }
  t->Release();
  c->Release();
  // A transformed raster over the list takes the list's own georeference,
  // in either order of the map point.
  for (bool geographic : {false, true}) {
    std::remove((dir / "four.corners").c_str());
    ITransformedRaster* r = OpenTransformedRaster(list.c_str(), true, geographic);
    ASSERT_NE(r, nullptr);
    r->AddRef();
    base::VERTEX m;
    ASSERT_TRUE(r->ColRow2XY(&m, &in[0], 1));
    EXPECT_NEAR(geographic ? m.y : m.x, want[0].x, 1e-9);
    EXPECT_NEAR(geographic ? m.x : m.y, want[0].y, 1e-9);
    r->Release();
  }
  EXPECT_EQ(LoadTawsTransform((dir / "none.tawses").c_str()), nullptr);
  EXPECT_FALSE(WriteTawsesBound((dir / "none.tawses").c_str()));
}

TEST(TawsRaster, ListsThatDoNotFit) {
  Scratch dir;
  PutTile(dir, 37, 56);
  PutTile(dir, 38, 56, 121);  // another N
  const std::string off = "1,37,55,38,56,E037N56\n2,38,55,39,56,E038N56\n3,37.5,55,38.5,56,E037N56\n"
                          "4,30,55,31,56,E037N56\n";
  HeldRaster r(OpenTawsesRaster(dir.Put("mixed.tawses", off).c_str(), 0));
  ASSERT_NE(r.p, nullptr);
  EXPECT_EQ(r->GetImageWidth(), 9 * 1200);  // from 30 to 39
  EXPECT_NE(r->GetTile(7, 0), nullptr);
  EXPECT_EQ(r->GetTile(8, 0), nullptr);  // another N: a hole
  EXPECT_NE(r->GetTile(0, 0), nullptr);
  // Past 67 tiles of N = 1201 the reported size no longer fits 32 bits.
  std::string many;
  for (int i = 0; i < 70; ++i) many += Entry(i, 37 + i, 56);
  HeldRaster m(OpenTawsesRaster(dir.Put("many.tawses", many).c_str(), 1));
  ASSERT_NE(m.p, nullptr);
  EXPECT_EQ(m->GetFileSize(), int64_t(1200) * 1200 * 2 * 70 * 11 / 10);
  const char* refused[] = {
      "1,inf,55,38,56,E037N56\n",
      "1,nan,55,38,56,E037N56\n",
      "1,-3e9,55,38,56,E037N56\n",
      "1,37,-1e38,38,56,E037N56\n",
      "1,-1000000,-1000000,38,56,E037N56\n",  // grid of 10^12 squares
      // Wider than the globe: a grid sized by the damage, slow to fill.
      "1,37,55,38,56,E037N56\n2,90037,55,90038,56,E037N56\n",
      "1,37,55,38,56,E037N56\n2,37,-99955,38,-99954,E037N56\n",
      "header only\n",
  };
  for (const char* l : refused) {
    EXPECT_EQ(OpenTawsesRaster(dir.Put("bad.tawses", l).c_str(), 0), nullptr) << l;
    char head[264];
    EXPECT_EQ(ReadRasterHeadEx((dir / "bad.tawses").c_str(), head, 264), 0) << l;
    EXPECT_EQ(LoadTawsTransform((dir / "bad.tawses").c_str()), nullptr) << l;
  }
}

TEST(TawsRaster, SeededListMutationsFailCleanly) {
  Scratch dir;
  PutTile(dir, 0, 1, 5);
  PutTile(dir, 1, 1, 5);
  const std::string good = "1, 1, 1, 0, 0,E000N01\n2,1,0,2,1,E001N01\n";
  std::mt19937 rng(45);
  for (int i = 0; i < 200; ++i) {
    std::string t = good;
    for (int e = 0; e < 3; ++e) {
      switch (rng() % 3) {
        case 0: t[rng() % t.size()] = "0123456789-.,e\\\n "[rng() % 17]; break;
        case 1: t.erase(rng() % t.size(), 1); break;
        default: t.insert(rng() % t.size(), 1, "0123456789-.,e\\\n "[rng() % 17]); break;
      }
      if (t.empty()) t.assign(1, 'x');
    }
    const std::string p = dir.Put("m.tawses", t);
    IRaster* r = OpenRaster(p.c_str(), 1, 0);
    if (!r) continue;
    r->AddRef();
    int16_t v = 7;
    for (int32_t k = 0; k < 8; ++k) {
      const int32_t col = int32_t(rng() % uint32_t(std::max(1, r->GetImageWidth())));
      const int32_t row = int32_t(rng() % uint32_t(std::max(1, r->GetImageHeight())));
      // A damaged list may refuse either: only that neither crashes counts.
      (void)!r->SetPixel(col, row, &v);
      (void)!r->GetPixel(col, row, &v);
    }
    r->Release();
  }
}

TEST(TawsTr, DirectHeights) {
  Scratch dir;
  const std::string p = PutTile(dir, 37, 56);
  void* tr = CreateTR(p.c_str());
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(GetWidthTR(tr), 1200);
  EXPECT_EQ(GetHeightTR(tr), 1200);
  EXPECT_EQ(GetValueTR(tr, 1200, 1200), Mark(37, 56, 1200, 1200));
  EXPECT_EQ(GetValuesTR(tr)[1201 * 2 + 3], Mark(37, 56, 3, 2));
  EXPECT_EQ(SetValueTR(tr, 1200, 0, 9000), 9000);
  EXPECT_EQ(SetValueTR(tr, -1, 0, 4000), 4000);  // stores nothing
  const int32_t outside[][2] = {{1201, 0}, {0, 1201}, {-1, 0}, {0, -1}, {INT32_MAX, INT32_MAX}};
  for (const auto& o : outside) {
    EXPECT_EQ(GetValueTR(tr, o[0], o[1]), 9999);
    SetValueTR(tr, o[0], o[1], 1);
  }
  FreeTR(tr);
  FreeTR(nullptr);
  const std::string t = Scratch::Read(p);
  EXPECT_EQ(HeightAt(t, kN, 1200, 0), 9000);
  EXPECT_EQ(Int32At(t, 136), 9000);
  EXPECT_EQ(CreateTR((dir / "E000N00.taws").c_str()), nullptr);
  EXPECT_EQ(Scratch::Read(dir / "E000N00.taws"), "<missing>");
  EXPECT_EQ(CreateTR(dir.Put("bad.taws", std::string(200, '\1')).c_str()), nullptr);
}

TEST(TawsExports, FoundUnderBothNames) {
  libtest::ExpectExportedUnderBothNames({"OpenTawsesRaster", "LoadTawsTransform", "WriteTawsesBound", "IsRaster",
                                         "CreateTR", "FreeTR", "GetWidthTR", "GetHeightTR", "GetValuesTR",
                                         "GetValueTR", "SetValueTR", "OpenRaster", "ReadRasterHeadEx"});
}

}  // namespace
