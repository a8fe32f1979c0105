/*
 * Reports on the objects of the open maps, copies the selection into other maps and derives a
 * classification from what the maps hold. The list reports share one path: WalkObjects visits the
 * objects, a TKeyCounts gathers distinct keys, and ShowRows puts them sorted into the list window.
 * The totals of points, lengths and areas add up inside the walk and go to the status line. After
 * a walk the stop request is tested before a result is shown, so partial figures are not presented
 * as complete.
 */
#include "landscribe/selops/general/GeneralOps.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <unordered_map>

#include "landscribe/kernel/CodeMask.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/AppendObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/selops/attrs/AttrOps.h"
#include "landscribe/selops/objects/ObjectOps.h"
#include "landscribe/selops/window/ListViewForm.h"
#include "platform/sys/path.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

std::string N(int64_t V) { return std::to_string(V); }

TZClassification* Main() { return MainClassifier; }

// The key is the code followed by the base localisation: code "1200" with localisation 3 gives
// "12003". The classifier's features are looked up by this form, and BuildClassificationFromMap
// takes it apart again by its last character, so the localisation has to stay one digit.
std::string CodeKey(ISFFile* SF) {
  int32_t loc = SF->GetLoc();
  ConvertLocToBase(loc);
  return UpperCaseAnsiStr(std::string(SF->GetCharCode()) + std::to_string(loc));
}

// The rows sorted by the bytes of their keys.
std::vector<size_t> SortedRows(const TKeyCounts& K) {
  // Row numbers are sorted instead of the keys, because Counts runs parallel to Keys and Index
  // holds positions in both. Keys "B", "A" give the order 1, 0.
  std::vector<size_t> order(K.Keys.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return K.Keys[a] < K.Keys[b]; });
  return order;
}

void ShowRows(const TKeyCounts& K, const std::function<std::string(const std::string&)>& Name) {
  if (ListViewForm == nullptr) return;
  ListViewForm->ListView1->Clear();
  for (size_t i : SortedRows(K)) ListViewForm->AddRow(K.Keys[i], N(K.Counts[i]), Name(K.Keys[i]));
  ListViewForm->Show();
}

std::string OneDecimal(double V) { return sys::FormatC("%.1f", V); }

// The slot of the open map kept in FileName, 0 for none.
int32_t OpenSlot(const std::string& FileName) {
  // The open map is matched by pointer to find its slot number. Slots start at 1, which leaves 0
  // free for none.
  ISFFile* open = OpenMapUsingFile(FileName, nullptr);
  for (int32_t n = 1; open != nullptr && n <= Project.Count; ++n)
    if (SelMap(n) == open) return n;
  return 0;
}

void Failed(const std::string& Text) {
  ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  SelStatus(" Не выполнено ");
}

// Whether the person stopped the walk; then the status says so (nothing of
// these reports changes an object), and the partial counts are not shown as
// the maps' own.
bool Stopped() {
  if (!SelStopRequested()) return false;
  SelStatus(StoppedEditText(0));
  return true;
}

}  // namespace

void TKeyCounts::Count(const std::string& Key) {
  // The position offered is the one the key takes if it is new. Upper case is used only for the
  // comparison, so the first spelling is the one shown: "Name" and then "NAME" leave one row
  // "Name" with the count 2.
  const auto [it, added] = Index.emplace(UpperCaseAnsiStr(Key), Keys.size());
  if (!added) {
    ++Counts[it->second];
    return;
  }
  Keys.push_back(Key);
  Counts.push_back(1);
}

void TKeyCounts::Clear() {
  Keys.clear();
  Counts.clear();
  // Index holds positions in the two vectors, so it must be emptied together with them.
  Index.clear();
}

void CollectCodeLocs(bool OnlySelected, bool OnlyOutside, TKeyCounts& Out) {
  Out.Clear();
  // Without a loaded classifier the filter is off and every key is counted, even with OnlyOutside.
  TZClassification* cls = OnlyOutside ? Main() : nullptr;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    const std::string key = CodeKey(SF);
    if (cls != nullptr && cls->Features().Find(key) != nullptr) return;
    Out.Count(key);
  });
}

