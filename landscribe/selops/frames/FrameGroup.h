// The group " Объекты за рамкой листа " of the page "Объекты".
#pragma once
#include "platform/ui/controls.h"

struct TPageColumn;

class TFrameGroup {
 public:
  void Build(TPageColumn& C);

  ui::LabeledEdit* EditMask;       // "Маска кода рамки"
  ui::CheckBox* CheckSelectSel;    // only-selected, for selection and cutting
  ui::Button* ButtonSelect;        // "Выделить"
  // " Обрезать, удалить "
  ui::CheckBox* CheckCut;          // "Обрезать частично выходящие"
  ui::CheckBox* CheckDelWhole;     // "Удалить, если весь за рамкой"
  ui::CheckBox* CheckDelCentre;    // "Удалить, если центр за рамкой"
  ui::Button* ButtonCut;           // "  Выполнить"
  // " Дотянуть до рамки "
  ui::LabeledEdit* EditEps;        // "Eps-окрестность [м] "
  ui::Button* ButtonExtend;        // "Выполнить (для выделенных)"
};
