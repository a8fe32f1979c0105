// The block scan of the records' extents finds what a pass of GetNextObject
// finds, on both record generations, across block boundaries, past deleted
// records and a torn last record, and through writes kept in memory; it
// leaves the map as such a pass does. The edit count moves at every write
// and at no read.
#include <functional>
#include <random>

#include "landscribe/kernel/GeomUnit.h"
#include "tests/landscribe/mapstore/map_fixture.h"

namespace {

class ExtentScanTest : public MapDirTest {
 protected:
  TSFFile* File() { return dynamic_cast<TSFFile*>(sf_); }
  // Points, lines and areas of localisations 1, 2, 3, 9 on 0..1000.
  static std::vector<TSfRawObject> Random(std::mt19937& rng, int n) {
    std::uniform_int_distribution<int> at(0, 1000), len(0, 80), kind(0, 3);
    std::vector<TSfRawObject> objs;
    const char locs[] = {'1', '2', '3', '9'};
    for (int i = 0; i < n; ++i) {
      const int k = kind(rng);
      const double x = at(rng), y = at(rng);
      std::vector<TXYZ> p{TXYZ{x, y, 0}};
      if (k > 0) p.push_back(TXYZ{x + len(rng), y + len(rng), 0});
      if (k > 1) p.insert(p.end(), {TXYZ{x, y + len(rng), 0}, TXYZ{x, y, 0}});
      objs.push_back(MakeObj("31110000", locs[k], p, {}, k == 3 ? std::vector<int32_t>{4} : std::vector<int32_t>{}));
    }
    return objs;
  }
  // What a pass of GetNextObject finds for a query.
  std::vector<int32_t> Plain(const TExtentQuery& Q) {
    std::vector<int32_t> out;
    EXPECT_TRUE(sf_->Reset());
    while (sf_->GetNextObject()) {
      TRectDouble r{};
      sf_->GetGabarit(r);
      if (IsOverlapGabarits(TGabarit{r.Left, r.Top, r.Right, r.Bottom}, Q.Box) &&
          (Q.Loc == 0 || sf_->GetLoc() == Q.Loc - '0'))
        out.push_back(sf_->GetNumbZap());
    }
    return out;
  }
  // Random queries answered by one scan and each by a plain pass.
  void ExpectSameAnswers(std::mt19937& rng, int rounds) {
    std::uniform_int_distribution<int> at(-20, 1020), side(0, 150), loc(0, 4);
    const char locs[] = {0, '1', '2', '3', '9'};
    int found = 0;
    for (int r = 0; r < rounds; ++r) {
      TExtentQuery q[3];
      for (TExtentQuery& Q : q) {
        const double x = at(rng), y = at(rng);
        Q.Box = TGabarit{x, y, x + side(rng) * (r % 2), y + side(rng) * (r % 2)};
        Q.Loc = locs[loc(rng)];
      }
      ASSERT_TRUE(File()->ScanExtents(q, 3));
      for (const TExtentQuery& Q : q) {
        EXPECT_EQ(Q.Found, Plain(Q));
        found += int(Q.Found.size());
      }
    }
    EXPECT_GT(found, rounds);
  }
};

TEST_F(ExtentScanTest, SameAsAPassOfGetNextObject) {
  struct {
    bool NewFormat;
    int Objects;  // past one block of the scan for the larger
  } cases[] = {{true, 300}, {false, 300}, {true, 9000}, {false, 9000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.NewFormat) + " " + std::to_string(c.Objects));
    std::mt19937 rng(c.Objects);
    const std::string name = ('m' + std::to_string(c.NewFormat)).append(std::to_string(c.Objects)).append(".sf");
    WriteMap(name, Random(rng, c.Objects), c.NewFormat);
    ASSERT_TRUE(OpenMap(name));
    for (int rec = 3; rec <= c.Objects; rec += 17) ASSERT_TRUE(sf_->DelNumbObject(rec));
    ExpectSameAnswers(rng, 20);
    sf_->Close();
  }
}

