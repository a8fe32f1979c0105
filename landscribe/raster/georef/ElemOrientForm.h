// "Элементы ориентирования": the solved exterior and interior orientation
// of an aerial photograph and the residuals of its control points. The
// orthophoto fills and reads it; "Пересчитать" has no action.
#pragma once
#include "platform/ui/controls.h"

class TElemOrientForm : public ui::Form {
 public:
  TElemOrientForm();
  void CheckBoxRazrClick() { CoefRazr->SetEnabled(!CheckBoxRazr->Checked()); }
  void FormShow() {}
  void SpeedButton1Click() {}

  // " Параметры внешнего ориентирования "
  ui::LabeledEdit *Alfa, *Omega, *Kappa, *X, *Y, *H;
  // " Эл-ты внутр. ориентирования "
  ui::LabeledEdit *Foc, *dX, *dY;
  ui::ListView* ListView1;  // "ID", "Q", "del X [м]", "del Y [м]", "del X [pix]", "del Y [pix]"
  ui::SpeedButton* SpeedButton1;  // "Пересчитать"
  ui::BitBtn *BitBtn1, *BitBtn2;  // accept, cancel
  ui::CheckBox *CheckBoxRazr, *CheckBoxInterp;  // "Сохранить разрешение", "Интерполяция"
  ui::LabeledEdit* CoefRazr;                    // "Коеф.увел.разреш.", "1.0"
  ui::StatusBar* StatusBar1;
};
extern TElemOrientForm* ElemOrientForm;
