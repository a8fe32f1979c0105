// Right-angle correction of almost rectangular areas: every corner of the
// outer contour near 90 degrees, at least one not exactly, becomes exact.
// Geometry is measured in metres: geodetic metrics go to Gauss-Krueger in
// the zone of their first point and back. Holes are left as they are.
#pragma once
#include <string>

class TPolyMetric;

// Every corner of the first part within MaxDev degrees of 90 and at least
// one off by more than MinDev. Closes the metric and removes repeated
// points.
[[nodiscard]] bool IsNearlyRectangular(TPolyMetric* Metric, double MinDev, double MaxDev);
// Makes every corner of the first part a right angle in place, the longest
// edge keeping its line and the number of points staying; false for three
// corners or fewer.
[[nodiscard]] bool OrthogonalizeContour(TPolyMetric& Metric);
// On success Metric holds the corrected geometry; otherwise it is
// unchanged. Scratch is the caller's work buffer.
[[nodiscard]] bool MakeRightAngles(bool PlaneCoords, TPolyMetric& Metric, TPolyMetric& Scratch, double MinDev, double MaxDev);

// The buttons of the group " Площ. об. с углами, близкими к 90 ".
void SelectNearlyRectangular(bool OnlySelected, double MinDev, double MaxDev);
void CorrectNearlyRectangular(bool OnlySelected, double MinDev, double MaxDev);
// The active object of the active map; false (nothing written) when it is
// no area, cannot be corrected or written.
[[nodiscard]] bool CorrectActiveObjectAngles(double MinDev, double MaxDev);

inline constexpr const char* kNotCorrectedMessage = "Объект не исправлен!";
