// A shared object preloaded (LD_PRELOAD) under a test's child process: every
// lock call of the process (flock, and the record locks of fcntl) fails with
// ENOLCK, as on a share mounted without lock support, while the rest of
// fcntl goes on to the C library. Built without the sanitizers, which would
// put their own run-time before it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/file.h>

namespace {

using TFcntl = int (*)(int, int, ...);

bool IsLockCommand(int Cmd) {
  return Cmd == F_GETLK || Cmd == F_SETLK || Cmd == F_SETLKW || Cmd == F_OFD_GETLK || Cmd == F_OFD_SETLK ||
         Cmd == F_OFD_SETLKW;
}

int Refused() {
  errno = ENOLCK;
  return -1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int flock(int, int) { return Refused(); }

// The third argument is a pointer or an int; either passes through as a
// pointer-sized value, as the C library's own forwarding does.
__attribute__((visibility("default"))) int fcntl(int Fd, int Cmd, ...) {
  static const auto next = reinterpret_cast<TFcntl>(dlsym(RTLD_NEXT, "fcntl"));
  va_list ap;
  va_start(ap, Cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return IsLockCommand(Cmd) ? Refused() : next(Fd, Cmd, arg);
}

__attribute__((visibility("default"))) int fcntl64(int Fd, int Cmd, ...) {
  static const auto next = reinterpret_cast<TFcntl>(dlsym(RTLD_NEXT, "fcntl64"));
  va_list ap;
  va_start(ap, Cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return IsLockCommand(Cmd) ? Refused() : next(Fd, Cmd, arg);
}

}  // extern "C"
