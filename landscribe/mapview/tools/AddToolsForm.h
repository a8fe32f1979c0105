// TAddToolsForm "Список доступных инструментов": the tools that can be
// copied onto the palette's user tab, with a check box each.
#pragma once
#include "platform/ui/controls.h"

class TAddToolsForm : public ui::Form {
 public:
  TAddToolsForm();
  ui::ListView* ListView1;  // "Sel", "Панель", "Кноп.", "Инструмент", "Описание"
  ui::Button *SpeedButton2, *SpeedButton3, *SpeedButton1, *BitBtn1;
  // Closes with OK and adds every checked tool, from the last row to the
  // first (so the first row ends up leftmost).
  void SpeedButton1Click();
  void SpeedButton2Click();  // check all
  void SpeedButton3Click();  // uncheck all
  void ListView1ColumnClick(int Column);
};
extern TAddToolsForm* AddToolsForm;
