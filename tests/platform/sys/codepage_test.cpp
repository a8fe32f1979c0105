/*
 * Holds the project's Windows-1251, CP866, UTF-8 and UTF-16 conversions, and its case folding, to
 * known results. For the two 8-bit tables the expected values come from iconv, one byte at a time;
 * the rest are literals. Those literals rely on the compiler emitting Windows-1251, which one test
 * checks by itself.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include "platform/sys/codepage.h"

namespace {

// The tables are checked against the C library's own converters, byte by byte.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  // The marker texts match no converted byte, so a missing converter fails the comparisons instead
  // of skipping them.
  if (cd == (iconv_t)-1) return "<no iconv>";
  std::string out(in.size() * 4 + 4, '\0');
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == (size_t)-1) return "<fail>";
  // iconv lowers ol by what it writes: a Cyrillic byte sent to UTF-8 has 8 bytes of room, leaves
  // 6, and the result is cut to 2.
  out.resize(out.size() - ol);
  return out;
}

TEST(CodePage, Cp1251MatchesIconvForEveryAssignedByte) {
  for (int b = 1; b < 256; ++b) {
    // Windows-1251 assigns no character to 0x98, so there is nothing to compare.
    if (b == 0x98) continue;
    std::string one(1, char(b));
    EXPECT_EQ(sys::Cp1251ToUtf8(one), Iconv("UTF-8", "CP1251", one)) << "byte " << b;
    EXPECT_EQ(sys::Utf8ToCp1251(sys::Cp1251ToUtf8(one)), one) << "byte " << b;
  }
}

TEST(CodePage, Cp866MatchesIconv) {
  for (int b = 0x80; b < 256; ++b) {
    std::string one(1, char(b));
    std::string via = Iconv("CP1251", "CP866", one);
    // CP866 has characters, such as its box-drawing ones, that Windows-1251 lacks. They become "?"
    // and cannot be turned back, so the round trip is checked only in the other branch.
    if (via == "<fail>") {
      EXPECT_EQ(sys::Cp866ToCp1251(one), "?") << "byte " << b;
    } else {
      EXPECT_EQ(sys::Cp866ToCp1251(one), via) << "byte " << b;
      EXPECT_EQ(sys::Cp1251ToCp866(via), one) << "byte " << b;
    }
  }
}

TEST(CodePage, LiteralsAreWindows1251) {
  // The compiler turns narrow literals into Windows-1251 bytes.
  std::string s = "Слишком";
  // One byte for each letter; as UTF-8 the word would take 14.
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ((unsigned char)s[0], 0xD1);
  EXPECT_EQ(sys::Cp1251ToUtf8(s), "\xD0\xA1\xD0\xBB\xD0\xB8\xD1\x88\xD0\xBA\xD0\xBE\xD0\xBC");
}

TEST(CodePage, CaseFolding) {
  struct Case {
    const char* in;
    const char* upper;
    const char* ascii_upper;
  } cases[] = {
      {"abc", "ABC", "ABC"},
      {"ёжик", "ЁЖИК", "ёжик"},
      {"Graph.a", "GRAPH.A", "GRAPH.A"},
      {"їґєі", "ЇҐЄІ", "їґєі"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sys::UpperCp1251(c.in), c.upper) << c.in;
    EXPECT_EQ(sys::UpperAscii(c.in), c.ascii_upper) << c.in;
    // Both sides are lowered because an input may itself hold capitals, as "Graph.a" does.
    EXPECT_EQ(sys::LowerCp1251(c.upper), sys::LowerCp1251(c.in)) << c.in;
  }
  EXPECT_EQ(sys::CompareNoCase1251("Карта", "КАРТА"), 0);
  EXPECT_LT(sys::CompareNoCase1251("A", "b"), 0);
}

TEST(CodePage, Utf16AndMalformedUtf8) {
  std::string s = "Карта №1";
  EXPECT_EQ(sys::Utf16ToCp1251(sys::Cp1251ToUtf16(s)), s);
  EXPECT_EQ(sys::Utf16ToCp1251(u"\u4e2d"), "?");
  // A cut sequence is not dropped.
  EXPECT_EQ(sys::Utf8ToCp1251("a\xD0"), "a\xD0");
}

}  // namespace
