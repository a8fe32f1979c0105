// The map's files cut short by another program while the map is open.
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"

int64_t (*TSFFile::LookClock)() = &sys::PerformanceCounter;

bool TSFFile::LookAtSizes(uint8_t Files) {
  const int64_t now = LookClock();
  for (int f = 0; f < 3; ++f) {
    if ((Files >> f & 1) == 0) continue;
    fUnlooked[f] = 0;
    fLookedAt[f] = now;
    if (fCutName.empty() && Stream(f).FileCut()) {
      const TMapFileNames names = MapFileNames(WorkingFileName());
      fCutName = f == 0 ? names.SF : f == 1 ? names.MF : names.HF;
    }
  }
  fWroteSinceLook &= uint8_t(~Files);
  fLookLeftOut &= uint8_t(~Files);
  // A file written since its last look and not looked at now keeps the
  // command's end looking.
  if (fWroteSinceLook == 0) fCutLookedEdits = fEdits;
  return !fCutName.empty();
}

std::string TSFFile::CutFile() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  fCutLookedAt = LookClock();
  (void)LookAtSizes(7);  // what it found is fCutName
  return fCutName;
}

bool TSFFile::LookedWithin(int64_t At, int64_t Micros) {
  static const int64_t perSecond = sys::PerformanceFrequency();
  if (At == 0 || perSecond <= 0) return false;
  // A clock gone back tells nothing of when the look was.
  const int64_t since = LookClock() - At;
  return since >= 0 && since * 1000000 / perSecond < Micros;
}

std::string TSFFile::CutFileLately() {
  if (!fCutName.empty()) return fCutName;
  return LookedLately(fCutLookedAt) ? std::string() : CutFile();
}

std::string TSFFile::CutFileSinceWrites() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  if (fCutLookedEdits == fEdits) return CutFileLately();
  // Only a file written since the last look can have taken a write past a
  // cut; one only read is looked at by the next command's look. Edits that
  // wrote no file get the whole look.
  if (fWroteSinceLook == 0) return CutFile();
  (void)LookAtSizes(fWroteSinceLook);  // what it found is fCutName
  return fCutName;
}

bool TSFFile::WriteMeetsCut(int File, int64_t End) {
  if (!fCutName.empty()) return true;
  const uint8_t bit = uint8_t(1u << File);
  const bool inside = End < Stream(File).Size();
  if ((fLookDue & bit) == 0 && fUnlooked[File] < kCutLookBytes && (inside || (fLookLeftOut & bit) == 0)) return false;
  // A cut may have come since the command's start looked, however lately;
  // but one that comes within kFreshLookMicros of a look of the command's
  // own, before a write that ends inside the file, leaves the file short,
  // and is left to the look at the command's end, which every file written
  // since its last look takes (fWroteSinceLook).
  const bool start = (fLookDue & bit) != 0 && fUnlooked[File] < kCutLookBytes;
  fLookDue &= uint8_t(~bit);
  if (start && inside && fLookedAt[File] >= fLooksFrom && LookedWithin(fLookedAt[File], kFreshLookMicros)) {
    fLookLeftOut |= bit;
    return false;
  }
  return LookAtSizes(bit);
}
