// TSpisokForm ("Управление списком"): walks through ObjSpisok2, and
// TCreateSpisokForm ("Параметры отбора"), the criterion of a new list.
#pragma once
#include "landscribe/selops/lists/ObjectLists.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class TCreateSpisokForm : public ui::Form {
 public:
  TCreateSpisokForm();
  ui::RadioGroup* RadioGroup1;  // " Условия "
  ui::LabeledEdit *EditContourMask, *EditCode, *EditLoc, *EditAttr, *EditValue;
  ui::Button *ButtonOk, *ButtonCancel;
  TListCriterion Criterion() const;
  void ShowInputs();
};
extern TCreateSpisokForm* CreateSpisokForm;

class TSpisokForm : public ui::Form {
 public:
  TSpisokForm();
  ui::Label* Header;  // " № ", "Запись", "Код"
  ui::ListBox* ListBox1;
  ui::Button *ButtonPrev, *ButtonNext, *ButtonSort, *ButtonClear, *ButtonCreate, *ButtonSave, *ButtonLoad,
      *ButtonOuter, *ButtonDelete;
  ui::SaveDialog SaveDialog1;
  ui::OpenDialog OpenDialog1, OpenDialog2;
  bool Sorted = false;
  // Rebuilds the lines from ObjSpisok2, selects and shows the first.
  void FillLines();
  // Shows the entry of the selected line (the k-th line shows entry k).
  void ShowEntry();
};
extern TSpisokForm* SpisokForm;
