// Recalculation of every open map from one coordinate system into another:
// Gauss-Krueger or UTM and B,L on the map's ellipsoid, SK-42 and WGS-84
// datums, and Mercator on the sphere. Each map's own coordinates are first
// carried into its frame's system by the affine fit of the header's two
// frames, then every point is recalculated, the header updated and the map
// saved (under its name with a suffix, when one is given).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class ISFFile;
struct TParEll;
class TParamProjForm;

// The kinds of the list, by index; only some are supported.
enum TRecalcKind : int32_t {
  RecalcLocalToEarth = 0,
  RecalcGaussToBL = 1,
  RecalcBLToGauss = 2,
  RecalcSK42ToWGS84 = 9,
  RecalcWGS84ToSK42 = 10,
  RecalcGaussSK42ToWGS84 = 11,
  RecalcBLToMercSphere = 12,
  RecalcMercSphereToBL = 13,
};
constexpr int32_t kRecalcKindCount = 14;

// The values of the parameter dialog, converted.
struct TRecalcParams {
  bool UTM = false;             // scale 0.9996 instead of 1
  double FalseEasting = 500000;  // metres
  double ZoneAdd = 1000000;      // metres per zone number
  double LonOffsetDeg = 0;       // added to longitudes after the inverse
  bool AutoZone = true;
  int32_t Zone = 6;              // used when not automatic
};

// The dialog's values for Kind: the ones Kind reads are converted and a
// text that is not a number gets the conversion's message and false, so
// that a run never stops half way on a typing error.
[[nodiscard]] bool ReadRecalcParams(const TParamProjForm& Form, int32_t Kind, TRecalcParams& P);

// Recalculates every open map, in project order. True when every map was
// handled (also when none is open); false when the run stopped at a map
// (with its message; the maps before it are recalculated and saved, the
// rest untouched) or Kind is negative. Saved over its own files, a map
// holds the recalculation; saved under a suffix, the result is the new file
// alone and the open map stays as it was. Each file written goes into
// Written when given.
[[nodiscard]] bool RecalcCoordSystem(int32_t Kind, const std::string& Suffix, const TRecalcParams& P,
                                     std::vector<std::string>* Written = nullptr);
// The same with the values of the parameter dialog (ParamProjForm).
[[nodiscard]] bool RecalcCoordSystem(int32_t Kind, const std::string& Suffix,
                                     std::vector<std::string>* Written = nullptr);

// The reference ellipsoid of a header's coordinate system (0..9).
const TParEll& EllipsoidOfSistKoord(int32_t SistKoord);
// The least-squares affine from the frame in map coordinates (AngleLocD)
// to the frame in plane metres (Gauss, already in metres). False when the
// frames do not determine it.
[[nodiscard]] bool FitFrameToMetres(const TFrameDouble& AngleLoc, const TFrameDouble& Gauss, KoefAfType& K);

// A frame's four corners as a point list of a fit.
void FrameToPoints(const TFrameDouble& F, TArrPointsXY& A);
// The kernel's datum shift of one point given in degrees (height 0):
// SK-42 to WGS-84, or back.
void ShiftSK42WGS84Deg(double& B, double& L, bool ToWGS84);

// Per-map workers: every point of every object, after the affine K, is
// recalculated; objects whose metric cannot be read are passed over.
[[nodiscard]] bool TransMapGaussToBL(int32_t MapNum, const KoefAfType& K, int32_t Zone, bool UTM, const TParEll& Ell,
                       double ZoneAdd, double FalseEasting, double LonOffsetDeg);
[[nodiscard]] bool TransMapBLToGauss(int32_t MapNum, const KoefAfType& K, int32_t Zone, bool UTM, const TParEll& Ell,
                       double ZoneAdd, double FalseEasting, double LonOffsetDeg);
[[nodiscard]] bool TransMapSK42ToWGS84(int32_t MapNum, const KoefAfType& K);
[[nodiscard]] bool TransMapWGS84ToSK42(int32_t MapNum, const KoefAfType& K);
[[nodiscard]] bool TransMapGaussSK42ToWGS84(int32_t MapNum, const KoefAfType& K, int32_t Zone, bool UTM, double ZoneAdd,
                              double FalseEasting, double LonOffsetDeg);
[[nodiscard]] bool TransMapBLToMercSphere(int32_t MapNum, const KoefAfType& K);
[[nodiscard]] bool TransMapMercSphereToBL(int32_t MapNum, const KoefAfType& K);

// The texts of the run.
inline constexpr const char* kOldFormatRecalcText = "Обнаружена карта в старом формате! Трансформация прервана.";
inline constexpr const char* kOldFormatBeforeText = "Обнаружена карта в старом формате! Преобразование прервано.";
inline constexpr const char* kBadGaussUnitText = "Неверное значение единицы Гаусса !";
inline constexpr const char* kBadSistKoordText = "Неверная сист. координат в паспорте карты ";
inline constexpr const char* kBadProjectionText = " Проекция карты не совместима с трансформацией ";
inline constexpr const char* kUnsupportedKindText = " Преобразование пока не поддерживается ";
// A map whose objects could not be gone through (its file unreadable).
inline constexpr const char* kRecalcMapFailedText = "Не могу пересчитать карту ";
