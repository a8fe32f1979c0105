// Placing and drawing one drawing object (`saveobj`): the rule shared by
// vector signs, the signs of line styles and those of fill borders. Points
// in sign units are taken relative to an anchor, scaled by Kx and Ky, turned
// by a whole-degree angle (clockwise on screen) and moved to a target pixel.
#pragma once
#include <cstdint>

#include "landscribe/mapview/symbols/SymbolRecords.h"

namespace gdi {
class Canvas;
}

// Rounds to the nearest integer, halves to even, clamped to a range whose
// sums and differences still fit in an int (far corners, huge scales); NaN
// gives 0.
int32_t RoundPx(double v);

// The angle as drawing uses it: 0 is 360, beyond +-360 the remainder.
int32_t NormalizeSignAngle(int32_t angle);

// Draws `o` with the anchor (ax, ay) at (X, Y). The pen and brush of the
// canvas are restored afterwards; the canvas pen's mix is kept for the
// object's own pen and brush.
void DrawSignObject(gdi::Canvas& c, const TDrawObj& o, int32_t ax, int32_t ay, int32_t X, int32_t Y, float Kx,
                    float Ky, int32_t angle, bool fill);
void DrawSignObjects(gdi::Canvas& c, const TDrawObjs& objs, int32_t ax, int32_t ay, int32_t X, int32_t Y, float Kx,
                     float Ky, int32_t angle, bool fill);
