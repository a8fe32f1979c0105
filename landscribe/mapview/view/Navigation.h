// Navigation of the map view and what the open map set keeps beside the
// maps: the zoom and pan of the mouse tools, the raster zoom steps, the
// values the workspace file carries. The opening and closing of map lists
// belongs to the application shell; the subsystems below it reach those
// through the seams here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Seam.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/Workspace.h"

extern int32_t NewObjectMap;   // the map receiving new objects, 0: by extent


// The shell's map list, for the utilities that close the maps, rewrite
// their files and open the results: open a list (replacing the set; the
// number of its maps now open, 0 when none opened and the earlier maps
// stay), open one file as the only map (true when it opened), offer to save
// and close all maps (true when closed), reopen the workspace file's maps
// with their view. A file that does not open is named to the person by the
// open itself.
struct TMapListSeams {
  TSeam<int32_t(std::vector<std::string>& Files)> OpenMapList{"MapListSeams.OpenMapList"};
  TSeam<bool(const std::string& FileName)> OpenMapFile{"MapListSeams.OpenMapFile"};
  TSeam<bool()> CloseAllMaps{"MapListSeams.CloseAllMaps"};
  TSeam<bool()> RestoreWorkspace{"MapListSeams.RestoreWorkspace"};
};
TMapListSeams& MapListSeams();
// The status of a utility whose result was written but did not open (the
// open has named the file): followed by the file, or by the count opened
// and the count written.
inline constexpr const char* kResultNotOpenedText = "Не открыт результат ";

enum class TZoomButton { Left, Right };
// False when the view did not change (a drawing under way, a rectangle too
// small, a scale beyond its limits).
[[nodiscard]] bool ZoomToRect(TZoomButton Button, TRect Rect, bool ZoomIn);
// Pan: the drag's start (at mouse down) and its end.
void PanStart(int32_t X, int32_t Y);
// False when the view did not move (a drawing under way, no drag).
[[nodiscard]] bool PanByMouse(int32_t X, int32_t Y);

// Raster zoom steps.
double QuantiseZoomIn(double F);
void StepRasterIn(double F);
double QuantiseZoomOut(double F);
void StepRasterOut(double F);

// The map window's values that the workspace file carries.
class TMapWindowViewSource : public IWorkspaceViewSource {
 public:
  void GetWorkspaceView(TWorkspaceView& View) override;
};
extern TMapWindowViewSource MapWindowViewSource;
