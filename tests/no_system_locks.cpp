// A shared object preloaded (LD_PRELOAD) under a test's child process, in
// one of two builds:
//  - ls_no_system_locks: every lock call of the process (flock, and the
//    record locks of fcntl) fails with ENOLCK, as on a share mounted
//    without lock support;
//  - ls_own_system_locks (LS_OWN_LOCKS): every lock call is granted without
//    locking anything (a lock asked about is free), and every file system
//    is a network one (NFS), as on a share mounted with locks local to each
//    computer: each program's locks are its own;
//  - ls_no_flock (LS_NO_FLOCK): flock fails with ENOLCK, and record locks
//    go on to the system, as on a file system that keeps record locks
//    alone.
// The rest of fcntl and statfs goes on to the C library. Built without the
// sanitizers, which would put their own run-time before it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/statfs.h>

#ifndef LS_NO_FLOCK
namespace {

using TFcntl = int (*)(int, int, ...);

bool IsLockCommand(int Cmd) {
  return Cmd == F_GETLK || Cmd == F_SETLK || Cmd == F_SETLKW || Cmd == F_OFD_GETLK || Cmd == F_OFD_SETLK ||
         Cmd == F_OFD_SETLKW;
}

#ifdef LS_OWN_LOCKS
// Granted: nothing is locked, and a lock asked about is free.
int Lock(int Cmd, void* Arg) {
  if ((Cmd == F_GETLK || Cmd == F_OFD_GETLK) && Arg != nullptr) static_cast<struct flock*>(Arg)->l_type = F_UNLCK;
  return 0;
}
#else
int Lock(int, void*) {
  errno = ENOLCK;
  return -1;
}
#endif

}  // namespace
#endif  // LS_NO_FLOCK

extern "C" {

__attribute__((visibility("default"))) int flock(int, int) {
#ifdef LS_NO_FLOCK
  errno = ENOLCK;
  return -1;
#else
  return Lock(0, nullptr);
#endif
}

#ifndef LS_NO_FLOCK

// The third argument is a pointer or an int; either passes through as a
// pointer-sized value, as the C library's own forwarding does.
__attribute__((visibility("default"))) int fcntl(int Fd, int Cmd, ...) {
  static const auto next = reinterpret_cast<TFcntl>(dlsym(RTLD_NEXT, "fcntl"));
  va_list ap;
  va_start(ap, Cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return IsLockCommand(Cmd) ? Lock(Cmd, arg) : next(Fd, Cmd, arg);
}

__attribute__((visibility("default"))) int fcntl64(int Fd, int Cmd, ...) {
  static const auto next = reinterpret_cast<TFcntl>(dlsym(RTLD_NEXT, "fcntl64"));
  va_list ap;
  va_start(ap, Cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return IsLockCommand(Cmd) ? Lock(Cmd, arg) : next(Fd, Cmd, arg);
}

#endif  // LS_NO_FLOCK

#ifdef LS_OWN_LOCKS
using TStatfs = int (*)(const char*, struct statfs*);
using TFstatfs = int (*)(int, struct statfs*);

__attribute__((visibility("default"))) int statfs(const char* Path, struct statfs* Buf) {
  static const auto next = reinterpret_cast<TStatfs>(dlsym(RTLD_NEXT, "statfs"));
  const int r = next(Path, Buf);
  if (r == 0) Buf->f_type = NFS_SUPER_MAGIC;
  return r;
}

__attribute__((visibility("default"))) int fstatfs(int Fd, struct statfs* Buf) {
  static const auto next = reinterpret_cast<TFstatfs>(dlsym(RTLD_NEXT, "fstatfs"));
  const int r = next(Fd, Buf);
  if (r == 0) Buf->f_type = NFS_SUPER_MAGIC;
  return r;
}
#endif

}  // extern "C"
