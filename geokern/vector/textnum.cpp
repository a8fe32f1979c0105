#include "geokern/vector/textnum.h"

#include <bit>
#include <charconv>
#include <cstring>

#include "geokern/support/utils.h"

namespace topo::textnum {

double ParseDoubleSlow(std::string_view s) { return support::ParseDouble(std::string(s)); }

int64_t ParseInt64Slow(std::string_view s) { return support::ParseInt64(std::string(s)); }

namespace {

constexpr uint64_t kTen64[] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL,
                               10000000000000000000ULL};

// The eight digits of v < 10^8 as text, leading zeros included, the first
// in the lowest byte: split into halves, quarters and single digits in
// lanes of one word (x * 10486 >> 20 is x / 100 below 10^4, x * 103 >> 10
// is x / 10 below 100).
inline uint64_t EightChars(uint32_t v) {
  const uint32_t hi = v / 10000;
  uint64_t x = hi | uint64_t(v - hi * 10000) << 32;
  uint64_t t = ((x * 10486) >> 20) & 0x0000007F0000007FULL;
  x = t | (x - t * 100) << 16;
  t = ((x * 103) >> 10) & 0x000F000F000F000FULL;
  x = t | (x - t * 10) << 8;
  return x + 0x3030303030303030ULL;
}

// m * 2^-s * 10^k rounded to an integer, halves to even, as the exact
// decimal value is rounded by printf.
inline uint64_t ScaledRound(uint64_t m, int s, int k) {
  unsigned __int128 n = (unsigned __int128)m * kTen64[k > 19 ? 19 : k];
  if (k > 19) n *= 10;
  uint64_t d = uint64_t(n >> s);
  unsigned __int128 rem = n & ((((unsigned __int128)1) << s) - 1);
  unsigned __int128 half = ((unsigned __int128)1) << (s - 1);
  if (rem > half || (rem == half && (d & 1))) ++d;
  return d;
}

}  // namespace

static_assert(std::endian::native == std::endian::little, "digits are gathered in little-endian words");

char* FormatG16(double v, char* out) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const double a = v < 0 ? -v : v;
  if (!(a >= 1e-4 && a < 1e15)) {
    // Zero, the far ends of the range, infinities and NaN.
    auto r = std::to_chars(out, out + 32, v, std::chars_format::general, 16);
    return r.ptr;
  }
  // a = m * 2^-s with 0 < s <= 66 in this range.
  const int bexp = int((bits >> 52) & 0x7FF);
  const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  const int s = 1075 - bexp;
  // The decimal exponent: floor(log10(2^(bexp - 1023))) or one more.
  int e = int(((int64_t(bexp) - 1023) * 78913) >> 18);
  uint64_t d = ScaledRound(m, s, 15 - e);
  if (d >= kTen64[16]) d = ScaledRound(m, s, 15 - ++e);
  if (d >= kTen64[16]) {  // rounded up to the next power of ten
    d = kTen64[15];
    ++e;
  }
  // The sixteen digits as text, the first in the lowest byte, kept in
  // registers and only stored.
  const uint64_t c0 = EightChars(uint32_t(d / 100000000)), c1 = EightChars(uint32_t(d % 100000000));
  const unsigned __int128 text = c0 | (unsigned __int128)c1 << 64;
  constexpr uint64_t kZeros = 0x3030303030303030ULL;
  // Significant digits without trailing zeros (the first digit is not 0).
  const int n = c1 != kZeros ? 16 - (__builtin_clzll(c1 ^ kZeros) >> 3) : 8 - (__builtin_clzll(c0 ^ kZeros) >> 3);
  char* p = out;
  if (bits >> 63) *p++ = '-';
  if (e >= 0) {
    std::memcpy(p, &text, 16);
    p += e + 1;
    if (n > e + 1) {
      *p = '.';
      const unsigned __int128 rest = text >> (8 * (e + 1));
      std::memcpy(p + 1, &rest, 16);
      p += n - e;
    }
  } else {
    std::memcpy(p, "0.000000", 8);
    p += 1 - e;  // "0." and the zeros after it
    std::memcpy(p, &text, 16);
    p += n;
  }
  return p;
}

}  // namespace topo::textnum
