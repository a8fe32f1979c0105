// Area fills by pixels: backgrounds and brushes with holes, hatch gaps,
// pattern tiles with their row shift, and line-style borders drawn round a
// closed ring or opened where the contour leaves the screen buffer.
#include <gtest/gtest.h>

#include <cmath>

#include "landscribe/mapview/symbols/AreaFills.h"
#include "symbol_test_util.h"

namespace {

using gdi::Point;

std::string FillLibrary(const std::vector<TAreaFill*>& fills) {
  return symtest::WriteLibrary("fills.plg", 'P', fills,
                               [](std::string& out, const TAreaFill* f) { WriteAreaFill(out, *f); });
}

// The square (x0, y0) - (x1, y1) as a contour.
std::vector<Point> Square(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

struct Area {
  std::vector<Point> pts;
  std::vector<int32_t> counts;
  Area& Add(const std::vector<Point>& c) {
    pts.insert(pts.end(), c.begin(), c.end());
    counts.push_back(int32_t(c.size()));
    return *this;
  }
};

gdi::Bitmap Draw(TZCP& lib, uint16_t nom, const Area& a, int w = 100, int h = 100) {
  gdi::Bitmap b = symtest::WhiteBitmap(w, h);
  b.canvas().brush.style = gdi::BrushStyle::Clear;  // as the renderer leaves it
  lib.DrawPoly(b.canvas().Handle(), nom, a.pts.data(), a.counts.data(), int32_t(a.counts.size()), false);
  return b;
}

TAreaFill BrushFill(int32_t code, bool background) {
  TAreaFill f;
  f.Inside.Kind = 1;
  f.Inside.BrushCode = code;
  f.Inside.BrushColor = int32_t(gdi::clBlack);
  f.Back.On = background;
  f.Back.Color = int32_t(gdi::clYellow);
  return f;
}

// A pattern of one black pixel in a white (transparent) 3 x 3 tile.
TAreaFill PatternFill(int32_t step, int32_t shift) {
  TAreaFill f;
  f.Inside.Kind = 2;
  f.Inside.StepX = step;
  f.Inside.StepY = step;
  f.Inside.RowShift = shift;
  f.Inside.TranspColor = int32_t(gdi::clWhite);
  f.Pattern = symtest::WhiteBitmap(3, 3);
  f.Pattern.SetPixel(2, 2, gdi::clBlack);
  return f;
}

TEST(AreaFills, HatchGapsTakeTheBackgroundAndHolesStayFree) {
  TAreaFill hatch = BrushFill(2, true), bare = BrushFill(2, false), hollow = BrushFill(1, true),
            solid = BrushFill(0, false);
  TZCP lib;
  ASSERT_TRUE(lib.OpenPFile(FillLibrary({&hatch, &bare, &hollow, &solid})));
  Area a;
  a.Add(Square(10, 10, 90, 90)).Add(Square(40, 40, 60, 60));
  const gdi::Bitmap h = Draw(lib, 1, a);
  // Inside the outer contour, outside the hole: hatch lines and background only.
  const int inner = symtest::Count(h, gdi::clBlack, 15, 15, 35, 85) + symtest::Count(h, gdi::clYellow, 15, 15, 35, 85);
  EXPECT_EQ(20 * 70, inner);
  EXPECT_GT(symtest::Count(h, gdi::clBlack, 15, 15, 35, 85), 50);
  EXPECT_GT(symtest::Count(h, gdi::clYellow, 15, 15, 35, 85), 500);
  EXPECT_EQ(18 * 18, symtest::Count(h, gdi::clWhite, 41, 41, 59, 59));  // the hole
  // Without the background the gaps stay white.
  const gdi::Bitmap b = Draw(lib, 2, a);
  EXPECT_EQ(0, symtest::Count(b, gdi::clYellow));
  EXPECT_GT(symtest::Count(b, gdi::clWhite, 15, 15, 35, 85), 500);
  // A hollow brush paints neither brush nor background.
  EXPECT_EQ(0, symtest::NonWhite(Draw(lib, 3, a)));
  // Fill numbers 0 and 1 are the same fill; a solid brush keeps the hole.
  const gdi::Bitmap z = Draw(lib, 0, a);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) ASSERT_EQ(h.Pixel(x, y), z.Pixel(x, y));
  const gdi::Bitmap s = Draw(lib, 4, a);
  EXPECT_EQ(gdi::clBlack, s.Pixel(20, 20));
  EXPECT_EQ(gdi::clWhite, s.Pixel(50, 50));
  // Out of range: nothing.
  EXPECT_EQ(0, symtest::NonWhite(Draw(lib, 5, a)));
}

TEST(AreaFills, BackgroundUnderAPatternKeepsTheHoleFree) {
  TAreaFill p = PatternFill(4, 0);
  p.Back.On = 1;
  p.Back.Color = int32_t(gdi::clYellow);
  TZCP lib;
  ASSERT_TRUE(lib.OpenPFile(FillLibrary({&p})));
  Area a;
  a.Add(Square(10, 10, 90, 90)).Add(Square(40, 40, 60, 60));
  const gdi::Bitmap b = Draw(lib, 1, a);
  EXPECT_EQ(18 * 18, symtest::Count(b, gdi::clWhite, 41, 41, 59, 59));
  EXPECT_GT(symtest::Count(b, gdi::clBlack, 10, 10, 90, 40), 50);
  EXPECT_GT(symtest::Count(b, gdi::clYellow, 10, 10, 90, 40), 1000);
  EXPECT_EQ(0, symtest::Count(b, gdi::clBlack, 0, 0, 100, 9));
}

// Columns of the black pattern pixels in row y.
std::vector<int> Dots(const gdi::Bitmap& b, int y) {
  std::vector<int> xs;
  for (int x = 0; x < b.Width(); ++x)
    if (b.Pixel(x, y) == gdi::clBlack) xs.push_back(x);
  return xs;
}

TEST(AreaFills, PatternRowsShiftByTheRowShiftFromTheAreasBox) {
  TAreaFill halfDrop = PatternFill(10, 5), noShift = PatternFill(10, 10), zeroStep = PatternFill(0, 0);
  TZCP lib;
  ASSERT_TRUE(lib.OpenPFile(FillLibrary({&halfDrop, &noShift, &zeroStep})));
  Area a;
  a.Add(Square(20, 20, 80, 80));
  // Tiles start one tile (3 pixels) before the box: x = 17 + 10k, the dot
  // at +2; rows likewise from y = 17, the second (dots at y = 29) shifted
  // by 5, the third back in place.
  const gdi::Bitmap h = Draw(lib, 1, a);
  EXPECT_EQ((std::vector<int>{24, 34, 44, 54, 64, 74}), Dots(h, 29));
  EXPECT_EQ((std::vector<int>{29, 39, 49, 59, 69, 79}), Dots(h, 39));
  EXPECT_EQ((std::vector<int>{24, 34, 44, 54, 64, 74}), Dots(h, 49));
  EXPECT_TRUE(Dots(h, 30).empty());
  EXPECT_TRUE(Dots(h, 19).empty());  // the box's first row of tiles is clipped away
  const gdi::Bitmap n = Draw(lib, 2, a);
  EXPECT_EQ(Dots(n, 29), Dots(n, 39));
  // Steps of 0 draw no tiles (and return).
  EXPECT_EQ(0, symtest::NonWhite(Draw(lib, 3, a)));
}

TEST(AreaFills, PatternTransparentColourAndTheTargetsSize) {
  TAreaFill p = PatternFill(6, 0);
  p.Pattern.Fill(gdi::clBlue);
  p.Pattern.SetPixel(0, 0, gdi::clRed);
  p.Inside.TranspColor = int32_t(gdi::clBlue);
  TZCP lib;
  ASSERT_TRUE(lib.OpenPFile(FillLibrary({&p})));
  // A target wider than twice every monitor still gets its pattern
  // throughout.
  const int wide = ScreenBufWidth() + 400;
  Area a;
  a.Add(Square(0, 0, wide, 20));
  const gdi::Bitmap b = Draw(lib, 1, a, wide, 20);
  EXPECT_EQ(0, symtest::Count(b, gdi::clBlue));
  EXPECT_GT(symtest::Count(b, gdi::clRed, wide - 100, 0, wide, 20), 20);
}

TLineStyle DashedBorder() {
  TLineStyle s;
  s.Rec.NDash = 1;
  s.Rec.Dash[0] = {int32_t(gdi::clBlack), 1, 0, 0, 10, 5, 0, {0, 0}};
  return s;
}

TEST(AreaFills, ClosedDashedBorderRunsOnceRoundAndClosesAtTheFirstPoint) {
  TAreaFill f;
  f.Border.Kind = 2;
  f.Style = DashedBorder();
  TZCP lib;
  ASSERT_TRUE(lib.OpenPFile(FillLibrary({&f})));
  Area a;
  a.Add(Square(10, 10, 50, 50));  // perimeter 160
  const gdi::Bitmap b = Draw(lib, 1, a);
  auto at = [&](int x, int y) { return b.Pixel(x, y) == gdi::clBlack; };
  EXPECT_TRUE(at(12, 10));    // 0-10 along the top from the first point
  EXPECT_FALSE(at(22, 10));   // gap 10-15
  EXPECT_TRUE(at(10, 15));    // the last dash, 150-160, ends at the first point
  EXPECT_FALSE(at(10, 22));   // gap 145-150
  EXPECT_TRUE(at(10, 30));    // dash 135-145
}

TEST(AreaFills, BordersInATargetLargerThanTheScreensStayClosed) {
  TAreaFill f;
  f.Border.Kind = 2;
  f.Style = DashedBorder();
  f.Style.Rec.Dash[0].Gap = 4;  // a period of 14 does not divide the perimeter
  TZCP lib;
  ASSERT_TRUE(lib.OpenPFile(FillLibrary({&f})));
  // Right of twice every monitor but inside the bitmap: still one closed
  // ring from its first point, not opened at its second.
  const int x0 = ScreenBufWidth() - 20;
  Area a;
  a.Add(Square(x0, 10, x0 + 40, 50));
  const gdi::Bitmap b = Draw(lib, 1, a, x0 + 100, 60);
  EXPECT_EQ(gdi::clBlack, b.Pixel(x0 + 5, 10));
  EXPECT_EQ(gdi::clWhite, b.Pixel(x0 + 12, 10));
}

TEST(AreaFills, ContourLeavingTheBufferStartsItsPatternThere) {
  TAreaFill f;
  f.Border.Kind = 2;
  f.Style = DashedBorder();
  f.Style.Rec.Dash[0].Width = 3;
  TZCP lib;
  ASSERT_TRUE(lib.OpenPFile(FillLibrary({&f})));
  Area a;
  a.Add({{30, 10}, {90, 10}, {90, 90}, {-30, 90}});
  const gdi::Bitmap b = Draw(lib, 1, a);
  // The pattern starts at (-30, 90) running to (30, 10): direction (0.6, -0.8).
  auto onFirstEdge = [&](double s) {
    return b.Pixel(int(std::lround(-30 + 0.6 * s)), int(std::lround(90 - 0.8 * s))) == gdi::clBlack;
  };
  for (double s : {61.0, 64.0, 76.0, 79.0, 91.0}) EXPECT_TRUE(onFirstEdge(s)) << s;
  for (double s : {57.5, 72.5, 87.5}) EXPECT_FALSE(onFirstEdge(s)) << s;
}

TEST(AreaFills, PenBorderAndInversion) {
  TAreaFill f;
  f.Border.Kind = 1;
  f.Border.Color = int32_t(gdi::clRed);
  f.Border.Width = 1;
  TZCP lib;
  ASSERT_TRUE(lib.OpenPFile(FillLibrary({&f})));
  Area a;
  a.Add(Square(10, 10, 50, 50));
  const gdi::Bitmap b = Draw(lib, 1, a);
  EXPECT_EQ(gdi::clRed, b.Pixel(30, 10));
  EXPECT_EQ(gdi::clWhite, b.Pixel(30, 30));
  gdi::Bitmap inv = symtest::WhiteBitmap(100, 100);
  inv.canvas().brush.style = gdi::BrushStyle::Clear;
  lib.DrawPoly(inv.canvas().Handle(), 1, a.pts.data(), a.counts.data(), 1, true);
  EXPECT_EQ(gdi::clBlack, inv.Pixel(30, 10));
  EXPECT_EQ(gdi::PenMode::Copy, inv.canvas().pen.mode);
  // Nonsense counts are refused.
  const int32_t bad[] = {-4};
  lib.DrawPoly(inv.canvas().Handle(), 1, a.pts.data(), bad, 1, false);
}

}  // namespace
