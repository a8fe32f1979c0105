/*
 * Walks the objects of open maps, compares each with the loaded classification and turns the
 * findings into lists, a selection or deletions. CheckMapByClassifier does the work for one map;
 * FindInfoOutsideClassifier and DeleteInfoOutsideClassifier run it over every open map and use the
 * list it fills. That list can name an object several times, so deletion and selection each drop
 * repeats themselves. The project's maps, the found objects and the selection with its index are
 * shared globals, and the last two must change together.
 */
#include "landscribe/mapstore/ClassifierChecks.h"

#include <cctype>
#include <cmath>
#include <set>
#include <unordered_set>

#include "geokern/api/indices.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// The classification files multi-part forms under their single-part digit;
// every other localisation, 6 among them, under its own.
int32_t ClassifierLoc(int32_t Loc) {
  switch (Loc) {
    case 9: return 3;
    case 8: return 2;
    case 7: return 4;
    default: return Loc;
  }
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// letters above 127 give where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Shared walk behind the area and line selections: a single object and its multi-part form are
// passed as LocA and LocB.
[[nodiscard]] bool SelectByAttr(ISFFile* SF, int32_t Mode, const std::string& CodeMask, const std::string& AttrName,
                                TIntCont& List, int32_t LocA, int32_t LocB, bool SkipBuildings) {
  List.Clear();
  if (SF == nullptr || !SF->Reset()) return false;
  std::string v;
  while (SF->GetNextObject()) {
    const int32_t loc = SF->GetLoc();
    if (loc != LocA && loc != LocB) continue;
    const char* code = SF->GetCharCode();
    if (!sys::MatchMask(code, CodeMask) || (SkipBuildings && sys::MatchMask(code, "3124*"))) continue;
    // With Mode -1 the right side is false, so an object that has the attribute is skipped; with
    // Mode 1 it is true, so one lacking it is skipped. Mode 0 never looks the attribute up.
    if (Mode != 0 && GetAttrValueByName(SF, AttrName.c_str(), v) != (Mode > 0)) continue;
    List.AddVal(SF->GetNumbZap());
  }
  return true;
}

// A value allowed by an attribute with a list: a whole number whose decimal
// form is in the list.
[[nodiscard]] bool AllowedValue(const TZAttribute& A, const std::string& Value) {
  // Text that does not parse as a whole number is refused even if the list holds the same text.
  int64_t n = 0;
  if (!sys::ParseIntText(Value, n)) return false;
  return A.FindValueIndex(std::to_string(n)) >= 0;
}

}  // namespace

bool CollectCodesByLoc(int32_t Loc1, int32_t Loc2, ISFFile* SF, TIntCont& Codes) {
  Codes.Clear();
  if (SF == nullptr || !SF->Reset()) return false;
  // The set only filters repeats; Codes itself keeps the order of the walk.
  std::unordered_set<int32_t> seen;
  while (SF->GetNextObject()) {
    const int32_t loc = SF->GetLoc();
    if (!((Loc1 > 0 && loc == Loc1) || (Loc2 > 0 && loc == Loc2))) continue;
    const int32_t code = SF->GetCode();
    if (seen.insert(code).second) Codes.AddVal(code);
  }
  return true;
}

bool SelectAreasByAttr(ISFFile* SF, int32_t Mode, const std::string& CodeMask, const std::string& AttrName,
                       TIntCont& List) {
  // 3 and 9 are the single and multi-part areas, the pair ClassifierLoc files under 3.
  return SelectByAttr(SF, Mode, CodeMask, AttrName, List, 3, 9, true);
}

bool SelectLinesByAttr(ISFFile* SF, int32_t Mode, const std::string& CodeMask, const std::string& AttrName,
                       TIntCont& List) {
  // 2 and 8 pair up in the same way for lines; no codes are left out here.
  return SelectByAttr(SF, Mode, CodeMask, AttrName, List, 2, 8, false);
}

