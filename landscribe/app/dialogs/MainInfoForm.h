// "Информация о проекте": every open map checked against the main
// classification (objects, objects and attributes outside it, objects
// without a drawing style), the total, and the protocol of the drawing-style
// table. A double click on a row starts the conversion-log viewer
// "stat.exe " with the map's log.
#pragma once
#include <string>

#include "platform/ui/controls.h"

inline constexpr const char* kNoStyleErrorsText = "Ошибок нет";

class TMainInfoForm : public ui::Form {
 public:
  TMainInfoForm();
  ~TMainInfoForm() override;
  void FormShow();
  void ListView1DblClick();
  ui::PageControl* PageControl1;
  ui::ListView* ListView1;
  ui::StatusBar *StatusBar1, *StatusBar2;
  ui::Memo* Memo1;
};
extern TMainInfoForm* MainInfoForm;

// The log of a map for the viewer: its name without the extension and 7
// more characters, ".log" appended, in its directory, in double quotes.
std::string MapLogArgument(const std::string& MapFile);