TEST_F(ExtentScanTest, TornLastRecordAndKeptWrites) {
  std::mt19937 rng(3);
  WriteMap("t.sf", Random(rng, 500));
  // Half a record more at the end: no pass reads it.
  {
    sys::File f;
    ASSERT_TRUE(f.Open(Path("t.sf"), sys::File::kReadWrite));
    const int64_t size = f.Size();
    std::vector<uint8_t> half(kSizeRecNew / 2, 0x31);
    ASSERT_TRUE(f.WriteAt(size, half.data(), half.size()));
  }
  ASSERT_TRUE(OpenMap("t.sf"));
  ExpectSameAnswers(rng, 10);
  // Moves and deletions kept in memory are seen by the scan.
  File()->BeginDeferredWrites();
  TPolyMetric m;
  for (int rec = 1; rec <= 500; rec += 7) {
    ASSERT_TRUE(sf_->GetNumbObject(rec));
    ASSERT_TRUE(GetObjMetric(sf_, m));
    for (int i = 1; i <= m.CountPoints(); ++i) {
      const TPointDouble p = m.GetMetricVal(i);
      m.SetMetricVal(i, TPointDouble{1000 - p.X, p.Y + 3});
    }
    ASSERT_TRUE(SetObjMetric(sf_, m));
    if (rec % 2) {
      ASSERT_TRUE(sf_->DelNumbObject(rec + 1));
    }
  }
  ExpectSameAnswers(rng, 10);
  ASSERT_TRUE(File()->EndDeferredWrites());
  ExpectSameAnswers(rng, 5);
}

TEST_F(ExtentScanTest, LeavesTheMapAsAFinishedPass) {
  std::mt19937 rng(5);
  WriteMap("p.sf", Random(rng, 100));
  ASSERT_TRUE(OpenMap("p.sf"));
  ASSERT_TRUE(sf_->Reset());
  while (sf_->GetNextObject()) {
  }
  const int32_t end = sf_->GetNumbZap();
  ASSERT_TRUE(sf_->GetNumbObject(10));
  TExtentQuery q;
  q.Box = TGabarit{0, 0, 1000, 1000};
  ASSERT_TRUE(File()->ScanExtents(&q, 1));
  EXPECT_EQ(sf_->GetNumbZap(), end);
  EXPECT_FALSE(sf_->GetNextObject());
  EXPECT_FALSE(sf_->SetCode(21110000));  // no current record
  // A closed map is not scanned.
  sf_->Close();
  q.Found = {1};
  EXPECT_FALSE(File()->ScanExtents(&q, 1));
  EXPECT_TRUE(q.Found.empty());
}

TEST_F(ExtentScanTest, EditCountMovesAtWritesOnly) {
  std::mt19937 rng(9);
  WriteMap("e.sf", Random(rng, 30));
  const uint64_t closed = File()->EditCount();
  ASSERT_TRUE(OpenMap("e.sf"));
  EXPECT_NE(File()->EditCount(), closed);
  // Reads leave it.
  uint64_t was = File()->EditCount();
  TPolyMetric m;
  std::string line;
  ASSERT_TRUE(sf_->Reset());
  while (sf_->GetNextObject()) {
    ASSERT_TRUE(GetObjMetric(sf_, m));
    (void)GetAttribLineStr(sf_, line);  // an object without attributes reads an empty line
  }
  TExtentQuery q;
  ASSERT_TRUE(File()->ScanExtents(&q, 1));
  ASSERT_TRUE(sf_->GetNumbObject(3));
  EXPECT_EQ(File()->EditCount(), was);
  // Each write moves it.
  const std::vector<std::pair<const char*, std::function<bool()>>> writes{
      {"SetCode", [&] { return sf_->GetNumbObject(3) && sf_->SetCode(21110000); }},
      {"SetLoc", [&] { return sf_->GetNumbObject(3) && sf_->SetLoc(2); }},
      {"SetMetric", [&] { return sf_->GetNumbObject(4) && GetObjMetric(sf_, m) && SetObjMetric(sf_, m); }},
      {"SetAttribLine", [&] { return sf_->GetNumbObject(4) && sf_->SetAttribLine("9:x/"); }},
      {"DelNumbObject", [&] { return sf_->DelNumbObject(5); }},
      {"RestoreNumbObject", [&] { return sf_->RestoreNumbObject(5); }},
      {"AddNewObject", [&] { return sf_->AddNewObject(0); }},
      {"Close", [&] { sf_->Close(); return true; }},
      {"Open", [&] { return OpenMap("e.sf"); }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.first);
    was = File()->EditCount();
    ASSERT_TRUE(w.second());
    EXPECT_NE(File()->EditCount(), was);
  }
  // No other map object shares a count.
  ISFFile* other = nullptr;
  CreateSFFile(other);
  int32_t err = 0;
  ASSERT_TRUE(other->Open(Path("e.sf").c_str(), false, err));
  EXPECT_NE(dynamic_cast<TSFFile*>(other)->EditCount(), File()->EditCount());
  FreeSFFile(other);
}

}  // namespace
