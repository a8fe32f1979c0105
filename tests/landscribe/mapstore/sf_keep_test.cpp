// A map kept before a command that changes it in place: whatever the
// command writes, cuts, appends, defers or saves, putting it back leaves its
// working files byte for byte, its objects, header and changed flag as they
// were at the keep; ending the keep leaves the command's work. Kept pages go
// to the map's journal beside it, which guards nothing once the keep ends.
#include <chrono>
#include <filesystem>
#include <thread>

#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/read_objects.h"
#include "map_fixture.h"

namespace {

class KeepTest : public MapDirTest {
 protected:
  // A map of N lines, each with an attribute: its ".sf" and ".mf" span
  // several kept pages.
  void MakeMap(const std::string& name, int n) {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < n; ++i) objs.push_back(MakeObj("31110000", '2', Line(40, i), "9:x" + std::to_string(i) + "/"));
    WriteMap(name, objs);
  }
  TSFFile& Map() { return *static_cast<TSFFile*>(sf_); }
  // The bytes of the map's working files.
  std::string Working() { return SetBytes(Map().WorkingFileName()); }
  // What a failing command might do before it fails: rewrite every metric
  // in place and every record, write the header, append objects and height
  // points, delete one, lengthen attribute lines, and leave writes deferred.
  void Command() {
    ASSERT_TRUE(sf_->Reset());
    TPolyMetric m;
    int k = 0;
    while (sf_->GetNextObject()) {
      ASSERT_TRUE(GetObjMetric(sf_, m));
      for (int i = 1; i <= m.CountPoints(); ++i) {
        TPointDouble p = m.GetMetricVal(i);
        m.SetMetricVal(i, TPointDouble{p.X + 1000, p.Y - 7});
      }
      ASSERT_TRUE(SetObjMetric(sf_, m));
      if (++k % 7 == 0) {
        ASSERT_TRUE(sf_->SetHaracterByName(std::string(300, 'z').c_str(), "9"));
      }
    }
    BaseSFType h{};
    ASSERT_TRUE(sf_->GetSFHdr(h));
    h.Scale = 12345;
    ASSERT_TRUE(sf_->SetSFHdr(h));
    ASSERT_TRUE(sf_->DelNumbObject(3));
    ASSERT_TRUE(sf_->AddNewObject(0) && sf_->SetCharCode("99") && sf_->SetLoc(2));
    int32_t c[1] = {3};
    const TPointDouble p[3] = {{1, 2}, {3, 4}, {5, 6}};
    ASSERT_TRUE(sf_->SetMetric(p, c, 1));
    T3DoubleCont xyz;
    for (int i = 0; i < 500; ++i) xyz.AddVal(TXYZ{double(i), 1, 2});
    ASSERT_TRUE(sf_->AddNewHeightPointObjects("125", &xyz));
    Map().BeginDeferredWrites();
    ASSERT_TRUE(sf_->GetNumbObject(5) && sf_->SetCharCode("555"));
  }
};

