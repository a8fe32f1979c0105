// The DEM brought into agreement with a vector coastline map: cells outside
// every land polygon that are low become ocean, ocean or non-positive
// cells inside land become land, cells inside a lake take its water level,
// cells inside a forbidden zone are never touched, and high ground outside
// the coastline is logged as points of a log map; small compact islands the
// cell grid missed get a land cell at their label point. A test mode counts
// and logs without writing, and a shift search runs the test on shifted
// copies of the map so that the offset that fits the DEM best can be found.
//
// The DEM is read and written in bands of at most 10,000,000 bytes. Per
// band the land, lake and forbidden-zone objects whose frames meet it are
// laid out in the band's pixel space, and each row's cells are classed by
// where the row crosses their contours; a cell whose centre lies on or
// next to a border within the arithmetic's reach is decided by the exact
// point test (land through prepared polygons).
#pragma once
#include <cstdint>
#include <string>

class ISFFile;
class ITransformedRaster;
class TRastrUtilsForm;

inline constexpr int64_t kCoastBandBytes = 10000000;
inline constexpr const char* kNoBandMemoryText = "Не хватает памяти для буфера данных: ";

// The correction of Raster (2-byte cells; its map coordinates those of
// Map, northing first) by Map. Codes are compared with an object's code
// text exactly. Counters start at 0; nothing is done for a null map or
// raster or another cell size. The log map LogName is built beside its
// name and replaces an earlier one only when whole (an empty log leaves
// none). False when the log could not be written: nothing of it is left,
// an earlier log stays as it was, and the DEM's cells are corrected still
// (outside the test). Also false when the raster refused corrected cells;
// RasterRefused, when given, tells that case (the cells before it stay).
inline constexpr const char* kCantWriteLogText = "Не могу записать файл ";
inline constexpr const char* kCantWriteDemText = "Не могу записать растр ";
[[nodiscard]] bool CorrectDemByCoastline(bool TestMode, const std::string& LogName, ITransformedRaster* Raster, ISFFile* Map,
                           const std::string& LandCode, const std::string& LakeCode,
                           const std::string& ForbiddenCode, int16_t LandValue, int16_t OceanValue,
                           int16_t MinHeight, int16_t MaxHeight, int32_t& LandToOcean, int32_t& OceanToLand,
                           int32_t& ToLake, bool* RasterRefused = nullptr);

// The names of the shift search's copies: map 1's name with its extension
// replaced by "_" + dX + "_" + dY (rounded, halves to even) and ".sf".
std::string ShiftCopyName(const std::string& MapName, double dX, double dY);

// The commands of " Корректировать DEM по вект. береговой линии ".
void DemCorrectCommand(TRastrUtilsForm& F);   // "Выполнить"
void ShiftSearchCommand(TRastrUtilsForm& F);  // "Выполнить подбор"
