/*
 * Edits attributes across many objects and reports the outcome in the status bar. Most operations
 * hand a lambda to ForSelected, which positions the map file on one selected object after another;
 * the duplicate pair goes through WalkObjects instead. Copying, renaming, keeping listed
 * attributes and removing duplicates read the line into a TAttrList, edit it there and write it
 * back whole, while simpler edits call the map object directly. Where names and values are
 * checked, that happens before the first object is touched.
 */
#include "landscribe/selops/attrs/AttrOps.h"

#include <algorithm>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/conditions/SelectByConditions.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "platform/sys/codepage.h"
#include "platform/ui/interaction.h"

namespace {

std::string N(int32_t V) { return std::to_string(V); }

// Calls Fn(SF) on each selected object that can be positioned; false with
// the message box when nothing is selected.
template <class F>
bool ForSelected(F&& Fn) {
  if (SelectionEmpty()) return false;
  SelStatus(kProcessStartedText);
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
    const TPoint p = SelObjects->GetVal(i);
    ISFFile* sf = SelMap(p.Y);
    // An entry whose map is not open or whose record is no object is passed over without a
    // message.
    if (sf != nullptr && sf->GetNumbObject(p.X)) Fn(sf);
  }
  return true;
}

bool SameName(const std::string& A, const std::string& B) { return UpperCaseAnsiStr(A) == UpperCaseAnsiStr(B); }

// An attribute line as a list, edited as the map object's own calls would
// edit it, and written once.
struct TAttrList {
  std::vector<std::pair<std::string, std::string>> A;

  bool Read(ISFFile* SF) {
    TStringCont n, v;
    // Cleared first, so a failed read leaves no entries of the object before.
    A.clear();
    if (!GetAttribLists(SF, n, v)) return false;
    for (int32_t i = 1; i <= n.Count(); ++i) A.push_back({n.GetVal(i), v.GetVal(i)});
    return true;
  }
  int Find(const std::string& Name) const {
    for (size_t i = 0; i < A.size(); ++i)
      if (SameName(A[i].first, Name)) return int(i);
    return -1;
  }
  // DelAttrByName: the first of that name without regard to case.
  bool Del(const std::string& Name) {
    const int i = Find(Name);
    if (i < 0) return false;
    A.erase(A.begin() + i);
    return true;
  }
  // SetHaracterByName: the first of that name without regard to case and
  // one more exactly so named go; the attribute is appended.
  void Set(const std::string& Name, const std::string& Value) {
    // At most two entries go. With a=1, A=2, a=3, setting a to 9 drops a=1 here and a=3 in the
    // loop, which leaves A=2, a=9.
    Del(Name);
    for (size_t i = 0; i < A.size(); ++i)
      if (A[i].first == Name) {
        A.erase(A.begin() + long(i));
        break;
      }
    A.push_back({Name, Value});
  }
  bool Write(ISFFile* SF) const {
    // An empty list is written by deleting the object's attributes. Otherwise each pair becomes
    // "name:value/", so 141 with 5 and 142 with 7 give "141:5/142:7/".
    if (A.empty()) return SF->DelAllHaracter();
    std::string line;
    for (const auto& [n, v] : A) line += n + ":" + v + "/";
    return SF->SetAttribLine(line.c_str());
  }
};

}  // namespace

bool SelectionEmpty() {
  if (SelObjects != nullptr && SelObjects->Count() > 0) return false;
  ui::MessageBox(kNoSelectedObjectsText);
  return true;
}

