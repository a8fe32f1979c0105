// The page "Специальные" of the selected-objects window.
#pragma once
#include <string>

#include "platform/ui/controls.h"

class TSpecialPage {
 public:
  void Build(ui::WinControl* Page);

  // " Площ. об. с углами, близкими к 90 "
  ui::LabeledEdit* EditMinDev;  // "Мин. угол несовпадения с 90" [град]
  ui::LabeledEdit* EditMaxDev;  // "Макс. угол несовпадения с 90" [град]
  ui::CheckBox* CheckAnglesSel;  // "Только выделенное"
  ui::Button *ButtonAnglesSelect, *ButtonAnglesCorrect, *ButtonAnglesActive;
  // Both limits as numbers; false when either does not read.
  bool AngleLimits(double& MinDev, double& MaxDev) const;
};
