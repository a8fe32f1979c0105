// The table view of raster values ("Табличное представление растра"): the
// pixel values of the current raster (1 or 2 bytes per pixel) around a
// position as 50 x 50 pixel cells shaded by value, with one edited cell whose
// value can be rewritten. Pixels count from 1 here.
#pragma once
#include <cstdint>

#include "platform/ui/controls.h"

// The position the view opens at (the raster window's T key sets it), the
// edited cell and the first column and row shown.
extern int32_t TableRastrCol, TableRastrRow;
extern int32_t TableEditCol, TableEditRow;
extern int32_t TableFirstCol, TableFirstRow;
constexpr int32_t kTableCellSize = 50;

class TTableRastrForm : public ui::Form {
 public:
  TTableRastrForm();
  void FormActivate();
  void FormKeyDown(uint16_t& Key, ui::Shift Shift);
  void PaintBox1Paint();
  void PaintBox1MouseMove(ui::Shift Shift, int X, int Y);
  void PaintBox1MouseUp(ui::MouseButton Button, ui::Shift Shift, int X, int Y);
  void Edit1KeyDown(uint16_t& Key, ui::Shift Shift);
  void SpeedButton1Click();  // "Записать"

  ui::Panel* Panel1;  // the raster's file name
  ui::Edit* Edit1;
  ui::SpeedButton* SpeedButton1;
  ui::CheckBox* CheckBox1;  // " Замена значений по MR_Click на 9999"
  ui::PaintBox* PaintBox1;
  ui::StatusBar* StatusBar1;

 private:
  // The value of pixel (Col, Row) of CurrRaster; 9999 where there is none.
  [[nodiscard]] bool CellValue(int32_t Col, int32_t Row, int32_t& Value) const;
  [[nodiscard]] bool WriteEdited(int32_t Value);
};
extern TTableRastrForm* TableRastrForm;
