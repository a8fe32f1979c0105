/*
 * Builds the page that gathers selection conditions and hands them to the selection functions.
 * Read takes a snapshot of the controls as texts, flags and item indexes, which SelectByConditions
 * interprets. Clicks keep the code, attribute and context conditions apart from the absence
 * choice: choosing on one side resets the other, and SyncEnabled then enables the fields to match.
 */
#include "landscribe/selops/conditions/ConditionsPage.h"

#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/window/PageLayout.h"

void TConditionsPage::Build(ui::WinControl* Page, ui::Form* Window) {
  TPageColumn c{Page};
  c.W = 330;
  c.Group(" Выделить по группе условий ");
  CheckCode = c.Check("По маскам кода и локализации");
  EditCode = c.Edit("Код", "3*", 120);
  c.Y -= 44;
  c.X += 140;
  // The items come from kLocItems because the choice is read back as text and compared with the
  // same array.
  ComboLoc = c.Combo("Лок.", {kLocItems[0], kLocItems[1], kLocItems[2], kLocItems[3], kLocItems[4]}, 0, 90);
  c.X -= 140;
  CheckAttr = c.Check("По маске атрибута и значению");
  EditAttr = c.Edit("Атриб.", "*", 80);
  c.Y -= 44;
  c.X += 100;
  EditValue = c.Edit("Маска знач./Пусто", "*", 150);
  c.X -= 100;
  CheckRange = c.Check("Значение атрибута в диапазоне");
  EditMin = c.Edit("Мин. (>=)", "0.0", 100);
  c.Y -= 44;
  c.X += 120;
  EditMax = c.Edit("Макс. (<=)", "100.0", 100);
  c.X -= 120;
  CheckContext = c.Check("По маске атрибута и контексту");
  EditCtxAttr = c.Edit("Атриб.", "*", 80);
  c.Y -= 44;
  c.X += 100;
  EditContext = c.Edit("Контекст", "Москва", 150);
  c.X -= 100;
  RadioJoin = c.Radio(" Объединение условий по ", {"и", "или"}, 0);
  RadioJoin->SetColumns(2);
  c.Next(300);
  // Item order carries the meaning: Read passes the index on as Absence, 1 for a missing attribute
  // and 2 for an empty value.
  RadioAbsence = c.Radio("По отсутствию данных",
                         {"Не выделять", "По ОТСУТСТВИЮ атрибута", "По ОТСУТСТВИЮ значения у атрибута"}, 0);
  EditAbsAttr = c.Edit("Маска атрибута", "*", 120);
  // The index becomes Mode, so reordering the items would change what a search does. It starts at
  // 1, overwrite.
  RadioMode = c.Radio(" Функция изменения ",
                      {"Запрашивать после поиска", "Перезаписать", "Добавить к выделенному", "Удалить из выделенного",
                       "Выделить из выделенного"},
                      1);
  ButtonSearch = c.Push(" ВЫДЕЛИТЬ по заданным условиям");
  c.Next(260);
  ButtonClear = c.Push("Снять выделение объектов");
  ButtonInArea = c.Push("Выделить в произвольной области");
  ButtonAll = c.Push("Выделить все объекты");
  ButtonInvert = c.Push(" Инвертировать выделение");
  c.Gap();
  c.Group(" Вне классификатора ");
  ComboOutside = c.Combo("", {"Только объекты", "Только атрибуты", "Только графика", "Объекты и атрибуты"}, 0, 180);
  ComboOutside->SetCaption(" Вне классификатора ");
  ButtonOutside = c.Push("Выделить", 100);

  // b is captured by value, since the loop variable is gone when a click comes.
  for (ui::CheckBox* b : {CheckCode, CheckAttr, CheckContext}) b->OnClick = [this, b] { ConditionClicked(b); };
  CheckRange->OnClick = [this] { SyncEnabled(); };
  RadioAbsence->OnClick = [this] { AbsenceClicked(); };
  // Nothing found merges nothing: the selection and its count stay.
  ButtonSearch->OnClick = [this] { RunSelOperation([this] { (void)SelectByConditions(Read(), false); }); };
  ButtonAll->OnClick = [this] { RunSelOperation([this] { (void)SelectByConditions(Read(), true); }); };  // as above
  ButtonInvert->OnClick = [] { RunSelOperation(InvertSelection); };
  ButtonOutside->OnClick = [this] { RunSelOperation([this] { SelectOutsideClassifier(ComboOutside->ItemIndex()); }); };
  ButtonClear->OnClick = [] {
    RunSelOperation([] {
      // A refusal returns before anything is cleared.
      if (!ConfirmSelectionLoss()) return;
      ClearObjectSelection();  // recounts and clears the status
      RequestMainWindow();
    });
  };
  // The handler keeps the Window pointer, so the form must outlive the button's use; null is
  // allowed and only skips the hiding.
  ButtonInArea->OnClick = [Window] {
    StartSelectInArea();
    if (Window != nullptr) Window->Hide();
  };
  SyncEnabled();
}

