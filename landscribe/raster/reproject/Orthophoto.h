// Orthophoto of an aerial photograph: the exterior orientation is solved
// from the photo's reference points (OrientPriv), checked by the operator in
// the orientation dialog, and the photograph is resampled onto a regular
// ground grid, each cell's height taken from an optional relief raster (a
// DEM) or the relief's mean height. The result is "_tr.frm" beside the
// input, with "_tr.corners" (northing, easting, column, row) of its corner
// cells and the ground cell size as its resolution.
//
// Photo coordinates (mm) of pixel (c, r): x = (c - xCenter) / XResolution
// 25.4, y = -(r - yCenter) / YResolution 25.4, the principal point and the
// resolutions (pixels per inch) from the raster's head. Ground X is the
// easting, Y the northing. Each ".corners" file (photo and relief) is read
// in its own family's axis order.
#pragma once
#include <cstdint>
#include <string>

class IRaster;
class ITransformedRaster;
class TPriv;

inline constexpr const char* kOrthoNoGeoRef = "Не задана привязка растра !!!";
inline constexpr const char* kOrthoNoCenter = "Не задана главная точка снимка !!!";
inline constexpr const char* kOrthoNoResolution = "Не задано разрешение снимка !!!";
inline constexpr const char* kOrthoNoUnits = "Не заданы единицы разрешения !!!";
inline constexpr const char* kOrthoBadCell = " BytePerPixel <> 1 или 3 !!!";
inline constexpr const char* kOrthoCantOpenRelief = "Не могу открыть файл рельефа !!!";
inline constexpr const char* kOrthoReliefNoGeoRef = "файл рельефа не привязан !!!";
inline constexpr const char* kOrthoNoCorners = "Не могу прочитать опорные точки снимка (.corners) !!!";
inline constexpr const char* kOrthoNoSolution = "Элементы ориентирования снимка не определяются по опорным точкам !!!";
inline constexpr const char* kOrthoZeroSize = "Нулевой размер орто-фото или его ячейки !!!";
inline constexpr const char* kOrthoBadFactor = "Коэффициент увеличения разрешения должен быть числом больше 0 !!!";
inline constexpr const char* kOrthoTooLarge = "Орто-фото слишком велико !!!";

// The ground grid of the result: column c (from 0) at X = Xmin + c S, row r
// (from 0) at Y = Ymin + (V - r) S.
struct TOrthoGrid {
  double Xmin = 0, Ymin = 0, S = 0;
  int32_t U = 0, V = 0;
  double Hm = 0;             // the height where the relief gives none
  bool Interpolate = true;   // bilinear, else the nearest pixel
  double XRes = 0, YRes = 0;  // pixels per inch
  double xCenter = 0, yCenter = 0;
};

// The accepted height of a relief cell: 9998 (ocean) counts as 0, 9999 and
// above are none.
[[nodiscard]] bool AcceptedHeight(int16_t Value, double& Height);
// The relief height at ground (X easting, Y northing); false when the relief
// gives none there.
[[nodiscard]] bool ReliefHeight(ITransformedRaster* Relief, double X, double Y, double& Height);

// Fills the created result Out (the photo's cell size, 1 or 3, every cell
// 0) from Photo through the solved orientation; cells whose photo point
// cannot be found or sampled stay 0. False when Out refused a tile (a full
// disk): the result is then incomplete.
[[nodiscard]] bool ResampleOrthophoto(IRaster* Photo, const TPriv& Priv, ITransformedRaster* Relief, const TOrthoGrid& Grid,
                        IRaster* Out);

// The command ("Орто-фото-трансформирование").
[[nodiscard]] bool MakeOrthophoto();
