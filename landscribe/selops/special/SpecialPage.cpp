/*
 * Lays out one page of controls in three columns and ties its buttons to operations on the
 * selection. A button handler reads its fields, as a TComputedParams or a pair of angle limits,
 * and hands the work to RunSelOperation. The search for hole points leaves its result in the
 * shared list ObjSpisok2; FillPointList makes the rows of ListPoints from it, and a chosen row is
 * looked up there again by position. Build must run before the other methods, since they use the
 * controls it makes.
 */
#include "landscribe/selops/special/SpecialPage.h"

#include <cctype>
#include <climits>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/selops/list/ListPage.h"
#include "landscribe/selops/special/RightAngles.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"
#include "platform/ui/label_font.h"

// The second field is not read when the first fails, and MinDev may already be set when the
// maximum fails, so the pair is usable only on true.
bool TSpecialPage::AngleLimits(double& MinDev, double& MaxDev) const {
  return sys::ParseDoubleText(EditMinDev->Text(), MinDev, true) && sys::ParseDoubleText(EditMaxDev->Text(), MaxDev, true);
}

void TSpecialPage::FillPointList() {
  ListPoints->BeginUpdate();
  ListPoints->Clear();
  // ObjSpisok2 counts from 1 and the rows from 0: element 1 becomes row 0 with the caption "1".
  // The show handler in Build relies on this offset. A null list leaves no rows.
  for (int32_t i = 1; ObjSpisok2 != nullptr && i <= ObjSpisok2->Count(); ++i) {
    TElSpis el{};
    ObjSpisok2->Get(i, el);
    ui::ListItem* it = ListPoints->Add();
    it->SetCaption(std::to_string(i));
    it->AddSubItem(std::to_string(el.NumbVertex));
  }
  ListPoints->EndUpdate();
  // No row of the new list has been shown yet; with the old number kept, choosing the same
  // position again would pass for a repeat and show nothing.
  lastRow_ = -1;
}

bool TSpecialPage::ComputedParams(TComputedParams& P) const {
  P.OnlySelected = CheckComputedSel->Checked();
  P.Area = CheckArea->Checked();
  P.Perimeter = CheckPerimeter->Checked();
  P.Coordinate = CheckCoord->Checked();
  P.AreaInKm2 = RadioAreaUnit->ItemIndex() == 1;
  P.PerimeterInKm = RadioPerimeterUnit->ItemIndex() == 1;
  P.AreaAttr = EditAreaAttr->Text();
  P.PerimeterAttr = EditPerimeterAttr->Text();
  P.CoordAttr = EditCoordAttr->Text();
  P.Separator = EditSeparator->Text();
  P.Format = RadioFormat->ItemIndex();
  P.N = RadioPoint->ItemIndex() == 0 ? 1 : INT32_MAX;
  // EditN is read only for the middle choice, so bad text there does not matter for the first or
  // last point. The range is checked in 64 bits before the cast: "3" gives P.N = 3, "3000000000"
  // gives false instead of a wrapped number.
  if (RadioPoint->ItemIndex() == 1) {
    int64_t n = 0;
    if (!sys::ParseIntText(EditN->Text(), n) || n < INT32_MIN || n > INT32_MAX) return false;
    P.N = int32_t(n);
  }
  return true;
}

void TSpecialPage::EnableGroups() {
  for (ui::Control* c : areaGroup_) c->SetEnabled(CheckArea->Checked());
  for (ui::Control* c : perimGroup_) c->SetEnabled(CheckPerimeter->Checked());
  for (ui::Control* c : coordGroup_) c->SetEnabled(CheckCoord->Checked());
  // A group in use shows its caption in bold.
  ui::SetLabelBold(*LabelArea, CheckArea->Checked());
  ui::SetLabelBold(*LabelPerimeter, CheckPerimeter->Checked());
  ui::SetLabelBold(*LabelCoord, CheckCoord->Checked());
  // Kept out of coordGroup_ because it needs two conditions: the coordinate ticked and the middle
  // choice of RadioPoint.
  EditN->SetEnabled(CheckCoord->Checked() && RadioPoint->ItemIndex() == 1);
}

