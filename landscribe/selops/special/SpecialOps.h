// The checks and repairs of multi-part objects and the writer of computed
// values of the page "Специальные". Objects replaced by a repair or a split
// get successors appended at the end of their map; every successor is
// written before the source is deleted, and when one cannot be written
// those written go again and the source stays.
#pragma once
#include <cstdint>
#include <string>

class TPolyMetric;
class TSpisok;

// Correct: every point of every hole inside the outer contour.
[[nodiscard]] bool PolyPolygonCorrect(const TPolyMetric& M);

void SelectPolyPolygons(bool OnlySelected, bool OnlyIncorrect);
void RepairPolyPolygons(bool OnlySelected);
// The hole points outside their outer contour of the selected objects, as
// (map, record, point number); false with the message box when nothing is
// selected.
[[nodiscard]] bool FindIncorrectHolePoints(TSpisok& List);
void SelectPolyPolylines(bool OnlySelected);
void SplitPolyPolylines(bool OnlySelected);

struct TComputedParams {
  bool OnlySelected = false, Area = true, Perimeter = true, Coordinate = true;
  bool AreaInKm2 = false, PerimeterInKm = false;
  std::string AreaAttr = "155", PerimeterAttr = "203", CoordAttr = "201", Separator = ";";
  int32_t N = 1;       // 1 the first point, INT32_MAX the last
  int32_t Format = 0;  // 0 degrees, 1 degrees:minutes:seconds, 2 plane metres
};
// False, nothing written, with a message when an attribute name or the
// separator would cut the attribute line; false with a message when an
// attribute cannot be written (the objects after it are left as they were).
[[nodiscard]] bool WriteComputedParameters(const TComputedParams& P);
// A coordinate in degrees as "d:m:s", the sign once before the degrees.
std::string DegreesToDmsText(double V);
