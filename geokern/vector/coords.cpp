#include "geokern/vector/coords.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "platform/sys/file.h"

namespace {

// atof under the "C" locale: a dot as decimal point whatever the process
// locale says. The plain decimal forms take the quick reader; whatever it
// does not take whole the way strtod would (hexadecimal forms, numbers out
// of range) goes to strtod itself.
double AtofC(const char* text, const char* end) {
  double v;
  auto r = std::from_chars(text, end, v, std::chars_format::general);
  if (r.ec == std::errc() && (r.ptr == end || (*r.ptr != 'x' && *r.ptr != 'X'))) return v;
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return strtod_l(text, nullptr, c);
}

// |v| in units of 1e-10, rounded as printf rounds the exact value (half to
// even), for |v| below 1e8; false beyond. v = m * 2^e exactly, so v * 1e10 =
// m * 5^10 * 2^(e + 10), and m * 5^10 < 2^77 fits 128 bits.
[[nodiscard]] bool TenDecimals(double v, uint64_t& q) {
  double a = std::fabs(v);
  if (!(a < 1e8)) return false;
  if (a == 0) {
    q = 0;
    return true;
  }
  int e;
  const double f = std::frexp(a, &e);
  const uint64_t m = uint64_t(std::ldexp(f, 53));
  const int shift = 53 - e - 10;  // right shift of m * 5^10
  const unsigned __int128 p = (unsigned __int128)m * 9765625u;
  if (shift <= 0) {
    q = uint64_t(p << -shift);
    return true;
  }
  if (shift >= 100) {  // below half a unit
    q = 0;
    return true;
  }
  q = uint64_t(p >> shift);
  const unsigned __int128 rest = p & ((((unsigned __int128)1) << shift) - 1);
  const unsigned __int128 half = ((unsigned __int128)1) << (shift - 1);
  if (rest > half || (rest == half && (q & 1))) ++q;
  return true;
}

// "%20.10f " without the process locale.
void AppendField(std::string& out, double v) {
  char buf[400];
  size_t n = 0;
  uint64_t q;
  if (TenDecimals(v, q)) {
    char* p = buf;
    if (std::signbit(v)) *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, q / 10000000000u).ptr;
    *p++ = '.';
    uint64_t frac = q % 10000000000u;
    for (int i = 9; i >= 0; --i) {
      p[i] = char('0' + frac % 10);
      frac /= 10;
    }
    n = size_t(p + 10 - buf);
  } else {
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 10);
    n = r.ec == std::errc() ? size_t(r.ptr - buf) : 0;
  }
  if (n < 20) out.append(20 - n, ' ');
  out.append(buf, n);
  out.push_back(' ');
}

}  // namespace

double TCoords::GetValue(int32_t row, int32_t column) {
  if (!ValidRow(row) || column < 0 || column >= columns_) return 0;
  return rows_[size_t(row)][size_t(column)];
}

double* TCoords::GetRow(int32_t row) { return ValidRow(row) ? rows_[size_t(row)].get() : nullptr; }

int32_t TCoords::AddRow(const double* values) {
  if (!values) return -1;
  std::unique_ptr<double[]> row(new double[size_t(columns_)]);
  std::memcpy(row.get(), values, sizeof(double) * size_t(columns_));
  rows_.push_back(std::move(row));
  return int32_t(rows_.size() - 1);
}

bool TCoords::DeleteRow(int32_t row) {
  if (!ValidRow(row)) return false;
  rows_.erase(rows_.begin() + row);
  return true;
}

bool TCoords::Load(const char* path) {
  std::string text;
  if (!path || !sys::ReadWholeFile(path, text)) return false;
  std::vector<double> values(static_cast<size_t>(columns_));
  // Whole lines, however long: a table written by Save with many columns
  // must read back as it was written. The text ends in a zero byte, so a
  // number at its very end is terminated too.
  const char* p = text.c_str();
  const char* const stop = p + text.size();
  while (p < stop) {
    const char* eol = p;
    while (eol < stop && *eol != '\r' && *eol != '\n') ++eol;
    int32_t taken = 0;
    while (taken < columns_) {
      while (p < eol && (*p == ' ' || *p == '\t')) ++p;
      if (p == eol || !((*p >= '0' && *p <= '9') || *p == '-')) break;
      values[size_t(taken++)] = AtofC(p, eol);
      while (p < eol && *p != ' ' && *p != '\t') ++p;
    }
    if (taken == columns_) AddRow(values.data());
    else if (taken > 0) return false;
    p = eol + 1;
  }
  return true;
}

bool TCoords::Save(const char* path) {
  if (!path) return false;
  // A table is small: it is made whole in memory and replaces the old file
  // only when all of it was written.
  std::string text;
  for (const auto& row : rows_) {
    for (int32_t c = 0; c < columns_; ++c) AppendField(text, row[size_t(c)]);
    text.append("\r\n");
  }
  return sys::ReplaceWholeFile(path, text);
}

GK_API ICoords* CreateCoords(const char* path, int32_t n) {
  try {
    if (n < 1) return nullptr;
    TCoords* t = new TCoords(n);
    bool loaded = true;
    try {
      loaded = !path || t->Load(path);
    } catch (...) {
      loaded = false;
    }
    if (!loaded) {
      t->Destroy();
      return nullptr;
    }
    return t;
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(CreateCoords)
