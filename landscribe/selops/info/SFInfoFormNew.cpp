/*
 * Runs a modal window that lists the found objects, shows the attributes of the chosen one and
 * writes edits back to its map. Choosing an object row first stores pending edits of the previous
 * object, then loads the new one; choosing an attribute row prepares the editing box, whose
 * changes go into that row. PendingEditRow (1-based) names the object with unsaved rows and
 * shownRow_ (0-based) the object the attribute list belongs to. The attribute list is itself the
 * edit buffer, so it must not be cleared before a pending edit is written or given up.
 */
#include "landscribe/selops/info/SFInfoFormNew.h"

#include <map>
#include <string>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/info/AddAttrForm.h"
#include "landscribe/selops/info/AttribRows.h"
#include "platform/ui/interaction.h"

TSFInfoFormNew* SFInfoFormNew = nullptr;

namespace {

inline constexpr const char* kSaveAttrQuestion = "Сохранить изменения атрибутов?";

ui::Label* GroupLabel(ui::WinControl* Parent, const char* Caption, int X, int Y) {
  auto* l = new ui::Label(Parent, Caption);
  l->SetBounds(X, Y, 260, 16);
  l->SetFontColor(0x800000);
  return l;
}

// The name of the classification's feature of a code and localisation.
std::string FeatureAnno(const std::string& Code, int32_t Loc) {
  if (MainClassifier == nullptr) return kOutsideClassText;
  TZFeature* f = MainClassifier->Features().Find(MakeStyleKey(Code, Loc));
  if (f == nullptr) return kOutsideClassText;
  // A feature without an annotation gets the same text as a code the classification does not have.
  try {
    return f->GetAnno();
  } catch (const EZObjectMissing&) {
    return kOutsideClassText;
  }
}

}  // namespace

TSFInfoFormNew::TSFInfoFormNew() {
  SetCaption("Информация по объектам");
  SetClientSize(780, 560);
  KeyPreview = true;
  ButtonExit = new ui::Button(this, "Выйти");
  ButtonExit->SetBounds(8, 22, 90, 25);
  ButtonExit->Default = true;
  GroupLabel(this, " Объекты ", 110, 4);
  ButtonShow = new ui::Button(this, "Показать на карте");
  ButtonShow->SetBounds(110, 22, 150, 25);
  GroupLabel(this, " Атрибуты ", 280, 4);
  ButtonAdd = new ui::Button(this, "Добавить");
  ButtonAdd->SetBounds(280, 22, 90, 25);
  ButtonDelete = new ui::Button(this, "Удалить");
  ButtonDelete->SetBounds(376, 22, 90, 25);
  ButtonLine = new ui::Button(this, "Строка");
  ButtonLine->SetBounds(472, 22, 90, 25);
  ButtonLine->SetVisible(false);
  ButtonLine->SetEnabled(false);
  CheckNoDecode = new ui::CheckBox(this, " Не делать расшифровку перечисляемых атрибутов ");
  CheckNoDecode->SetBounds(280, 52, 400, 18);
  // The flag is global and outlives the window, so the box starts from its present state.
  CheckNoDecode->SetChecked(SkipValueDecoding);

  GroupLabel(this, " Список объектов ", 8, 76);
  ListObjects = new ui::ListView(this);
  ListObjects->SetBounds(8, 94, 764, 150);
  ListObjects->AddColumn("№", 40);
  ListObjects->AddColumn("Запись", 70);
  ListObjects->AddColumn("Карта", 60);
  ListObjects->AddColumn("Код объекта", 110);
  ListObjects->AddColumn("Наименование", 460);
  GroupLabel(this, " Список атрибутов ", 8, 250);
  ListAttrs = new ui::ListView(this);
  ListAttrs->SetBounds(8, 268, 764, 180);
  ListAttrs->AddColumn("№", 40);
  ListAttrs->AddColumn("Код", 70);
  ListAttrs->AddColumn("Имя", 250);
  ListAttrs->AddColumn("Индекс", 110);
  ListAttrs->AddColumn("Значение", 270);
  GroupLabel(this, " Редактирование атрибута ", 8, 454);
  ComboEdit = new ui::ComboBox(this, true);
  ComboEdit->SetBounds(8, 472, 764, 21);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->AddPanel("", 200);
  StatusBar1->AddPanel("", 200);
  StatusBar1->AddPanel("", 380);

  ButtonExit->OnClick = [this] { ExitClick(); };
  ButtonShow->OnClick = [this] { ShowClick(); };
  ButtonAdd->OnClick = [this] { AddClick(); };
  ButtonDelete->OnClick = [this] { DeleteClick(); };
  ButtonLine->OnClick = [this] { LineClick(); };
  CheckNoDecode->OnClick = [this] { NoDecodeClick(); };
  // The list asks for its cells through ObjectCell; it starts with no rows and gets the count from
  // RowsChanged in FormShow.
  ListObjects->SetRowSource([this](int Row, int Column) { return ObjectCell(Row, Column); }, 0);
  ListObjects->OnSelectRow = [this](int, bool Selected) {
    if (Selected) ObjectRowChosen();
  };
  ListAttrs->OnSelectItem = [this](ui::ListItem*, bool Selected) {
    if (Selected) AttrRowChosen();
  };
  auto focusBox = [this] {
    // The box is disabled when there is no attribute to edit, and then the focus stays where it
    // is.
    if (ComboEdit->Enabled()) ComboEdit->SetFocus();
  };
  ListObjects->OnClick = ListAttrs->OnClick = focusBox;
  ListObjects->OnColumnClick = ListAttrs->OnColumnClick = [focusBox](int) { focusBox(); };
  ComboEdit->OnChange = [this] { EditChanged(); };
  OnKeyDown = [this](uint16_t& Key, ui::Shift) {
    if (Key == ui::VK_ESCAPE) {
      Key = 0;
      SetModalResult(ui::mrCancel);
    }
  };
}

