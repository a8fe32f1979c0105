// The small raster dialogs: the choice of one open raster, the raster
// creation dialog of the merged image import, and the grid parameters of
// the resampling operations. CreateRasterDialogs makes them together with
// the information dialog, the grid dialog and the table view (the main
// block makes each at its place among the windows instead);
// FreeRasterDialogs frees whichever exist.
#pragma once
#include <cstdint>

#include "platform/ui/controls.h"

// "Выбор растра": the open rasters, one to be chosen.
class TChoiceRastrForm : public ui::Form {
 public:
  TChoiceRastrForm();
  // Lists the open rasters, selects and focuses the first.
  void FormActivate();
  ui::ListView* ListView1;  // "№", "Имя файла"
  ui::Button *Button1, *Button2;
};
extern TChoiceRastrForm* ChoiceRastrForm;
// 1 when one raster is open; otherwise the choice dialog: the chosen row's
// number on OK; false on Cancel or with no row selected.
[[nodiscard]] bool ChooseRaster(int32_t& Number);

// "Создание растра": the size of the raster to be made, its "zero" value and
// whether it is filled first.
class TRastrCreateForm : public ui::Form {
 public:
  TRastrCreateForm();
  void SpeedButton1Click();
  ui::Label *StaticText2, *StaticText4, *StaticText6;  // filled by the caller
  ui::LabeledEdit* LabeledEdit1;  // Значение "нуля"
  ui::CheckBox* CheckBox1;        // Предварительное "обнуление"
  ui::SpeedButton* SpeedButton1;  // "Продолжить..." (OK)
  ui::Button* Button2;            // Cancel
};
extern TRastrCreateForm* RastrCreateForm;

// "Параметры растра": a grid's extent, steps and counts.
class TMatrParamForm : public ui::Form {
 public:
  TMatrParamForm();
  // A step being typed is often not yet a number: the new counts then stay
  // as they were, and OK checks the steps again (CalcMatrCounts unquiet).
  void StepXChange() { (void)CalcMatrCounts(true); }
  void StepYChange() { (void)CalcMatrCounts(true); }
  void FormActivate() { (void)CalcMatrCounts(true); }
  // "Задать StepX и StepY в угл. сек.": a step in arc seconds for both.
  void SpeedButton1Click();
  // CountXNew and CountYNew from the extent and the steps; false for an
  // empty or zero step or a text that is not a number (reported unless
  // Quiet: the change handlers run while a number is being typed).
  [[nodiscard]] bool CalcMatrCounts(bool Quiet = false);
  // Shows a grid: its extent and steps, the counts (Max - Min) / Step + 1
  // rounded, and the new counts from them.
  void SetGrid(double MinXv, double MaxXv, double MinYv, double MaxYv, double StepXv, double StepYv);

  ui::LabeledEdit *MinX, *MaxX, *MinY, *MaxY, *StepX, *StepY, *CountX, *CountY, *CountXNew, *CountYNew;
  ui::CheckBox* CheckBox1;  // "Сохранять соотношение осей"
  ui::SpeedButton* SpeedButton1;
  ui::Button *Button1, *Button2;
};
extern TMatrParamForm* MatrParamForm;

void CreateRasterDialogs();
void FreeRasterDialogs();
