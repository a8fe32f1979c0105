/*
 * Finds map objects by conditions, by inversion or by a check against the classifier, and merges
 * them into the selection. Matches are first collected as candidates while the selection stays
 * untouched, then one step replaces, extends or reduces the selection. That split lets a search
 * look at the current selection while it runs, and lets a cancelled or invalid search leave it
 * alone. TConditionSearch decides on one object at a time and reuses its text buffers between
 * objects.
 */
#include "landscribe/selops/conditions/SelectByConditions.h"

#include "geokern/api/indices.h"
#include "landscribe/kernel/CodeMask.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "landscribe/selops/window/SelectQueryForm.h"
#include "platform/sys/codepage.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

// Only a lone "*" is a wildcard here; other masks are compared as whole texts, ignoring case, and
// then as numbers. So "2.50" matches "2.5", and an empty mask matches an empty value.
bool AttrValueMatches(const std::string& Value, const std::string& Mask) {
  if (Mask == "*") return true;
  if (sys::UpperCp1251(Value) == sys::UpperCp1251(Mask)) return true;
  double a = 0, b = 0;
  return sys::ParseDoubleText(Value, a, true) && sys::ParseDoubleText(Mask, b, true) && a == b;
}

void ShowNothingFound() { SelStatus(kNothingFoundText); }

namespace {

// The localisation mask of the list's text: "*" for any, the digit for the
// four kinds, and for any other text a mask that no digit matches.
std::string LocMaskOf(const std::string& Text) {
  for (int i = 0; i < 5; ++i)
    if (Text == kLocItems[i]) return i == 0 ? std::string("*") : std::string(1, char('0' + i));
  return std::string();
}

// The tests of one search, with the state they share from object to object.
class TConditionSearch {
 public:
  // in_ is a reference, so In must outlive the search. The context is put in upper case once, not
  // for each object.
  TConditionSearch(const TConditionInputs& In, double Min, double Max)
      : in_(In), locMask_(LocMaskOf(In.LocText)), min_(Min), max_(Max),
        contextUp_(sys::UpperCp1251(In.Context)) {}

  // True when the object is taken.
  bool Test(ISFFile* SF) {
    // A condition that is off counts as passed. With Or the first match takes the object at once;
    // otherwise the first failure rejects it, so the flags matter only when the conditions are
    // joined by "and".
    bool codeP = !in_.CodeOn, attrP = !in_.AttrOn, ctxP = !in_.ContextOn;
    if (in_.CodeOn) {
      int32_t loc = SF->GetLoc();
      ConvertLocToBase(loc);
      // A localisation outside 0..9 is tested as "0", which keeps the mask text to a single digit.
      const char digit[2] = {char('0' + (loc >= 0 && loc <= 9 ? loc : 0)), 0};
      const bool m = MatchesMask(SF->GetCharCode(), in_.CodeMask) && MatchesMask(digit, locMask_);
      if (in_.Or && m) return true;
      if (!in_.Or && !m) return false;
      codeP = true;
    }
    if (in_.AttrOn) {
      if (in_.AttrName != "*") {
        const bool has = GetAttrValueByName(SF, in_.AttrName.c_str(), value_);
        const bool ok = has && ValueOk(value_);
        if (in_.Or && ok) return true;
        if (!in_.Or && !ok) return false;
        attrP = true;
      } else {
        // False with both lists empty for an object without attributes.
        (void)GetAttribLists(SF, names_, values_);
        bool any = false;
        // With "*" as the name, one fitting value among all the attributes is enough.
        for (int32_t i = 1; i <= values_.Count() && !any; ++i) any = ValueOk(values_.GetVal(i));
        if (in_.Or && any) return true;
        if (!in_.Or && names_.Count() == 0) return false;
        // Without a fitting value an "and" search does not return here; the false flag stops it at
        // the final check below.
        attrP = any;
      }
    }
    if (in_.ContextOn) {
      bool has = false;
      if (in_.ContextAttr != "*") {
        has = GetAttrValueByName(SF, in_.ContextAttr.c_str(), value_);
      } else {
        has = GetAttribLineStr(SF, value_) && !value_.empty();
        // Context is the last of the three conditions, so even an Or search has no other of them
        // left to match.
        if (!has) return false;
      }
      // value_ may hold text from an earlier test, so has is checked before it is searched. An
      // empty context is found in every value.
      const bool found = has && sys::UpperCp1251(value_).find(contextUp_) != std::string::npos;
      if (in_.Or && found) return true;
      if (!in_.Or && !found) return false;
      ctxP = true;
    }
    // With no condition on and no absence choice all three flags are true and each object would
    // pass; SelectByConditions turns such a request away before the walk.
    if (!in_.Or && in_.Absence == 0 && codeP && attrP && ctxP) return true;
    if (in_.Absence == 1) {
      if (in_.AbsenceAttr == "*" || in_.AbsenceAttr.empty()) return !GetAttribLineStr(SF, value_) || value_.empty();
      return !GetAttrValueByName(SF, in_.AbsenceAttr.c_str(), value_);
    }
    if (in_.Absence == 2) {
      if (in_.AbsenceAttr == "*" || in_.AbsenceAttr.empty()) {
        (void)GetAttribLists(SF, names_, values_);  // as above: no attributes, empty lists
        for (int32_t i = 1; i <= values_.Count(); ++i)
          if (values_.GetVal(i).empty()) return true;
        return false;
      }
      // The attribute must exist and be empty; an object lacking it belongs to absence 1 instead.
      return GetAttrValueByName(SF, in_.AbsenceAttr.c_str(), value_) && value_.empty();
    }
    return false;
  }

