// A session killed in the middle of a command that changes an open map in
// place (the deletion of duplicate points, run from the utilities window),
// at a spread of the steps it takes on disk, or killed between commands:
// the map opened again as the person opens it, the offered work copies
// taken ("Да"), holds exactly what it held before the command, the line
// drawn and not saved included, the offer says when the copies were put
// back, and no journal or tool copy is left in the folder.
#include <filesystem>

#include "file_steps.h"
#include "kill_fixture.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "platform/ui/application.h"
#include "work_copy_fixture.h"

namespace mwtest {
namespace {

constexpr const char* kChild = "KilledCommandTest.DISABLED_Child";

class KilledCommandTest : public WorkCopyTest {
 protected:
  // Lines whose every third point stands twice, enough of them for the
  // metric file to span many pages.
  std::string MakeMap() {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < 600; ++i) {
      std::vector<TXYZ> pts;
      for (int j = 0; j < 12; ++j) {
        pts.push_back({10.0 + i * 0.3, 10.0 + j * 30, 0});
        if (j % 3 == 0) pts.push_back(pts.back());
      }
      objs.push_back(Obj("21110000", '2', pts, {}, "9:n" + std::to_string(i) + "/"));
    }
    return HeaderMap("k.sf", objs, TFrame{0, 0, 500, 500}, 1, 1);
  }
  // The map as the program starts with it, with a line drawn and not saved.
  void OpenEdited(const std::string& File) {
    StartWith(File);
    SetView(1.0, 20, 540);
    DrawLine();
  }
  static void DeleteDuplicates() {
    TUtilsForm utils;
    utils.LabeledEditDupEps->SetText("0.001");
    utils.SpeedButton6->Click();
  }
  static void ExpectSame(const std::vector<TReadObj>& Now, const std::vector<TReadObj>& Then) {
    ASSERT_EQ(Now.size(), Then.size());
    for (size_t i = 0; i < Now.size(); ++i) {
      SCOPED_TRACE("object " + std::to_string(i));
      EXPECT_EQ(Now[i].Code, Then[i].Code);
      EXPECT_EQ(Now[i].Attr, Then[i].Attr);
      ASSERT_EQ(Now[i].Points.size(), Then[i].Points.size());
      for (size_t j = 0; j < Now[i].Points.size(); ++j) {
        EXPECT_EQ(Now[i].Points[j].X, Then[i].Points[j].X);
        EXPECT_EQ(Now[i].Points[j].Y, Then[i].Points[j].Y);
      }
    }
  }
  // Files of Folder whose names hold Part.
  static int FilesIn(const std::string& Folder, const std::string& Part) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(Folder)))
      n += e.path().filename().string().find(Part) != std::string::npos;
    return n;
  }
  // The objects of File's work copies as a second map object reads them
  // from disk.
  static std::vector<TReadObj> OnDisk(const std::string& File) {
    ISFFile* second = nullptr;
    CreateSFFile(second);
    int32_t err = 0;
    std::vector<TReadObj> objs;
    if (second->Open(WorkCopyNames(File).SF.c_str(), false, err)) objs = ReadObjects(second);
    FreeSFFile(second);
    return objs;
  }
  void CloseMaps() {
    CloseAllMapFiles();
    Project.Count = 0;
  }
};

// A line just drawn is in the work copies on disk when the program waits for
// the person again: a second map object reading them finds it. Writes the
// map keeps back (deferred) are there too once the event loop waits.
TEST_F(KilledCommandTest, EditsAreOnDiskWhenTheProgramWaits) {
  const std::string file = MakeMap();
  OpenEdited(file);
  std::vector<TReadObj> onDisk = OnDisk(file);
  ExpectSame(onDisk, ReadObjects(Project.ElProject[1].SFFile));
  ASSERT_EQ(onDisk.size(), 601u);
  EXPECT_EQ(onDisk.back().Code, "10000009");

  auto* map = dynamic_cast<TSFFile*>(Project.ElProject[1].SFFile);
  ASSERT_NE(map, nullptr);
  map->BeginDeferredWrites();
  ASSERT_TRUE(map->GetNumbObject(1) && map->SetCharCode("777"));
  EXPECT_EQ(OnDisk(file).front().Code, "21110000");
  ui::ProcessMessagesWaiting(5);
  EXPECT_EQ(OnDisk(file).front().Code, "777");
  EXPECT_TRUE(map->EndDeferredWrites());
}

