/*
 * Builds the new-map window in its constructor and gives the extent and both lists starting
 * values, so it can be accepted without typing. No handler is set and no text is checked here:
 * whoever reads the extent has to parse it and deal with a minimum above its maximum.
 */
#include "landscribe/app/dialogs/NewMapForm.h"

#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "platform/ui/interaction.h"

TNewMapForm* NewMapForm = nullptr;

TNewMapForm::TNewMapForm() {
  SetCaption("Новая карта");
  SetClientSize(420, 330);
  Label4 = new ui::Label(this, "Параметры новой карты можно изменить в Паспорте Карты");
  Label4->SetBounds(12, 8, 400, 16);
  auto* g = new ui::Label(this, " Габариты карты (ориентировочно) ");
  g->SetBounds(12, 34, 300, 16);
  auto* n = new ui::Label(this, "X - на Север");
  n->SetBounds(20, 56, 120, 16);
  auto* e = new ui::Label(this, "Y - на Восток");
  e->SetBounds(220, 56, 120, 16);
  Edit1 = new ui::LabeledEdit(this, "Xmin");
  Edit2 = new ui::LabeledEdit(this, "Xmax");
  Edit3 = new ui::LabeledEdit(this, "Ymin");
  Edit4 = new ui::LabeledEdit(this, "Ymax");
  Edit1->SetBounds(20, 96, 150, 21);
  Edit2->SetBounds(20, 140, 150, 21);
  Edit3->SetBounds(220, 96, 150, 21);
  Edit4->SetBounds(220, 140, 150, 21);
  // The starting extent runs from 0 to 10000 on both axes. X is the northward axis here, so the
  // left pair of fields is the vertical extent.
  Edit1->SetText("0");
  Edit3->SetText("0");
  Edit2->SetText("10000");
  Edit4->SetText("10000");
  auto* cs = new ui::Label(this, "Система координат");
  cs->SetBounds(20, 176, 180, 16);
  ComboBox1 = new ui::ComboBox(this, false);
  // The order of the items fixes their indexes: 0 is the unknown system, 2 is WGS84, 9 is WGS72.
  // Inserting an item shifts those after it for any code that goes by index.
  ComboBox1->SetItems({"Неизвестно", "СК42", "WGS84", "ПЗ90", "СК95", "NAD27 (США)", "European 1950",
                       "OSGB36 (Англия)", "Kalianpur 1962 (Индия)", "WGS72"});
  ComboBox1->SetItemIndex(0);
  ComboBox1->SetBounds(20, 194, 180, 21);
  auto* pr = new ui::Label(this, "Проекция");
  pr->SetBounds(220, 176, 180, 16);
  ComboBox3 = new ui::ComboBox(this, false);
  ComboBox3->SetItems({"Неизвестно", "Гаусса-Крюгера", "UTM", "B,L (Шир.-Долг.)", "Цилиндр. Меркатора",
                       "Конич. Ламберта 1 паралл.", "Конич. Ламберта 2 паралл."});
  ComboBox3->SetItemIndex(0);
  ComboBox3->SetBounds(220, 194, 180, 21);
  CheckBox1 = new ui::CheckBox(this, "Создать рамку по габаритам");
  CheckBox1->SetBounds(20, 232, 300, 18);
  // The OK button comes first in this call, so BitBtn2 is passed before BitBtn1.
  AddDialogButtons(this, 420, 286, BitBtn2, BitBtn1);
  Center();
}
