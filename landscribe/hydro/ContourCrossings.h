// Rivers crossing contour lines: where a river link crosses a contour that
// has a height, the river takes that height (kind 3) at an existing vertex
// near the crossing or at a vertex inserted there. On the network the bend
// of the contour around the crossing also tells the flow: contours of a
// valley point upstream, so the chords of the contour's arms cross the
// river downstream of the crossing. A link digitised against the flow gets
// Direct -1 and a report entry in "otl.spi" (current directory); links
// whose crossings disagree get 0.
//
// The bend is first judged on the contour's vertices c - 3 .. c + 3 around
// the crossing and the river's vertices v - 2 .. v + 2. The test is made
// again on the contour thinned to a vertex about every 75 m and the river
// as far along as the contour's chords reach, so that a river or a contour
// digitised every few metres tells the flow as one digitised every hundred.
// A wrong direction is worse than none: where these readings disagree, or
// the contour thinned to every 150 m bends the other way (a notch, a
// levee, a spur's toe on the bend), the crossing tells no direction. Each
// reading walks the contour as far as it needs (a closed contour round its
// closing point), and an open contour on across a height label's gap to
// the next piece of its level. Where the contour ends first (the sheet
// frame), the thinned reading is made as coarsely as the contour allows,
// and a direction is given only when readings at two scales tell it; a
// closed contour too small for every reading tells one only when the
// coarsest confirms it. A reading beyond the contour's vertices at the
// crossing is not made where the contour crosses the river again in
// between or a chord crosses the river twice. A -1 is reported at the
// crossing.
//
// All crossings are found in one pass of the crossing finder; the flow test
// reads a few contour and river points per crossing (the river's as far as
// the contour's arms reach). A height attribute that is not a number stops
// the routine with EConvertError.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"

class ISFFile;
class TSpisok;
class TLink;
class TGroupLink;
class TGroupLinkExt;

// The report file of the crossings.
constexpr const char* kHydroDebugFile = "otl.spi";

// Stage 2 on HydroGroups. False when the network is empty, the map cannot
// be rewound or no crossing is found ("Пересечений не найдено").
[[nodiscard]] bool ProcessRiverContourCrossings(ISFFile* SF, const std::string& ContourMask, const std::string& AttrH, double Eps);
// The heights of the crossings on the simple chains (HydroChains). False
// without chains, when the map cannot be rewound or without crossings.
[[nodiscard]] bool AddRiverContourCrossings(ISFFile* SF, const std::string& ContourMask, const std::string& AttrH, double Eps);

// Puts H on link Pos of Group at (X, Y): walking the edges from the first,
// a vertex strictly inside the square of half-side Eps takes it, else an
// edge meeting the square of half-side EpsIn gets a new vertex (X, Y)
// (joints kept on the same places); the first edge that qualifies ends the
// walk. Vertex: the point that took the height. False, nothing changed,
// when no edge qualifies or the link has fewer than two points.
[[nodiscard]] bool SetHeightAtCrossing(TGroupLinkExt& Group, int32_t Pos, const TDoubleInt& H, double X, double Y, double Eps,
                         double EpsIn, bool& Inserted, int32_t& Vertex);
// The same on a simple link.
[[nodiscard]] bool SetHeightAtCrossingSimple(TLink& Link, const TDoubleInt& H, bool& Inserted, double X, double Y, double Eps,
                               double EpsIn);

// The network link built from record NumbZap: first match, group by group.
[[nodiscard]] bool FindLinkByNumbZap(int32_t NumbZap, const TGroupLinkExt& Group, int32_t& Pos);
[[nodiscard]] bool FindNetworkLinkByNumbZap(int32_t NumbZap, int32_t& GroupNo, int32_t& Pos);
// The simple link built from record Obj.
[[nodiscard]] bool FindSimpleLinkByObj(int32_t Obj, const TGroupLink& Group, int32_t& Pos);
[[nodiscard]] bool FindSimpleChainLinkByObj(int32_t Obj, int32_t& GroupNo, int32_t& Pos);

// Degrees counter-clockwise from the easting axis of the vector A -> B (X
// northing, Y easting); +90 or -90 when it runs along the northing.
double DirectionAngle(const TPointDouble& A, const TPointDouble& B);
// A - B brought into (-180, 180].
double AngleDifference(double A, double B);
// Adds (map 1, Rec, Vertex, P) to List unless that very entry is listed
// already (found through HydroPointIndex, which keys it by all it holds:
// another point under the same record and vertex number, as the pieces of
// one record have, is listed too).
void AddDebugPoint(const TPointDouble& P, int32_t Vertex, int32_t Rec, TSpisok& List);
