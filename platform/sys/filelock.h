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
// descriptor, its lock, one question about record locks and one look
// beside the file.
//
// Beside the file a lock file ("a.sf.lock~") names its holder: the host,
// the process id, the process's start time, the boot's id and the PID
// namespace, as office programs' lock files do. It is made with an
// exclusive create, and it
//  - is the lock where the system grants none, or where the file is not
//    there yet (a new file's name);
//  - marks that its holder may have made files beside the file (Mark):
//    one left there by a process that is gone tells the next holder that
//    what that process made beside the file may be left too (FoundLeft).
//
// What the lock relies on, and what it does where that fails:
//  - The system's locks. One place in filelock.cpp says what a lock
//    granted to this process proves, for the file's lock and a lock
//    file's alike. A flock does not see record locks, and a file may be
//    held by one: on the computer that shares a folder, the file server
//    (Samba, the NFS lock daemon) holds its clients' locks as POSIX record
//    locks, and a program of ours whose flock was refused holds the file by
//    F_OFD_SETLK. So a granted flock is believed only once the system,
//    asked for a record lock over the whole file (F_OFD_GETLK, which
//    reports classic POSIX locks too), names none; where one stands the
//    file is held (Busy), and the holder is named (Found: the lock file's,
//    or the process the system names). A grant so believed is the truth on
//    a local file system: a program of ours holds the lock of the file (and
//    the flock of its lock file while it stands) for as long as it runs,
//    so no running program holds the file, and a lock file found beside it
//    is a dead holder's, whatever it names. On a network share the locks
//    may be each computer's own (a share mounted with locks local to the
//    client), so a grant there proves nothing and the lock file decides;
//    where the system locks no file at all, the lock file alone is the
//    lock. Which kind of file system a folder lies on is asked of the
//    system once a run for each folder (FileSystemKindOf; a file system it
//    cannot tell is taken for a share); a folder remounted as another kind
//    while the program runs is judged as it was. Tests set the kind
//    through FileSystemKindHook, and a folder said to lock nothing refuses
//    every lock call there, as the system refuses them on such a share.
//  - The host name, the boot's id, the PID namespace, the process id and
//    its start time: a holder named by a lock file that no system lock
//    settles is judged by them. One of this host, this boot and this PID
//    namespace runs or is gone as /proc says (its id taken by a process
//    started at another time is gone; one of a boot before is gone). One
//    of another host, or of another PID namespace of this host, cannot be
//    judged from here: the lock is neither taken nor refused (Unsure), and
//    the caller may ask the person, who may say that its program is closed
//    (TakeOver). A lock file that is no longer the one the person was
//    asked about names the taker that came first: TakeOver refuses it
//    (Busy), naming that holder, and is never Unsure. Lock files of the
//    builds before name no PID namespace: their holders are judged as of
//    this one.
//  - Clocks. A lock file that names no holder yet may be in the making; its
//    age is told by the file server's clock, against the time of a file
//    this process has just made in the same folder, never by this
//    computer's clock, which may run ahead of or behind the server's. Where
//    no such file can be made, it is taken as in the making.
//  - The file system's exclusive create and rename. Takers of a lock file
//    whose holder is gone take it over one at a time: where the system's
//    locks are the truth, under the lock file's flock; elsewhere under a
//    claim made with an exclusive create; the one that holds the claim
//    renames the judged file away, looks at it again, and puts it back when
//    its maker has written a holder into it meanwhile. A claim whose
//    claimant is gone is taken over under a claim of its own, and at the
//    deepest level (takers killed in their claims at every level above)
//    under none, so that such a chain never locks the file for good; there
//    a third taker in the moment of another's rename may leave the first
//    with a lock file that no longer leads to it, told at its next Mark.
//    Where the lock file is the lock, a maker reads its holder back by the
//    lock file's name before the lock is its own: one whose file was taken
//    over while it was held up between the create and the write does not
//    hold it, so that of a maker and a taker one alone holds the lock; it
//    judges the lock file anew, refused while the taker holds it, and makes
//    it again where the taker has let it go. Where its flock is granted and
//    the truth, no taker can have written it, and only its name is looked
//    at.
//  - A lock file, once this process has made it where it is the lock, that
//    no longer leads to the file made (taken over by a person elsewhere
//    who said this program was closed): the lock is lost for good (Kept
//    false), Mark refuses every later write naming the taker, and nothing
//    of the file's is to be removed by this process.
//  - Where the lock file cannot be made (a folder this process may only
//    read): on a local file system the system's lock holds the file alone,
//    and a dead holder's lock file that can be neither rewritten nor
//    removed is left standing and named (LeftStanding); elsewhere nothing
//    may be made beside the file (Mark says Unavailable).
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
  uint64_t Start = 0;     // the process's start, in clock ticks after the boot
  std::string Boot;       // the boot's id: a reboot leaves no holder running
  uint64_t PidSpace = 0;  // the node of its PID namespace; 0: not named
};
// This process as a holder.
LockHolder ThisHolder();
// A holder as the text of its lock file, and back; false for a text that
// names none (empty, cut short, another program's). The PID namespace is
// written on the first line, after the program's name, where the builds
// before read no further.
std::string HolderText(const LockHolder& H);
[[nodiscard]] bool ParseHolder(std::string_view Text, LockHolder& H);
enum class HolderState {
  Gone,       // on this host, and no longer running (or this host was rebooted)
  Running,    // running on this host
  Elsewhere,  // on another host, or in another PID namespace of this one:
              // it cannot be judged from here
};
HolderState StateOf(const LockHolder& H);
// Whether a process of id Pid runs on this host: a temporary named after a
// process's id is left alone while it may be that process's.
[[nodiscard]] bool ProcessRunning(int64_t Pid);

