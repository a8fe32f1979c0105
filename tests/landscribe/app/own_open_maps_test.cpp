// The file utilities over the folder a cartographer works in. The map this
// program has open, a line drawn there and not saved, is left with its
// work copies, its journal and its lock file by the copy, the move and the
// deletion by the masks as they stand, by the deletion of small maps and the
// cleaning of names, and by the raster utilities that empty a folder; the
// report names it, it stays open, and "Зап." then writes the line. A
// crashed session's work copies of a small map are no map to the deletion
// of small maps, and stay with their map. A map whose holder cannot be
// judged (a lock file of another computer on a share) is left and named,
// and nobody is asked about it.
#include <unistd.h>

#include <filesystem>
#include <map>

#include "landscribe/mapstore/MapFilesGuard.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "work_copy_fixture.h"

namespace mwtest {
namespace {

class OwnOpenMapsTest : public WorkCopyTest {
 protected:
  void TearDown() override {
    sys::FileSystemKindHook = nullptr;
    WorkCopyTest::TearDown();
  }
  // The utilities window, opened from the map window, over the folders
  // "src" (read) and "dst" (write).
  void OpenUtilities() {
    for (const char* sub : {"src", "dst"}) ASSERT_TRUE(sys::CreateDir(Path(sub)) || sys::DirectoryExists(Path(sub)));
    MakeWindow(UtilsForm);
    form_->SpeedButtonUtil->Click();
    ASSERT_TRUE(UtilsForm->Visible());
    UtilsForm->LabeledEditReadDir->SetText(Path("src"));
    UtilsForm->LabeledEditWriteDir->SetText(Path("dst"));
  }
  // A map of one area in the folder Sub of "src".
  std::string SmallMap(const std::string& Sub) {
    std::filesystem::create_directories(sys::ToSystemPath(Path("src/" + Sub)));
    return WriteMap("src/" + Sub + "/" + Sub + ".sf", {Obj("30000000", '3', Box(50, 50, 450, 450))},
                    TFrame{0, 0, 500, 500});
  }
  // "Удалить пустые SF-карты в каталоге" over "src", maps of fewer than
  // five objects: its report, which follows the folder picker.
  std::string SmallMapsDeleted() {
    UtilsForm->LabeledEditMinObjects->SetText("5");
    answers_.AnswerFolder(Path("src"));
    const size_t asked = answers_.Questions().size();
    UtilsForm->SpeedButton24->Click();
    EXPECT_EQ(answers_.Questions().size(), asked + 2);
    return answers_.Questions().back().text;
  }
  // The texts of the questions asked since the From-th.
  std::vector<std::string> AskedSince(size_t From) const {
    std::vector<std::string> out;
    for (size_t i = From; i < answers_.Questions().size(); ++i) out.push_back(answers_.Questions()[i].text);
    return out;
  }
};

TEST_F(OwnOpenMapsTest, TheFileUtilitiesLeaveTheMapThisProgramHasOpen) {
  const std::string file = SmallMap("own");
  StartWith(file);
  SetView(1.0, 20, 540);
  DrawLine();
  const std::vector<std::string> codes = Codes(Project.ElProject[1].SFFile);
  const std::map<std::string, std::string> held = FolderBytes(Path("src/own"));
  // Its three files, its three work copies, its journal and its lock file.
  ASSERT_EQ(held.size(), 8u);
  const std::string named = "\n" + std::string(kMapOpenHereText) + ReportedMapName(file);
  OpenUtilities();
  const struct {
    ui::SpeedButton* button;
    const char* told;
    bool freeStays;  // a map nobody has open beside it is still at its place after it
  } rows[] = {
      {UtilsForm->SpeedButton21, "Откопировано 3 файлов", true},
      {UtilsForm->SpeedButton15, "Перемещено 3 файлов", false},
      {UtilsForm->SpeedButton18, "Удалено 3 файлов", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.told);
    const std::string free = Path("src/free/free.sf");
    if (!sys::FileExists(free)) SmallMap("free");
    const size_t asked = answers_.Questions().size();
    row.button->Click();
    EXPECT_EQ(AskedSince(asked), std::vector<std::string>{row.told + named});
    EXPECT_EQ(FolderBytes(Path("src/own")), held);
    EXPECT_EQ(sys::FileExists(free), row.freeStays);
    for (const auto& [name, bytes] : FolderBytes(Path("dst"))) EXPECT_EQ(name.find("own"), std::string::npos) << name;
  }

  // Maps of fewer than five objects: the free one goes; the open one stays
  // open, and is named. Names cleaned of "e": the free map's.
  SmallMap("free");
  EXPECT_EQ(SmallMapsDeleted(), "Удалено 1 карт" + named);
  EXPECT_FALSE(sys::FileExists(Path("src/free/free.sf")));
  SmallMap("free");
  UtilsForm->LabeledEditNameChars->SetText("e");
  answers_.AnswerFolder(Path("src"));
  size_t asked = answers_.Questions().size();
  UtilsForm->SpeedButton25->Click();
  EXPECT_EQ(AskedSince(asked + 1), std::vector<std::string>{"Почищены имена 3 файлов (1 карт)" + named});
  EXPECT_TRUE(sys::FileExists(Path("src/free/fr.sf")));
  EXPECT_EQ(FolderBytes(Path("src/own")), held);
  ASSERT_EQ(Project.Count, 1);

  // The line is saved into the map's files, with nothing to say.
  asked = answers_.Questions().size();
  form_->sbSave->SetEnabled(true);
  form_->sbSave->Click();
  EXPECT_EQ(AskedSince(asked), std::vector<std::string>{});
  EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
  EXPECT_EQ(CodesOf(file), codes);
}

// The tile copy empties its write folder first ("Предварительно очистить
// каталог записи"): the map this program has open there stays with
// everything of it, and is named.
TEST_F(OwnOpenMapsTest, TheRasterUtilitiesLeaveTheMapThisProgramHasOpenInAFolderTheyEmpty) {
  const std::string file = SmallMap("own");
  StartWith(file);
  SetView(1.0, 20, 540);
  DrawLine();
  const std::map<std::string, std::string> held = FolderBytes(Path("src/own"));
  ASSERT_TRUE(sys::CreateDir(Path("tiles")));
  ASSERT_TRUE(sys::WriteWholeFile(Path("tiles/E030N30.taws"), "tile"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("src/own/old.taws"), "old"));
  MakeWindow(MyRastrForm);
  MakeWindow(RastrUtilsForm);
  MyRastrForm->MainMenu1->Items().Find("Открыть окно утилит")->Click();
  ASSERT_TRUE(RastrUtilsForm->Visible());
  TRastrUtilsForm& f = *RastrUtilsForm;
  f.LonMin->SetText("20");
  f.LonMax->SetText("60");
  f.LatMin->SetText("20");
  f.LatMax->SetText("40");
  f.ReadFolder->SetText(Path("tiles"));
  f.WriteFolder->SetText(Path("src/own"));
  f.ClearWriteCheck->SetChecked(true);
  f.CopyAction->SetItemIndex(0);
  const size_t asked = answers_.Questions().size();
  f.CopyBtn->Click();
  EXPECT_EQ(AskedSince(asked), std::vector<std::string>{kMapOpenHereText + ReportedMapName(file)});
  std::map<std::string, std::string> filled = held;
  filled["E030N30.taws"] = "tile";
  EXPECT_EQ(FolderBytes(Path("src/own")), filled);
  f.ReadFolder->SetText("");
  f.WriteFolder->SetText("");
  ASSERT_EQ(Project.Count, 1);
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
}

// Work copies a crashed session left beside a small map, with a line the
// map lacks: the deletion of small maps takes neither them nor their map,
// names the map, and the map's next open offers them.
TEST_F(OwnOpenMapsTest, ACrashedSessionsWorkCopiesStayWithTheirSmallMap) {
  const std::string file = SmallMap("crashed");
  StartWith(file);
  SetView(1.0, 20, 540);
  DrawLine();
  const TMapFileNames work = WorkCopyNames(file);
  std::map<std::string, std::string> copies;
  for (const std::string* f : {&work.SF, &work.MF, &work.HF}) ASSERT_TRUE(sys::ReadWholeFile(*f, copies[*f]));
  answers_.AnswerModal(kSaveAnswerDiscard);
  form_->CloseMaps->Click();
  ASSERT_EQ(Project.Count, 0);
  for (const auto& [name, bytes] : copies) ASSERT_TRUE(sys::WriteWholeFile(name, bytes));
  const std::map<std::string, std::string> left = FolderBytes(Path("src/crashed"));
  // A small map with nothing beside it goes.
  SmallMap("plain");
  OpenUtilities();
  EXPECT_EQ(SmallMapsDeleted(), "Удалено 1 карт\n" + std::string(kMapLeftCopiesText) + ReportedMapName(file));
  EXPECT_EQ(FolderBytes(Path("src/crashed")), left);
  EXPECT_FALSE(sys::FileExists(Path("src/plain/plain.sf")));

  answers_.AnswerMessage(ui::mrYes);
  StartWith(file);
  EXPECT_EQ(answers_.Questions().back().text, kFoundWorkCopiesText + file + kFoundWorkCopiesTail);
  EXPECT_EQ(Codes(Project.ElProject[1].SFFile).size(), 2u);
}

sys::FileSystemKind SaidShare(const std::string&) { return sys::FileSystemKind::Share; }

// On a share, a map whose lock file names a program of another computer,
// which may still run there: the deletion by masks and the deletion of
// small maps ask nothing, leave the map with its lock file, and name it
// with the computer and the lock file; the map beside it goes.
TEST_F(OwnOpenMapsTest, AMapWhoseHolderCannotBeJudgedIsLeftUnasked) {
  sys::FileSystemKindHook = SaidShare;
  const std::string file = SmallMap("shared");
  sys::LockHolder elsewhere = sys::ThisHolder();
  elsewhere.Host = "cartographer-2";
  const std::string lock = MapLockFileName(file);
  ASSERT_TRUE(sys::WriteWholeFile(lock, sys::HolderText(elsewhere)));
  const std::map<std::string, std::string> held = FolderBytes(Path("src/shared"));
  const std::string named = "\n" + std::string(kMapInUseText) + ReportedMapName(file) + kMapHeldByText +
                            "программа на компьютере cartographer-2 (процесс " + std::to_string(getpid()) +
                            "), файл блокировки " + lock;
  OpenUtilities();
  SmallMap("free");
  size_t asked = answers_.Questions().size();
  UtilsForm->SpeedButton18->Click();
  EXPECT_EQ(AskedSince(asked), std::vector<std::string>{"Удалено 3 файлов" + named});
  EXPECT_EQ(FolderBytes(Path("src/shared")), held);
  EXPECT_FALSE(sys::FileExists(Path("src/free/free.sf")));

  SmallMap("free");
  EXPECT_EQ(SmallMapsDeleted(), "Удалено 1 карт" + named);
  EXPECT_EQ(FolderBytes(Path("src/shared")), held);
}

}  // namespace
}  // namespace mwtest
