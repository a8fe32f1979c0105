// Reading KML files into a new map: every coordinates element becomes one
// object of the kind of the geometry tag met last (point, line, or area),
// the kind carried from file to file.
#pragma once
#include <string>
#include <vector>

// Why a KML file was passed over.
inline constexpr const char* kKmlCannotOpenText = "не открывается";
inline constexpr const char* kKmlNoDeclarationText = "нет объявления XML";
inline constexpr const char* kKmlBadVersionText = "версия XML ";
inline constexpr const char* kKmlBadEncodingText = "кодировка ";

// Builds the map set SfName in WorkMap from Files, in their order. A file
// that cannot be opened, or whose first line does not start with an XML 1.x
// declaration of UTF-8 (or of no encoding), is skipped, and named with the
// reason in Skipped ("name - reason"). False, with nothing written, when
// Files is empty, SfName, PointCode or LineCode is empty, SfName names an
// open map, no object was read, or the map cannot be made or saved (a
// half-made map is removed). An empty AreaCode is accepted.
[[nodiscard]] bool ReadKmlFiles(const std::vector<std::string>& Files, const std::string& SfName,
                                const std::string& PointCode, const std::string& LineCode,
                                const std::string& AreaCode, bool ConvertLines,
                                std::vector<std::string>* Skipped = nullptr);

// The points of one line of a coordinates block, appended as (latitude,
// longitude) pairs. Tuples are separated by blanks, their values by
// commas, the altitude optional; a line without commas is read in words of
// three (longitude, latitude, altitude). Words that are not numbers are
// dropped.
void KmlBlockLinePoints(std::string_view Line, std::vector<std::pair<double, double>>& Points);
