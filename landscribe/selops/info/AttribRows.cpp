/*
 * Turns an object's stored attribute values into list rows, lets an editing box change a row, and
 * turns the rows back into one attribute line. FillAttributeList decodes the values,
 * PrepareEditorForChosenRow sets up the box, EditorTextToRow takes the box text back and
 * WriteAttributeRows stores the result. The marker texts in the "Индекс" and "Значение" columns
 * carry state between these steps: RowStoredValue relies on them to recover what is to be stored.
 * A separate function measures an object and formats its status texts.
 */
#include "landscribe/selops/info/AttribRows.h"

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/Selection.h"
#include "platform/sys/numtext.h"
#include "platform/ui/controls.h"

// Read both when rows are decoded and when the box is prepared; rows on show must be filled again
// after a change, or the two disagree.
bool SkipValueDecoding = false;

namespace {

// Strips blanks only, not tabs; a text of blanks alone gives an empty string, as b runs up to e.
std::string Trimmed(const std::string& S) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] == ' ') ++b;
  while (e > b && S[e - 1] == ' ') --e;
  return S.substr(b, e - b);
}

}  // namespace

TZAttribute* FindAttrDef(const std::string& Name) {
  return MainClassifier != nullptr ? MainClassifier->Attributes().Find(Name) : nullptr;
}

bool AttrHasValues(TZAttribute* Def) {
  try {
    return Def != nullptr && Def->GetHasValues() && Def->GetValueCount() > 0;
  } catch (const EZObjectMissing&) {
    // A definition that lacks the needed data is handled like one without a value list, so its
    // attribute is edited as free text.
    return false;
  }
}

void DecodeAttrValue(const std::string& Stored, TZAttribute* Def, std::string& Index, std::string& Value) {
  const std::string v = Trimmed(Stored);
  if (SkipValueDecoding || !AttrHasValues(Def)) {
    // This marker tells RowStoredValue to take the value from the "Значение" column instead.
    Index = kNoIndexText;
    Value = v.empty() ? kEmptyValueText : v;
    return;
  }
  Index = v.empty() ? kEmptyIndexText : v;
  if (v.empty()) {
    Value = kEmptyValueText;
    return;
  }
  Value = kUnknownValueText;
  // Case is ignored here: a stored "a1" finds the allowed value "A1", while Index keeps "a1".
  const std::string up = UpperCaseAnsiStr(v);
  for (int32_t i = 0, n = Def->GetValueCount(); i < n; ++i)
    if (UpperCaseAnsiStr(Def->GetValue(i)) == up) {
      Value = Def->GetValueAnno(i);
      return;
    }
}

void FillAttributeList(ui::ListView& View, const TStringCont& Names, const TStringCont& Values) {
  View.Clear();
  for (int32_t i = 1; i <= Names.Count(); ++i) {
    const std::string name = Names.GetVal(i);
    TZAttribute* def = FindAttrDef(name);
    std::string anno = kOutsideClassText;
    if (def != nullptr) {
      try {
        anno = def->GetAnno();
      } catch (const EZObjectMissing&) {
      }
    }
    std::string index, value;
    // A values list shorter than the names list is padded with empty values, so each name still
    // gets a row.
    DecodeAttrValue(i <= Values.Count() ? Values.GetVal(i) : std::string(), def, index, value);
    ui::ListItem* it = View.Add();
    it->SetCaption(std::to_string(i));
    it->AddSubItem(name);
    it->AddSubItem(anno);
    it->AddSubItem(index);
    it->AddSubItem(value);
  }
  if (View.Count() > 0) View.Item(0)->SetSelected(true);
}

void FillAttributeEditor(const std::string& IndexText, const std::string& ValueText, ui::ComboBox& Box,
                         TZAttribute* Def) {
  Box.SetEnabled(true);
  if (SkipValueDecoding || !AttrHasValues(Def)) {
    Box.Clear();
    Box.SetEditable(true);
    Box.SetText(ValueText);
    return;
  }
  Box.SetEditable(false);
  Box.Clear();
  int chosen = -1;
  for (int32_t i = 0, n = Def->GetValueCount(); i < n; ++i) {
    const std::string v = Def->GetValue(i);
    // The two blanks are a format that EditorTextToRow depends on when it splits the item again.
    Box.AddItem(v + "  " + Def->GetValueAnno(i));
    if (chosen < 0 && v == IndexText) chosen = int(i);
  }
  Box.SetItemIndex(chosen);
}

void PrepareEditorForChosenRow(const ui::ListView& View, ui::ComboBox& Box) {
  Box.Clear();
  Box.SetText("");
  const ui::ListItem* it = View.Selected();
  if (it == nullptr) return;
  FillAttributeEditor(it->SubItem(kAttrColIndex), it->SubItem(kAttrColValue), Box,
                      FindAttrDef(it->SubItem(kAttrColCode)));
}

