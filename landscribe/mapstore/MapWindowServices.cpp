#include "landscribe/mapstore/MapWindowServices.h"

#include "platform/ui/interaction.h"

TMapWindowHooks& MapWindowHooks() {
  static TMapWindowHooks hooks;
  return hooks;
}

bool SelectionShown() {
  const TMapWindowHooks& h = MapWindowHooks();
  return h.ShowSelection ? h.ShowSelection() : false;
}

void RequestFullRedraw() {
  const TMapWindowHooks& h = MapWindowHooks();
  if (h.RequestFullRedraw) h.RequestFullRedraw();
}

void SendKeyToMainForm(uint16_t Key) {
  const TMapWindowHooks& h = MapWindowHooks();
  if (h.FormKeyDown) h.FormKeyDown(Key, ui::Shift(0));
}

int AskSavePrompt(std::string& Suffix) {
  const TMapWindowHooks& h = MapWindowHooks();
  if (h.AskSave) return h.AskSave(Suffix);
  Suffix = kDefaultSaveSuffix;
  return ui::MessageBox(kSavePromptText, kSavePromptCaption, ui::MsgKind::Confirmation, ui::MsgButtons::YesNo) ==
                 ui::mrYes
             ? ui::mrOk
             : ui::mrCancel;
}
