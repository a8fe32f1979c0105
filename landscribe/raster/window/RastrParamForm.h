// The grid dialog of the raster window ("Свойства растра"): whether the grid
// of geographic lines is drawn over the rasters and its two steps. Its values
// are read only when drawing.
#pragma once
#include "platform/ui/controls.h"

class TRastrParamForm : public ui::Form {
 public:
  TRastrParamForm();
  // The grid is shown ("Отображать") and its steps, read from the edits;
  // false when it is not shown or a step is not a positive number.
  [[nodiscard]] bool GridSteps(double& Vertical, double& Horizontal) const;

  ui::PageControl* PageControl1;
  ui::TabSheet* TabSheet1;  // " Сетка "
  ui::TabSheet* TabSheet2;  // " Интерполяция "
  ui::RadioGroup* RadioGroup1;
  ui::LabeledEdit* LabeledEdit1;  // "Шаг сетки (вертик)"
  ui::LabeledEdit* LabeledEdit2;  // "Шаг сетки (гориз)"
  ui::Button* Button1;            // OK
  ui::Button* Button2;            // Cancel
};
extern TRastrParamForm* RastrParamForm;
