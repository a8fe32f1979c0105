/*
 * Builds the controls of two pages and ties each button to one bulk operation on attributes. Build
 * lays the controls out column by column, keeps their pointers in fields and sets the click
 * handlers. A click reads the current texts and runs the operation through RunSelOperation. Small
 * helpers turn the list boxes into names or rows, and judging the texts is left to the operations.
 */
#include "landscribe/selops/attrs/AttrPage.h"

#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/attrs/AttrOps.h"
#include "landscribe/selops/window/PageLayout.h"

namespace {

// Places the memo at the column's cursor, then moves the cursor down by the height and a gap of 6,
// so the default height of 60 moves it by 66.
ui::Memo* ListMemo(TPageColumn& C, const char* Text, int H = 60) {
  auto* m = new ui::Memo(C.Page);
  m->SetText(Text);
  m->SetBounds(C.X, C.Y, C.W, H);
  C.Y += H + 6;
  return m;
}

// Only empty lines at the end go; an empty line between others stays and reaches the operation as
// an empty entry.
std::vector<std::string> Lines(const ui::Memo* M) {
  std::vector<std::string> v = M->Lines();
  while (!v.empty() && v.back().empty()) v.pop_back();
  return v;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> TAttrPages::AddRows() const {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const std::string& l : Lines(MemoAdd)) {
    const size_t e = l.find('=');
    // "399=5" gives 399 and 5, "399" gives 399 with an empty value, and "a=b=c" gives a and "b=c".
    rows.push_back(e == std::string::npos ? std::pair{l, std::string()} : std::pair{l.substr(0, e), l.substr(e + 1)});
  }
  return rows;
}

// Has to run before AddRows, since it sets the pointers. The handlers capture this, so the object
// must live as long as the buttons can be clicked.
void TAttrPages::Build(ui::WinControl* PageAttr, ui::WinControl* PageDel) {
  TPageColumn c{PageAttr};
  c.W = 300;
  c.Group(" Заменить значение атрибута ");
  EditReplName = c.Edit("Атрибут", "141", 80);
  EditReplOld = c.Edit("Старое значение (маска)", "*", 200);
  EditReplNew = c.Edit("Новое значение/пусто", "", 200);
  ButtonReplace = c.Push("Заменить (при наличии атр.)", 220);
  c.Group(" Копировать атрибут ");
  EditCopyFrom = c.Edit("Атрибут", "141", 80);
  EditCopyTo = c.Edit("копировать в Атрибут", "399", 80);
  ButtonCopy = c.Push(" Копировать", 140);
  c.Next(300);
  c.Group(" Сменить имя (код) атрибута ");
  EditRenameFrom = c.Edit("Атрибут", "141", 80);
  EditRenameTo = c.Edit("Перекодировать в атрибут", "142", 80);
  ButtonRename = c.Push(" Выполнить", 140);
  c.Group(" Добавить атрибут и значение ");
  c.Group("Атрибут=Значение/Пусто");
  MemoAdd = ListMemo(c, "399=5\n400=31", 80);
  ButtonAdd = c.Push(" Добавить (при отсутствии атрибутов)", 280);
  c.Next(300);
  c.Group(" Заменить символ в атрибутах ");
  EditCharFrom = c.Edit("Заменяемый символ  ", "*", 40);
  EditCharTo = c.Edit("Новый символ  ", "-", 40);
  ButtonChar = c.Push(" Заменить ", 140);
  c.Gap(20);
  ButtonRecode = c.Push("Перекодировать UniCode => ANSI", 280);

  TPageColumn d{PageDel};
  d.W = 340;
  ButtonDelAll = d.Push(" Удалить все атрибуты");
  ButtonDelUnset = d.Push("Удалить атрибуты с незаданными значениями");
  d.Group(" Удалить атрибуты по списку  ");
  MemoDelList = ListMemo(d, "141\n142");
  ButtonDelListed = d.Push("Удалить", 140);
  d.Group(" Удалить все атрибуты, кроме ");
  MemoKeepList = ListMemo(d, "141\n142");
  ButtonKeepListed = d.Push("Удалить все, кроме ...", 200);
  d.Next(300);
  d.Group(" Дублированные атрибуты ");
  CheckDupSel = d.Check(" только выделенное", 150);
  ButtonDupRemove = d.Push("Удалить", 120);
  ButtonDupRemove->SetHint("удалить дублированные точки");
  // The cursor goes back up and 130 to the right, past the 120 wide button and a gap of 10, to put
  // the next button beside it. X is put back afterwards for the groups that follow.
  d.Y -= 30;
  d.X += 130;
  ButtonDupSelect = d.Push("Выделить", 120);
  ButtonDupSelect->SetHint("удалить дублированные точки");
  d.X -= 130;
  d.Group(" Удалить часть знач. атрибута ");
  EditCutName = d.Edit("Атрибут", "399", 80);
  EditCutDelim = d.Edit("Все до символа", "\\", 80);
  ButtonCut = d.Push("Удалить", 120);

  // The texts are read inside the inner lambda, when the operation runs, not when the page is
  // built.
  ButtonReplace->OnClick = [this] {
    RunSelOperation(
        [this] { ReplaceAttributeValue(EditReplName->Text(), EditReplOld->Text(), EditReplNew->Text()); });
  };
  ButtonCopy->OnClick = [this] { RunSelOperation([this] { CopyAttribute(EditCopyFrom->Text(), EditCopyTo->Text()); }); };
  ButtonRename->OnClick = [this] {
    RunSelOperation([this] { RenameAttribute(EditRenameFrom->Text(), EditRenameTo->Text()); });
  };
  ButtonAdd->OnClick = [this] { RunSelOperation([this] { AddMissingAttributes(AddRows()); }); };
  ButtonChar->OnClick = [this] {
    RunSelOperation([this] { ReplaceCharInAttributes(EditCharFrom->Text(), EditCharTo->Text()); });
  };
  // This operation and the next two read no field, so the plain function is passed and this is not
  // captured.
  ButtonRecode->OnClick = [] { RunSelOperation(RecodeAttributesToAnsi); };
  ButtonDelAll->OnClick = [] { RunSelOperation(DeleteAllAttributes); };
  ButtonDelUnset->OnClick = [] { RunSelOperation(DeleteUnsetAttributes); };
  ButtonDelListed->OnClick = [this] { RunSelOperation([this] { DeleteListedAttributes(Lines(MemoDelList)); }); };
  ButtonKeepListed->OnClick = [this] { RunSelOperation([this] { KeepListedAttributes(Lines(MemoKeepList)); }); };
  // Both duplicate buttons take their scope from the one check box, read at the click.
  ButtonDupRemove->OnClick = [this] { RunSelOperation([this] { RemoveDuplicateAttributes(CheckDupSel->Checked()); }); };
  ButtonDupSelect->OnClick = [this] { RunSelOperation([this] { SelectDuplicateAttributes(CheckDupSel->Checked()); }); };
  ButtonCut->OnClick = [this] {
    RunSelOperation([this] { CutAttributeValuePrefix(EditCutName->Text(), EditCutDelim->Text()); });
  };
}
