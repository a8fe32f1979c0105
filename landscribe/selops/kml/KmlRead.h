// Reading KML files into a new map: every coordinates element becomes one
// object of the kind of the geometry tag met last (point, line, or area),
// the kind carried from file to file.
#pragma once
#include <string>
#include <vector>

// Builds the map set SfName in WorkMap from Files, in their order. A file
// whose first line is not exactly the UTF-8 XML declaration is skipped.
// False, with nothing written, when Files is empty, SfName, PointCode or
// LineCode is empty, SfName names an open map, or the map cannot be made
// or saved (a half-made map is removed). An empty AreaCode is accepted.
bool ReadKmlFiles(const std::vector<std::string>& Files, const std::string& SfName, const std::string& PointCode,
                  const std::string& LineCode, const std::string& AreaCode, bool ConvertLines);

// The points of one line of a coordinates block, appended as (latitude,
// longitude) pairs. Tuples are separated by blanks, their values by
// commas, the altitude optional; a line without commas is read in words of
// three (longitude, latitude, altitude). Words that are not numbers are
// dropped.
void KmlBlockLinePoints(std::string_view Line, std::vector<std::pair<double, double>>& Points);
