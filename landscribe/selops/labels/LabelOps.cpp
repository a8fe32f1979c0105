/*
 * Gives captions on the open maps their label codes, makes new captions from an object attribute,
 * selects captions whose text is ambiguous, and reshapes caption geometry. Two rule tables turn
 * object codes or SXF attribute texts into label codes; the recode operations differ mainly in
 * where they find the input for those tables. The walkers go map by map and hand single objects to
 * a callback, while matching by name first needs an index of the map's names. A map file has one
 * current object, so code that visits another record must return before it writes or walks on.
 */
#include "landscribe/selops/labels/LabelOps.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "geokern/api/indices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/AppendObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "platform/sys/codepage.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

// 100 m, or its equivalent in degrees at 30 m per arc second.
constexpr double kLabelLengthMetres = 100.0;
constexpr double kMetresPerArcSecond = 30.0;

// Strips only spaces and tabs, at the ends; a text made of nothing else comes back empty, because
// b stops at a.
std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool WholeNumber(const std::string& s) {
  int64_t v = 0;
  return sys::ParseIntText(s, v);
}

bool IsCaption(int32_t Loc) { return Loc == 4 || Loc == 7; }

// For callers to whom a missing attribute and an empty one are the same; HasAttr keeps the two
// apart.
std::string Attr(ISFFile* SF, const char* Name) {
  std::string v;
  (void)GetAttrValueByName(SF, Name, v);  // false, empty, when the object lacks it
  return v;
}

bool HasAttr(ISFFile* SF, const char* Name, std::string& V) { return GetAttrValueByName(SF, Name, V); }

// Calls Fn(SF, Map) for every object of every open map (only selected ones
// when OnlySelected), with "Карта i/n" while map i is walked when Status;
// ends where the person stopped the operation.
template <class F>
void EachObject(bool OnlySelected, bool Status, F&& Fn) {
  // Maps are numbered from 1. One that is absent or cannot be rewound is passed over, but keeps
  // its number in the status text.
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    if (Status) SelStatus("Карта " + std::to_string(n) + "/" + std::to_string(Project.Count));
    while (sf->GetNextObject()) {
      // Fn works on the current object of sf and has to leave sf there, since GetNextObject goes
      // on from that place. The stop is asked after objects WalkTakes refuses too, so a walk with
      // few selected objects can still be ended.
      if (WalkTakes(OnlySelected, sf, n)) Fn(sf, n);
      if (!SelKeepGoing()) return;
    }
  }
}

// Acts on the current object of SF. A text that is not a whole number leaves the code alone and
// gives false, so callers count only writes the map accepted.
bool SetLabelCode(ISFFile* SF, const std::string& Code) {
  int64_t v = 0;
  return sys::ParseIntText(Code, v) && SF->SetCode(int32_t(v));
}

// The anchor of a caption on the object of (folded) localisation Loc.
TPointDouble Anchor(const TPolyMetric& M, int32_t Loc, int32_t Placement, const TGabarit& Extent) {
  // Only the first part is counted. Its points are numbers 1 to n of the whole metric, so the
  // loops below never reach the inner contours.
  const int32_t n = M.GetArrCountVal(1);
  if (Loc == 2) {
    // A first part of one point has no vertex n div 2 = 0: its point stands.
    return M.GetMetricVal(std::max(1, n / 2));
  }
  if (Loc == 3 && n > 0) {
    // The mean of the vertices, not the centre of the area: a stretch of contour with many points
    // pulls the caption towards itself.
    if (Placement == 1) {
      double sx = 0, sy = 0;
      for (int32_t i = 1; i <= n; ++i) {
        sx += M.GetMetricVal(i).X;
        sy += M.GetMetricVal(i).Y;
      }
      return TPointDouble{sx / n, sy / n};
    }
    int32_t best = 1;
    double bestD = std::numeric_limits<double>::infinity();
    for (int32_t i = 1; i <= n; ++i) {
      const TPointDouble p = M.GetMetricVal(i);
      const double d = std::hypot(p.X - Extent.Xmax, p.Y - Extent.Ymax);
      // The strict comparison keeps the first of several equally near vertices, so the choice does
      // not depend on what follows it.
      if (d < bestD) bestD = d, best = i;
    }
    return M.GetMetricVal(best);
  }
  return M.GetMetricVal(1);
}