 private:
  bool ValueOk(const std::string& V) const {
    if (!in_.RangeOn) return AttrValueMatches(V, in_.ValueMask);
    double v = 0;
    // Both bounds are included: with 0 and 100, "100" passes and "100.5" does not. Text that is
    // not a number never passes.
    return sys::ParseDoubleText(V, v, true) && min_ <= v && v <= max_;
  }

  const TConditionInputs& in_;
  const std::string locMask_;
  const double min_, max_;
  const std::string contextUp_;
  std::string value_;
  TStringCont names_, values_;
};

bool MaskValid(const std::string& Mask) {
  const int32_t pos = InvalidMaskPos(Mask);
  if (pos == 0) return true;
  ui::MessageBox(InvalidMaskText(Mask, pos), "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return false;
}

}  // namespace

bool SelectByConditions(const TConditionInputs& In, bool All) {
  ClearCandidates();
  SelStatus(kProcessStartedText);
  double mn = 0, mx = 0;
  // The bounds are parsed once, before the walk; a bad one ends the search with the selection
  // unchanged.
  if (In.AttrOn && In.RangeOn &&
      (!sys::ParseDoubleText(In.MinText, mn, true) || !sys::ParseDoubleText(In.MaxText, mx, true))) {
    ShowNothingFound();
    return false;
  }
  if (!All && !In.CodeOn && !In.AttrOn && !In.ContextOn && In.Absence == 0) {
    ShowNothingFound();
    return false;
  }
  if (!All && In.CodeOn && (!MaskValid(In.CodeMask) || !MaskValid(LocMaskOf(In.LocText)))) return false;
  TConditionSearch search(In, mn, mx);
  // Mode 4 looks only at the selected objects.
  WalkObjects(!All && In.Mode == 4, [&](ISFFile* SF, int32_t Map) {
    if (All || search.Test(SF)) AddCandidate(SF->GetNumbZap(), Map);
  });
  int32_t mode = All ? 1 : In.Mode;
  // Mode 0 asks for the merge after the walk, when the candidates are already known. Cancelling,
  // or leaving no choice above 0, returns without a merge.
  if (mode == 0) {
    if (SelectQueryForm == nullptr) {
      ShowNothingFound();
      return false;
    }
    SelectQueryForm->ShowQueryCounts();
    const int r = SelectQueryForm->ShowModal();
    mode = SelectQueryForm->RadioGroup1->ItemIndex();
    if (r != ui::mrOk || mode <= 0) {
      ShowNothingFound();
      return false;
    }
  }
  switch (mode) {
    case 2: AddCandidatesToSelection(); break;
    case 3: RemoveCandidatesFromSelection(); break;
    default: ReplaceSelectionByCandidates(); break;
  }
  // Counted after the merge, so this is the size of the whole selection, not the number of
  // matches.
  SelSearchStatus(" Выделено  " + std::to_string(SelObjects->Count()) + " объектов");
  RecountSelection();
  RequestMainWindow();
  return true;
}

void InvertSelection() {
  ClearCandidates();
  WalkObjects(false, [](ISFFile* SF, int32_t Map) {
    // The old selection has to stay intact until the walk ends, because IsSelected is asked for
    // each object: 3 selected out of 10 leave 7 candidates.
    if (!IsSelected(Map, SF->GetNumbZap())) AddCandidate(SF->GetNumbZap(), Map);
  });
  ReplaceSelectionByCandidates();
  SelSearchStatus("Отобрано " + std::to_string(SelObjects->Count()) + " объектов");
  RequestMainWindow();
}

void SelectOutsideClassifier(int32_t Mode) {
  TZClassification* cls = MainClassifier;
  if (cls == nullptr || ObjSpisok == nullptr) return;
  // ObjSpisok is a shared list used as scratch space, so it is emptied before the search and again
  // once its content has been passed on.
  ObjSpisok->Clear();
  FindInfoOutsideClassifier(Mode, true, *cls, *ObjSpisok);
  if (ObjSpisok->Count() == 0) ui::MessageBox("Ничего не найдено");
  SpisokToCandidates(*ObjSpisok);
  ReplaceSelectionByCandidates();
  ObjSpisok->Clear();
  RequestMainWindow();
}
