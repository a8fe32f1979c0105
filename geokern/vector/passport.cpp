/*
 * Keeps a map passport in memory, reads and writes it as an INI-style text, and offers it to
 * callers as functions on an opaque handle. Attribute names and values sit in two parallel lists,
 * where equal indices belong together, and the lookups by name normalise the name first. Load,
 * Find and SetFileName set the base name that Save later writes to. The bound comes from the
 * caller, from the file or from a pass over the records of a data set. Texts leave through one
 * helper that turns an exception into false.
 */
#include "geokern/vector/passport.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "geokern/api/passport.h"
#include "geokern/api/support.h"
#include "geokern/support/ini.h"
#include "geokern/support/utils.h"
#include "geokern/vector/spatial_ex.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"

namespace topo {
namespace {

// Accepts two opposite corners in either order: (10, 5) and (2, 8) give the bound 2, 5, 10, 8.
BOUND Ordered(double x1, double y1, double x2, double y2) {
  return BOUND{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

[[nodiscard]] bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Reads "%lg,%lg,%lg,%lg" as sscanf would, under the "C" locale: blanks
// before each number are skipped, the commas must follow the numbers
// directly, anything after the fourth number is ignored.
[[nodiscard]] bool ScanBound(const std::string& text, double v[4]) {
  // Created on the first call and kept for later ones. Under a locale with a decimal comma, "1,2"
  // could be read as one number instead of two.
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != ',') return false;
      ++p;
    }
    char* end = nullptr;
    v[i] = strtod_l(p, &end, c);
    // strtod_l leaves end at p when it finds no number, so an empty or missing field is refused
    // here.
    if (end == p) return false;
    p = end;
  }
  return true;
}

}  // namespace

void TMapPassport::SetFileName(const std::string& path) { fileName_ = support::ReplaceFileExt(path, ""); }

void TMapPassport::SetBound(const BOUND& b) { bound_ = Ordered(b.minx, b.miny, b.maxx, b.maxy); }

// Adding, removing and reading an attribute all pass through here, so callers may vary the case of
// a-z and the outer blanks and still reach the same entry.
std::string TMapPassport::NormalName(const std::string& name) {
  return support::UpperString(support::TrimString(name));
}

// What a key of the file can be: the parser would take a name beginning with
// "[" for a section and one beginning with ";" for a comment, cut a name at
// "=", and end a line at a line break.
bool TMapPassport::FitName(const std::string& normalName) {
  // BOUND and ALIAS are reserved because Save writes them as lines of their own and Load puts
  // those keys into their fields, not into the list.
  return !normalName.empty() && normalName != "BOUND" && normalName != "ALIAS" && normalName[0] != '[' &&
         normalName[0] != ';' && normalName.find_first_of("=\r\n") == std::string::npos;
}

bool TMapPassport::FitValue(const std::string& value) { return !HasLineBreak(value); }

// Compares exactly, so the caller must pass a name already normalised; -1 means absent.
int TMapPassport::IndexOf(const std::string& normalName) const {
  auto it = std::find(names_.begin(), names_.end(), normalName);
  return it == names_.end() ? -1 : int(it - names_.begin());
}

bool TMapPassport::AddAttribute(const std::string& name, const std::string& value) {
  const std::string n = NormalName(name);
  const std::string v = support::TrimString(value);
  if (!FitName(n) || !FitValue(v)) return false;
  int i = IndexOf(n);
  if (i >= 0) {
    // A known name keeps its position in the list and only its value changes.
    values_[size_t(i)] = v;
  } else {
    names_.push_back(n);
    values_.push_back(v);
  }
  return true;
}

bool TMapPassport::RemoveAttribute(const std::string& name) {
  int i = IndexOf(NormalName(name));
  if (i < 0) return false;  // BOUND and ALIAS are never in the list
  // Both lists lose the same index to stay paired, and the attributes behind it move down by one
  // position.
  names_.erase(names_.begin() + i);
  values_.erase(values_.begin() + i);
  return true;
}

std::string TMapPassport::GetAttribute(const std::string& name) const {
  int i = IndexOf(NormalName(name));
  // An absent name and an attribute with an empty value both read as the empty text.
  return i < 0 ? std::string() : values_[size_t(i)];
}

