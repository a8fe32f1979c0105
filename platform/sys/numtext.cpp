/*
 * Turns numbers into text and back without regard to the process locale. The printf-based
 * formatters all go through FormatC, which switches the calling thread to the "C" locale for the
 * call; the shortest form and both parsers use charconv, which ignores locales.
 */
#include "platform/sys/numtext.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <string>

namespace sys {
namespace {

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return loc;
}

// uselocale affects the calling thread alone, so other threads keep their locale; the destructor
// restores the old one on every return path.
struct UseC {
  locale_t old;
  UseC() : old(uselocale(CLocale())) {}
  ~UseC() { uselocale(old); }
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::string FormatC(const char* fmt, ...) {
  UseC c;
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  int n = vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return std::string();
  if (size_t(n) < sizeof buf) return std::string(buf, size_t(n));
  // The extra byte holds vsnprintf's terminator and is dropped below. The first pass used up ap,
  // so it is started again.
  std::string out(size_t(n) + 1, '\0');
  va_start(ap, fmt);
  vsnprintf(out.data(), out.size(), fmt, ap);
  va_end(ap);
  out.resize(size_t(n));
  return out;
}

std::string FormatG16(double v) { return FormatC("%-.16g", v); }

std::string FormatExp23(double v) {
  if (!std::isfinite(v)) {
    std::string s = std::isnan(v) ? " NAN" : (v < 0 ? "-INF" : " INF");
    return std::string(23 - s.size(), ' ') + s;
  }
  // "%.14E" gives d.ddddddddddddddE+xx; widen the exponent to four digits.
  std::string s = FormatC("%.14E", std::fabs(v));
  // For 1.5 the text is "1.50000000000000E+00": a sign place, the 16 characters before 'E' and
  // "E+0000" make 23.
  size_t e = s.find('E');
  int exp = std::atoi(s.c_str() + e + 1);
  std::string out;
  // Negative zero gets a blank, not a '-'.
  out += std::signbit(v) && v != 0 ? '-' : ' ';
  out += s.substr(0, e);
  out += FormatC("E%c%04d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
  return out;
}

std::string FormatShortest(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool ParseDoubleText(std::string_view s, double& out, bool comma_ok) {
  s = Trim(s);
  if (s.empty()) return false;
  // Declared out here because s may view it until the parse ends.
  std::string tmp;
  if (comma_ok && s.find(',') != std::string_view::npos) {
    tmp.assign(s);
    for (auto& c : tmp)
      if (c == ',') c = '.';
    s = tmp;
  }
  // from_chars refuses a leading '+'.
  if (s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return false;
  // Leftover text is a failure: "1,234.5" with comma_ok becomes "1.234.5", stops at the second
  // point and is refused.
  if (r.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

bool ParseIntText(std::string_view s, int64_t& out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  int64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // A value beyond int64_t fails too, and out is left untouched.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

}  // namespace sys
