/*
 * Builds a closed frame object in a map from four corners, and scans a map's objects for their
 * overall extent or for the corners of its frame object. Both scans start with Reset and step
 * through GetNextObject, so they move the map's current object. Their output arguments are written
 * only when something was found.
 */
#include "landscribe/relief/passport/SheetFrame.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <string>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/CoordRecalc.h"

namespace {
// Points inserted into each side.
constexpr int32_t kSidePoints = 3;
}  // namespace

// Nothing here removes the object once AddNewObject has succeeded, so a caller that gets false
// must undo the edit itself.
bool CreateFrameObject(const TPointDouble& P1, const TPointDouble& P2, const TPointDouble& P3, const std::string& Text,
                       bool Swap, ISFFile* SF, int32_t Projection, int32_t SistKoord, const TPointDouble& P4) {
  if (SF == nullptr || Projection <= 0 || SistKoord <= 0) return false;
  TDoubleDoubleCont pts;
  // P1 is repeated to close the contour.
  for (const TPointDouble& p : {P1, P2, P3, P4, P1}) pts.AddVal(Swap ? TPointDouble{p.Y, p.X} : p);
  const TParEll& ell = EllipsoidOfSistKoord(SistKoord);
  const bool tm = Projection == ProjGauss || Projection == ProjUTM;
  const bool gauss = Projection == ProjGauss;
  const bool merc = Projection == ProjMercator;
  // The forward projection keeps the zone of the corners: a sheet whose
  // side lies on a zone border would otherwise have that side's points
  // carried a million metres into the next zone.
  const int zone = CalcNZoneByY(pts.GetVal(1).Y);
  for (int32_t i = 1; i <= pts.Count(); ++i) {
    TPointDouble p = pts.GetVal(i), bl{};
    if (tm) {
      TransXY_BL_TMZone(zone, ell, gauss, p.X, p.Y, bl.X, bl.Y);
    } else if (merc) {
      TransXY_BL_Merc(ell, p.Y, p.X, bl.X, bl.Y);
    } else {
      // Other projections keep their coordinates, so their side points are inserted directly
      // between the given corners.
      continue;
    }
    pts.SetVal(i, bl);
  }
  // Inserting in latitude and longitude lets the projected sides follow the curve of parallels and
  // meridians.
  if (!pts.InsertPointsToSector(kSidePoints)) return false;
  for (int32_t i = 1; i <= pts.Count(); ++i) {
    const TPointDouble bl = pts.GetVal(i);
    TPointDouble p = bl;
    if (tm) {
      TransBL_XY_TMZone(zone, ell, gauss, bl.X, bl.Y, p.X, p.Y);
      // Puts back the false easting and zone prefix: in zone 7 an offset of -20000 becomes
      // 7480000.
      p.Y += 500000.0 + zone * 1000000.0;
    } else if (merc) {
      TransBL_XY_Merc(ell, bl.X, bl.Y, p.Y, p.X);
    }
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
    pts.SetVal(i, p);
  }
  // Five contour points plus three in each of four sides give 17.
  if (pts.Count() != kFramePoints) return false;
  // WorkMetric is shared, so it is emptied before use and again afterwards, even on failure.
  TPolyMetric& m = *WorkMetric;
  m.Clear();
  const bool ok = m.AddSubObj(pts.GetPointerToMetric(), pts.Count()) && SF->AddNewObject(0) &&
                  SF->SetCharCode(kFrameCode) && SF->SetLoc(2) && SetObjMetric(SF, m);
  m.Clear();
  if (!ok) return false;
  return Text.empty() || SF->SetHaracterByName(Text.c_str(), "180");
}

bool CalcMapObjectsExtent(ISFFile* SF, TGabarit& G) {
  if (SF == nullptr || !SF->Reset()) return false;
  constexpr double kMax = std::numeric_limits<double>::max();
  // Inverted start limits let the first object replace all four.
  TGabarit g{kMax, kMax, -kMax, -kMax};
  bool any = false;
  while (SF->GetNextObject()) {
    TRectDouble r{};
    SF->GetGabarit(r);
    g.Xmin = std::min(g.Xmin, r.Left);
    g.Ymin = std::min(g.Ymin, r.Top);
    g.Xmax = std::max(g.Xmax, r.Right);
    g.Ymax = std::max(g.Ymax, r.Bottom);
    any = true;
  }
  if (any) G = g;
  return any;
}

bool FindFrameObjectCorners(ISFFile* SF, bool Swap, TPointDouble (&C)[4]) {
  if (SF == nullptr || !SF->Reset()) return false;
  bool found = false;
  TPolyMetric m;
  while (SF->GetNextObject()) {
    if (std::string(SF->GetCharCode()) != kFrameCode) continue;
    if (SF->GetLoc() != 2 || !GetObjMetric(SF, m)) break;
    if (Swap && !m.SwapMetric()) break;
    TPointDouble c[4]{};
    if (!FindRectCorners(m, c[0], c[1], c[2], c[3])) break;
    // The scan continues after a match, so a later frame object's corners replace these.
    for (int k = 0; k < 4; ++k) C[k] = c[k];
    found = true;
  }
  return found;
}
