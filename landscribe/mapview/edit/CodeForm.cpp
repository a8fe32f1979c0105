/*
 * Asks for the code and localisation of a new object and keeps the last entries in the form's own
 * fields. AskCodeThroughDialog shows the form, or, once NoCodeDialog is set, reads those fields
 * without showing it. The fields can also be filled from a classifier row through
 * PickCodeFromClassifier.
 */
#include "landscribe/mapview/edit/CodeForm.h"

#include <charconv>

#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "platform/ui/interaction.h"

TCodeForm* CodeForm = nullptr;

TCodeForm::TCodeForm() {
  SetCaption("Код объекта и лок.");
  SetClientSize(360, 190);
  auto* l1 = new ui::Label(this, " 8-симв. код объекта ");
  l1->SetBounds(16, 10, 200, 16);
  Edit1 = new ui::Edit(this);
  Edit1->SetBounds(16, 28, 180, 21);
  Edit1->SetText("21110000");
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetCaption("...");
  SpeedButton1->SetHint(" Выбрать код из классификатора");
  SpeedButton1->SetBounds(204, 27, 24, 23);
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  auto* l2 = new ui::Label(this, " Локализация ");
  l2->SetBounds(16, 58, 200, 16);
  ComboBox1 = new ui::ComboBox(this);
  ComboBox1->SetBounds(16, 76, 180, 21);
  ComboBox1->SetItems({"точечный", "линейный", "площадной", "подпись"});
  // Index 1 is localisation 2. Together with the code above it is what a new object gets if the
  // dialog is never shown.
  ComboBox1->SetItemIndex(1);
  CheckBox3 = new ui::CheckBox(this, "Не показывать больше это окно (кл. Q - показ.)");
  CheckBox3->SetBounds(16, 110, 336, 17);
  CheckBox3->OnClick = [this] { CheckBox3Click(); };
  BitBtn1 = new ui::Button(this, "OK");
  BitBtn1->SetBounds(80, 148, 80, 25);
  BitBtn1->ModalResult = ui::mrOk;
  BitBtn1->Default = true;
  BitBtn2 = new ui::Button(this, "Cancel");
  BitBtn2->SetBounds(180, 148, 80, 25);
  BitBtn2->ModalResult = ui::mrCancel;
  BitBtn2->Cancel = true;
  OnActivate = [this] { FormActivate(); };
  Center();
}

TSeam<bool(std::string& Code, std::string& Loc)> PickCodeFromClassifier{"PickCodeFromClassifier"};

// Should unticking raise a click, CheckBox3Click ignores it, so NoCodeDialog keeps its value.
void TCodeForm::FormActivate() { CheckBox3->SetChecked(false); }

void TCodeForm::CheckBox3Click() {
  if (!CheckBox3->Checked()) return;  // unticking does not clear the option
  // Keeps the options window's own tick in step with the flag, if that window exists.
  if (OptionEditForm != nullptr) OptionEditForm->CheckBox1->SetChecked(true);
  NoCodeDialog = true;
}

void TCodeForm::SpeedButton1Click() {
  // The main classification's object list; OK with a row chosen gives its
  // code, and its localisation when that reads as a number.
  std::string code, loc;
  if (!PickCodeFromClassifier(code, loc)) return;
  Edit1->SetText(code);
  int n = 0;
  // The whole text must be a number within the list: "2" selects item 1, while "", "2a", "0" or
  // "5" leave the localisation as it was.
  const auto r = std::from_chars(loc.data(), loc.data() + loc.size(), n);
  if (r.ec == std::errc() && r.ptr == loc.data() + loc.size() && n >= 1 && n <= ComboBox1->Count())
    ComboBox1->SetItemIndex(n - 1);
}

// On false neither output is written. LocIndex counts from 0, so the caller adds 1 to get the
// localisation.
bool AskCodeThroughDialog(std::string& Code, int32_t& LocIndex) {
  if (CodeForm == nullptr) return false;
  if (!NoCodeDialog) {
    CodeForm->FormActivate();
    if (CodeForm->ShowModal() != ui::mrOk) return false;
  }
  Code = CodeForm->Edit1->Text();
  LocIndex = CodeForm->ComboBox1->ItemIndex();
  return true;
}
