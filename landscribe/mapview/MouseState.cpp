/*
 * Holds the shared mouse-tool variables and checks whether a file name belongs to a map that is
 * open now.
 */
#include "landscribe/mapview/MouseState.h"

#include "landscribe/mapstore/ProjectTables.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"

bool MiddlePan = false;
bool PanDragging = false;
TRect PanAnchor{0, 0, 0, 0};
bool VertexDragging = false;
bool CaptureArmed = false;
bool CaptureSourcePicked = false;
int32_t LastTinMap = 0;
double MeasureSum = 0, MeasureLength = 0;

bool IsOpenMapName(const std::string& FileName) {
  const std::string a = sys::UpperCp1251(sys::ToSystemPath(FileName));
  for (int32_t i = 1; i <= Project.Count; ++i) {
    const TElProject& el = Project.ElProject[i];
    if (!el.SFFileOpen) continue;
    // Both names pass through the same path conversion and upper-casing, so a difference in letter
    // case alone still matches.
    if (sys::UpperCp1251(sys::ToSystemPath(el.FileName)) == a) return true;
  }
  return false;
}
