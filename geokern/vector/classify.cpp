/*
 * Keeps a classification in memory: four keyed lists of entries, the text conversions they share,
 * and the checks that test a value against an attribute definition. A list keys its entries by
 * upper-cased id and hands out pointers to them, which last until the entry is erased or the list
 * cleared. An attribute turns texts into typed values through Convert, so its data type has to be
 * set before its bounds. Changes to the allowed values or to a list only mark the lookup stale;
 * the next call that needs it rebuilds it.
 */
#include "geokern/vector/classify.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "geokern/support/utils.h"
#include "platform/sys/codepage.h"

namespace classify {

std::string Key(std::string_view id) { return sys::UpperAscii(id); }

bool IsValidId(std::string_view id) {
  for (char c : id)
    if (c == ':' || c == ']' || c == '\r' || c == '\n' || c == '\t' || c == '\0') return false;
  return true;
}

namespace {
[[nodiscard]] bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

locale_t CLocale() {
  // Created on first use and kept for the life of the process; a local static is initialised once
  // even when threads arrive together.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}
}  // namespace

int32_t Atoi(std::string_view text) {
  size_t p = 0;
  while (p < text.size() && IsCSpace(text[p])) ++p;
  bool neg = false;
  // Takes at most one sign: "+-5" stops at the minus and gives 0.
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) neg = text[p++] == '-';
  int64_t v = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p) {
    v = v * 10 + (text[p] - '0');
    // The cap lies one above INT32_MAX so that -2147483648 stays reachable after the negation,
    // while a positive cap is clamped to 2147483647. It also keeps v * 10 well inside 64 bits
    // however many digits follow.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;  // saturates like atoi
  }
  if (neg) v = -v;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

double Atof(std::string_view text) {
  std::string s(text);  // strtod needs a terminator; the view may have none
  // Text after the number is ignored and text without a number gives 0: "1.5 m" reads as 1.5.
  return strtod_l(s.c_str(), nullptr, CLocale());
}

std::string FormatG(double v) { return support::FormatDouble(v); }

std::string TypeText(int32_t data_type, std::string_view subtype) {
  const char* name = "string";
  switch (data_type) {
    case 1: name = "int"; break;
    case 2: name = "double"; break;
    case 3: name = "char"; break;
    case 4: name = "varchar"; break;
    case 6: name = "blob"; break;
    default: break;
  }
  std::string t(name);
  size_t b = 0, e = subtype.size();
  while (b < e && IsCSpace(subtype[b])) ++b;
  while (e > b && IsCSpace(subtype[e - 1])) --e;
  // A blank subtype adds no brackets. Type 4 with " 50 " gives "varchar[50]", which TypeFromText
  // and SubtypeFromText take apart into 4 and "50".
  if (e > b) {
    t += '[';
    t.append(subtype.substr(b, e - b));
    t += ']';
  }
  return t;
}

int32_t TypeFromText(std::string_view type_text) {
  // The first token delimited by "[" (leading ones skipped), trimmed and
  // upper-cased, is looked for in one run of the known names.
  size_t b = 0;
  while (b < type_text.size() && type_text[b] == '[') ++b;
  size_t e = type_text.find('[', b);
  if (e == std::string_view::npos) e = type_text.size();
  while (b < e && IsCSpace(type_text[b])) ++b;
  while (e > b && IsCSpace(type_text[e - 1])) --e;
  if (e == b) return -1;
  std::string name = sys::UpperAscii(type_text.substr(b, e - b));
  static const std::string_view kNames = "INTDOUBLEVARCHARSTRINGBLOBREALTEXTDBASEWORDSINGLE";
  // The offset of the match picks the type, so adding or reordering names shifts the cases below.
  // "VARCHAR" is found at offset 9 and gives 4; "CHAR" is found inside it at offset 12 and gives
  // 3. A shortened name also counts when its first hit falls on a listed position: "D" hits offset
  // 3 and reads as double.
  size_t pos = kNames.find(name);
  if (pos == std::string_view::npos) return -1;
  switch (pos + 1) {
    case 1: return 1;
    case 4: return 2;
    case 10: return 4;
    case 13: return 3;
    case 17: return 5;
    case 23: return 6;
    case 27: return 2;
    case 31: return 5;
    case 35: return 1;
    case 40: return 1;
    case 44: return 2;
    default: return -1;
  }
}

std::string SubtypeFromText(std::string_view type_text) {
  size_t open = type_text.find('[');
  size_t close = type_text.find(']');
  // In "varchar[50]" the brackets stand at 7 and 10, so the two characters from 8 on are returned.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return std::string(type_text.substr(open + 1, close - open - 1));
}

const char* LocalName(int32_t local) {
  // Codes 12 to 14 share the names of 2 to 4; other codes, the unset 5 included, give "PNT".
  switch (local) {
    case 2: case 12: return "LIN";
    case 3: case 13: return "RGN";
    case 4: case 14: return "TXT";
    default: return "PNT";
  }
}

}  // namespace classify

