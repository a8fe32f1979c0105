// "Выбор объекта": the small modal window in which the operator chooses one
// of several objects or holes found under a click. It sits beside the
// click, one row per candidate of ObjSpisok (map, record, code with the
// localisation digit); selecting a row blinks that object, or only the
// candidate contour when holes are chosen.
#pragma once
#include <cstdint>

#include "platform/ui/controls.h"

class TSpisok;

// The 1-based row last selected; the pickers set it to 1 before showing the
// window and read it after OK.
extern int32_t ChosenCandidate;
// Selecting a row blinks the whole object (true) or only the contour.
extern bool ChoiceShowsWholeObject;

class TSelectObjectForm : public ui::Form {
 public:
  TSelectObjectForm();

  ui::StatusBar* StatusBar1;
  ui::Panel* Panel1;
  ui::BitBtn* BitBtnOK;
  ui::BitBtn* BitBtnCancel;
  ui::ListView* ListView1;
  // The list the rows come from; ObjSpisok when none is set.
  TSpisok* Candidates = nullptr;

  // Rows from ObjSpisok; the first row selected.
  void FormActivate();
  void ListView1SelectItem(ui::ListItem* Item, bool Selected);
  void BitBtnOKClick();
  void BitBtnCancelClick();

  // Below the click, 30 pixels clear of the screen's bottom; right of it by
  // 50 pixels, or left of it when that leaves the screen.
  static constexpr int kBottomMargin = 30;
  static constexpr int kSideGap = 50;
};
extern TSelectObjectForm* SelectObjectForm;

void PlaceSelectObjectForm(int32_t X, int32_t Y);
void EnterSelectObjectModal();
void LeaveSelectObjectModal();
// The window, made on first use.
TSelectObjectForm& SelectObjectWindow();
