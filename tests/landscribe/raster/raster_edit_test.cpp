// The raster tools of the map window and the hole filling: the fill held to
// a plain in-memory fill while its band moves, its refusals; the eraser's
// modes and rectangles; the colour pick; the rays of the hole filling; the
// replacement inside closed objects of an open map; the hooks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <random>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/edit/FloodFill.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "mem_raster.h"
#include "raster_window_fixture.h"

namespace {

using rtest::MemRaster;

// The plain fill the banded one is held to: breadth first, 4 neighbours.
void PlainFill(std::vector<int16_t>& z, int32_t w, int32_t h, int32_t c, int32_t r, int16_t v) {
  const int16_t old = z[size_t(r) * w + c];
  if (old == v) return;
  std::deque<std::pair<int32_t, int32_t>> q{{c, r}};
  z[size_t(r) * w + c] = v;
  while (!q.empty()) {
    auto [x, y] = q.front();
    q.pop_front();
    const int32_t d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& s : d) {
      const int32_t nx = x + s[0], ny = y + s[1];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || z[size_t(ny) * w + nx] != old) continue;
      z[size_t(ny) * w + nx] = v;
      q.push_back({nx, ny});
    }
  }
}

std::vector<int16_t> Cells(MemRaster& R) {
  std::vector<int16_t> z(R.bytes_.size() / 2);
  std::memcpy(z.data(), R.bytes_.data(), R.bytes_.size());
  return z;
}

TEST(FloodFill, MatchesAPlainFillWhileTheBandMoves) {
  struct Case {
    int32_t w, h, tileH, values;
    uint32_t seed;
  } cases[] = {
      {40, 90, 8, 2, 1},    // band of 8 rows over 90: it moves
      {1, 60, 5, 2, 2},     // one column, the smallest band
      {97, 64, 16, 3, 3},   // three heights: many small regions
      {64, 200, 6, 2, 4},   // long, winding regions
      {13, 7, 1024, 2, 5},  // lower than one band
  };
  for (const Case& k : cases) {
    std::mt19937 rng(k.seed);
    size_t bandReads = 0;
    for (int trial = 0; trial < 6; ++trial) {
      MemRaster R(k.w, k.h, 2, k.tileH);
      for (int32_t r = 0; r < k.h; ++r)
        for (int32_t c = 0; c < k.w; ++c) R.SetZ(c, r, int16_t(rng() % k.values));
      const int32_t c = int32_t(rng() % k.w), r = int32_t(rng() % k.h);
      std::vector<int16_t> want = Cells(R);
      PlainFill(want, k.w, k.h, c, r, 7);
      ASSERT_TRUE(FloodFillRaster(c, r, &R, 7));
      EXPECT_EQ(Cells(R), want) << k.w << "x" << k.h << " seed " << k.seed << " trial " << trial;
      // Every block read or written lies inside the image: rows -1 and H
      // are never asked for.
      for (const auto* list : {&R.reads_, &R.writes_})
        for (const MemRaster::Block& b : *list) {
          EXPECT_GE(b.t, 0);
          EXPECT_LE(b.t + b.h, k.h);
          EXPECT_GE(b.l, 0);
          EXPECT_LE(b.l + b.w, k.w);
        }
      bandReads += R.reads_.size();
    }
    // Over the trials of a raster much taller than the band, it moved.
    if (k.h > 3 * k.tileH && k.values == 2) {
      EXPECT_GT(bandReads, 6u) << k.w << "x" << k.h;
    }
  }
}

TEST(FloodFill, DiagonalNeighboursStayApartAndTheFillValueChangesNothing) {
  // 1 0 1
  // 0 1 0
  // 1 0 1
  MemRaster R(3, 3, 2);
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) R.SetZ(c, r, int16_t((r + c + 1) % 2));
  ASSERT_TRUE(FloodFillRaster(1, 1, &R, 5));
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(R.Z(c, r), c == 1 && r == 1 ? 5 : (r + c + 1) % 2) << c << "," << r;
  R.writes_.clear();
  EXPECT_FALSE(FloodFillRaster(1, 1, &R, 5));
  EXPECT_TRUE(R.writes_.empty());
  // Outside the image, a value beyond 16 bits, a 1-byte raster: nothing.
  EXPECT_FALSE(FloodFillRaster(3, 0, &R, 9));
  EXPECT_FALSE(FloodFillRaster(0, -1, &R, 9));
  EXPECT_FALSE(FloodFillRaster(0, 0, &R, 40000));
  MemRaster bytes(3, 3, 1);
  EXPECT_FALSE(FloodFillRaster(0, 0, &bytes, 9));
  EXPECT_TRUE(R.writes_.empty());
}

