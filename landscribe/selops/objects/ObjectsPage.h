// The page "Объекты" of the selected-objects window: delete, open, close,
// recode, densify, thin, shift, reverse, smooth and split the objects. A
// field that does not read as a number ends its operation silently before
// anything changes.
#pragma once
#include "landscribe/selops/frames/FrameGroup.h"
#include "platform/ui/controls.h"

class TObjectsPage {
 public:
  void Build(ui::WinControl* Page);

  ui::Button* ButtonDelete;   // " Удалить из карты выделенные объекты"
  ui::Button* ButtonOpen;     // " Разомкнуть выделенные"
  ui::Button* ButtonClose;    // " Замкнуть выделенные"
  // " Смена кода и лок. "
  ui::LabeledEdit* EditNewCode;  // "Новый код (* - сохр. стар. )"
  ui::LabeledEdit* EditNewLoc;   // "Нов.лок. (* - сохр. стар. )"
  ui::CheckBox* CheckRecodeSel;
  ui::Button* ButtonRecode;      // " Сменить код"
  // " Вставка точек в метрику "
  ui::LabeledEdit* EditDensify;  // "Расстояние вставки [м] "
  ui::CheckBox* CheckDensifySel;
  ui::Button* ButtonDensify;     // " Вставить"
  // " Прореживание точек  "
  ui::LabeledEdit* EditThin;     // "Поперечное расстояние [м] "
  ui::CheckBox* CheckThinSel;
  ui::Button* ButtonThin;        // "Выполнить"
  // " Сдвиг объектов "
  ui::LabeledEdit* EditShiftRight;  // "Сдвиг вправо (+) "
  ui::LabeledEdit* EditShiftUp;     // "Сдвиг вверх (+) "
  ui::CheckBox* CheckShiftSel;
  ui::Button* ButtonShift;          // "  Сдвинуть"
  // " Реверсировать метрику "
  ui::CheckBox* CheckReverseSel;
  ui::Button* ButtonReverse;        // " Выполнить"
  TFrameGroup Frame;  // " Объекты за рамкой листа "
  // " Сглаживание кривыми Безье "
  ui::LabeledEdit* EditBezierPoints;  // "Кол-во вставл. точек в интервал  "
  ui::LabeledEdit* EditBezierAngle;   // "Угол прореживания [град] (<180)  "
  ui::CheckBox* CheckBezierSel;
  ui::Button* ButtonBezier;           // "Выполнить"
  // " Разобрать метрику на отрезки "
  ui::LabeledEdit* EditSplit;         // "Длина отрезков [кол-во точек] "
  ui::Button* ButtonSplit;            // "Выполнить (для выделенных)"
};

inline constexpr const char* kOnlySelectedCaption = " только выделенное";
inline constexpr const char* kSplitRefusedText = "Длина отрезков должна быть не меньше 2 точек";
// A new localisation that is not a whole number: followed by the text.
inline constexpr const char* kBadLocText = "Локализация должна быть целым числом: ";
