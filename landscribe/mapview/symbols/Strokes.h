// The stroke primitives of line styles and of fill borders: the offset
// (parallel) line, the dash walk, signs along a line and at its ends, and
// the drawing of a style's elements in their order, on an open polyline or
// on a closed ring.
//
// All lengths are device pixels; points are integer pixels with Y growing
// downwards. A positive offset lies to the left of the direction of travel
// as seen on screen. The canvas pen's mix (copy, or NOT to invert) is kept
// for everything drawn; pen and brush are restored afterwards.
#pragma once
#include <cstdint>
#include <vector>

#include "landscribe/mapview/symbols/SymbolRecords.h"

namespace gdi {
class Canvas;
}

// The points of p without consecutive repeats.
void CleanRepeats(const gdi::Point* p, int n, std::vector<gdi::Point>& out);

// The line parallel to p0..p(n-1) at distance d, n points: the ends moved
// square to their segments, each inner vertex where the two shifted
// segments cross (kept near the vertex when they nearly meet, the middle
// when they are parallel). Far corners are clamped to stay drawable.
void OffsetLine(const gdi::Point* p, int n, double d, std::vector<gdi::Point>& out);
// The same for a closed ring p0..p(n-1) (p(n-1) = p0): n points, the corner
// at p0 joined like every other.
void OffsetRing(const gdi::Point* p, int n, double d, std::vector<gdi::Point>& out);

// Dashes along p0..p(n-1) (no consecutive repeats): the first dash starts
// `phase` pixels from the start, dashes run on across vertices, and all go
// into one path stroked once with a flat-capped geometric pen. Nothing when
// dash + gap is 0 or less (the walk would never advance).
void DashWalk(gdi::Canvas& c, const gdi::Point* p, int n, int32_t phase, int32_t dash, int32_t gap, int32_t width,
              gdi::Color color);

// Signs at arc lengths phase + spacing/2 + i*spacing along the whole line,
// turned with the line when `orient`. Nothing for a spacing of 0 or less.
void SignsAlongLine(gdi::Canvas& c, const gdi::Point* p, int n, int32_t phase, int32_t spacing, bool orient,
                    const TSignListRec& list, const TDrawObjs& objs);

// The start signs at p0 and the end signs at p(n-1), turned along the first
// and last segment, and the middle signs at half the length.
void SignsAtEnds(gdi::Canvas& c, const gdi::Point* p, int n, const TSignListRec& start, const TDrawObjs& startObjs,
                 const TSignListRec& end, const TDrawObjs& endObjs, const TSignListRec& middle,
                 const TDrawObjs& middleObjs, bool middleOrient);

// A polyline (or, when `closed`, the polygon of a ring without its closing
// point) stroked through a path with a flat-capped, round-joined geometric
// pen. Nothing for a width of 0 or less.
void StrokeLine(gdi::Canvas& c, const gdi::Point* p, int n, int32_t width, gdi::Color color, bool closed);

// The pen of a simple-line element: its pen style, width and colour.
gdi::Pen SimpleLinePen(const TSimpleLineEl& e, gdi::PenMode mix);

// Draws the used elements of a style on p0..p(n-1) (cleaned of repeats):
// order 0 first, equal orders in kind order and slot order; an order that
// is negative or not below the number of used elements is never drawn.
// `closed`: p is a ring (p(n-1) = p0) drawn as a closed figure. `pens`, when
// given, are the prepared pens of the simple-line elements.
void DrawStyleElements(gdi::Canvas& c, const TLineStyle& s, const gdi::Pen* pens, const gdi::Point* p, int n,
                       bool closed);
