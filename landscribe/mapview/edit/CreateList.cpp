/*
 * Keeps one small classification and two windows over it. The editor's handlers change
 * CreateListClassifier directly, and its list views mirror it row for row, so a row number doubles
 * as a feature or attribute number. The pick list copies its rows from the editor each time it is
 * shown, and drawing code reads the choice through CreateListLine and CreateListFeature.
 * LoadCreateList binds the classification and should run once the editor form exists, since it
 * fills that form's combo boxes and rows. Edits stay in memory until one of the save functions
 * writes them.
 */
#include "landscribe/mapview/edit/CreateList.h"

#include <vector>

#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/sys/path.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

// Set by LoadCreateList to the address of its List argument, so the caller's object must outlive
// its use by these forms.
TZClassification* CreateListClassifier = nullptr;
bool CreateListUnreadable = false;
TEditObjSpisForm* EditObjSpisForm = nullptr;
TCreateObjSpisForm* CreateObjSpisForm = nullptr;

namespace {

// Captions have the form "identifier annotation", and this gives the identifier back: "ABC Some
// text" yields "ABC". Without a space, find returns npos and the whole string is taken. An
// identifier must therefore not contain a space.
std::string FirstWord(const std::string& S) { return S.substr(0, S.find(' ')); }

void Info(const char* Text) { ui::MessageBox(Text, "", ui::MsgKind::Information, ui::MsgButtons::Ok); }

ui::Button* MakeButton(ui::Form* F, const char* Caption, int X, int Y, int W, std::function<void()> Click) {
  auto* b = new ui::Button(F, Caption);
  b->SetBounds(X, Y, W, 25);
  b->OnClick = std::move(Click);
  return b;
}

// Clamps i to the rows that exist, so callers can pass the index they have just deleted: after row
// 3 of four is removed, index 3 becomes 2. An empty view is left without a selection.
void Select(ui::ListView* L, int i) {
  if (L->Count() == 0) return;
  if (i >= L->Count()) i = L->Count() - 1;
  if (i < 0) i = 0;
  L->Item(i)->SetSelected(true);
}

// Returns -1 when nothing is selected; callers must test for it before using the result as an
// index.
int SelectedIndex(const ui::ListView* L) {
  const ui::ListItem* it = L->Selected();
  return it != nullptr ? it->Index() : -1;
}

}  // namespace

TEditObjSpisForm::TEditObjSpisForm() {
  SetCaption("Редактирование списка создаваемых объектов");
  SetClientSize(720, 420);
  auto* lo = new ui::Label(this, "Список объектов");
  lo->SetBounds(8, 6, 300, 16);
  ListViewObj = new ui::ListView(this);
  ListViewObj->AddColumn("Список объектов", 330);
  ListViewObj->SetBounds(8, 24, 340, 260);
  // The row that loses the selection is ignored; only the one that gains it refills the attribute
  // view.
  ListViewObj->OnSelectItem = [this](ui::ListItem*, bool s) {
    if (s) ListViewObjSelect();
  };
  auto* la = new ui::Label(this, "Список атрибутов");
  la->SetBounds(372, 6, 300, 16);
  ListViewAttr = new ui::ListView(this);
  ListViewAttr->AddColumn("Список атрибутов", 330);
  ListViewAttr->SetBounds(372, 24, 340, 260);
  ComboBoxObj = new ui::ComboBox(this);
  ComboBoxObj->SetBounds(8, 324, 216, 21);
  ComboBoxAttr = new ui::ComboBox(this);
  ComboBoxAttr->SetBounds(372, 324, 216, 21);
  CheckBox1 = new ui::CheckBox(this, "Одна точка");
  CheckBox1->SetBounds(8, 352, 120, 17);
  CheckBox1->OnClick = [this] { CheckBox1Click(); };
  ObjUp = MakeButton(this, "Вверх", 8, 290, 60, [this] { MoveObject(-1); });
  ObjDown = MakeButton(this, "Вниз", 72, 290, 60, [this] { MoveObject(1); });
  ObjDelete = MakeButton(this, "Удалить объект", 136, 290, 120, [this] { DeleteObjectClick(); });
  ObjRefill = MakeButton(this, "...", 260, 290, 30, [this] { RefillObjects(); });
  ObjAdd = MakeButton(this, "Добавить объект", 230, 322, 118, [this] { AddObjectClick(); });
  AttrUp = MakeButton(this, "Вверх", 372, 290, 60, [this] { MoveAttribute(-1); });
  AttrDown = MakeButton(this, "Вниз", 436, 290, 60, [this] { MoveAttribute(1); });
  AttrDelete = MakeButton(this, "Удалить атрибут", 500, 290, 120, [this] { DeleteAttributeClick(); });
  AttrRefill = MakeButton(this, "...", 624, 290, 30, [this] { RefillAttributes(); });
  AttrAdd = MakeButton(this, "Добавить атрибут", 594, 322, 118, [this] { AddAttributeClick(); });
  ButtonSave = MakeButton(this, "Записать в файл", 8, 386, 120, [this] { SaveClick(); });
  ButtonLoad = MakeButton(this, "Загрузить из файла", 136, 386, 130, [this] { LoadClick(); });
  ButtonClose = MakeButton(this, "Закрыть окно", 592, 386, 120, nullptr);
  // The button has no click handler, so closing the window rests on this modal result alone.
  ButtonClose->ModalResult = ui::mrOk;
  Center();
}

