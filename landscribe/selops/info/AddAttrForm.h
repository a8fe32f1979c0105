// TAddAttrForm ("Добавить атрибут"): the attribute definitions of the main
// classification, one row each, from which the object information window
// adds an attribute to the object shown. The list is filled the first time
// the dialog is shown and sorted by a column click.
#pragma once
#include <string>

#include "platform/ui/controls.h"

class TAddAttrForm : public ui::Form {
 public:
  TAddAttrForm();
  ui::ListView* ListView1;  // "№", "Код", "Имя"
  ui::Button* Button1;      // "OK", the default, modal result 1
  ui::Button* Button2;      // "Cancel", modal result 2
  // Fills the list on the first call only; chooses and focuses the first
  // row.
  void Prepare();
  // The identifier of the chosen row; empty for none.
  std::string ChosenId() const;

 private:
  bool filled_ = false;
};
extern TAddAttrForm* AddAttrForm;