// The kinds of file system, as far as the lock is concerned.
enum class FileSystemKind {
  Local,    // the system's locks are the truth
  Share,    // a network file system: its locks may be each computer's own
  NoLocks,  // no lock works (told by the system's refusal, or by the hook)
};
// Test-only: says the kind of the file system the file or folder at
// SystemPath lies on, in place of the system (NoLocks: every lock call
// there is refused). Null in the program.
using FileSystemKindHookFn = FileSystemKind (*)(const std::string& SystemPath);
extern FileSystemKindHookFn FileSystemKindHook;
// The kind of the file system the file or folder at SystemPath lies on:
// the hook's answer, or the system's (never NoLocks: that is found when a
// lock is refused). Network file systems and FUSE file systems over no
// block device (sshfs and its kin) are shares; so is one that cannot be
// looked at.
[[nodiscard]] FileSystemKind FileSystemKindOf(const std::string& SystemPath);

// Test-only: called with a lock file's system path between its exclusive
// create and the write of its holder (Made), and with the file made to
// read the file server's clock before its time is read (Probe), so that a
// test may hold a maker up or stamp the file as a server would. Null in
// the program.
enum class LockFileStep { Made, Probe };
using LockFileHookFn = void (*)(LockFileStep Step, const std::string& SystemPath);
extern LockFileHookFn LockFileHook;

