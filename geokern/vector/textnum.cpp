#include "geokern/vector/textnum.h"

#include <cmath>
#include <vector>

namespace topo::textnum {

namespace {

// The library's number grammar for texts the direct path does not take:
// the digits are collected into a plain form that from_chars converts
// correctly rounded.
struct Scanned {
  bool neg = false;
  std::string mant;  // digits with at most one '.'
  bool exp_neg = false;
  std::string exp;   // digits with at most one '.'
};

Scanned Scan(std::string_view s) {
  Scanned r;
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.neg = s[i++] == '-';
  std::string* part = &r.mant;
  bool dot = false;
  for (; i < s.size() && IsNumberChar(s[i]); ++i) {
    char c = s[i];
    if (c == '.') {
      if (!dot) part->push_back('.');
      dot = true;
    } else if (c == 'e' || c == 'E') {
      part = &r.exp;
      dot = false;
      if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) r.exp_neg = s[++i] == '-';
    } else {
      part->push_back(c);
    }
  }
  return r;
}

double PlainValue(const std::string& digits) {
  std::string t = "0" + digits;
  if (t.back() == '.') t.pop_back();
  double v = 0;
  std::from_chars(t.data(), t.data() + t.size(), v);
  return v;
}

}  // namespace

double ParseDoubleSlow(std::string_view s) {
  Scanned r = Scan(s);
  double v;
  bool whole_exp = r.exp.find('.') == std::string::npos;
  if (whole_exp && r.exp.size() < 9) {
    // An integral exponent: one correctly rounded conversion.
    std::string t = "0" + r.mant;
    if (t.back() == '.') t.pop_back();
    if (!r.exp.empty()) t += (r.exp_neg ? "e-" : "e") + r.exp;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
      double m = PlainValue(r.mant);
      v = m == 0 ? 0.0 : (r.exp_neg ? 0.0 : HUGE_VAL);
    }
  } else {
    double m = PlainValue(r.mant);
    double e = PlainValue(r.exp);
    v = e == 0 ? m : m * std::pow(10.0, r.exp_neg ? -e : e);
  }
  return r.neg ? -v : v;
}

int64_t ParseInt64Slow(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  uint64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + uint64_t(s[i] - '0');
  return neg ? int64_t(0 - v) : int64_t(v);
}

}  // namespace topo::textnum
