/*
 * Converts text between Windows-1251, CP866, UTF-8 and UTF-16, and folds case byte by byte. Two
 * tables give the Unicode value of each byte from 0x80 up, and a search through them gives the way
 * back, so Unicode is the meeting point of the conversions. Text going between the two code pages
 * uses byte tables worked out through Unicode on the first call. A character the target page lacks
 * becomes '?', while a malformed UTF-8 byte passes through Utf8ToCp1251 unchanged.
 */
#include "platform/sys/codepage.h"

#include <array>

namespace sys {
namespace {

// Indexed by byte minus 0x80, so the order of the entries is the mapping: byte 0xC0 is entry 64,
// U+0410.
const char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

const char16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

// Finds a byte by linear search of the upper half; ASCII is the same in both pages and skips it.
// U+0410 is entry 64 for Windows-1251, giving 0xC0, but entry 0 for CP866, giving 0x80. U+FFFD is
// kept from matching, since its entry marks an unassigned byte and not a character.
int Reverse(const char16_t* high, char32_t u) {
  if (u < 0x80) return int(u);
  for (int i = 0; i < 128; ++i)
    if (high[i] == u && u != 0xFFFD) return 0x80 + i;
  return -1;
}

// Both tables start as the identity, so a byte without a case partner folds to itself. Latin
// letters and the main Cyrillic block lie 32 apart (0xC0 and 0xE0); the remaining Cyrillic pairs
// have no common distance and are listed one by one, upper case first.
struct CaseTables {
  std::array<unsigned char, 256> upper{}, lower{};
  CaseTables() {
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = (unsigned char)i;
    auto pair = [&](int up, int low) { upper[low] = (unsigned char)up; lower[up] = (unsigned char)low; };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDF; ++c) pair(c, c + 32);
    const int pairs[][2] = {{0xA8, 0xB8}, {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C},
                            {0x8D, 0x9D}, {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC},
                            {0xA5, 0xB4}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
    for (auto& p : pairs) pair(p[0], p[1]);
  }
};
const CaseTables& Cases() {
  static const CaseTables t;
  return t;
}

// Appends one code point in one to four bytes, low six bits last: U+0410 gives 0xD0 0x90.
void PutUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

// Decodes one UTF-8 sequence at s[i]. A malformed byte comes back as
// 0x80000000 | byte, so that callers can keep it as it was (names on disk that
// are already Windows-1251).
char32_t NextUtf8(std::string_view s, size_t& i) {
  unsigned char c = (unsigned char)s[i];
  // Counts the continuation bytes the lead byte calls for. 0xC0 and 0xC1 could only spell ASCII
  // the long way, and 0xF5 upwards would pass U+10FFFF, so they get 0 like a stray continuation
  // byte.
  int extra = (c >= 0xC2 && c < 0xE0) ? 1 : (c >= 0xE0 && c < 0xF0) ? 2 : (c >= 0xF0 && c < 0xF5) ? 3 : 0;
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The last byte needed is s[i + extra], so a sequence cut off by the end of the text counts as
  // malformed.
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return 0x80000000u | c;
  }
  // The mask keeps the lead's payload: 0xD0 & 0x1F is 0x10, and a following 0x90 makes it 0x410.
  char32_t u = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char d = (unsigned char)s[i + k];
    if ((d & 0xC0) != 0x80) {
      // Steps over the lead alone, so the byte that broke the sequence is read again as a possible
      // start.
      ++i;
      return 0x80000000u | c;
    }
    u = (u << 6) | (d & 0x3F);
  }
  i += extra + 1;
  return u;
}

}  // namespace

char32_t Cp1251ToUnicode(unsigned char c) { return c < 0x80 ? char32_t(c) : char32_t(kCp1251High[c - 0x80]); }
int UnicodeToCp1251(char32_t u) { return Reverse(kCp1251High, u); }
char32_t Cp866ToUnicode(unsigned char c) { return c < 0x80 ? char32_t(c) : char32_t(kCp866High[c - 0x80]); }
int UnicodeToCp866(char32_t u) { return Reverse(kCp866High, u); }

