#include "landscribe/mapstore/KeepJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/SF_Types.h"
#include "platform/sys/clock.h"
#include "platform/sys/file.h"
#include "platform/sys/filefacts.h"
#include "platform/sys/filesteps.h"
#include "platform/sys/path.h"
#include "platform/sys/systemfile.h"
#include "platform/ui/interaction.h"

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full;

uint64_t Round(uint64_t Acc, uint64_t W) {
  Acc += W * kP2;
  Acc = (Acc << 31) | (Acc >> 33);
  return Acc * kP1;
}

// A record as the journal holds it: where its old bytes are.
struct TFound {
  TJournalRecord Rec;  // its fields (a page number made an offset)
  int64_t At;          // offset of its bytes in the journal
};

const std::string& NameOf(const TMapFileNames& N, int I) { return I == 0 ? N.SF : I == 1 ? N.MF : N.HF; }

}  // namespace

uint64_t JournalSum(uint64_t Seed, const void* Data, size_t Count) {
  const uint8_t* p = static_cast<const uint8_t*>(Data);
  uint64_t l[4] = {Seed + kP1, Seed ^ kP2, Seed - kP1, Seed * kP2 + 1};
  for (; Count >= 32; p += 32, Count -= 32) {
    uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    for (int k = 0; k < 4; ++k) l[k] = Round(l[k], w[k]);
  }
  uint64_t h = Round(Round(Round(Round(Count, l[0]), l[1]), l[2]), l[3]);
  for (; Count >= 8; p += 8, Count -= 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = Round(h, w);
  }
  for (; Count > 0; ++p, --Count) h = Round(h, *p);
  h ^= h >> 29;
  return h * kP1;
}

