// What the file system tells of the files under one folder, changed while it
// stands as the world changes it: the disk mounted anew (another device
// number, inode numbers given anew, birth times kept or not), carried to a
// computer in another time zone (FAT's local times), or time passed since
// some of them were last written.
#pragma once
#include <string>

#include "platform/sys/filefacts.h"

namespace filefacts {

// The times on a disk do not change while it lies unused: what the ages
// say is how much longer ago the journal's times were set than the other
// files' were written, and they move the other files' times against the
// journal's (which, with the times its head holds of the command, stand as
// they were written). An age the journal and the files share moves nothing.
struct TWorld {
  bool NewMount = false;   // device and inode numbers given anew, inode numbers not kept by the file system
  bool BornKept = true;    // with NewMount: birth times still told (else none)
  int64_t Shift = 0;       // added to every time (birth, write, change), in nanoseconds
  int64_t JournalAge = 0;  // how long ago a journal's write and change times were set
  int64_t FilesAge = 0;    // how long ago other files' write and change times were set
  int64_t WrittenAge = 0;  // taken from other files' write times alone (a copy that kept them)
  bool ChangeIsWrite = false;  // change times read as the write times (exFAT and FAT keep none of their own)
  // Write and change times at or after LaterFrom (nanoseconds since 1970;
  // 0: none) are Later further on: what was done from then on was done that
  // much later (a put back begun, or lasting, past the journal's slack).
  int64_t LaterFrom = 0;
  int64_t Later = 0;
};

// Changes the facts of every file whose system path begins with Folder
// (a system path) as World says, while it stands.
class TChangedWorld {
 public:
  TChangedWorld(const std::string& Folder, const TWorld& World) {
    folder = Folder;
    world = World;
    sys::FileFactsHook = &Hook;
  }
  ~TChangedWorld() { sys::FileFactsHook = nullptr; }
  TChangedWorld(const TChangedWorld&) = delete;
  TChangedWorld& operator=(const TChangedWorld&) = delete;

  static constexpr int64_t kHour = int64_t(3600) * 1000000000;

 private:
  static void Hook(const std::string& Path, sys::FileFacts& F) {
    if (Path.rfind(folder, 0) != 0) return;
    if (world.NewMount) {
      F.Id.Dev += 7;
      F.Id.Ino += 1000003;
      F.InodesKept = false;
      if (!world.BornKept) F.Id.Born = 0;
    }
    if (F.Id.Born != 0) F.Id.Born += world.Shift;
    const bool journal = Path.size() > 6 && Path.compare(Path.size() - 6, 6, ".keep~") == 0;
    const int64_t moved = journal ? 0 : world.JournalAge - world.FilesAge;
    if (world.LaterFrom != 0) {
      if (F.Modified >= world.LaterFrom) F.Modified += world.Later;
      if (F.Changed >= world.LaterFrom) F.Changed += world.Later;
    }
    F.Modified += world.Shift + moved - (journal ? 0 : world.WrittenAge);
    F.Changed += world.Shift + moved;
    if (world.ChangeIsWrite) F.Changed = F.Modified;
  }
  static inline std::string folder;
  static inline TWorld world;
};

}  // namespace filefacts
