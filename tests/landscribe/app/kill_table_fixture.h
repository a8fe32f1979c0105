// The kill table over the rows of the refused-write table: each command
// that changes an open map runs in a child process that has the maps open
// with unsaved edits and is killed (SIGKILL) at one step of the file layer
// (a file made, bytes written, a length set, a rename, a flush), each of
// its steps in turn (at most kMaxKills, spread over them). The maps are
// then opened again as the person opens them, the work copies offered
// taken ("Да"): each holds exactly its objects and its header before the
// command, its unsaved edits included, and no journal, spilled page or tool
// copy is left beside it. A kill that comes after the command is done with
// the maps (a result written after them) may leave them as a whole run
// leaves them, never half way, and every map of one kill alike: all as
// before the command or all as after it. A kill at the first step leaves
// them as before. Also a child killed between commands, idle after one:
// the copies offered hold what the command made.
//
// Where the journal's records are stores into a view of it (no step to
// kill at), the test build's check that every write into a kept map finds
// its bytes journalled first (TSFFile::CheckGuardedWrite) ends a child, or
// the driver's own run, that writes a map before its record.
//
// Three kinds of process, each the test program started afresh (nothing
// of an application is forked): the table's case (kill_table_test.cpp)
// runs each case of the refused-write table as a driver; a driver gives
// each of its rows once in itself, to count the steps and to learn what a
// whole run leaves, then starts a child per step and checks what the child
// left; a child prepares its one row in a folder of its own, says which,
// and runs the command until it is killed.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/filesteps.h"
#include "write_refused_fixture.h"

extern char** environ;

namespace killtable {

// Which part a process plays (LS_KILLTABLE): none (the refused-write
// table as it is), a driver, a zygote, or a child.
enum class TMode { Off, Driver, Zygote, Child };
inline TMode Mode() {
  const char* m = std::getenv("LS_KILLTABLE");
  if (m == nullptr) return TMode::Off;
  const std::string s = m;
  return s == "driver"   ? TMode::Driver
         : s == "zygote" ? TMode::Zygote
         : s == "child"  ? TMode::Child
                         : TMode::Off;
}
inline std::string Env(const char* Name) {
  const char* v = std::getenv(Name);
  return v == nullptr ? std::string() : std::string(v);
}

// Kills spread over a command's steps.
constexpr int64_t kMaxKills = 14;

// The test case running now, as a filter that runs it alone.
inline std::string CurrentCase() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  return t == nullptr ? std::string() : std::string(t->test_suite_name()) + "." + t->name();
}

// The pipes of a zygote, as its descriptors: requests come in on the one,
// the children's wait statuses go back on the other.
constexpr int kRequestFd = 3, kAnswerFd = 4;

