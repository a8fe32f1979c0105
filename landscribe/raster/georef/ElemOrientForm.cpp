/*
 * Builds the image orientation dialog entirely in code: two groups of edit fields, a table, a row
 * of buttons and an options panel, stacked from top to bottom at fixed pixel positions. The
 * constructor creates the controls and ties the recalculation button, the resolution check box and
 * the showing of the form to the form's own methods; it computes no orientation itself.
 */
#include "landscribe/raster/georef/ElemOrientForm.h"

#include <utility>

#include "platform/ui/interaction.h"

TElemOrientForm* ElemOrientForm = nullptr;

namespace {

// Children are placed relative to the panel. The caption takes the rows up to 20, so controls
// added by the caller must start below that.
ui::Panel* Group(ui::WinControl* Parent, const char* Caption, int L, int T, int W, int H) {
  auto* p = new ui::Panel(Parent);
  p->SetBounds(L, T, W, H);
  p->SetBevelOuter(ui::Panel::Bevel::Lowered);
  auto* l = new ui::Label(p, Caption);
  l->SetBounds(6, 4, W - 12, 16);
  return p;
}

}  // namespace

TElemOrientForm::TElemOrientForm() {
  SetCaption("Элементы ориентирования");
  SetClientSize(560, 470);
  ui::Panel* outer = Group(this, " Параметры внешнего ориентирования ", 8, 8, 544, 110);
  // Holds the addresses of the member pointers, so the loop both creates each field and stores it
  // in its member. The order sets the place: Y, at index 4, lands in column 1 of row 1, at left
  // 186 and top 80.
  const std::pair<ui::LabeledEdit**, const char*> ext[] = {{&Alfa, "Alfa"}, {&Omega, "Omega"}, {&Kappa, "Kappa"},
                                                           {&X, "X"},       {&Y, "Y"},         {&H, "H"}};
  for (int i = 0; i < 6; ++i) {
    *ext[i].first = new ui::LabeledEdit(outer, ext[i].second);
    (*ext[i].first)->SetBounds(8 + (i % 3) * 178, 40 + (i / 3) * 40, 170, 21);
  }
  ui::Panel* inner = Group(this, " Эл-ты внутр. ориентирования ", 8, 124, 544, 66);
  const std::pair<ui::LabeledEdit**, const char*> in[] = {{&Foc, "Foc"}, {&dX, "dX"}, {&dY, "dY"}};
  for (int i = 0; i < 3; ++i) {
    *in[i].first = new ui::LabeledEdit(inner, in[i].second);
    (*in[i].first)->SetBounds(8 + i * 178, 38, 170, 21);
  }
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(8, 196, 544, 150);
  const std::pair<const char*, int> cols[] = {{"ID", 50},          {"Q", 60},          {"del X [м]", 100},
                                              {"del Y [м]", 100},  {"del X [pix]", 100}, {"del Y [pix]", 100}};
  for (auto [c, w] : cols) ListView1->AddColumn(c, w);
  auto* buttons = new ui::Panel(this);
  buttons->SetBounds(8, 352, 544, 36);
  SpeedButton1 = new ui::SpeedButton(buttons);
  SpeedButton1->SetCaption("Пересчитать");
  SpeedButton1->SetBounds(6, 5, 120, 26);
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  BitBtn1 = new ui::BitBtn(buttons, "OK");
  BitBtn1->SetBounds(330, 5, 100, 26);
  BitBtn1->ModalResult = ui::mrOk;
  BitBtn1->Default = true;
  BitBtn2 = new ui::BitBtn(buttons, "Cancel");
  BitBtn2->SetBounds(438, 5, 100, 26);
  BitBtn2->ModalResult = ui::mrCancel;
  BitBtn2->Cancel = true;
  auto* options = new ui::Panel(this);
  options->SetBounds(8, 392, 544, 50);
  CheckBoxRazr = new ui::CheckBox(options, "Сохранить разрешение");
  CheckBoxRazr->SetBounds(6, 16, 170, 17);
  CheckBoxRazr->OnClick = [this] { CheckBoxRazrClick(); };
  CheckBoxInterp = new ui::CheckBox(options, "Интерполяция");
  CheckBoxInterp->SetBounds(182, 16, 120, 17);
  CoefRazr = new ui::LabeledEdit(options, "Коеф.увел.разреш.");
  CoefRazr->SetBounds(320, 22, 120, 21);
  CoefRazr->SetText("1.0");
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->AddPanel("", 300);
  OnShow = [this] { FormShow(); };
  Center();
}
