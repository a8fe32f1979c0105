// TGraphData: the drawing styles the renderer asks for every object, one
// TStrokeGraph per graph of the main classification, found by the graph's
// identifier. Each style is read from the graph's standard-symbol text;
// graphs that cannot be used are noted in a protocol of texts.
//
// Keys are compared as the classification compares identifiers (letters a
// to z upper-cased), so a feature that names its graph in another letter
// case still finds the style.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"

class TZClassification;

// A text of at most 255 bytes held inside the record, so that a style is
// copied without allocation. The value is the first Len bytes: a copy takes
// only those (a style is copied for every object drawn).
struct TShortStr {
  static constexpr size_t kMax = 255;
  uint8_t Len = 0;
  char Chars[kMax] = {};

  TShortStr() = default;
  TShortStr(const TShortStr& Other) { *this = Other; }
  TShortStr& operator=(const TShortStr& Other) {
    Len = Other.Len;
    std::memcpy(Chars, Other.Chars, Len);
    return *this;
  }
  // Cut to kMax bytes.
  void Assign(std::string_view S);
  std::string_view View() const { return std::string_view(Chars, Len); }
  [[nodiscard]] bool Empty() const { return Len == 0; }
};

// Point style. Key: 0 raster sign, other vector sign.
struct TDiscrGraph {
  uint8_t Key = 0;
  int32_t Numb = 0;  // sign number
};

// Line style. Key 1: a line style of the symbol libraries, number Numb;
// otherwise a pen.
struct TLineGraph {
  uint8_t Key = 0;
  uint32_t Color = 0;  // 0x00BBGGRR
  uint8_t Style = 0;   // pen style, numbered as gdi::PenStyle
  int32_t Width = 0;
  uint8_t Border = 0;
  int32_t Numb = 0;
};

// Area style. Key 1: a fill of the symbol libraries, number Numb; otherwise
// an outline pen and a brush.
struct TPolygonGraph {
  uint8_t Key = 0;
  uint32_t ColorPen = 0;
  uint8_t StylePen = 0;  // numbered as gdi::PenStyle
  int32_t WidthPen = 0;
  uint32_t ColorBrush = 0;
  uint8_t StyleBrush = 0;  // numbered as gdi::BrushStyle
  int32_t Numb = 0;
};

// Caption style. Style: font style bits, 0 bold, 1 italic, 2 underline,
// 3 strike-out.
struct TTextGraph {
  TShortStr Name;  // font name, empty for none
  uint32_t Color = 0;
  int32_t Height = 0;
  uint8_t Style = 0;
};

struct TStrokeGraph {
  TShortStr CodeLoc;  // the key: the graph's identifier
  TShortStr NameObj;  // the graph's annotation
  double Vid = 0;
  uint8_t Loc = 0;  // 1 point, 2 line, 3 area, 4 caption: which part applies
  TDiscrGraph DiscrGraph;
  TLineGraph LineGraph;
  TPolygonGraph PolygonGraph;
  TTextGraph TextGraph;
};

// Names of the pen styles (values 0 to 6) and brush styles (0 to 7) in
// style texts.
extern const char* const kPenStyleNames[7];
extern const char* const kBrushStyleNames[8];

// The protocol texts; the graph's 1-based position follows.
extern const char* const kProtRepeat;  // "Повтор кода в строке   "
extern const char* const kProtError;   // "Ошибка в строке   "

class TListGraph {
 public:
  TListGraph();
  ~TListGraph();
  TListGraph(const TListGraph&) = delete;
  TListGraph& operator=(const TListGraph&) = delete;

  int32_t NumbStroke = 0;
  std::vector<TStrokeGraph> pStrokeArr;  // position p at pStrokeArr[p - 1]
  TStringCont Protocol;
  void* Index;  // folded key -> position

  // Folded keys of the records, in byte order, for the beginning-of-key
  // tests of Add and Overwrite.
  std::multimap<std::string, int32_t, std::less<>> Sorted;
};

class TGraphData {
 public:
  TGraphData();
  ~TGraphData();
  TGraphData(const TGraphData&) = delete;
  TGraphData& operator=(const TGraphData&) = delete;

  void Clear();
  // False for an empty key, an empty table or an absent key; otherwise the
  // whole record is copied into Stroke.
  [[nodiscard]] bool Get(std::string_view CodeLoc, TStrokeGraph& Stroke) const;
  // Refused when an existing key begins with Stroke's key; otherwise
  // appended.
  [[nodiscard]] bool Add(const TStrokeGraph& Stroke);
  // Replaces the first style (by position) whose key begins with Stroke's
  // key, or appends when there is none.
  [[nodiscard]] bool Overwrite(const TStrokeGraph& Stroke);
  // Rebuilds the table from the component's graphs; false without one.
  [[nodiscard]] bool LoadFromClassif(TZClassification* ZClassification1);
  int32_t GetCountLinesProt() const { return ListGraph.Protocol.Count(); }
  const TStringCont& GetStringsProt() const { return ListGraph.Protocol; }

  // The renderer's lookup of an object's style: key (MakeStyleKey) ->
  // Classif's feature -> its graph -> the style. Stroke is zeroed when none
  // is found; true only when one is.
  //
  // Every object drawn asks, so the answer for each key is remembered until
  // the features collection or this table changes (a load, an update, an
  // add, a delete, a rename, a rebuild). A change made behind the
  // component's back is seen after the next load or update, as everywhere
  // in the component; nothing is read through a kept library handle.
  [[nodiscard]] bool FindObjectStyle(TZClassification& Classif, std::string_view CharCode, int32_t Loc, TStrokeGraph& Stroke);

  TListGraph ListGraph;

 private:
  // The position of the style keyed CodeLoc, 0 when there is none.
  int32_t PositionOf(std::string_view CodeLoc) const;
  // The position of the style of the feature Key, 0 when there is none.
  int32_t ResolveObjectStyle(TZClassification& Classif, const char* Key) const;
  void Changed();

  // The first position whose folded key begins with Key, 0 when none.
  int32_t FirstWithPrefix(const std::string& Key) const;
  void Append(const TStrokeGraph& Stroke, const std::string& Key);

  // A remembered answer: the object's code as given (up to 15 bytes, zero
  // padded) and localisation, and the style's position (0 for none).
  struct TStyleMemo {
    uint64_t Code[2];
    int32_t Loc;
    int32_t Pos;  // -1: the slot is empty
  };
  static constexpr size_t kMemoSlots = 1024;  // a power of two

  uint64_t FStamp = 0;            // changes with every change of the styles
  std::vector<TStyleMemo> FMemo;  // direct-mapped by code and localisation
  uint64_t FMemoStamp = 0;
  uint64_t FMemoFeatures = 0;  // the features' stamp the memo was made for
};

// The renderer's key of an object: its code followed by its localisation
// reduced to the single-part form, as a decimal number, upper-cased.
std::string MakeStyleKey(std::string_view CharCode, int32_t Loc);
