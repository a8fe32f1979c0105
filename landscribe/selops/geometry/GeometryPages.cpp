/*
 * Builds the controls of two pages of geometric searches and connects their buttons to the search
 * functions. A click reads the numeric fields first and, where they parse, runs the search through
 * RunSelOperation; masks and check boxes are read inside that operation. Bounds are brought to
 * metres or square metres here, while the conversion to map units is left to the searches. Build
 * must run before any control pointer is used, and the object must stay in place afterwards
 * because the handlers hold its address.
 */
#include "landscribe/selops/geometry/GeometryPages.h"

#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/geometry/GeometrySearch.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"

namespace {

constexpr const char* kFromSelected = "Выделить из выделенного";

bool Real(const ui::LabeledEdit* E, double& V) { return sys::ParseDoubleText(E->Text(), V, true); }
bool Whole(const ui::LabeledEdit* E, int64_t& V) { return sys::ParseIntText(E->Text(), V); }
// A bound times the factor of its unit (the second item).
bool Bound(const ui::LabeledEdit* E, const ui::ComboBox* Unit, double Factor, double& V) {
  if (!Real(E, V)) return false;
  // The first item leaves the number as typed. With the second, a length of 2.5 and a factor of
  // 1e3 become 2500 m, and an area of 2 with 1e6 becomes 2000000 square metres.
  if (Unit->ItemIndex() == 1) V *= Factor;
  return true;
}

// A field with its unit box to the right.
ui::ComboBox* UnitBox(TPageColumn& C, const std::vector<std::string>& Units) {
  // Must follow directly after the edit it belongs to: it steps back up over that edit's 44 and
  // right by 130, which clears a field 110 wide. X is restored so that the column goes on at its
  // own edge.
  C.Y -= 44;
  C.X += 130;
  ui::ComboBox* b = C.Combo("", Units, 0, 70);
  C.X -= 130;
  return b;
}

}  // namespace

