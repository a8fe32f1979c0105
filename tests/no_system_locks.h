// A test run again in a child process of this test program where the system
// locks no file: a shared object preloaded under it (no_system_locks.cpp)
// refuses every flock and fcntl lock with ENOLCK, as a share mounted without
// lock support refuses them. Processes the child starts run under it too
// (a second program started by the test). The child's case is a DISABLED_
// one, run only by its parent. With kOwnLocks the object grants every lock
// call without locking and says every file system is a network one, as a
// share whose locks are each computer's own (OwnLocks in the child):
//
//   TEST_F(F, DISABLED_WithoutLocks) {
//     ASSERT_TRUE(nolocks::Refused());  // the object is there
//     ...
//   }
//   TEST_F(F, WithoutLocks) { nolocks::ExpectPasses("F.DISABLED_WithoutLocks"); }
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace nolocks {

inline constexpr const char* kVar = "LS_WITHOUT_SYSTEM_LOCKS";

// In the child: whether it runs where no lock works, and the system indeed
// refuses a lock on a file of its own.
inline bool Refused() {
  if (std::getenv(kVar) == nullptr) return false;
  char name[] = "/tmp/ls_nolocks_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  unlink(name);
  const bool flockRefused = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == ENOLCK;
  struct flock fl = {};
  fl.l_type = F_RDLCK;
  const bool recordRefused = fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == ENOLCK;
  close(fd);
  return flockRefused && recordRefused;
}

// In the child: whether it runs where every lock is granted and locks
// nothing, on a network file system.
inline bool OwnLocks() {
  if (std::getenv(kVar) == nullptr) return false;
  char name[] = "/tmp/ls_ownlocks_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  // A second description of the file would be refused by a real lock.
  const int other = open(name, O_RDONLY | O_CLOEXEC);
  unlink(name);
  const bool granted = other >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && flock(other, LOCK_EX | LOCK_NB) == 0;
  struct statfs fs;
  const bool network = fstatfs(fd, &fs) == 0 && fs.f_type == NFS_SUPER_MAGIC;
  if (other >= 0) close(other);
  close(fd);
  return granted && network;
}

inline constexpr const char* kNoLocks = LS_NO_SYSTEM_LOCKS_LIB;
inline constexpr const char* kOwnLocks = LS_OWN_SYSTEM_LOCKS_LIB;
// Refuses flock alone: record locks go on to the system (the case's
// Refused and OwnLocks both say false there).
inline constexpr const char* kNoFlock = LS_NO_FLOCK_LIB;

// Starts the case Case (a filter) of this program in a child process under
// the shared object Lib, with the variables Vars ("NAME=value") set too,
// its output into the file Out; its id, or -1.
inline pid_t Start(const std::string& Case, const char* Lib, const std::vector<std::string>& Vars,
                   const std::string& Out) {
  std::vector<std::string> env;
  std::string asan = "verify_asan_link_order=0";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    if (v.rfind("GTEST_OUTPUT=", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 || v.rfind(kVar, 0) == 0) continue;
    // The sanitizers' run-time is not first among the libraries loaded.
    if (v.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan = v.substr(13) + ":" + asan;
      continue;
    }
    env.push_back(v);
  }
  env.push_back("ASAN_OPTIONS=" + asan);
  env.push_back(std::string("LD_PRELOAD=") + Lib);
  env.push_back(std::string(kVar) + "=1");
  for (const std::string& v : Vars) env.push_back(v);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=" + Case, disabled = "--gtest_also_run_disabled_tests",
              color = "--gtest_color=no";
  char* argv[] = {self.data(), filter.data(), disabled.data(), color.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return spawned == 0 ? pid : -1;
}

// Runs the case Case (a filter) of this program in a child process under
// the shared object Lib; expects it to pass, and shows its output when not.
inline void ExpectPasses(const std::string& Case, const char* Lib = kNoLocks) {
  char out[] = "/tmp/ls_nolocks_out_XXXXXX";
  const int ofd = mkstemp(out);
  ASSERT_GE(ofd, 0);
  close(ofd);
  const pid_t pid = Start(Case, Lib, {}, out);
  int status = -1;
  if (pid > 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  unlink(out);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "without system locks, " << Case << ":\n" << text.str();
  EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
}

}  // namespace nolocks
