// The image reader over FreeImage: every format FreeImage reads, with or
// without its pixels, rows counted from the top. Also the open-dialog
// filter of FreeImage's formats and the turn of blue-green-red rows into
// the red-green-blue order of the program's raster files.
#pragma once
#include <cstdint>
#include <string>

struct FIBITMAP;

class TRastrFreeRead {
 public:
  TRastrFreeRead();
  ~TRastrFreeRead();
  TRastrFreeRead(const TRastrFreeRead&) = delete;
  TRastrFreeRead& operator=(const TRastrFreeRead&) = delete;

  void Clear();  // sizes 0, bitmap freed
  // Loads the image with its pixels; false when FreeImage cannot read it.
  [[nodiscard]] bool Open(const std::string& FileName);
  // Header and metadata only (FreeImage's "no pixels" load flag).
  [[nodiscard]] bool OpenNoPixels(const std::string& FileName);
  // The same, read as a TIFF whatever else the content might also pass for
  // (a camera raw file often begins as a TIFF does).
  [[nodiscard]] bool OpenTiffNoPixels(const std::string& FileName);
  // Copies row NumbLine (1 = top) into Buf, Width * BytesPP bytes; false
  // outside 1..Height, without pixels or for images of under 8 bits.
  [[nodiscard]] bool GetScanLine(int32_t NumbLine, uint8_t* Buf) const;
  // The row in FreeImage's own memory; null on the same failures.
  const uint8_t* ScanLine(int32_t NumbLine) const;

  int32_t Width() const { return fImageWidth; }
  int32_t Height() const { return fImageHeight; }
  // FreeImage's bits per pixel / 8: 0 for 1-bit and 4-bit images.
  int32_t BytesPP() const { return fBytesPerPixel; }
  // A colour-mapped image.
  [[nodiscard]] bool IsPalette() const;
  // The palette as red-green-blue triples (3 bytes an entry); empty
  // without one.
  std::string PaletteRgb() const;
  FIBITMAP* Bitmap() const { return FBitMap; }

 private:
  // Format -1: the one FreeImage finds by the content, else by the name.
  [[nodiscard]] bool Load(const std::string& FileName, int Flags, int Format = -1);
  int32_t fImageWidth = 0, fImageHeight = 0, fBytesPerPixel = 0;
  bool fHasPixels = false;
  FIBITMAP* FBitMap = nullptr;
};

// Whether FreeImage takes the file for a JPEG (by its content).
[[nodiscard]] bool IsJpegFile(const std::string& FileName);

// Turns Count pixels of 3 bytes from blue-green-red into red-green-blue in
// place (and back).
void SwapRgbLine(uint8_t* Buf, int32_t Count);

// The open-dialog filter of FreeImage's formats 0 to 34.
std::string FormatMasks(int Format);       // "*.jpg;*.jpeg"
std::string FormatFilterItem(int Format);  // "description(masks)|masks"
std::string AllFormatMasks();              // ";masks" of every format
std::string BuildImageFilter();
constexpr int kImageFilterFormats = 35;
