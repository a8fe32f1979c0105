// The lock's steps walked in every order by two and three programs, each a
// process running the real sys::FileLock on command (tests/lock_steps.cpp:
// the lock's own code in a small program, whose forks cost a few
// milliseconds where a fork of this sanitised program costs tens): take the
// lock (and, where a holder cannot be judged, take it over as the person
// who says "Да" would), mark it (make the lock file stand before anything
// is made beside the file), let it go. A maker is also stopped between the
// create of a lock file (of two programs, of a claim of one too) and the
// write of its holder (the lock file hook). A program seen to hold
// something (the lock, a lock file in the making, a lock file naming it)
// may be killed before any of its steps, and a maker stopped may be held
// up past the time a lock file in the making is given: of two programs
// any two such (kills or hold-ups), of three one kill (each kill costs a
// process; with more, the three-program walk takes minutes). Every order is
// run from a clean start (a search over the choices, each run replaying the
// choices before its last one), on each kind of file system (local; a share
// whose locks every computer sees; a share whose locks are each computer's
// own, every lock granted and locking nothing; no locks), with no lock file
// to start with, a killed holder's, and one of a computer that cannot be
// judged. Whatever the order: at most one program may write (its mark
// granted), and where a granted take keeps others away at most one holds; a
// holder's mark is refused only where a take proves nothing and another's
// lock file stands; a program refused finds a holder running (or one about
// to be, stopped in its making); a program that has said "Да" is never
// asked again; and once every program has ended, one more takes the map and
// marks it (or is asked, while the unjudged computer's lock file stands):
// it is never locked for good. All the programs run on this computer.
//
// Orders that differ only in the following are walked once; none of them
// can break the lock where its twin does not:
//  - Programs that cannot be told apart: those that hold nothing another
//    program could see and that no file names, with one history of steps
//    and answers, are in one state (only the one unjudged holder can have
//    been asked about), so only the first of them moves next; any other
//    one's run is the same run with the programs named otherwise. Programs
//    that have made no step yet are such.
//  - A program that holds nothing another could see is not killed: its kill
//    leaves the files and locks as they are, and the others then see what
//    they see in an order where its remaining steps come after all of
//    theirs, which is walked, and checked at each step before those.
//  - Two kills in a row are walked in one order (each looks at nothing of
//    the other's), and a kill followed by another program's let-go with the
//    let-go first (a let-go removes its own lock file and looks at nothing
//    else).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lock_steps.h"
#include "platform/sys/file.h"
#include "platform/sys/filelock.h"

namespace {

using lockSteps::kAgain;
using lockSteps::kBusy;
using lockSteps::kStopped;
using lockSteps::kTaken;
using lockSteps::kUnsure;

enum class TStart { Empty, Killed, Elsewhere };

// The walk on one kind of file system, in a folder of its own.
class TWalk {
 public:
  // Killed, Elsewhere: the lock files of the starts.
  TWalk(std::string Killed, std::string Elsewhere) : killed_(std::move(Killed)), elsewhere_(std::move(Elsewhere)) {
    // A folder in memory: the lock's claims are named after the nodes of
    // the files they claim, which a memory file system never gives twice,
    // so that an order runs again as it ran before.
    std::string tmpl = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/ls_protocol_XXXXXX";
    EXPECT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/a.sf";
    lock_ = dir_ + "/a.sf.lock~";
  }
  ~TWalk() { std::filesystem::remove_all(dir_); }

  // Every order on the kind Kind (as the small program takes it, under the
  // shared object Preload), from each start, of two and three programs;
  // the number run.
  int EveryKind(const char* Kind, const char* Preload) {
    int runs = 0;
    lockSteps::TStarter starter(Kind, file_, lock_, Preload);
    exclusive_ = Preload == nullptr;
    for (const TStart start : {TStart::Empty, TStart::Killed, TStart::Elsewhere})
      for (size_t programs : {2, 3}) {
        SCOPED_TRACE(std::string(Kind) + (Preload != nullptr ? " (own locks)" : "") + ", start " +
                     std::to_string(int(start)) + ", " + std::to_string(programs) + " programs");
        kills_ = programs == 2 ? 2 : 1;
        stalls_ = programs == 2 ? 1 : 0;
        claimStops_ = programs == 2;
        runs += EveryOrder(starter, programs, start);
      }
    for (TProgram& g : pool_) End(starter, g, false);
    pool_.clear();
    return runs;
  }

