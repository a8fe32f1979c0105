// The rollback journal of a kept map (TSFFile::BeginKeep): the old bytes of
// the map's working files that a command overwrites or cuts, and the files'
// lengths before it, written to a file beside them before the write that
// changes them, so that a process killed in the middle of the command
// leaves what its files need to go back to the state before it. Never
// flushed to the platter: a killed process loses nothing the page cache
// holds. A command's head is written at its first write (a command that
// writes nothing costs nothing, and its head alone, for a command that only
// appends, cuts the files back to their lengths); one found guarding a
// command when a map is opened is from a killed session.
//
// Layout: a head (TJournalHead: mark, version, the most bytes a record
// holds, the three files' sizes at the keep, a sum, the command's serial,
// what tells the three files from any others: device, inode and the time
// each was made; and the journal's own, when the command began, a sum of
// the ".sf"'s place below the folder its file system is mounted on, the
// command's name as the person started it, and, where their file system
// keeps no inode numbers, the files' write times as the command found them),
// then records appended in order: TJournalRecord (file, offset, byte
// count, a sum seeded with the serial over its fields and the bytes), then
// the old bytes of one run (kJournalTag), or of several runs of one file in
// its order, each after its skip and length (kJournalRunsTag: a pass that
// rewrites objects here and there keeps their bytes and none between them,
// a record per page's worth). Only the bytes a write replaces are kept, so
// that a command touching a few objects of a big map writes a few hundred
// bytes, not a page per object; a command that rewrites whole pages keeps
// whole pages.
// A byte is kept once while the map object remembers keeping it; one it has
// forgotten (a command past kHeldRuns runs, come back to bytes it wrote long
// before) is kept again, as the command left it: records may overlap, and
// go back from the last to the first, so that the earliest record of a
// byte, its bytes at the keep, stands. The write into the map follows its
// record, so a record cut short by the kill (the last one, or garbage left
// after it by a write that failed, or a record of an earlier command, whose
// serial differs) guarded no write and ends the journal; every record
// before it is whole. A record that cannot be written stops the command's
// writes there: none is made without its record on disk.
//
// A journal is found by the name of the files it guards, spelled as the
// file system has the ".sf" ("a$$$.sf.keep~"), never by a name that merely
// equals it ignoring case: two maps whose names differ only in case each
// have their own.
//
// It goes back only onto the very files it was written for, which may
// have been carried on their disk to another computer and mounted anywhere
// since; never onto files put in their place (a map saved over them by a
// rename, a backup copied over them in place, a copy of their folder
// elsewhere), however well their sizes fit. What it relies on, and what it
// does where each fails (platform/sys/filefacts.h says where each does):
//  - inode numbers, compared only where the file system keeps them at every
//    mount and the files are on the journal's own file system: another
//    number is another file. FAT, exFAT, file systems run as a user process
//    and shares give them anew at each mount, so there they tell nothing;
//  - birth times, where the file system keeps them: another time is another
//    file (a copy, a file saved over by a rename), unless every file and the
//    journal moved by the same whole quarter hours (FAT read in another
//    time zone), which tells nothing. A copy over a file in place keeps it;
//  - the files' times against the journal's, both stamped by the one clock
//    that wrote the disk (a share's server, or the computer that had it),
//    so that a disk carried elsewhere, or read in another zone, keeps them
//    in step: while a command writes, the journal's times are set to now at
//    most kJournalStampSeconds apart (TSFFile::StampJournal), and so while
//    the files go back. A file written more than kJournalTimeSlackSeconds
//    after the journal's time is another's (a copy over it, a save, another
//    program): refused. One whose change time alone is later (attributes
//    changed, or a copy over it that kept the old write time) is a doubt,
//    asked. A copy over in place, or a save, within those seconds of the
//    kill, or on a computer whose clock runs behind the one that wrote the
//    disk, is not told by the times; where the file system keeps no times
//    at all, they tell nothing. On a share that sets a file's times by this
//    computer's clock but stamps writes by the server's, a clock behind the
//    server's by more than the slack makes the command's own files look
//    written since: the journal is refused and told, never applied wrongly.
//    Both ways, a put back stamps the journal as it writes, so that one
//    that outlasts the slack and is killed is still the journal's;
//  - the files' write times at the keep, which the head holds (version 6
//    on), by the same clock that stamps the files' writes: none of the
//    command's writes is older than the latest of them, so a file older
//    than that is the journal's only where it is, in size and write time,
//    the very file the keep found (one the command did not write, or a
//    backup of the state before the command put back with its times: going
//    back onto it changes nothing); any other older file is a copy put over
//    it that kept an older time ("cp -p", "rsync -a", a file manager's
//    copy): refused. This is what tells such a copy where the file system
//    keeps no inode numbers, no birth times and no change time of its own
//    (exFAT and FAT: the change time reads as the write time). They are
//    taken only where the file system keeps no inode numbers (asked when
//    the journal is made): asking a file for its times makes its next
//    write stamp a fine-grained time and write the inode anew, a cost at
//    every command for nothing where the inode or the change time tells
//    such a copy (it is then a doubt, and asked). FAT read in
//    another time zone moves every time by the shift its birth times show;
//    where none are kept and the zone moved the times back, the files the
//    command did not write look older than they were: the journal is
//    refused and told, never applied wrongly. A copy that keeps a write
//    time between the latest at the keep and the command's start (one made
//    elsewhere in those moments) is not told by it;
//  - the ".sf"'s place below the folder its file system is mounted on:
//    where neither inode numbers nor birth times tell the files, a place
//    other than the command's (a copy of the folder, or the folder moved)
//    is a doubt, asked; the same place is taken for the same files, so that
//    a copy of the folder at the same place of another such disk, made
//    after the kill with the times kept, is taken for the disk itself;
//  - the clock of the computer that ran the command, only to tell the
//    person when the command began.
// A doubt is asked (SettleJournal, "Да" goes back, "Нет" the default); a
// journal refused or declined is set aside for the person, and work copies
// beside it are offered as ones that may hold part of the command. The
// question names the command by the caption of the button or menu item the
// person started it with (ui::RunningCommand); a command started otherwise
// (a mouse edit on the map) is named by its time alone. What tells the files
// costs the open of the map (the place) and the command's first write (the
// head), and a look at the clock a write; no record carries any of it.
// Heads of versions 3 and 4 name the files by device, inode and birth
// alone and are gone back onto as those builds did; heads of version 5,
// without the files' write times, as that build did.
//
// The journal file lives as long as the open map and serves one command
// after another: a head whose sum is zero guards nothing (no command runs,
// or the last one's work stands, or has been put back). A put back by the
// map itself that a write refuses half way leaves the head as it stands,
// stamped over the put back's writes, and the journal beside the files when
// the map is closed: the next open finishes the put back, as after a kill
// (TSFFile::RestoreKept). The sum is the head's last word written
// when a command begins and cleared when the command ends, each time one
// aligned store or one write, so that a kill at any moment leaves a head
// that is either whole or idle. The file goes when the map is closed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "platform/sys/file.h"