class FillMessages : public rtest::RasterWindowTest {};

TEST_F(FillMessages, AVeryWideDemAndASecondStartAreRefused) {
  EXPECT_EQ(FloodFillBandRows(20000000, 1024), 2);
  EXPECT_EQ(FloodFillBandRows(10000, 1024), 1024);
  EXPECT_EQ(FloodFillBandRows(100000, 1024), 500);
  MemRaster wide(20000000, 10, 2, 1024, false);
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(FloodFillRaster(5, 5, &wide, 1));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, kFillNoRowsText);
  EXPECT_TRUE(wide.writes_.empty());
  // A fill started while another raster command runs does nothing.
  MemRaster R(4, 4, 2);
  {
    TRasterCommandGuard running;
    answers_->AnswerMessage(ui::mrOk);
    EXPECT_FALSE(FloodFillRaster(0, 0, &R, 3));
  }
  EXPECT_EQ(answers_->Questions().back().text, kRasterCommandBusy);
  EXPECT_EQ(R.Z(0, 0), 0);
  EXPECT_TRUE(FloodFillRaster(0, 0, &R, 3));
  EXPECT_EQ(R.Z(3, 3), 3);
}

class RasterTools : public rtest::RasterWindowTest {
 protected:
  void SetUp() override {
    RasterWindowTest::SetUp();
    XRastrBeg = YRastrBeg = 0;
    RastrScale = 1;
    savedMode_ = RastrMode;
  }
  void TearDown() override {
    RastrMode = savedMode_;
    RasterWindowTest::TearDown();
  }
  static int16_t Z(IRaster* r, int32_t c, int32_t row) {
    int16_t v = 0;
    EXPECT_TRUE(r->GetPixel(c, row, &v));
    return v;
  }
  bool savedMode_ = false;
};

TEST_F(RasterTools, EraserModesAndRectangles) {
  const int16_t first[6] = {-401, -400, -200, -1, 0, 5};
  const std::string p = Dem("e.raster", 10, 6, [&](uint32_t c, uint32_t r) {
    return int16_t(r == 0 && c < 6 ? first[c] : 100);
  });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  // Mode 1: -400 .. -1 become the new value, -401 and 0 stay.
  EXPECT_TRUE(ReplaceValuesInRect(kEraseRange, 0, -400, -1, 9998, TRect{0, 0, 9, 5}));
  const int16_t want[6] = {-401, 9998, 9998, 9998, 0, 5};
  for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(Z(CurrRaster, c, 0), want[c]) << c;
  // Mode 0: one value; the corners in either order.
  EXPECT_TRUE(ReplaceValuesInRect(kEraseValue, 100, 0, 0, 7, TRect{9, 5, 8, 4}));
  EXPECT_EQ(Z(CurrRaster, 8, 4), 7);
  EXPECT_EQ(Z(CurrRaster, 9, 5), 7);
  EXPECT_EQ(Z(CurrRaster, 7, 5), 100);
  // A click is no rectangle; a rectangle left of the image changes
  // nothing (its edge column is not erased); a rectangle across the edge
  // erases only what it covers.
  EXPECT_FALSE(ReplaceValuesInRect(kEraseAny, 0, 0, 0, 1, TRect{3, 3, 3, 3}));
  EXPECT_FALSE(ReplaceValuesInRect(kEraseAny, 0, 0, 0, 1, TRect{-40, 1, -10, 4}));
  EXPECT_FALSE(ReplaceValuesInRect(kEraseAny, 0, 0, 0, 1, TRect{2, 7, 5, 30}));
  for (int32_t r = 1; r < 6; ++r) EXPECT_EQ(Z(CurrRaster, 0, r), 100) << r;
  EXPECT_TRUE(ReplaceValuesInRect(kEraseAny, 0, 0, 0, 1, TRect{-5, 2, 1, 2}));
  EXPECT_EQ(Z(CurrRaster, 0, 2), 1);
  EXPECT_EQ(Z(CurrRaster, 1, 2), 1);
  EXPECT_EQ(Z(CurrRaster, 2, 2), 100);
  // With a zoom step of 2 screen pixels are halved.
  RastrScale = 2;
  EXPECT_TRUE(ReplaceValuesInRect(kEraseAny, 0, 0, 0, 3, TRect{8, 8, 10, 9}));
  EXPECT_EQ(Z(CurrRaster, 4, 4), 3);
  EXPECT_EQ(Z(CurrRaster, 5, 4), 3);
  EXPECT_EQ(Z(CurrRaster, 6, 4), 100);
}

