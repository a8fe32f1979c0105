#include "landscribe/mapstore/GraphData.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "geokern/api/indices.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/ZClassification.h"
#include "platform/sys/codepage.h"

const char* const kPenStyleNames[7] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot", "Clear", "InsideFrame"};
const char* const kBrushStyleNames[8] = {"Solid",     "Clear",     "Horizontal", "Vertical",
                                         "FDiagonal", "BDiagonal", "Cross",      "DiagCross"};
const char* const kProtRepeat = "Повтор кода в строке   ";
const char* const kProtError = "Ошибка в строке   ";

namespace {

// Defaults of a style before its own items are read. Yellow (65535) makes a
// style that was only partly read stand out on the map.
constexpr uint8_t kDefaultKey = 2;
constexpr int32_t kDefaultSign = 1;
constexpr uint32_t kDefaultColor = 65535;
constexpr int32_t kDefaultWidth = 1;

// The items of a style text: each runs to the next blank; a text with no
// blank left is the last item.
class TStyleItems {
 public:
  explicit TStyleItems(std::string_view Text) : fRest(Text) {}
  // False when no item is left.
  [[nodiscard]] bool Next(std::string_view& Item) {
    if (fDone) return false;
    const size_t p = fRest.find(' ');
    if (p == std::string_view::npos) {
      Item = fRest;
      fDone = true;
    } else {
      Item = fRest.substr(0, p);
      fRest.remove_prefix(p + 1);
    }
    return true;
  }

  // The next item as a decimal integer of Out's type. A number that does
  // not fit its field is no number: it is never wrapped.
  template <class T>
  [[nodiscard]] bool Int(T& Out) {
    constexpr int64_t Lo = std::numeric_limits<T>::min(), Hi = std::numeric_limits<T>::max();
    std::string_view s;
    if (!Next(s)) return false;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v < Lo || v > Hi) return false;
    Out = T(v);
    return true;
  }

  [[nodiscard]] bool Double(double& Out) {
    std::string_view s;
    if (!Next(s)) return false;
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
    Out = v;
    return true;
  }

  // A style name's value, 0 for a name not in the list.
  template <size_t N>
  [[nodiscard]] bool Name(uint8_t& Out, const char* const (&Names)[N]) {
    std::string_view s;
    if (!Next(s)) return false;
    Out = 0;
    for (size_t i = 0; i < N; ++i)
      if (s == Names[i]) Out = uint8_t(i);
    return true;
  }

 private:
  std::string_view fRest;
  bool fDone = false;
};

// Items 1 to 3 (the first unused, Vid, Loc) and the defaults. False when the
// graph is to be left out.
[[nodiscard]] bool ReadStyleHead(TStyleItems& Items, TStrokeGraph& S) {
  std::string_view unused;
  double vid = 0;
  uint8_t loc = 0;
  if (!Items.Next(unused) || !Items.Double(vid) || !Items.Int(loc)) return false;
  S.Vid = vid;
  S.Loc = loc;
  S.DiscrGraph.Key = kDefaultKey;
  S.DiscrGraph.Numb = kDefaultSign;
  TLineGraph& l = S.LineGraph;
  l.Key = kDefaultKey;
  l.Color = kDefaultColor;
  l.Style = 0;
  l.Width = kDefaultWidth;
  l.Border = 0;
  TPolygonGraph& p = S.PolygonGraph;
  p.Key = kDefaultKey;
  p.ColorPen = kDefaultColor;
  p.StylePen = 0;
  p.WidthPen = kDefaultWidth;
  p.ColorBrush = kDefaultColor;
  p.StyleBrush = 0;
  S.TextGraph = TTextGraph{};
  return true;
}

