// Heights between DEM rasters and spot-height maps, the commands of the
// raster utilities' page " DEM и отм. высот ": undefined cells found and
// filled from their surroundings, spot heights made from a whole DEM or
// from the cells of a height range, spot heights of the open maps written
// into a DEM, spot heights thinned; and one value written into a pixel
// rectangle (page " Основные операции ").
//
// Spot heights are point objects of code "12500000" with the height in
// attribute "141", written as new maps beside the raster ("_noVal.sf",
// "_Val.sf", ".sf"); they are not opened in the map window.
#pragma once
#include <cstdint>
#include <string>

class IRaster;
class ITransformedRaster;
class T3DoubleCont;
class TRastrUtilsForm;

inline constexpr const char* kSpotCode = "12500000";
inline constexpr const char* kNoUnsetText = "Незаданные значения не найдены";
inline constexpr const char* kOneRasterText = "Откройте один растр!";
// Shown when the window of the DEM-to-spot-heights conversion is no whole
// number of at least 1: nothing is written.
inline constexpr const char* kBadWindowText = "Размер окна обработки должен быть целым числом больше 0";

// Cells listed by their 1-based column and row (the value search's cell
// mode) moved to the map points of their centres, the 0-based position
// (column - 1, row - 1) through the raster's georeference, northing first
// as the map window lays maps over rasters. Left as they are when the
// raster has no georeference.
void CellsToMapPoints(ITransformedRaster* Raster, T3DoubleCont& List);

// Value into every pixel of the rectangle (pixel coordinates, each pair
// ordered, rounded halves to even); pixels outside the image are left
// alone. The low bytes of Value, as many as a pixel has. False when the
// raster refused a row (the rows before it are written).
[[nodiscard]] bool WriteValueInRasterRect(IRaster* Raster, double Xmin, double Ymin, double Xmax, double Ymax, int32_t Value);

// The commands, as the window's buttons run them.
void FindUnsetCommand(TRastrUtilsForm& F);     // " Найти незаданные значения DEM "
void MendDemCommand(TRastrUtilsForm& F);       // "Найти и "Заштопать" незаданные значения DEM"
void SpotsFromDemCommand(TRastrUtilsForm& F);  // "Создать отм. высот из DEM..."
void SpotsRangeCommand(TRastrUtilsForm& F);    // " Созд. отм. высот по DEM выборочно "
void SpotsIntoDemCommand(TRastrUtilsForm& F);  // " Вписать отм. высот в DEM "
void ThinSpotsCommand(TRastrUtilsForm& F);     // " Прореживание отметок высот "
void RectValuesCommand(TRastrUtilsForm& F);    // " Вписать значения в прямоугольник растра "