void CollectAttributeNames(bool OnlySelected, bool OnlyOutside, const std::string& CodeMask, TKeyCounts& Out,
                           const std::string& LocMask) {
  Out.Clear();
  TZClassification* cls = OnlyOutside ? Main() : nullptr;
  TStringCont names, values;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    int32_t loc = SF->GetLoc();
    ConvertLocToBase(loc);
    // The mask meets the base localisation, reduced as in CodeKey, so the last digit of such a key
    // can serve as LocMask.
    if (!MatchesMask(SF->GetCharCode(), CodeMask) || !MatchesMask(std::to_string(loc), LocMask)) return;
    if (!GetAttribLists(SF, names, values)) return;
    for (int32_t i = 1; i <= names.Count(); ++i) {
      const std::string name = names.GetVal(i);
      if (cls != nullptr && cls->Attributes().Find(UpperCaseAnsiStr(name)) != nullptr) continue;
      // Occurrences are counted, not objects: a name that stands twice in one object adds 2.
      Out.Count(name);
    }
  });
}

bool WriteSelectionToNewMap(const std::string& FileName) {
  if (SelectionEmpty()) return false;
  // The extension is settled first, so that the test for an open map and the write concern the
  // same file: "plan.txt" becomes "plan.sf".
  const std::string name = ChangeFileExt(FileName, ".sf");
  if (OpenSlot(name) != 0) {
    Failed("Файл " + name + " открыт: запись в него невозможна");
    return false;
  }
  SelStatus("Запись файла...");
  SetWaitCursor();
  const bool ok = CopyObjectsToNewMap(name, *SelObjects);
  RestoreCursor();
  if (!ok) {
    Failed("Ошибка записи файла " + name);
    return false;
  }
  SelStatus(kDoneText);
  return true;
}

namespace {

// Appends the selection to the open map of slot Slot through its own
// object; each object all or nothing. The drawing order is rebuilt.
bool AppendToOpenMap(int32_t Slot) {
  ISFFile* to = SelMap(Slot);
  TObjGeom g;
  std::string line, code;
  bool all = true;
  const int32_t count = SelObjects->Count();
  for (int32_t i = 1; i <= count; ++i) {
    // X is the record number and Y the slot of the map it belongs to.
    const TPoint p = SelObjects->GetVal(i);
    ISFFile* from = SelMap(p.Y);
    if (from == nullptr || !from->GetNumbObject(p.X) || !g.Read(from)) {
      // An object that cannot be read is passed over and the rest are still appended; only the
      // result tells of it.
      all = false;
      continue;
    }
    // Code, localisation and attributes are copied out before the append, because the target may
    // be the very map object being read and its current record may move.
    code = from->GetCharCode();
    const int32_t loc = from->GetLoc();
    const bool hasLine = GetAttribLineStr(from, line) && !line.empty();
    // The map may be the source's own: a copy that cannot be written whole
    // is taken away again and the source stays.
    std::vector<int32_t> written;
    if (!AppendObjectsAllOrNone(to, code, loc, hasLine ? line : std::string(), {&g.Metric}, written, {},
                                [&](size_t, TPolyMetric&) { return g.Write(to); }))
      all = false;
  }
  // Needed even after a failure, since other objects may have been added.
  RebuildDrawingOrder(Slot);
  SelRedrawMap();
  return all;
}

}  // namespace

