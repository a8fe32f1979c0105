// Writes that fail for want of space: the file-size limit of a child
// process stands in for a full disk. Each failure is reported and the saved
// map stays as it was.
#include "child_limit.h"
#include "map_fixture.h"

namespace {

std::string Bytes(const std::string& f) {
  std::string all;
  EXPECT_TRUE(sys::ReadWholeFile(f, all));
  return all;
}

class FullDiskTest : public MapDirTest {
 protected:
  void MakeMap(const std::string& name, int count) {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < count; ++i) objs.push_back(MakeObj("31110000", '2', Line(10, i), "9:x/"));
    ASSERT_TRUE(WriteMapThroughSF(Path(name), objs));
  }
  struct TSet {
    std::string sf, mf, hf;
  };
  TSet Files(const std::string& base) {
    return {Bytes(Path(base + ".sf")), Bytes(Path(base + ".mf")), Bytes(Path(base + ".hf"))};
  }
  void ExpectSame(const TSet& a, const TSet& b) {
    EXPECT_TRUE(a.sf == b.sf);
    EXPECT_TRUE(a.mf == b.mf);
    EXPECT_TRUE(a.hf == b.hf);
  }
};

// A save whose copy of ".mf" cannot be made fails and leaves every file of
// the saved map as it was (".sf", copied first, is not replaced either); a
// later save with room succeeds.
TEST_F(FullDiskTest, FailedSaveKeepsTheSavedMap) {
  MakeMap("s", 100);
  const TSet before = Files("s");
  ASSERT_TRUE(OpenMap("s.sf", true));
  // The edits make ".mf" larger than the limit below, ".sf" stays under it.
  std::vector<TPointDouble> p(2000);
  for (int i = 0; i < 2000; ++i) p[size_t(i)] = TPointDouble{double(i), 1.0};
  int32_t c[1] = {2000};
  ASSERT_TRUE(sf_->GetNumbObject(3));
  ASSERT_TRUE(sf_->SetMetric(p.data(), c, 1));
  ASSERT_TRUE(sf_->SetCharCode("777"));
  const int64_t limit = sys::FileSize(Path("s$$$.mf")) - 1000;
  ASSERT_GT(limit, sys::FileSize(Path("s$$$.sf")));
  EXPECT_TRUE(InChildWithFileLimit(limit, [&] { return !sf_->SaveToFile(Path("s.sf").c_str()) && sf_->GetChanged(); }));
  ExpectSame(Files("s"), before);
  EXPECT_FALSE(sys::FileExists(Path("s.sf.sav~")));
  EXPECT_FALSE(sys::FileExists(Path("s.mf.sav~")));

  ASSERT_TRUE(sf_->SaveToFile(Path("s.sf").c_str()));
  sf_->Close();
  ASSERT_TRUE(OpenMap("s.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(3));
  EXPECT_STREQ(sf_->GetCharCode(), "777");
  TPolyMetric m;
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 2000);
}

// Edits straight in the map files: a metric or a line that cannot be
// appended is reported, and the object keeps its old metric and line.
TEST_F(FullDiskTest, FailedAppendKeepsTheObject) {
  MakeMap("e", 20);
  const int64_t limit = sys::FileSize(Path("e.mf")) + 100;
  EXPECT_TRUE(InChildWithFileLimit(limit, [&] {
    int32_t err;
    if (!sf_->Open(Path("e.sf").c_str(), false, err)) return false;
    std::vector<TPointDouble> p(50, TPointDouble{7, 7});
    int32_t c[1] = {50};
    std::string big(5000, 'a');
    return sf_->GetNumbObject(4) && !sf_->SetMetric(p.data(), c, 1) && !sf_->SetAttribLine(("9:" + big).c_str());
  }));
  ASSERT_TRUE(OpenMap("e.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(4));
  TPolyMetric m;
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 10);
  EXPECT_EQ(m.GetMetricVal(1).X, 3);
  std::string line;
  EXPECT_TRUE(GetAttribLineStr(sf_, line));
  EXPECT_EQ(line, "9:x/");
}

// The bulk writers report a short write.
TEST_F(FullDiskTest, BulkWritersReportShortWrites) {
  EXPECT_TRUE(InChildWithFileLimit(200000, [&] {
    if (!sf_->NewMap(Path("b.sf").c_str())) return false;
    TPolyMetric m;
    std::vector<TPointDouble> p(100, TPointDouble{1, 2});
    int32_t c[1] = {100};
    if (!m.SetMetric(p.data(), c, 1)) return false;
    for (int i = 0; i < 200; ++i)  // 322,000 bytes of metric
      if (!sf_->AddObjToMem("1", 2, nullptr, nullptr, &m, nullptr)) return false;
    if (sf_->FinishWriteFromMemToFile()) return false;
    // Nothing half written stays: no record points at a metric cut short.
    sf_->Close();
    return sys::FileSize(Path("b.sf")) == kSizeHeadSF && sys::FileSize(Path("b.mf")) == 0;
  }));
  // Height points go out 100,000 records at a time: with room for one batch
  // of records the first batch stays written and counted.
  const int64_t oneBatch = kSizeHeadSF + int64_t(kSizeRecNew) * 100000;
  EXPECT_TRUE(InChildWithFileLimit(oneBatch + 1000000, [&] {
    if (!sf_->NewMap(Path("h.sf").c_str())) return false;
    T3DoubleCont xyz;
    for (int i = 0; i < 150000; ++i) xyz.AddVal(TXYZ{double(i), 2, 3});
    BaseSFType h;
    if (sf_->AddNewHeightPointObjects("1", &xyz) || !sf_->GetSFHdr(h)) return false;
    if (h.Count != 100000 || h.NumbMax != 100000) return false;
    sf_->Close();
    return sys::FileSize(Path("h.sf")) == oneBatch;
  }));
}

}  // namespace
