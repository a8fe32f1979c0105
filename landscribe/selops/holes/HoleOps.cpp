/*
 * Selects and edits holes, where a hole is part 2 or later of an object's geometry and is named by
 * record, map and part packed into a pair. The selecting functions clear the candidates, add to
 * them during a walk, and then let HoleOverwrite turn them into the selection, so the old
 * selection can still be read while walking. The editing functions go map by map and write
 * geometry back at once. Nearly all of them load objects into the shared WorkMetric, so a loaded
 * geometry lasts only until the next load.
 */
#include "landscribe/selops/holes/HoleOps.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/AreaCleanup.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

std::string N(int64_t V) { return std::to_string(V); }

// Looks the pair up by key in the index; the position found is not needed.
bool IsSelectedHole(const TPoint& P) {
  int32_t pos = 0;
  return FindII64(SelHolesIndex, SelPairKey(P), &pos);
}

// Calls Fn(SF, Map, Record, Metric) for every localisation-9 object of the
// open maps whose geometry reads and has at least 2 parts.
template <class F>
void WalkHoleOwners(F&& Fn) {
  // Fn gets the shared buffer itself and may change it, since the next object is read afresh. It
  // must not load another object into WorkMetric while still using M.
  TPolyMetric& m = *WorkMetric;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      if (sf->GetLoc() == 9 && GetObjMetric(sf, m) && m.CountPoly() >= 2) Fn(sf, n, sf->GetNumbZap(), m);
      // Asked after each object, matching or not. A stop ends the walk over all maps, and the
      // candidates found so far stay for HoleOverwrite.
      if (!SelKeepGoing()) return;
    }
  }
}

// Part counts from 1, the outer outline. AddHoleCandidate takes the record and only the Y of this
// pair; IsSelectedHole needs the whole pair.
TPoint HolePair(int32_t Rec, int32_t Map, int32_t Part) {
  TPoint p{};
  PackMapZap(Rec, Map, Part, p);
  return p;
}

// The merge comes first, so the counts shown are those of the resulting selection.
void HoleOverwrite(const std::string& Tail) {
  ReplaceHoleSelectionByCandidates();
  // A stopped search selects what it found by then, and says so.
  SelStatus(SelStopRequested() ? "Прервано: отобрано дырок " + N(SelHoles->Count())
                               : "Отобрано " + N(SelHoles->Count()) + Tail);
  RequestMainWindow();
}

}  // namespace

void SelectAllHoles() {
  ClearHoleCandidates();
  SelStatus(kProcessStartedText);
  WalkHoleOwners([](ISFFile*, int32_t Map, int32_t Rec, const TPolyMetric& M) {
    // Part 1 is the outline, so an object of 3 parts gives the candidates 2 and 3.
    for (int k = 2; k <= M.CountPoly(); ++k) AddHoleCandidate(Rec, HolePair(Rec, Map, k).Y);
  });
  HoleOverwrite(" дырок");
}

bool SelectHolesOfSelected() {
  // Leaves before the candidates are cleared, so a refused call changes nothing.
  if (SelObjects == nullptr || SelObjects->Count() == 0) {
    ui::MessageBox(kNoSelectedObjectsText, "", ui::MsgKind::Warning, ui::MsgButtons::Ok);
    return false;
  }
  ClearHoleCandidates();
  TPolyMetric& m = *WorkMetric;
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
    const TPoint p = SelObjects->GetVal(i);
    if (!SelKeepGoing()) break;
    ISFFile* sf = SelMap(p.Y);
    // No test for the number of parts is needed here: with a single part the loop below adds
    // nothing.
    if (sf == nullptr || !sf->GetNumbObject(p.X) || sf->GetLoc() != 9 || !GetObjMetric(sf, m)) continue;
    for (int k = 2; k <= m.CountPoly(); ++k) AddHoleCandidate(p.X, HolePair(p.X, p.Y, k).Y);
  }
  HoleOverwrite(" дырок в  " + N(SelObjects->Count()) + " объектах");
  return true;
}

void SelectHolesByArea(double MinArea, double MaxArea, bool FromSelected) {
  ClearHoleCandidates();
  SelStatus(kProcessStartedText);
  WalkHoleOwners([&](ISFFile*, int32_t Map, int32_t Rec, TPolyMetric& M) {
    // Areas need metric coordinates. The zone comes from the object's first point and serves all
    // its parts; an object that cannot be converted is skipped. Only the buffer is converted,
    // nothing is written to the map.
    if (!MetricCoords && !M.Trans_BL_XY(CalcNZoneByL(M.GetMetricVal(1).Y))) return;
    for (int k = 2; k <= M.CountPoly(); ++k) {
      const TPoint p = HolePair(Rec, Map, k);
      if (FromSelected && !IsSelectedHole(p)) continue;
      // The sign of the computed area is dropped. Both bounds are included: with 100 and 500,
      // holes of exactly 100 and 500 are taken, and a minimum above the maximum finds nothing.
      const double a = std::abs(CalcAreaPoints(M.GetPointerToSubObj(k), M.GetArrCountVal(k)));
      if (MinArea <= a && a <= MaxArea) AddHoleCandidate(Rec, p.Y);
    }
  });
  HoleOverwrite(" дырок");
}

