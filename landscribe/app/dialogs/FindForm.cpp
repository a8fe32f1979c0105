/*
 * Builds the find window and ends it with a modal result that tells the caller which search was
 * asked for. The constructor creates the controls and wires two handlers: one hands out the
 * find-and-delete result, the other resets the criteria. Nothing typed is checked or searched for
 * here; the texts and radio choices stay in the public controls for the caller to read.
 */
#include "landscribe/app/dialogs/FindForm.h"

#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "platform/ui/interaction.h"

TSF_Find_Form* SF_Find_Form = nullptr;

TSF_Find_Form::TSF_Find_Form() {
  SetCaption("Поиск");
  SetClientSize(560, 500);
  EditContext = new ui::LabeledEdit(this, " По контексту ");
  EditContext->SetBounds(12, 24, 536, 21);
  RadioGroupFind = new ui::RadioGroup(this, " В слое ");
  RadioGroupFind->SetItems({"Мат. основа", "Рельеф", "Гидрография", "Нас. пункты", "Инфраструктура", "Дороги",
                            "Растительность", "Подписи", "Спец. слой", "Нулевой слой "});
  RadioGroupFind->SetColumns(3);
  RadioGroupFind->SetBounds(12, 52, 536, 140);
  auto* masks = new ui::Label(this, "Маска кода и локализ.");
  masks->SetBounds(12, 194, 160, 16);
  EditCode = new ui::Edit(this);
  EditCode->SetBounds(176, 192, 180, 21);
  EditLoc = new ui::Edit(this);
  EditLoc->SetBounds(366, 192, 92, 21);
  // Three columns, each as wide as the longest of their labels needs.
  EditNumb = new ui::LabeledEdit(this, " По номеру объекта ");
  EditNumb->SetBounds(12, 242, 168, 21);
  EditNumbAttr = new ui::LabeledEdit(this, " По наличию атрибута № ");
  EditNumbAttr->SetBounds(196, 242, 168, 21);
  EditNumbZap = new ui::LabeledEdit(this, " По номеру записи ");
  EditNumbZap->SetBounds(380, 242, 168, 21);
  RadioGroup1 = new ui::RadioGroup(this, " Специальный  ");
  RadioGroup1->SetItems({"Только объекты", "Только атрибуты", "Только графика", "Объекты и атрибуты"});
  RadioGroup1->SetColumns(2);
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->SetBounds(12, 272, 536, 100);
  BitBtn3 = new ui::Button(this, "Искать объекты вне классификатора");
  BitBtn3->SetBounds(12, 380, 536, 25);
  // This button carries its result as a property, while the speed button below sets the form's
  // result from its click handler. The two values must stay different, as they are how a caller
  // tells the searches apart.
  BitBtn3->ModalResult = kFindOutsideResult;
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetCaption("!!!    Найти  и  удалить    !!!");
  SpeedButton1->SetBounds(12, 412, 536, 25);
  SpeedButton1->OnClick = [this] { SetModalResult(kFindDeleteResult); };
  Button1 = new ui::Button(this, "Отменить установки");
  Button1->SetBounds(12, 460, 150, 25);
  Button1->OnClick = [this] { Button1Click(); };
  // OK and Cancel at the right, inside the window.
  AddDialogButtons(this, 916, 460, BitBtn1, BitBtn2);
  Center();
}

// Puts the criteria back to empty without closing the window. Index -1 leaves no layer selected;
// RadioGroup1 is not touched, so the chosen mode survives the reset.
void TSF_Find_Form::Button1Click() {
  RadioGroupFind->SetItemIndex(-1);
  // The casts give the braced list one element type; mixing LabeledEdit and Edit pointers would
  // not compile.
  for (ui::Edit* e : {static_cast<ui::Edit*>(EditContext), EditCode, EditLoc, static_cast<ui::Edit*>(EditNumb),
                      static_cast<ui::Edit*>(EditNumbAttr), static_cast<ui::Edit*>(EditNumbZap)})
    e->SetText("");
}
