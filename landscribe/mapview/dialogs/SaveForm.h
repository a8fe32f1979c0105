// TSaveForm: the modal question asked before maps with unsaved edits are
// left: save them, do not, or save them under names with a suffix. The
// window has no code of its own; the map store's saving routine shows it
// through its save-prompt seam, which the shell fills with AskSaveThroughForm.
#pragma once
#include <string>

#include "platform/ui/controls.h"

class TSaveForm : public ui::Form {
 public:
  TSaveForm();  // every control, in the order the window lists them
  ui::Label* Label1;
  ui::Button* Button1;       // "Сохранить", kSaveAnswerSave
  ui::Button* Button2;       // "Не сохранять", kSaveAnswerDiscard
  ui::Panel* GroupBox1;      // the group " Сохранить как ", its title GroupTitle
  ui::Label* GroupTitle;
  ui::Button* Button3;       // "Сохранить как", kSaveAnswerSaveAs
  ui::Label* Edit1Label;     // "Добавить к имени файла : "
  ui::Edit* Edit1;           // the suffix, "%%%" at first
};
extern TSaveForm* SaveForm;

// Shows SaveForm (made when missing) modally: its modal result (Cancel when
// it was closed by Esc or its close button), and in Suffix what the person
// left in the suffix box.
int AskSaveThroughForm(std::string& Suffix);
// Frees SaveForm.
void FreeSaveForm();