namespace {

// The high and low halves of A * B folded into one word.
inline uint64_t Fold(uint64_t A, uint64_t B) {
  const unsigned __int128 r = static_cast<unsigned __int128>(A) * B;
  return uint64_t(r) ^ uint64_t(r >> 64);
}

inline uint64_t Word(const uint8_t* P) {
  uint64_t w;
  std::memcpy(&w, P, sizeof w);
  return w;
}

inline uint64_t Half(const uint8_t* P) {
  uint32_t w;
  std::memcpy(&w, P, sizeof w);
  return w;
}

constexpr uint64_t kF0 = 0xa0761d6478bd642full, kF1 = 0xe7037ed1a0b428dbull, kF2 = 0x8ebc6af09c88c6e3ull,
                   kF3 = 0x589965cc75374cc3ull;

// Three independent chains over 48-byte blocks, then one over 16-byte
// steps; the last 16 bytes (read where they end, overlapping the steps
// before) close it with the length. Every byte reaches the result through a
// full 64 x 64 multiply.
uint64_t FoldSum(uint64_t Seed, const void* Data, size_t Count) {
  const uint8_t* p = static_cast<const uint8_t*>(Data);
  Seed ^= Fold(Seed ^ kF0, kF1);
  uint64_t a = 0, b = 0;
  if (Count <= 16) {
    if (Count >= 4) {
      const size_t d = (Count >> 3) << 2;
      a = Half(p) << 32 | Half(p + Count - 4);
      b = Half(p + d) << 32 | Half(p + Count - 4 - d);
    } else if (Count > 0) {
      a = uint64_t(p[0]) << 16 | uint64_t(p[Count >> 1]) << 8 | p[Count - 1];
    }
  } else {
    size_t left = Count;
    if (left > 48) {
      uint64_t s1 = Seed, s2 = Seed;
      do {
        Seed = Fold(Word(p) ^ kF1, Word(p + 8) ^ Seed);
        s1 = Fold(Word(p + 16) ^ kF2, Word(p + 24) ^ s1);
        s2 = Fold(Word(p + 32) ^ kF3, Word(p + 40) ^ s2);
        p += 48;
        left -= 48;
      } while (left > 48);
      Seed ^= s1 ^ s2;
    }
    for (; left > 16; p += 16, left -= 16) Seed = Fold(Word(p) ^ kF1, Word(p + 8) ^ Seed);
    a = Word(p + left - 16);
    b = Word(p + left - 8);
  }
  const unsigned __int128 r = static_cast<unsigned __int128>(a ^ kF1) * (b ^ Seed);
  return Fold(uint64_t(r) ^ kF0 ^ Count, uint64_t(r >> 64) ^ kF1);
}

int64_t HeadSize(uint32_t Version) {
  return Version == 1   ? kJournalHeadV1
         : Version == 2 ? kJournalHeadV2
         : Version <= 4 ? kJournalHeadV3
         : Version == 5 ? kJournalHeadV5
                        : int64_t(sizeof(TJournalHead));
}

// Zero says that no command runs.
uint64_t HeadSum(const TJournalHead& H) {
  const size_t tail = H.Version >= 3 ? size_t(HeadSize(H.Version)) - offsetof(TJournalHead, Serial) : sizeof H.Serial;
  const uint64_t sum = JournalSum(JournalSum(0, &H, offsetof(TJournalHead, Sum)), &H.Serial, tail);
  return sum == 0 ? 1 : sum;
}

enum class THead {
  Whole,     // a head of a command, whole: HeadSize(Version) bytes
  CutShort,  // written with the command's first record, before its first write
  Idle,      // guards nothing: the last command's work stands
  NotOurs,   // not a journal of this program
  Unread,    // could not be read
};
THead ReadHead(const sys::File& J, TJournalHead& H) {
  H = TJournalHead{};
  const int64_t got = J.ReadAt(0, &H, sizeof H);
  if (got < 0) return THead::Unread;
  // A head cut short guarded no write: the files are as they were.
  const size_t markHad = size_t(std::min<int64_t>(got, sizeof H.Mark));
  if (std::memcmp(H.Mark, kJournalMark, markHad) != 0) return THead::NotOurs;
  if (got < kJournalHeadV1 || got < HeadSize(H.Version)) return THead::CutShort;
  // What follows a shorter head of an earlier version is its first record,
  // not fields of this one.
  if (H.Version >= 1 && H.Version < kJournalVersion)
    std::memset(reinterpret_cast<char*>(&H) + HeadSize(H.Version), 0, sizeof H - size_t(HeadSize(H.Version)));
  if (H.Version != 1 && H.Sum == 0) return THead::Idle;
  if (H.Version < 1 || H.Version > kJournalVersion || H.Chunk != uint32_t(kJournalChunk) ||
      H.Sum != (H.Version == 1 ? JournalSum(0, &H, offsetof(TJournalHead, Sum)) : HeadSum(H)))
    return THead::NotOurs;
  for (int64_t s : H.Size)
    if (s < 0) return THead::NotOurs;
  return THead::Whole;
}

// Whether Now is the file a head of versions 3 and 4 names as Then, as
// those builds told it. A device's number may change when its file system
// is mounted anew (a network share after a restart): a file on the
// journal's own device is known by its inode and the time it was made.
bool SameFile(const TJournalFile& Then, const sys::FileId& Now, uint64_t JournalDev) {
  if (Then.Ino != Now.Ino) return false;
  if (Then.Born != 0 && Now.Born != 0 && Then.Born != Now.Born) return false;
  return Then.Dev == Now.Dev || Now.Dev == JournalDev;
}

// Whether a ".sf" (a system path) is a map's work copy ("a$$$.sf").
bool IsWorkCopy(const std::string& SF) {
  constexpr std::string_view kTail = "$$$.sf";
  if (SF.size() < kTail.size()) return false;
  for (size_t i = 0; i < kTail.size(); ++i) {
    const char c = SF[SF.size() - kTail.size() + i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kTail[i]) return false;
  }
  return true;
}

constexpr int64_t kSecond = 1000000000;

// Whether birth times that differ by Shift (Now - Then) may be one file's
// on FAT read in another time zone: whole quarter hours, within a day, by
// which the journal's own birth moved as well.
bool ZoneShift(int64_t Shift, const TJournalHead& H, const sys::FileFacts& Journal) {
  constexpr int64_t kQuarter = 15 * 60 * kSecond, kDay = 24 * 3600 * kSecond;
  return Shift % kQuarter == 0 && Shift >= -kDay && Shift <= kDay && H.Self.Born != 0 && Journal.Id.Born != 0 &&
         Journal.Id.Born - H.Self.Born == Shift;
}

enum class TKin {
  Own,    // the files the journal was written for, as far as can be told
  Other,  // files put in their place since, or written after the command
  Doubt,  // may be others: the person is asked
};

// Whether the files Now (SF, MF, HF; SF at the system path SFPath) are
// those the head H of this build names, the journal beside them as Journal
// has it now (see the head of KeepJournal.h). Moved: for a doubt, whether
// it is the files' place (else their changes since).
TKin KinOf(const TJournalHead& H, const sys::FileFacts& Journal, const sys::FileFacts Now[3], const std::string& SFPath,
           bool& Moved) {
  // The journal's times were set as the command wrote, at most a stamp's
  // interval before each write (a journal carried with its files keeps
  // them, a copy of it takes the copy's).
  const int64_t stamp = std::max(Journal.Modified, Journal.Changed),
                latest = stamp + kJournalTimeSlackSeconds * kSecond;
  bool known = true, changed = false;
  // Version 6 on: the files' write times at the keep. The latest of them
  // stands for the command's start by the clock that stamps the files'
  // writes (no write of the command is older); FAT read in another zone
  // moved it with every file, by what the journal's birth says.
  int64_t began = INT64_MIN, zone = 0;
  if (H.Version >= 6) {
    for (const int64_t w : H.Written)
      if (w != 0) began = std::max(began, w);
    if (H.Self.Born != 0 && Journal.Id.Born != 0 && ZoneShift(Journal.Id.Born - H.Self.Born, H, Journal))
      zone = Journal.Id.Born - H.Self.Born;
  }
  for (int f = 0; f < 3; ++f) {
    const TJournalFile& then = H.File[f];
    const sys::FileFacts& now = Now[f];
    // Inode numbers tell files apart only where the file system keeps
    // them, and only on the journal's own file system.
    const bool inodes = now.InodesKept && (now.Id.Dev == then.Dev || now.Id.Dev == Journal.Id.Dev);
    if (inodes && now.Id.Ino != then.Ino) return TKin::Other;
    bool born = false;
    if (then.Born != 0 && now.Id.Born != 0) {
      born = now.Id.Born == then.Born;
      if (!born && !ZoneShift(now.Id.Born - then.Born, H, Journal)) return TKin::Other;
    }
    if (!(inodes || born)) known = false;
    // A file written before the command began is the command's only where
    // it is the very file the keep found, in size and write time (one the
    // command did not write, or a backup of the state before it put back
    // with its times: going back onto it changes nothing); any other is a
    // copy put over it that kept an older time (a backup restored by "cp
    // -p" or "rsync -a"), which nothing else tells where the file system
    // keeps no inode numbers, no birth times and no change times (exFAT).
    const int64_t written = now.Modified - zone;
    if (H.Version >= 6 && H.Written[f] != 0 && now.Modified != 0 && written < began &&
        !(written == H.Written[f] && now.Size == H.Size[f]))
      return TKin::Other;
    // Bytes written after the command's last write are another's: a copy
    // over the file in place, a save, a program of another kind.
    if (now.Modified > latest) return TKin::Other;
    if (now.Changed > latest) changed = true;
  }
  // Files the file system cannot tell apart from others are taken for the
  // journal's where they still are where they were below the folder their
  // disk is mounted on.
  Moved = !known && (H.Place == 0 || JournalPlaceSum(SFPath) != H.Place);
  return Moved || changed ? TKin::Doubt : TKin::Own;
}

// How the whole head H of the journal J stands to the files of the ".sf"
// SF (a system path), whose names are Files (system paths).
TKin KinOfFiles(const TJournalHead& H, const sys::File& J, const std::string& SF, const std::string Files[3],
                bool& Moved) {
  Moved = false;
  if (H.Version < 3) return IsWorkCopy(SF) ? TKin::Own : TKin::Other;
  sys::FileFacts journal, now[3];
  if (!sys::FactsOf(J, journal)) return TKin::Other;
  for (int f = 0; f < 3; ++f)
    if (!sys::SystemFileFacts(Files[f], now[f])) return TKin::Other;
  if (H.Version < 5) {
    for (int f = 0; f < 3; ++f)
      if (!SameFile(H.File[f], now[f].Id, journal.Id.Dev)) return TKin::Other;
    return TKin::Own;
  }
  return KinOf(H, journal, now, SF, Moved);
}

// The journal J's times set to now before files it guards are written, and
// again after a write when the last setting is a stamp's interval old.
class TStamp {
 public:
  explicit TStamp(const sys::File& J) : fJ(J) { Set(); }
  void Due() {
    if (sys::PerformanceCounter() - fAt >= kJournalStampSeconds * sys::PerformanceFrequency()) Set();
  }

