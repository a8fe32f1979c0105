/*
 * Keeps the selected objects as rows that can be shown, sorted and searched without reading the
 * maps again. Fill reads each object once and stores its class name in a shared list, to which the
 * row holds an index. Sort and Remove change the rows alone, so those indexes stay valid until
 * Clear or the next Fill.
 */
#include "landscribe/selops/list/SelListRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/Selection.h"

namespace {

// The code's eight bytes and the localisation as one key.
struct TCodeKey {
  uint64_t Code;
  int32_t Loc;
  bool operator==(const TCodeKey& o) const { return Code == o.Code && Loc == o.Loc; }
};
struct TCodeKeyHash {
  size_t operator()(const TCodeKey& k) const { return size_t(k.Code * 0x9E3779B97F4A7C15ull) ^ size_t(k.Loc); }
};

}  // namespace

void TSelListRows::Clear() {
  fRows.clear();
  fNames.clear();
}

void TSelListRows::Fill(const TIntIntCont& Sel, TZClassification* Cls) {
  Clear();
  fRows.reserve(size_t(Sel.Count()));
  std::unordered_map<TCodeKey, int32_t, TCodeKeyHash> names;
  int32_t lastMap = -1;
  ISFFile* sf = nullptr;
  for (int32_t i = 1; i <= Sel.Count(); ++i) {
    const TPoint p = Sel.GetVal(i);  // (record, map)
    // SelMap is asked again only when the map number changes from one entry to the next.
    if (p.Y != lastMap) {
      lastMap = p.Y;
      sf = SelMap(p.Y);
    }
    // GetNumbObject must come before the code and localisation are read, since those calls name no
    // record. A skipped entry leaves a gap in Pos, which keeps the 1-based place in the selection.
    if (sf == nullptr || !sf->GetNumbObject(p.X)) continue;
    TSelListRow r{};
    r.Pos = i;
    r.Map = p.Y;
    r.Rec = p.X;
    const char* code = sf->GetCharCode();
    // strncpy fills a short code up to eight bytes with zeros, so equal codes give equal keys in
    // the memcpy below.
    std::strncpy(r.Code, code != nullptr ? code : "", 8);
    int32_t loc = sf->GetLoc();
    ConvertLocToBase(loc);
    r.Loc = int8_t(loc);
    TCodeKey key{0, loc};
    std::memcpy(&key.Code, r.Code, 8);
    // The index stored is the size of fNames before the name is appended, so every new key must be
    // followed by exactly one push_back. Later objects with the same code and localisation skip
    // the class lookup.
    auto [it, added] = names.try_emplace(key, int32_t(fNames.size()));
    if (added) {
      // This text stays when there is no classification, no matching feature, or GetAnno throws.
      std::string name = kOutsideClassListText;
      if (Cls != nullptr)
        if (TZFeature* f = Cls->Features().Find(MakeStyleKey(r.Code, loc))) {
          try {
            name = f->GetAnno();
          } catch (const EZObjectMissing&) {
          }
        }
      fNames.push_back(std::move(name));
    }
    r.Name = it->second;
    fRows.push_back(r);
  }
}

std::string TSelListRows::Cell(int32_t I, int Column) const {
  if (I < 0 || I >= Count()) return std::string();
  const TSelListRow& r = fRows[size_t(I)];
  switch (Column) {
    case 0:
      return std::to_string(r.Pos);
    case 1:
      return std::to_string(r.Map);
    case 2:
      return std::to_string(r.Rec);
    case 3:
      return r.Code;
    case 4:
      return std::to_string(r.Loc);
    case 5:
      return fNames[size_t(r.Name)];
    default:
      return std::string();
  }
}

// Both sorts are stable: sorting by record and then by map leaves the records ordered within each
// map. Column 0 brings back the selection order.
void TSelListRows::Sort(int Column) {
  if (Column < 0 || Column > 5) return;
  if (Column != 3 && Column != 5) {
    auto key = [Column](const TSelListRow& r) {
      return Column == 0 ? r.Pos : Column == 1 ? r.Map : Column == 2 ? r.Rec : int32_t(r.Loc);
    };
    std::stable_sort(fRows.begin(), fRows.end(), [&](const TSelListRow& a, const TSelListRow& b) { return key(a) < key(b); });
    return;
  }
  // Texts: each compared once as a number where it is one.
  std::vector<std::string> texts;
  std::vector<double> nums;
  std::vector<char> isNum;
  // Two numeric texts compare by value, so "9" comes before "10".
  auto prepare = [&](const std::string& t) {
    double v = 0;
    const bool n = ListCellNumber(t, v);
    texts.push_back(t);
    nums.push_back(v);
    isNum.push_back(n);
  };
  std::vector<int32_t> order(fRows.size());
  if (Column == 5) {
    for (const std::string& n : fNames) prepare(n);
  } else {
    for (const TSelListRow& r : fRows) prepare(r.Code);
  }
  for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
  // Names are prepared once per distinct name and codes once per row, so a row finds its text
  // through its Name index or its own position.
  auto slot = [&](int32_t row) { return Column == 5 ? size_t(fRows[size_t(row)].Name) : size_t(row); };
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    const size_t sa = slot(a), sb = slot(b);
    if (isNum[sa] && isNum[sb]) return nums[sa] < nums[sb];
    return texts[sa].compare(texts[sb]) < 0;
  });
  std::vector<TSelListRow> sorted;
  sorted.reserve(fRows.size());
  for (int32_t i : order) sorted.push_back(fRows[size_t(i)]);
  fRows.swap(sorted);
}

// Later rows move down by one index but keep their Pos; the name stays in fNames, as other rows
// may use it.
void TSelListRows::Remove(int32_t I) {
  if (I >= 0 && I < Count()) fRows.erase(fRows.begin() + I);
}

int32_t TSelListRows::Find(int32_t Map, int32_t Rec) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (fRows[size_t(i)].Map == Map && fRows[size_t(i)].Rec == Rec) return i;
  return -1;
}
