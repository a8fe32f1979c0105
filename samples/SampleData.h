// The sample data made by our own code: the main classification
// "main_RSC.cls" with a graph for every plain drawing style and every entry of
// the sample symbol libraries, the topographic styles of the sample sheet and
// of the hydrography and relief samples, and the sample maps that show them.
// The legend map gives every legend graph a labelled cell; objects whose
// codes the classification does not know are drawn as unclassified.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/mapstore/SfRawWriter.h"

// What a legend cell's object looks like.
enum class TCellShape {
  Point,             // one point
  PointTurnedEast,   // two points, the second east of the first
  PointTurnedNorth,  // two points, the second north of the first
  Line,              // a polyline with three bends
  Area,              // a rectangle
  AreaHoles,         // a rectangle with two holes
  CaptionStraight,   // a caption on one point
  CaptionTurned,     // a caption on two points
  CaptionCurve,      // a caption on a curve of five points
};

// One cell of the legend: the graph, the feature that names it and the
// object drawn with it.
struct TSampleCell {
  std::string GraphId;  // empty: the object's code is not classified
  std::string Std;      // the graph's style text
  std::string Anno;     // what the cell shows (the graph's annotation and the feature's name)
  std::string Code;     // the object's eight-digit code
  int32_t Loc = 1;      // the object's localisation, 1 to 4
  TCellShape Shape = TCellShape::Point;
  std::string Label;    // the caption naming the cell
  std::string Attribs;  // the object's attribute line (the caption text of captions included)
};

// The object code of the caption naming each cell and of each cell's frame.
constexpr const char* kLabelCode = "90000001";
constexpr const char* kFrameCode = "90000002";
// The code of the second map's caption.
constexpr const char* kNoteCode = "90000003";
// The code no feature has: its objects are the unclassified ones.
constexpr const char* kUnclassifiedCode = "99999999";

// Every cell of the legend, row by row.
std::vector<TSampleCell> SampleLegendCells();

// The classification: a graph and a feature for every classified cell, for
// the cell labels and the cell frames, and the attribute definitions captions
// read. False when the file cannot be written.
bool WriteSampleClassification(const std::string& FileName);
// The features (and graphs) the classification holds for the sample sheet,
// the hydrography and relief samples and the map of both generations.
int32_t SampleTopoClassCount();

// The legend map's grid: ten columns of cells kCellW metres wide (easting)
// and kCellH metres high (northing), the first row on top, the lower left
// corner of the grid at (kLegendX0, kLegendY0) (northing, easting).
constexpr int32_t kLegendColumns = 10;
constexpr double kCellW = 1200, kCellH = 800;
constexpr double kLegendX0 = 6000000, kLegendY0 = 7400000;
// The scale written in the headers of the sample maps.
constexpr int32_t kSampleScale = 100000;

std::vector<TSfRawObject> LegendMapObjects();
// Objects of the second map, lying over the lower right of the legend.
std::vector<TSfRawObject> OverlapMapObjects();
// Objects of the map in degrees (X latitude, Y longitude) near 55.5 N, 37.5 E.
std::vector<TSfRawObject> DegreeMapObjects();

// The file names of the sample maps: the legend, the map over it, the map
// in degrees, the map of both generations of the file set and the sample
// sheet (SampleSheet.h).
extern const char* const kSampleMapNames[];
constexpr int32_t kSampleMapCount = 6;

// Writes every sample map into Dir.
bool MakeSampleMaps(const std::string& Dir);
// Writes "main_RSC.cls" into Dir.
bool MakeSampleClassification(const std::string& Dir);
// Writes the symbol libraries named after the program into Dir.
bool MakeSampleSymbols(const std::string& Dir);

// The sample rasters, written with the program's raster writer over the
// sample sheet (SampleSheet.h) in its own coordinates, each with its
// ".corners" (easting, northing of the corner cells' centres): a shaded
// RGB picture of the sheet's relief and lakes, the same picture in the 256
// colours of its ".palette", and a DEM of 2-byte heights in whole metres
// over the sheet's frame (undefined, 9999, beyond it).
extern const char* const kSampleRasterNames[];
constexpr int32_t kSampleRasterCount = 3;
// Their cells are kSampleRasterCell metres square; they cover the sheet's
// frame and kSampleRasterMargin metres round it (the sheet's title too),
// their edges on whole cells.
constexpr double kSampleRasterCell = 10;
constexpr double kSampleRasterMargin = 500;
constexpr int16_t kSampleDemUndefined = 9999;
struct TSampleRasterPlace {
  double North = 0, West = 0;  // the outer edges of the top row and the left column
  uint32_t Width = 0, Height = 0;
  // The northing of a row's and the easting of a column's cell centres.
  double X(double Row) const;
  double Y(double Col) const;
};
TSampleRasterPlace SampleRasterPlace();
bool MakeSampleRasters(const std::string& Dir);
