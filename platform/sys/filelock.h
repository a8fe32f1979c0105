// Locks that say a file is in use by a running program: an advisory lock
// (flock) on a lock file, which the system releases when the process ends,
// however it ends, so that a killed program leaves no lock behind.
//
// A lock is the process's, not one object's: the objects of one process that
// take the same lock file share one hold of it (counted), and the lock goes
// when the last of them lets it go. flock belongs to an open file
// description, so a second descriptor of the same process would be refused
// by the first; one descriptor per lock file serves them all instead.
#pragma once
#include <string>
#include <string_view>

namespace sys {

class FileLock {
 public:
  enum class Result {
    Taken,        // no program held it; this process holds it now
    Again,        // this process held it already; one more hold
    Busy,         // another process holds it; nothing is held
    Unavailable,  // the lock file cannot be made or locked (a read-only
                  // folder): nothing is held, and nobody can hold it there
  };
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& o) noexcept : key_(std::move(o.key_)) { o.key_.clear(); }
  FileLock& operator=(FileLock&& o) noexcept;

  // Takes the lock whose file is Path (program text; made when missing). A
  // lock this object holds already is let go first.
  [[nodiscard]] Result Take(std::string_view Path);
  // Lets this object's hold go; with the process's last hold the lock file
  // is removed (when it can be) and the lock released.
  void Release();
  [[nodiscard]] bool Held() const { return !key_.empty(); }

 private:
  std::string key_;  // the lock file's canonical system path while held
};

}  // namespace sys
