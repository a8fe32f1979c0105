// The map's files cut short by another program while the map is open.
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"

bool TSFFile::LookAtSizes(uint8_t Files) {
  for (int f = 0; f < 3; ++f) {
    if ((Files >> f & 1) == 0) continue;
    fUnlooked[f] = 0;
    if (fCutName.empty() && Stream(f).FileCut()) {
      const TMapFileNames names = MapFileNames(WorkingFileName());
      fCutName = f == 0 ? names.SF : f == 1 ? names.MF : names.HF;
    }
  }
  fWroteSinceLook &= uint8_t(~Files);
  // A file written since its last look and not looked at now keeps the
  // command's end looking.
  if (fWroteSinceLook == 0) fCutLookedEdits = fEdits;
  return !fCutName.empty();
}

std::string TSFFile::CutFile() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  fCutLookedAt = sys::PerformanceCounter();
  (void)LookAtSizes(7);  // what it found is fCutName
  return fCutName;
}

bool TSFFile::LookedLately(int64_t At) {
  static const int64_t perSecond = sys::PerformanceFrequency();
  return At != 0 && perSecond > 0 && (sys::PerformanceCounter() - At) * 1000000 / perSecond < kCutCheckMicros;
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

bool TSFFile::WriteMeetsCut(int File) {
  if (!fCutName.empty()) return true;
  const uint8_t bit = uint8_t(1u << File);
  if ((fLookDue & bit) == 0 && fUnlooked[File] < kCutLookBytes) return false;
  // However lately the command's start looked, a cut may have come since.
  fLookDue &= uint8_t(~bit);
  return LookAtSizes(bit);
}
