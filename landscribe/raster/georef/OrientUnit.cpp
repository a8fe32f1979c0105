#include "landscribe/raster/georef/OrientUnit.h"

#include <cmath>

TPriv::TPriv() { ClearAll(); }
TPriv::~TPriv() = default;

void TPriv::ClearAll() {
  ClearOpozn();
  ClearVneshPar();
  DelAngl = {};
}

void TPriv::ClearOpozn() {
  OpoznTable = {};
  CurrOpoznTable = {};
}

void TPriv::ClearVneshPar() {
  FlagCalcVneshPar = false;
  for (auto& p : VneshPar) p = {};
  VneshPar[kParFoc].Par = 0.1;
  VneshPar[kParFoc].Del = 0.05;
  VneshPar[kParFoc].DelMin = 0.0001;
  OrtCos = {};
}

bool TPriv::AddOpozn(const OpoznRec& Opozn) {
  OpoznTable.OpoznArr.push_back(Opozn);
  OpoznTable.NumbUse = int32_t(OpoznTable.OpoznArr.size());
  return true;
}

void TPriv::CalcOrtCos() {
  const double sa = std::sin(VneshPar[kParAlfa].Par), ca = std::cos(VneshPar[kParAlfa].Par);
  const double so = std::sin(VneshPar[kParOmega].Par), co = std::cos(VneshPar[kParOmega].Par);
  const double sk = std::sin(VneshPar[kParKappa].Par), ck = std::cos(VneshPar[kParKappa].Par);
  OrtCos.a1 = ca * ck - sa * so * sk;
  OrtCos.a2 = -ca * sk - sa * so * ck;
  OrtCos.a3 = -sa * co;
  OrtCos.b1 = co * sk;
  OrtCos.b2 = co * ck;
  OrtCos.b3 = -so;
  OrtCos.c1 = sa * ck + ca * so * sk;
  OrtCos.c2 = -sa * sk + ca * so * ck;
  OrtCos.c3 = ca * co;
}

// The control points' photo coordinates turned into those of a vertical
// photo by the current angles (each from the point as given).
bool TPriv::RectifyCurrOpozn() {
  const double f = VneshPar[kParFoc].Par;
  if (f == 0) return false;
  const OrtCosRec& o = OrtCos;
  CurrOpoznTable = OpoznTable;
  for (OpoznRec& p : CurrOpoznTable.OpoznArr) {
    const double x = p.Xfoto - VneshPar[kParX0].Par, y = p.Yfoto - VneshPar[kParY0].Par;
    const double D = o.c1 * x + o.c2 * y - f * o.c3;
    if (D == 0 || !std::isfinite(D)) return false;
    p.Xfoto = -f * (o.a1 * x + o.a2 * y - f * o.a3) / D;
    p.Yfoto = -f * (o.b1 * x + o.b2 * y - f * o.b3) / D;
  }
  return true;
}

// Least-squares corrections of the three angles over all pairs of
// rectified points; false on a zero denominator (the corrections are then
// zero).
bool TPriv::CalcDelAngl() {
  DelAngl = {};
  const auto& P = CurrOpoznTable.OpoznArr;
  const size_t n = P.size();
  if (n < 3) return false;
  const double f = VneshPar[kParFoc].Par;
  if (f == 0) return false;
  double AA = 0, AB = 0, AC = 0, AL = 0, BB = 0, BC = 0, BL = 0, CC = 0, CL = 0;
  for (size_t j = 0; j < n; ++j)
    for (size_t k = j + 1; k < n; ++k) {
      const double Xm = P[k].Xfoto - P[j].Xfoto, Ym = P[k].Yfoto - P[j].Yfoto;
      const double Xb = P[k].Xmap - P[j].Xmap, Yb = P[k].Ymap - P[j].Ymap, Hm = P[k].Zmap - P[j].Zmap;
      const double XYm = P[k].Xfoto * P[j].Yfoto - P[j].Xfoto * P[k].Yfoto;
      const double K = XYm / f, Q = Xb * Xm + Yb * Ym;
      if (Q == 0) return false;
      const double A = (Xb * K + Ym * Hm) / Q, B = (Yb * K - Xm * Hm) / Q, C = 1;
      const double L = (Xb * Ym - Yb * Xm - Hm * K) / Q;
      AA += A * A, AB += A * B, AC += A * C, AL += A * L;
      BB += B * B, BC += B * C, BL += B * L, CC += C * C, CL += C * L;
    }
  const double h = AA * BB - AB * AB, o = AB * AL - AA * BL, r = AA * BC - AB * AC;
  const double den = h * (AA * CC - AC * AC) - r * r;
  if (h == 0 || den == 0 || AA == 0) return false;
  const double dk = (h * (AL * AC - AA * CL) - o * r) / den;
  const double dw = (o - r * dk) / h;
  const double da = -(AL + AC * dk + AB * dw) / AA;
  if (!std::isfinite(da) || !std::isfinite(dw) || !std::isfinite(dk)) return false;
  DelAngl = {da, dw, dk};
  return true;
}