TEditObjSpisForm::~TEditObjSpisForm() = default;

// The identifier is parsed from the selected caption rather than stored with the row, so anything
// that writes captions must put the identifier first. With no selection the result is empty.
std::string TEditObjSpisForm::CurrentId() const {
  const ui::ListItem* it = ListViewObj->Selected();
  return it != nullptr ? FirstWord(it->Caption()) : std::string();
}

// Rebuilds the attribute view in the order the feature holds its attributes. DeleteAttributeClick
// depends on that order, because it passes the row number to the feature.
void TEditObjSpisForm::ListViewObjSelect() {
  if (CreateListClassifier == nullptr) return;
  TZFeature* f = CreateListClassifier->Features().Find(CurrentId());
  if (f == nullptr) return;
  // Makes CheckBox1Click return at once, so that setting the check box from the feature is not
  // taken for a click and written back.
  filling_ = true;
  ListViewAttr->Clear();
  for (int32_t i = 0; i < f->AttributeCount(); ++i) {
    const std::string aid = f->GetAttributeId(i);
    std::string text = aid;
    // An attribute with no definition in this classification is still listed, by its bare
    // identifier, so that row numbers keep matching attribute numbers.
    if (TZAttribute* a = CreateListClassifier->Attributes().Find(aid)) (text += ' ') += a->GetAnno();
    ListViewAttr->Add()->SetCaption(text);
  }
  Select(ListViewAttr, 0);
  CheckBox1->SetChecked(f->GetName2() == "1");
  filling_ = false;
}

void TEditObjSpisForm::CheckBox1Click() {
  if (filling_ || CreateListClassifier == nullptr) return;
  // ListViewObjSelect shows anything other than "1" as unchecked.
  if (TZFeature* f = CreateListClassifier->Features().Find(CurrentId())) f->SetName2(CheckBox1->Checked() ? "1" : "0");
}

// Splits the combo box text at the first space: the left part becomes the identifier, the rest the
// annotation. Unlike an attribute, the object is not looked up in MainClassifier.
void TEditObjSpisForm::AddObjectClick() {
  if (CreateListClassifier == nullptr) return;
  const std::string text = ComboBoxObj->Text();
  const std::string id = FirstWord(text);
  if (id.empty()) return;
  // Features are found by identifier throughout this form, so a second one with the same
  // identifier could not be told apart from the first.
  if (CreateListClassifier->Features().Find(id) != nullptr) {
    Info(kObjectExistsText);
    return;
  }
  TZFeature* f = CreateListClassifier->Features().Add(id);
  if (f == nullptr) return;
  const size_t sp = text.find(' ');
  f->SetAnno(sp == std::string::npos ? std::string() : text.substr(sp + 1));
  f->SetName2("0");
  // The row is added at the end of the view. Row order and feature order must agree, because
  // DeleteObjectClick and MoveObject use one index for both.
  ui::ListItem* it = ListViewObj->Add();
  it->SetCaption(text);
  it->SetSelected(true);
}

