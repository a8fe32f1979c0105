// The canvas: a memory device context over a Bitmap, with the GDI calls the
// program and the library draw with, and the VCL-like properties (pen, brush,
// font, copy mode) that select what they draw with.
//
// Every drawing call mixes with the pen's mode (pen.mode: copy, XOR, NOT,
// NOT-XOR, ...), for the outline and the fill alike, as ROP2 does. Shapes
// follow GDI: Rectangle(0, 0, 4, 4) touches the columns and rows 0..3 only;
// with a clear pen the fill of a rectangle or ellipse is one pixel smaller
// to the right and bottom; lines do not draw their last pixel; polygons fill
// in the canvas's fill mode (alternate by default), so a poly-polygon
// leaves its holes open.
//
// Paths: between BeginPath and EndPath, MoveTo, LineTo, Polyline, PolyBezier,
// Polygon and PolyPolygon add figures instead of drawing; StrokePath,
// FillPath and StrokeAndFillPath then draw the path and discard it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace gdi {

class Bitmap;

class Canvas {
 public:
  explicit Canvas(Bitmap& target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Bitmap& bitmap() const { return target_; }
  int Width() const;
  int Height() const;

  // What the next calls draw with. They may be changed at any time.
  Pen pen;
  Brush brush;
  Font font;
  uint32_t copyMode = SRCCOPY;  // of Draw, StretchDraw and CopyRect
  BkMode bkMode = BkMode::Opaque;
  Color bkColor = clWhite;
  uint32_t textAlign = TA_TOP | TA_LEFT;
  FillMode fillMode = FillMode::Alternate;

  // An opaque handle for code that takes a device context (HDC), and back.
  void* Handle() { return this; }
  static Canvas* FromHandle(void* hdc) { return static_cast<Canvas*>(hdc); }

  // Lines.
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  Point PenPos() const { return penPos_; }
  void Polyline(const Point* pts, int count);
  void PolyPolyline(const Point* pts, const int* counts, int polylines);
  // First point, then three points (two control points and an end) per arc.
  void PolyBezier(const Point* pts, int count);
  // From the current position: three points per arc; moves the position.
  void PolyBezierTo(const Point* pts, int count);

  // Filled figures (outline with the pen, inside with the brush).
  void Polygon(const Point* pts, int count);
  void PolyPolygon(const Point* pts, const int* counts, int polygons);
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const Rect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void Ellipse(int left, int top, int right, int bottom);
  // The pie of the ellipse in the box, counter-clockwise from the radial
  // through (x1, y1) to the one through (x2, y2).
  void Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
  // Brush only, no pen and no mix: the rectangle's own pixels.
  void FillRect(const Rect& r);
  // A one-pixel frame of the rectangle in the brush's colour.
  void FrameRect(const Rect& r);

  // Paths.
  void BeginPath();
  void EndPath();
  void AbortPath();
  void CloseFigure();
  void StrokePath();
  void FillPath();
  void StrokeAndFillPath();

  // Clip: a copy of the region is taken (SelectClipRgn); null removes it.
  void SelectClipRegion(const Region* r);
  [[nodiscard]] bool HasClip() const;

  // Flood fill with the brush, from (x, y): with Border, over every pixel
  // up to the border colour; with Surface, over the connected pixels of the
  // surface colour. Nothing when the start lies outside, on the border colour
  // (Border) or not on the surface colour (Surface); false then.
  [[nodiscard]] bool FloodFill(int x, int y, Color c, FloodFillType type = FloodFillType::Border);

  // Pixels (no mix). Pixel outside the bitmap gives 0xFFFFFFFF (CLR_INVALID).
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);

  // Text (Windows-1251), placed by textAlign at (x, y) and turned by the
  // font's escapement; in the font's colour, with the background colour
  // behind the cell when the background mode is opaque.
  void TextOut(int x, int y, std::string_view text);
  void TextOutUnicode(int x, int y, std::u16string_view text);
  // Width and cell height of an unturned text.
  Size TextExtent(std::string_view text);
  int TextWidth(std::string_view text) { return TextExtent(text).cx; }
  int TextHeight(std::string_view text) { return TextExtent(text).cy; }
  // Ascent and descent of the current font in pixels (tmAscent, tmDescent).
  void TextMetrics(int& ascent, int& descent);
  // TextRect: the text clipped to r, its top-left corner at (x, y).
  void TextRect(const Rect& r, int x, int y, std::string_view text);

  // Block transfers from another canvas (or from this one).
  [[nodiscard]] bool BitBlt(int dx, int dy, int w, int h, Canvas& src, int sx, int sy, uint32_t rop);
  [[nodiscard]] bool StretchBlt(int dx, int dy, int dw, int dh, Canvas& src, int sx, int sy, int sw, int sh, uint32_t rop);
  // Device-independent pixels drawn straight from the caller's memory
  // (StretchDIBits): `width` x `height` pixels of 8 (with a palette of
  // colours), 24 (blue, green, red) or 32 bits, rows `stride` bytes apart,
  // the first row in memory at the bottom when `bottomUp` (as a DIB) or at
  // the top. The source rectangle (sx, sy, sw, sh) counts rows from the top
  // of the picture. False for a bad description.
  struct Dib {
    const void* bits = nullptr;
    int width = 0, height = 0;
    int bitsPerPixel = 24;
    int stride = 0;  // 0: rows packed to 4 bytes
    bool bottomUp = true;
    const Color* palette = nullptr;  // 8-bit pictures
    int paletteSize = 0;
  };
  [[nodiscard]] bool StretchDIBits(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const Dib& dib, uint32_t rop);

  // VCL forms: with copyMode.
  void CopyRect(const Rect& dest, Canvas& src, const Rect& source);
  void Draw(int x, int y, Bitmap& src);
  void StretchDraw(const Rect& dest, Bitmap& src);

  // Ends the drawing in progress so that the bitmap's memory may be read or
  // written directly; the next call starts again. Row access of the bitmap
  // calls it.
  void Flush();

  // Called after every call that draws, so that a window showing the bitmap
  // can schedule its repaint.
  std::function<void()> onChange;

  struct Impl;

 private:
  [[nodiscard]] bool Prepare();
  [[nodiscard]] bool PrepareBox(int& l, int& t, int& r, int& b, bool ellipse);
  [[nodiscard]] bool BlitDirect(int dx, int dy, int w, int h, Canvas& src, int sx, int sy, uint32_t rop);
  void Changed() {
    if (onChange) onChange();
  }
  Bitmap& target_;
  Point penPos_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gdi
