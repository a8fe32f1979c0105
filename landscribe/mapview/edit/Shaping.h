// Shaping the line being drawn: right angles at the last or an inserted
// point, a rectangle or a circle through three points. The line stays in
// its own coordinates; with Plane false they are degrees (X latitude, Y
// longitude) and the construction is made in metres, in the transverse
// Mercator plane of the 6-degree zone of the first point on the Krasovsky
// ellipsoid, so that right angles are right angles on the ground.
#pragma once
#include <cstdint>

#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;
class TPolyPolyLineM;

// Degrees to and from the zone's plane (zone of the longitude Y of P).
struct TShapePlane {
  bool Plane = true;
  int32_t Zone = 0;
  TShapePlane(bool PlaneCoords, const TPointDouble& First);
  TPointDouble To(const TPointDouble& P) const;
  TPointDouble From(const TPointDouble& P) const;
};

// True when a point was moved; a line still too short for a right angle is
// left as drawn, which is the normal case while it is being drawn, so the
// answer is not a success to act on.
bool SquareLastPoint(TPolyMetric& Line, bool Plane);
bool SquarePointAt(int32_t Index, TPolyMetric& Line, bool Plane, bool InsBeg);
[[nodiscard]] bool MakeRectangleBy3Points(TPolyMetric& Line, bool Plane);
[[nodiscard]] bool MakeCircleBy3Points(TPolyMetric& Line, bool Plane, double StepDeg);
// The last point moved onto the perpendicular to the first side through
// the first point (where it meets the last side), and the line closed.
// When that point lies farther than 1.2 times the line's extent from the
// first point: "Ортогональное замыкание невозможно!", the line closed as it
// is, false. False, unchanged, for anything but one part of more than 3
// points or a first side of no length.
[[nodiscard]] bool CloseOrthogonally(TPolyMetric& Line, bool Plane);
// The right-angle point for the cursor (screen X, Y) next to vertex Index
// of Line (common plane), on the side new points go: the screen point
// (Xout, Yout) at the cursor's distance from the vertex, square to the
// vertex's neighbour on the other side. Degree maps (MetricCoords false)
// are squared in metres.
[[nodiscard]] bool OrthoPointAtCursor(int32_t X, int32_t Y, int32_t Index, int32_t& Xout, int32_t& Yout,
                        const TPolyPolyLineM& Line);

inline constexpr const char* kNoOrthoCloseText = "Ортогональное замыкание невозможно!";
