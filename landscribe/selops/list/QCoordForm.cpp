/*
 * Builds the point dialog with a fixed layout: the plane panel, the degrees panel below it, then
 * the two buttons. The constructor only creates and places the controls; it fills in no values and
 * checks no input.
 */
#include "landscribe/selops/list/QCoordForm.h"

#include "platform/ui/interaction.h"

// The constructor does not set this pointer, so it stays null until other code stores a form here.
TQCoordForm* QCoordForm = nullptr;

namespace {

// X and Y count from the corner of Parent, so both panels can start their fields at 8.
ui::LabeledEdit* Field(ui::WinControl* Parent, const char* Label, int X, int Y, int W) {
  auto* e = new ui::LabeledEdit(Parent, Label);
  e->SetBounds(X, Y, W, 21);
  return e;
}

}  // namespace

TQCoordForm::TQCoordForm() {
  SetCaption("Координаты точки");
  SetClientSize(520, 250);
  PanelPlane = new ui::Panel(this);
  PanelPlane->SetBounds(8, 8, 504, 60);
  EditX = Field(PanelPlane, "Координата X", 8, 28, 150);
  EditY = Field(PanelPlane, "Координата Y", 176, 28, 150);
  EditZ = Field(PanelPlane, "Координата Z", 344, 28, 150);
  PanelDegrees = new ui::Panel(this);
  // Starts 8 below the plane panel, which ends at 68, and ends at 200, above the buttons at 212.
  PanelDegrees->SetBounds(8, 76, 504, 124);
  auto* lat = new ui::Label(PanelDegrees, "Широта");
  lat->SetBounds(8, 4, 100, 16);
  EditLatDeg = Field(PanelDegrees, "Град.", 8, 40, 60);
  EditLatMin = Field(PanelDegrees, "Мин.", 76, 40, 60);
  EditLatSec = Field(PanelDegrees, "Сек.", 144, 40, 100);
  auto* lon = new ui::Label(PanelDegrees, "Долгота");
  lon->SetBounds(260, 4, 100, 16);
  EditLonDeg = Field(PanelDegrees, "Град.", 260, 40, 60);
  EditLonMin = Field(PanelDegrees, "Мин.", 328, 40, 60);
  EditLonSec = Field(PanelDegrees, "Сек.", 396, 40, 100);
  EditZ2 = Field(PanelDegrees, "Координата Z", 8, 92, 150);
  Button1 = new ui::Button(this, "OK");
  Button1->SetBounds(330, 212, 85, 25);
  Button1->ModalResult = ui::mrOk;
  Button1->Default = true;
  Button2 = new ui::Button(this, "Cancel");
  Button2->SetBounds(425, 212, 85, 25);
  Button2->ModalResult = ui::mrCancel;
  Button2->Cancel = true;
}
