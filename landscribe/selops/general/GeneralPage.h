// The page "Общие" of the selected-objects window (besides the two buttons
// that remember and recall the selection).
#pragma once
#include <memory>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class TZClassification;

class TGeneralPage {
 public:
  TGeneralPage();
  ~TGeneralPage();
  // MapDialog: the window's save dialog for map files.
  void Build(ui::WinControl* Page, ui::SaveDialog* MapDialog);

  ui::Button *ButtonWriteNew, *ButtonAppend, *ButtonTest;
  // " Сформировать список кодов объектов в карте "
  ui::CheckBox *CheckCodesSel, *CheckCodesOutside;
  ui::Button* ButtonCodes;
  // " Сформировать список значений одного атрибута в карте "
  ui::CheckBox* CheckValuesSel;
  ui::LabeledEdit* EditValuesName;
  ui::Button* ButtonValues;
  // " Сформировать список атрибутов для объектов группы кодов "
  ui::CheckBox *CheckNamesSel, *CheckNamesOutside;
  ui::LabeledEdit *EditNamesCode, *EditNamesLoc;
  ui::Button* ButtonNames;
  // " Сформировать классификатор по объектам карты "
  ui::CheckBox* CheckClsSel;
  ui::Button* ButtonCls;
  // " Подсчет кол-ва точек ", " Подсчет периметра ", " Подсчет площади "
  ui::CheckBox *CheckPointsSel, *CheckPerimSel, *CheckAreaSel;
  ui::Button *ButtonPoints, *ButtonPerim, *ButtonArea;

  ui::SaveDialog SaveClsDialog;
  // The classification the last build made.
  std::unique_ptr<TZClassification> Classif;

 private:
  ui::SaveDialog* MapDialog_ = nullptr;
};