TEST_F(KeepTest, PuttingBackLeavesTheMapAsKept) {
  struct TCase {
    const char* Name;
    bool OnCopies;
  } cases[] = {
      {"work copies", true},
      {"own files", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeMap("k.sf", 600);
    const std::string own = SetBytes(Path("k.sf"));
    ASSERT_TRUE(OpenMap("k.sf", c.OnCopies));
    // Unsaved edits the command finds.
    ASSERT_TRUE(sf_->GetNumbObject(2) && sf_->SetHaracterByName("edited", "9"));
    ASSERT_TRUE(sf_->AddNewObject(0) && sf_->SetCharCode("77") && sf_->SetLoc(1));
    const TPointDouble one{5, 5};
    int32_t c1[1] = {1};
    ASSERT_TRUE(sf_->SetMetric(&one, c1, 1));
    const std::string bytes = Working();
    const std::vector<TReadObj> objs = ReadObjects(sf_);
    BaseSFType hdr{};
    ASSERT_TRUE(sf_->GetSFHdr(hdr));

    ASSERT_TRUE(Map().BeginKeep());
    Command();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(JournalHoldsACommand(Map().WorkingFileName()));
    ASSERT_TRUE(Map().RestoreKept());

    EXPECT_FALSE(Map().Keeping());
    EXPECT_FALSE(JournalHoldsACommand(Map().WorkingFileName()));
    EXPECT_TRUE(Working() == bytes);
    const std::vector<TReadObj> now = ReadObjects(sf_);
    ASSERT_EQ(now.size(), objs.size());
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(now[i].Code, objs[i].Code);
      EXPECT_EQ(now[i].Attr, objs[i].Attr);
      EXPECT_EQ(now[i].Points.size(), objs[i].Points.size());
    }
    BaseSFType after{};
    ASSERT_TRUE(sf_->GetSFHdr(after));
    EXPECT_EQ(std::memcmp(&after, &hdr, sizeof hdr), 0);
    EXPECT_TRUE(sf_->GetChanged());
    // The map goes on as before: an edit after it, and the save, work.
    ASSERT_TRUE(sf_->GetNumbObject(4) && sf_->SetCharCode("444"));
    if (c.OnCopies) {
      EXPECT_TRUE(SetBytes(Path("k.sf")) == own);
      ASSERT_TRUE(sf_->SaveToFile(Path("k.sf").c_str()));
    }
    sf_->Close();
    ASSERT_TRUE(OpenMap("k.sf"));
    ASSERT_TRUE(sf_->GetNumbObject(2));
    std::string v;
    EXPECT_TRUE(GetAttrValueByName(sf_, "9", v));
    EXPECT_EQ(v, "edited");
    ASSERT_TRUE(sf_->GetNumbObject(4));
    EXPECT_STREQ(sf_->GetCharCode(), "444");
    ASSERT_TRUE(sf_->GetNumbObject(3));  // not deleted
    EXPECT_EQ(ReadObjects(sf_).size(), objs.size());
    sf_->Close();
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
}

TEST_F(KeepTest, EndingTheKeepLeavesTheWork) {
  MakeMap("e.sf", 50);
  ASSERT_TRUE(OpenMap("e.sf", true));
  ASSERT_TRUE(Map().BeginKeep());
  ASSERT_TRUE(sf_->GetNumbObject(1) && sf_->SetCharCode("123"));
  const std::string keep = Map().KeepFileName();
  EXPECT_TRUE(JournalHoldsACommand(Map().WorkingFileName()));
  Map().EndKeep();
  // The journal guards nothing now, and goes with the map.
  EXPECT_FALSE(JournalHoldsACommand(Map().WorkingFileName()));
  EXPECT_FALSE(Map().RestoreKept());
  ASSERT_TRUE(sf_->GetNumbObject(1));
  EXPECT_STREQ(sf_->GetCharCode(), "123");
  // A journal deleted between commands (a person tidying the folder) is
  // made anew by the next (its name is looked at as often as the sizes).
  ASSERT_TRUE(sys::DeleteFile(keep));
  std::this_thread::sleep_for(std::chrono::microseconds(2 * TSFFile::kCutCheckMicros));
  ASSERT_TRUE(Map().BeginKeep());
  ASSERT_TRUE(sf_->GetNumbObject(2) && sf_->SetCharCode("124"));
  EXPECT_TRUE(JournalHoldsACommand(Map().WorkingFileName()));
  Map().EndKeep();
  sf_->Close();
  EXPECT_FALSE(sys::FileExists(keep));
}

// Bytes that cannot be kept refuse the write that would replace them: the
// map is not changed, and putting it back still gives it as it was. So it
// is where something stands in the journal's place that this map did not
// make (a folder; a file put there while the map is open, which is never
// cut short or written over).
TEST_F(KeepTest, AWriteWhoseBytesCannotBeKeptIsRefused) {
  for (const bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder" : "a file");
    MakeMap("r.sf", 50);
    ASSERT_TRUE(OpenMap("r.sf", true));
    const std::string bytes = Working();
    ASSERT_TRUE(Map().BeginKeep());
    // Where the kept bytes would go stands something else.
    if (folder) {
      ASSERT_TRUE(sys::CreateDir(Map().KeepFileName()));
    } else {
      ASSERT_TRUE(sys::WriteWholeFile(Map().KeepFileName(), "not this map's"));
    }
    ASSERT_TRUE(sf_->GetNumbObject(1));
    EXPECT_FALSE(sf_->SetCharCode("123"));
    EXPECT_TRUE(Working() == bytes);
    EXPECT_TRUE(Map().RestoreKept());
    EXPECT_TRUE(Working() == bytes);
    ASSERT_TRUE(sf_->GetNumbObject(1));
    EXPECT_STREQ(sf_->GetCharCode(), "31110000");
    if (!folder) {
      EXPECT_EQ(FileBytes(Map().KeepFileName()), "not this map's");
    }
    sf_->Close();
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
}

}  // namespace
