/*
 * Runs the list window in which one of several candidates is chosen. FormActivate fills the rows
 * and selects the first; each selection stores its number in ChosenCandidate and blinks the
 * candidate, and the buttons close the window with a modal result. The one window is reused, so a
 * caller sets Candidates, places the window, calls FormActivate and then shows it. The list must
 * stay alive until the window closes, because every selection reads it again.
 */
#include "landscribe/mapview/pick/SelectObjectForm.h"

#include <string>

#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

int32_t ChosenCandidate = 1;
bool ChoiceShowsWholeObject = true;
TSelectObjectForm* SelectObjectForm = nullptr;

TSelectObjectForm::TSelectObjectForm() {
  SetCaption("Выбор объекта");
  SetClientSize(260, 220);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->AddPanel("", 200);
  Panel1 = new ui::Panel(this);
  Panel1->SetAlign(ui::Align::Bottom);
  Panel1->SetHeight(36);
  BitBtnOK = new ui::BitBtn(Panel1, "OK");
  BitBtnOK->SetBounds(40, 6, 80, 25);
  BitBtnOK->Default = true;
  BitBtnOK->OnClick = [this] { BitBtnOKClick(); };
  BitBtnCancel = new ui::BitBtn(Panel1, "Cancel");
  BitBtnCancel->SetBounds(140, 6, 80, 25);
  BitBtnCancel->Cancel = true;
  BitBtnCancel->OnClick = [this] { BitBtnCancelClick(); };
  ListView1 = new ui::ListView(this);
  ListView1->SetAlign(ui::Align::Client);
  ListView1->AddColumn("Карта", 60);
  ListView1->AddColumn("Запись", 80);
  ListView1->AddColumn("Код-лок.", 100);
  ListView1->OnSelectItem = [this](ui::ListItem* Item, bool Selected) { ListView1SelectItem(Item, Selected); };
}

void TSelectObjectForm::FormActivate() {
  ListView1->OnSelectItem = nullptr;  // filling blinks nothing
  ListView1->Clear();
  TSpisok& list = Candidates != nullptr ? *Candidates : *ObjSpisok;
  for (int32_t i = 1; i <= list.Count(); ++i) {
    TElSpis e{};
    list.Get(i, e);
    // An entry without a map number is looked up in the map that is active at that moment.
    if (e.NumbMapInProject > 0) Project.ActiveMap = e.NumbMapInProject;
    const int32_t map = Project.ActiveMap;
    // Filling stops at a bad entry instead of skipping it: row index plus one must remain the
    // entry's number in the list.
    if (map < 1 || map > Project.Count) break;
    ISFFile* SF = Project.ElProject[map].SFFile;
    if (SF == nullptr || !SF->GetNumbObject(e.NumbZap)) break;
    ui::ListItem* row = ListView1->Add();
    row->SetCaption(std::to_string(e.NumbMapInProject));
    row->AddSubItem(std::to_string(e.NumbZap));
    row->AddSubItem(std::string(SF->GetCharCode()) + std::to_string(SF->GetLoc()));
  }
  // The handler is back before the first row is selected, so that this selection sets
  // ChosenCandidate and starts the blinking.
  ListView1->OnSelectItem = [this](ui::ListItem* Item, bool Selected) { ListView1SelectItem(Item, Selected); };
  if (ListView1->Count() > 0) ListView1->Item(0)->SetSelected(true);
}

void TSelectObjectForm::ListView1SelectItem(ui::ListItem* Item, bool Selected) {
  // A row losing its selection is reported too and must not change the choice.
  if (Item == nullptr || !Selected) return;
  // Rows count from 0 and list entries from 1, so the third row gives 3.
  ChosenCandidate = Item->Index() + 1;
  TElSpis e{};
  (Candidates != nullptr ? *Candidates : *ObjSpisok).Get(ChosenCandidate, e);
  if (e.NumbMapInProject > 0) Project.ActiveMap = e.NumbMapInProject;
  if (ChoiceShowsWholeObject)
    ShowMapObject(e.NumbMapInProject, e.NumbZap, false);
  else
    FlashSubObject(e.NumbMapInProject, e.NumbZap, e.NumbVertex);
}

void TSelectObjectForm::BitBtnOKClick() {
  SetModalResult(ui::mrOk);
  Hide();
}

void TSelectObjectForm::BitBtnCancelClick() {
  SetModalResult(ui::mrCancel);
  Hide();
}

TSelectObjectForm& SelectObjectWindow() {
  if (SelectObjectForm == nullptr) SelectObjectForm = new TSelectObjectForm;
  return *SelectObjectForm;
}

void PlaceSelectObjectForm(int32_t X, int32_t Y) {
  TSelectObjectForm& f = SelectObjectWindow();
  const int w = f.Width(), h = f.Height();
  int top = Y;
  // With a screen 1080 high, a window of 250 and Y = 900, the bottom 1150 passes 1050, so top
  // becomes 800.
  if (top + h > ui::ScreenHeight() - TSelectObjectForm::kBottomMargin)
    top = ui::ScreenHeight() - TSelectObjectForm::kBottomMargin - h;
  int left = X + TSelectObjectForm::kSideGap;
  // With a screen 1920 wide, a window of 270 and X = 1700, the right edge 2020 does not fit, so
  // left becomes 1380.
  if (left + w > ui::ScreenWidth()) left = X - w - TSelectObjectForm::kSideGap;
  f.SetBounds(left, top, w, h);
}

// Enter and Leave must be paired around the dialog: the flag is global, and left false it would
// make later object choices blink a contour only.
void EnterSelectObjectModal() { ChoiceShowsWholeObject = false; }
void LeaveSelectObjectModal() { ChoiceShowsWholeObject = true; }