TConditionInputs TConditionsPage::Read() const {
  TConditionInputs in;
  in.CodeOn = CheckCode->Checked();
  in.CodeMask = EditCode->Text();
  in.LocText = ComboLoc->Text();
  in.AttrOn = CheckAttr->Checked();
  in.AttrName = EditAttr->Text();
  in.ValueMask = EditValue->Text();
  in.RangeOn = CheckRange->Checked();
  in.MinText = EditMin->Text();
  in.MaxText = EditMax->Text();
  in.ContextOn = CheckContext->Checked();
  in.ContextAttr = EditCtxAttr->Text();
  in.Context = EditContext->Text();
  in.Or = RadioJoin->ItemIndex() == 1;
  // A negative index means that no item is chosen: absence then counts as none, and the mode below
  // falls back to 1, overwrite.
  in.Absence = RadioAbsence->ItemIndex() < 0 ? 0 : RadioAbsence->ItemIndex();
  in.AbsenceAttr = EditAbsAttr->Text();
  in.Mode = RadioMode->ItemIndex() < 0 ? 1 : RadioMode->ItemIndex();
  return in;
}

void TConditionsPage::SyncEnabled() {
  EditCode->SetEnabled(CheckCode->Checked());
  ComboLoc->SetEnabled(CheckCode->Checked());
  const bool attr = CheckAttr->Checked();
  EditAttr->SetEnabled(attr);
  CheckRange->SetEnabled(attr);
  // The range box can stay checked while it is disabled, so the bounds need both boxes. With both
  // on, the bounds replace the value mask.
  const bool range = attr && CheckRange->Checked();
  EditValue->SetEnabled(attr && !CheckRange->Checked());
  EditMin->SetEnabled(range);
  EditMax->SetEnabled(range);
  EditCtxAttr->SetEnabled(CheckContext->Checked());
  EditContext->SetEnabled(CheckContext->Checked());
  EditAbsAttr->SetEnabled(RadioAbsence->ItemIndex() >= 1);
}

void TConditionsPage::ConditionClicked(ui::CheckBox* Box) {
  if (!syncing_ && Box->Checked()) {
    syncing_ = true;
    // syncing_ keeps a handler that this change may trigger from resetting the other side in turn.
    RadioAbsence->SetItemIndex(0);
    syncing_ = false;
  }
  SyncEnabled();
}

void TConditionsPage::AbsenceClicked() {
  if (!syncing_ && RadioAbsence->ItemIndex() >= 1) {
    syncing_ = true;
    // The range box is left as it was: it takes effect only together with the attribute box.
    for (ui::CheckBox* b : {CheckCode, CheckAttr, CheckContext}) b->SetChecked(false);
    syncing_ = false;
  }
  SyncEnabled();
}
