// File housekeeping on a scratch folder tree: name cleaning, small maps,
// counting, moving and deleting by masks, recoding of attribute lines, and
// the folder buttons of the window.
#include <filesystem>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/utilities/FileHousekeeping.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "utils_fixture.h"

namespace {

// Fixture for the folder tests. MapIn writes small map sets to disk, and most tests then run a
// tree function on the folder and check its count against the files left there.
class FilesTest : public utest::UtilsTest {
 protected:
  // A map with N point objects in folder Sub.
  std::string MapIn(const std::string& Sub, const std::string& Name, int N) {
    // Creates the parents too, so a nested Sub such as "src/a" works in one call.
    std::filesystem::create_directories(sys::ToSystemPath(Path(Sub)));
    std::vector<TSfRawObject> objs;
    // Points lie at X = 0..N-1, Y = 1, so N up to 11 stays within the frame of -10..10. N = 0
    // gives a map without objects.
    for (int i = 0; i < N; ++i) objs.push_back(utest::Obj("12500000", '1', {TXYZ{double(i), 1, 0}}));
    return WriteMap(Sub + "/" + Name + ".sf", objs, mwtest::TFrame{-10, -10, 10, 10});
  }
};

TEST_F(FilesTest, NameCleaningRenamesWholeSets) {
  MapIn("t", "a-b-c", 1);
  MapIn("t", "plain", 1);
  int32_t renamed = 0;
  // The list starts non-empty so that the check below proves the call clears it.
  std::vector<std::string> inUse{"stale"};
  ASSERT_TRUE(CleanMapNamesInTree("-", Path("t"), renamed, inUse));
  // Files are counted, not maps: the .sf, .mf and .hf of a-b-c make 3, and "plain" has no dash to
  // remove.
  EXPECT_EQ(renamed, 3);
  EXPECT_TRUE(inUse.empty());
  for (const char* e : {".sf", ".mf", ".hf"}) {
    EXPECT_TRUE(Exists(Path(std::string("t/abc") + e)));
    EXPECT_FALSE(Exists(Path(std::string("t/a-b-c") + e)));
  }
  // An empty text renames nothing.
  ASSERT_TRUE(CleanMapNamesInTree("", Path("t"), renamed, inUse));
  // The counter still held 3 from the first call, so 0 also shows that it is reset.
  EXPECT_EQ(renamed, 0);
}

TEST_F(FilesTest, NameCleaningNeverSplitsAMapSet) {
  MapIn("t", "x-y", 1);
  // Only the ".mf" target exists: none of the three is renamed.
  ASSERT_TRUE(sys::WriteWholeFile(Path("t/xy.mf"), "other"));
  int32_t renamed = 0;
  std::vector<std::string> inUse;
  ASSERT_TRUE(CleanMapNamesInTree("-", Path("t"), renamed, inUse));
  EXPECT_EQ(renamed, 0);
  for (const char* e : {".sf", ".mf", ".hf"}) EXPECT_TRUE(Exists(Path(std::string("t/x-y") + e)));
  EXPECT_FALSE(Exists(Path("t/xy.sf")));
  // The file that already had the target name keeps its content.
  EXPECT_EQ(Bytes(Path("t/xy.mf")), "other");
}

TEST_F(FilesTest, CountDeleteSmallMapsAndMasks) {
  for (int i = 0; i < 5; ++i) MapIn("s" + std::to_string(i), "m" + std::to_string(i), i);
  // Five maps of three files each give 15. The masks differ in case, one has spaces around it, and
  // the blank line between them must add nothing.
  EXPECT_EQ(CountByMasks(MaskLines("*.sf\r\n*.MF\r\n\r\n *.Hf "), Path("")), 15);
  EXPECT_EQ(CountByMasks({"*.SF"}, Path("")), 5);
  std::vector<std::string> inUse{"stale"};
  // Map i holds i objects, so a limit of 2 removes m0 and m1, while m2 with exactly 2 stays. The
  // result counts maps, not their files.
  EXPECT_EQ(DeleteSmallMapsInTree(2, Path(""), inUse), 2);
  EXPECT_TRUE(inUse.empty());
  EXPECT_EQ(CountByMasks({"*.sf"}, Path("")), 3);
  EXPECT_FALSE(Exists(Path("s0/m0.sf")));
  EXPECT_FALSE(Exists(Path("s1/m1.hf")));
  EXPECT_TRUE(Exists(Path("s2/m2.sf")));
}

TEST_F(FilesTest, CopyMoveAndDeleteByMasks) {
  MapIn("src/a", "m1", 1);
  MapIn("src/b", "m2", 1);
  ASSERT_TRUE(sys::CreateDir(Path("dst")));
  std::vector<std::string> inUse;
  // Copying leaves the sources in place, which is why the delete below still finds two .sf files
  // under src.
  EXPECT_EQ(MoveOrCopyByMasks(true, {"*.sf"}, Path("src"), Path("dst"), inUse), 2);
  EXPECT_TRUE(Exists(Path("dst/m1.sf")));
  // Two maps with two matching files each make 4. Files from both subfolders land directly in dst.
  EXPECT_EQ(MoveOrCopyByMasks(false, {"*.mf", "*.hf"}, Path("src"), Path("dst"), inUse), 4);
  EXPECT_FALSE(Exists(Path("src/a/m1.mf")));
  EXPECT_EQ(DeleteByMasks({"*.SF"}, Path("src"), inUse), 2);
  EXPECT_TRUE(inUse.empty());
  EXPECT_EQ(CountByMasks({"*.*"}, Path("src")), 0);
}

TEST_F(FilesTest, DosToWindowsAndBackRestoresAttributeLines) {
  std::string line = "180:Река Волга/141:12/";
  std::string dos = line;
  ConvertAnsiToOem(dos.data(), dos.size());
  const std::string f = WriteMap("r.sf", {utest::Obj("12500000", '1', {TXYZ{1, 1, 0}}, {}, dos),
                                          utest::Obj("12500000", '1', {TXYZ{2, 1, 0}})},
                                 mwtest::TFrame{-10, -10, 10, 10});
  OpenRaw(f);
  ISFFile* sf = Project.ElProject[1].SFFile;
  // Only the first object has an attribute line, so one is recoded.
  EXPECT_EQ(RecodeAttribLinesDosToWin(), 1);
  std::string got;
  ASSERT_TRUE(sf->GetNumbObject(1));
  ASSERT_TRUE(GetAttribLineStr(sf, got));
  EXPECT_EQ(got, line);
  EXPECT_EQ(RecodeAttribLinesWinToDos(), 1);
  // The record is selected again before its line is read back after the second recoding.
  ASSERT_TRUE(sf->GetNumbObject(1));
  ASSERT_TRUE(GetAttribLineStr(sf, got));
  EXPECT_EQ(got, dos);
}

TEST_F(FilesTest, WindowButtonsReportCounts) {
  for (int i = 0; i < 5; ++i) MapIn("s" + std::to_string(i), "m" + std::to_string(i), 3);
  TUtilsForm form;
  // Starts at another folder, so the check after the click shows that the picker's answer replaced
  // it.
  LastFolder = Path("s0");
  answers_.AnswerFolder(Path(""));
  form.SpeedButton16Click();
  EXPECT_EQ(form.LabeledEditReadDir->Text(), Path(""));
  EXPECT_EQ(LastFolder, Path(""));
  form.SpeedButton20Click();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Обнаружено 15 файлов");
  // No write folder: moving does nothing.
  form.SpeedButton15Click();
  EXPECT_EQ(Messages().size(), 1u);
  // A cancelled picker leaves the edit as it was.
  answers_.CancelNext("folder");
  form.SpeedButton16Click();
  EXPECT_EQ(form.LabeledEditReadDir->Text(), Path(""));
  // These globals outlive the form, so they are emptied to keep this test's folders out of later
  // ones.
  LastFolder.clear();
  LastResultFolder.clear();
}

}  // namespace
