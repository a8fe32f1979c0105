// TZCL: the library of line styles (".lin"). A style is a stack of up to 30
// elements of six kinds (plain lines, dashes, double lines, dashes over a
// line, signs along the line, signs at the ends and the middle), drawn in
// the order the style sets. Lengths are pixels; styles never scale.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/mapview/symbols/SymbolRecords.h"

class TZCL {
 public:
  TZCL();
  ~TZCL();
  TZCL(const TZCL&) = delete;
  TZCL& operator=(const TZCL&) = delete;

  // True when the file is a valid library; a damaged file (element counts
  // above 5, a sign list cut short, ...) gives false and an empty library.
  [[nodiscard]] bool OpenLFile(const std::string& FileName);
  // One polyline with style Nom (0 and 1 are the first); `inv` inverts the
  // target instead of drawing in colour.
  void DrawLine(void* dc, uint16_t Nom, const gdi::Point* Points, int32_t cPoints, bool inv);
  // False draws from a second copy of the points; the picture is the same.
  void SetSpeed(bool S) { speed = S; }
  // Forgets the prepared pens and the sign objects of every style.
  void DropLine();
  int32_t Count() const { return FileL ? FileL->Count() : 0; }

 private:
  void ReadStyles();

  std::unique_ptr<TStreams> FileL;
  std::vector<TLineStyle> LObj;
  int32_t NL = -1;
  bool speed = true;
  int32_t maxPoints = 20;
  bool testfile = false;
  std::vector<gdi::Point> Line, Line2;
  std::vector<gdi::Pen> Pens;  // of the prepared style's simple lines
};

void ReadLineStyleStream(const std::string& data, TLineStyle& out);
