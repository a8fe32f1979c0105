// A session killed in the middle of a command that changes an open map in
// place (the deletion of duplicate points, run from the utilities window),
// at a spread of the steps it takes on disk, or killed between commands:
// the map opened again as the person opens it, the offered work copies
// taken ("Да"), holds exactly what it held before the command, the line
// drawn and not saved included, the offer says when the copies were put
// back, and no journal or tool copy is left in the folder. A journal that is
// not of the files beside it is never applied; one that cannot be applied
// is told once.
#include <cerrno>
#include <filesystem>
#include <map>

#include "file_facts.h"
#include "file_steps.h"
#include "kill_fixture.h"
#include "killed_lock.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroTools.h"
#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapFilesGuard.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/app/MapList.h"
#include "landscribe/app/commands/MainCommands.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/relief/profile/BezierUnit.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/ui/application.h"
#include "work_copy_fixture.h"

namespace mwtest {
namespace {

constexpr const char* kChild = "KilledCommandTest.DISABLED_Child";
constexpr const char* kChildOnOwnFiles = "KilledCommandTest.DISABLED_ChildOnOwnFiles";

// Refuses every write into the files whose system path holds Part, as a
// failing device refuses it, while it stands.
struct TWritesRefused {
  explicit TWritesRefused(std::string Part) {
    part = std::move(Part);
    sys::FileStepHook = &Hook;
  }
  ~TWritesRefused() { sys::FileStepHook = nullptr; }
  static bool Hook(sys::FileStep Step, const std::string& Path) {
    return !((Step == sys::FileStep::Write || Step == sys::FileStep::Size) && Path.find(part) != std::string::npos);
  }
  static inline std::string part;
};
// Refuses every write into work copies (not their journal), and every
// setting of their lengths, from the K-th on, as a device that fails there
// and stays failed, counting them.
struct TCopiesFailing {
  explicit TCopiesFailing(int K) {
    k = K;
    n = 0;
    sys::FileStepHook = &Hook;
  }
  ~TCopiesFailing() { sys::FileStepHook = nullptr; }
  static bool Hook(sys::FileStep Step, const std::string& Path) {
    return (Step != sys::FileStep::Write && Step != sys::FileStep::Size) || Path.find("$$$.") == std::string::npos ||
           Path.ends_with(".keep~") || ++n < k;
  }
  static inline int k = 0, n = 0;
};
// Refuses every rename onto a file whose system path holds Part.
struct TRenamesRefused {
  explicit TRenamesRefused(std::string Part) {
    part = std::move(Part);
    sys::FileStepHook = &Hook;
  }
  ~TRenamesRefused() { sys::FileStepHook = nullptr; }
  static bool Hook(sys::FileStep Step, const std::string& Path) {
    return !(Step == sys::FileStep::Rename && Path.find(part) != std::string::npos);
  }
  static inline std::string part;
};
// Refuses the renaming of a journal out of the way.
struct TAsideRefused {
  TAsideRefused() { sys::FileStepHook = &Hook; }
  ~TAsideRefused() { sys::FileStepHook = nullptr; }
  static bool Hook(sys::FileStep Step, const std::string& Path) {
    return !(Step == sys::FileStep::Rename && Path.find(kJournalAsideTail) != std::string::npos);
  }
};

class KilledCommandTest : public WorkCopyTest {
 protected:
  // Lines whose every third point stands twice, enough of them for the
  // metric file to span many pages.
  std::string MakeMap(const std::string& Name = "k.sf", int Lines = 600) {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < Lines; ++i) {
      std::vector<TXYZ> pts;
      for (int j = 0; j < 12; ++j) {
        pts.push_back({10.0 + i * 0.3, 10.0 + j * 30, 0});
        if (j % 3 == 0) pts.push_back(pts.back());
      }
      objs.push_back(Obj("21110000", '2', pts, {}, "9:n" + std::to_string(i) + "/"));
    }
    return HeaderMap(Name, objs, TFrame{0, 0, 500, 500}, 1, 1);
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
  static bool SameObjects(const std::vector<TReadObj>& A, const std::vector<TReadObj>& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
      if (A[i].Code != B[i].Code || A[i].Attr != B[i].Attr || A[i].Points.size() != B[i].Points.size()) return false;
      for (size_t j = 0; j < A[i].Points.size(); ++j)
        if (A[i].Points[j].X != B[i].Points[j].X || A[i].Points[j].Y != B[i].Points[j].Y) return false;
    }
    return true;
  }
  // The objects of the map File's own files as they are, read from a copy
  // with nothing beside it.
  std::vector<TReadObj> AsLeft(const std::string& File) {
    const TMapFileNames from = MapFileNames(File), to = MapFileNames(Path("asleft.sf"));
    EXPECT_TRUE(sys::CopyFile(from.SF, to.SF, false) && sys::CopyFile(from.MF, to.MF, false) &&
                sys::CopyFile(from.HF, to.HF, false));
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    std::vector<TReadObj> objs;
    if (sf->Open(to.SF.c_str(), false, err)) objs = ReadObjects(sf);
    FreeSFFile(sf);
    return objs;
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
  // The program started with File on its command line, whatever it opens.
  void Start(const std::string& File) {
    CommandLineParams = {File};
    StartTicks();
    CommandLineParams.clear();
  }
  // The objects of the map before the command the children are killed in.
  std::vector<TReadObj> Before() {
    OpenEdited(MakeMap());
    const std::vector<TReadObj> objs = ReadObjects(Project.ElProject[1].SFFile);
    CloseMaps();
    return objs;
  }
  // The folder of a child (Child) killed in the command with its journal
  // guarding it: beside File's work copies, or beside its own files.
  static std::string KilledInTheCommand(const char* Child, bool OwnFiles) {
    // The steps of a whole run, counted once a child.
    static std::map<std::string, int64_t> counted;
    int64_t& steps = counted[Child];
    if (steps <= 0) {
      const killtest::TChildRun whole = killtest::RunChild(Child, 0);
      EXPECT_TRUE(whole.Passed);
      std::filesystem::remove_all(sys::ToSystemPath(whole.Folder));
      steps = whole.Steps;
    }
    for (const int64_t k : {steps / 2, steps / 3, steps * 2 / 3, int64_t(2)}) {
      const killtest::TChildRun run = killtest::RunChild(Child, k);
      const std::string map = run.Folder + "/k.sf";
      if (run.Killed && JournalHoldsACommand(OwnFiles ? map : WorkCopyNames(map).SF)) return run.Folder;
      std::filesystem::remove_all(sys::ToSystemPath(run.Folder));
    }
    ADD_FAILURE() << "no kill left a journal guarding the command";
    return std::string();
  }
  // The bytes of a map's own three files.
  static std::string OwnBytes(const std::string& File) {
    const TMapFileNames n = MapFileNames(File);
    return FileBytes(n.SF) + "|" + FileBytes(n.MF) + "|" + FileBytes(n.HF);
  }
  static std::string FileBytes(const std::string& File) {
    std::string b;
    EXPECT_TRUE(sys::ReadWholeFile(File, b)) << File;
    return b;
  }
  // Texts of the messages shown since the From-th question.
  std::vector<std::string> MessagesSince(size_t From) const {
    std::vector<std::string> out;
    for (size_t i = From; i < answers_.Questions().size(); ++i)
      if (answers_.Questions()[i].what == "message") out.push_back(answers_.Questions()[i].text);
    return out;
  }
};

// A line just drawn is in the work copies on disk when the program waits for
// the person again: a second map object reading them finds it. Writes a
// command keeps back (deferred) are there too once the command has ended.
TEST_F(KilledCommandTest, EditsAreOnDiskWhenTheProgramWaits) {
  const std::string file = MakeMap();
  OpenEdited(file);
  std::vector<TReadObj> onDisk = OnDisk(file);
  ExpectSame(onDisk, ReadObjects(Project.ElProject[1].SFFile));
  ASSERT_EQ(onDisk.size(), 601u);
  EXPECT_EQ(onDisk.back().Code, "10000009");

  auto* map = dynamic_cast<TSFFile*>(Project.ElProject[1].SFFile);
  ASSERT_NE(map, nullptr);
  {
    TMapGuard command;
    ASSERT_TRUE(command.Keep(Project.ElProject[1]));
    map->BeginDeferredWrites();
    ASSERT_TRUE(map->GetNumbObject(1) && map->SetCharCode("777"));
    EXPECT_EQ(OnDisk(file).front().Code, "21110000");
    command.Done();
  }
  EXPECT_EQ(OnDisk(file).front().Code, "777");
  ui::ProcessMessagesWaiting(5);
  EXPECT_EQ(OnDisk(file).front().Code, "777");
  EXPECT_TRUE(map->EndDeferredWrites());
}

// The deletion of duplicate points over a map whose pass writes its journal
// past the journal's front in the middle (its records going out before the
// pages they guard), one of those writes refused: the command stops there
// and writes nothing more into the map, the work copies are as before the
// command, the drawn line included, and the person is told, with the map,
// the journal and the reason.
TEST_F(KilledCommandTest, AJournalWriteRefusedInThePassStopsItAndIsTold) {
  const std::string file = MakeMap("k.sf", 12000);
  OpenEdited(file);
  const std::vector<TReadObj> before = ReadObjects(Project.ElProject[1].SFFile);
  const std::string journal = JournalName(WorkCopyNames(file).SF);
  answers_.AnswerMessage(ui::mrOk);
  const size_t asked = answers_.Questions().size();
  {
    // The first write makes the journal's front, the second is the first
    // of the records past it, before the pass's first pages go out. No
    // record is written after it: the pass went no further (the writes
    // after it are the put back's).
    teststeps::TJournalWriteRefused refused(2);
    DeleteDuplicates();
    EXPECT_EQ(teststeps::TJournalWriteRefused::journal, 2);
  }
  EXPECT_EQ(MessagesSince(asked), std::vector<std::string>{TMapGuard::kMapEditsNotWrittenText + file + ": " +
                                                           journal + " — " + RefusalReason(ENOSPC)});
  ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
  ExpectSame(OnDisk(file), before);
}

// The deletion of duplicate points over the edited map on a device that
// fails in the middle of the pass and stays failed, refusing every write
// into the work copies from then on, so that the put back fails too: the
// person is told once, in the command's message, which map is left part
// put back, which file refused and why, and that the journal puts it back
// at the next open. The map takes no command since (each refused, saying
// so) and is neither saved nor offered for saving; closed, it leaves its
// work copies and journal, and opened again (the device well) its copies
// are offered as put back and hold what they held before the command, the
// drawn line included.
TEST_F(KilledCommandTest, APutBackThatFailsIsFinishedAtTheNextOpen) {
  const std::string file = MakeMap();
  OpenEdited(file);
  const std::vector<TReadObj> before = ReadObjects(Project.ElProject[1].SFFile);
  const TMapFileNames work = WorkCopyNames(file);
  const std::string journal = JournalName(work.SF);
  answers_.AnswerMessage(ui::mrOk);
  size_t asked = answers_.Questions().size();
  std::string left;  // what the put back's failure says
  {
    TCopiesFailing failing(4);
    DeleteDuplicates();
    ASSERT_GT(TCopiesFailing::n, 4);
    const std::vector<std::string> told = MessagesSince(asked);
    ASSERT_EQ(told.size(), 1u);
    const std::string lead = TMapGuard::kMapEditsNotWrittenText + file + ": ",
                      put = std::string("\n") + kMapPutBackFailedText + file + ": ";
    const size_t at = told[0].find(put);
    ASSERT_EQ(told[0].rfind(lead, 0), 0u) << told[0];
    ASSERT_NE(at, std::string::npos) << told[0];
    left = told[0].substr(at + 1);
    const std::string tail = " — " + RefusalReason(ENOSPC) + kMapPutBackAtOpenText + journal + kMapPutBackAtOpenTail;
    ASSERT_TRUE(left.ends_with(tail)) << left;
    const std::string refused = left.substr(put.size() - 1, left.size() - tail.size() - (put.size() - 1));
    EXPECT_TRUE(refused == work.SF || refused == work.MF || refused == work.HF) << refused;
    EXPECT_TRUE(JournalHoldsACommand(work.SF));
  }
  // Another command, and the save, are refused with the same words.
  asked = answers_.Questions().size();
  DeleteDuplicates();
  SaveCommand(false);
  EXPECT_EQ(MessagesSince(asked), (std::vector<std::string>{left, "Не удалось сохранить:\n" + left}));
  EXPECT_TRUE(JournalHoldsACommand(work.SF));
  // Closed without a question, its copies and journal stay.
  asked = answers_.Questions().size();
  ASSERT_TRUE(CloseAllMaps());
  EXPECT_EQ(answers_.Questions().size(), asked);
  EXPECT_TRUE(JournalHoldsACommand(work.SF));
  answers_.AnswerMessage(ui::mrYes);
  asked = answers_.Questions().size();
  StartWith(file);
  ASSERT_EQ(answers_.Questions().size(), asked + 1);
  EXPECT_EQ(answers_.Questions()[asked].text, kFoundWorkCopiesText + file + kRolledBackCopiesTail);
  EXPECT_FALSE(sys::FileExists(journal));
  ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
  CloseMaps();
}

// Run by the test below in a child process, which is killed in it.
TEST_F(KilledCommandTest, DISABLED_Child) {
  OpenEdited(MakeMap());
  killtest::TKilledChild child(dir_);
  child.Arm();
  DeleteDuplicates();
}

// The same on the map's own files ("Работа с файлом-копией" off), the line
// drawn written into them.
TEST_F(KilledCommandTest, DISABLED_ChildOnOwnFiles) {
  WorkOnCopy = false;
  Start(MakeMap());
  ASSERT_EQ(Project.Count, 1);
  SetView(1.0, 20, 540);
  DrawLine();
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
  // ones (the pages of ".sf" and of ".mf", and the header the command's end
  // writes; the journal's records here are stores into its front): it is
  // killed at each of its steps on disk, or at a spread of them when they
  // are many.
  ASSERT_GE(whole.Steps, 4);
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

// A tool that takes a map the window has not open works on a copy of the
// map's own files: a command a killed program left half done in them is put
// back first, as an open of them does, so that the tool reads the map as it
// was before that command. Here the selection of another map is appended to
// it through the selection window, and the append saves the copy over the
// map: it then holds what it held before the killed command and the object
// appended, and no journal is left beside it.
TEST_F(KilledCommandTest, AToolTakesTheMapAsBeforeAKilledCommand) {
  const std::vector<TReadObj> before = Before();
  const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
  ASSERT_FALSE(folder.empty());
  const std::string map = folder + "/k.sf";
  const std::string src = HeaderMap("src.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500}, 1, 1);
  StartWith(src);
  ASSERT_EQ(Project.Count, 1);
  const size_t asked = answers_.Questions().size();
  MakeWindow(SelectedWorkForm);
  SelectedWorkForm->Show();
  SelectedWorkForm->Conditions.ButtonAll->Click();
  answers_.AnswerSave(map);
  SelectedWorkForm->General.ButtonAppend->Click();
  EXPECT_EQ(MessagesSince(asked), std::vector<std::string>{});
  CloseMaps();

  ISFFile* second = nullptr;
  CreateSFFile(second);
  int32_t err = 0;
  std::vector<TReadObj> objs;
  EXPECT_TRUE(second->Open(map.c_str(), false, err)) << err;
  objs = ReadObjects(second);
  FreeSFFile(second);
  ASSERT_EQ(objs.size(), before.size() + 1);
  EXPECT_EQ(objs.back().Code, "30000000");
  objs.pop_back();
  ExpectSame(objs, before);
  EXPECT_EQ(FilesIn(folder, ".keep~"), 0);
  EXPECT_EQ(FilesIn(folder, "$$tool"), 0);
  std::filesystem::remove_all(sys::ToSystemPath(folder));
}

// The file utilities take a map a killed program left a command half done
// in as an open would: moved by the masks as they stand, it is put back
// first, and the map in its new place holds what it held before that
// command, with no journal left behind; so too where a person tidying the
// folder removed the lock file the killed program left, and the journal
// alone tells of the command.
TEST_F(KilledCommandTest, MovedByMaskTheMapIsAsBeforeAKilledCommand) {
  const std::vector<TReadObj> before = Before();
  // A kill after the command had changed the map's files: as it left them,
  // read where no lock file tells of a killed program, they differ.
  const killtest::TChildRun whole = killtest::RunChild(kChildOnOwnFiles, 0);
  ASSERT_TRUE(whole.Passed);
  std::filesystem::remove_all(sys::ToSystemPath(whole.Folder));
  MakeWindow(UtilsForm);
  form_->SpeedButtonUtil->Click();
  for (const bool lockFileRemoved : {false, true}) {
    SCOPED_TRACE(lockFileRemoved ? "its lock file removed" : "its lock file left");
    std::string folder;
    for (const int64_t k : {whole.Steps, whole.Steps - 1, whole.Steps * 2 / 3, whole.Steps / 2}) {
      const killtest::TChildRun run = killtest::RunChild(kChildOnOwnFiles, k);
      const std::string map = run.Folder + "/k.sf";
      if (run.Killed && JournalHoldsACommand(map) && !SameObjects(AsLeft(map), before)) {
        folder = run.Folder;
        break;
      }
      std::filesystem::remove_all(sys::ToSystemPath(run.Folder));
    }
    ASSERT_FALSE(folder.empty()) << "no kill left the map's files changed";
    const std::string src = Path(lockFileRemoved ? "src2" : "src"), moved = Path(lockFileRemoved ? "moved2" : "moved");
    // The folder of the killed program under the utilities' read folder
    // (the same file system: its files stay the files the journal names).
    ASSERT_TRUE(std::filesystem::create_directories(sys::ToSystemPath(src)));
    std::filesystem::rename(sys::ToSystemPath(folder), sys::ToSystemPath(src + "/k"));
    if (lockFileRemoved) {
      ASSERT_TRUE(std::filesystem::remove(sys::ToSystemPath(src + "/k/k.sf.lock~")));
    }
    UtilsForm->LabeledEditReadDir->SetText(src);
    UtilsForm->LabeledEditWriteDir->SetText(moved);
    answers_.AnswerMessage(ui::mrYes);  // the write folder is made
    const size_t asked = answers_.Questions().size();
    UtilsForm->SpeedButton15->Click();
    EXPECT_EQ(MessagesSince(asked),
              (std::vector<std::string>{"Каталога" + moved + " не существует.  Создать?", "Перемещено 3 файлов"}));

    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    std::vector<TReadObj> objs;
    EXPECT_TRUE(sf->Open((moved + "/k.sf").c_str(), false, err)) << err;
    objs = ReadObjects(sf);
    FreeSFFile(sf);
    ExpectSame(objs, before);
    EXPECT_EQ(FilesIn(src + "/k", ".keep~"), 0);
    EXPECT_EQ(FilesIn(moved, ".keep~"), 0);
  }
}

// A map whose own files a killed command left with a journal that cannot
// be applied (the disk refuses the writes that would put it back), copied
// or moved by the masks as they stand: the journal is told once, the map
// stays where it is with everything of it, and the report names it. Once
// the disk takes the writes, the copy puts it back and copies it.
TEST_F(KilledCommandTest, ACopyOrAMoveNamesAMapItCouldNotPutBack) {
  const std::vector<TReadObj> before = Before();
  const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
  ASSERT_FALSE(folder.empty());
  const std::string src = Path("src"), dst = Path("dst");
  // The killed program's folder under the read folder, on the same file
  // system: its files stay the files the journal names.
  ASSERT_TRUE(std::filesystem::create_directories(sys::ToSystemPath(src)) && sys::CreateDir(dst));
  std::filesystem::rename(sys::ToSystemPath(folder), sys::ToSystemPath(src + "/k"));
  const std::string map = src + "/k/k.sf";
  const std::string files = OwnBytes(map);
  MakeWindow(UtilsForm);
  form_->SpeedButtonUtil->Click();
  UtilsForm->LabeledEditReadDir->SetText(src);
  UtilsForm->LabeledEditWriteDir->SetText(dst);
  const std::string named = "\n" + std::string(kMapNotSettledText) + ReportedMapName(map);
  for (const auto& [button, told] : {std::pair{UtilsForm->SpeedButton21, "Откопировано 0 файлов"},
                                     std::pair{UtilsForm->SpeedButton15, "Перемещено 0 файлов"}}) {
    SCOPED_TRACE(told);
    answers_.AnswerMessage(ui::mrOk);
    const size_t asked = answers_.Questions().size();
    {
      TWritesRefused refused(sys::ToSystemPath(src) + "/k/k.");
      button->Click();
    }
    const std::vector<std::string> said = MessagesSince(asked);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].rfind(kJournalFailedText, 0), 0u) << said[0];
    EXPECT_EQ(said[1], told + named);
    EXPECT_TRUE(JournalHoldsACommand(map));
    EXPECT_TRUE(OwnBytes(map) == files);
    EXPECT_EQ(FilesIn(dst, "k."), 0);
  }
  const size_t asked = answers_.Questions().size();
  UtilsForm->SpeedButton21->Click();
  EXPECT_EQ(MessagesSince(asked), std::vector<std::string>{"Откопировано 3 файлов"});
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  EXPECT_TRUE(sf->Open((dst + "/k.sf").c_str(), false, err)) << err;
  std::vector<TReadObj> objs = ReadObjects(sf);
  FreeSFFile(sf);
  ExpectSame(objs, before);
}

// A journal beside left work copies that is not theirs (here: not a journal
// at all) is told, not applied and set aside, kept under a name no open
// takes for a journal; the copies are offered as they are, saying that they
// may hold part of a command, and taken they hold the person's edits. Where
// it cannot be set aside, the map does not open (its commands would make
// their journal in its place), and that alone is told.
TEST_F(KilledCommandTest, AJournalNotOfTheCopiesIsToldAndNotApplied) {
  const std::string file = MakeMap();
  OpenEdited(file);
  const std::vector<TReadObj> edited = ReadObjects(Project.ElProject[1].SFFile);
  const TMapFileNames work = WorkCopyNames(file);
  for (const std::string* n : {&work.SF, &work.MF, &work.HF}) ASSERT_TRUE(sys::CopyFile(*n, *n + ".left", false));
  CloseMaps();
  for (const std::string* n : {&work.SF, &work.MF, &work.HF}) ASSERT_TRUE(sys::MoveFile(*n + ".left", *n));
  const std::string journal = JournalName(work.SF), notAJournal(70000, 'q');
  ASSERT_TRUE(sys::WriteWholeFile(journal, notAJournal));
  answers_.AnswerMessage(ui::mrOk);
  size_t asked = answers_.Questions().size();
  {
    TAsideRefused refused;
    Start(file);
  }
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(MessagesSince(asked), std::vector<std::string>{kJournalRefusedText + journal + kJournalNotSetAsideText});
  EXPECT_TRUE(FileBytes(journal) == notAJournal);

  answers_.AnswerMessage(ui::mrOk);
  answers_.AnswerMessage(ui::mrYes);
  asked = answers_.Questions().size();
  StartWith(file);
  ASSERT_EQ(answers_.Questions().size(), asked + 2);
  EXPECT_EQ(answers_.Questions()[asked].text,
            kJournalRefusedText + journal + kJournalSetAsideText + work.SF + kJournalAsideTail);
  // The copies are offered as ones that may hold part of a command, and
  // Enter does not take them.
  EXPECT_EQ(answers_.Questions()[asked + 1].text, kFoundWorkCopiesText + file + kUnappliedCopiesTail);
  EXPECT_EQ(answers_.Questions()[asked + 1].buttons, ui::MsgButtons::YesNoDefaultNo);
  ExpectSame(ReadObjects(Project.ElProject[1].SFFile), edited);
  EXPECT_EQ(FilesIn(dir_, ".keep~"), 0);
  EXPECT_TRUE(FileBytes(work.SF + kJournalAsideTail) == notAJournal);
}

// A command killed on the map's own files leaves its journal beside them.
// Saved over since, the map keeps what was saved when it is opened on its
// own files again: this program puts the files back by the journal when it
// first opens the map, on work copies too, before the copies are made of
// them and saved over them; a journal found beside files another program
// has put in their place since is told once, set aside under a name no open
// takes for a journal, and not applied.
TEST_F(KilledCommandTest, AJournalBesideFilesSavedOverSinceIsNotApplied) {
  const std::vector<TReadObj> before = Before();
  {
    SCOPED_TRACE("saved over by this program");
    const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
    ASSERT_FALSE(folder.empty());
    const std::string map = folder + "/k.sf";
    const size_t asked = answers_.Questions().size();
    // Second in a list, after one that opens, it is not looked at before
    // the list opens; its work copies are made of files put back all the same.
    CommandLineParams = {MakeMap(), map};
    StartTicks();
    CommandLineParams.clear();
    ASSERT_EQ(Project.Count, 2);
    ExpectSame(ReadObjects(Project.ElProject[2].SFFile), before);
    CloseMaps();
    StartWith(map);
    ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
    DrawLine();
    form_->sbSave->SetEnabled(true);
    form_->sbSave->Click();
    const std::vector<TReadObj> saved = ReadObjects(Project.ElProject[1].SFFile);
    ASSERT_EQ(saved.size(), before.size() + 1);
    CloseMaps();
    EXPECT_FALSE(sys::FileExists(JournalName(map)));
    WorkOnCopy = false;
    Start(map);
    ASSERT_EQ(Project.Count, 1);
    ExpectSame(ReadObjects(Project.ElProject[1].SFFile), saved);
    EXPECT_EQ(MessagesSince(asked), std::vector<std::string>{});
    CloseMaps();
    WorkOnCopy = true;
    std::filesystem::remove_all(sys::ToSystemPath(folder));
  }
  {
    SCOPED_TRACE("saved over by another program");
    const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
    ASSERT_FALSE(folder.empty());
    const std::string map = folder + "/k.sf";
    // Written beside and renamed over, as a program saves: other files, with
    // the bytes the killed command left.
    const TMapFileNames own = MapFileNames(map);
    for (const std::string* f : {&own.SF, &own.MF, &own.HF}) {
      std::string b;
      ASSERT_TRUE(sys::ReadWholeFile(*f, b));
      ASSERT_TRUE(sys::WriteWholeFile(*f + ".new", b) && sys::MoveFile(*f + ".new", *f, true));
    }
    const std::string put = OwnBytes(map), journal = JournalName(map);
    const std::string kept = FileBytes(journal);
    WorkOnCopy = false;
    const size_t asked = answers_.Questions().size();
    answers_.AnswerMessage(ui::mrOk);
    Start(map);
    ASSERT_EQ(Project.Count, 1);
    EXPECT_EQ(MessagesSince(asked),
              std::vector<std::string>{kJournalRefusedText + journal + kJournalSetAsideText + map + kJournalAsideTail});
    EXPECT_EQ(OwnBytes(map), put);
    EXPECT_TRUE(FileBytes(map + kJournalAsideTail) == kept);
    EXPECT_FALSE(sys::FileExists(journal));
    CloseMaps();
    // Told once: the next open finds nothing to say.
    const size_t again = answers_.Questions().size();
    Start(map);
    EXPECT_EQ(Project.Count, 1);
    EXPECT_EQ(MessagesSince(again), std::vector<std::string>{});
    EXPECT_EQ(OwnBytes(map), put);
    CloseMaps();
    WorkOnCopy = true;
    std::filesystem::remove_all(sys::ToSystemPath(folder));
  }
}

// Work copies a killed command left, whose journal cannot be applied (the
// disk refuses the writes that would put them back): told once, naming the
// journal, the copies, the file that refused and why, and that the journal
// stays for the next open; the map is not opened, never told as a file of a
// wrong format; the journal and the copies stay as they are, and the next
// open puts them back. So with the map's own files, killed while
// worked on directly, first in a list with another map: the list's first
// look at it tells it, and the open of the list does not try it again.
TEST_F(KilledCommandTest, ARollBackThatFailsIsToldOnce) {
  const std::vector<TReadObj> before = Before();
  {
    SCOPED_TRACE("work copies");
    const std::string folder = KilledInTheCommand(kChild, false);
    ASSERT_FALSE(folder.empty());
    const std::string map = folder + "/k.sf";
    const TMapFileNames work = WorkCopyNames(map);
    const std::string copies = OwnBytes(work.SF);
    const size_t asked = answers_.Questions().size();
    answers_.AnswerMessage(ui::mrOk);
    {
      TWritesRefused refused("$$$.");
      Start(map);
    }
    EXPECT_EQ(Project.Count, 0);
    EXPECT_EQ(MessagesSince(asked),
              std::vector<std::string>{kJournalFailedText + JournalName(work.SF) + ":\n" + work.SF + "\n" + work.MF +
                                       "\n" + work.HF + "\n" + work.SF + " — " + RefusalReason(ENOSPC) +
                                       kJournalFailedTail});
    EXPECT_TRUE(JournalHoldsACommand(work.SF));
    EXPECT_EQ(OwnBytes(work.SF), copies);
    answers_.AnswerMessage(ui::mrYes);
    const size_t next = answers_.Questions().size();
    StartWith(map);
    ASSERT_EQ(answers_.Questions().size(), next + 1);
    EXPECT_EQ(answers_.Questions()[next].text, kFoundWorkCopiesText + map + kRolledBackCopiesTail);
    ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
    CloseMaps();
    std::filesystem::remove_all(sys::ToSystemPath(folder));
  }
  {
    SCOPED_TRACE("own files, first in a list");
    const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
    ASSERT_FALSE(folder.empty());
    const std::string map = folder + "/k.sf", other = MakeMap();
    const TMapFileNames own = MapFileNames(map);
    const std::string files = OwnBytes(map);
    const size_t asked = answers_.Questions().size();
    answers_.AnswerMessage(ui::mrOk);
    {
      TWritesRefused refused(sys::ToSystemPath(folder) + "/k.");
      CommandLineParams = {map, other};
      StartTicks();
      CommandLineParams.clear();
    }
    EXPECT_EQ(Project.Count, 1);
    EXPECT_EQ(MessagesSince(asked),
              std::vector<std::string>{kJournalFailedText + JournalName(map) + ":\n" + own.SF + "\n" + own.MF + "\n" +
                                       own.HF + "\n" + own.SF + " — " + RefusalReason(ENOSPC) + kJournalFailedTail});
    EXPECT_TRUE(JournalHoldsACommand(map));
    EXPECT_EQ(OwnBytes(map), files);
    CloseMaps();
    std::filesystem::remove_all(sys::ToSystemPath(folder));
  }
}

// A command killed on a carried disk: the program started on the map
// again after the disk was mounted anew an hour later (other device and
// inode numbers, no birth times) puts the map back by the journal without a
// word, on its own files and on its work copies (which are offered as put
// back); a backup copied over the map's own files in place an hour after
// the kill is left as it is, and the journal is told and set aside.
TEST_F(KilledCommandTest, AJournalGoesBackOnItsOwnFilesAfterANewMountOnly) {
  using filefacts::TChangedWorld;
  constexpr int64_t kHour = TChangedWorld::kHour;
  const std::vector<TReadObj> before = Before();
  // A backup of the map, taken at another time (more lines than now).
  const std::string backupMap = MakeMap("b.sf", 700), backup = OwnBytes(backupMap);
  {
    SCOPED_TRACE("own files, a backup copied over in place");
    const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
    ASSERT_FALSE(folder.empty());
    const std::string map = folder + "/k.sf", journal = JournalName(map);
    const TMapFileNames own = MapFileNames(map), from = MapFileNames(backupMap);
    const std::string* to[3] = {&own.SF, &own.MF, &own.HF};
    const std::string* source[3] = {&from.SF, &from.MF, &from.HF};
    for (int f = 0; f < 3; ++f) {
      const std::string bytes = FileBytes(*source[f]);
      sys::File file;
      ASSERT_TRUE(file.Open(*to[f], sys::File::kReadWrite));
      ASSERT_TRUE(file.SetSize(0) && file.WriteAt(0, bytes.data(), bytes.size()));
    }
    const std::string kept = FileBytes(journal);
    answers_.AnswerMessage(ui::mrOk);
    const size_t asked = answers_.Questions().size();
    WorkOnCopy = false;
    {
      TChangedWorld world(sys::ToSystemPath(folder), {false, true, 0, kHour, 0, 0});
      Start(map);
    }
    ASSERT_EQ(Project.Count, 1);
    EXPECT_EQ(MessagesSince(asked),
              std::vector<std::string>{kJournalRefusedText + journal + kJournalSetAsideText + map + kJournalAsideTail});
    EXPECT_EQ(OwnBytes(map), backup);
    CloseMaps();
    WorkOnCopy = true;
    EXPECT_TRUE(FileBytes(map + kJournalAsideTail) == kept);
    std::filesystem::remove_all(sys::ToSystemPath(folder));
  }
  {
    SCOPED_TRACE("own files, mounted anew");
    const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
    ASSERT_FALSE(folder.empty());
    const std::string map = folder + "/k.sf";
    const size_t asked = answers_.Questions().size();
    WorkOnCopy = false;
    {
      TChangedWorld world(sys::ToSystemPath(folder), {true, false, 0, kHour, kHour, 0});
      Start(map);
    }
    ASSERT_EQ(Project.Count, 1);
    EXPECT_EQ(MessagesSince(asked), std::vector<std::string>{});
    ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
    CloseMaps();
    WorkOnCopy = true;
    EXPECT_EQ(FilesIn(folder, ".keep"), 0);
    std::filesystem::remove_all(sys::ToSystemPath(folder));
  }
  {
    SCOPED_TRACE("work copies, mounted anew");
    const std::string folder = KilledInTheCommand(kChild, false);
    ASSERT_FALSE(folder.empty());
    const std::string map = folder + "/k.sf";
    answers_.AnswerMessage(ui::mrYes);
    const size_t asked = answers_.Questions().size();
    {
      TChangedWorld world(sys::ToSystemPath(folder), {true, false, 0, kHour, kHour, 0});
      StartWith(map);
    }
    ASSERT_EQ(answers_.Questions().size(), asked + 1);
    EXPECT_EQ(answers_.Questions()[asked].text, kFoundWorkCopiesText + map + kRolledBackCopiesTail);
    ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
    CloseMaps();
    EXPECT_EQ(FilesIn(folder, ".keep"), 0);
    std::filesystem::remove_all(sys::ToSystemPath(folder));
  }
}

// Where the files cannot be told from others (a disk that keeps no inode
// numbers nor birth times) and they are not where the command left them
// (the folder copied elsewhere), the open asks, naming the journal and
// when its command began. "Нет" leaves the files as they are, sets the
// journal aside without another word, and the work copies are offered as
// holding part of the command; "Да" puts them back.
TEST_F(KilledCommandTest, AJournalOfFilesThatMayBeOthersIsAsked) {
  using filefacts::TChangedWorld;
  constexpr int64_t kHour = TChangedWorld::kHour;
  const std::vector<TReadObj> before = Before();
  const std::string folder = KilledInTheCommand(kChild, false);
  ASSERT_FALSE(folder.empty());
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Да" : "Нет");
    const std::string copy = folder + (yes ? "-yes" : "-no");
    std::filesystem::copy(sys::ToSystemPath(folder), sys::ToSystemPath(copy));
    const std::string map = copy + "/k.sf";
    const TMapFileNames work = WorkCopyNames(map);
    const std::string left = OwnBytes(work.SF), journal = JournalName(work.SF);
    answers_.AnswerMessage(yes ? ui::mrYes : ui::mrNo);
    answers_.AnswerMessage(ui::mrYes);
    const size_t asked = answers_.Questions().size();
    {
      TChangedWorld world(sys::ToSystemPath(copy), {true, false, 0, kHour, kHour, 0});
      StartWith(map);
    }
    ASSERT_EQ(answers_.Questions().size(), asked + 2);
    const std::string question = answers_.Questions()[asked].text;
    // Named by the button the person started it with, and refused unless
    // the person says otherwise.
    EXPECT_EQ(question.rfind("Журнал прерванной команды «Найти и исправить», начатой ", 0), 0u) << question;
    EXPECT_NE(question.find(journal), std::string::npos) << question;
    EXPECT_EQ(answers_.Questions()[asked].buttons, ui::MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(answers_.Questions()[asked + 1].text,
              kFoundWorkCopiesText + map + (yes ? kRolledBackCopiesTail : kUnappliedCopiesTail));
    // Copies put back are offered with "Да" the default; ones that may hold
    // part of the command with "Нет".
    EXPECT_EQ(answers_.Questions()[asked + 1].buttons,
              yes ? ui::MsgButtons::YesNo : ui::MsgButtons::YesNoDefaultNo);
    if (yes) {
      ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
      CloseMaps();
      EXPECT_EQ(FilesIn(copy, ".keep"), 0);
    } else {
      CloseMaps();
      EXPECT_TRUE(FileBytes(work.SF + kJournalAsideTail) == FileBytes(folder + "/" + "k$$$.sf.keep~"));
    }
    std::filesystem::remove_all(sys::ToSystemPath(copy));
  }
  std::filesystem::remove_all(sys::ToSystemPath(folder));
}

// A journal whose lock file was removed by hand (a person tidying the files
// that end in "~"), beside the map's own files: the open puts the map back
// by it all the same, and the map's commands work again.
TEST_F(KilledCommandTest, AJournalWithoutItsLockFileIsSettled) {
  const std::vector<TReadObj> before = Before();
  const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
  ASSERT_FALSE(folder.empty());
  const std::string map = folder + "/k.sf";
  int removed = 0;
  for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(folder)))
    if (e.path().filename().string().find(".lock~") != std::string::npos) removed += std::filesystem::remove(e.path());
  ASSERT_GE(removed, 1);
  const size_t asked = answers_.Questions().size();
  WorkOnCopy = false;
  Start(map);
  ASSERT_EQ(Project.Count, 1);
  ExpectSame(ReadObjects(Project.ElProject[1].SFFile), before);
  EXPECT_EQ(FilesIn(folder, ".keep"), 0);
  DeleteDuplicates();
  EXPECT_EQ(MessagesSince(asked), std::vector<std::string>{});
  EXPECT_EQ(ReadObjects(Project.ElProject[1].SFFile).front().Points.size(), 12u);  // the command's work
  CloseMaps();
  WorkOnCopy = true;
  std::filesystem::remove_all(sys::ToSystemPath(folder));
}

