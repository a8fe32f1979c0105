// The page "Подписи" of the selected-objects window (LabelOps.h).
#pragma once
#include "platform/ui/controls.h"

class TLabelsPage {
 public:
  void Build(ui::WinControl* Page);

  // " Спец. перекодировка подписей  "
  ui::Button* ButtonRecode;          // "Перекодировать"
  ui::CheckBox* CheckRecodeSel;      // "только выделенное"
  ui::RadioGroup* RadioRecode;       // " Варианты перекодировки "
  // " Создать подписи из атрибутов "
  ui::Button* ButtonCreate;          // "Создать"
  ui::CheckBox* CheckCreateSel;      // " только выделенное"
  ui::LabeledEdit* EditAttr;         // "Из атрибута "
  ui::RadioGroup* RadioPlacement;    // " Место пост. для площ. "
  // " Найти подписи с текстом, "
  ui::Button* ButtonSelectDup;       // "Выделить"
  ui::CheckBox* CheckDupSel;         // "только выделенное"
  // " Сгладить метрику подписей "
  ui::Button* ButtonThin;            // "Выполнить"
  ui::LabeledEdit* EditAngle;        // "Угол фильтр. [град.] "
  // " Преобразовать метрику поли-Подписей "
  ui::Button* ButtonConvert;         // "Преобразовать поли-Подписи"
  ui::CheckBox *CheckConvertSel, *CheckSync, *CheckToSimple;
  ui::RadioGroup* RadioCorrection;   // " Коррекция простой метрики "
};
