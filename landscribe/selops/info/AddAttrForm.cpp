/*
 * Shows the attribute definitions of the main classification in a modal list and gives back the
 * identifier of the row picked. The caller runs Prepare, then ShowModal, and reads ChosenId after
 * an OK result; the filled list is kept between showings.
 */
#include "landscribe/selops/info/AddAttrForm.h"

#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/ui/interaction.h"

TAddAttrForm* AddAttrForm = nullptr;

TAddAttrForm::TAddAttrForm() {
  SetCaption("Добавить атрибут");
  SetClientSize(420, 420);
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(8, 8, 404, 364);
  ListView1->AddColumn("№", 50);
  ListView1->AddColumn("Код", 90);
  ListView1->AddColumn("Имя", 240);
  ListView1->OnCompare = CompareListItems;
  ListView1->OnColumnClick = [this](int Column) { ListView1->CustomSort(Column); };
  Button1 = new ui::Button(this, "OK");
  Button1->SetBounds(230, 384, 85, 25);
  Button1->Default = true;
  Button1->ModalResult = ui::mrOk;
  Button2 = new ui::Button(this, "Cancel");
  Button2->SetBounds(325, 384, 85, 25);
  Button2->Cancel = true;
  Button2->ModalResult = ui::mrCancel;
}

void TAddAttrForm::Prepare() {
  // The flag is set only when a classification exists, so a call made without one leaves the list
  // to be filled later.
  if (!filled_ && MainClassifier != nullptr) {
    filled_ = true;
    TZAttributes& attrs = MainClassifier->Attributes();
    ListView1->BeginUpdate();
    for (int32_t i = 0; i < attrs.Count(); ++i) {
      const TZAttribute* a = attrs.GetAttributes(i);
      ui::ListItem* it = ListView1->Add();
      it->SetCaption(std::to_string(i + 1));
      it->AddSubItem(a->GetId());
      std::string anno;
      // A definition without an annotation still gets its row, with an empty name.
      try {
        anno = a->GetAnno();
      } catch (const EZObjectMissing&) {
      }
      it->AddSubItem(anno);
    }
    ListView1->EndUpdate();
  }
  if (ListView1->Count() > 0) ListView1->Item(0)->SetSelected(true);
  ListView1->SetFocus();
}

std::string TAddAttrForm::ChosenId() const {
  const ui::ListItem* it = ListView1->Selected();
  // The caption holds the row number, so sub-item 0 is the "Код" column; sorting does not matter,
  // as the identifier is read from the row itself.
  return it != nullptr ? it->SubItem(0) : std::string();
}
