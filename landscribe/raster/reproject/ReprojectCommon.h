// What the levelling, the two reprojections, the orthophoto and the datum
// transforms of ".corners" files share: the raster family by extension, the
// one-point conversions between geodetic degrees and Gauss-Krueger zones on
// SK-42, the grid dialog, the zone prompt and the 23-character ".corners"
// line (the source block of a result tile is SourceBlock.h's).
//
// Axis order: ".frm" and ".rlf" rasters (the extension compared exactly as
// written) keep their ".corners" northing (latitude) first; every other
// raster keeps the easting (longitude) first. Opened with the geographic
// option for the second family, both give (northing, easting) as the (x, y)
// of their transform.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TTransSK;
class IPaletteEx;

// The first family: ".frm" or ".rlf", exactly.
[[nodiscard]] bool IsFrameFamily(const std::string& Name);

// Geodetic degrees (SK-42, or WGS-84 shifted to SK-42 first) to the
// Gauss-Krueger X (northing) and Y (easting with zone * 1 000 000 +
// 500 000) of Zone, Krasovsky, scale 1.
void BLToGKZone(const TTransSK& Trans, double BDeg, double LDeg, int32_t Zone, bool FromWGS84, double& X, double& Y);
// The inverse: Gauss-Krueger of Zone to degrees, shifted to WGS-84 when asked.
void GKZoneToBL(const TTransSK& Trans, int32_t Zone, bool ToWGS84, double X, double Y, double& BDeg, double& LDeg);
// The transformer of the raster window, or a program-wide one when the
// window is not made.
const TTransSK& RasterDatumTrans();

// A result grid: Count columns by rows, Step apart, as the grid dialog gives
// them back.
struct TGridChoice {
  int32_t CountX = 0, CountY = 0;
  double StepX = 0, StepY = 0;
};
inline constexpr const char* kBadGridStep = "Шаг сетки должен быть числом больше 0";
inline constexpr const char* kBadGridCount = "Число столбцов и строк сетки должно быть целым больше 0";
inline constexpr const char* kBadZone = "Номер зоны должен быть целым числом от 1 до 60";
inline constexpr const char* kNoGeoRef = "Нет привязки растра !!!";
inline constexpr const char* kCantCreateNewFile = "Не могу создать новый файл !!!";

// Fills the grid dialog "Параметры растра" (counts proposed as
// (Max - Min) / Step + 1, rounded), shows it and reads the new counts and
// steps back. False when it is not accepted, or when a step is not above 0
// or a count is below 1 (refused with a message). A Caption names the
// dialog while it asks.
[[nodiscard]] bool AskGrid(const std::string& Caption, double MinX, double MaxX, double MinY, double MaxY, double StepX,
             double StepY, TGridChoice& Grid);
// "Номер зоны" with Proposed; false when not accepted or when the answer is
// not a whole number from 1 to 60 (refused with a message).
[[nodiscard]] bool AskZone(int32_t Proposed, int32_t& Zone);

// One line of a ".corners" text: the values in the 23-character exponent
// form, one blank apart, CR LF.
std::string CornersLine(const double* Values, int32_t Count);

// The raster's own side-file name with Suffix and Ext in place of its
// extension ("a.raster", "_GK", ".frm" -> "a_GK.frm").
std::string SideName(const std::string& Raster, const std::string& Suffix, const char* Ext);

void ReprojectMessage(const std::string& Text);
