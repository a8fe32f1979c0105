/*
 * Exercises a 1-based list of fixed-size records: its growth in memory, its binary file with a
 * text listing beside it, and its import from plain text. The file tests work in a scratch
 * directory made before each test and emptied after it. Records are built from their index, so a
 * value read back also shows which element it was. Failed loads are held to leaving the earlier
 * contents in place.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

class Spisok : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep runs in parallel from sharing a directory.
    dir_ = sys::TempDir() + "/ls_spisok_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
  void TearDown() override {
    for (const auto& e : sys::ListDirectory(dir_)) ASSERT_TRUE(sys::DeleteFile(dir_ + "/" + e.name));
    ASSERT_TRUE(sys::RemoveDir(dir_));
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static TElSpis El(int32_t i) { return TElSpis{i % 7 + 1, i, i * 3, i * 1.5, -i * 0.25}; }
  static void ExpectSame(const TElSpis& a, const TElSpis& b) {
    // Compares bytes, so the doubles must survive a round trip bit for bit; 0.0 and -0.0 would
    // count as different.
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  }
  std::string dir_;
};

TEST_F(Spisok, GrowthGetAndDelete) {
  TSpisok s;
  EXPECT_EQ(s.DefFileName(), "Spi.spi");
  s.Add(El(1));
  EXPECT_EQ(s.CountMem(), 101);
  // Capacity grows in blocks of 101: elements 2 to 101 fit the first block, and the 102nd takes it
  // to 202.
  for (int i = 2; i <= 101; ++i) s.Add(El(i));
  EXPECT_EQ(s.CountMem(), 101);
  s.Add(El(102));
  EXPECT_EQ(s.CountMem(), 202);
  EXPECT_EQ(s.Count(), 102);

  // El(500) is never in the list, so finding it unchanged shows that Get with index 0 or Count + 1
  // writes nothing.
  TElSpis e = El(500);
  s.Get(0, e);
  ExpectSame(e, El(500));
  s.Get(103, e);
  ExpectSame(e, El(500));
  s.Get(50, e);
  ExpectSame(e, El(50));

  EXPECT_FALSE(s.Delete(0));
  EXPECT_FALSE(s.Delete(103));
  EXPECT_EQ(s.Count(), 102);
  // Deleting closes the gap: element 51 moves to place 50 and the last, 102, to place 101.
  ASSERT_TRUE(s.Delete(50));
  s.Get(50, e);
  ExpectSame(e, El(51));
  s.Get(101, e);
  ExpectSame(e, El(102));

  // Clear drops the elements but keeps the memory; ClearAll gives that up too.
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.CountMem(), 202);
  s.ClearAll();
  EXPECT_EQ(s.CountMem(), 0);
}

void* RefuseAll(void*, size_t) { return nullptr; }

TEST_F(Spisok, AddThatCannotGrowKeepsTheList) {
  TSpisok s;
  for (int i = 1; i <= 101; ++i) s.Add(El(i));
  // Installed only once the first block is full, so the next Add has to reallocate. The old hook
  // goes back before the checks, as it would otherwise stay replaced for later tests.
  const TContRealloc old = SetContRealloc(&RefuseAll);
  s.Add(El(102));
  SetContRealloc(old);
  EXPECT_EQ(s.Count(), 101);
  EXPECT_EQ(s.CountMem(), 101);
}

TEST_F(Spisok, ListFileAndListingRoundTrip) {
  TSpisok s;
  for (int i = 1; i <= 5; ++i) s.Add(El(i));
  TElSpis neg{2, 9, 4, -123456.789, 1e-300};
  s.Add(neg);
  const std::string spi = Path("list.spi");
  ASSERT_TRUE(s.SaveToFile(spi));
  // A 4-byte count, then 28 bytes a record: 172 bytes for six.
  EXPECT_EQ(sys::FileSize(spi), 4 + 28 * 6);

  std::string text;
  // Saving also writes the listing, under the same name with the extension .cross.
  ASSERT_TRUE(sys::ReadWholeFile(Path("list.cross"), text));
  EXPECT_EQ(text.substr(0, 15), "Intersections\r\n");
  // El(1) holds 1.5 and -0.25; a positive number has a blank where the minus would stand.
  EXPECT_NE(text.find("\r\n1  1.50000000000000E+0000 -2.50000000000000E-0001\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n6 -1.23456789000000E+0005  1.00000000000000E-0300\r\n"), std::string::npos);

  // A larger list before the load: the following Add still grows properly.
  TSpisok t;
  for (int i = 1; i <= 150; ++i) t.Add(El(1000 + i));
  ASSERT_TRUE(t.LoadFromFile(spi));
  EXPECT_EQ(t.NumbActive(), 1);
  ASSERT_EQ(t.Count(), 6);
  // Loading replaces the capacity of 202 with exactly 6, so the next Add gives 6 + 101 = 107.
  EXPECT_EQ(t.CountMem(), 6);
  for (int i = 1; i <= 5; ++i) {
    TElSpis e{};
    t.Get(i, e);
    ExpectSame(e, El(i));
  }
  TElSpis e{};
  t.Get(6, e);
  ExpectSame(e, neg);
  t.Add(El(7));
  EXPECT_EQ(t.Count(), 7);
  EXPECT_EQ(t.CountMem(), 107);
  t.Get(7, e);
  ExpectSame(e, El(7));
}

TEST_F(Spisok, EmptyListWritesOnlyTheCount) {
  TSpisok s;
  const std::string spi = Path("empty.spi");
  ASSERT_TRUE(s.SaveToFile(spi));
  std::string data;
  ASSERT_TRUE(sys::ReadWholeFile(spi, data));
  EXPECT_EQ(data, std::string(4, '\0'));
  EXPECT_FALSE(sys::FileExists(Path("empty.cross")));
  TSpisok t;
  t.Add(El(1));
  ASSERT_TRUE(t.LoadFromFile(spi));
  EXPECT_EQ(t.Count(), 0);
  t.Add(El(2));
  EXPECT_EQ(t.Count(), 1);
}

TEST_F(Spisok, DamagedListFilesLeaveTheListAlone) {
  TSpisok good;
  for (int i = 1; i <= 3; ++i) good.Add(El(i));
  ASSERT_TRUE(good.SaveToFile(Path("good.spi")));
  std::string data;
  ASSERT_TRUE(sys::ReadWholeFile(Path("good.spi"), data));

  auto withCount = [&](int32_t n, size_t keep) {
    std::string d = data.substr(0, keep);
    // Overwrites only the stored count, leaving the record bytes as they were.
    if (d.size() >= 4) std::memcpy(d.data(), &n, 4);
    return d;
  };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"huge.spi", withCount(0x7fffffff, data.size())},
      {"negative.spi", withCount(-1, data.size())},
      {"truncated.spi", withCount(3, data.size() - 1)},
      {"short.spi", std::string("\x01\x00", 2)},
      {"zero.spi", std::string()},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(sys::WriteWholeFile(Path(c.name), c.bytes));
    TSpisok s;
    s.Add(El(42));
    EXPECT_FALSE(s.LoadFromFile(Path(c.name))) << c.name;
    ASSERT_EQ(s.Count(), 1) << c.name;
    EXPECT_EQ(s.NumbActive(), 0) << c.name;
    TElSpis e{};
    s.Get(1, e);
    ExpectSame(e, El(42));
  }
  TSpisok s;
  EXPECT_FALSE(s.LoadFromFile(Path("missing.spi")));
  EXPECT_FALSE(s.SaveToFile(Path("no_such_dir/x.spi")));
}

TEST_F(Spisok, OutsideTextFile) {
  // Covers a blank line, leading spaces, a tab, trailing words, mixed line ends and a last line
  // without one.
  ASSERT_TRUE(sys::WriteWholeFile(Path("pts.txt"), "75.5 60.25\r\n\r\n  -1e3\t2 rest of line\n3 4"));
  TSpisok s;
  ASSERT_TRUE(s.LoadFromVneshFile(Path("pts.txt")));
  EXPECT_EQ(s.NumbActive(), 1);
  ASSERT_EQ(s.Count(), 3);
  EXPECT_EQ(s.CountMem(), 3);
  TElSpis e{};
  s.Get(1, e);
  // The first number of a line lands in the last field and the second in the one before it.
  ExpectSame(e, TElSpis{1, 0, 0, 60.25, 75.5});
  s.Get(2, e);
  ExpectSame(e, TElSpis{1, 0, 0, 2, -1000});
  s.Get(3, e);
  ExpectSame(e, TElSpis{1, 0, 0, 4, 3});

  // The first line is valid, yet the bad second one rejects the whole file and the three earlier
  // elements stay.
  ASSERT_TRUE(sys::WriteWholeFile(Path("bad.txt"), "1 2\nabc 3\n"));
  EXPECT_FALSE(s.LoadFromVneshFile(Path("bad.txt")));
  EXPECT_EQ(s.Count(), 3);
  EXPECT_FALSE(s.LoadFromVneshFile(Path("missing.txt")));
  EXPECT_EQ(s.Count(), 3);
}

TEST(SpisokExt, ExtensionIsReplacedInTheLastComponentOnly) {
  // The dot in b.c belongs to a directory; both slash and backslash end a component.
  EXPECT_EQ(ChangeSpisokExt("a/b.c/list.spi", ".cross"), "a/b.c/list.cross");
  EXPECT_EQ(ChangeSpisokExt("a/b.c/list", ".cross"), "a/b.c/list.cross");
  EXPECT_EQ(ChangeSpisokExt("C:\\x.y\\otl", ".cross"), "C:\\x.y\\otl.cross");
}

}  // namespace
