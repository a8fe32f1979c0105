// "Поиск": the fields of the find command (context, layer, code and
// localisation masks, object, attribute and record numbers), the mode of
// the two searches for objects outside the classification and their
// buttons. The command reads the fields after the window closes; its modal
// results: 1 search by the fields, 6 "Искать объекты вне классификатора",
// 12 "!!!    Найти  и  удалить    !!!".
#pragma once
#include "platform/ui/controls.h"

inline constexpr int kFindOutsideResult = 6;
inline constexpr int kFindDeleteResult = 12;

class TSF_Find_Form : public ui::Form {
 public:
  TSF_Find_Form();
  // "Отменить установки": no layer, every field emptied.
  void Button1Click();
  ui::LabeledEdit* EditContext;
  ui::RadioGroup* RadioGroupFind;
  ui::Edit *EditCode, *EditLoc;
  ui::LabeledEdit *EditNumb, *EditNumbAttr, *EditNumbZap;
  ui::RadioGroup* RadioGroup1;
  ui::Button* BitBtn3;
  ui::SpeedButton* SpeedButton1;
  ui::Button *Button1, *BitBtn1, *BitBtn2;
};
extern TSF_Find_Form* SF_Find_Form;
