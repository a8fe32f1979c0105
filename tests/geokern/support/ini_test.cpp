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

// Large sections have their keys hashed; a later load meets the keys of
// the earlier one in the same section.
TEST_P(IniSources, LargeSectionsAndRepeatedLoads) {
  std::string text = "[Big]\n";
  for (int i = 0; i < 200; ++i) text += "Key" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
  TIni ini;
  ASSERT_TRUE(Load(ini, text));
  for (int i = 0; i < 200; i += 7)
    EXPECT_EQ(ini.GetValue("big", std::string("KEY").append(std::to_string(i)), "?"), 'v' + std::to_string(i));
  EXPECT_EQ(ini.GetValue("big", "key200", "?"), "?");
  EXPECT_TRUE(Load(ini, "[big]\nkey200=new\n[other]\nkey1=x\n"));
  EXPECT_EQ(ini.GetValue("BIG", "KEY200", "?"), "new");
  EXPECT_EQ(ini.GetValue("other", "key1", "?"), "x");
  EXPECT_EQ(LoadError(text + "key150=again\n"), "Error, key KEY150 already used in section BIG");
  try {
    Load(ini, "[BIG]\nkey199=again\n");
    ADD_FAILURE() << "no error";
  } catch (const DataException& e) {
    EXPECT_EQ(e.Message(), "Error, key KEY199 already used in section BIG");
  }
  EXPECT_EQ(ini.GetValue("big", "key199", "?"), "v199");
  ASSERT_EQ(ini.GetSections(), 2);
}

// A ':' in a section name or a key: the dictionary holds "SECTION:KEY", so
// two lines that spell the same composite key clash, and the section list
// cuts names at their first ':'.
TEST_P(IniSources, ColonsJoinSectionAndKeyInOneName) {
  EXPECT_EQ(LoadError("[a:b]\nc=1\n[a]\nb:c=2\n"), "Error, key B:C already used in section A");
  EXPECT_EQ(LoadError("[a]\nb:c=2\n[A:B]\nC=1\n"), "Error, key C already used in section A:B");
  TIni ini;
  ASSERT_TRUE(Load(ini, "[x:y]\nk=1\n[x]\nm=2\n[Common:Z]\nk=3\n[common]\na=4\nz=5\n"));
  EXPECT_EQ(ini.GetValue("x", "y:k", "?"), "1");
  EXPECT_EQ(ini.GetValue("X:Y", "K", "?"), "1");
  EXPECT_EQ(ini.GetValue("x", "m", "?"), "2");
  EXPECT_EQ(ini.GetValue("x:y", "m", "?"), "?");
  ASSERT_EQ(ini.GetSections(), 2);
  EXPECT_EQ(ini.GetSectionName(0), "COMMON");
  EXPECT_EQ(ini.GetSectionName(1), "X");
  ASSERT_TRUE(ini.GetCommon());
  ASSERT_EQ(ini.GetCommonCount(), 3);
  EXPECT_EQ(ini.GetCommonKey(0), "A");
  EXPECT_EQ(ini.GetCommonKey(1), "Z");
  EXPECT_EQ(ini.GetCommonValue(1), "5");
  EXPECT_EQ(ini.GetCommonKey(2), "Z:K");
  EXPECT_EQ(ini.GetCommonValue(2), "3");
}

// The sections as the text has them, for readers that walk each once.
TEST_P(IniSources, BlocksFollowTheText) {
  TIni ini;
  ASSERT_TRUE(Load(ini, "k=0\n[b]\nx=1\n[a]\n[ c ]\nY = 2 \nz=\n"));
  ASSERT_EQ(ini.BlockCount(), 2);  // [a] got no key
  EXPECT_EQ(ini.BlockName(0), "B");
  ASSERT_EQ(ini.BlockKeys(0).size(), 1u);
  EXPECT_EQ(ini.BlockKeys(0)[0].key, "X");
  EXPECT_EQ(ini.BlockKeys(0)[0].value, "1");
  EXPECT_EQ(ini.BlockName(1), "C");
  ASSERT_EQ(ini.BlockKeys(1).size(), 2u);
  EXPECT_EQ(ini.BlockKeys(1)[0].key, "Y");
  EXPECT_EQ(ini.BlockKeys(1)[0].value, " 2 ");
  EXPECT_EQ(ini.BlockKeys(1)[1].key, "Z");
  EXPECT_EQ(ini.BlockKeys(1)[1].value, "");
  EXPECT_EQ(ini.BlockName(2), "");
  EXPECT_TRUE(ini.BlockKeys(-1).empty());
}

TEST_P(IniSources, LongestLineAsTheSourceSplitsIt) {
  TIni ini;
  ASSERT_TRUE(Load(ini, "[s]\r\nk=" + std::string(3000, 'v') + "\tb\r\n\r\nj=1\r\n"));
  EXPECT_EQ(ini.LongestLine(), GetParam() == Source::kMemory ? 3002u : 3004u);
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

// The list follows the composite keys "NAME:KEY": '.' and '0' sort before
// the ':' after a shorter name.
TEST(Ini, SectionOrderIsThatOfTheCompositeKeys) {
  TIni ini;
  std::string text = "[a]\nk=1\n[a0]\nk=1\n[A.B]\nk=1\n[a;]\nk=1\n";
  ASSERT_TRUE(ini.LoadMemory(text.data(), text.size()));
  ASSERT_EQ(ini.GetSections(), 4);
  EXPECT_EQ(ini.GetSectionName(0), "A.B");
  EXPECT_EQ(ini.GetSectionName(1), "A0");
  EXPECT_EQ(ini.GetSectionName(2), "A");
  EXPECT_EQ(ini.GetSectionName(3), "A;");
}

TEST(Ini, MissingFileAndOddBlocks) {
  TIni ini;
  EXPECT_FALSE(ini.LoadFile("/nonexistent/dir/file.cls"));
  EXPECT_TRUE(ini.LoadMemory(nullptr, 0));
  EXPECT_TRUE(ini.LoadMemory(nullptr, 100));  // no block at all: nothing to read
  EXPECT_EQ(ini.GetSections(), 0);
  TMemoryList none(nullptr, 100);
  std::string nothing;
  EXPECT_FALSE(none.NextLine(nothing));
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
