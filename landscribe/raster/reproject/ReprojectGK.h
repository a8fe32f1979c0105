// Reprojection of a raster between geodetic latitude and longitude (SK-42 or
// WGS-84) and Gauss-Krueger plane coordinates of one six-degree zone on
// SK-42, both ways. The result is a new raster of the input's family
// ("_GK" or "_BL" before ".frm" for ".frm"/".rlf" inputs, before ".raster"
// otherwise) on a regular grid anchored at its corner (MaxX, MinY): cell
// (c, r), counted from 0, stands for X = MaxX - (CountX - 1 - c) StepX,
// Y = MinY + (CountY - 1 - r) StepY, X the easting or longitude and Y the
// northing or latitude. Its ".corners" holds the input's reference points
// placed in that grid (unrounded, counted from 0) and its head says the new
// projection.
//
// Each result tile finds the source position of every cell (two exact
// transforms and, across datums, one shift), reads the source block those
// positions cover with two pixels of margin once, and samples it from
// memory by cell size.
#pragma once
#include <cstdint>
#include <string>

class ITransformedRaster;

inline constexpr const char* kBadSistCoord = "Неверная система координат в паспорте растра";
inline constexpr const char* kBadProjection = "Неверная проекция в паспорте растра";

// Which way, and the datum of the geodetic side.
struct TReprojectGrid {
  bool ToGK = true;     // geodetic -> Gauss-Krueger; false for the inverse
  bool WGS84 = false;   // the geodetic side is WGS-84 (else SK-42)
  int32_t Zone = 0;     // 1..60
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;  // the grid's extent
  double StepX = 0, StepY = 0;
  int32_t CountX = 0, CountY = 0;
};

// Writes the resampled raster Result (and nothing else) from In (opened with
// the family's geographic option, giving northing or latitude first) on the
// grid of Grid; cells whose source lies outside the input keep the created
// content. False when the result cannot be made or opened.
[[nodiscard]] bool ResampleReprojected(ITransformedRaster* In, const std::string& InName, const std::string& Result,
                         const TReprojectGrid& Grid);

// The source pixel position (counted from 0) of result cell (C, R).
void ReprojectSourcePos(ITransformedRaster* In, const TReprojectGrid& Grid, double C, double R, double& Sx,
                        double& Sy);

// The commands: the first open raster (the open command runs when none is
// open), head checks, the zone asked, the grid dialog, ".corners", the
// raster, the head. True when a result was written.
[[nodiscard]] bool ReprojectBLToGK();
[[nodiscard]] bool ReprojectGKToBL();