 private:
  void Set() {
    // Where the times cannot be set, the file system keeps none to compare.
    (void)sys::TouchFile(fJ);
    fAt = sys::PerformanceCounter();
  }
  const sys::File& fJ;
  int64_t fAt = 0;
};

// Whether a failed open of a file at a system path found nothing there that
// could be a journal (or anything else this program would write over).
bool NothingThere() { return errno == ENOENT || errno == ENOTDIR || errno == EISDIR; }

}  // namespace

std::string JournalPath(const std::string& SFName) { return JournalPathBeside(sys::ToSystemPath(SFName)); }

std::string JournalName(const std::string& SFName) { return sys::FromSystemPath(JournalPath(SFName)); }

TJournalHead MakeJournalHead(const int64_t Size[3], uint64_t Serial, const TJournalFile File[3],
                             const TJournalWhere& Where) {
  TJournalHead h{};
  std::memcpy(h.Mark, kJournalMark, sizeof h.Mark);
  h.Version = kJournalVersion;
  h.Chunk = uint32_t(kJournalChunk);
  for (int f = 0; f < 3; ++f) {
    h.Size[f] = Size[f];
    h.File[f] = File[f];
  }
  h.Serial = Serial;
  h.Self = Where.Self;
  h.Began = Where.Began;
  h.Place = Where.Place;
  for (int f = 0; f < 3; ++f) h.Written[f] = Where.Written[f];
  // Cut to the field, the last byte left NUL.
  std::memcpy(h.Command, Where.Command.data(), std::min(Where.Command.size(), sizeof h.Command - 1));
  h.Sum = HeadSum(h);
  return h;
}

