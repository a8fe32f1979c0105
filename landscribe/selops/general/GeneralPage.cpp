/*
 * Lays out one page of controls and ties its buttons to the selection, listing, classification and
 * summing operations. Build must run once before a control pointer is used, since nothing sets
 * those pointers earlier. A click reads the check boxes and fields as they stand at that moment
 * and passes them to an operation run through RunSelOperation. The handlers hold the page's own
 * pointer, so the page must stay at one address while its buttons can be clicked.
 */
#include "landscribe/selops/general/GeneralPage.h"

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/attrs/AttrOps.h"
#include "landscribe/selops/general/GeneralOps.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/ui/interaction.h"

// Constructor and destructor are defined here because the header only declares TZClassification:
// unique_ptr needs the complete type to delete it.
TGeneralPage::TGeneralPage() : Classif(std::make_unique<TZClassification>()) {}
TGeneralPage::~TGeneralPage() = default;

void TGeneralPage::Build(ui::WinControl* Page, ui::SaveDialog* MapDialog) {
  // The dialog is borrowed, so it must outlive the page's handlers, which open it again on later
  // clicks.
  MapDialog_ = MapDialog;
  TPageColumn c{Page};
  c.Y = 70;  // below the buttons that remember and recall the selection
  c.W = 380;
  ButtonWriteNew = c.Push(" Записать выделенные объекты в новый файл");
  ButtonWriteNew->SetHint("Записать в файл");
  ButtonAppend = c.Push("ДОЗАПИСАТЬ выделенные объекты в существ. файл");
  ButtonAppend->SetHint("Записать в файл");
  ButtonTest = c.Push("Тест", 80);
  ButtonTest->SetVisible(false);
  c.Gap();
  // A group of a check box and a button beside it.
  auto row = [&c](const char* Group, ui::CheckBox*& Check, ui::Button*& Button) {
    c.Group(Group);
    Check = c.Check(" в выделенном", 150);
    // Back up to the check box's row and 170 to the right: the box is 150 wide, which leaves 20
    // before the button. X is put back afterwards so that the next group starts at the column's
    // edge.
    c.Y -= 22;
    c.X += 170;
    Button = c.Push(" Выполнить ", 120);
    c.X -= 170;
  };
  row(" Подсчет кол-ва точек ", CheckPointsSel, ButtonPoints);
  row(" Подсчет периметра ", CheckPerimSel, ButtonPerim);
  row(" Подсчет площади ", CheckAreaSel, ButtonArea);
  c.Next(440);
  c.Group(" Сформировать список кодов объектов в карте ");
  CheckCodesSel = c.Check(" из выделенного", 150);
  CheckCodesOutside = c.Check(" только вне классификатора ", 220);
  ButtonCodes = c.Push("Выполнить", 120);
  c.Group(" Сформировать список значений одного атрибута в карте ");
  CheckValuesSel = c.Check(" из выделенного", 150);
  EditValuesName = c.Edit(" Имя атрибута ", "180", 100);
  ButtonValues = c.Push("Выполнить", 120);
  c.Group(" Сформировать список атрибутов для объектов группы кодов ");
  CheckNamesSel = c.Check(" из выделенного", 150);
  CheckNamesOutside = c.Check(" только вне классификатора ", 220);
  EditNamesCode = c.Edit("Маска кода", "*", 100);
  // The second mask shares the row of the first, whose field is 100 wide, so a shift of 120 clears
  // it by 20.
  c.Y -= 44;
  c.X += 120;
  EditNamesLoc = c.Edit("Лок.", "*", 40);
  c.X -= 120;
  ButtonNames = c.Push("Выполнить", 120);
  c.Group(" Сформировать классификатор по объектам карты ");
  CheckClsSel = c.Check(" из выделенного", 150);
  ButtonCls = c.Push("Выполнить", 120);

  auto write = [this](bool Append) {
    // With nothing selected the click ends here, before the person is asked for a file name.
    if (SelectionEmpty()) return;
    if (MapDialog_ != nullptr && MapDialog_->Execute())
      RunSelOperation([this, Append] {
        // Either tells its own refusal, naming the file.
        if (Append)
          (void)AppendSelectionToMap(MapDialog_->FileName);  // told inside
        else
          (void)WriteSelectionToNewMap(MapDialog_->FileName);  // told inside
      });
  };
  // The handler keeps its own copy of write, which holds just the page pointer, so it stays valid
  // after Build returns.
  ButtonWriteNew->OnClick = [write] { write(false); };
  ButtonAppend->OnClick = [write] { write(true); };
  ButtonCodes->OnClick = [this] {
    RunSelOperation([this] { ShowCodeList(CheckCodesSel->Checked(), CheckCodesOutside->Checked()); });
  };
  ButtonValues->OnClick = [this] {
    RunSelOperation([this] { ShowAttributeValueList(CheckValuesSel->Checked(), EditValuesName->Text()); });
  };
  ButtonNames->OnClick = [this] {
    RunSelOperation([this] {
      ShowAttributeNameList(CheckNamesSel->Checked(), CheckNamesOutside->Checked(), EditNamesCode->Text(),
                            EditNamesLoc->Text());
    });
  };
  ButtonCls->OnClick = [this] {
    // A cancelled dialog leaves Classif as the previous build made it; a confirmed one has the
    // same object emptied and refilled.
    if (SaveClsDialog.Execute())
      RunSelOperation([this] {
        // A save that fails is told inside, naming the file.
        (void)BuildClassificationFromMap(*Classif, SaveClsDialog.FileName, CheckClsSel->Checked());
      });
  };
  ButtonPoints->OnClick = [this] { RunSelOperation([this] { CountObjectPoints(CheckPointsSel->Checked()); }); };
  ButtonPerim->OnClick = [this] { RunSelOperation([this] { SumObjectPerimeters(CheckPerimSel->Checked()); }); };
  ButtonArea->OnClick = [this] { RunSelOperation([this] { SumObjectAreas(CheckAreaSel->Checked()); }); };
}