// A lock file found, and the holder it names (one that cannot be judged
// from here, or one that holds the lock).
struct LockFound {
  std::string LockPath;  // the lock file, a system path
  LockHolder Holder;
  int64_t Since = 0;  // when it was written: seconds since 1970, by the file server's clock
  // The lock file as found: TakeOver takes over this one only.
  std::string Text;
  uint64_t Dev = 0, Ino = 0;
  int64_t Stamp = 0;  // its time in nanoseconds
};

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
    Unsure,       // no system lock settles it, and the lock file names a
                  // holder that cannot be judged from here (Found): nothing
                  // is held
  };
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  FileLock(FileLock&& o) noexcept
      : hold_(o.hold_),
        found_(o.found_),
        nothing_(o.nothing_),
        last_(o.last_),
        error_(o.error_),
        unsure_(std::move(o.unsure_)) {
    o.hold_ = nullptr;
  }
  FileLock& operator=(FileLock&& o) noexcept;

  // Takes the lock of the file at FilePath, whose lock file is LockPath,
  // both system (UTF-8) paths used as spelled: the folder is never listed
  // to find another spelling (the caller names the one file every spelling
  // of what it locks leads to). FilePath empty: the name has no file yet,
  // and the lock file alone locks it. A lock this object holds already is
  // let go first.
  [[nodiscard]] Result Take(std::string_view FilePath, std::string_view LockPath);
  // Take, after it gave Unsure and the person said that the holder's
  // program is closed: the lock file Gone (Found) is taken over as one of
  // a holder that is gone, with FoundLeft. A lock file that has changed
  // since is not: the taker that came first holds it (Busy, Found naming
  // it), or it is judged anew when its holder is gone or it is gone.
  [[nodiscard]] Result TakeOver(std::string_view FilePath, std::string_view LockPath, const LockFound& Gone);
  // One more hold of what Other holds, with no look at the folder, where
  // Other took the lock of the file at FilePath, whose lock file is
  // LockPath, as spelled here, in this process, and has not lost its lock
  // file since: a command that holds a name and makes a map under it takes
  // the lock again as often as it makes one, and the name still leads to
  // the file it locked, since no other program replaces a file while this
  // one holds it. Again; false, and nothing held, otherwise (the caller
  // takes it with Take).
  [[nodiscard]] bool ShareOf(const FileLock& Other, std::string_view FilePath, std::string_view LockPath);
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
  // made beside the file (it stands already where it is the lock; one
  // that stands is looked at again where no system lock is the truth,
  // since a person elsewhere may have taken it over). Taken: it stands,
  // or it cannot be made where the system's lock of the file is the truth
  // and holds the file alone; Busy: another running process names itself
  // there, or the lock file this process made there has been taken over
  // since (Found names the taker; the lock is not taken back); Unsure: a holder that cannot be judged does (Found);
  // Unavailable: it cannot be made where it is needed (Error), or nothing
  // is held. Nothing may be made beside the file unless Taken.
  [[nodiscard]] Result Mark();
  // What the last Take, TakeOver or Mark gave.
  [[nodiscard]] Result Last() const { return last_; }
  // After Unsure: the lock file and the holder it names. After Busy: the
  // holder where one is named (Holder.Pid 0 where none is: a lock without
  // a lock file, or a lock file taken and since removed), by the lock
  // file, or, for a record lock, the process the system names (LockPath
  // the locked file then).
  [[nodiscard]] const LockFound& Found() const { return unsure_; }
  // Whether this process still holds what it took: false once the lock
  // file it made, where that is the lock, no longer leads to the file it
  // made (taken over since; see the head). Nothing beside the file is
  // then this process's to remove.
  [[nodiscard]] bool Kept() const;
  // A dead holder's lock file the system's lock proved gone, left standing
  // because it could be neither rewritten nor removed (a folder this
  // process may only read): its system path; empty when none.
  [[nodiscard]] std::string LeftStanding() const;
  // After Unavailable: why the lock file could not be made (errno).
  [[nodiscard]] int Error() const { return error_; }
  // The file at SystemPath is about to take the locked file's name by a
  // rename, or has just taken it (made or copied there): it is locked too,
  // so that the lock goes with the name. Where it cannot be, the lock file
  // is made to stand instead.
  void Follow(std::string_view SystemPath);

  // Whether this process holds the lock whose lock file is at LockPath
  // (the folder checks of the tests pass over the lock files of open maps).
  [[nodiscard]] static bool HeldHere(std::string_view LockPath);

 private:
  [[nodiscard]] Result TakeImpl(std::string_view FilePath, std::string_view LockPath, const LockFound* Gone);
  LockHold* hold_ = nullptr;
  bool found_ = false;    // see FoundLeft
  bool nothing_ = false;  // see NothingLeft
  Result last_ = Result::Missing;
  int error_ = 0;
  LockFound unsure_;
};

}  // namespace sys
