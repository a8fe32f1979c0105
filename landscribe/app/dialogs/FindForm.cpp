#include "landscribe/app/dialogs/FindForm.h"

#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "platform/ui/interaction.h"

TSF_Find_Form* SF_Find_Form = nullptr;

TSF_Find_Form::TSF_Find_Form() {
  SetCaption("Поиск");
  SetClientSize(470, 470);
  EditContext = new ui::LabeledEdit(this, " По контексту ");
  EditContext->SetBounds(12, 24, 446, 21);
  RadioGroupFind = new ui::RadioGroup(this, " В слое ");
  RadioGroupFind->SetItems({"Мат. основа", "Рельеф", "Гидрография", "Нас. пункты", "Инфраструктура", "Дороги",
                            "Растительность", "Подписи", "Спец. слой", "Нулевой слой "});
  RadioGroupFind->SetColumns(2);
  RadioGroupFind->SetBounds(12, 54, 446, 130);
  auto* masks = new ui::Label(this, "Маска кода и локализ.");
  masks->SetBounds(12, 194, 160, 16);
  EditCode = new ui::Edit(this);
  EditCode->SetBounds(176, 192, 180, 21);
  EditLoc = new ui::Edit(this);
  EditLoc->SetBounds(366, 192, 92, 21);
  EditNumb = new ui::LabeledEdit(this, " По номеру объекта ");
  EditNumb->SetBounds(12, 242, 140, 21);
  EditNumbAttr = new ui::LabeledEdit(this, " По наличию атрибута № ");
  EditNumbAttr->SetBounds(164, 242, 140, 21);
  EditNumbZap = new ui::LabeledEdit(this, " По номеру записи ");
  EditNumbZap->SetBounds(316, 242, 142, 21);
  RadioGroup1 = new ui::RadioGroup(this, " Специальный  ");
  RadioGroup1->SetItems({"Только объекты", "Только атрибуты", "Только графика", "Объекты и атрибуты"});
  RadioGroup1->SetColumns(2);
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->SetBounds(12, 272, 446, 74);
  BitBtn3 = new ui::Button(this, "Искать объекты вне классификатора");
  BitBtn3->SetBounds(12, 354, 446, 25);
  BitBtn3->ModalResult = kFindOutsideResult;
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetCaption("!!!    Найти  и  удалить    !!!");
  SpeedButton1->SetBounds(12, 386, 446, 25);
  SpeedButton1->OnClick = [this] { SetModalResult(kFindDeleteResult); };
  Button1 = new ui::Button(this, "Отменить установки");
  Button1->SetBounds(12, 432, 150, 25);
  Button1->OnClick = [this] { Button1Click(); };
  AddDialogButtons(this, 750, 432, BitBtn1, BitBtn2);
  Center();
}

void TSF_Find_Form::Button1Click() {
  RadioGroupFind->SetItemIndex(-1);
  for (ui::Edit* e : {static_cast<ui::Edit*>(EditContext), EditCode, EditLoc, static_cast<ui::Edit*>(EditNumb),
                      static_cast<ui::Edit*>(EditNumbAttr), static_cast<ui::Edit*>(EditNumbZap)})
    e->SetText("");
}
