/*
 * Builds the grid dialog's controls in code and turns the radio choice and the two step edits into
 * numbers; no parsed copy is kept, so GridSteps reads whatever the controls hold at the time of
 * the call.
 */
#include "landscribe/raster/window/RastrParamForm.h"

#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

TRastrParamForm* RastrParamForm = nullptr;

TRastrParamForm::TRastrParamForm() {
  SetCaption("Свойства растра");
  SetClientSize(320, 230);
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetBounds(8, 8, 304, 170);
  TabSheet1 = new ui::TabSheet(PageControl1, " Сетка ");
  TabSheet2 = new ui::TabSheet(PageControl1, " Интерполяция ");
  RadioGroup1 = new ui::RadioGroup(TabSheet1, "");
  RadioGroup1->SetBounds(8, 8, 130, 70);
  // The order matters: GridSteps takes index 1, the second item, as "shown", so the initial index
  // 0 leaves the grid off.
  RadioGroup1->SetItems({"Не отображать", "Отображать"});
  RadioGroup1->SetItemIndex(0);
  LabeledEdit1 = new ui::LabeledEdit(TabSheet1, "Шаг сетки (вертик)");
  LabeledEdit1->SetBounds(150, 24, 130, 21);
  LabeledEdit1->SetText("1");
  LabeledEdit2 = new ui::LabeledEdit(TabSheet1, "Шаг сетки (гориз)");
  LabeledEdit2->SetBounds(150, 72, 130, 21);
  LabeledEdit2->SetText("1");
  PageControl1->SetActivePageIndex(0);
  Button1 = new ui::Button(this, "OK");
  Button1->SetBounds(70, 192, 80, 25);
  Button1->ModalResult = ui::mrOk;
  Button2 = new ui::Button(this, "Cancel");
  Button2->SetBounds(170, 192, 80, 25);
  Button2->ModalResult = ui::mrCancel;
  Center();
}

bool TRastrParamForm::GridSteps(double& Vertical, double& Horizontal) const {
  if (RadioGroup1->ItemIndex() != 1) return false;
  // Steps of "1" and "0" parse but fail the positive test, and Vertical may already be changed, so
  // use the outputs only on true.
  return sys::ParseDoubleText(LabeledEdit1->Text(), Vertical, true) &&
         sys::ParseDoubleText(LabeledEdit2->Text(), Horizontal, true) && Vertical > 0 && Horizontal > 0;
}
