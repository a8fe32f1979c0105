/*
 * Builds three modal windows that edit the global drawing state: the drawing settings, the visible
 * layers and the output order of area objects. The settings window loads its controls from the
 * globals when shown and writes them back only on OK. The layer window works the other way round:
 * a click on a visibility box changes the globals at once, and Cancel puts back a snapshot taken
 * on activation. The order window sorts a list and turns it into RankOrder on OK. ShowLayersWindow
 * and ShowDrawingSettings run the dialogs and redraw the map after an accepted change.
 */
#include "landscribe/mapview/settings/DisplayForms.h"

#include <cmath>

#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

// Null until set elsewhere; the two Show functions at the end test these pointers and skip a
// window that does not exist.
TVidForm* VidForm = nullptr;
TForm_Sloi* Form_Sloi = nullptr;
TRankOutForm* RankOutForm = nullptr;

namespace {

ui::Label* GroupTitle(ui::Form* F, const char* Text, int Left, int Top, int Width = 300) {
  auto* l = new ui::Label(F, Text);
  l->SetBounds(Left, Top, Width, 16);
  return l;
}

std::string Decimal(double V) { return sys::FormatShortest(V); }

}  // namespace

// Text that does not parse, or parses to an infinity or NaN, gives the neutral factor 1.0, so a
// typing error means no reduction. Finite values pass unchanged, without a range check: 2 gives 2.
double ReductionFactor(const std::string& Text) {
  double v = 0;
  return sys::ParseDoubleText(Text, v, true) && std::isfinite(v) ? v : 1.0;
}

// ---- drawing settings ----

TVidForm::TVidForm() {
  SetCaption("Вид отрисовки объектов");
  SetClientSize(470, 470);
  GroupTitle(this, " Условные знаки ", 10, 6);
  CheckBoxZalStyle = new ui::CheckBox(this, "Заливка");
  CheckBoxZalStyle->SetBounds(20, 26, 140, 18);
  CheckBoxLineStyle = new ui::CheckBox(this, "Стиль линий");
  CheckBoxLineStyle->SetBounds(170, 26, 140, 18);
  Edit4 = new ui::LabeledEdit(this, "Коэфф. уменьш. дискр.");
  Edit4->SetBounds(320, 44, 120, 21);
  // A placeholder, like the other texts set here: FormShow replaces it with the current global.
  Edit4->SetText("1.0");
  RadioGroupDiscrStyle = new ui::RadioGroup(this, " Отображение дискр. объектов  ");
  // DiscrStyle stores the index of the chosen item, 0 to 2, so changing the order of these texts
  // changes what a stored value means.
  RadioGroupDiscrStyle->SetItems({"Усл.знак", "Точка", "Не отображать"});
  RadioGroupDiscrStyle->SetColumns(3);
  RadioGroupDiscrStyle->SetBounds(20, 72, 430, 52);
  GroupTitle(this, " Общее ", 10, 126);
  CheckBoxMark = new ui::CheckBox(this, "Маркировка (кл. \"M\")");
  CheckBoxMark->SetBounds(20, 146, 250, 18);
  GroupTitle(this, " Подписи ", 10, 174);
  Edit1 = new ui::LabeledEdit(this, "Коэфф. уменьшения");
  Edit1->SetBounds(20, 212, 120, 21);
  Edit1->SetText("1.0");
  CheckBoxFiltr = new ui::CheckBox(this, "Фильтрация поли-поли-метрики");
  CheckBoxFiltr->SetBounds(160, 212, 290, 18);
  LEditPodpAttr = new ui::LabeledEdit(this, "Подпись из атрибута  ");
  LEditPodpAttr->SetBounds(20, 258, 120, 21);
  LEditPodpAttr->SetText("9");
  LabeledEditFont = new ui::LabeledEdit(this, "Шрифт по-умолчанию  ");
  LabeledEditFont->SetBounds(160, 258, 180, 21);
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetCaption("Задать шрифт");
  SpeedButton1->SetBounds(350, 256, 100, 25);
  CheckBox1 = new ui::CheckBox(this, "Использовать только шрифт по-умолчанию ");
  CheckBox1->SetBounds(20, 290, 400, 18);
  CheckBox2 = new ui::CheckBox(this, "Растянуть подпись по метрике");
  CheckBox2->SetBounds(20, 312, 400, 18);
  GroupTitle(this, " Цветовая отрисовка выделенной группы объектов ", 10, 342, 440);
  CheckBoxGroup = new ui::CheckBox(this, "Показывать (кл. \"S\")");
  CheckBoxGroup->SetBounds(20, 362, 250, 18);
  BitBtn1 = new ui::Button(this, "Порядок вывода...");
  BitBtn1->SetHint("Изменение порядка отображения площадных объектов");
  BitBtn1->SetBounds(20, 426, 150, 27);
  BitBtnOK = new ui::Button(this, "OK");
  BitBtnOK->SetBounds(270, 426, 85, 27);
  BitBtnOK->Default = true;
  BitBtnCancel = new ui::Button(this, "Cancel");
  BitBtnCancel->SetBounds(365, 426, 85, 27);
  BitBtnCancel->ModalResult = ui::mrCancel;
  BitBtnCancel->Cancel = true;
  // OK has no ModalResult of its own: its handler must first copy the controls to the globals and
  // then close the window. Cancel needs no handler, since nothing has been written by then.
  BitBtnOK->OnClick = [this] { BitBtnOKClick(); };
  BitBtn1->OnClick = [this] { BitBtn1Click(); };
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  OnShow = [this] { FormShow(); };
  Center();
}

