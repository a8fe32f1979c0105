#include "landscribe/mapstore/MapWindowServices.h"

TMapWindowHooks& MapWindowHooks() {
  static TMapWindowHooks hooks;
  return hooks;
}

namespace {
// Made at the program's start, so that its seams are listed before anything
// asks for them (Seam.h).
[[maybe_unused]] const TMapWindowHooks& kListedAtStart = MapWindowHooks();
}  // namespace

bool SelectionShown() { return MapWindowHooks().ShowSelection(); }

void RequestFullRedraw() { MapWindowHooks().RequestFullRedraw(); }

void SendKeyToMainForm(uint16_t Key) { MapWindowHooks().FormKeyDown(Key, ui::Shift(0)); }

int AskSavePrompt(std::string& Suffix) { return MapWindowHooks().AskSave(Suffix); }
