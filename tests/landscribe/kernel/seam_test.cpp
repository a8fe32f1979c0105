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

// A seam that does not live as long as the program leaves the list when it
// goes, so that the list never names a seam that is gone.
TEST(Seam, ASeamGoneIsNoLongerListed) {
  const size_t before = AllSeams().size();
  {
    TSeam<int()> local{"Test.Local"};
    EXPECT_EQ(AllSeams().size(), before + 1);
    EXPECT_TRUE(Listed("Test.Local"));
    local = [] { return 1; };
    EXPECT_FALSE(Listed("Test.Local"));
  }
  EXPECT_EQ(AllSeams().size(), before);
  {
    TSeam<void()> again{"Test.Local"};
    EXPECT_TRUE(Listed("Test.Local"));
  }
  EXPECT_FALSE(Listed("Test.Local"));
}

// An empty seam is a programming error that names itself, never a silent
// no-op.
TEST(SeamDeathTest, EmptySeamStopsWithItsName) {
  static TSeam<void()> seam{"Test.NobodyFilledMe"};
  EXPECT_DEATH(seam(), "empty seam called: Test.NobodyFilledMe");
  // One with a result and a reference stops the same way; filled, then
  // emptied again, it stops again.
  static TSeam<bool(std::string&)> asks{"Test.Asks"};
  std::string text;
  EXPECT_DEATH((void)asks(text), "empty seam called: Test.Asks");
  asks = [](std::string& Text) { return !Text.empty(); };
  EXPECT_FALSE(asks(text));
  asks.Clear();
  EXPECT_DEATH((void)asks(text), "empty seam called: Test.Asks");
}

}  // namespace