#pragma pack(push, 1)
// A guarded file as the head names it (sys::FileId).
struct TJournalFile {
  uint64_t Dev;
  uint64_t Ino;
  int64_t Born;  // 0: not kept by the file system
};
struct TJournalHead {
  char Mark[8];
  uint32_t Version;
  uint32_t Chunk;  // the most bytes one record holds
  int64_t Size[3];  // ".sf", ".mf", ".hf" at the keep
  uint64_t Sum;     // over the other fields; 0: no command runs
  uint64_t Serial;  // the command's (version 2 on)
  TJournalFile File[3];  // ".sf", ".mf", ".hf" (version 3 on)
  // Version 5 on:
  TJournalFile Self;  // the journal file itself as it was made
  int64_t Began;      // the command's start by this computer's clock, nanoseconds since 1970 (0: unknown)
  uint64_t Place;     // JournalPlaceSum of the ".sf" (0: it could not be told)
  char Command[64];   // the command as the person started it (ui::RunningCommand), NUL-padded; empty: unknown
  // Version 6 on:
  int64_t Written[3];  // the files' write times at the keep, nanoseconds since 1970 (0: unknown)
};
struct TJournalRecord {
  uint32_t Tag;
  uint32_t File;   // 0 ".sf", 1 ".mf", 2 ".hf"
  int64_t At;      // offset of the bytes in the file (version 1: a page number, times Chunk)
  uint32_t Count;  // old bytes that follow
  uint32_t Spare;
  uint64_t Sum;  // over the fields before it and the bytes
};
#pragma pack(pop)
static_assert(sizeof(TJournalFile) == 24, "journal file layout");
static_assert(sizeof(TJournalHead) == 256, "journal head layout");
static_assert(offsetof(TJournalHead, Sum) % 8 == 0, "one aligned store sets the sum");
static_assert(sizeof(TJournalRecord) == 32, "journal record layout");

