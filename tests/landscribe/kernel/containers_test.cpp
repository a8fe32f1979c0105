/*
 * Exercises the growable lists and the packed records they hold, through element positions that
 * count from 1. Memory failures are produced by swapping the lists' reallocation function for one
 * that returns null, and the refusals are then read back from the recorded user messages. The sort
 * tests compare the lists with a plain quicksort written out here, because the order of equal keys
 * is checked as well as the order of the keys. The remaining tests pin down growth, range checks
 * and the differences between list types in what a refused or empty call leaves behind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "platform/ui/interaction.h"

namespace {

// --- shared records ---------------------------------------------------------

TEST(MyTypes, PackedLayoutsHaveTheirFileSizes) {
  // The double directly follows a 4-byte integer. With natural 8-byte alignment it would sit at
  // offset 8, so these offsets fail if the packing is lost.
  EXPECT_EQ(offsetof(TDoubleInt, ValDouble), 4u);
  EXPECT_EQ(offsetof(TPointAttr, eq), 16u);
  EXPECT_EQ(offsetof(TPointAttr, inner), 24u);
  EXPECT_EQ(offsetof(TPointAttr, see), 25u);
  EXPECT_EQ(offsetof(TObjGab, Gab), 4u);
  EXPECT_EQ(offsetof(TArrPointsXY, X), 4u);
  EXPECT_EQ(offsetof(TArrPointsXY, Y), 804u);
  EXPECT_EQ(offsetof(TElEdge, FlagLeft), 20u);
  EXPECT_EQ(offsetof(TElEdge, NLeftOut), 22u);
  // Lists of unaligned records lie end to end.
  TDoubleInt di[3];
  // Two steps of 12 bytes, 4 for the integer and 8 for the double. Padding to 8-byte alignment
  // would make it 32.
  EXPECT_EQ(reinterpret_cast<char*>(&di[2]) - reinterpret_cast<char*>(&di[0]), 24);
  TPointAttr pa[2];
  EXPECT_EQ(reinterpret_cast<char*>(&pa[1]) - reinterpret_cast<char*>(&pa[0]), 26);
  // The metric buffers of one object: 64000 points in 1000 parts.
  EXPECT_EQ(sizeof(TPointsDouble), 64000u * 16u);
  EXPECT_EQ(sizeof(TXYZPoints), 64000u * 24u);
  EXPECT_EQ(sizeof(TArrCount), 4000u);
}

// --- memory failures --------------------------------------------------------

void* RefuseAll(void*, size_t) { return nullptr; }

// Runs its tests with an allocator that refuses all requests. A test that needs filled lists first
// puts old_ back for a while.
class NoMemory : public ::testing::Test {
 protected:
  // Messages are cleared first so that LastMessage can't return one left by an earlier test.
  // SetContRealloc hands back the function it replaces, which TearDown needs.
  void SetUp() override {
    ui::ClearRecordedQuestions();
    old_ = SetContRealloc(&RefuseAll);
  }
  // The replacement outlives the test body, so without this step lists in later tests could not
  // grow either.
  void TearDown() override { SetContRealloc(old_); }
  // Gives an empty string when nothing was recorded, so a missing message shows up as a failed
  // comparison and back() is not called on an empty list.
  std::string LastMessage() const {
    return ui::RecordedQuestions().empty() ? std::string() : ui::RecordedQuestions().back().text;
  }
  TContRealloc old_ = nullptr;
};

TEST_F(NoMemory, ReservationShowsTheListAndTheByteCountAndKeepsTheList) {
  TIntCont ic;
  // The request includes 10 spare elements: 100010 elements of 4 bytes make the 400040 in the
  // message.
  EXPECT_FALSE(ic.SetMem(100000));
  EXPECT_EQ(LastMessage(), "IntCont. Слишком большой заказ памяти 400040");
  // The literals in this test must be compiled as Windows-1251 too. In UTF-8 the 25 Cyrillic
  // letters would take two bytes each and the length would be 69.
  EXPECT_EQ(LastMessage().size(), 44u);  // Windows-1251: one byte a letter
  EXPECT_EQ(uint8_t(LastMessage()[9]), 0xD1u);  // "С"
  EXPECT_EQ(ic.CountMem(), 0);

  struct Case {
    std::string expected;
    std::function<void()> act;
  };
  TDoubleCont dc;
  TStringCont sc;
  TRecCont rc;
  // The record size enters the byte count: 11 records of 36 bytes make 396. The string passed to
  // AddVal below has 37 characters, enough to fill one record.
  rc.SetSizeRecInByte(36);
  TDoubleIntCont dic;
  TIntIntCont iic;
  T3IntCont tic;
  TByteCont bc;
  TDoubleDoubleCont ddc;
  T3DoubleCont tdc;
  // Adding one element asks for 11, the element and 10 spare, so doubles need 88 bytes and 12-byte
  // records 132. SetVal(5) on the byte list asks for 5 + 10 = 15. The point lists give 21 * 16 =
  // 336 and 11 * 24 = 264.
  std::vector<Case> cases = {
      {"DoubleCont. Слишком большой заказ памяти 88", [&] { dc.AddVal(1); }},
      {"ByteCont. Слишком большой заказ памяти 15", [&] { bc.SetVal(5, 1); }},
      {"StringCont. Слишком большой заказ памяти " + std::to_string(11 * sizeof(std::string)), [&] { sc.AddVal("a"); }},
      {"RecCont. Слишком большой заказ памяти 396", [&] { rc.AddVal("0123456789012345678901234567890123456"); }},
      {"DoubleIntCont. Слишком большой заказ памяти 132", [&] { dic.AddVal({1, 2}); }},
      {"IntIntCont. Слишком большой заказ памяти 88", [&] { EXPECT_FALSE(iic.AddVal({1, 2})); }},
      {"3IntCont. Слишком большой заказ памяти 132", [&] { tic.AddVal({1, 2, 3}); }},
      // Point lists: CalcCountMem gives 11 for the first point, plus 10 spare
      // in TDoubleDoubleCont and none in T3DoubleCont.
      {"DoubleDoubleCont. Слишком большой заказ памяти 336", [&] { ddc.AddVal({1, 2}); }},
      {"3DoubleCont. Слишком большой заказ памяти 264", [&] { tdc.AddVal({1, 2, 3}); }},
  };
  // Clearing before each call lets the check demand exactly one message per refusal, so a repeated
  // report would fail as well as a missing one.
  for (auto& c : cases) {
    ui::ClearRecordedQuestions();
    c.act();
    ASSERT_EQ(ui::RecordedQuestions().size(), 1u) << c.expected;
    EXPECT_EQ(LastMessage(), c.expected);
  }
  // Counts are not negative, so a sum of zero shows that none of the lists took an element.
  EXPECT_EQ(dc.Count() + sc.Count() + rc.Count() + dic.Count() + iic.Count() + tic.Count() + bc.Count() +
                ddc.Count() + tdc.Count(),
            0);
}

TEST_F(NoMemory, FailedGrowthLeavesContentsAsTheyWere) {
  // The working allocator is needed to fill the list; refusal is switched on again once it has no
  // room left.
  SetContRealloc(old_);
  TIntCont ic;
  for (int i = 1; i <= 11; ++i) ic.AddVal(i);  // capacity 11, full
  SetContRealloc(&RefuseAll);
  // The insertion, the write at 20 and the append each need more than 11 elements, so each must
  // fail, report once and leave the values alone.
  EXPECT_FALSE(ic.InsertVal(1, 99));
  ic.SetValue(20, 5);
  ic.AddVal(12);
  EXPECT_EQ(ic.Count(), 11);
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(ic.GetValue(i), i);
  EXPECT_EQ(ui::RecordedQuestions().size(), 3u);
}

TEST_F(NoMemory, CountsBeyondIntegerRangeAreRefusedNotWrapped) {
  SetContRealloc(old_);
  TIntCont ic;
  // The sum is INT32_MAX + 5, which would turn negative in 32 bits. The expected byte count,
  // 8589934608, is therefore computed in 64 bits.
  EXPECT_FALSE(ic.SetMem(INT32_MAX - 5));  // + 10 spare does not fit a count
  EXPECT_EQ(LastMessage(), "IntCont. Слишком большой заказ памяти " + std::to_string((int64_t(INT32_MAX) + 5) * 4));
  TDoubleDoubleCont d;
  d.AddVal({1, 1});
  d.AddVal({2, 1});
  ui::ClearRecordedQuestions();
  EXPECT_FALSE(d.InsertPointsToSector(INT32_MAX));  // refused, and it says so
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(ui::RecordedQuestions().size(), 1u);
}

// --- common rules -----------------------------------------------------------

TEST(Containers, OutOfRangeReadsGiveZeroValues) {
  TIntCont ic;
  TDoubleCont dc;
  TByteCont bc;
  TStringCont sc;
  TDoubleIntCont dic;
  TIntIntCont iic;
  T3IntCont tic;
  // The first pass reads empty lists and the second lists of three, so the index just past the end
  // is 1 and then 4. INT32_MIN is there because subtracting 1 to get a zero-based index would
  // overflow if done before the range check.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t ind : {0, -5, pass == 0 ? 1 : 4, INT32_MIN, INT32_MAX}) {
      EXPECT_EQ(ic.GetValue(ind), 0);
      EXPECT_EQ(dc.GetVal(ind), 0.0);
      EXPECT_EQ(bc.GetVal(ind), 0);
      EXPECT_EQ(sc.GetVal(ind), "");
      EXPECT_EQ(sc.GetPointerToString(ind), nullptr);
      TDoubleInt di = dic.GetVal(ind);
      int32_t vi = di.ValInt;
      double vd = di.ValDouble;  // packed: read into aligned locals
      EXPECT_EQ(vi, 0);
      EXPECT_EQ(vd, 0.0);
      EXPECT_EQ(int(iic.GetVal(ind).X), 0);
      EXPECT_EQ(iic.GetPointerToCurrPoint(ind), nullptr);
      EXPECT_EQ(int(tic.GetVal(ind).Int3), 0);
    }
    // Second pass: lists of 3 elements.
    for (int i = 1; i <= 3; ++i) {
      // Filling comes at the end of the pass, after the reads, so that the first pass sees empty
      // lists.
      ic.AddVal(7);
      dc.AddVal(7);
      bc.SetVal(i, 7);
      sc.AddVal("x");
      dic.AddVal({7, 7});
      ASSERT_TRUE(iic.AddVal({7, 7}));
      tic.AddVal({7, 7, 7});
    }
  }
}

TEST(Containers, WritesPastTheEndGrowWithZeroFill) {
  TIntCont ic;
  // Position 0 lies before the first element, so the write is ignored; position 5 on the empty
  // list creates five elements.
  ic.SetValue(0, 7);
  EXPECT_EQ(ic.Count(), 0);
  ic.SetValue(5, 7);
  ASSERT_EQ(ic.Count(), 5);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ic.GetValue(i), 0);
  EXPECT_EQ(ic.GetValue(5), 7);

  TStringCont sc;
  sc.SetVal(3, "c");
  ASSERT_EQ(sc.Count(), 3);
  // A gap element is a real empty string with a valid pointer, unlike a position out of range, for
  // which the pointer is null.
  EXPECT_STREQ(sc.GetPointerToString(1), "");
  EXPECT_EQ(sc.GetVal(3), "c");

  TRecCont rc;
  rc.SetSizeRecInByte(3);
  ASSERT_TRUE(rc.SetVal(3, "abc"));
  EXPECT_EQ(rc.Count(), 3);
  // The length of 9, three records of 3 bytes, must be given because the expected text starts with
  // zero bytes and would otherwise end at once.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rc.GetPointerToData()), 9), std::string("\0\0\0\0\0\0abc", 9));
  EXPECT_FALSE(rc.SetVal(0, "abc"));
  EXPECT_FALSE(rc.SetVal(1, nullptr));
  char buf[4] = "zzz";
  EXPECT_FALSE(rc.GetVal(4, buf));
  EXPECT_STREQ(buf, "zzz");  // untouched
  // GetVal copies the 3 bytes of the record and adds no terminator; the string comparison works
  // because buf[3] still holds the zero from its initialisation.
  EXPECT_TRUE(rc.GetVal(3, buf));
  EXPECT_STREQ(buf, "abc");
}

TEST(Containers, InsertAndDeleteRanges) {
  auto make = [](int n) {
    TIntCont c;
    for (int i = 1; i <= n; ++i) c.AddVal(i);
    return c;
  };
  TIntCont c = make(5);
  // An insertion position may run from 1 to Count() + 1. With five elements 6 appends, while 7
  // would leave a gap and is refused.
  EXPECT_FALSE(c.InsertVal(7, 9));
  EXPECT_FALSE(c.InsertVal(0, 9));
  EXPECT_TRUE(c.InsertVal(6, 6));
  EXPECT_TRUE(c.InsertVal(1, 0));
  EXPECT_EQ(c.Count(), 7);
  EXPECT_EQ(c.GetValue(1), 0);
  EXPECT_EQ(c.GetValue(7), 6);

  struct Case {
    int beg, end;
    bool ok;
    std::vector<int> left;
  };
  // An end past the last element is cut to the count, so 2..1000 leaves only the first value. A
  // start of 0, a start past the end or a reversed range is refused and the list stays whole.
  for (const Case& k : std::vector<Case>{{2, 1000, true, {1}},
                                         {6, 7, false, {1, 2, 3, 4, 5}},
                                         {0, 2, false, {1, 2, 3, 4, 5}},
                                         {3, 2, false, {1, 2, 3, 4, 5}},
                                         {2, 3, true, {1, 4, 5}},
                                         {1, 5, true, {}}}) {
    TIntCont d = make(5);
    EXPECT_EQ(d.DelArrVal(k.beg, k.end), k.ok) << k.beg << ".." << k.end;
    ASSERT_EQ(d.Count(), int(k.left.size()));
    for (size_t i = 0; i < k.left.size(); ++i) EXPECT_EQ(d.GetValue(int(i) + 1), k.left[i]);
  }
  TIntCont e = make(3);
  EXPECT_FALSE(e.DelVal(4));
  EXPECT_TRUE(e.DelVal(2));
  EXPECT_EQ(e.GetValue(2), 3);
}

TEST(Containers, GrowthAddsTenSpareElements) {
  TIntCont c;
  std::vector<int> caps;
  // Capacity is noted only when it changes: the 1st, 12th and 23rd additions find no room and ask
  // for 1 + 10, 12 + 10 and 23 + 10.
  for (int i = 1; i <= 25; ++i) {
    c.AddVal(i);
    if (caps.empty() || caps.back() != c.CountMem()) caps.push_back(c.CountMem());
  }
  EXPECT_EQ(caps, (std::vector<int>{11, 22, 33}));
  // Capacity never shrinks; Clear keeps it, ClearAll frees it.
  ASSERT_TRUE(c.DelArrVal(1, 25));
  EXPECT_EQ(c.CountMem(), 33);
  c.Clear();
  EXPECT_EQ(c.CountMem(), 33);
  c.ClearAll();
  EXPECT_EQ(c.CountMem(), 0);
  EXPECT_EQ(c.GetPointerToData(), nullptr);
  EXPECT_TRUE(c.SetMem(5));
  EXPECT_EQ(c.CountMem(), 15);
}

TEST(Containers, CalcCountMemTable) {
  struct Case {
    int need, mem, minAdd, maxAdd;
    double k;
    bool grow;
    int newMem;
  };
  // The spare amount is the need times k, rounded and kept between minAdd and maxAdd. So 500 grows
  // to 500 + 500, 20000 gets no more than 10000 extra, and 5 gets at least 10. Nothing grows when
  // the need already fits or is 0, even with a negative capacity.
  for (const Case& c : std::vector<Case>{
           {5, 0, 10, 10000, 1.0, true, 15},
           {500, 100, 10, 10000, 1.0, true, 1000},
           {20000, 15000, 10, 10000, 1.0, true, 30000},
           {100, 100, 10, 10000, 1.0, false, 100},
           {0, -5, 10, 10000, 1.0, false, -5},
           {10, 0, 0, 0, 0.0, true, 11},          // MinAdd at least 1
           {10, 0, 10, 5, 1.0, true, 20},         // MaxAdd at least MinAdd
           {5, 0, 1, 100, 0.5, true, 7},          // 2.5 rounds to even 2
           {7, 0, 1, 100, 0.5, true, 11},         // 3.5 rounds to even 4
           {200000, 0, 10, 100000, 1.0, true, 300000},
           {INT32_MAX - 1, 0, 10, 10000, 1.0, true, INT32_MAX},  // saturates
       }) {
    // Starting from -1 shows that the new capacity is written even when no growth is needed.
    int32_t nm = -1;
    EXPECT_EQ(CalcCountMem(c.need, c.mem, nm, c.minAdd, c.maxAdd, c.k), c.grow) << c.need;
    EXPECT_EQ(nm, c.newMem) << c.need;
  }
}

// --- TIntCont ---------------------------------------------------------------

TEST(IntCont, ArrDataTagsAndCopies) {
  TIntCont a;
  int32_t v[] = {3, 1, 2};
  a.SetTags(1, 2, 3, 4);
  ASSERT_TRUE(a.SetArrData(v, 3));
  int32_t x1, y1, x2, y2;
  a.GetTags(x1, y1, x2, y2);
  EXPECT_EQ(x1 + y1 + x2 + y2, 0);  // cleared first
  a.SetTags(1, 2, 3, 4);
  EXPECT_TRUE(a.MySort());
  EXPECT_TRUE(a.Sorted());
  // The list now reads 1, 2, 3, 0 and is still marked as sorted. The flag tells that a sort was
  // done, not that the order holds, so code that relies on order must sort again after adding.
  a.AddVal(0);
  EXPECT_TRUE(a.Sorted());  // adding keeps the flag

  TIntCont b;
  b.CopyFrom(a);
  ASSERT_EQ(b.Count(), 4);
  EXPECT_EQ(b.GetValue(1), 1);
  EXPECT_EQ(b.GetValue(4), 0);
  EXPECT_TRUE(b.Sorted());
  b.GetTags(x1, y1, x2, y2);
  EXPECT_EQ(y2, 4);

  TIntCont empty;
  a.CopyTo(empty);
  EXPECT_EQ(empty.Count(), 4);
  TIntCont none;
  b.CopyFrom(none);  // an empty source only clears
  EXPECT_EQ(b.Count(), 0);
  EXPECT_FALSE(b.Sorted());
  b.GetTags(x1, y1, x2, y2);
  EXPECT_EQ(y2, 0);

  EXPECT_FALSE(a.SetArrData(nullptr, 3));
  EXPECT_EQ(a.Count(), 0);  // a refused call leaves the list empty
  a.AddArrVal(v, 0);
  EXPECT_EQ(a.Count(), 0);
  a.AddArrVal(v, 3);
  // The source lies in the list's own buffer, which growth may move, so the call has to cope with
  // a pointer into itself. The next SetArrData does the same with an overlapping range: from 3, 1,
  // 2, 3, 1, 2 it keeps 1, 2.
  a.AddArrVal(a.GetPointerToData(), 3);  // its own values
  EXPECT_EQ(a.Count(), 6);
  EXPECT_EQ(a.GetValue(6), 2);
  EXPECT_TRUE(a.SetArrData(a.GetPointerToData() + 1, 2));
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.GetValue(1), 1);
}

TEST(IntCont, AllValEquvalAndDelDbl) {
  TIntCont c;
  // Equality needs at least two values: both an empty list and a single value give false.
  EXPECT_FALSE(c.AllValEquval());
  c.AddVal(4);
  EXPECT_FALSE(c.AllValEquval());
  c.AddVal(4);
  EXPECT_TRUE(c.AllValEquval());
  c.AddVal(5);
  EXPECT_FALSE(c.AllValEquval());
  int32_t v[] = {5, 1, 5, 5, 2, 1, 1, 5};
  ASSERT_TRUE(c.SetArrData(v, 8));
  // Of 5, 1, 5, 5, 2, 1, 1, 5 only the second of each touching pair goes, leaving six. Sorting
  // brings equal values together, and the next call leaves 1, 2, 5.
  c.DelDbl();  // only neighbours
  EXPECT_EQ(c.Count(), 6);
  ASSERT_TRUE(c.MySort());
  c.DelDbl();
  ASSERT_EQ(c.Count(), 3);
  EXPECT_EQ(c.GetValue(1), 1);
  EXPECT_EQ(c.GetValue(2), 2);
  EXPECT_EQ(c.GetValue(3), 5);
}

// --- the quicksort ------------------------------------------------------------

// The sort as the program has always done it, written out plainly: the
// order of equal keys must come out the same.
template <class T, class Key>
void ReferenceSort(std::vector<T>& a, int L, int R, Key key) {
  // The pivot is the key of the middle element, taken before any swap. Another choice of pivot
  // could leave equal keys in a different order.
  int i = L, j = R;
  auto p = key(a[(L + R) / 2]);
  do {
    while (key(a[i]) < p) ++i;
    while (key(a[j]) > p) --j;
    // Both scans stop at keys equal to the pivot, so equal elements are swapped too, and this is
    // what moves them out of their starting order. Stepping both indices after the swap guarantees
    // that the loop ends.
    if (i <= j) {
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  // After the loop j is less than i, so the two ranges do not overlap; a range of one element
  // needs no call.
  if (L < j) ReferenceSort(a, L, j, key);
  if (i < R) ReferenceSort(a, i, R, key);
}

TEST(Sort, EqualKeysEndWhereTheQuicksortPutsThem) {
  std::mt19937 rng(7);
  for (int n : {2, 3, 10, 257, 5000}) {
    for (int keys : {1, 3, 50}) {
      std::vector<TDoubleInt> v(n);
      // ValInt records the starting position, so comparing it afterwards checks where each element
      // went, which equal keys alone would not show. One distinct key makes the whole list a tie.
      for (int i = 0; i < n; ++i) v[i] = {i, double(rng() % keys)};
      TDoubleIntCont c;
      for (auto& e : v) c.AddVal(e);
      ASSERT_TRUE(c.MySort());
      EXPECT_TRUE(c.Sorted());
      ReferenceSort(v, 0, n - 1, [](const TDoubleInt& e) { return e.ValDouble; });
      for (int i = 0; i < n; ++i) ASSERT_EQ(int(c.GetVal(i + 1).ValInt), int(v[i].ValInt)) << n << " " << keys << " " << i;
    }
  }
  // Small fixed case: (key, tag) 1a 0b 1c 0d 1e.
  TIntIntCont p;
  // Tags start as 1 2 3 4 5 with pivot key 1. Swapping the ends gives 5 2 3 4 1, then the third
  // and fourth change places: 5 2 4 3 1. Sorting the left three turns 5 2 4 into 4 2 5 and the
  // right two become 1 3, hence 4 2 5 1 3.
  for (TPoint q : {TPoint{1, 1}, TPoint{0, 2}, TPoint{1, 3}, TPoint{0, 4}, TPoint{1, 5}}) ASSERT_TRUE(p.AddVal(q));
  ASSERT_TRUE(p.MySort(1));
  std::vector<int> tags;
  for (int i = 1; i <= 5; ++i) tags.push_back(p.GetVal(i).Y);
  EXPECT_EQ(tags, (std::vector<int>{4, 2, 5, 1, 3}));
}

TEST(Sort, KeysOfIntegerPoints) {
  struct Case {
    int key;
    bool ok;
    std::vector<TPoint> out;
  };
  // Key 3 orders by X and then by Y. Keys 2 and 4 go by Y first and agree here because the Y
  // values all differ. Keys 0 and 5 are refused and leave the points in the order they were added.
  for (const Case& c : std::vector<Case>{{3, true, {{0, 5}, {1, 1}, {1, 2}}},
                                         {4, true, {{1, 1}, {1, 2}, {0, 5}}},
                                         {2, true, {{1, 1}, {1, 2}, {0, 5}}},
                                         {0, false, {{1, 2}, {1, 1}, {0, 5}}},
                                         {5, false, {{1, 2}, {1, 1}, {0, 5}}}}) {
    TIntIntCont p;
    for (TPoint q : {TPoint{1, 2}, TPoint{1, 1}, TPoint{0, 5}}) ASSERT_TRUE(p.AddVal(q));
    EXPECT_EQ(p.MySort(c.key), c.ok);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(int(p.GetVal(i + 1).X), int(c.out[i].X)) << c.key;
      EXPECT_EQ(int(p.GetVal(i + 1).Y), int(c.out[i].Y)) << c.key;
    }
  }
  TIntIntCont one;
  ASSERT_TRUE(one.AddVal({1, 1}));
  // With fewer than two elements there is nothing to order, and the result is false, so false does
  // not have to mean a bad key.
  EXPECT_FALSE(one.MySort(1));
}

TEST(Sort, StringsByBytes) {
  TStringCont s;
  for (const char* t : {"b", "B", "a", "", "ab", "я", "Я"}) s.AddVal(t);
  ASSERT_TRUE(s.MySort());
  // Windows-1251: "Я" is 0xDF, "я" 0xFF, both after the Latin letters.
  std::vector<std::string> got;
  for (int i = 1; i <= s.Count(); ++i) got.push_back(s.GetVal(i));
  EXPECT_EQ(got, (std::vector<std::string>{"", "B", "a", "ab", "b", "Я", "я"}));
  EXPECT_TRUE(s.DelVal(1));
  // Six strings remain after the deletion, so 7 is out of range until the next AddVal makes it
  // valid.
  EXPECT_FALSE(s.DelVal(7));
  EXPECT_EQ(s.GetVal(1), "B");
  s.AddVal(s.GetVal(1));
  EXPECT_EQ(s.GetVal(7), "B");
  TStringCont one;
  one.AddVal("x");
  EXPECT_FALSE(one.MySort());
}

// --- other lists ----------------------------------------------------------------

TEST(Containers, ByteAndDoubleLists) {
  TByteCont b;
  EXPECT_FALSE(b.FillAllData(3));
  uint8_t data[] = {1, 2, 3, 4};
  b.AddArrVal(data, 4);
  EXPECT_TRUE(b.FillAllData(9));
  EXPECT_EQ(b.GetVal(4), 9);
  EXPECT_TRUE(b.DelArrVal(2, 3));
  EXPECT_EQ(b.Count(), 2);

  TDoubleCont d;
  double dv[] = {1.5, 2.5};
  d.AddVal(9);
  // A refused call keeps the old contents here, whereas TIntCont and TRecCont are left empty by
  // one.
  EXPECT_FALSE(d.SetArrData(nullptr, 2));
  EXPECT_FALSE(d.SetArrData(dv, 0));
  EXPECT_EQ(d.Count(), 1);  // refused before clearing
  EXPECT_TRUE(d.SetArrData(dv, 2));
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.GetPointerToArray()[1], 2.5);
  d.SetVal(4, 1);
  EXPECT_EQ(d.GetVal(3), 0.0);
}

TEST(Containers, RecordList) {
  TRecCont r;
  EXPECT_EQ(r.SizeRecInByte(), 1);
  r.SetSizeRecInByte(4);
  int32_t v[] = {10, 20, 30};
  // The record list reports a zero count or a null source as failure, and the three records that
  // follow start from an empty list.
  EXPECT_FALSE(r.AddArrVal(v, 0));
  EXPECT_FALSE(r.AddArrVal(nullptr, 2));
  EXPECT_TRUE(r.AddArrVal(v, 3));
  int32_t x = 5;
  EXPECT_TRUE(r.InsertVal(2, &x));
  EXPECT_FALSE(r.InsertVal(6, &x));
  EXPECT_FALSE(r.InsertVal(1, nullptr));
  r.AddVal(r.GetPointerToData());  // its own first record
  int32_t out = 0;
  ASSERT_EQ(r.Count(), 5);
  ASSERT_TRUE(r.GetVal(2, &out));
  EXPECT_EQ(out, 5);
  ASSERT_TRUE(r.GetVal(5, &out));
  EXPECT_EQ(out, 10);
  EXPECT_TRUE(r.DelVal(1));
  ASSERT_TRUE(r.GetVal(1, &out));
  EXPECT_EQ(out, 5);
  EXPECT_FALSE(r.SetArrData(nullptr, 1));
  EXPECT_EQ(r.Count(), 0);  // cleared before the check
  EXPECT_TRUE(r.SetArrData(v, 2));
  EXPECT_EQ(r.Count(), 2);
  // The first AddArrVal reserved 3 + 10 records. Five records fitted into that, and refilling with
  // two does not shrink it.
  EXPECT_EQ(r.CountMem(), 13);
}

TEST(IntIntCont, MetricCopiesAndDistances) {
  TIntIntCont p;
  TPoint pts[] = {{0, 0}, {3, 4}, {3, 4}, {3, 10}};
  EXPECT_FALSE(p.SetSimpleMetric(nullptr, 2));
  EXPECT_TRUE(p.SetSimpleMetric(pts, 4));
  p.DelDbl();
  EXPECT_EQ(p.Count(), 3);
  double d;
  EXPECT_TRUE(p.CalcDist(1, 3, d));
  // The distance follows the line: 5 from (0,0) to (3,4) plus 6 up to (3,10). The straight
  // distance would be about 10.44. Equal or out-of-range positions fail, and for equal ones the
  // result is set to 0.
  EXPECT_DOUBLE_EQ(d, 11);
  EXPECT_FALSE(p.CalcDist(3, 3, d));
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(p.CalcDist(0, 2, d));
  EXPECT_EQ(int(p.GetPointerToCurrPoint(2)->Y), 4);

  TIntIntCont empty, q;
  q.CopyFrom(p);
  EXPECT_EQ(q.Count(), 3);
  // This differs from TIntCont, where copying from an empty list clears the target.
  q.CopyFrom(empty);  // leaves the list as it was
  EXPECT_EQ(q.Count(), 3);
  EXPECT_TRUE(q.AddSimpleMetric(q.GetPointerToSimpleMetric(), 3));
  EXPECT_EQ(q.Count(), 6);
  EXPECT_EQ(int(q.GetVal(6).Y), 10);

  // Squares of coordinate differences beyond 46341 overflow 32 bits.
  TIntIntCont big;
  ASSERT_TRUE(big.AddVal({0, 0}));
  ASSERT_TRUE(big.AddVal({100000, 0}));
  // Between the two extreme values even the plain difference, 4294967295, does not fit 32 bits, so
  // widening must come before the subtraction and not just before squaring.
  ASSERT_TRUE(big.AddVal({INT32_MAX, 0}));
  ASSERT_TRUE(big.AddVal({INT32_MIN, 0}));
  EXPECT_TRUE(big.CalcDist(1, 2, d));
  EXPECT_DOUBLE_EQ(d, 100000);
  EXPECT_TRUE(big.CalcDist(3, 4, d));
  EXPECT_DOUBLE_EQ(d, 4294967295.0);
  TPointDouble xy;
  int32_t ind;
  // The first segment uses up 100000, and the remaining 50000 runs along the second from x =
  // 100000. ind is the number of the segment that holds the point.
  EXPECT_TRUE(big.CalcCoordDist(150000, xy, ind));
  EXPECT_EQ(ind, 2);
  EXPECT_NEAR(xy.X, 150000, 1e-6);
}

TEST(IntIntCont, CoordinateAtADistance) {
  TIntIntCont p;
  ASSERT_TRUE(p.AddVal({0, 0}));
  ASSERT_TRUE(p.AddVal({10, 0}));
  ASSERT_TRUE(p.AddVal({10, 10}));
  struct Case {
    double dist;
    bool ok;
    double x, y;
    int ind;
  };
  // A distance that ends exactly on a vertex belongs to the segment before it: 10 gives segment 1
  // and 15 lies 5 into segment 2. The total length 20 is still accepted, while anything longer or
  // negative fails.
  for (const Case& c : std::vector<Case>{{5, true, 5, 0, 1},
                                         {0, true, 0, 0, 1},
                                         {10, true, 10, 0, 1},
                                         {15, true, 10, 5, 2},
                                         {20, true, 10, 10, 2},
                                         {20.5, false, 0, 0, 0},
                                         {-1, false, 0, 0, 0}}) {
    // Starting from 7 shows that a failed call really sets the point and the index to zero.
    TPointDouble xy{7, 7};
    int32_t ind = 7;
    EXPECT_EQ(p.CalcCoordDist(c.dist, xy, ind), c.ok) << c.dist;
    EXPECT_DOUBLE_EQ(xy.X, c.x) << c.dist;
    EXPECT_DOUBLE_EQ(xy.Y, c.y) << c.dist;
    EXPECT_EQ(ind, c.ind) << c.dist;
  }
  TIntIntCont seg;
  ASSERT_TRUE(seg.AddVal({0, 0}));
  ASSERT_TRUE(seg.AddVal({10, 0}));
  TPointDouble xy;
  int32_t ind;
  EXPECT_FALSE(seg.CalcCoordDist(11, xy, ind));
}

TEST(Containers, MovedListsKeepTheirElements) {
  std::vector<TIntCont> cells(3);
  // The value is stored before the outer vector grows, so a list that lost its buffer or kept a
  // stale pointer in the move would be noticed when it is read back.
  cells[1].AddVal(5);
  cells.emplace_back();  // reallocation moves the lists
  cells.resize(100);
  EXPECT_EQ(cells[1].GetValue(1), 5);
  EXPECT_EQ(cells[0].Count(), 0);
}

}  // namespace
