// The raster window's image import ("Импорт растров"): every image FreeImage
// reads becomes a program raster file, one by one (through the raster file
// writer) or merged into one raster (through the raster library), with a
// ".corners" georeference from the image's GeoTIFF tags, a world file, an
// OziExplorer ".map" or a ".txt" corner description.
//
// Outputs are written under a temporary name and renamed at the end, so
// that an existing raster of the same name survives a failed import and a
// failed import leaves nothing behind.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TRastrsPriv;

// Georeference kinds, the items of the import dialog's RadioGroup1.
enum TGeorefKind : int32_t { gkDefault = 0, gkGeoTiff = 1, gkOziMap = 2, gkTxt = 3, gkWorldFile = 4 };

inline constexpr const char* kCantCreateFile = "Не могу создать файл";
inline constexpr const char* kMergeImpossible = "Объединение растров невозможно.  Выполнить импорт по-отдельности?";

// Said once after a separate import for all the files skipped because the
// program's rasters cannot hold their pixels (more than 3 bytes a pixel:
// float samples, alpha channels, 16-bit colour); the names follow, one a line.
inline constexpr const char* kUnsupportedPixelsText =
    "Не импортированы файлы с неподдерживаемыми пикселами (вещественные значения или альфа-канал):";
// The raster window's status after a separate import that missed a file.
inline constexpr const char* kImportIncompleteText = "Импортированы не все файлы";

// One image into one raster beside it (".frm" or ".raster"). False when
// nothing was imported; a file whose pixels a raster cannot hold is skipped
// without a message and sets Unsupported (when given), the other refusals
// are told.
[[nodiscard]] bool ImportImageFile(const std::string& FileName, const std::string& WorldExt, bool Frm, int32_t Kind,
                                   bool* Unsupported = nullptr);
// Reference points of every image of a set, one list per image.
[[nodiscard]] bool ReadSetGeoref(const std::vector<std::string>& Files, const std::string& WorldExt, int32_t Kind,
                   TRastrsPriv& Priv);
// The images merged into one raster OutName (its extension replaced).
[[nodiscard]] bool MergeImportRasters(const std::vector<std::string>& Files, const std::string& OutName,
                        const std::string& WorldExt, int32_t Kind, bool Frm);
// The whole command. True when every chosen file was imported.
[[nodiscard]] bool ImportRasters();

// "Параметры импорта растров".
class TQueryRastrsImportForm : public ui::Form {
 public:
  TQueryRastrsImportForm();
  // Sets the controls for Count chosen files.
  void Prepare(int32_t Count);
  void RadioGroup1Click();

  ui::LabeledEdit* EditCount;     // "Кол-во растров", read-only
  ui::RadioGroup* RadioGroupUnion;  // " Объединение "
  ui::RadioGroup* RadioGroup1;    // " Привязка растра к СК "
  ui::RadioGroup* RadioGroupOut;  // " Выходной файл "
  ui::LabeledEdit* EditWorldExt;  // "Расширение world-файла"
  ui::Button *ButtonOk, *ButtonCancel;
};
extern TQueryRastrsImportForm* QueryRastrsImportForm;
