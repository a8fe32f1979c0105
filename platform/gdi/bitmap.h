// A device-independent bitmap that can be drawn into (the stand-in for a
// DIB section selected into a memory device context, or a VCL TBitmap).
//
// Pixel rows are stored as Windows lays them out in memory, top row first:
// 24-bit rows hold blue, green, red bytes; 32-bit rows hold blue, green, red
// and an unused byte. Row access ends any drawing in progress, so raw writes
// and canvas calls may be mixed freely.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace gdi {

class Canvas;

enum class PixelFormat { pf24bit, pf32bit };

class Bitmap {
 public:
  Bitmap();
  Bitmap(int width, int height, PixelFormat pf = PixelFormat::pf24bit);
  // Filled with one colour in a single pass (large bitmaps made often).
  Bitmap(int width, int height, PixelFormat pf, Color fill);
  ~Bitmap();
  Bitmap(const Bitmap& other);  // a copy of the pixels
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&& other);  // takes the pixels; the other is left empty

  int Width() const;
  int Height() const;
  [[nodiscard]] bool Empty() const { return Width() == 0 || Height() == 0; }
  PixelFormat Format() const;
  // Changes the size (the contents are kept where they overlap, new pixels
  // are white) or the pixel format. False when the memory cannot be had;
  // the bitmap is then empty.
  [[nodiscard]] bool SetSize(int width, int height);
  [[nodiscard]] bool SetFormat(PixelFormat pf);

  // Row y (0 = top), BytesPerLine() bytes long; null outside 0..Height-1.
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  int BytesPerLine() const;
  int BytesPerPixel() const { return Format() == PixelFormat::pf24bit ? 3 : 4; }

  Color Pixel(int x, int y) const;  // 0 outside the bitmap
  void SetPixel(int x, int y, Color c);
  void Fill(Color c);

  // BMP files (paths in Windows-1251). Loading accepts 1-, 4-, 8-, 16-, 24-
  // and 32-bit files and gives a 24-bit bitmap (32-bit for 32-bit files);
  // false, leaving the bitmap as it was, for a missing or malformed file.
  [[nodiscard]] bool LoadFromFile(std::string_view path);
  [[nodiscard]] bool LoadFromMemory(const void* data, size_t size);
  // Writes an uncompressed BMP of the bitmap's own depth.
  [[nodiscard]] bool SaveToFile(std::string_view path) const;
  std::string SaveToMemory() const;
  // A PNG file of the pixels (pictures kept by tests and tools).
  [[nodiscard]] bool SaveToPngFile(std::string_view path) const;

  // A mask of the same size and format: pixels of `transparent` white, all
  // others black (as a two-colour mask made by BitBlt from a colour bitmap
  // with the background colour set to `transparent`).
  Bitmap MakeMask(Color transparent) const;

  // The canvas that draws into this bitmap (made on first use; it lives as
  // long as the bitmap).
  Canvas& canvas();

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace gdi
