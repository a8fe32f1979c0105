/*
 * Checks text output and the BMP side of the bitmaps by looking at the pixels they leave. The text
 * cases set font, alignment and background on a canvas, draw, and measure the box of changed
 * pixels, with some leeway because glyph shapes depend on the installed fonts. The file cases send
 * a bitmap through a file or a memory buffer and compare it pixel by pixel, or feed in broken data
 * and look for an unchanged target. The last case goes below that, to the raw bytes of the rows.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

using namespace gdi;

namespace {

// The smallest half-open box round the pixels that differ from bg. It starts inside out, so a
// blank bitmap returns left and top at the full size and right and bottom at 0.
Rect InkBounds(const Bitmap& b, Color bg) {
  Rect r{b.Width(), b.Height(), 0, 0};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != bg) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x + 1);
        r.bottom = std::max(r.bottom, y + 1);
      }
  return r;
}

// Compares colours and not bytes, so bitmaps of different depths can be equal. Sizes are compared
// first to keep the loop within both bitmaps.
bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// The test directory already ends in a slash, so the name is simply appended.
std::string TempPath(const char* name) { return std::string(::testing::TempDir()) + name; }

}  // namespace

TEST(Text, FacesOfTheProgramAreInstalled) {
  for (const char* face : {"Arial", "Arial Cyr", "Tahoma", "MS Sans Serif", "Times New Roman", "Courier New"})
    EXPECT_TRUE(FontInstalled(face)) << face;
  EXPECT_FALSE(FontInstalled("No Such Face 12345"));
  EXPECT_FALSE(FontInstalled(""));
}

TEST(Text, PositiveHeightIsTheCellHeight) {
  Bitmap b(200, 60);
  Canvas& c = b.canvas();
  c.font.name = "Arial";
  for (int h : {12, 20, 33}) {
    c.font.height = h;
    int asc, desc;
    c.TextMetrics(asc, desc);
    // One pixel of leeway for rounding in the font; the extent below must match the metrics
    // exactly.
    EXPECT_NEAR(asc + desc, h, 1) << h;
    EXPECT_EQ(c.TextExtent("Wg").cy, asc + desc);
  }
  c.font.height = -20;  // character height
  // A negative height measures the characters without the internal leading, so the whole cell
  // comes out taller than 20.
  EXPECT_GT(c.TextExtent("Wg").cy, 20);
  EXPECT_GT(c.TextWidth("WWWW"), c.TextWidth("iiii"));
}

TEST(Text, AlignmentPlacesTheCellAroundThePoint) {
  Bitmap b(200, 100);
  Canvas& c = b.canvas();
  c.font.name = "Arial";
  c.font.height = 30;
  c.bkMode = BkMode::Transparent;
  c.textAlign = TA_BOTTOM | TA_LEFT;
  c.TextOut(20, 50, "Hxg");
  Rect r = InkBounds(b, clWhite);
  // The bottom of the box is exclusive: 50 means that the last inked row is 49, just above the
  // alignment point.
  EXPECT_LE(r.bottom, 50);
  EXPECT_GE(r.bottom, 44);  // the descender of g reaches near the bottom
  EXPECT_GE(r.left, 20);
  EXPECT_LT(r.left, 25);

  // Transparent text leaves the cell alone even after an opaque hatch.
  b.Fill(clWhite);
  c.bkMode = BkMode::Opaque;
  c.bkColor = clYellow;
  c.brush.style = BrushStyle::Cross;
  // A small opaque fill away from the text, there only to leave the opaque background in use
  // before transparent text is drawn.
  c.FillRect({0, 90, 4, 100});
  c.bkMode = BkMode::Transparent;
  c.TextOut(20, 50, "Hxg");
  for (int y = 20; y < 50; ++y)
    for (int x = 20; x < 80; ++x) EXPECT_NE(b.Pixel(x, y), clYellow);

  b.Fill(clWhite);
  c.textAlign = TA_BASELINE | TA_LEFT;
  c.TextOut(20, 50, "H");
  r = InkBounds(b, clWhite);
  EXPECT_EQ(r.bottom, 50);  // H sits on the baseline

  // Opaque background paints the whole cell.
  b.Fill(clWhite);
  c.textAlign = TA_TOP | TA_LEFT;
  c.bkMode = BkMode::Opaque;
  c.bkColor = clYellow;
  c.TextOut(10, 10, "H");
  Size e = c.TextExtent("H");
  EXPECT_EQ(b.Pixel(10, 10), clYellow);
  // The last pixel of the cell by the measured extent; the next column to the right must be white
  // again, so extent and painted cell agree.
  EXPECT_EQ(b.Pixel(10 + e.cx - 1, 10 + e.cy - 1), clYellow);
  EXPECT_EQ(b.Pixel(10 + e.cx, 10), clWhite);
}

TEST(Text, EscapementOf900RunsUpward) {
  Bitmap b(120, 200);
  Canvas& c = b.canvas();
  c.font.name = "Arial";
  c.font.height = 24;
  c.bkMode = BkMode::Transparent;
  c.textAlign = TA_BOTTOM | TA_LEFT;
  // Tenths of a degree, counter-clockwise: 900 turns the line and its letters by 90 degrees.
  c.font.escapement = c.font.orientation = 900;
  c.TextOut(60, 180, "MMMMMM");
  Rect r = InkBounds(b, clWhite);
  EXPECT_GT(r.Height(), 3 * r.Width());
  EXPECT_LE(r.bottom, 181);
  EXPECT_LT(r.top, 120);
  // With bottom alignment and the text turned left, the cell lies left of x.
  EXPECT_LE(r.right, 61);

  // Unturned, the same text runs to the right.
  b.Fill(clWhite);
  c.font.escapement = c.font.orientation = 0;
  c.TextOut(5, 50, "MMMMMM");
  r = InkBounds(b, clWhite);
  EXPECT_GT(r.Width(), 3 * r.Height());
}

TEST(Text, Cp1251TextDrawsTheCyrillicGlyphs) {
  Bitmap a(200, 40), u(200, 40), q(200, 40);
  for (Bitmap* b : {&a, &u, &q}) {
    b->canvas().font.name = "Arial Cyr";
    b->canvas().font.height = 20;
  }
  const std::string cp1251 = "Привет, мир! Ёё";  // narrow literal: Windows-1251 bytes
  // One byte for each character. In UTF-8 the 11 Cyrillic letters would take two bytes each, 26 in
  // all, so this catches a source compiled with another narrow character set.
  ASSERT_EQ(cp1251.size(), 15u);
  EXPECT_EQ(static_cast<unsigned char>(cp1251[0]), 0xCFu);  // П
  a.canvas().TextOut(2, 2, cp1251);
  u.canvas().TextOutUnicode(2, 2, u"Привет, мир! Ёё");
  // The literal is split because two question marks followed by an exclamation mark form a
  // trigraph.
  q.canvas().TextOut(2, 2, "??????, ???" "! ??");  // what a lost conversion would give
  EXPECT_TRUE(SamePixels(a, u));
  EXPECT_FALSE(SamePixels(a, q));
  EXPECT_GT(InkBounds(a, clWhite).Width(), 60);
  EXPECT_EQ(a.canvas().TextWidth(cp1251), u.canvas().TextWidth(cp1251));
}

TEST(BitmapFile, SaveAndLoadKeepPixelsAndDepth) {
  for (PixelFormat pf : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
    Bitmap b(5, 3, pf);  // odd width: rows are padded to 4 bytes
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) b.SetPixel(x, y, RGB(x * 40, y * 90, 7));
    std::string path = TempPath(pf == PixelFormat::pf24bit ? "ls_gdi_24.bmp" : "ls_gdi_32.bmp");
    ASSERT_TRUE(b.SaveToFile(path));
    Bitmap l;
    ASSERT_TRUE(l.LoadFromFile(path));
    EXPECT_EQ(l.Format(), pf);
    EXPECT_TRUE(SamePixels(b, l));
    std::remove(path.c_str());

    std::string mem = b.SaveToMemory();
    // A 54-byte header and three padded rows: 15 bytes become 16 at 24 bits, 102 in all; at 32
    // bits a row is 20 bytes, 114 in all.
    EXPECT_EQ(mem.size(), 54u + 3u * ((5u * (pf == PixelFormat::pf24bit ? 3u : 4u) + 3u) & ~3u));
    Bitmap m;
    ASSERT_TRUE(m.LoadFromMemory(mem.data(), mem.size()));
    EXPECT_TRUE(SamePixels(b, m));
  }
}

TEST(BitmapFile, BadInputIsRefusedAndLeavesTheBitmap) {
  Bitmap good(4, 4);
  good.Fill(clRed);
  std::string mem = good.SaveToMemory();
  Bitmap b(2, 2);
  b.Fill(clBlue);
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"truncated header", mem.substr(0, 20)},
      {"wrong magic", "XX" + mem.substr(2)},
      {"pixels cut off", mem.substr(0, 60)},
      {"huge size", [&] {
         // Width is at byte 18 and height at byte 22, low byte first, so both become 0x3FFFFFFF.
         // Their product is far beyond 32 bits, and a size worked out in that width would wrap.
         std::string s = mem;
         s[18] = s[19] = s[20] = char(0xFF);
         s[21] = 0x3F;
         s[22] = s[23] = s[24] = char(0xFF);
         s[25] = 0x3F;
         return s;
       }()},
  };
  // One bitmap goes through all the cases, so each refused load must leave its size and colour
  // alone.
  for (const Case& k : cases) {
    EXPECT_FALSE(b.LoadFromMemory(k.data.data(), k.data.size())) << k.what;
    EXPECT_EQ(b.Width(), 2) << k.what;
    EXPECT_EQ(b.Pixel(1, 1), clBlue) << k.what;
  }
  EXPECT_FALSE(b.LoadFromFile(TempPath("ls_gdi_missing.bmp")));
}

TEST(BitmapRows, RowsAreBlueGreenRedAndResizeKeepsTheOverlap) {
  Bitmap b(3, 2, PixelFormat::pf24bit);
  b.SetPixel(1, 1, RGB(1, 2, 3));
  const uint8_t* row = b.ScanLine(1);
  ASSERT_NE(row, nullptr);
  // Pixel 1 starts at byte 3, blue first. The row's 9 bytes are padded to 12, and a row past the
  // last gives a null pointer.
  EXPECT_EQ(row[3], 3);
  EXPECT_EQ(row[4], 2);
  EXPECT_EQ(row[5], 1);
  EXPECT_EQ(b.ScanLine(2), nullptr);
  EXPECT_EQ(b.BytesPerLine(), 12);

  // Drawing and row writes mix.
  b.canvas().pen.color = clRed;
  b.canvas().MoveTo(0, 0);
  b.canvas().LineTo(3, 0);
  uint8_t* r0 = b.ScanLine(0);
  EXPECT_EQ(r0[2], 255);
  // Writes the blue byte of pixel 0 straight into the row; Pixel has to see it next to the red the
  // line drew.
  r0[0] = 9;
  EXPECT_EQ(b.Pixel(0, 0), RGB(255, 0, 9));

  ASSERT_TRUE(b.SetSize(6, 4));
  EXPECT_EQ(b.Pixel(1, 1), RGB(1, 2, 3));
  // The area gained by growing is white.
  EXPECT_EQ(b.Pixel(5, 3), clWhite);
  Bitmap b32(2, 1, PixelFormat::pf32bit);
  b32.SetPixel(1, 0, RGB(10, 20, 30));
  // At 32 bits pixel 1 starts at byte 4, with blue there and red at byte 6.
  EXPECT_EQ(b32.ScanLine(0)[4], 30);
  EXPECT_EQ(b32.ScanLine(0)[6], 10);
  EXPECT_TRUE(b32.SetFormat(PixelFormat::pf24bit));
  EXPECT_EQ(b32.Pixel(1, 0), RGB(10, 20, 30));
}
