// The page "Выделение 1 " of the selected-objects window: select by
// conditions, clear, invert, select all, select in an area and select
// outside the classification.
#pragma once
#include "landscribe/selops/conditions/SelectByConditions.h"
#include "platform/ui/controls.h"

class TConditionsPage {
 public:
  // Makes the controls on Page; Window is hidden by "Выделить в произвольной области".
  void Build(ui::WinControl* Page, ui::Form* Window);
  TConditionInputs Read() const;

  ui::CheckBox* CheckCode;        // "По маскам кода и локализации"
  ui::LabeledEdit* EditCode;      // "Код"
  ui::ComboBox* ComboLoc;         // "Лок."
  ui::CheckBox* CheckAttr;        // "По маске атрибута и значению"
  ui::LabeledEdit* EditAttr;      // "Атриб."
  ui::LabeledEdit* EditValue;     // "Маска знач./Пусто"
  ui::CheckBox* CheckRange;       // "Значение атрибута в диапазоне"
  ui::LabeledEdit* EditMin;       // "Мин. (>=)"
  ui::LabeledEdit* EditMax;       // "Макс. (<=)"
  ui::CheckBox* CheckContext;     // "По маске атрибута и контексту"
  ui::LabeledEdit* EditCtxAttr;   // "Атриб."
  ui::LabeledEdit* EditContext;   // "Контекст"
  ui::RadioGroup* RadioJoin;      // " Объединение условий по "
  ui::RadioGroup* RadioAbsence;   // "По отсутствию данных"
  ui::LabeledEdit* EditAbsAttr;   // "Маска атрибута"
  ui::RadioGroup* RadioMode;      // " Функция изменения "
  ui::ComboBox* ComboOutside;     // " Вне классификатора "
  ui::Button* ButtonOutside;      // "Выделить"
  ui::Button* ButtonClear;        // "Снять выделение объектов"
  ui::Button* ButtonInArea;       // "Выделить в произвольной области"
  ui::Button* ButtonAll;          // "Выделить все объекты"
  ui::Button* ButtonInvert;       // " Инвертировать выделение"
  ui::Button* ButtonSearch;       // " ВЫДЕЛИТЬ по заданным условиям"

 private:
  // Each box enables its own fields; the range box is enabled only with the
  // attribute-value box and swaps the value mask for the bounds.
  void SyncEnabled();
  // A condition box checked: the absence choice goes back to none.
  void ConditionClicked(ui::CheckBox* Box);
  // An absence item chosen: the three condition boxes are unchecked.
  void AbsenceClicked();
  bool syncing_ = false;
};
