#include "platform/sys/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "platform/sys/path.h"

namespace sys {

namespace {

// The process's holds, by the lock file's canonical path.
struct THold {
  int Fd = -1;
  int Count = 0;
  pid_t Owner = 0;  // the process that locked it (a forked child shares its lock)
};

// Both outlive every object that holds (map objects of static storage are
// closed at exit).
std::mutex& HoldsMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::unordered_map<std::string, THold>& Holds() {
  static auto* holds = new std::unordered_map<std::string, THold>;
  return *holds;
}

std::string CanonicalOf(const std::string& SystemPath) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(SystemPath), ec);
  return ec ? SystemPath : p.string();
}

// A lock file that another process removed between our open and our lock
// is no longer the one that names the lock: it is opened again, a few times.
constexpr int kLockTries = 8;

}  // namespace

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  if (this != &o) {
    Release();
    key_ = std::move(o.key_);
    o.key_.clear();
  }
  return *this;
}

FileLock::Result FileLock::Take(std::string_view Path) {
  Release();
  const std::string key = CanonicalOf(ToSystemPath(Path));
  std::lock_guard<std::mutex> guard(HoldsMutex());
  auto& holds = Holds();
  if (auto it = holds.find(key); it != holds.end()) {
    ++it->second.Count;
    key_ = key;
    return Result::Again;
  }
  for (int i = 0; i < kLockTries; ++i) {
    // Read only: a lock file made by another user is still lockable.
    const int fd = ::open(key.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      return e == EWOULDBLOCK ? Result::Busy : Result::Unavailable;
    }
    // Locked; but the name may have been removed (and made anew) by the
    // process that let it go meanwhile: then this lock guards nothing.
    struct stat a, b;
    if (::fstat(fd, &a) == 0 && ::stat(key.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
      holds[key] = THold{fd, 1, ::getpid()};
      key_ = key;
      return Result::Taken;
    }
    ::close(fd);
  }
  return Result::Unavailable;
}

void FileLock::Release() {
  if (key_.empty()) return;
  std::lock_guard<std::mutex> guard(HoldsMutex());
  auto& holds = Holds();
  auto it = holds.find(key_);
  if (it != holds.end() && --it->second.Count <= 0) {
    // Removed while still locked, so that nobody locks a name about to go;
    // a folder that refuses the removal keeps the file, which locks again.
    // A forked child leaves the name to the process that made it.
    if (it->second.Owner == ::getpid()) (void)::unlink(key_.c_str());  // best effort, see above
    ::close(it->second.Fd);
    holds.erase(it);
  }
  key_.clear();
}

}  // namespace sys