// The items after Loc. False when one that is required is missing or not a
// number.
[[nodiscard]] bool ReadStyleTail(TStyleItems& Items, TStrokeGraph& S) {
  switch (S.Loc) {
    case 1:
      return Items.Int(S.DiscrGraph.Key) && Items.Int(S.DiscrGraph.Numb);
    case 2: {
      TLineGraph& l = S.LineGraph;
      if (!Items.Int(l.Key)) return false;
      if (l.Key == 1) return Items.Int(l.Numb);
      return Items.Int(l.Color) && Items.Name(l.Style, kPenStyleNames) && Items.Int(l.Width) && Items.Int(l.Border);
    }
    case 3: {
      TPolygonGraph& p = S.PolygonGraph;
      if (!Items.Int(p.Key)) return false;
      if (p.Key == 1) return Items.Int(p.Numb);
      return Items.Int(p.ColorPen) && Items.Name(p.StylePen, kPenStyleNames) && Items.Int(p.WidthPen) &&
             Items.Int(p.ColorBrush) && Items.Name(p.StyleBrush, kBrushStyleNames);
    }
    case 4: {
      TTextGraph& t = S.TextGraph;
      std::string_view name;
      if (!Items.Next(name)) return false;
      t.Name.Assign(name == "0" ? std::string_view() : name);
      return Items.Int(t.Color) && Items.Int(t.Height);
    }
    default:
      return true;
  }
}

// Keys compare as the classification compares identifiers.
std::string Fold(std::string_view Key) { return sys::UpperAscii(Key); }

// Codes remembered by the style lookup: up to this many bytes (map codes
// have 8); longer ones are looked up every time.
constexpr size_t kMemoCode = 15;

}  // namespace

void TShortStr::Assign(std::string_view S) {
  Len = uint8_t(S.size() < kMax ? S.size() : kMax);
  if (Len) std::memcpy(Chars, S.data(), Len);
}

TListGraph::TListGraph() : Index(CreateSI()) {
  if (!Index) throw std::bad_alloc();
}

TListGraph::~TListGraph() { FreeSI(Index); }

TGraphData::TGraphData() : FMemo(kMemoSlots) { Changed(); }

TGraphData::~TGraphData() = default;

void TGraphData::Changed() {
  static uint64_t stamps = 0;
  FStamp = ++stamps;
}

void TGraphData::Clear() {
  Changed();
  ListGraph.pStrokeArr.clear();
  ListGraph.NumbStroke = 0;
  ClearSI(ListGraph.Index);
  ListGraph.Sorted.clear();
  ListGraph.Protocol.Clear();
}

int32_t TGraphData::PositionOf(std::string_view CodeLoc) const {
  if (CodeLoc.empty() || ListGraph.NumbStroke == 0 || CodeLoc.size() > TShortStr::kMax) return 0;
  char key[TShortStr::kMax + 1];
  for (size_t i = 0; i < CodeLoc.size(); ++i) key[i] = sys::UpperAscii(CodeLoc[i]);
  key[CodeLoc.size()] = 0;
  int32_t pos = 0;
  if (!FindSI(ListGraph.Index, key, &pos) || pos < 1 || pos > ListGraph.NumbStroke) return 0;
  return pos;
}

bool TGraphData::Get(std::string_view CodeLoc, TStrokeGraph& Stroke) const {
  const int32_t pos = PositionOf(CodeLoc);
  if (pos == 0) return false;
  Stroke = ListGraph.pStrokeArr[size_t(pos - 1)];
  return true;
}

int32_t TGraphData::FirstWithPrefix(const std::string& Key) const {
  // An empty key begins no key, as the position of an empty text is none.
  if (Key.empty()) return 0;
  int32_t first = 0;
  for (auto it = ListGraph.Sorted.lower_bound(Key);
       it != ListGraph.Sorted.end() && it->first.compare(0, Key.size(), Key) == 0; ++it)
    if (first == 0 || it->second < first) first = it->second;
  return first;
}

void TGraphData::Append(const TStrokeGraph& Stroke, const std::string& Key) {
  Changed();
  ListGraph.pStrokeArr.push_back(Stroke);
  const int32_t pos = ++ListGraph.NumbStroke;
  (void)InsertSI(ListGraph.Index, Key.c_str(), pos);  // a key already there keeps its first record
  if (!Key.empty()) ListGraph.Sorted.emplace(Key, pos);
}

bool TGraphData::Add(const TStrokeGraph& Stroke) {
  const std::string key = Fold(Stroke.CodeLoc.View());
  if (FirstWithPrefix(key) != 0) return false;
  Append(Stroke, key);
  return true;
}

