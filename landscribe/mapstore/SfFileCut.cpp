// The map's files cut short by another program while the map is open.
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"

std::string TSFFile::CutFile() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  fCutLookedAt = sys::PerformanceCounter();
  fCutLookedEdits = fEdits;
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
  if (!fCutName.empty() || fCutLookedEdits != fEdits) return CutFile();
  return CutFileLately();
}

bool TSFFile::WriteMeetsCut() { return !CutFileLately().empty(); }
