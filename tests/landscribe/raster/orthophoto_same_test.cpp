// The orthophoto's resampling after its speed work gives exactly the bytes
// the plain cell-by-cell routine gave, on a rough relief (every cell its own
// height, undefined and ocean cells among them, the relief covering part of
// the ground), also turned against the ground grid and finer than it, for
// grey and colour photos, bilinear and nearest, with tiles that split into
// several patches and edge tiles cut short, photos in one tile and in
// many, through the plain loops and the AVX2 and AVX-512 ones where the
// processor has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <cstring>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/georef/OrientUnit.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/reproject/Orthophoto.h"
#include "landscribe/raster/reproject/SourceBlock.h"
#include "landscribe/raster/reproject/VectorPath.h"
#include "mem_raster.h"
#include "ortho_plain_resample.h"
#include "reproject_test_util.h"

namespace {

constexpr double kX0 = 400000, kY0 = 6000000;  // easting, northing of the scene's corner
constexpr double kFoc = 100, kDpi = 300;
constexpr int32_t kSide = 300;  // photo pixels, the principal point in the middle

// Ground to photo pixel of a camera 1000 m up, turned a little about each axis.
void ToPixel(double X, double Y, double Z, double& c, double& r) {
  const double a = 0.03, ca = std::cos(a), sa = std::sin(a);
  double d[3] = {X - (kX0 + 60), Y - (kY0 + 60), Z - 1000};
  double t = d[1];
  d[1] = ca * t + sa * d[2], d[2] = -sa * t + ca * d[2];
  t = d[0];
  d[0] = ca * t - sa * d[2], d[2] = sa * t + ca * d[2];
  t = d[0];
  d[0] = ca * t + sa * d[1], d[1] = -sa * t + ca * d[1];
  c = -kFoc * d[0] / d[2] * kDpi / 25.4 + kSide / 2.0;
  r = kFoc * d[1] / d[2] * kDpi / 25.4 + kSide / 2.0;
}

uint32_t Hash(uint32_t v) {
  v ^= v >> 16, v *= 0x7feb352d, v ^= v >> 15, v *= 0x846ca68b, v ^= v >> 16;
  return v;
}

class OrthophotoSameTest : public rtest::ReprojectTest {
 protected:
  void TearDown() override {
    LimitVectorUnit(TVectorUnit::Avx512);
    rtest::ReprojectTest::TearDown();
  }
};

// Where the processor lacks a unit, its turn runs the widest it has.
constexpr TVectorUnit kUnits[] = {TVectorUnit::Plain, TVectorUnit::Avx2, TVectorUnit::Avx512};
const char* UnitName(TVectorUnit U) {
  return U == TVectorUnit::Plain ? "plain" : U == TVectorUnit::Avx2 ? "AVX2" : "AVX-512";
}

// A relief whose every cell has its own height from 50 to 350 m, some
// undefined or ocean.
void RoughCell(uint32_t c, uint32_t r, uint8_t* v) {
  const uint32_t h = Hash(c * 131 + r * 7);
  int16_t z = int16_t(50 + h % 301);
  if (h % 13 == 0) z = int16_t(DemUndefValue);
  if (h % 17 == 0) z = int16_t(DemOceanValue);
  std::memcpy(v, &z, 2);
}

TEST_F(OrthophotoSameTest, FastResamplingGivesThePlainRoutinesBytes) {
  // A photo of sharp texture, so that a position off by a little shows.
  const auto greyCell = [](uint32_t c, uint32_t r, uint8_t* v) { v[0] = uint8_t(Hash(c * 7919 + r) & 255); };
  const std::string grey = Make("same.frm", 1, kSide, kSide, greyCell, nullptr);
  // The same photo in tiles of 64 pixels: a result tile's photo block is
  // put together from several of them.
  const std::string tiled = Path("tiled.frm");
  ASSERT_TRUE(rtest::WriteRaster(tiled, 1, kSide, kSide, greyCell, 64));
  const std::string colour = Make("same3.frm", 3, kSide, kSide, [](uint32_t c, uint32_t r, uint8_t* v) {
    const uint32_t h = Hash(c * 104729 + r * 31);
    v[0] = uint8_t(h), v[1] = uint8_t(h >> 8), v[2] = uint8_t(h >> 16);
  }, nullptr);
  // The reliefs: 7 m cells over the scene's western half only; 5 m cells
  // turned by 30 degrees against the ground grid; 0.3 m cells, finer than
  // the ground grid, over its middle.
  const std::string dem = Make("rough.rlf", 2, 12, 40, RoughCell,
                               [](double c, double r, double& n, double& e) { n = kY0 + 200 - 7 * r, e = kX0 - 20 + 7 * c; });
  const std::string turned = Make("turned.rlf", 2, 40, 40, RoughCell, [](double c, double r, double& n, double& e) {
    const double a = std::numbers::pi / 6, x = 5 * c, y = -5 * r;
    e = kX0 - 40 + x * std::cos(a) - y * std::sin(a), n = kY0 + 100 + x * std::sin(a) + y * std::cos(a);
  });
  const std::string fine = Make("fine.rlf", 2, 300, 300, RoughCell,
                                [](double c, double r, double& n, double& e) { n = kY0 + 100 - 0.3 * r, e = kX0 + 20 + 0.3 * c; });
  // The orientation from nine control points at 100 m.
  TPriv priv;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      OpoznRec p{};
      p.ID = i * 3 + j + 1;
      p.Xmap = kX0 + 20 + 40 * i, p.Ymap = kY0 + 20 + 40 * j, p.Zmap = 100, p.Q = 1;
      double c = 0, r = 0;
      ToPixel(p.Xmap, p.Ymap, p.Zmap, c, r);
      p.Xfoto = (c - kSide / 2.0) / kDpi * 25.4;
      p.Yfoto = -(r - kSide / 2.0) / kDpi * 25.4;
      ASSERT_TRUE(priv.AddOpozn(p));
    }
  priv.SetFoc(kFoc);
  VneshParArr par{};
  ASSERT_TRUE(priv.CalcVneshPar(par));
  // The grid as the command proposes it, at the mean height 150.
  TOrthoGrid g;
  g.Hm = 150, g.XRes = g.YRes = kDpi, g.xCenter = g.yCenter = kSide / 2.0;
  const double mm = 25.4 / kDpi, h = kSide / 2.0;
  double xmin = DBL_MAX, xmax = -DBL_MAX, ymin = DBL_MAX, ymax = -DBL_MAX;
  for (const double cx : {1 - h, h})
    for (const double cy : {h - 1, -h}) {
      double gx = 0, gy = 0;
      ASSERT_TRUE(priv.Foto_Suf(cx * mm, cy * mm, g.Hm, gx, gy));
      xmin = std::min(xmin, gx), xmax = std::max(xmax, gx), ymin = std::min(ymin, gy), ymax = std::max(ymax, gy);
    }
  double ax = 0, ay = 0, bx = 0, by = 0;
  ASSERT_TRUE(priv.Foto_Suf(0, 0, g.Hm, ax, ay));
  ASSERT_TRUE(priv.Foto_Suf(mm, 0, g.Hm, bx, by));
  g.S = std::hypot(bx - ax, by - ay) * 0.9;
  g.Xmin = xmin, g.Ymin = ymin;
  g.U = int32_t(std::nearbyint((xmax - xmin) / g.S + 1)), g.V = int32_t(std::nearbyint((ymax - ymin) / g.S + 1));
  ASSERT_GT(g.U, 300);  // more than one tile across, and more than one patch per tile

