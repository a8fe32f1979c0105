// The lock file that a program killed while it held a map leaves beside it,
// naming it: a program makes it stand before it makes anything beside the
// map (work copies, journals, a save's temporaries), so the tests that make
// a killed program's leftovers by hand leave it too.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "landscribe/mapstore/MapLock.h"
#include "platform/sys/file.h"
#include "platform/sys/filelock.h"

namespace killedlock {

// Leaves the lock file of the map of FileName as a process of this host
// that has ended left it; false when it cannot be written.
[[nodiscard]] inline bool Leave(const std::string& FileName) {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  if (pid < 0 || waitpid(pid, nullptr, 0) != pid) return false;
  sys::LockHolder h = sys::ThisHolder();
  h.Pid = pid;
  return sys::WriteWholeFile(MapLockFileName(FileName), sys::HolderText(h));
}

}  // namespace killedlock
