/*
 * Pins down the text helpers: name hashing, path splitting, directory creation, trimming and
 * searching, and conversion between numbers and text. Most tests run tables of inputs with exact
 * expected results, including odd input that must keep giving the same answer. Tests that touch
 * the file system use a fixture that moves the process into a temporary directory and back. The
 * number parser is also checked on pseudo-random values, against the original double or against
 * strtod.
 */
#include "geokern/support/utils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/sys/file.h"
#include "platform/sys/path.h"

using namespace support;

namespace {

TEST(CrcName, KnownHashesAndCaseFolding) {
  EXPECT_EQ(MakeCrcName("abc"), "crcName[6953736b]");
  EXPECT_EQ(MakeCrcName(""), "crcName[53f2f62d]");
  EXPECT_EQ(MakeCrcName("C:\\Data\\A.rst"), MakeCrcName("c:\\data\\a.rst"));
  // Only A-Z fold: Cyrillic letters of different case give different names,
  // and a byte from 0x80 up does not wipe out what came before it.
  EXPECT_NE(MakeCrcName("C:\\Карта.rst"), MakeCrcName("C:\\карта.rst"));
  // Both paths end alike and differ only at the start, so equal names would mean the early bytes
  // had been lost from the hash.
  EXPECT_NE(MakeCrcName("C:\\Карты\\Лист"), MakeCrcName("D:\\Планы\\Лист"));
  // The length is passed explicitly, so a zero byte counts as input here.
  EXPECT_NE(CrcNameHash("\x80", 1), CrcNameHash("\x00", 1));
}

// file_dir keeps its trailing separator while parent drops it, except at the root, where both are
// a single slash. A bare name has an empty parent but a lone backslash as file_dir.
struct PathCase {
  const char* path;
  const char* drive;
  const char* file_dir;
  const char* parent;
  const char* name;
  const char* ext;
  const char* with_passport;
};

TEST(PathSplitting, WindowsAndLinuxPaths) {
  const PathCase cases[] = {
      {"C:\\maps\\a.sf", "C:", "C:\\maps\\", "C:\\maps", "a.sf", ".sf", "C:\\maps\\a.passport"},
      {"C:\\a.b\\name", "C:", "C:\\a.b\\", "C:\\a.b", "name", "", "C:\\a.b\\name.passport"},
      {"a.sf", "", "\\", "", "a.sf", ".sf", "a.passport"},
      {"/home/u/maps/a.x.sf", "", "/home/u/maps/", "/home/u/maps", "a.x.sf", ".sf", "/home/u/maps/a.x.passport"},
      {"/a.sf", "", "/", "/", "a.sf", ".sf", "/a.passport"},
      {"maps/sub/b", "", "maps/sub/", "maps/sub", "b", "", "maps/sub/b.passport"},
      {"d\\e/f.txt", "", "d\\e/", "d\\e", "f.txt", ".txt", "d\\e/f.passport"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileDrive(c.path), c.drive);
    EXPECT_EQ(GetFileDir(c.path), c.file_dir);
    EXPECT_EQ(GetParentDir(c.path), c.parent);
    EXPECT_EQ(GetFileName(c.path), c.name);
    // The extension starts at the last dot of the last component: a.x.sf gives .sf, and the dot in
    // the folder a.b is ignored.
    EXPECT_EQ(GetFileExt(c.path), c.ext);
    EXPECT_EQ(ReplaceFileExt(c.path, "passport"), c.with_passport);
  }
  // The new extension may come with or without its dot; an empty one removes the dot as well.
  EXPECT_EQ(ReplaceFileExt("C:\\m\\a.sf", ".hf"), "C:\\m\\a.hf");
  EXPECT_EQ(ReplaceFileExt("C:\\m\\a.sf", ""), "C:\\m\\a");
  EXPECT_EQ(StripTrailingBackslash("C:\\m\\"), "C:\\m");
  EXPECT_EQ(StripTrailingBackslash("C:\\m"), "C:\\m");
  EXPECT_EQ(StripTrailingBackslash("/home/u/"), "/home/u");
  EXPECT_EQ(StripTrailingBackslash("/"), "/");
}

// Changes the working directory of the whole process, so tests using it must not run beside others
// in threads of the same process.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_utils_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = sys::CurrentDir();
    ASSERT_TRUE(sys::SetCurrentDir(dir_));
  }
  void TearDown() override {
    // Goes back before deleting, or later tests would start in a directory that no longer exists.
    EXPECT_TRUE(sys::SetCurrentDir(old_));
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_, old_;
};

