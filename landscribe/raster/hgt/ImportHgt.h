// HGT import and the housekeeping of terrain-tile folders. Height files
// (".hgt") become terrain tiles (".taws") and then one DEM raster through
// the outside programs srtmtotile and tiletogrid of the program's folder,
// started one at a time on the raster window's second console runner; the
// tiles of a folder are sorted into sub-folders of fixed degree blocks and
// gathered back.
//
// Tile names: E or W, three digits of the west edge's longitude, N or S,
// two digits of the north edge's latitude ("E037N55.taws"). Block folders:
// the block's two corners joined by "_" ("E030N30_E060N60").
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

inline constexpr const char* kNoTawsFound = "Не найдено ни одного файла TAWS";
// Followed by a folder's name: it is missing or cannot be listed.
inline constexpr const char* kCantOpenFolder = "Не могу открыть каталог ";

// "Импорт HGT=>TAWS=>Raster".
class TImportHgtForm : public ui::Form {
 public:
  TImportHgtForm();
  void SpeedButton1Click();

  ui::LabeledEdit* LabeledEdit1;  // "   Каталог исходных данных"
  ui::SpeedButton* SpeedButton1;  // "Задать"
  ui::LabeledEdit* LabeledEdit3;  // "Разрешение [угл. сек.] = "
  ui::RadioGroup* RadioGroup1;    // " Тип импорта "
  ui::LabeledEdit* LabeledEdit4;  // "Имя создаваемого растра "
  ui::CheckBox* CheckBox1;        // " Построить пирамиду растра "
  ui::Button *ButtonOk, *ButtonCancel;
};
extern TImportHgtForm* ImportHgtForm;

// "Раскидка TAWS по каталогам": made with the windows, never shown (the
// raster utilities ask for their own parameters).
class TTawsCatalogsForm : public ui::Form {
 public:
  TTawsCatalogsForm();
  void SpeedButton1Click();

  ui::LabeledEdit* LabeledEdit1;  // "   Каталог исходных данных"
  ui::SpeedButton* SpeedButton1;  // "Задать"
  ui::LabeledEdit* LabeledEdit3;  // "Размер ячейки по долготе [град]  "
  ui::LabeledEdit* LabeledEdit4;  // "Размер ячейки по широте [град]  "
  ui::Button *ButtonOk, *ButtonCancel;
};
extern TTawsCatalogsForm* TawsCatalogsForm;

// The HGT import command. An outside program that is missing is named and
// nothing runs; the tiles are deleted (third import type) only when the
// raster was made.
void ImportHgt();

[[nodiscard]] bool ParseTawsName(const std::string& FileName, char& EW, char& NS, int32_t& Lat, int32_t& Lon);
[[nodiscard]] bool TawsBlockDirName(const std::string& TileName, int32_t BlockLon, int32_t BlockLat, std::string& DirName);
// Moves the tiles of Folder into sub-folders of BlockLon x BlockLat degrees
// and tells how it went; false, nothing moved and nothing told, for an
// empty name, a block size below 1 or a folder that cannot be listed.
[[nodiscard]] bool DistributeTawsToDirs(const std::string& Folder, int32_t BlockLon, int32_t BlockLat);
void GatherTawsFromDirs(const std::string& Folder);
void PadLeftZeros(const std::string& Text, int32_t Length, std::string& Result);
