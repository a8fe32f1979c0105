#include "landscribe/kernel/Seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

bool Listed(const char* Name) {
  const std::vector<std::string> empty = EmptySeams();
  return std::find(empty.begin(), empty.end(), Name) != empty.end();
}

TEST(Seam, CallsWhatFillsItAndPassesReferencesThrough) {
  static TSeam<int(std::string& Text, int Add)> seam{"Test.Filled"};
  EXPECT_TRUE(Listed("Test.Filled"));
  seam = [](std::string& Text, int Add) {
    Text += "!";
    return int(Text.size()) + Add;
  };
  std::string text = "ab";
  EXPECT_EQ(seam(text, 10), 13);
  EXPECT_EQ(text, "ab!");
  EXPECT_TRUE(seam.Filled());
  EXPECT_FALSE(Listed("Test.Filled"));
  seam.Clear();
  EXPECT_TRUE(Listed("Test.Filled"));
}

// An empty seam is a programming error that names itself, never a silent
// no-op.
TEST(SeamDeathTest, EmptySeamStopsWithItsName) {
  static TSeam<void()> seam{"Test.NobodyFilledMe"};
  EXPECT_DEATH(seam(), "empty seam called: Test.NobodyFilledMe");
}

}  // namespace
