// The page "Специальные" of the selected-objects window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "landscribe/selops/special/SpecialOps.h"
#include "platform/ui/controls.h"

class TSpecialPage {
 public:
  void Build(ui::WinControl* Page);

  // " Поли-полигоны "
  ui::CheckBox* CheckPolygonsSel;
  ui::Button *ButtonSelPolygons, *ButtonSelIncorrect, *ButtonRepair;
  // " Поиск некорректных точек (в выдел.) ": rows of ObjSpisok2, "№" and "Точка".
  ui::Button *ButtonFindPoints, *ButtonClearPoints;
  ui::ListView* ListPoints;
  // " Поли-полилинии "
  ui::CheckBox* CheckPolylinesSel;
  ui::Button *ButtonSelPolylines, *ButtonSplit;
  // " Занести в атрибуты вычисляемый параметр "
  ui::CheckBox *CheckComputedSel, *CheckArea, *CheckPerimeter, *CheckCoord;
  // The captions of the three groups, bold while their parameter is ticked.
  ui::Label *LabelArea, *LabelPerimeter, *LabelCoord;
  ui::LabeledEdit* EditAreaAttr;        // " Запись площади ": "в атрибут "
  ui::RadioGroup* RadioAreaUnit;        // " ед. измерения "
  ui::LabeledEdit* EditPerimeterAttr;   // " Запись периметра "
  ui::RadioGroup* RadioPerimeterUnit;
  ui::LabeledEdit* EditCoordAttr;       // " Запись координаты N-ой точки "
  ui::RadioGroup* RadioPoint;           // "Первая точка", "N-ая точка", "Последняя точка"
  ui::LabeledEdit* EditN;               // "N = "
  ui::RadioGroup* RadioFormat;          // " формат "
  ui::LabeledEdit* EditSeparator;       // "разделитель "
  ui::Button* ButtonCompute;            // "Выполнить"

  // " Площ. об. с углами, близкими к 90 "
  ui::LabeledEdit* EditMinDev;  // "Мин. угол несовпадения с 90" [град]
  ui::LabeledEdit* EditMaxDev;  // "Макс. угол несовпадения с 90" [град]
  ui::CheckBox* CheckAnglesSel;  // "Только выделенное"
  ui::Button *ButtonAnglesSelect, *ButtonAnglesCorrect, *ButtonAnglesActive;
  // Both limits as numbers; false when either does not read.
  [[nodiscard]] bool AngleLimits(double& MinDev, double& MaxDev) const;
  // The parameters as the controls give them; false when "N = " is wanted
  // and does not read.
  [[nodiscard]] bool ComputedParams(TComputedParams& P) const;
  // Fills the list view from ObjSpisok2.
  void FillPointList();

 private:
  void EnableGroups();
  std::vector<ui::Control*> areaGroup_, perimGroup_, coordGroup_;
  int lastRow_ = -1;
  bool justChosen_ = false;
};