// ---------------------------------------------------------------- TFeature

void TFeature::AddAttribute(std::string_view attr_id) {
  std::string k = classify::Key(attr_id);
  if (std::find(attributes.begin(), attributes.end(), k) == attributes.end()) attributes.push_back(std::move(k));
}

void TFeature::EraseAttribute(std::string_view attr_id) {
  auto it = std::find(attributes.begin(), attributes.end(), classify::Key(attr_id));
  if (it != attributes.end()) attributes.erase(it);
}

bool TFeature::ReplaceAttribute(int32_t index, std::string_view attr_id) {
  std::string k = classify::Key(attr_id);
  if (index < 0 || index >= AttributeCount()) return false;
  // The search covers the entry at index too, so replacing an id with itself gives false.
  if (std::find(attributes.begin(), attributes.end(), k) != attributes.end()) return false;
  attributes[size_t(index)] = std::move(k);
  return true;
}

std::string TFeature::GetAttribute(int32_t index) const {
  if (index < 0 || index >= AttributeCount()) return {};
  return attributes[size_t(index)];
}

// -------------------------------------------------------------- TAttribute

namespace {
// _stricmp: bytes compared unsigned after lower-casing A to Z.
int StrICmp(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Without the unsigned cast, bytes from 0x80 up would sort before the letters wherever char is
    // signed.
    unsigned char x = (unsigned char)sys::LowerAscii(a[i]);
    unsigned char y = (unsigned char)sys::LowerAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
[[nodiscard]] bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (sys::LowerAscii(a[i]) != sys::LowerAscii(b[i])) return false;
  return true;
}
}  // namespace

bool TAttribute::TValueLess::operator()(const TValue& a, const TValue& b) const {
  // The left value's kind decides how the two compare. Convert derives the kind from the data type
  // alone, so mixed kinds meet only when values were made with different types.
  switch (a.kind) {
    case 1:
      if (b.kind == 1) return a.i < b.i;
      if (b.kind == 2) {
        // b truncated toward zero, kept wide so that a huge b cannot overflow
        double t = std::trunc(b.d);
        return double(a.i) < t;
      }
      return a.i < classify::Atoi(b.s);
    case 2:
      if (b.kind == 1) return a.d < double(b.i);
      if (b.kind == 2) return a.d < b.d;
      return a.d < classify::Atof(b.s);
    default:
      return StrICmp(a.s, b.s) < 0;
  }
}

TAttribute::TValue TAttribute::Convert(std::string_view text, int32_t data_type) {
  TValue v;
  // Types 3 to 6 all become text. Under types 1 and 2, text that holds no number becomes 0 and
  // raises no error.
  if (data_type == 1) {
    v.kind = 1;
    v.i = classify::Atoi(text);
  } else if (data_type == 2) {
    v.kind = 2;
    v.d = classify::Atof(text);
  } else {
    v.kind = 5;
    v.s = std::string(text);
  }
  return v;
}

// data_type is declared before both bounds and so already holds its default 5 here; moving it
// below them in the class would break this.
TAttribute::TAttribute() : min_value(Convert("", data_type)), max_value(Convert("", data_type)) {}

