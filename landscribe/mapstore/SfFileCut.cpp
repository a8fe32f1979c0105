// The map's files cut short by another program while the map is open.
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"

std::string TSFFile::LookAtSizes(uint8_t Files) {
  fCutLookedEdits = fEdits;
  fWroteSinceLook = 0;
  for (int f = 0; f < 3; ++f)
    if ((Files >> f & 1) != 0 && Stream(f).FileCut()) {
      const TMapFileNames names = MapFileNames(WorkingFileName());
      fCutName = f == 0 ? names.SF : f == 1 ? names.MF : names.HF;
      break;
    }
  return fCutName;
}

std::string TSFFile::CutFile() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  fCutLookedAt = sys::PerformanceCounter();
  return LookAtSizes(7);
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
  return fWroteSinceLook == 0 ? CutFile() : LookAtSizes(fWroteSinceLook);
}

bool TSFFile::WriteMeetsCut() { return !CutFileLately().empty(); }