inline constexpr char kJournalMark[8] = {'L', 'S', 'K', 'E', 'E', 'P', 'J', '1'};
inline constexpr uint32_t kJournalVersion = 6;
inline constexpr uint32_t kJournalTag = 0x45474150;  // "PAGE"
// A record of runs (version 6 on): the old bytes of several runs of one
// file, in the file's order, none of the bytes between them. Its bytes are,
// run after run, a TJournalRun and the run's old bytes; the first run
// starts at the record's At plus its Skip. A pass that rewrites one object
// in three keeps their bytes in a record per page's worth of them, at the
// cost of eight bytes a run.
inline constexpr uint32_t kJournalRunsTag = 0x534E5552;  // "RUNS"
#pragma pack(push, 1)
struct TJournalRun {
  uint32_t Skip;  // bytes after the end of the run before (the first: after At)
  uint32_t Len;   // old bytes that follow
};
#pragma pack(pop)
static_assert(sizeof(TJournalRun) == 8, "journal run layout");
// The most bytes one record holds: a page of the map object's deferred
// writes.
inline constexpr int64_t kJournalChunk = 65536;
// Earlier builds left heads that name no file: version 2 (its head the
// first 56 bytes of this one's, its sum over the fields before Sum and the
// serial) and version 1 (whole pages only, each record naming its page; its
// head the first 48 bytes, its sum over the fields before Sum). Nothing in
// them tells whether the files are still those they were written for, so
// they go back only onto work copies ("a$$$.sf"), which nothing saves over
// and which are made anew only with their journal deleted; beside a map's
// own files, which a save may have replaced since, they are refused.
inline constexpr int64_t kJournalHeadV1 = 48;
inline constexpr int64_t kJournalHeadV2 = 56;
// Versions 3 and 4 left the first 128 bytes of this head: the files by
// their device, inode and birth alone, gone back onto as they were.
inline constexpr int64_t kJournalHeadV3 = 128;
// Version 5 left the first 232 bytes (no write times), gone back onto as
// that build did.
inline constexpr int64_t kJournalHeadV5 = 232;

// The journal of the files whose ".sf" is SFName (a program path): a
// system path, the ".sf" spelled as the file system has it (JournalPath),
// and the same as program text (JournalName).
std::string JournalPath(const std::string& SFName);
std::string JournalName(const std::string& SFName);
// The journal of a ".sf" at a system path taken as it is.
inline std::string JournalPathBeside(const std::string& SFSystemPath) { return SFSystemPath + ".keep~"; }
// Where a journal that is not applied is set aside: a name that no open
// takes for a journal ("a.sf.keep-unapplied", then "...-unapplied2" and on
// where that is taken), kept for the person.
inline constexpr const char* kJournalAsideTail = ".keep-unapplied";