  const struct {
    const std::string* Photo;
    bool Interpolate;
    const std::string* Relief;
  } cases[] = {{&grey, true, &dem},    {&grey, false, &dem},    {&colour, true, &dem},
               {&grey, true, nullptr}, {&grey, true, &turned},  {&grey, true, &fine},
               {&tiled, true, &dem},   {&tiled, true, nullptr}, {&tiled, true, &turned}};
  for (const auto& k : cases) {
    SCOPED_TRACE(*k.Photo + (k.Interpolate ? " bilinear " : " nearest ") + (k.Relief ? *k.Relief : "flat"));
    g.Interpolate = k.Interpolate;
    TRef<IRaster> photo(OpenRaster(k.Photo->c_str(), 16, 1));
    ASSERT_TRUE(photo);
    TRef<ITransformedRaster> relief;
    if (k.Relief != nullptr) {
      relief.Reset(OpenTransformedRaster(k.Relief->c_str(), true, false));
      ASSERT_TRUE(relief && relief->IsReady());
    }
    const int32_t cs = photo->GetCellSize();
    const auto resample = [&](const std::string& Name, bool Plain) {
      const std::string out = Path(Name);
      // a first run has none
      (void)sys::DeleteFile(out);
      EXPECT_TRUE(CreateRaster(out.c_str(), g.U, g.V, 300, 70, cs, 0));
      {
        TRef<IRaster> o(OpenRaster(out.c_str(), 16, 0));
        EXPECT_TRUE(o);
        if (!o) return std::vector<uint8_t>{};
        if (Plain)
          rtest::PlainResampleOrthophoto(photo.Get(), priv, relief.Get(), g, o.Get());
        else
          EXPECT_TRUE(ResampleOrthophoto(photo.Get(), priv, relief.Get(), g, o.Get()));
      }
      int32_t W = 0, H = 0, c = 0;
      std::vector<uint8_t> cells = rtest::ReadAll(out, W, H, c);
      EXPECT_EQ(W, g.U);
      EXPECT_EQ(H, g.V);
      return cells;
    };
    const std::vector<uint8_t> plain = resample("plain.frm", true);
    size_t written = 0;
    for (const uint8_t v : plain) written += v != 0;
    EXPECT_GT(written, plain.size() / 2);
    for (const TVectorUnit unit : kUnits) {
      SCOPED_TRACE(UnitName(unit));
      LimitVectorUnit(unit);
      const std::vector<uint8_t> fast = resample("fast.frm", false);
      ASSERT_EQ(fast.size(), plain.size());
      size_t differ = 0;
      for (size_t i = 0; i < fast.size(); ++i) differ += fast[i] != plain[i];
      EXPECT_EQ(differ, 0u);
    }
  }