TSFInfoFormNew::~TSFInfoFormNew() {
  // Detached first, so that a selection change reported while the lists are torn down cannot call
  // into a window already being destroyed.
  ListObjects->OnSelectRow = nullptr;
  ListAttrs->OnSelectItem = nullptr;
}

int TSFInfoFormNew::Execute() {
  FormShow();
  // The result is kept before FormHide asks its question, so the answer there does not change what
  // the caller gets.
  const int r = ShowModal();
  FormHide();
  return r;
}

void TSFInfoFormNew::FillObjectRows() {
  rows_.clear();
  names_.clear();
  const int32_t n = FoundObjects != nullptr ? FoundObjects->Count() : 0;
  rows_.reserve(size_t(n));
  // A search often finds many objects of one code; the classification is asked once for each pair
  // of code and localisation, and later rows share the index of the name. Code "31120000" with
  // localisation 3 has the key "311200003".
  std::map<std::string, int32_t> named;  // code and localisation -> index into names_
  for (int32_t i = 1; i <= n; ++i) {
    const TPoint p = FoundObjects->GetVal(i);  // (map, record)
    // Name starts at -1, so an object that cannot be read keeps its row, with code and name left
    // blank by ObjectCell. Skipping it would break the match between list rows and FoundObjects.
    TObjectRow r{p.X, p.Y, -1, {}, 0};
    ISFFile* sf = SelMap(p.X);
    if (sf != nullptr && sf->GetNumbObject(p.Y)) {
      const std::string code = sf->GetCharCode();
      (void)code.copy(r.Code, sizeof r.Code - 1);  // the count copied: the row was zeroed, so the code ends there
      int32_t loc = sf->GetLoc();
      ConvertLocToBase(loc);
      r.Loc = int8_t(loc);
      const auto [at, added] = named.emplace(std::string(r.Code) + char('0' + loc), int32_t(names_.size()));
      if (added) names_.push_back(FeatureAnno(r.Code, loc));
      r.Name = at->second;
    }
    rows_.push_back(r);
  }
}

std::string TSFInfoFormNew::ObjectCell(int Row, int Column) const {
  // Row numbers come from the list, so they are checked against rows_ before use.
  if (Row < 0 || size_t(Row) >= rows_.size()) return std::string();
  const TObjectRow& r = rows_[size_t(Row)];
  switch (Column) {
    case 0: return std::to_string(Row + 1);
    case 1: return std::to_string(r.Rec);
    case 2: return std::to_string(r.Map);
    // Code and localisation are shown together, for example "31120000(3)".
    case 3: return r.Name < 0 ? std::string() : std::string(r.Code) + "(" + std::to_string(r.Loc) + ")";
    case 4: return r.Name < 0 ? std::string() : names_[size_t(r.Name)];
    default: return std::string();
  }
}

