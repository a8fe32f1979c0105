// The lock that says a file is in use by a running program, held to the
// system's own flock(1) as the other program: the lock is on the file itself
// and makes no file; the holds of one process are one lock; a program killed
// while it holds the lock leaves nothing that stops the next, and its lock
// file, naming it, tells the next that it was killed; on a local disk a
// lock granted is the truth, whatever a lock file names, while on a share
// or where no lock works the holder a lock file names decides, and one
// that cannot be judged from here is left to the caller to ask about; the
// lock goes with a file renamed over the locked one. Where the system locks
// no file (a child run under a shared object that refuses every lock
// call), the lock file alone is the lock, one program alone takes over a
// lock file whose holder is gone, a lock file in the making is aged by the
// file server's clock, and a maker held up before it writes its holder,
// its lock file taken over meanwhile, is refused. A record lock that flock
// does not see (a file server's for its client, a holder of ours on
// F_OFD_SETLK) refuses the lock, naming its holder; a dead holder's lock
// file in a folder that cannot be written is left and named; a taker the
// person answered about finds the taker that came first and is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "no_system_locks.h"
#include "platform/sys/file.h"
#include "platform/sys/filelock.h"
#include "platform/sys/sys.h"
#include "read_only_folder.h"

namespace {

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_lock_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/a.sf";
    lock_ = dir_ + "/a.sf.lock~";
    ASSERT_TRUE(sys::WriteWholeFile(file_, "map"));
  }
  void TearDown() override {
    StopHolder();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Whether another program (flock(1)) finds the file at Path free, taking
  // and letting go its lock at once.
  static bool FreeForOthers(const std::string& Path) {
    const int rc = std::system(("flock -n -E 7 '" + Path + "' true").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && (WEXITSTATUS(rc) == 0 || WEXITSTATUS(rc) == 7)) << rc;
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
  }
  // Another program that locks the file at Path and holds it until it is
  // killed; true once it holds it.
  bool StartHolder(const std::string& Path) {
    holder_ = fork();
    if (holder_ == 0) {
      // A group of its own: flock(1) runs its command in a child that
      // holds the lock too, and the whole program is killed.
      setpgid(0, 0);
      execlp("flock", "flock", Path.c_str(), "sleep", "600", static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(holder_, holder_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!FreeForOthers(Path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Kills it; every process of its group is gone (the command flock(1)
  // ran is reaped by another parent, a moment later).
  void StopHolder() {
    if (holder_ <= 0) return;
    kill(-holder_, SIGKILL);
    waitpid(holder_, nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kill(-holder_, 0) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    holder_ = 0;
  }
  // A process that takes the lock (and, Mark, makes its lock file stand)
  // and is killed holding it; its id.
  pid_t KilledHolder(bool Mark) {
    const pid_t pid = fork();
    if (pid == 0) {
      sys::FileLock l;
      if (l.Take(file_, lock_) != sys::FileLock::Result::Taken || (Mark && l.Mark() != sys::FileLock::Result::Taken))
        _exit(1);
      raise(SIGKILL);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    return pid;
  }
  // Another program (this test program started again) taking the lock and
  // quitting; what it got.
  std::string OtherProgram() const {
    const std::string out = dir_ + "/other.txt";
    const pid_t pid = fork();
    if (pid == 0) {
      setenv(kFileVar, file_.c_str(), 1);
      setenv(kLockVar, lock_.c_str(), 1);
      setenv(kOutVar, out.c_str(), 1);
      unsetenv("GTEST_OUTPUT");
      execl("/proc/self/exe", "other", "--gtest_also_run_disabled_tests",
            "--gtest_filter=FileLockTest.DISABLED_OtherProgram", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    std::string got;
    EXPECT_TRUE(sys::ReadWholeFile(out, got)) << status;
    (void)sys::DeleteFile(out);  // read: the next run writes it anew
    return got;
  }
  static constexpr const char* kFileVar = "LS_LOCK_TEST_FILE";
  static constexpr const char* kLockVar = "LS_LOCK_TEST_LOCK";
  static constexpr const char* kOutVar = "LS_LOCK_TEST_OUT";
  // The holder the lock file at Path names; Pid 0 when it names none.
  static sys::LockHolder Named(const std::string& Path) {
    std::string text;
    sys::LockHolder h;
    if (!sys::ReadWholeFile(Path, text) || !sys::ParseHolder(text, h)) h.Pid = 0;
    return h;
  }
  std::string dir_, file_, lock_;
  pid_t holder_ = 0;
};

TEST_F(FileLockTest, HoldsOfOneProcessAreOneLockOnTheFileItself) {
  sys::FileLock a, b;
  ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
  EXPECT_FALSE(a.FoundLeft());
  EXPECT_FALSE(a.SystemRefused());
  // Nothing is made beside the file to lock it.
  EXPECT_FALSE(sys::FileExists(lock_));
  EXPECT_TRUE(sys::FileLock::HeldHere(lock_));
  EXPECT_FALSE(FreeForOthers(file_));
  // A second hold of the process (another map object on the same map).
  ASSERT_EQ(b.Take(file_, lock_), sys::FileLock::Result::Again);
  a.Release();
  EXPECT_FALSE(a.Held());
  EXPECT_TRUE(b.Held());
  EXPECT_FALSE(FreeForOthers(file_));
  // Before anything is made beside the file, the lock file names this
  // process; it goes with the last hold.
  ASSERT_EQ(b.Mark(), sys::FileLock::Result::Taken);
  EXPECT_EQ(Named(lock_).Pid, getpid());
  b.Release();
  EXPECT_FALSE(sys::FileExists(lock_));
  EXPECT_FALSE(sys::FileLock::HeldHere(lock_));
  EXPECT_TRUE(FreeForOthers(file_));
  // Taken again afresh, moved from object to object.
  sys::FileLock c;
  ASSERT_EQ(c.Take(file_, lock_), sys::FileLock::Result::Taken);
  sys::FileLock d = std::move(c);
  EXPECT_FALSE(c.Held());
  EXPECT_TRUE(d.Held());
  EXPECT_FALSE(FreeForOthers(file_));
}

// A hold taken again from one this process holds, with no look at the
// folder, only where that one locks the same file under the same lock
// file and has not lost its lock file: otherwise nothing is held, and the
// caller takes the lock as usual.
TEST_F(FileLockTest, AHoldIsSharedOnlyOfTheSameFileAndLockFile) {
  sys::FileLock a, b;
  EXPECT_FALSE(b.ShareOf(a, file_, lock_));  // a holds nothing
  ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
  ASSERT_EQ(a.Mark(), sys::FileLock::Result::Taken);
  for (const auto& [f, l] : {std::pair{file_, dir_ + "/b.sf.lock~"}, std::pair{dir_ + "/b.sf", lock_},
                             std::pair{std::string(), lock_}, std::pair{dir_ + "/A.SF", lock_}}) {
    EXPECT_FALSE(b.ShareOf(a, f, l)) << f << " " << l;
    EXPECT_FALSE(b.Held());
  }
  ASSERT_TRUE(b.ShareOf(a, file_, lock_));
  EXPECT_EQ(b.Last(), sys::FileLock::Result::Again);
  EXPECT_TRUE(b.Kept());
  // One lock: either hold keeps it, the lock file goes with the last.
  a.Release();
  EXPECT_TRUE(sys::FileExists(lock_));
  EXPECT_FALSE(FreeForOthers(file_));
  b.Release();
  EXPECT_FALSE(sys::FileExists(lock_));
  EXPECT_TRUE(FreeForOthers(file_));
}

// Another program's lock on the file, or on the lock file (an older
// program's, or one that marks its work beside the file), is refused
// until it is killed.
TEST_F(FileLockTest, AnotherProgramsLockIsRefusedUntilItIsKilled) {
  for (const std::string* held : {&file_, &lock_}) {
    SCOPED_TRACE(*held);
    ASSERT_TRUE(StartHolder(*held));
    sys::FileLock a;
    EXPECT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Busy);
    EXPECT_FALSE(a.Held());
    StopHolder();
    EXPECT_FALSE(sys::FileLock::HeldHere(lock_));
    EXPECT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
    EXPECT_FALSE(FreeForOthers(file_));
    a.Release();
    EXPECT_FALSE(sys::FileExists(lock_));
  }
}

// A program killed while it held the lock: its lock (nothing made beside
// the file) holds nothing; its lock file, made before it made anything
// beside the file, names it, and tells the next holder that it was killed.
TEST_F(FileLockTest, AKilledHoldersLockFileIsTakenOverAndTold) {
  KilledHolder(false);
  EXPECT_FALSE(sys::FileExists(lock_));
  sys::FileLock a;
  ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
  EXPECT_FALSE(a.FoundLeft());
  a.Release();

  const pid_t killed = KilledHolder(true);
  ASSERT_EQ(Named(lock_).Pid, killed);
  ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
  EXPECT_TRUE(a.FoundLeft());
  EXPECT_EQ(Named(lock_).Pid, getpid());
  EXPECT_FALSE(FreeForOthers(lock_));
  a.Release();
  EXPECT_FALSE(sys::FileExists(lock_));
}

// The kind of file system the tests say a folder lies on.
sys::FileSystemKind gKind = sys::FileSystemKind::Local;
sys::FileSystemKind SaidKind(const std::string&) { return gKind; }
struct TKindSaid {
  explicit TKindSaid(sys::FileSystemKind Kind) {
    gKind = Kind;
    sys::FileSystemKindHook = SaidKind;
  }
  ~TKindSaid() { sys::FileSystemKindHook = nullptr; }
};

// Sets the time of the file at Path to At seconds since 1970.
void Stamp(const std::string& Path, time_t At) {
  const struct timespec t[2] = {{At, 0}, {At, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Path.c_str(), t, 0), 0) << Path;
}

// The holder a lock file names, whether the file is there to be locked or
// not yet (a new file's name, locked by its lock file alone). On a local
// disk the lock granted is the truth: every lock file is a dead holder's,
// and is taken over. On a share (whose locks may be each computer's own)
// and where no lock works, the holder decides: one running here stops the
// taker; one gone (its id free, or taken by a process started later, or of
// a boot before) and an older program's empty lock file are taken over;
// one in the making (empty, just made) stops the taker; one of another host
// or another PID namespace cannot be judged: nothing is held, and the
// lock file, its holder and its time are told, for the person to be asked
// (taken over once the person says its program is closed, and judged anew
// when it has changed since).
TEST_F(FileLockTest, TheHolderALockFileNamesDecidesWhereNoLockSettlesIt) {
  const pid_t sleeper = fork();
  if (sleeper == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(sleeper, 0);
  // Gone with the test, however it ends.
  struct TEnd {
    pid_t Pid;
    ~TEnd() {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  } end{sleeper};
  // A running process as a holder: its start time (field 22) from /proc.
  sys::LockHolder running = sys::ThisHolder();
  running.Pid = sleeper;
  std::stringstream proc;
  proc << std::ifstream("/proc/" + std::to_string(sleeper) + "/stat").rdbuf();
  const std::string stat = proc.str();
  ASSERT_NE(stat.rfind(')'), std::string::npos);
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) running.Start = std::strtoull(field.c_str(), nullptr, 10);
  ASSERT_EQ(sys::StateOf(running), sys::HolderState::Running);
  ASSERT_NE(running.PidSpace, 0u);
  sys::LockHolder elsewhere = running, spaced = running, gone = running, later = running, rebooted = running;
  elsewhere.Host += ".elsewhere";
  spaced.PidSpace += 1;
  gone.Pid = KilledHolder(false);
  later.Start += 1;
  rebooted.Boot = "00000000-0000-0000-0000-000000000000";
  // A lock file of a build before names no PID namespace.
  std::string before = sys::HolderText(running);
  before.replace(0, before.find('\n'), "Landscribe");
  const time_t now = time(nullptr);
  using R = sys::FileLock::Result;
  const struct {
    const char* What;
    std::string Text;
    time_t Age;
    R Judged;  // where no lock settles it
  } cases[] = {
      {"running here", sys::HolderText(running), 0, R::Busy},
      {"running here, written by a build before", before, 0, R::Busy},
      {"of another host", sys::HolderText(elsewhere), 7200, R::Unsure},
      {"in another PID namespace", sys::HolderText(spaced), 60, R::Unsure},
      {"gone", sys::HolderText(gone), 0, R::Taken},
      {"its id another process's", sys::HolderText(later), 0, R::Taken},
      {"of a boot before", sys::HolderText(rebooted), 0, R::Taken},
      {"named by no holder, long ago", std::string(), 60, R::Taken},
      {"named by no holder yet", std::string(), 0, R::Busy},
  };
  for (const sys::FileSystemKind kind :
       {sys::FileSystemKind::Local, sys::FileSystemKind::Share, sys::FileSystemKind::NoLocks}) {
    const TKindSaid said(kind);
    for (bool there : {true, false}) {
      if (there) {
        ASSERT_TRUE(sys::WriteWholeFile(file_, "map"));
      } else {
        ASSERT_TRUE(sys::DeleteFile(file_));
      }
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.What) + (there ? "" : ", no file yet") + ", kind " + std::to_string(int(kind)));
        ASSERT_TRUE(sys::WriteWholeFile(lock_, c.Text));
        Stamp(lock_, now - c.Age);
        const R want = kind == sys::FileSystemKind::Local ? R::Taken : c.Judged;
        sys::FileLock a;
        const std::string path = there ? file_ : std::string();
        const R got = a.Take(path, lock_);
        ASSERT_EQ(got, want);
        EXPECT_EQ(a.Last(), want);
        if (got == R::Unsure) {
          EXPECT_FALSE(a.Held());
          EXPECT_EQ(a.Found().LockPath, lock_);
          EXPECT_EQ(a.Found().Holder.Host, c.Text == sys::HolderText(elsewhere) ? elsewhere.Host : running.Host);
          EXPECT_EQ(a.Found().Since, int64_t(now - c.Age));
          // Changed since it was found (another taker came first): refused,
          // naming the holder there now, never to be asked about again.
          const sys::LockFound found = a.Found();
          Stamp(lock_, now - c.Age + 1);
          EXPECT_EQ(a.TakeOver(path, lock_, found), R::Busy);
          EXPECT_EQ(a.Found().Holder.Host, found.Holder.Host);
          EXPECT_EQ(a.Found().Since, int64_t(now - c.Age + 1));
          // Asked anew, the person says its program is closed.
          ASSERT_EQ(a.Take(path, lock_), R::Unsure);
          ASSERT_EQ(a.TakeOver(path, lock_, a.Found()), R::Taken);
        }
        if (got == R::Busy) {
          std::string left;
          EXPECT_TRUE(sys::ReadWholeFile(lock_, left) && left == c.Text);
          EXPECT_FALSE(a.Held());
          continue;
        }
        EXPECT_TRUE(a.FoundLeft());
        EXPECT_EQ(Named(lock_).Pid, getpid());
        a.Release();
        EXPECT_FALSE(sys::FileExists(lock_));
      }
    }
  }
}

// A lock file made to stand before anything is made beside the file: on a
// local disk, over one another holder left there, and where none can be
// made the system's lock holds the file alone; on a share, another
// running holder there refuses it, one that cannot be judged is told, one
// that has taken it over since it was made is found, and one that cannot
// be made leaves nothing to be made beside the file.
TEST_F(FileLockTest, AMarkIsRefusedWhereAnotherHolderIsNamed) {
  using R = sys::FileLock::Result;
  sys::LockHolder elsewhere = sys::ThisHolder();
  elsewhere.Host += ".elsewhere";
  for (const sys::FileSystemKind kind : {sys::FileSystemKind::Local, sys::FileSystemKind::Share}) {
    SCOPED_TRACE(int(kind));
    const TKindSaid said(kind);
    const bool local = kind == sys::FileSystemKind::Local;
    sys::FileLock a;
    ASSERT_EQ(a.Take(file_, lock_), R::Taken);
    // Another computer's program (its lock its own) named itself since.
    ASSERT_TRUE(sys::WriteWholeFile(lock_, sys::HolderText(elsewhere)));
    ASSERT_EQ(a.Mark(), local ? R::Taken : R::Unsure);
    if (!local) {
      EXPECT_EQ(a.Found().Holder.Host, elsewhere.Host);
      ASSERT_TRUE(sys::DeleteFile(lock_));
      ASSERT_EQ(a.Mark(), R::Taken);
      // Taken over from elsewhere (a person there said this program was
      // closed): the next mark finds it, names the taker, and the lock is
      // lost for good, even once the taker's lock file is gone.
      EXPECT_TRUE(a.Kept());
      ASSERT_TRUE(sys::DeleteFile(lock_));
      ASSERT_TRUE(sys::WriteWholeFile(lock_, sys::HolderText(elsewhere)));
      EXPECT_EQ(a.Mark(), R::Busy);
      EXPECT_EQ(a.Found().Holder.Host, elsewhere.Host);
      EXPECT_FALSE(a.Kept());
      ASSERT_TRUE(sys::DeleteFile(lock_));
      EXPECT_EQ(a.Mark(), R::Busy);
      EXPECT_FALSE(sys::FileExists(lock_));
    }
    EXPECT_EQ(Named(lock_).Pid, local ? getpid() : 0);
    a.Release();
    EXPECT_FALSE(sys::FileExists(lock_));
    ASSERT_EQ(a.Take(file_, lock_), R::Taken);
    {
      testfolder::TReadOnlyFolder folder(dir_);
      ASSERT_TRUE(folder.Made());
      EXPECT_EQ(a.Mark(), local ? R::Taken : R::Unavailable);
      if (!local) {
        EXPECT_EQ(a.Error(), EACCES);
      }
    }
    a.Release();
  }
  // Nothing held: nothing may be made.
  sys::FileLock none;
  EXPECT_EQ(none.Mark(), R::Unavailable);
}

// A file renamed over the locked one (a save's new file) takes the lock
// with it when it is followed before the rename; one that is not followed
// would stand unlocked under the name.
TEST_F(FileLockTest, TheLockGoesWithAFileRenamedOverTheLockedOne) {
  sys::FileLock a;
  ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
  for (bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "followed" : "not followed");
    const std::string saved = file_ + ".sav~";
    ASSERT_TRUE(sys::WriteWholeFile(saved, follow ? "new" : "newer"));
    if (follow) a.Follow(saved);
    ASSERT_EQ(rename(saved.c_str(), file_.c_str()), 0);
    EXPECT_EQ(FreeForOthers(file_), !follow);
  }
  // A file made anew under the name is followed after it is made; the
  // process's next hold finds it its own.
  a.Follow(file_);
  EXPECT_FALSE(FreeForOthers(file_));
  sys::FileLock b;
  EXPECT_EQ(b.Take(file_, lock_), sys::FileLock::Result::Again);
}

// Where no lock file can be made and no file is there, nothing is held.
TEST_F(FileLockTest, NoLockWhereNoLockFileCanBeMade) {
  sys::FileLock a;
  EXPECT_EQ(a.Take(dir_ + "/b.sf", dir_ + "/b.sf.lock~"), sys::FileLock::Result::Missing);
  EXPECT_EQ(a.Take(std::string(), dir_ + "/no such folder/a.sf.lock~"), sys::FileLock::Result::Unavailable);
  EXPECT_FALSE(a.Held());
}

// The other program of OtherProgram.
TEST_F(FileLockTest, DISABLED_OtherProgram) {
  sys::FileLock b;
  const sys::FileLock::Result r = b.Take(std::getenv(kFileVar), std::getenv(kLockVar));
  const std::string got = r == sys::FileLock::Result::Busy    ? "busy"
                          : r == sys::FileLock::Result::Taken ? std::string("taken") + (b.FoundLeft() ? ", found left" : "")
                                                              : "other";
  ASSERT_TRUE(sys::WriteWholeFile(std::getenv(kOutVar), got));
}

// Run by the test below where the system locks no file.
TEST_F(FileLockTest, DISABLED_WithoutSystemLocks) {
  ASSERT_TRUE(nolocks::Refused());
  sys::FileLock a;
  ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
  EXPECT_TRUE(a.SystemRefused());
  // The lock file is the lock: it names this process from the start.
  EXPECT_EQ(Named(lock_).Pid, getpid());
  // Another program is refused, and finds it left once a holder was
  // killed.
  EXPECT_EQ(OtherProgram(), "busy");
  a.Release();
  EXPECT_FALSE(sys::FileExists(lock_));
  KilledHolder(false);
  ASSERT_TRUE(sys::FileExists(lock_));
  EXPECT_EQ(OtherProgram(), "taken, found left");

  // Programs that find the lock file of one that is gone, all at once:
  // one alone takes it over, each round, and no claim is left.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    sys::LockHolder gone = sys::ThisHolder();
    gone.Pid = KilledHolder(false);
    ASSERT_TRUE(sys::WriteWholeFile(lock_, sys::HolderText(gone)));
    // go starts the race (no byte comes, the pipe closes); each taker says
    // on tried that it has tried; a winner holds the lock until held closes,
    // once every taker has tried: a winner that ended sooner would leave a
    // lock file of a holder that is gone, rightly taken over by a slow taker.
    int go[2], tried[2], held[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(tried), 0);
    ASSERT_EQ(pipe(held), 0);
    constexpr int kTakers = 6;
    pid_t takers[kTakers];
    for (pid_t& t : takers) {
      t = fork();
      if (t == 0) {
        close(go[1]);
        close(tried[0]);
        close(held[1]);
        char c = 0;
        (void)!read(go[0], &c, 1);  // EOF is the start
        sys::FileLock b;
        const sys::FileLock::Result r = b.Take(file_, lock_);
        (void)!write(tried[1], &c, 1);  // a taker that says nothing is counted below
        close(tried[1]);
        if (r == sys::FileLock::Result::Taken) (void)!read(held[0], &c, 1);  // EOF is the end
        _exit(r == sys::FileLock::Result::Taken ? 1 : r == sys::FileLock::Result::Busy ? 0 : 2);
      }
    }
    close(go[0]);
    close(tried[1]);
    close(held[0]);
    close(go[1]);
    int heard = 0;
    for (char c; heard < kTakers && read(tried[0], &c, 1) == 1;) ++heard;
    EXPECT_EQ(heard, kTakers);
    close(tried[0]);
    close(held[1]);
    int won = 0, refused = 0;
    for (pid_t t : takers) {
      int status = 0;
      waitpid(t, &status, 0);
      won += WIFEXITED(status) && WEXITSTATUS(status) == 1;
      refused += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(won, 1);
    EXPECT_EQ(refused, kTakers - 1);
    int claims = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      claims += e.path().filename().string().rfind("a.sf.lock~.", 0) == 0;
    EXPECT_EQ(claims, 0);
  }

  // A claim left by a program killed in the middle of a takeover is taken
  // over too.
  sys::LockHolder gone = sys::ThisHolder();
  gone.Pid = KilledHolder(false);
  ASSERT_TRUE(sys::WriteWholeFile(lock_, sys::HolderText(gone)));
  struct stat st;
  ASSERT_EQ(stat(lock_.c_str(), &st), 0);
  const std::string claim = lock_ + "." + std::to_string(uint64_t(st.st_ino));
  ASSERT_TRUE(sys::WriteWholeFile(claim, sys::HolderText(gone)));
  ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
  EXPECT_TRUE(a.FoundLeft());
  EXPECT_EQ(Named(lock_).Pid, getpid());
  a.Release();
  // So is a chain of them, each the claim of the one before, left by a
  // program killed in its claim at every level there is: the map is never
  // locked for good.
  ASSERT_TRUE(sys::WriteWholeFile(lock_, sys::HolderText(gone)));
  std::string at = lock_;
  for (int level = 0; level < 4; ++level) {
    ASSERT_EQ(stat(at.c_str(), &st), 0);
    at += "." + std::to_string(uint64_t(st.st_ino));
    ASSERT_TRUE(sys::WriteWholeFile(at, level % 2 == 0 ? sys::HolderText(gone) : std::string()));
    if (level % 2 == 1) Stamp(at, time(nullptr) - 60);  // a claim its killed maker left unwritten
  }
  ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
  EXPECT_EQ(Named(lock_).Pid, getpid());
  a.Release();
  // The deepest claim, taken away under this process's name, went.
  const std::string away = "~" + std::to_string(getpid());
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.size() > away.size() && name.compare(name.size() - away.size(), away.size(), away) == 0) << name;
  }
  // A lock file of another host's program is neither taken nor refused:
  // the caller asks.
  sys::LockHolder elsewhere = sys::ThisHolder();
  elsewhere.Host += ".elsewhere";
  ASSERT_TRUE(sys::WriteWholeFile(lock_, sys::HolderText(elsewhere)));
  EXPECT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Unsure);
  EXPECT_EQ(a.Found().Holder.Host, elsewhere.Host);
}

TEST_F(FileLockTest, WithoutSystemLocks) { nolocks::ExpectPasses("FileLockTest.DISABLED_WithoutSystemLocks"); }

// The holder of ours of the test below, started where flock is refused and
// record locks work: it holds the file by F_OFD_SETLK, says so in the file
// LS_LOCK_TEST_OUT, and holds it until it is killed.
TEST(FileLockRecordHolder, DISABLED_HoldsWithoutFlock) {
  const char* file = std::getenv("LS_LOCK_TEST_FILE");
  const char* lock = std::getenv("LS_LOCK_TEST_LOCK");
  const char* out = std::getenv("LS_LOCK_TEST_OUT");
  ASSERT_TRUE(file != nullptr && lock != nullptr && out != nullptr);
  sys::FileLock l;
  ASSERT_EQ(l.Take(file, lock), sys::FileLock::Result::Taken);
  ASSERT_FALSE(l.SystemRefused());
  ASSERT_TRUE(sys::WriteWholeFile(out, "held"));
  for (;;) pause();
}

// A flock granted says nothing of record locks, which flock does not see:
// a file server holding a client's lock (a classic POSIX lock over the
// file and its lock file, as Samba and the NFS lock daemon hold them) and
// a program of ours whose flock was refused (holding the file by
// F_OFD_SETLK) both refuse the lock, on a local disk as on a share, the
// first with its process named; once they are gone the lock is taken.
TEST_F(FileLockTest, ARecordLockIsSeenBehindAGrantedFlock) {
  using R = sys::FileLock::Result;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t server = fork();
  if (server == 0) {
    close(ready[0]);
    for (const std::string* path : {&file_, &lock_}) {
      const int fd = open(path->c_str(), O_RDWR | O_CREAT, 0666);
      struct flock fl = {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      if (fd < 0 || fcntl(fd, F_SETLK, &fl) != 0) _exit(1);
    }
    const char c = 'r';
    (void)!write(ready[1], &c, 1);  // the test waits for it
    for (;;) pause();
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  for (const sys::FileSystemKind kind : {sys::FileSystemKind::Local, sys::FileSystemKind::Share}) {
    SCOPED_TRACE(int(kind));
    const TKindSaid said(kind);
    sys::FileLock a;
    EXPECT_EQ(a.Take(file_, lock_), R::Busy);
    EXPECT_FALSE(a.Held());
    EXPECT_EQ(a.Found().Holder.Pid, server);
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  {
    sys::FileLock a;
    EXPECT_EQ(a.Take(file_, lock_), R::Taken);
  }
  EXPECT_FALSE(sys::FileExists(lock_));

  const std::string out = dir_ + "/held.txt", log = dir_ + "/holder.log";
  const pid_t ours = nolocks::Start("FileLockRecordHolder.DISABLED_HoldsWithoutFlock", nolocks::kNoFlock,
                                    {std::string(kFileVar) + "=" + file_, std::string(kLockVar) + "=" + lock_,
                                     std::string(kOutVar) + "=" + out},
                                    log);
  ASSERT_GT(ours, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!sys::FileExists(out) && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(waitpid(ours, nullptr, WNOHANG), 0) << "the holder ended early";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(sys::FileExists(out));
  for (const sys::FileSystemKind kind : {sys::FileSystemKind::Local, sys::FileSystemKind::Share}) {
    SCOPED_TRACE(int(kind));
    const TKindSaid said(kind);
    sys::FileLock a;
    EXPECT_EQ(a.Take(file_, lock_), R::Busy);
    EXPECT_FALSE(a.Held());
  }
  kill(ours, SIGKILL);
  waitpid(ours, nullptr, 0);
  sys::FileLock a;
  EXPECT_EQ(a.Take(file_, lock_), R::Taken);
}

// A holder killed in a folder this process may only read, its lock file
// there one it may not write: the system's lock proves the holder gone,
// and the file, which can be neither rewritten nor removed, is left as it
// is and named; the system's lock holds the file alone, and nothing more
// is made or asked for beside it.
TEST_F(FileLockTest, ADeadHoldersLockFileThatCannotBeRemovedIsLeftAndNamed) {
  const pid_t killed = KilledHolder(true);
  ASSERT_EQ(Named(lock_).Pid, killed);
  ASSERT_EQ(chmod(lock_.c_str(), 0444), 0);
  {
    testfolder::TReadOnlyFolder folder(dir_);
    ASSERT_TRUE(folder.Made());
    sys::FileLock a;
    ASSERT_EQ(a.Take(file_, lock_), sys::FileLock::Result::Taken);
    EXPECT_TRUE(a.FoundLeft());
    EXPECT_EQ(a.LeftStanding(), lock_);
    EXPECT_EQ(a.Mark(), sys::FileLock::Result::Taken);
    EXPECT_TRUE(a.Kept());
    EXPECT_FALSE(FreeForOthers(file_));
    a.Release();
    EXPECT_TRUE(FreeForOthers(file_));
  }
  EXPECT_EQ(Named(lock_).Pid, killed);
}

// What the lock-file hook of the test below does: a maker held up after
// its create until a byte comes on gHoldUp (after saying so on gMade), and
// the probe of the file server's clock stamped as a server gProbeLag
// seconds behind this computer stamps it.
int gMade = -1, gHoldUp = -1;
time_t gProbeLag = 0;
void OnLockFileStep(sys::LockFileStep Step, const std::string& Path) {
  if (Step == sys::LockFileStep::Made && gHoldUp >= 0) {
    char c = 0;
    (void)!write(gMade, &c, 1);   // the test waits for it
    (void)!read(gHoldUp, &c, 1);  // EOF lets it go on
  }
  if (Step == sys::LockFileStep::Probe && gProbeLag != 0) Stamp(Path, time(nullptr) - gProbeLag);
}

// Run by the test below where the system locks no file: a maker held up
// between the create of its lock file and the write of its holder. While
// it is young by the file server's clock, the lock file is taken as in the
// making, whatever this computer's clock says; once old by it, a taker
// takes it over, and the maker, going on, reads its holder back, finds the
// taker's and is refused: one holder.
TEST_F(FileLockTest, DISABLED_AMakerHeldUpBeforeItsWrite) {
  ASSERT_TRUE(nolocks::Refused());
  int made[2], holdUp[2], result[2];
  ASSERT_EQ(pipe(made), 0);
  ASSERT_EQ(pipe(holdUp), 0);
  ASSERT_EQ(pipe(result), 0);
  const pid_t maker = fork();
  if (maker == 0) {
    close(made[0]);
    close(holdUp[1]);
    close(result[0]);
    gMade = made[1];
    gHoldUp = holdUp[0];
    sys::LockFileHook = OnLockFileStep;
    sys::FileLock m;
    const char got = m.Take(file_, lock_) == sys::FileLock::Result::Taken ? 'T' : 'R';
    (void)!write(result[1], &got, 1);  // the test reads it
    _exit(0);
  }
  close(made[1]);
  close(holdUp[0]);
  close(result[1]);
  char c = 0;
  ASSERT_EQ(read(made[0], &c, 1), 1);
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(lock_, text) && text.empty());
  sys::LockFileHook = OnLockFileStep;
  // Made 5 s ago by a server whose clock runs an hour behind this
  // computer's: in the making.
  const time_t now = time(nullptr);
  Stamp(lock_, now - 3600 - 5);
  gProbeLag = 3600;
  sys::FileLock b;
  EXPECT_EQ(b.Take(file_, lock_), sys::FileLock::Result::Busy);
  gProbeLag = 0;
  // Made a minute ago by the server's clock: its maker is taken as gone.
  Stamp(lock_, now - 60);
  ASSERT_EQ(b.Take(file_, lock_), sys::FileLock::Result::Taken);
  EXPECT_EQ(Named(lock_).Pid, getpid());
  // The maker goes on, and is refused.
  close(holdUp[1]);
  EXPECT_EQ(read(result[0], &c, 1), 1);
  EXPECT_EQ(c, 'R');
  int status = 0;
  EXPECT_EQ(waitpid(maker, &status, 0), maker);
  EXPECT_EQ(Named(lock_).Pid, getpid());
  sys::LockFileHook = nullptr;
  b.Release();
  EXPECT_FALSE(sys::FileExists(lock_));
  int claims = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    claims += e.path().filename().string().rfind("a.sf.lock~", 0) == 0;
  EXPECT_EQ(claims, 0);
}

TEST_F(FileLockTest, AMakerHeldUpBeforeItsWrite) {
  nolocks::ExpectPasses("FileLockTest.DISABLED_AMakerHeldUpBeforeItsWrite");
}

}  // namespace
