// The stroke primitives by pixels: the dash walk, signs along a line and at
// its ends, the offset line, and the drawing order of a style's elements.
#include <gtest/gtest.h>

#include "landscribe/mapview/symbols/LineStyles.h"
#include "landscribe/mapview/symbols/Strokes.h"
#include "symbol_test_util.h"

namespace {

using gdi::Point;
using symtest::Obj;

constexpr gdi::Color kInk = gdi::clBlack;

// The covered columns of row y between x0 and x1 as a string of '#' and '.'.
std::string Row(const gdi::Bitmap& b, int y, int x0, int x1, gdi::Color c = kInk) {
  std::string s;
  for (int x = x0; x < x1; ++x) s += b.Pixel(x, y) == c ? '#' : '.';
  return s;
}
std::string Column(const gdi::Bitmap& b, int x, int y0, int y1, gdi::Color c = kInk) {
  std::string s;
  for (int y = y0; y < y1; ++y) s += b.Pixel(x, y) == c ? '#' : '.';
  return s;
}

TEST(DashWalk, PhaseZeroDashTenGapFiveOnFortyPixels) {
  gdi::Bitmap b = symtest::WhiteBitmap(60, 30);
  const Point line[] = {{10, 15}, {50, 15}};
  DashWalk(b.canvas(), line, 2, 0, 10, 5, 1, kInk);
  EXPECT_EQ(std::string(10, '#') + std::string(5, '.') + std::string(10, '#') + std::string(5, '.') +
                std::string(10, '#'),
            Row(b, 15, 10, 50));
  EXPECT_EQ(0, symtest::Count(b, kInk, 0, 0, 10, 30) + symtest::Count(b, kInk, 50, 0, 60, 30));
  EXPECT_EQ(30, symtest::Count(b, kInk));
}

TEST(DashWalk, PhaseShiftsThePatternAndWidthWidensIt) {
  gdi::Bitmap b = symtest::WhiteBitmap(60, 30);
  const Point line[] = {{10, 15}, {50, 15}};
  DashWalk(b.canvas(), line, 2, 4, 10, 5, 3, kInk);
  const std::string want = std::string(4, '.') + std::string(10, '#') + std::string(5, '.') + std::string(10, '#') +
                           std::string(5, '.') + std::string(6, '#');
  for (int y : {14, 15, 16}) EXPECT_EQ(want, Row(b, y, 10, 50)) << "row " << y;
  EXPECT_EQ(0, symtest::Count(b, kInk, 0, 17, 60, 30));
}

TEST(DashWalk, ADashThreePixelsBeforeARightAngleTurnsTheCorner) {
  gdi::Bitmap b = symtest::WhiteBitmap(50, 50);
  const Point line[] = {{10, 10}, {30, 10}, {30, 40}};
  DashWalk(b.canvas(), line, 3, 17, 10, 100, 1, kInk);
  EXPECT_EQ(std::string(7, '.') + std::string(3, '#'), Row(b, 10, 20, 30));
  // The rest of the dash, 7 pixels with the corner, runs down from it.
  EXPECT_EQ(std::string(7, '#') + std::string(10, '.'), Column(b, 30, 10, 27));
  EXPECT_EQ(10, symtest::Count(b, kInk));
}

TEST(DashWalk, EveryDashCoversAPixelAndEmptyPeriodsAreSkipped) {
  gdi::Bitmap b = symtest::WhiteBitmap(60, 60);
  const Point diagonal[] = {{5, 5}, {55, 55}};
  DashWalk(b.canvas(), diagonal, 2, 0, 1, 9, 1, kInk);
  // Ten periods on about 70 pixels of length: eight marks, none empty.
  int marks = 0;
  for (int i = 0; i < 60; ++i) marks += b.Pixel(i, i) == kInk;
  EXPECT_GE(marks, 7);
  // A period of 0 or less never advances: nothing is drawn, and the call
  // returns.
  gdi::Bitmap z = symtest::WhiteBitmap(60, 60);
  DashWalk(z.canvas(), diagonal, 2, 0, 0, 0, 1, kInk);
  DashWalk(z.canvas(), diagonal, 2, 0, 5, -5, 1, kInk);
  DashWalk(z.canvas(), diagonal, 2, 0, -3, 1, 1, kInk);
  EXPECT_EQ(0, symtest::NonWhite(z));
  // A huge negative phase keeps its pattern and ends.
  gdi::Bitmap a = symtest::WhiteBitmap(60, 30), n = symtest::WhiteBitmap(60, 30);
  const Point line[] = {{10, 15}, {50, 15}};
  DashWalk(a.canvas(), line, 2, 0, 10, 5, 1, kInk);
  DashWalk(n.canvas(), line, 2, -15 * 100000000, 10, 5, 1, kInk);
  EXPECT_EQ(Row(a, 15, 0, 60), Row(n, 15, 0, 60));
}

// A damaged library can give a pen a hundred million pixels wide or a
// negative dash on a line far longer than the bitmap: only the dashes that
// can reach the bitmap are drawn, with the picture they make, and the call
// ends (it drew every dash of the line before: ten million and more).
TEST(DashWalk, AHugePenOrANegativeDashOnAVeryLongLineDrawsOnlyWhatIsSeen) {
  const Point longLine[] = {{-100000000, 20}, {100000000, 20}};
  // Flat caps: dashes 10 px along the line and 10^8 px across it are
  // stripes over the whole bitmap, starting where the period does.
  gdi::Bitmap wide = symtest::WhiteBitmap(40, 40);
  DashWalk(wide.canvas(), longLine, 2, 0, 10, 10, 100000000, kInk);
  const std::string stripes = std::string(10, '#') + std::string(10, '.') + std::string(10, '#') + std::string(10, '.');
  for (int y : {0, 20, 39}) EXPECT_EQ(stripes, Row(wide, y, 0, 40)) << "row " << y;
  // A negative dash draws its ticks back from each position: the same ticks
  // as on a short line whose periods fall on the same pixels.
  const Point shortLine[] = {{-100, 20}, {100, 20}};
  gdi::Bitmap back = symtest::WhiteBitmap(40, 40), near = symtest::WhiteBitmap(40, 40);
  DashWalk(back.canvas(), longLine, 2, 0, -3, 13, 1, kInk);
  DashWalk(near.canvas(), shortLine, 2, 0, -3, 13, 1, kInk);
  EXPECT_EQ(Row(near, 20, 0, 40), Row(back, 20, 0, 40));
  EXPECT_GT(symtest::Count(near, kInk), 0);
  EXPECT_EQ(symtest::Count(near, kInk), symtest::Count(back, kInk));
}

TEST(SignsAlongLine, SpacingTwentyOnFiftyPixelsPlacesSignsAtTenAndThirty) {
  gdi::Bitmap b = symtest::WhiteBitmap(80, 30);
  const Point line[] = {{10, 15}, {60, 15}};
  TSignListRec list{1, 0, 0, 0, 0};
  const TDrawObjs tick = {Obj(1, kInk, {{0, -4}, {0, 5}})};
  SignsAlongLine(b.canvas(), line, 2, 0, 20, false, list, tick);
  std::string want(80, '.');
  want[20] = want[40] = '#';
  EXPECT_EQ(want, Row(b, 12, 0, 80));
  // Turned with the line: on a downward line the tick lies across it.
  gdi::Bitmap v = symtest::WhiteBitmap(30, 80);
  const Point down[] = {{15, 10}, {15, 60}};
  SignsAlongLine(v.canvas(), down, 2, 0, 20, true, list, tick);
  EXPECT_EQ(symtest::Count(v, kInk, 0, 20, 30, 21), 9);
  // Spacing 0 or less draws nothing and returns.
  gdi::Bitmap z = symtest::WhiteBitmap(80, 30);
  SignsAlongLine(z.canvas(), line, 2, 0, 0, false, list, tick);
  SignsAlongLine(z.canvas(), line, 2, 0, -4, false, list, tick);
  EXPECT_EQ(0, symtest::NonWhite(z));
}

TEST(SignsAlongLine, SignsRunOnAcrossVertices) {
  gdi::Bitmap b = symtest::WhiteBitmap(60, 60);
  const Point line[] = {{10, 10}, {25, 10}, {25, 50}};
  TSignListRec list{1, 0, 0, 0, 0};
  const TDrawObjs dot = {Obj(2, kInk, {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}, 1, kInk)};
  SignsAlongLine(b.canvas(), line, 3, 0, 20, false, list, dot);
  // Arc lengths 10 and 30: (20, 10) on the first segment, (25, 25) on the second.
  EXPECT_EQ(kInk, b.Pixel(20, 10));
  EXPECT_EQ(kInk, b.Pixel(25, 25));
  EXPECT_EQ(kInk, b.Pixel(25, 45));
  EXPECT_EQ(gdi::clWhite, b.Pixel(25, 15));
}

// A sign reaching far beyond the bitmap (a damaged library) along a line of
// four hundred million pixels at a spacing of two: only the signs near the
// bitmap are placed, so the drawing ends, and they cover it as they should.
TEST(SignsAlongLine, AHugeSignOnAHugeLineIsPlacedOnlyNearTheBitmap) {
  gdi::Bitmap b = symtest::WhiteBitmap(60, 60);
  const Point line[] = {{-200000000, 30}, {200000000, 30}};
  TSignListRec list{1, 0, 0, 0, 0};
  // A tick across the bitmap and a speck half a thousand million pixels away.
  const TDrawObjs tick = {Obj(1, kInk, {{0, -40}, {0, 40}}), Obj(1, kInk, {{500000000, 0}, {500000001, 0}})};
  SignsAlongLine(b.canvas(), line, 2, 0, 2, false, list, tick);
  // At every odd column.
  EXPECT_EQ(symtest::Count(b, kInk, 0, 0, 60, 60), 30 * 60);
  EXPECT_EQ(b.Pixel(1, 0), kInk);
  EXPECT_EQ(b.Pixel(2, 0), gdi::clWhite);
}

// Dashes of a width of three hundred million pixels (a damaged library)
// along a line of four hundred million: the drawing ends, and the dashes
// near the bitmap cover it across as they should.
TEST(DashWalk, AHugeWidthOnAHugeLineEndsAndCoversTheBitmapAcross) {
  gdi::Bitmap b = symtest::WhiteBitmap(60, 60);
  const Point line[] = {{-200000000, 30}, {200000000, 30}};
  DashWalk(b.canvas(), line, 2, 0, 5, 5, 300000000, kInk);
  EXPECT_EQ("#####.....#####.....", Row(b, 0, 0, 20));
  EXPECT_EQ(std::string(60, '#'), Column(b, 2, 0, 60));
  EXPECT_EQ(30 * 60, symtest::Count(b, kInk));
}

TEST(SignsAtEnds, StartEndAndMiddleSigns) {
  gdi::Bitmap b = symtest::WhiteBitmap(80, 40);
  const Point line[] = {{10, 20}, {70, 20}};
  TSignListRec rec{1, 0, 0, 0, 0};
  // An arrow-like mark pointing along +X from its anchor.
  const TDrawObjs mark = {Obj(1, gdi::clRed, {{0, 0}, {6, 0}})};
  const TDrawObjs bar = {Obj(1, gdi::clBlue, {{0, -5}, {0, 6}})};
  SignsAtEnds(b.canvas(), line, 2, rec, mark, rec, mark, rec, bar, false);
  EXPECT_EQ(gdi::clRed, b.Pixel(13, 20));   // start: turned along the line, ahead of p0
  EXPECT_EQ(gdi::clRed, b.Pixel(73, 20));   // end: turned along the last segment, beyond p(n-1)
  EXPECT_EQ(gdi::clBlue, b.Pixel(40, 16));  // middle, unturned
  EXPECT_EQ(gdi::clWhite, b.Pixel(7, 20));
}

TEST(OffsetLine, LeftOfTravelAndCornersAtTheCrossingOfTheShiftedSegments) {
  std::vector<Point> out;
  const Point straight[] = {{10, 20}, {50, 20}};
  OffsetLine(straight, 2, 5, out);
  EXPECT_EQ((std::vector<Point>{{10, 15}, {50, 15}}), out);
  const Point corner[] = {{10, 30}, {40, 30}, {40, 60}};
  OffsetLine(corner, 3, 5, out);
  EXPECT_EQ((std::vector<Point>{{10, 25}, {45, 25}, {45, 60}}), out);
  OffsetLine(corner, 3, -5, out);
  EXPECT_EQ((std::vector<Point>{{10, 35}, {35, 35}, {35, 60}}), out);
  // Straight on: the shifted ends meet, the vertex is kept shifted.
  const Point on[] = {{0, 0}, {10, 0}, {20, 0}};
  OffsetLine(on, 3, 3, out);
  EXPECT_EQ((std::vector<Point>{{0, -3}, {10, -3}, {20, -3}}), out);
  // A hairpin: the shifted segments are parallel, the vertex is their middle.
  const Point hairpin[] = {{0, 0}, {100, 0}, {0, 1}};
  OffsetLine(hairpin, 3, 4, out);
  ASSERT_EQ(3u, out.size());
  // A needle-sharp corner lies far away but stays a drawable coordinate.
  const Point sharp[] = {{0, 0}, {1000000, 0}, {0, 1}};
  OffsetLine(sharp, 3, 1000, out);
  for (const Point& p : out) {
    EXPECT_LE(std::abs(p.x), 1 << 28);
    EXPECT_LE(std::abs(p.y), 1 << 28);
  }
}

TEST(OffsetLine, ClosedRingJoinsAtItsFirstPoint) {
  std::vector<Point> out;
  const Point ring[] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}};
  OffsetRing(ring, 5, -3, out);
  EXPECT_EQ((std::vector<Point>{{13, 13}, {37, 13}, {37, 37}, {13, 37}, {13, 13}}), out);
}

