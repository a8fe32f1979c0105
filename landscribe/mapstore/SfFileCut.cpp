// The map's files cut short by another program while the map is open.
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"

std::string TSFFile::CutFile() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  fCutLookedAt = sys::PerformanceCounter();
  fCutLookedEdits = fEdits;
  fWroteSinceLook = 0;
  for (int f = 0; f < 3; ++f)
    if (Stream(f).FileCut()) {
      const TMapFileNames names = MapFileNames(WorkingFileName());
      fCutName = f == 0 ? names.SF : f == 1 ? names.MF : names.HF;
      break;
    }
  return fCutName;
}

std::string TSFFile::CutFileLately() {
  if (!fCutName.empty()) return fCutName;
  static const int64_t perSecond = sys::PerformanceFrequency();
  const int64_t now = sys::PerformanceCounter();
  if (fCutLookedAt != 0 && perSecond > 0 && (now - fCutLookedAt) * 1000000 / perSecond < kCutCheckMicros) return {};
  return CutFile();
}

std::string TSFFile::CutFileSinceWrites() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  if (fCutLookedEdits == fEdits) return CutFileLately();
  // Only a file written since the last look can have taken a write past a
  // cut; one only read is looked at by the next command's look. Edits that
  // wrote no file get the whole look.
  if (fWroteSinceLook == 0) return CutFile();
  fCutLookedEdits = fEdits;
  for (int f = 0; f < 3; ++f)
    if ((fWroteSinceLook >> f & 1) != 0 && Stream(f).FileCut()) {
      const TMapFileNames names = MapFileNames(WorkingFileName());
      fCutName = f == 0 ? names.SF : f == 1 ? names.MF : names.HF;
      break;
    }
  fWroteSinceLook = 0;
  return fCutName;
}

bool TSFFile::WriteMeetsCut() { return !CutFileLately().empty(); }
