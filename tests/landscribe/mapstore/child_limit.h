// A full disk stood in for by the file-size limit of a child process.
#pragma once
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

// Runs fn in a child whose files cannot grow beyond Limit bytes; the child's
// exit code is 0 when fn returned true.
inline bool InChildWithFileLimit(int64_t Limit, const std::function<bool()>& fn) {
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit r{rlim_t(Limit), rlim_t(Limit)};
    setrlimit(RLIMIT_FSIZE, &r);
    _exit(fn() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
