// The building processing page ("Corvina-2") of the selected-objects
// window (BuildingOps.h). Its presets are loaded when the page is built.
#pragma once
#include <string>

#include "landscribe/selops/building/BuildingOps.h"
#include "landscribe/selops/building/Presets.h"
#include "platform/ui/controls.h"

class TBuildingPage {
 public:
  // Loads PresetsFile; an empty name or a missing file leaves no presets.
  void Build(ui::WinControl* Page, const std::string& PresetsFile);

  TPresets_H Presets;
  // " Разнообразить выделенные дома "
  ui::ComboBox* ComboPresets;      // "Вариант установок"
  ui::CheckBox* CheckFloors;       // "разнообразить этажность"
  ui::LabeledEdit *EditMinFloor, *EditMaxFloor;
  ui::Button* ButtonDiversify;
  // " Расчет высоты подножья домов "
  ui::CheckBox* CheckFootSel;
  ui::Button* ButtonFoot;
  // " Упрощение геометрии домов "
  ui::CheckBox *CheckSimplifySel, *CheckFixAngles, *CheckFilterPoints, *CheckTrial;
  ui::LabeledEdit *EditMaxAngle, *EditEps, *EditOuter, *EditInner, *EditTrialCode, *EditEpsMin, *EditEpsMax,
      *EditFilterArea, *EditCoordLimit;
  ui::Button* ButtonSimplify;

  void Diversify();
  void FootHeights();
  void Simplify();
  // The page's values; false when one is not a number.
  [[nodiscard]] bool Params(TBuildingParams& P) const;
};

// The presets file of the Ini directory.
std::string PresetsFilePath();
