// The section of a triangle by a level, the same two points the kernel's
// CalcTriangleSection gives, bit for bit, at a fraction of its cost: the
// kernel cuts each edge in the (X, H) and (Y, H) planes by a level line
// running from -3.4e38 to 3.4e38 in extended precision, after checks that
// an end of that line coincides with an end of the edge. Those checks can
// only succeed for coordinates near the far ends; below kLevelSectionFar
// they are left out and the same operations run in the same order. Larger
// or non-finite coordinates go to the kernel's routine.
#pragma once

#include "landscribe/kernel/MyTypes.h"

constexpr double kLevelSectionFar = 1e37;

bool LevelSection(const TXYZ& V1, const TXYZ& V2, const TXYZ& V3, TPointDouble& P1, TPointDouble& P2, double H);