TEST_F(RasterTools, EraserComparesBytesUnsigned) {
  const std::string p = Path("b.raster");
  ASSERT_TRUE(rtest::WriteRaster(p, 1, 16, 16, [](uint32_t c, uint32_t r, uint8_t* px) { px[0] = uint8_t(r * 16 + c); }));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  EXPECT_TRUE(ReplaceValuesInRect(kEraseRange, 0, 200, 255, 0x101, TRect{0, 0, 15, 15}));
  for (int32_t v = 0; v < 256; ++v) {
    uint8_t b = 0;
    ASSERT_TRUE(CurrRaster->GetPixel(v % 16, v / 16, &b));
    EXPECT_EQ(b, v >= 200 ? 1 : v) << v;
  }
}

TEST_F(RasterTools, ColourPickOfPaletteAndRgbRasters) {
  uint32_t colour = 0;
  RastrMode = true;
  EXPECT_FALSE(GetRasterColorAtScreen(0, 0, colour));  // no raster
  const std::string rgb = Rgb("c.raster", 8, 8, 10, 20, 30, true);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{rgb}));
  RastrMode = false;
  EXPECT_FALSE(GetRasterColorAtScreen(1, 1, colour));
  RastrMode = true;
  ASSERT_TRUE(GetRasterColorAtScreen(1, 1, colour));
  EXPECT_EQ(colour, 10u + 20u * 256 + 30u * 65536);
  EXPECT_FALSE(GetRasterColorAtScreen(100, 1, colour));
  const std::string idx = Path("i.raster");
  ASSERT_TRUE(rtest::WriteRaster(idx, 1, 8, 8, [](uint32_t, uint32_t, uint8_t* px) { px[0] = 2; }));
  PALETTERGB pal[3] = {{0, 0, 0}, {1, 1, 1}, {200, 100, 50}};
  ASSERT_TRUE(SavePaletteRgb(ChangeFileExt(idx, ".palette").c_str(), pal, 3));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{idx}));
  RastrMode = true;  // closing the rasters before ended it
  ASSERT_TRUE(GetRasterColorAtScreen(3, 3, colour));
  EXPECT_EQ(colour, 200u + 100u * 256 + 50u * 65536);
  // A DEM has no colour to pick.
  const std::string dem = Dem("d.raster", 4, 4, [](uint32_t, uint32_t) { return int16_t(1); });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{dem}));
  RastrMode = true;
  EXPECT_FALSE(GetRasterColorAtScreen(1, 1, colour));
}

