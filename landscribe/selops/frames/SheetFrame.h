// The sheet-frame operations of the page "Объекты": the frame of a map is
// its first object (in record order) whose code matches the frame mask;
// objects reaching beyond it are selected, cut to it or deleted, and
// vertices near it are pulled onto it. The maps are edited in place, with
// no undo step; the frame itself is never selected, cut or moved.
#pragma once
#include <cstdint>
#include <string>

class TPolyMetric;

// The largest distance from a point of Obj lying outside Frame (or inside
// a hole of it) to the frame's contour; false (Dist 0) when Obj has no
// point or Frame fewer than 3.
[[nodiscard]] bool MaxDistanceOutsideFrame(const TPolyMetric& Obj, const TPolyMetric& Frame, double& Dist);

// Replaces the selection (after the loss question) by the objects that
// reach farther than Eps beyond their map's frame.
void SelectObjectsBeyondFrame(const std::string& Mask, bool OnlySelected, double Eps = 0);

// Deletes the objects beyond the frame and replaces those crossing it by
// their pieces inside it, appended with the cut object's code and
// attributes. A cut object goes only when every piece was written.
void CutObjectsByFrame(const std::string& Mask, bool OnlySelected, bool Cut, bool DeleteWhollyOutside,
                       bool DeleteCentreOutside);

// Pulls the vertices of the first part of each object within Eps metres of
// a frame vertex or edge onto it. Counts the objects written and their
// moved points. PlaneCoords false: geodetic maps, measured in the
// transverse Mercator zone of the frame.
void ExtendObjectsToFrame(bool OnlySelected, const std::string& Mask, bool PlaneCoords, int32_t& CountObjects,
                          int32_t& CountPoints, double Eps);
