#include "platform/sys/filelock.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace sys {

namespace {

// The process's holds, by the lock file's key (KeyOf).
struct THold {
  int Fd = -1;
  int Count = 0;
  pid_t Owner = 0;   // the process that locked it (a forked child shares its lock)
  std::string Path;  // as it was taken, for its removal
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

// One key for every path of a lock file, however its folder is reached
// (relative, through a link): the folder's device and node, and the name.
// One look at the folder, not one per component of the path, as the
// lock is taken at every open of a map.
std::string KeyOf(const std::string& SystemPath) {
  const size_t cut = SystemPath.find_last_of('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : SystemPath.substr(0, cut);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return SystemPath;
  return std::to_string(uint64_t(st.st_dev)) + ":" + std::to_string(uint64_t(st.st_ino)) + "/" +
         SystemPath.substr(cut == std::string::npos ? 0 : cut + 1);
}

// A lock file that another process removed between our open and our lock
// is no longer the one that names the lock: it is opened again, a few times.
constexpr int kLockTries = 8;

// Opens the lock file at Path, made when missing (as spelled: never a
// listing of its folder); Found: it was there already. -1 when it can be
// neither opened nor made.
int OpenLockFile(const std::string& Path, bool& Found) {
  for (int i = 0; i < kLockTries; ++i) {
    // Made first: mostly there is none (a program that ends removes it).
    int fd = ::open(Path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      Found = false;
      return fd;
    }
    if (errno != EEXIST) return -1;
    // Read only: a lock file made by another user is still lockable.
    fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      Found = true;
      return fd;
    }
    // Removed by the program that let it go meanwhile: made anew.
    if (errno != ENOENT) return -1;
  }
  return -1;
}

// Whether the file open as Fd still has its name: a lock file is only ever
// made, locked and removed under its one name, so one that is still linked
// is still named so, and a holder that lets it go unlinks it before it
// unlocks. One look at the file, not one at the file and one at its name.
bool StillLinked(int Fd) {
  struct stat a;
  return ::fstat(Fd, &a) == 0 && a.st_nlink > 0;
}

// This process's id, asked of the system once (and again in a forked
// child): the lock is taken and let go at every open and close of a map.
pid_t gPid = 0;
pid_t OwnPid() {
  static const bool atFork = [] {
    return ::pthread_atfork(nullptr, nullptr, [] { gPid = 0; }) == 0;
  }();
  if (gPid == 0 || !atFork) gPid = ::getpid();
  return gPid;
}

}  // namespace

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  if (this != &o) {
    Release();
    key_ = std::move(o.key_);
    found_ = o.found_;
    o.key_.clear();
  }
  return *this;
}

FileLock::Result FileLock::Take(std::string_view SystemPath) {
  Release();
  const std::string path(SystemPath), key = KeyOf(path);
  std::lock_guard<std::mutex> guard(HoldsMutex());
  auto& holds = Holds();
  if (auto it = holds.find(key); it != holds.end()) {
    ++it->second.Count;
    key_ = key;
    return Result::Again;
  }
  for (int i = 0; i < kLockTries; ++i) {
    bool found = false;
    const int fd = OpenLockFile(path, found);
    if (fd < 0) return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      // A holder in the middle of letting it go has removed the name
      // already: the lock it still holds guards nothing, and the name is
      // tried anew rather than the map called another program's.
      const bool letGo = e == EWOULDBLOCK && !StillLinked(fd);
      ::close(fd);
      if (letGo) continue;
      return e == EWOULDBLOCK ? Result::Busy : Result::Unavailable;
    }
    // Locked; but the name may have been removed (and made anew) by the
    // process that let it go meanwhile: then this lock guards nothing.
    if (StillLinked(fd)) {
      holds[key] = THold{fd, 1, OwnPid(), path};
      key_ = key;
      found_ = found;
      return Result::Taken;
    }
    ::close(fd);
  }
  return Result::Unavailable;
}

bool FileLock::HeldHere(std::string_view SystemPath) {
  const std::string key = KeyOf(std::string(SystemPath));
  std::lock_guard<std::mutex> guard(HoldsMutex());
  return Holds().count(key) != 0;
}

void FileLock::Release() {
  found_ = false;
  if (key_.empty()) return;
  std::lock_guard<std::mutex> guard(HoldsMutex());
  auto& holds = Holds();
  auto it = holds.find(key_);
  if (it != holds.end() && --it->second.Count <= 0) {
    // Removed while still locked, so that nobody locks a name about to go;
    // a folder that refuses the removal keeps the file, which locks again.
    // A forked child leaves the name to the process that made it.
    if (it->second.Owner == OwnPid()) (void)::unlink(it->second.Path.c_str());  // best effort, see above
    ::close(it->second.Fd);
    holds.erase(it);
  }
  key_.clear();
}

}  // namespace sys