// The upper-cased non-empty "180" values of a map: every name with the
// number of objects carrying it, and the record of its (last) carrier. A
// build the person stopped leaves the index partial; its caller ends.
struct TNameIndex {
  std::unordered_map<std::string, std::pair<int32_t, int32_t>> Names;  // name -> (count, record)
  void Build(ISFFile* SF) {
    Names.clear();
    std::string v;
    if (!SF->Reset()) return;
    while (SF->GetNextObject()) {
      if (HasAttr(SF, "180", v) && !v.empty()) {
        // Upper-casing makes "Москва" and "МОСКВА" one entry with count 2. A new entry starts at
        // (0, 0), so the increment is right for the first carrier too.
        auto& e = Names[sys::UpperCp1251(v)];
        ++e.first;
        e.second = SF->GetNumbZap();
      }
      if (!SelKeepGoing()) break;
    }
    // Only a rewind for the next walk, which makes its own Reset and checks it.
    (void)!SF->Reset();
  }
};

}  // namespace

// Among codes beginning with 3 or 4 the longer prefixes are tested before the bare digit, which
// would otherwise take them all. Thus "31220000" gives 88310000, while "31150000" matches no
// longer row and falls to 88340000.
std::string LabelCodeForObjectCode(const std::string& CodeIn, const char* Default) {
  const std::string c = Trim(CodeIn);
  if (StartsWith(c, "1") || StartsWith(c, "2")) return "88210000";
  if (StartsWith(c, "3122") || StartsWith(c, "3123") || StartsWith(c, "31111")) return "88310000";
  // 31211 is held back here because it belongs to the next row: "31215" gives 88320000 but "31211"
  // gives 88330000.
  if ((StartsWith(c, "3121") && !StartsWith(c, "31211")) || StartsWith(c, "31112")) return "88320000";
  if (StartsWith(c, "31211") || StartsWith(c, "31113") || StartsWith(c, "31114")) return "88330000";
  if (StartsWith(c, "3")) return "88340000";
  if (StartsWith(c, "411")) return "88410000";
  if (StartsWith(c, "412")) return "88420000";
  // The length test comes first, so a bare "41" never reads a third character; like "410" it goes
  // on to the general row for 4.
  if (c.size() >= 3 && StartsWith(c, "41") && c[2] >= '3' && c[2] <= '9') return "88430000";
  if (StartsWith(c, "4")) return "88440000";
  // The leading digit is put into the label code itself: "51230000" gives "88510000".
  if (!c.empty() && c[0] >= '5' && c[0] <= '8') return std::string("88") + c[0] + "10000";
  return Default;
}

// The texts are compared whole after upper-casing, with no prefixes and no trimming here. A
// combination without a row gets the recoding default.
std::string LabelCodeForSxfCode(const std::string& A199, const std::string& A195, const std::string& A214) {
  const std::string a = sys::UpperCp1251(A199), b = sys::UpperCp1251(A195), c = sys::UpperCp1251(A214);
  auto in = [](const std::string& v, std::initializer_list<const char*> set) {
    for (const char* s : set)
      if (v == s) return true;
    return false;
  };
  // Each row below needs a value of "195", so without one the answer is already the default.
  if (b.empty()) return kRecodeDefaultLabel;
  if (a == "910200004" && b == "4" && in(c, {"3", "4", "6", "9"})) return "88430000";
  // For this code the third text matters as well: "4" with "4" gives 88430000, but "4" with "64"
  // gives 88420000.
  if (a == "920000004") {
    if (b == "1" && in(c, {"4", "80"})) return "88430000";
    if (b == "2" && in(c, {"4", "5", "6", "38"})) return "88430000";
    if (b == "4" && c == "4") return "88430000";
    if (b == "4" && c == "64") return "88420000";
    if (b == "5" && c == "25") return "88430000";
  }
  if (a == "911900004" && in(b, {"35", "17"})) return "88410000";
  if (a == "911700004" && b == "15") return "88420000";
  if (a == "911500004" && b == "25" && c == "18") return "88430000";
  if (a == "910600004" && b == "6") return "88430000";
  return kRecodeDefaultLabel;
}

