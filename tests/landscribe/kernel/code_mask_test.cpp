// The code and localisation masks: whole-text match, sets with ranges and
// negation, Latin letters folded and nothing else, invalid masks refused
// with their position.
#include <gtest/gtest.h>

#include "landscribe/kernel/CodeMask.h"

namespace {

struct MaskCase {
  const char* text;
  const char* mask;
  bool match;
};

// The mask has to use up the text: "3111000" fails on an eight-digit code, while a closing "?"
// takes the eighth digit. In "*1*1" on "3111" the first star can take "3" and the second the
// middle "1".
TEST(CodeMask, MatchesTheWholeText) {
  const MaskCase cases[] = {
      {"31110000", "3*", true},        {"31110000", "31*", true},        {"21110000", "3*", false},
      {"31110000", "3111000", false},  {"31110000", "3111000?", true},   {"31110000", "*", true},
      {"", "*", true},                 {"", "", true},                   {"3", "", false},
      {"31110000", "[1-3]1*", true},   {"41110000", "[1-3]1*", false},   {"71110000", "[!7]*", false},
      {"61110000", "[!7]*", true},     {"3", "[!1-3]", false},           {"9", "[!1-3]", true},
      {"abc", "ABC", true},            {"ABC", "a?c", true},             {"Xq", "[w-z]Q", true},
      {"\xC0\xC1", "\xE0\xE1", false},  // Cyrillic letters compare exactly
      {"\xC0\xC1", "\xC0*", true},     {"3111", "*1*1", true},           {"3111", "**2", false},
      {"31110000", "31*0", true},      {"a-b", "a[-]b", false},          {"ab", "a[b-]", true},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(MatchesMask(c.text, c.mask), c.match) << c.text << " / " << c.mask;
}

// Positions count from 1, and 0 means the mask is valid, as it is for an empty one. An unclosed
// set is reported one past the end, so "[12" gives 4; in "31[!-5]" position 5 is the hyphen that
// has no lower bound.
TEST(CodeMask, InvalidMasksAreRefusedWithTheirPosition) {
  const struct {
    const char* mask;
    int32_t pos;
  } cases[] = {{"[12", 4}, {"3[", 3}, {"[-2]", 2}, {"31[!-5]", 5}, {"[1-3]1*", 0}, {"*", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(InvalidMaskPos(c.mask), c.pos) << c.mask;
  // Matching with an invalid mask simply gives false.
  EXPECT_FALSE(MatchesMask("12", "[12"));
  EXPECT_EQ(InvalidMaskText("[12", 4), "'[12' is an invalid mask at (4)");
}

}  // namespace
