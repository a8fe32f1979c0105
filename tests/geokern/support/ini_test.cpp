#include "geokern/support/ini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/sys/file.h"

namespace {

// Loads a text from memory, or from a file written with it.
enum class Source { kMemory, kFile };

class IniSources : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_ini_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
  }
  void TearDown() override { unlink(path_.c_str()); }
  bool Load(TIni& ini, const std::string& text) {
    if (GetParam() == Source::kMemory) return ini.LoadMemory(text.data(), text.size());
    EXPECT_TRUE(sys::WriteWholeFile(path_, text));
    return ini.LoadFile(path_);
  }
  // The message of the DataException a load throws, or "" when none.
  std::string LoadError(const std::string& text) {
    TIni ini;
    try {
      Load(ini, text);
    } catch (const DataException& e) {
      return e.Message();
    }
    return std::string();
  }
  std::string path_;
};

TEST_P(IniSources, ValuesKeepTheirTextAndLookupsIgnoreCase) {
  TIni ini;
  ASSERT_TRUE(Load(ini,
                   "; comment\r\n"
                   "ignored=before any section\r\n"
                   "[Common]\r\n"
                   "Alias = Some name \r\n"
                   "   \r\n"
                   "\r\n"
                   "  ; Note=not a key\r\n"
                   "==Eq=a=b;c\n"
                   "NoValue\n"
                   "[ graph.1 ] trailing text\r"
                   "Кириллица=Да\n\r"
                   "Empty=\n"));
  EXPECT_EQ(ini.GetValue("common", "alias", "?"), " Some name ");
  EXPECT_EQ(ini.GetValue("COMMON", "EQ", "?"), "a=b;c");
  EXPECT_EQ(ini.GetValue("Common", "novalue", "?"), "");
  EXPECT_EQ(ini.GetValue("Common", "Note", "?"), "?");
  EXPECT_EQ(ini.GetValue("Common", "ignored", "?"), "?");
  // Only a-z fold: the Cyrillic key is found as written.
  EXPECT_EQ(ini.GetValue("Graph.1", "Кириллица", "?"), "Да");
  EXPECT_EQ(ini.GetValue("graph.1", "empty", "?"), "");
  EXPECT_EQ(ini.GetValue("graph.1", "missing", "default"), "default");

  ASSERT_TRUE(ini.GetCommon());
  ASSERT_EQ(ini.GetCommonCount(), 3);
  EXPECT_EQ(ini.GetCommonKey(0), "ALIAS");
  EXPECT_EQ(ini.GetCommonValue(0), " Some name ");
  EXPECT_EQ(ini.GetCommonKey(1), "EQ");
  EXPECT_EQ(ini.GetCommonKey(2), "NOVALUE");
  EXPECT_EQ(ini.GetCommonKey(3), "");
  EXPECT_EQ(ini.GetCommonValue(-1), "");
}

TEST_P(IniSources, FormatErrors) {
  struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[A]\nk=1\n[A]\n", "Error, section name A already used"},
      {"[A]\n[a]\n", "Error, section name A already used"},
      {"[A]\nKey=1\nkEY=2\n", "Error, key KEY already used in section A"},
      {"[A]\nKey=1\n[B]\nkey=2\n", ""},
      {"[A]\n=\n", "Error, wrong key format in section A"},
      {"[A]\n   = value\n", "Error, wrong key format in section A"},
      {"[A]\n  \f = value\n", "Error, wrong key format in section A"},
      {"[open\nk=1\n", ""},  // no closing bracket: empty section, keys ignored
      {"[open\nk=1\n[again\n", "Error, section name  already used"},
      {"[]\n[ ]\n", "Error, section name  already used"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadError(c.text), c.error) << c.text;

  // The pairs read before the error stay.
  TIni ini;
  EXPECT_THROW(Load(ini, "[S]\na=1\nA=2\nb=3\n"), DataException);
  EXPECT_EQ(ini.GetValue("S", "A", "?"), "1");
  EXPECT_EQ(ini.GetValue("S", "B", "?"), "?");
  // A second load into the same object meets the keys of the first.
  TIni twice;
  EXPECT_TRUE(Load(twice, "[S]\na=1\n"));
  EXPECT_THROW(Load(twice, "[S]\na=2\n"), DataException);
}

