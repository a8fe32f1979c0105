// The computed points of the hydrography as a text file: the network's
// links with known heights, the removed links, the water bodies with a
// height and the lakes without one, in geographic B, L (degrees).
#pragma once
#include <cstdint>
#include <string>

class ISFFile;

// The export code of a localisation: 1 and 2 as they are, 3 and 9 give 4,
// any other 0.
int32_t LocToExportCode(int32_t Loc);
// A number as the export writes it: 23 characters, a blank or a minus, one
// digit, a point, 14 digits, "E", the exponent's sign and 4 digits.
std::string ExportNumberText(double V);
// Writes the file (8-bit text). Plane maps are converted from Gauss-Krueger
// X, Y by the Krasovsky series; a map already in B, L (geographic
// projection) is written as it is. False when the file cannot be written.
[[nodiscard]] bool ExportHydroPoints(ISFFile* SF, const std::string& FileName, const std::string& AttrH);