// An empty name passes this test, so emptiness has to be tested apart.
bool CheckAttrName(const std::string& Name) {
  if (Name.find_first_of(":/") == std::string::npos) return true;
  ui::MessageBox(kBadAttrNameText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return false;
}

bool CheckAttrValue(const std::string& Value) {
  if (Value.find('/') == std::string::npos) return true;
  ui::MessageBox(kBadAttrValueText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return false;
}

bool HasDuplicateAttributeNames(const TStringCont& Names) {
  for (int32_t i = Names.Count(); i >= 2; --i)
    for (int32_t j = i - 1; j >= 1; --j)
      if (SameName(Names.GetVal(i), Names.GetVal(j))) return true;
  return false;
}

int32_t ReplaceCharInText(char From, char To, std::string& Text) {
  // Without this the count would include matches that change nothing, and a caller would write the
  // line again for them.
  if (From == To) return 0;
  int32_t n = 0;
  for (char& c : Text)
    if (c == From) {
      c = To;
      ++n;
    }
  return n;
}

void ReplaceAttributeValue(const std::string& Name, const std::string& OldMask, const std::string& NewValue) {
  if (Name.empty() || !CheckAttrName(Name) || !CheckAttrValue(NewValue)) return;
  int32_t n = 0;
  std::string v;
  if (!ForSelected([&](ISFFile* SF) {
        // An object counts only if it has the attribute, its old value matches the mask and the
        // write succeeds; the chain stops at the first of these that fails.
        if (GetAttrValueByName(SF, Name.c_str(), v) && AttrValueMatches(v, OldMask) &&
            SF->SetHaracterByName(NewValue.c_str(), Name.c_str()))
          ++n;
      }))
    return;
  SelStatus("Атрибут заменен у " + N(n) + " объектов");
}

namespace {

// Sets To to the value of From on each selected object that has From,
// taking From away first when Move; the count of objects written.
int32_t CopyOrMove(const std::string& From, const std::string& To, bool Move) {
  int32_t n = 0;
  TAttrList l;
  // The result of ForSelected is not needed: both callers have already returned on an empty
  // selection.
  ForSelected([&](ISFFile* SF) {
    if (!l.Read(SF)) return;
    const int i = l.Find(From);
    if (i < 0) return;
    // Copied out first, since the deletions below can remove the entry it comes from.
    const std::string v = l.A[size_t(i)].second;
    if (Move) l.Del(From);
    l.Del(To);
    l.Set(To, v);
    if (l.Write(SF)) ++n;
  });
  return n;
}

}  // namespace

void CopyAttribute(const std::string& From, const std::string& To) {
  if (From.empty() || To.empty() || !CheckAttrName(From) || !CheckAttrName(To) || SelectionEmpty()) return;
  SelStatus("Атрибут откопирован у " + N(CopyOrMove(From, To, false)) + " объектов");
}

void RenameAttribute(const std::string& From, const std::string& To) {
  if (!CheckAttrName(From) || !CheckAttrName(To) || SelectionEmpty()) return;
  SelStatus("Атрибут перекодирован у " + N(CopyOrMove(From, To, true)) + " объектов");
}

void AddMissingAttributes(const std::vector<std::pair<std::string, std::string>>& Rows) {
  if (Rows.empty()) return;
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& [name, value] : Rows) {
    // Every row is checked before the first object is touched, so one bad name or value cancels
    // the whole operation.
    const std::string nm = NormalizeSeparators(name);
    if (!CheckAttrName(nm) || !CheckAttrValue(value)) return;
    rows.push_back({nm, value});
  }
  int32_t n = 0;
  std::string v;
  if (!ForSelected([&](ISFFile* SF) {
        // Counts attributes, not objects: two rows missing on three objects add 6. An empty name
        // is passed over, and an attribute already present keeps its value.
        for (const auto& [name, value] : rows)
          if (!name.empty() && !GetAttrValueByName(SF, name.c_str(), v) &&
              SF->SetHaracterByName(value.c_str(), name.c_str()))
            ++n;
      }))
    return;
  SelStatus("Добавлено " + N(n) + " атрибутов");
}

void ReplaceCharInAttributes(const std::string& From, const std::string& To) {
  if (From.empty() || To.empty() || From[0] == To[0]) return;
  int32_t n = 0;
  std::string line;
  if (!ForSelected([&](ISFFile* SF) {
        if (!GetAttribLineStr(SF, line) || line.empty()) return;
        // The whole line is searched, names as well as values, and n grows by the characters
        // replaced only once the write has succeeded.
        const int32_t k = ReplaceCharInText(From[0], To[0], line);
        if (k > 0 && SF->SetAttribLine(line.c_str())) n += k;
      }))
    return;
  SelStatus("Символ заменен " + N(n) + " раз");
}

void RecodeAttributesToAnsi() {
  int32_t n = 0;
  TStringCont names, values, recoded;
  std::string line;
  if (!ForSelected([&](ISFFile* SF) {
        if (!GetAttribLists(SF, names, values) || names.Count() == 0) return;
        recoded.Clear();
        for (int32_t i = 1; i <= values.Count(); ++i) {
          const std::string b = values.GetVal(i);
          std::u16string u(b.size() / 2, u'\0');
          // Each pair of bytes is read as one UTF-16 unit, low byte first: 41 00 42 00 gives "AB".
          // An odd last byte is dropped by the division above.
          for (size_t k = 0; k < u.size(); ++k)
            u[k] = char16_t(uint8_t(b[2 * k]) | (uint8_t(b[2 * k + 1]) << 8));
          recoded.AddVal(sys::Utf16ToCp1251(u));
        }
        MakeAttribLine(names, recoded, line);
        if (SF->SetAttribLine(line.c_str())) n += values.Count();
      }))
    return;
  SelStatus("Перекодировано " + N(n) + " атрибутов");
}

void DeleteAllAttributes() {
  std::string failedMap;
  if (!ForSelected([&](ISFFile* SF) {
        // The deletion stands left of ||, so it is tried on each object even after a failure;
        // failedMap keeps the file of the first failure only.
        if (SF->DelAllHaracter() || !failedMap.empty()) return;
        for (int32_t m = 1; m <= Project.Count; ++m)
          if (Project.ElProject[m].SFFile == SF) failedMap = Project.ElProject[m].FileName;
      }))
    return;
  if (!failedMap.empty()) {
    TellSelWriteFailure("Не могу записать атрибуты объекта в файл " + failedMap);
    return;
  }
  SelStatus("Все атрибуты удалены");
}

void DeleteUnsetAttributes() {
  int32_t n = 0;
  TAttrList l;
  if (!ForSelected([&](ISFFile* SF) {
        if (!l.Read(SF)) return;
        for (const auto& [name, value] : std::vector(l.A))
          if (value.empty() && SF->DelAttrByName(name.c_str())) ++n;
      }))
    return;
  SelStatus("Удалено " + N(n) + " атрибутов");
}

void DeleteListedAttributes(const std::vector<std::string>& Names) {
  if (Names.empty()) return;
  int32_t n = 0;
  if (!ForSelected([&](ISFFile* SF) {
        for (const std::string& name : Names)
          if (SF->DelAttrByName(name.c_str())) ++n;
      }))
    return;
  SelStatus("Удалено " + N(n) + " атрибутов");
}

void KeepListedAttributes(const std::vector<std::string>& Names) {
  if (Names.empty()) return;
  int32_t n = 0;
  TAttrList l, kept;
  if (!ForSelected([&](ISFFile* SF) {
        if (!l.Read(SF)) return;
        kept.A.clear();
        bool any = false;
        for (const std::string& name : Names) {
          const int i = l.Find(name);
          if (i >= 0 && !l.A[size_t(i)].second.empty()) {
            kept.Set(name, l.A[size_t(i)].second);
            any = true;
          }
        }
        // With none of the listed attributes present kept is empty, so Write deletes all
        // attributes of the object, and any keeps it out of the count. A listed attribute with an
        // empty value is dropped too.
        if (kept.Write(SF) && any) ++n;
      }))
    return;
  SelStatus("Атрибуты оставлены у " + N(n) + " объектов");
}

namespace {

// L is filled only when a duplicate was found; on false it may still hold an earlier object's
// entries.
bool HasDuplicates(ISFFile* SF, TAttrList& L) {
  TStringCont n, v;
  if (!GetAttribLists(SF, n, v) || !HasDuplicateAttributeNames(n)) return false;
  return L.Read(SF);
}

}  // namespace

void RemoveDuplicateAttributes(bool OnlySelected) {
  int32_t n = 0;
  TAttrList l;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    if (!HasDuplicates(SF, l)) return;
    const std::vector<std::pair<std::string, std::string>> was = l.A;
    // Going from the last entry to the first writes the earliest value last, so that one stays:
    // a=1, b=2, a=3 becomes b=2, a=3, then a=3, b=2, and ends as b=2, a=1. The order of the names
    // can change.
    for (size_t i = was.size(); i-- > 0;) l.Set(was[i].first, was[i].second);
    if (l.Write(SF)) ++n;
  });
  SelEditStatus("Удалены дублированные атрибуты у " + N(n) + " объектов", n);
}

