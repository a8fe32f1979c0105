/*
 * Tests two indexes with int32_t values, one keyed by 64-bit integers and one by C strings,
 * through their create, insert, find, delete, count, clear and free functions. A void* handle from
 * the create call is passed to the others and ends with the free call. The first two tests pin
 * down the rules with chosen keys; the last runs both indexes in step with std::map and compares
 * every result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "geokern/geokern.h"

namespace {

TEST(Int64Index, InsertNeverReplacesAndFindLeavesAbsentUntouched) {
  void* h = CreateII64();
  EXPECT_EQ(CountII64(h), 0);
  EXPECT_TRUE(InsertII64(h, 5, 10));
  EXPECT_FALSE(InsertII64(h, 5, 20));
  int32_t v = -1;
  EXPECT_TRUE(FindII64(h, 5, &v));
  EXPECT_EQ(v, 10);
  // A fresh marker value shows whether a failed find writes to its output.
  v = 77;
  EXPECT_FALSE(FindII64(h, 6, &v));
  EXPECT_EQ(v, 77);

  // Distinct keys that a careless packing or hashing would merge.
  const int64_t keys[] = {1, 4294967296LL, -1, 4294967295LL, 0, INT64_MIN, INT64_MAX, -4294967296LL};
  ClearII64(h);
  // Keeping the low 32 bits would merge -1 with 4294967295, and 0 with 4294967296; combining the
  // halves with exclusive or would merge 1 with 4294967296.
  for (size_t i = 0; i < std::size(keys); ++i) EXPECT_TRUE(InsertII64(h, keys[i], int32_t(i))) << keys[i];
  EXPECT_EQ(CountII64(h), int32_t(std::size(keys)));
  for (size_t i = 0; i < std::size(keys); ++i) {
    ASSERT_TRUE(FindII64(h, keys[i], &v));
    EXPECT_EQ(v, int32_t(i));
  }
  DeleteII64(h, 4294967296LL);
  DeleteII64(h, 12345);  // absent: nothing happens
  EXPECT_FALSE(FindII64(h, 4294967296LL, &v));
  EXPECT_TRUE(FindII64(h, 1, &v));
  EXPECT_EQ(CountII64(h), int32_t(std::size(keys)) - 1);

  ClearII64(h);
  EXPECT_EQ(CountII64(h), 0);
  ClearII64(h);  // clear of an empty index
  EXPECT_TRUE(InsertII64(h, 5, 30));  // present before the clear
  FreeII64(h);
  FreeII64(nullptr);
}

TEST(StringIndex, KeysAreExactBytesAndCopied) {
  void* h = CreateSI();
  EXPECT_TRUE(InsertSI(h, "abc", 1));
  EXPECT_TRUE(InsertSI(h, "ABC", 2));
  EXPECT_TRUE(InsertSI(h, "311", 3));
  EXPECT_TRUE(InsertSI(h, "311 ", 4));
  EXPECT_TRUE(InsertSI(h, "", 5));
  EXPECT_FALSE(InsertSI(h, "", 6));
  EXPECT_FALSE(InsertSI(h, "abc", 9));
  std::string long_key(100, 'k');
  EXPECT_TRUE(InsertSI(h, long_key.c_str(), 7));
  EXPECT_TRUE(InsertSI(h, "Кириллица", 8));

  char buf[32];
  std::strcpy(buf, "reused");
  EXPECT_TRUE(InsertSI(h, buf, 10));
  // Overwriting the caller's buffer after the insert shows that the index holds its own copy:
  // "reused" must still be found and "other" must not.
  std::strcpy(buf, "other");
  std::string long_copy = long_key;
  // The same check for a key of 100 characters; long_copy keeps the old text for the lookups
  // below.
  long_key.assign(100, 'x');

  struct {
    const char* key;
    int32_t value;
  } found[] = {{"abc", 1}, {"ABC", 2}, {"311", 3}, {"311 ", 4}, {"", 5},
               {long_copy.c_str(), 7}, {"Кириллица", 8}, {"reused", 10}};
  for (const auto& f : found) {
    int32_t v = -1;
    EXPECT_TRUE(FindSI(h, f.key, &v)) << f.key;
    EXPECT_EQ(v, f.value) << f.key;
  }
  int32_t v = 42;
  for (const char* absent : {"other", "Abc", "31", "кириллица", long_key.c_str()}) {
    EXPECT_FALSE(FindSI(h, absent, &v)) << absent;
    EXPECT_EQ(v, 42);
  }
  // Ten inserts were tried and the two duplicates refused, which leaves eight; deleting the long
  // key and the empty one then gives six.
  EXPECT_EQ(CountSI(h), 8);
  DeleteSI(h, "absent");
  DeleteSI(h, long_copy.c_str());
  DeleteSI(h, "");
  EXPECT_EQ(CountSI(h), 6);
  EXPECT_FALSE(FindSI(h, "", &v));
  ClearSI(h);
  EXPECT_EQ(CountSI(h), 0);
  EXPECT_TRUE(InsertSI(h, "abc", 11));
  FreeSI(h);
  FreeSI(nullptr);
}

// Random inserts, finds and deletes over a small key space (so runs of
// neighbouring slots form, wrap around and are shifted back on deletion),
// checked against std::map, with clears that keep or free the table.
TEST(Indices, AgreeWithOrderedMapUnderChurn) {
  std::mt19937_64 rng(7);
  void* ii = CreateII64();
  void* si = CreateSI();
  std::map<int64_t, int32_t> mi;
  std::map<std::string, int32_t> ms;
  for (int round = 0; round < 3; ++round) {
    int64_t space = round == 0 ? 50 : 5000;
    for (int step = 0; step < 60000; ++step) {
      // The rounds use keys -25 to 24, then -2500 to 2499, then multiples of 2^32 less 2500. In
      // the last round all keys have the same low 32 bits and differ only in the upper half.
      int64_t k = int64_t(rng() % uint64_t(space)) * (round == 2 ? 4294967296LL : 1) - space / 2;
      // Every third key gets twenty more characters, so short and long strings are mixed in one
      // index.
      std::string sk = "key" + std::to_string(k) + (k % 3 == 0 ? std::string(20, 'L') : "");
      int32_t val = int32_t(rng());
      int32_t got = 0, got_s = 0;
      switch (rng() % 3) {
        case 0:
          // emplace leaves an existing entry alone and returns false, which is the rule expected
          // of the insert functions.
          ASSERT_EQ(InsertII64(ii, k, val), mi.emplace(k, val).second);
          ASSERT_EQ(InsertSI(si, sk.c_str(), val), ms.emplace(sk, val).second);
          break;
        case 1:
          ASSERT_EQ(FindII64(ii, k, &got), mi.count(k) == 1);
          // The guard matters because mi[k] would add a missing key to the reference map and spoil
          // later comparisons.
          if (mi.count(k)) {
            ASSERT_EQ(got, mi[k]);
          }
          ASSERT_EQ(FindSI(si, sk.c_str(), &got_s), ms.count(sk) == 1);
          if (ms.count(sk)) {
            ASSERT_EQ(got_s, ms[sk]);
          }
          break;
        default:
          DeleteII64(ii, k);
          mi.erase(k);
          DeleteSI(si, sk.c_str());
          ms.erase(sk);
      }
      ASSERT_EQ(CountII64(ii), int32_t(mi.size()));
      ASSERT_EQ(CountSI(si), int32_t(ms.size()));
    }
    // The counts already agree, so finding each reference entry with its value proves that the
    // contents are equal.
    for (const auto& [k, val] : mi) {
      int32_t got = 0;
      ASSERT_TRUE(FindII64(ii, k, &got));
      ASSERT_EQ(got, val);
    }
    for (const auto& [k, val] : ms) {
      int32_t got = 0;
      ASSERT_TRUE(FindSI(si, k.c_str(), &got));
      ASSERT_EQ(got, val);
    }
    // The same handles serve the next round, so the indexes are refilled after a clear and not
    // built anew.
    ClearII64(ii);
    ClearSI(si);
    mi.clear();
    ms.clear();
  }
  FreeII64(ii);
  FreeSI(si);
}

}  // namespace
