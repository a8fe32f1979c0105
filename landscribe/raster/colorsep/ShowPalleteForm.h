// The palette window ("Палитра"): the 256 colours of the current raster's
// palette as a grid of labelled cells, each with a mark box that marks the
// index in the palette class of the colour separation (CDivObj). Cells show
// how many pixels of the map view carry their index; the status bar shows
// the entry under the cursor and the share of pixels the separation
// preview accepted.
#pragma once
#include <cstdint>

#include "platform/ui/controls.h"

// Cell size, cells per row, and the channel level below which a label is
// written white.
extern int32_t PalCellWidth, PalCellHeight, PalColumns, PalDarkLimit;

class TShowPalleteForm : public ui::Form {
 public:
  TShowPalleteForm();

  void FormShow();
  void RepeatOutClick();
  // A "Row " text that is a whole number from 1 to 256 becomes PalColumns
  // and the grid is laid out again; anything else is ignored (no column
  // count below 1 can be laid out).
  void LabeledEdit1Change();
  void CheckClick();
  void PaintBox1Paint();
  void PaintBox1MouseMove(int32_t X, int32_t Y);
  // The boxes set from CDivObj's marks.
  void RefreshPaletteChecks();
  // The panel, the client size and the 256 boxes placed by PalColumns.
  void LayOut();
  // The label of index I with counter Stat: "17", "17(999)", "17(12K)".
  static std::string CellLabel(int32_t I, int32_t Stat);

  ui::Panel* Panel2;           // tool strip
  ui::SpeedButton* RepeatOut;  // "Обновить"
  ui::LabeledEdit* LabeledEdit1;  // "Row "
  ui::Panel* Panel1;
  ui::PaintBox* PaintBox1;
  ui::StatusBar* StatusBar1;
  ui::CheckBox* PalCheckBoxes[256];
  bool PalChecksUpdating = false;
};
extern TShowPalleteForm* ShowPalleteForm;
