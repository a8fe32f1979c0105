// TSaveForm: the modal question asked before maps with unsaved edits are
// left: save them, do not, or save them under names with a suffix. The
// window has no code of its own; the map store's saving routine shows it
// through the hook installed here and reads Edit1.
#pragma once
#include "platform/ui/controls.h"

class TSaveForm : public ui::Form {
 public:
  TSaveForm();  // every control, in the order the window lists them
  ui::Label* Label1;
  ui::Button* Button1;       // "Сохранить", modal result 1
  ui::Button* Button2;       // "Не сохранять", modal result 2
  ui::Panel* GroupBox1;      // the group " Сохранить как ", its title GroupTitle
  ui::Label* GroupTitle;
  ui::Button* Button3;       // "Сохранить как", modal result 6
  ui::Label* Edit1Label;     // "Добавить к имени файла : "
  ui::Edit* Edit1;           // the suffix, "%%%" at first
};
extern TSaveForm* SaveForm;

// Makes SaveForm when it is missing and makes it the map store's save
// prompt.
void InstallSaveForm();
// Frees SaveForm; the map store goes back to its default prompt.
void FreeSaveForm();
