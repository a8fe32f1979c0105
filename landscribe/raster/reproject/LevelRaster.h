// Levelling ("Горизонтирование"): a georeferenced raster whose pixel grid
// lies at an angle to the map axes becomes a raster whose columns run east
// along X (the easting) from MinX and whose rows run south along Y (the
// northing) from MaxY: result pixel (c, r), counted from 0, stands for
// X = MinX + c StepX, Y = MaxY - r StepY. The result is named with "_trans"
// before the input's extension; "_trans.corners" places the input's
// reference points in it (unrounded, counted from 0, the map coordinates in
// the input file's order).
//
// X is the easting for every family: the input's transform gives
// (northing, easting) for ".frm"/".rlf" and, through the geographic option,
// for every other raster as well.
#pragma once
#include <cstdint>
#include <string>

class IRaster;
class ITransformedRaster;

inline constexpr const char* kAskInterpolation = "Проводить интерполяцию?";

struct TLevelGrid {
  double MinX = 0, MaxY = 0, StepX = 0, StepY = 0;
  int32_t CountX = 0, CountY = 0;
};

// Fills the created result Out (the input's cell size) from In on Grid:
// each cell's source position through In's inverse transform, then a
// bilinear sample by cell size (Interpolate) or the nearest pixel. Cells
// without a source keep their content.
void LevelIntoRaster(ITransformedRaster* In, const std::string& InName, IRaster* Out, const TLevelGrid& Grid,
                     bool Interpolate);

// The command for one raster of the open-raster table (or the raster of
// that name opened with its family's option). True when the result and
// its side files were written.
[[nodiscard]] bool LevelRaster(const std::string& Name);
