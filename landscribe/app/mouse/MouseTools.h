// The mouse tools of the map surface. The press records where a drag
// starts; the move updates the read-out, drags rubber bands, pans the
// picture from the back buffer and moves the windows that follow the
// mouse; the release is the dispatcher of every tool: it tests the mode
// flags in one fixed order and runs the first matching action.
// The dispatcher sits in the application shell and calls the selection,
// raster, relief and hydrography tools directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/mapview/MouseState.h"
#include "platform/ui/application.h"

class TPolyMetric;

void MapMouseDown(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y);
void MapMouseMove(ui::Shift Shift, int32_t X, int32_t Y);
void MapMouseUp(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y);

[[nodiscard]] bool SelectRiverSystem();
[[nodiscard]] bool CutAwayUnderObject();
[[nodiscard]] bool CutMapsToRect(double X1, double Y1, double X2, double Y2);
[[nodiscard]] bool CutHoleInMapsAtRect(double X1, double Y1, double X2, double Y2);

// The height of a filled or replaced raster value must fit a 16-bit cell.
[[nodiscard]] bool RasterValueFits(int64_t V);

inline constexpr const char* kUnionNotFoundText = "Объекты не найдены или слишком далеко друг от друга";
inline constexpr const char* kSameLocText = "Объекты должны иметь одинаковую локализацию !";
inline constexpr const char* kTwoDifferentText = "Укажите два РАЗНЫХ объекта";
inline constexpr const char* kCommonAreaText = "Укажите общую для двух полигонов область";
inline constexpr const char* kNoObjectsToDeleteText = "В этой области нет объектов для удаления";
inline constexpr const char* kDeleteObjectsText = "Удалить объекты?";
inline constexpr const char* kOpenRasterText = "Откройте один растр (с привязкой) !";
inline constexpr const char* kNoAreaText = "Не найден площадной объект !";
inline constexpr const char* kFirstAreaText = "1-ый объект должен быть площадной !";
inline constexpr const char* kNoLineText = "Не найден линейный объект !";
inline constexpr const char* kSecondLineText = "2-ой объект должен быть линейный !";
inline constexpr const char* kCutDoneText = "Резка выполнена";
inline constexpr const char* kCutFailedText = "Резка провалена";
inline constexpr const char* kReverseText = "Реверсировать метрику ?";
inline constexpr const char* kCutMaskPrompt = "Маска удаляемых объектов";
inline constexpr const char* kTwoMapsText = "Объекты должны принадлежать одной карте !";
inline constexpr const char* kOpenMapNameText = "Эта карта открыта: выберите другое имя !";
inline constexpr const char* kRasterValueText = "Значение должно лежать в пределах -32768..32767 !";
