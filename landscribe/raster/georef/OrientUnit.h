// Exterior orientation of one aerial photograph (central projection) from
// control points known both on the photo and on the ground. The angles are
// found first, by iterated least squares over all pairs of points (which
// needs no projection centre); then the centre from the scale of each pair.
// Suf_Foto maps a ground point into the photo, Foto_Suf a photo point onto
// a ground height.
//
// Photo coordinates are millimetres in the image plane (x along the
// columns, y upwards) about the principal point; ground coordinates are
// metres, X and Y a right-handed pair matching x and y, Z up; angles are
// radians.
#pragma once
#include <cstdint>
#include <vector>

// One control point; Q is a weight that is shown, not used by the solver.
struct OpoznRec {
  int32_t ID;
  double Xfoto, Yfoto, Xmap, Ymap, Zmap, Q;
};

struct TOpoznTable {
  int32_t NumbUse = 0;
  std::vector<OpoznRec> OpoznArr;
};

// One orientation element with its bounds and steps (carried along; the
// solver reads and writes Par only).
struct VneshParLineRec {
  double Par, Min, Max, Del, DelMin;
  bool Flag;
};
// Elements 1..9 (index 0 unused): X0, Y0, Foc, Alfa, Omega, Kappa, X, Y, H.
using VneshParArr = VneshParLineRec[10];

struct OrtCosRec {
  double a1, a2, a3, b1, b2, b3, c1, c2, c3;
};
struct DelAnglType {
  double Alfa, Omega, Kappa;
};

// Element numbers in VneshParArr.
enum : int { kParX0 = 1, kParY0, kParFoc, kParAlfa, kParOmega, kParKappa, kParXc, kParYc, kParH };

class TPriv {
 public:
  TPriv();
  ~TPriv();
  TPriv(const TPriv&) = delete;
  TPriv& operator=(const TPriv&) = delete;

  void ClearAll();
  void ClearOpozn();
  void ClearVneshPar();
  [[nodiscard]] bool AddOpozn(const OpoznRec& Opozn);
  void SetFoc(double foc) { VneshPar[kParFoc].Par = foc; }
  void SetX0Y0(double X0, double Y0) {
    VneshPar[kParX0].Par = X0;
    VneshPar[kParY0].Par = Y0;
  }
  // Solves for the angles and the centre. False, with ParOrient untouched
  // and the held solution flag unchanged, for fewer than three points, a
  // zero focal length, a degenerate pair or no convergence in 100 rounds.
  [[nodiscard]] bool CalcVneshPar(VneshParArr& ParOrient);
  // Ground to photo and photo to ground height; false (outputs 0) without
  // a solution or on a zero denominator.
  [[nodiscard]] bool Suf_Foto(double Xs, double Ys, double Zs, double& Xfoto, double& Yfoto) const;
  [[nodiscard]] bool Foto_Suf(double Xfoto, double Yfoto, double Hsuf, double& Xsuf, double& Ysuf) const;

  int32_t Count() const { return OpoznTable.NumbUse; }

  bool FlagCalcVneshPar = false;
  VneshParArr VneshPar{};
  OrtCosRec OrtCos{};
  DelAnglType DelAngl{};
  TOpoznTable OpoznTable;      // the control points as given
  TOpoznTable CurrOpoznTable;  // photo coordinates rectified by the current angles

 private:
  void CalcOrtCos();
  [[nodiscard]] bool RectifyCurrOpozn();
  [[nodiscard]] bool CalcDelAngl();
  [[nodiscard]] bool CalcCentre();
};

// One arc second in radians: the solution stops when the three corrections
// together fall below it.
constexpr double kOrientConverged = 4.84813681109536e-6;
constexpr int32_t kOrientMaxRounds = 100;
