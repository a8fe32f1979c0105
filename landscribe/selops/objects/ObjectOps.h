// Batch edits of the geometry, code and localisation of map objects, on
// every object of every open map or on the selected ones only, in place,
// reported in the selected-objects window's status bar, with no undo step.
// Writes that fail are not counted; when some failed the status says how
// many objects were left unchanged.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/selops/objects/ObjectWalk.h"

class ISFFile;

// Geodetic maps (MetricCoords false): the metric in metres of the
// Gauss-Krueger zone of its first point, and back.
struct TMetres {
  int zone = 0;
  [[nodiscard]] bool ToMetres(TPolyMetric& M);
  [[nodiscard]] bool Back(TPolyMetric& M) const;
};

int32_t DeleteSelectedObjects();
void OpenSelectedObjects();
void CloseSelectedObjects();
// CodeText "*" or empty keeps the code (an empty code is never a valid
// one); LocText "*" keeps the localisation, else a whole number. A change
// over every object of every open map is asked about first. False (nothing
// changed) when the localisation is no number or the person declines.
[[nodiscard]] bool ChangeCodeAndLoc(bool OnlySelected, const std::string& CodeText, const std::string& LocText);
inline constexpr const char* kChangeAllCodesQuestion = "Изменить код и локализацию всех объектов всех карт?";
void DensifyObjects(bool OnlySelected, double D);
void ThinObjects(bool OnlySelected, double Eps);
void ShiftObjects(bool OnlySelected, double Right, double Up);
void ReverseObjects(bool OnlySelected);
void SmoothObjectsBezier(bool OnlySelected, int32_t PointsPerInterval, int32_t& Count, double Angle);
// Lines (localisation 2, 8) longer than N points become pieces of N points,
// each beginning on the last point of the one before. False, nothing done,
// for N below 2 (the pieces would never end).
[[nodiscard]] bool SplitObjectsIntoPieces(bool OnlySelected, int32_t N);

// The suffix of a status text when W of the objects could not be written.
std::string UnchangedSuffix(int32_t W);
