// The map's files cut short by another program while the map is open.
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"

std::string TSFFile::CutFile() {
  if (!fCutName.empty() || !HaveMap()) return fCutName;
  const TMapFileNames names = MapFileNames(WorkingFileName());
  const std::string* name[3] = {&names.SF, &names.MF, &names.HF};
  for (int f = 0; f < 3; ++f)
    if (Stream(f).FileCut()) {
      fCutName = *name[f];
      break;
    }
  return fCutName;
}

bool TSFFile::WriteMeetsCut() {
  if (!fCutName.empty()) return true;
  static const int64_t perSecond = sys::PerformanceFrequency();
  const int64_t now = sys::PerformanceCounter();
  if (fCutLookedAt != 0 && perSecond > 0 && (now - fCutLookedAt) * 1000000 / perSecond < kCutCheckMicros) return false;
  fCutLookedAt = now;
  return !CutFile().empty();
}
