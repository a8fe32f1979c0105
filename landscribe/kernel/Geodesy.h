// Reference ellipsoids, geodetic <-> geocentric conversion and datum shifts
// between the datums the program knows (SK-42, SK-95, PZ-90, PZ-90.02,
// WGS-84, WGS-72, NAD27, European 1950, OSGB36, India 1962).
// Angles are radians, lengths metres.
#pragma once

#include <string_view>

#include "landscribe/kernel/MyTypes.h"

// One reference ellipsoid. al is the flattening itself, not its reciprocal.
struct TParEll {
  double a;
  double al;
  double e2;
  std::string_view Name;  // identification only (Windows-1251 text)
};

constexpr int ParEllCount = 30;

// The table of reference ellipsoids. It is valid from program start and
// InitParEll fills it again with the same values.
extern TParEll ParEllTable[ParEllCount];

// The entries the program uses by name.
inline TParEll& ParEllKrasovsky = ParEllTable[0];
inline TParEll& ParEllWGS84 = ParEllTable[1];
inline TParEll& ParEllPZ90 = ParEllTable[2];
inline TParEll& ParEllClarke1880 = ParEllTable[4];
inline TParEll& ParEllInternational1924 = ParEllTable[5];
inline TParEll& ParEllAiry1830 = ParEllTable[7];
inline TParEll& ParEllEverest1956 = ParEllTable[15];
inline TParEll& ParEllWGS72 = ParEllTable[29];

void InitParEll();

// 0.0001 arc second in radians: the convergence limit of the iterative
// geodetic routines.
constexpr double GeodesyEps = 4.84813681109536e-10;
// One arc second in radians.
constexpr double ArcSecond = 4.84813681109536e-06;

// Seven-parameter datum transformation: rotations (radians), shifts (metres)
// and the scale difference m (the scale factor is 1 + m).
struct TParTrans {
  double OmX;
  double OmY;
  double OmZ;
  double dX;
  double dY;
  double dZ;
  double m;
};

// Geodetic coordinates: latitude and longitude in radians, ellipsoidal
// height in metres.
struct TBLH {
  double B;
  double L;
  double H;
};

class TTransSK {
 public:
  TParTrans ParTransWGS84_PZ9002;
  TParTrans ParTransPZ9002_WGS84;
  TParTrans ParTransWGS84_PZ90;
  TParTrans ParTransPZ90_WGS84;
  TParTrans ParTransPZ90_SK42;
  TParTrans ParTransSK42_PZ90;
  TParTrans ParTransPZ90_SK95;
  TParTrans ParTransSK95_PZ90;
  TParTrans ParTransNAD27_WGS84;
  TParTrans ParTransWGS84_NAD27;
  TParTrans ParTransEurop1950_WGS84;
  TParTrans ParTransWGS84_Europ1950;
  TParTrans ParTransOSGB36_WGS84;
  TParTrans ParTransWGS84_OSGB36;
  TParTrans ParTransIndia1962_WGS84;
  TParTrans ParTransWGS84_India1962;
  TParTrans ParTransWGS72_WGS84;
  TParTrans ParTransWGS84_WGS72;

  TTransSK();

  // Linearised seven-parameter similarity of geocentric coordinates.
  static void TransXYZ(const TXYZ& Source, TXYZ& Target, const TParTrans& Par);
  // Differential shift of geodetic coordinates from one ellipsoid to another.
  static void TransBLH(const TBLH& Source, TBLH& Target, const TParTrans& Par,
                       const TParEll& SourceEll, const TParEll& TargetEll);

  // Geodetic <-> geocentric on the given ellipsoid. CalcBLH returns false
  // (and NaN coordinates) for a point that is not finite or whose latitude
  // does not converge; it never loops without end.
  static void CalcXYZ(const TBLH& BLH, TXYZ& XYZ, const TParEll& ParEll);
  [[nodiscard]] static bool CalcBLH(const TXYZ& XYZ, TBLH& BLH, const TParEll& ParEll);

  void CalcXYZ_SK42(const TBLH& Source, TXYZ& Target) const;
  void CalcXYZ_SK95(const TBLH& Source, TXYZ& Target) const;
  void CalcXYZ_PZ90(const TBLH& Source, TXYZ& Target) const;
  void CalcXYZ_WGS84(const TBLH& Source, TXYZ& Target) const;
  [[nodiscard]] bool CalcBLH_SK42(const TXYZ& Source, TBLH& Target) const;
  [[nodiscard]] bool CalcBLH_SK95(const TXYZ& Source, TBLH& Target) const;
  [[nodiscard]] bool CalcBLH_PZ90(const TXYZ& Source, TBLH& Target) const;
  [[nodiscard]] bool CalcBLH_WGS84(const TXYZ& Source, TBLH& Target) const;

  // Geodetic routes, one differential step each.
  void TransBLHSK42_PZ90(const TBLH& Source, TBLH& Target) const;
  void TransBLHPZ90_SK42(const TBLH& Source, TBLH& Target) const;
  void TransBLHSK95_PZ90(const TBLH& Source, TBLH& Target) const;
  void TransBLHPZ90_SK95(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_PZ90(const TBLH& Source, TBLH& Target) const;
  void TransBLHPZ90_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_PZ9002(const TBLH& Source, TBLH& Target) const;
  void TransBLHPZ9002_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHNAD27_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_NAD27(const TBLH& Source, TBLH& Target) const;
  void TransBLHEurop1950_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_Europ1950(const TBLH& Source, TBLH& Target) const;
  void TransBLHOSGB36_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_OSGB36(const TBLH& Source, TBLH& Target) const;
  void TransBLHIndia1962_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_India1962(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS72_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_WGS72(const TBLH& Source, TBLH& Target) const;
  // Two steps through PZ-90.
  void TransBLHSK42_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_SK42(const TBLH& Source, TBLH& Target) const;
  void TransBLHSK95_WGS84(const TBLH& Source, TBLH& Target) const;
  void TransBLHWGS84_SK95(const TBLH& Source, TBLH& Target) const;
  void TransBLHSK42_SK95(const TBLH& Source, TBLH& Target) const;
  void TransBLHSK95_SK42(const TBLH& Source, TBLH& Target) const;

  // Geocentric routes.
  void TransSK42_PZ90(const TXYZ& Source, TXYZ& Target) const;
  void TransPZ90_SK42(const TXYZ& Source, TXYZ& Target) const;
  void TransSK95_PZ90(const TXYZ& Source, TXYZ& Target) const;
  void TransPZ90_SK95(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_PZ90(const TXYZ& Source, TXYZ& Target) const;
  void TransPZ90_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_PZ9002(const TXYZ& Source, TXYZ& Target) const;
  void TransPZ9002_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransNAD27_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_NAD27(const TXYZ& Source, TXYZ& Target) const;
  void TransEurop1950_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_Europ1950(const TXYZ& Source, TXYZ& Target) const;
  void TransOSGB36_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_OSGB36(const TXYZ& Source, TXYZ& Target) const;
  void TransIndia1962_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_India1962(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS72_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_WGS72(const TXYZ& Source, TXYZ& Target) const;
  void TransSK42_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_SK42(const TXYZ& Source, TXYZ& Target) const;
  void TransSK95_WGS84(const TXYZ& Source, TXYZ& Target) const;
  void TransWGS84_SK95(const TXYZ& Source, TXYZ& Target) const;
};

// The program-wide transformer, created and freed with the program's work
// objects.
extern TTransSK* CoordTrans;
