// The set of open maps of the map window: open a list (replacing the set),
// add to it, close it, restore it with its view from the workspace file;
// and the small view operations of the zoom and pan tools.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/mapview/view/Navigation.h"

class ISFFile;
class TStringCont;

// Replaces the open set by the files of the list (at most 1124; names that
// do not exist, fail to open, fail their frame checks or repeat a file
// already taken are dropped, and each dropped file is named in one message
// or by its own check); fits the view to map 1. A Spatial data set of the
// list (".spatial", ".bspatial") is imported into a map beside it first,
// and its entry becomes that map's name. The number of maps of the list
// now open; 0 when none opened (then the maps open before are open again,
// in their view, or were never closed).
[[nodiscard]] int32_t OpenMapList(std::vector<std::string>& Files);
// OpenMapList of a one-entry list: true when that map is the open set.
[[nodiscard]] bool OpenMapFile(const std::string& FileName);
// Adds the files to the open set; Spatial data sets as OpenMapList.
void AddMapList(std::vector<std::string>& Files);
// The save offer when maps are changed: true unless a save was chosen and
// failed (the save reports it) or the prompt was closed without an answer,
// so that the caller keeps the maps open. The maps of NotSaved are not
// offered (see AskAndSaveChangedMaps).
[[nodiscard]] bool OfferToSaveChangedMaps(const std::vector<ISFFile*>& NotSaved = {});
// Offers to save changed maps and closes them all; true when closed. When a
// chosen save fails or no answer comes nothing is closed, so no edit is lost.
[[nodiscard]] bool CloseAllMaps();
// Reopens the maps of the workspace file with their view. False, no map
// open, for a missing, short or foreign file, a missing map, or a map that
// fails to open or check; a saved scale that is not a finite positive
// number gives the fit to map 1 instead of the saved view.
[[nodiscard]] bool RestoreWorkspace();

