// How the metric table of the list page shows a point and reads one back:
// the display conversions between plane Gauss-Krueger metres and geodetic
// degrees, and degrees as degrees, minutes and seconds with the sign shown
// once, on the degrees, so that a shown value reads back as the same point.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"

// ListCoordConv: 0 none, 1 plane to geodetic degrees, 2 geodetic degrees
// to plane.
void ConvertForDisplay(TPointDouble& P, int32_t Conv);
void ConvertFromDisplay(TPointDouble& P, int32_t Conv);

// |V| in whole degrees, whole minutes and seconds rounded to 5 decimals
// (60 seconds carry into the minutes, 60 minutes into the degrees).
struct TDegMinSec {
  bool Negative = false;
  int64_t Deg = 0, Min = 0;
  double Sec = 0;
};
TDegMinSec SplitDegMinSec(double V);
// The degrees text: "-" before the degrees of a negative value (also "-0").
std::string DegreesText(const TDegMinSec& D);
// A table cell: degrees right-aligned in 3 characters, "°", minutes in 3,
// "'", seconds in 9 with 5 decimals, "\"".
std::string DegMinSecCell(double V);
// Degrees, minutes and seconds as typed: a minus on any of them (as a
// person writes it, on the degrees) makes the whole value negative. False
// when a field is not a number.
[[nodiscard]] bool ReadDegMinSec(const std::string& Deg, const std::string& Min, const std::string& Sec, double& V);
