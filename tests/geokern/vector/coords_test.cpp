/*
 * Exercises a table of double rows through ICoords: rows go in through AddRow or Load, come out
 * through GetRow and GetValue, and are written as fixed-point text by Save. CreateCoords gives an
 * empty table for a null path and otherwise loads the file, so the tests compare either the saved
 * bytes or the rows copied out by Contents with expected values. A new object counts zero
 * references, so a single Release without an AddRef destroys it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "geokern/geokern.h"
#include "platform/sys/numtext.h"
#include "scratch.h"

namespace {

using smalltest::Scratch;
using Rows = std::vector<std::vector<double>>;

// Copies the rows by value, so the result stays usable after the table changes or is released. It
// relies on GetRow pointing at GetColumnCount() consecutive doubles.
Rows Contents(ICoords* t) {
  Rows out;
  for (int32_t r = 0; r < t->GetRowCount(); ++r) {
    const double* row = t->GetRow(r);
    out.emplace_back(row, row + t->GetColumnCount());
  }
  return out;
}

TEST(Coords, SaveWritesFixedFieldsAndLoadsBack) {
  Scratch dir;
  ICoords* t = CreateCoords(nullptr, 4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetColumnCount(), 4);
  const double row[] = {1, 2, 3.5, -4};
  EXPECT_EQ(t->AddRow(row), 0);
  // The first value has more digits than a double holds and fills the 20 places exactly. The
  // second rounds to zero at ten decimals but keeps its minus sign in the text. The last needs 27
  // characters, so its field grows past 20 instead of being cut.
  const double row2[] = {123456789.0123456789, -0.00000000004, 1e-11, 6e15};
  EXPECT_EQ(t->AddRow(row2), 1);
  ASSERT_TRUE(t->Save((dir / "a.corners").c_str()));
  EXPECT_EQ(Scratch::Read(dir / "a.corners"),
            "        1.0000000000         2.0000000000         3.5000000000        -4.0000000000 \r\n"
            "123456789.0123456717        -0.0000000000         0.0000000000 6000000000000000.0000000000 \r\n");

  ICoords* back = CreateCoords((dir / "a.corners").c_str(), 4);
  ASSERT_NE(back, nullptr);
  // Since -0.0 == 0.0, this comparison cannot see the sign of a zero; the byte comparison above
  // does that.
  EXPECT_EQ(Contents(back), (Rows{{1, 2, 3.5, -4}, {123456789.0123456789, -0.0, 0.0, 6e15}}));
  back->Release();
  t->Release();
}

struct LoadCase {
  const char* name;
  std::string bytes;
  bool ok;
  Rows rows;  // what the table holds afterwards
};

TEST(Coords, LoadTakesFullRowsAndStopsAtAShortOne) {
  // A line that starts with a letter, a plus or a point is passed over and the load still
  // succeeds. A line that starts with a number but yields fewer than four fails the load, and the
  // rows read before it stay in the table.
  const std::vector<LoadCase> cases = {
      {"comment, empty line, two rows",
       "corner points of sheet\n\n1 2 3 4\n5 6 7 8\n",
       true,
       {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"short row stops the load", "1 2 3 4\n1 2 3\n5 6 7 8\n", false, {{1, 2, 3, 4}}},
      {"short row first", "9 8 7\n", false, {}},
      {"extra numbers ignored", "1 2 3 4 5 6\n", true, {{1, 2, 3, 4}}},
      {"any white space, exponents", "\t1e2\t -2.5   3E-1 4\r\n", true, {{100, -2.5, 0.3, 4}}},
      {"plus or point first: no row", "+1 2 3 4\n.5 1 2 3\n", true, {}},
      {"text ends the numbers of a row", "1 2 x 3 4\n", false, {}},
      {"forms atof reads",
       "0x10 -1.5e+3 1e400 -0\n",
       true,
       {{16, -1500, std::numeric_limits<double>::infinity(), -0.0}}},
      {"CR line ends, no final one", "1 2 3 4\r5 6 7 8", true, {{1, 2, 3, 4}, {5, 6, 7, 8}}},
      {"empty file", "", true, {}},
  };
  Scratch dir;
  for (const auto& c : cases) {
    ICoords* t = CreateCoords(nullptr, 4);
    EXPECT_EQ(t->Load(dir.Put("t.txt", c.bytes).c_str()), c.ok) << c.name;
    // Checked after a failed load too, because the rows kept before the short one are part of the
    // expected result.
    EXPECT_EQ(Contents(t), c.rows) << c.name;
    t->Release();
  }
}

TEST(Coords, CreateLoadsOrFails) {
  Scratch dir;
  EXPECT_EQ(CreateCoords((dir / "missing.corners").c_str(), 4), nullptr);
  // Load on an existing table keeps the rows before a short one, but creation from such a file
  // yields no object at all.
  EXPECT_EQ(CreateCoords(dir.Put("short.corners", "1 2 3\n").c_str(), 4), nullptr);
  EXPECT_EQ(CreateCoords(nullptr, 0), nullptr);
  EXPECT_EQ(CreateCoords(nullptr, -3), nullptr);
  ICoords* t = CreateCoords(nullptr, 2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetRowCount(), 0);
  // Load appends to what is there.
  const double r[] = {-1, -2};
  t->AddRow(r);
  EXPECT_TRUE(t->Load(dir.Put("two.txt", "3 4\n").c_str()));
  EXPECT_EQ(Contents(t), (Rows{{-1, -2}, {3, 4}}));
  EXPECT_FALSE(t->Save((dir / "no/such/dir.txt").c_str()));
  t->Release();
}

TEST(Coords, RowsOutsideTheTableAreRefused) {
  ICoords* t = CreateCoords(nullptr, 3);
  const double a[] = {1, 2, 3}, b[] = {4, 5, 6}, c[] = {7, 8, 9};
  t->AddRow(a);
  t->AddRow(b);
  t->AddRow(c);
  EXPECT_EQ(t->GetValue(1, 2), 6);
  // -1 and 3 lie just outside the three rows; the two extremes would expose an index calculation
  // that overflows.
  for (int32_t row : {-1, 3, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(t->GetValue(row, 0), 0) << row;
    EXPECT_EQ(t->GetRow(row), nullptr) << row;
    EXPECT_FALSE(t->DeleteRow(row)) << row;
  }
  // A refused cell reads as 0, the same as a stored zero, so callers must check the range
  // themselves to tell them apart.
  EXPECT_EQ(t->GetValue(0, -1), 0);
  EXPECT_EQ(t->GetValue(0, 3), 0);
  EXPECT_EQ(t->AddRow(nullptr), -1);
  EXPECT_EQ(t->GetRowCount(), 3);

  // A row handed out stays put while other rows come and go.
  const double* first = t->GetRow(0);
  for (int i = 0; i < 1000; ++i) t->AddRow(b);
  EXPECT_TRUE(t->DeleteRow(t->GetRowCount() - 1));  // the last row
  EXPECT_TRUE(t->DeleteRow(1));
  // Of 1003 rows two are deleted, which leaves 1001, and the row {7, 8, 9} moves from index 2 to
  // 1. Row 0 must keep its address through all this, so growing the table may not move row
  // storage.
  EXPECT_EQ(t->GetRow(0), first);
  EXPECT_EQ(first[2], 3);
  EXPECT_EQ(t->GetValue(1, 0), 7);
  EXPECT_EQ(t->GetRowCount(), 1001);
  t->Clear();
  EXPECT_EQ(t->GetRowCount(), 0);
  EXPECT_EQ(t->GetRow(0), nullptr);
  t->Release();
}

TEST(Coords, FieldsAreThoseOfPrintf) {
  Scratch dir;
  ICoords* t = CreateCoords(nullptr, 1);
  // One value per row makes each line of the file a single field. The odd multiples of 1/2048
  // added below have exactly eleven decimals ending in 5 (1/2048 = 0.00048828125), so they are
  // true ties when rounded to ten.
  std::vector<double> values = {0.5,     -0.5,     0.00000000005, 0.00000000015, 1e20, -1e300, 2.5e-11,
                                1.0 / 3, 99999.99999999999, 1e9 + 0.123456789, std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  // Ties at the eleventh decimal, the largest values of the short path and
  // the smallest beyond it, and many ordinary ones.
  for (int k = 1; k < 200; k += 2) values.push_back(k / 2048.0);
  for (double v : {1e8, 99999999.99999999, 99999999.999999985, 0.99999999995, 5e-11, 4.9999999999999995e-11,
                   1e-300, 4.9e-324})
    values.insert(values.end(), {v, -v});
  std::mt19937_64 rng(11);
  for (int i = 0; i < 3000; ++i) {
    // Gives powers from 1e-12 to 1e9. The cast to int must come before the subtraction, or the
    // unsigned remainder would wrap instead of going negative.
    double mag = std::pow(10.0, int(rng() % 22) - 12);
    values.push_back((double(rng() % 2000001) - 1000000) / 1000000 * mag);
  }
  std::string want;
  for (double v : values) {
    t->AddRow(&v);
    want += sys::FormatC("%20.10f \r\n", v);
  }
  ASSERT_TRUE(t->Save((dir / "p.txt").c_str()));
  EXPECT_EQ(Scratch::Read(dir / "p.txt"), want);
  t->Release();
}

TEST(Coords, WideRowsReadBackWhole) {
  // A row of 40 fields is 840 characters long; it must load as one row.
  Scratch dir;
  ICoords* t = CreateCoords(nullptr, 40);
  std::vector<double> row(40);
  // Multiples of a quarter are exact in binary and in ten decimals, so the rows read back can be
  // compared for equality.
  for (int i = 0; i < 40; ++i) row[size_t(i)] = i * 1000.25 - 7;
  t->AddRow(row.data());
  t->AddRow(row.data());
  ASSERT_TRUE(t->Save((dir / "wide.txt").c_str()));
  ICoords* back = CreateCoords((dir / "wide.txt").c_str(), 40);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Contents(back), Contents(t));
  back->Release();
  t->Release();
}

TEST(Coords, ReferenceCount) {
  // Released right after its creation: destroyed at once (a leak would fail
  // the sanitizer run).
  EXPECT_EQ(CreateCoords(nullptr, 2)->Release(), 0);
  ICoords* t = CreateCoords(nullptr, 2);
  // AddRef returns the new count, so the first call gives 1 and the matching Release gives 0 and
  // destroys the object; t is then assigned afresh before its next use.
  EXPECT_EQ(t->AddRef(), 1);
  EXPECT_EQ(t->Release(), 0);
  t = CreateCoords(nullptr, 2);
  EXPECT_EQ(t->AddRef(), 1);
  EXPECT_EQ(t->AddRef(), 2);
  EXPECT_EQ(t->Release(), 1);
  EXPECT_EQ(t->GetColumnCount(), 2);  // still alive
  EXPECT_EQ(t->Release(), 0);
}

}  // namespace