bool CheckMapByClassifier(int32_t Mode, int32_t MapNum, TZClassification& Classification, TClassifierCounts& C,
                          TSpisok& Spisok, bool (*KeepGoing)()) {
  // Emptied before any return, so a map that cannot be read leaves zero counts and an empty list,
  // which the callers over all maps rely on.
  C = TClassifierCounts{};
  Spisok.Clear();
  if (MapNum < 1 || MapNum > Project.Count) return false;
  ISFFile* SF = Project.ElProject[MapNum].SFFile;
  if (SF == nullptr || !SF->Reset()) return false;
  // Sets, so that a key or name met in many objects counts once in the distinct counters.
  std::set<std::string> unknownKeys, badNames, graphless;
  TStringCont names, values;
  bool stopped = false;
  while (SF->GetNextObject()) {
    if (KeepGoing == nullptr) {
      ui::ProcessMessages();
    } else if (!KeepGoing()) {
      stopped = true;
      break;
    }
    // Counted after the stop request, so the object at which the check stops is not in Total.
    ++C.Total;
    const int32_t rec = SF->GetNumbZap();
    // Adds the current object; its location stays 0, 0 when no metric centre can be had.
    const auto list = [&] {
      TElSpis el{MapNum, rec, 1, 0, 0};
      double x = 0, y = 0;
      if (SF->GetMetricCenter(x, y)) {
        el.Xloc = x;
        el.Yloc = y;
      }
      Spisok.Add(el);
    };
    // The key is the code followed by the localisation digit: code 3124 with localisation 9 gives
    // "31243".
    const std::string key = std::string(SF->GetCharCode()) + std::to_string(ClassifierLoc(SF->GetLoc()));
    TZFeature* f = Classification.Features().Find(key);
    if (f == nullptr) {
      ++C.Unknown;
      // Unknown objects are counted in every mode, so in Mode 1 Errors includes objects that are
      // not listed for it.
      ++C.Errors;
      unknownKeys.insert(key);
      if (Mode == 0 || Mode == 3) list();
    } else if (Mode == 2 && Classification.Graphs().Find(Upper(f->GetGraphId())) == nullptr) {
      ++C.Graphless;
      graphless.insert(key);
      list();
    }
    // Runs for objects of unknown features too, since attributes are looked up by name alone.
    if ((Mode == 1 || Mode == 3) && GetAttribLists(SF, names, values)) {
      for (int32_t k = 1; k <= names.Count(); ++k) {
        const std::string name = names.GetVal(k);
        TZAttribute* a = Classification.Attributes().Find(name);
        // An attribute passes when the classification knows it and either sets no list of values
        // or allows this one.
        if (a != nullptr && (!a->GetHasValues() || AllowedValue(*a, values.GetVal(k)))) continue;
        ++C.AttrErrors;
        ++C.Errors;
        badNames.insert(name);
        // One entry for each bad attribute: in Mode 3 an unknown object with two bad attributes is
        // listed three times.
        list();
      }
    }
  }
  // Filled after a stop as well, so the counters describe the part of the map already walked.
  C.UnknownKeys = int32_t(unknownKeys.size());
  C.BadAttrNames = int32_t(badNames.size());
  C.GraphlessKeys = int32_t(graphless.size());
  return !stopped;
}

// Passes no KeepGoing, so the check is not stopped midway and false means only an unusable map;
// the counters are then all zero.
bool CheckMapByClassifier(int32_t Mode, int32_t MapNum, TZClassification& Classification, int32_t& Total,
                          int32_t& Errors, int32_t& Unknown, int32_t& UnknownKeys, int32_t& AttrErrors,
                          int32_t& BadAttrNames, int32_t& Graphless, int32_t& GraphlessKeys, TSpisok& Spisok) {
  TClassifierCounts c;
  const bool ok = CheckMapByClassifier(Mode, MapNum, Classification, c, Spisok);
  Total = c.Total;
  Errors = c.Errors;
  Unknown = c.Unknown;
  UnknownKeys = c.UnknownKeys;
  AttrErrors = c.AttrErrors;
  BadAttrNames = c.BadAttrNames;
  Graphless = c.Graphless;
  GraphlessKeys = c.GraphlessKeys;
  return ok;
}

void FindInfoOutsideClassifier(int32_t Mode, bool NoSelect, TZClassification& Classification, TSpisok& Spisok) {
  ClearFoundObjects();
  Spisok.Clear();
  ClearProgressBar();
  SetProgressCaption("Поиск информации вне классификатора");
  ShowProgress();
  // Refilled for each map, because the check clears the list it is given; Spisok gathers the
  // results.
  TSpisok one;
  TClassifierCounts c;
  const int32_t maps = Project.Count;
  // A found list refused memory (the user told) takes no more objects.
  bool listing = !NoSelect;
  for (int32_t k = 1; k <= maps; ++k) {
    SetProgressPos(k * 100 / maps);
    if (!Project.ElProject[k].SFFileOpen) continue;
    (void)CheckMapByClassifier(Mode, k, Classification, c, one);  // an unreadable map adds nothing
    TElSpis el{};
    for (int32_t i = 1; i <= one.Count(); ++i) {
      one.Get(i, el);
      Spisok.Add(el);
      if (listing && !AddFoundObject(el.NumbMapInProject, el.NumbZap)) listing = false;
    }
  }
  HideProgress();
  // Done once after all maps, since SelectListedObjects may replace the whole selection on each
  // call.
  if (!NoSelect) SelectListedObjects(Spisok);
}

