// "Управление видимостью проекта": which open maps and rasters are drawn
// and in which order. Moving a line exchanges two slots of the map (or
// raster) table; everything that holds a map number follows the map, so
// that undo steps, selections, the active and the new-object map and the
// kept views still name the same maps. Cancel takes every exchange back and
// restores the visibility the window found.
#pragma once
#include <cstdint>
#include <vector>

#include "landscribe/mapstore/ProjectTables.h"
#include "platform/ui/controls.h"

inline constexpr const char* kSheetNotShownText = "Не включена видимость листа !";

// Exchanges map slots A and B (1..Project.Count) with everything that holds
// their numbers.
void ExchangeMapSlots(int32_t A, int32_t B);
// Map number N as it reads after slots A and B were exchanged.
int32_t SwappedMapNumber(int32_t N, int32_t A, int32_t B);

class TNavigatForm : public ui::Form {
 public:
  TNavigatForm();
  ~TNavigatForm() override;
  void FormActivate();
  void ListBox1Click();
  void SpeedButtonUpClick();
  void SpeedButtonDownClick();
  void SpeedButton3Click();  // raster up
  void SpeedButton4Click();  // raster down
  void SpeedButtonAllOnClick();
  void SpeedButtonAllOfClick();
  void SpeedButton5Click();  // every raster on
  void SpeedButton6Click();  // every raster off
  void BitBtnShowClick();
  void BitBtnOKClick();
  void BitBtnCancelClick();
  ui::CheckListBox *ListBox1, *ListBoxR;
  ui::SpeedButton *SpeedButtonAllOn, *SpeedButtonAllOf, *SpeedButton1, *SpeedButton2;
  ui::SpeedButton *SpeedButton3, *SpeedButton4, *SpeedButton5, *SpeedButton6;
  ui::Button *BitBtnShow, *BitBtnCancel, *BitBtnOK;

 private:
  void MoveMap(int Step);
  void MoveRaster(int Step);
  void WriteMapStates();
  void WriteRasterStates();
  // Visibility on activation, and the exchanges made since, in order.
  std::vector<bool> MapVisible, RasterVisible;
  std::vector<std::pair<int32_t, int32_t>> MapSwaps, RasterSwaps;
};
extern TNavigatForm* NavigatForm;

// "Управление листами": the window with a map open, and its result acted
// on (1 redraw, 6 the chosen map fitted).
void ShowNavigatWindow();