 private:
  // One program of a run, as the test sees it.
  struct TProgram {
    pid_t Pid = -1;
    int To = -1, From = -1;
    char Next = 'T';       // its next step; 0: none
    bool Holds = false;    // its take or take-over was granted
    bool Writes = false;   // its mark was granted: it may write
    bool Stopped = false;  // stopped in the making of a lock file
    bool Stalled = false;  // held up there past the making time
    bool SaidYes = false;
    bool Killed = false;
    std::vector<ino_t> Making;  // the files it stopped in the making of
    std::string History;        // its steps and their answers
    bool ClaimStops = true;     // it stops in the making of a claim too
  };

  // The program G ended: killed (and the system has let its locks go), or
  // its pipes closed, at which it ends by itself holding nothing.
  void End(lockSteps::TStarter& S, TProgram& G, bool Kill) {
    if (G.Pid <= 0 || G.Killed) return;
    if (Kill) {
      EXPECT_TRUE(S.Kill(G.Pid));
    }
    close(G.To);
    close(G.From);
    G.Killed = true;
    G.Holds = G.Writes = G.Stopped = false;
    G.Next = 0;
  }
  // G ready for a run: the one of the run before, which holds nothing
  // now, or one started anew where that one was killed.
  bool Ready(lockSteps::TStarter& S, TProgram& G) {
    if (G.Pid > 0 && !G.Killed) {
      const TProgram again = G;
      G = TProgram{};
      G.Pid = again.Pid;
      G.To = again.To;
      G.From = again.From;
      G.ClaimStops = again.ClaimStops;
    } else {
      G = TProgram{};
      if (!S.Fork(G.Pid, G.To, G.From)) return false;
    }
    const char mode = claimStops_ ? 'C' : 'c';
    if (G.ClaimStops != claimStops_ && Step(G, mode) != mode) return false;
    G.ClaimStops = claimStops_;
    return true;
  }

  // Sends a step to G; its answer, 0 where it gave none.
  static char Step(TProgram& G, char Op) { return lockSteps::Step(G.To, G.From, Op); }

  // The lock files and claims with no holder written in them yet, by node.
  std::vector<std::pair<ino_t, std::string>> Unwritten() const {
    std::vector<std::pair<ino_t, std::string>> found;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      struct stat st;
      if (e.path().filename().string().rfind("a.sf.lock~", 0) == 0 && stat(e.path().c_str(), &st) == 0 &&
          st.st_size == 0)
        found.push_back({st.st_ino, e.path().string()});
    }
    return found;
  }