void DeleteInfoOutsideClassifier(int32_t Mode, TZClassification& Classification) {
  ClearProgressBar();
  SetProgressCaption("Удаление информации вне классификатора");
  ShowProgress();
  TSpisok local;
  // When the shared list is used, each check clears it, so at the end it holds the findings of the
  // last open map only.
  TSpisok& list = ObjSpisok != nullptr ? *ObjSpisok : local;
  TClassifierCounts c;
  int32_t total = 0;
  const int32_t maps = Project.Count;
  // Every object found goes, or none: a deletion a map refuses puts back
  // the ones made before it, in every map, and is told instead of a count.
  const bool deleted = RunMapEdit(kEveryOpenMap, [&] {
    for (int32_t k = 1; k <= maps; ++k) {
      if (!Project.ElProject[k].SFFileOpen) continue;
      (void)CheckMapByClassifier(Mode, k, Classification, c, list);  // an unreadable map adds nothing
      SetProgressPos(k * 100 / maps);
      // Deleting starts after the check has finished its walk, so no record disappears under the
      // object iteration.
      ISFFile* SF = Project.ElProject[k].SFFile;
      // An object listed for several bad attributes is deleted and counted
      // once.
      std::unordered_set<int32_t> done;
      TElSpis el{};
      for (int32_t i = 1; i <= list.Count(); ++i) {
        list.Get(i, el);
        if (el.NumbMapInProject != k || !done.insert(el.NumbZap).second) continue;
        if (!SF->DelNumbObject(el.NumbZap)) {
          // The progress display goes before the message is shown; returning false then makes the
          // whole edit fail.
          HideProgress();
          TellEditFailure(kObjectNotDeletedText + Project.ElProject[k].FileName);
          return false;
        }
        // Runs on across the maps and is shown only when the edit succeeded.
        ++total;
      }
    }
    return true;
  });
  HideProgress();
  if (deleted) ui::ShowMessage("Удалено " + std::to_string(total) + " объектов");
}

// Without a FoundObjects list the result is true, so the caller does not take it for refused
// memory. Points here are map first, record second, the reverse of SelObjects.
bool AddFoundObject(int32_t Map, int32_t Rec) {
  return FoundObjects == nullptr || FoundObjects->AddVal(TPoint{Map, Rec});
}

void ClearFoundObjects() {
  if (FoundObjects != nullptr) FoundObjects->Clear();
}

// SelectOnSearch 0 leaves the selection alone, 1 replaces it and any other value adds to it.
void SelectListedObjects(const TSpisok& Spisok) {
  if (SelectOnSearch == 0 || SelObjects == nullptr || SelObjectsIndex == nullptr) return;
  if (SelectOnSearch == 1) {
    // List and index are emptied together, because the index stores places in the list.
    SelObjects->Clear();
    ClearII64(SelObjectsIndex);
  }
  TElSpis el{};
  int32_t v = 0;
  for (int32_t i = 1; i <= Spisok.Count(); ++i) {
    Spisok.Get(i, el);
    if (el.NumbZap < 1) continue;  // a bare point names no object
    const int64_t key = SelKey(el.NumbMapInProject, el.NumbZap);
    // Already selected, earlier or by a repeated entry of Spisok; the place returned in v is not
    // needed.
    if (FindII64(SelObjectsIndex, key, &v)) continue;
    // The index holds the object's place in SelObjects, also when earlier
    // entries named one object twice. A refused growth has told the user
    // and ends the selection there.
    if (!SelObjects->AddVal(TPoint{el.NumbZap, el.NumbMapInProject})) break;
    (void)InsertII64(SelObjectsIndex, key, SelObjects->Count());  // new: FindII64 missed it just above
  }
  if (SelObjects->Count() > 0 && SelectionShown()) RequestFullRedraw();
}