// The tools that work a map over on a copy of their own (the Bezier
// smoothing, the hydrography window's batch run), given a map whose own
// files a killed command left with a journal that cannot be applied: the
// journal is told once, naming it, the files and why, and the tool adds no box
// and no line of its own to it; the map is left as it was.
TEST_F(KilledCommandTest, AToolTellsARollBackThatFailsOnce) {
  const std::string folder = KilledInTheCommand(kChildOnOwnFiles, true);
  ASSERT_FALSE(folder.empty());
  const std::string map = folder + "/k.sf";
  const TMapFileNames own = MapFileNames(map);
  const std::string files = OwnBytes(map);
  const struct {
    const char* Name;
    std::function<void()> Run;
    std::function<void()> Check;
  } tools[] = {
      {"Bezier smoothing",
       [&] {
         answers_.AnswerOpen({map});
         answers_.AnswerMessage(ui::mrOk);
         BezierForm->SButt7->Click();
       },
       [] { EXPECT_EQ(BezierForm->StatusBar1->SimpleText(), ""); }},
      {"hydrography batch",
       [&] {
         answers_.AnswerMessage(ui::mrOk);
         AttrNames->Clear();
         AttrNames->AddVal(map);
         GidroForm->Button23->Click();
         AttrNames->Clear();
       },
       [] { EXPECT_EQ(HydroStatusText(), std::string(kHydroBatchIncompleteText) + "0/1"); }},
  };
  MakeWindow(BezierForm);
  MakeWindow(GidroForm);
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.Name);
    // The lock file as the killed program left it, whatever the open before
    // did with it.
    ASSERT_TRUE(killedlock::Leave(map));
    const size_t asked = answers_.Questions().size();
    {
      TWritesRefused refused(sys::ToSystemPath(folder) + "/k.");
      tool.Run();
    }
    EXPECT_EQ(answers_.Pending(), 0u);
    EXPECT_EQ(MessagesSince(asked),
              std::vector<std::string>{kJournalFailedText + JournalName(map) + ":\n" + own.SF + "\n" + own.MF + "\n" +
                                       own.HF + "\n" + own.SF + " — " + RefusalReason(ENOSPC) + kJournalFailedTail});
    tool.Check();
    EXPECT_TRUE(JournalHoldsACommand(map));
    EXPECT_TRUE(OwnBytes(map) == files);
    EXPECT_EQ(FilesIn(folder, "$$tool"), 0);
  }
  std::filesystem::remove_all(sys::ToSystemPath(folder));
}

