// A process killed in the middle of its work, for the tests of what a
// killed session leaves: the test program runs one of its own tests again in
// a child process (an exec of itself, so that the child has a toolkit of its
// own), and that child dies by SIGKILL at the K-th step the file layer takes
// in its folder (sys::FileStepHook: a file made, bytes written, a length set,
// a rename), before the step is taken, as if the power of the process had
// been cut there. The parent then looks at what the child's folder holds.
//
// The child's test is a DISABLED_ one (never run on its own): it does its
// set-up, then TKilledChild::Arm() from the steps it is to be killed in,
// then the work. With K = 0 it is not killed and reports the number of
// steps its work took, so that the parent can spread K over them; with
// K < 0 it is killed at Arm itself (between commands).
//
//   TEST_F(F, DISABLED_Child) {
//     ... set up, unsaved edits ...
//     killtest::TKilledChild child(Path(""));  // reports the folder
//     child.Arm();
//     ... the command ...
//   }  // not killed: the steps are reported
//   TEST_F(F, Parent) {
//     const killtest::TChildRun r = killtest::RunChild("F.DISABLED_Child", 0);
//     for (int64_t k : teststeps::StepsToRefuse(r.Steps, 12)) {
//       const killtest::TChildRun run = killtest::RunChild("F.DISABLED_Child", k);
//       ASSERT_TRUE(run.Killed);  // then look into run.Folder
//     }
//   }
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sys/filesteps.h"
#include "platform/sys/path.h"

namespace killtest {

// The environment through which the parent tells the child where to die
// and where to report.
inline constexpr const char* kKillAtVar = "LS_KILL_AT";
inline constexpr const char* kReportVar = "LS_KILL_REPORT";

struct TChildRun {
  bool Killed = false;   // ended by SIGKILL
  bool Passed = false;   // ran to its end and its test passed
  int64_t Steps = -1;    // steps its work took (a run to the end)
  std::string Folder;    // the child's folder (what TKilledChild was given)
};

// Runs the test Filter of this program in a child process to be killed at
// step KillAt (0: not killed); waits for it.
inline TChildRun RunChild(const std::string& Filter, int64_t KillAt) {
  TChildRun r;
  char report[] = "/tmp/ls_kill_report_XXXXXX";
  const int fd = mkstemp(report);
  if (fd < 0) return r;
  close(fd);
  // Everything the child needs is made before the fork: between fork and
  // exec a process with threads may call only what is safe there.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    // Only the child's test runs; its results go nowhere the parent reads.
    if (v.rfind("GTEST_OUTPUT=", 0) == 0 || v.rfind(kKillAtVar, 0) == 0 || v.rfind(kReportVar, 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back(std::string(kKillAtVar) + "=" + std::to_string(KillAt));
  env.push_back(std::string(kReportVar) + "=" + report);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string filter = "--gtest_filter=" + Filter, disabled = "--gtest_also_run_disabled_tests",
              brief = "--gtest_brief=1", name = "child";
  char* argv[] = {name.data(), filter.data(), disabled.data(), brief.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    // Its lines would only bury the parent's.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 1);
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) {
    unlink(report);
    return r;
  }
  r.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  r.Passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(report);
  std::getline(in, r.Folder);
  if (!(in >> r.Steps)) r.Steps = -1;
  unlink(report);
  return r;
}

// In the child: the folder reported, and the kill armed.
class TKilledChild {
 public:
  // Folder (the child's scratch folder, in the program's spelling): only
  // steps on files under it count.
  explicit TKilledChild(const std::string& Folder) : folder_(sys::ToSystemPath(Folder)) {
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    const char* at = std::getenv(kKillAtVar);
    killAt_ = at != nullptr ? std::atoll(at) : 0;
    const char* rep = std::getenv(kReportVar);
    report_ = rep != nullptr ? rep : "";
    Write(Folder + "\n");
  }
  ~TKilledChild() {
    sys::FileStepHook = nullptr;
    active_ = nullptr;
    // Reached only when not killed: the steps the work took.
    Write(std::to_string(steps_) + "\n", true);
  }
  TKilledChild(const TKilledChild&) = delete;
  TKilledChild& operator=(const TKilledChild&) = delete;

  // From now on steps count, and the child dies at the one it is to die at.
  void Arm() {
    if (killAt_ < 0) raise(SIGKILL);
    steps_ = 0;
    active_ = this;
    sys::FileStepHook = &Hook;
  }
  // Whether this process is a child run by RunChild.
  static bool InChild() { return std::getenv(kReportVar) != nullptr; }

 private:
  static bool Hook(sys::FileStep, const std::string& Path) {
    TKilledChild* c = active_;
    if (c == nullptr || Path.compare(0, c->folder_.size(), c->folder_) != 0) return true;
    if (++c->steps_ == c->killAt_) raise(SIGKILL);
    return true;
  }
  void Write(const std::string& Text, bool Append = false) const {
    if (report_.empty()) return;
    std::ofstream out(report_, Append ? std::ios::app : std::ios::trunc);
    out << Text;
  }
  static inline TKilledChild* active_ = nullptr;
  std::string folder_, report_;
  int64_t killAt_ = 0;
  int64_t steps_ = 0;
};

}  // namespace killtest