int32_t CreateLabelsFromAttribute(const std::string& AttrName, bool OnlySelected, int32_t AreaPlacement) {
  // Stored coordinates are either metres or degrees, and the label's length must be in the same
  // unit: 100 / 30 / 3600 is about 0.000926 degrees.
  const double length =
      MetricCoords ? kLabelLengthMetres : kLabelLengthMetres / kMetresPerArcSecond / 60.0 / 60.0;
  SelStatus(kProcessStartedText);
  TPolyMetric m, label;
  std::string value;
  int32_t made = 0;
  for (int32_t n = 1; n <= Project.Count && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    const TGabarit extent = Project.ElProject[n].GabaritGauss;
    while (sf->GetNextObject()) {
      // A stop leaves only the inner loop, so the drawing order of this map is still rebuilt for
      // the captions already added; the outer condition then ends the work.
      if (!SelKeepGoing()) break;
      if (!WalkTakes(OnlySelected, sf, n)) continue;
      if (!HasAttr(sf, AttrName.c_str(), value) || value.empty()) continue;
      if (value.find("UNK") != std::string::npos || value.find("N_P") != std::string::npos) continue;
      int32_t loc = sf->GetLoc();
      // Multi-part forms are folded onto the simple ones Anchor knows: 9 to 3, 8 to 2, 7 to 4.
      // Captions are then skipped, which also covers new captions from this run should the walk
      // come to them.
      loc = loc == 9 ? 3 : loc == 8 ? 2 : loc == 7 ? 4 : loc;
      if (loc == 4) continue;
      if (!GetObjMetric(sf, m) || m.CountPoints() < 1) continue;
      const TPointDouble a = Anchor(m, loc, AreaPlacement, extent);
      const std::string code = Trim(sf->GetCharCode());
      // Remembered before anything is appended, since writing the caption moves the file away from
      // the source object.
      const int32_t src = sf->GetNumbZap();
      label.Clear();
      // The caption line has two points and runs along Y, which the list page shows as east: from
      // (500, 200) in metres it goes to (500, 300).
      const TPointDouble pts[2] = {a, TPointDouble{a.X, a.Y + length}};
      if (!label.AddSubObj(pts, 2)) continue;
      // A label that cannot be written whole is taken away again; the source
      // stays whatever happens.
      std::vector<int32_t> written;
      // Besides its text in "9" the caption keeps the source's code in "192", the link
      // RecodeLabelsByLink reads later. Any refused step makes the whole callback false, and then
      // the caption is not counted.
      if (AppendObjectsAllOrNone(sf, LabelCodeForObjectCode(code, kCreateDefaultLabel), 4, std::string(), {&label},
                                 written, {}, [&](size_t, TPolyMetric& M) {
                                   return SetObjMetric(sf, M) && sf->SetHaracterByName(value.c_str(), "9") &&
                                          sf->SetHaracterByName(code.c_str(), "192") &&
                                          sf->SetHaracterByName(StartsWith(code, "3") ? "2" : "1", "172");
                                 }))
        ++made;
      // The walk goes on after the source object.
      if (!sf->GetNumbObject(src)) break;
    }
    RebuildDrawingOrder(n);
  }
  SelEditStatus(" Сформировано " + std::to_string(made) + " подписей", made);
  RequestMainWindow();
  return made;
}

