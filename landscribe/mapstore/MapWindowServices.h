// What the map store uses of the map window, which sits above it: whether
// the selection is drawn highlighted, the request for a full redraw, the
// main window's key handler and the save prompt. The map window fills the
// hooks at start-up; until then (tests, batch tools) the defaults below let
// the map store run without any window.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/application.h"

struct TMapWindowHooks {
  // True when selected objects are drawn highlighted (default false).
  std::function<bool()> ShowSelection;
  // The picture is due for a full redraw (the window's RedrawState := 0);
  // default: nothing.
  std::function<void()> RequestFullRedraw;
  // The main window's key-down handler; default: nothing.
  std::function<void(uint16_t& Key, ui::Shift Shift)> FormKeyDown;
  // The modal save prompt: its modal result (1 save, 2 do not save, 6 save
  // under Suffix), Suffix the text the person left in the suffix box. The
  // default asks through a Yes/No message box: Yes is 1, anything else 2.
  std::function<int(std::string& Suffix)> AskSave;
};

// The hooks in force; set a member to replace one service, clear it to go
// back to its default.
TMapWindowHooks& MapWindowHooks();

bool SelectionShown();
void RequestFullRedraw();
// Calls the main window's key handler with the key and an empty shift
// state; tool buttons replay navigation keys through it.
void SendKeyToMainForm(uint16_t Key);
int AskSavePrompt(std::string& Suffix);

// The prompt's texts, shared by the window and the default.
inline constexpr const char* kSavePromptCaption = "Запись";
inline constexpr const char* kSavePromptText = "В файлы внесены изменения !!!";
inline constexpr const char* kDefaultSaveSuffix = "%%%";
