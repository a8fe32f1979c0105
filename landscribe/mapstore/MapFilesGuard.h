// A map's files as one map to the utilities that delete, copy, move or
// rename files by mask, and that delete small maps: a map a running program
// has open (another program, or this one: its window's maps and its tools')
// is left where it is, with everything of it (its own files, its work
// copies, its journal, its lock file, the temporaries of its saves and
// tools), and named in the operation's report with who holds it; a map a
// killed program left a command half done in is copied or moved only once
// the command is put back, as an open of it would put it back, and named
// when it cannot be.
//
// It is a bulk lock, made for folders of thousands of sheets, over
// sys::FileLock: the system's lock on the map's ".sf" and the lock file
// beside it, taken at the first file of a map met and held while the
// operation goes on, so that no program opens the map halfway through.
// The ".sf" and the lock file are taken by the names the file met leads to;
// a folder is listed once, and only when a map's ".sf" is not there as
// spelled. Nobody is asked anything. What it relies on, and what it does
// where that fails:
//  - The lock (filelock.h says what that rests on). A holder it cannot
//    judge from here (the lock file of a program of another computer, on a
//    share or in a folder without locks) may still run: the map is left as
//    a held one is, and named with its holder.
//  - Every program opens a map by its ".sf". A map found with no ".sf" is
//    open nowhere unless its lock file stands, which a program building a
//    new map of the name makes first; that lock file is judged, and nothing
//    else is taken. Once the operation has deleted or moved a map's ".sf"
//    under the map's lock, nobody can open the map, and the rest of its
//    files, met later, are the person's masks' without another look (a
//    program that starts a new map of that very name in the folder while
//    the operation runs is not looked for).
//  - A killed holder's lock file, taken over, goes with this hold: what the
//    killed program left beside the map (tools' copies, journals) is left
//    to the map's next open, but a replacement of the map's files it left
//    half done is settled first (FinishMapReplace), since nothing would
//    tell the next open of it; a map where that fails is left and named.
//  - Descriptors. Each lock held costs one: past kMaxHeldLocks the one
//    least lately used is let go, so that a tree of thousands of sheets
//    never runs the process out of descriptors (a map met again with its
//    ".sf" in place is locked anew).
//  - Where nothing can be locked and no lock file can be made, the files go
//    as they did before the lock existed: no program can make work copies
//    there either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "landscribe/kernel/FileUtils.h"
#include "platform/sys/filelock.h"

// The ".sf" of the map whose file File is (its own files, work copies,
// tools' copies, new maps built to take its place, their journals, the
// temporaries of saves and copies, the lock file and the claims of it);
// empty for a file of no map. LockFile: File is the lock file or a claim.
std::string MapOfFile(const std::string& File, bool& LockFile);
// Whether File is a map's own ".sf": not a work copy, a tool's copy, a new
// map's build, a journal or a lock file.
[[nodiscard]] bool IsOwnMapFile(const std::string& File);

// A map's name as a report names it: as the file system spells it.
std::string ReportedMapName(const std::string& FileName);
// One line a map for a report of maps left, each after a line break.
std::string MapsInUseText(const std::vector<std::string>& Lines);

// The lines of such a report, each followed by the map: this program has
// it open (its window, or a tool of it); a command a killed program left
// half done in it could not be put back, or its files' replacement
// finished (the journal's message said why); a crashed session's work
// copies stand beside it, which its next open offers. A map another
// program has open, or one that cannot be judged from here may have,
// is named as an open refused names it (MapInUseText: the map and its
// holder).
inline constexpr const char* kMapOpenHereText = "Карта открыта в этой программе: ";
inline constexpr const char* kMapNotSettledText = "Карта оставлена, прерванная в ней команда не отменена: ";
inline constexpr const char* kMapLeftCopiesText =
    "Карта оставлена, рядом рабочие копии сеанса, завершенного аварийно: ";

// Deletes the files of Dir that Mask finds (DeleteFilesInDir), as a folder
// is emptied before it is filled, through a TMapFilesGuard: a map a running
// program has open stays with everything of it, and the maps left are told
// in one message, one line a map (MapsInUseText's lines).
void ClearFolderFiles(const std::string& Mask, const std::string& Dir);

class TMapFilesGuard final : public TBulkFileGuard {
 public:
  // A few dozen descriptors, far below any process's limit.
  static constexpr size_t kMaxHeldLocks = 32;

  TMapFilesGuard() = default;
  TMapFilesGuard(const TMapFilesGuard&) = delete;
  TMapFilesGuard& operator=(const TMapFilesGuard&) = delete;
  // False for a file of a map a running program has open or may have open
  // (this one included), for a map's lock file (the lock's own: one a
  // killed program left is taken over and goes when the lock is let go),
  // and, for a copy or a move, for a map whose killed command could not be
  // put back (told by the journal's settling).
  [[nodiscard, gnu::warn_unused_result]] bool MayTouch(const std::string& File, TBulkFileOp Op) override;
  // Leaves the map of File where it is, named by Line (one of the texts
  // above) and the map; for a map a command finds it must not touch.
  void Leave(const std::string& File, const char* Line);
  // The maps left, one report line each (the texts above followed by
  // ReportedMapName, or MapInUseText), in the order met, each once.
  const std::vector<std::string>& InUse() const { return fInUse; }

 private:
  enum class TState {
    Free,  // held here, or nothing to hold (no ".sf", no lock file)
    Left,  // left, and named
  };
  struct TMap {
    sys::FileLock Lock;
    std::list<TMap*>::iterator Held;  // its place among the locks held
    std::string Sf;  // the system path of its ".sf" (empty: it has none)
    TState State = TState::Free;
    bool SfGone = false;   // its ".sf" was deleted or moved by the operation
    bool Settled = false;  // its journals were looked at
  };
  struct TFolder {
    bool Listed = false;
    std::map<std::string, std::string> Sf;  // the maps' own ".sf" by their names in upper case
    std::set<std::string> Beside;           // the lock files and journals, their names in upper case
  };
  // Takes the lock of the map Own (its ".sf" as a program path) into Map,
  // or leaves it, named; First: the map is met for the first time.
  void Judge(TMap& Map, const std::string& Own, bool First);
  // The folder of the map Own as listed, once, when first asked for.
  const TFolder& Listed(const std::string& Own);
  void Hold(TMap& Map);
  void LetGo(TMap& Map);
  // Adds Line to the report, once for the map Own.
  void Name(const std::string& Own, const std::string& Line);

  std::map<std::string, TMap> fMaps;       // by the map's ".sf" in upper case, '/' for '\'
  std::map<std::string, TFolder> fFolders;  // by the folder in upper case
  std::list<TMap*> fHeld;                   // the maps whose lock is held, the least lately used first
  std::vector<std::string> fInUse;
  std::set<std::string> fNamed;  // the maps named, by key
};