// A sum for telling a whole head from one cut short or overwritten by a
// failed write: four 64-bit lanes. It was the records' sum too until
// version 3.
[[nodiscard]] uint64_t JournalSum(uint64_t Seed, const void* Data, size_t Count);
// The sum of a record R (its fields before Sum) and the Old bytes that
// follow it, as a journal of Version has it, seeded with the command's
// Serial. From version 4 on it is one pass of 128-bit multiplies over the
// bytes, with the fields folded into its seed: a command that changes a few
// objects writes a record for each, and the old sum's chain of steps on
// short records was a good part of what keeping them cost.
[[nodiscard]] uint64_t JournalRecordSum(uint32_t Version, uint64_t Serial, const TJournalRecord& R, const void* Old);
// What a head of this build says of where and when its command ran, besides
// the files.
struct TJournalWhere {
  TJournalFile Self{};  // the journal
  int64_t Began = 0;
  uint64_t Place = 0;
  std::string Command;  // cut to what the head holds
  int64_t Written[3] = {0, 0, 0};
};
// The head and record with their sums set, as this build writes them.
TJournalHead MakeJournalHead(const int64_t Size[3], uint64_t Serial, const TJournalFile File[3],
                             const TJournalWhere& Where = TJournalWhere{});
TJournalRecord MakeJournalRecord(int File, int64_t At, const void* Old, uint32_t Count, uint64_t Serial,
                                 uint32_t Tag = kJournalTag);
// Calls Fn(Start, Bytes, Len) for each run a whole record R holds (Old: its
// bytes), of either kind, in the file's order: false, before any call, when
// a record of runs is not made of whole runs of at least a byte each that
// fill it, or a run would start past INT64_MAX.
template <class TFn>
[[nodiscard]] bool ForEachJournalRun(const TJournalRecord& R, const uint8_t* Old, TFn&& Fn);
inline TJournalFile JournalFileOf(const sys::FileId& Id) { return {Id.Dev, Id.Ino, Id.Born}; }
// The sum a head keeps of the place of the ".sf" at the system path SF
// below the folder its file system is mounted on (sys::PlaceInFileSystem);
// 0 when it cannot be told.
[[nodiscard]] uint64_t JournalPlaceSum(const std::string& SF);
// The journal's file times are set to now at most this often while a
// command writes the files it guards (TSFFile::StampJournal), and the
// files' times may run this much past the journal's and still be taken for
// the command's own writes: the interval, FAT's two-second steps and a
// margin.
inline constexpr int64_t kJournalStampSeconds = 1;
inline constexpr int64_t kJournalTimeSlackSeconds = 5;

// Why a put back failed where no step was refused, after the journal's
// name: its records could not be read back whole.
inline constexpr const char* kJournalUnreadText = "журнал не читается целиком";

// Whether the journal of the working ".sf" SFName guards a command (one
// runs, or was killed, its head whole or cut short): a journal there whose
// head is idle does not, nor does a file that is no journal.
[[nodiscard]] bool JournalHoldsACommand(const std::string& SFName);

enum class TRollBack {
  None,      // no journal there, or an idle one (deleted, as is one without
             // the working files)
  Done,      // the files went back to the state before the command; the
             // journal is deleted
  Refused,   // a journal not of these files, or not a journal: not applied,
             // the files and the journal left as they are
  Failed,    // the journal could not be read or the files not written back:
             // the journal stays for the next try
};
// Puts the working files of SFName (its ".sf", ".mf", ".hf") back as the
// journal beside them says: each file to its size at the keep, each
// recorded run of bytes to its old bytes; then deletes the journal. A
// journal is read whole and checked before any byte is written: a head or a
// whole record that is not this program's, files other than those the head
// names, bytes outside the file's old size, or a file shorter than its old
// size where no record holds the bytes cut refuse it. Going back again is
// harmless: a process killed while it goes back leaves the journal, and the
// next open goes back once more.
//
// Whether the files are the ones the journal was written for is told, for
// a journal of this build, as the head of this file says: files known to
// be others, or written after the command, refuse it; files that may be
// others (moved from another folder where nothing but their place tells
// them, or changed in their attributes since) are a doubt, which Ask
// settles (true: go back; without Ask the journal is refused).
struct TJournalDoubt {
  std::string Journal;  // its name (program text)
  std::string Command;  // the command it would undo (TJournalHead::Command), or empty
  int64_t Began = 0;    // when its command began (TJournalHead::Began)
  bool Moved = false;   // the files' place differs (else: changed since)
};
using TJournalAsk = std::function<bool(const TJournalDoubt&)>;
// SFSystemPath: the ".sf" as the file system has it where the caller knows
// (the map's lock took it there: TakeMapLock), the journal then looked for
// beside it by its open alone, the one system call an open of a map with
// no journal pays; empty: found as ToSystemPath finds it.
[[nodiscard]] TRollBack RollBackJournal(const std::string& SFName, const TJournalAsk& Ask = nullptr,
                                        const std::string& SFSystemPath = std::string());
