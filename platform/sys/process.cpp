#include "platform/sys/process.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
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

bool IsExecutable(const std::string& sys_path) {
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

ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view cwd, bool wait) {
  ProcessResult res;
  if (argv.empty() || argv[0].empty()) {
    res.error = ENOENT;
    return res;
  }
  std::string prog = FindProgram(argv[0]);
  if (prog.empty()) {
    res.error = ENOENT;
    return res;
  }
  std::vector<std::string> args;
  args.push_back(prog);
  for (size_t i = 1; i < argv.size(); ++i) args.push_back(Cp1251ToUtf8(argv[i]));
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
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
      if (g < 0) {
        int e = errno;
        (void)!::write(pipefd[1], &e, sizeof e);
        ::_exit(127);
      }
      if (g > 0) ::_exit(0);
    }
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
      int e = errno;
      (void)!::write(pipefd[1], &e, sizeof e);
      ::_exit(127);
    }
    ::execv(cargs[0], cargs.data());
    int e = errno;
    (void)!::write(pipefd[1], &e, sizeof e);
    ::_exit(127);
  }
  ::close(pipefd[1]);
  int child_err = 0;
  ssize_t n;
  do {
    n = ::read(pipefd[0], &child_err, sizeof child_err);
  } while (n < 0 && errno == EINTR);
  ::close(pipefd[0]);
  int status = 0;
  if (wait || n == sizeof child_err) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  } else {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (n == sizeof child_err) {
    res.error = child_err;
    return res;
  }
  res.started = true;
  if (wait) res.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return res;
}

}  // namespace sys
