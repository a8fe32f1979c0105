// TEMPORARY: least stand-ins for the map-wide operations another branch
// brings to the map store (saving and closing maps, the hourglass, the
// main-window hooks, the sheet-frame checks). Same declarations as theirs;
// delete this file and its .cpp when that branch is in, and include
// landscribe/mapstore/{MapOps,MapEdits,MapWindowServices}.h instead.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "landscribe/mapstore/ProjectTables.h"
#include "platform/ui/application.h"

class TPolyMetric;

struct TMapWindowHooks {
  std::function<bool()> ShowSelection;
  std::function<void()> RequestFullRedraw;
  std::function<void(uint16_t& Key, ui::Shift Shift)> FormKeyDown;
  std::function<int(std::string& Suffix)> AskSave;
};
TMapWindowHooks& MapWindowHooks();
void SendKeyToMainForm(uint16_t Key);
int AskSavePrompt(std::string& Suffix);

bool CalcGaussMeter(TElProject& El);
bool VerifySheetFrame(TElProject& El);
bool SaveChangedMaps(const std::string& Suffix);
void CloseAllMapFiles();
void SetWaitCursor();
void RestoreCursor();
bool FitCaptionToText(TPolyMetric& Metric, const std::string& Text);