// A replacement of a map's files (a save) that a killed program left past
// its mark, whose renames the disk refuses when the map is next opened: the
// open names the map, the file that refused and why, once, never as a file
// of a wrong format, whether the window opens the map or a tool; the files
// stay as they were, and the next open finishes the replacement.
TEST_F(KilledCommandTest, AReplacementThatCannotBeFinishedIsNamed) {
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Run;
    const char* Lead;  // what comes before the line that names the map
  } opens[] = {
      {"the window", [this](const std::string& Map) { Start(Map); }, ""},
      {"the hydrography batch",
       [](const std::string& Map) {
         AttrNames->Clear();
         AttrNames->AddVal(Map);
         GidroForm->Button23->Click();
         AttrNames->Clear();
       },
       kHydroCantOpenFilesText},
      {"the Gauss rewriting", [](const std::string& Map) { EXPECT_FALSE(ConvertMapToGauss(Map)); }, ""},
      {"the union of map files",
       [this](const std::string& Map) { EXPECT_FALSE(UnionMaps({Map, MakeMap("other.sf", 2)}, Path("u.sf"))); }, ""},
  };
  MakeWindow(GidroForm);
  for (const auto& o : opens) {
    SCOPED_TRACE(o.Name);
    // The save's new set (a map of one line) whole in its temporaries
    // beside the map, and the mark: the killed save had passed its point of
    // no return.
    const std::string map =
        HeaderMap("k.sf", {Obj("21110000", '2', {{10, 10, 0}, {90, 90, 0}})}, TFrame{0, 0, 500, 500}, 1, 1);
    const TMapFileNames n = MapFileNames(map);
    const std::string newSet = OwnBytes(map);
    for (const std::string* f : {&n.SF, &n.MF, &n.HF}) ASSERT_TRUE(sys::MoveFile(*f, *f + ".sav~", false));
    ASSERT_EQ(MakeMap(), map);
    const std::string oldSet = OwnBytes(map);
    ASSERT_NE(oldSet, newSet);
    ASSERT_TRUE(sys::WriteWholeFile(n.SF + ".swap~", ""));
    ASSERT_TRUE(killedlock::Leave(map));
    const size_t asked = answers_.Questions().size();
    answers_.AnswerMessage(ui::mrOk);
    {
      TRenamesRefused refused(sys::ToSystemPath(Path("k.")));
      o.Run(map);
    }
    const std::string lead = *o.Lead != 0 ? std::string(o.Lead) + "\n" : std::string();
    EXPECT_EQ(MessagesSince(asked),
              std::vector<std::string>{lead + kReplaceUnfinishedText + map + ": " + n.SF + " — нет места на диске"});
    EXPECT_EQ(Project.Count, 0);
    EXPECT_TRUE(OwnBytes(map) == oldSet);
    EXPECT_TRUE(sys::FileExists(n.SF + ".swap~"));
    // Nothing refused, the next open puts the new set in place.
    StartWith(map);
    EXPECT_TRUE(OwnBytes(map) == newSet);
    EXPECT_FALSE(sys::FileExists(n.SF + ".swap~"));
    CloseMaps();
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
}

}  // namespace
}  // namespace mwtest
