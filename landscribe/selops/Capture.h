// Capture of objects and holes with the mouse: a click or a rubber-band
// rectangle of the select tool, and the polygon drawn in select-in-area
// mode. Each fills the candidates and merges them into the selection.
#pragma once
#include <cstdint>

#include "landscribe/kernel/GeomUnit.h"

class ISFFile;
class TPolyMetric;

// The record extent of the current object of SF, normalised.
TGabarit RecordExtent(ISFFile* SF);

// Modes of the capture: how the candidates are merged.
enum : int32_t { kCaptureOverwrite = 1, kCaptureAdd = 2, kCaptureRemove = 3 };

// A drag of at most kClickSlop pixels in each direction is a click, which
// captures in a box of kClickHalf pixels about the press point.
inline constexpr int32_t kClickSlop = 5;
inline constexpr int32_t kClickHalf = 7;

// R in paint-box pixels, taken into each map's own coordinates through the
// inverse of its KoefLocScr (the extent of R's four corners there). False,
// nothing changed, when Mode is not 1, 2 or 3.
[[nodiscard]] bool CaptureObjectsInRect(const TRect& R, int32_t Mode, bool Holes, bool Full);
// The engine: Area holds two corner points in map units, the same for
// every map. False, and nothing changed, when Mode is not 1, 2 or 3.
[[nodiscard]] bool CaptureObjects(const TPolyMetric& Area, bool Click, int32_t Mode, bool Holes, bool Full);
// Every object inside (Full) or touching the polygon replaces the selection
// (with the loss question); Count := the size of the selection. Returns 1.
// The polygon is in the own coordinates of map PolygonMap, and goes into
// every other map's own through the maps' transforms to the screen, as the
// rectangle does; with PolygonMap 0 it is taken as it is in every map.
int32_t CaptureObjectsInPolygon(const TPolyMetric& Polygon, bool Full, int32_t& Count, int32_t PolygonMap = 0);