bool TGraphData::Overwrite(const TStrokeGraph& Stroke) {
  const std::string key = Fold(Stroke.CodeLoc.View());
  const int32_t pos = FirstWithPrefix(key);
  if (pos == 0) {
    Append(Stroke, key);
    return true;
  }
  Changed();
  TStrokeGraph& rec = ListGraph.pStrokeArr[size_t(pos - 1)];
  const std::string old = Fold(rec.CodeLoc.View());
  rec = Stroke;
  auto& sorted = ListGraph.Sorted;
  for (auto [it, end] = sorted.equal_range(old); it != end; ++it)
    if (it->second == pos) {
      sorted.erase(it);
      break;
    }
  sorted.emplace(key, pos);
  if (old != key) {
    // The replaced key no longer names this record: it names another record
    // that still has it, or none.
    DeleteSI(ListGraph.Index, old.c_str());
    int32_t other = 0;
    for (auto [it, end] = sorted.equal_range(old); it != end; ++it)
      if (other == 0 || it->second < other) other = it->second;
    if (other != 0) (void)InsertSI(ListGraph.Index, old.c_str(), other);  // deleted just above
  }
  (void)InsertSI(ListGraph.Index, key.c_str(), pos);  // a key already there keeps its first record
  return true;
}

bool TGraphData::LoadFromClassif(TZClassification* ZClassification1) {
  if (!ZClassification1) return false;
  Clear();
  TZGraphs& graphs = ZClassification1->Graphs();
  for (int32_t i = 0; i < graphs.Count(); ++i) {
    const std::string n = std::to_string(i + 1);
    const TZGraph* g = graphs.GetGraphs(i);
    TStrokeGraph s;
    s.CodeLoc.Assign(g->GetId());
    s.NameObj.Assign(g->GetAnno());
    const std::string text = g->GetStdSymbol();
    TStyleItems items(text);
    if (!ReadStyleHead(items, s)) continue;
    if (!Add(s)) {
      ListGraph.Protocol.AddVal(kProtRepeat + n);
      continue;
    }
    if (!ReadStyleTail(items, s)) {
      ListGraph.Protocol.AddVal(kProtError + n);
      continue;
    }
    (void)Overwrite(s);  // replaces the record Add made just above, which cannot fail
  }
  return true;
}

std::string MakeStyleKey(std::string_view CharCode, int32_t Loc) {
  ConvertLocToBase(Loc);
  return UpperCaseAnsiStr(std::string(CharCode) + std::to_string(Loc));
}

int32_t TGraphData::ResolveObjectStyle(TZClassification& Classif, const char* Key) const {
  const TZFeature* f = Classif.Features().Find(Key);
  if (!f) return 0;
  char graph[kZTextBuffer];
  try {
    f->GetGraphId(graph);
  } catch (const EZObjectMissing&) {
    // The feature went behind the component's back: the object is drawn
    // without a table style, as when it has none.
    return 0;
  }
  return PositionOf(graph);
}

bool TGraphData::FindObjectStyle(TZClassification& Classif, std::string_view CharCode, int32_t Loc,
                                 TStrokeGraph& Stroke) {
  int32_t pos = 0;
  if (CharCode.size() > kMemoCode) {
    pos = ResolveObjectStyle(Classif, MakeStyleKey(CharCode, Loc).c_str());
  } else {
    const uint64_t features = Classif.Features().Stamp();
    if (FMemoStamp != FStamp || FMemoFeatures != features) {
      for (TStyleMemo& m : FMemo) m.Pos = -1;
      FMemoStamp = FStamp;
      FMemoFeatures = features;
    }
    uint64_t code[2] = {0, 0};
    if (!CharCode.empty()) std::memcpy(code, CharCode.data(), CharCode.size());
    const uint64_t h = (code[0] * 0x9E3779B97F4A7C15ull) ^ (code[1] * 0xC2B2AE3D27D4EB4Full) ^
                       (uint64_t(uint32_t(Loc)) * 0x165667B19E3779F9ull);
    TStyleMemo& m = FMemo[(h ^ (h >> 29)) & (kMemoSlots - 1)];
    if (m.Pos < 0 || m.Loc != Loc || m.Code[0] != code[0] || m.Code[1] != code[1]) {
      m.Pos = ResolveObjectStyle(Classif, MakeStyleKey(CharCode, Loc).c_str());
      m.Loc = Loc;
      m.Code[0] = code[0];
      m.Code[1] = code[1];
    }
    pos = m.Pos;
  }
  if (pos <= 0) {
    Stroke = TStrokeGraph{};
    return false;
  }
  Stroke = ListGraph.pStrokeArr[size_t(pos - 1)];
  return true;
}
