// TListViewForm (" Список для просмотра "): a report list that other pages
// of the selected-objects window fill (code or name and value, count,
// name), sorted by a column click and saved as text.
#pragma once
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class TListViewForm : public ui::Form {
 public:
  TListViewForm();
  ui::LabeledEdit* LabeledEdit1;  // "Всего записей  "
  ui::ListView* ListView1;        // "№", "Код (имя, знач.)", "Кол-во", "Наименование"
  ui::Button *Button1, *Button2;  // save, exit
  ui::StatusBar* StatusBar1;
  ui::SaveDialog SaveDialog1;
  // Appends a row; its "№" is the row's number.
  void AddRow(const std::string& Code, const std::string& Count, const std::string& Name);
  void ListView1ColumnClick(int Column);
  void Button1Click();
};
extern TListViewForm* ListViewForm;

// The list's rows as the save writes them: "1.  code   count   name" and CR LF.
std::string ListViewText(const ui::ListView& List);