// Starts the test program again on the cases Case (a filter) with Vars
// added to the environment (the results file of the parent's run left
// out) and Args added to its arguments, its output into Output; the
// child's pid, or -1.
inline pid_t Start(const std::string& Case, const std::vector<std::string>& Vars, const std::string& Output,
                   std::vector<std::string> Args = {}, int RequestFd = -1, int AnswerFd = -1) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("GTEST_OUTPUT=", 0) == 0 || v.rfind("LS_KILLTABLE", 0) == 0) continue;
    bool given = false;
    for (const std::string& g : Vars) given = given || v.compare(0, g.find('=') + 1, g, 0, g.find('=') + 1) == 0;
    if (given) continue;
    env.push_back(v);
  }
  env.insert(env.end(), Vars.begin(), Vars.end());
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  Args.insert(Args.begin(), {self, "--gtest_filter=" + Case, "--gtest_color=no"});
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  // Not in the caller's folder: a case removes its folders as it goes.
  posix_spawn_file_actions_addchdir_np(&fa, "/");
  if (RequestFd >= 0) posix_spawn_file_actions_adddup2(&fa, RequestFd, kRequestFd);
  if (AnswerFd >= 0) posix_spawn_file_actions_adddup2(&fa, AnswerFd, kAnswerFd);
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Waits for a child: its wait status, or -1.
inline int Wait(pid_t Pid) {
  int status = 0;
  while (waitpid(Pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

inline bool KilledBySigkill(int Status) { return Status >= 0 && WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL; }

// A child of the kill table costs mostly the start of a program (the
// loader, the sanitizer's set-up): a driver starts the test program once
// more, as a zygote, on its case; the zygote stops before the first case
// runs (kill_table_test.cpp), nothing of the application made yet, and
// forks a child for each request, which goes on into the case as a fresh
// process would. The zygote ends with the driver.
class TZygote {
 public:
  ~TZygote() {
    if (request_ >= 0) close(request_);
    if (answer_ >= 0) close(answer_);
    if (pid_ > 0) (void)Wait(pid_);  // its status tells nothing: its children's are what count
  }
  // Runs a child on the row Row of the case Case, killed at Step (0:
  // between commands), its report and output into the files named; its
  // wait status, or -1 when no child could be run.
  int Run(const std::string& Case, const std::string& Row, int64_t Step, const std::string& Report,
          const std::string& Output) {
    if (pid_ <= 0 && !Begin(Case, Output + ".zygote")) return -1;
    const std::string line = Row + "\t" + std::to_string(Step) + "\t" + Report + "\t" + Output + "\n";
    if (write(request_, line.data(), line.size()) != ssize_t(line.size())) return -1;
    std::string status;
    char c = 0;
    while (read(answer_, &c, 1) == 1 && c != '\n') status += c;
    return c == '\n' ? std::stoi(status) : -1;
  }

 private:
  bool Begin(const std::string& Case, const std::string& Output) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    // Its children are killed before any leak check, and the sanitizer's
    // records of where memory came from would only slow them down.
    const std::string asan = "ASAN_OPTIONS=" + Env("ASAN_OPTIONS") +
                             ":detect_leaks=0:malloc_context_size=0:max_malloc_fill_size=0";
    pid_ = Start(Case, {"LS_KILLTABLE=zygote", asan}, Output, {}, in[0], out[1]);
    close(in[0]);
    close(out[1]);
    request_ = in[1];
    answer_ = out[0];
    return pid_ > 0;
  }
  pid_t pid_ = -1;
  int request_ = -1, answer_ = -1;
};

// Kills this process at the K-th step (from 1) of the file layer on a file
// under Folder (a system path), before the step is taken.
class TKillAtStep {
 public:
  TKillAtStep(std::string Folder, int64_t K) : folder_(std::move(Folder)), k_(K) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    active_ = this;
    sys::FileStepHook = &Hook;
  }
  ~TKillAtStep() {
    sys::FileStepHook = nullptr;
    active_ = nullptr;
  }
  TKillAtStep(const TKillAtStep&) = delete;
  TKillAtStep& operator=(const TKillAtStep&) = delete;
  int64_t Count() const { return n_; }

 private:
  static bool Hook(sys::FileStep, const std::string& Path) {
    TKillAtStep* k = active_;
    if (k == nullptr || Path.compare(0, k->folder_.size(), k->folder_) != 0) return true;
    if (++k->n_ == k->k_) raise(SIGKILL);
    return true;
  }
  static inline TKillAtStep* active_ = nullptr;
  std::string folder_;
  int64_t k_, n_ = 0;
};

// The names of a folder's files that a command must never leave behind: a
// journal or spilled pages of kept bytes ("….keep~"), a tool's copy of a
// map ("…$$tool…").
inline std::vector<std::string> LeftBehind(const std::string& SystemFolder) {
  std::vector<std::string> left;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(SystemFolder, ec)) {
    const std::string n = e.path().filename().string();
    if (n.find(".keep~") != std::string::npos || n.find("$$tool") != std::string::npos) left.push_back(n);
  }
  return left;
}

}  // namespace killtable