// To be called once: the group vectors are appended to, not reset. The handlers capture this, so
// the page object must stay at its address while the controls can still fire them.
void TSpecialPage::Build(ui::WinControl* Page) {
  TPageColumn c{Page};
  c.W = 300;
  c.Group(" Поли-полигоны ");
  CheckPolygonsSel = c.Check(" только выделенное", 150);
  ButtonSelPolygons = c.Push("Выделить поли-полигоны", 220);
  ButtonSelIncorrect = c.Push("Выделить некорректные объекты", 220);
  ButtonRepair = c.Push(" Найти и исправить", 220);
  c.Group(" Поиск некорректных точек (в выдел.) ");
  ButtonFindPoints = c.Push("Найти", 100);
  c.Y -= 30;
  c.X += 110;
  ButtonClearPoints = c.Push("Очистить", 100);
  c.X -= 110;
  ListPoints = new ui::ListView(Page);
  ListPoints->AddColumn("№", 50);
  ListPoints->AddColumn("Точка", 100);
  ListPoints->SetBounds(c.X, c.Y, 210, 100);
  c.Y += 106;
  c.Group(" Поли-полилинии ");
  CheckPolylinesSel = c.Check(" только выделенное", 150);
  ButtonSelPolylines = c.Push("Выделить поли-полилинии", 220);
  ButtonSplit = c.Push("Разобрать на линии", 220);
  c.Next(330);
  c.Group(" Занести в атрибуты вычисляемый параметр ");
  CheckComputedSel = c.Check(" только для выделенных объектов ", 260);
  CheckArea = c.Check("Площадь", 90);
  c.Y -= 22;
  c.X += 95;
  CheckPerimeter = c.Check("Периметр ", 90);
  c.Y -= 22;
  c.X += 95;
  CheckCoord = c.Check("Координата", 110);
  c.X -= 190;
  for (ui::CheckBox* b : {CheckArea, CheckPerimeter, CheckCoord}) b->SetChecked(true);
  LabelArea = c.Group(" Запись площади ");
  areaGroup_.push_back(LabelArea);
  EditAreaAttr = c.Edit("в атрибут ", "155", 60);
  // Takes back the 44 that Edit moved down, so that the unit choice stands beside the attribute
  // field; the shift of 80 and the width 220 make up the column's 300. Radio then moves Y by 32 +
  // 21 * 2 = 74, which clears the field too.
  c.Y -= 44;
  c.X += 80;
  c.W = 220;
  RadioAreaUnit = c.Radio(" ед. измерения ", {"[кв. метры]", "[кв. км.]"}, 0);
  c.X -= 80;
  c.W = 300;
  areaGroup_.insert(areaGroup_.end(), {EditAreaAttr, RadioAreaUnit});
  LabelPerimeter = c.Group(" Запись периметра ");
  perimGroup_.push_back(LabelPerimeter);
  EditPerimeterAttr = c.Edit("в атрибут ", "203", 60);
  c.Y -= 44;
  c.X += 80;
  c.W = 220;
  RadioPerimeterUnit = c.Radio(" ед. измерения ", {"[метры]", "[км.]"}, 0);
  c.X -= 80;
  c.W = 300;
  perimGroup_.insert(perimGroup_.end(), {EditPerimeterAttr, RadioPerimeterUnit});
  // Keeps the free place in the second column, because Next goes to the top of the third; the
  // angle controls are put here once the coordinate group is done.
  const int anglesX = c.X, anglesY = c.Y + 8;
  c.Next(260);
  LabelCoord = c.Group(" Запись координаты N-ой точки ");
  coordGroup_.push_back(LabelCoord);
  EditCoordAttr = c.Edit("в атрибут ", "201", 60);
  RadioPoint = c.Radio("", {"Первая точка", "N-ая точка", "Последняя точка"}, 0);
  EditN = c.Edit("N = ", "2", 60);
  DigitsOnly(EditN);
  RadioFormat = c.Radio(" формат ", {"Геодезические [град]", "Геодез. [град. мин. сек.]", "Прямоуг. (Г-Крюг.) [м]"}, 0);
  EditSeparator = c.Edit("разделитель ", ";", 40);
  coordGroup_.insert(coordGroup_.end(), {EditCoordAttr, RadioPoint, RadioFormat, EditSeparator});
  ButtonCompute = c.Push("Выполнить", 120);
  c.X = anglesX;
  c.Y = anglesY;
  c.W = 300;
  c.Group(" Площ. об. с углами, близкими к 90 ");
  EditMinDev = c.Edit("Мин. угол несовпадения с 90 [град]", "0.1", 60);
  EditMaxDev = c.Edit("Макс. угол несовпадения с 90 [град]", "10", 60);
  CheckAnglesSel = c.Check("Только выделенное", 150);
  ButtonAnglesSelect = c.Push("Выделить", 140);
  c.Y -= 30;
  c.X += 150;
  ButtonAnglesCorrect = c.Push("Исправить", 140);
  c.X -= 150;
  ButtonAnglesActive = c.Push("Исправ. последн. ред. объект", 290);

  EnableGroups();
  for (ui::CheckBox* b : {CheckArea, CheckPerimeter, CheckCoord}) b->OnClick = [this] { EnableGroups(); };
  RadioPoint->OnClick = [this] { EnableGroups(); };
  ButtonSelPolygons->OnClick = [this] {
    RunSelOperation([this] { SelectPolyPolygons(CheckPolygonsSel->Checked(), false); });
  };
  ButtonSelIncorrect->OnClick = [this] {
    RunSelOperation([this] { SelectPolyPolygons(CheckPolygonsSel->Checked(), true); });
  };
  ButtonRepair->OnClick = [this] { RunSelOperation([this] { RepairPolyPolygons(CheckPolygonsSel->Checked()); }); };
  ButtonFindPoints->OnClick = [this] {
    RunSelOperation([this] {
      ListPoints->Clear();
      if (ObjSpisok2 != nullptr && FindIncorrectHolePoints(*ObjSpisok2)) FillPointList();
    });
  };
  ButtonClearPoints->OnClick = [this] {
    ListPoints->Clear();
    lastRow_ = -1;
  };
  auto show = [this](ui::ListItem* It) {
    TElSpis el{};
    // Checked against the list as it is now, since ObjSpisok2 is shared and may be shorter than
    // when the rows were made.
    if (It == nullptr || ObjSpisok2 == nullptr || It->Index() >= ObjSpisok2->Count()) return;
    ObjSpisok2->Get(It->Index() + 1, el);
    lastRow_ = It->Index();
    // Only shown: the object last edited stays the active one, so that the
    // commands on it do not turn to the browsed object. An object gone since
    // the search shows nothing.
    (void)ShowSelectedOnMap(el.NumbMapInProject, el.NumbZap, el.NumbVertex);
  };
  // Choosing a row shows its point; a click on the row already chosen
  // shows it again, the click that chose it does nothing more.
  ListPoints->OnSelectItem = [this, show](ui::ListItem* It, bool Selected) {
    // A repeated notice for the row last shown is ignored. Going from row 0 to row 2 shows it,
    // sets lastRow_ to 2 and raises justChosen_, which the next click uses up.
    if (Selected && It != nullptr && It->Index() != lastRow_) {
      show(It);
      justChosen_ = true;
    }
  };
  ListPoints->OnClick = [this, show] {
    if (justChosen_) {
      justChosen_ = false;
      return;
    }
    show(ListPoints->Selected());
  };
  ButtonSelPolylines->OnClick = [this] {
    RunSelOperation([this] { SelectPolyPolylines(CheckPolylinesSel->Checked()); });
  };
  ButtonSplit->OnClick = [this] { RunSelOperation([this] { SplitPolyPolylines(CheckPolylinesSel->Checked()); }); };
  ButtonCompute->OnClick = [this] {
    TComputedParams p;
    if (ComputedParams(p)) RunSelOperation([&] { (void)WriteComputedParameters(p); });  // a refusal is told inside
  };
  ButtonAnglesSelect->OnClick = [this] {
    double mn = 0, mx = 0;
    if (AngleLimits(mn, mx)) RunSelOperation([&] { SelectNearlyRectangular(CheckAnglesSel->Checked(), mn, mx); });
  };
  ButtonAnglesCorrect->OnClick = [this] {
    double mn = 0, mx = 0;
    if (AngleLimits(mn, mx)) RunSelOperation([&] { CorrectNearlyRectangular(CheckAnglesSel->Checked(), mn, mx); });
  };
  ButtonAnglesActive->OnClick = [this] {
    double mn = 0, mx = 0;
    bool done = false;
    // The flag is read right after the call, so RunSelOperation has to run the function before it
    // returns. It also stays false when a limit does not read, so the message covers that case
    // too.
    if (AngleLimits(mn, mx)) RunSelOperation([&] { done = CorrectActiveObjectAngles(mn, mx); });
    if (!done) ui::MessageBox(kNotCorrectedMessage);
  };
}