TEST(HoleFilling, RaysAndTheirCases) {
  const int16_t U = 9999;
  struct Case {
    const char* what;
    int32_t w, h;
    std::vector<int16_t> z;
    int32_t col, row;  // 1-based hole
    int16_t want;
    int32_t count;
  } cases[] = {
      {"ringed by ocean", 3, 3, {9998, 9998, 9998, 9998, U, 9998, 9998, 9998, 9998}, 2, 2, 0, 1},
      {"weighted mean", 3, 3, {0, 150, 300, 0, U, 300, 0, 150, 300}, 2, 2, 150, 1},
      {"corner: three rays", 3, 3, {U, 100, 100, 100, 100, 100, 100, 100, 100}, 1, 1, U, 0},
      {"last row: from above and beside", 3, 3, {100, 100, 100, 100, 100, 100, 100, U, 100}, 2, 3, 100, 1},
      {"too few rays see a value", 3, 3, {U, U, U, U, U, U, 100, 100, 100}, 2, 2, U, 0},
  };
  for (const Case& k : cases) {
    MemRaster R(k.w, k.h, 2);
    for (int32_t i = 0; i < k.w * k.h; ++i) R.SetZ(i % k.w, i / k.w, k.z[size_t(i)]);
    T3DoubleCont pts;
    pts.AddVal(TXYZ{double(k.col), double(k.row), double(U)});
    TDoubleDoubleCont work;
    int32_t count = -1;
    FillHolesByRays(&R, pts, work, count);
    EXPECT_EQ(R.Z(k.col - 1, k.row - 1), k.want) << k.what;
    EXPECT_EQ(count, k.count) << k.what;
  }
  // Filled pixels do not feed the rays of the same pass: of two holes side
  // by side with values on three sides each, the rays crossing the other
  // hole go on to what lies beyond it.
  MemRaster R(4, 3, 2);
  const int16_t z[12] = {10, 10, 10, 10, 10, U, U, 50, 10, 10, 10, 10};
  for (int32_t i = 0; i < 12; ++i) R.SetZ(i % 4, i / 4, z[i]);
  T3DoubleCont pts;
  pts.AddVal(TXYZ{2, 2, double(U)});
  pts.AddVal(TXYZ{3, 2, double(U)});
  TDoubleDoubleCont work;
  int32_t count = 0;
  FillHolesByRays(&R, pts, work, count);
  EXPECT_EQ(count, 2);
  // Hole (2, 2): up 10, down 10, left 10 at 1; right past the hole 50 at 2;
  // four diagonals 10 at sqrt 2.
  const double w1 = 1, w2 = 0.5, wd = 1 / std::sqrt(2.0);
  const double m = (3 * 10 * w1 + 50 * w2 + 4 * 10 * wd) / (3 * w1 + w2 + 4 * wd);
  EXPECT_EQ(R.Z(1, 1), int16_t(std::nearbyint(m)));
  double d = 0, v = 0;
  EXPECT_FALSE(RayFindDefined(&R, 0, 1, d, v, 90));
  EXPECT_FALSE(RayFindDefined(&R, 5, 1, d, v, 90));
  ASSERT_TRUE(RayFindDefined(&R, 1, 1, d, v, 90));
  EXPECT_EQ(d, 1);
  // Along the first row the ray to the left leaves at once.
  EXPECT_FALSE(RayFindDefined(&R, 1, 1, d, v, 270));
  ASSERT_TRUE(RayFindDefined(&R, 4, 1, d, v, 270));
  EXPECT_EQ(v, 10);
}

