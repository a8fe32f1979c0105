// A boundary around the height points of the hydrography (spot heights and
// water-edge marks): the convex one, or a concave one that bends every
// edge longer than a characteristic distance inward; written as an area
// object into "Capsule.sf".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class ISFFile;
class TSpatInd;

// The first point of every point object with a value in Attr1, or else in
// Attr2. False when the map cannot be rewound.
[[nodiscard]] bool CollectHeightPoints(ISFFile* SF, std::vector<TPointDouble>& Points, const std::string& Attr1,
                         const std::string& Attr2);
// The convex boundary as indices into Points, closed (the first index
// again at the end), from the points of smallest X, largest Y, largest X
// and smallest Y in that order; points on an edge are part of it. False
// (and Hull empty) for fewer than three distinct points or all on a line.
[[nodiscard]] bool ConvexHull(const std::vector<TPointDouble>& Points, std::vector<int32_t>& Hull);
// The points filed in a grid of about PointsPerFrame points a frame, point
// i of Points as index1 i + 1. False for no point or no memory.
[[nodiscard]] bool MakeHullIndex(const std::vector<TPointDouble>& Points, int32_t PointsPerFrame, TSpatInd& Index);
constexpr int32_t kConcaveHullPointsPerFrame = 10;
// Bends every edge of Hull longer than Distance toward the inside: of the
// points inside the boundary in the frames of Index along the edge (and
// the ring of frames around them), the one whose circle through both edge
// ends has its centre farthest back is inserted when neither new edge
// crosses the boundary and the angles at both ends of the edge are at most
// 130 degrees; repeated until nothing changes. Index holds Points
// (MakeHullIndex).
void RefineHullConcave(TSpatInd& Index, const std::vector<TPointDouble>& Points, const std::vector<int32_t>& Hull,
                       std::vector<int32_t>& Out, double Distance);
// The same over an index of kConcaveHullPointsPerFrame points a frame;
// Out := Hull when none can be made.
void RefineHullConcave(const std::vector<TPointDouble>& Points, const std::vector<int32_t>& Hull,
                       std::vector<int32_t>& Out, double Distance);
// Appends an area object 31111000 with Boundary to SF and saves the map as
// FileName. An empty boundary writes nothing (false).
[[nodiscard]] bool WriteHullObject(const std::string& FileName, ISFFile* SF, const std::vector<TPointDouble>& Boundary);
// "Формирование невып. оболочки" and "Формирование ВЫПУКЛОЙ об.": the
// boundary of SF's height points into "Capsule.sf" of the current folder.
// False, silently, with fewer than three height points; a boundary that
// cannot be saved is told with the file's name.
[[nodiscard]] bool BuildHydroHull(ISFFile* SF, int32_t Distance);
[[nodiscard]] bool BuildConvexHydroHull(ISFFile* SF);
