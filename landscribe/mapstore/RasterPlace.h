// Where a point of the maps lies on a raster, and back. The program opens
// every raster so that its georeference speaks the maps' own order - X the
// northing or latitude, Y the easting or longitude - whichever order its
// ".corners" file keeps (".frm" and ".rlf" keep the northing first, every
// other raster the easting first and is read in the geographic order). Every
// unit that places map points on a raster goes through these routines, so
// that no unit can hand the library the pair the other way round.
#pragma once
#include <cstdint>
#include <string>

#include "geokern/api/raster.h"
#include "landscribe/kernel/GeomUnit.h"

// Whether the raster file keeps the northing first in its ".corners"
// (extension ".frm" or ".rlf" exactly, in lower case).
[[nodiscard]] bool RasterKeepsNorthingFirst(const std::string& FileName);

// The raster opened in the maps' order (reference count 0, null when it
// does not open).
ITransformedRaster* OpenRasterInMapOrder(const std::string& FileName, bool ReadOnly);

// Map points to 0-based raster positions (column, row; a cell's centre at
// whole numbers) and back, N at a time; false when the raster has no
// georeference or the library refuses. In and Out may be the same array.
[[nodiscard]] bool MapToRasterPos(ITransformedRaster* Raster, const TPointDouble* In, base::VERTEX* Out, int32_t N);
[[nodiscard]] bool RasterPosToMap(ITransformedRaster* Raster, const base::VERTEX* In, TPointDouble* Out, int32_t N);
// One point.
[[nodiscard]] bool MapToRasterPos(ITransformedRaster* Raster, const TPointDouble& In, base::VERTEX& Out);
[[nodiscard]] bool RasterPosToMap(ITransformedRaster* Raster, double Col, double Row, TPointDouble& Out);