void TSFInfoFormNew::FormShow() {
  // Must be reset before a row is selected: ObjectRowChosen would otherwise try to write an edit
  // left from an earlier showing.
  PendingEditRow = 0;
  shownRow_ = -1;
  ListAttrs->Clear();
  FillObjectRows();
  ListObjects->RowsChanged(int(rows_.size()));
  if (!rows_.empty()) {
    ListObjects->SetItemIndex(0);
  } else {
    // With no rows there is nothing to select, so the handler is called directly to clear the
    // panels and disable the box.
    ObjectRowChosen();
  }
  if (ComboEdit->Enabled()) ComboEdit->SetFocus();
}

void TSFInfoFormNew::FormHide() {
  // After "Выйти" nothing is pending and no question comes; Esc or "Показать на карте" can leave
  // an edit pending and lead to it.
  if (PendingEditRow == 0) return;
  // The window is going: a write that failed has been told, and its edit
  // cannot stay for later.
  if (ui::MessageBox(kSaveAttrQuestion, "", ui::MsgKind::Confirmation, ui::MsgButtons::YesNoCancel) == ui::mrYes)
    (void)WriteBackObjectAttributes();  // told when it fails
  // Cleared whatever the answer: "No" and "Cancel" both give up the edit, as the window has
  // already closed.
  PendingEditRow = 0;
}

bool TSFInfoFormNew::RowObject(int Row, int32_t& Map, int32_t& Rec) const {
  // Also turns away -1, which stands for no chosen row; Map and Rec are then left unchanged.
  if (Row < 0 || size_t(Row) >= rows_.size()) return false;
  Map = rows_[size_t(Row)].Map;
  Rec = rows_[size_t(Row)].Rec;
  return true;
}

int TSFInfoFormNew::ChosenObjectRow() const { return ListObjects->ItemIndex(); }

bool TSFInfoFormNew::WriteBackObjectAttributes() {
  if (PendingEditRow == 0) return true;
  int32_t map = 0, rec = 0;
  // PendingEditRow counts from 1 and rows_ from 0, so pending 5 means rows_[4]. The object comes
  // from this number and not from the chosen row, which may already be the next one.
  const bool found = RowObject(PendingEditRow - 1, map, rec);
  ISFFile* sf = found ? SelMap(map) : nullptr;
  // The rows go in whole, or the map stays as it was and the person is told.
  if (!RunMapEdit(map, [&] {
        // The record is made current again just before writing, because WriteAttributeRows works
        // on the map's current object and other reads may have moved it.
        if (sf != nullptr && sf->GetNumbObject(rec) && WriteAttributeRows(sf, *ListAttrs)) return true;
        // The map number is checked before it indexes the project table; without a valid one the
        // message simply ends without a file name.
        const std::string file = map >= 1 && map <= Project.Count ? Project.ElProject[map].FileName : std::string();
        TellEditFailure(kCantWriteAttrsText + file);
        return false;
      }))
    return false;
  // Reached only after a successful write; on failure the number stays, so the edit can be tried
  // again.
  PendingEditRow = 0;
  return true;
}

void TSFInfoFormNew::ShowObjectMetricStats() {
  std::string panels[3];
  int32_t map = 0, rec = 0;
  // When no object is chosen the texts stay empty and the panels are blanked.
  if (RowObject(ChosenObjectRow(), map, rec)) ObjectStatsTexts(map, rec, panels);
  for (int i = 0; i < 3; ++i) StatusBar1->SetPanelText(i, panels[i]);
}

void TSFInfoFormNew::ObjectRowChosen() {
  // Moving the selection back below calls this handler again; without the guard it would repeat
  // the failed write and its message.
  if (reselecting_) return;
  const int row = ChosenObjectRow();
  // Has to come before the list is cleared, since the write-back reads its values from those rows.
  if (PendingEditRow != 0 && !WriteBackObjectAttributes()) {
    // The rows on show are the only copy of the edit: they stay, with the
    // object they belong to, until a write-back succeeds or is declined.
    if (row != PendingEditRow - 1) {
      reselecting_ = true;
      ListObjects->SetItemIndex(PendingEditRow - 1);
      reselecting_ = false;
    }
    return;
  }
  ShowObjectMetricStats();
  ListAttrs->Clear();
  // The box stays disabled unless attributes are found. FillAttributeList then selects the first
  // row, which leads through AttrRowChosen to FillAttributeEditor, where the box is enabled.
  ComboEdit->SetEnabled(false);
  ComboEdit->Clear();
  ComboEdit->SetEditable(true);
  ComboEdit->SetText("");
  // Set before the early returns, so that an object without attributes can still be given one with
  // AddClick.
  shownRow_ = row;
  int32_t map = 0, rec = 0;
  if (!RowObject(row, map, rec)) return;
  ISFFile* sf = SelMap(map);
  TStringCont names, values;
  if (sf == nullptr || !sf->GetNumbObject(rec) || !GetAttribLists(sf, names, values) || names.Count() < 1) return;
  FillAttributeList(*ListAttrs, names, values);
  if (ComboEdit->Enabled()) ComboEdit->SetFocus();
}

