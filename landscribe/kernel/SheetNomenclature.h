// Geodetic coordinates in degrees: the name of the 1:200,000 map sheet that
// holds a point, conversions between decimal degrees and degrees, minutes
// and seconds, snapping of a sheet frame to the sheet grid of a scale, and
// the corners of a frame polygon. The routines keep no state.
//
// B is the latitude (positive north), L the longitude (positive east). A
// 1:1,000,000 sheet is 4 degrees of latitude by 6 of longitude: its row
// letter is "A".."U" for Trunc(|B| / 4) = 0..20, its column 1..60 counts
// from 180 W eastwards. It holds 6 x 6 sheets of 1:200,000 (40 minutes by
// 1 degree), numbered 1..36 row by row from the north-west corner; from
// |B| = 60 on two neighbouring columns form one sheet, which takes the
// number of its western half.
#pragma once

#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;

// Name ("N-37-02") and short code ("n55e37c": hemisphere and whole degrees
// of the sheet's south edge, hemisphere and whole degrees of its west edge,
// then s, c or n for a south edge at 0, 1/3 or 2/3 of its degree). False,
// leaving Name and Code untouched, outside -180 < L < 180 and |B| < 84,
// where the sheet grid has no column or row letter. South of the equator
// the sheets are numbered from their north-west corner as well.
[[nodiscard]] bool GetNomenclature200(std::string& Name, std::string& Code, double L, double B);

// Number 1..36 of the cell that holds (L, B) in the sheet with the given
// bounds, with W and S the cell's west and south edges. A point on the
// bounds' edge (or slightly outside) counts to the nearest cell; 0, with W
// and S the sheet's south-west corner, for empty bounds or a point that is
// not a number.
int32_t CalcSheet200Numb(double& W, double& S, double Lmin, double Bmin, double Lmax, double Bmax,
                         double L, double B);

// Every component keeps the sign of V: -30.5 is -30 degrees -30 minutes.
void DegToDegMinSec(double V, double& Deg, double& Min, double& Sec);
void DegMinSecToDeg(double Deg, double Min, double Sec, double& V);
void DegToDegMin(double V, double& Deg, double& Min);
void DegMinToDeg(double Deg, double Min, double& V);

// V snapped to a whole multiple of Step minutes (halves to even); 60 minutes
// carry into the degrees. True; V is left as it is for Step 0 or a V that is
// not a finite number.
[[nodiscard]] bool RoundDegToMinStep(int32_t Step, double& V);

// Snaps the latitudes (X) and longitudes (Y) of the four corners to the
// sheet grid of Scale: 1:50,000, 1:100,000, 1:200,000 or any smaller scale
// (whole degrees). False, the frame unchanged, for other scales.
[[nodiscard]] bool RoundFrameToSheet(int32_t Scale, TFrameDouble& Frame);

// The first four vertices of a closed one-part polygon whose angle lies
// between 60 and 120 degrees, the closing vertex examined last. The metric
// is cleaned in place first (exact repeats removed, parts closed). False
// for fewer than 5 points, another part count or fewer than four such
// vertices (the corners found so far are kept, the others are (0, 0)).
[[nodiscard]] bool FindRectCorners(TPolyMetric& Metric, TPointDouble& C1, TPointDouble& C2, TPointDouble& C3,
                                   TPointDouble& C4);
