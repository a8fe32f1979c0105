// Damaged small text files of the vector family (classification, passport,
// selection, coordinate table) read to their end: each case returns, with
// the reader's own failure at worst.
#include "robust_mutate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geokern/api/support.h"
#include "geokern/geokern.h"
#include "geokern/vector/classify.h"
#include "classify_sample.h"
#include "scratch.h"

namespace {

using smalltest::Scratch;

// Offsets of the first digit after each '=' of a text: where counts and
// numbers of the lines stand.
std::vector<size_t> ValueOffsets(const std::string& text) {
  std::vector<size_t> out;
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '=' || text[i] == ',') out.push_back(i + 1);
  return out;
}

// Text mutations: the generic ones plus digits grown into huge numbers and
// lines cut or doubled.
std::vector<robust::Case> TextMutations(const std::string& valid, uint64_t seed, size_t count) {
  std::vector<robust::Case> cases = robust::Mutations(valid, seed, count, {}, 300);
  robust::Rng rng(seed ^ 0x7E47);
  for (size_t at : ValueOffsets(valid)) {
    for (const char* v : {"99999999999999999999", "-2147483649", "1e400", "nan", "", "\"", "[", "="}) {
      robust::Case c{"insert " + std::string(v) + " at " + std::to_string(at), valid};
      c.bytes.insert(at, v);
      cases.push_back(std::move(c));
    }
  }
  for (size_t i = 0; i < 50; ++i) {
    robust::Case c{"long line " + std::to_string(i), valid};
    c.bytes.insert(rng.Below(valid.size()), std::string(70000 + rng.Below(1000), char('A' + rng.Below(26))));
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(RobustText, Classification) {
  const std::string valid = smalltest::SampleClassification();
  ASSERT_FALSE(valid.empty());
  Scratch dir;
  const std::string path = dir / "c.cls";
  robust::RunAll(TextMutations(valid, 0xC1A55, 700), [&](const robust::Case& c) {
    void* cs = CreateCS();
    auto empty = [&] {
      return GetFeatureCountCS(cs) == 0 && GetAttributeCountCS(cs) == 0 && GetGroupCountCS(cs) == 0 &&
             GetGraphCountCS(cs) == 0;
    };
    // A text that raises leaves the classification empty.
    try {
      (void)LoadMemoryCS(cs, c.bytes.data(),
                         int32_t(c.bytes.size()));  // damaged input may refuse: only survival counts
    } catch (const DataException&) {
      EXPECT_TRUE(empty()) << c.name;
    }
    EXPECT_TRUE(sys::WriteWholeFile(path, c.bytes));
    try {
      (void)LoadFileCS(cs, path.c_str());  // damaged input may refuse: only survival counts
    } catch (const DataException&) {
      EXPECT_TRUE(empty()) << c.name;
    }
    char buf[64];
    for (int32_t i = 0; i < GetFeatureCountCS(cs); ++i)
      (void)GetFeatureIdCS(cs, i, buf, sizeof buf);  // damaged input may refuse: only survival counts
    for (int32_t i = 0; i < GetAttributeCountCS(cs); ++i)
      (void)GetAttributeIdCS(cs, i, buf, sizeof buf);  // damaged input may refuse: only survival counts
    EXPECT_TRUE(SaveFileCS(cs, (dir / "back.cls").c_str()));
    FreeCS(cs);
  });
}

TEST(RobustText, PassportSelectionAndCoordinates) {
  Scratch dir;
  const std::string passport = "[COMMON]\r\nALIAS=Карта\r\nBOUND=1.5,-2,300000,4e6\r\nOWNER=me\r\nYEAR=2024\r\n";
  robust::RunAll(TextMutations(passport, 0x9A55, 500), [&](const robust::Case& c) {
    EXPECT_TRUE(sys::WriteWholeFile(dir / "p.passport", c.bytes));
    void* mp = CreateMP();
    if (LoadMP(mp, (dir / "p.spatial").c_str())) {
      char buf[64];
      BOUND b;
      GetBoundMP(mp, &b);
      (void)GetAliasMP(mp, buf, sizeof buf);  // damaged input may refuse: only survival counts
      for (int32_t i = 0; i < GetAttributeCountMP(mp); ++i) {
        (void)GetAttributeIdPosMP(mp, i, buf, sizeof buf);  // damaged input may refuse: only survival counts
        (void)GetAttributePosMP(mp, i, buf, sizeof buf);    // damaged input may refuse: only survival counts
      }
    }
    FreeMP(mp);
  });

  const std::string selection = "1\r\n-7\r\n42;x\r\n2147483647\r\n+3.5\r\n";
  robust::RunAll(TextMutations(selection, 0x5E1, 500), [&](const robust::Case& c) {
    EXPECT_TRUE(sys::WriteWholeFile(dir / "s.sel", c.bytes));
    void* se = CreateSE();
    (void)LoadSE(se, (dir / "s.sel").c_str());  // damaged input may refuse: only survival counts
    (void)FindSE(se, 1);                        // damaged input may refuse: only survival counts
    FreeSE(se);
  });

  const std::string coords = "1 2 3\r\n-4.5 5e3 6\r\n7\t8\t9\r\n";
  robust::RunAll(TextMutations(coords, 0xC00, 500), [&](const robust::Case& c) {
    EXPECT_TRUE(sys::WriteWholeFile(dir / "t.txt", c.bytes));
    for (int32_t n : {1, 3, 1000}) {
      ICoords* t = CreateCoords((dir / "t.txt").c_str(), n);
      if (!t) continue;
      double sum = 0;
      for (int32_t r = 0; r < t->GetRowCount(); ++r)
        for (int32_t k = 0; k < n; ++k) sum += t->GetRow(r)[k];
      (void)sum;
      t->Release();
    }
  });
}

}  // namespace
