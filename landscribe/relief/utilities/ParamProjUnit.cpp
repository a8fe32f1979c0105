/*
 * Builds a dialog of projection parameters with one tab for each of four projections, the Mercator
 * tab being left without fields. Small helpers create and place the captions and edits; the
 * constructor keeps the edits in members and drops the label pointers, since no later code here
 * needs them. The values stay as text in the controls. The only behaviour after construction is
 * the check box that switches the zone field on and off.
 */
#include "landscribe/relief/utilities/ParamProjUnit.h"

#include "platform/ui/interaction.h"

// Stays null until code elsewhere assigns it; the constructor does not register the window here.
TParamProjForm* ParamProjForm = nullptr;

namespace {
ui::Label* LabelAt(ui::WinControl* Parent, const char* Text, int X, int Y, int W = 120) {
  ui::Label* l = new ui::Label(Parent, Text);
  l->SetBounds(X, Y, W, 16);
  return l;
}
// Callers put a side caption 3 pixels lower than its edit (Y 31 beside 28), which roughly centres
// the 16-pixel label on the 21-pixel box.
ui::Edit* EditAt(ui::WinControl* Parent, const char* Text, int X, int Y, int W = 90) {
  ui::Edit* e = new ui::Edit(Parent);
  e->SetBounds(X, Y, W, 21);
  e->SetText(Text);
  return e;
}
ui::LabeledEdit* LabeledAt(ui::WinControl* Parent, const char* Label, const char* Text, int X, int Y, int W = 120) {
  ui::LabeledEdit* e = new ui::LabeledEdit(Parent, Label);
  e->SetBounds(X, Y, W, 21);
  e->SetText(Text);
  return e;
}
}  // namespace

TParamProjForm::TParamProjForm() {
  SetCaption("Параметры пересчета");
  SetClientSize(400, 300);
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetBounds(4, 4, 392, 250);
  TabGauss = new ui::TabSheet(PageControl1, "Гаусс-Крюгер (UTM)");
  TabLambert1 = new ui::TabSheet(PageControl1, "Ламберт 1сп");
  TabLambert2 = new ui::TabSheet(PageControl1, "Ламберт 2 сп");
  TabMercator = new ui::TabSheet(PageControl1, "Меркатор (цил)");

  RadioGroup1 = new ui::RadioGroup(TabGauss, "");
  RadioGroup1->SetBounds(8, 8, 158, 60);
  RadioGroup1->SetItems({"Гаусс-Крюгер", "UTM"});
  // The index follows the item order above, so 0 is "Гаусс-Крюгер" and 1 is "UTM"; reordering the
  // items changes what it selects.
  RadioGroup1->SetItemIndex(0);
  LabelAt(TabGauss, " Добавки по долготе : ", 186, 8, 200);
  // The captions around the two edits spell out a sum: with the presets and zone 6 it is 500000 +
  // 1000000 * 6 = 6500000 metres.
  Edit1 = EditAt(TabGauss, "500000", 186, 28, 80);
  LabelAt(TabGauss, "[м]   +  ", 270, 31, 50);
  Edit2 = EditAt(TabGauss, "1000000", 186, 56, 80);
  LabelAt(TabGauss, "[м] * Nзоны", 270, 59, 90);
  LabeledEdit6 = LabeledAt(TabGauss, "Ложное смещение [град]", "0", 8, 100, 172);
  LabelAt(TabGauss, " Номер зоны ", 186, 84, 120);
  LabeledEdit1 = new ui::LabeledEdit(TabGauss, "");
  LabeledEdit1->SetBounds(186, 104, 60, 21);
  LabeledEdit1->SetText("6");
  CheckBox1 = new ui::CheckBox(TabGauss, "Определять автоматически");
  CheckBox1->SetBounds(186, 132, 200, 17);
  // Set before OnClick is attached, so this cannot run the handler.
  CheckBox1->SetChecked(true);
  CheckBox1->OnClick = [this] { CheckBox1Click(); };

  LabelAt(TabLambert1, " Параметры проекции Ламберта [град] ", 8, 8, 300);
  LabelAt(TabLambert1, "Bo:", 8, 34, 30);
  Edit3 = EditAt(TabLambert1, "60", 40, 31);
  LabelAt(TabLambert1, "Lo:", 150, 34, 30);
  Edit4 = EditAt(TabLambert1, "100", 182, 31);
  LabeledEdit2 = LabeledAt(TabLambert1, "Северное смещение [м]", "0", 8, 90, 150);
  LabeledEdit3 = LabeledAt(TabLambert1, "Восточное смещение [м]", "0", 180, 90, 150);

  LabelAt(TabLambert2, "Псевдо-начало:", 8, 8, 150);
  LabelAt(TabLambert2, "Bf:", 8, 30, 30);
  Edit5 = EditAt(TabLambert2, "60", 40, 27);
  LabelAt(TabLambert2, "Lf:", 150, 30, 30);
  Edit6 = EditAt(TabLambert2, "100", 182, 27);
  LabelAt(TabLambert2, "Две параллели:", 8, 58, 150);
  LabelAt(TabLambert2, "B1:", 8, 80, 30);
  Edit7 = EditAt(TabLambert2, "40", 40, 77);
  LabelAt(TabLambert2, "B2:", 150, 80, 30);
  Edit8 = EditAt(TabLambert2, "50", 182, 77);
  LabeledEdit4 = LabeledAt(TabLambert2, "Северное смещение [м]", "0", 8, 130, 150);
  LabeledEdit5 = LabeledAt(TabLambert2, "Восточное смещение [м]", "0", 180, 130, 150);

  PageControl1->SetActivePageIndex(0);
  // Brings the zone field into line with the preset check mark: it starts disabled, showing "6".
  CheckBox1Click();
  Button1 = new ui::Button(this, "OK");
  Button1->SetBounds(160, 264, 80, 25);
  Button1->ModalResult = ui::mrOk;
  Button1->Default = true;
  Center();
}

// Only the enabled state changes; the zone text typed earlier is kept.
void TParamProjForm::CheckBox1Click() { LabeledEdit1->SetEnabled(!CheckBox1->Checked()); }
