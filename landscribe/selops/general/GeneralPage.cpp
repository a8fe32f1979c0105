#include "landscribe/selops/general/GeneralPage.h"

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/selops/Selection.h"
#include "landscribe/selops/attrs/AttrOps.h"
#include "landscribe/selops/general/GeneralOps.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/ui/interaction.h"

TGeneralPage::TGeneralPage() : Classif(std::make_unique<TZClassification>()) {}
TGeneralPage::~TGeneralPage() = default;

void TGeneralPage::Build(ui::WinControl* Page, ui::SaveDialog* MapDialog) {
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
  c.Group(" Подсчет кол-ва точек ");
  CheckPointsSel = c.Check(" в выделенном", 150);
  c.Y -= 22;
  c.X += 170;
  ButtonPoints = c.Push(" Выполнить ", 120);
  c.X -= 170;
  c.Group(" Подсчет периметра ");
  CheckPerimSel = c.Check(" в выделенном", 150);
  c.Y -= 22;
  c.X += 170;
  ButtonPerim = c.Push(" Выполнить ", 120);
  c.X -= 170;
  c.Group(" Подсчет площади ");
  CheckAreaSel = c.Check(" в выделенном", 150);
  c.Y -= 22;
  c.X += 170;
  ButtonArea = c.Push(" Выполнить ", 120);
  c.X -= 170;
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
  c.Y -= 44;
  c.X += 120;
  EditNamesLoc = c.Edit("Лок.", "*", 40);
  c.X -= 120;
  ButtonNames = c.Push("Выполнить", 120);
  c.Group(" Сформировать классификатор по объектам карты ");
  CheckClsSel = c.Check(" из выделенного", 150);
  ButtonCls = c.Push("Выполнить", 120);

  ButtonWriteNew->OnClick = [this] {
    if (SelObjects == nullptr || SelObjects->Count() == 0) {
      ui::MessageBox(kNoSelectedObjectsText);
      return;
    }
    if (MapDialog_ != nullptr && MapDialog_->Execute())
      RunSelOperation([this] { WriteSelectionToNewMap(MapDialog_->FileName); });
  };
  ButtonAppend->OnClick = [this] {
    if (SelObjects == nullptr || SelObjects->Count() == 0) {
      ui::MessageBox(kNoSelectedObjectsText);
      return;
    }
    if (MapDialog_ != nullptr && MapDialog_->Execute())
      RunSelOperation([this] { AppendSelectionToMap(MapDialog_->FileName); });
  };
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
    if (SaveClsDialog.Execute())
      RunSelOperation([this] { BuildClassificationFromMap(*Classif, SaveClsDialog.FileName, CheckClsSel->Checked()); });
  };
  ButtonPoints->OnClick = [this] { RunSelOperation([this] { CountObjectPoints(CheckPointsSel->Checked()); }); };
  ButtonPerim->OnClick = [this] { RunSelOperation([this] { SumObjectPerimeters(CheckPerimSel->Checked()); }); };
  ButtonArea->OnClick = [this] { RunSelOperation([this] { SumObjectAreas(CheckAreaSel->Checked()); }); };
}
