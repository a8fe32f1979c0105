// The DEM of the one open map: its height points and lines are triangulated
// by the raster window's own TTriangle and the heights of a regular grid of
// nodes are written into a raster of 16-bit whole metres named after the map
// (".rlf"), with the ".corners" file of its corner nodes beside it.
//
// Grid: rows and columns counted from 1, row 1 the northern edge; node
// (i, j) lies at X = Xmin + (Rows - i) Cell, Y = Ymin + (j - 1) Cell with
// Cell = (Xmax - Xmin) / Rows, and is stored in pixel (j - 1, i - 1). Nodes
// outside the triangulation hold DemUndefValue.
#pragma once
#include <cstdint>
#include <string>

class TTriangle;
class IRaster;

inline constexpr const char* kDemOneMap = "Откройте ОДНУ карту в гл. окне программы";
inline constexpr const char* kDemDone = "Сформирован файл ";
inline constexpr const char* kDemNoArea = "Высоты карты лежат на одной линии X = const: сетку ЦМР не построить";
// Followed by the map's name: its height lines cross (a triangulation that
// refuses crossings) and no DEM is made.
inline constexpr const char* kDemNoTin = "Не удалось построить триангуляцию высот карты ";
inline constexpr const char* kDemBadCounts = "Число строк и число столбцов сетки должны быть целыми больше 0";

struct TDemGrid {
  double Xmin = 0, Ymin = 0, Cell = 0;
  int32_t Rows = 0, Cols = 0;
  double NodeX(int32_t Row) const { return Xmin + double(Rows - Row) * Cell; }
  double NodeY(int32_t Col) const { return Ymin + double(Col - 1) * Cell; }
};

// The text of the ".corners" file of a grid: one CR LF line per corner node
// in walking order, a corner shared by a one-row or one-column grid once:
// X, Y, pixel column, pixel row in the 23-character exponent form.
std::string DemCornersText(const TDemGrid& Grid);

// Writes the heights of the grid's nodes through Tin (GetH, rounded halves
// to even into 16 bits) into Raster, whose cells are DemUndefValue already;
// window messages are handled after each row and the progress bar follows
// the rows. False when a row cannot be written.
[[nodiscard]] bool WriteDemNodes(TTriangle& Tin, const TDemGrid& Grid, IRaster* Raster);

// The same heights written triangle by triangle: the rows of the grid go in
// bands of one tile row, each triangle of the network is scanned over the
// nodes of its band, and a node takes the plane of the triangle that holds
// it as GetH would find it. Falls back to WriteDemNodes when the network
// gives no triangle list.
[[nodiscard]] bool WriteDemNodesByTriangles(TTriangle& Tin, const TDemGrid& Grid, IRaster* Raster);

// Makes the DEM file Name of the grid through Tin: written under a
// temporary name (every cell DemUndefValue first) and put in place only when
// whole. False, with Name as it was, when it cannot be made.
[[nodiscard]] bool WriteDemRaster(TTriangle& Tin, const TDemGrid& Grid, const std::string& Name);

// The command (raster utilities window).
void BuildDemFromMap();
