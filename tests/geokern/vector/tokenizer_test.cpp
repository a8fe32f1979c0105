#include "geokern/vector/tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(TTokenizer& t, const std::string& line) {
  t.SetText(line);
  std::vector<std::string> out;
  while (t.NextToken()) out.push_back(t.Token());
  return out;
}

TEST(TokenizerTest, SplitsQuotedAndBareFields) {
  using V = std::vector<std::string>;
  struct Case {
    std::string line;
    V tokens;
  } cases[] = {
      {R"(12,34,"abc",5,"x\"y\\z",)", {"12", "34", "abc", "5", R"(x"y\z)"}},
      {"a,,b", {"a", "", "b"}},             // two commas: an empty token
      {"a,", {"a"}},                        // a final comma gives none
      {"  a  ,b", {"a  ", "b"}},            // leading blanks skipped, trailing kept
      {"\ta,b", {"\ta", "b"}},              // tabs are not skipped
      {R"("a,b",c)", {"a,b", "c"}},         // a comma inside quotes
      {R"("abc" junk ,d)", {"abc", "d"}},   // the rest up to the comma is skipped
      {R"("a\qb")", {"aqb"}},               // a backslash takes any character
      {R"(a,"open)", {"a"}},                // an unclosed quote ends the line
      {R"(a,"open\",b)", {"a"}},
      {R"("\)", {}},
      {"a\r\nb", {"a"}},                    // a line break ends the line
      {"a,b\nc", {"a", "b"}},
      {"a,\r", {"a"}},
      {"", {}},
      {"   ", {}},
      {R"("",x)", {"", "x"}},
  };
  TTokenizer t;
  for (const auto& c : cases) EXPECT_EQ(Tokens(t, c.line), c.tokens) << c.line;
}

TEST(TokenizerTest, SetTextRewindsAndCopies) {
  TTokenizer t;
  std::string line = "one,two";
  t.SetText(line);
  ASSERT_TRUE(t.NextToken());
  line = "xxxxxxx";  // the tokenizer keeps its own copy
  ASSERT_TRUE(t.NextToken());
  EXPECT_STREQ(t.Token(), "two");
  EXPECT_FALSE(t.NextToken());
  EXPECT_FALSE(t.NextToken());
  t.SetText("again");
  ASSERT_TRUE(t.NextToken());
  EXPECT_EQ(t.TokenText(), "again");
  t.SetText(static_cast<const char*>(nullptr));
  EXPECT_FALSE(t.NextToken());
}

}  // namespace
