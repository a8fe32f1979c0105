// TBufZoneForm "Параметры буферной зоны" and the palette's buffer zone: the
// corridor about the edited line written into the active map, as two
// border lines or as areas.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

class TPolyPolyLineM;
class TBufZone;

class TBufZoneForm : public ui::Form {
 public:
  TBufZoneForm();
  ui::LabeledEdit* Edit1;  // "Радиус буферной зоны", м
  ui::RadioGroup* RadioGroup1;
  ui::CheckBox *CheckBox1, *CheckBox2, *CheckBox3;
  ui::LabeledEdit *Edit3, *Edit4, *Edit5, *Edit2;
  ui::Button *Button1, *Button2;  // OK, Cancel
};
extern TBufZoneForm* BufZoneForm;

inline constexpr const char* kBufRadiusText = "Неверное значение радиуса";
inline constexpr const char* kBufSpacingText = "Неверное значение шага точек";
inline constexpr const char* kBufCodeText = "Неверный код объекта";
inline constexpr const char* kBufSelfCrossText = "Обнаружены самопересечения, могут быть проблемы...";
inline constexpr const char* kBufFailedText = "Ошибка при построении буферной зоны";
inline const std::string kBufNotWrittenText = "Не могу записать буферную зону в карту ";

// Asks the dialog, checks every field, builds the zone about the active
// range of EditLine (taken into the active map's coordinates first) and
// writes its objects into the active map. The number of objects written.
int32_t RunBufferZone(TBufZoneForm& Form, TPolyPolyLineM& ToolsLine, TBufZone& Zone);
