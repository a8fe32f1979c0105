// The pages "Выделение 2" and "Выделение 3" of the selected-objects window.
// A field that does not read makes its button do nothing.
#pragma once
#include <functional>

#include "platform/ui/controls.h"

class TGeometryPages {
 public:
  void Build(ui::WinControl* Page2, ui::WinControl* Page3);

  // "Выделение 2"
  ui::LabeledEdit *EditMinArea, *EditMaxArea;
  ui::ComboBox *ComboMinArea, *ComboMaxArea;  // "кв.м." / "кв.км."
  ui::CheckBox* CheckAreaSel;
  ui::Button* ButtonArea;
  ui::LabeledEdit *EditMinLength, *EditMaxLength;
  ui::ComboBox *ComboMinLength, *ComboMaxLength;  // "м." / "км."
  ui::CheckBox* CheckLengthSel;
  ui::Button* ButtonLength;
  ui::CheckBox *CheckSelfSel, *CheckMutualSel;
  ui::Button *ButtonSelf, *ButtonMutual;
  ui::LabeledEdit *EditEncMask, *EditEncLoc, *EditInSubjMask, *EditInSubjLoc;
  ui::RadioGroup* RadioInclusion;  // "По полному вхождению" / "По частичному вхождению"
  ui::Button* ButtonInside;
  ui::LabeledEdit *EditBorderMask, *EditBorderLoc, *EditNearSubjMask, *EditNearSubjLoc, *EditNearEps;
  ui::Button* ButtonNear;
  // "Выделение 3"
  ui::LabeledEdit *EditContourMask, *EditContourStep, *EditContourAttr;
  ui::CheckBox* CheckContourSel;
  ui::Button* ButtonContours;
  ui::LabeledEdit* EditNonNumAttr;
  ui::CheckBox* CheckNonNumSel;
  ui::Button* ButtonNonNum;
  ui::Button *ButtonOvershoots, *Button3D;
  // "Выделить захлесты" walks only the selection when the box " только
  // выделенное" of the poly-polylines on the page "Специальные" is ticked.
  std::function<bool()> OvershootsOnlySelected;
  ui::LabeledEdit *EditRecFrom, *EditRecTo, *EditRecMap;
  ui::Button* ButtonRecords;
  ui::LabeledEdit *EditMinPoints, *EditMaxPoints;
  ui::CheckBox* CheckPointsSel;
  ui::Button* ButtonPoints;
  ui::CheckBox *CheckClosedSel, *CheckOpenSel;
  ui::Button *ButtonClosed, *ButtonOpen;
  ui::LabeledEdit* EditDupLineEps;
  ui::CheckBox* CheckDupLineSel;
  ui::Button* ButtonDupLines;
  ui::LabeledEdit* EditDupPointEps;
  ui::CheckBox *CheckDupSameCode, *CheckDupSameAttrs, *CheckDupSameMap;
  ui::Button *ButtonDupSelect, *ButtonDupDelete;
};
