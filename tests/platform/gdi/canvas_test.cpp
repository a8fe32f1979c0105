/*
 * Draws into small in-memory bitmaps through their canvases and reads single pixels back, so that
 * a wrong edge, raster mode or colour shows at its exact place. A bitmap owns its canvas: a test
 * sets pen, brush, background, clip and copy mode as plain state on it, draws, and that state
 * stays in force for later calls until it is set again. The parameterized cases run once per pixel
 * format, the others mostly on a bitmap of the default format. Expectations rest on new bitmaps
 * being white and on shapes covering half-open ranges, the right and bottom edges left out.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

using namespace gdi;

namespace {

// The set of pixels that differ from `bg`, as text rows ('#' changed).
std::vector<std::string> Changed(const Bitmap& b, Color bg) {
  // Rows are pushed from the top down, so a caller reads the result as got[y][x].
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string r;
    for (int x = 0; x < b.Width(); ++x) r += b.Pixel(x, y) == bg ? '.' : '#';
    rows.push_back(r);
  }
  return rows;
}

// Counts the pixels that differ from bg in the half-open box x0..x1-1, y0..y1-1. A negative x1 or
// y1 stands for the bitmap's full width or height, so the short call counts the whole picture.
int CountNot(const Bitmap& b, Color bg, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = b.Width();
  if (y1 < 0) y1 = b.Height();
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += b.Pixel(x, y) != bg;
  return n;
}

// The parameter is the pixel format each case gives its bitmap; one set of expectations has to
// hold for both.
class CanvasFormats : public ::testing::TestWithParam<PixelFormat> {};

}  // namespace

TEST_P(CanvasFormats, RectangleExcludesRightAndBottomEdges) {
  Bitmap b(8, 8, GetParam());
  Canvas& c = b.canvas();
  c.pen.color = clBlack;
  c.brush.color = clRed;
  c.Rectangle(0, 0, 4, 4);
  // A blank marks a pixel filled by the brush. The loop below tests for '.' alone, so '#' and
  // blank both mean changed, and the colours are checked apart after it.
  std::vector<std::string> want = {"####....", "#  #....", "#  #....", "####....", "........", "........",
                                   "........", "........"};
  auto got = Changed(b, clWhite);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(got[y][x] == '#', want[y][x] != '.') << x << "," << y;
  EXPECT_EQ(b.Pixel(0, 0), clBlack);
  EXPECT_EQ(b.Pixel(1, 1), clRed);
  EXPECT_EQ(b.Pixel(3, 3), clBlack);

  // With a clear pen the fill stops one pixel earlier.
  b.Fill(clWhite);
  c.pen.style = PenStyle::Clear;
  c.Rectangle(0, 0, 4, 4);
  // Three by three pixels, 0..2 each way: without a pen the last row and column that the frame
  // would have covered stay white.
  EXPECT_EQ(CountNot(b, clWhite), 9);
  EXPECT_EQ(b.Pixel(2, 2), clRed);
  EXPECT_EQ(b.Pixel(3, 0), clWhite);
}

TEST_P(CanvasFormats, LinesLeaveOutTheirLastPixel) {
  Bitmap b(10, 10, GetParam());
  Canvas& c = b.canvas();
  c.MoveTo(1, 1);
  c.LineTo(6, 1);
  EXPECT_EQ(c.PenPos(), (Point{6, 1}));
  // The corner (5,3) is left out by the first segment but drawn as the start of the second, so row
  // 3 has no gap. The second segment ends before y = 8: row 7 is inked and row 8 stays empty.
  Point pl[] = {{1, 3}, {5, 3}, {5, 8}};
  c.Polyline(pl, 3);
  auto got = Changed(b, clWhite);
  EXPECT_EQ(got[1], ".#####....");
  EXPECT_EQ(got[3], ".#####....");
  EXPECT_EQ(got[7], ".....#....");
  EXPECT_EQ(got[8], "..........");
}

TEST_P(CanvasFormats, XorDrawnTwiceRestoresEveryPixel) {
  Bitmap b(40, 30, GetParam());
  Canvas& c = b.canvas();
  // A background with different colours everywhere.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) b.SetPixel(x, y, RGB(x * 6, y * 8, (x * y) & 0xFF));
  // The copy must keep pixels of its own: the checks below compare it with b after b has been
  // drawn on.
  Bitmap before(b);
  c.pen.mode = PenMode::Xor;
  c.pen.color = RGB(170, 170, 170);
  c.pen.width = 1;
  // With a clear brush only the frame goes through XOR and the inside is not touched.
  c.brush.style = BrushStyle::Clear;
  // Each pass draws the same frame and line, also where the two cross. XOR with one value twice
  // gives back the start, (p ^ c) ^ c = p.
  for (int pass = 0; pass < 2; ++pass) {
    c.Rectangle(3, 4, 30, 25);
    c.MoveTo(0, 0);
    c.LineTo(39, 29);
  }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(b.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
  // Once drawn, the frame really changed pixels.
  c.Rectangle(3, 4, 30, 25);
  // This third frame is not undone, so its corners differ by exactly the pen colour. The last
  // corner is (29, 24), while (30, 25) lies outside the box.
  EXPECT_EQ(b.Pixel(3, 4), before.Pixel(3, 4) ^ RGB(170, 170, 170));
  EXPECT_EQ(b.Pixel(29, 24), before.Pixel(29, 24) ^ RGB(170, 170, 170));
  EXPECT_EQ(b.Pixel(30, 25), before.Pixel(30, 25));

  // NOT inverts, NOT-XOR is the inverse of XOR; each twice restores too.
  for (PenMode m : {PenMode::Not, PenMode::NotXor}) {
    // Taken anew for each mode, since b still carries the single XOR frame from above.
    Bitmap ref(b);
    c.pen.mode = m;
    c.brush.style = BrushStyle::Solid;
    c.brush.color = RGB(10, 20, 30);
    c.Rectangle(5, 5, 12, 12);
    EXPECT_NE(b.Pixel(8, 8), ref.Pixel(8, 8));
    // Not inverts what is there and pays no heed to the brush; NotXor inverts the XOR of pixel and
    // brush. Applying NotXor twice gives ~(~(p ^ c) ^ c) = p, which the second rectangle relies
    // on.
    Color want = m == PenMode::Not ? ref.Pixel(8, 8) ^ 0xFFFFFF : (ref.Pixel(8, 8) ^ RGB(10, 20, 30)) ^ 0xFFFFFF;
    EXPECT_EQ(b.Pixel(8, 8), want);
    c.Rectangle(5, 5, 12, 12);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(b.Pixel(x, y), ref.Pixel(x, y));
  }
}

TEST_P(CanvasFormats, PolyPolygonLeavesItsHoleOpen) {
  Bitmap b(30, 30, GetParam());
  Canvas& c = b.canvas();
  // Without an outline the pixel counts below are those of the fill alone.
  c.pen.style = PenStyle::Clear;
  c.brush.color = clBlue;
  // Both outlines lie one after the other in a single array, and counts tells where to cut it: the
  // first four points are the outer square, the next four the hole.
  Point pts[] = {{2, 2}, {28, 2}, {28, 28}, {2, 28}, {10, 10}, {20, 10}, {20, 20}, {10, 20}};
  int counts[] = {4, 4};
  c.PolyPolygon(pts, counts, 2);
  EXPECT_EQ(b.Pixel(5, 5), clBlue);
  EXPECT_EQ(b.Pixel(25, 25), clBlue);
  EXPECT_EQ(b.Pixel(15, 15), clWhite);
  // The hole is open over its full half-open range 10..19 both ways, with no fill creeping in
  // along its edges.
  EXPECT_EQ(CountNot(b, clWhite, 10, 10, 20, 20), 0);
  // Alternate filling: the 26 x 26 outer square less the 10 x 10 hole.
  EXPECT_EQ(CountNot(b, clWhite), 26 * 26 - 10 * 10);
}

TEST_P(CanvasFormats, HatchWithOpaqueBackgroundFillsBetweenTheLines) {
  Bitmap b(32, 32, GetParam());
  Canvas& c = b.canvas();
  c.pen.style = PenStyle::Clear;
  c.brush.style = HatchToBrushStyle(HS_HORIZONTAL);
  c.brush.color = clRed;
  c.bkMode = BkMode::Opaque;
  c.bkColor = clYellow;
  Point sq[] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
  c.Polygon(sq, 4);
  int red = 0, yellow = 0, other = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      Color v = b.Pixel(x, y);
      (v == clRed ? red : v == clYellow ? yellow : other)++;
    }
  // Hatch and background must be pure colours; a blended or untouched pixel would land in other.
  EXPECT_EQ(other, 0);
  EXPECT_GT(red, 0);
  // The hatch lines are thinner than the gaps between them, so the background wins the count.
  EXPECT_GT(yellow, red);
  // Horizontal hatch: every row is all hatch or all background.
  for (int y = 0; y < 16; ++y)
    for (int x = 1; x < 16; ++x) EXPECT_EQ(b.Pixel(x, y), b.Pixel(0, y));

  // Transparent: what lay between the lines stays.
  c.bkMode = BkMode::Transparent;
  // This square covers a corner that nothing has drawn on yet, so white there can only be the
  // bitmap's own ground showing through.
  Point sq2[] = {{16, 16}, {32, 16}, {32, 32}, {16, 32}};
  c.Polygon(sq2, 4);
  int white = 0;
  for (int y = 16; y < 32; ++y)
    for (int x = 16; x < 32; ++x) {
      EXPECT_TRUE(b.Pixel(x, y) == clRed || b.Pixel(x, y) == clWhite);
      white += b.Pixel(x, y) == clWhite;
    }
  // More than half of the 256 pixels have to stay white, as the gaps outweigh the lines.
  EXPECT_GT(white, 16 * 8);
}

TEST_P(CanvasFormats, FloodFillStopsAtTheBorderColour) {
  Bitmap b(20, 20, GetParam());
  Canvas& c = b.canvas();
  c.pen.color = clBlack;
  c.brush.style = BrushStyle::Clear;
  c.Rectangle(2, 2, 12, 12);  // a closed frame 2..11
  c.brush.style = BrushStyle::Solid;
  c.brush.color = clLime;
  // A border fill spreads over whatever colours it meets until it reaches the border colour. The
  // inside of the frame is 3..10 both ways, so 8 x 8 = 64 pixels turn lime.
  EXPECT_TRUE(c.FloodFill(5, 5, clBlack, FloodFillType::Border));
  EXPECT_EQ(CountNot(b, clWhite, 3, 3, 11, 11), 64);
  EXPECT_EQ(b.Pixel(5, 5), clLime);
  EXPECT_EQ(b.Pixel(2, 2), clBlack);
  EXPECT_EQ(b.Pixel(12, 12), clWhite);
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
  // Starting on the border colour fills nothing.
  EXPECT_FALSE(c.FloodFill(2, 5, clBlack, FloodFillType::Border));
  // Surface fill: the white outside, around the frame, becomes red.
  c.brush.color = clRed;
  // A surface fill works the other way: it spreads only over pixels of the colour given. The white
  // area runs round the frame, so starting at (0, 0) it gets to the far corner while the lime
  // inside stays.
  EXPECT_TRUE(c.FloodFill(0, 0, clWhite, FloodFillType::Surface));
  EXPECT_EQ(b.Pixel(19, 19), clRed);
  EXPECT_EQ(b.Pixel(5, 5), clLime);
  // The start pixel is lime by now and not the white asked for, so nothing is filled and the call
  // says so. A start outside the bitmap is refused in the same way.
  EXPECT_FALSE(c.FloodFill(5, 5, clWhite, FloodFillType::Surface));
  EXPECT_FALSE(c.FloodFill(-1, 5, clWhite, FloodFillType::Surface));
}

// Without this line the parameterized cases above would have no formats to run with.
INSTANTIATE_TEST_SUITE_P(Both, CanvasFormats, ::testing::Values(PixelFormat::pf24bit, PixelFormat::pf32bit));

TEST(Canvas, EllipseAndPieStayInTheirBox) {
  Bitmap b(20, 20);
  Canvas& c = b.canvas();
  c.brush.color = clRed;
  c.Ellipse(2, 3, 12, 9);
  // Starts inside out, so the first inked pixel sets all four sides. Right and bottom take x + 1
  // and y + 1, which makes the box half-open like the one passed to Ellipse.
  Rect bounds{100, 100, -1, -1};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      if (b.Pixel(x, y) != clWhite) {
        bounds.left = std::min(bounds.left, x);
        bounds.top = std::min(bounds.top, y);
        bounds.right = std::max(bounds.right, x + 1);
        bounds.bottom = std::max(bounds.bottom, y + 1);
      }
  EXPECT_EQ(bounds, (Rect{2, 3, 12, 9}));
  b.Fill(clWhite);
  // A quarter pie: from the right-hand radial counter-clockwise to the top.
  c.Pie(0, 0, 20, 20, 20, 10, 10, 0);
  EXPECT_NE(b.Pixel(14, 5), clWhite);
  EXPECT_EQ(b.Pixel(5, 5), clWhite);
  EXPECT_EQ(b.Pixel(14, 15), clWhite);
}

TEST(Canvas, PathsStrokeWithGeometricPens) {
  Bitmap b(40, 20);
  Canvas& c = b.canvas();
  c.pen.geometric = true;
  // Five pixels centred on y = 10 cover rows 8 to 12, so row 14 has to stay white.
  c.pen.width = 5;
  c.pen.cap = PenCap::Flat;
  c.pen.join = PenJoin::Round;
  c.BeginPath();
  Point pts[] = {{5, 10}, {35, 10}};
  c.Polyline(pts, 2);
  c.EndPath();
  EXPECT_EQ(CountNot(b, clWhite), 0);  // nothing drawn before the stroke
  c.StrokePath();
  EXPECT_EQ(b.Pixel(20, 10), clBlack);
  EXPECT_EQ(b.Pixel(20, 8), clBlack);
  EXPECT_EQ(b.Pixel(20, 12), clBlack);
  EXPECT_EQ(b.Pixel(20, 14), clWhite);
  // Flat caps end at the end points.
  EXPECT_EQ(b.Pixel(3, 10), clWhite);
  // A round or square cap would reach half the width, 2.5 pixels, beyond x = 5 and x = 35 and so
  // ink both of these pixels.
  EXPECT_EQ(b.Pixel(36, 10), clWhite);
}

TEST(Canvas, XorRegionClipsDrawing) {
  Bitmap b(30, 30);
  Canvas& c = b.canvas();
  Point outer[] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}};
  Point inner[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  Region r;
  // The inner square lies wholly in the outer one, so XOR takes it out and leaves a region with a
  // hole.
  r.Combine(Region::FromPolygon(outer, 4), Region::FromPolygon(inner, 4), RegionOp::Xor);
  EXPECT_TRUE(r.Contains(5, 5));
  EXPECT_FALSE(r.Contains(15, 15));
  c.SelectClipRegion(&r);
  c.brush.color = clRed;
  c.FillRect({0, 0, 30, 30});
  EXPECT_EQ(b.Pixel(15, 15), clWhite);
  EXPECT_EQ(b.Pixel(5, 5), clRed);
  // A null region lifts the clip: the same fill now reaches the pixel in the hole.
  c.SelectClipRegion(nullptr);
  c.FillRect({0, 0, 30, 30});
  EXPECT_EQ(b.Pixel(15, 15), clRed);
}

TEST(Canvas, BlockTransfersCombineAsTheirCodesSay) {
  Bitmap src(4, 1), dst(4, 1);
  // All ones and all zeros show the extremes of each operation, the other two mix set and clear
  // bits. For 0x0F0F0F over 0x3C3C3C, AND gives 0x0C0C0C, OR 0x3F3F3F, XOR 0x333333 and DSna
  // 0x303030.
  const Color s[] = {0x0F0F0F, 0xFFFFFF, 0x000000, 0x123456};
  const Color d = 0x3C3C3C;
  for (int x = 0; x < 4; ++x) src.SetPixel(x, 0, s[x]);
  // Pairs a raster code with a function of source and destination that works out the same result.
  // The functions that invert mask with 0xFFFFFF, as ~ also sets the bits above the three colour
  // bytes.
  struct Case {
    uint32_t rop;
    Color (*f)(Color, Color);
  } cases[] = {
      {SRCCOPY, [](Color a, Color) { return a; }},
      {SRCAND, [](Color a, Color b) { return a & b; }},
      {SRCPAINT, [](Color a, Color b) { return a | b; }},
      {SRCINVERT, [](Color a, Color b) { return a ^ b; }},
      {DSna, [](Color a, Color b) { return ~a & b & 0xFFFFFF; }},
      {NOTSRCCOPY, [](Color a, Color) { return ~a & 0xFFFFFF; }},
  };
  for (const Case& k : cases) {
    // The target is refilled for every code, because the transfer before has overwritten it.
    dst.Fill(d);
    ASSERT_TRUE(dst.canvas().BitBlt(0, 0, 4, 1, src.canvas(), 0, 0, k.rop));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Pixel(x, 0), k.f(s[x], d)) << std::hex << k.rop << " at " << x;
  }
  // A mask and colour image (AND, then OR) leave the transparent pixels.
  Bitmap sign(3, 1);
  sign.SetPixel(0, 0, clWhite);
  sign.SetPixel(1, 0, clRed);
  sign.SetPixel(2, 0, clWhite);
  // The mask is white where the sign has the transparent colour and black elsewhere.
  Bitmap mask = sign.MakeMask(clWhite);
  EXPECT_EQ(mask.Pixel(0, 0), clWhite);
  EXPECT_EQ(mask.Pixel(1, 0), clBlack);
  Bitmap colour(sign);
  colour.SetPixel(0, 0, clBlack);
  colour.SetPixel(2, 0, clBlack);
  dst.Fill(clLime);
  Canvas& dc = dst.canvas();
  // AND has to come first: white keeps the lime and black clears a place for the sign, then OR
  // adds red there and black elsewhere changes nothing. The other way round, the mask would wipe
  // out the red just drawn.
  dc.copyMode = SRCAND;
  dc.Draw(1, 0, mask);
  dc.copyMode = SRCPAINT;
  dc.Draw(1, 0, colour);
  EXPECT_EQ(dst.Pixel(1, 0), clLime);
  EXPECT_EQ(dst.Pixel(2, 0), clRed);
  EXPECT_EQ(dst.Pixel(3, 0), clLime);
  // Stretching doubles each pixel.
  Bitmap big(8, 2);
  ASSERT_TRUE(big.canvas().StretchBlt(0, 0, 8, 2, src.canvas(), 0, 0, 4, 1, SRCCOPY));
  // Columns 6 and 7 both come from source column 3, and both rows from its only row.
  EXPECT_EQ(big.Pixel(6, 1), s[3]);
  EXPECT_EQ(big.Pixel(7, 0), s[3]);
}

TEST(Canvas, CosmeticStylesAndBackground) {
  Bitmap b(60, 3);
  Canvas& c = b.canvas();
  c.pen.style = PenStyle::Dash;
  c.bkMode = BkMode::Transparent;
  c.MoveTo(0, 1);
  c.LineTo(60, 1);
  // A dashed line inks more than half of its 60 pixels but not all of them.
  int on = CountNot(b, clWhite);
  EXPECT_GT(on, 30);
  EXPECT_LT(on, 60);
  // Opaque background fills the gaps of a styled pen with the background.
  c.bkMode = BkMode::Opaque;
  c.bkColor = clBlue;
  // Row 2 has not been drawn on, so a gap left open in this line would show as white.
  c.MoveTo(0, 2);
  c.LineTo(60, 2);
  for (int x = 0; x < 60; ++x) EXPECT_NE(b.Pixel(x, 2), clWhite) << x;
}

TEST(Canvas, PatternBrushTilesFromTheOrigin) {
  Bitmap pattern(2, 2);
  pattern.SetPixel(0, 0, clRed);
  pattern.SetPixel(1, 1, clRed);  // a checkerboard of red and white
  Bitmap b(10, 10);
  Canvas& c = b.canvas();
  c.pen.style = PenStyle::Clear;
  c.brush.style = BrushStyle::Pattern;
  // The brush holds only a pointer, so the pattern is declared before b and outlives it.
  c.brush.pattern = &pattern;
  c.Rectangle(1, 1, 10, 10);
  // The clear pen ends the fill at 8. A pixel takes pattern pixel (x % 2, y % 2): (3, 5) gives (1,
  // 1), red, and (2, 5) gives (0, 1), white.
  for (int y = 1; y < 9; ++y)
    for (int x = 1; x < 9; ++x) EXPECT_EQ(b.Pixel(x, y), (x + y) % 2 == 0 ? clRed : clWhite) << x << "," << y;
}

TEST(Canvas, BezierRunsThroughItsEnds) {
  Bitmap b(40, 40);
  Canvas& c = b.canvas();
  // Two cubic arcs share the point (38, 20). Halfway along the first, x = (2 + 3*10 + 3*30 + 38) /
  // 8 = 20 and y = (20 + 0 + 0 + 20) / 8 = 5, the top checked below.
  Point pts[] = {{2, 20}, {10, 0}, {30, 0}, {38, 20}, {30, 40}, {10, 40}, {2, 21}};
  c.PolyBezier(pts, 7);
  // The curve passes the start and end (within the pixel grid's rounding).
  EXPECT_TRUE(b.Pixel(2, 20) == clBlack || b.Pixel(2, 19) == clBlack);
  EXPECT_EQ(b.Pixel(38, 20), clBlack);
  EXPECT_EQ(b.Pixel(20, 5), clBlack);   // the top of the first arc, y = 5
  EXPECT_EQ(b.Pixel(20, 20), clWhite);  // nothing inside
  c.PolyBezier(pts, 6);                 // not 1 + 3n points: ignored
  // The closed figure fills as a path.
  b.Fill(clWhite);
  c.brush.color = clRed;
  c.BeginPath();
  c.PolyBezier(pts, 7);
  // The last point is (2, 21), one pixel off the start, so the figure has to be closed explicitly.
  c.CloseFigure();
  c.EndPath();
  c.FillPath();
  EXPECT_EQ(b.Pixel(20, 20), clRed);
  EXPECT_EQ(b.Pixel(1, 1), clWhite);
}

TEST(Canvas, DibRowsFromMemory) {
  // A 3 x 2 picture, bottom-up as a DIB: the top row is the second in memory.
  const uint8_t rows24[2][12] = {
      {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},            // bottom: red, green, blue
      {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0},      // top: white, black, grey
  };
  Bitmap b(6, 4);
  Canvas& c = b.canvas();
  Canvas::Dib d;
  // Depth and row order are left at their defaults, which the checks show to be 24 bits and
  // bottom-up. Each row has 9 bytes of pixels, blue first, padded to 12.
  d.bits = rows24;
  d.width = 3;
  d.height = 2;
  // The top row of the target must come from the second row in memory, the bottom one from the
  // first.
  ASSERT_TRUE(c.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, d, SRCCOPY));
  EXPECT_EQ(b.Pixel(0, 0), clWhite);
  EXPECT_EQ(b.Pixel(1, 0), clBlack);
  EXPECT_EQ(b.Pixel(0, 1), clRed);
  EXPECT_EQ(b.Pixel(2, 1), clBlue);
  // Only the bottom row of the picture, doubled.
  ASSERT_TRUE(c.StretchDIBits(0, 2, 6, 2, 0, 1, 3, 1, d, SRCCOPY));
  // Source row 1 counts from the top of the picture, so it is the red, green and blue row. Doubled
  // in width, target column 3 falls on source column 1, green.
  EXPECT_EQ(b.Pixel(3, 3), clLime);
  // 8-bit with a palette, top-down.
  const uint8_t idx[4] = {1, 0, 2, 0};
  const Color pal[3] = {clBlack, clYellow, clFuchsia};
  Canvas::Dib p;
  p.bits = idx;
  p.width = 3;
  p.height = 1;
  p.bitsPerPixel = 8;
  p.bottomUp = false;
  p.palette = pal;
  p.paletteSize = 3;
  ASSERT_TRUE(c.StretchDIBits(3, 0, 3, 1, 0, 0, 3, 1, p, SRCCOPY));
  EXPECT_EQ(b.Pixel(3, 0), clYellow);
  EXPECT_EQ(b.Pixel(5, 0), clFuchsia);
  // Indices mean nothing without a palette, so the call must fail; so must the 16-bit depth tried
  // next.
  p.palette = nullptr;
  EXPECT_FALSE(c.StretchDIBits(3, 0, 3, 1, 0, 0, 3, 1, p, SRCCOPY));
  d.bitsPerPixel = 16;
  EXPECT_FALSE(c.StretchDIBits(0, 0, 3, 2, 0, 0, 3, 2, d, SRCCOPY));
}

TEST(Canvas, PatternBitmapStaysDrawableAfterUse) {
  Bitmap pattern(4, 4);
  Bitmap b(8, 8);
  b.canvas().brush.style = BrushStyle::Pattern;
  b.canvas().brush.pattern = &pattern;
  b.canvas().pen.style = PenStyle::Clear;
  b.canvas().Rectangle(0, 0, 9, 9);  // the painter now holds the pattern
  // Drawing into the pattern afterwards changes the pattern bitmap itself.
  pattern.canvas().pen.color = clRed;
  pattern.canvas().MoveTo(0, 0);
  pattern.canvas().LineTo(4, 0);
  // A pixel set directly between two drawn lines: neither way of writing may lose what the other
  // has put there.
  pattern.SetPixel(0, 3, clBlue);
  pattern.canvas().MoveTo(0, 1);
  pattern.canvas().LineTo(4, 1);
  EXPECT_EQ(pattern.Pixel(2, 0), clRed);
  EXPECT_EQ(pattern.Pixel(2, 1), clRed);
  EXPECT_EQ(pattern.Pixel(0, 3), clBlue);
  b.canvas().brush.pattern = nullptr;
  b.canvas().brush.pattern = &pattern;
  b.canvas().FillRect({0, 0, 8, 8});
  // The pattern repeats every four pixels: (6, 4) falls on its pixel (2, 0), on the red line, and
  // (4, 7) on (0, 3), the blue one.
  EXPECT_EQ(b.Pixel(6, 4), clRed);
  EXPECT_EQ(b.Pixel(4, 7), clBlue);
}

TEST(Bitmap, SavesAPngOfItsPixels) {
  Bitmap b(7, 3);
  b.Fill(clRed);
  // The process id keeps test programs running at the same time from sharing the file.
  const std::string path = sys::TempDir() + "/ls_gdi_png_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(b.SaveToPngFile(path));
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(path, bytes));
  EXPECT_TRUE(sys::DeleteFile(path));
  // The signature takes 8 bytes and the whole IHDR chunk 25: length, type, 13 bytes of data and
  // checksum. The chunk type therefore starts at byte 12, and width and height follow at 16 as
  // big-endian numbers.
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), bytes.substr(0, 8));
  EXPECT_EQ(std::string("IHDR"), bytes.substr(12, 4));
  EXPECT_EQ(std::string("\0\0\0\x07\0\0\0\x03", 8), bytes.substr(16, 8));  // width, height
  // A bitmap without pixels cannot be saved.
  EXPECT_FALSE(Bitmap().SaveToPngFile(path));
}

// Transfers between bitmaps of one format combine the bytes directly; across
// formats the painter does it. Both must give the same pixels, clipped by a
// region, cut at the edges of target and source, in both formats.
TEST(Canvas, DirectTransfersMatchThePainter) {
  const PixelFormat formats[] = {PixelFormat::pf24bit, PixelFormat::pf32bit};
  for (PixelFormat pf : formats) {
    const PixelFormat other = pf == PixelFormat::pf24bit ? PixelFormat::pf32bit : PixelFormat::pf24bit;
    // Both sources hold equal pixels; only the format of cross differs from the targets, which
    // sends its transfers through the painter.
    Bitmap same(9, 7, pf), cross(9, 7, other);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x) {
        const Color v = Color(x * 29 + y * 7) | (Color(y * 37) << 8) | (Color((x ^ y) * 19) << 16);
        same.SetPixel(x, y, v);
        cross.SetPixel(x, y, v);
      }
    const Point tri[] = {{2, 0}, {28, 4}, {6, 26}};
    const Region clip = Region::FromPolygon(tri, 3);
    for (uint32_t rop : {SRCCOPY, SRCAND, SRCPAINT, SRCINVERT}) {
      Bitmap direct(30, 30, pf), painted(30, 30, pf);
      direct.Fill(0x5A3CC3);
      painted.Fill(0x5A3CC3);
      for (Bitmap* b : {&direct, &painted}) {
        Canvas& c = b->canvas();
        Bitmap& src = b == &direct ? same : cross;
        // The first three source columns fall off the left edge, so columns 3 to 8 land at 0 to 5.
        ASSERT_TRUE(c.BitBlt(-3, 2, 9, 7, src.canvas(), 0, 0, rop));   // cut by the target's edge
        // From (4, 3) the source has only 5 x 4 of the 9 x 7 pixels asked for.
        ASSERT_TRUE(c.BitBlt(12, 12, 9, 7, src.canvas(), 4, 3, rop));  // cut by the source's edge
        c.SelectClipRegion(&clip);
        ASSERT_TRUE(c.BitBlt(8, 1, 9, 7, src.canvas(), 0, 0, rop));
        // Overlaps the transfer before it, so the raster code also combines with pixels that are
        // already a result.
        ASSERT_TRUE(c.BitBlt(14, 6, 9, 7, src.canvas(), 0, 0, rop));
        c.SelectClipRegion(nullptr);
      }
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
          ASSERT_EQ(direct.Pixel(x, y), painted.Pixel(x, y))
              << "format " << int(pf) << " rop " << std::hex << rop << std::dec << " at " << x << "," << y;
    }
  }
}
