// Locks that say a file is in use by a running program.
//
// The lock is the system's, on the file itself: flock on a descriptor of
// it, or, where the file system refuses flock (ENOLCK, EOPNOTSUPP: a share
// mounted without lock support), an open-file-description record lock over
// the whole file (F_OFD_SETLK, as database files are locked). Both belong
// to the open file description, so the system lets them go when the
// process ends, however it ends, and no other descriptor of the file that
// the process closes drops them (a classic POSIX record lock would go with
// any). Taking it makes no file: an open that only reads costs a
// descriptor and one look beside the file.
//
// Beside the file a lock file ("a.sf.lock~") names its holder: the host,
// the process id, the process's start time and the boot's id, as office
// programs' lock files do. It is made with an exclusive create, and it
//  - is the lock where the system grants none, or where the file is not
//    there yet (a new file's name);
//  - marks that its holder may have made files beside the file (Mark):
//    one left there by a process that is gone tells the next holder that
//    what that process made beside the file may be left too (FoundLeft).
// A lock file whose holder runs on this host, or names another host
// (whose processes cannot be looked at from here), stops a second program
// whatever the system's lock says; one whose holder is gone is taken
// over, by one program only however many try at once.
//
// A lock is the process's, not one object's: the objects of one process
// that take the lock of the same file share one hold of it (counted), and
// the lock goes when the last of them lets it go; a second lock from the
// same process would be refused by the first. The lock file is removed
// with the last hold, before the system's lock is let go.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace sys {

// Who holds a lock file, as it names itself there.
struct LockHolder {
  std::string Host;
  int64_t Pid = 0;
  uint64_t Start = 0;  // the process's start, in clock ticks after the boot
  std::string Boot;    // the boot's id: a reboot leaves no holder running
};
// This process as a holder.
LockHolder ThisHolder();
// A holder as the text of its lock file, and back; false for a text that
// names none (empty, cut short, another program's).
std::string HolderText(const LockHolder& H);
[[nodiscard]] bool ParseHolder(std::string_view Text, LockHolder& H);
enum class HolderState {
  Gone,       // on this host, and no longer running (or this host was rebooted)
  Running,    // running on this host
  Elsewhere,  // on another host: taken as running
};
HolderState StateOf(const LockHolder& H);
// Whether a process of id Pid runs on this host: a temporary named after a
// process's id is left alone while it may be that process's.
[[nodiscard]] bool ProcessRunning(int64_t Pid);

struct LockHold;

class FileLock {
 public:
  enum class Result {
    Taken,        // no program held it; this process holds it now
    Again,        // this process held it already; one more hold
    Busy,         // another process holds it; nothing is held
    Missing,      // no file at the path given, and this process holds no
                  // lock of the name: nothing is held (the caller looks for
                  // it under another spelling, or locks the name by its lock
                  // file alone)
    Unavailable,  // the file cannot be locked and no lock file can be made
                  // (a read-only folder on a share without locks): nothing
                  // is held, and nobody can hold it there
  };
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& o) noexcept : hold_(o.hold_), found_(o.found_), nothing_(o.nothing_) { o.hold_ = nullptr; }
  FileLock& operator=(FileLock&& o) noexcept;

  // Takes the lock of the file at FilePath, whose lock file is LockPath,
  // both system (UTF-8) paths used as spelled: the folder is never listed
  // to find another spelling (the caller names the one file every spelling
  // of what it locks leads to). FilePath empty: the name has no file yet,
  // and the lock file alone locks it. A lock this object holds already is
  // let go first.
  [[nodiscard]] Result Take(std::string_view FilePath, std::string_view LockPath);
  // Lets this object's hold go; with the process's last hold the lock file
  // is removed (when it is this process's) and the lock released.
  void Release();
  [[nodiscard]] bool Held() const { return hold_ != nullptr; }
  // After Take gave Taken: a lock file of a holder that is gone was there
  // (a program killed while it held the file), and is this process's now.
  [[nodiscard]] bool FoundLeft() const { return found_; }
  // After Take gave Taken: no lock file was there at all. Every program
  // makes its lock file stand before it makes anything beside the file, so
  // no program, killed or not, has left anything there to settle.
  [[nodiscard]] bool NothingLeft() const { return nothing_; }
  // The lock file alone holds the lock because the system refused to lock
  // the file: in that folder a second program is stopped by it alone.
  [[nodiscard]] bool SystemRefused() const;
  // Makes the lock file stand, naming this process, before anything is
  // made beside the file (it stands already where it is the lock). False
  // when it cannot be made (a folder where nothing can be made) or another
  // process names itself there.
  [[nodiscard]] bool Mark();
  // The file at SystemPath is about to take the locked file's name by a
  // rename, or has just taken it (made or copied there): it is locked too,
  // so that the lock goes with the name. Where it cannot be, the lock file
  // is made to stand instead.
  void Follow(std::string_view SystemPath);

  // Whether this process holds the lock whose lock file is at LockPath
  // (the folder checks of the tests pass over the lock files of open maps).
  [[nodiscard]] static bool HeldHere(std::string_view LockPath);

 private:
  LockHold* hold_ = nullptr;
  bool found_ = false;    // see FoundLeft
  bool nothing_ = false;  // see NothingLeft
};

}  // namespace sys
