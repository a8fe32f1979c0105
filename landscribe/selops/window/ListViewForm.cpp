/*
 * Shows a report list that its users fill row by row with AddRow before the form is shown. Showing
 * takes the total from the rows present, a column click sorts them, the save button writes them as
 * text in their current order, and closing empties the list for the next report.
 */
#include "landscribe/selops/window/ListViewForm.h"

#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/SF_Types.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"

TListViewForm* ListViewForm = nullptr;

TListViewForm::TListViewForm() {
  SetCaption(" Список для просмотра ");
  SetClientSize(640, 480);
  LabeledEdit1 = new ui::LabeledEdit(this, "Всего записей  ");
  LabeledEdit1->SetBounds(10, 24, 90, 21);
  LabeledEdit1->SetReadOnly(true);
  Button1 = new ui::Button(this, "Сохранить в текстовый файл");
  Button1->SetBounds(300, 20, 200, 25);
  Button2 = new ui::Button(this, "Выход");
  Button2->SetBounds(520, 20, 100, 25);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetSimplePanel(true);
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(0, 56, 640, 400);
  ListView1->AddColumn("№", 50);
  ListView1->AddColumn("Код (имя, знач.)", 200);
  ListView1->AddColumn("Кол-во", 80);
  ListView1->AddColumn("Наименование", 280);
  ListView1->OnCompare = [](ui::ListItem* a, ui::ListItem* b, int data, int& compare) {
    CompareListItems(a, b, data, compare);
  };
  ListView1->OnColumnClick = [this](int c) { ListView1ColumnClick(c); };
  SaveDialog1.Filter = "Text|*.txt";
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Close(); };
  // The total is taken only at this moment; rows added while the form is open do not change it.
  OnShow = [this] { LabeledEdit1->SetText(std::to_string(ListView1->Count())); };
  // The next filler starts from an empty list.
  OnClose = [this](ui::CloseAction&) { ListView1->Clear(); };
}

void TListViewForm::AddRow(const std::string& Code, const std::string& Count, const std::string& Name) {
  ui::ListItem* it = ListView1->Add();
  // The row is already in the list, so Count gives its own number: 1 for the first.
  it->SetCaption(std::to_string(ListView1->Count()));
  it->AddSubItem(Code);
  it->AddSubItem(Count);
  it->AddSubItem(Name);
}

void TListViewForm::ListView1ColumnClick(int Column) { ListView1->CustomSort(Column); }

std::string ListViewText(const ui::ListView& List) {
  std::string out;
  for (int i = 0; i < List.Count(); ++i) {
    const ui::ListItem* it = List.Item(i);
    // Numbers the lines by present position, not by the row's caption: after a sort, a row
    // captioned "5" that stands first is written as "1.". Sub-items 0 to 2 are the columns after
    // "№".
    out += std::to_string(i + 1) + ".  " + it->SubItem(0) + "   " + it->SubItem(1) + "   " + it->SubItem(2) + "\r\n";
  }
  return out;
}

void TListViewForm::Button1Click() {
  if (!SaveDialog1.Execute()) return;
  // The extension is forced, so "report.csv" is saved as "report.txt".
  const std::string name = ChangeFileExt(SaveDialog1.FileName, ".txt");
  if (!sys::WriteWholeFile(name, ListViewText(*ListView1)))
    ui::MessageBox("Cannot create file " + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}