std::string Cp1251ToUtf8(std::string_view s) {
  std::string out;
  // Only a first guess: characters such as U+20AC take three bytes, and the string then grows.
  out.reserve(s.size() * 2);
  for (unsigned char c : s) PutUtf8(out, Cp1251ToUnicode(c));
  return out;
}

std::string Utf8ToCp1251(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t u = NextUtf8(s, i);
    // Decoded values fit in 21 bits, so the top bit can only mean a malformed byte, held in the
    // low eight.
    int b = (u & 0x80000000u) ? int(u & 0xFF) : UnicodeToCp1251(u);
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

bool LooksLikeUtf8(std::string_view s) {
  bool beyond = false;
  size_t i = 0;
  while (i < s.size()) {
    char32_t u = NextUtf8(s, i);
    if (u & 0x80000000u) return false;
    beyond = beyond || u >= 0x80;
  }
  // Empty or pure ASCII text gives false, being the same bytes in either encoding.
  return beyond;
}

std::u16string Cp1251ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (unsigned char c : s) out += char16_t(Cp1251ToUnicode(c));
  return out;
}

std::string Utf16ToCp1251(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t u = s[i];
    // The whole pair yields one '?'. A lone surrogate goes on to the search below, is not found
    // and becomes '?' too.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      ++i;  // a surrogate pair is never a Windows-1251 character
      out += '?';
      continue;
    }
    int b = UnicodeToCp1251(u);
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

namespace {

// A byte-to-byte table from one code page to the other through Unicode;
// characters the target page lacks become '?'.
using ByteTable = std::array<char, 256>;

// Runs the slow search once per byte value, leaving one lookup per character later. From CP866,
// byte 0x80 goes through U+0410 to 0xC0.
ByteTable RecodeTable(char32_t (*to_unicode)(unsigned char), int (*from_unicode)(char32_t)) {
  ByteTable t{};
  for (int i = 0; i < 256; ++i) {
    int b = from_unicode(to_unicode((unsigned char)i));
    t[i] = b < 0 ? '?' : char(b);
  }
  return t;
}

// A copy of s with every byte mapped by f.
template <class F>
std::string MapBytes(std::string_view s, F f) {
  std::string out(s);
  for (auto& c : out) c = f(c);
  return out;
}

std::string Recode(std::string_view s, const ByteTable& table) {
  // Where char is signed, bytes from 0x80 up would be negative indexes without the cast.
  return MapBytes(s, [&table](char c) { return table[(unsigned char)c]; });
}

}  // namespace

std::string Cp866ToCp1251(std::string_view s) {
  static const ByteTable table = RecodeTable(Cp866ToUnicode, UnicodeToCp1251);
  return Recode(s, table);
}

std::string Cp1251ToCp866(std::string_view s) {
  static const ByteTable table = RecodeTable(Cp1251ToUnicode, UnicodeToCp866);
  return Recode(s, table);
}

char UpperCp1251(char c) { return char(Cases().upper[(unsigned char)c]); }
char LowerCp1251(char c) { return char(Cases().lower[(unsigned char)c]); }

std::string UpperCp1251(std::string_view s) { return MapBytes(s, [](char c) { return UpperCp1251(c); }); }
std::string LowerCp1251(std::string_view s) { return MapBytes(s, [](char c) { return LowerCp1251(c); }); }
std::string UpperAscii(std::string_view s) { return MapBytes(s, [](char c) { return UpperAscii(c); }); }
std::string LowerAscii(std::string_view s) { return MapBytes(s, [](char c) { return LowerAscii(c); }); }

// Orders by upper-cased byte value, taken unsigned so that Cyrillic follows ASCII; this is not
// alphabetical throughout, as 0xA8 (U+0401) comes before 0xC0 (U+0410). When one text begins the
// other, the shorter comes first: "ab" against "ABC" gives -1.
int CompareNoCase1251(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = (unsigned char)UpperCp1251(a[i]), y = (unsigned char)UpperCp1251(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace sys
