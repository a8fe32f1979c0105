// The preliminary DEM of the hydrography: every height of a map (spot
// heights, water edges, contours and other objects with a height) is
// triangulated by the work triangulation (HydroWorkTin) and laid onto a
// regular grid, stored beside the map as a 16-bit DEM (".rlf", tiles of
// 1024 x 1024, 9999 where there is no height) with its ".corners" file. The
// later stages read it through HydroDem where no reliable height exists. An
// existing ".rlf" of the map is reused unless "Принудительная триангуляция
// и растеризация" is checked.
//
// Grid: Rows x Columns nodes, Cell = (Xmax - Xmin) / Rows on both axes;
// node (r, c), both from 1, is the centre of a cell at
// X = Xmin + Cell / 2 + (Rows - r) Cell, Y = Ymin + Cell / 2 + (c - 1) Cell
// and is pixel (c - 1, r - 1); row 1 is the northern edge.
//
// The raster is written under a temporary name and put in place only when
// whole, so that a failed build never leaves a half-written ".rlf" that
// later runs would reuse.
#pragma once
#include <cstdint>
#include <string>

class ISFFile;

// The grid of the preliminary DEM.
struct THydroDemGrid {
  double Xmin = 0, Ymin = 0, Cell = 0;
  int32_t Rows = 0, Cols = 0;
  double NodeX(int32_t Row) const { return Xmin + 0.5 * Cell + double(Rows - Row) * Cell; }
  double NodeY(int32_t Col) const { return Ymin + 0.5 * Cell + double(Col - 1) * Cell; }
};

// The ".corners" text: the nodes (1, 1), (1, Cols), (Rows, 1), (Rows, Cols),
// each X, Y, column - 1, row - 1 in the 23-character exponent form, CR LF;
// all four lines even when corners repeat.
std::string HydroDemCornersText(const THydroDemGrid& Grid);

// Makes sure HydroDem holds the preliminary DEM of map FileName (SF). False
// only for an empty FileName; a DEM that cannot be made or opened leaves
// HydroDem empty.
[[nodiscard]] bool TriangulateFromRlf(ISFFile* SF, const std::string& FileName);

// Builds FileName with the extension ".rlf" from the heights of SF. False
// when FileName is empty, the map gives no point or no triangle, the raster
// step is not a number or the counts are below 1 (both said through a
// message box), the dialog is cancelled, or the raster cannot be made.
[[nodiscard]] bool RasterizeTinToRlf(const std::string& FileName, ISFFile* SF);
