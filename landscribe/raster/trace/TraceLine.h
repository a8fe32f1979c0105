// Semi-automatic line tracing: one key press extends the map window's
// edited line along a thin line of the one-byte trace raster (usually the
// skeleton of the colour separation). The walk starts at the line's last
// vertex, decides at forks, may jump small gaps, and the walked path,
// thinned and smoothed, is appended to the line in map coordinates.
// Consecutive steps on one line share the visited pixels of TraceChain, so
// a step never walks back over what an earlier one traced.
#pragma once
#include <cstdint>

#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;
namespace ui {
class PaintBox;
}

// Opens the raster named by TraceRastrName and loads its pixels into
// TracePixels, once until the rasters are reopened.
void OpenTraceRaster();
// One trace step from the edited line's last vertex; CursorX, CursorY the
// cursor on the map surface, Show the animation (when the option asks for
// it) and the scroll or redraw at the end.
void TraceLineStep(int32_t CursorX, int32_t CursorY, bool Show);

// Map point (X northing, Y easting) to the trace pixel (column, row, 1-based,
// whole numbers) through the trace raster's georeference, and back.
TPointDouble MapToTracePixel(const TPointDouble& P);
TPointDouble TracePixelToMap(const TPointDouble& P);
// The raster-view pixel of the first vertex back from the edited line's end
// lying MinDist or more from its last vertex (the farthest when none does).
[[nodiscard]] bool FindDirectionVertex(double MinDist, TPoint& D);
// Draws Path (trace pixels) on the map surface point by point in yellow
// with black and yellow square marks, pausing Delay ms after each point.
void ShowTraceProgress(const TPolyMetric& Path, ui::PaintBox* PaintBox, int32_t Delay);

// The main window's keys: F traces one step from the cursor (the trace
// raster opened when named), B opens the trace raster, Esc (and a line
// committed or abandoned) forgets where the tracing stood. F and B do
// nothing while a step runs; a line let go while a step is drawn gets
// nothing from that step.
void TraceKeyStep(int32_t CursorX, int32_t CursorY);
void TraceKeyOpen();
void ClearTraceState();
