// Georeference side files: the ".corners" table of a raster (rows map X,
// map Y, pixel column, pixel row) made from the georeference that comes
// with an image (a world file, a ".txt" corner description, the image's
// GeoTIFF tags, an OziExplorer ".map" calibration file), the readers of
// those sources into reference points, the world-file writer of the export,
// and the swap of the two map values of a ".corners" file.
//
// The readers keep the source's order (easting first); a ".corners" writer
// exchanges the two map values when Swap is set, which callers do exactly
// when the raster receiving the file is a ".frm" raster. A ToCorners
// routine writes the ".corners" named after FileName only when its source
// was read, and then returns true. No routine shows a message.
#pragma once
#include <string>

#include "landscribe/kernel/MyTypes.h"

class TPointsPriv;

// x = a col + b row + c, y = d col + e row + f.
[[nodiscard]] bool ReadWorldFile(const std::string& FileName, KoefAfType& Koef);
[[nodiscard]] bool WriteWorldFile(const std::string& FileName, const KoefAfType& Koef);
// The image's world-file name: its extension's first and last letters and
// "w" (".tif" -> ".tfw"); empty for an image without an extension.
std::string WorldFileName(const std::string& ImageName);
[[nodiscard]] bool WorldFileToPoints(const std::string& FileName, TPointsPriv& Points);
[[nodiscard]] bool WorldFileToCorners(const std::string& FileName, bool Swap);
[[nodiscard]] bool ReadTxtGeoref(const std::string& FileName, TPointsPriv& Points);
[[nodiscard]] bool TxtGeorefToCorners(const std::string& FileName, bool Swap);
[[nodiscard]] bool ReadImageGeoTags(const std::string& FileName, TPointsPriv& Points);
[[nodiscard]] bool ImageGeoTagsToCorners(const std::string& FileName, bool Swap);
[[nodiscard]] bool ReadMapCalibration(const std::string& FileName, TPointsPriv& Points);
[[nodiscard]] bool MapCalibrationToCorners(const std::string& FileName, bool Swap);
// Exchanges map X and map Y in every row of FileName's ".corners"; false
// when it does not exist or cannot be rewritten.
[[nodiscard]] bool SwapCornersXY(const std::string& FileName);
// Writes Points as the ".corners" of FileName (extension replaced).
[[nodiscard]] bool PointsToCorners(const std::string& FileName, const TPointsPriv& Points, bool Swap);
// FileName with its extension replaced by ".corners".
std::string CornersName(const std::string& FileName);
// Before an import writes a raster's georeference afresh: the ".corners" of
// an earlier import goes, so that a source without georeference (or with a
// changed one) is never placed by it. False, with a message naming the
// file, when it stays.
[[nodiscard]] bool RemoveEarlierCorners(const std::string& FileName);