TEST_F(InTempDir, AbsolutePath) {
  EXPECT_EQ(GetCurrentDir(), dir_);
  EXPECT_EQ(GetAbsolutePath("  a.sf \t"), dir_ + "/a.sf");
  EXPECT_EQ(GetAbsolutePath("   "), "");
  EXPECT_EQ(GetAbsolutePath("rel\\b.sf"), "rel\\b.sf");  // a relative directory stays
  // A drive with no separator gets a backslash inserted; the current directory is not put in
  // front.
  EXPECT_EQ(GetAbsolutePath("C:name"), "C:\\name");
  EXPECT_EQ(GetAbsolutePath("/x/y.sf"), "/x/y.sf");
  EXPECT_EQ(GetAbsolutePath("/y.sf"), "/y.sf");
}

TEST_F(InTempDir, MakeDirectories) {
  // Windows form with a drive (which has no meaning here), absolute Linux
  // form, and relative forms with short components.
  std::string abs = dir_ + "/p/q/r/";
  // The path field is what is asked for, made is what must appear on disk: the drive is dropped
  // and backslashes separate components just as slashes do.
  struct Case {
    std::string path;
    std::string made;
  } cases[] = {
      {"C:" + dir_ + "\\a\\b\\c\\", dir_ + "/a/b/c"},
      {abs, dir_ + "/p/q/r"},
      {"rel/x/y", dir_ + "/rel/x/y"},
      {"k\\l", dir_ + "/k/l"},
      {"longer", dir_ + "/longer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(MakeDirectories(c.path));
    EXPECT_TRUE(sys::DirectoryExists(c.made));
    EXPECT_TRUE(MakeDirectories(c.path));  // again: already there
  }
  // A short name asked for directly is taken as present.
  EXPECT_TRUE(MakeDirectories("xy"));
  // Success therefore does not prove that the directory exists. Short components inside a longer
  // path, as in k\l above, are created.
  EXPECT_FALSE(sys::PathExists(dir_ + "/xy"));
  EXPECT_FALSE(MakeDirectories(""));
  EXPECT_TRUE(MakeDirectories("/"));
  // A file in the way is a failure.
  ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/file", "x"));
  EXPECT_FALSE(MakeDirectories(dir_ + "/file/sub"));
}

TEST(TextHelpers, CaseTrimTokensAndSearch) {
  EXPECT_EQ(UpperString("abzAZ09 яЯ"), "ABZAZ09 яЯ");
  EXPECT_EQ(LowerString("ABZaz09 ЯЯ"), "abzaz09 ЯЯ");
  EXPECT_EQ(TrimString(" \t\r\n\v\fx y\f\v\n\r\t "), "x y");
  EXPECT_EQ(TrimString("   "), "");
  EXPECT_EQ(TrimString("\xA0x\xA0"), "\xA0x\xA0");  // bytes from 128 up are not blank

  char line[] = "==key=value";
  EXPECT_EQ(FirstToken(line, "="), "key");
  // Two leading delimiters are skipped and the one at index 5 becomes the terminator, so the
  // caller's line is changed and must be writable.
  EXPECT_STREQ(line + 2, "key");  // the delimiter after it is overwritten
  char none[] = "===";
  EXPECT_EQ(FirstToken(none, "="), "");

  // Positions count from 1, which leaves 0 to mean not found, also for null or empty arguments.
  EXPECT_EQ(FindSubstring("GRAPH.A", "GRAPH."), 1);
  EXPECT_EQ(FindSubstring("A.GRAPH.", "GRAPH."), 3);
  EXPECT_EQ(FindSubstring("", "GRAPH."), 0);
  EXPECT_EQ(FindSubstring("abc", ""), 0);
  EXPECT_EQ(FindSubstring(nullptr, "a"), 0);
  EXPECT_EQ(FindSubstring("abc", "x"), 0);
}

TEST(Numbers, FormatAndIntegers) {
  EXPECT_EQ(FormatDouble(0.1), "0.1");
  EXPECT_EQ(FormatDouble(100), "100");
  EXPECT_EQ(FormatDouble(1.0 / 3), "0.3333333333333333");
  EXPECT_EQ(FormatDouble(1e20), "1e+20");
  EXPECT_EQ(FormatDouble(-2.5e-7), "-2.5e-07");
  EXPECT_EQ(IntToString(-42), "-42");
  EXPECT_EQ(IntToString(0), "0");

  struct {
    const char* text;
    int64_t value;
  } ints[] = {
      {" -42abc", -42}, {"+", 0}, {"", 0}, {"\t+17", 17}, {"abc", 0},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"18446744073709551617", 1},  // wraps
  };
  // Overflow wraps modulo 2^64: 18446744073709551617 is 2^64 + 1 and gives 1. Parsing stops at the
  // first character that is no digit.
  for (const auto& c : ints) EXPECT_EQ(ParseInt64(c.text), c.value) << c.text;
  EXPECT_EQ(ParseInt64(nullptr), 0);
}