void InvertHoleSelection() {
  ClearHoleCandidates();
  SelStatus(kProcessStartedText);
  WalkHoleOwners([](ISFFile*, int32_t Map, int32_t Rec, const TPolyMetric& M) {
    for (int k = 2; k <= M.CountPoly(); ++k) {
      const TPoint p = HolePair(Rec, Map, k);
      // Tests against the old selection, which stays in place until HoleOverwrite.
      if (!IsSelectedHole(p)) AddHoleCandidate(Rec, p.Y);
    }
  });
  HoleOverwrite(" дырок");
}

void ClearHoleSelectionAsked() {
  if (!ConfirmHoleSelectionLoss()) return;
  ClearHoleSelection();
  RecountSelection();
  SelStatus("");
  RequestMainWindow();
}

int32_t DeleteSelectedHoles() {
  SelStatus(kProcessStartedText);
  int32_t deleted = 0, changed = 0;
  TPolyMetric& m = *WorkMetric;
  // The part is negated so that a plain ascending sort gives descending parts: holes 2 and 4 of
  // record 7 are sorted as (7,-4), (7,-2).
  std::vector<std::pair<int32_t, int32_t>> work;  // (record, -part)
  for (int32_t map = 1; map <= Project.Count && !SelStopRequested(); ++map) {
    ISFFile* sf = SelMap(map);
    if (sf == nullptr) continue;
    work.clear();
    for (int32_t i = 1; SelHoles != nullptr && i <= SelHoles->Count(); ++i) {
      int32_t rec = 0, hm = 0, part = 0;
      if (UnpackMapZap(SelHoles->GetVal(i), rec, hm, part) && hm == map) work.push_back({rec, -part});
    }
    // Descending parts within an object: removing one never renumbers a
    // part still to be removed.
    std::sort(work.begin(), work.end());
    int32_t last = 0;  // the object of the hole last deleted
    for (const auto& [rec, negPart] : work) {
      if (!SelKeepGoing()) break;
      // The object is read again for each hole, so the geometry already lacks the parts deleted
      // and written before.
      if (!sf->GetNumbObject(rec) || !GetObjMetric(sf, m)) continue;
      const int part = -negPart;
      // Part 1, the outline, is never deleted, and a pair pointing past the present parts is
      // passed over. The hole counts only once the shortened geometry is written.
      if (part < 2 || m.CountPoly() < part || !m.DelSubObj(part) || !SetObjMetric(sf, m)) continue;
      // The last hole gone, the object is a plain polygon again.
      if (m.CountPoly() == 1 && !sf->SetLoc(3)) continue;
      ++deleted;
      // Sorting puts the holes of one object side by side, so comparing with the last record is
      // enough: holes in records 7, 7, 9 give 3 deleted and 2 changed.
      if (rec != last) ++changed;
      last = rec;
    }
  }
  work.clear();
  // Also after a stop: the holes of an object that lost one are numbered
  // anew, so the pairs left would name other holes.
  ClearHoleSelection();
  SelEditStatus("Из карты удалено " + N(deleted) + " дырок", changed);
  RequestMainWindow();
  return deleted;
}