// Accepts only attributes that MainClassifier defines. The definition is copied into the create
// list on first use, and the identifier is then attached to the selected object.
void TEditObjSpisForm::AddAttributeClick() {
  if (CreateListClassifier == nullptr || MainClassifier == nullptr) return;
  TZFeature* f = CreateListClassifier->Features().Find(CurrentId());
  if (f == nullptr) return;
  const std::string text = ComboBoxAttr->Text();
  const std::string aid = FirstWord(text);
  TZAttribute* main = MainClassifier->Attributes().Find(aid);
  if (main == nullptr) {
    Info(kNoSuchAttrText);
    return;
  }
  // Copies the definition, values included, so that the saved list does not need the main
  // classification to describe its attributes. Objects that use the same attribute share this one
  // copy.
  if (CreateListClassifier->Attributes().Find(aid) == nullptr) {
    if (TZAttribute* a = CreateListClassifier->Attributes().Add(aid)) {
      a->SetAnno(main->GetAnno());
      a->SetName(main->GetName());
      a->SetUnitName(main->GetUnitName());
      a->SetDefaultValue(main->GetDefaultValue());
      for (int32_t i = 0; i < main->GetValueCount(); ++i) a->AddValue(main->GetValue(i), main->GetValueAnno(i));
    }
  }
  // Whether AddAttribute took the identifier is judged by the count: an unchanged count is
  // reported as a duplicate, and no row is added.
  const int32_t before = f->AttributeCount();
  f->AddAttribute(aid);
  if (f->AttributeCount() == before) {
    Info(kAttrExistsText);
    return;
  }
  ui::ListItem* it = ListViewAttr->Add();
  it->SetCaption(text);
  it->SetSelected(true);
}

void TEditObjSpisForm::DeleteObjectClick() {
  const int i = SelectedIndex(ListViewObj);
  if (i < 0 || CreateListClassifier == nullptr) return;
  ListViewObj->Delete(i);
  // The same index removes the row and the feature, which holds only while both are in the same
  // order.
  CreateListClassifier->Features().Delete(i);
  Select(ListViewObj, i);
}

void TEditObjSpisForm::DeleteAttributeClick() {
  const int i = SelectedIndex(ListViewAttr);
  TZFeature* f = CreateListClassifier != nullptr ? CreateListClassifier->Features().Find(CurrentId()) : nullptr;
  if (i < 0 || f == nullptr) return;
  ListViewAttr->Delete(i);
  // Detaches the attribute from this object only; its definition stays in the list, where other
  // objects may refer to it.
  f->DeleteAttribute(i);
  Select(ListViewAttr, i);
}

// Swaps the contents of two neighbouring features instead of moving the features themselves. Step
// is -1 for up and 1 for down.
void TEditObjSpisForm::MoveObject(int Step) {
  const int i = SelectedIndex(ListViewObj), j = i + Step;
  // With nothing selected i is -1, and a step down would give a valid-looking j of 0, hence the
  // separate test of i. Moving row 0 up gives j = -1 and is refused.
  if (i < 0 || j < 0 || j >= ListViewObj->Count() || ListViewObj->Count() < 2 || CreateListClassifier == nullptr) return;
  TZFeatures& fs = CreateListClassifier->Features();
  TZFeature* a = fs.GetFeatures(i);
  TZFeature* b = fs.GetFeatures(j);
  if (a == nullptr || b == nullptr) return;
  // Holds what travels with an object when it moves. A property that the list starts to use later
  // must be added here and in put, or it will stay behind at the old row.
  struct TFeat {
    std::string Id, Anno, Name2;
    std::vector<std::string> Attrs;
  };
  const auto take = [](TZFeature* f) {
    TFeat t{f->GetId(), f->GetAnno(), f->GetName2(), {}};
    for (int32_t k = 0; k < f->AttributeCount(); ++k) t.Attrs.push_back(f->GetAttributeId(k));
    return t;
  };
  // Both copies are taken before either feature is changed, since the first put overwrites a.
  const TFeat ta = take(a), tb = take(b);
  // Through temporary identifiers, so that no two features share one.
  a->SetId(".");
  b->SetId("..");
  const auto put = [](TZFeature* f, const TFeat& t) {
    f->SetId(t.Id);
    f->SetAnno(t.Anno);
    f->SetName2(t.Name2);
    while (f->AttributeCount() > 0) f->DeleteAttribute(0);
    for (const std::string& s : t.Attrs) f->AddAttribute(s);
  };
  put(a, tb);
  put(b, ta);
  const std::string ci = ListViewObj->Item(i)->Caption();
  ListViewObj->Item(i)->SetCaption(ListViewObj->Item(j)->Caption());
  ListViewObj->Item(j)->SetCaption(ci);
  // The selection follows the moved object, so repeated clicks carry it further.
  ListViewObj->Item(j)->SetSelected(true);
}

