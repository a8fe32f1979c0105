// Correcting the position of one map, or of one raster's georeference, by
// "special" objects: two-point objects drawn from where a feature is to
// where it must be; and warping B,L maps so that their sheet-frame object
// falls on the sheet grid of their scale.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"

class ISFFile;

// At most this many special objects enter a fit; at least kMinSpecialObjects
// are needed.
constexpr int32_t kMaxSpecialObjects = 100;
constexpr int32_t kMinSpecialObjects = 3;

// The special objects of SF (code matching Mask, exactly two points) in
// record order: their first points into Src, their second into Dst; the
// walk stops at the 101st. False when the map cannot be read.
[[nodiscard]] bool CollectSpecialObjects(ISFFile* SF, const std::string& Mask, TArrPointsXY& Src, TArrPointsXY& Dst);

// The only open map moved by the affine fit of its special objects.
[[nodiscard]] bool TransformMapBySpecialObjects(const std::string& Mask);
// The ".corners" of the only open raster corrected by the special objects
// of the only open map; the raster is then reopened.
[[nodiscard]] bool TransformRasterBySpecialObjects(const std::string& Mask);
// Every open B,L map (SK-42 or WGS-84, 1:50 000 to 1:1 000 000) whose
// frame object matches Mask warped onto the sheet grid.
void FitMapToSheetFrame(const std::string& Mask);

inline constexpr const char* kOneMapFileText = "Должен быть открыт только один файл!";
inline constexpr const char* kOneMapText = "Должена быть открыта только одна карта!";
inline constexpr const char* kOneRasterText = "Должен быть открыт только один растр!";
inline constexpr const char* kRasterGeoRefText = "Растр должен иметь привязку!";
inline constexpr const char* kFewSpecialText = "Количество спец. объектов д.б. не менее 3-х!";
inline constexpr const char* kSingularSpecialText =
    "Спец. объекты не определяют преобразование (точки лежат на одной прямой)! Изменений нет.";
inline constexpr const char* kCornersWriteText = "Ошибка записи файла привязки ";
inline constexpr const char* kCornersReadText = "Ошибка чтения файла привязки ";