namespace {

// The number after the first ':' of a "191" value; false when there is no
// colon or no whole number in range.
bool HoleReference(const std::string& Value, int32_t Max, int32_t& K) {
  // "text:12" gives 12 if Max is at least 12. The range is checked in 64 bits before narrowing,
  // and K is left alone on failure.
  const size_t colon = Value.find(':');
  int64_t v = 0;
  if (colon == std::string::npos || !sys::ParseIntText(Value.substr(colon + 1), v) || v < 1 || v > Max) return false;
  K = int32_t(v);
  return true;
}

// Rec finds the object in the file; No is the object number that "191" values refer to. The two
// must not be mixed.
struct TObjRef {
  int32_t Rec, No, Loc;
};

// One map of the collection; adds to the counts.
void CollectInMap(ISFFile* SF, int32_t& Collected, int32_t& Errors) {
  std::vector<TObjRef> objs;
  int32_t maxNo = 0;
  if (!SF->Reset()) return;
  while (SF->GetNextObject()) {
    objs.push_back({SF->GetNumbZap(), SF->GetNumbObj(), SF->GetLoc()});
    maxNo = std::max(maxNo, objs.back().No);
    // A stop during this first pass leaves the map untouched.
    if (!SelKeepGoing()) return;
  }
  if (maxNo <= 0) return;
  // Both are indexed by object number, slot 0 unused: lists[k] holds the records of areas naming k
  // as their outer object, flags[n] is 1 when object n is itself such an area.
  std::vector<std::vector<int32_t>> lists(size_t(maxNo) + 1);
  std::vector<uint8_t> flags(size_t(maxNo) + 1, 0);
  std::string value;
  for (const TObjRef& o : objs) {
    if (o.Loc != 3 || o.No < 1 || !SF->GetNumbObject(o.Rec) || !GetAttrValueByName(SF, "191", value)) continue;
    int32_t k = 0;
    if (!HoleReference(value, maxNo, k)) {
      ++Errors;
      continue;
    }
    // Set before the target is tested, so an object naming itself is caught as an error: number 5
    // with "text:5" finds flags[5] already 1.
    flags[size_t(o.No)] = 1;
    if (flags[size_t(k)] == 1)
      ++Errors;
    else
      lists[size_t(k)].push_back(o.Rec);
  }
  TPolyMetric& outer = *WorkMetric;
  // A second buffer, because the outer geometry must stay loaded while the holes are read.
  TPolyMetric hole;
  std::vector<int32_t> taken;
  for (const TObjRef& o : objs) {
    // An object that is itself a hole takes no holes, so nesting stays one level deep.
    if (o.No < 1 || flags[size_t(o.No)] == 1 || lists[size_t(o.No)].empty()) continue;
    if (!SelKeepGoing()) return;
    const std::vector<int32_t>& list = lists[size_t(o.No)];
    if (o.Loc != 3) {
      ++Errors;
      continue;
    }
    if (!SF->GetNumbObject(o.Rec) || !GetObjMetric(SF, outer)) {
      Errors += int32_t(list.size());
      continue;
    }
    taken.clear();
    for (int32_t rec : list) {
      // Only an area of a single part with at least 3 points can become a hole; others stay as
      // objects and count as errors. Seeking each hole moves the file's current object, so the
      // outer record must be sought again before its geometry is written.
      if (SF->GetNumbObject(rec) && GetObjMetric(SF, hole) && hole.CountPoly() == 1 && hole.CountPoints() > 2 &&
          outer.AddSubObj(hole.GetPointerToPoints(), hole.CountPoints()))
        taken.push_back(rec);
      else
        ++Errors;
    }
    if (taken.empty()) continue;
    // The outer geometry is written before any hole object goes: a failed
    // write leaves every hole object in the map.
    if (!SF->GetNumbObject(o.Rec) || !SetObjMetric(SF, outer)) {
      Errors += int32_t(taken.size());
      continue;
    }
    for (int32_t rec : taken)
      if (SF->GetNumbObject(rec) && SF->DelCurrObject()) ++Collected;
  }
}

}  // namespace

bool CollectHolesByReference(int32_t* Collected, int32_t* Errors) {
  int32_t collected = 0, errors = 0;
  bool ok = true;
  for (int32_t n = 1; n <= Project.Count && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr) continue;
    // Maps handled before the old-format one keep their changes. The counts are still handed back,
    // but the status line is not set.
    if (!sf->GetNewFormat()) {
      ui::MessageBox(kNewFormatNeededText, "", ui::MsgKind::Warning, ui::MsgButtons::Ok);
      ok = false;
      break;
    }
    CollectInMap(sf, collected, errors);
  }
  if (ok) SelEditStatus(" Собрано " + N(collected) + " дырок,  ошибочных " + N(errors), collected);
  if (Collected != nullptr) *Collected = collected;
  if (Errors != nullptr) *Errors = errors;
  return ok;
}

void CutHolesByMasks(const std::string& SourceMask, const std::string& CuttingMask) {
  SelStatus(kProcessStartedText);
  int32_t total = 0;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr) continue;
    if (!SelKeepGoing()) break;
    ObjSpisok->Clear();
    int32_t count = 0;
    // On failure count still holds what this map gained, so it is added to the total of the
    // earlier maps: 5 before and 2 here are reported as 7.
    if (!MakeHolesFromInnerAreas(SourceMask, CuttingMask, sf, *ObjSpisok, count)) {
      // Stopped before the area it could not write lost anything.
      SelStatus("Скомпоновано " + N(total + count) + " дырок");
      TellSelWriteFailure("Не могу записать файл " + Project.ElProject[n].FileName);
      RequestMainWindow();
      return;
    }
    SelStatus("Пройден файл  " + N(n) + "/" + N(Project.Count));
    total += count;
  }
  SelEditStatus("Скомпоновано " + N(total) + " дырок", total);
  RequestMainWindow();
}

void CreateObjectsInHoles(const std::string& OwnerMask, const std::string& NewCode, bool OnlySelected) {
  SelStatus(kProcessStartedText);
  int32_t total = 0;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr) continue;
    // A stop takes effect between maps here; the total of the finished maps is still reported
    // below.
    if (!SelKeepGoing()) break;
    SelStatus("Карта " + N(n) + "/" + N(Project.Count));
    int32_t count = 0;
    (void)FillHolesWithAreas(n, sf, OwnerMask, NewCode, OnlySelected, count);  // sf is a map: count says what was made
    total += count;
    RebuildDrawingOrder(n);
  }
  SelEditStatus(" Создано " + N(total) + " объектов", total);
  RequestMainWindow();
}