TEST(Numbers, ParseDoubleGrammar) {
  struct {
    const char* text;
    double value;
  } cases[] = {
      {"-12.5", -12.5}, {"1.2.3", 1.23}, {"2e3", 2000}, {"1e-2", 0.01}, {"abc", 0}, {"", 0},
      {"  \t+7.25xyz", 7.25}, {".5", 0.5}, {"5.", 5}, {"2E+2", 200}, {"3e", 3}, {"e5", 0},
      {"1e2e1", 1e21},  // a second "e" goes on with the exponent's digits
      {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0}, {"1e99999999999999", HUGE_VAL},
      {"4e0.5", 4 * std::pow(10.0, 0.5)}, {"0.1", 0.1}, {"1 2", 1},
  };
  // Some results differ from strtod: in 1.2.3 the second dot is skipped, giving 1.23, and 4e0.5
  // takes a fractional exponent.
  for (const auto& c : cases) EXPECT_EQ(ParseDouble(c.text), c.value) << c.text;
  EXPECT_EQ(ParseDouble(static_cast<const char*>(nullptr)), 0);
  // Needs signbit because -0.0 == 0.0 is true.
  EXPECT_TRUE(std::signbit(ParseDouble("-0")));
}

TEST(Numbers, ParseDoubleReadsBackWhatWasWritten) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> mant(-1, 1);
  std::uniform_int_distribution<int> ex(-300, 300);
  std::uniform_int_distribution<uint64_t> bits;
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    double v = i % 2 ? std::ldexp(mant(rng), ex(rng) * 3) : mant(rng) * std::pow(10.0, ex(rng) % 20);
    // Every seventh value is a raw bit pattern instead, which can reach any exponent. Infinities
    // and NaN are skipped, since they have no decimal digits to read back.
    if (i % 7 == 0) {
      uint64_t b = bits(rng);
      std::memcpy(&v, &b, sizeof v);
      if (!std::isfinite(v)) continue;
    }
    // Seventeen significant digits identify any double, so the same value must come back exactly.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    ASSERT_EQ(ParseDouble(buf), v) << buf;
    // "%-.16g" keeps 16 digits: the text read back is the nearest double to
    // that text, exactly what strtod gives.
    std::string s16 = FormatDouble(v);
    ASSERT_EQ(ParseDouble(s16), std::strtod(s16.c_str(), nullptr)) << s16;
  }
  // Covers the ends of the range: the smallest normal, the largest finite and the smallest
  // subnormal double.
  for (double v : {DBL_MIN, DBL_MAX, 4.9406564584124654e-324, 0.3, 2.0 / 3, 123456.789, 6378137.0, 1e23}) {
    std::snprintf(buf, sizeof buf, "%.17g", v);
    EXPECT_EQ(ParseDouble(buf), v) << buf;
    EXPECT_EQ(ParseDouble(FormatDouble(v)), std::strtod(FormatDouble(v).c_str(), nullptr));
  }
}

}  // namespace
