/*
 * Shows how many objects wait in the shared list SelCandidates, in total and by kind, and offers
 * four ways to merge them. The counts are taken anew at each showing, so the list must be filled
 * before that. The answer is the modal result together with the index of RadioGroup1, which is set
 * only in the constructor.
 */
#include "landscribe/selops/window/SelectQueryForm.h"

#include <string>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/ui/interaction.h"

TSelectQueryForm* SelectQueryForm = nullptr;

TSelectQueryForm::TSelectQueryForm() {
  SetCaption("Запрос на изменение ");
  SetClientSize(330, 290);
  TPageColumn c{this};
  c.W = 140;
  c.Group(" Новая порция ");
  Edit1 = c.Edit("Всего объектов", "", 90);
  Edit2 = c.Edit("Точечных", "", 90);
  Edit3 = c.Edit("Линейных", "", 90);
  Edit4 = c.Edit("Площадных", "", 90);
  Edit5 = c.Edit("Подписей", "", 90);
  for (ui::LabeledEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5}) e->SetReadOnly(true);
  c.Next(160);
  RadioGroup1 = c.Radio(" Функция изменения ", {"Ничего не делать", "Перезаписать", "Добавить", "Удалить"}, 0);
  BitBtn1 = c.Push("OK", 75);
  BitBtn1->ModalResult = ui::mrOk;
  BitBtn1->Default = true;
  BitBtn2 = c.Push("Cancel", 75);
  BitBtn2->ModalResult = ui::mrCancel;
  BitBtn2->Cancel = true;
  OnShow = [this] { ShowQueryCounts(); };
}

void TSelectQueryForm::ShowQueryCounts() {
  TSelCounters c;
  if (SelCandidates != nullptr) {
    // The total is the length of the list, found or not. With 10 candidates of which one has no
    // map or record, the total says 10 while only the other 9 are counted by kind.
    c.Total = SelCandidates->Count();
    for (int32_t i = 1; i <= c.Total; ++i) {
      int32_t rec = 0, map = 0, contour = 0;
      (void)UnpackMapZap(SelCandidates->GetVal(i), rec, map, contour);  // always true: it only splits the packed pair
      // GetLoc is asked only after GetNumbObject has succeeded, as it takes no record number
      // itself.
      ISFFile* sf = SelMap(map);
      if (sf != nullptr && sf->GetNumbObject(rec)) CountLocalisation(sf->GetLoc(), c);
    }
  }
  Edit1->SetText(std::to_string(c.Total));
  Edit2->SetText(std::to_string(c.Points));
  Edit3->SetText(std::to_string(c.Lines));
  Edit4->SetText(std::to_string(c.Areas));
  Edit5->SetText(std::to_string(c.Texts));
}
