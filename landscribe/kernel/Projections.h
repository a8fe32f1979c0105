// Map projections between geodetic B, L (radians) and plane coordinates
// (metres): Gauss-Krueger and transverse Mercator/UTM in 6-degree zones,
// Mercator on the ellipsoid and on the sphere, Lambert conformal conic with
// one and two standard parallels.
//
// Gauss-Krueger and transverse Mercator: X is the northing, Y the easting;
// a full easting carries the zone in its millions,
// Y = zone * 1 000 000 + 500 000 + easting from the central meridian, with
// no false northing south of the equator. Zone n spans 6(n-1) to 6n degrees
// east; zones west of Greenwich continue the numbering downwards (0, -1, ...).
// Mercator and Lambert return (E, N): easting first, northing second.
#pragma once

#include "landscribe/kernel/Geodesy.h"

// Projection numbers of a map's passport.
enum TProjKind : int {
  ProjNone = 0,
  ProjGauss = 1,
  ProjUTM = 2,
  ProjGeodetic = 3,
  ProjMercator = 4,
  ProjLambert1 = 5,
  ProjLambert2 = 6,
};

// Zone of a longitude given in degrees.
int CalcNZoneByL(double LDeg);
// Zone of a full easting in metres.
int CalcNZoneByY(double Y);

// Gauss-Krueger series bound to the Krasovsky ellipsoid.
void TransBL_XY_Gauss(double B, double L, double& X, double& Y);
void TransXY_BL_Gauss(double X, double Y, double& B, double& L);

// Transverse Mercator on any ellipsoid; Gauss selects scale 1.0, otherwise
// UTM's 0.9996. The zone form returns the bare easting from the central
// meridian of zone NZone.
void TransBL_XY_TMZone(int NZone, const TParEll& ParEll, bool Gauss, double B, double L,
                       double& X, double& Y);
void TransBL_XY_TM(const TParEll& ParEll, bool Gauss, double B, double L, double& X, double& Y);
// Inverse about the central meridian: Y is the easting from it, L comes back
// as the longitude from it.
void TransXY_BL_TMCore(const TParEll& ParEll, bool Gauss, double X, double Y, double& B,
                       double& L);
void TransXY_BL_TM(const TParEll& ParEll, bool Gauss, double X, double Y, double& B, double& L);
// Inverse for zone NZone from a full easting.
void TransXY_BL_TMZone(int NZone, const TParEll& ParEll, bool Gauss, double X, double Y,
                       double& B, double& L);

// Mercator with standard parallel 0 and central meridian 0.
void TransBL_XY_Merc(const TParEll& ParEll, double B, double L, double& E, double& N);
void TransXY_BL_Merc(const TParEll& ParEll, double E, double N, double& B, double& L);
// Mercator on the sphere of radius 6378137 m.
void TransBL_XY_MercSphere(double B, double L, double& E, double& N);
void TransXY_BL_MercSphere(double E, double N, double& B, double& L);

// Lambert helpers m(phi) and t(phi).
double CalcLambertM(const TParEll& ParEll, double Phi);
double CalcLambertT(const TParEll& ParEll, double Phi);

// Lambert with two standard parallels Phi1, Phi2 and the false origin
// (PhiF, LamF); no false easting or northing.
void TransBL_XY_Lamb2(const TParEll& ParEll, double B, double L, double Phi1, double Phi2,
                      double PhiF, double LamF, double& E, double& N);
// False (and B = L = 0) when the latitude does not converge in 100 passes.
[[nodiscard]] bool TransXY_BL_Lamb2(const TParEll& ParEll, double E, double N, double Phi1, double Phi2,
                      double PhiF, double LamF, double& B, double& L);
// Lambert with one standard parallel Phi0 (also the origin latitude) and the
// central meridian Lam0; scale 1.
void TransBL_XY_Lamb1(const TParEll& ParEll, double B, double L, double Phi0, double Lam0,
                      double& E, double& N);
[[nodiscard]] bool TransXY_BL_Lamb1(const TParEll& ParEll, double E, double N, double Phi0, double Lam0,
                      double& B, double& L);