TLineStyle OrderStyle() {
  TLineStyle s;
  s.Rec.NSimple = 1;
  s.Rec.Simple[0] = {int32_t(gdi::clRed), 5, 0, 0, 0, 0};
  s.Rec.NDouble = 1;
  s.Rec.Double[0] = {int32_t(gdi::clBlue), 5, int32_t(gdi::clBlue), 0, 0, 0, {0, 0}};
  s.Rec.NDash = 1;
  s.Rec.Dash[0] = {int32_t(gdi::clLime), 7, 0, 0, 10, 5, 3, {0, 0}};  // order 3 = element count
  return s;
}

TEST(StyleElements, EqualOrdersInKindOrderAndOrderAtTheCountNeverDrawn) {
  gdi::Bitmap b = symtest::WhiteBitmap(60, 30);
  const Point line[] = {{10, 15}, {50, 15}};
  DrawStyleElements(b.canvas(), OrderStyle(), nullptr, line, 2, false);
  EXPECT_EQ(gdi::clBlue, b.Pixel(30, 15));  // the double line comes after the simple one
  EXPECT_EQ(0, symtest::Count(b, gdi::clLime));
  EXPECT_EQ(0, symtest::Count(b, gdi::clRed, 12, 0, 48, 30));
  // With the simple line moved to order 1 it comes last.
  TLineStyle s = OrderStyle();
  s.Rec.Simple[0].Order = 1;
  s.Rec.Dash[0].Order = -1;
  gdi::Bitmap c = symtest::WhiteBitmap(60, 30);
  DrawStyleElements(c.canvas(), s, nullptr, line, 2, false);
  EXPECT_EQ(gdi::clRed, c.Pixel(30, 15));
  EXPECT_EQ(0, symtest::Count(c, gdi::clLime));
}

