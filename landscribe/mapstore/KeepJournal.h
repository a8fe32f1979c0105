// The rollback journal of a kept map (TSFFile::BeginKeep): the old bytes of
// every page of the map's working files that a command overwrites or cuts,
// written to a file beside them before the write that replaces them, so
// that a process killed in the middle of the command leaves what its files
// need to go back to the state before it. Written with plain writes, never
// flushed to the platter: a killed process loses nothing the page cache
// holds. The journal is made at the command's first write (a command that
// writes nothing costs nothing) and deleted when the command ends or has
// been put back; one found when a map is opened is from a killed session.
//
// Layout: a head (TJournalHead: mark, version, page size, the three files'
// sizes at the keep, a sum over them), then records appended in order, one
// per page: TJournalRecord (file, page, byte count, a sum over the head's
// fields and the bytes), then the page's old bytes. The page's write into
// the map follows its record, so a record cut short by the kill (the last
// one, or garbage left after it by a write that failed) guarded no write and
// is ignored; every record before it is whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct TJournalHead {
  char Mark[8];
  uint32_t Version;
  uint32_t PageSize;
  int64_t Size[3];  // ".sf", ".mf", ".hf" at the keep
  uint64_t Sum;     // over the fields before it
};
struct TJournalRecord {
  uint32_t Tag;
  uint32_t File;   // 0 ".sf", 1 ".mf", 2 ".hf"
  int64_t Page;    // byte offset Page * PageSize
  uint32_t Count;  // old bytes that follow: the page, cut at the file's old end
  uint32_t Spare;
  uint64_t Sum;  // over the fields before it and the bytes
};
#pragma pack(pop)
static_assert(sizeof(TJournalHead) == 48, "journal head layout");
static_assert(sizeof(TJournalRecord) == 32, "journal record layout");

inline constexpr char kJournalMark[8] = {'L', 'S', 'K', 'E', 'E', 'P', 'J', '1'};
inline constexpr uint32_t kJournalVersion = 1;
inline constexpr uint32_t kJournalTag = 0x45474150;  // "PAGE"
// A page of the journal: the deferred writes' page of the map object.
inline constexpr int64_t kJournalPage = 65536;

// The journal of the map whose working ".sf" is SFName.
inline std::string JournalName(const std::string& SFName) { return SFName + ".keep~"; }

// A sum for telling a whole record from one cut short or overwritten by a
// failed write: four 64-bit lanes, fast enough to cost little beside the
// write of the bytes it covers.
[[nodiscard]] uint64_t JournalSum(uint64_t Seed, const void* Data, size_t Count);
// The head and record with their sums set.
TJournalHead MakeJournalHead(const int64_t Size[3]);
TJournalRecord MakeJournalRecord(int File, int64_t Page, const void* Old, uint32_t Count);

enum class TRollBack {
  None,      // no journal there (one without the working files is deleted)
  Done,      // the files went back to the state before the command; the
             // journal is deleted
  Refused,   // a journal not of these files, or not a journal: not applied,
             // the files and the journal left as they are
  Failed,    // the journal could not be read or the files not written back:
             // the journal stays for the next try
};
// Puts the working files of SFName (its ".sf", ".mf", ".hf") back as the
// journal beside them says: each file to its size at the keep, each
// recorded page to its old bytes; then deletes the journal. A journal is
// read whole and checked before any byte is written: a head or a whole
// record that is not this program's, a page outside the file's old size, or
// a file shorter than its old size where no record holds the bytes cut
// refuse it. Going back again is harmless: a process killed while it goes
// back leaves the journal, and the next open goes back once more.
[[nodiscard]] TRollBack RollBackJournal(const std::string& SFName);
// RollBackJournal as a map is opened: a journal refused is told (with
// kJournalRefusedText) and deleted, the files left as they are; one whose
// files could not be put back is told (kJournalFailedText) and stays.
[[nodiscard]] TRollBack SettleJournal(const std::string& SFName);