  // The process the lock file names; 0 where it names none.
  pid_t Named() const {
    std::string text;
    sys::LockHolder h;
    return sys::ReadWholeFile(lock_, text) && sys::ParseHolder(text, h) ? pid_t(h.Pid) : 0;
  }
  // The processes the lock file and its claims name.
  std::vector<pid_t> NamedAnywhere() const {
    std::vector<pid_t> named;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      std::string text;
      sys::LockHolder h;
      if (e.path().filename().string().rfind("a.sf.lock~", 0) == 0 && sys::ReadWholeFile(e.path().string(), text) &&
          sys::ParseHolder(text, h))
        named.push_back(pid_t(h.Pid));
    }
    return named;
  }
  // Whether G is one of programs that cannot be told apart: it holds
  // nothing another program could see (nothing at all, or, where a take
  // keeps nobody away, a take that no file names), and no file names it.
  // Two such programs with one history of steps and answers have one
  // state: they took nothing that the other did not, and saw the same
  // (the only holder they may have been asked about is the one lock file
  // of the unjudged computer).
  bool Alike(const TProgram& G, const std::vector<pid_t>& Named) const {
    return !G.Killed && !G.Stopped && !G.Writes && (!G.Holds || !exclusive_) &&
           std::find(Named.begin(), Named.end(), G.Pid) == Named.end();
  }

  // Whether another program can tell G holds something: its lock file in
  // the making, its mark, its take where a take keeps others away, or the
  // lock file naming it. Only such a program is killed, and only such a
  // program, running, explains a refusal.
  bool Seen(const TProgram& G, pid_t Named) const {
    return !G.Killed && (G.Stopped || G.Writes || (G.Holds && (exclusive_ || Named == G.Pid)));
  }
  bool HolderRunning() const {
    const pid_t named = Named();
    for (const TProgram& o : pool_)
      if (Seen(o, named)) return true;
    return false;
  }

  // Runs one order: at each point the choice Choices[k] (0 where the
  // choices run out) among the steps that may come next; Options gets how
  // many there were at each point. False, with Why, where the order breaks
  // the lock.
  bool RunOrder(lockSteps::TStarter& S, size_t Programs, TStart Start, const std::vector<int>& Choices,
                std::vector<int>& Options, std::string& Why) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    EXPECT_TRUE(sys::WriteWholeFile(file_, "map"));
    if (Start != TStart::Empty) {
      EXPECT_TRUE(sys::WriteWholeFile(lock_, Start == TStart::Killed ? killed_ : elsewhere_));
    }
    // The programs of the run before serve again; a killed one is started
    // anew. The last one takes the map once the others have ended.
    while (pool_.size() > Programs + 1) {
      End(S, pool_.back(), false);
      pool_.pop_back();
    }
    pool_.resize(Programs + 1);
    for (TProgram& g : pool_)
      if (!Ready(S, g)) {
        Why = "a program could not be started";
        return false;
      }
    std::vector<TProgram*> p;
    for (size_t i = 0; i < Programs; ++i) p.push_back(&pool_[i]);
    bool ok = true;
    Options.clear();
    std::string trace;
    size_t killedLast = 0;  // 1 + the program killed by the step before
    bool stalled = false;
    for (size_t k = 0; ok; ++k) {
      // The steps that may come next: each program's next step (of
      // programs that cannot be told apart, the first one's), then the
      // kill of each program seen to hold something (after a kill, of
      // those after it: two kills in a row come to the same in either
      // order).
      std::vector<std::pair<size_t, bool>> can, letGo;
      const std::vector<pid_t> anywhere = NamedAnywhere();
      for (size_t i = 0; i < p.size(); ++i) {
        if (p[i]->Next == 0) continue;
        bool twin = false;
        for (size_t j = 0; j < i && !twin; ++j)
          twin = p[j]->History == p[i]->History && Alike(*p[i], anywhere) && Alike(*p[j], anywhere);
        // A let-go looks at nothing of another program's, and a kill at
        // nothing of its: the two in a row come to the same in either
        // order, walked with the let-go first (where nothing else may
        // come next, the order is walked twice).
        if (twin) continue;
        (killedLast != 0 && !p[i]->Stopped && p[i]->Next == 'R' ? letGo : can).push_back({i, false});
      }
      if (can.empty()) can.swap(letGo);
      if (can.empty()) break;
      const pid_t named = Named();
      int kills = int(stalled);
      for (const TProgram* o : p) kills += o->Killed;
      for (size_t i = killedLast; i < p.size() && kills < kills_; ++i)
        if (Seen(*p[i], named)) can.push_back({i, true});
      // A maker held up past the time a lock file is given for its making
      // (once an order, in place of a kill): its file is then as old as a
      // killed maker's.
      for (size_t i = 0; i < p.size() && stalls_ > int(stalled) && kills < kills_; ++i)
        if (p[i]->Stopped && !p[i]->Killed) can.push_back({i + p.size(), true});
      const int pick = k < Choices.size() ? Choices[k] : 0;
      if (size_t(pick) >= can.size()) {
        Why = "the order did not run again as before";
        ok = false;
        break;
      }
      Options.push_back(int(can.size()));
      const auto [at, kill] = can[size_t(pick)];
      const bool stall = at >= p.size();
      const size_t i = stall ? at - p.size() : at;
      TProgram& g = *p[i];
      trace += " P" + std::to_string(i + 1) + (stall ? "stall" : kill ? "kill" : std::string(1, g.Next));
      killedLast = kill && !stall ? i + 1 : 0;
      if (kill) {
        if (stall)
          stalled = true;
        else
          End(S, g, true);
        // A lock file or claim its killed maker left with no holder in it
        // is given the moment a maker has (the file server's clock moves
        // on); one another maker is still at is not, unless it is held up.
        for (const auto& [node, path] : Unwritten()) {
          if (std::find(g.Making.begin(), g.Making.end(), node) == g.Making.end()) continue;
          const time_t then = time(nullptr) - 60;
          const struct timespec t[2] = {{then, 0}, {then, 0}};
          utimensat(AT_FDCWD, path.c_str(), t, 0);
        }
        continue;
      }
      const char op = g.Stopped ? 'G' : g.Next;
      const char r = Step(g, op);
      if (r == 0) {
        Why = "a program did not answer";
        ok = false;
        break;
      }
      trace += r;
      g.History += op;
      g.History += r;
      if (r == kStopped) {
        // The file it has just made: the one with no holder that no other
        // stopped maker is making.
        for (const auto& [node, path] : Unwritten()) {
          bool others = false;
          for (const TProgram* o : p) others = others || std::find(o->Making.begin(), o->Making.end(), node) != o->Making.end();
          if (!others) g.Making.push_back(node);
        }
        g.Stopped = true;
        continue;
      }
      g.Stopped = false;
      g.Making.clear();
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
            if (!HolderRunning()) {
              Why = "refused with no holder running";
              ok = false;
            }
          } else {
            Why = std::string("taken with '") + r + "'" + (g.SaidYes ? " after \"Да\"" : "");
            ok = false;
          }
          break;
        case 'M':
          // Where a take proves nothing, a mark may find the lock file of
          // another: refused, it lets go, as the program does.
          if (r == kBusy && !exclusive_) {
            if (!HolderRunning()) {
              Why = "a mark refused with no holder running";
              ok = false;
            }
          } else if (r != kTaken) {
            Why = std::string("a holder's mark refused with '") + r + "'";
            ok = false;
          }
          g.Writes = r == kTaken;
          g.Next = 'R';
          break;
        case 'R':
          g.Holds = g.Writes = false;
          g.Next = 0;
          break;
      }
      int holders = 0, writers = 0;
      for (const TProgram* o : p) {
        holders += !o->Killed && o->Holds;
        writers += !o->Killed && o->Writes;
      }
      if (writers > 1 || (exclusive_ && holders > 1)) {
        Why = writers > 1 ? "two writers" : "two holders";
        ok = false;
      }
    }
    // Every program has ended: one more takes the map and marks it, or is
    // asked while the unjudged computer's lock file stands.
    if (ok) {
      TProgram& last = pool_.back();
      std::string standing;
      const bool unjudged = sys::ReadWholeFile(lock_, standing) && standing == elsewhere_;
      for (const char op : {'T', 'M', 'R'}) {
        char r = Step(last, op);
        while (r == kStopped) r = Step(last, 'G');
        trace += std::string(" last ") + op + r;
        if (op == 'R' || (r == kUnsure && unjudged)) break;
        if (r != kTaken) {
          Why = std::string("locked for good: '") + r + "'";
          ok = false;
          break;
        }
      }
    }
    if (!ok) {
      for (TProgram& g : pool_) End(S, g, true);
      Why += ":" + trace;
    }
    return ok;
  }

  // Every order of Programs programs from Start; the number run.
  int EveryOrder(lockSteps::TStarter& S, size_t Programs, TStart Start) {
    std::vector<int> choices, options;
    int runs = 0;
    for (;;) {
      std::string why;
      const bool ok = RunOrder(S, Programs, Start, choices, options, why);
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

  std::string killed_, elsewhere_, dir_, file_, lock_;
  // Whether a granted take keeps every other program's take away (not on
  // a share whose locks are each computer's own, where a mark does).
  bool exclusive_ = true;
  // The kills an order may hold, and the makers it may hold up.
  int kills_ = 1, stalls_ = 1;
  // Whether a maker of a claim of the lock file stops too.
  bool claimStops_ = true;
  // The programs of a walk: those of the last run, and one to take the map
  // after them.
  std::vector<TProgram> pool_;
};

// The kinds walk at once, each in a folder and with programs of its own:
// the walk waits mostly on its programs' forks and answers.
TEST(LockProtocolTest, AtMostOneHolderInEveryOrderWithAKillAtEveryStep) {
  const auto began = std::chrono::steady_clock::now();
  // A holder that is gone, and one of a computer that cannot be judged.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  sys::LockHolder h = sys::ThisHolder();
  h.Pid = gone;
  const std::string killed = sys::HolderText(h);
  h.Host += ".elsewhere";
  const std::string elsewhere = sys::HolderText(h);
  // The kinds as the small program takes them; a share whose locks are each
  // computer's own is the system's answer under a preloaded object that
  // grants every lock without locking and says the file system is NFS.
  const struct {
    const char* Kind;
    const char* Preload;
  } kinds[] = {{"local", nullptr}, {"share", nullptr}, {"system", LS_OWN_SYSTEM_LOCKS_LIB}, {"nolocks", nullptr}};
  std::atomic<int> runs{0};
  std::vector<std::thread> walks;
  for (const auto& kind : kinds)
    walks.emplace_back([&, kind] {
      TWalk walk(killed, elsewhere);
      runs += walk.EveryKind(kind.Kind, kind.Preload);
    });
  for (std::thread& t : walks) t.join();
  ::testing::Test::RecordProperty("orders", runs.load());
  std::printf("%d orders in %.1f s\n", runs.load(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

}  // namespace
