// Rasters combined by their georeference, and cells found by value: the
// open rasters merged into one new raster over their joint extent, rasters
// inserted into a main raster in place, the cells of a 2-byte raster within
// a range listed, and the raster window's "All" that zooms out until every
// open raster fits.
//
// Merge and insert copy blocks without resampling, each placed by its first
// pixel: sources whose pixel size or orientation differ from the target's
// are refused.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ITransformedRaster;
class T3DoubleCont;
class TMyRastrForm;

// A source is merged in bands of whole rows of about this many bytes.
constexpr int64_t kMergeBandBytes = 20000000;

// Rows of one merge band of a W x H source of Cell bytes a cell, and the
// number of bands.
int32_t MergeBandRows(int64_t W, int64_t H, int64_t Cell);
int32_t MergeBandCount(int64_t H, int32_t Rows);

// What the person is told when a merge or insert refuses a file; each is
// followed by the file's name.
inline constexpr const char* kNoCornersFileText = "Нет файла привязки ";
inline constexpr const char* kNoRasterGeorefText = "Нет привязки растра ";
inline constexpr const char* kOtherCellSizeText = "Другой размер ячейки у растра ";
inline constexpr const char* kOtherPixelGridText = "Другой размер пиксела или ориентация у растра ";
inline constexpr const char* kInsertTooLargeText = "Слишком большой вставляемый растр ";
inline constexpr const char* kSameAsResultText = "Результат совпадает с исходным растром ";
inline constexpr const char* kCantCreateRasterText = "Не могу создать файл ";
inline constexpr const char* kCantWriteRasterText = "Не могу записать файл ";
inline constexpr const char* kCantReadRasterText = "Не могу прочитать файл ";

// The rasters Names (at least two, each with a ".corners" and a
// georeference, one cell size, one pixel size and orientation) into Result
// over their joint extent: its ".corners" first (in Result's own order),
// then the raster, its cells set to the value asked in "Инициализация",
// then the sources in order, later ones over earlier ones. The result is
// built under a temporary name beside Result and moved over it only when
// whole. False when a source is refused or cannot be read, or the result
// cannot be made; Failure (when given) then receives the message naming the
// file and the reason, nothing of the new result (raster or ".corners") is
// left, and an earlier Result is as it was.
[[nodiscard]] bool MergeRasters(const std::vector<std::string>& Names, const std::string& Result,
                                std::string* Failure = nullptr);

// Writes every raster of Names into Main at the place its georeference
// gives, only the part inside Main. All inputs are checked, and the buffer
// for the largest is had, before anything is written; false otherwise. A
// raster larger than MaxBytes (0: half the machine's memory) is refused.
// Failure as for MergeRasters; Main is untouched after a refusal.
[[nodiscard]] bool InsertRasters(const std::string& Main, const std::vector<std::string>& Names, int64_t MaxBytes = 0,
                                 std::string* Failure = nullptr);

// The raster utilities' "Объединить растры": the open rasters (at least two)
// into the file chosen in a save dialog, its extension made ".raster". A
// refusal is told in a message naming the file and the reason. True when
// the result was written.
[[nodiscard]] bool MergeOpenRastersCommand();
inline constexpr const char* kMergeTwoRastersText = "Открытых растров д.б. не менее 2-х";
// "Вставить один растр в другой": closes the rasters, asks for the main
// raster, then for the rasters to insert, and inserts them; a refusal is
// told as for the merge. True when they were inserted.
[[nodiscard]] bool InsertRastersCommand();

// Lists the cells of a 2-byte raster whose value lies in Lower .. Upper as
// (x, y, value): x, y the cell's 1-based column and row when CellNumbers is
// set or there is no georeference, else the map point of the cell's centre.
// The raster window's status bar shows how many were found.
void FindValueCells(ITransformedRaster* Raster, int32_t Lower, int32_t Upper, bool CellNumbers, T3DoubleCont& List);

// The zoom step of "All": the mosaic of AllW x AllH pixels in a box of
// BoxW x BoxH less 10 pixels on every side.
int32_t WholeRasterStep(int32_t AllW, int32_t AllH, int32_t BoxW, int32_t BoxH, bool Pow2);
// "All" of the raster window (TMyRastrForm::SpeedButton10Click).
void ShowWholeRasters(TMyRastrForm& Form);

inline constexpr const char* kLongDrawQuestion = "Расчет займет длительное время. Продолжать ?";