// Reorders the captions first and then rebuilds the feature's attribute list from them. For rows
// A, B, C, moving B up gives B, A, C; the feature is emptied and gets the identifiers again in
// that order.
void TEditObjSpisForm::MoveAttribute(int Step) {
  const int i = SelectedIndex(ListViewAttr), j = i + Step;
  TZFeature* f = CreateListClassifier != nullptr ? CreateListClassifier->Features().Find(CurrentId()) : nullptr;
  if (f == nullptr || i < 0 || j < 0 || j >= ListViewAttr->Count()) return;
  const std::string ci = ListViewAttr->Item(i)->Caption();
  ListViewAttr->Item(i)->SetCaption(ListViewAttr->Item(j)->Caption());
  ListViewAttr->Item(j)->SetCaption(ci);
  while (f->AttributeCount() > 0) f->DeleteAttribute(0);
  for (int k = 0; k < ListViewAttr->Count(); ++k) f->AddAttribute(FirstWord(ListViewAttr->Item(k)->Caption()));
  ListViewAttr->Item(j)->SetSelected(true);
}

// Lists the features in classification order, which brings row numbers back in line with feature
// numbers after a load.
void TEditObjSpisForm::RefillObjects() {
  ListViewObj->Clear();
  if (CreateListClassifier == nullptr) return;
  TZFeatures& fs = CreateListClassifier->Features();
  for (int32_t i = 0; i < fs.Count(); ++i)
    if (TZFeature* f = fs.GetFeatures(i)) ListViewObj->Add()->SetCaption(f->GetId() + " " + f->GetAnno());
}

void TEditObjSpisForm::RefillAttributes() { ListViewObjSelect(); }

void TEditObjSpisForm::SaveClick() {
  ui::SaveDialog d;
  d.Filter = "CLS|*.cls|ALL|*.*";
  if (!d.Execute() || CreateListClassifier == nullptr) return;
  std::string name = d.FileName;
  // A dot counts as the start of an extension only after the last slash: "maps.old/list" keeps its
  // name and gains ".cls", while "maps/list.txt" becomes "maps/list.cls".
  const size_t slash = name.find_last_of("/\\"), dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  if (!CreateListClassifier->Save(name + ".cls"))
    ui::MessageBox(kCantWriteListFileText + name + ".cls", "", ui::MsgKind::Error);
}

void TEditObjSpisForm::LoadClick() {
  ui::OpenDialog d;
  d.Filter = "CLS|*.cls|ALL|*.*";
  if (!d.Execute() || CreateListClassifier == nullptr) return;
  bool ok = false;
  // Load can fail by returning false or by throwing; both end in the same message.
  try {
    ok = CreateListClassifier->Load(d.FileName);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    // Drops whatever a failed load had already put in the list. The rows are refilled in either
    // case, so the window shows what is in memory.
    CreateListClassifier->Clear();
    Info(kListUnreadableText);
  }
  RefillObjects();
  Select(ListViewObj, 0);
}

TCreateObjSpisForm::TCreateObjSpisForm() {
  SetCaption("Список создаваемых объектов");
  SetClientSize(300, 320);
  ListBox1 = new ui::ListBox(this);
  ListBox1->SetBounds(4, 30, 292, 286);
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetCaption("...");
  SpeedButton1->SetHint(" Редактировать список ");
  SpeedButton1->SetBounds(4, 4, 24, 23);
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  // Refilling on each show is how changes made in the editor reach this list.
  OnShow = [this] { Refill(); };
  OnActivate = [] { ShowMainFormRequest = true; };
  CreateObjSpisWindow = this;
}

TCreateObjSpisForm::~TCreateObjSpisForm() {
  // The pointer is cleared only if it still names this form, so destroying an old form does not
  // unregister a newer one.
  if (CreateObjSpisWindow == this) CreateObjSpisWindow = nullptr;
}

