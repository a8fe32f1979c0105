// Point signs by pixels: raster signs with their anchor, white holes and
// inversion; vector signs placed, scaled and turned by the shared rule.
#include <gtest/gtest.h>

#include <cmath>

#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/SignDraw.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "symbol_test_util.h"

namespace {

using gdi::Point;
using symtest::Obj;

bool Same(const gdi::Bitmap& a, const gdi::Bitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// A 5 x 4 sign: a red frame round a white (transparent) hole, anchor (2, 1).
gdi::Bitmap FramedSign() {
  gdi::Bitmap b(5, 4);
  b.Fill(gdi::clRed);
  b.SetPixel(2, 1, gdi::clWhite);
  b.SetPixel(2, 2, gdi::clWhite);
  return b;
}

std::string RasterLibrary() {
  std::vector<std::string> streams(2);
  WriteRasterSign(streams[0], 2, 1, FramedSign());
  gdi::Bitmap white = symtest::WhiteBitmap(3, 3);
  WriteRasterSign(streams[1], 0, 0, white);
  const std::string path = symtest::ScratchPath("signs.pgm");
  SaveSymbolLibrary(path, 'Z', streams);
  return path;
}

TEST(RasterSigns, AnchorWhiteHolesAndNumbering) {
  TZCR lib;
  ASSERT_TRUE(lib.OpenRFile(RasterLibrary()));
  int32_t w = -1, h = -1;
  lib.GetSizeRZn(1, w, h);
  EXPECT_EQ(5, w);
  EXPECT_EQ(4, h);
  lib.GetSizeRZn(3, w, h);
  EXPECT_EQ(0, w);
  EXPECT_EQ(0, h);

  gdi::Bitmap a(20, 20), b(20, 20);
  a.Fill(gdi::clBlue);
  b.Fill(gdi::clBlue);
  lib.DrawRZnVCL(a.canvas(), 1, 10, 10);
  lib.DrawRZn(b.canvas().Handle(), 0, 10, 10, false);
  EXPECT_TRUE(Same(a, b));  // Nom 0 is Nom 1; both ways draw alike
  EXPECT_EQ(gdi::clRed, a.Pixel(8, 9));    // top-left corner at anchor - (2, 1)
  EXPECT_EQ(gdi::clRed, a.Pixel(12, 12));  // bottom-right
  EXPECT_EQ(gdi::clBlue, a.Pixel(10, 10));  // the white hole shows the target
  EXPECT_EQ(gdi::clBlue, a.Pixel(10, 11));
  EXPECT_EQ(18, symtest::Count(a, gdi::clRed));
  EXPECT_EQ(gdi::SRCCOPY, a.canvas().copyMode);

  // An all-white sign leaves the target as it was.
  gdi::Bitmap c(20, 20);
  c.Fill(gdi::clBlue);
  lib.DrawRZnVCL(c.canvas(), 2, 10, 10);
  EXPECT_EQ(400, symtest::Count(c, gdi::clBlue));
}

TEST(RasterSigns, InversionXorsTheColoursWithoutTheMask) {
  TZCR lib;
  ASSERT_TRUE(lib.OpenRFile(RasterLibrary()));
  gdi::Bitmap a = symtest::WhiteBitmap(20, 20);
  lib.DrawRZn(a.canvas().Handle(), 1, 10, 10, true);
  EXPECT_EQ(gdi::Color(0xFFFF00), a.Pixel(8, 9));  // white XOR red
  EXPECT_EQ(gdi::clWhite, a.Pixel(10, 10));        // black in the colour image: unchanged
  lib.DrawRZn(a.canvas().Handle(), 1, 10, 10, true);
  EXPECT_EQ(0, symtest::NonWhite(a));
}

TEST(SignPlacement, AngleNormalisation) {
  const int32_t rows[][2] = {{0, 360}, {360, 360}, {450, 90}, {-450, -90}, {720, 0}, {-30, -30}, {90, 90}};
  for (const auto& r : rows) EXPECT_EQ(r[1], NormalizeSignAngle(r[0])) << r[0];
  // Halves to even.
  EXPECT_EQ(2, RoundPx(2.5));
  EXPECT_EQ(4, RoundPx(3.5));
  EXPECT_EQ(-2, RoundPx(-2.5));
  EXPECT_EQ(0, RoundPx(std::nan("")));
}

TEST(SignPlacement, PositiveAnglesTurnClockwiseOnScreen) {
  const TDrawObj seg = Obj(1, gdi::clBlack, {{0, 0}, {10, 0}});
  gdi::Bitmap b = symtest::WhiteBitmap(40, 40);
  DrawSignObject(b.canvas(), seg, 0, 0, 20, 20, 1, 1, 90, true);
  EXPECT_EQ(gdi::clBlack, b.Pixel(20, 25));  // +X turned towards +Y: downwards
  EXPECT_EQ(0, symtest::Count(b, gdi::clBlack, 21, 0, 40, 40));
}

TEST(SignPlacement, ObjectsWithTooFewPointsDrawNothing) {
  const TDrawObj rows[] = {Obj(1, 0, {{0, 0}}),           Obj(4, 0, {{0, 0}, {5, 5}, {0, 9}}),
                           Obj(7, 0, {{0, 0}, {5, 5}}),   Obj(10, 0, {{0, 0}}),
                           Obj(9, 0, {{3, 3}}),           Obj(2, 0, {}),
                           Obj(3, 0, {{0, 0}, {9, 9}}),   Obj(11, 0, {{0, 0}, {9, 9}})};
  for (const TDrawObj& o : rows) {
    gdi::Bitmap b = symtest::WhiteBitmap(30, 30);
    DrawSignObject(b.canvas(), o, 0, 0, 10, 10, 1, 1, 0, true);
    EXPECT_EQ(0, symtest::NonWhite(b)) << "kind " << o.Head.TypeObj;
  }
}

TEST(SignPlacement, CircleKindTenScalesIntoAnEllipse) {
  const TDrawObj circle = Obj(10, gdi::clBlack, {{0, 99}, {10, 0}});  // centre (0, 0), radius 10
  gdi::Bitmap b = symtest::WhiteBitmap(80, 60);
  DrawSignObject(b.canvas(), circle, 0, 0, 40, 30, 2, 1, 0, true);
  const gdi::Rect box = symtest::BoxOf(b, gdi::clBlack);
  EXPECT_EQ(40, box.Width());
  EXPECT_EQ(20, box.Height());
  EXPECT_EQ(20, box.left);
  EXPECT_EQ(20, box.top);
}

TVectorSign EllipseSign(int32_t w, int32_t h) {
  TVectorSign s;
  // Extreme points: top, right, bottom, left, the box (0, 0) - (w, h).
  s.Objs.push_back(Obj(4, gdi::clBlack, {{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}}, 1, gdi::clRed));
  s.Objs.push_back(Obj(1, gdi::clBlue, {{w / 2, h / 2}, {w, h / 2}}));
  s.XC = w / 2;
  s.YC = h / 2;
  s.SizeValue = 25000;
  return s;
}

std::string VectorLibrary(const std::vector<TVectorSign>& signs) {
  return symtest::WriteLibrary("signs.vgm", 'V', signs, WriteVectorSign);
}

gdi::Bitmap DrawV(TZCV& lib, uint16_t nom, float k, int32_t angle, bool fill = true) {
  gdi::Bitmap b = symtest::WhiteBitmap(80, 80);
  lib.DrawVZn(b.canvas().Handle(), nom, 40, 40, k, k, angle, fill, false);
  return b;
}

TEST(VectorSigns, NumberingAndAnglesThatDrawAlike) {
  TZCV lib;
  ASSERT_TRUE(lib.OpenVFile(VectorLibrary({EllipseSign(40, 20), EllipseSign(3, 2)})));
  EXPECT_TRUE(Same(DrawV(lib, 0, 1, 30), DrawV(lib, 1, 1, 30)));
  EXPECT_TRUE(Same(DrawV(lib, 1, 1, 0), DrawV(lib, 1, 1, 360)));
  // 450 is 90, the ellipse axis-aligned in both: 20 wide, 40 high.
  const gdi::Bitmap a = DrawV(lib, 1, 1, 450), b = DrawV(lib, 1, 1, 90);
  EXPECT_TRUE(Same(a, b));
  const gdi::Rect box = symtest::BoxOf(a, gdi::clBlack);
  EXPECT_EQ(20, box.Width());
  EXPECT_EQ(40, box.Height());
  EXPECT_GT(symtest::Count(a, gdi::clRed), 400);  // filled
  EXPECT_EQ(0, symtest::NonWhite(DrawV(lib, 3, 1, 0)));
}

TEST(VectorSigns, TurnedEllipseIsBezierArcsFloodFilledOnlyWhenLargeEnough) {
  TZCV lib;
  ASSERT_TRUE(lib.OpenVFile(VectorLibrary({EllipseSign(40, 20), EllipseSign(3, 2)})));
  const gdi::Bitmap big = DrawV(lib, 1, 1, 45);
  const gdi::Rect box = symtest::BoxOf(big, gdi::clBlack);
  // Turned by 45 degrees: about as wide as high, not the 40 x 20 box.
  EXPECT_LE(std::abs(box.Width() - box.Height()), 2);
  EXPECT_GT(box.Width(), 30);
  EXPECT_LT(box.Width(), 38);
  EXPECT_GT(symtest::Count(big, gdi::clRed), 300);
  EXPECT_EQ(gdi::clRed, big.Pixel(35, 35));  // on the turned long axis, inside
  EXPECT_EQ(gdi::clWhite, big.Pixel(48, 32));  // across it, outside
  // Box 3 wide at Kx = Ky = 0.5: 1.5 pixels, no flood fill.
  const gdi::Bitmap tiny = DrawV(lib, 2, 0.5f, 45);
  EXPECT_EQ(0, symtest::Count(tiny, gdi::clRed));
  EXPECT_GT(symtest::Count(tiny, gdi::clBlack), 0);
  // Without the fill flag nothing is filled at any size.
  EXPECT_EQ(0, symtest::Count(DrawV(lib, 1, 1, 45, false), gdi::clRed));
}

TEST(VectorSigns, InversionAndSizes) {
  TVectorSign pie;
  pie.Objs.push_back(Obj(7, gdi::clBlack, {{50, 50}, {60, 50}, {50, 40}}, 1, gdi::clRed));
  pie.Objs.push_back(Obj(1, gdi::clBlack, {{45, 48}, {70, 52}}));
  pie.SizeValue = 100;  // 0.01 mm: not a size
  TZCV lib;
  ASSERT_TRUE(lib.OpenVFile(VectorLibrary({EllipseSign(40, 20), pie})));
  int32_t w = -7, h = -7;
  lib.GetSizeVZn(1, w, h);
  EXPECT_EQ(40, w);
  EXPECT_EQ(20, h);
  lib.GetSizeVZn(2, w, h);  // the pie counts by its square 40..60
  EXPECT_EQ(30, w);
  EXPECT_EQ(20, h);
  w = h = -7;
  lib.GetSizeVZn(9, w, h);
  EXPECT_EQ(-7, w);
  EXPECT_DOUBLE_EQ(2.5, lib.GetSizeVZnMM(1));
  EXPECT_DOUBLE_EQ(0, lib.GetSizeVZnMM(2));
  EXPECT_DOUBLE_EQ(0, lib.GetSizeVZnMM(9));

  gdi::Bitmap b = symtest::WhiteBitmap(80, 80);
  lib.DrawVZn(b.canvas().Handle(), 1, 40, 40, 1, 1, 0, true, true);
  EXPECT_GT(symtest::Count(b, gdi::clBlack), 100);  // white inverted, colours ignored
  EXPECT_EQ(0, symtest::Count(b, gdi::clRed));
  EXPECT_EQ(gdi::PenMode::Copy, b.canvas().pen.mode);
}

}  // namespace
