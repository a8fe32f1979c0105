#include "geokern/vector/selection.h"

#include <charconv>
#include <cstring>
#include <new>

#include "geokern/api/selection.h"
#include "geokern/support/mapfile.h"
#include "geokern/support/textout.h"
#include "geokern/support/utils.h"
#include "platform/sys/file.h"

namespace topo {
namespace {

constexpr const char* kSeparators = ".,;\t\r\n";

// The number the first token of a line stands for, or false when the token
// is missing or does not begin with one. A blank line or a line of text is
// no number: reading it as 0 would put a value into the set that the file
// never held.
[[nodiscard]] bool LineValue(const char* line, int32_t& value) {
  const char* p = line + std::strspn(line, kSeparators);
  size_t n = std::strcspn(p, kSeparators);
  size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
  if (i >= n || p[i] < '0' || p[i] > '9') return false;
  // The number ends at the first non-digit, at the latest at the separator
  // that ends the token.
  value = int32_t(uint32_t(uint64_t(support::ParseInt64(p))));
  return true;
}

}  // namespace

bool TSelection::Save(const std::string& path) const {
  support::TTextOut out(path);
  if (!out.IsOpen()) return false;
  std::string& text = out.Buffer();
  char buf[16];
  for (int32_t v : values_) {
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    text.append(buf, r.ptr);
    text.append("\r\n");
    out.Flushed();
  }
  return out.Finish();
}

bool TSelection::Load(const std::string& path) {
  try {
    support::TTextFileReader reader(path);
    char line[support::TTextFileReader::kLineLimit + 1];
    bool continuation = false;
    int64_t before = reader.GetPosition();
    while (reader.ReadLine(line)) {
      int64_t after = reader.GetPosition();
      // A line longer than the reader's limit comes in pieces; only its
      // first piece is the start of a line.
      bool piece_of_longer = after - before == support::TTextFileReader::kLineLimit &&
                             std::strlen(line) == size_t(support::TTextFileReader::kLineLimit);
      before = after;
      if (continuation) {
        continuation = piece_of_longer;
        continue;
      }
      continuation = piece_of_longer;
      try {
        int32_t value;
        // Files are written ascending: the end is the likely place.
        if (LineValue(line, value)) values_.insert(values_.end(), value);
      } catch (const std::bad_alloc&) {
        // The line is lost; the rest of the file is still read.
      }
    }
  } catch (const char*) {
    return false;
  }
  return true;
}

}  // namespace topo

using topo::TSelection;

namespace {
TSelection* SE(void* h) { return static_cast<TSelection*>(h); }
}  // namespace

GK_API void* CreateSE() {
  try {
    return new TSelection();
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(CreateSE)

GK_API void FreeSE(void* h) { delete SE(h); }
GK_ALIAS(FreeSE)

GK_API void ClearSE(void* h) { SE(h)->Clear(); }
GK_ALIAS(ClearSE)

GK_API void AddSE(void* h, int32_t value) { SE(h)->Add(value); }
GK_ALIAS(AddSE)

GK_API void EraseSE(void* h, int32_t value) { SE(h)->Erase(value); }
GK_ALIAS(EraseSE)

GK_API bool FindSE(void* h, int32_t value) { return SE(h)->Find(value); }
GK_ALIAS(FindSE)

GK_API bool SaveSE(void* h, const char* path) { return path && SE(h)->Save(path); }
GK_ALIAS(SaveSE)

GK_API bool LoadSE(void* h, const char* path) { return path && SE(h)->Load(path); }
GK_ALIAS(LoadSE)
