/*
 * Builds three fixed windows: rows of tool buttons taken from the palette's definitions but given
 * no click handlers, and two sets of captions for brush and pen styles.
 */
#include "landscribe/mapview/tools/HiddenForms.h"

#include "landscribe/mapview/tools/ToolsForm.h"

TForm10* Form10 = nullptr;
TBrushStyleForm* BrushStyleForm = nullptr;
TPenStyleForm* PenStyleForm = nullptr;

TForm10::TForm10() {
  SetCaption("Form10");
  SetClientSize(865, 200);
  // The palette's bars 1 to 5, captions only, no actions.
  for (int bar = 1; bar <= 5; ++bar) {
    auto* tb = new ui::ToolBar(this);
    // Five rows of 40 fill the height of 200 exactly; bar 5 starts at 160.
    tb->SetBounds(0, (bar - 1) * 40, 865, 40);
    for (const TToolDef& d : ToolBarDefs(bar)) new TToolButton(tb, d);
  }
}

TBrushStyleForm::TBrushStyleForm() {
  SetCaption("BrushStyleDialog");
  SetClientSize(300, 120);
  const char* names[8] = {"Solid", "Clear", "Horizontal", "Vertical", "FDiagonal", "BDiagonal", "Cross", "DiagCross"};
  for (int i = 0; i < 8; ++i) {
    auto* p = new ui::Panel(this);
    // Four panels to a row: i = 5 falls in column 1, row 1, at (80, 64).
    p->SetBounds(8 + (i % 4) * 72, 8 + (i / 4) * 56, 64, 48);
    p->SetCaption(names[i]);
  }
}

TPenStyleForm::TPenStyleForm() {
  SetCaption("PenStyleDialog");
  SetClientSize(200, 180);
  const char* names[7] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot", "Clear", "InsideFrame"};
  for (int i = 0; i < 7; ++i) (new ui::Label(this, names[i]))->SetBounds(8, 8 + i * 24, 180, 18);
}
