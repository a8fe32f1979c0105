// TZCP: the library of area fills (".plg"). A fill combines a background
// colour, an inside (a solid or hatched brush, or a pattern bitmap repeated
// over the area) and a border (a plain pen or a whole line style). Contours
// after the first are holes, cut out of backgrounds, brushes and patterns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/mapview/symbols/SymbolRecords.h"
#include "platform/gdi/bitmap.h"

#pragma pack(push, 1)
struct TFillBorderBlock {
  int32_t Kind;     // 0 none, 1 pen, 2 line style
  int32_t Dotted;   // 1: dotted pen
  int32_t Color;
  int32_t Width;
};
static_assert(sizeof(TFillBorderBlock) == 16);

struct TFillInsideBlock {
  int32_t Kind;        // 0 none, 1 brush, 2 pattern
  int32_t BrushCode;   // 0 solid, 1 hollow, 2..7 hatches
  int32_t BrushColor;
  int32_t StepX;       // pixels between tile columns
  int32_t StepY;       // pixels between tile rows
  int32_t RowShift;    // added to the tiles' X on each following row
  int32_t TranspColor; // transparent colour of the pattern
  int32_t Unused[7];
};
static_assert(sizeof(TFillInsideBlock) == 56);

struct TFillBackBlock {
  int32_t On;     // non-zero: paint the background
  int32_t Color;
  int32_t Unused[4];
};
static_assert(sizeof(TFillBackBlock) == 24);
#pragma pack(pop)

// One fill as a stream holds it.
struct TAreaFill {
  TFillBorderBlock Border{};
  TFillInsideBlock Inside{};
  TFillBackBlock Back{};
  TLineStyle Style;      // border kind 2
  gdi::Bitmap Pattern;   // inside kind 2, as stored
  gdi::Bitmap Mask, Colour;  // the pattern's mask and colour images
};

void ReadAreaFill(const std::string& data, TAreaFill& out);
void WriteAreaFill(std::string& out, const TAreaFill& f);

// Twice the largest monitor width and height, fixed at first use: the part
// of the plane where patterns are tiled and borders count as visible.
int32_t ScreenBufWidth();
int32_t ScreenBufHeight();

class TZCP {
 public:
  TZCP();
  ~TZCP();
  TZCP(const TZCP&) = delete;
  TZCP& operator=(const TZCP&) = delete;

  // True when the file is a valid library; a damaged file (a pattern byte
  // count of 0, negative or past the stream, a bitmap that cannot be
  // decoded, ...) gives false and an empty library.
  [[nodiscard]] bool OpenPFile(const std::string& FileName);
  // The area of cCont contours (cPoints[i] points each, all in Points) with
  // fill Nom; contour 1 is the outer one, the others holes.
  void DrawPoly(void* dc, uint16_t Nom, const gdi::Point* Points, const int32_t* cPoints, int32_t cCont, bool inv);
  void DropPoly();
  int32_t Count() const { return FileP ? FileP->Count() : 0; }

 private:
  void ReadFills();
  void Prepare(int32_t idx);
  void DrawPattern(gdi::Canvas& c, const TAreaFill& f, const gdi::Point* Points, const int32_t* cPoints,
                   int32_t cCont, int32_t total);
  void DrawStyleBorder(gdi::Canvas& c, const TAreaFill& f, const gdi::Point* Points, const int32_t* cPoints,
                       int32_t cCont);

  std::unique_ptr<TStreams> FileP;
  std::vector<std::unique_ptr<TAreaFill>> PObj;
  gdi::Color TranspCol = gdi::clWhite;
  int32_t W = 0, H = 0;
  int32_t NP = -1;
  gdi::Brush Brush, hFonBrush;
  gdi::Pen Pen;
  bool testfile = false;
  std::vector<gdi::Point> ContDPoint, ContLPointP;
};