void TSFInfoFormNew::AttrRowChosen() {
  PrepareEditorForChosenRow(*ListAttrs, *ComboEdit);
  if (ComboEdit->Enabled()) ComboEdit->SetFocus();
}

void TSFInfoFormNew::EditChanged() {
  ui::ListItem* it = ListAttrs->Selected();
  if (it == nullptr || shownRow_ < 0) return;
  // A text that changed nothing in the row leaves PendingEditRow as it was. For shownRow_ 4 an
  // accepted change marks object 5.
  if (EditorTextToRow(*ComboEdit, *it)) PendingEditRow = shownRow_ + 1;
}

void TSFInfoFormNew::ExitClick() {
  // A write that failed has been told: the window stays with the edit.
  if (!WriteBackObjectAttributes()) return;
  SetModalResult(ui::mrOk);
}

void TSFInfoFormNew::ShowClick() {
  int32_t map = 0, rec = 0;
  // Without a chosen row the project's active map and object stay as they were, though the window
  // still closes with mrYes.
  if (RowObject(ChosenObjectRow(), map, rec)) {
    Project.ActiveMap = map;
    Project.ActiveObject = rec;
  }
  SetModalResult(ui::mrYes);
}

void TSFInfoFormNew::AddClick() {
  if (AddAttrForm == nullptr || shownRow_ < 0) return;
  AddAttrForm->Prepare();
  if (AddAttrForm->ShowModal() != ui::mrOk) return;
  const std::string id = AddAttrForm->ChosenId();
  if (id.empty()) return;
  TZAttribute* def = FindAttrDef(id);
  std::string anno = kOutsideClassText;
  if (def != nullptr) {
    try {
      anno = def->GetAnno();
    } catch (const EZObjectMissing&) {
    }
  }
  ui::ListItem* it = ListAttrs->Add();
  it->SetCaption(std::to_string(ListAttrs->Count()));
  it->AddSubItem(id);
  it->AddSubItem(anno);
  // "нет" makes RowStoredValue read "Значение" once the row is edited; "..." is used where a
  // choice from the list will fill in "Индекс".
  it->AddSubItem(AttrHasValues(def) && !SkipValueDecoding ? kAddedRowText : kNoIndexText);
  it->AddSubItem(kAddedRowText);
  // Makes the "..." texts count as an empty value until EditorTextToRow clears the mark.
  it->Data = kAddedRowMark;
  it->SetSelected(true);
  PendingEditRow = shownRow_ + 1;
}

void TSFInfoFormNew::DeleteClick() {
  ui::ListItem* it = ListAttrs->Selected();
  if (it == nullptr || shownRow_ < 0) return;
  // Deleting is an edit too and is written later with the other rows. If the last row goes,
  // WriteAttributeRows finds no names and deletes the object's attributes.
  PendingEditRow = shownRow_ + 1;
  ListAttrs->Delete(it->Index());
  if (ListAttrs->Count() > 0) {
    ListAttrs->Item(0)->SetSelected(true);
  } else {
    ComboEdit->Clear();
    ComboEdit->SetEditable(true);
    ComboEdit->SetText("");
    // No row is left to take the text, so the box is disabled until an attribute is added or
    // another object is chosen.
    ComboEdit->SetEnabled(false);
  }
}

void TSFInfoFormNew::LineClick() {
  int32_t map = 0, rec = 0;
  if (!RowObject(ChosenObjectRow(), map, rec)) return;
  ISFFile* sf = SelMap(map);
  std::string line;
  if (sf == nullptr || !sf->GetNumbObject(rec)) return;
  (void)GetAttribLineStr(sf, line);  // false, empty, for an object without attributes: an empty line to edit
  ComboEdit->Clear();
  ComboEdit->SetEditable(true);
  ComboEdit->SetText(line);
}

void TSFInfoFormNew::NoDecodeClick() {
  SkipValueDecoding = CheckNoDecode->Checked();
  // Reloads the attributes under the new setting, after writing a pending edit. That write does
  // not depend on the flag, as RowStoredValue goes by the markers in the rows. If it fails, the
  // rows stay as they were decoded before.
  ObjectRowChosen();
}
