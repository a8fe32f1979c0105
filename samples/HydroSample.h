// Hydrography test maps made by code, for the hydrography's tests and
// benchmarks: an analytic relief of parallel valleys falling to a sea, its
// contours, rivers along the valley floors with tributaries, lakes with
// water-edge marks, spot heights on the ridges, a long narrow areal river, a
// water body with islands and the sheet frame. The generator knows every
// river link's flow direction and the true height of every vertex.
//
// Geometry (metres, X northing, Y easting, from the corner (kHydroX0,
// kHydroY0)): the sea lies below X = 0; river k runs down its valley at
// Y = (k + 0.5) * D from X = Top to the coast at X = 0; the relief is
// H(x, y) = kHydroSlope * x + kHydroRidge * (1 - cos(2 pi dy / D)), dy the
// distance across the valley from its floor, so heights fall along every
// valley to the sea (0 at the coast) and up the sides to the ridges.
// With several rows the whole scene but the frame is repeated, row r
// shifted by r * (Top + 1000) in X (the relief holds from each row's own
// corner); the frame surrounds every row, and the record numbers of the
// sea, the areal river and the island lake are those of the first row.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

struct THydroSampleParams {
  int32_t Rivers = 2;          // main rivers, one valley each
  int32_t LinksPerRiver = 3;   // links (line objects) along a main river
  int32_t Tributaries = 1;     // tributaries per main river, one link each
  int32_t PointsPerLink = 7;   // at least 5
  int32_t LakesPerRiver = 1;   // lakes on the ridge beside each valley
  uint32_t Seed = 1;           // which links run against the flow
  int32_t Rows = 1;            // rows of valleys one above the other, each with its sea
  double AreaRiverStep = 0;    // > 0: a vertex that often (metres) along the areal river's banks
};

// One river link as written.
struct THydroSampleLink {
  int32_t NumbZap = 0;     // record number in the map
  int32_t River = 0;       // valley number, from 0
  bool Tributary = false;
  int32_t Direct = 1;      // 1: the points run with the flow, -1 against it
  std::vector<TPointDouble> Points;  // map coordinates
  std::vector<double> Heights;      // true height of every vertex
  std::vector<int32_t> MarkVertices;  // vertices (1-based) carrying a water-edge mark
};

struct THydroSampleLake {
  int32_t NumbZap = 0;
  double Level = 0;       // its true water level
  int32_t Marks = 0;      // water-edge marks on its contour (all of the level)
};

struct THydroSample {
  std::vector<THydroSampleLink> Links;
  std::vector<THydroSampleLake> Lakes;
  int32_t SeaNumbZap = 0;
  int32_t FrameNumbZap = 0;
  int32_t AreaRiverNumbZap = 0;
  int32_t IslandLakeNumbZap = 0;  // localisation 9, with a height
  int32_t Marks = 0;              // water-edge marks written
  int32_t SpotHeights = 0;        // spot heights written
  int32_t Contours = 0;           // contour objects written
};

constexpr double kHydroX0 = 6000000, kHydroY0 = 7500000;  // in the Gauss-Krueger zone 7
constexpr double kHydroValley = 2000;   // D: the width of one valley
constexpr double kHydroTop = 10000;     // the upper edge of the land
constexpr double kHydroSlope = 0.01;    // fall along a valley per metre
constexpr double kHydroRidge = 40;      // rise from a valley floor to its ridge

// Codes of what the generator writes.
constexpr const char* kHydroRiverCode = "31110000";
constexpr const char* kHydroAreaRiverCode = "31120000";
constexpr const char* kHydroLakeCode = "31210000";
constexpr const char* kHydroSeaCode = "31230000";
constexpr const char* kHydroMarkCode = "31500000";
constexpr const char* kHydroSpotCode = "12500000";
constexpr const char* kHydroContourCode = "21100000";
constexpr const char* kHydroFrameCode = "13000000";

// The relief at a point given relative to the corner.
double HydroSampleHeight(double x, double y);

class TArrGroupLinkExt;

// Appends to Network one group per valley holding its river links (line
// links with their points and record numbers, in the order of Truth).
void AddHydroSampleNetwork(const THydroSample& Truth, TArrGroupLinkExt& Network);

// Writes the map (new generation) and fills Truth. False when it cannot be
// written.
bool MakeHydroSampleMap(const std::string& FileName, const THydroSampleParams& Params, THydroSample& Truth);