void TCreateObjSpisForm::Refill() {
  // Read before Clear, which discards the rows. The selection is kept by row number, not by
  // object; a number past the new end falls back to row 0.
  const int keep = ListBox1->ItemIndex();
  ListBox1->Clear();
  if (EditObjSpisForm != nullptr)
    for (int i = 0; i < EditObjSpisForm->ListViewObj->Count(); ++i)
      ListBox1->AddItem(EditObjSpisForm->ListViewObj->Item(i)->Caption());
  if (ListBox1->Count() > 0) ListBox1->SetItemIndex(keep >= 0 && keep < ListBox1->Count() ? keep : 0);
}

void TCreateObjSpisForm::SpeedButton1Click() {
  // The pick list is hidden while the modal editor is open; its rows are refilled when it is next
  // shown.
  Hide();
  if (EditObjSpisForm != nullptr) EditObjSpisForm->ShowModal();
}

void LoadCreateList(TZClassification& Main, TZClassification& List, const std::string& FileName) {
  // Bound before the file is looked at, so the editor can work on an empty list even when there is
  // no file.
  CreateListClassifier = &List;
  List.Clear();
  CreateListUnreadable = false;
  if (EditObjSpisForm != nullptr) {
    TEditObjSpisForm& e = *EditObjSpisForm;
    std::vector<std::string> objs, attrs;
    // Same "identifier annotation" form as the rows, so that FirstWord can recover the identifier
    // from the chosen item.
    for (int32_t i = 0; i < Main.Features().Count(); ++i)
      if (TZFeature* f = Main.Features().GetFeatures(i)) objs.push_back(f->GetId() + " " + f->GetAnno());
    for (int32_t i = 0; i < Main.Attributes().Count(); ++i)
      if (TZAttribute* a = Main.Attributes().GetAttributes(i)) attrs.push_back(a->GetId() + " " + a->GetAnno());
    e.ComboBoxObj->SetItems(objs);
    e.ComboBoxAttr->SetItems(attrs);
    if (!objs.empty()) e.ComboBoxObj->SetItemIndex(0);
    if (!attrs.empty()) e.ComboBoxAttr->SetItemIndex(0);
  }
  // A missing or empty file is a normal start, not an error: the flag stays false, so
  // SaveCreateList will create the file.
  if (!sys::FileExists(FileName) || sys::FileSize(FileName) <= 0) return;
  bool ok = false;
  try {
    ok = List.Load(FileName);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    // A list that does not parse must not end the program nor be lost at
    // close: start empty, say so, leave the file alone.
    List.Clear();
    CreateListUnreadable = true;
    Info(kListUnreadableText);
    return;
  }
  if (EditObjSpisForm != nullptr) {
    EditObjSpisForm->RefillObjects();
    Select(EditObjSpisForm->ListViewObj, 0);
  }
}

void SaveCreateList(const std::string& FileName) {
  // The tests run left to right, so Save is not attempted for an unbound or unreadable list, and
  // the message appears only after a real attempt failed.
  if (CreateListClassifier != nullptr && !CreateListUnreadable && !CreateListClassifier->Save(FileName))
    ui::MessageBox(kCantWriteListFileText + FileName, "", ui::MsgKind::Error);
}

// Gives the whole caption, annotation included; the caller has to cut out the identifier before
// passing it to CreateListFeature.
std::string CreateListLine() {
  if (CreateObjSpisForm == nullptr) return std::string();
  const int i = CreateObjSpisForm->ListBox1->ItemIndex();
  return i >= 0 ? CreateObjSpisForm->ListBox1->Item(i) : std::string();
}

// On false Name2 and Attrs are left as they were; on success the former contents of Attrs are
// replaced.
bool CreateListFeature(const std::string& Id, std::string& Name2, std::vector<std::string>& Attrs) {
  TZFeature* f = CreateListClassifier != nullptr ? CreateListClassifier->Features().Find(Id) : nullptr;
  if (f == nullptr) return false;
  Name2 = f->GetName2();
  Attrs.clear();
  for (int32_t i = 0; i < f->AttributeCount(); ++i) Attrs.push_back(f->GetAttributeId(i));
  return true;
}
