/*
 * Lays out the building page and turns its fields into calls of the building operations. Build
 * makes the controls, wires the three run buttons and reads the presets, so it has to run before
 * any other method touches a control pointer. A click goes through RunSelOperation to a method
 * that reads the fields anew, and a number that cannot be read ends the run before the operation
 * starts.
 */
#include "landscribe/selops/building/BuildingPage.h"

#include <climits>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"

namespace {


bool Real(const ui::LabeledEdit* E, double& V) { return sys::ParseDoubleText(E->Text(), V, true); }

}  // namespace

// An empty IniDir gives an empty name, which LoadFromFile refuses, rather than a path at the root
// of the drive.
std::string PresetsFilePath() { return IniDir.empty() ? std::string() : IniDir + "\\" + kPresetsFileName; }

void TBuildingPage::Build(ui::WinControl* Page, const std::string& PresetsFile) {
  TPageColumn c{Page};
  c.W = 330;
  c.Group(" Разнообразить выделенные дома ");
  ComboPresets = c.Combo("Вариант установок", {"не загружены"}, 0, 250);
  ComboPresets->SetEditable(false);
  CheckFloors = c.Check("разнообразить этажность");
  EditMinFloor = c.Edit("Мин. этаж (>=)", "3", 60);
  // Going back up by 44 and to the right puts the maximum beside the minimum; X is restored
  // afterwards because later controls start from it.
  c.Y -= 44;
  c.X += 120;
  EditMaxFloor = c.Edit("Макс. этаж (<=)", "5", 60);
  c.X -= 120;
  EditMinFloor->SetEnabled(false);
  EditMaxFloor->SetEnabled(false);
  ButtonDiversify = c.Push("Выполнить", 120);
  ButtonDiversify->SetEnabled(false);
  c.Gap();
  c.Group(" Расчет высоты подножья домов ");
  CheckFootSel = c.Check(" только выделенное");
  ButtonFoot = c.Push("Выполнить", 120);
  c.Next(330);
  c.Group(" Упрощение геометрии домов ");
  CheckSimplifySel = c.Check(" только выделенное");
  c.Group(" Непрямоугольность ");
  CheckFixAngles = c.Check("исправить");
  CheckFixAngles->SetChecked(true);
  EditMaxAngle = c.Edit("Макс. угол несовпадения с 90", "10", 60);
  c.Group(" Фильтрация точек ");
  CheckFilterPoints = c.Check("удалить точки не в углах");
  CheckFilterPoints->SetChecked(true);
  EditEps = c.Edit("Eps [м]", "0.5", 60);
  c.Group(" Невязка площади [%] ");
  EditOuter = c.Edit("Внешний контур", "20", 60);
  c.Y -= 44;
  c.X += 150;
  EditInner = c.Edit("Внутренний контур", "30", 60);
  c.X -= 150;
  c.Next(330);
  c.Group(" Пробная итерация ");
  CheckTrial = c.Check("Включить");
  CheckTrial->SetChecked(true);
  EditTrialCode = c.Edit("Пробный код", "22220000", 100);
  c.Group(" Фильтрация контуров ");
  EditEpsMin = c.Edit("EpsMin [м]", "1", 60);
  c.Y -= 44;
  c.X += 110;
  EditEpsMax = c.Edit("EpsMax [м]", "6", 60);
  c.X -= 110;
  EditFilterArea = c.Edit("Невязка площади [%]", "10", 60);
  EditCoordLimit = c.Edit("Невязка коорд. [% от перим.] ", "3", 60);
  ButtonSimplify = c.Push("Выполнить", 120);

  // The handlers capture this, so the page object has to stay alive as long as its controls can be
  // clicked.
  CheckFloors->OnClick = [this] {
    EditMinFloor->SetEnabled(CheckFloors->Checked());
    EditMaxFloor->SetEnabled(CheckFloors->Checked());
  };
  ButtonDiversify->OnClick = [this] { RunSelOperation([this] { Diversify(); }); };
  ButtonFoot->OnClick = [this] { RunSelOperation([this] { FootHeights(); }); };
  ButtonSimplify->OnClick = [this] { RunSelOperation([this] { Simplify(); }); };

  // Without a presets file (a first start) the list of presets is empty.
  (void)Presets.LoadFromFile(PresetsFile);
  // Combo items are filled in preset order, so item 0 is preset 1. Without presets the placeholder
  // item stays and the button remains disabled.
  if (Presets.CaclPercent()) {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= Presets.Count(); ++i) names.push_back(Presets.fStrCont.GetVal(i));
    ComboPresets->SetItems(names);
    ComboPresets->SetItemIndex(0);
    ButtonDiversify->SetEnabled(true);
  }
}

void TBuildingPage::Diversify() {
  int32_t lo = 0, hi = 0;
  // Both bounds must be readable even when the floors box is off.
  if (!IntField(EditMinFloor, lo) || !IntField(EditMaxFloor, hi)) return;
  const int i = ComboPresets->ItemIndex();
  // The count check also covers the placeholder item, whose index 0 is no preset when Count() is
  // 0.
  if (i < 0 || i >= Presets.Count() || SelObjects == nullptr || SelObjects->Count() == 0) return;
  DiversifyHouses(*Presets.fArr3IntCont.GetVal(i + 1), CheckFloors->Checked(), lo, hi);
}

void TBuildingPage::FootHeights() { CalcHouseFootHeights(CheckFootSel->Checked()); }

bool TBuildingPage::Params(TBuildingParams& P) const {
  P.OnlySelected = CheckSimplifySel->Checked();
  P.FixAngles = CheckFixAngles->Checked();
  P.FilterPoints = CheckFilterPoints->Checked();
  P.Trial = CheckTrial->Checked();
  P.TrialCode = EditTrialCode->Text();
  // The chain stops at the first field that is not a number and leaves the later members as they
  // were, so P is usable only after true.
  return Real(EditMaxAngle, P.MaxAngle) && Real(EditEps, P.Eps) && Real(EditOuter, P.OuterLimit) &&
         Real(EditInner, P.InnerLimit) && Real(EditEpsMin, P.EpsMin) && Real(EditEpsMax, P.EpsMax) &&
         Real(EditFilterArea, P.FilterAreaLimit) && Real(EditCoordLimit, P.CoordLimit);
}

void TBuildingPage::Simplify() {
  TBuildingParams p;
  if (Params(p)) SimplifyBuildings(p);
}
