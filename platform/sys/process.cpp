#include "platform/sys/process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/codepage.h"
#include "platform/sys/path.h"

namespace sys {

std::vector<std::string> SplitCommandLine(std::string_view cmd) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < cmd.size()) {
    while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
    if (i >= cmd.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < cmd.size()) {
      char c = cmd[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t n = 0;
        while (i < cmd.size() && cmd[i] == '\\') {
          ++n;
          ++i;
        }
        if (i < cmd.size() && cmd[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < cmd.size() && cmd[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    out.push_back(std::move(arg));
  }
  return out;
}

namespace {

[[nodiscard]] bool IsExecutable(const std::string& sys_path) {
  struct stat st;
  return ::stat(sys_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(sys_path.c_str(), X_OK) == 0;
}

std::string TryIn(const std::string& dir, const std::string& name) {
  std::string full = dir.empty() ? name : dir + "/" + name;
  std::string p = ToSystemPath(full);
  return IsExecutable(p) ? p : std::string();
}

}  // namespace

std::string FindProgram(std::string_view name_in) {
  std::string name(name_in);
  for (auto& c : name)
    if (c == '\\') c = '/';
  std::vector<std::string> names{name};
  if (name.size() > 4 && LowerAscii(name.substr(name.size() - 4)) == ".exe")
    names.push_back(name.substr(0, name.size() - 4));
  bool has_dir = name.find('/') != std::string::npos;
  for (const auto& n : names) {
    if (has_dir) {
      std::string r = TryIn("", n);
      if (!r.empty()) return r;
      continue;
    }
    for (const auto& dir : {ProgramDir(), CurrentDir()}) {
      std::string r = TryIn(dir, n);
      if (!r.empty()) return r;
    }
    if (const char* path = std::getenv("PATH")) {
      std::string_view ps(path);
      size_t i = 0;
      while (i <= ps.size()) {
        size_t j = ps.find(':', i);
        if (j == std::string_view::npos) j = ps.size();
        std::string dir(ps.substr(i, j - i));
        if (!dir.empty()) {
          std::string p = dir + "/" + Cp1251ToUtf8(n);
          if (IsExecutable(p)) return p;
        }
        i = j + 1;
      }
    }
  }
  return std::string();
}

namespace {

// The argument vector handed to exec: the program as found, the rest as
// UTF-8. False with err set when there is no program to run.
[[nodiscard]] bool ExecArgs(const std::vector<std::string>& argv, std::vector<std::string>& args, int& err) {
  std::string prog = argv.empty() ? std::string() : FindProgram(argv[0]);
  if (prog.empty()) {
    err = ENOENT;
    return false;
  }
  args.clear();
  args.push_back(prog);
  for (size_t i = 1; i < argv.size(); ++i) args.push_back(Cp1251ToUtf8(argv[i]));
  return true;
}

std::vector<char*> ArgPointers(std::vector<std::string>& args) {
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  return cargs;
}

// In the child after fork (only async-signal-safe calls): reports errno
// through errFd, a close-on-exec pipe that the parent reads.
[[noreturn]] void ReportAndExit(int errFd) {
  int e = errno;
  (void)!::write(errFd, &e, sizeof e);  // the child exits with 127 either way
  ::_exit(127);
}

[[noreturn]] void ExecOrReport(char* const* cargs, const std::string& dir, int errFd) {
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) ReportAndExit(errFd);
  ::execv(cargs[0], cargs);
  ReportAndExit(errFd);
}

// In the parent: the errno the child reported, or 0 once the pipe closed at
// a successful exec.
int ExecError(int errFd) {
  int child_err = 0;
  ssize_t n;
  do {
    n = ::read(errFd, &child_err, sizeof child_err);
  } while (n < 0 && errno == EINTR);
  ::close(errFd);
  return n == sizeof child_err ? child_err : 0;
}

void Reap(pid_t pid, int* status) {
  int st = 0;
  while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (status) *status = st;
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view cwd, bool wait) {
  ProcessResult res;
  std::vector<std::string> args;
  if (!ExecArgs(argv, args, res.error)) return res;
  std::vector<char*> cargs = ArgPointers(args);
  std::string dir = cwd.empty() ? std::string() : ToSystemPath(cwd);

  // A close-on-exec pipe carries the child's exec error back.
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) {
    res.error = errno;
    return res;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    res.error = errno;
    ::close(pipefd[0]);
    ::close(pipefd[1]);
    return res;
  }
  if (pid == 0) {
    if (!wait) {
      ::setsid();
      // Detach: a grandchild runs the program, so nobody has to reap it.
      pid_t g = ::fork();
      if (g < 0) ReportAndExit(pipefd[1]);
      if (g > 0) ::_exit(0);
    }
    ExecOrReport(cargs.data(), dir, pipefd[1]);
  }
  ::close(pipefd[1]);
  int child_err = ExecError(pipefd[0]);
  int status = 0;
  Reap(pid, &status);
  if (child_err) {
    res.error = child_err;
    return res;
  }
  res.started = true;
  if (wait) res.exit_code = ExitCodeOf(status);
  return res;
}

// --- ChildProcess ------------------------------------------------------------

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    Stop();
    (void)Wait();  // stopped: its exit code matters to no one
  }
  CloseFd(out_);
  CloseFd(wake_);
}

bool ChildProcess::Start(std::string_view commandLine, std::string_view dir_in) {
  if (pid_ != 0 || out_ >= 0) {
    error_ = EBUSY;
    return false;
  }
  std::vector<std::string> args;
  if (!ExecArgs(SplitCommandLine(commandLine), args, error_)) return false;
  std::vector<char*> cargs = ArgPointers(args);
  std::string dir = dir_in.empty() ? std::string() : ToSystemPath(dir_in);

  // Every descriptor is close-on-exec, so that no other child started
  // meanwhile holds this pipe open; the child's copies on 1 and 2 are not.
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error_ = errno;
    return false;
  }
  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    error_ = errno;
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  // posix_spawn rather than fork: it reports a failed exec or chdir itself,
  // and does not copy the caller's memory map, which a big process pays for
  // at every run.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  // Only the three standard descriptors pass to the program, whatever the
  // caller opened without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);  // a group of its own, led by the child
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, cargs[0], &actions, &attr, cargs.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(wake);
    error_ = rc;
    return false;
  }
  pid_ = pid;
  out_ = out[0];
  wake_ = wake;
  return true;
}

long ChildProcess::Read(char* buf, size_t size) {
  if (out_ < 0) return kEnd;
  for (;;) {
    if (stopped_) return kStopped;
    pollfd p[2] = {{out_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return kFailed;
    }
    if (stopped_) return kStopped;
    if (p[0].revents & POLLNVAL) {
      error_ = EBADF;
      return kFailed;
    }
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = ::read(out_, buf, size);
    if (n >= 0) return long(n);
    if (errno == EINTR || errno == EAGAIN) continue;
    error_ = errno;
    return kFailed;
  }
}

void ChildProcess::ClosePipe() { CloseFd(out_); }

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  // Wait without reaping first: until the child is reaped its number, and so
  // its group's, cannot be taken by another process, and Stop may signal it.
  siginfo_t info{};
  while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> lock(reap_);
  int status = 0;
  Reap(pid_, &status);
  pid_ = 0;
  return ExitCodeOf(status);
}

void ChildProcess::Stop() {
  stopped_ = true;
  if (wake_ >= 0) {
    uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);  // a full counter has woken the waiter already
  }
  std::lock_guard<std::mutex> lock(reap_);
  if (pid_ > 0) ::kill(-pid_, SIGKILL);
}

}  // namespace sys
