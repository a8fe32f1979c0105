/*
 * Shows the cells of CurrRaster around a given position as a table of numbers and writes single
 * cells back. The view's centre, the edited cell and the view's origin are shared globals counted
 * from 1, while the raster's own calls count from 0. Painting sets the origin that the mouse
 * handlers then use to turn a point into a cell. Both ways of writing, the value field and the
 * right button, go through WriteEdited, which repaints the table and the maps afterwards.
 */
#include "landscribe/raster/dialogs/TableRastr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/dialogs/RastrInfo.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/interaction.h"

// TableRastrCol and TableRastrRow are the cell the view is centred on, TableEditCol and
// TableEditRow the one being edited. TableFirstCol and TableFirstRow lie one before the first
// visible cell, so the cell drawn at i = 1 is column TableFirstCol + 1.
int32_t TableRastrCol = 1, TableRastrRow = 1;
int32_t TableEditCol = 1, TableEditRow = 1;
int32_t TableFirstCol = 0, TableFirstRow = 0;
TTableRastrForm* TableRastrForm = nullptr;

namespace {

// Doubles as the result for a cell that cannot be read, so a stored 9999 and a cell off the raster
// look the same: "?" and left out of the value range.
constexpr int32_t kUndef = 9999;
// Drawn as "W" and treated as height 0 when the shading is worked out.
constexpr int32_t kOcean = 9998;

// Only cells of 1 or 2 bytes can be shown as one integer here; other rasters are neither painted
// nor written.
bool TableRasterUsable() {
  return CurrRaster != nullptr && (CurrRaster->GetCellSize() == 1 || CurrRaster->GetCellSize() == 2);
}

std::string StatusText(int32_t Col, int32_t Row) {
  return "Col = " + std::to_string(Col) + "  Line = " + std::to_string(Row) +
         "     ColEdit = " + std::to_string(TableEditCol) + "  LineEdit = " + std::to_string(TableEditRow);
}

}  // namespace

TTableRastrForm::TTableRastrForm() {
  SetCaption("Табличное представление растра");
  SetClientSize(520, 440);
  KeyPreview = true;
  Panel1 = new ui::Panel(this);
  Panel1->SetAlign(ui::Align::Top);
  Panel1->SetHeight(24);
  auto* top = new ui::Panel(this);
  top->SetAlign(ui::Align::Top);
  top->SetHeight(30);
  Edit1 = new ui::Edit(top);
  Edit1->SetBounds(4, 4, 100, 21);
  Edit1->OnKeyDown = [this](uint16_t& k, ui::Shift s) { Edit1KeyDown(k, s); };
  SpeedButton1 = new ui::SpeedButton(top);
  SpeedButton1->SetBounds(110, 3, 80, 25);
  SpeedButton1->SetCaption("Записать");
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  CheckBox1 = new ui::CheckBox(top, " Замена значений по MR_Click на 9999");
  CheckBox1->SetBounds(200, 6, 300, 17);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(20);
  StatusBar1->SetSimplePanel(true);
  PaintBox1 = new ui::PaintBox(this);
  PaintBox1->SetAlign(ui::Align::Client);
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  PaintBox1->OnMouseMove = [this](ui::Shift s, int x, int y) { PaintBox1MouseMove(s, x, y); };
  PaintBox1->OnMouseUp = [this](ui::MouseButton b, ui::Shift s, int x, int y) { PaintBox1MouseUp(b, s, x, y); };
  OnActivate = [this] { FormActivate(); };
  OnKeyDown = [this](uint16_t& k, ui::Shift s) { FormKeyDown(k, s); };
  Realign();
}

// Each activation moves the edited cell back to the centre of the view, dropping the one picked by
// mouse before.
void TTableRastrForm::FormActivate() {
  TableEditCol = TableRastrCol;
  TableEditRow = TableRastrRow;
  PaintBox1Paint();
}

void TTableRastrForm::FormKeyDown(uint16_t& Key, ui::Shift) {
  if (Key == ui::VK_ESCAPE) Close();
}

// Value is set to 9999 before any check, so callers may ignore the result and still get something
// to show. One-byte cells read as 0 to 255, two-byte cells as signed: bytes FF FF give -1.
bool TTableRastrForm::CellValue(int32_t Col, int32_t Row, int32_t& Value) const {
  Value = kUndef;
  uint8_t b[2] = {0, 0};
  if (!TableRasterUsable() || !CurrRaster->GetPixel(Col - 1, Row - 1, b)) return false;
  if (CurrRaster->GetCellSize() == 1) {
    Value = b[0];
  } else {
    int16_t v;
    std::memcpy(&v, b, 2);
    Value = v;
  }
  return true;
}

