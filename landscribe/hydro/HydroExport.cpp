/*
 * Builds a text listing of hydrography points in memory and writes it to one file at the end.
 * ExportHydroPoints first passes the links held in HydroGroups, if there are any, through
 * TExport::Link, then walks the map's area objects twice, first those with a height and then those
 * without. Both paths append a heading and point lines to the same TExport, so object numbers run
 * on through the listing.
 */
#include "landscribe/hydro/HydroExport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// Written in the height column where a point has no height to give.
constexpr double kNoH = -9999;

struct TExport {
  ISFFile* SF;
  std::string AttrH;
  bool Geographic;
  std::string Text;
  int32_t K = 0;

  // A geographic map already holds B and L in X and Y; other coordinates go through the Gauss
  // conversion, whose radians become degrees here.
  void BL(const TPointDouble& P, double& B, double& L) const {
    if (Geographic) {
      B = P.X, L = P.Y;
      return;
    }
    TransXY_BL_Gauss(P.X, P.Y, B, L);
    B *= kRadToDeg, L *= kRadToDeg;
  }
  void Point(const TPointDouble& P, double H, double Kind) {
    double b = 0, l = 0;
    BL(P, b, l);
    Text += ExportNumberText(b) + "  " + ExportNumberText(l) + "  " + ExportNumberText(H) + "  " +
            ExportNumberText(Kind) + "\r\n";
  }
  void Head(int32_t Rec, const char* What, int32_t Code, int32_t Count) {
    Text += "Object " + std::to_string(++K) + " (ID=" + std::to_string(Rec) + ")  " + What +
            "  Loc=" + std::to_string(Code) + "  Count=" + std::to_string(Count) + "\r\n";
  }
  // The attribute read takes no record number, so the record has to be selected first.
  bool ObjectHasHeight(int32_t Rec) {
    std::string v;
    return SF->GetNumbObject(Rec) && GetAttrValueByName(SF, AttrH.c_str(), v) && !v.empty();
  }
  void Link(const TLinkExt* L) {
    if (L == nullptr || ObjectHasHeight(L->LinkData.NumbZap)) return;
    bool known = false;
    // One point with a known height kind is enough to export the whole link.
    for (int32_t i = 1; i <= L->LinkData.SpisH.Count() && !known; ++i) known = IsKnownHeightKind(L->GetH(i).ValInt);
    if (!known) return;
    Head(L->LinkData.NumbZap, "Calculated", LocToExportCode(L->LinkData.Loc), L->CountXY());
    for (int32_t i = 1; i <= L->CountXY(); ++i) {
      // The height list can be shorter than the point list; points past its end take kind 0.
      const bool has = i <= L->LinkData.SpisH.Count();
      const TDoubleInt h = has ? L->GetH(i) : TDoubleInt{0, 0};
      const bool k = IsKnownHeightKind(h.ValInt);
      // Known heights are rounded to tenths: 12.34 becomes 123.4, then 123, then 12.3.
      Point(L->GetXY(i), k ? std::round(h.ValDouble * 10) / 10 : kNoH, h.ValInt);
    }
  }
};

}  // namespace

int32_t LocToExportCode(int32_t Loc) {
  switch (Loc) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
    case 9:
      return 4;
    default:
      return 0;
  }
}

std::string ExportNumberText(double V) {
  if (!std::isfinite(V)) V = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", std::fabs(V));
  // buf: d.ddddddddddddddE+xx
  std::string s(buf);
  const size_t e = s.find('E');
  const int exp = std::atoi(s.c_str() + e + 1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%04d", exp < 0 ? '-' : '+', std::abs(exp));
  return std::string(V < 0 ? "-" : " ") + s.substr(0, e) + tail;
}

bool ExportHydroPoints(ISFFile* SF, const std::string& FileName, const std::string& AttrH) {
  BaseSFType hdr{};
  if (SF == nullptr || !SF->GetSFHdr(hdr)) return false;
  TExport x{SF, AttrH, hdr.Projection == 3, {}, 0};
  if (HydroGroups != nullptr) {
    for (int32_t g = 1; g <= HydroGroups->Count; ++g)
      if (const TGroupLinkExt* G = HydroGroups->Group(g))
        for (int32_t i = 1; i <= G->Count; ++i) x.Link(G->Link(i));
    for (int32_t i = 1; i <= HydroGroups->CountDZ; ++i) x.Link(HydroGroups->DelZven(i));
  }
  TPolyMetric m;
  std::string v, mark;
  // Pass 0 takes "3*" areas with a height, pass 1 "312*" areas without one; objects whose "699" is
  // "1" are left out of both.
  for (int pass = 0; pass < 2; ++pass) {
    if (!SF->Reset()) break;
    while (SF->GetNextObject()) {
      if (!IsAreaLoc(SF->GetLoc())) continue;
      if (GetAttrValueByName(SF, "699", mark) && mark == "1") continue;
      const bool hasH = GetAttrValueByName(SF, AttrH.c_str(), v) && !v.empty();
      const std::string code = SF->GetCharCode();
      const bool take = pass == 0 ? hasH && sys::MatchMask(code, "3*") : !hasH && sys::MatchMask(code, "312*");
      if (!take || !GetObjMetric(SF, m) || m.CountPoly() < 1) continue;
      // Only the first contour is exported, and the heading's count covers just its points.
      const int32_t n = m.GetArrCountVal(1);
      double h = kNoH;
      if (pass == 0) {
        h = HydroHeightFromText(v);
        h = std::round(h * 10) / 10;
      }
      x.Head(SF->GetNumbZap(), pass == 0 ? "Defined" : "no_Calculated", 5, n);
      for (int32_t i = 1; i <= n; ++i) x.Point(m.GetMetricVal(i), h, pass == 0 ? 1 : 0);
      x.Text += "\r\n";
    }
  }
  return sys::WriteWholeFile(FileName, x.Text);
}
