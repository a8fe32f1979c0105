// The orthophoto's resampling after its speed work gives exactly the bytes
// the plain cell-by-cell routine gave, on a rough relief (every cell its own
// height, undefined and ocean cells among them, the relief covering part of
// the ground), for grey and colour photos, bilinear and nearest, with tiles
// that split into several patches and edge tiles cut short.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/georef/OrientUnit.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/reproject/Orthophoto.h"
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

class OrthophotoSameTest : public rtest::ReprojectTest {};

TEST_F(OrthophotoSameTest, FastResamplingGivesThePlainRoutinesBytes) {
  // A photo of sharp texture, so that a position off by a little shows.
  const std::string grey = Make("same.frm", 1, kSide, kSide, [](uint32_t c, uint32_t r, uint8_t* v) {
    v[0] = uint8_t(Hash(c * 7919 + r) & 255);
  }, nullptr);
  const std::string colour = Make("same3.frm", 3, kSide, kSide, [](uint32_t c, uint32_t r, uint8_t* v) {
    const uint32_t h = Hash(c * 104729 + r * 31);
    v[0] = uint8_t(h), v[1] = uint8_t(h >> 8), v[2] = uint8_t(h >> 16);
  }, nullptr);
  // The relief: 7 m cells, each its own height from 50 to 350 m, some
  // undefined or ocean, over the scene's western half only.
  const std::string dem = Make("rough.rlf", 2, 12, 40, [](uint32_t c, uint32_t r, uint8_t* v) {
    const uint32_t h = Hash(c * 131 + r * 7);
    int16_t z = int16_t(50 + h % 301);
    if (h % 13 == 0) z = int16_t(DemUndefValue);
    if (h % 17 == 0) z = int16_t(DemOceanValue);
    std::memcpy(v, &z, 2);
  }, [](double c, double r, double& n, double& e) { n = kY0 + 200 - 7 * r, e = kX0 - 20 + 7 * c; });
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
      priv.AddOpozn(p);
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
  priv.Foto_Suf(0, 0, g.Hm, ax, ay);
  priv.Foto_Suf(mm, 0, g.Hm, bx, by);
  g.S = std::hypot(bx - ax, by - ay) * 0.9;
  g.Xmin = xmin, g.Ymin = ymin;
  g.U = int32_t(std::nearbyint((xmax - xmin) / g.S + 1)), g.V = int32_t(std::nearbyint((ymax - ymin) / g.S + 1));
  ASSERT_GT(g.U, 300);  // more than one tile across, and more than one patch per tile

  TRef<ITransformedRaster> relief(OpenTransformedRaster(dem.c_str(), true, false));
  ASSERT_TRUE(relief && relief->IsReady());
  const struct {
    const std::string* Photo;
    bool Interpolate, Relief;
  } cases[] = {{&grey, true, true}, {&grey, false, true}, {&colour, true, true}, {&grey, true, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(*k.Photo + (k.Interpolate ? " bilinear" : " nearest") + (k.Relief ? " relief" : " flat"));
    g.Interpolate = k.Interpolate;
    TRef<IRaster> photo(OpenRaster(k.Photo->c_str(), 16, 1));
    ASSERT_TRUE(photo);
    const int32_t cs = photo->GetCellSize();
    std::vector<uint8_t> result[2];
    for (int way = 0; way < 2; ++way) {
      const std::string out = Path(way == 0 ? "fast.frm" : "plain.frm");
      sys::DeleteFile(out);
      ASSERT_TRUE(CreateRaster(out.c_str(), g.U, g.V, 300, 70, cs, 0));
      {
        TRef<IRaster> o(OpenRaster(out.c_str(), 16, 0));
        ASSERT_TRUE(o);
        if (way == 0)
          ResampleOrthophoto(photo.Get(), priv, k.Relief ? relief.Get() : nullptr, g, o.Get());
        else
          rtest::PlainResampleOrthophoto(photo.Get(), priv, k.Relief ? relief.Get() : nullptr, g, o.Get());
      }
      int32_t W = 0, H = 0, c = 0;
      result[way] = rtest::ReadAll(out, W, H, c);
      ASSERT_EQ(W, g.U);
      ASSERT_EQ(H, g.V);
    }
    size_t written = 0, differ = 0;
    for (size_t i = 0; i < result[0].size(); ++i) written += result[1][i] != 0, differ += result[0][i] != result[1][i];
    EXPECT_GT(written, result[0].size() / 2);
    EXPECT_EQ(differ, 0u);
  }
}

}  // namespace
