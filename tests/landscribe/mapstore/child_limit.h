// A full disk stood in for by the file-size limit of a child process, and a
// child killed while it saves.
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

// Runs Saves in a child, which calls Ready() once its first save is done (so
// that on a busy machine the kill still falls among the saves), and kills
// the child with SIGKILL DelayUs microseconds after that. True only when the
// child told it was ready and ended by that SIGKILL: a child that failed to
// start, stopped before telling, or ended by itself (an exit, another
// signal) has not been killed among its saves. Status, unless null, gets the
// child's status from waitpid, or -1 when it could not be started or ended
// without telling.
inline bool KillWhileSaving(useconds_t DelayUs, int* Status,
                            const std::function<void(const std::function<void()>& Ready)>& Saves) {
  if (Status != nullptr) *Status = -1;
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(ready[0]);
    close(ready[1]);
    return false;
  }
  if (pid == 0) {
    close(ready[0]);
    Saves([&] {
      const char one = 1;
      if (write(ready[1], &one, 1) != 1) _exit(1);
    });
    _exit(0);
  }
  close(ready[1]);
  char got = 0;
  const bool told = read(ready[0], &got, 1) == 1;
  close(ready[0]);
  if (told) usleep(DelayUs);
  kill(pid, SIGKILL);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  if (!told) return false;
  if (Status != nullptr) *Status = status;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
