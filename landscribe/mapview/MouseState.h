// The drag state of the map surface and the values the mouse tools leave
// for the line tools, the profile and the map cutting: set by the shell's
// mouse dispatcher, read below it.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/GeomUnit.h"

extern bool MiddlePan;         // the view drag began with the middle button
extern bool PanDragging;       // a view drag is in progress
extern TRect PanAnchor;        // Left, Top: where it began; Right, Bottom: last shown
extern bool VertexDragging;    // a vertex of the edited object is dragged
extern bool CaptureArmed;      // the next click captures vertices of another object
extern bool CaptureSourcePicked;
extern int32_t LastTinMap;     // map of the triangulation of the last profile
extern double MeasureSum, MeasureLength;

// The name of an open map (any spelling of its path): a map cut must not
// write over it.
[[nodiscard]] bool IsOpenMapName(const std::string& FileName);