void SelectDuplicateAttributes(bool OnlySelected) {
  int32_t n = 0;
  TAttrList l;
  // Emptied before the walk, which gathers the finds here; the selection itself is replaced only
  // when the walk is over.
  ClearCandidates();
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t Map) {
    if (!HasDuplicates(SF, l)) return;
    AddCandidate(SF->GetNumbZap(), Map);
    ++n;
  });
  ReplaceSelectionByCandidates();
  SelSearchStatus("Выделено " + N(n) + " объектов");
  RequestMainWindow();
}

void CutAttributeValuePrefix(const std::string& Name, const std::string& Delimiter) {
  if (Name.empty() || Delimiter.empty()) return;
  int32_t n = 0;
  std::string v;
  if (!ForSelected([&](ISFFile* SF) {
        if (!GetAttrValueByName(SF, Name.c_str(), v)) return;
        // The cut is at the first delimiter: with "\" the value "a\b\c" becomes "b\c". A value
        // without the delimiter is neither changed nor counted.
        const size_t b = v.find(Delimiter);
        if (b == std::string::npos) return;
        if (SF->SetHaracterByName(v.substr(b + 1).c_str(), Name.c_str())) ++n;
      }))
    return;
  SelStatus("Атрибут откорректирован у " + N(n) + " объектов");
}
