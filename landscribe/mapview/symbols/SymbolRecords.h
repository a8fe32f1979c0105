// Stored records of the symbol libraries and their in-memory forms: the
// drawing object `saveobj` with its points (the primitive of vector signs and
// of the sub-signs of line styles and fill borders), the 1456-byte line-style
// record, and a reader that never goes past the end of a stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "landscribe/mapview/symbols/Streams.h"
#include "platform/gdi/gdi.h"

#pragma pack(push, 1)
struct saveobj {
  int32_t TypeObj;    // kind: 1 segment, 2/5/6/8 polygon, 4 ellipse, 7 pie, 9 polyline, 10 circle
  int32_t NPoint;     // points that follow the record
  int32_t Color;      // pen colour 0x00BBGGRR
  int32_t Weiht;      // pen width, pixels
  int32_t Fill;       // non-zero: filled
  int32_t ColorFill;  // fill colour
  int32_t V1, V2, V3;
};
static_assert(sizeof(saveobj) == 36);

// A sign list inside a line-style element: the objects follow the record.
struct TSignListRec {
  int32_t Count;  // drawing objects
  int32_t AnchorX, AnchorY;  // the point of the sign placed on the line, sign units
  int32_t Unused1, Unused2;
};
static_assert(sizeof(TSignListRec) == 20);

struct TSimpleLineEl {
  int32_t Color, Width, Offset, Order;
  int32_t PenStyle;  // PS_SOLID .. PS_INSIDEFRAME
  int32_t Unused;
};
static_assert(sizeof(TSimpleLineEl) == 24);

struct TDashLineEl {
  int32_t Color, Width, Offset, Phase, Dash, Gap, Order;
  int32_t Unused[2];
};
static_assert(sizeof(TDashLineEl) == 36);

struct TDoubleLineEl {
  int32_t ColorLow, WidthLow, ColorUp, WidthUp, Offset, Order;
  int32_t Unused[2];
};
static_assert(sizeof(TDoubleLineEl) == 32);

struct TDashOverLineEl {
  int32_t LineColor, LineWidth, DashColor, DashWidth, Offset, ExtraOffset, Phase, Dash, Gap, Order;
  int32_t Unused[2];
};
static_assert(sizeof(TDashOverLineEl) == 48);

struct TSignLineEl {
  int32_t Color, Width, Offset, Phase;
  TSignListRec Signs;
  int32_t Spacing;
  uint8_t Orient;  // non-zero: signs turn with the line
  uint8_t Unused0[3];
  int32_t Order;
  int32_t Unused[2];
};
static_assert(sizeof(TSignLineEl) == 56);

struct TEndSignLineEl {
  int32_t Color, Width, Offset;
  TSignListRec Start, End, Middle;
  uint8_t Unused0;
  uint8_t MiddleOrient;  // non-zero: the middle signs turn with the line
  uint8_t Unused1[2];
  int32_t Order;
  int32_t Unused[2];
};
static_assert(sizeof(TEndSignLineEl) == 88);

constexpr int kStyleSlots = 5;  // element slots per kind

struct TLineStyleRec {
  int32_t NSimple;
  TSimpleLineEl Simple[kStyleSlots];
  int32_t NDash;
  TDashLineEl Dash[kStyleSlots];
  int32_t NDouble;
  TDoubleLineEl Double[kStyleSlots];
  int32_t NDashOver;
  TDashOverLineEl DashOver[kStyleSlots];
  int32_t NSign;
  TSignLineEl Sign[kStyleSlots];
  int32_t NEnd;
  TEndSignLineEl End[kStyleSlots];
  int32_t Unused[3];
};
static_assert(sizeof(TLineStyleRec) == 1456);
static_assert(offsetof(TLineStyleRec, NDash) == 124 && offsetof(TLineStyleRec, NDouble) == 308 &&
              offsetof(TLineStyleRec, NDashOver) == 472 && offsetof(TLineStyleRec, NSign) == 716 &&
              offsetof(TLineStyleRec, NEnd) == 1000);
#pragma pack(pop)

// A drawing object with its points (sign units).
struct TDrawObj {
  saveobj Head{};
  std::vector<gdi::Point> Points;
};
using TDrawObjs = std::vector<TDrawObj>;

// A drawing object made in code (samples, tests); NPoint follows the points.
TDrawObj MakeDrawObj(int32_t kind, int32_t color, std::vector<gdi::Point> pts, int32_t fill = 0,
                     int32_t fillColor = 0, int32_t weight = 1);

// A line style with the objects of its sign lists.
struct TLineStyle {
  TLineStyleRec Rec{};
  TDrawObjs Signs[kStyleSlots];                                  // of the lines with signs
  TDrawObjs StartSigns[kStyleSlots], MiddleSigns[kStyleSlots], EndSigns[kStyleSlots];  // of the lines with end signs
};

// Reads a stream's bytes from the start; every read past the end raises
// EStreamError, so a damaged stream can never be read outside its data.
class TStreamReader {
 public:
  explicit TStreamReader(const std::string& data) : data_(data) {}
  void Read(void* dst, size_t n) {
    if (n > data_.size() - pos_) throw EStreamError("Stream read error");
    std::memcpy(dst, data_.data() + pos_, n);
    pos_ += n;
  }
  int32_t ReadInt32() {
    int32_t v;
    Read(&v, 4);
    return v;
  }
  size_t Remaining() const { return data_.size() - pos_; }
  size_t Position() const { return pos_; }
  const char* Here() const { return data_.data() + pos_; }
  void Skip(size_t n) {
    if (n > Remaining()) throw EStreamError("Stream read error");
    pos_ += n;
  }

 private:
  const std::string& data_;
  size_t pos_ = 0;
};

// One drawing object: the record and its points. A negative point count or
// one that runs past the stream raises EStreamError.
TDrawObj ReadDrawObj(TStreamReader& r);
// `count` objects; a count that cannot fit in what remains of the stream
// raises EStreamError before anything is allocated.
void ReadDrawObjs(TStreamReader& r, int32_t count, TDrawObjs& out);
// The style record and the objects of its sign lists, as a line-style
// stream holds them. Element counts outside 0..5 raise EStreamError.
void ReadLineStyle(TStreamReader& r, TLineStyle& out);

// Writers of the same forms.
void AppendBytes(std::string& out, const void* p, size_t n);
void AppendInt32(std::string& out, int32_t v);
void WriteDrawObj(std::string& out, const TDrawObj& o);
// Writes the record with the sign lists' counts taken from the attached
// objects, then the objects in their stored order.
void WriteLineStyle(std::string& out, const TLineStyle& s);

// Opens a library file: loads the container and, when its first stream's
// name begins with `letter`, reads the streams with `readAll`. False for a
// missing file, one without the magic or streams (container left empty), a
// first name with another letter (the streams stay counted but the library
// is invalid), and any stream that is damaged or cut short (container
// emptied: a damaged library draws nothing and never stops the caller).
[[nodiscard]] bool OpenSymbolLibrary(TStreams& file, const std::string& FileName, char letter, const std::function<void()>& readAll);

// Writes a library: the streams in order, named by the library's letter and
// the sign's number ("Z1", "Z2", ...). EStreamError when it cannot be written.
void SaveSymbolLibrary(const std::string& FileName, char letter, const std::vector<std::string>& streams);
