/*
 * Lays out the controls for the caption operations and connects each button to one of them. A
 * click reads its settings from the controls at that moment, and the work itself goes through
 * RunSelOperation. The order of radio items is part of the contract, because their indexes choose
 * the operation or are passed on as option values.
 */
#include "landscribe/selops/labels/LabelsPage.h"

#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/labels/LabelOps.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"

void TLabelsPage::Build(ui::WinControl* Page) {
  TPageColumn c{Page};
  c.W = 340;
  c.Group(" Спец. перекодировка подписей  ");
  ButtonRecode = c.Push("Перекодировать", 150);
  // Push has moved the column down; going back up 30 and right by 170 puts the check box beside
  // the button. X must be restored afterwards, or the following controls would stay shifted.
  c.Y -= 30;
  c.X += 170;
  CheckRecodeSel = c.Check("только выделенное", 160);
  c.X -= 170;
  c.Y += 8;
  // The item order matches the branches of the click handler: link, name, SXF code.
  RadioRecode = c.Radio("", {"по ссылке на объект (192 атр. для SF)", "по совпадению с 180 атр. объекта",
                             "по коду подписи (199 атр. для SXF -плох!!!)"},
                        0);
  RadioRecode->SetCaption(" Варианты перекодировки ");
  c.Gap();
  c.Group(" Создать подписи из атрибутов ");
  ButtonCreate = c.Push("Создать", 150);
  c.Y -= 30;
  c.X += 170;
  CheckCreateSel = c.Check(" только выделенное", 160);
  c.X -= 170;
  c.Y += 8;
  EditAttr = c.Edit("Из атрибута ", "180", 80);
  RadioPlacement = c.Radio("", {"по Max координатам", "по средним координатам"}, 0);
  RadioPlacement->SetCaption(" Место пост. для площ. ");
  c.Next(340);
  c.Group(" Найти подписи с текстом, ");
  for (const char* t : {"совпадающим с атр. 180 неск. объектов", "Например, МОСКВА(город) и МОСКВА(река)"}) {
    auto* l = new ui::Label(Page, t);
    l->SetBounds(c.X, c.Y, c.W, 16);
    c.Y += 20;
  }
  ButtonSelectDup = c.Push("Выделить", 150);
  c.Y -= 30;
  c.X += 170;
  CheckDupSel = c.Check("только выделенное", 160);
  c.X -= 170;
  c.Y += 8;
  c.Gap();
  c.Group(" Сгладить метрику подписей ");
  ButtonThin = c.Push("Выполнить", 150);
  EditAngle = c.Edit("Угол фильтр. [град.] ", "120", 80);
  DigitsOnly(EditAngle);
  c.Next(340);
  c.Group(" Преобразовать метрику поли-Подписей ");
  ButtonConvert = c.Push("Преобразовать поли-Подписи", 250);
  CheckConvertSel = c.Check("только выделенное");
  CheckSync = c.Check("Синхронизовать поли и символы");
  CheckSync->SetChecked(true);
  CheckToSimple = c.Check("Преобразовать поли-метрику в простую");
  CheckToSimple->SetChecked(true);
  // The indexes go straight into Correction, so the items must stay in the order 0, 1, 2.
  RadioCorrection = c.Radio("", {"Не делать", "Удалить 3,5,7... точки", "Оставить 1 и 2 точку"}, 1);
  RadioCorrection->SetCaption(" Коррекция простой метрики ");

  ButtonRecode->OnClick = [this] {
    const bool sel = CheckRecodeSel->Checked();
    const int v = RadioRecode->ItemIndex();
    RunSelOperation([sel, v] {
      if (v == 0) RecodeLabelsByLink(sel);
      else if (v == 1) RecodeLabelsByName(sel);
      else if (v == 2) RecodeLabelsBySxfCode(sel);
    });
  };
  ButtonCreate->OnClick = [this] {
    const std::string attr = EditAttr->Text();
    const bool sel = CheckCreateSel->Checked();
    const int32_t place = RadioPlacement->ItemIndex();
    // The operation borrows the three locals by reference and therefore has to finish before this
    // handler returns.
    RunSelOperation([&] { CreateLabelsFromAttribute(attr, sel, place); });
  };
  ButtonSelectDup->OnClick = [this] {
    const bool sel = CheckDupSel->Checked();
    RunSelOperation([sel] { SelectLabelsOfDuplicateNames(sel); });
  };
  ButtonThin->OnClick = [this] {
    double angle = 0;
    // A text that is not a number starts nothing. DigitsOnly alone would not prevent this, as the
    // field can be empty.
    if (!sys::ParseDoubleText(EditAngle->Text(), angle, true)) return;
    RunSelOperation([angle] { ThinCaptionLines(angle); });
  };
  ButtonConvert->OnClick = [this] {
    TPolyLabelOptions o;
    o.OnlySelected = CheckConvertSel->Checked();
    o.Synchronize = CheckSync->Checked();
    o.ToSimple = CheckToSimple->Checked();
    o.Correction = RadioCorrection->ItemIndex();
    RunSelOperation([o] { ConvertPolyLabels(o); });
  };
}