bool AppendSelectionToMap(const std::string& FileName) {
  if (SelectionEmpty()) return false;
  const std::string name = ChangeFileExt(FileName, ".sf");
  if (!sys::FileExists(name)) {
    ui::MessageBox(kAppendNeedsFileText);
    return false;
  }
  SelStatus("Дозапись файла...");
  SetWaitCursor();
  const int32_t slot = OpenSlot(name);
  // An open map is extended through its own object, a closed one by file name. False does not mean
  // an untouched file: some of the objects may already be in it.
  const bool ok = slot != 0 ? AppendToOpenMap(slot) : AppendObjectsToMap(name, *SelObjects);
  RestoreCursor();
  if (!ok) {
    Failed("Не все объекты дозаписаны в файл " + name);
    return false;
  }
  SelStatus(kDoneText);
  return true;
}

void ShowCodeList(bool OnlySelected, bool OnlyOutside) {
  SelStatus(kProcessStartedText);
  TKeyCounts k;
  CollectCodeLocs(OnlySelected, OnlyOutside, k);
  // Tested before the empty case, or a walk stopped early would be reported as nothing found.
  if (Stopped()) return;
  if (k.Keys.empty()) {
    SelStatus(" Ничего не найдено ");
    return;
  }
  SelStatus(" Найдено " + N(int64_t(k.Keys.size())) + " уникальных кодов");
  TZClassification* cls = Main();
  ShowRows(k, [&](const std::string& Key) {
    // The key is already in upper case from CodeKey, so it is looked up as it stands; attribute
    // names keep their spelling and need converting first.
    TZFeature* f = cls != nullptr ? cls->Features().Find(Key) : nullptr;
    return f != nullptr ? f->GetAnno() : std::string("Вне классификатора");
  });
}

void ShowAttributeValueList(bool OnlySelected, const std::string& Name) {
  const std::string up = UpperCaseAnsiStr(Name);
  SelStatus(kProcessStartedText);
  TKeyCounts k;
  TStringCont names, values;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    if (!GetAttribLists(SF, names, values)) return;
    for (int32_t i = 1; i <= names.Count(); ++i)
      if (UpperCaseAnsiStr(names.GetVal(i)) == up) {
        const std::string v = values.GetVal(i);
        if (!v.empty()) k.Count(v);
        // Only the first attribute of that name counts, so an object adds at most 1, and nothing
        // when that value is empty.
        break;
      }
  });
  if (Stopped()) return;
  if (k.Keys.empty()) {
    SelStatus(" Ничего не найдено ");
    return;
  }
  SelStatus(" Найдено " + N(int64_t(k.Keys.size())) + " уникальных значений");
  TZClassification* cls = Main();
  TZAttribute* a = cls != nullptr ? cls->Attributes().Find(up) : nullptr;
  ShowRows(k, [&](const std::string& Value) {
    // A dash means there is no value list to check against; a value missing from an existing list
    // gets the other text.
    if (a == nullptr || !a->GetHasValues()) return std::string("-");
    const int32_t i = a->FindValueIndex(UpperCaseAnsiStr(Value));
    return i >= 0 ? a->GetValueAnno(i) : std::string("Вне допустимых значений");
  });
}

void ShowAttributeNameList(bool OnlySelected, bool OnlyOutside, const std::string& CodeMask, const std::string& LocMask) {
  SelStatus(kProcessStartedText);
  TKeyCounts k;
  CollectAttributeNames(OnlySelected, OnlyOutside, CodeMask, k, LocMask);
  if (Stopped()) return;
  if (k.Keys.empty()) {
    SelStatus(" Ничего не найдено ");
    return;
  }
  SelStatus(" Найдено " + N(int64_t(k.Keys.size())) + " уникальных кодов атрибутов");
  TZClassification* cls = Main();
  ShowRows(k, [&](const std::string& Key) {
    TZAttribute* a = cls != nullptr ? cls->Attributes().Find(UpperCaseAnsiStr(Key)) : nullptr;
    return a != nullptr ? a->GetAnno() : std::string("Вне классификатора");
  });
}

