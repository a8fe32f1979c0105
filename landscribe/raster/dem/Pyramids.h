// The raster window's conversion commands beside the DEM from a map: the
// pyramid of reduced levels the raster view draws large rasters through,
// terrain tiles into one raster by the outside program tiletogrid, and the
// initial palette put back.
#pragma once
#include <string>

class TZConsoleRunner;

// Set by the executed event of the raster window's second console runner.
extern bool RastrRunnerFinished;

inline constexpr const char* kNoTileToGrid = "Не найдена программа ";

// The levels ".raster0004" and ".raster0016" of a raster, and ".raster0064"
// and ".raster0256" when the raster is large against its tiles; each level
// is reduced 4 times from the level before. A level that cannot be written
// ends the pyramid there; levels the rule does not build (left from an
// earlier raster of the name) are deleted. Nothing for a file that does not
// open.
void BuildPyramid(const std::string& FileName);
// The same for a command that holds the raster-command guard already.
void BuildPyramidHeld(const std::string& FileName);
// Pyramids of the open rasters (closed first and opened again), or of the
// files chosen in the open dialog when none is open; georeferenced rasters
// with maps open go under the maps (raster mode).
void BuildPyramidsForRasters();

// The raster window's console runners: the first sets the arrow cursor back
// when its program ends; the second sets RastrRunnerFinished.
TZConsoleRunner& RastrConsoleRunner1();
TZConsoleRunner& RastrConsoleRunner2();
// Returns once RastrRunnerFinished is set, handling window messages and
// sleeping while there are none: true. False when the person stopped the
// program first (Esc, WaitForProgram); it has been ended then.
[[nodiscard]] bool WaitConsoleRunner();
// All "*.taws" tiles of Folder into RasterName by tiletogrid (from the
// program's folder, then without ".exe"), with its pyramid when asked. A
// missing program is named in a message and nothing else happens. False
// only when the person stopped the program: what it had written of the
// raster is removed, so that no half raster stands under the name.
[[nodiscard]] bool TilesToRaster(const std::string& Folder, const std::string& RasterName, bool Pyramid);

// OrigPalette: a copy of raster 1's palette, taken when raster 1 opens
// (TakeOrigPalette, called by opening). RestorePalette copies it back into
// raster 1's palette and into CurrPalette, entry by entry, and redraws.
void TakeOrigPalette();
void RestorePalette();
