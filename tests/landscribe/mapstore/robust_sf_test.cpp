// Damaged map file sets of both generations: every object of the map is
// walked and read (code, localisation, extent, metric, attribute line) and
// each case returns, with the map object's own failure at worst.
#define ROBUST_DEFINE_ALLOC_HOOK
#include "robust_mutate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "map_fixture.h"
#include "sf_readall.h"

namespace {

void ReadObject(ISFFile* sf) { EXPECT_TRUE(ReadSfObject(sf)); }

class RobustMap : public MapDirTest {
 protected:
  // Writes the sample map, remembering its bytes and where its records lie.
  void Make(bool NewFormat) {
    newFormat_ = NewFormat;
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Path("m"), NewFormat));
    placed_.clear();
    for (const TSfRawObject& o : SampleMapObjects(NewFormat)) placed_.push_back(w.Add(o));
    ASSERT_TRUE(w.Finish());
    for (const char* ext : {".sf", ".mf", ".hf"}) {
      std::string b;
      ASSERT_TRUE(sys::ReadWholeFile(Path(std::string("m") + ext), b));
      valid_[ext] = b;
    }
    ASSERT_TRUE(OpenMap("m"));
    sf_->Close();
  }

  // Damages one file of the set, the others kept valid, opens the map and
  // reads it whole.
  void Run(const std::string& ext, uint64_t seed, size_t count, const std::vector<size_t>& fields) {
    const auto cases = robust::Mutations(valid_[ext], seed, count, fields, 60);
    size_t index = 0;
    robust::RunAll(cases, [&](const robust::Case& c) {
      ASSERT_TRUE(sys::WriteWholeFile(Path("m" + ext), c.bytes));
      // Every third case through work copies.
      const bool fileBuf = index++ % 3 == 0;
      int32_t err = 0;
      if (sf_->Open(Path("m").c_str(), fileBuf, err)) {
        ++opened_;
        BaseSFType hdr;
        ASSERT_TRUE(sf_->GetSFHdr(hdr));
        sf_->GetNameMap();
        sf_->GetNameSity();
        int guard = 0;
        ASSERT_TRUE(sf_->Reset());
        while (sf_->GetNextObject() && ++guard < 10000) {
          ReadObject(sf_);
          ++objects_;
        }
        for (int32_t n : {-1, 0, 1, 2, 3, 5, 8, 100, 0x7FFFFFFF})
          if (sf_->GetNumbObject(n)) ReadObject(sf_);
        (void)IsMapEmpty(sf_);  // a question, not a success: only reading through damage counts
      }
      sf_->Close();
      // Reading leaves the user's files as they were, and no work copy.
      std::string after;
      EXPECT_TRUE(sys::ReadWholeFile(Path("m" + ext), after)) << c.name;
      EXPECT_EQ(after, c.bytes) << c.name;
      EXPECT_FALSE(sys::FileExists(Path("m$$$" + ext))) << c.name;
    });
    ASSERT_TRUE(sys::WriteWholeFile(Path("m" + ext), valid_[ext]));
    // Most damage leaves a map that opens and still has objects to read.
    EXPECT_GT(opened_, cases.size() / 4);
    EXPECT_GT(objects_, opened_);
  }

  // Every third record: the cases stay few while the records of every
  // localisation get their share.
  template <class F>
  void EachThird(F&& f) const {
    for (size_t i = 0; i < placed_.size(); i += 3) f(placed_[i]);
  }
  std::vector<size_t> RecordFields() const {
    // Record number, localisation, metric and attribute places, dimension
    // and the big-file marks.
    std::vector<size_t> f;
    const std::vector<size_t> at = newFormat_ ? std::vector<size_t>{0, 12, 49, 51, 53, 55, 59, 61, 63, 65}
                                              : std::vector<size_t>{0, 12, 22, 24, 26, 28};
    EachThird([&](const TSfRawPlaced& p) {
      for (size_t a : at) f.push_back(size_t(p.RecPos) + a);
    });
    return f;
  }
  std::vector<size_t> MetricFields() const {
    std::vector<size_t> f;
    EachThird([&](const TSfRawPlaced& p) {
      if (p.MetricPos >= 0)
        for (size_t a : {0, 2, 6, 10}) f.push_back(size_t(p.MetricPos) + a);
    });
    return f;
  }
  std::vector<size_t> AttrFields() const {
    std::vector<size_t> f;
    EachThird([&](const TSfRawPlaced& p) {
      if (p.AttrPos >= 0)
        for (size_t a : {0, 2, 4}) f.push_back(size_t(p.AttrPos) + a);
    });
    return f;
  }

  bool newFormat_ = true;
  size_t opened_ = 0, objects_ = 0;
  std::vector<TSfRawPlaced> placed_;
  std::map<std::string, std::string> valid_;
};

TEST_F(RobustMap, NewGenerationObjectFile) {
  Make(true);
  std::vector<size_t> f = RecordFields();
  for (size_t h : {0, 22, 26, 30}) f.push_back(h);
  Run(".sf", 0x5F1, 150, f);
}

TEST_F(RobustMap, NewGenerationMetricAndAttributeFiles) {
  Make(true);
  Run(".mf", 0x3F1, 150, MetricFields());
  Run(".hf", 0x4F1, 150, AttrFields());
}

TEST_F(RobustMap, OldGeneration) {
  Make(false);
  std::vector<size_t> f = RecordFields();
  for (size_t h : {0, 22, 26, 30}) f.push_back(h);
  Run(".sf", 0x5F0, 120, f);
  Run(".mf", 0x3F0, 120, MetricFields());
  Run(".hf", 0x4F0, 120, AttrFields());
}

// A map whose header could not be read whole stays usable as an empty map,
// and its files are left as they are: once the file is whole again the next
// open reads it (closing the failed map used to cut the file back to the
// length it had then).
TEST_F(RobustMap, FailedOpenLeavesTheFilesAlone) {
  Make(true);
  ASSERT_TRUE(sys::WriteWholeFile(Path("m.sf"), valid_[".sf"].substr(0, 10)));
  int32_t err = 0;
  EXPECT_FALSE(sf_->Open(Path("m").c_str(), false, err));
  EXPECT_EQ(err, 5);
  ASSERT_TRUE(sys::WriteWholeFile(Path("m.sf"), valid_[".sf"]));
  EXPECT_TRUE(sf_->Open(Path("m").c_str(), false, err)) << err;
  EXPECT_TRUE(sf_->GetNextObject());
  sf_->Close();
  std::string after;
  ASSERT_TRUE(sys::ReadWholeFile(Path("m.sf"), after));
  EXPECT_EQ(after, valid_[".sf"]);
}

}  // namespace