// The projection centre: its height from the scale of each pair weighted by
// the pair's squared ground distance, then X and Y as the mean over points.
bool TPriv::CalcCentre() {
  const auto& P = CurrOpoznTable.OpoznArr;
  const size_t n = P.size();
  const double f = VneshPar[kParFoc].Par;
  if (n < 3 || f == 0) return false;
  double Dbo1 = -1, SumZw = 0, SumW = 0;
  for (size_t j = 0; j < n; ++j)
    for (size_t k = j + 1; k < n; ++k) {
      const double dX = P[k].Xmap - P[j].Xmap, dY = P[k].Ymap - P[j].Ymap;
      const double dx = P[k].Xfoto - P[j].Xfoto, dy = P[k].Yfoto - P[j].Yfoto;
      const double Dbo = dX * dX + dY * dY, Dfoto = dx * dx + dy * dy;
      if (Dfoto == 0) return false;  // two points on one photo spot
      if (Dbo1 < 0) {
        if (Dbo == 0) return false;
        Dbo1 = Dbo;
      }
      const double w = Dbo / Dbo1, Zs = std::sqrt(Dbo / Dfoto) * f + P[j].Zmap;
      SumZw += Zs * w, SumW += w;
    }
  const double H = SumZw / SumW;
  double SumX = 0, SumY = 0;
  for (const OpoznRec& p : P) {
    SumX += p.Xmap - (H - p.Zmap) / f * p.Xfoto;
    SumY += p.Ymap - (H - p.Zmap) / f * p.Yfoto;
  }
  const double Xc = SumX / double(n), Yc = SumY / double(n);
  if (!std::isfinite(H) || !std::isfinite(Xc) || !std::isfinite(Yc)) return false;
  VneshPar[kParXc].Par = Xc;
  VneshPar[kParYc].Par = Yc;
  VneshPar[kParH].Par = H;
  return true;
}

bool TPriv::CalcVneshPar(VneshParArr& ParOrient) {
  // Each solution starts afresh: corrections held from an earlier one would
  // otherwise be applied to points they were not computed for.
  DelAngl = {};
  if (OpoznTable.NumbUse < 3 || VneshPar[kParFoc].Par == 0) return false;
  // Work on a copy of the elements so that a failure leaves them as they were.
  VneshParArr Saved;
  for (int i = 0; i < 10; ++i) Saved[i] = VneshPar[i];
  const OrtCosRec SavedCos = OrtCos;
  auto Fail = [&] {
    for (int i = 0; i < 10; ++i) VneshPar[i] = Saved[i];
    OrtCos = SavedCos;
    return false;
  };
  CalcOrtCos();
  // The working points start rectified by the angles held, so that a new
  // solution from an earlier one's angles corrects those angles.
  if (!RectifyCurrOpozn()) return Fail();
  bool Converged = false;
  for (int32_t round = 0; round < kOrientMaxRounds; ++round) {
    if (!CalcDelAngl()) return Fail();
    if (std::fabs(DelAngl.Alfa) + std::fabs(DelAngl.Omega) + std::fabs(DelAngl.Kappa) < kOrientConverged) {
      Converged = true;
      break;
    }
    VneshPar[kParAlfa].Par += DelAngl.Alfa;
    VneshPar[kParOmega].Par += DelAngl.Omega;
    VneshPar[kParKappa].Par += DelAngl.Kappa;
    CalcOrtCos();
    if (!RectifyCurrOpozn()) return Fail();
  }
  if (!Converged || !CalcCentre()) return Fail();
  for (int i = 0; i < 10; ++i) ParOrient[i] = VneshPar[i];
  FlagCalcVneshPar = true;
  return true;
}

bool TPriv::Suf_Foto(double Xs, double Ys, double Zs, double& Xfoto, double& Yfoto) const {
  Xfoto = Yfoto = 0;
  if (!FlagCalcVneshPar) return false;
  const OrtCosRec& o = OrtCos;
  const double dX = Xs - VneshPar[kParXc].Par, dY = Ys - VneshPar[kParYc].Par, dZ = Zs - VneshPar[kParH].Par;
  const double D = o.a3 * dX + o.b3 * dY + o.c3 * dZ;
  if (D == 0) return false;
  const double k = VneshPar[kParFoc].Par / D;
  Xfoto = VneshPar[kParX0].Par - k * (o.a1 * dX + o.b1 * dY + o.c1 * dZ);
  Yfoto = VneshPar[kParY0].Par - k * (o.a2 * dX + o.b2 * dY + o.c2 * dZ);
  return true;
}

bool TPriv::Foto_Suf(double Xfoto, double Yfoto, double Hsuf, double& Xsuf, double& Ysuf) const {
  Xsuf = Ysuf = 0;
  if (!FlagCalcVneshPar) return false;
  const OrtCosRec& o = OrtCos;
  const double f = VneshPar[kParFoc].Par;
  const double x = Xfoto - VneshPar[kParX0].Par, y = Yfoto - VneshPar[kParY0].Par;
  const double D = o.c1 * x + o.c2 * y - o.c3 * f;
  if (D == 0) return false;
  const double k = (Hsuf - VneshPar[kParH].Par) / D;
  Xsuf = VneshPar[kParXc].Par + k * (o.a1 * x + o.a2 * y - f * o.a3);
  Ysuf = VneshPar[kParYc].Par + k * (o.b1 * x + o.b2 * y - f * o.b3);
  return true;
}
