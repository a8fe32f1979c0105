// Binary morphology on byte images, and the passes that thin a binary
// raster into a one-pixel skeleton.
//
// Images are one byte per pixel, rows one after another (Width bytes a
// row); a 0 byte is a line pixel, any other value background; the passes
// write 0 for a line pixel and 255 for background. Positions are 1-based
// (column x, row y at byte (y - 1) * Width + x - 1).
//
// A mask is a TMatrByteCont of SX columns by SY rows: a cell 1 asks for a
// line pixel, 0 for background, 255 ignores the pixel. TMorph owns the
// elementary masks and the pattern sets, each member made from a base
// pattern by quarter turns and a left-right mirror; the member order is the
// order in which the passes try them.
//
// A mask of SX x SY is placed at (j, i) with its window's top left pixel at
// (j - bx + 1, i - cy + 1), bx = (SX + 1) div 2, cy = (SY + 1) div 2, and
// only where the whole window lies inside the image: pixels nearer the
// border than the mask reaches never change. ErodeBuffer shifts the anchor
// one pixel further in each direction whose size is even, so that a
// dilation and then an erosion with the 2 x 2 mask close gaps without
// moving the lines.
#pragma once
#include <cstdint>
#include <vector>

#include "landscribe/kernel/ListsMatrices.h"

namespace gdi {
class Canvas;
}

class TMorph {
 public:
  static constexpr int kSkel = 8, kF1 = 12, kXv1 = 28, kXv2 = 20, kFill = 9, kDel2 = 4, kDelA = 4, kFindCross = 12;

  TMorph();
  ~TMorph();
  TMorph(const TMorph&) = delete;
  TMorph& operator=(const TMorph&) = delete;

  // Every mask emptied (0 x 0, not rebuilt), counters 0, use flags set.
  void Clear();
  void ClearStat();
  void SetFlagsUse(bool Flag);
  void SetFlagsSkelFromStat();
  void SetFlagsF1FromStat();
  void SetFlagsFillFromStat();

  // Dest := Src turned a quarter clockwise (SY x SX, Dest(c, r) =
  // Src(r, SY - c + 1)); false for a null matrix or memory refused.
  [[nodiscard]] static bool Turn90(const TMatrByteCont* Src, TMatrByteCont* Dest);
  // Dest := Src mirrored left to right; false for a null matrix or memory
  // refused.
  [[nodiscard]] static bool FlipVert(const TMatrByteCont* Src, TMatrByteCont* Dest);

  // The mask (row-major cells) against the image window at pBufIm whose
  // rows lie WidthIm bytes apart: false at the first cell 1 over background
  // or cell 0 over a line pixel.
  [[nodiscard]] static bool HitOrMiss(const uint8_t* pBufMask, const uint8_t* pBufIm, int32_t SizeMaskX, int32_t SizeMaskY,
                        int64_t WidthIm);
  // Some cell 1 lies over a line pixel of the window.
  [[nodiscard]] static bool Dilation(const TMatrByteCont& Mask, const uint8_t* pBuf, int64_t WidthBuf);
  // No cell 1 lies over background (an empty mask: true).
  [[nodiscard]] static bool Erosion(const TMatrByteCont& Mask, const uint8_t* pBuf, int64_t WidthBuf);

  // Every cell as a SizeEl square from (Xscr, Yscr): black for 1, white for
  // 0, grey for ignored cells.
  static void DrawMatr(const TMatrByteCont* Matr, gdi::Canvas* Canvas, int32_t Xscr, int32_t Yscr, int32_t SizeEl);

  // Hit counters and use flags; member m of a set is element m - 1.
  int32_t StatMaskSkel[kSkel]{};
  bool FlagUseSkel[kSkel]{};
  int32_t StatMaskF1[kF1]{};
  bool FlagUseF1[kF1]{};
  int32_t StatMaskFill[kFill]{};
  bool FlagUseFill[kFill]{};

  TMatrByteCont Mask1Vert, Mask1Hor, Mask2Angle, Mask2Full, Mask3Cross, Mask3Full, Mask3Center;
  TMatrByteCont MaskSkel[kSkel];
  TMatrByteCont MaskF1[kF1];
  TMatrByteCont MaskXv1[kXv1];
  TMatrByteCont MaskXv2[kXv2];
  TMatrByteCont MaskFill[kFill];
  TMatrByteCont MaskDel2[kDel2];
  TMatrByteCont MaskDelA[kDelA];
  TMatrByteCont MaskFindCross[kFindCross];

  // Hit positions (0-based byte offsets) of the parallel thinning step,
  // kept from run to run.
  std::vector<int64_t> WorkList;

 private:
  void BuildMasks();
};

// The program's engine, made by the colour-separation window; the passes
// do nothing while it is null.
extern TMorph* MorphObj;

// A pattern written as rows of '1', '0' and '.' (ignored) into Mask.
void SetMaskRows(TMatrByteCont& Mask, std::initializer_list<const char*> Rows);

// The passes on MorphObj over Buf (Height rows of Width bytes); Count is
// the number of pixels changed. Each lets window messages through once a
// row and shows the row on the shared progress bar (ThinPass: the member).
// In-place passes work in raster order and see their own earlier changes;
// ThinPass finds every hit of one member over the whole image before it
// clears them, member after member.
void FillHolesPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count);
void ThinPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count);
void FilterClumpsPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count);
void RemoveTailsPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count);
void RemoveShortTailsPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count);
void RemoveIsolatedPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count);
void RemoveDoublePass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count);
void RemoveCornersPass(uint8_t* Buf, int32_t Height, int32_t Width, int64_t& Count);
// Dst := 255, then 0 wherever Mask's cells 1 meet a line pixel of Src
// (window from the anchor right and down).
void DilateBuffer(const uint8_t* Src, uint8_t* Dst, int32_t Height, const TMatrByteCont& Mask, int32_t Width);
// Dst := 255, then 0 wherever all of Mask's cells 1 lie over line pixels
// (window from the anchor left and up for even sizes).
void ErodeBuffer(const uint8_t* Src, uint8_t* Dst, int32_t Height, const TMatrByteCont& Mask, int32_t Width);
