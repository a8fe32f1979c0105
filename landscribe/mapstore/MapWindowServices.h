// What the map store uses of the map window and the application shell,
// which sit above it: whether the selection is drawn highlighted, the
// request for a full redraw, the main window's key handler and the save
// prompt. The shell's wiring fills these seams at start-up.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/Seam.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

struct TMapWindowHooks {
  // True when selected objects are drawn highlighted.
  TSeam<bool()> ShowSelection{"MapWindowHooks.ShowSelection"};
  // The picture is due for a full redraw (the window's RedrawState := 0).
  TSeam<void()> RequestFullRedraw{"MapWindowHooks.RequestFullRedraw"};
  // The main window's key-down handler.
  TSeam<void(uint16_t& Key, ui::Shift Shift)> FormKeyDown{"MapWindowHooks.FormKeyDown"};
  // The modal save prompt: its modal result (kSaveAnswerSave,
  // kSaveAnswerDiscard, kSaveAnswerSaveAs under Suffix; anything else when
  // the prompt was closed without an answer), Suffix the text the person
  // left in the suffix box.
  TSeam<int(std::string& Suffix)> AskSave{"MapWindowHooks.AskSave"};
};
TMapWindowHooks& MapWindowHooks();

[[nodiscard]] bool SelectionShown();
void RequestFullRedraw();
// Calls the main window's key handler with the key and an empty shift
// state; tool buttons replay navigation keys through it.
void SendKeyToMainForm(uint16_t Key);
int AskSavePrompt(std::string& Suffix);

// The prompt's texts, shared by the window and the default.
inline constexpr const char* kSavePromptCaption = "Запись";
inline constexpr const char* kSavePromptText = "В файлы внесены изменения !!!";
inline constexpr const char* kDefaultSaveSuffix = "%%%";
// The prompt's three answers. "Не сохранять" has a result of its own, apart
// from the Cancel that Esc and the window's close button give: the unsaved
// edits live only in the work copies, so a prompt closed without an answer
// must not discard them.
inline constexpr int kSaveAnswerSave = ui::mrOk;
inline constexpr int kSaveAnswerDiscard = ui::mrNo;
inline constexpr int kSaveAnswerSaveAs = ui::mrYes;
