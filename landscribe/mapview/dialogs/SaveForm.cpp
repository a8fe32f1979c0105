#include "landscribe/mapview/dialogs/SaveForm.h"

#include "landscribe/mapstore/MapWindowServices.h"
#include "platform/ui/interaction.h"

TSaveForm* SaveForm = nullptr;

TSaveForm::TSaveForm() {
  SetCaption(kSavePromptCaption);
  SetClientSize(337, 177);
  Label1 = new ui::Label(this, kSavePromptText);
  Label1->SetBounds(24, 16, 289, 16);
  Button1 = new ui::Button(this, "Сохранить");
  Button1->SetBounds(24, 48, 105, 25);
  Button1->ModalResult = kSaveAnswerSave;
  Button1->Default = true;
  Button2 = new ui::Button(this, "Не сохранять");
  Button2->SetBounds(200, 48, 113, 25);
  // Discarding is an answer of its own, never what Esc gives: Esc closes
  // the window without an answer, as its close button does (Cancel).
  Button2->ModalResult = kSaveAnswerDiscard;
  // A framed group with its title in the top left corner.
  GroupBox1 = new ui::Panel(this);
  GroupBox1->SetBevelOuter(ui::Panel::Bevel::Lowered);
  GroupBox1->SetBounds(16, 88, 305, 81);
  GroupTitle = new ui::Label(GroupBox1, " Сохранить как ");
  GroupTitle->SetBounds(8, 4, 120, 16);
  Button3 = new ui::Button(GroupBox1, "Сохранить как");
  Button3->SetBounds(176, 42, 113, 25);
  Button3->ModalResult = kSaveAnswerSaveAs;
  Edit1Label = new ui::Label(GroupBox1, "Добавить к имени файла : ");
  Edit1Label->SetBounds(16, 26, 220, 16);
  Edit1 = new ui::Edit(GroupBox1);
  Edit1->SetBounds(16, 44, 137, 21);
  Edit1->SetText(kDefaultSaveSuffix);
  OnKeyDown = [this](uint16_t& Key, ui::Shift) {
    if (Key == ui::VK_ESCAPE) Close();
  };
  Center();
}

int AskSaveThroughForm(std::string& Suffix) {
  if (SaveForm == nullptr) SaveForm = new TSaveForm();
  const int r = SaveForm->ShowModal();
  Suffix = SaveForm->Edit1->Text();
  return r;
}

void FreeSaveForm() {
  delete SaveForm;
  SaveForm = nullptr;
}
