// The sheet-frame object of a map (a closed line "13000000" through the
// four corners of its sheet, every side in four parts along the map's
// projection), and what the passport takes from a map's objects: their
// extent and the corners of a frame object already drawn.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"

class ISFFile;

inline constexpr const char* kFrameCode = "13000000";
// The points of a frame object: four sides of four parts, closed.
constexpr int32_t kFramePoints = 17;

// Appends the frame P1, P2, P3, P4, P1 to SF (Swap: the points are given
// with X and Y exchanged), "180" := Text when it is not empty. The sides
// are divided in geodetic coordinates: degrees on a B,L map, through the
// inverse and forward projection otherwise (transverse Mercator in the
// zone of the corners' eastings, Mercator); a Lambert map has no
// projection parameters in its header, and its sides are divided in the
// plane. False, nothing created, for projection or system 0 and when a
// point does not convert.
[[nodiscard]] bool CreateFrameObject(const TPointDouble& P1, const TPointDouble& P2, const TPointDouble& P3, const std::string& Text,
                       bool Swap, ISFFile* SF, int32_t Projection, int32_t SistKoord, const TPointDouble& P4);

// The extent of the stored extents of all objects; false (G untouched)
// for a map without objects.
[[nodiscard]] bool CalcMapObjectsExtent(ISFFile* SF, TGabarit& G);

// Walks the objects "13000000" in record order: each must be a readable
// line whose contour has four corners of 60 to 120 degrees, else the walk
// ends; each such object overwrites C (Swap: X and Y exchanged first).
// True when at least one gave corners.
[[nodiscard]] bool FindFrameObjectCorners(ISFFile* SF, bool Swap, TPointDouble (&C)[4]);
