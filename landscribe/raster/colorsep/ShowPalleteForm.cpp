/*
 * Lays out, paints and edits a 256-cell palette grid whose marks live in CDivObj; the check boxes
 * only mirror them. RefreshPaletteChecks copies marks into boxes, CheckClick carries box changes
 * back, and PalChecksUpdating keeps the first from setting off the second. Layout, painting and
 * the mouse lookup derive a cell from PalColumns and the cell size, so a new column count must be
 * followed by LayOut.
 */
#include "landscribe/raster/colorsep/ShowPalleteForm.h"

#include <algorithm>
#include <charconv>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/colorsep/CDivForm.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/numtext.h"

TShowPalleteForm* ShowPalleteForm = nullptr;
int32_t PalCellWidth = 100, PalCellHeight = 20, PalColumns = 10, PalDarkLimit = 120;

namespace {

constexpr int32_t kToolStripHeight = 40, kStatusHeight = 20;
// More columns than cells lay out nothing more.
constexpr int32_t kMaxColumns = 256;

}  // namespace

TShowPalleteForm::TShowPalleteForm() {
  SetCaption("Палитра");
  SetClientSize(PalCellWidth * PalColumns, 700);
  Panel2 = new ui::Panel(this);
  Panel2->SetBounds(0, 0, PalCellWidth * PalColumns, kToolStripHeight);
  RepeatOut = new ui::SpeedButton(Panel2);
  RepeatOut->SetBounds(4, 8, 70, 24);
  RepeatOut->SetCaption("Обновить");
  RepeatOut->SetHint("Обновить");
  RepeatOut->OnClick = [this] { RepeatOutClick(); };
  LabeledEdit1 = new ui::LabeledEdit(Panel2, "Row ");
  LabeledEdit1->SetBounds(120, 18, 40, 20);
  Panel1 = new ui::Panel(this);
  PaintBox1 = new ui::PaintBox(Panel1);
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  PaintBox1->OnMouseMove = [this](ui::Shift, int X, int Y) { PaintBox1MouseMove(X, Y); };
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(kStatusHeight);
  StatusBar1->AddPanel("", 300);
  StatusBar1->AddPanel("", 100);
  for (int32_t i = 0; i < 256; ++i) {
    PalCheckBoxes[i] = new ui::CheckBox(Panel1);
    PalCheckBoxes[i]->OnClick = [this] { CheckClick(); };
  }
  // The text goes in before the handler is attached, so LabeledEdit1Change cannot answer it; the
  // first layout is the explicit LayOut call below.
  LabeledEdit1->SetText(std::to_string(PalColumns));
  LabeledEdit1->OnChange = [this] { LabeledEdit1Change(); };
  LayOut();
  OnShow = [this] { FormShow(); };
}

void TShowPalleteForm::LayOut() {
  const int32_t w = PalCellWidth * PalColumns;
  // The spare row makes up for a last row cut by the division: 10 columns give 20 * 256 / 10 + 20
  // = 532, while the 26 rows take 520.
  const int32_t h = PalCellHeight * 256 / PalColumns + PalCellHeight;
  Panel2->SetWidth(w);
  Panel1->SetBounds(0, Panel2->Height(), w, h);
  PaintBox1->SetBounds(0, 0, w, h);
  const int32_t needed = h + Panel2->Height() + StatusBar1->Height();
  // The height only shrinks to fit: 5 columns need 1044 + 60 = 1104, and a client height of 592
  // stays 592.
  SetClientSize(w, std::min(ClientHeight(), needed));
  for (int32_t i = 0; i < 256; ++i)
    PalCheckBoxes[i]->SetBounds(i % PalColumns * PalCellWidth + 10, i / PalColumns * PalCellHeight, 15,
                                PalCellHeight);
  PaintBox1->Invalidate();
}

void TShowPalleteForm::FormShow() { RefreshPaletteChecks(); }

void TShowPalleteForm::RepeatOutClick() { RefreshPaletteChecks(); }

void TShowPalleteForm::LabeledEdit1Change() {
  int64_t v = 0;
  // The range is tested on the 64-bit value before it is narrowed, and it keeps zero out of the
  // divisions by PalColumns.
  if (!sys::ParseIntText(LabeledEdit1->Text(), v) || v < 1 || v > kMaxColumns) return;
  PalColumns = int32_t(v);
  LayOut();
}

