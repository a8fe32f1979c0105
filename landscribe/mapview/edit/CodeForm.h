// "Код объекта и лок.": the code and localisation of a new object. Its tick
// "Не показывать больше это окно" turns the options' NoCodeDialog on, after
// which new objects take the dialog's fields without it being shown (the Q
// key shows it again).
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/Seam.h"
#include "platform/ui/controls.h"

class TCodeForm : public ui::Form {
 public:
  TCodeForm();
  void FormActivate();
  void CheckBox3Click();
  void SpeedButton1Click();
  ui::Edit* Edit1;          // " 8-симв. код объекта "
  ui::ComboBox* ComboBox1;  // " Локализация ": item i is localisation i + 1
  ui::CheckBox* CheckBox3;
  ui::SpeedButton* SpeedButton1;  // " Выбрать код из классификатора"
  ui::Button* BitBtn1;            // OK
  ui::Button* BitBtn2;            // Cancel
};
extern TCodeForm* CodeForm;

// " Выбрать код из классификатора": the object list of the main
// classification, shown modally by the selection's window above; true with
// the code and localisation text of the row chosen.
extern TSeam<bool(std::string& Code, std::string& Loc)> PickCodeFromClassifier;

// The code of a new object through the dialog (or its fields alone while
// NoCodeDialog is set); the default of AskObjectCode.
[[nodiscard]] bool AskCodeThroughDialog(std::string& Code, int32_t& LocIndex);
