// The lock's steps walked in every order by two and three programs, each a
// child process running the real sys::FileLock on command: take the lock
// (and, where a holder cannot be judged, take it over as the person who
// says "Да" would), mark it (make the lock file stand before anything is
// made beside the file), let it go. A maker is also stopped between the
// create of its lock file and the write of its holder (the lock file hook),
// and, of two programs, either may be killed before any of its steps
// (three are walked without a kill, each kill forking a program anew at a
// cost that would make the walk minutes long). Every order
// is run from a clean start (a search over the choices, each run replaying
// the choices before its last one), on each kind of file system the
// kind seam gives (local, share, no locks), with no lock file to start
// with, a killed holder's, and one of a computer that cannot be judged.
// Whatever the order: at most one program holds the lock; a holder's mark
// is never refused (no one took it from under it); a program refused
// finds a holder running (or one about to be, stopped in its making); a
// program that has said "Да" is never asked again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/file.h"
#include "platform/sys/filelock.h"

namespace {

// What a program answers for a step (one byte on its pipe).
constexpr char kTaken = 't', kAgain = 'a', kBusy = 'b', kMissing = 'm', kUnavailable = 'u', kUnsure = 's',
               kStopped = 'p', kReleased = 'r';

char ProtocolCode(sys::FileLock::Result R) {
  switch (R) {
    case sys::FileLock::Result::Taken: return kTaken;
    case sys::FileLock::Result::Again: return kAgain;
    case sys::FileLock::Result::Busy: return kBusy;
    case sys::FileLock::Result::Missing: return kMissing;
    case sys::FileLock::Result::Unavailable: return kUnavailable;
    case sys::FileLock::Result::Unsure: return kUnsure;
  }
  return '?';
}

// The program's pipes, for the lock file hook in the child.
int gStepIn = -1, gStepOut = -1;
std::string gStopAt;
// A maker stops between the create of the lock file and the write of its
// holder, says so, and goes on at the next command byte.
void StopAtMade(sys::LockFileStep Step, const std::string& Path) {
  if (Step != sys::LockFileStep::Made || Path != gStopAt) return;
  char c = kStopped;
  (void)!write(gStepOut, &c, 1);  // the parent waits for it
  (void)!read(gStepIn, &c, 1);    // any byte: go on
}

// The child: runs the steps it is sent ('T' take, 'Y' take over what the
// last take found, 'M' mark, 'R' let go), answering each, until its pipe
// closes or it is killed.
[[noreturn]] void RunProgram(int In, int Out, const std::string& File, const std::string& Lock) {
  gStepIn = In;
  gStepOut = Out;
  gStopAt = Lock;
  sys::LockFileHook = StopAtMade;
  sys::FileLock l;
  for (char op; read(In, &op, 1) == 1;) {
    char r = '?';
    switch (op) {
      case 'T': r = ProtocolCode(l.Take(File, Lock)); break;
      case 'Y': {
        const sys::LockFound gone = l.Found();
        r = ProtocolCode(l.TakeOver(File, Lock, gone));
        break;
      }
      case 'M': r = ProtocolCode(l.Mark()); break;
      case 'R':
        l.Release();
        r = kReleased;
        break;
    }
    (void)!write(Out, &r, 1);  // the parent reads it
  }
  _exit(0);
}

sys::FileSystemKind gProtocolKind = sys::FileSystemKind::Local;
sys::FileSystemKind ProtocolKind(const std::string&) { return gProtocolKind; }

enum class TStart { Empty, Killed, Elsewhere };

class LockProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_protocol_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/a.sf";
    lock_ = dir_ + "/a.sf.lock~";
    sys::FileSystemKindHook = ProtocolKind;
    // A holder that is gone, and one of a computer that cannot be judged.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    sys::LockHolder h = sys::ThisHolder();
    h.Pid = gone;
    killed_ = sys::HolderText(h);
    h.Host += ".elsewhere";
    elsewhere_ = sys::HolderText(h);
  }
  void TearDown() override {
    for (TProgram& g : pool_)
      if (!g.Killed && g.Pid > 0) kill_(g);
    sys::FileSystemKindHook = nullptr;
    std::filesystem::remove_all(dir_);
  }

  // One program of a run, as the parent sees it.
  struct TProgram {
    pid_t Pid = -1;
    int To = -1, From = -1;
    char Next = 'T';  // its next step; 0: none
    bool Holds = false;
    bool Stopped = false;  // stopped in the making of a lock file
    bool SaidYes = false;
    bool Killed = false;
  };

  // Runs one order: at each point the choice Choices[k] (0 where the
  // choices run out) among the steps that may come next; Options gets how
  // many there were at each point. False, with Why, where the order breaks
  // the lock.
  bool RunOrder(int Programs, TStart Start, const std::vector<int>& Choices, std::vector<int>& Options,
                std::string& Why) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    EXPECT_TRUE(sys::WriteWholeFile(file_, "map"));
    if (Start != TStart::Empty) {
      EXPECT_TRUE(sys::WriteWholeFile(lock_, Start == TStart::Killed ? killed_ : elsewhere_));
    }
    // The programs of the run before that were not killed serve again,
    // their locks let go; a killed one is started anew.
    std::vector<TProgram>& p = pool_;
    p.resize(static_cast<size_t>(Programs));
    for (TProgram& g : p) {
      if (!g.Killed && g.Pid > 0) {
        const char op = 'R';
        char r = 0;
        if (write(g.To, &op, 1) != 1 || read(g.From, &r, 1) != 1) return false;
        g = TProgram{g.Pid, g.To, g.From};
        continue;
      }
      int to[2], from[2];
      if (pipe(to) != 0 || pipe(from) != 0) return false;
      g = TProgram{};
      g.Pid = fork();
      if (g.Pid == 0) {
        close(to[1]);
        close(from[0]);
        for (const TProgram& o : p)
          if (o.Pid > 0 && !o.Killed) {
            close(o.To);
            close(o.From);
          }
        RunProgram(to[0], from[1], file_, lock_);
      }
      close(to[0]);
      close(from[1]);
      g.To = to[1];
      g.From = from[0];
    }
    bool ok = true, killUsed = false;
    Options.clear();
    std::string trace;
    for (size_t k = 0; ok; ++k) {
      // The steps that may come next: each program's next step, then the
      // kill of each live program (one kill a run).
      std::vector<std::pair<size_t, bool>> can;
      for (size_t i = 0; i < p.size(); ++i)
        if (p[i].Next != 0) can.push_back({i, false});
      if (can.empty()) break;
      // The programs are alike: the first step is the first one's.
      if (k == 0) can.resize(1);
      // A kill forks a program anew, the costly part of a run: three
      // programs are walked in every order without one.
      if (!killUsed && Programs == 2)
        for (size_t i = 0; i < (k == 0 ? 1 : p.size()); ++i)
          if (p[i].Next != 0) can.push_back({i, true});
      const int pick = k < Choices.size() ? Choices[k] : 0;
      Options.push_back(int(can.size()));
      const auto [i, kill] = can[size_t(pick)];
      TProgram& g = p[i];
      trace += " P" + std::to_string(i + 1) + (kill ? "kill" : std::string(1, g.Next));
      if (kill) {
        killUsed = true;
        kill_(g);
        // A lock file its killed maker left with no holder in it is given
        // the moment a maker has (the file server's clock moves on).
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
          if (e.path().filename().string().rfind("a.sf.lock~", 0) != 0 || e.file_size() != 0) continue;
          const time_t then = time(nullptr) - 60;
          const struct timespec t[2] = {{then, 0}, {then, 0}};
          utimensat(AT_FDCWD, e.path().c_str(), t, 0);
        }
        continue;
      }
      const char op = g.Stopped ? 'G' : g.Next;
      char r = 0;
      if (write(g.To, &op, 1) != 1 || read(g.From, &r, 1) != 1) {
        Why = "a program did not answer";
        ok = false;
        break;
      }
      trace += r;
      if (r == kStopped) {
        g.Stopped = true;
        continue;
      }
      g.Stopped = false;
      switch (op == 'G' ? g.Next : op) {
        case 'T':
        case 'Y':
          if (r == kTaken || r == kAgain) {
            g.Holds = true;
            g.Next = 'M';
          } else if (r == kUnsure && op == 'T' && Start == TStart::Elsewhere) {
            g.Next = 'Y';
            g.SaidYes = true;
          } else if (r == kBusy) {
            g.Next = 0;
            // Refused: a holder runs, or one is being made.
            bool running = false;
            for (const TProgram& o : p) running = running || (!o.Killed && (o.Holds || o.Stopped));
            if (!running) {
              Why = "refused with no holder running";
              ok = false;
            }
          } else {
            Why = std::string("taken with '") + r + "'" + (g.SaidYes ? " after \"Да\"" : "");
            ok = false;
          }
          break;
        case 'M':
          if (r != kTaken) {
            Why = std::string("a holder's mark refused with '") + r + "'";
            ok = false;
          }
          g.Next = 'R';
          break;
        case 'R':
          g.Holds = false;
          g.Next = 0;
          break;
      }
      int holders = 0;
      for (const TProgram& o : p) holders += !o.Killed && o.Holds;
      if (holders > 1) {
        Why = "two holders";
        ok = false;
      }
    }
    if (!ok) {
      for (TProgram& g : p)
        if (!g.Killed) kill_(g);
      Why += ":" + trace;
    }
    return ok;
  }
  static void kill_(TProgram& G) {
    kill(G.Pid, SIGKILL);
    waitpid(G.Pid, nullptr, 0);
    close(G.To);
    close(G.From);
    G.Killed = true;
    G.Holds = G.Stopped = false;
    G.Next = 0;
  }

  // Every order of Programs programs from Start; the number run.
  int EveryOrder(int Programs, TStart Start) {
    // Programs started anew: they take the kind of file system from here.
    for (TProgram& g : pool_)
      if (!g.Killed && g.Pid > 0) kill_(g);
    pool_.clear();
    std::vector<int> choices, options;
    int runs = 0;
    for (;;) {
      std::string why;
      const bool ok = RunOrder(Programs, Start, choices, options, why);
      ++runs;
      EXPECT_TRUE(ok) << why;
      if (!ok) return runs;
      // The next order: the last choice point with a choice left, taken.
      choices.resize(options.size(), 0);
      size_t k = options.size();
      while (k > 0 && choices[k - 1] + 1 >= options[k - 1]) --k;
      if (k == 0) return runs;
      choices.resize(k);
      ++choices[k - 1];
    }
  }

  std::string dir_, file_, lock_, killed_, elsewhere_;
  std::vector<TProgram> pool_;
};

TEST_F(LockProtocolTest, AtMostOneHolderInEveryOrderWithAKillAtEveryStep) {
  const auto began = std::chrono::steady_clock::now();
  int runs = 0;
  for (const sys::FileSystemKind kind :
       {sys::FileSystemKind::Local, sys::FileSystemKind::Share, sys::FileSystemKind::NoLocks}) {
    gProtocolKind = kind;
    for (const TStart start : {TStart::Empty, TStart::Killed, TStart::Elsewhere})
      for (int programs : {2, 3}) {
        SCOPED_TRACE("kind " + std::to_string(int(kind)) + ", start " + std::to_string(int(start)) + ", " +
                     std::to_string(programs) + " programs");
        runs += EveryOrder(programs, start);
      }
  }
  RecordProperty("orders", runs);
  std::printf("%d orders in %.1f s\n", runs,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

}  // namespace