std::string TMapPassport::NameAt(int index) const {
  // The sign is tested first, since a negative index cast to size_t would become a huge number.
  return index >= 0 && size_t(index) < names_.size() ? names_[size_t(index)] : std::string();
}

std::string TMapPassport::ValueAt(int index) const {
  return index >= 0 && size_t(index) < values_.size() ? values_[size_t(index)] : std::string();
}

bool TMapPassport::Load(const std::string& path) {
  // The attributes are dropped before the file is opened, so a failed load leaves none of the old
  // ones. Alias and bound change only when their keys are read.
  names_.clear();
  values_.clear();
  SetFileName(path);
  TIni ini;
  if (!ini.LoadFile(support::ReplaceFileExt(path, ".passport"))) return false;
  if (!ini.GetCommon()) return false;
  // The keys come in the parser's order (byte order of the names).
  for (int i = 0; i < ini.GetCommonCount(); ++i) {
    // Upper-casing lets "alias" or "Bound" in a file match the reserved keys below.
    const std::string key = support::UpperString(ini.GetCommonKey(i));
    const std::string value = ini.GetCommonValue(i);
    if (key == "ALIAS") {
      alias_ = support::TrimString(value);
    } else if (key == "BOUND") {
      double v[4];
      // A malformed bound ends the load, with the attributes read before it already in the list.
      if (!ScanBound(value, v)) return false;
      bound_ = Ordered(v[0], v[1], v[2], v[3]);
    } else {
      names_.push_back(key);
      values_.push_back(value);
    }
  }
  return true;
}

bool TMapPassport::Save() const {
  // A line break would end the line early and leave the rest of the value
  // as a line of its own: refuse to write such a file at all.
  if (HasLineBreak(alias_)) return false;
  // Checked again here because Load appends the parser's pairs without passing them through
  // FitName and FitValue.
  for (size_t i = 0; i < names_.size(); ++i)
    if (!FitName(names_[i]) || !FitValue(values_[i])) return false;
  // The four numbers stand in the order minx, miny, maxx, maxy, joined by bare commas as ScanBound
  // requires.
  std::string text = "[COMMON]\r\nALIAS=" + alias_ + "\r\nBOUND=" + sys::FormatG16(bound_.minx) + "," +
                     sys::FormatG16(bound_.miny) + "," + sys::FormatG16(bound_.maxx) + "," +
                     sys::FormatG16(bound_.maxy) + "\r\n";
  for (size_t i = 0; i < names_.size(); ++i) text += names_[i] + "=" + values_[i] + "\r\n";
  return sys::WriteWholeFile(fileName_ + ".passport", text);
}

bool TMapPassport::Find(const std::string& path, bool binary) {
  // Only the file name, alias and bound are set from the data set; the attributes stay as they
  // are.
  fileName_ = support::ReplaceFileExt(path, "");
  alias_ = support::SplitPath(path).name;
  TSpatialReaderEx reader(TDataSetNames::FromExactName(fileName_ + (binary ? ".bspatial" : ".spatial"), binary));
  bool first = true;
  while (reader.Next()) {
    if (reader.GetLocal() == 4) continue;  // texts have no extent of their own
    const BOUND b = reader.GetBound();
    const BOUND o = Ordered(b.minx, b.miny, b.maxx, b.maxy);
    // The first extent replaces the former bound, and later ones widen it. If no record counts,
    // the former bound stays and the result is still true.
    if (first) {
      bound_ = o;
      first = false;
    } else {
      bound_.minx = std::min(bound_.minx, o.minx);
      bound_.miny = std::min(bound_.miny, o.miny);
      bound_.maxx = std::max(bound_.maxx, o.maxx);
      bound_.maxy = std::max(bound_.maxy, o.maxy);
    }
  }
  return true;
}

}  // namespace topo

// ---------------------------------------------------------------------------

using topo::TMapPassport;

namespace {

// The handle must be one that CreateMP returned and FreeMP has not yet released.
TMapPassport* MP(void* h) { return static_cast<TMapPassport*>(h); }

// A text out by the fit-or-fail rule; a caught error clears the buffer.
template <class F>
[[nodiscard]] bool TextOut(char* buffer, int32_t size, F text) {
  if (!buffer) return false;
  try {
    // The text is fetched by a callable so that a failure while building the string is caught here
    // as well.
    return support::TextOutFit(text(), buffer, size);
  } catch (...) {
    // With a size of 0 there is no room even for the terminator, so nothing is written.
    if (size > 0) buffer[0] = '\0';
    return false;
  }
}

}  // namespace