  // A result that refuses its tiles (a full disk) is reported, not passed
  // off as finished.
  g.Interpolate = true;
  TRef<IRaster> photo(OpenRaster(grey.c_str(), 16, 1));
  ASSERT_TRUE(photo);
  rtest::MemRaster refusing(g.U, g.V, 1, 70, false), taking(g.U, g.V, 1, 70);
  EXPECT_FALSE(ResampleOrthophoto(photo.Get(), priv, nullptr, g, &refusing));
  EXPECT_TRUE(ResampleOrthophoto(photo.Get(), priv, nullptr, g, &taking));
  EXPECT_FALSE(taking.writes_.empty());
}

// The grey bilinear sampling of whole runs gives, cell by cell, what the
// cell's own sampler gives, and keeps the cells it refuses, in every form:
// at the block's and the image's edges (the last column and row stand in
// for their missing neighbours), just outside them, at NaN and infinite
// positions, and at random places, in runs of every length round the
// vector widths.
TEST_F(OrthophotoSameTest, RunSamplingGivesTheCellSamplersBytes) {
  rtest::MemRaster photo(57, 23, 1);
  std::vector<uint8_t> cells(57 * 23);
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint8_t(Hash(uint32_t(i)) & 255);
  ASSERT_TRUE(photo.SetPixelBlock(0, 0, 57, 23, cells.data()));
  const double nan = std::nan(""), inf = HUGE_VAL;
  std::vector<double> X = {0, 56, 55.999, 56.0001, -0.0001, 28.5, 3.25, nan, inf, -inf, 0, 56, 10.5, 56, 0.5},
                      Y = {0, 22, 21.9999, 5, 7, 22.0001, -0.001, 4, 3, 2, 22, 0, nan, 22, inf};
  // Runs of neighbouring cells along slanted lines, as a row of the result
  // gives them: across the whole width, over row borders, up to the last
  // column and onto the last rows.
  for (const auto& line : {std::array<double, 2>{0.3, 0.13}, std::array<double, 2>{20.6, -0.21},
                           std::array<double, 2>{21.2, 0.02}, std::array<double, 2>{11.5, 0.0}})
    for (int32_t k = 0; k < 62; ++k) X.push_back(-1.5 + 0.97 * k), Y.push_back(line[0] + line[1] * k);
  for (uint32_t k = 0; k < 200; ++k) {
    X.push_back(-2 + 61.0 * (Hash(k * 2 + 1) % 100000) / 100000);
    Y.push_back(-2 + 27.0 * (Hash(k * 2 + 2) % 100000) / 100000);
  }
  for (const auto& box : {std::array<double, 4>{0, 56, 0, 22}, std::array<double, 4>{20, 30, 5, 9}}) {
    // A whole-image block, and one inside the image, sampled only where its
    // margin covers.
    TSourceBlock block;
    std::vector<uint8_t> buf;
    TPositionBox b;
    b.Add(box[0], box[2], 57, 23), b.Add(box[1], box[3], 57, 23);
    ASSERT_TRUE(block.Read(&photo, b, buf));
    std::vector<double> x, y;
    for (size_t k = 0; k < X.size(); ++k)
      if (box[0] == 0 || (X[k] >= box[0] && X[k] <= box[1] && Y[k] >= box[2] && Y[k] <= box[3]))
        x.push_back(X[k]), y.push_back(Y[k]);
    std::vector<uint8_t> want(x.size(), 77);
    for (size_t k = 0; k < x.size(); ++k) block.Sample(base::VERTEX{x[k], y[k]}, nullptr, &want[k]);
    if (box[0] == 0) {
      ASSERT_GT(std::count(want.begin(), want.end(), 77), 10);  // refused ones among them
    }
    // Runs the block takes whole (sampled without a test per cell when
    // their extent is given) among them.
    int taken = 0;
    for (const TVectorUnit unit : kUnits) {
      LimitVectorUnit(unit);
      for (size_t from = 0; from < x.size(); from += from < 9 ? 1 : 29)
        for (const size_t n : {size_t(1), size_t(3), size_t(4), size_t(7), size_t(8), size_t(9), size_t(17),
                               size_t(40), x.size() - from}) {
          if (from + n > x.size()) continue;
          SCOPED_TRACE(std::string(UnitName(unit)) + sys::FormatC(" from %d, %d cells", int(from), int(n)));
          std::vector<uint8_t> got(n, 77);
          block.SampleRun8(x.data() + from, y.data() + from, int32_t(n), got.data());
          EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin() + ptrdiff_t(from)));
          TRunExtent e;
          for (size_t k = from; k < from + n; ++k) e.Add(x[k], y[k]);
          taken += block.TakesAll(e);
          std::fill(got.begin(), got.end(), 77);
          block.SampleRun8(x.data() + from, y.data() + from, int32_t(n), got.data(), e);
          EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin() + ptrdiff_t(from)));
        }
    }
    EXPECT_GT(taken, 20);
  }
}

