/*
 * Runs small shell scripts through sys::ChildProcess and checks what the parent sees of them. A
 * test writes a script, starts it, drains its pipe with ReadAll or a single Read, and then
 * collects the exit code with Wait, which gives it out once. Two tests read on a second thread, so
 * that a stop or a signal can arrive while the read is blocked. The last one leaves stopping and
 * reaping to the destructor.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/sys/sys.h"
#include "stand_in.h"

namespace {

class ChildProcessTest : public standin::ScratchTest {
 protected:
  // Everything the child writes, until the end of its output.
  static std::string ReadAll(sys::ChildProcess& p) {
    std::string out;
    char buf[256];
    long n;
    while ((n = p.Read(buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    // The loop also ends on a stop or a failure, so this check keeps a cut-off text from passing
    // as the whole output.
    EXPECT_EQ(n, sys::ChildProcess::kEnd);
    return out;
  }

  // Signal 0 only asks whether the process id is in use. A zombie still counts, so false here
  // means the child was reaped as well as killed.
  static bool Exists(pid_t pid) { return kill(pid, 0) == 0; }
};

using standin::Alive;

TEST_F(ChildProcessTest, OutputAndErrorShareOnePipeArgumentsAndDirectoryHold) {
  std::string prog = Script("talk", R"(echo "[$1][$2]"; echo err >&2; pwd; exit 7)");
  ASSERT_TRUE(sys::CreateDir(dir_ + "/Work Dir"));
  // Windows quoting; the ".exe" the command line names is tried without it.
  sys::ChildProcess q;
  ASSERT_TRUE(q.Start("\"" + prog + ".exe\" \"a b\" c", dir_ + "/Work Dir"));
  // The script writes one line after another, so this order holds only if both streams go into the
  // same pipe.
  EXPECT_EQ(ReadAll(q), "[a b][c]\nerr\n" + dir_ + "/Work Dir\n");
  EXPECT_EQ(q.Wait(), 7);
  EXPECT_EQ(q.Wait(), -1) << "reaped once";
}

TEST_F(ChildProcessTest, StandardInputIsTheCallersAndNothingElseIsPassedOn) {
  // $$ is the shell's own id, so readlink reports the descriptors of the script and not those of
  // readlink itself.
  std::string prog = Script("in", "readlink /proc/$$/fd/0; readlink /proc/$$/fd/$1 || echo closed");
  char own[512] = {};
  // readlink adds no terminating zero; the byte held back from the zeroed buffer supplies it.
  ssize_t n = readlink("/proc/self/fd/0", own, sizeof own - 1);
  ASSERT_GT(n, 0);
  std::string file = dir_ + "/open.txt";
  int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);  // inheritable
  // Numbers 0 to 2 are the standard streams, which are open in the child anyway and would prove
  // nothing about inheritance.
  ASSERT_GE(fd, 3);
  sys::ChildProcess p;
  ASSERT_TRUE(p.Start(prog + " " + std::to_string(fd), ""));
  EXPECT_EQ(ReadAll(p), std::string(own) + "\nclosed\n");
  EXPECT_EQ(p.Wait(), 0);
  close(fd);
}

TEST_F(ChildProcessTest, FailedStartsSayWhy) {
  Script("here", "exit 0");
  struct Case {
    std::string cmd, dir;
    int error;
  } cases[] = {
      {"", "", ENOENT},
      {dir_ + "/nothere.exe", "", ENOENT},
      {dir_ + "/here", dir_ + "/no such dir", ENOENT},
  };
  for (const auto& c : cases) {
    sys::ChildProcess p;
    EXPECT_FALSE(p.Start(c.cmd, c.dir)) << c.cmd;
    EXPECT_EQ(p.Error(), c.error) << c.cmd;
    char buf[8];
    // After a failed start there is no output and no child: a read reports the end at once and
    // Wait has no exit code to give.
    EXPECT_EQ(p.Read(buf, sizeof buf), sys::ChildProcess::kEnd);
    EXPECT_EQ(p.Wait(), -1);
  }
}

TEST_F(ChildProcessTest, StopEndsAWaitingReadAndTheWholeGroup) {
  // The grandchild keeps the pipe open: without the group it would hold a
  // reader after the child itself is gone.
  std::string prog = Script("silent", "sleep 30 & echo $! > \"$1\"; wait");
  std::string pidFile = dir_ + "/grandchild";
  sys::ChildProcess p;
  ASSERT_TRUE(p.Start(prog + " " + pidFile, ""));
  std::string text;
  // Waits up to about 5 s (500 rounds of 10 ms) for the script to write the id of its background
  // sleep.
  for (int i = 0; i < 500 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    (void)sys::ReadWholeFile(pidFile, text);  // not there yet: text stays empty and the loop waits
  }
  pid_t grandchild = pid_t(std::atol(text.c_str()));
  ASSERT_GT(grandchild, 0);

  long got = 1;
  std::thread reader([&] {
    char buf[256];
    got = p.Read(buf, sizeof buf);
  });
  // Gives the reader time to block in Read, so that Stop has a waiting read to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto t0 = std::chrono::steady_clock::now();
  p.Stop();
  // The join comes before got is looked at, since the reader thread writes it without a lock.
  reader.join();
  EXPECT_EQ(got, sys::ChildProcess::kStopped);
  // A death by signal is reported the way a shell does it: 128 + 9 = 137 for SIGKILL.
  EXPECT_EQ(p.Wait(), 128 + SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  // The grandchild is not this process's to wait for, so its end is polled for up to about a
  // second.
  for (int i = 0; i < 100 && Alive(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Alive(grandchild));
  p.Stop();  // after the reap: nothing is signalled
}

TEST_F(ChildProcessTest, OnlyInterruptedWaitsAreRetried) {
  // A handler without SA_RESTART makes a blocked poll fail with EINTR.
  struct sigaction sa {}, old {};
  sa.sa_handler = [](int) {};
  sigaction(SIGUSR1, &sa, &old);
  std::string prog = Script("late", "sleep 0.3; echo late");
  sys::ChildProcess p;
  ASSERT_TRUE(p.Start(prog, ""));
  std::string got;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    got = ReadAll(p);
    done = true;
  });
  // About 20 signals, 10 ms apart, fall mostly within the script's 0.3 s sleep, while the reader
  // has nothing to read. The thread is joined only after the loop, so its handle stays valid for
  // pthread_kill.
  for (int i = 0; i < 20 && !done; ++i) {
    pthread_kill(reader.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  // Restored only after the join: under the default action a late SIGUSR1 would end the whole test
  // program.
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(got, "late\n");
  EXPECT_EQ(p.Wait(), 0);

  // Any other failure is reported at once (here a buffer the system refuses).
  sys::ChildProcess q;
  // The echo matters: the system touches the buffer only when there are bytes to copy, and at the
  // end of output a null one would go unnoticed.
  ASSERT_TRUE(q.Start(Script("talk", "echo x; sleep 5"), ""));
  EXPECT_EQ(q.Read(nullptr, 16), sys::ChildProcess::kFailed);
  EXPECT_EQ(q.Error(), EFAULT);
}

TEST_F(ChildProcessTest, DestroyingStopsAndReaps) {
  // exec replaces the shell with sleep under the same id, so the number printed is that of the
  // process to be killed.
  std::string prog = Script("sleeper", "echo $$; exec sleep 30");
  pid_t pid = 0;
  {
    sys::ChildProcess p;
    ASSERT_TRUE(p.Start(prog, ""));
    char buf[64] = {};
    ASSERT_GT(p.Read(buf, sizeof buf - 1), 0);
    pid = pid_t(std::atol(buf));
    ASSERT_TRUE(Alive(pid));
  }
  EXPECT_FALSE(Exists(pid)) << "killed and reaped, not a zombie";
}

}  // namespace