bool EditorTextToRow(const ui::ComboBox& Box, ui::ListItem& Row) {
  const std::string t = Box.Text();
  if (Box.Editable()) {
    Row.SetSubItem(kAttrColValue, t);
  } else {
    // "12  abc" has its first blank at 2, so the index becomes "12" and the value starts at 4 with
    // "abc". With nothing after the separator the value is empty; the size test keeps substr from
    // throwing.
    const size_t blank = t.find(' ');
    if (blank == std::string::npos) return false;
    Row.SetSubItem(kAttrColIndex, t.substr(0, blank));
    Row.SetSubItem(kAttrColValue, blank + 2 <= t.size() ? t.substr(blank + 2) : std::string());
  }
  // Drops the added-row mark; otherwise RowStoredValue would go on returning an empty value for a
  // row now filled in.
  Row.Data = 0;
  return true;
}

std::string RowStoredValue(const ui::ListItem& Row) {
  // Tested before the columns, since the "..." shown in an added row would otherwise be stored as
  // its value.
  if (Row.Data == kAddedRowMark) return std::string();
  const std::string index = Row.SubItem(kAttrColIndex);
  if (index != kNoIndexText) return index == kEmptyIndexText ? std::string() : index;
  const std::string value = Row.SubItem(kAttrColValue);
  return value == kEmptyValueText ? std::string() : value;
}

bool WriteAttributeRows(ISFFile* SF, const ui::ListView& View) {
  if (SF == nullptr) return false;
  TStringCont names, values;
  for (int i = 0; i < View.Count(); ++i) {
    // Name and value are added in pairs, so both lists keep the same length and order for
    // MakeAttribLine.
    names.AddVal(View.Item(i)->SubItem(kAttrColCode));
    values.AddVal(RowStoredValue(*View.Item(i)));
  }
  if (names.Count() == 0) return SF->DelAllHaracter();
  std::string line;
  MakeAttribLine(names, values, line);
  return SF->SetAttribLine(line.c_str());
}

void ObjectStatsTexts(int32_t Map, int32_t Rec, std::string (&Panels)[3]) {
  // Cleared first, so that an early return leaves empty texts and not those of the previous
  // object.
  for (std::string& p : Panels) p.clear();
  ISFFile* sf = SelMap(Map);
  if (sf == nullptr || !sf->GetNumbObject(Rec)) return;
  int32_t loc = sf->GetLoc();
  ConvertLocToBase(loc);
  if (loc == 4) return;
  TPolyMetric m;
  if (!GetObjMetric(sf, m) || m.CountPoints() < 1) return;
  // Into the common plane of the open maps, where a map's own units are
  // not the view's; a transform that cannot be inverted keeps the map's.
  TPolyMetric plane;
  if (plane.CopyFrom(m) && plane.TransAfForw(Project.ElProject[Map].KoefLocScr) && plane.TransAfBack(Project.KoefGaussScr))
    m.Exchange(plane);
  // Taken before a conversion from degrees, so a one-point object shows its coordinates in the
  // units it has here, while area and length use the converted points.
  const TPointDouble first = m.GetMetricVal(1);
  // Degrees that cannot be taken to the plane give no measures to show.
  if (!MetricCoords && !m.Trans_BL_XY(-1)) return;
  const int32_t n = m.CountPoints();
  // Three points or fewer give area 0. An area of 250000 square metres makes s 0.25, which is
  // below 1 and is shown as 250000.0 кв.м.
  double s = n > 3 ? CalcAreaPolyMetric(m) / 1e6 : 0;
  std::string sUnit = " кв.км";
  std::string sText = sys::FormatC("%11.3f", s);
  if (n > 3 && s < 1) {
    sText = sys::FormatC("%11.1f", s * 1e6);
    sUnit = " кв.м";
  }
  double l = 0;
  // Measures the first part only, and localisation 1 keeps length 0. A length of 350 metres makes
  // l 0.35 and is shown as 350.0 м.
  if (n > 1 && loc != 1) l = CalcLengthPoints(m.GetPointerToSubObj(1), m.GetArrCountVal(1)) / 1000;
  std::string lUnit = " км";
  std::string lText = sys::FormatC("%10.3f", l);
  if (n > 1 && loc != 1 && l < 1) {
    lText = sys::FormatC("%10.1f", l * 1000);
    lUnit = " м";
  }
  Panels[0] = "S = " + sText + sUnit;
  Panels[1] = "L = " + lText + lUnit;
  if (n == 1) {
    Panels[2] = "X = " + sys::FormatC("%18.8f", first.X) + ";   Y = " + sys::FormatC("%18.8f", first.Y);
  } else {
    Panels[2] = "Кол-во точек = " + std::to_string(n);
    if (m.CountPoly() > 1) Panels[2] += "  подобъектов = " + std::to_string(m.CountPoly());
  }
}
