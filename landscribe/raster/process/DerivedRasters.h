// Derived rasters: operations that leave their input as it is and write a
// new raster beside it, tile by tile on the mapped tiles of the result. The
// result carries the input's head (its user part, resolutions adjusted) and
// the side files ".corners", ".histogramm" and ".palette" as each operation
// needs them. The results are closed files; opening them is the caller's.
//
// Each operation runs on the GUI thread and lets window messages through
// between tiles; a second raster command started meanwhile is refused
// (TRasterCommandGuard).
#pragma once
#include <cstdint>
#include <string>

// A copy with tiles of TileWidth x TileHeight ("_tile"). False when the
// input does not open or the result cannot be made.
[[nodiscard]] bool ChangeRasterTileSize(const std::string& Name, int32_t TileWidth, int32_t TileHeight);

// Turned 90 degrees clockwise into name "_Rot.frm", in whole tiles: the
// image stands at the right edge of the result. Rasters whose tiles are not
// square are refused with a message. False when nothing was written.
[[nodiscard]] bool RotateRaster90(const std::string& Name);

// Every N-th pixel of every N-th row (the top-left pixel of each N x N
// group) into Result, W div N x H div N, resolutions divided by N; the
// ".corners" rewritten when asked. False when nothing was written.
[[nodiscard]] bool ReduceRasterInt(const std::string& Source, const std::string& Result, int32_t N, bool RewriteCorners);
// The same for a command that holds the guard already (the pyramid levels).
[[nodiscard]] bool ReduceRasterIntHeld(const std::string& Source, const std::string& Result, int32_t N, bool RewriteCorners);

// Resized by Kx across and Ky down (sizes rounded) with bilinear sampling;
// the ".corners" rewritten (the result is placed through it); without one
// the source position is the inverse of the scaling. False when nothing was
// written.
[[nodiscard]] bool ResizeRasterFloat(const std::string& Source, const std::string& Result, double Kx, double Ky);

// A 1-byte palette raster as red, green, blue cells ("_rgb"); an index
// beyond the palette gives black. False, and no file, for other rasters or
// without a ".palette".
[[nodiscard]] bool PaletteRasterToRgb(const std::string& Name);
