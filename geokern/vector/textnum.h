// Number fields of the text data files, read from a piece of a line without
// copying. They follow the library's number readers exactly (sign, digits,
// "." and exponent; whatever follows is ignored; nothing readable gives 0)
// and take a direct path for the plain forms the writers produce.
#pragma once
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace topo::textnum {

double ParseDoubleSlow(std::string_view s);
int64_t ParseInt64Slow(std::string_view s);

[[nodiscard]] inline bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E'; }

inline double ParseDouble(std::string_view s) {
  const char* p = s.data();
  const char* e = p + s.size();
  const char* q = p;
  if (q < e && *q == '-') ++q;
  if (q < e && ((*q >= '0' && *q <= '9') || *q == '.')) {
    double v;
    auto r = std::from_chars(p, e, v, std::chars_format::general);
    // Taken when the number ends where the library's reader would stop too.
    if (r.ec == std::errc() && (r.ptr == e || !IsNumberChar(*r.ptr)) && r.ptr[-1] != '.') return v;
  }
  return ParseDoubleSlow(s);
}

inline int64_t ParseInt64(std::string_view s) {
  const char* p = s.data();
  const char* e = p + s.size();
  bool neg = false;
  if (p < e && *p == '-') {
    neg = true;
    ++p;
  }
  uint64_t v = 0;
  const char* d = p;
  while (p < e && *p >= '0' && *p <= '9' && p - d < 18) v = v * 10 + uint64_t(*p++ - '0');
  if (p == d || (p < e && *p >= '0' && *p <= '9')) return ParseInt64Slow(s);
  return neg ? int64_t(0 - v) : int64_t(v);
}

// Writes v exactly as "%-.16g" does and returns the end of the text; out
// has room for 40 bytes (a few past the end may be overwritten). Numbers from 1e-4 to 1e15, the coordinates and
// heights of maps, are converted directly; others go through the
// library's own formatting.
char* FormatG16(double v, char* out);

}  // namespace topo::textnum
