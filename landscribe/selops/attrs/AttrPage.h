// The pages "Атрибуты" and "Атрибуты Del" of the selected-objects window.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls.h"

class TAttrPages {
 public:
  void Build(ui::WinControl* PageAttr, ui::WinControl* PageDel);

  // " Заменить значение атрибута "
  ui::LabeledEdit *EditReplName, *EditReplOld, *EditReplNew;
  ui::Button* ButtonReplace;
  // " Копировать атрибут "
  ui::LabeledEdit *EditCopyFrom, *EditCopyTo;
  ui::Button* ButtonCopy;
  // " Сменить имя (код) атрибута "
  ui::LabeledEdit *EditRenameFrom, *EditRenameTo;
  ui::Button* ButtonRename;
  // " Добавить атрибут и значение ": one row a line, "Атрибут=Значение/Пусто".
  ui::Memo* MemoAdd;
  ui::Button* ButtonAdd;
  // " Заменить символ в атрибутах "
  ui::LabeledEdit *EditCharFrom, *EditCharTo;
  ui::Button* ButtonChar;
  ui::Button* ButtonRecode;  // "Перекодировать UniCode => ANSI"
  // "Атрибуты Del"
  ui::Button *ButtonDelAll, *ButtonDelUnset;
  ui::Memo* MemoDelList;
  ui::Button* ButtonDelListed;
  ui::Memo* MemoKeepList;
  ui::Button* ButtonKeepListed;
  ui::CheckBox* CheckDupSel;
  ui::Button *ButtonDupRemove, *ButtonDupSelect;
  ui::LabeledEdit *EditCutName, *EditCutDelim;
  ui::Button* ButtonCut;

  // The rows of the add table: name before the first "=", value after.
  std::vector<std::pair<std::string, std::string>> AddRows() const;
};