uint64_t JournalRecordSum(uint32_t Version, uint64_t Serial, const TJournalRecord& R, const void* Old) {
  if (Version < 4) return JournalSum(JournalSum(Serial, &R, offsetof(TJournalRecord, Sum)), Old, R.Count);
  const uint64_t fields = Fold(uint64_t(R.Tag) << 32 ^ R.File ^ kF2, uint64_t(R.At) ^ kF3) ^
                          (uint64_t(R.Count) << 32 | R.Spare);
  return FoldSum(Serial ^ fields, Old, R.Count);
}

TJournalRecord MakeJournalRecord(int File, int64_t At, const void* Old, uint32_t Count, uint64_t Serial,
                                 uint32_t Tag) {
  TJournalRecord r{};
  r.Tag = Tag;
  r.File = uint32_t(File);
  r.At = At;
  r.Count = Count;
  r.Sum = JournalRecordSum(kJournalVersion, Serial, r, Old);
  return r;
}

uint64_t JournalPlaceSum(const std::string& SF) {
  std::string place;
  if (!sys::PlaceInFileSystem(SF, place)) return 0;
  const uint64_t sum = JournalSum(0, place.data(), place.size());
  return sum == 0 ? 1 : sum;
}

bool JournalHoldsACommand(const std::string& SFName) {
  sys::File j;
  TJournalHead h{};
  if (!j.OpenSystemPath(JournalPath(SFName), sys::File::kRead)) return false;
  // A head cut short was being written for a command's first write, and is
  // rolled back as the command's (RollBackJournal).
  const THead head = ReadHead(j, h);
  return head == THead::Whole || head == THead::CutShort;
}

