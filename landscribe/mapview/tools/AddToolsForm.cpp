/*
 * Builds the list of tools on offer from the palette's own definitions and hands the checked ones
 * to ToolsForm. Each row carries its bar and button number as text in its first two sub-items, and
 * SpeedButton1Click turns them back into numbers for AddUserButton. The constructor's numbering
 * must therefore agree with the palette's.
 */
#include "landscribe/mapview/tools/AddToolsForm.h"

#include <string>

#include "landscribe/mapview/tools/ToolsForm.h"
#include "platform/ui/interaction.h"

TAddToolsForm* AddToolsForm = nullptr;

TAddToolsForm::TAddToolsForm() {
  SetCaption("Список доступных инструментов");
  SetClientSize(620, 420);
  SpeedButton2 = new ui::Button(this, "SelAll");
  SpeedButton2->SetBounds(8, 8, 70, 25);
  SpeedButton3 = new ui::Button(this, "UnSel");
  SpeedButton3->SetBounds(84, 8, 70, 25);
  SpeedButton1 = new ui::Button(this, "Добавить выбранные в пользовательскую панель");
  SpeedButton1->SetBounds(160, 8, 330, 25);
  BitBtn1 = new ui::Button(this, "Отмена");
  BitBtn1->ModalResult = ui::mrCancel;
  BitBtn1->SetBounds(500, 8, 110, 25);
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(8, 40, 604, 372);
  ListView1->SetCheckBoxes(true);
  ListView1->AddColumn("Sel", 36);
  ListView1->AddColumn("Панель", 50);
  ListView1->AddColumn("Кноп.", 44);
  ListView1->AddColumn("Инструмент", 110);
  ListView1->AddColumn("Описание", 340);
  // Bar 1 up to its first separator, then bars 2 and 3 whole.
  for (int bar = 1; bar <= 3; ++bar) {
    int number = 0;
    for (const TToolDef& d : ToolBarDefs(bar)) {
      // Counted before the separator test, because BarButton counts separators too. Bar 1 gives
      // rows 1 to 6, as its seventh entry is a separator.
      ++number;
      if (d.Kind == TToolKind::Separator) {
        if (bar == 1) break;
        continue;
      }
      ui::ListItem* it = ListView1->Add();
      // The first column holds just the check box; bar and number follow as sub-items 0 and 1.
      it->SetCaption("");
      it->AddSubItem(std::to_string(bar));
      it->AddSubItem(std::to_string(number));
      it->AddSubItem(d.Caption);
      it->AddSubItem(d.Hint);
    }
  }
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  ListView1->OnColumnClick = [this](int c) { ListView1ColumnClick(c); };
}

void TAddToolsForm::SpeedButton1Click() {
  // Set before the test for the palette, so the dialog closes even when there is none to add to.
  SetModalResult(ui::mrOk);
  if (ToolsForm == nullptr) return;
  for (int i = ListView1->Count() - 1; i >= 0; --i) {
    ui::ListItem* it = ListView1->Item(i);
    // std::stoi reads back what std::to_string wrote in the constructor. A tool already on the
    // user tab is refused by AddUserButton, so a mark left from an earlier use makes no second
    // copy.
    if (it->Checked()) ToolsForm->AddUserButton(std::stoi(it->SubItem(0)), std::stoi(it->SubItem(1)));
  }
}

void TAddToolsForm::SpeedButton2Click() {
  for (int i = 0; i < ListView1->Count(); ++i) ListView1->Item(i)->SetChecked(true);
}

void TAddToolsForm::SpeedButton3Click() {
  for (int i = 0; i < ListView1->Count(); ++i) ListView1->Item(i)->SetChecked(false);
}

void TAddToolsForm::ListView1ColumnClick(int Column) {
  // Just the check-box column reacts: a click on its heading inverts each mark.
  if (Column != 0) return;
  for (int i = 0; i < ListView1->Count(); ++i) ListView1->Item(i)->SetChecked(!ListView1->Item(i)->Checked());
}
