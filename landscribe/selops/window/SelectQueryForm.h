// TSelectQueryForm ("Запрос на изменение "): after a search by conditions
// in the change mode "Запрашивать после поиска", shows how many objects of
// each kind were found and asks how to merge them. The choice keeps its
// last value between showings.
#pragma once
#include "platform/ui/controls.h"

class TSelectQueryForm : public ui::Form {
 public:
  TSelectQueryForm();
  ui::LabeledEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;  // all, points, lines, areas, captions
  ui::RadioGroup* RadioGroup1;  // " Функция изменения "
  ui::Button *BitBtn1, *BitBtn2;
  // The five fields from SelCandidates.
  void ShowQueryCounts();
};
extern TSelectQueryForm* SelectQueryForm;
