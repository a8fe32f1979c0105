#include "platform/sys/filelock.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace sys {

// The process's hold of one lock.
struct LockHold {
  struct TFile {
    int Fd;
    dev_t Dev;
    ino_t Ino;
  };
  int Count = 1;
  pid_t Owner = 0;  // the process that took it (a forked child shares its locks)
  int Kind = 0;     // how the file is locked (kNone: by the lock file alone)
  bool Refused = false;  // the system refused to lock the file
  int Truth = -1;        // whether its system locks are the truth (-1: not asked yet)
  std::string FilePath, LockPath;
  std::string LockKey;  // KeyOf(LockPath), once asked for
  // The file locked, and files that had its name before it (let go once
  // no name leads to them).
  std::vector<TFile> Files;
  // The lock file while it stands as this process's (locked too where the
  // system locks files).
  int LockFd = -1;
  dev_t LockDev = 0;
  ino_t LockIno = 0;
  // The lock file this process made was taken over since (FileLock::Kept).
  bool Lost = false;
  // A dead holder's lock file left standing, that could not be removed.
  std::string Left;
};

namespace {

constexpr int kNone = 0, kFlock = 1, kOfd = 2;

// Both outlive every object that holds (map objects of static storage are
// closed at exit).
std::mutex& HoldsMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<LockHold*>& Holds() {
  static auto* holds = new std::vector<LockHold*>;
  return *holds;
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

// The first bytes of a small file (a lock file, a line of /proc).
std::string ReadSmall(int Fd) {
  char buf[4096];
  std::string text;
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(Fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
    at += n;
    if (text.size() >= 4096) break;
  }
  return text;
}
std::string ReadSmall(const std::string& Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::string();
  std::string text = ReadSmall(fd);
  ::close(fd);
  return text;
}

const std::string& HostName() {
  static const std::string host = [] {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
    return std::string(buf);
  }();
  return host;
}

const std::string& BootId() {
  static const std::string boot = [] {
    std::string id = ReadSmall(std::string("/proc/sys/kernel/random/boot_id"));
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
  }();
  return boot;
}

// The state letter and the start time (clock ticks after the boot) of
// process Pid, from /proc; false when it cannot be read (no such process,
// or a /proc that hides other users' processes).
bool ProcStat(int64_t Pid, char& State, uint64_t& Start) {
  if (Pid <= 0) return false;
  const std::string text = ReadSmall("/proc/" + std::to_string(Pid) + "/stat");
  // The name in parentheses may hold anything: the fields follow its last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  size_t at = close + 1;
  // Field 3 is the state, field 22 the start time.
  for (int field = 3; field <= 22; ++field) {
    while (at < text.size() && text[at] == ' ') ++at;
    const size_t end = std::min(text.find(' ', at), text.size());
    if (at >= end) return false;
    if (field == 3) State = text[at];
    if (field == 22) return std::from_chars(text.data() + at, text.data() + end, Start).ec == std::errc();
    at = end;
  }
  return false;
}

uint64_t OwnStart() {
  static pid_t of = 0;
  static uint64_t start = 0;
  if (of != OwnPid()) {
    char state = 0;
    if (!ProcStat(OwnPid(), state, start)) start = 0;
    of = OwnPid();
  }
  return start;
}

// The node of this process's PID namespace; 0 where it cannot be read.
uint64_t OwnPidSpace() {
  static const uint64_t space = [] {
    struct stat st;
    return ::stat("/proc/self/ns/pid", &st) == 0 ? uint64_t(st.st_ino) : uint64_t(0);
  }();
  return space;
}

bool IsThisProcess(const LockHolder& H) {
  return H.Pid == OwnPid() && H.Host == HostName() && H.Boot == BootId() && H.Start == OwnStart() &&
         (H.PidSpace == 0 || OwnPidSpace() == 0 || H.PidSpace == OwnPidSpace());
}

// The folder of a system path.
std::string FolderOf(const std::string& SystemPath) {
  const size_t cut = SystemPath.find_last_of('/');
  return cut == std::string::npos ? "." : cut == 0 ? "/" : SystemPath.substr(0, cut);
}

// One key for every path of a lock file, however its folder is reached
// (relative, through a link): the folder's device and node, and the name.
std::string KeyOf(const std::string& SystemPath) {
  const size_t cut = SystemPath.find_last_of('/');
  struct stat st;
  if (::stat(FolderOf(SystemPath).c_str(), &st) != 0) return SystemPath;
  return std::to_string(uint64_t(st.st_dev)) + ":" + std::to_string(uint64_t(st.st_ino)) + "/" +
         SystemPath.substr(cut == std::string::npos ? 0 : cut + 1);
}

LockHold* FindByFile(dev_t Dev, ino_t Ino) {
  for (LockHold* h : Holds())
    for (const LockHold::TFile& f : h->Files)
      if (f.Dev == Dev && f.Ino == Ino) return h;
  return nullptr;
}

LockHold* FindByLock(const std::string& LockPath) {
  if (Holds().empty()) return nullptr;
  const std::string key = KeyOf(LockPath);
  for (LockHold* h : Holds()) {
    if (h->LockKey.empty()) h->LockKey = KeyOf(h->LockPath);
    if (h->LockKey == key) return h;
  }
  return nullptr;
}

LockHold* NewHold(const std::string& File, const std::string& Lock, int Kind) {
  auto* h = new LockHold;
  h->Owner = OwnPid();
  h->Kind = Kind;
  h->FilePath = File;
  h->LockPath = Lock;
  Holds().push_back(h);
  return h;
}

void AddFile(LockHold* H, int Fd, const struct stat& St) { H->Files.push_back({Fd, St.st_dev, St.st_ino}); }

// A lock file that another process removed between our open and our lock
// is no longer the one that names the lock: it is opened again, a few times.
constexpr int kLockTries = 8;
// Claims of claims (see TakeLockFile) a takeover goes through at most.
constexpr int kMaxClaimDepth = 3;
// A lock file with no holder in it yet, where no lock shows that its maker
// is still at it: taken as being made for this long after it was written,
// by the file server's clock.
constexpr int64_t kMakingSeconds = 10;
// A second program looking at a name in the moment it came to a new file
// holds that file's lock for as long as it takes to see the lock file and
// let go: the new file's lock is asked again this often, a millisecond
// apart.
constexpr int kFollowTries = 200;

enum class TTry { Locked, Held, Refused };

// The kind of the file system the folder Folder lies on: the tests' hook,
// or the system's, asked once a run for each folder (a folder's kind does
// not change between two of its files, and a reading of many small files
// into one folder would ask it at every one). Kept for kKindsKept folders.
constexpr size_t kKindsKept = 32;
FileSystemKind SystemKind(const std::string& SystemPath, bool& Asked);
FileSystemKind FolderKind(const std::string& Folder) {
  if (FileSystemKindHook != nullptr) return FileSystemKindHook(Folder);
  static auto* m = new std::mutex;
  static auto* kinds = new std::vector<std::pair<std::string, FileSystemKind>>;
  std::lock_guard<std::mutex> guard(*m);
  for (const auto& k : *kinds)
    if (k.first == Folder) return k.second;
  bool asked = false;
  const FileSystemKind kind = SystemKind(Folder, asked);
  // One that could not be looked at (not there yet) is asked again.
  if (asked) {
    if (kinds->size() >= kKindsKept) kinds->erase(kinds->begin());
    kinds->emplace_back(Folder, kind);
  }
  return kind;
}

// Where the tests say the system locks no file, every lock call in the
// folder of Path is refused as the system refuses it there, so that the
// lock goes the way the program goes on such a share.
bool SaidToLockNothing(const std::string& Path) {
  return FileSystemKindHook != nullptr && FileSystemKindHook(FolderOf(Path)) == FileSystemKind::NoLocks;
}

TTry TryFlock(int Fd, const std::string& Path) {
  if (SaidToLockNothing(Path)) return TTry::Refused;
  for (;;) {
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) return TTry::Locked;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? TTry::Held : TTry::Refused;
  }
}

struct flock WholeFile(short Type) {
  struct flock fl = {};
  fl.l_type = Type;
  fl.l_whence = SEEK_SET;
  return fl;
}

// An open-file-description write lock over the whole of a file open for
// writing.
TTry TryOfdOn(int Fd, const std::string& Path) {
  if (SaidToLockNothing(Path)) return TTry::Refused;
  struct flock fl = WholeFile(F_WRLCK);
  if (::fcntl(Fd, F_OFD_SETLK, &fl) == 0) return TTry::Locked;
  return errno == EAGAIN || errno == EACCES ? TTry::Held : TTry::Refused;
}

// The same on the file at Path, whose read-only descriptor Fd becomes a
// writable one; a file this process may not write is asked only whether
// another holds it.
TTry TryOfd(const std::string& Path, int& Fd) {
  if (SaidToLockNothing(Path)) return TTry::Refused;
  const int w = ::open(Path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (w < 0) {
    struct flock fl = WholeFile(F_WRLCK);
    if (::fcntl(Fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) return TTry::Held;
    return TTry::Refused;
  }
  ::close(Fd);
  Fd = w;
  return TryOfdOn(Fd, Path);
}

// What a system lock granted to this process proves. This is the one place
// that says it, for the file's lock and for a lock file's alike; the tests'
// kinds of file system come through it as the system's do.
//  - A flock granted says nothing of record locks, which flock does not
//    see: a file server holds its clients' locks as record locks (Samba,
//    the NFS lock daemon), and a program of ours whose flock was refused
//    holds the file by F_OFD_SETLK. Before a granted flock is believed, the
//    system is asked for a record lock over the whole file (F_OFD_GETLK,
//    which reports classic POSIX locks too): where one stands, the file is
//    held (RecordHolder names the process where the system tells it).
//  - A grant, with no record lock standing, is the truth on a local file
//    system: no running program holds the file (GrantIsTruth). On a share
//    it may be this computer's alone, and proves nothing.
bool RecordLockStands(int Fd, int64_t& RecordPid) {
  struct flock fl = WholeFile(F_WRLCK);
  if (::fcntl(Fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return false;
  RecordPid = fl.l_pid > 0 ? int64_t(fl.l_pid) : 0;  // -1 for an open file description's lock
  return true;
}
bool GrantIsTruth(const std::string& Path) { return FolderKind(FolderOf(Path)) == FileSystemKind::Local; }

// Whether the file open as Fd still has a name: a lock file is only ever
// made, locked and removed under its one name, and a holder that lets it
// go removes it before it unlocks it.
bool StillLinked(int Fd) {
  struct stat a;
  return ::fstat(Fd, &a) == 0 && a.st_nlink > 0;
}

bool Writable(int Fd) {
  const int fl = ::fcntl(Fd, F_GETFL);
  return fl >= 0 && (fl & O_ACCMODE) != O_RDONLY;
}

// This process as the lock file's holder: its text written over what the
// file held. Fresh: the file is empty and nobody else writes into it (made
// by this process's exclusive create and locked by it where the system's
// locks are the truth: a taker writes only under the lock, which it keeps
// until it removes the file), so that nothing is left after the text to cut
// away.
bool WriteHolder(int Fd, bool Fresh = false) {
  const std::string text = HolderText(ThisHolder());
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(Fd, text.data() + done, text.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return Fresh || ::ftruncate(Fd, off_t(text.size())) == 0;
}

// The holder's text of a lock file of the stat St, and of its time, as
// found.
LockFound FoundOf(const std::string& Path, const LockHolder& H, const std::string& Text, const struct stat& St) {
  LockFound f;
  f.LockPath = Path;
  f.Holder = H;
  f.Since = int64_t(St.st_mtim.tv_sec);
  f.Text = Text;
  f.Dev = uint64_t(St.st_dev);
  f.Ino = uint64_t(St.st_ino);
  f.Stamp = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  return f;
}

// The file server's clock in the folder of Path, in nanoseconds: the time
// of a file made there just now (named as a claim of the lock file, so
// that one a killed process left goes with the claims). False where none
// can be made.
bool ServerNow(const std::string& Path, int64_t& Ns) {
  const std::string probe = Path + ".t" + std::to_string(OwnPid());
  const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  if (LockFileHook != nullptr) LockFileHook(LockFileStep::Probe, probe);
  struct stat st;
  const bool looked = ::fstat(fd, &st) == 0;
  (void)::unlink(probe.c_str());  // best effort: one that stays goes with the claims
  ::close(fd);
  if (!looked) return false;
  Ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

enum class TJudge { Gone, Running, Self, Unknown };

// What a judgement of lock files goes by.
struct TCtx {
  // A system lock this process holds is the truth: no running program
  // holds the file, and a lock file beside it is a dead holder's.
  bool Truth = false;
  // A lock file the person has said is a dead holder's.
  const LockFound* Gone = nullptr;
  // Out: the lock file and holder that could not be judged (Unknown), or
  // that holds it (Running).
  LockFound* Found = nullptr;
  // Out: why a lock file could not be made (errno).
  int Errno = 0;
  // Out: a lock file the system's lock proves a dead holder's stands, and
  // cannot be removed nor written (a folder this process may only read).
  bool Left = false;
};

// Who holds the lock file at Path, open as Fd (its text into Text).
// Truth: a system lock this process holds settles it. Without it, a holder
// named is judged by what it names, and a file that names none may be in
// the making, and is given a moment by the file server's clock. After the
// person has said that the holder of a lock file is gone (Gone), a lock
// file that is no longer that one names the taker that came first: one
// that cannot be judged is taken as running, and the person is not asked
// about it in the same breath.
TJudge Judge(int Fd, const std::string& Path, bool Truth, TCtx& Ctx, std::string& Text) {
  Text = ReadSmall(Fd);
  struct stat st;
  const bool looked = ::fstat(Fd, &st) == 0;
  if (looked && Ctx.Gone != nullptr && Ctx.Gone->Text == Text && Ctx.Gone->Dev == uint64_t(st.st_dev) &&
      Ctx.Gone->Ino == uint64_t(st.st_ino) &&
      Ctx.Gone->Stamp == int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec)
    return TJudge::Gone;
  LockHolder h;
  if (ParseHolder(Text, h)) {
    if (IsThisProcess(h)) return TJudge::Self;
    if (Truth) return TJudge::Gone;
    const HolderState state = StateOf(h);
    if (state == HolderState::Gone) return TJudge::Gone;
    if (looked && Ctx.Found != nullptr) *Ctx.Found = FoundOf(Path, h, Text, st);
    if (state == HolderState::Running || !looked || Ctx.Gone != nullptr) return TJudge::Running;
    return TJudge::Unknown;
  }
  if (Truth) return TJudge::Gone;
  int64_t now = 0;
  if (!looked || !ServerNow(Path, now)) return TJudge::Running;
  const int64_t made = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return now - made < kMakingSeconds * 1000000000 ? TJudge::Running : TJudge::Gone;
}

// Lost (MakeLockFile alone): the file made was taken over before its
// holder was read back.
enum class TGot { Got, Busy, Fail, Unsure, Lost };
struct TLockFile {
  int Fd = -1;
  bool Found = false;    // one of a holder that is gone was there
  bool Refused = false;  // the system refused to lock it
  bool Made = false;     // none was there: it was made anew at once
  // The file as its maker looked at it (Looked), saved for the hold.
  bool Looked = false;
  struct stat St = {};
};

int OpenExisting(const std::string& Path) {
  int fd = ::open(Path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == EACCES) fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  return fd;
}

bool SameNode(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Whether the name Path still leads to the file open as Fd (looked at as
// Mine), and it names this process: a maker reads its holder back before
// the lock is its own, where the lock file is the lock.
bool ReadBack(int Fd, const std::string& Path, struct stat& Mine) {
  struct stat named;
  if (::fstat(Fd, &Mine) != 0 || ::stat(Path.c_str(), &named) != 0 || !SameNode(Mine, named)) return false;
  LockHolder h;
  return ParseHolder(ReadSmall(Path), h) && IsThisProcess(h);
}

// Makes the lock file at Path anew with an exclusive create: this
// process's once its holder is written and, where the lock file is the
// lock, reads back. Where its flock is granted and the truth, no taker
// can have written it since (a taker holds the flock while it takes a lock
// file over, and one that gave up removed it first): it is only looked at,
// still named. Made: the file was made (false: the name was taken, errno
// EEXIST, or it could not be made); St: the file, looked at, on Got.
TGot MakeLockFile(const std::string& Path, TCtx& Ctx, int& Fd, TTry& Locked, bool& Made, struct stat& St) {
  Made = false;
  Fd = ::open(Path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (Fd < 0) {
    Ctx.Errno = errno;
    return TGot::Fail;
  }
  Made = true;
  Locked = TryFlock(Fd, Path);
  // Taken over between its making and its lock: the taker's.
  if (Locked == TTry::Held) {
    ::close(Fd);
    return TGot::Busy;
  }
  if (LockFileHook != nullptr) LockFileHook(LockFileStep::Made, Path);
  const bool truth = Locked == TTry::Locked && (Ctx.Truth || GrantIsTruth(Path));
  if (!WriteHolder(Fd, truth)) {
    Ctx.Errno = errno;
    struct stat mine, named;
    if (::fstat(Fd, &mine) == 0 && ::stat(Path.c_str(), &named) == 0 && SameNode(mine, named))
      (void)::unlink(Path.c_str());  // half made: nobody's
    ::close(Fd);
    return TGot::Fail;
  }
  // Taken over while this process was held up before its write: the taker's.
  if (truth ? ::fstat(Fd, &St) != 0 || St.st_nlink == 0 : !ReadBack(Fd, Path, St)) {
    ::close(Fd);
    return TGot::Lost;
  }
  return TGot::Got;
}

// Makes the lock file at Path this process's: made with an exclusive
// create, or, when one is there whose holder is gone, taken over. Where
// the system's locks are the truth the taker holds the lock file's flock,
// which makes the takeover its alone. Elsewhere a takeover is made under a
// claim: a lock file of its own, named after the node of the lock file
// judged gone ("a.sf.lock~.<node>"), which one taker alone can make; the
// claimant renames that very file away, looks at it again (its maker may
// have written a holder into it meanwhile: then it is put back, and judged
// anew), and makes the lock file anew with an exclusive create. A claim
// whose claimant is gone is taken over the same way, under a claim of its
// own down to kMaxClaimDepth levels, and there under none.
TGot TakeLockFile(const std::string& Path, int Depth, TLockFile& Out, TCtx& Ctx) {
  bool found = false;
  for (int i = 0; i < kLockTries; ++i) {
    int fd = -1;
    TTry made = TTry::Refused;
    bool tried = false;
    struct stat st;
    const TGot g = MakeLockFile(Path, Ctx, fd, made, tried, st);
    if (g == TGot::Got) {
      Out = {fd, found, made == TTry::Refused, i == 0, true, st};
      return TGot::Got;
    }
    // Taken over while this process was held up in its making (past the
    // time a lock file is given for that): judged anew, so that a taker
    // that has let it go since leaves it free, and one that holds it is
    // named.
    if (g == TGot::Lost) continue;
    if (tried || Ctx.Errno != EEXIST) return g;
    fd = OpenExisting(Path);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // let go meanwhile: made anew
      Ctx.Errno = errno;
      return TGot::Fail;
    }
    const TTry t = TryFlock(fd, Path);
    int64_t recordPid = 0;
    if (t == TTry::Held || (t == TTry::Locked && RecordLockStands(fd, recordPid))) {
      ::close(fd);
      return TGot::Busy;
    }
    if (t == TTry::Locked && !StillLinked(fd)) {
      ::close(fd);
      continue;
    }
    // Its flock is the truth where the system's locks are.
    const bool truth = Ctx.Truth || (t == TTry::Locked && GrantIsTruth(Path));
    std::string text;
    const TJudge j = Judge(fd, Path, truth, Ctx, text);
    if (j == TJudge::Running || j == TJudge::Unknown) {
      ::close(fd);
      return j == TJudge::Running ? TGot::Busy : TGot::Unsure;
    }
    found = found || j == TJudge::Gone;
    // Left by this process (a hold let go where its removal was refused):
    // its own.
    if (j == TJudge::Self && t == TTry::Refused && Writable(fd)) {
      Out = {fd, found, true};
      return TGot::Got;
    }
    if (t == TTry::Locked && truth) {
      if (Writable(fd) && WriteHolder(fd)) {
        Out = {fd, found, false};
        return TGot::Got;
      }
      // One this process may not write goes, while locked, so that a
      // program waiting for it finds it gone; it is made anew. One that
      // cannot be removed either (a folder this process may only read) is
      // left standing: the system's lock holds the file alone, and the
      // caller names the file left.
      const bool gone = ::unlink(Path.c_str()) == 0 || errno == ENOENT;
      if (!gone) {
        Ctx.Errno = errno;
        Ctx.Left = true;
        ::close(fd);
        return TGot::Fail;
      }
      ::close(fd);
      continue;
    }
    struct stat judged;
    const bool looked = ::fstat(fd, &judged) == 0;
    ::close(fd);
    if (!looked) return TGot::Busy;
    // A claim at the deepest level is taken over under no claim of its
    // own: only claimants killed inside their claims, one at each level
    // above, bring a taker there, and without this they would keep the file
    // locked for good. Its takers are not kept to one at a time there: each
    // renames the file it judged away under a name of its own (two would
    // take each other's away under one name), the name is made anew with an
    // exclusive create, which one alone makes, and a taker whose rename
    // took a file other than the one it judged (made anew meanwhile) puts
    // it back. Only a third maker, in the moment between that rename and
    // its putting back, can make the name anew under the one who made it
    // before; that one's lock file then no longer leads to its file: it is
    // no longer Kept, and its Mark, which comes before anything is made
    // beside the file, is refused.
    const bool claimed = Depth < kMaxClaimDepth;
    const std::string claim = Path + "." + std::to_string(uint64_t(judged.st_ino));
    TLockFile c;
    if (claimed) {
      TCtx claimCtx;
      claimCtx.Gone = Ctx.Gone;
      claimCtx.Found = Ctx.Found;
      const TGot cg = TakeLockFile(claim, Depth + 1, c, claimCtx);
      if (cg != TGot::Got) {
        Ctx.Errno = claimCtx.Errno;
        return cg;
      }
    }
    const auto unclaim = [&] {
      if (!claimed) return;
      (void)::unlink(claim.c_str());  // the claim has served; one that stays names a holder soon gone
      ::close(c.Fd);
    };
    // The judged file is taken away under a name of the claim's (of this
    // process's, where there is no claim), and looked at there: a holder
    // written into it meanwhile (its maker was held up) gets it back.
    const std::string away = claimed ? claim + "~" : claim + "~" + std::to_string(OwnPid());
    struct stat now;
    if (::stat(Path.c_str(), &now) == 0 && SameNode(now, judged) && ::rename(Path.c_str(), away.c_str()) == 0) {
      struct stat there;
      if (::stat(away.c_str(), &there) != 0 || !SameNode(there, judged) || ReadSmall(away) != text) {
        // Put back where no file has taken the name since; one that has is
        // the lock now, and the maker, reading its holder back, is refused.
        if (::link(away.c_str(), Path.c_str()) != 0 && errno != EEXIST)
          (void)::rename(away.c_str(), Path.c_str());  // no hard links here: put back by name
        (void)::unlink(away.c_str());                  // put back, or given up to the one there
        unclaim();
        continue;
      }
      (void)::unlink(away.c_str());  // a dead holder's: one that stays goes with the claims
    }
    const TGot g2 = MakeLockFile(Path, Ctx, fd, made, tried, st);
    unclaim();
    if (g2 == TGot::Got) {
      Out = {fd, found, made == TTry::Refused, false, true, st};
      return TGot::Got;
    }
    // Made by another in the moment the name was free, or taken over from
    // this process since: judged again.
    if (g2 == TGot::Lost || (!tried && Ctx.Errno == EEXIST)) continue;
    return g2;
  }
  return TGot::Busy;
}

// The lock file open as Fd (looked at as St, where its maker did) stands
// as the hold's.
void SetLockFile(LockHold* H, int Fd, const struct stat* St = nullptr) {
  struct stat st;
  if (St != nullptr || ::fstat(Fd, &st) == 0) {
    H->LockDev = (St != nullptr ? St : &st)->st_dev;
    H->LockIno = (St != nullptr ? St : &st)->st_ino;
  }
  H->LockFd = Fd;
}
void SetLockFile(LockHold* H, const TLockFile& Lf) { SetLockFile(H, Lf.Fd, Lf.Looked ? &Lf.St : nullptr); }

// Whether the system's locks of the hold H are the truth: they are
// granted (GrantIsTruth).
bool HoldTruth(LockHold* H) {
  if (H->Truth < 0) H->Truth = !H->Refused && GrantIsTruth(H->LockPath) ? 1 : 0;
  return H->Truth == 1;
}

struct TTaken {
  FileLock::Result R;
  LockHold* H = nullptr;
  bool Found = false;
  bool Nothing = false;  // no lock file was there
};

FileLock::Result Refusal(TGot G) {
  return G == TGot::Busy     ? FileLock::Result::Busy
         : G == TGot::Unsure ? FileLock::Result::Unsure
                             : FileLock::Result::Unavailable;
}

// The lock of a name by its lock file alone.
TTaken ByLockFile(const std::string& File, const std::string& Lock, bool Refused, TCtx& Ctx) {
  if (LockHold* h = FindByLock(Lock)) {
    ++h->Count;
    return {FileLock::Result::Again, h};
  }
  TLockFile lf;
  const TGot g = TakeLockFile(Lock, 0, lf, Ctx);
  if (g != TGot::Got) return {Refusal(g)};
  LockHold* h = NewHold(File, Lock, kNone);
  h->Refused = Refused || lf.Refused;
  SetLockFile(h, lf);
  return {FileLock::Result::Taken, h, lf.Found, lf.Made};
}

// The file locked as Fd (Kind, St) by this process, and no program held it
// that holds it by the same system: its lock file, nearly always not
// there, is judged.
TTaken WithLockFile(const std::string& File, const std::string& Lock, int Fd, int Kind, const struct stat& St,
                    TCtx& Ctx) {
  const int lfd = OpenExisting(Lock);
  const auto taken = [&](bool Found, bool Nothing = false) {
    LockHold* h = NewHold(File, Lock, Kind);
    AddFile(h, Fd, St);
    return TTaken{FileLock::Result::Taken, h, Found, Nothing};
  };
  // This process holds the name already, by its lock file from before the
  // file was there, or by the file the name led to before.
  const auto again = [&](LockHold* H) {
    ::close(lfd);
    AddFile(H, Fd, St);
    if (H->Kind == kNone) H->Kind = Kind;
    ++H->Count;
    return TTaken{FileLock::Result::Again, H};
  };
  const auto refused = [&](FileLock::Result R) {
    if (lfd >= 0) ::close(lfd);
    ::close(Fd);
    return TTaken{R};
  };
  if (lfd < 0) return taken(false, errno == ENOENT);
  const TTry t = TryFlock(lfd, Lock);
  int64_t recordPid = 0;
  if (t == TTry::Held || (t == TTry::Locked && RecordLockStands(lfd, recordPid))) {
    if (LockHold* h = FindByLock(Lock)) return again(h);
    return refused(FileLock::Result::Busy);
  }
  // Removed by a holder letting go (it removes it before it unlocks).
  if (!StillLinked(lfd)) {
    ::close(lfd);
    return taken(false, true);
  }
  // The file's lock, held here, is the truth on a local file system.
  const bool truth = GrantIsTruth(Lock);
  std::string text;
  const TJudge j = Judge(lfd, Lock, truth, Ctx, text);
  if (j == TJudge::Running) return refused(FileLock::Result::Busy);
  if (j == TJudge::Unknown) return refused(FileLock::Result::Unsure);
  if (j == TJudge::Self)
    if (LockHold* h = FindByLock(Lock)) return again(h);
  // Its holder is gone. Holding the file's lock where it is the truth,
  // this process alone takes it over; elsewhere it is taken over as any
  // taker takes one over.
  if (truth && Writable(lfd) && WriteHolder(lfd)) {
    TTaken r = taken(j == TJudge::Gone);
    r.H->Truth = 1;
    SetLockFile(r.H, lfd);
    return r;
  }
  ::close(lfd);
  if (truth) (void)::unlink(Lock.c_str());  // made anew below; one that stays is found again
  TLockFile lf;
  TCtx ctx = Ctx;
  ctx.Truth = truth;
  const TGot g = TakeLockFile(Lock, 0, lf, ctx);
  Ctx.Errno = ctx.Errno;
  if (g == TGot::Got) {
    TTaken r = taken(j == TJudge::Gone || lf.Found);
    r.H->Truth = truth ? 1 : 0;
    SetLockFile(r.H, lf);
    return r;
  }
  // Where the system's lock alone holds the file, the lock file that
  // cannot be made is not needed; a dead holder's that cannot be removed
  // is left, and named.
  if (truth && g == TGot::Fail) {
    TTaken r = taken(j == TJudge::Gone);
    if (ctx.Left) r.H->Left = Lock;
    return r;
  }
  ::close(Fd);
  return {Refusal(g)};
}

void Drop(LockHold* H) {
  if (H->LockFd >= 0) {
    // Removed while still locked, so that nobody takes a name about to go;
    // a forked child leaves the name to the process that made it. The name
    // leads to the file this process made unless another program took the
    // lock over, which it cannot where the system's lock of the file this
    // process holds is the truth: there it is not looked at again.
    struct stat st;
    const bool sure = !H->Lost && !H->Files.empty() && H->Kind != kNone && H->Truth == 1;
    if (H->Owner == OwnPid() &&
        (sure || (::stat(H->LockPath.c_str(), &st) == 0 && st.st_dev == H->LockDev && st.st_ino == H->LockIno)))
      (void)::unlink(H->LockPath.c_str());  // best effort: one that stays names a holder soon gone
    ::close(H->LockFd);
  }
  for (const LockHold::TFile& f : H->Files) ::close(f.Fd);
  auto& holds = Holds();
  holds.erase(std::remove(holds.begin(), holds.end(), H), holds.end());
  delete H;
}

// Whether the lock file of the hold H, where it is the lock, still is this
// process's: the name leads to the file it made.
bool LockFileStillOwn(const LockHold* H) {
  struct stat st;
  return ::stat(H->LockPath.c_str(), &st) == 0 && st.st_dev == H->LockDev && st.st_ino == H->LockIno;
}

// The holder the lock file at Path names now, into Found (a lock taken
// from this process names its taker).
void NameHolderAt(const std::string& Path, LockFound* Found) {
  if (Found == nullptr) return;
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *Found = LockFound();
    Found->LockPath = Path;
    return;
  }
  const std::string text = ReadSmall(fd);
  struct stat st;
  LockHolder h;
  if (::fstat(fd, &st) != 0 || !ParseHolder(text, h)) {
    *Found = LockFound();
    Found->LockPath = Path;
  } else {
    *Found = FoundOf(Path, h, text, st);
  }
  ::close(fd);
}

FileLock::Result MarkHeld(LockHold* H, TCtx& Ctx) {
  const bool truth = HoldTruth(H);
  // Taken from this process since (see Kept): it never takes it back, and
  // its taker is named.
  if (H->Lost) {
    NameHolderAt(H->LockPath, Ctx.Found);
    return FileLock::Result::Busy;
  }
  if (H->LockFd >= 0) {
    if (truth) return FileLock::Result::Taken;
    // Where no system lock is the truth, a person elsewhere may have taken
    // it over since.
    if (LockFileStillOwn(H)) return FileLock::Result::Taken;
    ::close(H->LockFd);
    H->LockFd = -1;
    H->Lost = true;
    NameHolderAt(H->LockPath, Ctx.Found);
    return FileLock::Result::Busy;
  }
  Ctx.Truth = truth;
  TLockFile lf;
  const TGot g = TakeLockFile(H->LockPath, 0, lf, Ctx);
  if (g == TGot::Got) {
    SetLockFile(H, lf);
    return FileLock::Result::Taken;
  }
  if (truth && g == TGot::Fail) {
    if (Ctx.Left) H->Left = H->LockPath;
    return FileLock::Result::Taken;
  }
  return Refusal(g);
}

// The system's answer to FileSystemKindOf; Asked: the system answered.
FileSystemKind SystemKind(const std::string& SystemPath, bool& Asked) {
  struct statfs fs;
  Asked = ::statfs(SystemPath.c_str(), &fs) == 0;
  if (!Asked) return FileSystemKind::Share;
  // Network file systems (those of the kernel; FUSE ones below).
  static const uint64_t kNetwork[] = {NFS_SUPER_MAGIC,  SMB_SUPER_MAGIC,  0xFF534D42 /* CIFS */, 0xFE534D42 /* SMB2 */,
                                      CODA_SUPER_MAGIC, AFS_SUPER_MAGIC,  AFS_FS_MAGIC,          CEPH_SUPER_MAGIC,
                                      V9FS_MAGIC,       0x564C /* NCP */, 0x01161970 /* GFS2 */, 0x7461636F /* OCFS2 */,
                                      0x0BD00BD0 /* Lustre */};
  const uint64_t type = uint64_t(fs.f_type) & 0xFFFFFFFFu;
  for (uint64_t n : kNetwork)
    if (type == n) return FileSystemKind::Share;
  if (type == FUSE_SUPER_MAGIC) {
    // A FUSE file system over a block device (a USB disk's exFAT or NTFS)
    // is this computer's; one over none may be another's (sshfs, a
    // virtual machine's share).
    struct stat st;
    return ::stat(SystemPath.c_str(), &st) == 0 && major(st.st_dev) != 0 ? FileSystemKind::Local
                                                                         : FileSystemKind::Share;
  }
  return FileSystemKind::Local;
}

}  // namespace

FileSystemKindHookFn FileSystemKindHook = nullptr;
LockFileHookFn LockFileHook = nullptr;

FileSystemKind FileSystemKindOf(const std::string& SystemPath) {
  bool asked = false;
  return FileSystemKindHook != nullptr ? FileSystemKindHook(SystemPath) : SystemKind(SystemPath, asked);
}

LockHolder ThisHolder() { return LockHolder{HostName(), OwnPid(), OwnStart(), BootId(), OwnPidSpace()}; }

std::string HolderText(const LockHolder& H) {
  return std::string("Landscribe") + (H.PidSpace != 0 ? " pidns=" + std::to_string(H.PidSpace) : std::string()) +
         "\nhost=" + H.Host + "\npid=" + std::to_string(H.Pid) + "\nstart=" + std::to_string(H.Start) +
         "\nboot=" + H.Boot + "\n";
}

bool ParseHolder(std::string_view Text, LockHolder& H) {
  const char* keys[] = {"Landscribe", "host=", "pid=", "start=", "boot="};
  std::string_view value[5];
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t end = Text.find('\n', at);
    if (end == std::string_view::npos) return false;
    const std::string_view line = Text.substr(at, end - at);
    const std::string_view key = keys[i];
    if (line.substr(0, key.size()) != key) return false;
    value[i] = line.substr(key.size());
    at = end + 1;
  }
  if (at != Text.size() || value[1].empty()) return false;
  LockHolder h;
  h.Host = std::string(value[1]);
  h.Boot = std::string(value[4]);
  const auto number = [](std::string_view v, auto& n) {
    return !v.empty() && std::from_chars(v.data(), v.data() + v.size(), n).ptr == v.data() + v.size();
  };
  if (!number(value[2], h.Pid) || !number(value[3], h.Start) || h.Pid <= 0) return false;
  // The first line's fields after the name; the builds before wrote none.
  constexpr std::string_view kSpace = " pidns=";
  if (value[0].substr(0, kSpace.size()) == kSpace && !number(value[0].substr(kSpace.size()), h.PidSpace))
    h.PidSpace = 0;
  H = std::move(h);
  return true;
}

HolderState StateOf(const LockHolder& H) {
  if (H.Host != HostName()) return HolderState::Elsewhere;
  if (!H.Boot.empty() && !BootId().empty() && H.Boot != BootId()) return HolderState::Gone;
  // A process of another PID namespace has another id here, if any.
  if (H.PidSpace != 0 && OwnPidSpace() != 0 && H.PidSpace != OwnPidSpace()) return HolderState::Elsewhere;
  char state = 0;
  uint64_t start = 0;
  if (ProcStat(H.Pid, state, start)) return state == 'Z' || state == 'X' || start != H.Start ? HolderState::Gone
                                                                                           : HolderState::Running;
  // Not to be read: no such process, or one this process may not look at.
  return ProcessRunning(H.Pid) ? HolderState::Running : HolderState::Gone;
}

bool ProcessRunning(int64_t Pid) {
  if (Pid <= 0 || Pid > INT32_MAX) return false;
  char state = 0;
  uint64_t start = 0;
  if (ProcStat(Pid, state, start)) return state != 'Z' && state != 'X';
  return ::kill(pid_t(Pid), 0) == 0 || errno == EPERM;
}

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  if (this != &o) {
    Release();
    hold_ = o.hold_;
    found_ = o.found_;
    nothing_ = o.nothing_;
    last_ = o.last_;
    error_ = o.error_;
    unsure_ = std::move(o.unsure_);
    o.hold_ = nullptr;
  }
  return *this;
}

bool FileLock::ShareOf(const FileLock& Other, std::string_view FilePath, std::string_view LockPath) {
  if (&Other == this) return false;
  Release();
  std::lock_guard<std::mutex> guard(HoldsMutex());
  LockHold* h = Other.hold_;
  if (h == nullptr || h->Lost || h->Owner != OwnPid() || h->FilePath != FilePath || h->LockPath != LockPath)
    return false;
  ++h->Count;
  hold_ = h;
  last_ = Result::Again;
  error_ = 0;
  unsure_ = LockFound();
  return true;
}

FileLock::Result FileLock::Take(std::string_view FilePath, std::string_view LockPath) {
  return TakeImpl(FilePath, LockPath, nullptr);
}

FileLock::Result FileLock::TakeOver(std::string_view FilePath, std::string_view LockPath, const LockFound& Gone) {
  return TakeImpl(FilePath, LockPath, &Gone);
}

FileLock::Result FileLock::TakeImpl(std::string_view FilePath, std::string_view LockPath, const LockFound* Gone) {
  // Gone may be this object's own Found.
  const LockFound gone = Gone != nullptr ? *Gone : LockFound();
  Release();
  const std::string file(FilePath), lock(LockPath);
  std::lock_guard<std::mutex> guard(HoldsMutex());
  TCtx ctx;
  ctx.Gone = Gone != nullptr ? &gone : nullptr;
  LockFound found;
  ctx.Found = &found;
  TTaken r{Result::Unavailable};
  // No file at the path: a name this process holds by its lock file (a new
  // map's) is held once more; false when it holds none.
  const auto heldByName = [&lock, &r] {
    LockHold* h = FindByLock(lock);
    if (h == nullptr) return false;
    ++h->Count;
    r = {Result::Again, h};
    return true;
  };
  if (file.empty()) {
    r = ByLockFile(file, lock, false, ctx);
  } else {
    for (int i = 0; i < kLockTries; ++i) {
      int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
          if (!heldByName()) {
            last_ = Result::Missing;
            return last_;
          }
          break;
        }
        // A file this process may not read: its lock file locks it.
        r = ByLockFile(file, lock, false, ctx);
        break;
      }
      int kind = kFlock;
      TTry t = TryFlock(fd, file);
      if (t == TTry::Refused) {
        kind = kOfd;
        t = TryOfd(file, fd);
      }
      if (t == TTry::Refused) {
        ::close(fd);
        r = ByLockFile(file, lock, true, ctx);
        break;
      }
      struct stat st;
      if (::fstat(fd, &st) != 0) {
        ::close(fd);
        break;
      }
      // A flock granted is believed only where no record lock stands (an
      // open file description's lock, taken where flock was refused,
      // conflicts with every record lock itself).
      int64_t recordPid = 0;
      if (t == TTry::Locked && kind == kFlock && RecordLockStands(fd, recordPid)) {
        ::close(fd);
        NameHolderAt(lock, &found);
        if (found.Holder.Pid == 0 && recordPid > 0) {
          found = LockFound();
          found.LockPath = file;
          found.Holder.Host = HostName();
          found.Holder.Pid = recordPid;
        }
        r = TTaken{Result::Busy};
        break;
      }
      if (t == TTry::Held) {
        ::close(fd);
        LockHold* h = FindByFile(st.st_dev, st.st_ino);
        if (h != nullptr) ++h->Count;
        r = h != nullptr ? TTaken{Result::Again, h} : TTaken{Result::Busy};
        break;
      }
      // Locked, but the name went to another file meanwhile (a save
      // renamed it over): this lock guards nothing, and the name is tried
      // anew.
      if (st.st_nlink == 0) {
        ::close(fd);
        continue;
      }
      r = WithLockFile(file, lock, fd, kind, st, ctx);
      break;
    }
  }
  // A refusal names the holder where a lock file names one.
  if (r.R == Result::Busy && found.LockPath.empty()) NameHolderAt(lock, &found);
  hold_ = r.H;
  found_ = r.R == Result::Taken && r.Found;
  nothing_ = r.R == Result::Taken && r.Nothing;
  last_ = r.R;
  error_ = r.R == Result::Unavailable ? ctx.Errno : 0;
  unsure_ = r.R == Result::Unsure || r.R == Result::Busy ? std::move(found) : LockFound();
  return last_;
}

bool FileLock::SystemRefused() const { return hold_ != nullptr && hold_->Refused; }

FileLock::Result FileLock::Mark() {
  if (hold_ == nullptr) {
    // Nothing held: nothing may be made beside the file.
    if (last_ != Result::Unavailable || error_ == 0) error_ = ENOLCK;
    last_ = Result::Unavailable;
    return last_;
  }
  std::lock_guard<std::mutex> guard(HoldsMutex());
  TCtx ctx;
  LockFound found;
  ctx.Found = &found;
  last_ = MarkHeld(hold_, ctx);
  error_ = last_ == Result::Unavailable ? ctx.Errno : 0;
  if (last_ == Result::Busy && found.LockPath.empty()) NameHolderAt(hold_->LockPath, &found);
  unsure_ = last_ == Result::Unsure || last_ == Result::Busy ? std::move(found) : LockFound();
  return last_;
}

bool FileLock::Kept() const {
  if (hold_ == nullptr) return false;
  std::lock_guard<std::mutex> guard(HoldsMutex());
  if (hold_->Lost) return false;
  if (hold_->LockFd < 0 || HoldTruth(hold_)) return true;
  if (LockFileStillOwn(hold_)) return true;
  hold_->Lost = true;
  return false;
}

std::string FileLock::LeftStanding() const {
  if (hold_ == nullptr) return std::string();
  std::lock_guard<std::mutex> guard(HoldsMutex());
  return hold_->Left;
}

void FileLock::Follow(std::string_view SystemPath) {
  if (hold_ == nullptr) return;
  std::lock_guard<std::mutex> guard(HoldsMutex());
  LockHold* h = hold_;
  // No lock in this folder: the lock file stands already.
  if (h->Kind == kNone && h->Refused) return;
  const int kind = h->Kind == kNone ? kFlock : h->Kind;
  const std::string path(SystemPath);
  TCtx ctx;
  const int fd = ::open(path.c_str(), (kind == kOfd ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    (void)MarkHeld(h, ctx);  // best effort: see below
    return;
  }
  for (const LockHold::TFile& f : h->Files)
    if (f.Dev == st.st_dev && f.Ino == st.st_ino) {
      ::close(fd);
      return;
    }
  for (int i = 0; i < kFollowTries; ++i) {
    const TTry t = kind == kFlock ? TryFlock(fd, path) : TryOfdOn(fd, path);
    if (t == TTry::Refused) break;
    if (t == TTry::Locked) {
      // Files no name leads to any more are let go.
      std::vector<LockHold::TFile> kept;
      for (const LockHold::TFile& f : h->Files) {
        if (StillLinked(f.Fd))
          kept.push_back(f);
        else
          ::close(f.Fd);
      }
      kept.push_back({fd, st.st_dev, st.st_ino});
      h->Files.swap(kept);
      h->Kind = kind;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(fd);
  // The lock file, which every program looks at once it holds a file's
  // lock, guards the name instead. Best effort: a folder where it cannot
  // be made had none of the files that take the name made either.
  (void)MarkHeld(h, ctx);
}

bool FileLock::HeldHere(std::string_view LockPath) {
  const std::string lock(LockPath);
  std::lock_guard<std::mutex> guard(HoldsMutex());
  return FindByLock(lock) != nullptr;
}

void FileLock::Release() {
  found_ = nothing_ = false;
  if (hold_ == nullptr) return;
  std::lock_guard<std::mutex> guard(HoldsMutex());
  if (--hold_->Count <= 0) Drop(hold_);
  hold_ = nullptr;
}

}  // namespace sys