void TAttribute::SetDefault(std::string_view text) {
  // The kind comes from the characters alone: digits with at most one "."
  int kind = 1;
  // Empty text stays at kind 1 and is stored as "0". A sign is not a digit, so "-5" is kept as
  // text, and so is "1.2.3" with its two dots.
  if (!text.empty()) {
    int dots = 0;
    for (char c : text) {
      if (c == '.') ++dots;
      else if (c < '0' || c > '9') { kind = 5; break; }
    }
    if (kind == 1 && dots == 1) kind = 2;
    else if (kind == 1 && dots > 1) kind = 5;
  }
  if (kind == 1) default_value = std::to_string(classify::Atoi(text));
  else if (kind == 2) default_value = classify::FormatG(classify::Atof(text));
  else default_value = std::string(text);
}

void TAttribute::SetMin(const char* text) {
  if (text && *text) {
    min_value = Convert(text, data_type);
    min = text;
    limits = true;
  } else {
    // min_value keeps its former content; CheckString reads it only while min holds text.
    min.clear();
    limits = !max.empty();
  }
}

void TAttribute::SetMax(const char* text) {
  if (text && *text) {
    max_value = Convert(text, data_type);
    max = text;
    limits = true;
  } else {
    max.clear();
    limits = !min.empty();
  }
}

void TAttribute::ClearMinMax() {
  min.clear();
  max.clear();
  min_value = Convert("", data_type);
  max_value = Convert("", data_type);
  limits = false;
}

void TAttribute::AddValue(const char* value, const char* anno_text) {
  // An empty value is never added, and its annotation is dropped with it.
  if (!value || !*value) return;
  values.emplace_back(value);
  value_annos.emplace_back(anno_text ? anno_text : "");
  index_stale_ = true;
}

void TAttribute::SetValue(int32_t index, std::string_view text) {
  if (index < 0 || index >= ValueCount()) return;
  values[size_t(index)] = std::string(text);
  index_stale_ = true;
}

void TAttribute::SetValueAnno(int32_t index, std::string_view text) {
  if (index < 0 || index >= ValueCount()) return;
  // The index holds values only, so a new annotation does not make it stale.
  value_annos[size_t(index)] = std::string(text);
}

std::string TAttribute::GetValue(int32_t index) const {
  if (index < 0 || index >= ValueCount()) return {};
  return values[size_t(index)];
}

std::string TAttribute::GetValueAnno(int32_t index) const {
  if (index < 0 || index >= ValueCount()) return {};
  return value_annos[size_t(index)];
}

void TAttribute::EraseValue(int32_t index) {
  if (index < 0 || index >= ValueCount()) return;
  values.erase(values.begin() + index);
  value_annos.erase(value_annos.begin() + index);
  index_stale_ = true;
}

void TAttribute::EraseValue(std::string_view text) {
  size_t w = 0;
  for (size_t r = 0; r < values.size(); ++r) {
    // Compares the texts, not the converted values: "01" survives the erasing of "1" even for an
    // integer type.
    if (EqualNoCase(values[r], text)) continue;
    // Kept entries slide down in step in both lists, so an annotation stays with its value. The
    // test avoids moving a string onto itself.
    if (w != r) {
      values[w] = std::move(values[r]);
      value_annos[w] = std::move(value_annos[r]);
    }
    ++w;
  }
  values.resize(w);
  value_annos.resize(w);
  index_stale_ = true;
}

void TAttribute::ClearValues() {
  values.clear();
  value_annos.clear();
  index_stale_ = true;
}

void TAttribute::RebuildIndex() {
  index_.clear();
  // emplace leaves an existing key alone, so the first of equal values keeps its index: with type
  // 1, "7" at 0 and "07" at 1 both convert to 7, and the index holds 0.
  for (size_t i = 0; i < values.size(); ++i) index_.emplace(Convert(values[i], data_type), int32_t(i));
  // Cleared last, so a rebuild cut short by an exception is repeated at the next lookup.
  index_stale_ = false;
}

int32_t TAttribute::FindValueIndex(std::string_view text) {
  try {
    if (index_stale_) RebuildIndex();
    auto it = index_.find(Convert(text, data_type));
    return it == index_.end() ? -1 : it->second;
  } catch (...) {
    return -1;
  }
}