TEST_P(IniSources, LongLinesStayWhole) {
  std::string value(10000, 'v');
  value[5000] = '=';
  TIni ini;
  ASSERT_TRUE(Load(ini, "[S]\nLong=" + value + "\r\nNext=1\r\n"));
  EXPECT_EQ(ini.GetValue("S", "Long", ""), value);
  EXPECT_EQ(ini.GetValue("S", "Next", ""), "1");
  ASSERT_EQ(ini.GetSections(), 1);  // no key made of the line's tail
  EXPECT_TRUE(ini.GetCommon() == false);
}

TEST_P(IniSources, TabsEndLinesOnlyInMemory) {
  TIni ini;
  ASSERT_TRUE(Load(ini, "[S]\nk=a\tb\n\tTabbed=1\n"));
  if (GetParam() == Source::kMemory) {
    EXPECT_EQ(ini.GetValue("S", "K", "?"), "a");
    EXPECT_EQ(ini.GetValue("S", "B", "?"), "");
    EXPECT_EQ(ini.GetValue("S", "TABBED", "?"), "1");
  } else {
    EXPECT_EQ(ini.GetValue("S", "K", "?"), "a\tb");
    EXPECT_EQ(ini.GetValue("S", "B", "?"), "?");
    EXPECT_EQ(ini.GetValue("S", "TABBED", "?"), "?");  // a line starting with a tab is ignored
  }
}

INSTANTIATE_TEST_SUITE_P(Both, IniSources, ::testing::Values(Source::kMemory, Source::kFile),
                         [](const auto& info) { return info.param == Source::kMemory ? "Memory" : "File"; });

TEST(Ini, SectionsInByteOrderWithKeysOnly) {
  TIni ini;
  std::string text = "[zeta]\na=1\n[Alpha]\nb=2\nc=3\n[empty]\n[mid]\nd=4\n";
  ASSERT_TRUE(ini.LoadMemory(text.data(), text.size()));
  ASSERT_EQ(ini.GetSections(), 3);
  EXPECT_EQ(ini.GetSectionName(0), "ALPHA");
  EXPECT_EQ(ini.GetSectionName(1), "MID");
  EXPECT_EQ(ini.GetSectionName(2), "ZETA");
  EXPECT_EQ(ini.GetSectionName(3), "");
  EXPECT_EQ(ini.GetSectionName(-1), "");
  EXPECT_FALSE(ini.GetCommon());
  EXPECT_EQ(ini.GetCommonCount(), 0);
}

TEST(Ini, MissingFileAndOddBlocks) {
  TIni ini;
  EXPECT_FALSE(ini.LoadFile("/nonexistent/dir/file.cls"));
  EXPECT_TRUE(ini.LoadMemory(nullptr, 0));
  // Zero bytes end lines in memory; the block is copied, so the caller's
  // buffer may change at once.
  char block[] = "[S]\0k=1\0\0\0j=2";
  TIni m;
  ASSERT_TRUE(m.LoadMemory(block, sizeof block - 1));
  block[5] = 'x';
  EXPECT_EQ(m.GetValue("s", "k", "?"), "1");
  EXPECT_EQ(m.GetValue("s", "j", "?"), "2");

  TMemoryList list("\r\n\t a\tb\0\0c", 10);
  std::string line;
  ASSERT_TRUE(list.NextLine(line));
  EXPECT_EQ(line, " a");
  ASSERT_TRUE(list.NextLine(line));
  EXPECT_EQ(line, "b");
  ASSERT_TRUE(list.NextLine(line));
  EXPECT_EQ(line, "c");
  EXPECT_FALSE(list.NextLine(line));
}

}  // namespace
