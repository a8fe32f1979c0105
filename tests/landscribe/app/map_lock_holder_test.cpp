// The map's lock as the person meets it through the program: a map in a
// folder the person may only read opens to be read and says once why it
// cannot be changed there, its commands refused with the same words; a
// taker that another computer's program came first to is refused, naming
// it, with no second question; a program whose lock was taken over is told
// at its next command who took it, keeps its edits to save under another
// name, and leaves the taker's work copies and lock file where they are;
// a taker that takes the work copies of a program said closed works on
// copies of its own; and a deletion that finds a map held from another
// computer asks nothing and names the holder.
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "killed_lock.h"
#include "lock_steps.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "read_only_folder.h"
#include "work_copy_fixture.h"

namespace mwtest {
namespace {

// The kind of file system the tests below say the maps lie on.
sys::FileSystemKind gHolderKind = sys::FileSystemKind::Local;
sys::FileSystemKind HolderKind(const std::string&) { return gHolderKind; }

class MapLockHolderTest : public WorkCopyTest {
 protected:
  void TearDown() override {
    sys::FileSystemKindHook = nullptr;
    WorkCopyTest::TearDown();
  }
  // The messages asked since Since, in order.
  std::vector<std::string> MessagesSince(const ui::ScriptedInteraction& A, size_t Since) const {
    std::vector<std::string> out;
    for (size_t i = Since; i < A.Questions().size(); ++i)
      if (A.Questions()[i].what == "message") out.push_back(A.Questions()[i].text);
    return out;
  }
  // A holder of another computer as its lock file names it.
  static sys::LockHolder OtherComputer(const std::string& Host) {
    sys::LockHolder h = sys::ThisHolder();
    h.Host = Host;
    return h;
  }
  // File, on a share, opened here and a line drawn (Drawn: its codes
  // then); then a person on another computer says this program is closed
  // and takes the map over, its lock file made anew there naming the taker
  // (taker_).
  void DrawnThenTakenOver(const std::string& File, std::vector<std::string>& Drawn) {
    gHolderKind = sys::FileSystemKind::Share;
    sys::FileSystemKindHook = HolderKind;
    StartWith(File);
    SetView(1.0, 20, 540);
    DrawLine();
    Drawn = Codes(Project.ElProject[1].SFFile);
    ASSERT_EQ(Drawn.size(), 2u);
    taker_ = sys::HolderText(OtherComputer("cartographer-2"));
    ASSERT_TRUE(sys::DeleteFile(MapLockFileName(File)));
    ASSERT_TRUE(sys::WriteWholeFile(MapLockFileName(File), taker_));
  }
  std::string taker_;
};

// A colleague's map: its files and its folder the person may only read
// (the folder made so for this thread, which gives up the rights that let
// root pass over it), alone or with a dead program's lock file there that
// the person can neither rewrite nor remove; opened on work copies and on
// its own files. It opens to be read, the person told once why (the
// folder or the file, and the reason; the lock file left, named); a
// command on it is refused with the same words and changes nothing; it is
// saved under another name elsewhere.
TEST_F(MapLockHolderTest, AMapInAFolderThePersonMayOnlyReadOpensToBeRead) {
  int round = 0;
  for (const bool deadHolder : {false, true})
    for (const bool onCopies : {true, false}) {
      SCOPED_TRACE(std::string(deadHolder ? "a dead holder's lock file, " : "") +
                   (onCopies ? "on work copies" : "on its own files"));
      const std::string sub = "ro" + std::to_string(++round);
      ASSERT_TRUE(std::filesystem::create_directories(sys::ToSystemPath(Path(sub))));
      const std::string file =
          WriteMap(sub + "/m.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
      const std::string lock = MapLockFileName(file);
      if (deadHolder) {
        ASSERT_TRUE(killedlock::Leave(file));
        ASSERT_EQ(chmod(sys::ToSystemPath(lock).c_str(), 0444), 0);
      }
      for (const char* ext : {".sf", ".mf", ".hf"})
        ASSERT_EQ(chmod(sys::ToSystemPath(ChangeFileExt(file, ext)).c_str(), 0444), 0);
      const std::string own = SetBytes(file);
      std::string lockText;
      if (deadHolder) {
        ASSERT_TRUE(sys::ReadWholeFile(lock, lockText));
      }
      WorkOnCopy = onCopies;
      const std::string why = onCopies ? "в папке " + Path(sub) + " нельзя создавать файлы — нет доступа"
                                       : "файл " + file + " нельзя изменить — нет доступа";
      const std::string told = kMapReadOnlyText + file + ":\n" + why;
      {
        testfolder::TReadOnlyFolder folder(sys::ToSystemPath(Path(sub)));
        ASSERT_TRUE(folder.Made());
        const size_t before = answers_.Questions().size();
        answers_.AnswerOpen({file});
        form_->OpenMaps->Click();
        ASSERT_EQ(Project.Count, 1) << ::testing::PrintToString(MessagesSince(answers_, before));
        EXPECT_EQ(MessagesSince(answers_, before),
                  std::vector<std::string>{told + (deadHolder ? "\n" + std::string(kLockFileLeftText) + lock : "")});
        EXPECT_EQ(Codes(Project.ElProject[1].SFFile).size(), 1u);
        // A command: refused, in the same words, and nothing changed.
        const size_t asked = answers_.Questions().size();
        SetView(1.0, 20, 540);
        StrokeLine();
        EXPECT_EQ(MessagesSince(answers_, asked), std::vector<std::string>{told});
        EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
        EXPECT_EQ(SetBytes(file), own);
      }
      // Saved under another name elsewhere.
      ASSERT_TRUE(std::filesystem::create_directories(sys::ToSystemPath(Path(sub + "w"))));
      const std::string copy = Path(sub + "w/copy.sf");
      ASSERT_TRUE(Project.ElProject[1].SFFile->SaveToFile(copy.c_str()));
      EXPECT_EQ(SetBytes(copy), own);
      form_->CloseMaps->Click();
      EXPECT_EQ(Project.Count, 0);
      EXPECT_EQ(SetBytes(file), own);
      std::string now;
      EXPECT_EQ(sys::ReadWholeFile(lock, now) ? now : std::string(), lockText);
      EXPECT_EQ(FilesWith("$$$"), 0);
    }
}

// An interaction that, at the question about a holder of another
// computer, lets another taker come first: that computer's program takes
// the lock file over (a new file naming it) before the person answers.
class TFirstTakerComes : public ui::ScriptedInteraction {
 public:
  TFirstTakerComes(std::string Lock, std::string Text) : lock_(std::move(Lock)), text_(std::move(Text)) {}
  int MessageBox(const std::string& Text, const std::string& Caption, ui::MsgKind Kind,
                 ui::MsgButtons Buttons) override {
    if (Text.find(" открыта на компьютере ") != std::string::npos && !came_) {
      came_ = true;
      EXPECT_TRUE(sys::DeleteFile(lock_));
      EXPECT_TRUE(sys::WriteWholeFile(lock_, text_));
    }
    return ui::ScriptedInteraction::MessageBox(Text, Caption, Kind, Buttons);
  }

 private:
  std::string lock_, text_;
  bool came_ = false;
};

// Two takers of one dead computer's lock file on a share, the other one
// first: this one, having said "Да", is refused with the first named, and
// not asked again; the map is not opened, and the first one's lock file
// and what stands beside the map stay.
TEST_F(MapLockHolderTest, ATakerAnotherCameFirstToIsRefusedNamingIt) {
  gHolderKind = sys::FileSystemKind::Share;
  sys::FileSystemKindHook = HolderKind;
  const std::string file = WriteMap("c.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string lock = MapLockFileName(file);
  ASSERT_TRUE(sys::WriteWholeFile(lock, sys::HolderText(OtherComputer("cartographer-2"))));
  ASSERT_TRUE(sys::WriteWholeFile(ToolCopyName(file), "the first taker's tool copy"));
  const std::string first = sys::HolderText(OtherComputer("cartographer-3"));
  TFirstTakerComes answers(lock, first);
  answers.AnswerOpen({file});
  answers.AnswerMessage(ui::mrYes);
  answers.AnswerMessage(ui::mrYes);  // a second question would take it
  form_->OpenMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  const std::vector<std::string> said = MessagesSince(answers, 0);
  ASSERT_EQ(said.size(), 2u) << ::testing::PrintToString(said);
  EXPECT_NE(said[0].find(" открыта на компьютере cartographer-2 "), std::string::npos);
  EXPECT_NE(said[0].find("«Да» — программа там уже закрыта"), std::string::npos);
  EXPECT_EQ(said[1], kMapInUseText + file + kMapHeldByText + "программа на компьютере cartographer-3 (процесс " +
                         std::to_string(getpid()) + "), файл блокировки " + lock);
  std::string text;
  EXPECT_TRUE(sys::ReadWholeFile(lock, text) && text == first);
  EXPECT_TRUE(sys::FileExists(ToolCopyName(file)));
}

// A map this program has open on a share, a line drawn: a person on
// another computer says this program is closed and takes the map over (its
// lock file made anew there). The next command here is refused, naming the
// taker; the line drawn before stays, saved under another name; closing
// without saving leaves the work copies and the taker's lock file.
TEST_F(MapLockHolderTest, AProgramWhoseLockWasTakenIsToldAndLeavesTheTakersFiles) {
  const std::string file = WriteMap("s.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  std::vector<std::string> drawn;
  ASSERT_NO_FATAL_FAILURE(DrawnThenTakenOver(file, drawn));
  const std::string lock = MapLockFileName(file), taker = taker_;
  const std::string work = SetBytes(WorkCopyNames(file).SF);

  const size_t before = answers_.Questions().size();
  StrokeLine();
  const std::vector<std::string> said = MessagesSince(answers_, before);
  EXPECT_EQ(said, std::vector<std::string>{kMapInUseText + file + kMapHeldByText +
                                           "программа на компьютере cartographer-2 (процесс " +
                                           std::to_string(getpid()) + "), файл блокировки " + lock});
  EXPECT_EQ(Codes(Project.ElProject[1].SFFile), drawn);
  EXPECT_EQ(SetBytes(WorkCopyNames(file).SF), work);

  // Saved under another name: the line drawn is there; not over its own
  // name, which the taker holds.
  answers_.AnswerModal(kSaveAnswerSaveAs, [](ui::Form&) { SaveForm->Edit1->SetText("_mine"); });
  form_->CloseMaps->Click();
  EXPECT_EQ(CodesOf(Path("s_mine.sf")), drawn);
  answers_.AnswerModal(kSaveAnswerDiscard);
  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(SetBytes(WorkCopyNames(file).SF), work);
  std::string text;
  EXPECT_TRUE(sys::ReadWholeFile(lock, text) && text == taker);
}

// The same, where the taker has opened the map since, declining the work
// copies it found: its own work copies stand under their names, made anew
// of the map's files (without the line drawn here), and its journal and
// lock file beside them. Saved under another name here, the map holds the
// line this program drew, taken from the files it has open, never from
// the taker's copies of the same names; the taker's copies, journal and
// lock file are as the taker left them, after the save and after the close.
TEST_F(MapLockHolderTest, ASaveUnderAnotherNameAfterATakeOverIsOfTheFilesThisProgramHasOpen) {
  const std::string file = WriteMap("t.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  std::vector<std::string> drawn;
  ASSERT_NO_FATAL_FAILURE(DrawnThenTakenOver(file, drawn));
  const std::string lock = MapLockFileName(file), taker = taker_;
  const TMapFileNames own = MapFileNames(file), work = WorkCopyNames(file);
  const std::string* from[3] = {&own.SF, &own.MF, &own.HF};
  const std::string* to[3] = {&work.SF, &work.MF, &work.HF};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(sys::CopyFile(*from[i], *to[i], false));
  ASSERT_EQ(CodesOf(work.SF).size(), 1u);
  const std::string theirs = SetBytes(work.SF);
  const std::string journal = JournalName(work.SF), theirJournal = "the taker's journal";
  (void)sys::DeleteFile(journal);  // this program's idle journal, if it kept one, the taker settled
  ASSERT_TRUE(sys::WriteWholeFile(journal, theirJournal));

  const size_t before = answers_.Questions().size();
  StrokeLine();
  EXPECT_EQ(MessagesSince(answers_, before).size(), 1u);
  answers_.AnswerModal(kSaveAnswerSaveAs, [](ui::Form&) { SaveForm->Edit1->SetText("_mine"); });
  form_->CloseMaps->Click();
  EXPECT_EQ(CodesOf(Path("t_mine.sf")), drawn);
  EXPECT_EQ(SetBytes(work.SF), theirs);
  answers_.AnswerModal(kSaveAnswerDiscard);
  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(SetBytes(work.SF), theirs);
  std::string text;
  EXPECT_TRUE(sys::ReadWholeFile(journal, text) && text == theirJournal);
  EXPECT_TRUE(sys::ReadWholeFile(lock, text) && text == taker);
}

// The taker's side: a map on a share whose lock file names a program of
// another computer, with that program's work copies beside it, unsaved
// edits in them; the person says it is closed ("Да") and takes the copies
// ("Да"), but it still runs, holding them open (hard links of them stand
// for its descriptors). This program works on copies of its own: a line
// drawn here goes into them, and the files the other program has keep its
// map as it was, to be saved there under another name.
TEST_F(MapLockHolderTest, WorkCopiesTakenOverAreTheTakersOwnFiles) {
  gHolderKind = sys::FileSystemKind::Share;
  sys::FileSystemKindHook = HolderKind;
  const std::string file = WriteMap("w.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string edited = WriteMap("wx.sf",
                                      {Obj("30000000", '3', Box(50, 50, 450, 450)),
                                       Obj("30000000", '3', Box(100, 100, 200, 200))},
                                      TFrame{0, 0, 500, 500});
  const TMapFileNames from = MapFileNames(edited), work = WorkCopyNames(file), held = MapFileNames(Path("held.sf"));
  const std::string* src[3] = {&from.SF, &from.MF, &from.HF};
  const std::string* dst[3] = {&work.SF, &work.MF, &work.HF};
  const std::string* its[3] = {&held.SF, &held.MF, &held.HF};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(sys::CopyFile(*src[i], *dst[i], false));
    ASSERT_EQ(link(sys::ToSystemPath(*dst[i]).c_str(), sys::ToSystemPath(*its[i]).c_str()), 0);
  }
  const std::string theirs = SetBytes(held.SF);
  ASSERT_TRUE(sys::WriteWholeFile(MapLockFileName(file), sys::HolderText(OtherComputer("cartographer-2"))));

  answers_.AnswerOpen({file});
  answers_.AnswerMessage(ui::mrYes);  // its program is closed
  answers_.AnswerMessage(ui::mrYes);  // its work copies are taken
  form_->OpenMaps->Click();
  ASSERT_EQ(Project.Count, 1);
  ASSERT_EQ(Codes(Project.ElProject[1].SFFile).size(), 2u);
  SetView(1.0, 20, 540);
  DrawLine();
  EXPECT_EQ(Codes(Project.ElProject[1].SFFile).size(), 3u);
  EXPECT_EQ(SetBytes(held.SF), theirs);
  EXPECT_EQ(CodesOf(held.SF).size(), 2u);
  answers_.AnswerModal(kSaveAnswerDiscard);
  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(SetBytes(held.SF), theirs);
}

// Where nothing is being opened, a holder that cannot be judged is not
// asked about: the deletion of a map's files and of the maps with few
// objects, a new map made over its name and a batch's removal of it, on a
// share whose lock file beside the map names a program of another
// computer, leave the map whole and name it with its holder; nothing is
// asked. Opening it asks.
TEST_F(MapLockHolderTest, AHolderThatCannotBeJudgedIsAskedAboutOnlyWhereTheMapIsOpened) {
  gHolderKind = sys::FileSystemKind::Share;
  sys::FileSystemKindHook = HolderKind;
  const std::string file = WriteMap("h.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string lock = MapLockFileName(file);
  const std::string holder = sys::HolderText(OtherComputer("cartographer-2"));
  ASSERT_TRUE(sys::WriteWholeFile(lock, holder));
  const std::string own = SetBytes(file);
  const std::string named = kMapInUseText + file + kMapHeldByText + "программа на компьютере cartographer-2 (процесс " +
                            std::to_string(getpid()) + "), файл блокировки " + lock;
  EXPECT_FALSE(DeleteMapFiles(file));
  ISFFile* made = nullptr;
  CreateSFFile(made);
  EXPECT_FALSE(made->NewMap(file.c_str()));
  FreeSFFile(made);
  {
    TNewMapBatch batch;
    EXPECT_FALSE(RemoveMapOfName(file));
    std::string failed;
    EXPECT_TRUE(batch.Place(failed)) << failed;
  }
  EXPECT_EQ(MessagesSince(answers_, 0), (std::vector<std::string>{named, named, named}));
  // The maps of fewer than five objects: left, named, nothing asked.
  MakeWindow(UtilsForm);
  form_->SpeedButtonUtil->Click();
  UtilsForm->LabeledEditMinObjects->SetText("5");
  answers_.AnswerFolder(dir_);
  const size_t asked = answers_.Questions().size();
  UtilsForm->SpeedButton24->Click();
  const std::vector<std::string> report = MessagesSince(answers_, asked);
  ASSERT_EQ(report.size(), 1u);
  EXPECT_NE(report[0].find(file), std::string::npos) << report[0];
  EXPECT_EQ(SetBytes(file), own);
  std::string text;
  EXPECT_TRUE(sys::ReadWholeFile(lock, text) && text == holder);
  // Opened, it is asked about; "Нет" leaves it.
  const size_t opening = answers_.Questions().size();
  answers_.AnswerOpen({file});
  answers_.AnswerMessage(ui::mrNo);
  form_->OpenMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  const std::vector<std::string> question = MessagesSince(answers_, opening);
  ASSERT_EQ(question.size(), 1u);
  EXPECT_NE(question[0].find(" открыта на компьютере cartographer-2 "), std::string::npos);
}

// An interaction that, at the first form it shows (the question about the
// maps open before, while a list replaces them), lets a program of the
// lock's own code take the map Map: another process of this computer,
// started between the list's trial of the map and its open. Its answers to
// the take and, taken, to the mark are kept; it runs until the object goes.
class TThirdProgramComes : public ui::ScriptedInteraction {
 public:
  explicit TThirdProgramComes(const std::string& Map)
      : file_(sys::ToSystemPath(Map)), lock_(MapLockSystemPath(Map)) {}
  ~TThirdProgramComes() override {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
  }
  int ShowModal(ui::Form& Form) override {
    if (!came_) {
      came_ = true;
      starter_ = std::make_unique<lockSteps::TStarter>("share", file_, lock_, nullptr);
      pid_t pid = 0;
      // It goes on through every stop in the making of a lock file.
      const auto step = [this](char Op) {
        char r = lockSteps::Step(to_, from_, Op);
        while (r == lockSteps::kStopped) r = lockSteps::Step(to_, from_, 'G');
        answers_ += r;
      };
      if (starter_->Fork(pid, to_, from_)) {
        step('T');
        if (answers_ == "t") step('M');
      }
    }
    return ui::ScriptedInteraction::ShowModal(Form);
  }
  const std::string& Answers() const { return answers_; }

 private:
  std::string file_, lock_, answers_;
  bool came_ = false;
  std::unique_ptr<lockSteps::TStarter> starter_;
  int to_ = -1, from_ = -1;
};

// A list opened over a map with unsaved edits, on a share, of a map whose
// lock file names a program of another computer: the list's trial of the
// map asks about that holder, "Да"; then the edited map is closed (the
// person asked whether to save it), and meanwhile a third program takes
// the map. The lock taken over by the trial is held until the open: the
// third program is refused, the map opens with no second question, and its
// lock file names this program.
TEST_F(MapLockHolderTest, TheLockAListsTrialTookIsHeldUntilTheListOpens) {
  gHolderKind = sys::FileSystemKind::Share;
  sys::FileSystemKindHook = HolderKind;
  const std::string edited =
      WriteMap("e.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string file = WriteMap("t.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string lock = MapLockFileName(file);
  ASSERT_TRUE(sys::WriteWholeFile(lock, sys::HolderText(OtherComputer("cartographer-2"))));
  StartWith(edited);
  SetView(1.0, 20, 540);
  DrawLine();
  {
    TThirdProgramComes answers(file);
    answers.AnswerOpen({file});
    answers.AnswerMessage(ui::mrYes);
    answers.AnswerModal(kSaveAnswerDiscard);
    answers.AnswerMessage(ui::mrYes);  // a second question would take it again
    form_->OpenMaps->Click();
    EXPECT_EQ(answers.Answers(), std::string(1, lockSteps::kBusy));
    const std::vector<std::string> said = MessagesSince(answers, 0);
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_NE(said[0].find(" открыта на компьютере cartographer-2 "), std::string::npos);
    ASSERT_EQ(Project.Count, 1);
    EXPECT_TRUE(SameMapFile(Project.ElProject[1].FileName, file));
    std::string text;
    sys::LockHolder named;
    EXPECT_TRUE(sys::ReadWholeFile(lock, text) && sys::ParseHolder(text, named) && named.Pid == getpid()) << text;
  }
  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
}

}  // namespace
}  // namespace mwtest