// A run's extent is taken by a block exactly when every position within
// it is: at the block's first and last columns and rows, a hair outside
// them, with NaN and infinite positions, and for an empty run.
TEST_F(OrthophotoSameTest, BlockTakesARunsExtentWhenItTakesEveryPosition) {
  rtest::MemRaster photo(57, 23, 1);
  TSourceBlock block;
  std::vector<uint8_t> buf;
  TPositionBox b;
  b.Add(20, 5, 57, 23), b.Add(30, 9, 57, 23);
  ASSERT_TRUE(block.Read(&photo, b, buf));  // columns 18 .. 33, rows 3 .. 12
  const double nan = std::nan(""), inf = HUGE_VAL, hair = 1e-12;
  const struct {
    double MinX, MaxX, MinY, MaxY;
    bool Taken;
  } cases[] = {{18, 33, 3, 12, true},           {20, 30, 5, 9, true},           {18 - hair, 33, 3, 12, false},
               {18, 33 + hair, 3, 12, false},   {18, 33, 3 - hair, 12, false},  {18, 33, 3, 12 + hair, false},
               {nan, 30, 5, 9, false},          {20, 30, 5, inf, false},        {-inf, 30, 5, 9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(sys::FormatC("%g %g %g %g", c.MinX, c.MaxX, c.MinY, c.MaxY));
    TRunExtent e;
    e.Add(c.MinX, c.MinY), e.Add(c.MaxX, c.MaxY);
    EXPECT_EQ(block.TakesAll(e), c.Taken);
    // Each corner on its own is taken or refused by the cell's sampler
    // alike.
    if (!std::isnan(c.MinX)) {
      uint8_t v = 77;
      bool all = true;
      for (const double X : {c.MinX, c.MaxX})
        for (const double Y : {c.MinY, c.MaxY}) all = block.Sample(base::VERTEX{X, Y}, nullptr, &v) && all;
      EXPECT_EQ(all, c.Taken);
    }
  }
  TRunExtent unordered;
  unordered.Add(20, 5), unordered.Add(nan, 6), unordered.Add(30, 9);
  EXPECT_FALSE(block.TakesAll(unordered));
  EXPECT_FALSE(block.TakesAll(TRunExtent{}));
}

// Blocks put together from kept tiles hold what the raster's own block
// read gives, for grey and colour photos in many small tiles, with room
// for only four tiles so that tiles are let go and read again, blocks
// over several tiles and at the image's edges among them.
TEST_F(OrthophotoSameTest, BlocksFromKeptTilesAreTheRastersBlocks) {
  for (const int cell : {1, 3}) {
    SCOPED_TRACE(cell);
    const std::string name = Path(cell == 1 ? "kept1.frm" : "kept3.frm");
    ASSERT_TRUE(rtest::WriteRaster(name, cell, 300, 200, [cell](uint32_t c, uint32_t r, uint8_t* v) {
      for (int k = 0; k < cell; ++k) v[k] = uint8_t(Hash(c * 7919 + r * 31 + uint32_t(k)));
    }, 64));
    TRef<IRaster> photo(OpenRaster(name.c_str(), 16, 1));
    ASSERT_TRUE(photo);
    TSourceTiles tiles(photo.Get(), 64 * 64 * cell);
    ASSERT_TRUE(tiles.Usable());
    for (uint32_t k = 0; k < 120; ++k) {
      const int32_t left = int32_t(Hash(k * 4 + 1) % 300), top = int32_t(Hash(k * 4 + 2) % 200);
      const int32_t w = 1 + int32_t(Hash(k * 4 + 3) % uint32_t(300 - left));
      const int32_t h = 1 + int32_t(Hash(k * 4 + 4) % uint32_t(200 - top));
      SCOPED_TRACE(sys::FormatC("%d %d %d %d", left, top, w, h));
      std::vector<uint8_t> want(size_t(w) * size_t(h) * size_t(cell), 0), got(want.size(), 77);
      ASSERT_TRUE(photo->GetPixelBlock(left, top, w, h, want.data()));
      ASSERT_TRUE(tiles.GetBlock(left, top, w, h, got.data()));
      ASSERT_EQ(got, want);
    }
  }
}

// Values that lie at or next to a half (within a millionth to a few
// ten-thousandths of one) round in the run sampling as the cell's sampler
// rounds them, between neighbours far apart (0 and 255, 37 and 200) and at
// several fractions down the rows: the vector forms may weigh in a shorter
// arithmetic only where it cannot round otherwise.
TEST_F(OrthophotoSameTest, RunSamplingRoundsValuesNearHalvesAsTheCellSampler) {
  rtest::MemRaster photo(16, 8, 1);
  std::vector<uint8_t> cells(16 * 8, 0);
  for (int32_t c = 0; c < 16; ++c) cells[size_t(64 + c)] = c % 2 ? 255 : 0, cells[size_t(80 + c)] = c % 2 ? 200 : 37;
  ASSERT_TRUE(photo.SetPixelBlock(0, 0, 16, 8, cells.data()));
  // Between columns 6 and 7 of rows 4 and 5 (0 to 255 above, 37 to 200
  // below) the value at fractions dx, dy is dx (255 - 92 dy) + 37 dy: the
  // fraction dx that gives each wanted value.
  std::vector<double> x, y;
  for (const double dy : {0.0, 0.25, 0.5, 1.0 / 3, 0.9})
    for (int32_t n = 0; n < 255; n += 3)
      for (const double off : {0.0, 1e-7, -1e-7, 3e-6, -3e-6, 2e-5, -2e-5, 1e-4, -1e-4, 3e-4, -3e-4, 1e-3}) {
        const double dx = (n + 0.5 + off - 37 * dy) / (255 - 92 * dy);
        if (dx >= 0 && dx < 1) x.push_back(6 + dx), y.push_back(4 + dy);
      }
  ASSERT_GT(x.size(), 2000u);
  // A block of the whole photo, and one of the places' surroundings that
  // starts inside it.
  for (const auto& box : {std::array<double, 4>{0, 15, 0, 7}, std::array<double, 4>{6, 7, 4, 5}}) {
    SCOPED_TRACE(box[0]);
    TSourceBlock block;
    std::vector<uint8_t> buf;
    TPositionBox b;
    b.Add(box[0], box[2], 16, 8), b.Add(box[1], box[3], 16, 8);
    ASSERT_TRUE(block.Read(&photo, b, buf));
    std::vector<uint8_t> want(x.size(), 77);
    for (size_t k = 0; k < x.size(); ++k) ASSERT_TRUE(block.Sample(base::VERTEX{x[k], y[k]}, nullptr, &want[k]));
    for (const TVectorUnit unit : kUnits) {
      SCOPED_TRACE(UnitName(unit));
      LimitVectorUnit(unit);
      std::vector<uint8_t> got(x.size(), 77);
      block.SampleRun8(x.data(), y.data(), int32_t(x.size()), got.data());
      size_t differ = 0;
      for (size_t k = 0; k < x.size(); ++k) differ += got[k] != want[k];
      EXPECT_EQ(differ, 0u);
      // The same run with its extent, taken whole by the block.
      TRunExtent e;
      for (size_t k = 0; k < x.size(); ++k) e.Add(x[k], y[k]);
      ASSERT_TRUE(block.TakesAll(e));
      std::fill(got.begin(), got.end(), 77);
      block.SampleRun8(x.data(), y.data(), int32_t(x.size()), got.data(), e);
      differ = 0;
      for (size_t k = 0; k < x.size(); ++k) differ += got[k] != want[k];
      EXPECT_EQ(differ, 0u);
    }
  }
}

}  // namespace
