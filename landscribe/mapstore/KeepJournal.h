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
// and what tells the three files from any others: device, inode and the
// time each was made), then records appended in order, one per run of
// bytes first overwritten: TJournalRecord (file, offset, byte count, a sum
// seeded with the serial over its fields and the bytes), then the old
// bytes. Only the bytes a write replaces are kept, so that a command
// touching a few objects of a big map writes a few hundred bytes, not a
// page per object; a command that rewrites whole pages keeps whole pages.
// No two records hold the same byte. The write into the map follows its
// record, so a record cut short by the kill (the last one, or garbage left
// after it by a write that failed, or a record of an earlier command, whose
// serial differs) guarded no write and ends the journal; every record
// before it is whole.
//
// A journal is found by the name of the files it guards, spelled as the
// file system has the ".sf" ("a$$$.sf.keep~"), never by a name that merely
// equals it ignoring case: two maps whose names differ only in case each
// have their own. It goes back only onto the very files it was written
// for: files put in their place since (a map saved over them, copied back
// from elsewhere) are other files, however well their sizes fit.
//
// The journal file lives as long as the open map and serves one command
// after another: a head whose sum is zero guards nothing (no command runs,
// or the last one's work stands). The sum is the head's last word written
// when a command begins and cleared when the command ends, each time one
// aligned store or one write, so that a kill at any moment leaves a head
// that is either whole or idle. The file goes when the map is closed.
#pragma once
#include <cstddef>
#include <cstdint>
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
static_assert(sizeof(TJournalHead) == 128, "journal head layout");
static_assert(offsetof(TJournalHead, Sum) % 8 == 0, "one aligned store sets the sum");
static_assert(sizeof(TJournalRecord) == 32, "journal record layout");

inline constexpr char kJournalMark[8] = {'L', 'S', 'K', 'E', 'E', 'P', 'J', '1'};
inline constexpr uint32_t kJournalVersion = 4;
inline constexpr uint32_t kJournalTag = 0x45474150;  // "PAGE"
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
// The head and record with their sums set, as this build writes them.
TJournalHead MakeJournalHead(const int64_t Size[3], uint64_t Serial, const TJournalFile File[3]);
TJournalRecord MakeJournalRecord(int File, int64_t At, const void* Old, uint32_t Count, uint64_t Serial);
inline TJournalFile JournalFileOf(const sys::FileId& Id) { return {Id.Dev, Id.Ino, Id.Born}; }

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
[[nodiscard]] TRollBack RollBackJournal(const std::string& SFName);
// RollBackJournal as a map is opened, each outcome told once: a journal
// refused is set aside (SetJournalAside) and the files left as they are
// (Refused; Failed when it could not be set aside, so that the map does not
// open and no command of it writes a journal of its own over it); one
// whose files could not be put back is told (kJournalFailedText, with the
// files) and stays for the next open (Failed).
[[nodiscard]] TRollBack SettleJournal(const std::string& SFName);
// Renames the journal at the system path Journal out of the way (a name
// ending in kJournalAsideTail) and tells so, once: kJournalRefusedText,
// the journal, then kJournalSetAsideText and its new name, or
// kJournalNotSetAsideText when it could not be renamed (false: it stays).
[[nodiscard]] bool SetJournalAside(const std::string& Journal);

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
