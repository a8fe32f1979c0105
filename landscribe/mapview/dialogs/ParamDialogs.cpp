/*
 * Builds the three shared prompts in code and keeps one instance of each in a global pointer. The
 * constructors lay out fixed-size windows, and AddDialogButtons gives each the same closing pair.
 * The pointers are null before CreateParamDialogs and again after FreeParamDialogs.
 */
#include "landscribe/mapview/dialogs/ParamDialogs.h"

#include "platform/ui/interaction.h"

TGetParamForm* GetParamForm = nullptr;
TGetBoolForm* GetBoolForm = nullptr;
TKoordForm* KoordForm = nullptr;

// Makes both buttons and hands them back through the reference parameters. For Width 300, OK spans
// 60 to 140 and Cancel 160 to 240; below 180, OK would start left of the window's edge.
void AddDialogButtons(ui::Form* Form, int Width, int Top, ui::Button*& Ok, ui::Button*& Cancel) {
  Ok = new ui::Button(Form, "OK");
  Ok->SetBounds(Width / 2 - 90, Top, 80, 25);
  Ok->ModalResult = ui::mrOk;
  Ok->Default = true;
  Cancel = new ui::Button(Form, "Cancel");
  Cancel->SetBounds(Width / 2 + 10, Top, 80, 25);
  Cancel->ModalResult = ui::mrCancel;
  Cancel->Cancel = true;
}

TGetParamForm::TGetParamForm() {
  SetCaption("Get Param");
  SetClientSize(300, 105);
  Label1 = new ui::Label(this, "");
  Label1->SetBounds(16, 12, 268, 16);
  Edit1 = new ui::Edit(this);
  Edit1->SetBounds(16, 34, 268, 21);
  AddDialogButtons(this, 300, 68, Button1, Button2);
  Center();
}

TGetBoolForm::TGetBoolForm() {
  SetCaption("Get Boolean Param");
  SetClientSize(300, 105);
  Label1 = new ui::Label(this, "");
  Label1->SetBounds(16, 12, 268, 16);
  CheckBox1 = new ui::CheckBox(this, "");
  CheckBox1->SetBounds(16, 36, 268, 17);
  AddDialogButtons(this, 300, 68, Button1, Button2);
  Center();
}

TKoordForm::TKoordForm() {
  SetCaption("Координаты");
  SetClientSize(300, 160);
  const char* Labels[4] = {"Xнач.", "Yнач.", "Xкон.", "Yкон."};
  // Addresses of the fields, so that the loop can fill them: i = 3 makes Edit4 at (156, 76), right
  // column, second row.
  ui::LabeledEdit** Edits[4] = {&Edit1, &Edit2, &Edit3, &Edit4};
  for (int i = 0; i < 4; ++i) {
    *Edits[i] = new ui::LabeledEdit(this, Labels[i]);
    (*Edits[i])->SetBounds(16 + (i % 2) * 140, 28 + (i / 2) * 48, 128, 21);
  }
  AddDialogButtons(this, 300, 124, Button1, Button2);
  Center();
}

// Makes only the windows that are missing, so a repeated call keeps the existing ones.
void CreateParamDialogs() {
  if (GetBoolForm == nullptr) GetBoolForm = new TGetBoolForm;
  if (GetParamForm == nullptr) GetParamForm = new TGetParamForm;
  if (KoordForm == nullptr) KoordForm = new TKoordForm;
}

// Frees in the reverse order of creation. Nulling each pointer makes a second call harmless and
// lets CreateParamDialogs build the windows again.
void FreeParamDialogs() {
  delete KoordForm;
  KoordForm = nullptr;
  delete GetParamForm;
  GetParamForm = nullptr;
  delete GetBoolForm;
  GetBoolForm = nullptr;
}