TEST(StyleElements, OffsetFiveDrawsFivePixelsAboveALeftToRightLine) {
  TLineStyle s;
  s.Rec.NDouble = 1;
  s.Rec.Double[0] = {int32_t(kInk), 1, int32_t(kInk), 0, 5, 0, {0, 0}};
  gdi::Bitmap b = symtest::WhiteBitmap(60, 30);
  const Point line[] = {{10, 20}, {50, 20}};
  DrawStyleElements(b.canvas(), s, nullptr, line, 2, false);
  EXPECT_EQ(std::string(40, '#'), Row(b, 15, 10, 50));
  EXPECT_EQ(40, symtest::Count(b, kInk));
}

std::string LibraryWith(const std::vector<TLineStyle>& styles) {
  return symtest::WriteLibrary("styles.lin", 'L', styles, WriteLineStyle);
}

TEST(LineStyles, DrawLineCleansRepeatsAndNumbersFromOne) {
  TLineStyle red = OrderStyle(), ink;
  ink.Rec.NSimple = 1;
  ink.Rec.Simple[0] = {int32_t(kInk), 1, 0, 0, 0, 0};
  TZCL lib;
  ASSERT_TRUE(lib.OpenLFile(LibraryWith({ink, red})));
  ASSERT_EQ(2, lib.Count());
  const Point pts[] = {{10, 15}, {10, 15}, {50, 15}};
  gdi::Bitmap a = symtest::WhiteBitmap(60, 30), b = symtest::WhiteBitmap(60, 30), c = symtest::WhiteBitmap(60, 30);
  lib.DrawLine(a.canvas().Handle(), 0, pts, 3, false);
  lib.DrawLine(b.canvas().Handle(), 1, pts, 3, false);
  EXPECT_EQ(std::string(40, '#'), Row(a, 15, 10, 50));
  EXPECT_EQ(40, symtest::NonWhite(a));
  EXPECT_EQ(Row(a, 15, 0, 60), Row(b, 15, 0, 60));
  // Out of range, or a single distinct point: nothing.
  lib.DrawLine(c.canvas().Handle(), 3, pts, 3, false);
  lib.DrawLine(c.canvas().Handle(), 1, pts, 2, false);
  EXPECT_EQ(0, symtest::NonWhite(c));
  // Style 2 after style 1 takes its own pens; the slower path draws the same.
  lib.DrawLine(c.canvas().Handle(), 2, pts, 3, false);
  gdi::Bitmap d = symtest::WhiteBitmap(60, 30);
  lib.SetSpeed(false);
  lib.DrawLine(d.canvas().Handle(), 2, pts, 3, false);
  EXPECT_EQ(gdi::clBlue, c.Pixel(30, 15));
  for (int y = 0; y < 30; ++y) EXPECT_EQ(Row(c, y, 0, 60, gdi::clBlue), Row(d, y, 0, 60, gdi::clBlue));
}