bool TAttribute::CheckString(std::string_view text) {
  try {
    reason.clear();
    TValue v = Convert(text, data_type);
    TValueLess less;
    // A range takes precedence: the allowed values count only when no bound is set, and with
    // neither, each converted value passes. Bounds are inclusive, since 10 is not less than a
    // maximum of 10.
    if (limits && (!min.empty() || !max.empty())) {
      // A one-sided range checks the bound that is present.
      bool ok = (min.empty() || !less(v, min_value)) && (max.empty() || !less(max_value, v));
      if (!ok) {
        reason = "value not in range";
        return false;
      }
    } else if (!values.empty()) {
      if (index_stale_) RebuildIndex();
      if (index_.find(v) == index_.end()) {
        reason = "value not in allowed values list";
        return false;
      }
    }
    return true;
  } catch (...) {
    // Storing the reason may itself throw, and the check must still end in false.
    try {
      reason = "wrong datatype";
    } catch (...) {
    }
    return false;
  }
}

// Going through text applies the attribute's own conversion: 2.7 becomes "2.7" and is checked as 2
// for an integer type.
bool TAttribute::CheckDouble(double v) { return CheckString(classify::FormatG(v)); }
bool TAttribute::CheckInt(int32_t v) { return CheckString(classify::FormatG(double(v))); }

// -------------------------------------------------------------- TClassList

template <class T>
T* TClassList<T>::Add(std::string_view id) {
  if (!classify::IsValidId(id)) return nullptr;
  std::string key = classify::Key(id);
  // A file lists its entries in key order: the end is the usual place.
  const size_t before = map_.size();
  auto it = map_.try_emplace(map_.end(), std::move(key));
  // try_emplace with a hint returns no inserted flag, so an unchanged size is what reveals a
  // duplicate.
  if (map_.size() == before) return nullptr;
  stale_ = true;
  // The entry's id starts as the upper-cased key. If that copy throws, the entry is removed again,
  // so none stays behind without its id.
  try {
    it->second.id = it->first;
  } catch (...) {
    map_.erase(it);
    throw;
  }
  return &it->second;
}

template <class T>
bool TClassList<T>::Erase(std::string_view id) {
  auto it = map_.find(classify::Key(id));
  if (it == map_.end()) return false;
  map_.erase(it);
  // keys_ may still point at the freed key; the flag makes GetId rebuild before it reads.
  stale_ = true;
  return true;
}

template <class T>
bool TClassList<T>::Rename(std::string_view old_id, std::string_view new_id) {
  if (!classify::IsValidId(new_id)) return false;
  std::string new_key = classify::Key(new_id);
  auto it = map_.find(classify::Key(old_id));
  // A new id that differs from the old one only in letter case has the same key, which counts as
  // taken.
  if (it == map_.end() || map_.count(new_key)) return false;
  // The entry moves with its node: its address, the caller's handle,
  // stays the same.
  T* entry = &it->second;
  auto node = map_.extract(it);
  node.key() = new_key;
  map_.insert(std::move(node));
  entry->id = exact_rename_id_ ? std::string(new_id) : new_key;
  stale_ = true;
  return true;
}

template <class T>
T* TClassList<T>::Get(std::string_view id) const {
  auto it = map_.find(classify::Key(id));
  // Handles are the program's to change; only the map is const here.
  return it == map_.end() ? nullptr : const_cast<T*>(&it->second);
}

template <class T>
std::string TClassList<T>::GetId(int32_t index) {
  if (stale_) {
    keys_.clear();
    keys_.reserve(map_.size());
    // Indexes follow key order, so adding or erasing an entry can shift those of others. The
    // pointers hold because map nodes do not move.
    for (const auto& [k, v] : map_) keys_.push_back(&k);
    stale_ = false;
  }
  if (index < 0 || size_t(index) >= keys_.size()) return {};
  return *keys_[size_t(index)];
}

template <class T>
void TClassList<T>::Clear() {
  map_.clear();
  keys_.clear();
  stale_ = true;
}

// The member templates are defined in this source file, so a further entry type needs its own line
// here to link elsewhere.
template class TClassList<TFeature>;
template class TClassList<TAttribute>;
template class TClassList<TClassGroup>;
template class TClassList<TGraph>;

// --------------------------------------------------------------- TClassify

TClassify::TClassify() : features(true), attributes(true), groups(false), graphs(false) {}

void TClassify::Clear() {
  features.Clear();
  attributes.Clear();
  groups.Clear();
  graphs.Clear();
}