TRollBack RollBackJournal(const std::string& SFName, const TJournalAsk& Ask, const std::string& SFSystemPath) {
  const std::string sf = SFSystemPath.empty() ? sys::ToSystemPath(SFName) : SFSystemPath,
                    name = JournalPathBeside(sf);
  sys::File j;
  if (!j.OpenSystemPath(name, sys::File::kRead)) return NothingThere() ? TRollBack::None : TRollBack::Failed;
  const TMapFileNames set = MapFileNames(SFName);
  // Without the files it was kept for, a journal has nothing to go back to.
  if (!sys::FileExists(set.SF) || !sys::FileExists(set.MF) || !sys::FileExists(set.HF)) {
    j.Close();
    return sys::DeleteSystemFile(name) ? TRollBack::None : TRollBack::Failed;
  }
  // A read of the journal that fails is noted as a refused step is, so
  // that the failure told names the journal and why.
  const auto unread = [&name] {
    sys::NoteRefusal(name, errno != 0 ? errno : EIO);
    return TRollBack::Failed;
  };
  const auto read = [&j](int64_t At, void* Buf, int64_t N) {
    errno = 0;
    return j.ReadAt(At, Buf, size_t(N)) == N;
  };
  errno = 0;
  const int64_t length = j.Size();
  if (length < 0) return unread();
  TJournalHead h{};
  errno = 0;
  switch (ReadHead(j, h)) {
    case THead::Unread: return unread();
    case THead::NotOurs: return TRollBack::Refused;
    case THead::CutShort:
      // Written with the command's first record, before its first write:
      // the files are as they were before the command.
      j.Close();
      return sys::DeleteSystemFile(name) ? TRollBack::Done : TRollBack::Failed;
    case THead::Idle: j.Close(); return sys::DeleteSystemFile(name) ? TRollBack::None : TRollBack::Failed;
    case THead::Whole: break;
  }
  // Version 1 kept whole pages, each record naming its page, after a
  // shorter head.
  const bool pages = h.Version == 1;
  const int64_t headSize = HeadSize(h.Version);
  const uint64_t seed = pages ? 0 : h.Serial;
  // Only the files the head names: others in their place (saved over them
  // since, say) would be cut to the old sizes and take old bytes.
  const std::string paths[3] = {sf, sys::ToSystemPath(set.MF), sys::ToSystemPath(set.HF)};
  for (const std::string& p : paths) {
    sys::FileId id;
    if (!sys::SystemFileId(p, id)) return TRollBack::Failed;
  }
  bool moved = false;
  switch (KinOfFiles(h, j, sf, paths, moved)) {
    case TKin::Own: break;
    case TKin::Other: return TRollBack::Refused;
    case TKin::Doubt:
      if (!Ask || !Ask(TJournalDoubt{sys::FromSystemPath(name),
                                     std::string(h.Command, strnlen(h.Command, sizeof h.Command)), h.Began, moved}))
        return TRollBack::Refused;
      break;
  }

  // Every whole record, checked before any file is touched.
  std::vector<TFound> found;
  std::vector<uint8_t> buf(static_cast<size_t>(kJournalChunk));
  for (int64_t at = headSize; at + int64_t(sizeof(TJournalRecord)) <= length;) {
    TJournalRecord r{};
    if (!read(at, &r, sizeof r)) return unread();
    if (r.Count > uint32_t(kJournalChunk) || at + int64_t(sizeof r) + r.Count > length) break;
    if (!read(at + int64_t(sizeof r), buf.data(), r.Count)) return unread();
    const uint64_t sum = JournalRecordSum(h.Version, seed, r, buf.data());
    // The first record that is not whole ends the journal: its write, and
    // any after it, never reached the files. Records of runs came with
    // version 6.
    const bool runs = h.Version >= 6 && r.Tag == kJournalRunsTag;
    if ((r.Tag != kJournalTag && !runs) || sum != r.Sum) break;
    // A whole record holds bytes of a file as it was at the keep.
    if (r.File > 2 || r.At < 0 || r.Count == 0) return TRollBack::Refused;
    if (pages && r.At > h.Size[r.File] / kJournalChunk) return TRollBack::Refused;
    if (pages) {
      r.At *= kJournalChunk;
      if (int64_t(r.Count) != std::min(kJournalChunk, h.Size[r.File] - r.At)) return TRollBack::Refused;
    }
    bool inside = true;
    if (!ForEachJournalRun(r, buf.data(), [&](int64_t Start, const uint8_t*, int64_t Len) {
          inside = inside && Start <= h.Size[r.File] - Len;
        }) ||
        !inside)
      return TRollBack::Refused;
    found.push_back({r, at + int64_t(sizeof r)});
    at += int64_t(sizeof r) + r.Count;
  }
  // A file shorter than at the keep lost bytes to a cut, which are kept
  // before it is made: a file whose lost bytes no record holds was not the
  // one the journal was written for.
  sys::File files[3];
  for (int f = 0; f < 3; ++f) {
    if (!files[f].Open(NameOf(set, f), sys::File::kReadWrite)) return TRollBack::Failed;
    const int64_t now = files[f].Size();
    if (now < 0) return TRollBack::Failed;
    if (now >= h.Size[f]) continue;
    std::vector<std::pair<int64_t, int64_t>> held;
    for (const TFound& r : found) {
      if (int(r.Rec.File) != f) continue;
      if (r.Rec.Tag == kJournalTag) {
        held.emplace_back(r.Rec.At, r.Rec.At + r.Rec.Count);
        continue;
      }
      if (!read(r.At, buf.data(), r.Rec.Count)) return unread();
      // Its runs were checked whole above.
      (void)ForEachJournalRun(r.Rec, buf.data(), [&](int64_t Start, const uint8_t*, int64_t Len) {
        held.emplace_back(Start, Start + Len);
      });
    }
    std::sort(held.begin(), held.end());
    int64_t covered = now;
    for (const auto& [from, till] : held) {
      if (from > covered) break;
      covered = std::max(covered, till);
    }
    if (covered < h.Size[f]) return TRollBack::Refused;
  }
  // Going back writes the files as the command did: a process killed
  // meanwhile leaves files whose times the journal's still cover.
  TStamp stamp(j);
  for (int f = 0; f < 3; ++f) {
    if (files[f].Size() != h.Size[f] && !files[f].SetSize(h.Size[f])) return TRollBack::Failed;
    stamp.Due();
  }
  // The earliest record of a byte holds its bytes at the keep: the records
  // go back last to first, so that it is the one that stands.
  for (auto r = found.rbegin(); r != found.rend(); ++r) {
    if (!read(r->At, buf.data(), r->Rec.Count)) return unread();
    bool written = true;
    // Its runs were checked whole above.
    (void)ForEachJournalRun(r->Rec, buf.data(), [&](int64_t Start, const uint8_t* Old, int64_t Len) {
      written = written && files[r->Rec.File].WriteAt(Start, Old, size_t(Len));
    });
    if (!written) return TRollBack::Failed;
    stamp.Due();
  }
  for (sys::File& f : files) f.Close();
  j.Close();
  return sys::DeleteSystemFile(name) ? TRollBack::Done : TRollBack::Failed;
}

