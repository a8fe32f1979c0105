#include "landscribe/mapstore/MapWindowServices.h"

TMapWindowHooks& MapWindowHooks() {
  static TMapWindowHooks hooks;
  return hooks;
}

bool SelectionShown() { return MapWindowHooks().ShowSelection(); }

void RequestFullRedraw() { MapWindowHooks().RequestFullRedraw(); }

void SendKeyToMainForm(uint16_t Key) { MapWindowHooks().FormKeyDown(Key, ui::Shift(0)); }

int AskSavePrompt(std::string& Suffix) { return MapWindowHooks().AskSave(Suffix); }
