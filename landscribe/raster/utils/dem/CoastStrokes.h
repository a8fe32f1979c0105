// Coastline strokes from a DEM, the commands of the raster utilities' page
// " Берег. линия ": every pixel edge between a land cell and an ocean cell
// becomes a two-point line ("stroke") in a new map; the strokes of the
// open maps are then joined into long lines, lines are split back into
// strokes, and a batch runs tile list, strokes and joining for every
// sub-folder of a folder of terrain tiles.
//
// A cell is ocean when it equals the ocean value given, land when it is
// neither that nor undefined (9999). A DEM is read one tile at a time, with
// a margin of one cell on every side (undefined outside the image), and the
// strokes go through the map's append buffer.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"

class ITransformedRaster;
class TPolyMetric;
class TRastrUtilsForm;

inline constexpr int16_t CoastUndefValue = 9999;
// How far the ends of two edges of a land cell are moved off a corner that
// the cell shares only with another land cell across it, so that joining
// follows each ocean's own shore.
inline constexpr double CoastCornerShift = 0.1;
inline constexpr const char* kNoStrokesText = "Файл штрихов не создан!";
inline constexpr const char* kFileBusyText = "Файл сейчас используется: ";

// The cell at 1-based (Col, Row) of a block BlockWidth cells wide.
inline int16_t GetBlockInt16(int32_t Col, int32_t Row, const int16_t* Block, int32_t BlockWidth) {
  return Block[int64_t(Row - 1) * BlockWidth + (Col - 1)];
}

// The ocean edges of block cell (A, B), 1-based, in the order up, right,
// down, left, in block positions (the cell's corners at A +- 0.5, B +- 0.5;
// x the column, y the row). Present[k] tells whether edge k was made. The
// number made; 0 for a cell on the block's rim or not land.
int32_t CoastCellEdges(int32_t A, int32_t B, const int16_t* Block, int16_t Undef, int16_t Ocean,
                       int32_t BlockHeight, int32_t BlockWidth, TPointDouble Edges[4][2], bool Present[4]);
// The same as a geometry of four parts (up, right, down, left), an edge
// not made leaving its part empty.
int32_t MakePixelCoastStrokes(int32_t A, int32_t B, const int16_t* Block, TPolyMetric& Metric, int16_t Undef,
                              int16_t Ocean, int32_t BlockHeight, int32_t BlockWidth);

// The strokes of a 2-byte DEM as a new map MapName of line objects of
// Code, in the raster's map coordinates. No map is left when no edge was
// made. False for another raster, a block that cannot be had, or a map
// that cannot be replaced ("Файл сейчас используется: " and its name).
[[nodiscard]] bool CoastStrokesFromDem(ITransformedRaster* Raster, int16_t Ocean, const std::string& MapName,
                         const std::string& Code);

// The commands, as the window's buttons run them. StrokesCommand returns
// the stroke map of the last open raster when it was made (empty when
// not); the batch passes OpenAlways so that the joining finds the strokes.
std::string StrokesCommand(TRastrUtilsForm& F, bool OpenAlways = false);  // " Создание файла "штрихов" "
void AssembleCommand(TRastrUtilsForm& F);       // " Сборка "штрихов" в линии "
void SplitCommand(TRastrUtilsForm& F);          // " Разбор векторных линий на "штрихи" "
void CoastBatchCommand(TRastrUtilsForm& F);     // "Выполнить всё (в цикле по под-каталогам)"