TEST(HoleFilling, BlocksHeldAndWrittenBackGiveThePlainResult) {
  // 315 blocks of the cache over 5000 x 4000 cells, holes in random order
  // (blocks are dropped while the pass runs), held to the plain way: rays
  // through single pixels, then every pixel written.
  const int32_t W = 5000, H = 4000;
  struct Case {
    const char* what;
    int random;      // holes put at random
    bool fullTiles;  // two tiles full of holes too
  } cases[] = {{"many holes, tiles full of them", 3000, true}, {"a few holes", 30, false}};
  for (const Case& k : cases) {
    MemRaster R(W, H, 2);
    std::mt19937 rng(7);
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) R.SetZ(c, r, int16_t((c * 7 + r * 3) % 900));
    T3DoubleCont pts;
    for (int n = 0; n < k.random; ++n) {
      const int32_t c = int32_t(rng() % W), r = int32_t(rng() % H);
      if (R.Z(c, r) == 9999) continue;
      R.SetZ(c, r, n % 50 == 0 ? 9998 : 9999);
      if (R.Z(c, r) == 9999) pts.AddVal(TXYZ{double(c + 1), double(r + 1), 9999});
    }
    if (k.fullTiles) {
      // A run of holes along the last row and a column of them.
      for (int32_t c = 100; c < 140; ++c) R.SetZ(c, H - 1, 9999), pts.AddVal(TXYZ{double(c + 1), double(H), 9999});
      for (int32_t r = 0; r < 30; ++r) R.SetZ(W - 1, r, 9999), pts.AddVal(TXYZ{double(W), double(r + 1), 9999});
      // An inner tile and the cut corner tile full of holes, listed bottom up.
      for (const auto& [x0, y0, x1, y1] : {std::array<int32_t, 4>{2048, 1024, 3072, 2048}, {4096, 3072, W, H}})
        for (int32_t r = y1 - 1; r >= y0; r -= 7)
          for (int32_t c = x0 + r % 5; c < x1; c += 9) {
            if (R.Z(c, r) >= 9998) continue;
            R.SetZ(c, r, 9999);
            pts.AddVal(TXYZ{double(c + 1), double(r + 1), 9999});
          }
    }
    // Pixels listed with a value of their own keep it when too few rays see
    // one, and are written; those outside the image are not.
    pts.AddVal(TXYZ{1, 1, 321});
    pts.AddVal(TXYZ{double(W + 5), 3, 123});
    pts.AddVal(TXYZ{3, double(H + 1), 77});
    std::vector<int16_t> want = Cells(R);
    int32_t wantCount = 0;
    for (int32_t i = 1; i <= pts.Count(); ++i) {
      const TXYZ p = pts.GetVal(i);
      if (p.Z != 9999) {
        if (p.X <= W && p.Y <= H) want[size_t(p.Y - 1) * W + size_t(p.X - 1)] = int16_t(p.Z), ++wantCount;
        continue;
      }
      TDoubleDoubleCont pairs;
      for (int n = 0; n < 8; ++n) {
        double d = 0, v = 0;
        if (!RayFindDefined(&R, int32_t(p.X), int32_t(p.Y), d, v, 45.0 * n)) continue;
        pairs.AddVal(TPointDouble{d, v == 9998 ? 0 : v});
      }
      double m = 0;
      if (pairs.Count() >= 4 && CalcWeightedMean(pairs, m)) {
        want[size_t(p.Y - 1) * W + size_t(p.X - 1)] = int16_t(std::nearbyint(m));
        ++wantCount;
      }
    }
    TDoubleDoubleCont work;
    int32_t count = 0;
    R.writes_.clear();
    R.pixelWrites_ = 0;
    FillHolesByRays(&R, pts, work, count);
    EXPECT_EQ(count, wantCount) << k.what;
    EXPECT_TRUE(Cells(R) == want) << k.what;
    // Tiles with many holes went back as whole blocks, a few holes pixel by
    // pixel.
    if (k.fullTiles) {
      EXPECT_EQ(R.pixelWrites_, 0) << k.what;
      int whole = 0, full = 0;
      for (const MemRaster::Block& b : R.writes_) {
        whole += b.l % 1024 == 0 && b.t % 1024 == 0 && b.w == std::min(1024, W - b.l) && b.h == std::min(1024, H - b.t);
        full += (b.l == 2048 && b.t == 1024) || (b.l == 4096 && b.t == 3072);
      }
      EXPECT_EQ(whole, int(R.writes_.size())) << k.what;
      EXPECT_EQ(full, 2) << k.what;
    } else {
      EXPECT_TRUE(R.writes_.empty()) << k.what;
      EXPECT_EQ(R.pixelWrites_, wantCount) << k.what;
    }
  }
}

class PolygonReplace : public RasterTools {
 protected:
  void SetUp() override {
    RasterTools::SetUp();
    saved_ = Project.ElProject[1];
    savedCount_ = Project.Count;
    CreateSFFile(sf_);
  }
  void TearDown() override {
    Project.ElProject[1] = saved_;
    Project.Count = savedCount_;
    FreeSFFile(sf_);
    RasterTools::TearDown();
  }
  // A map of one area given in pixel positions of a raster whose ".corners"
  // puts pixel (c, r) at easting 1000 + c, northing 2000 - r (map X the
  // northing, Y the easting).
  void OpenArea(const std::vector<std::vector<std::pair<double, double>>>& parts) {
    const std::string p = Path("m.sf");
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(p, true));
    TSfRawObject o;
    o.Code = "71111000";
    o.Loc = parts.size() > 1 ? '9' : '3';
    for (const auto& part : parts) {
      for (const auto& [c, r] : part) o.Points.push_back(TXYZ{2000 - r, 1000 + c, 0});
      o.Parts.push_back(int32_t(part.size()));
    }
    w.Add(o);
    TSfRawObject dot;
    dot.Code = "12500000";
    dot.Loc = '1';
    dot.Points = {TXYZ{1999, 1001, 0}};
    w.Add(dot);
    ASSERT_TRUE(w.Finish());
    int32_t err = -1;
    ASSERT_TRUE(sf_->Open(p.c_str(), false, err));
    Project.ElProject[1].SFFile = sf_;
    Project.ElProject[1].FileName = p;
    Project.Count = 1;
  }
  TElProject saved_;
  int32_t savedCount_ = 0;
  ISFFile* sf_ = nullptr;
};

