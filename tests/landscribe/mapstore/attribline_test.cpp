// Splitting, finding and merging attribute lines.
#include <gtest/gtest.h>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/AttribLine.h"

namespace {

// Writes the pairs as [name=value] in order. The loop follows the names only, so callers compare
// the two counts separately.
std::string Joined(const TStringCont& n, const TStringCont& v) {
  std::string s;
  for (int i = 1; i <= n.Count(); ++i) s.append(1, '[').append(n.GetVal(i)).append(1, '=').append(v.GetVal(i)) += ']';
  return s;
}

TEST(AttribLine, Parse) {
  // A slash ends a pair and its first colon splits it, so 9:a:b has the value a:b. A piece without
  // a colon is dropped.
  struct {
    const char* line;
    const char* parts;
  } cases[] = {
      {"141:152.5/9:A/", "[141=152.5][9=A]"},
      {"141:100", "[141=100]"},
      {"9:/141:5", "[9=][141=5]"},
      {"9:", "[9=]"},
      {"9:a:b/1:c/", "[9=a:b][1=c]"},
      {"no colon", ""},
      {"1:x/tail", "[1=x]"},
      {"", ""},
      {"9:Река/", "[9=Река]"},
  };
  TStringCont n, v;
  for (const auto& c : cases) {
    // A leftover name in only one container shows that parsing clears both.
    n.AddVal("stale");
    EXPECT_TRUE(ParseAttribLine(c.line, n, v));
    EXPECT_EQ(Joined(n, v), c.parts) << c.line;
    EXPECT_EQ(n.Count(), v.Count());
  }
  std::string line;
  ASSERT_TRUE(ParseAttribLine("141:5/9:A", n, v));
  MakeAttribLine(n, v, line);
  // Every pair is closed with a slash, even if the source line lacked the last one.
  EXPECT_EQ(line, "141:5/9:A/");
}

TEST(AttribLine, FindAndCount) {
  // A name must match a whole name, ignoring case, so 141 is not found in 5141:1. Of repeated
  // names the first wins.
  struct {
    const char* line;
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"141:152.5/9:A/", "141", true, "152.5"}, {"141:152.5/9:A/", "9", true, "A"},
      {"5141:1/141:2", "141", true, "2"},       {"5141:1", "141", false, ""},
      {"abc:1/", "ABC", true, "1"},             {"Река:1/", "РЕКА", true, "1"},
      {"9:/", "9", true, ""},                   {"9", "9", false, ""},
      {"1:a/1:b", "1", true, "a"},              {"x:141:3", "141", false, ""},
  };
  for (const auto& c : cases) {
    std::string_view v;
    EXPECT_EQ(FindAttrValue(c.line, c.name, v), c.found) << c.line << " " << c.name;
    if (c.found) {
      EXPECT_EQ(v, c.value) << c.line;
    }
  }
  EXPECT_EQ(CountAttribs(""), 0);
  EXPECT_EQ(CountAttribs("141:1"), 1);
  EXPECT_EQ(CountAttribs("141:1/"), 1);
  EXPECT_EQ(CountAttribs("141:1/9:a/"), 2);
  EXPECT_EQ(CountAttribs("141:1/9:a"), 2);
}

TEST(AttribLine, Merge) {
  // Differing values of one name are joined with " + ", while values equal apart from case keep
  // the first spelling. Pairs of the second line with an empty name or value add nothing.
  struct {
    const char* a;
    const char* b;
    const char* merged;
  } cases[] = {
      {"141:5/9:A/", "141:5/9:B/", "141:5/9:A + B/"},
      {"141:5", "7:x", "141:5/7:x/"},
      {"9:Река/", "9:РЕКА/", "9:Река/"},
      {"abc:1/", "ABC:2/", "abc:1 + 2/"},
      {"141:5/", "9:/:x/", "141:5/"},
      {"", "1:a/2:b", "1:a/2:b/"},
      {"1:a/", "", "1:a/"},
  };
  for (const auto& c : cases) {
    std::string line = "stale";
    EXPECT_TRUE(MergeAttribLines(c.a, c.b, line));
    EXPECT_EQ(line, c.merged) << c.a << " | " << c.b;
  }
}

}  // namespace
