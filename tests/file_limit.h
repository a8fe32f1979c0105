// Runs a piece of a test with the process's file-size limit lowered: a
// write past Limit bytes fails (SIGXFSZ ignored), as on a full disk.
#pragma once
#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace testlimit {

// Runs F with no byte past Limit writable by the process; false (F not run)
// when the limit cannot be set.
inline bool WithFileLimit(rlim_t Limit, const std::function<void()>& F) {
  struct rlimit old;
  if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return false;
  auto oldSig = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old;
  lim.rlim_cur = Limit;
  const bool set = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
  if (set) F();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSig);
  return set;
}

}  // namespace testlimit
