/*
 * Builds a page of buttons, edit boxes and check boxes for selecting, deleting, cutting and
 * filling holes in map objects, and wires the buttons to the hole operations. A running column
 * position places the controls, so the order of the calls in Build is the layout on screen.
 * Handlers are attached once the controls exist; they read the boxes at the moment of the click
 * and hand the work to RunSelOperation.
 */
#include "landscribe/selops/holes/HolesPage.h"

#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/holes/HoleOps.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"

namespace {

// A bound in square metres; false when the field does not read.
bool ReadArea(const ui::LabeledEdit* E, const ui::ComboBox* Unit, double& V) {
  if (!sys::ParseDoubleText(E->Text(), V, true)) return false;
  // Bounds are compared in square metres, so the second unit scales by a million: "1.5" with item
  // 1 chosen gives 1500000.
  if (Unit->ItemIndex() == 1) V *= 1000000.0;
  return true;
}

}  // namespace

void THolesPage::Build(ui::WinControl* Page) {
  TPageColumn c{Page};
  c.W = 330;
  ButtonSelectAll = c.Push("Выделить все дырки");
  ButtonSelectOfSelected = c.Push("Выделить дырки в выделенных объектах");
  ButtonClear = c.Push(" Снять выделение дырок");
  ButtonInvert = c.Push("Инвертировать выделение дырок");
  c.Gap();
  ButtonDelete = c.Push("Удалить из карты выделенные дырки");
  c.Gap();
  ButtonCollect = c.Push("Собрать дырки по ссылкам (все объекты)");
  c.Next(330);
  c.Group(" Выделение дырок по площади ");
  const std::vector<std::string> units{"кв.м.", "кв.км."};
  EditMinArea = c.Edit("Мин. площадь (>=)", "100", 120);
  // Moves the position back up and 140 to the right, so that the unit box stands beside the edit
  // box just placed. X is put back afterwards, or the controls below would shift right too.
  c.Y -= 44;
  c.X += 140;
  ComboMinUnit = c.Combo("", units, 0, 80);
  c.X -= 140;
  EditMaxArea = c.Edit("Макс. площадь (<=)", "200", 120);
  c.Y -= 44;
  c.X += 140;
  ComboMaxUnit = c.Combo("", units, 0, 80);
  c.X -= 140;
  CheckFromSelected = c.Check("Выделить из выделенного", 200);
  ButtonSelectByArea = c.Push("Выделить", 120);
  c.Gap();
  c.Group(" Прорезка (создание дырок) ");
  // Kept before the two mask boxes move the column down, so that the notes start level with the
  // first of them.
  const int notesY = c.Y;
  EditSourceMask = c.Edit("Исходные объекты  ", "31*", 120);
  EditCuttingMask = c.Edit("Режущие объекты ", "325*", 120);
  ButtonCut = c.Push("Выполнить", 120);
  int noteY = notesY;
  for (const char* note : {"[ реки (31*) - острова (325*) ]", "[ леса (711*) - поляны (899*) ]",
                           "[ леса (711*) - леса (711*) ]", "( выделенные не используются )"}) {
    auto* l = new ui::Label(Page, note);
    l->SetBounds(c.X + 130, noteY, 215, 16);
    // The notes have their own vertical position: they stand at notesY, +20, +40 and +60 while c
    // stays below the button.
    noteY += 20;
  }
  c.Next(330);
  c.X += 20;
  c.Group(" Создать объекты в дырках ");
  c.Group("( например, острова в море )");
  EditOwnerMask = c.Edit("маска об. с дырками ", "3123*", 120);
  EditNewCode = c.Edit("Код новых объектов  ", "32500000", 120);
  CheckOnlySelected = c.Check("только для выделенных", 200);
  ButtonCreate = c.Push(" Создать", 120);

  ButtonSelectAll->OnClick = [] { RunSelOperation(SelectAllHoles); };
  // Without a selected object the message has been shown.
  ButtonSelectOfSelected->OnClick = [] { RunSelOperation([] { (void)SelectHolesOfSelected(); }); };
  ButtonClear->OnClick = [] { RunSelOperation(ClearHoleSelectionAsked); };
  ButtonInvert->OnClick = [] { RunSelOperation(InvertHoleSelection); };
  ButtonDelete->OnClick = [] { RunSelOperation([] { DeleteSelectedHoles(); }); };
  // A map in the old format stops it with its message.
  ButtonCollect->OnClick = [] { RunSelOperation([] { (void)CollectHolesByReference(); }); };
  // Captures the page itself, which must therefore live as long as its buttons. A bound that does
  // not read ends the click before RunSelOperation, leaving the selection as it is.
  ButtonSelectByArea->OnClick = [this] {
    double lo = 0, hi = 0;
    if (!ReadArea(EditMinArea, ComboMinUnit, lo) || !ReadArea(EditMaxArea, ComboMaxUnit, hi)) return;
    RunSelOperation([&] { SelectHolesByArea(lo, hi, CheckFromSelected->Checked()); });
  };
  ButtonCut->OnClick = [this] {
    RunSelOperation([this] { CutHolesByMasks(EditSourceMask->Text(), EditCuttingMask->Text()); });
  };
  ButtonCreate->OnClick = [this] {
    RunSelOperation(
        [this] { CreateObjectsInHoles(EditOwnerMask->Text(), EditNewCode->Text(), CheckOnlySelected->Checked()); });
  };
}