void TGeometryPages::Build(ui::WinControl* Page2, ui::WinControl* Page3) {
  TPageColumn c{Page2};
  c.W = 260;
  const std::vector<std::string> sq{"кв.м.", "кв.км."}, lin{"м.", "км."};
  c.Group(" Выделение по площади ");
  EditMinArea = c.Edit("Мин. площадь (>=)", "100", 110);
  ComboMinArea = UnitBox(c, sq);
  EditMaxArea = c.Edit("Макс. площадь (<=)", "200", 110);
  ComboMaxArea = UnitBox(c, sq);
  CheckAreaSel = c.Check(kFromSelected);
  ButtonArea = c.Push("Выделить", 110);
  c.Group(" Выделение линейных по длине ");
  EditMinLength = c.Edit("Мин. длина (>=)", "0.1", 110);
  ComboMinLength = UnitBox(c, lin);
  EditMaxLength = c.Edit("Макс. длина (<=)", "2.5", 110);
  ComboMaxLength = UnitBox(c, lin);
  CheckLengthSel = c.Check(kFromSelected);
  ButtonLength = c.Push("Выделить", 110);
  c.Next(260);
  c.Group(" Самопересечения ");
  CheckSelfSel = c.Check(kFromSelected);
  ButtonSelf = c.Push("Выделить", 110);
  c.Group(" Взаимо-пересечения ");
  CheckMutualSel = c.Check(kFromSelected);
  ButtonMutual = c.Push("Выделить", 110);
  c.Next(280);
  c.Group(" Объекты внутри объектов ");
  c.Group("Охватывающий объект");
  EditEncMask = c.Edit("Маска кода", "3*", 100);
  // Puts the localisation field on the row of the code mask, 20 beyond its width of 100; the pairs
  // below do the same.
  c.Y -= 44;
  c.X += 120;
  EditEncLoc = c.Edit("Лок.", "2,3", 60);
  // Shown for information and not passed to the search, which has its own rule for enclosing
  // objects: areas, and lines whose geometry is closed.
  EditEncLoc->SetReadOnly(true);
  c.X -= 120;
  c.Group("Выделяемый объект");
  EditInSubjMask = c.Edit("Маска кода", "1*", 100);
  c.Y -= 44;
  c.X += 120;
  EditInSubjLoc = c.Edit("Лок.", "*", 60);
  c.X -= 120;
  // The order of the items matters: the handler takes index 0 as full inclusion, where every point
  // of the subject must lie inside, while index 1 accepts a single point inside.
  RadioInclusion = c.Radio("", {"По полному вхождению", "По частичному вхождению"}, 0);
  ButtonInside = c.Push("Выделить", 110);
  c.Next(280);
  c.Group(" Объекты рядом с  др.  объектами ");
  c.Group("Объект-граница");
  EditBorderMask = c.Edit("Маска кода", "3*", 100);
  c.Y -= 44;
  c.X += 120;
  EditBorderLoc = c.Edit("Лок.", "*", 60);
  c.X -= 120;
  c.Group("Выделяемый объект");
  EditNearSubjMask = c.Edit("Маска кода", "1*", 100);
  c.Y -= 44;
  c.X += 120;
  EditNearSubjLoc = c.Edit("Лок.", "*", 60);
  c.X -= 120;
  EditNearEps = c.Edit(" Eps [м]    ", "100", 100);
  ButtonNear = c.Push("Выделить", 110);

  TPageColumn d{Page3};
  d.W = 260;
  d.Group(" Выделить горизонтали ");
  EditContourMask = d.Edit("Маска горизонталей ", "*2", 100);
  EditContourStep = d.Edit(" Кратные [м] ", "40", 100);
  EditContourAttr = d.Edit("Имя атрибута высоты ", "141", 100);
  CheckContourSel = d.Check(kFromSelected);
  ButtonContours = d.Push("Выделить", 110);
  d.Group(" Не числовое значение атр. ");
  EditNonNumAttr = d.Edit("Атрибут ", "399", 100);
  CheckNonNumSel = d.Check(kFromSelected);
  ButtonNonNum = d.Push("Выделить", 110);
  d.Gap();
  ButtonOvershoots = d.Push("Выделить захлесты");
  Button3D = d.Push("Выделить 3D-объекты");
  d.Next(260);
  d.Group(" По номеру записи в файле ");
  EditRecFrom = d.Edit("Начиная с  ", "1", 100);
  EditRecTo = d.Edit("Заканчивая    ", "2", 100);
  EditRecMap = d.Edit("Для карты №  ", "1", 100);
  ButtonRecords = d.Push("Выделить", 110);
  d.Group(" По кол-ву точек в объекте ");
  EditMinPoints = d.Edit("Min (>=) ", "1", 100);
  EditMaxPoints = d.Edit("Max (<=) ", "2", 100);
  CheckPointsSel = d.Check(kFromSelected);
  ButtonPoints = d.Push("Выделить", 110);
  d.Next(260);
  d.Group(" Выделить замкнутые  ");
  CheckClosedSel = d.Check(kFromSelected);
  ButtonClosed = d.Push("Выделить", 110);
  d.Group(" Выделить разомкнутые  ");
  CheckOpenSel = d.Check(kFromSelected);
  ButtonOpen = d.Push("Выделить", 110);
  d.Group(" Дублированные лин. и пл. объекты ");
  EditDupLineEps = d.Edit(" Eps [м] ", "1", 100);
  CheckDupLineSel = d.Check(kFromSelected);
  ButtonDupLines = d.Push("Выделить", 110);
  d.Next(260);
  d.Group(" Дублированные точечные объекты  ");
  EditDupPointEps = d.Edit("Eps [м] ", "1", 100);
  CheckDupSameCode = d.Check(" с одинаковым кодом");
  // Ticked from the start, so points of different codes are not treated as duplicates unless the
  // person unticks it.
  CheckDupSameCode->SetChecked(true);
  CheckDupSameAttrs = d.Check(" с одинаковыми атрибутами ");
  CheckDupSameMap = d.Check(" в пределах одной карты ");
  ButtonDupSelect = d.Push("Выделить", 110);
  ButtonDupDelete = d.Push("Найти и удалить", 110);

  ButtonArea->OnClick = [this] {
    double lo = 0, hi = 0;
    // Both fields must parse before anything starts. The operation borrows lo and hi from this
    // handler's frame, so it has to finish before the handler returns. The bounds are inclusive,
    // and a minimum above the maximum matches nothing.
    if (Bound(EditMinArea, ComboMinArea, 1e6, lo) && Bound(EditMaxArea, ComboMaxArea, 1e6, hi))
      RunSelOperation([&] { SelectByArea(lo, hi, CheckAreaSel->Checked()); });
  };
  ButtonLength->OnClick = [this] {
    double lo = 0, hi = 0;
    if (Bound(EditMinLength, ComboMinLength, 1e3, lo) && Bound(EditMaxLength, ComboMaxLength, 1e3, hi))
      RunSelOperation([&] { SelectByLength(lo, hi, CheckLengthSel->Checked()); });
  };
  ButtonSelf->OnClick = [this] { RunSelOperation([this] { SelectSelfIntersecting(CheckSelfSel->Checked()); }); };
  ButtonMutual->OnClick = [this] {
    RunSelOperation([this] { SelectMutualIntersections(CheckMutualSel->Checked()); });
  };
  ButtonInside->OnClick = [this] {
    RunSelOperation([this] {
      SelectObjectsInsideObjects(EditEncMask->Text(), EditInSubjMask->Text(), EditInSubjLoc->Text(),
                                 RadioInclusion->ItemIndex() == 0);
    });
  };
  ButtonNear->OnClick = [this] {
    double eps = 0;
    // Eps stays in metres here; on geodetic maps the search turns it into degrees, so 100 becomes
    // 100 / 108000, about 0.00093.
    if (!Real(EditNearEps, eps)) return;
    RunSelOperation([&] {
      SelectObjectsNearObjects(EditBorderMask->Text(), EditBorderLoc->Text(), EditNearSubjMask->Text(),
                               EditNearSubjLoc->Text(), eps);
    });
  };
  // The fixed "2" is matched against the object's localisation as stored, not reduced to its base
  // as in the inside and near searches.
  ButtonContours->OnClick = [this] {
    int64_t step = 0;
    // The search takes the remainder of the rounded height by this step, so zero cannot be used.
    // With a step of 40 a height of 120 is selected and 130 is not.
    if (!Whole(EditContourStep, step) || step == 0) return;
    RunSelOperation([&] {
      // False only for a step of 0, refused above.
      (void)SelectContoursByHeightStep(EditContourMask->Text(), "2", EditContourAttr->Text(), step,
                                 CheckContourSel->Checked());
    });
  };
  ButtonNonNum->OnClick = [this] {
    RunSelOperation([this] { SelectNonNumericAttribute(EditNonNumAttr->Text(), CheckNonNumSel->Checked()); });
  };
  ButtonOvershoots->OnClick = [this] {
    // The callback is supplied from outside the class. While it is unset the search walks whole
    // maps, and testing it first matters because calling an empty std::function throws.
    RunSelOperation([this] { SelectOvershoots(OvershootsOnlySelected && OvershootsOnlySelected()); });
  };
  Button3D->OnClick = [] { RunSelOperation(Select3DObjects); };
  ButtonRecords->OnClick = [this] {
    int64_t a = 0, b = 0, m = 0;
    if (!Whole(EditRecFrom, a) || !Whole(EditRecTo, b) || !Whole(EditRecMap, m)) return;
    // The search takes 32-bit numbers, so a value such as 3000000000 is refused here instead of
    // being changed by the casts. Map 0 passes but names no map, so it finds nothing; a start
    // below 1 is raised to 1 by the search.
    if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX || m < 0 || m > INT32_MAX) return;
    RunSelOperation([&] { SelectByRecordRange(int32_t(a), int32_t(b), int32_t(m)); });
  };
  ButtonPoints->OnClick = [this] {
    int64_t a = 0, b = 0;
    if (Whole(EditMinPoints, a) && Whole(EditMaxPoints, b))
      RunSelOperation([&] { SelectByPointCount(a, b, CheckPointsSel->Checked()); });
  };
  ButtonClosed->OnClick = [this] { RunSelOperation([this] { SelectByClosure(CheckClosedSel->Checked(), true); }); };
  ButtonOpen->OnClick = [this] { RunSelOperation([this] { SelectByClosure(CheckOpenSel->Checked(), false); }); };
  ButtonDupLines->OnClick = [this] {
    double eps = 0;
    // An Eps of 0 is meaningful: the search then asks for exactly equal coordinates instead of
    // comparing distances.
    if (Real(EditDupLineEps, eps)) RunSelOperation([&] { SelectDuplicateLines(CheckDupLineSel->Checked(), eps); });
  };
  // Both duplicate buttons share this handler and differ in Select alone: true gathers the
  // duplicates into the selection, false deletes them from their maps.
  auto dup = [this](bool Select) {
    double eps = 0;
    if (!Real(EditDupPointEps, eps)) return;
    RunSelOperation([&] {
      // The search requires a place for its count, which goes unused here because it also reports
      // the number in the status text.
      int32_t n = 0;
      FindDuplicatePoints(Select, CheckDupSameMap->Checked(), CheckDupSameCode->Checked(), n,
                          CheckDupSameAttrs->Checked(), eps);
    });
  };
  ButtonDupSelect->OnClick = [dup] { dup(true); };
  ButtonDupDelete->OnClick = [dup] { dup(false); };
}
