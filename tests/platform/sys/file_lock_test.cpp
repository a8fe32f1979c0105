// The lock that says a file is in use by a running program, held to the
// system's own flock(1) as the other program: the holds of one process are
// one lock, the last release lets it go and removes the lock file, and a
// program killed while it holds the lock leaves nothing that stops the next.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/sys/filelock.h"
#include "platform/sys/sys.h"

namespace {

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_lock_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    lock_ = dir_ + "/a.sf.lock~";
  }
  void TearDown() override {
    if (holder_ > 0) {
      kill(-holder_, SIGKILL);
      waitpid(holder_, nullptr, 0);
    }
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Whether another program (flock(1)) finds the lock free, taking and
  // letting it go at once.
  bool FreeForOthers() const {
    const int rc = std::system(("flock -n -E 7 '" + lock_ + "' true").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && (WEXITSTATUS(rc) == 0 || WEXITSTATUS(rc) == 7)) << rc;
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
  }
  // Another program that takes the lock and holds it until it is killed;
  // true once it holds it.
  bool StartHolder() {
    holder_ = fork();
    if (holder_ == 0) {
      // A group of its own: flock(1) runs its command in a child that
      // holds the lock too, and the whole program is killed.
      setpgid(0, 0);
      execlp("flock", "flock", lock_.c_str(), "sleep", "600", static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(holder_, holder_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!FreeForOthers()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Every process of the killed group is gone (the command flock(1) ran
  // is reaped by another parent, a moment later).
  void WaitForGroupEnd() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kill(-holder_, 0) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string dir_, lock_;
  pid_t holder_ = 0;
};

TEST_F(FileLockTest, HoldsOfOneProcessAreOneLock) {
  sys::FileLock a, b;
  ASSERT_EQ(a.Take(lock_), sys::FileLock::Result::Taken);
  EXPECT_FALSE(a.FoundLeft());
  EXPECT_TRUE(sys::FileExists(lock_));
  EXPECT_TRUE(sys::FileLock::HeldHere(lock_));
  EXPECT_FALSE(FreeForOthers());
  // A second hold of the process (another map object on the same map).
  ASSERT_EQ(b.Take(lock_), sys::FileLock::Result::Again);
  a.Release();
  EXPECT_FALSE(a.Held());
  EXPECT_TRUE(b.Held());
  EXPECT_FALSE(FreeForOthers());
  // The last hold lets it go and removes its file.
  b.Release();
  EXPECT_FALSE(sys::FileExists(lock_));
  EXPECT_FALSE(sys::FileLock::HeldHere(lock_));
  EXPECT_TRUE(FreeForOthers());
  // Taken again afresh, moved from object to object.
  sys::FileLock c;
  ASSERT_EQ(c.Take(lock_), sys::FileLock::Result::Taken);
  sys::FileLock d = std::move(c);
  EXPECT_FALSE(c.Held());
  EXPECT_TRUE(d.Held());
  EXPECT_FALSE(FreeForOthers());
}

TEST_F(FileLockTest, AnotherProgramsLockIsRefusedUntilItIsKilled) {
  ASSERT_TRUE(StartHolder());
  sys::FileLock a;
  EXPECT_EQ(a.Take(lock_), sys::FileLock::Result::Busy);
  EXPECT_FALSE(a.Held());
  // Killed, it holds nothing; its lock file is still there, and locks.
  ASSERT_EQ(kill(-holder_, SIGKILL), 0);
  ASSERT_EQ(waitpid(holder_, nullptr, 0), holder_);
  WaitForGroupEnd();
  holder_ = 0;
  EXPECT_TRUE(sys::FileExists(lock_));
  EXPECT_FALSE(sys::FileLock::HeldHere(lock_));
  EXPECT_EQ(a.Take(lock_), sys::FileLock::Result::Taken);
  EXPECT_TRUE(a.FoundLeft());
  EXPECT_FALSE(FreeForOthers());
  // Let go, it goes with its file, as if it had never been left.
  a.Release();
  EXPECT_FALSE(sys::FileExists(lock_));
}

// Where no lock file can be made nothing is held, and nothing is refused.
TEST_F(FileLockTest, NoLockWhereNoLockFileCanBeMade) {
  sys::FileLock a;
  EXPECT_EQ(a.Take(dir_ + "/no such folder/a.sf.lock~"), sys::FileLock::Result::Unavailable);
  EXPECT_FALSE(a.Held());
}

}  // namespace
