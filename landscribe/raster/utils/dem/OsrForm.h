// "Обработка DEM": the small dialog of the DEM-to-spot-heights conversion.
// It shows how many cells the DEM has and how many spot heights a window
// of N x N cells leaves, and lets the person choose N and how each window
// is reduced to one point (first cell, mean, lowest, highest).
//
// Made once at start-up, shown modally by the raster utilities.
#pragma once
#include <cstdint>

#include "platform/ui/controls.h"

class TOsrForm : public ui::Form {
 public:
  TOsrForm();

  // The window size of Edit2: a whole number of at least 1; false for any
  // other text (0 would divide by zero).
  [[nodiscard]] bool WindowSize(int32_t& N) const;
  // Shows SourceCount in Edit1 and recomputes Edit3.
  void SetSourceCount(int64_t Count);
  // Edit3 = source cells div (N x N); empty while Edit2 holds no usable
  // window size.
  void Edit2Change();

  int64_t SourceCount = 0;
  ui::LabeledEdit* Edit1;     // "исх. DEM", read-only
  ui::LabeledEdit* Edit2;     // "обработка окном ", default "1"
  ui::LabeledEdit* Edit3;     // "вых. точек", read-only
  ui::RadioGroup* RadioGroup1;  // " Ф-ция обработки "
  ui::Button* Button1;        // "OK", modal result 1
  ui::Button* Button2;        // "Cancel", modal result 2
};
extern TOsrForm* OsrForm;