bool BuildClassificationFromMap(TZClassification& Classif, const std::string& FileName, bool OnlySelected) {
  SelStatus(kProcessStartedText);
  // The caller's object is emptied before anything is read, so after a false result its former
  // contents are gone and it may be partly filled.
  Classif.Clear();
  TKeyCounts names, codes, own;
  CollectAttributeNames(OnlySelected, false, "*", names, "*");
  // Stopped, it is left unsaved: a file of part of the codes would pass
  // for the classification of the maps.
  if (Stopped()) return false;
  // Attributes go in before the features, which refer to them by name.
  for (const std::string& n : names.Keys)
    if (TZAttribute* a = Classif.Attributes().Add(n)) {
      a->SetName(n);
      a->SetName2(n);
      a->SetAnno(n);
    }
  CollectCodeLocs(OnlySelected, false, codes);
  // Each code costs another walk over the objects to collect its own attributes: 40 codes take 42
  // walks with the two above. Hence the stop test in every round; the check after the loop then
  // prevents saving.
  for (const std::string& key : codes.Keys) {
    if (SelStopRequested()) break;
    TZFeature* f = Classif.Features().Add(key);
    if (f == nullptr) continue;
    f->SetName(key);
    f->SetName2(key);
    f->SetAnno(key);
    f->SetLocal(key.back() - '0');
    // The key is split into code and localisation, which serve as the two masks: "12003" gives
    // "1200" and "3".
    CollectAttributeNames(OnlySelected, false, key.substr(0, key.size() - 1), own, key.substr(key.size() - 1));
    for (const std::string& n : own.Keys) f->AddAttribute(n);
  }
  if (Stopped()) return false;
  const std::string name = ChangeFileExt(FileName, ".cls");
  if (!Classif.Save(name)) {
    Failed("Ошибка записи файла " + name);
    return false;
  }
  SelStatus(kDoneText);
  return true;
}

int64_t CountObjectPoints(bool OnlySelected) {
  SelStatus(kProcessStartedText);
  int64_t n = 0;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    int32_t bytes = 0, pts = 0;
    SF->GetSizeMetric(bytes, pts);
    // An object that reports no points counts as one: objects with 5, 0 and 3 points give 9.
    n += pts > 0 ? pts : 1;
  });
  if (Stopped()) return n;
  SelStatus(" Кол-во точек в объектах = " + N(n));
  return n;
}

double SumObjectPerimeters(bool OnlySelected) {
  SelStatus(kProcessStartedText);
  double sum = 0;
  // The shared work metric is overwritten by each object, so a caller must not keep anything in it
  // across this call.
  TPolyMetric& m = *WorkMetric;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    TMetres g;
    if (!GetObjMetric(SF, m) || m.CountPoly() < 1 || !g.ToMetres(m)) return;
    // Only the first part is measured, so holes and further parts add nothing. Localisation is not
    // tested, so lines add their length as well.
    sum += CalcLengthPoints(m.GetPointerToSubObj(1), m.GetArrCountVal(1));
  });
  // Metres to kilometres: 1260 becomes 1.26 and is shown as 1.3, while the caller gets the
  // unrounded value.
  sum /= 1000;
  if (Stopped()) return sum;
  SelStatus(" Периметр [км] = " + OneDecimal(sum));
  return sum;
}

double SumObjectAreas(bool OnlySelected) {
  SelStatus(kProcessStartedText);
  double sum = 0;
  TPolyMetric& m = *WorkMetric;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    const int32_t l = SF->GetLoc();
    TMetres g;
    // Only localisations 3 and 9 count, the pair CutObjectsByFrame also cuts as areas. They are
    // tested first, which spares reading the metric of the others.
    if ((l != 3 && l != 9) || !GetObjMetric(SF, m) || !g.ToMetres(m)) return;
    sum += CalcAreaPolyMetric(m);
  });
  // Square metres to square kilometres: 2500000 becomes 2.5. A stopped walk still returns its
  // partial sum, in the same unit.
  sum /= 1e6;
  if (Stopped()) return sum;
  SelStatus(" Площадь [кв.км.] = " + OneDecimal(sum));
  return sum;
}
