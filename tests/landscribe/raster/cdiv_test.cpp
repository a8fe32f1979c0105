// Colour classes: membership by main box, cubes minus erosion and palette
// marks; pruning; the ".div" table and its damaged forms.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "geokern/api/raster.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "raster_test_util.h"

namespace {

// Packs red into the low byte, green into the second and blue into the third: (5, 250, 2) gives
// 0x02FA05. Nothing masks the arguments, so each must be 0..255 or it spills into the next
// channel.
constexpr int32_t CdivRgb(int r, int g, int b) { return r | g << 8 | b << 16; }

// A 256-entry palette: entry i is (i, 255 - i, i / 2), entry 200 repeats
// entry 10's colour.
IPalette* TestPalette() {
  PALETTERGB rgb[256];
  // The halving is integer division, so entry 5 is (5, 250, 2), the colour that the palette rows
  // of the membership table look up.
  for (int i = 0; i < 256; ++i) rgb[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
  // Indices 10 and 200 now share (10, 245, 5), so a lookup by colour has to choose between them.
  rgb[200] = rgb[10];
  IPalette* p = BuildPaletteRgb(rgb, 256);
  // The caller gets this reference and must give it back with Release().
  p->AddRef();
  return p;
}

TEST(CDiv, FreshObjectAcceptsNothing) {
  TCDiv d;
  EXPECT_EQ(d.MainColorsCount() + d.ExpColorsCount() + d.ErosColorsCount() + d.PalColorsCount(), 0);
  EXPECT_EQ(d.SizeExp(), 10);
  EXPECT_EQ(d.SizeEros(), 5);
  // -1 in the box bounds stands for "no box", since no real channel value is negative.
  EXPECT_EQ(d.MainMin().R, -1);
  for (int32_t c : {0, CdivRgb(255, 255, 255), CdivRgb(10, 20, 30)}) EXPECT_FALSE(d.IsColorIn(c));
}

TEST(CDiv, MembershipTable) {
  IPalette* pal = TestPalette();
  // main, exp and eros hold packed colours, while palMarks holds palette indices. With the default
  // sizes 10 and 5, a cube round 100 spans 90..110 inclusive and an erosion round 104 spans
  // 99..109. That is why 108 is eroded, 110 is still in and 111 is out.
  struct Case {
    const char* what;
    std::vector<int32_t> main, exp, eros, palMarks;
    int32_t color;
    bool in;
  } cases[] = {
      // The main box wins over everything else.
      {"main box inside", {CdivRgb(10, 10, 10), CdivRgb(20, 30, 40)}, {}, {}, {}, CdivRgb(15, 30, 10), true},
      {"main box bounds", {CdivRgb(10, 10, 10), CdivRgb(20, 30, 40)}, {}, {}, {}, CdivRgb(20, 10, 40), true},
      {"main box outside", {CdivRgb(10, 10, 10), CdivRgb(20, 30, 40)}, {}, {}, {}, CdivRgb(21, 10, 10), false},
      {"main ignores cubes", {CdivRgb(10, 10, 10)}, {CdivRgb(100, 100, 100)}, {}, {}, CdivRgb(100, 100, 100), false},
      {"main ignores marks", {CdivRgb(10, 10, 10)}, {}, {}, {5}, CdivRgb(5, 250, 2), false},
      // Expansion cubes minus erosion cubes.
      {"cube edge", {}, {CdivRgb(100, 100, 100)}, {}, {}, CdivRgb(110, 90, 100), true},
      {"cube outside", {}, {CdivRgb(100, 100, 100)}, {}, {}, CdivRgb(111, 100, 100), false},
      {"second cube", {}, {CdivRgb(0, 0, 0), CdivRgb(200, 0, 0)}, {}, {}, CdivRgb(195, 5, 0), true},
      {"eroded", {}, {CdivRgb(100, 100, 100)}, {CdivRgb(104, 104, 104)}, {}, CdivRgb(108, 100, 100), false},
      {"beside erosion", {}, {CdivRgb(100, 100, 100)}, {CdivRgb(104, 104, 104)}, {}, CdivRgb(110, 100, 100), true},
      {"cube ignores marks", {}, {CdivRgb(100, 100, 100)}, {}, {5}, CdivRgb(5, 250, 2), false},
      // Palette marks.
      {"marked", {}, {}, {}, {5}, CdivRgb(5, 250, 2), true},
      {"not marked", {}, {}, {}, {5}, CdivRgb(6, 249, 3), false},
      {"not in palette", {}, {}, {}, {5}, CdivRgb(1, 1, 1), false},
      {"duplicate colour takes lowest", {}, {}, {}, {200}, CdivRgb(10, 245, 5), false},
      {"duplicate colour lowest marked", {}, {}, {}, {10}, CdivRgb(10, 245, 5), true},
      {"high byte ignored", {}, {}, {}, {5}, int32_t(0x7F000000 | CdivRgb(5, 250, 2)), true},
  };
  for (const Case& c : cases) {
    TCDiv d;
    // The marks are kept by index, so the object needs the palette to turn the tested colour into
    // one.
    ASSERT_TRUE(d.LoadPal(pal));
    for (int32_t m : c.main) d.AddMainColor(m);
    for (int32_t e : c.exp) d.AddExpColor(e);
    for (int32_t e : c.eros) d.AddErosColor(e);
    for (int32_t p : c.palMarks) ASSERT_TRUE(d.AddPalColor(p));
    EXPECT_EQ(d.IsColorIn(c.color), c.in) << c.what;
  }
  // Pairs with the AddRef in TestPalette. Each TCDiv that loaded the palette has already gone out
  // of scope with its loop pass.
  pal->Release();
}

TEST(CDiv, MainBoxFollowsTheList) {
  TCDiv d;
  d.AddMainColor(CdivRgb(10, 50, 90));
  // The box is now (10, 40, 90) to (20, 50, 95): each channel takes its own minimum and maximum,
  // so a corner need not be a listed colour.
  d.AddMainColor(CdivRgb(20, 40, 95));
  EXPECT_EQ(d.MainColorsCount(), 2);
  d.AddMainColor(CdivRgb(15, 45, 92));  // inside the box: not added
  EXPECT_EQ(d.MainColorsCount(), 2);
  d.AddMainColor(CdivRgb(5, 45, 92));
  EXPECT_EQ(d.MainMin().R, 5);
  // Drops the colour added last. The box has to be worked out again from the two that remain,
  // which brings the red minimum back from 5 to 10.
  d.MinusMainColor();
  EXPECT_EQ(d.MainMin().R, 10);
  EXPECT_EQ(d.MainMax().B, 95);
  d.MinusMainColor();
  d.MinusMainColor();
  EXPECT_EQ(d.MainMin().G, -1);
  EXPECT_EQ(d.MainMax().G, -1);
}

TEST(CDiv, PaletteMarksAndCounters) {
  TCDiv d;
  EXPECT_TRUE(d.AddPalColor(7));
  // Marking an index twice is refused, so one index is never counted as two marks.
  EXPECT_FALSE(d.AddPalColor(7));
  EXPECT_FALSE(d.AddPalColor(256));
  EXPECT_FALSE(d.AddPalColor(-1));
  EXPECT_TRUE(d.AddPalColor(9));
  EXPECT_FALSE(d.DelPalColor(8));
  EXPECT_TRUE(d.DelPalColor(7));
  // Starts at 1 so that the 0 below shows the call wrote it.
  uint8_t flag = 1;
  ASSERT_TRUE(d.GetFlagPal(7, flag));
  EXPECT_EQ(flag, 0);
  // Index 9 is the one mark left after 7 was deleted, so the first call removes it and the second
  // finds nothing.
  EXPECT_TRUE(d.MinusPalColor());
  EXPECT_FALSE(d.MinusPalColor());
  // An index out of range must also reset the output, so it starts at something other than 0.
  int32_t s = 5;
  EXPECT_FALSE(d.GetStatPal(300, s));
  EXPECT_EQ(s, 0);
  EXPECT_TRUE(d.AddStatPal(3));
  // Unlike a mark, a statistic may be raised repeatedly for the same index.
  EXPECT_TRUE(d.AddStatPal(3));
  ASSERT_TRUE(d.GetStatPal(3, s));
  EXPECT_EQ(s, 2);
  int32_t ind = 0;
  // No palette has been loaded, so no colour can be found and the index comes back as -1.
  EXPECT_FALSE(d.Color_Pal(TRGB{1, 2, 3}, ind));
  EXPECT_EQ(ind, -1);
  // Only palettes of exactly 256 entries are indexed.
  IPalette* small = BuildPaletteRgb(nullptr, 16);
  small->AddRef();
  EXPECT_FALSE(d.LoadPal(small));
  small->Release();
}

TEST(CDiv, PruningWrapsRoundTheByte) {
  TCDiv d;
  d.SetSizeExp(2);
  d.AddExpColor(CdivRgb(100, 100, 100));
  d.AddExpColor(CdivRgb(101, 100, 100));  // its cube pokes out of the first by one
  d.AddExpColor(CdivRgb(100, 100, 100));  // the same as the first: redundant
  // Positions count from 1, so 0 and 4 are out of range for three colours. With size 2 the second
  // cube reaches red 103, while the other two stop at 102.
  EXPECT_FALSE(d.IsExpColorRedundant(2));
  EXPECT_TRUE(d.IsExpColorRedundant(1));
  EXPECT_FALSE(d.IsExpColorRedundant(0));
  EXPECT_FALSE(d.IsExpColorRedundant(4));
  // The twins at 1 and 3 are each redundant only while the other is there. Exactly one of them may
  // go, or their cube would be lost.
  EXPECT_EQ(d.PruneExpColors(), 1);
  EXPECT_EQ(d.ExpColorsCount(), 2);
  // The cube of (255, 0, 0) wraps: its offsets reach (0, 255, 255). Eight
  // colours at 254 and 1 in each channel cover it; without (1, 254, 254)
  // the wrapped corner is left out.
  auto corners = [](bool withWrappedCorner) {
    TCDiv w;
    w.SetSizeExp(1);
    w.AddExpColor(CdivRgb(255, 0, 0));
    // With size 1, 254 covers 253..255 and 1 covers 0..2. The wrapped cube needs red 254, 255, 0
    // and green and blue 255, 0, 1, so (0, 255, 255) is reached from (1, 254, 254) alone.
    for (int r : {254, 1})
      for (int g : {254, 1})
        for (int b : {254, 1})
          if (withWrappedCorner || !(r == 1 && g == 254 && b == 254)) w.AddExpColor(CdivRgb(r, g, b));
    return w.IsExpColorRedundant(1);
  };
  EXPECT_TRUE(corners(true));
  EXPECT_FALSE(corners(false));
}

class CDivFileTest : public rtest::TempDirTest {};

TEST_F(CDivFileTest, SavedLoadedAndSavedAgainIsByteIdentical) {
  TCDiv d;
  d.AddMainColor(CdivRgb(1, 2, 3));
  d.AddMainColor(CdivRgb(30, 20, 10));
  // Both sizes differ from the defaults 10 and 5, so a reader that skipped them would be noticed.
  d.SetSizeExp(7);
  d.SetSizeEros(3);
  d.AddExpColor(CdivRgb(100, 110, 120));
  d.AddErosColor(CdivRgb(101, 111, 121));
  d.AddErosColor(CdivRgb(90, 90, 90));
  d.AddPalColor(255);
  d.AddPalColor(0);
  TIntCont adaptive;
  adaptive.AddVal(4), adaptive.AddVal(-8);
  ASSERT_TRUE(d.SaveToFile(Path("table"), adaptive));  // ".div" added
  std::string first;
  ASSERT_TRUE(sys::ReadWholeFile(Path("table.div"), first));
  // The main count sits at offset 28, after 4 + 12 + 12 bytes. Each list is a four-byte count
  // followed by four bytes per entry, and the total here is 92.
  EXPECT_EQ(first.size(), size_t(4 + 12 + 12 + 4 + 8 + 4 + 4 + 4 + 4 + 4 + 8 + 4 + 8 + 4 + 8));
  TCDiv e;
  TIntCont back;
  // A leftover code: the count of 2 below holds only if reading replaces the old contents.
  back.AddVal(99);
  ASSERT_TRUE(e.ReadFromFile(Path("table.div"), back));
  EXPECT_EQ(back.Count(), 2);
  EXPECT_EQ(back.GetValue(2), -8);
  EXPECT_EQ(e.SizeExp(), 7);
  EXPECT_EQ(e.MainMax().R, 30);
  uint8_t flag = 0;
  ASSERT_TRUE(e.GetFlagPal(255, flag));
  EXPECT_EQ(flag, 1);
  // Saving the loaded copy and comparing bytes also covers the fields that no getter above looks
  // at.
  ASSERT_TRUE(e.SaveToFile(Path("again.div"), back));
  std::string second;
  ASSERT_TRUE(sys::ReadWholeFile(Path("again.div"), second));
  EXPECT_EQ(first, second);
  EXPECT_FALSE(e.SaveToFile("", back));
}

TEST_F(CDivFileTest, BadTablesLeaveEverythingEmpty) {
  TCDiv d;
  d.AddMainColor(CdivRgb(1, 2, 3));
  d.AddExpColor(CdivRgb(4, 5, 6));
  d.AddPalColor(3);
  TIntCont adaptive;
  adaptive.AddVal(1);
  ASSERT_TRUE(d.SaveToFile(Path("ok.div"), adaptive));
  std::string good;
  ASSERT_TRUE(sys::ReadWholeFile(Path("ok.div"), good));
  // Returns a copy of the good table with the four bytes at offset `at` overwritten, so each
  // damaged form differs in one field.
  auto withInt = [&](size_t at, int32_t v) {
    std::string b = good;
    std::memcpy(&b[at], &v, 4);
    return b;
  };
  // The good table has one main colour, at offset 32, which puts the expansion count at 40.
  // Cutting two bytes leaves half of the last adaptive code.
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"v101.div", withInt(0, 101)},
      {"cut.div", good.substr(0, good.size() - 2)},
      {"cut_head.div", good.substr(0, 10)},
      {"empty.div", ""},
      {"count2e31.div", withInt(28, int32_t(0x80000000u))},  // main count 2^31 (negative)
      {"count_big.div", withInt(28, 0x7FFFFFFF)},
      {"exp_count.div", withInt(40, 1000000)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sys::WriteWholeFile(Path(c.name), c.content));
    TCDiv e;
    // The object and the code list are filled first, so the zero total below shows that a failed
    // read clears old data too.
    e.AddMainColor(CdivRgb(9, 9, 9));
    e.AddErosColor(CdivRgb(9, 9, 9));
    e.AddPalColor(4);
    TIntCont codes;
    codes.AddVal(5);
    EXPECT_FALSE(e.ReadFromFile(Path(c.name), codes)) << c.name;
    EXPECT_EQ(e.MainColorsCount() + e.ExpColorsCount() + e.ErosColorsCount() + e.PalColorsCount() + codes.Count(),
              0)
        << c.name;
  }
  TCDiv e;
  TIntCont codes;
  EXPECT_FALSE(e.ReadFromFile(Path("missing.div"), codes));
  // A marked index outside 0..255 read from a file marks nothing.
  std::string odd = good;
  size_t palAt = good.size() - 4 - 4 - 4;  // the one marked index
  int32_t bad = 4000;
  std::memcpy(&odd[palAt], &bad, 4);
  ASSERT_TRUE(sys::WriteWholeFile(Path("odd.div"), odd));
  ASSERT_TRUE(e.ReadFromFile(Path("odd.div"), codes));
  // The odd entry still counts, so the count is that of the list read and not of the flags set.
  EXPECT_EQ(e.PalColorsCount(), 1);
}

// A table that cannot be written gives false, never an escaping error.
TEST_F(CDivFileTest, FailedWritesGiveFalse) {
  TCDiv d;
  TIntCont none;
  EXPECT_FALSE(d.SaveToFile(Path("no/such/folder/t.div"), none));
  // The file size limit binds the whole process, so it is set in a child and the test runner keeps
  // its own.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default, writing past the limit kills the process. With the signal ignored the write
    // fails with an error that SaveToFile can report.
    signal(SIGXFSZ, SIG_IGN);
    // 20 bytes is less than the 28 that precede the first count, so even this empty table cannot
    // fit.
    rlimit lim{20, 20};
    setrlimit(RLIMIT_FSIZE, &lim);
    // _exit leaves at once, without running the test runner's exit handlers a second time in the
    // child.
    _exit(d.SaveToFile(Path("limited.div"), none) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // An escaping exception would abort the child by a signal, and this check would then fail.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
