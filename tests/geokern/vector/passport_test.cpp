/*
 * Exercises passports, the small text files that carry the alias, bound and attributes of a data
 * set, through opaque handles made by CreateMP and released by FreeMP. Values set in memory are
 * written by SaveMP to a .passport file beside the given name and read by LoadMP, often into a
 * second handle, so that the bytes and the reading are checked apart. FindMP takes another way: it
 * works out the bound from the records of a geometry file, which WriteSet has to produce and close
 * first. Files live in a Scratch directory that is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geokern/geokern.h"
#include "geokern/vector/passport.h"
#include "library_exports.h"
#include "scratch.h"

namespace {

using smalltest::Scratch;

// The buffer starts as "?", so a getter that reports success without writing is told apart from
// one that gives an empty value.
std::string Attr(void* h, const char* name) {
  char buf[256] = "?";
  EXPECT_TRUE(GetAttributeMP(h, name, buf, sizeof buf)) << name;
  return buf;
}

// Collects the pairs by position, so comparing the result checks the count, the order and the
// normalised names at once.
std::vector<std::pair<std::string, std::string>> Attrs(void* h) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int32_t i = 0; i < GetAttributeCountMP(h); ++i) {
    char n[256], v[256];
    EXPECT_TRUE(GetAttributeIdPosMP(h, i, n, sizeof n));
    EXPECT_TRUE(GetAttributePosMP(h, i, v, sizeof v));
    out.emplace_back(n, v);
  }
  return out;
}

// Flattens the bound to minx, miny, maxx, maxy so that gtest can compare and print it as one
// vector.
std::vector<double> PassportBound(void* h) {
  BOUND b;
  GetBoundMP(h, &b);
  return {b.minx, b.miny, b.maxx, b.maxy};
}

TEST(Passport, AttributesByNormalisedName) {
  void* h = CreateMP();
  ASSERT_NE(h, nullptr);
  // Blanks around name and value are cut and the name is put in capitals: " scale " is kept as
  // SCALE.
  EXPECT_TRUE(AddAttributeMP(h, " scale ", " 1:25000 "));
  // decltype only names the vector type here and makes no call; the outer parentheses keep the
  // commas of the braces from splitting the macro's arguments.
  EXPECT_EQ(Attrs(h), (decltype(Attrs(h)){{"SCALE", "1:25000"}}));
  // "Scale" normalises to the same SCALE, so the value is replaced and the count stays 1.
  EXPECT_TRUE(AddAttributeMP(h, "Scale", "1:50000"));
  EXPECT_EQ(GetAttributeCountMP(h), 1);
  EXPECT_EQ(Attr(h, "SCALE"), "1:50000");
  // ALIAS and BOUND have lines of their own in the same section of the file. As attributes they
  // would give a repeated key, which LoadMP refuses.
  EXPECT_FALSE(AddAttributeMP(h, "bound", "1"));
  EXPECT_FALSE(AddAttributeMP(h, " Alias", "x"));

  EXPECT_TRUE(AddAttributeMP(h, "NOMEN", "N-37-1"));
  EXPECT_EQ(Attr(h, "nomen"), "N-37-1");
  // An absent name is a success with an empty text, so the result alone does not tell whether the
  // attribute exists.
  EXPECT_EQ(Attr(h, "absent"), "");
  char idx[8] = "?";
  EXPECT_TRUE(GetAttributeIdPosMP(h, 2, idx, sizeof idx));  // out of range: empty
  EXPECT_STREQ(idx, "");
  EXPECT_TRUE(GetAttributePosMP(h, -1, idx, sizeof idx));
  EXPECT_STREQ(idx, "");

  EXPECT_TRUE(RemoveAttributeMP(h, "scale"));
  EXPECT_FALSE(RemoveAttributeMP(h, "scale"));
  EXPECT_FALSE(RemoveAttributeMP(h, "BOUND"));
  EXPECT_EQ(Attrs(h), (decltype(Attrs(h)){{"NOMEN", "N-37-1"}}));
  FreeMP(h);
  FreeMP(nullptr);
}

TEST(Passport, NamesAndValuesTheFileCannotHoldAreRefused) {
  void* h = CreateMP();
  // Written to the file, these would be read as something else: "A=B" splits at the first '=', a
  // leading '[' opens a section, a leading ';' starts a comment. The last two names are empty once
  // trimmed.
  for (const char* name : {"A=B", "=A", "A\nB", "A\rB", "[SECTION]", ";COMMENT", "", "   "})
    EXPECT_FALSE(AddAttributeMP(h, name, "1")) << name;
  // A line break inside a value would end its line early and leave the rest as a line of its own.
  EXPECT_FALSE(AddAttributeMP(h, "A", "one\ntwo"));
  EXPECT_FALSE(AddAttributeMP(h, "A", "one\rtwo"));
  EXPECT_EQ(GetAttributeCountMP(h), 0);
  // Trimmed away, or harmless inside a value.
  EXPECT_TRUE(AddAttributeMP(h, "A", " x=y;z \r\n"));
  // The bracket is refused only at the start of a name, and letters outside ASCII are taken.
  EXPECT_TRUE(AddAttributeMP(h, "ИМЯ [1]", "значение"));
  EXPECT_EQ(Attr(h, "A"), "x=y;z");
  FreeMP(h);
}

TEST(Passport, TextsFitOrFail) {
  void* h = CreateMP();
  SetAliasMP(h, "ABCDE");
  // The filler shows that a refused call leaves the buffer as it was, with no part of the text
  // copied.
  char buf[8] = "wxyzuvw";
  EXPECT_FALSE(GetAliasMP(h, buf, 5));  // five characters do not fit in 5
  EXPECT_STREQ(buf, "wxyzuvw");
  EXPECT_FALSE(GetAliasMP(h, buf, 0));
  EXPECT_FALSE(GetAliasMP(h, nullptr, 8));
  // The size counts the terminator, so five characters need exactly 6.
  EXPECT_TRUE(GetAliasMP(h, buf, 6));
  EXPECT_STREQ(buf, "ABCDE");
  EXPECT_TRUE(AddAttributeMP(h, "KEY", "12345"));
  std::strcpy(buf, "wxyzuvw");
  EXPECT_FALSE(GetAttributeMP(h, "KEY", buf, 5));
  EXPECT_FALSE(GetAttributePosMP(h, 0, buf, 5));
  // KEY needs 4 with its terminator, one more than the 3 given.
  EXPECT_FALSE(GetAttributeIdPosMP(h, 0, buf, 3));
  EXPECT_STREQ(buf, "wxyzuvw");

  // Only the last extension is cut, so the ".v1" remains part of the name.
  SetFileNameMP(h, "/data/maps/sheet.v1.spatial");
  char name[64];
  EXPECT_TRUE(GetFileNameMP(h, name, sizeof name));
  EXPECT_STREQ(name, "/data/maps/sheet.v1");
  // The stored name has 19 characters and would need 20.
  EXPECT_FALSE(GetFileNameMP(h, name, 19));
  FreeMP(h);
}

TEST(Passport, BoundAxesAreOrdered) {
  void* h = CreateMP();
  EXPECT_EQ(PassportBound(h), (std::vector<double>{0, 0, 0, 0}));
  // The axes are ordered one by one: 10 and 5 change places in x, while 1 and 2 in y stay.
  BOUND b{10, 1, 5, 2};
  SetBoundMP(h, &b);
  EXPECT_EQ(PassportBound(h), (std::vector<double>{5, 1, 10, 2}));
  // Null pointers are ignored in both directions and the stored bound stays.
  SetBoundMP(h, nullptr);
  GetBoundMP(h, nullptr);
  EXPECT_EQ(PassportBound(h), (std::vector<double>{5, 1, 10, 2}));
  FreeMP(h);
}

TEST(Passport, SaveWritesTheFileAndLoadReadsItBackInKeyOrder) {
  Scratch dir;
  void* h = CreateMP();
  SetFileNameMP(h, (dir / "map.spatial").c_str());
  SetAliasMP(h, "Лист N-37");
  // The y pair is given the wrong way round, so the file gets 1e-07 as the lower and 6000000.25 as
  // the upper value.
  BOUND b{-12.5, 6000000.25, 7400000, 1e-7};
  SetBoundMP(h, &b);
  EXPECT_TRUE(AddAttributeMP(h, "B", "2"));
  EXPECT_TRUE(AddAttributeMP(h, "A", "1"));
  ASSERT_TRUE(SaveMP(h));
  // Attributes are saved in the order they were added, B before A; it is the load that brings them
  // into key order.
  EXPECT_EQ(Scratch::Read(dir / "map.passport"),
            "[COMMON]\r\nALIAS=Лист N-37\r\nBOUND=-12.5,1e-07,7400000,6000000.25\r\nB=2\r\nA=1\r\n");

  void* back = CreateMP();
  // A .bspatial name leads to the same map.passport that was saved under a .spatial name, as the
  // extension is replaced.
  ASSERT_TRUE(LoadMP(back, (dir / "map.bspatial").c_str()));
  EXPECT_EQ(Attrs(back), (decltype(Attrs(back)){{"A", "1"}, {"B", "2"}}));
  // The doubles are compared exactly, so the text must hold enough digits to give back the same
  // values.
  EXPECT_EQ(PassportBound(back), PassportBound(h));
  char text[64];
  ASSERT_TRUE(GetAliasMP(back, text, sizeof text));
  EXPECT_STREQ(text, "Лист N-37");
  ASSERT_TRUE(GetFileNameMP(back, text, sizeof text));
  EXPECT_EQ(std::string(text), dir / "map");
  FreeMP(back);
  FreeMP(h);
}

TEST(Passport, SaveReportsFailure) {
  Scratch dir;
  void* h = CreateMP();
  SetFileNameMP(h, (dir / "no/such/dir/map").c_str());
  EXPECT_FALSE(SaveMP(h));
  // An alias with a line break would split the file: nothing is written.
  SetFileNameMP(h, (dir / "map").c_str());
  SetAliasMP(h, "first\r\nBOUND=1,2,3");
  EXPECT_FALSE(SaveMP(h));
  // Scratch::Read returns this text when the file cannot be read, which shows that not even an
  // empty file was made.
  EXPECT_EQ(Scratch::Read(dir / "map.passport"), "<missing>");
  // The refusal leaves no mark on the handle: with a good alias the same one saves.
  SetAliasMP(h, "first");
  EXPECT_TRUE(SaveMP(h));
  FreeMP(h);
}

struct FileCase {
  const char* name;
  std::string bytes;
  // The result LoadMP must give for these bytes.
  bool ok;
};

TEST(Passport, BrokenFilesFailToLoad) {
  // BOUND needs four numbers; blanks may follow a comma but not precede it, and text after the
  // fourth is ignored. Keys are compared without case, so A and a are a repetition. The junk
  // string is given its length of 7 because the literal would otherwise end at its first zero
  // byte.
  const std::vector<FileCase> cases = {
      {"three numbers in BOUND", "[COMMON]\nBOUND=1,2,3\n", false},
      {"letters in BOUND", "[COMMON]\nBOUND=a,b,c,d\n", false},
      {"blank before a comma", "[COMMON]\nBOUND=1 ,2,3,4\n", false},
      {"no COMMON section", "[OTHER]\nALIAS=x\n", false},
      {"empty COMMON section", "[COMMON]\n[OTHER]\nA=1\n", false},
      {"repeated key", "[COMMON]\nA=1\na=2\n", false},
      {"key without a name", "[COMMON]\n = 1\n", false},
      {"empty file", "", false},
      {"binary junk", std::string("\x00\x01[\xff=\n\x00", 7), false},
      {"blanks after commas, text after the numbers", "[COMMON]\nBOUND= 1, 2, 3, 4 m\n", true},
      {"lower-case keys, comments, other sections", "; note\n[common]\nalias=  Sheet \n[X]\nALIAS=no\n", true},
  };
  Scratch dir;
  for (const auto& c : cases) {
    // A new handle for each case, since a load keeps an alias or bound that the file does not
    // mention.
    void* h = CreateMP();
    dir.Put("p.passport", c.bytes);
    // No p.spatial exists; the name only serves to find p.passport.
    EXPECT_EQ(LoadMP(h, (dir / "p.spatial").c_str()), c.ok) << c.name;
    FreeMP(h);
  }
  void* h = CreateMP();
  EXPECT_FALSE(LoadMP(h, (dir / "missing.spatial").c_str()));
  // The alias is trimmed and the bound put in order, but the attribute value keeps its blanks. The
  // ALIAS under [X] must not replace the one from [common].
  dir.Put("p.passport", "; note\n[common]\nalias=  Sheet \nbound=3,4,1,2\nkey= v \n[X]\nALIAS=no\n");
  ASSERT_TRUE(LoadMP(h, (dir / "p").c_str()));
  EXPECT_EQ(PassportBound(h), (std::vector<double>{1, 2, 3, 4}));
  char text[32];
  ASSERT_TRUE(GetAliasMP(h, text, sizeof text));
  EXPECT_STREQ(text, "Sheet");
  EXPECT_EQ(Attrs(h), (decltype(Attrs(h)){{"KEY", " v "}}));  // values as the file has them
  FreeMP(h);
}

TEST(Passport, LoadEmptiesTheAttributesButKeepsAnAbsentAliasAndBound) {
  Scratch dir;
  void* h = CreateMP();
  SetAliasMP(h, "kept");
  BOUND b{1, 2, 3, 4};
  SetBoundMP(h, &b);
  EXPECT_TRUE(AddAttributeMP(h, "OLD", "1"));
  dir.Put("q.passport", "[COMMON]\nNEW=2\n");
  ASSERT_TRUE(LoadMP(h, (dir / "q.sf").c_str()));
  EXPECT_EQ(Attrs(h), (decltype(Attrs(h)){{"NEW", "2"}}));
  EXPECT_EQ(PassportBound(h), (std::vector<double>{1, 2, 3, 4}));
  char text[32];
  ASSERT_TRUE(GetAliasMP(h, text, sizeof text));
  EXPECT_STREQ(text, "kept");
  // A bad BOUND stops the load; what came before it stays.
  dir.Put("q.passport", "[COMMON]\nA=1\nBOUND=1\nC=3\n");
  EXPECT_FALSE(LoadMP(h, (dir / "q").c_str()));
  // NEW from the earlier load is gone and C was never reached, so the attributes are cleared
  // before the first line is read.
  EXPECT_EQ(Attrs(h), (decltype(Attrs(h)){{"A", "1"}}));
  FreeMP(h);
}

// ---------------------------------------------------------------------------
// The bound of a data set

struct Rec {
  // Codes above 10 stand for the same kind with heights: 14 is written as 4 by the 3D writer.
  int32_t local;
  std::vector<base::VERTEX> v;
};

// Writes each record as a single vector with ids from 1 up. An ASSERT leaves only this function,
// which for that reason must return void; the test that called it goes on.
void WriteSet(const std::string& name, bool binary, const std::vector<Rec>& recs) {
  void* sw = CreateExSW(name.c_str(), binary);
  ASSERT_NE(sw, nullptr);
  int32_t id = 1;
  for (const Rec& r : recs) {
    int32_t n = int32_t(r.v.size());
    if (r.local > 10) {  // with heights
      std::vector<double> z(r.v.size(), 150.5);
      ASSERT_GE(AddRecord3DSW(sw, id++, r.local - 10, &n, r.v.data(), 1, z.data()), 0);
    } else {
      ASSERT_GE(AddRecordSW(sw, id++, r.local, &n, r.v.data(), 1), 0);
    }
  }
  FreeSW(sw);
}

// The parameter is true for the binary form and false for the text form.
class FindBound : public ::testing::TestWithParam<bool> {};

TEST_P(FindBound, WidensOverEveryRecordButTexts) {
  const bool binary = GetParam();
  const char* ext = binary ? ".bspatial" : ".spatial";
  Scratch dir;
  WriteSet(dir / (std::string("set") + ext), binary,
           {{2, {{10, 20}, {12, 18}}},
            {4, {{-1000, 5000}}},  // a text, left out
            {1, {{11, 25}}},
            {3, {{9, 19}, {9.5, 19}, {9, 19.5}, {9, 19}}},
            {14, {{0, 0}, {2e9, 2e9}}}});  // a text with its code of heights
  void* h = CreateMP();
  // The extension is dropped and the flag alone decides which file of the set is read.
  ASSERT_TRUE(FindMP(h, (dir / "set.anything").c_str(), binary));
  // 9 comes from the area, 18 and 12 from the line, 25 from the point. Either text, if counted,
  // would stretch the bound far beyond these.
  EXPECT_EQ(PassportBound(h), (std::vector<double>{9, 18, 12, 25}));
  char text[256];
  ASSERT_TRUE(GetAliasMP(h, text, sizeof text));
  EXPECT_STREQ(text, "set");
  ASSERT_TRUE(GetFileNameMP(h, text, sizeof text));
  EXPECT_EQ(std::string(text), dir / "set");

  // Then saved with the attributes the Spatial export writes, and loaded.
  const std::vector<std::pair<std::string, std::string>> attrs = {
      {"SRC", "map.sf"}, {"SCALE", "25000"}, {"NOMEN", "N-37-1-А"},
      {"DATUM", "1"},    {"PROJECTION", "1"}, {"SISTHEIGHT", "Балтийская"}};
  for (const auto& [n, v] : attrs) ASSERT_TRUE(AddAttributeMP(h, n.c_str(), v.c_str()));
  ASSERT_TRUE(SaveMP(h));
  void* back = CreateMP();
  ASSERT_TRUE(LoadMP(back, (dir / (std::string("set") + ext)).c_str()));
  EXPECT_EQ(PassportBound(back), PassportBound(h));
  ASSERT_TRUE(GetAliasMP(back, text, sizeof text));
  EXPECT_STREQ(text, "set");
  // Looked up by name, because loading changes the order of the attributes.
  for (const auto& [n, v] : attrs) EXPECT_EQ(Attr(back, n.c_str()), v) << n;
  EXPECT_EQ(GetAttributeCountMP(back), int32_t(attrs.size()));
  FreeMP(back);
  FreeMP(h);
}

TEST_P(FindBound, OnlyTextsLeaveTheBoundAndMissingOrBrokenFilesFail) {
  const bool binary = GetParam();
  const std::string ext = binary ? ".bspatial" : ".spatial";
  Scratch dir;
  WriteSet(dir / ("texts" + ext), binary, {{4, {{1, 1}}}, {14, {{2, 2}}}});
  void* h = CreateMP();
  BOUND b{1, 2, 3, 4};
  SetBoundMP(h, &b);
  // With no record to measure the call still succeeds, and the bound set before is kept instead of
  // being emptied.
  EXPECT_TRUE(FindMP(h, (dir / "texts").c_str(), binary));
  EXPECT_EQ(PassportBound(h), (std::vector<double>{1, 2, 3, 4}));

  EXPECT_FALSE(FindMP(h, (dir / "missing").c_str(), binary));

  // A file cut short inside its last record.
  WriteSet(dir / ("cut" + ext), binary, {{2, {{5, 5}, {6, 6}}}, {2, {{100, 100}, {101, 101}, {102, 102}}}});
  std::string bytes = Scratch::Read(dir / ("cut" + ext));
  // The first record is still whole, yet the call must report failure and not settle for the bound
  // of what could be read.
  dir.Put("cut" + ext, bytes.substr(0, bytes.size() - 20));
  EXPECT_FALSE(FindMP(h, (dir / "cut").c_str(), binary));
  // Garbage under the data set's name.
  dir.Put("junk" + ext, std::string(300, '\x7f'));
  EXPECT_FALSE(FindMP(h, (dir / "junk").c_str(), binary));
  dir.Put("empty" + ext, "");
  EXPECT_EQ(FindMP(h, (dir / "empty").c_str(), binary), !binary);  // an empty text file holds no record
  FreeMP(h);
}

// The lambda turns the parameter into the end of the test name, so a failure shows the form and
// not just an index.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, FindBound, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Text"; });

TEST(Passport, FamiliesUnderBothNames) {
  libtest::ExpectExportedUnderBothNames(
      {"CreateMP", "FreeMP", "SetFileNameMP", "GetFileNameMP", "SetAliasMP", "GetAliasMP", "SetBoundMP", "GetBoundMP",
       "AddAttributeMP", "RemoveAttributeMP", "GetAttributeMP", "GetAttributeCountMP", "GetAttributeIdPosMP",
       "GetAttributePosMP", "LoadMP", "SaveMP", "FindMP", "CreateSE", "FreeSE", "ClearSE", "AddSE", "EraseSE", "FindSE",
       "SaveSE", "LoadSE", "CreateCoords"});
}

}  // namespace
