// What a click of the map window's editing tools does with the objects
// under it: the pickers (object, hole, an entry of a filled list), the
// click actions that delete an object or a hole, make a hole the outer
// contour or a new object, and the routines that show an object, a contour
// or a point of a list to the operator by blinking it. Also the loaders of
// the edit line from the active object or hole, the removal of one hole and
// the information tool.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "landscribe/kernel/Seam.h"
#include "landscribe/kernel/SpisokUnit.h"

class ISFFile;
class TPolyPolyLineM;
class TZClassification;
namespace ui {
class PaintBox;
}

// 1 when an object was chosen (it becomes Project's active map and object).
int32_t PickObjectAtCursor(int32_t X, int32_t Y, const std::string& CodeMask, bool ByOutline,
                           const std::string& LocMask);
[[nodiscard]] bool PickHoleAtCursor(int32_t X, int32_t Y, int32_t& Map, int32_t& Rec, int32_t& Contour);
// The choice over a filled list (kept); 1 when an entry was chosen.
int32_t PickFromList(int32_t X, int32_t Y, TSpisok& List);

int32_t DeleteObjectAtCursor(int32_t X, int32_t Y);
int32_t ChangeOuterContourAtCursor(int32_t X, int32_t Y);
[[nodiscard]] bool CreateObjectInHoleAtCursor(int32_t X, int32_t Y);
int32_t DeleteHoleAtCursor(int32_t X, int32_t Y);

[[nodiscard]] bool ShowObjectPoint(TElSpis& Elem, ui::PaintBox* PaintBox);
int32_t ShowMapObject(int32_t Map, int32_t Rec, bool Centre);
int32_t FlashMapObject(int32_t Map, int32_t Rec, bool Centre, TZClassification* Classification,
                       ui::PaintBox* PaintBox);
int32_t FlashSubObject(int32_t Map, int32_t Rec, int32_t Contour, ui::PaintBox* PaintBox = nullptr);

// The line of the active object (or only its hole ActiveHole) in the common
// plane of the view; false when a step fails.
[[nodiscard]] bool EditLineFromActiveObject(TPolyPolyLineM& Line);
[[nodiscard]] bool EditLineFromActiveHole(TPolyPolyLineM& Line);
// Removes part SubObj (2..) of area record Rec; one part left makes it a
// simple area (3). Heights of a 3-D object stay with their points.
[[nodiscard]] bool DeleteHole(ISFFile* SF, int32_t Rec, int32_t SubObj);

// The information tool: the objects under the point go into FoundObjects
// and the object information window shows them; true when some were found.
[[nodiscard]] bool InfoAtCursor(int32_t X, int32_t Y);
// The object information window of the selection's subsystem, shown
// modally over FoundObjects; its modal result (6 Yes: show the active
// object).
extern TSeam<int()> ShowObjectInfoWindow;

// Texts of the questions.
inline constexpr const char* kDeleteObjectText = "Удалить объект ?";
inline const std::string kNotDeletedText = "Не могу удалить объект из карты ";
inline constexpr const char* kChangeContourText = "Смена внешнего контура, уверены?";
inline constexpr const char* kDeleteHoleText = "Удалить дырку ?";
