// TZCR: the library of raster point signs (".pgm"): small bitmaps with an
// anchor, pure white transparent. Each sign is kept as a mask image (white
// where transparent) and a colour image (black where transparent), so that
// drawing is an AND of the mask and an OR of the colours; the images of the
// sign drawn last are kept decoded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/mapview/symbols/Streams.h"
#include "platform/gdi/bitmap.h"

namespace gdi {
class Canvas;
}

class TZCR {
 public:
  TZCR();
  ~TZCR();
  TZCR(const TZCR&) = delete;
  TZCR& operator=(const TZCR&) = delete;

  // True when the file is a valid library. A missing or damaged file, a
  // first stream not named "Z...", a sign cut short or a bitmap that cannot
  // be decoded give false and leave the library empty.
  [[nodiscard]] bool OpenRFile(const std::string& FileName);
  // Sign Nom (0 and 1 are the first) with its anchor at (X, Y).
  void DrawRZnVCL(gdi::Canvas& Canvas, uint16_t Nom, int32_t X, int32_t Y);
  // The same through a device context; Bool_Inv combines the colours by XOR
  // without the mask.
  void DrawRZn(void* Handle, uint16_t Nom, int32_t X, int32_t Y, bool Bool_Inv);
  // Width and height of the sign's bitmap; 0, 0 without a valid library or
  // for a number out of range.
  void GetSizeRZn(uint16_t Nom, int32_t& X, int32_t& Y) const;
  int32_t Count() const { return FileR ? FileR->Count() : 0; }

  // The byte count field of the last sign read.
  int32_t size = 0;
  static constexpr int32_t kHeadSize = 40;

 private:
  struct TRSign {
    int32_t W = 0, H = 0, AnchorX = 0, AnchorY = 0;
    std::string Mask, Colour;  // in-memory bitmap files
  };
  void ReadSigns();
  [[nodiscard]] bool Cache(int32_t idx);
  int32_t Index(uint16_t Nom) const;

  std::unique_ptr<TStreams> FileR;
  gdi::Color TranspCol = gdi::clWhite;
  std::vector<TRSign> RObj;
  int32_t NZ = -1;
  bool testfile = false;
  gdi::Bitmap Bmp1, Bmp2;  // the cached mask and colour images
};

// The mask (transparent pixels white, others black) and the colour image
// (transparent pixels black, others kept) of a bitmap; shared with the
// patterns of area fills.
void MakeMaskAndColour(const gdi::Bitmap& src, gdi::Color transparent, gdi::Bitmap& mask, gdi::Bitmap& colour);

// One sign stream: the 40-byte head with the anchor and the bitmap's byte
// count, then the bitmap as a BMP file.
void WriteRasterSign(std::string& out, int32_t anchorX, int32_t anchorY, const gdi::Bitmap& bmp);
