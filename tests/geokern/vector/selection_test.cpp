/*
 * Tests a set of 32-bit integers that is kept in a file as one number per line. The exported SE
 * functions are driven through a handle, while the finer cases of loading use topo::TSelection
 * directly so that the whole contents can be compared with a std::set. Loading adds to what is
 * already there, so cases that expect exact contents start from a new selection.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "geokern/geokern.h"
#include "geokern/vector/selection.h"
#include "scratch.h"

namespace {

using smalltest::Scratch;

std::set<int32_t> Contents(const topo::TSelection& s) { return s.Values(); }

TEST(Selection, AddFindEraseAndSaveAscending) {
  Scratch dir;
  void* h = CreateSE();
  ASSERT_NE(h, nullptr);
  // The second 5 changes nothing, and -2 shows that the saved order is by signed value.
  for (int32_t v : {5, 3, 5, -2}) AddSE(h, v);
  EXPECT_TRUE(FindSE(h, 5));
  EXPECT_TRUE(FindSE(h, -2));
  EXPECT_FALSE(FindSE(h, 4));
  ASSERT_TRUE(SaveSE(h, (dir / "a.sel").c_str()));
  EXPECT_EQ(Scratch::Read(dir / "a.sel"), "-2\r\n3\r\n5\r\n");

  EraseSE(h, 3);
  EXPECT_FALSE(FindSE(h, 3));
  EraseSE(h, 42);  // absent: nothing happens
  EXPECT_TRUE(FindSE(h, 5));
  EXPECT_TRUE(FindSE(h, -2));

  ClearSE(h);
  EXPECT_FALSE(FindSE(h, 5));
  ASSERT_TRUE(SaveSE(h, (dir / "empty.sel").c_str()));
  EXPECT_EQ(Scratch::Read(dir / "empty.sel"), "");
  FreeSE(h);
  FreeSE(nullptr);
}

struct LoadCase {
  const char* name;
  std::string bytes;
  std::set<int32_t> expected;
};

TEST(Selection, LoadTakesTheNumberAtTheStartOfEachLine) {
  // 4294967297 is 2^32 + 1 and -4294967295 is 1 - 2^32, so the low 32 bits of both are 1 and the
  // set ends with one member.
  const std::vector<LoadCase> cases = {
      {"numbers, empty line, comment", "7\n\n9;comment\n7\n", {7, 9}},
      // Lines that hold no number add nothing (not the value 0).
      {"blank line only", " \n", {}},
      {"letters and blanks", "abc\n   \nx5\n-\n+\n", {}},
      {"point ends the token", "12.7\n", {12}},
      {"blanks and signs", "  -4\r\n+6\r\n", {-4, 6}},
      {"leading separators are skipped", ",;.15\n\t8\n", {15, 8}},
      {"low 32 bits of a larger number", "4294967297\n-4294967295\n", {1}},
      {"every kind of line end, no final one", "1\r2\n\r3\r\n4\n\n0", {0, 1, 2, 3, 4}},
      {"zero written as such", "0\n", {0}},
  };
  Scratch dir;
  for (const auto& c : cases) {
    topo::TSelection s;
    ASSERT_TRUE(s.Load(dir.Put("s.sel", c.bytes))) << c.name;
    EXPECT_EQ(Contents(s), c.expected) << c.name;
  }
}

TEST(Selection, LoadAddsToTheSetAndMissingFilesChangeNothing) {
  Scratch dir;
  std::string path = dir.Put("s.sel", "7\n\n9;comment\n7\n");
  void* h = CreateSE();
  AddSE(h, 100);
  EXPECT_TRUE(LoadSE(h, path.c_str()));
  // A second load of the same file finds its numbers already present and still succeeds.
  EXPECT_TRUE(LoadSE(h, path.c_str()));
  EXPECT_TRUE(FindSE(h, 7) && FindSE(h, 9) && FindSE(h, 100));
  EXPECT_FALSE(FindSE(h, 0));

  EXPECT_FALSE(LoadSE(h, (dir / "missing.sel").c_str()));
  EXPECT_FALSE(LoadSE(h, (dir / "no/such/dir.sel").c_str()));
  EXPECT_TRUE(LoadSE(h, dir.Put("empty.sel", "").c_str()));
  ASSERT_TRUE(SaveSE(h, (dir / "out.sel").c_str()));
  EXPECT_EQ(Scratch::Read(dir / "out.sel"), "7\r\n9\r\n100\r\n");
  FreeSE(h);
}

TEST(Selection, PiecesOfAnOverlongLineAreNotLinesOfTheirOwn) {
  Scratch dir;
  // The reader hands out a line of more than 2047 characters in pieces; the
  // digits at the end of this line are no number at the start of a line.
  std::string bytes = std::string(2047, 'x') + "77\n" + std::string(5000, 'y') + "1\n" + "5\n";
  topo::TSelection s;
  // The 2047 x's fill one piece, so the next begins with 77 and would add that number if it were
  // taken for a line.
  ASSERT_TRUE(s.Load(dir.Put("long.sel", bytes)));
  EXPECT_EQ(Contents(s), (std::set<int32_t>{5}));
}

TEST(Selection, SaveReportsFailureAndRoundTripsALargeSet) {
  Scratch dir;
  topo::TSelection s;
  std::mt19937 rng(7);
  std::set<int32_t> want;
  for (int i = 0; i < 20000; ++i) {
    // The cast spreads the draws over negative values too; the fixed seed repeats the same
    // sequence on each run.
    int32_t v = int32_t(rng());
    s.Add(v);
    want.insert(v);
  }
  s.Add(INT32_MIN);
  s.Add(INT32_MAX);
  want.insert(INT32_MIN);
  want.insert(INT32_MAX);
  // The failed save must leave the set intact, as the next one writes it in full.
  EXPECT_FALSE(s.Save(dir / "no/such/dir.sel"));
  ASSERT_TRUE(s.Save(dir / "big.sel"));
  topo::TSelection back;
  ASSERT_TRUE(back.Load(dir / "big.sel"));
  EXPECT_EQ(Contents(back), want);
}

}  // namespace