// The question put for a doubt: the journal, the command it would undo and
// when it began, why the files may not be its own, and what each answer
// does.
std::string JournalDoubtText(const TJournalDoubt& Doubt);
// RollBackJournal as a map is opened, each outcome told once: a doubt is
// asked (JournalDoubtText, "Да" goes back, "Нет" the default: going back
// onto files that are others' would put old bytes into them); a journal refused is set aside
// (SetJournalAside, told unless the person has just declined it) and the
// files left as they are
// (Refused; Failed when it could not be set aside, so that the map does not
// open and no command of it writes a journal of its own over it); one
// whose files could not be put back is told (kJournalFailedText, with the
// files) and stays for the next open (Failed). SFSystemPath as for
// RollBackJournal.
[[nodiscard]] TRollBack SettleJournal(const std::string& SFName, const std::string& SFSystemPath = std::string());
// Renames the journal at the system path Journal out of the way (a name
// ending in kJournalAsideTail) and tells so, once: kJournalRefusedText,
// the journal, then kJournalSetAsideText and its new name, or
// kJournalNotSetAsideText when it could not be renamed (false: it stays).
// Told: the person has just declined the journal, and only a failure to
// rename it is said.
[[nodiscard]] bool SetJournalAside(const std::string& Journal, bool Told = false);

// The journal beside files of a map that this program is about to delete or
// put others in place of (a save over the map, a new map or fresh work
// copies of its name), looked at while they are still there: Theirs when it
// guards those very files, guards nothing, or has no files left to go back
// to, and so goes with them.
struct TOldJournal {
  std::string Path;  // its system path; empty: there is none
  bool Theirs = false;
};
// SFSystemPath: the ".sf" as the file system has it (or as it would be made).
[[nodiscard]] TOldJournal LookAtOldJournal(const std::string& SFSystemPath);
// Once the files go: a journal of theirs is deleted; any other is set aside
// (SetJournalAside). False when it stays where it is (told): the map's own
// journal could not be made there.
[[nodiscard]] bool ClearOldJournal(const TOldJournal& Old);

template <class TFn>
bool ForEachJournalRun(const TJournalRecord& R, const uint8_t* Old, TFn&& Fn) {
  if (R.Tag == kJournalTag) {
    Fn(R.At, Old, int64_t(R.Count));
    return true;
  }
  if (R.Tag != kJournalRunsTag) return false;
  // Checked whole first: a record half applied would be worse than none.
  for (int pass = 0; pass < 2; ++pass) {
    int64_t at = R.At;
    for (uint32_t k = 0; k < R.Count;) {
      TJournalRun run;
      if (R.Count - k < sizeof run) return false;
      std::memcpy(&run, Old + k, sizeof run);
      k += uint32_t(sizeof run);
      if (run.Len == 0 || run.Len > R.Count - k || at > INT64_MAX - int64_t(run.Skip) - int64_t(run.Len)) return false;
      at += run.Skip;
      if (pass == 1) Fn(at, Old + k, int64_t(run.Len));
      at += run.Len;
      k += run.Len;
    }
  }
  return true;
}
