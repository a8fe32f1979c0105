/*
 * Builds three small modal forms and handles their input, and makes or frees the whole set of
 * raster dialogs. The raster choice fills its list from RastrProject and hands back a table
 * number. The grid form keeps its numbers as text in the edit fields: SetGrid, the step handlers
 * and the arc-second button write there, and CalcMatrCounts parses them again to derive the new
 * counts. The forms live in global pointers that stay null until created, so code here that uses a
 * form tests its pointer first.
 */
#include "landscribe/raster/dialogs/RastrDialogs.h"

#include <cmath>

#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/raster/dialogs/RastrInfo.h"
#include "landscribe/raster/dialogs/TableRastr.h"
#include "landscribe/raster/window/RastrParamForm.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

TChoiceRastrForm* ChoiceRastrForm = nullptr;
TRastrCreateForm* RastrCreateForm = nullptr;
TMatrParamForm* MatrParamForm = nullptr;

namespace {

// Ok and Cancel are references to the caller's own fields, so the form can reach its buttons
// afterwards. Setting ModalResult is what lets ShowModal tell OK from Cancel without click
// handlers.
void AddOkCancel(ui::Form* Form, int Left, int Top, ui::Button*& Ok, ui::Button*& Cancel) {
  Ok = new ui::Button(Form, "OK");
  Ok->SetBounds(Left, Top, 80, 25);
  Ok->ModalResult = ui::mrOk;
  Cancel = new ui::Button(Form, "Cancel");
  Cancel->SetBounds(Left + 90, Top, 80, 25);
  Cancel->ModalResult = ui::mrCancel;
  Cancel->Cancel = true;
}

// Cuts after the last separator of either kind: "a\b/c.rst" gives "c.rst". A name without a
// separator comes back whole, and a path ending in one gives an empty string.
std::string FileNameOnly(const std::string& Path) {
  size_t s = Path.find_last_of("/\\");
  return s == std::string::npos ? Path : Path.substr(s + 1);
}

}  // namespace

TChoiceRastrForm::TChoiceRastrForm() {
  SetCaption("Выбор растра");
  SetClientSize(360, 300);
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(8, 8, 344, 240);
  ListView1->AddColumn("№", 40);
  ListView1->AddColumn("Имя файла", 280);
  AddOkCancel(this, 90, 262, Button1, Button2);
  OnActivate = [this] { FormActivate(); };
  Center();
}

// Rebuilds the list from scratch, so rasters opened or closed since the last showing are picked up
// and the selection returns to the first row. The loop is capped at kMaxProjectRastrs to stay
// inside the table, whose entries are counted from 1.
void TChoiceRastrForm::FormActivate() {
  ListView1->Clear();
  for (int32_t i = 1; i <= std::min(RastrProject.CountRastrs, kMaxProjectRastrs); ++i) {
    ui::ListItem* it = ListView1->Add();
    it->SetCaption(std::to_string(i));
    it->AddSubItem(FileNameOnly(RastrProject.ElRastrs[i].FileName));
  }
  if (ListView1->Count() > 0) {
    ListView1->Item(0)->SetSelected(true);
    ListView1->SetFocus();
  }
}

// Number is written only when the result is true. With no raster open the dialog comes up with an
// empty list, and OK then ends in false because no row is selected.
bool ChooseRaster(int32_t& Number) {
  if (RastrProject.CountRastrs == 1) {
    Number = 1;
    return true;
  }
  if (ChoiceRastrForm == nullptr) return false;
  // Filled before showing, so the list is current whether or not activation fills it again.
  ChoiceRastrForm->FormActivate();
  if (ChoiceRastrForm->ShowModal() != ui::mrOk) return false;
  ui::ListItem* sel = ChoiceRastrForm->ListView1->Selected();
  if (sel == nullptr) return false;
  // Rows count from 0 and ElRastrs from 1: the top row gives raster 1. This holds because
  // FormActivate adds the rows in table order.
  Number = sel->Index() + 1;
  return true;
}

