// What a finished line becomes: CommitEditedLine writes the line drawn in
// the map window (held in the common plane of the view) as a new object of
// the target map, with its code from the mode, the list of objects to
// create or the code dialog, files it into the drawing order, records the
// undo step and makes it the active object. The one-click tools that write
// a point object with a height attribute (water edge, spot height) are
// here too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/Seam.h"

class TPolyPolyLineM;
class ISFFile;
class ITransformedRaster;

// Writes the line under construction as a new object shifted by (dX, dY)
// in map units. True when an object was written, a measurement reset or a
// hole attempted. A line whose first point lies on no sheet of the open
// maps (or that cannot be taken into its map) is refused with a message and
// kept as drawn, so that the person abandons it with Esc. A map that will
// not take the new object is told the same way (false, the line kept).
[[nodiscard]] bool CommitEditedLine(double dX, double dY);
inline constexpr const char* kFirstPointOutsideText =
    "Первая точка объекта вне листов открытых карт: объект не записан (Esc - отменить линию)";
inline const std::string kNotInMapCoordsText = "Не могу перевести линию в координаты карты ";
// A new object that the map would not take: the line stays as drawn.
inline const std::string kObjectNotWrittenText = "Не могу записать объект в карту ";
[[nodiscard]] bool SetWaterEdge(TPolyPolyLineM& Line, int32_t Vertex, const std::string& Code, const std::string& AttrName);
// The water-edge point at Vertex with the lowest height of the DEM Raster
// (2-byte cells) in the 11 x 11 cells around it; 9999 cells are skipped,
// 9998 (the sea) counts as 0. False, writing nothing, without a usable
// raster or a counted cell.
[[nodiscard]] bool SetWaterEdgeFromDem(TPolyPolyLineM& Line, int32_t Vertex, ITransformedRaster* Raster, const std::string& Code,
                         const std::string& AttrName);
[[nodiscard]] bool CreateHeightPoint(int32_t X, int32_t Y, const std::string& Code, const std::string& AttrName,
                       const std::string& Value);

// The code dialog: true for OK with the 8-character code and the
// localisation's item index (0 point, 1 line, 2 area, 3 caption).
[[nodiscard]] bool AskObjectCode(std::string& Code, int32_t& LocIndex);

// What the line tools need of subsystems above the map view, filled by the
// shell's wiring: the selection of the objects inside the polygon just
// drawn (left in WorkMetric4, in the coordinates of the map under it), with
// the selection window's own choice of whole or partial inclusion; the
// line tracer's reset when a line is committed or abandoned.
struct TCommitHooks {
  // The polygon is in the own coordinates of the map given.
  TSeam<void(int32_t)> CaptureObjectsInPolygon{"CommitHooks.CaptureObjectsInPolygon"};
  TSeam<void()> ClearLineTrace{"CommitHooks.ClearLineTrace"};
};
TCommitHooks& CommitHooks();

// Files the new current record of SF into map Map's drawing order, makes it
// the active object and records undo step 1.
void FileNewObject(int32_t Map, ISFFile* SF);
