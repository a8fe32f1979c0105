// Damaged binary Spatial data sets (.bspatial, .battribute, .bindex, .face)
// read to their end through the SR and AR families and the readers beneath
// them: each case returns, with the reader's own failure at worst.
#define ROBUST_DEFINE_ALLOC_HOOK
#include "robust_mutate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bin_fixture.h"
#include "bin_readall.h"
#include "geokern/geokern.h"
#include "geokern/vector/binfiles.h"

namespace {

using bintest::ScratchDir;
using bintest::Slurp;
using bintest::Spit;

using bintest::ReadAllAR;
using bintest::ReadAllSR;

class RobustSet : public ::testing::Test {
 protected:
  // Records 7, 3, 5 and 8 (point, line, area with heights, line) with their
  // attributes, a .bindex over them and a .face of two faces.
  void SetUp() override {
    base_ = dir_ / "set";
    const bintest::SampleSet set = bintest::WriteSampleSet(base_);
    ASSERT_TRUE(set.ok);
    pos_ = set.pos;
    attr_ = set.attr;
    for (const char* ext : {".bspatial", ".battribute", ".bindex", ".face", ".face.battribute"})
      valid_[ext] = Slurp(base_ + ext);
  }
  void TearDown() override {
    for (auto& [ext, bytes] : valid_) Spit(base_ + ext, bytes);
  }

  // Damages one file of the set, the others kept valid, and reads the set.
  void Run(const std::string& ext, uint64_t seed, size_t count, const std::vector<size_t>& fields) {
    const auto cases = robust::Mutations(valid_[ext], seed, count, fields, 100);
    robust::RunAll(cases, [&](const robust::Case& c) {
      Spit(base_ + ext, c.bytes);
      ReadAllSR(base_ + ".bspatial");
      ReadAllAR(base_ + ".battribute");
      void* mp = CreateMP();
      (void)FindMP(mp, (base_ + ".bspatial").c_str(), true);  // damaged input may refuse: only survival counts
      FreeMP(mp);
    });
    Spit(base_ + ext, valid_[ext]);
  }

  ScratchDir dir_;
  std::string base_;
  std::vector<int64_t> pos_, attr_;
  std::map<std::string, std::string> valid_;
};

TEST_F(RobustSet, DamagedGeometry) {
  std::vector<size_t> fields = {0, 8};
  for (int64_t p : pos_)
    for (size_t f : {0, 36, 40, 44, 48, 52}) fields.push_back(size_t(p) + f);
  Run(".bspatial", 0xB5A71A1, 300, fields);
}

TEST_F(RobustSet, DamagedAttributes) {
  std::vector<size_t> fields = {0, 8};
  for (int64_t p : attr_)
    for (size_t f : {0, 12, 16, 29, 37, 41}) fields.push_back(size_t(p) + f);
  Run(".battribute", 0xA77B, 300, fields);
}

TEST_F(RobustSet, DamagedIndexAndFaces) {
  std::vector<size_t> fields = {0, 8, 16};
  for (size_t i : {0, 2})
    for (size_t f : {0, 8, 16, 64, 68, 72, 76, 80, 84}) fields.push_back(56 + 88 * i + f);
  Run(".bindex", 0x1DE7, 100, fields);
  fields = {0, 8};
  for (size_t i = 0; i < 3; ++i)
    for (size_t f : {4, 8, 12, 16}) fields.push_back(56 + 56 * i + f);
  Run(".face", 0xFACE, 100, fields);
  Run(".face.battribute", 0xFACEA, 150, {0, 8, 16});
}

// The readers beneath the exports, whose failures are thrown texts.
TEST_F(RobustSet, DamagedFilesThroughTheReaders) {
  auto spatial = robust::Mutations(valid_[".bspatial"], 0x5EED1, 600, {0, 8, size_t(pos_[2]) + 44});
  robust::RunAll(spatial, [&](const robust::Case& c) {
    const std::string name = dir_ / "r.bspatial";
    Spit(name, c.bytes);
    try {
      topo::TBinarySpatialReader64 r(name);
      for (int i = 0; i < 1000 && r.Next(); ++i) {
        const int32_t* sizes = r.GetVectorSize();
        const base::VERTEX* v = r.GetMetric();
        double sum = 0;
        for (int32_t k = 0; k < r.GetVectorCount(); ++k) sum += sizes[k];
        for (int32_t k = 0; k < r.GetVertexCount(); ++k) sum += v[k].x;
        (void)sum;
      }
    } catch (const char*) {
    }
  });
  auto attributes = robust::Mutations(valid_[".battribute"], 0x5EED2, 600, {0, 8, size_t(attr_[1]) + 12});
  robust::RunAll(attributes, [&](const robust::Case& c) {
    const std::string name = dir_ / "r.battribute";
    Spit(name, c.bytes);
    try {
      topo::TBinaryAttributeReader64 r(name);
      for (int i = 0; i < 1000 && r.Next(); ++i) {
        for (int32_t k = 0; k < r.GetAttributeCount(); ++k) {
          char buf[16];
          r.GetAttributeId(k);
          r.GetText(k);
          r.GetBlob(k, buf, sizeof buf);
          try {
            r.GetInt(k);
            r.GetDouble(k);
          } catch (const char*) {
          }
        }
      }
    } catch (const char*) {
    }
  });
}

// The text forms (.spatial, .attribute, .index) read through the same
// families.
TEST(RobustTextSet, DamagedTextFiles) {
  ScratchDir dir;
  const std::string base = dir / "t";
  void* sw = CreateSW((base + ".spatial").c_str());
  ASSERT_NE(sw, nullptr);
  const base::VERTEX v[] = {{5, 6}, {1, 2}, {3, 4}, {0, 0}, {0, 1}, {1, 1}, {0, 0}};
  const double z[] = {1, 2, 3, 4};
  const int32_t one[] = {1}, two[] = {2}, area[] = {4};
  std::vector<int64_t> pos;
  pos.push_back(AddRecordSW(sw, 7, 1, one, v, 1));
  pos.push_back(AddRecordSW(sw, 3, 2, two, v + 1, 1));
  pos.push_back(AddRecord3DSW(sw, 5, 3, area, v + 3, 1, z));
  FreeSW(sw);
  void* aw = CreateAW((base + ".attribute").c_str());
  ASSERT_NE(aw, nullptr);
  for (int32_t id : {7, 3, 5}) {
    EXPECT_GE(AddRecordAW(aw, id, id, "31110000"), 0);
    AddAttributeAW(aw, "9", "text, \"quoted\"");
    AddIntAttributeAW(aw, "4", id);
    AddDoubleAttributeAW(aw, "5", 0.25);
  }
  FreeAW(aw);
  Spit(base + ".index", bintest::TextIndex({{7, pos[0]}, {3, pos[1]}, {5, pos[2]}}));
  // The text geometry reader sets aside a large vertex buffer as it opens,
  // which the sanitizers make slow: fewer cases for the files it reads.
  for (const char* ext : {".spatial", ".attribute", ".index"}) {
    const std::string valid = Slurp(base + ext);
    const bool attribute = std::string(ext) == ".attribute";
    const auto cases = robust::Mutations(valid, 0x7E47 + valid.size(), attribute ? 300 : 30, {}, attribute ? 150 : 21);
    robust::RunAll(cases, [&](const robust::Case& c) {
      Spit(base + ext, c.bytes);
      if (attribute) ReadAllAR(base + ".attribute");
      else ReadAllSR(base + ".spatial");
    });
    Spit(base + ext, valid);
  }
}

}  // namespace
