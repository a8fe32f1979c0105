/*
 * Runs two windows over ObjSpisok2: one chooses a criterion, the other shows the list as lines of
 * text and walks through it on the map. Creating a list and reading one from a file both end in
 * FillLines, which remakes the text and shows the first entry through ShowEntry. The list box
 * holds copies, so ObjSpisok2 stays the real list and a line finds its entry by position alone.
 * CreateSpisokForm must be set before a new list can be created.
 */
#include "landscribe/selops/lists/SpisokForm.h"

#include <algorithm>

#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/selops/lists/SpisokLines.h"
#include "platform/ui/interaction.h"

TCreateSpisokForm* CreateSpisokForm = nullptr;
TSpisokForm* SpisokForm = nullptr;

TCreateSpisokForm::TCreateSpisokForm() {
  SetCaption("Параметры отбора");
  SetClientSize(520, 380);
  RadioGroup1 = new ui::RadioGroup(this, " Условия ");
  // The item index goes into TListCriterion::Item unchanged, so the order here must follow
  // TListItem: "Пересечения изолиний" is the fifth caption, index 4, and kListContourCrossings is
  // 4. A caption moved or inserted here alone would run another criterion.
  RadioGroup1->SetItems({"Пустой список", "Все объекты", "Незаданные высоты изолиний ", "Самопересечения",
                         "Пересечения изолиний", "Некорректные дырки", "Вне классификатора", "По совпадению кода",
                         "Немонотонность отд. рек", "Немонотонность цепочек рек", "По атрибуту и значению",
                         "Выбросы по координатам", "Выделенные объекты"});
  RadioGroup1->SetItemIndex(kListContourCrossings);
  RadioGroup1->SetBounds(8, 8, 250, 320);
  auto edit = [this](const char* L, const char* T, int Y) {
    auto* e = new ui::LabeledEdit(this, L);
    e->SetText(T);
    e->SetBounds(280, Y, 120, 21);
    return e;
  };
  EditContourMask = edit("Маска кода = ", "2*", 30);
  EditCode = edit("Код", "31111*", 80);
  EditLoc = edit("Лок.", "*", 130);
  EditAttr = edit("Атрибут", "141", 180);
  EditValue = edit("Знач.(маска)", "*560", 230);
  ButtonOk = new ui::Button(this, "OK");
  ButtonOk->SetBounds(280, 330, 100, 25);
  ButtonCancel = new ui::Button(this, "Cancel");
  ButtonCancel->SetBounds(400, 330, 100, 25);
  ButtonOk->ModalResult = 1;
  ButtonCancel->ModalResult = 2;
  RadioGroup1->OnClick = [this] { ShowInputs(); };
  // Setting the handler does not run it, so the fields are matched to the preselected item by
  // hand: just the contour mask is visible at the start.
  ShowInputs();
}

void TCreateSpisokForm::ShowInputs() {
  const int i = RadioGroup1->ItemIndex();
  EditContourMask->SetVisible(i == kListContourCrossings);
  EditCode->SetVisible(i == kListCode);
  EditLoc->SetVisible(i == kListCode);
  EditAttr->SetVisible(i == kListAttrValue);
  EditValue->SetVisible(i == kListAttrValue);
}

// Hidden fields are read too, with whatever text they hold; BuildObjectList uses just those its
// Item needs. The values go in by position, so they must keep the member order of TListCriterion:
// two strings swapped would still compile.
TListCriterion TCreateSpisokForm::Criterion() const {
  return TListCriterion{RadioGroup1->ItemIndex(), EditContourMask->Text(), EditCode->Text(),
                        EditLoc->Text(),          EditAttr->Text(),        EditValue->Text()};
}

