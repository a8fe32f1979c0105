// The DEM tools of the raster utilities window: the commands of the
// spot-height, coastline and DEM-correction units, by the names the
// window's buttons give.
#pragma once
#include <string>

class TRastrUtilsForm;

// Runs the command named Command on the window's fields; an unknown name
// does nothing.
void RunDemTool(TRastrUtilsForm& Form, const std::string& Command);
