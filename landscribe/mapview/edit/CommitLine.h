// What a finished line becomes: CommitEditedLine writes the line drawn in
// the map window (held in the common plane of the view) as a new object of
// the target map, with its code from the mode, the list of objects to
// create or the code dialog, files it into the drawing order, records the
// undo step and makes it the active object. The one-click tools that write
// a point object with a height attribute (water edge, spot height) are
// here too.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TPolyPolyLineM;
class ISFFile;
class ITransformedRaster;

// Writes the line under construction as a new object shifted by (dX, dY)
// in map units. True when an object was written, a measurement reset or a
// hole attempted.
bool CommitEditedLine(double dX, double dY);
bool SetWaterEdge(TPolyPolyLineM& Line, int32_t Vertex, const std::string& Code, const std::string& AttrName);
// The water-edge point at Vertex with the lowest height of the DEM Raster
// (2-byte cells) in the 11 x 11 cells around it; 9999 cells are skipped,
// 9998 (the sea) counts as 0. False, writing nothing, without a usable
// raster or a counted cell.
bool SetWaterEdgeFromDem(TPolyPolyLineM& Line, int32_t Vertex, ITransformedRaster* Raster, const std::string& Code,
                         const std::string& AttrName);
bool CreateHeightPoint(int32_t X, int32_t Y, const std::string& Code, const std::string& AttrName,
                       const std::string& Value);

// The code dialog: true for OK with the 8-character code and the
// localisation's item index (0 point, 1 line, 2 area, 3 caption).
extern std::function<bool(std::string& Code, int32_t& LocIndex)> AskObjectCode;

// What the commit needs of windows that come later (each default does
// nothing): the selected line of the list of objects to create; the
// feature of the create list with identifier Id (its second name and
// attribute identifiers), false when unknown; the selection in a polygon
// (map coordinates of map Map); the line tracer's reset.
struct TCommitHooks {
  std::function<std::string()> CreateListLine;
  std::function<bool(const std::string& Id, std::string& Name2, std::vector<std::string>& Attrs)> CreateListFeature;
  std::function<void(int32_t Map, bool Full)> CaptureObjectsInPolygon;
  std::function<bool()> SelCaptureFull;
  std::function<void()> ClearLineTrace;
};
TCommitHooks& CommitHooks();

// Files the new current record of SF into map Map's drawing order, makes it
// the active object and records undo step 1.
void FileNewObject(int32_t Map, ISFFile* SF);
