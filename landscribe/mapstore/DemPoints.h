// Height points and height rasters: thinning the height points of a map
// before a DEM is built from it, one height point per block of DEM cells,
// and the heights of point objects written into DEM cells.
//
// A height point is a point object whose attribute "141" holds its height.
// DEM cells are signed 16-bit heights; the raster's georeference is easting
// first, the map's coordinates northing first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

class ISFFile;

// A DEM cell written, with the height it had before.
struct TDemCellWas {
  int32_t Col, Row;
  int16_t Was;
};

// Deletes the height points matching CodeMask whose height lies within Tol
// of a level Shift + k * Step (compared in whole centimetres), then, when
// Radius is not 0, the points surrounded on all sides within Radius by
// points of heights within Spread. Count: the points deleted. Points whose
// height is empty or not a number are left alone. False without a map or
// for Step below a centimetre.
[[nodiscard]] bool ThinDemPoints(const std::string& CodeMask, ISFFile* SF, int32_t& Count, double Step, double Shift,
                                 double Tol, double Radius, double Spread);
// Appends to SF one height point of code Code per Block x Block cells of
// Raster (an incomplete last block row or column is not used), chosen by
// ChooseBlockPoint. False for Block <= 0, no raster, a raster without
// georeference or a mode outside 0..3.
[[nodiscard]] bool DemToHeightPoints(ITransformedRaster* Raster, int32_t Mode, ISFFile* SF, int32_t Block,
                                     const std::string& Code);
// The point of one block of cells (Block * Block of them, row by row):
// mode 0 the first cell, 1 the mean, 2 the lowest, 3 the highest. Undefined
// cells are ignored, ocean cells count as height 0. False for a wrong list
// or no usable cell; another mode gives True and (0, 0, 0).
[[nodiscard]] bool ChooseBlockPoint(int32_t Mode, const T3DoubleCont& Points, int32_t Block, TXYZ& P);
// Writes the rounded height of every height point matching Mask (one part,
// at most two points: its first point) into the cell under it. Count: the
// cells written. Heights outside 16 bits are skipped. False without a map,
// without a raster or for a raster without georeference; false with
// WriteFailed (when given) set when a cell of the raster that could be read
// could not be written (a file that refuses the write): the cells written
// before it are put back as they were, and Count is 0.
// Written (when given) receives every cell written, after those it holds,
// so that a caller can put back the cells of several maps.
[[nodiscard]] bool HeightPointsToRaster(const std::string& Mask, ISFFile* SF, ITransformedRaster* Raster,
                                        int32_t& Count, bool* WriteFailed = nullptr,
                                        std::vector<TDemCellWas>* Written = nullptr);
// Puts the cells back as they were, the last written first; false when one
// does not take its height.
[[nodiscard]] bool PutDemCellsBack(ITransformedRaster* Raster, const std::vector<TDemCellWas>& Cells);