// Runs in two passes, because the grey of a cell depends on the smallest and largest value in
// view: the first reads the cells and finds the range, the second draws. The mouse and write
// handlers also call it directly.
void TTableRastrForm::PaintBox1Paint() {
  if (!TableRasterUsable()) return;
  if (RastrProject.CountRastrs > 0) Panel1->SetCaption(RastrProject.ElRastrs[1].FileName);
  const int32_t W = PaintBox1->Width(), H = PaintBox1->Height();
  // One cell more than fits whole, so the strip at the right and bottom edges is covered too.
  const int32_t cols = W / kTableCellSize + 1, rows = H / kTableCellSize + 1;
  // With 11 columns and TableRastrCol = 100 this gives 95: columns 96 to 106 are shown and column
  // 100 is the fifth.
  TableFirstCol = TableRastrCol - cols / 2;
  TableFirstRow = TableRastrRow - rows / 2;
  int32_t edited = kUndef;
  // A cell off the raster has no value: it stays 9999 and is shown as "?".
  (void)CellValue(TableEditCol, TableEditRow, edited);
  Edit1->SetText(std::to_string(edited));
  std::vector<int32_t> values(size_t(cols) * rows);
  int32_t counted = 0, vmin = INT_MAX, vmax = INT_MIN;
  for (int32_t j = 1; j <= rows; ++j)
    for (int32_t i = 1; i <= cols; ++i) {
      int32_t v = kUndef;
      (void)CellValue(TableFirstCol + i, TableFirstRow + j, v);  // off the raster: 9999, shown as "?"
      values[size_t(j - 1) * cols + (i - 1)] = v;
      if (v == kUndef) continue;
      // Counting 9998 as 0 keeps water from stretching the range and flattening the greys of the
      // land.
      const int32_t c = v == kOcean ? 0 : v;
      ++counted;
      vmin = std::min(vmin, c);
      vmax = std::max(vmax, c);
    }
  // Equal values would make the shading divide by zero; with fewer than three counted cells the
  // table also stays white.
  const bool shaded = counted > 2 && vmax != vmin;
  gdi::Canvas& cv = PaintBox1->Canvas();
  cv.font.name = "MS Sans Serif";
  cv.bkMode = gdi::BkMode::Transparent;
  for (int32_t j = 1; j <= rows; ++j)
    for (int32_t i = 1; i <= cols; ++i) {
      const int32_t v = values[size_t(j - 1) * cols + (i - 1)];
      const int32_t x = (i - 1) * kTableCellSize, y = (j - 1) * kTableCellSize;
      gdi::Color fill = gdi::clWhite, text = gdi::clBlack;
      if (shaded) {
        const int32_t c = v == kOcean ? 0 : v;
        // Maps the range in view onto greys 50 to 200: with vmin 0 and vmax 300, a value of 100
        // gives 100 * 150 / 300 + 50 = 100. Greys below 125 get white text to stay readable.
        const int32_t g = int32_t(std::nearbyint(double(c - vmin) * 150 / (vmax - vmin) + 50));
        const int32_t low = g & 0xFF;
        fill = gdi::RGB(low, low, low);
        if (g < 125) text = gdi::clWhite;
      }
      cv.brush.color = fill;
      cv.brush.style = gdi::BrushStyle::Solid;
      cv.FillRect(gdi::Rect{x, y, x + kTableCellSize, y + kTableCellSize});
      cv.font.color = text;
      cv.TextOut(x + 12, y + 16, v == kUndef ? "?" : v == kOcean ? "W" : std::to_string(v));
      // Framed after its own fill, which would otherwise cover the frame; cells drawn later fill
      // only their own squares.
      if (TableFirstCol + i == TableEditCol && TableFirstRow + j == TableEditRow) {
        cv.brush.color = 0x00FFFF;
        cv.FrameRect(gdi::Rect{x, y, x + kTableCellSize, y + kTableCellSize});
      }
    }
  PaintBox1->Invalidate();
  StatusBar1->SetSimpleText(StatusText(TableEditCol, TableEditRow));
}

void TTableRastrForm::PaintBox1MouseMove(ui::Shift, int X, int Y) {
  StatusBar1->SetSimpleText(
      StatusText(X / kTableCellSize + TableFirstCol + 1, Y / kTableCellSize + TableFirstRow + 1));
}

// Releasing any button picks the cell, and the view does not shift because its centre is left
// alone. The pick has to come before WriteEdited, which writes to the edited cell. The right
// button is limited to 2-byte rasters, as 9999 does not fit in one byte.
void TTableRastrForm::PaintBox1MouseUp(ui::MouseButton Button, ui::Shift, int X, int Y) {
  TableEditCol = X / kTableCellSize + TableFirstCol + 1;
  TableEditRow = Y / kTableCellSize + TableFirstRow + 1;
  PaintBox1Paint();
  if (Button == ui::MouseButton::Right && CurrRaster != nullptr && CurrRaster->GetCellSize() == 2)
    (void)WriteEdited(kUndef);  // a refusal was told by WriteEdited
}

// Keeps only the low 16 bits: -1 is stored as FFFF and reads back as -1. In a 1-byte raster 300
// (hex 012C) is stored as 2C, that is 44.
bool TTableRastrForm::WriteEdited(int32_t Value) {
  if (!TableRasterUsable() || RefuseReadOnlyRaster()) return false;
  uint8_t b[2];
  const uint16_t low = uint16_t(uint32_t(Value) & 0xFFFF);
  std::memcpy(b, &low, 2);  // a 1-byte raster takes the low byte
  const int32_t col = TableEditCol - 1, row = TableEditRow - 1;
  // A cell off the raster ("?") holds nothing to write.
  if (col < 0 || row < 0 || col >= CurrRaster->GetImageWidth() || row >= CurrRaster->GetImageHeight()) return false;
  // The result is kept until the table and maps are redrawn, so a failure message appears over the
  // current state.
  const bool ok = CurrRaster->SetPixel(col, row, b);
  PaintBox1Paint();
  RedrawVectorMaps();
  if (!ok) {
    const std::string name = RastrProject.CountRastrs >= 1 ? RastrProject.ElRastrs[1].FileName : std::string();
    ui::MessageBox("Не могу записать файл " + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  }
  return ok;
}

void TTableRastrForm::Edit1KeyDown(uint16_t& Key, ui::Shift) {
  if (Key == ui::VK_RETURN) SpeedButton1Click();
}

// Takes the low 32 bits of the typed number, and WriteEdited then narrows it further: 65537 ends
// up as 1.
void TTableRastrForm::SpeedButton1Click() {
  int64_t v = 0;
  if (!ParseTypedInt(Edit1->Text(), v)) return;  // not a number: ignored here
  (void)WriteEdited(int32_t(uint64_t(v) & 0xFFFFFFFFu));  // a refusal was told by WriteEdited
}
