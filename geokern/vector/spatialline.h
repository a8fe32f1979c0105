// The lines of a ".spatial" file: what kind each is and the numbers it
// holds. Inner part of the text spatial reader.
#pragma once
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "geokern/support/mapfile.h"
#include "geokern/vector/textnum.h"

namespace topo::spatialline {

enum class LineKind { kSkip, kInvalid, kHeader, kCount, kVertex };

struct ParsedLine {
  LineKind kind = LineKind::kSkip;
  int32_t local = 0;  // header
  int32_t id = 0;     // header
  int64_t count = 0;  // count line
  double x = 0, y = 0, z = 0;
  bool has_z = false;  // vertex line with three numbers
};

[[nodiscard]] inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline void ParseHeader(std::string_view s, ParsedLine& out) {
  out.kind = LineKind::kInvalid;
  size_t i = 0;
  while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') ++i;
  static constexpr std::string_view kKeys = "PNTLINRGNMIXTXT";
  if (i > kKeys.size()) return;
  char word[16];
  for (size_t k = 0; k < i; ++k) {
    char c = s[k];
    word[k] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  size_t at = kKeys.find(std::string_view(word, i));
  if (at == std::string_view::npos) return;
  int32_t local;
  switch (kKeys[at]) {
    case 'P': local = 1; break;
    case 'L': local = 2; break;
    case 'R': local = 3; break;
    case 'T': local = 4; break;
    case 'M': local = 5; break;
    default: return;
  }
  auto delim = [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' ' || c == ',' || c == ';'; };
  while (i < s.size() && delim(s[i])) ++i;
  size_t b = i;
  while (i < s.size() && !delim(s[i])) ++i;
  if (i == b) return;
  int32_t id = int32_t(textnum::ParseInt64(s.substr(b, i - b)));
  if (id == 0) return;
  out.kind = LineKind::kHeader;
  out.local = local;
  out.id = id;
}

[[nodiscard]] inline bool IsSep(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

// A plain decimal "[-]digits[.digits]" whose digits fit 2^53 and has at
// most 22 of them after the point: one division of two exact doubles,
// which is correctly rounded. False for anything else.
[[nodiscard]] inline bool PlainDecimal(const char*& p, const char* e, double& v) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* q = p;
  bool neg = q < e && *q == '-';
  if (neg) ++q;
  uint64_t m = 0;
  int digits = 0, frac = 0;
  while (q < e && unsigned(*q - '0') < 10 && digits < 19) m = m * 10 + uint64_t(*q++ - '0'), ++digits;
  if (q < e && *q == '.') {
    ++q;
    while (q < e && unsigned(*q - '0') < 10 && digits < 19) m = m * 10 + uint64_t(*q++ - '0'), ++digits, ++frac;
  }
  if (digits == 0 || m > (uint64_t(1) << 53) || frac > 22) return false;
  if (q < e && !IsSep(*q)) return false;  // more digits, a second point, an exponent ...
  double d = double(m) / kPow10[frac];
  v = neg ? -d : d;
  p = q;
  return true;
}

// Eight digit values, the first (most significant) in the lowest byte, as
// one number.
inline uint64_t EightDigits(uint64_t t) {
  t = t * 10 + (t >> 8);
  return (((t & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
          (((t >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
         32;
}

// Adds the run of digits at q to m, eight bytes at a time, and returns how
// many there were; reads at most 24 bytes and stops there (the caller takes
// no more than 19 digits anyway).
inline int DigitRun(const char*& q, uint64_t& m) {
  static constexpr uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    uint64_t x;
    std::memcpy(&x, q, 8);
    const uint64_t t = x ^ 0x3030303030303030ULL;  // digits become their values
    // High bit of every byte that is not a digit; a carry out of such a byte
    // only touches the bytes after it.
    const uint64_t other = ((t + 0x7676767676767676ULL) | t) & 0x8080808080808080ULL;
    if (other) {
      const int k = __builtin_ctzll(other) >> 3;
      if (k) {
        m = m * kTens[k] + EightDigits(t << (64 - 8 * k));
        q += k;
        n += k;
      }
      return n;
    }
    m = m * 100000000 + EightDigits(t);
    q += 8;
    n += 8;
  }
  return n;
}

// Bytes that must be readable from the start of a number for SwarDecimal.
constexpr std::ptrdiff_t kSwarReach = 64;

// What PlainDecimal takes, eight digits at a time; needs kSwarReach bytes
// readable from p. False for anything else.
[[nodiscard]] inline bool SwarDecimal(const char*& p, double& v) {
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if constexpr (std::endian::native != std::endian::little) return false;
  const char* q = p;
  const bool neg = *q == '-';
  q += neg;
  uint64_t m = 0;
  int digits = DigitRun(q, m), frac = 0;
  if (*q == '.') {
    ++q;
    frac = DigitRun(q, m);
    digits += frac;
  }
  if (digits == 0 || digits > 19 || m > (uint64_t(1) << 53) || !IsSep(*q)) return false;
  const double d = double(m) / kPow10[frac];
  v = neg ? -d : d;
  p = q;
  return true;
}

// A number token that from_chars takes whole, as the library's reader would;
// false sends the line the long way.
[[nodiscard]] inline bool FastNumber(const char*& p, const char* e, double& v) {
  if (PlainDecimal(p, e, v)) return true;
  const char* q = p;
  if (q < e && *q == '-') ++q;
  if (q >= e || !((*q >= '0' && *q <= '9') || *q == '.')) return false;
  auto r = std::from_chars(p, e, v, std::chars_format::general);
  if (r.ec != std::errc() || (r.ptr < e && !IsSep(*r.ptr)) || r.ptr[-1] == '.') return false;
  p = r.ptr;
  return true;
}

// The common lines, a count or a vertex of plain numbers, in one pass.
[[nodiscard]] inline bool ParseFast(std::string_view s, ParsedLine& out) {
  const char* p = s.data();
  const char* e = p + s.size();
  const char* t0 = p;
  if (!FastNumber(p, e, out.x)) return false;
  const char* t0_end = p;
  while (p < e && IsSep(*p)) ++p;
  if (p == e) {
    out.kind = LineKind::kCount;
    out.count = textnum::ParseInt64(std::string_view(t0, size_t(t0_end - t0)));
    return true;
  }
  if (!FastNumber(p, e, out.y)) return false;
  while (p < e && IsSep(*p)) ++p;
  out.kind = LineKind::kVertex;
  out.has_z = p < e;
  if (!out.has_z) {
    out.z = 9999.0;
  } else if (!FastNumber(p, e, out.z)) {
    const char* t2 = p;
    while (p < e && !IsSep(*p)) ++p;
    out.z = textnum::ParseDouble(std::string_view(t2, size_t(p - t2)));
  }
  return true;
}

// A vertex line of plain numbers read in place from [p, e): the bytes up to
// the window's end, the end of the file when last. Returns the end of the
// line with its terminator, or null when the line must go the long way
// (anything else, or a line that the window cuts).
inline const char* ParseVertexInPlace(const char* p, const char* e, bool last, ParsedLine& out) {
  // Where the line ends is found first, so that reading the next line does
  // not wait on the numbers of this one.
  const char* const eol = support::FindLineEnd(p, e);
  if (eol == e && !last) return nullptr;  // more may follow in the next window
  const char* next = eol;
  if (eol < e) {
    const char c = *next++;
    if (next == e) {
      if (!last) return nullptr;  // the pair byte is not in view
    } else if ((*next == '\r' || *next == '\n') && *next != c) {
      ++next;
    }
  }
  // Numbers stop at a terminator, so none runs past eol.
  auto sep = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
  auto number = [&](double& v) { return (e - p >= kSwarReach && SwarDecimal(p, v)) || FastNumber(p, e, v); };
  while (p < eol && (*p == ' ' || *p == '\t')) ++p;
  if (!number(out.x)) return nullptr;
  while (p < eol && sep(*p)) ++p;
  if (p == eol) return nullptr;  // one token: a count
  if (!number(out.y)) return nullptr;
  while (p < eol && sep(*p)) ++p;
  out.has_z = p < eol;
  if (out.has_z) {
    if (!number(out.z)) return nullptr;  // further tokens do not count
  } else {
    out.z = 9999.0;
  }
  out.kind = LineKind::kVertex;
  return next;
}

// A count line of nothing but up to nine digits read in place from [p, e),
// as ParseVertexInPlace reads a vertex line. Returns the end of the line
// with its terminator, or null when the line must go the long way.
inline const char* ParseCountInPlace(const char* p, const char* e, bool last, ParsedLine& out) {
  int64_t v = 0;
  const char* d = p;
  while (p < e && unsigned(*p - '0') < 10 && p - d < 9) v = v * 10 + (*p++ - '0');
  if (p == d || p == e || (*p != '\r' && *p != '\n')) return nullptr;
  char c = *p++;
  if (p == e) {
    if (!last) return nullptr;  // the pair byte is not in view
  } else if ((*p == '\r' || *p == '\n') && *p != c) {
    ++p;
  }
  out.kind = LineKind::kCount;
  out.count = v;
  return p;
}

inline ParsedLine ParseSpatialLine(std::string_view s) {
  ParsedLine out;
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i == s.size() || s[i] == ';') return out;
  s.remove_prefix(i);
  if (IsLetter(s[0])) {
    ParseHeader(s, out);
    return out;
  }
  if (ParseFast(s, out)) return out;
  auto sep = IsSep;
  std::string_view tok[3];
  int n = 0;
  size_t p = 0;
  while (n < 3) {
    while (p < s.size() && sep(s[p])) ++p;
    if (p == s.size()) break;
    size_t b = p;
    while (p < s.size() && !sep(s[p])) ++p;
    tok[n++] = s.substr(b, p - b);
  }
  switch (n) {
    case 0: out.kind = LineKind::kInvalid; break;
    case 1:
      out.kind = LineKind::kCount;
      out.count = textnum::ParseInt64(tok[0]);
      break;
    default:
      out.kind = LineKind::kVertex;
      out.x = textnum::ParseDouble(tok[0]);
      out.y = textnum::ParseDouble(tok[1]);
      out.has_z = n == 3;
      out.z = out.has_z ? textnum::ParseDouble(tok[2]) : 9999.0;
      break;
  }
  return out;
}

}  // namespace topo::spatialline