void TShowPalleteForm::RefreshPaletteChecks() {
  // SetChecked may raise OnClick, and CheckClick would then write the boxes not yet refreshed back
  // into CDivObj.
  PalChecksUpdating = true;
  for (int32_t i = 0; i < 256; ++i) {
    uint8_t flag = 0;
    if (CDivObj != nullptr) (void)CDivObj->GetFlagPal(i, flag);  // i is of 0..255, never refused
    if (PalCheckBoxes[i]->Checked() != (flag == 1)) PalCheckBoxes[i]->SetChecked(flag == 1);
  }
  PalChecksUpdating = false;
}

// The handler is not told which box was clicked, so it compares all 256 with the marks and passes
// on only the differences.
void TShowPalleteForm::CheckClick() {
  if (PalChecksUpdating || CDivObj == nullptr) return;
  for (int32_t i = 0; i < 256; ++i) {
    uint8_t flag = 0;
    (void)CDivObj->GetFlagPal(i, flag);  // i is of 0..255, never refused
    const bool box = PalCheckBoxes[i]->Checked();
    if (box == (flag == 1)) continue;
    if (box)
      CDivObj->AddPalColor(i);
    else
      CDivObj->DelPalColor(i);
  }
  if (CDivForm != nullptr) CDivForm->LabeledEdit8->SetText(std::to_string(CDivObj->PalColorsCount()));
  RedrawMap();
  PaintBox1->Invalidate();
}

// Thousands are cut, not rounded: 1999 gives "(1K)". A counter of 0 or less leaves the index
// alone.
std::string TShowPalleteForm::CellLabel(int32_t I, int32_t Stat) {
  std::string s = std::to_string(I);
  if (Stat >= 1000)
    s.append(1, '(').append(std::to_string(Stat / 1000)).append("K)");
  else if (Stat >= 1)
    s.append(1, '(').append(std::to_string(Stat)).append(1, ')');
  return s;
}

// Colours and labels are painted in two passes because a label may run past its cell, and the next
// cell's fill would cover it. Entries the palette refuses keep the form's colour and get no label.
void TShowPalleteForm::PaintBox1Paint() {
  gdi::Canvas& c = PaintBox1->Canvas();
  c.brush = gdi::Brush{Color()};
  c.FillRect(gdi::Rect{0, 0, c.Width(), c.Height()});
  if (CurrPalette == nullptr) return;
  PALETTERGB rgb[256]{};
  bool have[256]{};
  for (int32_t i = 0; i < 256; ++i) {
    have[i] = CurrPalette->GetValue(&rgb[i], i);
    if (!have[i]) continue;
    const int32_t col = i % PalColumns, row = i / PalColumns;
    c.brush = gdi::Brush{gdi::RGB(rgb[i].r, rgb[i].g, rgb[i].b)};
    c.FillRect(gdi::Rect{col * PalCellWidth, row * PalCellHeight, (col + 1) * PalCellWidth, (row + 1) * PalCellHeight});
  }
  c.brush.style = gdi::BrushStyle::Clear;
  const gdi::BkMode keepBk = c.bkMode;
  c.bkMode = gdi::BkMode::Transparent;
  c.font = gdi::Font{};
  c.font.height = PalCellHeight - 4;
  for (int32_t i = 0; i < 256; ++i) {
    if (!have[i]) continue;
    const int32_t col = i % PalColumns, row = i / PalColumns;
    // One bright channel is enough for a black label: at the limit 120, (0, 0, 255) is not dark,
    // (100, 100, 100) is.
    const bool dark = rgb[i].r < PalDarkLimit && rgb[i].g < PalDarkLimit && rgb[i].b < PalDarkLimit;
    c.font.color = dark ? gdi::clWhite : gdi::clBlack;
    int32_t stat = 0;
    if (CDivObj != nullptr) (void)CDivObj->GetStatPal(i, stat);  // i is of 0..255, never refused
    c.TextOut(col * PalCellWidth + PalCellWidth / 3, row * PalCellHeight, CellLabel(i, stat));
  }
  c.bkMode = keepBk;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof(buf), double(CDivPixelShare), std::chars_format::fixed, 1);
  StatusBar1->SetPanelText(1, std::string(buf, r.ptr) + "%");
}

void TShowPalleteForm::PaintBox1MouseMove(int32_t X, int32_t Y) {
  if (CurrPalette == nullptr) return;
  // With 10 columns (750, 65) gives 7 + 3 * 10 = 37. The clamp answers the empty space behind the
  // last cell with 255.
  const int32_t i = std::clamp(X / PalCellWidth + Y / PalCellHeight * PalColumns, 0, 255);
  PALETTERGB e{};
  if (!CurrPalette->GetValue(&e, i)) return;
  StatusBar1->SetPanelText(0, "ind=" + std::to_string(i) + "  R=" + std::to_string(e.r) +
                                  "  G=" + std::to_string(e.g) + "  B=" + std::to_string(e.b));
}
