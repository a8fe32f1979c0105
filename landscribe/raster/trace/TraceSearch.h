// The neighbourhoods and searches that line tracing composes: the 3 x 3
// neighbourhood of a trace pixel and the opening, closing and choosing of
// its neighbours; the ring and sector searches for start and continuation
// pixels; crossings and the passing of a crossing whose side branch is a
// dead end; the direction at the end of a walked chain; the jump over a
// small gap; and the rightmost or leftmost branch at a fork.
//
// The trace raster is held whole in memory (Data, Width x Height bytes, a
// 0 byte a line pixel, any other value background); pixel positions are
// 1-based, the byte of (X, Y) being (Y - 1) * Width + X - 1. A neighbour
// slot is open when it holds a line pixel and is not closed. Visited tests
// go to the index of a TTraceObj (a null chain: no index). The program-wide
// chain (TraceChain) is the one the walk, the crossing search and the
// branch probes consult.
//
// Direction angles are in degrees, 0 <= a < 360: 0 towards decreasing
// columns, 90 towards increasing rows, 180 towards increasing columns, 270
// towards decreasing rows.
#pragma once
#include <cstdint>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/raster/RasterWorkObjects.h"

// The byte of pixel (X, Y), which must lie inside the raster.
inline uint8_t GetTracePixel(int32_t X, int32_t Y, int32_t Width, const uint8_t* Data) {
  return Data[(int64_t(Y) - 1) * Width + X - 1];
}
// Position (0, 0), every slot closed, empty and without offsets.
void InitPixelTrace(TPixelTrace& P);
// P := the neighbourhood of (X, Y); false, P emptied, for null Data or a
// pixel outside 1..Width, 1..Height.
[[nodiscard]] bool BuildPixelTrace(int32_t X, int32_t Y, const uint8_t* Data, TPixelTrace& P, int32_t Height, int32_t Width);
int32_t CountOpenNeighbours(const TPixelTrace& P);
// 0 and (X, Y) := the first open slot's pixel; else 1 when exactly one
// slot holds a line pixel (a line end), 2 otherwise (closed).
int32_t NextTracePixel(const TPixelTrace& P, int32_t& X, int32_t& Y);
void CloseNeighbourAt(int32_t X, int32_t Y, TPixelTrace& P);
void CloseVisitedNeighbours(const TTraceObj* Index, TPixelTrace& P);
// Closes the N-th open slot and gives its pixel; false when there are
// fewer than N.
[[nodiscard]] bool TakeOpenNeighbour(int32_t N, TPixelTrace& P, TPoint& XY);
// Slot K (1..8) open, every other slot closed; false for other K.
[[nodiscard]] bool KeepOnlyNeighbour(int32_t K, TPixelTrace& P);
// With two or more open slots closes the open one nearest to (TX, TY).
[[nodiscard]] bool CloseNeighbourNearest(int32_t TX, int32_t TY, TPixelTrace& P);
// With two or more open slots closes the one facing away from the cursor
// (CX, CY), so that the walk sets off on the cursor's side.
[[nodiscard]] bool CloseNeighbourTowardsBack(int32_t CX, int32_t CY, TPixelTrace& P);

// Direction angle of B seen from A and its quadrant 1..4 (0, 0 for equal
// pixels).
void TraceDirection(int32_t AX, int32_t AY, int32_t BX, int32_t BY, double& Angle, int32_t& Quarter);

// Search modes: 0 any line pixel, 1 a line end (one open neighbour), 2 a
// middle pixel (two), 3 one or two.
// The point itself, then rings 1..R around it (top row left to right,
// right column down, bottom row right to left, left column up, clamped to
// the raster): the first line pixel not in Index that fits Mode.
[[nodiscard]] bool FindTracePixelInRings(int32_t X, int32_t Y, int32_t R, const TTraceObj* Index, int32_t Mode, int32_t Height,
                           int32_t Width, const uint8_t* Data, TPoint& Res);
// The rings without the point itself, keeping only candidates whose
// direction from (X, Y) lies within HalfAngle of Direction.
[[nodiscard]] bool FindTracePixelInSector(int32_t X, int32_t Y, int32_t R, const TTraceObj* Index, int32_t Mode, int32_t Height,
                            int32_t Width, const uint8_t* Data, double HalfAngle, double Direction, TPoint& Res);
// The first pixel of the square (X - R .. X + R) x (Y - R .. Y + R), rows
// outer, not in Index, at which a crossing mask hits. Pixels outside the
// raster read as background.
[[nodiscard]] bool FindCrossingNear(int32_t X, int32_t Y, int32_t R, const TTraceObj* Index, const uint8_t* Data, int32_t Width,
                      int32_t Height, TPoint& Res);
// Walks the branch P's first open slot leads to: 1 it ends freely, 2 it
// closes or meets itself, 3 it is longer than MaxLen, 4 it forks.
int32_t ProbeBranch(TPixelTrace P, TPoint Exclude, int32_t MaxLen, int32_t Height, int32_t Width,
                    const uint8_t* Data);
// At a fork of two branches one of which is a dead end of at most
// MaxDeadLen pixels: Res the crossing pixel with only the other branch
// open, Exit the dead end's first pixel.
[[nodiscard]] bool PassCrossing(const TPixelTrace& P, int32_t MaxDeadLen, const uint8_t* Data, TPoint& Exit, TPixelTrace& Res,
                  int32_t Height, int32_t Width);
// The mean direction of the chain's last pixel seen from up to N earlier
// ones.
[[nodiscard]] bool CalcTraceEndDirection(const TTraceObj& T, int32_t N, double& Angle);
// From T's last pixel, the line end within Radius ahead (HalfAngle around
// the end direction): Res its neighbourhood, appended to T.
[[nodiscard]] bool JumpTraceGap(TTraceObj& T, int32_t Radius, const uint8_t* Data, TPixelTrace& Res, int32_t Height, int32_t Width,
                  double HalfAngle);
// Side 1 keeps only the open slot turning most to the right of the
// direction from (PrevX, PrevY), side 2 the leftmost.
[[nodiscard]] bool ChooseForcedSide(int32_t Side, int32_t PrevX, int32_t PrevY, TPixelTrace& Res, const TPixelTrace& P);