TRastrCreateForm::TRastrCreateForm() {
  SetCaption("Создание растра");
  SetClientSize(420, 220);
  const char* labels[3] = {"Размер по горизонтали [pix] = ", "Размер по вертикали [pix]   = ",
                           "Размер файла [Гб]   = "};
  // Addresses of the label fields, so that one loop can both create the value labels and store
  // them in the form.
  ui::Label** values[3] = {&StaticText2, &StaticText4, &StaticText6};
  for (int i = 0; i < 3; ++i) {
    auto* l = new ui::Label(this, labels[i]);
    l->SetBounds(12, 12 + i * 24, 200, 16);
    *values[i] = new ui::Label(this, "");
    (*values[i])->SetBounds(220, 12 + i * 24, 130, 16);
  }
  LabeledEdit1 = new ui::LabeledEdit(this, "Значение \"нуля\"");
  LabeledEdit1->SetBounds(12, 104, 120, 21);
  LabeledEdit1->SetText("0");
  CheckBox1 = new ui::CheckBox(this, "Предварительное \"обнуление\"");
  CheckBox1->SetBounds(150, 106, 260, 17);
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetBounds(80, 170, 110, 27);
  SpeedButton1->SetCaption("Продолжить...");
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  Button2 = new ui::Button(this, "Cancel");
  Button2->SetBounds(200, 170, 80, 27);
  Button2->ModalResult = ui::mrCancel;
  Button2->Cancel = true;
  Center();
}

// The speed button gets no ModalResult in the constructor, so the click has to end the dialog
// itself.
void TRastrCreateForm::SpeedButton1Click() { SetModalResult(ui::mrOk); }

TMatrParamForm::TMatrParamForm() {
  SetCaption("Параметры растра");
  SetClientSize(480, 300);
  struct E {
    ui::LabeledEdit** edit;
    const char* label;
    int x, y;
  } edits[] = {{&MinX, "MinX", 12, 24},        {&MaxX, "MaxX", 132, 24},      {&MinY, "MinY", 12, 70},
               {&MaxY, "MaxY", 132, 70},       {&StepX, "StepX", 12, 116},    {&StepY, "StepY", 132, 116},
               {&CountX, "CountX", 12, 162},   {&CountY, "CountY", 132, 162}, {&CountXNew, "CountXNew", 12, 208},
               {&CountYNew, "CountYNew", 132, 208}};
  // Creates all ten fields before the change handlers are attached below. CalcMatrCounts reads six
  // of them at once, so a handler running earlier would meet fields not yet made.
  for (const E& e : edits) {
    *e.edit = new ui::LabeledEdit(this, e.label);
    (*e.edit)->SetBounds(e.x, e.y, 110, 21);
    (*e.edit)->SetText("0");
  }
  StepX->OnChange = [this] { StepXChange(); };
  StepY->OnChange = [this] { StepYChange(); };
  CheckBox1 = new ui::CheckBox(this, "Сохранять соотношение осей");
  CheckBox1->SetBounds(12, 238, 220, 17);
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetBounds(250, 112, 222, 30);
  SpeedButton1->SetCaption("Задать StepX и StepY в угл. сек.");
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  AddOkCancel(this, 100, 266, Button1, Button2);
  OnActivate = [this] { FormActivate(); };
  Center();
}