// Run by the test below in a child process, which is killed in it.
TEST_F(KilledCommandTest, DISABLED_Child) {
  OpenEdited(MakeMap());
  killtest::TKilledChild child(dir_);
  child.Arm();
  DeleteDuplicates();
}

TEST_F(KilledCommandTest, TheMapOpensAsBeforeTheKilledCommand) {
  const std::string file = MakeMap();
  OpenEdited(file);
  const std::vector<TReadObj> before = ReadObjects(Project.ElProject[1].SFFile);
  ASSERT_EQ(before.size(), 601u);
  DeleteDuplicates();
  ASSERT_EQ(ReadObjects(Project.ElProject[1].SFFile).front().Points.size(), 12u);  // the command's work
  CloseMaps();

  const killtest::TChildRun whole = killtest::RunChild(kChild, 0);
  ASSERT_TRUE(whole.Passed);
  // The pass keeps its writes page by page and makes them in a few large
  // ones: it is killed at each of its steps on disk, or at a spread of them
  // when they are many.
  ASSERT_GT(whole.Steps, 4);
  std::filesystem::remove_all(sys::ToSystemPath(whole.Folder));
  std::vector<int64_t> kills = teststeps::StepsToRefuse(whole.Steps, 8);
  kills.insert(kills.begin(), -1);  // between commands
  int rolledBack = 0;
  for (const int64_t k : kills) {
    SCOPED_TRACE("killed at step " + std::to_string(k) + " of " + std::to_string(whole.Steps));
    const killtest::TChildRun run = killtest::RunChild(kChild, k);
    ASSERT_TRUE(run.Killed);
    const std::string map = run.Folder + "/k.sf";
    const bool journal = JournalHoldsACommand(WorkCopyNames(map).SF);
    rolledBack += journal;
    answers_.AnswerMessage(ui::mrYes);
    const size_t asked = answers_.Questions().size();
    StartWith(map);
    ASSERT_EQ(answers_.Questions().size(), asked + 1);
    EXPECT_EQ(answers_.Questions()[asked].text,
              kFoundWorkCopiesText + map + (journal ? kRolledBackCopiesTail : kFoundWorkCopiesTail));
    ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
    EXPECT_EQ(FilesIn(run.Folder, ".keep~"), 0);
    EXPECT_EQ(FilesIn(run.Folder, "$$tool"), 0);
    CloseMaps();
    std::filesystem::remove_all(sys::ToSystemPath(run.Folder));
  }
  EXPECT_GE(rolledBack, int(kills.size()) - 3);
}

// A journal beside left work copies that is not theirs (here: not a journal
// at all) is told, not applied and deleted; the copies are offered as they
// are, and taken they hold the person's edits.
TEST_F(KilledCommandTest, AJournalNotOfTheCopiesIsToldAndNotApplied) {
  const std::string file = MakeMap();
  OpenEdited(file);
  const std::vector<TReadObj> edited = ReadObjects(Project.ElProject[1].SFFile);
  const TMapFileNames work = WorkCopyNames(file);
  for (const std::string* n : {&work.SF, &work.MF, &work.HF}) ASSERT_TRUE(sys::CopyFile(*n, *n + ".left", false));
  CloseMaps();
  for (const std::string* n : {&work.SF, &work.MF, &work.HF}) ASSERT_TRUE(sys::MoveFile(*n + ".left", *n));
  ASSERT_TRUE(sys::WriteWholeFile(JournalName(work.SF), std::string(70000, 'q')));
  answers_.AnswerMessage(ui::mrOk);
  answers_.AnswerMessage(ui::mrYes);
  const size_t asked = answers_.Questions().size();
  StartWith(file);
  ASSERT_EQ(answers_.Questions().size(), asked + 2);
  EXPECT_EQ(answers_.Questions()[asked].text, kJournalRefusedText + JournalName(work.SF));
  EXPECT_EQ(answers_.Questions()[asked + 1].text, kFoundWorkCopiesText + file + kFoundWorkCopiesTail);
  ExpectSame(ReadObjects(Project.ElProject[1].SFFile), edited);
  EXPECT_EQ(FilesIn(dir_, ".keep~"), 0);
}

}  // namespace
}  // namespace mwtest