TSpisokForm::TSpisokForm() {
  SetCaption("Управление списком");
  SetClientSize(360, 420);
  SetStayOnTop(true);
  Header = new ui::Label(this, " №      Запись        Код");
  Header->SetBounds(8, 4, 300, 16);
  ListBox1 = new ui::ListBox(this);
  ListBox1->SetBounds(8, 22, 240, 390);
  int y = 22;
  auto push = [&](const char* C) {
    auto* b = new ui::Button(this, C);
    b->SetBounds(256, y, 96, 25);
    y += 30;
    return b;
  };
  ButtonPrev = push("Пред.");
  ButtonNext = push("След.");
  ButtonSort = push("Сортировать");
  ButtonClear = push("Очистить");
  ButtonCreate = push("Создать новый");
  ButtonSave = push("Сохранить");
  ButtonLoad = push("Загрузить");
  ButtonOuter = push("Внешний список");
  ButtonDelete = push("Удалить зап.");
  ButtonDelete->SetEnabled(false);
  SaveDialog1.Filter = "списки|*spi|все|*.*";
  OpenDialog1.Filter = "списки|*.spi|все|*.*";
  OpenDialog2.Filter = "coord|*.coord|all|*.*";
  ListBox1->OnClick = [this] { ShowEntry(); };
  ButtonPrev->OnClick = [this] {
    if (ListBox1->ItemIndex() > 0) ListBox1->SetItemIndex(ListBox1->ItemIndex() - 1);
    ShowEntry();
  };
  ButtonNext->OnClick = [this] {
    if (ListBox1->ItemIndex() >= 0 && ListBox1->ItemIndex() + 1 < ListBox1->Count())
      ListBox1->SetItemIndex(ListBox1->ItemIndex() + 1);
    ShowEntry();
  };
  ButtonSort->OnClick = [this] {
    Sorted = !Sorted;
    FillLines();
  };
  ButtonClear->OnClick = [this] {
    // Emptied directly and not through FillLines, so the box is left with no line at all instead
    // of "Список пустой".
    ListBox1->Clear();
    ObjSpisok2->Clear();
  };
  ButtonCreate->OnClick = [this] {
    if (CreateSpisokForm == nullptr || CreateSpisokForm->ShowModal() != 1) return;
    // Built as an operation of the selected-objects window: the two share
    // their scratch lists, and Esc can stop the walk.
    if (!RunSelOperation([] { BuildObjectList(CreateSpisokForm->Criterion()); })) return;
    FillLines();
  };
  ButtonSave->OnClick = [this] {
    // Cancelling ends the condition before anything is written. SaveSpisok replaces the chosen
    // extension, so the message does the same to name the file really tried: "a.txt" is reported
    // as "a.spi".
    if (SaveDialog1.Execute() && !SaveSpisok(*ObjSpisok2, SaveDialog1.FileName))
      ui::MessageBox(kCantWriteListText + ChangeFileExt(SaveDialog1.FileName, ".spi"), "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
  };
  ButtonLoad->OnClick = [this] {
    if (!OpenDialog1.Execute()) return;
    if (!LoadSpisok(*ObjSpisok2, OpenDialog1.FileName))
      ui::MessageBox(kCantReadListText + ChangeFileExt(OpenDialog1.FileName, ".spi"), "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
    // Reached after a failed load as well: the lines must match whatever ObjSpisok2 holds by then.
    FillLines();
  };
  ButtonOuter->OnClick = [this] {
    if (!OpenDialog2.Execute()) return;
    // A file that is missing or not a list of coordinates leaves the list as it was.
    if (!ObjSpisok2->LoadFromVneshFile(OpenDialog2.FileName))
      ui::MessageBox("Неверный формат файла " + OpenDialog2.FileName, std::string(), ui::MsgKind::Error);
    FillLines();
  };
  OnShow = [this] { FillLines(); };
}

void TSpisokForm::FillLines() {
  std::vector<std::string> lines = SpisokLines(*ObjSpisok2);
  if (Sorted) std::sort(lines.begin(), lines.end());
  ListBox1->SetItems(lines);
  // An empty list has one line of text but no entry behind it, and a list with an unreadable entry
  // has fewer lines than entries: of 5 entries with the third unreadable 2 lines are made, 2 < 5,
  // and nothing is shown until a line is clicked.
  if (ObjSpisok2->Count() == 0 || lines.size() < size_t(ObjSpisok2->Count())) return;  // no line selected
  ListBox1->SetItemIndex(0);
  ShowEntry();
}

void TSpisokForm::ShowEntry() {
  const int k = ListBox1->ItemIndex();
  if (ObjSpisok2->Count() == 0 || k < 0 || k >= ObjSpisok2->Count()) return;
  TElSpis e{};
  // The box counts from 0 and the list from 1: the line at index 0 is entry 1.
  ObjSpisok2->Get(k + 1, e);
  if (e.NumbZap == 0) {
    (void)CenterMapOn(e.Xloc, e.Yloc);  // always true
    return;
  }
  // An entry naming a map that is not open or a record beyond it reaches
  // no object.
  if (SpisokEntryObject(e) == nullptr) return;
  if (!ShowObjectPoint(e, nullptr)) return;
  // The object once more in its own style over the picture.
  if (MainPaintBox != nullptr) {
    // The map number indexes Project.ElProject below without a check of its own: SpisokEntryObject
    // has already refused numbers outside the open maps.
    const int32_t map = e.NumbMapInProject;
    TStrokeGraph style{};
    GetObjectStyle(map, e.NumbZap, MainClassifier, style);
    DrawMapObject(map, e.NumbZap, Project.ElProject[map].KoefLocScr,
                  UsableMapScale(Project.ElProject[map].BaseSF.Scale), style, false, false, false,
                  TRect{0, 0, MainPaintBox->Width(), MainPaintBox->Height()}, 0, 0, MainPaintBox->Canvas());
  }
  // The main window comes to the front without a redraw, which would wipe
  // the object off again.
  ShowMainFormRequest = true;
}