// The handler captures this, so it is dropped before the base class is torn down.
TVidForm::~TVidForm() { OnShow = nullptr; }

// Runs both from OnShow and directly from ShowDrawingSettings. It only copies globals into
// controls, so a second run before the user edits changes nothing.
void TVidForm::FormShow() {
  CheckBoxZalStyle->SetChecked(FillOn);
  CheckBoxLineStyle->SetChecked(LineStyleOn);
  Edit4->SetText(Decimal(PointSignReduction));
  RadioGroupDiscrStyle->SetItemIndex(DiscrStyle);
  CheckBoxMark->SetChecked(VertexMarking);
  Edit1->SetText(Decimal(LabelReduction));
  CheckBoxFiltr->SetChecked(CaptionFilter);
  LEditPodpAttr->SetText(LabelAttr);
  LabeledEditFont->SetText(LabelFont);
  CheckBox1->SetChecked(DefaultFontOnly);
  CheckBox2->SetChecked(StretchCaption);
  CheckBoxGroup->SetChecked(ShowSelection);
}

void TVidForm::BitBtnOKClick() {
  FillOn = CheckBoxZalStyle->Checked();
  LineStyleOn = CheckBoxLineStyle->Checked();
  PointSignReduction = ReductionFactor(Edit4->Text());
  DiscrStyle = RadioGroupDiscrStyle->ItemIndex();
  VertexMarking = CheckBoxMark->Checked();
  LabelReduction = ReductionFactor(Edit1->Text());
  CaptionFilter = CheckBoxFiltr->Checked();
  LabelAttr = LEditPodpAttr->Text();
  LabelFont = LabeledEditFont->Text();
  DefaultFontOnly = CheckBox1->Checked();
  StretchCaption = CheckBox2->Checked();
  ShowSelection = CheckBoxGroup->Checked();
  SetModalResult(ui::mrOk);
}

// Closes without storing the controls, so edits made in this window are not applied. The special
// result tells ShowDrawingSettings to open the order window next.
void TVidForm::BitBtn1Click() { SetModalResult(kRankOutResult); }

void TVidForm::SpeedButton1Click() {
  // The dialog object is shared, so the name in the edit box is put in first. The choice goes back
  // to the edit box alone; LabelFont changes on OK.
  FontDialog1.Font.name = LabeledEditFont->Text();
  if (FontDialog1.Execute()) LabeledEditFont->SetText(FontDialog1.Font.name);
}

// ---- layers ----

TForm_Sloi::TForm_Sloi() {
  SetCaption("Список слоев ");
  SetClientSize(380, 330);
  GroupTitle(this, " Слои видимости ", 10, 6, 170);
  GroupTitle(this, " Слои редактирования ", 200, 6, 170);
  const char* shown[10] = {"Мат.основа", "Рельеф", "Гидрография", "Нас.пункты", "Инфраструктура",
                           "Дороги", "Растительность", "Подписи", "Спец. слой", "Нулевой слой"};
  const char* edited[10] = {"Мат. основа", "Рельеф", "Гидрография", "Нас. пункты", "Инфраструктура",
                            "Дороги", "Растительность", "Подписи", "Спец. слой", "Нулевой слой"};
  for (int i = 1; i <= 20; ++i) {
    // Boxes count from 1: 1 to 10 form the left column and 11 to 20 the right, with k as the row
    // in both. Box 13 gives k = 2, the third row, at x 210 and y 28 + 2 * 24 = 76.
    const int k = (i - 1) % 10;
    Boxes[i] = new ui::CheckBox(this, i <= 10 ? shown[k] : edited[k]);
    Boxes[i]->SetBounds(i <= 10 ? 20 : 210, 28 + k * 24, 160, 18);
    // The last row, boxes 10 and 20, stays unchecked and disabled.
    Boxes[i]->SetChecked(k != 9);
    Boxes[i]->SetEnabled(k != 9);
    // Only the nine usable visibility boxes publish on a click. Publish reads all nine, so it must
    // not run before this loop has made them.
    if (i <= 9) Boxes[i]->OnClick = [this] { Publish(); };
  }
  BitBtn1 = new ui::Button(this, "OK");
  BitBtn1->SetBounds(100, 290, 85, 27);
  BitBtn1->ModalResult = ui::mrOk;
  BitBtn1->Default = true;
  BitBtn2 = new ui::Button(this, "Cancel");
  BitBtn2->SetBounds(195, 290, 85, 27);
  BitBtn2->Cancel = true;
  BitBtn2->OnClick = [this] { BitBtn2Click(); };
  OnActivate = [this] { FormActivate(); };
  Publish();
  Center();
}

