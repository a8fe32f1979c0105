// Raster export: an uncompressed GeoTIFF through the program's TIFF writer
// (tie points from the raster's ".corners", an optional pixel scale, the
// geo keys of the chosen coordinate system) and TIFF, JPEG, PNG or BMP
// images through FreeImage with a world file fitted to the reference
// points. Both take their options from the dialog "Экспорт растров".
//
// Tie points name raster space the GeoTIFF way: under "Ячейка - площадь"
// pixel (c, r) covers c..c+1, so the ".corners" pixel centres go out at
// (c + 0.5, r + 0.5) and an export imports back to the same place. A
// Gauss-Krüger or UTM key is written only when the raster's eastings agree
// with the zone; one tie point with a pixel scale only for rasters whose
// columns run east and rows south.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"

inline constexpr const char* kCantCreateTiff = "Не могу создать TIFF-File!!!";
inline constexpr const char* kOverwriteQuestion = "Файл существует. Перезаписать?";
inline constexpr const char* kOneTieNeedsNorthUp =
    "Привязка по одной точке возможна только для растра без поворота: столбцы на восток, строки на юг";
inline constexpr const char* kTiffTooSmallForScale = "Растр шириной или высотой в 1 пиксел нельзя привязать по одной точке";
inline constexpr const char* kTiffTooLarge = "Растр больше 4 ГБ не помещается в TIFF";
inline constexpr const char* kTooManyTiePoints = "Слишком много точек привязки для TIFF";
inline constexpr const char* kZoneMismatch = "Координаты растра не соответствуют номеру зоны";
inline constexpr const char* kNotGeographic = "Координаты растра не в градусах: геодезическая система не подходит";
inline constexpr const char* kSourceKept = "Файл не заменяется - из него получен растр: ";
inline constexpr const char* kBadZone = "Неверный номер зоны";
inline constexpr const char* kCantSaveImage = "Не могу записать файл ";
inline constexpr const char* k16BitImageFormats = "Растр высот (2 байта) записывается только в TIFF и PNG";
inline constexpr const char* kCellSizeNotExported = "Растр с 4 байтами на пиксел в изображение не записывается";

// "Экспорт растров".
class TExportGeoTIFFForm : public ui::Form {
 public:
  TExportGeoTIFFForm();
  void RadioGroup3Click();

  ui::RadioGroup* RadioGroup1;  // " Модель растра "
  ui::RadioGroup* RadioGroup2;  // " Тип привязки "
  ui::RadioGroup* RadioGroup3;  // " Система координат "
  ui::RadioGroup* RadioGroup4;  // " Тип эллипсоида "
  ui::RadioGroup* RadioGroup5;  // " Тип проекции "
  ui::LabeledEdit* NumbZone;    // "Номер зоны"
  ui::RadioGroup* RadioGroup6;  // " Тип выходного файла "
  ui::CheckBox* CheckBox1;      // " Сформировать world-file с привязкой"
  ui::Button *ButtonOk, *ButtonCancel;
};
extern TExportGeoTIFFForm* ExportGeoTIFFForm;

// The GeoTIFF projected type of a Gauss-Krüger zone for eastings that carry
// the zone's millions (Carry) or lie below 1,000,000; 0 for a zone without
// one.
int32_t GaussKrugerEpsg(int32_t Zone, bool Carry);

// FileName's ".tif" beside it; false (after a message where the person can
// act) on every failure.
[[nodiscard]] bool ExportTiff(const std::string& FileName);
// FileName as an image of type 0 TIFF, 1 JPEG, 2 PNG, 3 BMP with its world
// file.
[[nodiscard]] bool ExportRasterImage(const std::string& FileName, int32_t Type);
// The raster window's export command: chosen rasters, the dialog, then
// each raster through ExportRasterImage.
void ExportRastersClick();