TEST_F(PolygonReplace, HolesStayAndTheBorderChanges) {
  const std::string p = Dem("p.raster", 16, 16, [](uint32_t, uint32_t) { return int16_t(10); });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  OpenArea({{{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2}}, {{5, 5}, {5, 9}, {9, 9}, {9, 5}, {5, 5}}});
  int64_t count = 0;
  ASSERT_TRUE(ReplaceValuesInPolygons(CurrRaster, 0, 20, count, 77));
  int64_t changed = 0;
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) {
      const int16_t z = Z(CurrRaster, c, r);
      changed += z == 77;
      const bool outer = c >= 2 && c <= 12 && r >= 2 && r <= 12;
      const bool hole = c > 5 && c < 9 && r > 5 && r < 9;
      if (!outer || hole) {
        EXPECT_EQ(z, 10) << c << "," << r;
      }
      if (outer && (c == 2 || r == 12 || (c >= 3 && c <= 4))) {
        EXPECT_EQ(z, 77) << c << "," << r;
      }
    }
  EXPECT_EQ(count, changed);
  // Nothing left in range: a second pass changes nothing.
  ASSERT_TRUE(ReplaceValuesInPolygons(CurrRaster, 0, 20, count, 77));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(ReplaceValuesInPolygons(nullptr, 0, 20, count, 77));
}

TEST_F(PolygonReplace, BytesAreComparedUnsigned) {
  const std::string p = Path("b.raster");
  ASSERT_TRUE(rtest::WriteRaster(p, 1, 8, 8, [](uint32_t c, uint32_t, uint8_t* px) { px[0] = uint8_t(c < 4 ? 230 : 20); }));
  ASSERT_TRUE(rtest::WriteCorners(p, 8, 8, 1000, 2000, 1));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  OpenArea({{{0, 0}, {7, 0}, {7, 7}, {0, 7}, {0, 0}}});
  int64_t count = 0;
  ASSERT_TRUE(ReplaceValuesInPolygons(CurrRaster, 200, 255, count, 1));
  EXPECT_EQ(count, 32);
  uint8_t b = 0;
  ASSERT_TRUE(CurrRaster->GetPixel(0, 0, &b));
  EXPECT_EQ(b, 1);
  ASSERT_TRUE(CurrRaster->GetPixel(5, 5, &b));
  EXPECT_EQ(b, 20);
}

// The raster tools the map window's mouse release calls: the bytes of the
// current raster, the flood fill at a pixel and the eraser in a screen
// rectangle; and a raster opened by its name.
TEST_F(RasterTools, MapSurfaceToolsReachTheRasterAndOpenByName) {
  const std::string p = Dem("h.raster", 6, 6, [](uint32_t c, uint32_t) { return int16_t(c < 3 ? 1 : 2); });
  EXPECT_EQ(CurrentRasterBytes(), 0);
  ASSERT_TRUE(OpenRasterByName(p));
  EXPECT_EQ(RastrProject.CountRastrs, 1);
  EXPECT_EQ(CurrentRasterBytes(), 2);
  ASSERT_TRUE(FloodFillCurrentRaster(0, 0, 55));
  EXPECT_EQ(Z(CurrRaster, 2, 5), 55);
  EXPECT_EQ(Z(CurrRaster, 3, 0), 2);
  RastrEraserMode = kEraseAny;
  RastrEraserNewValue = 66;
  EXPECT_TRUE(EraseValuesInRect(TRect{4, 4, 5, 5}));
  EXPECT_EQ(Z(CurrRaster, 5, 5), 66);
  RastrEraserMode = 2;
  RastrEraserNewValue = 9998;
  EXPECT_FALSE(OpenRasterByName(Path("missing.raster")));
}

}  // namespace