namespace wrtest {

inline bool WriteRefusedTable::InKillTable(const TRow& R) {
  using namespace killtable;
  const TMode mode = Mode();
  if (mode == TMode::Off || mode == TMode::Zygote) return false;
  if (mode == TMode::Child) {
    if (Env("LS_KILLTABLE_ROW") != R.Name || !Start(R)) return true;
    const int64_t k = std::stoll(Env("LS_KILLTABLE_STEP"));
    EXPECT_TRUE(sys::WriteWholeFile(Env("LS_KILLTABLE_REPORT"), Dir()));
    if (k > 0) {
      TKillAtStep kill(sys::ToSystemPath(Dir()), k);
      R.Command();
      ADD_FAILURE() << "step " << k << " never came: the command took " << kill.Count();
      return true;
    }
    // Between commands: the command done, the events it left handled, the
    // program waits for the person.
    R.Command();
    ui::ProcessMessages();
    raise(SIGKILL);
    return true;
  }
  // A driver may be given one row (LS_KILLTABLE_ROW), to look at it alone.
  if (!Env("LS_KILLTABLE_ROW").empty() && Env("LS_KILLTABLE_ROW") != R.Name) return true;
  SCOPED_TRACE(R.Name);
  // A whole run in this process: how many steps, what it leaves.
  if (!Start(R)) return true;
  int64_t steps = 0;
  {
    teststeps::TRefusedStep count(sys::ToSystemPath(Dir()), 0);
    R.Command();
    steps = count.Count();
  }
  cleanAfter_ = testfolder::SnapshotTree(Dir());
  cleanMaps_ = OpenMaps();
  // The maps open before the command, by name in the folder, with what
  // they held before it and what a whole run leaves in them (a map the
  // command closed, saved, holds what it held).
  struct TMap {
    std::string Name;
    std::vector<TReadObj> Before, Whole;
    std::string HeaderBefore, HeaderWhole;
  };
  std::vector<TMap> maps;
  bool changes = false;
  // Whether a whole run leaves an open map other than it was (a save
  // changes the map's own files, not what the open map holds).
  bool mapsChange = false;
  for (const TOpenMap& m : maps_) {
    TMap t{m.FileName.substr(std::min(m.FileName.size(), Dir().size() + 1)), m.Objects, m.Objects, m.Header,
           m.Header};
    const TMapFileNames own = MapFileNames(t.Name);
    for (const std::string& f : {own.SF, own.MF, own.HF}) {
      const auto was = before_.find(f), now = cleanAfter_.find(f);
      changes = changes || was == before_.end() || now == cleanAfter_.end() || was->second != now->second;
    }
    for (const TOpenMap& c : cleanMaps_)
      if (c.FileName == m.FileName) {
        t.Whole = c.Objects;
        t.HeaderWhole = c.Header;
      }
    std::string why;
    mapsChange = mapsChange || !SameObjects(t.Whole, t.Before, why) || !SameHeader(t.HeaderWhole, t.HeaderBefore, why);
    changes = changes || mapsChange;
    maps.push_back(std::move(t));
  }
  Discard();
  if (!changes) {
    std::printf("%s: changes no open map\n", R.Name);
    return true;
  }
  std::vector<int64_t> ks = teststeps::StepsToRefuse(steps, kMaxKills);
  ks.push_back(0);
  int asBefore = 0, asWhole = 0;
  for (const int64_t k : ks) {
    const std::string how = k > 0 ? "killed at step " + std::to_string(k) + " of " + std::to_string(steps)
                                  : std::string("killed between commands");
    SCOPED_TRACE(how);
    const std::string report = root_ + "/kill_child", log = root_ + "/kill_child.log";
    std::filesystem::remove(sys::ToSystemPath(report));
    static TZygote zygote;
    const int status = zygote.Run(CurrentCase(), R.Name, k, report, sys::ToSystemPath(log));
    if (status < 0) {
      ADD_FAILURE() << "the child cannot be run";
      return true;
    }
    std::string dir, said;
    const bool told = sys::ReadWholeFile(report, dir) && !dir.empty();
    if (!KilledBySigkill(status) || !told) {
      EXPECT_TRUE(sys::ReadWholeFile(log, said));
      ADD_FAILURE() << "the child was not killed (wait status " << status << "): "
                    << said.substr(said.size() > 3000 ? said.size() - 3000 : 0);
      if (told) std::filesystem::remove_all(std::filesystem::path(sys::ToSystemPath(dir)).parent_path());
      continue;
    }
    // Opened again as the person opens them, the copies offered taken.
    person_ = std::make_unique<ui::ScriptedInteraction>();
    for (size_t i = 0; i < maps.size(); ++i) person_->AnswerMessage(ui::mrYes);
    std::vector<std::string> files;
    for (const TMap& m : maps) files.push_back(dir + "/" + m.Name);
    const int32_t opened = OpenMapList(files);
    std::string asked;
    for (const auto& q : person_->Questions()) asked += "[" + q.text + "] ";
    EXPECT_EQ(opened, int32_t(maps.size())) << asked;
    bool before = true, whole = true;
    for (const TMap& m : maps) {
      const TOpenMap* now = nullptr;
      const std::vector<TOpenMap> open = OpenMaps();
      for (const TOpenMap& o : open)
        if (o.FileName == dir + "/" + m.Name) now = &o;
      std::string whyBefore, whyWhole;
      if (now == nullptr) {
        before = whole = false;
        ADD_FAILURE() << m.Name << " is not open; asked: " << asked;
        continue;
      }
      const bool b = SameObjects(now->Objects, m.Before, whyBefore) && SameHeader(now->Header, m.HeaderBefore, whyBefore),
                 w = SameObjects(now->Objects, m.Whole, whyWhole) && SameHeader(now->Header, m.HeaderWhole, whyWhole);
      before = before && b;
      whole = whole && w;
      if (k > 0) {
        EXPECT_TRUE(b || w) << m.Name << " holds neither what it held before the command (" << whyBefore
                            << ") nor what a whole run leaves (" << whyWhole << "); asked: " << asked;
      } else {
        EXPECT_TRUE(w) << m.Name << " holds not what the command made: " << whyWhole << "; asked: " << asked;
      }
    }
    // One kill leaves every map alike: a command over several maps never
    // comes back with some as before it and others as after it.
    EXPECT_TRUE(before || whole) << "the maps came back some as before the command, some as after it; asked: " << asked;
    // Killed before its first step, the command has changed nothing.
    if (k == 1) {
      EXPECT_TRUE(before) << "killed at its first step, the command had changed the maps already";
    }
    asBefore += before ? 1 : 0;
    asWhole += whole && !before ? 1 : 0;
    const std::vector<std::string> left = LeftBehind(sys::ToSystemPath(dir));
    std::string names;
    for (const std::string& n : left) names += n + " ";
    EXPECT_TRUE(left.empty()) << "left beside the maps: " << names;
    Discard();
    std::filesystem::remove_all(std::filesystem::path(sys::ToSystemPath(dir)).parent_path());
  }
  std::printf("%s: %lld steps; killed %d times: %d as before the command, %d as after it\n", R.Name,
              (long long)steps, int(ks.size()), asBefore, asWhole);
  // Every kill came back whole one way or the other, the first step's as
  // before the command and the one between commands as after it (where the
  // command changes what an open map holds).
  EXPECT_EQ(asBefore + asWhole, int(ks.size()));
  EXPECT_GE(asBefore, 1);
  if (mapsChange) {
    EXPECT_GE(asWhole, 1);
  }
  return true;
}

}  // namespace wrtest
