/*
 * Turns a point into the text of a table cell and typed text back into a value. Out:
 * ConvertForDisplay, then SplitDegMinSec and its text helpers. Back: ReadDegMinSec, then
 * ConvertFromDisplay with the same Conv.
 */
#include "landscribe/selops/list/MetricText.h"

#include <cmath>

#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "platform/sys/numtext.h"

namespace {

constexpr double kToRad = M_PI / 180.0;
// Seconds are shown with 5 decimals: the split is made in these units so
// that a rounding never shows 60 seconds.
constexpr double kSecUnits = 100000.0;

// Looks only at the first character that is not a space, so an exponent such as "1e-5" does not
// count as a minus.
bool NegativeText(const std::string& S) {
  for (char c : S) {
    if (c == '-') return true;
    if (c != ' ') return false;
  }
  return false;
}

}  // namespace

// The Gauss functions work in radians, hence the scaling on the geodetic side; any other Conv
// leaves P as it is.
void ConvertForDisplay(TPointDouble& P, int32_t Conv) {
  double a = 0, b = 0;
  if (Conv == 1) {
    TransXY_BL_Gauss(P.X, P.Y, a, b);
    P = TPointDouble{a / kToRad, b / kToRad};
  } else if (Conv == 2) {
    TransBL_XY_Gauss(P.X * kToRad, P.Y * kToRad, a, b);
    P = TPointDouble{a, b};
  }
}

void ConvertFromDisplay(TPointDouble& P, int32_t Conv) { ConvertForDisplay(P, Conv == 1 ? 2 : Conv == 2 ? 1 : 0); }

TDegMinSec SplitDegMinSec(double V) {
  TDegMinSec d;
  d.Negative = std::signbit(V) && V != 0;
  double deg = 0, min = 0, sec = 0;
  DegToDegMinSec(std::fabs(V), deg, min, sec);
  int64_t units = std::llround(sec * kSecUnits);
  int64_t m = int64_t(min), g = int64_t(deg);
  // The seconds carry must come first, as it can fill the minutes: 29.9999999999 splits into 29,
  // 59, 59.99999964, rounds to 6000000 units and ends as 30, 0, 0.
  if (units >= int64_t(60 * kSecUnits)) {
    units -= int64_t(60 * kSecUnits);
    ++m;
  }
  if (m >= 60) {
    m -= 60;
    ++g;
  }
  d.Deg = g;
  d.Min = m;
  d.Sec = double(units) / kSecUnits;
  return d;
}

std::string DegreesText(const TDegMinSec& D) {
  std::string t = D.Negative ? "-" : "";
  return t += std::to_string(D.Deg);
}

std::string DegMinSecCell(double V) {
  const TDegMinSec d = SplitDegMinSec(V);
  return sys::FormatC("%3s", DegreesText(d).c_str()) + "°" + sys::FormatC("%3lld", static_cast<long long>(d.Min)) + "'" +
         sys::FormatC("%9.5f", d.Sec) + "\"";
}

bool ReadDegMinSec(const std::string& Deg, const std::string& Min, const std::string& Sec, double& V) {
  double d = 0, m = 0, s = 0;
  if (!sys::ParseDoubleText(Deg, d, true) || !sys::ParseDoubleText(Min, m, true) ||
      !sys::ParseDoubleText(Sec, s, true))
    return false;
  // The sign comes from the text because "-0" parses to a zero that has lost it: "-0", "30", "0"
  // gives -0.5.
  const bool negative = NegativeText(Deg) || NegativeText(Min) || NegativeText(Sec);
  DegMinSecToDeg(std::fabs(d), std::fabs(m), std::fabs(s), V);
  if (negative) V = -V;
  return true;
}
