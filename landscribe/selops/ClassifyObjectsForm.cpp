/*
 * Shows the features of a classifier as rows of a dialog's list and hands the chosen row back as
 * texts. The constructor lays out the controls, publishes the window through a global pointer and
 * fills the table. The fill function reaches the list through that pointer alone, so it can be
 * called again with another classifier while the window stands.
 */
#include "landscribe/selops/ClassifyObjectsForm.h"

#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/ui/interaction.h"

TClassifyObjectsForm* ClassifyObjectsForm = nullptr;

TClassifyObjectsForm::TClassifyObjectsForm() {
  SetCaption("Список объектов классификатора");
  SetClientSize(520, 420);
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(8, 8, 504, 364);
  ListView1->AddColumn("№", 50);
  ListView1->AddColumn("Код", 90);
  ListView1->AddColumn("Лок.", 40);
  ListView1->AddColumn("Наименование", 300);
  ListView1->OnCompare = [](ui::ListItem* A, ui::ListItem* B, int Data, int& Compare) {
    CompareListItems(A, B, Data, Compare);
  };
  ListView1->OnColumnClick = [this](int Column) { ListViewColumnClick(Column); };
  BitBtn1 = new ui::Button(this, "OK");
  BitBtn1->SetBounds(170, 384, 80, 25);
  BitBtn1->ModalResult = ui::mrOk;
  BitBtn1->Default = true;
  BitBtn2 = new ui::Button(this, "Cancel");
  BitBtn2->SetBounds(270, 384, 80, 25);
  BitBtn2->ModalResult = ui::mrCancel;
  BitBtn2->Cancel = true;
  Center();
  // Set before the fill, which finds the list through this pointer and would return at once on
  // null.
  ClassifyObjectsForm = this;
  FillClassifyObjectsList(MainClassifier);
}

void TClassifyObjectsForm::ListViewColumnClick(int Column) { ListView1->CustomSort(Column); }

// On false Code and Loc keep what they held. The row number is the caption, so subitem 0 is
// already the code.
bool TClassifyObjectsForm::SelectedRow(std::string& Code, std::string& Loc) const {
  const ui::ListItem* row = ListView1->Selected();
  if (row == nullptr) return false;
  Code = row->SubItem(0);
  Loc = row->SubItem(1);
  return true;
}

void FillClassifyObjectsList(TZClassification* Classifier) {
  if (ClassifyObjectsForm == nullptr) return;
  ui::ListView& list = *ClassifyObjectsForm->ListView1;
  list.BeginUpdate();
  list.Clear();
  if (Classifier != nullptr) {
    TZFeatures& fs = Classifier->Features();
    for (int32_t i = 0; i < fs.Count(); ++i) {
      const TZFeature* f = fs.GetFeatures(i);
      if (f == nullptr) continue;
      const std::string& id = f->GetId();
      ui::ListItem* row = list.Add();
      // The number follows the feature's index, so a null entry leaves a gap: rows 1 and 3 when
      // the second is null.
      row->SetCaption(std::to_string(i + 1));
      row->AddSubItem(id.empty() ? id : id.substr(0, id.size() - 1));
      row->AddSubItem(std::to_string(f->GetLocal()));
      row->AddSubItem(f->GetAnno());
    }
  }
  list.EndUpdate();
  if (list.Count() > 0) list.Item(0)->SetSelected(true);
}
