// Locks that say a file is in use by a running program: an advisory lock
// (flock) on a lock file, which the system releases when the process ends,
// however it ends, so that a killed program leaves no lock behind.
//
// A lock is the process's, not one object's: the objects of one process that
// take the same lock file share one hold of it (counted), and the lock goes
// when the last of them lets it go. flock belongs to an open file
// description, so a second descriptor of the same process would be refused
// by the first; one descriptor per lock file serves them all instead.
//
// The lock file is made when the lock is taken and removed when the
// process's last hold lets it go, so that a program that ends well leaves
// nothing beside the file it locked. A killed program leaves its lock file,
// which locks as a new one does; Take tells the one that found it there.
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
  FileLock(FileLock&& o) noexcept : key_(std::move(o.key_)), found_(o.found_) { o.key_.clear(); }
  FileLock& operator=(FileLock&& o) noexcept;

  // Takes the lock whose file is SystemPath, a system (UTF-8) path used as
  // spelled: the folder is never listed to find another spelling of it (the
  // caller names the one file every spelling of what it locks leads to). The
  // file is made when missing. A lock this object holds already is let go
  // first.
  [[nodiscard]] Result Take(std::string_view SystemPath);
  // Lets this object's hold go; with the process's last hold the lock file
  // is removed (when it can be) and the lock released.
  void Release();
  [[nodiscard]] bool Held() const { return !key_.empty(); }
  // After Take gave Taken: whether the lock file was there already, left by
  // a program that ended without letting its lock go (killed), or in a
  // folder that refused its removal.
  [[nodiscard]] bool FoundLeft() const { return found_; }

  // Whether this process holds the lock of the file at SystemPath (the
  // folder checks of the tests pass over the lock files of open maps).
  [[nodiscard]] static bool HeldHere(std::string_view SystemPath);

 private:
  std::string key_;     // the lock file's key (its folder's node and its name) while held
  bool found_ = false;  // see FoundLeft
};

}  // namespace sys
