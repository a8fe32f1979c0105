// The raster window's "Утилиты" menu gets the levelling, the two
// reprojections, the orthophoto and the four transforms of ".corners"
// files (the raster utilities window will carry them as its buttons).
#pragma once

class TMyRastrForm;

// Levels every raster of the open-raster table in turn.
void LevelOpenRasters();
void WireReprojectCommands(TMyRastrForm& Form);