TEST(LineStyles, InversionInvertsTheTargetTwiceBackToItself) {
  TLineStyle s;
  s.Rec.NDash = 1;
  s.Rec.Dash[0] = {int32_t(gdi::clRed), 3, 0, 0, 10, 5, 0, {0, 0}};
  TZCL lib;
  ASSERT_TRUE(lib.OpenLFile(LibraryWith({s})));
  gdi::Bitmap b = symtest::WhiteBitmap(60, 30);
  const Point pts[] = {{10, 15}, {50, 15}};
  lib.DrawLine(b.canvas().Handle(), 1, pts, 2, true);
  EXPECT_EQ(gdi::clBlack, b.Pixel(12, 15));  // white inverted, whatever the colour
  lib.DrawLine(b.canvas().Handle(), 1, pts, 2, true);
  EXPECT_EQ(0, symtest::NonWhite(b));
}

}  // namespace

namespace {

// Dashes and signs far outside the bitmap are passed over, not drawn: what
// a small bitmap shows of a long line must be what a large one shows there.
TEST(StrokesOutsideTheBitmap, ASmallBitmapShowsWhatALargeOneShowsThere) {
  constexpr int kShift = 1500;
  const Point small[] = {{-1400, 40}, {30, 12}, {40, 25}, {1300, 700}};
  Point large[4];
  for (int i = 0; i < 4; ++i) large[i] = {small[i].x + kShift, small[i].y + kShift};
  TSignListRec list{1, 0, 0, 0, 0};
  const TDrawObjs tick = {Obj(2, gdi::clRed, {{-2, -6}, {2, -6}, {0, 6}}, 1, gdi::clBlue)};
  auto draw = [&](gdi::Bitmap& b, const Point* p) {
    DashWalk(b.canvas(), p, 4, 3, 7, 4, 3, kInk);
    SignsAlongLine(b.canvas(), p, 4, 2, 9, true, list, tick);
  };
  gdi::Bitmap s = symtest::WhiteBitmap(60, 60), l = symtest::WhiteBitmap(3000, 2300);
  draw(s, small);
  draw(l, large);
  ASSERT_GT(symtest::NonWhite(s), 100);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(l.Pixel(x + kShift, y + kShift), s.Pixel(x, y)) << x << "," << y;
}

}  // namespace