TForm_Sloi::~TForm_Sloi() {
  OnActivate = nullptr;
  // The click handlers capture this as well; the boxes must still exist here, so this belongs in
  // the destructor body.
  for (int i = 1; i <= 20; ++i) Boxes[i]->OnClick = nullptr;
}

void TForm_Sloi::Publish() {
  for (int i = 1; i <= 9; ++i) LayerVisible[i] = Boxes[i]->Checked();
}

// Takes the snapshot that Cancel restores, for both columns. It has to run before the user changes
// a box.
void TForm_Sloi::FormActivate() {
  for (int i = 1; i <= 20; ++i) LayerStates[i] = Boxes[i]->Checked();
}

void TForm_Sloi::BitBtn2Click() {
  for (int i = 1; i <= 20; ++i) Boxes[i]->SetChecked(LayerStates[i]);
  // Brings LayerVisible back in line with the restored boxes, whether or not SetChecked raises
  // their click handlers.
  Publish();
  SetModalResult(ui::mrCancel);
}

// ---- drawing order ----

TRankOutForm::TRankOutForm() {
  SetCaption("Порядок вывода...");
  SetClientSize(260, 170);
  ListBox1 = new ui::ListBox(this);
  ListBox1->SetBounds(10, 10, 200, 110);
  ListBox1->SetItems({"Острова", "Растительность", "Населенные пункты", "Гидрография"});
  ListBox1->SetItemIndex(0);
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetCaption("^");
  SpeedButton1->SetBounds(220, 30, 28, 28);
  SpeedButton2 = new ui::SpeedButton(this);
  SpeedButton2->SetCaption("v");
  SpeedButton2->SetBounds(220, 70, 28, 28);
  BitBtn1 = new ui::Button(this, "OK");
  BitBtn1->SetBounds(85, 132, 85, 27);
  BitBtn1->Default = true;
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  BitBtn1->OnClick = [this] { BitBtn1Click(); };
  FormCreate();
  Center();
}

// The starting order 1, 2, 3, 4 matches the order of the list items set in the constructor; the
// two must agree.
void TRankOutForm::FormCreate() {
  for (int k = 1; k <= 4; ++k) RankOrder[k] = k;
}

void TRankOutForm::SpeedButton1Click() {
  const int i = ListBox1->ItemIndex();
  // Covers both no selection (-1) and the top row, which has nothing above it.
  if (i < 1) return;
  const std::string a = ListBox1->Item(i);
  ListBox1->SetItem(i, ListBox1->Item(i - 1));
  ListBox1->SetItem(i - 1, a);
  // The selection follows the moved item, so repeated clicks carry it further.
  ListBox1->SetItemIndex(i - 1);
}

void TRankOutForm::SpeedButton2Click() {
  const int i = ListBox1->ItemIndex();
  if (i < 0 || i >= ListBox1->Count() - 1) return;
  const std::string a = ListBox1->Item(i);
  ListBox1->SetItem(i, ListBox1->Item(i + 1));
  ListBox1->SetItem(i + 1, a);
  ListBox1->SetItemIndex(i + 1);
}

void TRankOutForm::BitBtn1Click() {
  for (int k = 0; k < 4 && k < ListBox1->Count(); ++k) {
    const std::string item = ListBox1->Item(k);
    int g = 0;
    // The item is recognised by its first letter, which differs among the four texts; a renamed
    // item needs its letter changed here too. The number is the item's place in the initial list.
    // With the last item moved up once, the list reads О, Р, Г, Н and RankOrder becomes 1, 2, 4,
    // 3.
    if (item.rfind("О", 0) == 0) g = 1;
    if (item.rfind("Р", 0) == 0) g = 2;
    if (item.rfind("Н", 0) == 0) g = 3;
    if (item.rfind("Г", 0) == 0) g = 4;
    // RankOrder counts from 1 and the list from 0. An unrecognised text leaves its slot as it was.
    if (g != 0) RankOrder[k + 1] = g;
  }
  SetModalResult(ui::mrOk);
}

void ShowLayersWindow() {
  if (Form_Sloi == nullptr || Project.Count < 1) return;
  BlinkerStop();
  // The modal seam may answer without activating the window.
  Form_Sloi->FormActivate();
  // Cancel has already restored LayerVisible, so only OK needs a new picture.
  if (Form_Sloi->ShowModal() == ui::mrOk) RedrawMap();
}

void ShowDrawingSettings() {
  if (VidForm == nullptr) return;
  VidForm->FormShow();
  const int r = VidForm->ShowModal();
  if (r == ui::mrOk) {
    // The settings are stored even with no map open; only the redraw is skipped.
    if (Project.Count >= 1) RedrawMap();
  } else if (r == kRankOutResult && RankOutForm != nullptr) {
    // The order window opens only after the settings window has closed, so the two are not nested.
    if (RankOutForm->ShowModal() == ui::mrOk && Project.Count >= 1) RedrawMap();
  }
}
