// A map's files as one map to the utilities that delete, copy or move
// files by mask: a map another program has open is left where it is, with
// everything of it (its own files, its work copies, its journal, its lock
// file, the temporaries of its saves and tools), and named in the
// operation's report; a map a killed program left a command half done in is
// copied or moved only once the command is put back, as an open of it
// would put it back.
//
// It rests on the map's lock (TakeMapLock: the system's lock on the map's
// ".sf" and the lock file beside it), taken at the first file of a map met
// and held while the operation goes on, so that no program opens the map
// halfway through. Each lock held costs a descriptor: past kMaxHeldLocks
// the one least lately used is let go (a map found again is locked anew),
// so that a tree of thousands of sheets never runs the process out of
// descriptors, without which no lock could be taken and nothing would be
// known of any map. Where the lock cannot tell (a folder where nothing can
// be locked and no lock file can be made), the files go as they did before
// the lock existed: no program can make work copies there either. A map
// this program has open is the person's own to treat as they ask.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "landscribe/kernel/FileUtils.h"
#include "platform/sys/filelock.h"

// The ".sf" of the map whose file File is (its own files, work copies,
// tools' copies, new maps built to take its place, their journals, the
// temporaries of saves and copies, the lock file and the claims of it);
// empty for a file of no map. LockFile: File is the lock file or a claim.
std::string MapOfFile(const std::string& File, bool& LockFile);

// A map's name as a report names it: as the file system spells it.
std::string ReportedMapName(const std::string& FileName);
// One line a map for a report of maps left because another program has
// them open, each after a line break (kMapInUseText and the map).
std::string MapsInUseText(const std::vector<std::string>& Maps);

// Deletes the files of Dir that Mask finds (DeleteFilesInDir), as a folder
// is emptied before it is filled, through a TMapFilesGuard: a map another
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
  // False for a file of a map another program has open, for a map's lock
  // file (the lock's own: one a killed program left is taken over and goes
  // when the lock is let go), and, for a copy or a move, for a map whose
  // killed command could not be put back (told by the journal's settling).
  [[nodiscard, gnu::warn_unused_result]] bool MayTouch(const std::string& File, TBulkFileOp Op) override;
  // The maps left because another program has them open, in the order met,
  // each once (ReportedMapName).
  const std::vector<std::string>& InUse() const { return fInUse; }

 private:
  struct TMap {
    sys::FileLock Lock;
    uint64_t Used = 0;       // when a file of it was last asked about
    bool Busy = false;       // another program has it open
    bool Left = false;       // a program may have left a journal beside it
    bool Settled = false;    // its journals were looked at
    bool Unsettled = false;  // one could not be put back
  };
  // Takes the lock of the map Own into Map; false when another program
  // has it open. Lets the least lately used go past kMaxHeldLocks.
  [[nodiscard]] bool Take(TMap& Map, const std::string& Own);

  std::map<std::string, TMap> fMaps;  // by the map's ".sf" in upper case
  std::vector<std::string> fInUse;
  uint64_t fAsked = 0;
  size_t fHeld = 0;  // locks held
};
