// The DEM tools of the raster utilities window: its DEM-tool hook filled
// with the commands of the spot-height, coastline and DEM-correction units.
#pragma once

class TRastrUtilsForm;

// Hands the commands to the window's hook; the main block calls it once,
// after the window is made.
void WireDemTools(TRastrUtilsForm& Form);
