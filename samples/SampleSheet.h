// The sample sheet "sample_sheet": a 1:25,000 sheet of the Gauss-Krueger
// zone 7 (SK-42, Krasovsky ellipsoid, the zone number in the easting's
// millions) with its frame object and passport, relief drawn by contours
// every 5 m (every fifth an index contour with its height), spot heights on
// the summits, the saddles and over the slopes, a river with tributaries
// (every water course ends on the frame or on the river it flows into, the
// second tributary drains the eastern lake, and each falls all the way),
// two lakes, roads, forest and a settlement. The relief is analytic: the
// tests hold what the program builds from the sheet against it.
#pragma once
#include <cstdint>
#include <string>

// The sheet's nomenclature and its corners (degrees): 5' of latitude by
// 7'30" of longitude, its western edge on the zone's central meridian 39 E.
constexpr const char* kSheetNomenclature = "N-37-19-А-а";
constexpr double kSheetSouth = 55 + 35.0 / 60, kSheetNorth = 55 + 40.0 / 60;
constexpr double kSheetWest = 39, kSheetEast = 39 + 7.5 / 60;
constexpr int32_t kSheetScale = 25000;
constexpr int32_t kSheetZone = 7;
constexpr double kSheetContourStep = 5;
constexpr double kSheetIndexStep = 25;

// The frame's corners in plane metres (X northing, Y easting with the zone):
// 1 north-west, 2 north-east, 3 south-east, 4 south-west, as the map's
// passport holds them.
struct TSheetCorners {
  double X[4], Y[4];
};
TSheetCorners SampleSheetCorners();

// The ground surface the contours were drawn from at a plane point (water
// surfaces included: a lake is flat at its level).
double SampleSheetHeight(double X, double Y);
// Whether a plane point lies inside the sheet's frame.
bool InsideSampleSheet(double X, double Y);

// Codes of what the sheet holds besides the hydrography sample's codes.
constexpr const char* kSheetIndexContourCode = "21120000";
constexpr const char* kSheetContourLabelCode = "21190000";
constexpr const char* kSheetSpotLabelCode = "12590000";
constexpr const char* kSheetRiverCode2 = "31111000";  // a river 3 to 10 m wide
constexpr const char* kSheetRiverCode3 = "31113000";  // a river 10 to 20 m wide
constexpr const char* kSheetRiverNameCode = "31190000";
constexpr const char* kSheetForestCode = "71100000";
constexpr const char* kSheetHighwayCode = "62110000";
constexpr const char* kSheetDirtRoadCode = "62310000";
constexpr const char* kSheetBlockCode = "41100000";
constexpr const char* kSheetBuildingCode = "44100000";
constexpr const char* kSheetPlaceNameCode = "41900000";
constexpr const char* kSheetTitleCode = "13090000";

// How densely the sheet's water courses and contours are digitised: a
// vertex every so many metres along them or a little less. 0 keeps the
// sample's own: the water courses every 50 m, the contours where they cross
// a grid of 20 m.
struct TSheetDigitising {
  double RiverStep = 0;
  double ContourStep = 0;
};

// Writes the sheet (new generation) with its passport. False when it cannot
// be written.
bool MakeSampleSheet(const std::string& FileName, const TSheetDigitising& Digitising = {});