bool SetJournalAside(const std::string& Journal, bool Told) {
  std::string aside;
  bool moved = false;
  // An earlier one set aside is kept as well.
  for (int n = 1; n <= 99 && !moved; ++n) {
    aside = Journal.substr(0, Journal.size() - JournalPathBeside("").size()) + kJournalAsideTail +
            (n > 1 ? std::to_string(n) : std::string());
    moved = sys::MoveSystemFile(Journal, aside, false);
    if (!moved && errno != EEXIST) break;
  }
  if (moved && Told) return true;
  const std::string told =
      kJournalRefusedText + sys::FromSystemPath(Journal) +
      (moved ? kJournalSetAsideText + sys::FromSystemPath(aside) : std::string(kJournalNotSetAsideText));
  ui::MessageBox(told, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
  return moved;
}

std::string JournalDoubtText(const TJournalDoubt& Doubt) {
  std::string began;
  if (Doubt.Began != 0) {
    const time_t at = time_t(Doubt.Began / kSecond);
    struct tm t {};
    char b[32];
    if (localtime_r(&at, &t) != nullptr &&
        std::snprintf(b, sizeof b, "%02d.%02d.%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                      t.tm_hour, t.tm_min, t.tm_sec) > 0)
      began = std::string(", начатой ") + b;
  }
  const std::string command = Doubt.Command.empty() ? std::string() : " «" + Doubt.Command + "»";
  return "Журнал прерванной команды" + command + began + ": " + Doubt.Journal + "\nФайлы карты рядом с ним " +
         (Doubt.Moved ? "перенесены или скопированы из другой папки"
                      : "изменялись после команды (их свойства, или они скопированы поверх с прежним временем)") +
         ", и нельзя сказать наверняка, что это те самые файлы, в которых команда была прервана.\n"
         "Вернуть файлы карты к состоянию до этой команды? Если нет, журнал не будет применен и "
         "сохранится под другим именем, а в файлах может остаться часть работы команды.";
}

TRollBack SettleJournal(const std::string& SFName, const std::string& SFSystemPath) {
  const uint64_t refusals = sys::LastRefusalNumber();
  bool asked = false, yes = false;
  const TRollBack r = RollBackJournal(
      SFName,
      [&asked, &yes](const TJournalDoubt& Doubt) {
        asked = true;
        yes = ui::MessageBox(JournalDoubtText(Doubt), std::string(), ui::MsgKind::Confirmation,
                             ui::MsgButtons::YesNoDefaultNo) == ui::mrYes;
        return yes;
      },
      SFSystemPath);
  if (r != TRollBack::Refused && r != TRollBack::Failed) return r;
  // The journal RollBackJournal looked at.
  const std::string journal = SFSystemPath.empty() ? JournalPath(SFName) : JournalPathBeside(SFSystemPath);
  // Declined, it is set aside without another word.
  if (r == TRollBack::Refused) return SetJournalAside(journal, asked && !yes) ? TRollBack::Refused : TRollBack::Failed;
  const TMapFileNames set = MapFileNames(SFName);
  const std::string why = RefusalText(sys::RefusalSince(refusals));
  ui::MessageBox(kJournalFailedText + sys::FromSystemPath(journal) + ":\n" + set.SF + "\n" + set.MF + "\n" + set.HF +
                     (why.empty() ? std::string() : "\n" + why) + kJournalFailedTail,
                 std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
  return r;
}

TOldJournal LookAtOldJournal(const std::string& SFSystemPath) {
  TOldJournal old;
  const std::string name = JournalPathBeside(SFSystemPath);
  sys::File j;
  if (!j.OpenSystemPath(name, sys::File::kRead)) {
    // Something there that cannot be read is no one's to delete.
    if (!NothingThere()) old.Path = name;
    return old;
  }
  old.Path = name;
  TJournalHead h{};
  switch (ReadHead(j, h)) {
    case THead::CutShort:
    case THead::Idle: old.Theirs = true; return old;
    case THead::NotOurs:
    case THead::Unread: return old;
    case THead::Whole: break;
  }
  const std::string program = sys::FromSystemPath(SFSystemPath);
  const std::string files[3] = {SFSystemPath, sys::ToSystemPath(ChangeFileExt(program, ".mf")),
                                sys::ToSystemPath(ChangeFileExt(program, ".hf"))};
  sys::FileId now;
  bool there = true, moved = false;
  for (int f = 0; f < 3; ++f) there = sys::SystemFileId(files[f], now) && there;
  // One that may be of other files is kept for the person.
  old.Theirs = !there || KinOfFiles(h, j, SFSystemPath, files, moved) == TKin::Own;
  return old;
}

bool ClearOldJournal(const TOldJournal& Old) {
  if (Old.Path.empty()) return true;
  if (Old.Theirs && (sys::DeleteSystemFile(Old.Path) || NothingThere())) return true;
  return SetJournalAside(Old.Path);
}
