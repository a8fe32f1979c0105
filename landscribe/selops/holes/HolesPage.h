// The page "Дырки" of the selected-objects window.
#pragma once
#include "platform/ui/controls.h"

class THolesPage {
 public:
  void Build(ui::WinControl* Page);

  ui::Button *ButtonSelectAll, *ButtonSelectOfSelected, *ButtonClear, *ButtonInvert, *ButtonDelete, *ButtonCollect;
  // " Выделение дырок по площади "
  ui::LabeledEdit *EditMinArea, *EditMaxArea;  // "Мин. площадь (>=)", "Макс. площадь (<=)"
  ui::ComboBox *ComboMinUnit, *ComboMaxUnit;   // "кв.м." / "кв.км."
  ui::CheckBox* CheckFromSelected;             // "Выделить из выделенного"
  ui::Button* ButtonSelectByArea;              // "Выделить"
  // " Прорезка (создание дырок) "
  ui::LabeledEdit *EditSourceMask, *EditCuttingMask;
  ui::Button* ButtonCut;  // "Выполнить"
  // " Создать объекты в дырках "
  ui::LabeledEdit *EditOwnerMask, *EditNewCode;
  ui::CheckBox* CheckOnlySelected;  // "только для выделенных"
  ui::Button* ButtonCreate;         // " Создать"
};
