// One running program at a time on a map. A second program started on a map
// that the first has open (this test program, started again, plays it)
// says so and leaves the first one's work copies as they are, and the first
// still saves its edits; a program that was killed holds nothing; the
// copies of a killed tool and the spill files go at the next open; work
// copies that cannot be deleted at the close are named.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapFilesGuard.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "no_system_locks.h"
#include "read_only_folder.h"
#include "work_copy_fixture.h"

extern char** environ;

namespace mwtest {
namespace {

// What the second program is told, in its environment: the map it is
// started on, the file it reports into and whether it holds the map open
// until it is killed instead of quitting.
constexpr const char* kMapVar = "LS_SECOND_PROGRAM_MAP";
constexpr const char* kReportVar = "LS_SECOND_PROGRAM_REPORT";
constexpr const char* kHoldVar = "LS_SECOND_PROGRAM_HOLD";
constexpr const char* kDrawVar = "LS_SECOND_PROGRAM_DRAW";

// The second program: this test program started again with the map on the
// "command line", as the person starts it. Its report: the number of maps
// it opened on the first line, then every message it showed, one a line
// (Windows-1251 as shown). Told to, it draws a line on the map and leaves
// it unsaved. Run only by the tests below, which start it.
TEST_F(WorkCopyTest, DISABLED_SecondProgram) {
  const char* map = std::getenv(kMapVar);
  const char* report = std::getenv(kReportVar);
  ASSERT_TRUE(map != nullptr && report != nullptr);
  CommandLineParams = {map};
  StartTicks();
  CommandLineParams.clear();
  if (std::getenv(kDrawVar) != nullptr && Project.Count == 1) {
    SetView(1.0, 20, 540);
    DrawLine();
  }
  std::string text = std::to_string(Project.Count) + "\n";
  for (const auto& q : answers_.Questions())
    if (q.what == "message") text += q.text + "\n";
  if (std::getenv(kHoldVar) != nullptr) {
    // Written whole before it appears, so that the first never reads half.
    ASSERT_TRUE(sys::WriteWholeFile(std::string(report) + ".part", text));
    ASSERT_TRUE(sys::MoveFile(std::string(report) + ".part", report, true));
    for (;;) pause();
  }
  // Quits as the program does: the maps closed, nothing changed to save.
  EXPECT_TRUE(CloseAllMaps());
  ASSERT_TRUE(sys::WriteWholeFile(report, text));
}

class OtherProgramTest : public WorkCopyTest {
 protected:
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    WorkCopyTest::TearDown();
  }
  // Starts the second program on File; Hold: it keeps the map open until
  // it is killed; Draw: it draws a line there first.
  void StartSecond(const std::string& File, bool Hold, bool Draw = false) {
    report_ = Path("second.txt");
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string v = *e;
      // Its test results are not ours: it writes none.
      if (v.rfind("GTEST_OUTPUT=", 0) == 0 || v.rfind("XML_OUTPUT_FILE=", 0) == 0) continue;
      env.push_back(v);
    }
    env.push_back(std::string(kMapVar) + "=" + sys::ToSystemPath(File));
    env.push_back(std::string(kReportVar) + "=" + sys::ToSystemPath(report_));
    if (Hold) env.push_back(std::string(kHoldVar) + "=1");
    if (Draw) env.push_back(std::string(kDrawVar) + "=1");
    std::vector<std::string> args = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=WorkCopyTest.DISABLED_SecondProgram"};
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  // Waits for the second program's report (written when it quits or, when
  // it holds the map, once the map is open); its lines.
  std::vector<std::string> Report(bool Quits) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    if (Quits) {
      int status = -1;
      while (waitpid(child_, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second program ended with " << status;
      child_ = 0;
    } else {
      while (!sys::FileExists(report_) && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "the second program ended early";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    std::string text;
    EXPECT_TRUE(sys::ReadWholeFile(report_, text));
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(text.substr(at, nl - at));
    return lines;
  }
  void KillSecond() {
    ASSERT_GT(child_, 0);
    ASSERT_EQ(kill(child_, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child_, &status, 0), child_);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    child_ = 0;
  }
  // The bytes of the work copies of File.
  static std::string WorkBytes(const std::string& File) { return SetBytes(WorkCopyNames(File).SF); }
  // What a killed tool and a killed command leave beside the map of File,
  // made here: a tool's copy of the map and the spill files.
  static void LeaveLeftovers(const std::string& File) {
    for (const std::string& f : MapLeftoverNames(File)) ASSERT_TRUE(sys::WriteWholeFile(f, "left by a killed program"));
    for (const char* ext : {".sf", ".mf", ".hf"})
      ASSERT_TRUE(sys::CopyFile(ChangeFileExt(File, ext), ChangeFileExt(ToolCopyName(File), ext), false));
  }
  static int LeftoversThere(const std::string& File) {
    int n = 0;
    for (const std::string& f : MapLeftoverNames(File)) n += sys::FileExists(f);
    return n;
  }

  // What a program refused the map File is told, the holder named: the
  // program of this computer whose process is Pid, and its lock file.
  static std::string HeldBy(const std::string& File, pid_t Pid) {
    return kMapInUseText + File + kMapHeldByText + "программа на компьютере " + sys::ThisHolder().Host +
           " (процесс " + std::to_string(Pid) + "), файл блокировки " + MapLockFileName(File);
  }

  pid_t child_ = 0;
  std::string report_;
};

TEST_F(OtherProgramTest, ASecondProgramOnAnOpenMapSaysSoAndLeavesItsCopies) {
  const std::string file = WriteMap("m.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string own = SetBytes(file);
  StartWith(file);
  SetView(1.0, 20, 540);
  DrawLine();
  ISFFile* shown = Project.ElProject[1].SFFile;
  const std::vector<std::string> codes = Codes(shown);
  ASSERT_EQ(codes.size(), 2u);
  const std::string work = WorkBytes(file);
  ASSERT_NE(work, own);
  // The line was drawn as a command: its journal stands beside the copies,
  // idle, until the map is closed.
  std::string journal;
  ASSERT_TRUE(sys::ReadWholeFile(JournalName(WorkCopyNames(file).SF), journal));

  StartSecond(file, false);
  const std::vector<std::string> said = Report(true);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said[0], "0");  // it opened nothing
  EXPECT_EQ(std::vector<std::string>(said.begin() + 1, said.end()),
            std::vector<std::string>{HeldBy(sys::ToSystemPath(file), getpid())});
  // Neither offered as a killed session's, nor replaced, nor deleted.
  EXPECT_EQ(WorkBytes(file), work);
  EXPECT_EQ(SetBytes(file), own);
  EXPECT_EQ(FilesWith("$$$"), 4);
  std::string journalNow;
  EXPECT_TRUE(sys::ReadWholeFile(JournalName(WorkCopyNames(file).SF), journalNow));
  EXPECT_EQ(journalNow, journal);

  // The first saves its edits.
  form_->sbSave->SetEnabled(true);
  form_->sbSave->Click();
  EXPECT_EQ(Asked("message"), 0u);
  EXPECT_FALSE(shown->GetChanged());
  EXPECT_EQ(CodesOf(file), codes);
}

TEST_F(OtherProgramTest, AKilledProgramHoldsNothing) {
  const std::string file = WriteMap("k.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  StartSecond(file, true);
  const std::vector<std::string> said = Report(false);
  ASSERT_EQ(said, std::vector<std::string>{"1"});
  const std::string work = WorkBytes(file);
  // What a tool and a command of the running program have beside the map,
  // one of them under the map's name as the person may have typed it.
  LeaveLeftovers(file);
  const std::string typed = sys::ToSystemPath(dir_) + "/K$$TOOL.SF.keep~";
  ASSERT_TRUE(sys::WriteWholeFile(typed, "left by a killed program"));
  const int left = LeftoversThere(file);
  ASSERT_EQ(left, int(MapLeftoverNames(file).size()));

  // While it runs, the map is its own.
  answers_.AnswerOpen({file});
  form_->OpenMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(Asked("message", HeldBy(file, child_)), 1u);
  EXPECT_EQ(WorkBytes(file), work);
  EXPECT_EQ(LeftoversThere(file), left);

  // Killed, it holds nothing: the map opens, and what it left of its tools
  // goes, under any spelling (its lock file, left too, tells a killed
  // program); its work copies hold nothing the map lacks and are not
  // offered. The lock file is the open map's now, and goes with it.
  KillSecond();
  ASSERT_TRUE(sys::FileExists(MapLockFileName(file)));
  const size_t asked = answers_.Questions().size();
  StartWith(file);
  EXPECT_EQ(answers_.Questions().size(), asked);
  EXPECT_EQ(LeftoversThere(file), 0);
  EXPECT_FALSE(std::filesystem::exists(typed));
  EXPECT_EQ(FilesWith("$$tool"), 0);
  EXPECT_TRUE(sys::FileLock::HeldHere(sys::ToSystemPath(MapLockFileName(file))));
  EXPECT_TRUE(CloseAllMaps());
  EXPECT_FALSE(sys::FileExists(MapLockFileName(file)));
}

// The copies of a tool that was killed and the spill files of a command
// that was killed go when the map is next opened; the map's own work
// copies, which may hold the person's edits, stay to be offered.
TEST_F(OtherProgramTest, WhatAKilledToolLeftGoesAtTheNextOpen) {
  const std::string file = WriteMap("t.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  LeaveLeftovers(file);
  // The killed program's lock file, which tells that it was killed.
  ASSERT_TRUE(sys::WriteWholeFile(MapLockFileName(file), ""));
  ASSERT_EQ(LeftoversThere(file), int(MapLeftoverNames(file).size()));
  StartWith(file);
  EXPECT_EQ(LeftoversThere(file), 0);
  EXPECT_EQ(FilesWith("$$tool"), 0);
  EXPECT_EQ(FilesWith(".keep~"), 0);
  EXPECT_EQ(FilesWith("$$$"), 3);
  EXPECT_EQ(Asked("message"), 0u);
}

// Where the system locks no file (run by the test below under a shared
// object that refuses every lock call, the second program too): the first
// program is told once for the folder that only the lock file beside a map
// stops a second one there, and the lock file, naming it, does: the second
// program says the map is open elsewhere and leaves the first one's work
// copies and journal as they are. A program killed there leaves its lock
// file, which the next open takes over (what it left goes); a lock file of
// a program of another host is asked about, "Нет" the default, and the
// map is not opened.
TEST_F(OtherProgramTest, DISABLED_TwoProgramsWithoutSystemLocks) {
  ASSERT_TRUE(nolocks::Refused());
  // A line with a point twice, for a command that changes the map.
  const std::string file = WriteMap("m.sf",
                                    {Obj("30000000", '3', Box(50, 50, 450, 450)),
                                     Obj("21110000", '2', {{60, 60, 0}, {90, 90, 0}, {90, 90, 0}, {120, 60, 0}})},
                                    TFrame{0, 0, 500, 500});
  const std::string own = SetBytes(file);
  StartWith(file);
  const std::string told = NoSystemLockText(sys::FromSystemPath(sys::ToSystemPath(dir_)) + "/");
  EXPECT_EQ(Asked("message", told), 1u);
  EXPECT_EQ(Asked("message"), 1u);
  sys::LockHolder holder;
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(MapLockFileName(file), text) && sys::ParseHolder(text, holder));
  EXPECT_EQ(holder.Pid, getpid());
  SetView(1.0, 20, 540);
  DrawLine();
  // A command under the map's guard: its journal stays beside the copies.
  {
    TUtilsForm utils;
    utils.LabeledEditDupEps->SetText("0.001");
    utils.SpeedButton6->Click();
  }
  ISFFile* shown = Project.ElProject[1].SFFile;
  const std::vector<std::string> codes = Codes(shown);
  const std::string work = WorkBytes(file);
  ASSERT_NE(work, own);
  const std::string journalName = JournalName(WorkCopyNames(file).SF);
  std::string journal;
  ASSERT_TRUE(sys::ReadWholeFile(journalName, journal));

  StartSecond(file, false);
  const std::vector<std::string> said = Report(true);
  EXPECT_EQ(said, (std::vector<std::string>{"0", HeldBy(sys::ToSystemPath(file), getpid())}));
  EXPECT_EQ(WorkBytes(file), work);
  EXPECT_EQ(SetBytes(file), own);
  std::string journalNow;
  EXPECT_TRUE(sys::ReadWholeFile(journalName, journalNow) && journalNow == journal);

  // The first saves its edits; nothing more is said.
  form_->sbSave->SetEnabled(true);
  form_->sbSave->Click();
  EXPECT_EQ(Asked("message"), 1u);
  EXPECT_EQ(CodesOf(file), codes);
  EXPECT_TRUE(CloseAllMaps());
  Project.Count = 0;
  EXPECT_FALSE(sys::FileExists(MapLockFileName(file)));

  // A second program killed while it held a map of the folder: its lock
  // file names it, and is taken over at the next open.
  const std::string killed = WriteMap("k.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  ASSERT_TRUE(sys::DeleteFile(report_));
  StartSecond(killed, true);
  EXPECT_EQ(Report(false), (std::vector<std::string>{"1", told}));
  answers_.AnswerOpen({killed});
  form_->OpenMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(Asked("message", HeldBy(killed, child_)), 1u);
  KillSecond();
  LeaveLeftovers(killed);
  const size_t asked = answers_.Questions().size();
  answers_.AnswerOpen({killed});
  form_->OpenMaps->Click();
  EXPECT_EQ(Project.Count, 1);
  EXPECT_EQ(answers_.Questions().size(), asked + 1);  // the file dialog
  EXPECT_EQ(LeftoversThere(killed), 0);
  ASSERT_TRUE(sys::ReadWholeFile(MapLockFileName(killed), text) && sys::ParseHolder(text, holder));
  EXPECT_EQ(holder.Pid, getpid());
  EXPECT_TRUE(CloseAllMaps());
  Project.Count = 0;

  // A lock file of a program of another host: the person is asked, and
  // the default "Нет" leaves the map alone, with nothing more told.
  sys::LockHolder elsewhere = sys::ThisHolder();
  elsewhere.Host += ".elsewhere";
  ASSERT_TRUE(sys::WriteWholeFile(MapLockFileName(file), sys::HolderText(elsewhere)));
  const size_t before = answers_.Questions().size();
  answers_.AnswerOpen({file});
  form_->OpenMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(Asked("message", kMapInUseText + file), 0u);
  ASSERT_EQ(answers_.Questions().size(), before + 2);
  EXPECT_EQ(answers_.Questions().back().buttons, ui::MsgButtons::YesNoDefaultNo);
  EXPECT_NE(answers_.Questions().back().text.find(" открыта на компьютере " + elsewhere.Host + " с "),
            std::string::npos);
  EXPECT_TRUE(sys::ReadWholeFile(MapLockFileName(file), text) && text == sys::HolderText(elsewhere));
  EXPECT_EQ(Asked("message", told), 1u);
}

TEST_F(OtherProgramTest, TwoProgramsWithoutSystemLocks) {
  nolocks::ExpectPasses("OtherProgramTest.DISABLED_TwoProgramsWithoutSystemLocks");
}

// The kind of file system the tests below say the maps lie on.
sys::FileSystemKind gKind = sys::FileSystemKind::Local;
sys::FileSystemKind SaidKind(const std::string&) { return gKind; }

// A map left open by a program of another computer that was switched off
// (a USB disk carried here, a share, a computer renamed since): its lock
// file, a tool's copy and work copies holding a line not saved. On a local
// disk the lock the system grants is the truth: the map opens with no
// question about the lock, what the program left goes, and its work copies
// are offered as a crashed session's. On a share, and where no lock works,
// the person is asked, with the computer, since when and the lock file
// named, "Нет" the default: "Нет" leaves everything as it was and nothing
// more is said; "Да" opens the map as on a local disk.
TEST_F(OtherProgramTest, ALockFileOfAnotherComputer) {
  const std::string file = WriteMap("c.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  StartWith(file);
  SetView(1.0, 20, 540);
  DrawLine();
  const TMapFileNames work = WorkCopyNames(file);
  std::vector<std::string> copies;
  for (const std::string* f : {&work.SF, &work.MF, &work.HF}) {
    copies.emplace_back();
    ASSERT_TRUE(sys::ReadWholeFile(*f, copies.back()));
  }
  answers_.AnswerModal(kSaveAnswerDiscard);
  form_->CloseMaps->Click();
  ASSERT_EQ(Project.Count, 0);
  const std::string own = SetBytes(file);
  sys::LockHolder elsewhere = sys::ThisHolder();
  elsewhere.Host = "cartographer-2";
  const std::string lock = MapLockFileName(file);
  const time_t since = time(nullptr) - 3 * 86400;
  char when[32];
  struct tm t = {};
  ASSERT_NE(localtime_r(&since, &t), nullptr);
  ASSERT_GT(strftime(when, sizeof when, "%d.%m.%Y %H:%M", &t), 0u);
  const std::string question = TakeOverQuestion(file, [&] {
    sys::LockFound f;
    f.Holder = elsewhere;
    f.Since = since;
    f.LockPath = sys::ToSystemPath(lock);
    return f;
  }());
  EXPECT_EQ(question.rfind("Карта " + file + " открыта на компьютере cartographer-2 с " + when + " (файл блокировки " +
                               lock + ").\n«Да» — программа там уже закрыта: карта откроется здесь",
                           0),
            0u);
  const std::string offer = kFoundWorkCopiesText + file + kFoundWorkCopiesTail;
  const struct {
    const char* What;
    sys::FileSystemKind Kind;
    bool Asked;
    int Answer;
  } rows[] = {
      {"a local disk", sys::FileSystemKind::Local, false, ui::mrNone},
      {"a share, \"Нет\"", sys::FileSystemKind::Share, true, ui::mrNo},
      {"a share, \"Да\"", sys::FileSystemKind::Share, true, ui::mrYes},
      {"no locks, \"Нет\"", sys::FileSystemKind::NoLocks, true, ui::mrNo},
      {"no locks, \"Да\"", sys::FileSystemKind::NoLocks, true, ui::mrYes},
  };
  gKind = sys::FileSystemKind::Local;
  sys::FileSystemKindHook = SaidKind;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    gKind = row.Kind;
    for (size_t i = 0; i < 3; ++i) {
      const std::string* f[3] = {&work.SF, &work.MF, &work.HF};
      ASSERT_TRUE(sys::WriteWholeFile(*f[i], copies[i]));
    }
    ASSERT_TRUE(sys::WriteWholeFile(ToolCopyName(file), "left by the other computer's program"));
    ASSERT_TRUE(sys::WriteWholeFile(lock, sys::HolderText(elsewhere)));
    const struct timespec stamp[2] = {{since, 0}, {since, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, sys::ToSystemPath(lock).c_str(), stamp, 0), 0);
    const size_t before = answers_.Questions().size();
    answers_.AnswerOpen({file});
    if (row.Asked) answers_.AnswerMessage(row.Answer);
    const bool opens = !row.Asked || row.Answer == ui::mrYes;
    // The crashed session's copies taken.
    if (opens) answers_.AnswerMessage(ui::mrYes);
    form_->OpenMaps->Click();
    std::vector<std::string> said;
    for (size_t i = before + 1; i < answers_.Questions().size(); ++i)
      if (answers_.Questions()[i].text != NoSystemLockText(sys::FromSystemPath(sys::ToSystemPath(dir_)) + "/"))
        said.push_back(answers_.Questions()[i].text);
    std::vector<std::string> want;
    if (row.Asked) want.push_back(question);
    if (opens) want.push_back(offer);
    EXPECT_EQ(said, want);
    if (!opens) {
      EXPECT_EQ(Project.Count, 0);
      std::string text;
      EXPECT_TRUE(sys::ReadWholeFile(lock, text) && text == sys::HolderText(elsewhere));
      EXPECT_TRUE(sys::FileExists(ToolCopyName(file)));
      std::string left;
      EXPECT_TRUE(sys::ReadWholeFile(work.SF, left) && left == copies[0]);
      continue;
    }
    ASSERT_EQ(Project.Count, 1);
    EXPECT_FALSE(sys::FileExists(ToolCopyName(file)));
    EXPECT_EQ(Codes(Project.ElProject[1].SFFile).size(), 2u);
    EXPECT_TRUE(sys::FileLock::HeldHere(sys::ToSystemPath(lock)));
    answers_.AnswerModal(kSaveAnswerDiscard);
    form_->CloseMaps->Click();
    ASSERT_EQ(Project.Count, 0);
    EXPECT_FALSE(sys::FileExists(lock));
    EXPECT_EQ(SetBytes(file), own);
  }
  sys::FileSystemKindHook = nullptr;
}

// Run by the test below on a share whose locks are each computer's own
// (under a shared object that grants every lock call without locking, and
// says the folder is a network file system; the second program too). A
// map this program has open on its work copies: the second program does
// not open it. A map this program opened on its own files, which made
// nothing beside it, and that the second then opened on work copies (its
// lock file naming it): this program's line is not drawn into the map
// behind the second one's back; the command does not start, the person is
// told it failed on the lock file, and the map's files stay as they were.
TEST_F(OtherProgramTest, DISABLED_TwoProgramsWithLocksOfTheirOwn) {
  ASSERT_TRUE(nolocks::OwnLocks());
  const std::string file = WriteMap("m.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  StartWith(file);
  SetView(1.0, 20, 540);
  DrawLine();
  const std::string work = WorkBytes(file);
  StartSecond(file, false);
  EXPECT_EQ(Report(true), (std::vector<std::string>{"0", HeldBy(sys::ToSystemPath(file), getpid())}));
  EXPECT_EQ(WorkBytes(file), work);
  answers_.AnswerModal(kSaveAnswerDiscard);
  form_->CloseMaps->Click();
  ASSERT_EQ(Project.Count, 0);

  const std::string held = WriteMap("k.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  WorkOnCopy = false;
  answers_.AnswerOpen({held});
  form_->OpenMaps->Click();
  ASSERT_EQ(Project.Count, 1);
  EXPECT_FALSE(sys::FileExists(MapLockFileName(held)));
  ASSERT_TRUE(sys::DeleteFile(report_));
  StartSecond(held, true);
  ASSERT_EQ(Report(false), std::vector<std::string>{"1"});
  const std::string own = SetBytes(held);
  const size_t before = answers_.Questions().size();
  SetView(1.0, 20, 540);
  StrokeLine();
  std::vector<std::string> said;
  for (size_t i = before; i < answers_.Questions().size(); ++i)
    if (answers_.Questions()[i].what == "message") said.push_back(answers_.Questions()[i].text);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find(MapLockFileName(held) + " — карта открыта в другой программе"), std::string::npos) << said[0];
  EXPECT_TRUE(SetBytes(held) == own);
  EXPECT_FALSE(sys::FileExists(JournalName(held)));
  EXPECT_EQ(Codes(Project.ElProject[1].SFFile).size(), 1u);
}

TEST_F(OtherProgramTest, TwoProgramsWithLocksOfTheirOwn) {
  nolocks::ExpectPasses("OtherProgramTest.DISABLED_TwoProgramsWithLocksOfTheirOwn", nolocks::kOwnLocks);
}

// The files of a map that a second program has open are never deleted: not
// by a deletion of the map's files, nor by a removal that a batch of new
// maps leaves to its placement (an empty result of a cut in a batch). The
// person is told the map is open elsewhere, and the map stays whole. Once
// the second program is gone, the same deletion goes through.
TEST_F(OtherProgramTest, AMapAnotherProgramHasOpenIsNotDeleted) {
  const std::string file = WriteMap("held.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string own = SetBytes(file);
  StartSecond(file, true);
  ASSERT_EQ(Report(false), std::vector<std::string>{"1"});

  EXPECT_FALSE(DeleteMapFiles(file));
  EXPECT_EQ(Asked("message", HeldBy(file, child_)), 1u);
  EXPECT_EQ(SetBytes(file), own);
  {
    TNewMapBatch batch;
    EXPECT_FALSE(RemoveMapOfName(file));
    EXPECT_EQ(Asked("message", HeldBy(file, child_)), 2u);
    std::string failed;
    EXPECT_TRUE(batch.Place(failed)) << failed;
  }
  EXPECT_EQ(SetBytes(file), own);

  const pid_t held = child_;
  KillSecond();
  EXPECT_TRUE(DeleteMapFiles(file));
  for (const char* ext : {".sf", ".mf", ".hf"}) EXPECT_FALSE(sys::FileExists(ChangeFileExt(file, ext))) << ext;
  EXPECT_FALSE(sys::FileExists(MapLockFileName(file)));
  EXPECT_EQ(Asked("message", HeldBy(file, held)), 2u);
}

// The file utilities ("Ut", "Файлы и каталоги") over a folder that holds a
// map a second program has open, a line drawn there and not saved: copying,
// moving and deleting by the masks as they stand, and the deletion of maps
// with few objects, and the cleaning of map names, leave its files, its
// work copies, its journal and its lock file as they are, and the report
// names it; a map nobody has open beside it goes as before. Once the second program is gone, its map goes
// too.
TEST_F(OtherProgramTest, TheFileUtilitiesLeaveAMapAnotherProgramHasOpen) {
  for (const char* sub : {"src/held", "src/free", "dst"})
    ASSERT_TRUE(std::filesystem::create_directories(sys::ToSystemPath(Path(sub))));
  const std::string file =
      WriteMap("src/held/held.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  StartSecond(file, true, true);
  ASSERT_EQ(Report(false), std::vector<std::string>{"1"});
  const std::map<std::string, std::string> held = FolderBytes(Path("src/held"));
  // Its three files, its three work copies, its journal and its lock file.
  ASSERT_EQ(held.size(), 8u);
  const std::string named = "\n" + HeldBy(ReportedMapName(file), child_);

  MakeWindow(UtilsForm);
  form_->SpeedButtonUtil->Click();
  ASSERT_TRUE(UtilsForm->Visible());
  UtilsForm->LabeledEditReadDir->SetText(Path("src"));
  UtilsForm->LabeledEditWriteDir->SetText(Path("dst"));
  struct Row {
    ui::SpeedButton* button;
    const char* told;
    bool freeStays;  // the free map is still at its place after it
  };
  const Row rows[] = {
      {UtilsForm->SpeedButton21, "Откопировано 3 файлов", true},
      {UtilsForm->SpeedButton15, "Перемещено 3 файлов", false},
      {UtilsForm->SpeedButton18, "Удалено 3 файлов", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.told);
    const std::string free = Path("src/free/free.sf");
    if (!sys::FileExists(free))
      WriteMap("src/free/free.sf", {Obj("30000000", '3', Box(60, 60, 440, 440))}, TFrame{0, 0, 500, 500});
    const size_t asked = answers_.Questions().size();
    row.button->Click();
    ASSERT_EQ(answers_.Questions().size(), asked + 1);
    EXPECT_EQ(answers_.Questions().back().text, row.told + named);
    EXPECT_EQ(FolderBytes(Path("src/held")), held);
    EXPECT_EQ(sys::FileExists(free), row.freeStays);
    for (const auto& [name, bytes] : FolderBytes(Path("dst"))) EXPECT_EQ(name.find("held"), std::string::npos) << name;
  }

  // Maps of fewer than five objects: the free one goes, the held one is
  // named.
  WriteMap("src/free/free.sf", {Obj("30000000", '3', Box(60, 60, 440, 440))}, TFrame{0, 0, 500, 500});
  UtilsForm->LabeledEditMinObjects->SetText("5");
  answers_.AnswerFolder(Path("src"));
  const size_t asked = answers_.Questions().size();
  UtilsForm->SpeedButton24->Click();
  ASSERT_EQ(answers_.Questions().size(), asked + 2);  // the folder, the report
  EXPECT_EQ(answers_.Questions().back().text, "Удалено 1 карт" + named);
  EXPECT_FALSE(sys::FileExists(Path("src/free/free.sf")));
  EXPECT_EQ(FolderBytes(Path("src/held")), held);

  // Names cleaned of "e": the free map's, not the held one's.
  WriteMap("src/free/free.sf", {Obj("30000000", '3', Box(60, 60, 440, 440))}, TFrame{0, 0, 500, 500});
  UtilsForm->LabeledEditNameChars->SetText("e");
  answers_.AnswerFolder(Path("src"));
  UtilsForm->SpeedButton25->Click();
  EXPECT_EQ(answers_.Questions().back().text, "Почищены имена 3 файлов (1 карт)" + named);
  EXPECT_TRUE(sys::FileExists(Path("src/free/fr.sf")));
  EXPECT_EQ(FolderBytes(Path("src/held")), held);

  // Gone, the program leaves its map to the deletion: the three files and
  // the three work copies the masks find.
  std::filesystem::remove_all(sys::ToSystemPath(Path("src/free")));
  KillSecond();
  UtilsForm->SpeedButton18->Click();
  EXPECT_EQ(answers_.Questions().back().text, "Удалено 6 файлов");
  for (const auto& [name, bytes] : FolderBytes(Path("src/held")))
    EXPECT_NE(name.find(".keep~"), std::string::npos) << name;
}

// The raster utilities that empty a folder before they fill it (the tile
// copy's write folder, the comparison's copy folder) leave a map another
// program has open there with everything of it and name it in one message;
// the rest of the folder goes, and the tiles come.
TEST_F(OtherProgramTest, TheRasterUtilitiesLeaveAMapAnotherProgramHasOpenInAFolderTheyEmpty) {
  for (const char* sub : {"src", "samples", "held"})
    ASSERT_TRUE(std::filesystem::create_directories(sys::ToSystemPath(Path(sub))));
  const std::string file =
      WriteMap("held/held.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  StartSecond(file, true, true);
  ASSERT_EQ(Report(false), std::vector<std::string>{"1"});
  const std::map<std::string, std::string> held = FolderBytes(Path("held"));
  // Its three files, its three work copies, its journal and its lock file.
  ASSERT_EQ(held.size(), 8u);

  MakeWindow(MyRastrForm);
  MakeWindow(RastrUtilsForm);
  MyRastrForm->MainMenu1->Items().Find("Открыть окно утилит")->Click();
  ASSERT_TRUE(RastrUtilsForm->Visible());
  TRastrUtilsForm& f = *RastrUtilsForm;
  // A tile within the copy's box, which the comparison finds no sample of.
  ASSERT_TRUE(sys::WriteWholeFile(Path("src/E030N30.taws"), "tile"));
  f.LonMin->SetText("20");
  f.LonMax->SetText("60");
  f.LatMin->SetText("20");
  f.LatMax->SetText("40");
  f.ReadFolder->SetText(Path("src"));
  f.WriteFolder->SetText(Path("held"));
  f.ClearWriteCheck->SetChecked(true);
  f.CopyAction->SetItemIndex(0);
  f.SampleFolder->SetText(Path("samples"));
  f.WorkFolder->SetText(Path("src"));
  f.CopyFolder->SetText(Path("held"));
  f.SelectKind->SetItemIndex(1);
  f.CompareAction->SetItemIndex(0);
  f.ClearCopyCheck->SetChecked(true);
  f.CmpList->SetChecked(false);
  const struct {
    const char* what;
    ui::SpeedButton* button;
  } rows[] = {{"the tile copy", f.CopyBtn}, {"the comparison", f.CompareBtn}};
  std::map<std::string, std::string> filled = held;
  filled["E030N30.taws"] = "tile";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(sys::WriteWholeFile(Path("held/old.taws"), "old"));
    const size_t asked = answers_.Questions().size();
    row.button->Click();
    std::vector<std::string> told;
    for (size_t i = asked; i < answers_.Questions().size(); ++i) told.push_back(answers_.Questions()[i].text);
    EXPECT_EQ(told, std::vector<std::string>{HeldBy(ReportedMapName(file), child_)});
    EXPECT_EQ(FolderBytes(Path("held")), filled);
  }

  // Gone, the program leaves its map to the emptying, and nothing is told.
  KillSecond();
  const size_t asked = answers_.Questions().size();
  f.CopyBtn->Click();
  EXPECT_EQ(answers_.Questions().size(), asked);
  EXPECT_EQ(FolderBytes(Path("held")), (std::map<std::string, std::string>{{"E030N30.taws", "tile"}}));
  f.ReadFolder->SetText("");
  f.WriteFolder->SetText("");
  for (ui::Edit* e : {static_cast<ui::Edit*>(f.SampleFolder), static_cast<ui::Edit*>(f.WorkFolder),
                      static_cast<ui::Edit*>(f.CopyFolder)})
    e->SetText("");
}

// A tool that works on a copy of a map the window has not open (the
// selection appended to a map) does not take a map a second program has
// open: the person is told so, and the map stays as it was.
TEST_F(OtherProgramTest, AToolLeavesAMapAnotherProgramHasOpen) {
  const std::string file = WriteMap("held.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string src = WriteMap("src.sf", {Obj("30000000", '3', Box(60, 60, 440, 440))}, TFrame{0, 0, 500, 500});
  const std::string own = SetBytes(file);
  StartSecond(file, true);
  ASSERT_EQ(Report(false), std::vector<std::string>{"1"});
  StartWith(src);
  ASSERT_EQ(Project.Count, 1);
  MakeWindow(SelectedWorkForm);
  SelectedWorkForm->Show();
  SelectedWorkForm->Conditions.ButtonAll->Click();
  answers_.AnswerSave(file);
  SelectedWorkForm->General.ButtonAppend->Click();
  EXPECT_EQ(Asked("message", HeldBy(file, child_)), 1u);
  EXPECT_EQ(SetBytes(file), own);
  EXPECT_EQ(FilesWith("$$tool"), 0);
}

// A map a second program has open, met where this program writes or reads
// a map of its own choosing: "Сохранить как" onto its name, the conversion
// into the exchange format and the union of map files.
// Each names that map and why, never the map being saved alone, nor a file
// of a wrong format, nor an error of opening with nothing more; the map
// stays as it was.
TEST_F(OtherProgramTest, RefusalsNameTheMapAnotherProgramHasOpen) {
  const std::string held =
      WriteMap("m_v2.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string own = SetBytes(held);
  StartSecond(held, true);
  ASSERT_EQ(Report(false), std::vector<std::string>{"1"});
  const std::string file = WriteMap("m.sf", {Obj("30000000", '3', Box(60, 60, 440, 440))}, TFrame{0, 0, 500, 500});
  StartWith(file);
  SetView(1.0, 20, 540);
  DrawLine();
  const std::string inUse = HeldBy(held, child_);
  const std::string holder = inUse.substr((kMapInUseText + held + kMapHeldByText).size());

  answers_.AnswerModal(kSaveAnswerSaveAs, [](ui::Form&) { SaveForm->Edit1->SetText("_v2"); });
  form_->CloseMaps->Click();
  EXPECT_EQ(answers_.Questions().back().text, "Не удалось сохранить:\n" + file + ": " + MapLockFileName(held) +
                                                  " — карта открыта в другой программе: " + holder);
  EXPECT_EQ(Project.Count, 1);
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());

  answers_.AnswerOpen({held});
  TFormConvToObm convert;
  convert.FormActivate();
  convert.Open1Click();
  convert.Button1Click();
  ASSERT_GE(convert.ListBox1->Count(), 2);
  EXPECT_EQ(convert.ListBox1->Item(1), inUse);

  const size_t asked = answers_.Questions().size();
  EXPECT_FALSE(UnionMaps({file, held}, Path("u.sf")));
  EXPECT_EQ(answers_.Questions().size(), asked + 1);
  EXPECT_EQ(answers_.Questions().back().text, inUse);
  EXPECT_EQ(SetBytes(held), own);
}

// "Не сохранять" where the work copies cannot be deleted: the person is told
// which copies stay (the next open would take them for a killed session's).
TEST_F(OtherProgramTest, WorkCopiesThatCannotBeDeletedAreNamed) {
  const std::string file = WriteMap("r.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string own = SetBytes(file);
  StartWith(file);
  SetView(1.0, 20, 540);
  DrawLine();
  {
    testfolder::TReadOnlyFolder folder(sys::ToSystemPath(dir_));
    ASSERT_TRUE(folder.Made());
    answers_.AnswerModal(kSaveAnswerDiscard);
    form_->CloseMaps->Click();
  }
  EXPECT_EQ(Project.Count, 0);
  const TMapFileNames work = WorkCopyNames(file);
  EXPECT_EQ(Asked("message", kWorkCopiesLeftText + file + ":\n" + work.SF + "\n" + work.MF + "\n" + work.HF), 1u);
  EXPECT_EQ(SetBytes(file), own);
}

}  // namespace
}  // namespace mwtest
