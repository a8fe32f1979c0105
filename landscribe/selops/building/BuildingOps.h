// Operations of the building processing page: random floor counts from a
// preset, the height of each house's foot from the current height raster,
// and building outlines simplified towards rectangles.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

class TPolyMetric;
class TDoubleDoubleCont;
class T3IntCont;

// The seed of the next runs of DiversifyHouses; none (the default) seeds
// from the clock at every run.
std::optional<uint32_t>& BuildingRandomSeed();

// For every selected house: "399" a uniform whole number from MinFloor to
// MaxFloor when Floors; "400" the floor count of the entry a draw of 0..99
// picks from Preset. The houses given "400"; -1 (with the message) when an
// attribute cannot be written.
int32_t DiversifyHouses(const T3IntCont& Preset, bool Floors, int32_t MinFloor, int32_t MaxFloor);

// "142" of every (selected) object: the mean interpolated height under its
// points inside the raster's inner area, to hundredths, less 1. The objects
// examined; -1 (with the message) without a current 2-byte raster or when
// an attribute cannot be written.
int32_t CalcHouseFootHeights(bool OnlySelected);
inline constexpr const char* kNoDemRasterText = "Откройте растр с матрицей высот!";

struct TBuildingParams {
  bool OnlySelected = false;
  bool FixAngles = true;         // "исправить"
  double MaxAngle = 10;          // "Макс. угол несовпадения с 90"
  bool FilterPoints = true;      // "удалить точки не в углах"
  double Eps = 0.5;              // "Eps [м]"
  double OuterLimit = 20;        // "Внешний контур", area misclosure %
  double InnerLimit = 30;        // "Внутренний контур"
  bool Trial = true;             // "Включить"
  std::string TrialCode = "22220000";
  double EpsMin = 1, EpsMax = 6;  // contour filtering
  double FilterAreaLimit = 10;   // "Невязка площади [%]" of the contour filtering
  double CoordLimit = 3;         // "Невязка коорд. [% от перим.] "
};
// The objects simplified.
int32_t SimplifyBuildings(const TBuildingParams& P);

// The first longest edge (I, I + 1) of the point list; false for fewer
// than 2 points.
[[nodiscard]] bool FindLongestEdge(const TDoubleDoubleCont& Points, int32_t& I);
// Replaces the point list by the rectangle fitted to it (five points,
// closed); false, unchanged, when it cannot be fitted.
[[nodiscard]] bool FitRectangleToContour(TDoubleDoubleCont& Points);
// Each part that a rectangle fits within the area limits (outer for part
// 1, inner for the others) and within CoordLimit % of its length becomes
// that rectangle; true when any did (and every hole stays inside).
[[nodiscard]] bool FitBuildingRectangles(TPolyMetric& M, double OuterLimit, double InnerLimit, double CoordLimit);
// Thinning with growing tolerances from EpsMin below EpsMax while the area
// changes by at most AreaLimit %; true when points went.
[[nodiscard]] bool FilterBuildingContour(TPolyMetric& M, double EpsMin, double EpsMax, double Step, double AreaLimit);
