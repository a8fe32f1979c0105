// The format conversion of map files: done in-process, each chosen map
// written as a Spatial data set beside it; files that cannot be opened as
// maps are listed by name and counted, so the list does not end in success.
#include <gtest/gtest.h>

#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "file_limit.h"
#include "folder_snapshot.h"
#include "spatial_fixture.h"

namespace {

class ExchangeExportTest : public SpatialSetTest {
 protected:
  void SetUp() override {
    SpatialSetTest::SetUp();
    if (WorkMap2 == nullptr) CreateSFFile(WorkMap2), ownMap2_ = true;
  }
  void TearDown() override {
    if (ownMap2_) FreeSFFile(WorkMap2);
    SpatialSetTest::TearDown();
  }
  // The set "A" of one point, of class "PNT1" at (10, 20), imported into
  // the map Map beside it.
  void ImportPointSet(TSetRecord& Point, std::string& Map) {
    Point.Id = 1;
    Point.Local = 1;
    Point.Parts = {{{10, 20}}};
    Point.ClassCode = "PNT1";
    WriteSet(Path("A"), false, {Point});
    Map = Path("A.spatial");
    ASSERT_TRUE(ImportSpatialSet(Map, reader_, sreader_));
  }
  bool ownMap2_ = false;
};

TEST_F(ExchangeExportTest, MapFilesAreWrittenAsSetsBesideThem) {
  TSetRecord r;
  std::string map;
  ASSERT_NO_FATAL_FAILURE(ImportPointSet(r, map));
  ASSERT_EQ(map, Path("A###.sf"));

  const std::vector<std::string> files = {map, Path("missing.sf"), Path("other.txt")};
  ask_.AnswerOpen(files);
  TFormConvToObm f;
  f.FormActivate();
  f.Open1Click();
  f.Button1Click();
  EXPECT_FALSE(f.ZConsoleRunner1.Running());
  ASSERT_EQ(f.ListBox1->Count(), 6);
  EXPECT_EQ(f.ListBox1->Item(0), "1/3    " + files[0]);
  EXPECT_EQ(f.ListBox1->Item(2), kConvNotAMapText + files[1]);
  EXPECT_EQ(f.ListBox1->Item(3), "3/3    " + files[2]);
  EXPECT_EQ(f.ListBox1->Item(4), kConvNotAMapText + files[2]);
  EXPECT_EQ(f.ListBox1->Item(5), "Не выполнено 2/3");
  EXPECT_EQ(f.Status(), "Не выполнено 2/3");

  // The set written comes back as the map it was made from.
  std::string set = Path("A###.spatial");
  ASSERT_TRUE(sys::FileExists(set));
  ASSERT_TRUE(ImportSpatialSet(set, reader_, sreader_));
  const std::vector<TMapObj> objs = ReadMap(set);
  ASSERT_EQ(objs.size(), 1u);
  const std::vector<TMapObj> orig = ReadMap(map);
  ASSERT_EQ(orig.size(), 1u);
  EXPECT_EQ(objs[0].Code, orig[0].Code);
  EXPECT_EQ(objs[0].Loc, orig[0].Loc);
  ASSERT_EQ(objs[0].Pts.size(), 1u);
  EXPECT_EQ(objs[0].Pts[0].X, orig[0].Pts[0].X);
  EXPECT_EQ(objs[0].Pts[0].Y, orig[0].Pts[0].Y);
  EXPECT_FALSE(sys::FileExists(Path("missing.spatial")));
}

// An export refused by a file-size limit (as on a full disk) names the file
// it could not write, does not end the list in success and leaves an earlier
// export of the set byte for byte, with nothing beside it; with room it
// replaces it.
TEST_F(ExchangeExportTest, ARefusedExportLeavesTheEarlierSet) {
  TSetRecord r;
  std::string map;
  ASSERT_NO_FATAL_FAILURE(ImportPointSet(r, map));
  // The earlier export: two records, a passport of its own.
  TSetRecord r2 = r;
  r2.Id = 2;
  WriteSet(Path("A###"), false, {r, r2});
  ASSERT_TRUE(sys::WriteWholeFile(Path("A###.passport"), "[common]\r\nsrc=earlier\r\n"));
  const testfolder::TFolder before = testfolder::Snapshot(dir_);
  TFormConvToObm f;
  f.FormActivate();
  ask_.AnswerOpen({map});
  f.Open1Click();
  const size_t asked = ask_.Questions().size();
  ASSERT_TRUE(testlimit::WithFileLimit(1, [&] { f.Button1Click(); }));
  ASSERT_EQ(ask_.Questions().size(), asked + 1);
  EXPECT_EQ(ask_.Questions().back().text, "Не удалось записать файл " + Path("A###.spatial"));
  EXPECT_EQ(f.Status(), "Не выполнено 1/1");
  EXPECT_EQ(f.ListBox1->Item(f.ListBox1->Count() - 1), "Не выполнено 1/1");
  EXPECT_EQ(testfolder::Changes(before, testfolder::Snapshot(dir_)), "");
  ask_.AnswerOpen({map});
  f.Open1Click();
  f.Button1Click();
  EXPECT_EQ(f.ListBox1->Item(f.ListBox1->Count() - 1), "Выполнено");
  std::string set = Path("A###.spatial");
  ASSERT_TRUE(ImportSpatialSet(set, reader_, sreader_));
  EXPECT_EQ(ReadMap(set).size(), 1u);
  std::string passport;
  ASSERT_TRUE(sys::ReadWholeFile(Path("A###.passport"), passport));
  EXPECT_EQ(passport.find("earlier"), std::string::npos);
}

}  // namespace
