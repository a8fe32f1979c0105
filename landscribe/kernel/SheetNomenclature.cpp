#include "landscribe/kernel/SheetNomenclature.h"

#include <cmath>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/PolyMetric.h"

namespace {

// Row letters of the 1:1,000,000 sheets, 4 degrees of latitude each.
constexpr char kRowLetters[] = "ABCDEFGHIJKLMNOPQRSTU";
constexpr int kRowCount = sizeof(kRowLetters) - 1;  // 21 rows: |B| < 84
constexpr int kColumnCount = 60;

// Trunc of a value already known to be finite and small.
int TruncInt(double v) { return static_cast<int>(std::trunc(v)); }

int Clamp05(int v) { return v < 0 ? 0 : (v > 5 ? 5 : v); }

// Nearest whole number of minutes that is a multiple of Step, as the
// original formed it in 64-bit integers.
double SnapMinutes(double Min, int32_t Step) {
  const double q = std::nearbyint(Min / Step);
  if (!(std::fabs(q) < 9.0e15)) return Min;
  return static_cast<double>(static_cast<int64_t>(Step) * static_cast<int64_t>(q));
}

}  // namespace

int32_t CalcSheet200Numb(double& W, double& S, double Lmin, double Bmin, double Lmax, double Bmax, double L,
                         double B) {
  const double spanL = Lmax - Lmin;
  const double spanB = Bmax - Bmin;
  W = Lmin;
  S = Bmin;
  if (!(spanL > 0) || !(spanB > 0) || !std::isfinite(spanL) || !std::isfinite(spanB)) return 0;
  // Scaled by 6 before dividing: the cell edges of whole-degree bounds then
  // come out exact, so a point on an edge is not pushed into the cell below.
  const double fc = (L - Lmin) * 6 / spanL;
  const double fr = (B - Bmin) * 6 / spanB;
  if (!(std::fabs(fc) < 1e9) || !(std::fabs(fr) < 1e9)) return 0;
  int col = Clamp05(TruncInt(fc));
  if (std::fabs(B) >= 60) col = (col / 2) * 2;
  const int row = Clamp05(TruncInt(fr));  // from the south
  const int rn = 5 - row;                 // from the north
  W = Lmin + spanL * col / 6;
  S = Bmin + spanB * row / 6;
  return col + 6 * rn + 1;
}

bool GetNomenclature200(std::string& Name, std::string& Code, double L, double B) {
  if (!(L > -180) || !(L < 180) || !(B >= -90) || !(B <= 90)) return false;
  const int r = TruncInt(std::fabs(B) / 4);
  const int c0 = TruncInt((L + 180) / 6);
  if (r >= kRowCount || c0 < 0 || c0 >= kColumnCount) return false;

  // The sheet's bounds with longitudes shifted to 0..360; south of the
  // equator the sheet of row r lies between -4(r + 1) and -4r.
  const double bLow = B >= 0 ? 4.0 * r : -4.0 * (r + 1);
  double W = 0;
  double S = 0;
  const int n = CalcSheet200Numb(W, S, 6.0 * c0, bLow, 6.0 * c0 + 6, bLow + 4, L + 180, B);
  if (n < 1) return false;

  std::string name;
  name += kRowLetters[r];
  name += '-';
  name += std::to_string(c0 + 1);
  name += n >= 10 ? "-" : "-0";
  name += std::to_string(n);

  const double west = W - 180;
  std::string code;
  code += S >= 0 ? 'n' : 's';
  code += std::to_string(static_cast<long long>(std::fabs(std::floor(S))));
  code += west >= 0 ? 'e' : 'w';
  code += std::to_string(static_cast<long long>(std::fabs(std::floor(west))));
  const double f = std::fabs(S - std::floor(S));
  if (f < 0.1) {
    code += 's';
  } else if (f - 0.333 < 0.1) {
    code += 'c';
  } else {
    code += 'n';
  }
  Name = name;
  Code = code;
  return true;
}

void DegToDegMinSec(double V, double& Deg, double& Min, double& Sec) {
  Deg = std::trunc(V);
  const double t = (V - Deg) * 60;
  Min = std::trunc(t);
  Sec = (t - Min) * 60;
}

void DegMinSecToDeg(double Deg, double Min, double Sec, double& V) { V = (Min / 60 + Deg) + Sec / 60 / 60; }

void DegToDegMin(double V, double& Deg, double& Min) {
  Deg = std::trunc(V);
  Min = (V - Deg) * 60;
}

void DegMinToDeg(double Deg, double Min, double& V) { V = Min / 60 + Deg; }

bool RoundDegToMinStep(int32_t Step, double& V) {
  if (Step == 0 || !std::isfinite(V)) return true;
  double Deg = 0;
  double Min = 0;
  DegToDegMin(V, Deg, Min);
  Min = SnapMinutes(Min, Step);
  if (Min == 60) {
    Deg += 1;
    Min = 0;
  }
  DegMinToDeg(Deg, Min, V);
  return true;
}

bool RoundFrameToSheet(int32_t Scale, TFrameDouble& Frame) {
  int latStep = 0;  // minutes; 0 for whole degrees
  int lonStep = 0;
  if (Scale == 50000) {
    latStep = 10;
    lonStep = 15;
  } else if (Scale == 100000) {
    latStep = 20;
    lonStep = 30;
  } else if (Scale == 200000) {
    latStep = 20;
  } else if (Scale <= 200000) {
    return false;
  }
  auto snap = [](int step, double& v) {
    if (step > 0) {
      (void)RoundDegToMinStep(step, v);  // always true: a value that is no number stays as it is
    } else if (std::isfinite(v)) {
      v = std::nearbyint(v);
    }
  };
  // Copies, since the frame is a packed record.
  double lat[4] = {Frame.X1, Frame.X2, Frame.X3, Frame.X4};
  double lon[4] = {Frame.Y1, Frame.Y2, Frame.Y3, Frame.Y4};
  for (int i = 0; i < 4; ++i) {
    snap(latStep, lat[i]);
    snap(lonStep, lon[i]);
  }
  Frame = TFrameDouble{lat[0], lon[0], lat[1], lon[1], lat[2], lon[2], lat[3], lon[3]};
  return true;
}

bool FindRectCorners(TPolyMetric& Metric, TPointDouble& C1, TPointDouble& C2, TPointDouble& C3,
                     TPointDouble& C4) {
  C1 = C2 = C3 = C4 = TPointDouble{0, 0};
  // What is left is checked just below.
  (void)Metric.DelDbl(0);
  (void)Metric.LockMetric();
  const int n = Metric.CountPoints();
  if (n < 5 || Metric.CountPoly() != 1) return false;
  TPointDouble* corners[4] = {&C1, &C2, &C3, &C4};
  int found = 0;
  for (int v = 2; v <= n; ++v) {
    const TPointDouble prev = Metric.GetMetricVal(v - 1);
    const TPointDouble at = Metric.GetMetricVal(v);
    const TPointDouble next = Metric.GetMetricVal(v == n ? 2 : v + 1);
    double angle = 0;
    if (!CalcAngleAtVertex(prev, at, next, angle)) continue;
    if (angle < 60 || angle > 120) continue;
    *corners[found++] = at;
    if (found == 4) return true;
  }
  return false;
}