// The counts include both end nodes: MinX 0, MaxX 10 and StepX 2.5 give 10 / 2.5 + 1 = 5. Both are
// written together after every check has passed, so a false result leaves the earlier pair in
// place.
bool TMatrParamForm::CalcMatrCounts(bool Quiet) {
  double v[6] = {0, 0, 0, 0, 0, 0};
  ui::Edit* src[6] = {MinX, MaxX, MinY, MaxY, StepX, StepY};
  // An empty step is refused without a message even when Quiet is false; an empty extent field
  // goes on to the parser instead.
  if (StepX->Text().empty() || StepY->Text().empty()) return false;
  for (int i = 0; i < 6; ++i) {
    const std::string t = src[i]->Text();
    if (!ParseTypedDouble(t, v[i])) {
      if (!Quiet) ui::MessageBox(NotAFloatText(t), "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      return false;
    }
  }
  if (v[4] == 0 || v[5] == 0) return false;
  const double cx = std::nearbyint((v[1] - v[0]) / v[4] + 1), cy = std::nearbyint((v[3] - v[2]) / v[5] + 1);
  // Extreme input, such as a huge extent over a tiny step, can overflow to infinity, which must
  // not be shown as a count.
  if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
  CountXNew->SetText(sys::FormatC("%.0f", cx));
  CountYNew->SetText(sys::FormatC("%.0f", cy));
  return true;
}

// Needs non-zero steps, since CountX and CountY divide by them directly. The closing FormActivate
// computes the new counts once all six inputs belong to the same grid, so both pairs start from
// the same formula.
void TMatrParamForm::SetGrid(double MinXv, double MaxXv, double MinYv, double MaxYv, double StepXv, double StepYv) {
  auto num = [](double v) { return sys::FormatC("%.15g", v); };
  MinX->SetText(num(MinXv));
  MaxX->SetText(num(MaxXv));
  MinY->SetText(num(MinYv));
  MaxY->SetText(num(MaxYv));
  StepX->SetText(num(StepXv));
  StepY->SetText(num(StepYv));
  CountX->SetText(num(std::nearbyint((MaxXv - MinXv) / StepXv + 1)));
  CountY->SetText(num(std::nearbyint((MaxYv - MinYv) / StepYv + 1)));
  FormActivate();
}

// GetParamForm is shared, so its label and default are set before each showing. The typed step is
// divided by 3600 to get degrees: 1.8 becomes 0.0005 in both step fields.
void TMatrParamForm::SpeedButton1Click() {
  if (GetParamForm == nullptr) return;
  GetParamForm->Label1->SetCaption("Шаг [угл.сек.]");
  GetParamForm->Edit1->SetText("3");
  if (GetParamForm->ShowModal() != ui::mrOk) return;
  const std::string t = GetParamForm->Edit1->Text();
  double s = 0;
  if (!ParseTypedDouble(t, s)) {
    ui::MessageBox(NotAFloatText(t), "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return;
  }
  // Written as a negation so that NaN is refused together with zero and negative steps.
  if (!(s > 0)) return;
  StepX->SetText(GeneralFloatText(s / 3600));
  StepY->SetText(GeneralFloatText(s / 3600));
  (void)CalcMatrCounts(true);  // a positive step was just written: the counts follow from it
}

// Each form is made only if its pointer is null, so a repeated call, or one after some forms were
// made elsewhere, creates no duplicates.
void CreateRasterDialogs() {
  if (RastrInfoForm == nullptr) RastrInfoForm = new TRastrInfoForm;
  if (RastrParamForm == nullptr) RastrParamForm = new TRastrParamForm;
  if (TableRastrForm == nullptr) TableRastrForm = new TTableRastrForm;
  if (ChoiceRastrForm == nullptr) ChoiceRastrForm = new TChoiceRastrForm;
  if (RastrCreateForm == nullptr) RastrCreateForm = new TRastrCreateForm;
  if (MatrParamForm == nullptr) MatrParamForm = new TMatrParamForm;
}

// Frees in the reverse order of creation. Deleting a null pointer does nothing, and clearing each
// pointer keeps the null tests valid and allows the set to be created again.
void FreeRasterDialogs() {
  delete MatrParamForm;
  MatrParamForm = nullptr;
  delete RastrCreateForm;
  RastrCreateForm = nullptr;
  delete ChoiceRastrForm;
  ChoiceRastrForm = nullptr;
  delete TableRastrForm;
  TableRastrForm = nullptr;
  delete RastrParamForm;
  RastrParamForm = nullptr;
  delete RastrInfoForm;
  RastrInfoForm = nullptr;
}