namespace {

// Variants 0 and 2: the caption's attribute Key decides; Code gives the
// label code of a whole number.
template <class F>
int32_t RecodeByAttribute(bool OnlySelected, const char* Key, F&& Code) {
  // The three counts differ: for five captions, three with a number, one with other text and one
  // without the attribute, seen is 5, recoded is 3 and changed is at most 4.
  int32_t seen = 0, recoded = 0, changed = 0;
  std::string v;
  EachObject(OnlySelected, true, [&](ISFFile* sf, int32_t) {
    if (!IsCaption(sf->GetLoc())) return;
    ++seen;
    // A caption lacking the attribute keeps its code; one that has it, but empty or not a number,
    // gets the default code below.
    if (!HasAttr(sf, Key, v)) return;
    const std::string up = Trim(sys::UpperCp1251(v));
    if (!up.empty() && WholeNumber(up)) {
      if (SetLabelCode(sf, Code(sf, up))) ++changed;
      ++recoded;
    } else if (SetLabelCode(sf, kRecodeDefaultLabel)) {
      ++changed;
    }
  });
  SelEditStatus("Подписей " + std::to_string(seen) + "  Перекодировано " + std::to_string(recoded), changed);
  return recoded;
}

}  // namespace

int32_t RecodeLabelsByLink(bool OnlySelected) {
  return RecodeByAttribute(OnlySelected, "192", [](ISFFile*, const std::string& v) {
    return LabelCodeForObjectCode(v, kRecodeDefaultLabel);
  });
}

int32_t RecodeLabelsBySxfCode(bool OnlySelected) {
  return RecodeByAttribute(OnlySelected, "199", [](ISFFile* sf, const std::string& v) {
    return LabelCodeForSxfCode(v, Attr(sf, "195"), Attr(sf, "214"));
  });
}

namespace {

// Per map, with "Карта i/n": the index of its "180" names, narrowed by
// Keep (which drops what does not count and says whether to walk the map);
// then OnCaption(SF, Map, upper-cased text "9" or null) for every (selected)
// caption.
template <class K, class F>
void EachCaptionWithNames(bool OnlySelected, TNameIndex& Index, K&& Keep, F&& OnCaption) {
  // One buffer serves all captions, so the pointer given to OnCaption holds only during that call.
  std::string text;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    SelStatus("Карта " + std::to_string(n) + "/" + std::to_string(Project.Count));
    Index.Build(sf);
    if (SelStopRequested()) return;
    // Build has used up the walk over this map, hence the second Reset. Keep runs first, so a map
    // it declines is not walked again.
    if (!Keep() || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      if (!SelKeepGoing()) return;
      if (!IsCaption(sf->GetLoc()) || !WalkTakes(OnlySelected, sf, n)) continue;
      const bool has = HasAttr(sf, "9", text);
      if (has) text = sys::UpperCp1251(text);
      // False from OnCaption ends the walk of this map only; the next map is still handled.
      if (!OnCaption(sf, n, has ? &text : nullptr)) break;
    }
  }
}

}  // namespace

int32_t RecodeLabelsByName(bool OnlySelected) {
  // The index takes in every object of the map even when OnlySelected is set: the choice limits
  // the captions, not the objects that name them.
  int32_t indexed = 0, seen = 0, read = 0, changed = 0;
  TNameIndex index;
  auto& names = index.Names;
  EachCaptionWithNames(
      OnlySelected, index,
      [&] {
        // Only names carried by one object name it.
        for (auto it = names.begin(); it != names.end();) it = it->second.first > 1 ? names.erase(it) : std::next(it);
        indexed += int32_t(names.size());
        return true;
      },
      [&](ISFFile* sf, int32_t, const std::string* text) {
        ++seen;
        const auto it = text != nullptr ? names.find(*text) : names.end();
        if (it == names.end()) return true;
        // Reading the carrier's code makes the carrier the current object. The caption's record is
        // kept so that the file can return to it; without that the label code would be written to
        // the named object.
        const int32_t caption = sf->GetNumbZap();
        std::string code;
        if (sf->GetNumbObject(it->second.second)) {
          // Counts carriers reached, whether or not their code then leads to a change.
          ++read;
          code = Trim(sf->GetCharCode());
        }
        if (!sf->GetNumbObject(caption)) return false;
        if (!code.empty() && WholeNumber(code) && SetLabelCode(sf, LabelCodeForObjectCode(code, kRecodeDefaultLabel)))
          ++changed;
        return true;
      });
  SelEditStatus("  Проиндексировано объектов (с 180 атр.) " + std::to_string(indexed) + "  Подписей " +
                    std::to_string(seen) + "  Прав.перекод. " + std::to_string(read),
                changed);
  return read;
}

