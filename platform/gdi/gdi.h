// The drawing layer that stands in for GDI: colours, pens, brushes, fonts,
// regions and raster-operation codes with the Windows meanings, so that the
// drawing code keeps its numbers and conventions. Bitmaps and the canvas that
// draws into them are in bitmap.h and canvas.h.
//
// Conventions kept from GDI:
// - colours are 0x00BBGGRR;
// - a rectangle or ellipse given as (left, top, right, bottom) covers the
//   columns left..right-1 and the rows top..bottom-1;
// - a line from A to B does not draw its last pixel B;
// - polygons fill in alternate (even-odd) mode unless told otherwise.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gdi {

using Color = uint32_t;  // 0x00BBGGRR

constexpr Color RGB(int r, int g, int b) {
  return Color(r & 0xFF) | (Color(g & 0xFF) << 8) | (Color(b & 0xFF) << 16);
}
constexpr int GetRValue(Color c) { return int(c & 0xFF); }
constexpr int GetGValue(Color c) { return int((c >> 8) & 0xFF); }
constexpr int GetBValue(Color c) { return int((c >> 16) & 0xFF); }

constexpr Color clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clLime = 0x00FF00,
                clBlue = 0xFF0000, clYellow = 0x00FFFF, clGray = 0x808080, clSilver = 0xC0C0C0,
                clGreen = 0x008000, clMaroon = 0x000080, clFuchsia = 0xFF00FF, clNavy = 0x800000,
                clAqua = 0xFFFF00, clPurple = 0x800080, clTeal = 0x808000, clOlive = 0x008080;
// The system colours the program asks for (window background and text,
// face of buttons).
constexpr Color clWindow = 0xFFFFFF, clWindowText = 0x000000, clBtnFace = 0xF0F0F0;

// Same layout as the Windows POINT and RECT (two and four 32-bit integers).
struct Point {
  int32_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};
struct Size {
  int32_t cx = 0, cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Pen styles, numbered as PS_SOLID .. PS_INSIDEFRAME.
enum class PenStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5, InsideFrame = 6 };
// End caps and joins of geometric pens.
enum class PenCap : int { Round, Square, Flat };
enum class PenJoin : int { Round, Bevel, Miter };
// The mix (ROP2) of pens and brushes with what is already there.
enum class PenMode : int {
  Copy,     // R2_COPYPEN
  Xor,      // R2_XORPEN
  Not,      // R2_NOT: inverts the target, the colour is ignored
  NotXor,   // R2_NOTXORPEN
  Black,    // R2_BLACK
  White,    // R2_WHITE
  Nop,      // R2_NOP
  Mask,     // R2_MASKPEN (AND)
  Merge,    // R2_MERGEPEN (OR)
};

// A pen. Cosmetic pens (not geometric) of width 0 or 1 are one pixel wide
// and may be styled; wider ones are solid with round caps and joins, as
// CreatePen makes them. Geometric pens (ExtCreatePen with PS_GEOMETRIC) use
// `cap` and `join` and a solid brush of `color`.
struct Pen {
  Color color = clBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  PenMode mode = PenMode::Copy;
  bool geometric = false;
  PenCap cap = PenCap::Round;
  PenJoin join = PenJoin::Round;
  friend bool operator==(const Pen&, const Pen&) = default;
};

class Bitmap;

// Brush styles; the six hatches are numbered as HS_HORIZONTAL .. HS_DIAGCROSS
// in `Hatch`.
enum class BrushStyle : int { Solid, Clear, Horizontal, Vertical, FDiagonal, BDiagonal, Cross, DiagCross, Pattern };
enum Hatch : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
BrushStyle HatchToBrushStyle(int hatch);

// A brush. A pattern brush tiles `pattern` (not owned; it must outlive its
// use) from the origin of the canvas. Hatch lines take `color`; what lies
// between them takes the canvas's background colour when the background
// mode is opaque and is left alone when it is transparent.
struct Brush {
  Color color = clWhite;
  BrushStyle style = BrushStyle::Solid;
  const Bitmap* pattern = nullptr;
  friend bool operator==(const Brush&, const Brush&) = default;
};

// A font as CreateFont describes it. A positive height is the cell height
// in pixels (ascent + descent), a negative one the character height (the em
// size); 0 takes a default of 16 pixels. Escapement and orientation are in
// tenths of a degree, counter-clockwise; the text runs along the escapement.
struct Font {
  std::string name = "MS Sans Serif";  // face name, Windows-1251
  int height = 13;
  int weight = 400;                     // 100..900, 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  int escapement = 0;
  int orientation = 0;
  Color color = clBlack;
  friend bool operator==(const Font&, const Font&) = default;
};

// Text alignment flags as SetTextAlign takes them.
enum TextAlignFlags : uint32_t {
  TA_NOUPDATECP = 0, TA_UPDATECP = 1,
  TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
  TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
};
enum class BkMode : int { Transparent = 1, Opaque = 2 };
enum class FillMode : int { Alternate = 1, Winding = 2 };
enum class FloodFillType : int { Border, Surface };  // FLOODFILLBORDER, FLOODFILLSURFACE

// Raster operations of BitBlt and StretchBlt (the Windows codes).
enum : uint32_t {
  SRCCOPY = 0x00CC0020,
  SRCPAINT = 0x00EE0086,
  SRCAND = 0x008800C6,
  SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328,
  DSna = 0x00220326,  // destination AND NOT source: clears the pixels a mask marks white
  NOTSRCCOPY = 0x00330008,
  NOTSRCERASE = 0x001100A6,
  MERGEPAINT = 0x00BB0226,
  DSTINVERT = 0x00550009,
  BLACKNESS = 0x00000042,
  WHITENESS = 0x00FF0062,
};

// Region combination modes (RGN_AND .. RGN_COPY).
enum class RegionOp : int { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

// A region of pixels, as GDI's regions: made from rectangles and polygons,
// combined, and selected into a canvas as its clip.
class Region {
 public:
  Region();
  ~Region();
  Region(const Region&);
  Region& operator=(const Region&);
  Region(Region&&) noexcept;
  Region& operator=(Region&&) noexcept;

  static Region FromRect(const Rect& r);
  static Region FromPolygon(const Point* pts, int count, FillMode mode = FillMode::Alternate);
  static Region FromPolyPolygon(const Point* pts, const int* counts, int polygons, FillMode mode = FillMode::Alternate);
  // this := a op b (CombineRgn); with Copy, this := a.
  void Combine(const Region& a, const Region& b, RegionOp op);
  [[nodiscard]] bool IsEmpty() const;
  [[nodiscard]] bool Contains(int x, int y) const;
  Rect Bounds() const;
  void Offset(int dx, int dy);

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// Whether a font of this face name can be used: the names the program
// takes from Windows (Arial, Arial Cyr, Tahoma, MS Sans Serif, Times New
// Roman, Courier New and the like) count as installed when the font they
// are mapped to is present.
[[nodiscard]] bool FontInstalled(std::string_view faceName);
// The installed family that draws a face name.
std::string MapFontFace(std::string_view faceName);

// Drawing text needs the toolkit's font system, which needs an application
// object; when the program has not made one (tools, tests), this makes one,
// off-screen when there is no display. Called by the canvas itself.
void EnsureGuiApplication();
// The window layer registers here how to make an application object that
// can also hold windows, so that the one made on demand serves both.
void SetApplicationMaker(void (*maker)());

}  // namespace gdi
