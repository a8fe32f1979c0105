// Joining of strokes (two-point segments, as contour lines come out of a
// grid cell by cell) into polylines, and two small helpers of the same
// module.
#pragma once

#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"

// Lines := the strokes of Strokes chained end to end where their ends meet
// within Eps, one part per line; chains that come back to their start are
// closed exactly. DelDbl drops strokes that repeat another one (in either
// direction) and strokes not longer than Eps first. False, with a message,
// when a part of Strokes has other than 2 points.
[[nodiscard]] bool JoinStrokesToLines(const TPolyMetric& Strokes, TPolyMetric& Lines, bool DelDbl, bool WithProgress,
                        double Eps);
// The same for strokes given as their ends, 2 NStrokes points, stroke s
// (0-based) from Ends[2 s] to Ends[2 s + 1]: no geometry of the strokes
// need be built. False when the memory cannot be had or the ends, twice
// NStrokes, would not fit an int32_t.
[[nodiscard]] bool JoinStrokeEndsToLines(const TPointDouble* Ends, int32_t NStrokes, TPolyMetric& Lines, bool DelDbl,
                           bool WithProgress, double Eps);

// The stroke-end helpers: Cand are end numbers from the index, Ends the
// index's points and Free its index2 list (non-zero while the end is free).
[[nodiscard]] bool IsNearStrokeEnd(const TIntCont& Cand, int32_t Own, const TPointDouble& P, double Eps,
                     const TDoubleDoubleCont& Ends, const TIntCont& Free);
[[nodiscard]] bool FindNearStrokeEnds(const TIntCont& Cand, int32_t Own, const TPointDouble& P, double Eps,
                        const TDoubleDoubleCont& Ends, const TIntCont& Free, TIntCont& Found);
// Closes the last part exactly when it has at least 4 points and its last
// point lies within Eps of its first.
void CloseLastSubObjByEps(TPolyMetric& Metric, double Eps);

// X rounded to the nearest single-precision value and widened back.
double RoundToSingle(double X);

// The first edge (a, a + 1) of Metric, parts in order and parts of fewer
// than 2 points skipped, that meets the box: EdgeInd = a and NearInd = the
// end of the edge nearer to the box's centre (a + 1 on a tie).
[[nodiscard]] bool FindEdgeCrossGabarit(const TPolyMetric& Metric, const TGabarit& Gabarit, int32_t& EdgeInd,
                          int32_t& NearInd);