int32_t SelectLabelsOfDuplicateNames(bool OnlySelected) {
  ClearCandidates();
  int32_t names = 0;
  TNameIndex index;
  std::unordered_set<std::string> dup;
  EachCaptionWithNames(
      OnlySelected, index,
      [&] {
        // Names are ambiguous only within their own map, so the set starts afresh. A name repeated
        // on two maps is counted twice in the total.
        dup.clear();
        for (const auto& [name, e] : index.Names)
          if (e.first > 1) dup.insert(name);
        names += int32_t(dup.size());
        return !dup.empty();
      },
      [&](ISFFile* sf, int32_t n, const std::string* text) {
        if (text != nullptr && dup.count(*text)) AddCandidate(sf->GetNumbZap(), n);
        return true;
      });
  // The count is read before the candidates are handed over as the new selection. After a stop the
  // captions found so far still replace it.
  const std::string found = "Объектов с одинаковыми атрибутами " + std::to_string(names) + "  Найдено подписей " +
                            std::to_string(SelCandidates->Count());
  ReplaceSelectionByCandidates();
  SelSearchStatus(found);
  RequestMainWindow();
  return names;
}

int32_t ThinCaptionLines(double Angle) {
  SelStatus(kProcessStartedText);
  int32_t total = 0;
  for (int32_t n = 1; n <= Project.Count && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    int32_t c = 0;
    // The count of a map goes into the total only when the whole call succeeds; SelKeepGoing is
    // passed along so that a long map can be stopped midway.
    if (sf != nullptr && SimplifyCaptionLines(sf, c, Angle, SelKeepGoing)) total += c;
  }
  SelEditStatus(" Исправлено " + std::to_string(total) + " метрик текстовых объектов", total);
  RequestMainWindow();
  return total;
}

int32_t ConvertPolyLabels(const TPolyLabelOptions& O) {
  SelStatus(kProcessStartedText);
  int32_t processed = 0, changed = 0;
  TPolyMetric m;
  std::string text;
  // Returning from the callback does not end EachObject. After a refusal this number makes the
  // remaining calls do nothing, and it also tells which file to name.
  int32_t failedMap = 0;
  EachObject(O.OnlySelected, false, [&](ISFFile* sf, int32_t map) {
    if (failedMap != 0) return;
    if (sf->GetLoc() != 7 || !GetObjMetric(sf, m) || m.CountPoly() <= 1) return;
    ++processed;
    text = Attr(sf, LabelAttr.c_str());
    bool ch = false;
    if (O.Synchronize && FitCaptionToText(m, text)) ch = true;
    if (O.ToSimple) {
      m.PolyToSimple();
      ch = true;
    }
    // The corrections use point numbers of the whole metric, so they apply only once a single part
    // is left, normally after PolyToSimple.
    if (m.CountPoly() == 1) {
      const int32_t n = m.CountPoints();
      if (O.Correction == 1) {
        // Points of the caption itself: a refusal leaves the object as it was.
        for (int32_t k = n / 2; k >= 2; --k)
          if (!m.DelPoint(2 * k - 1)) return;
        ch = true;
      } else if (O.Correction == 2) {
        if (n >= 3 && !m.DelPoints(3, n)) return;
        ch = true;
      }
    }
    // A caption reduced to one part must also change its localisation from 7 to 4, or form and
    // geometry would disagree. Captions with no correction asked for are written here too.
    if (!SetObjMetric(sf, m) || (m.CountPoly() == 1 && !sf->SetLoc(4))) {
      failedMap = map;
      return;
    }
    if (ch) ++changed;
  });
  if (failedMap != 0) {
    // The walk stops at the first object its map would not take.
    const std::string text = kCantWriteLabelsText + Project.ElProject[failedMap].FileName;
    SelStatus(text);
    ui::MessageBox(text, std::string(), ui::MsgKind::Error);
    RedrawVectorMaps();
    return changed;
  }
  SelEditStatus(" Обработано " + std::to_string(processed) + " объектов" + "  Исправлено " + std::to_string(changed),
                changed);
  RedrawVectorMaps();
  return changed;
}
