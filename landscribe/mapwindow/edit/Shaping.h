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

// Degrees to and from the zone's plane (zone of the longitude Y of P).
struct TShapePlane {
  bool Plane = true;
  int32_t Zone = 0;
  TShapePlane(bool PlaneCoords, const TPointDouble& First);
  TPointDouble To(const TPointDouble& P) const;
  TPointDouble From(const TPointDouble& P) const;
};

bool SquareLastPoint(TPolyMetric& Line, bool Plane);
bool SquarePointAt(int32_t Index, TPolyMetric& Line, bool Plane, bool InsBeg);
bool MakeRectangleBy3Points(TPolyMetric& Line, bool Plane);
bool MakeCircleBy3Points(TPolyMetric& Line, bool Plane, double StepDeg);