GK_API void* CreateMP() {
  try {
    // The caller owns the object and gives it back through FreeMP; null means it could not be
    // created.
    return new TMapPassport();
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(CreateMP)

GK_API void FreeMP(void* h) {
  try {
    delete MP(h);
  } catch (...) {
  }
}
GK_ALIAS(FreeMP)

GK_API void SetFileNameMP(void* h, const char* path) {
  try {
    MP(h)->SetFileName(path ? path : "");
  } catch (...) {
  }
}
GK_ALIAS(SetFileNameMP)

GK_API bool GetFileNameMP(void* h, char* buffer, int32_t size) {
  return TextOut(buffer, size, [&] { return MP(h)->FileName(); });
}
GK_ALIAS(GetFileNameMP)

GK_API void SetAliasMP(void* h, const char* text) {
  try {
    // A null text empties the alias. The text is stored untrimmed, and a line break in it is
    // refused only when Save runs.
    MP(h)->SetAlias(text ? text : "");
  } catch (...) {
  }
}
GK_ALIAS(SetAliasMP)

GK_API bool GetAliasMP(void* h, char* buffer, int32_t size) {
  return TextOut(buffer, size, [&] { return MP(h)->Alias(); });
}
GK_ALIAS(GetAliasMP)

GK_API void SetBoundMP(void* h, const BOUND* bound) {
  if (bound) MP(h)->SetBound(*bound);
}
GK_ALIAS(SetBoundMP)

GK_API void GetBoundMP(void* h, BOUND* bound) {
  if (bound) *bound = MP(h)->Bound();
}
GK_ALIAS(GetBoundMP)

GK_API bool AddAttributeMP(void* h, const char* name, const char* value) {
  try {
    // A null name or value is refused, while an empty value is allowed.
    return name && value && MP(h)->AddAttribute(name, value);
  } catch (...) {
    return false;
  }
}
GK_ALIAS(AddAttributeMP)

GK_API bool RemoveAttributeMP(void* h, const char* name) {
  try {
    return name && MP(h)->RemoveAttribute(name);
  } catch (...) {
    return false;
  }
}
GK_ALIAS(RemoveAttributeMP)

GK_API bool GetAttributeMP(void* h, const char* name, char* buffer, int32_t size) {
  // A null name is looked up as the empty name, which AddAttribute never stores.
  return TextOut(buffer, size, [&] { return MP(h)->GetAttribute(name ? name : ""); });
}
GK_ALIAS(GetAttributeMP)

GK_API int32_t GetAttributeCountMP(void* h) { return MP(h)->Count(); }
GK_ALIAS(GetAttributeCountMP)

GK_API bool GetAttributeIdPosMP(void* h, int32_t index, char* buffer, int32_t size) {
  // Positions run from 0 to the count less one; any other index yields the empty text.
  return TextOut(buffer, size, [&] { return MP(h)->NameAt(index); });
}
GK_ALIAS(GetAttributeIdPosMP)

GK_API bool GetAttributePosMP(void* h, int32_t index, char* buffer, int32_t size) {
  return TextOut(buffer, size, [&] { return MP(h)->ValueAt(index); });
}
GK_ALIAS(GetAttributePosMP)

GK_API bool LoadMP(void* h, const char* path) {
  try {
    // A null path is refused before Load runs, so the present attributes survive.
    return path && MP(h)->Load(path);
  } catch (...) {
    return false;
  }
}
GK_ALIAS(LoadMP)

GK_API bool SaveMP(void* h) {
  try {
    return MP(h)->Save();
  } catch (...) {
    return false;
  }
}
GK_ALIAS(SaveMP)

GK_API bool FindMP(void* h, const char* path, bool binary) {
  try {
    // Find itself returns true whenever it finishes, so false here means a null path or an
    // exception.
    return path && MP(h)->Find(path, binary);
  } catch (...) {
    return false;
  }
}
GK_ALIAS(FindMP)
