/*
 * Brings computed water heights out of memory: known link heights become spot-height objects in
 * the map, islands take heights from spots near them, and the link groups can be listed as text.
 * The writers walk HydroGroups and put a mark on the source objects they used. Reading and writing
 * share the current record of SF, so a scan that appends objects must return to its own record
 * before going on. The island search also borrows the shared HydroWorkMetric and HydroSpatInd.
 */
#include "landscribe/hydro/HydroResults.h"

#include <cmath>
#include <string>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInd.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

// The same code in the two forms the map calls take, number and text; they have to be changed
// together.
constexpr int32_t kSpotCode = 12500000;
constexpr const char* kSpotCodeText = "12500000";
// Attribute numbers: the source record of a written spot height, and the
// mark of a water body whose heights were computed.
constexpr int32_t kSourceAttr = 666;
constexpr const char* kComputedAttr = "699";
// About this many spot heights a frame of the island search, and the widest
// ring of frames looked at.
constexpr int32_t kIslandPointsPerFrame = 20;
constexpr int32_t kIslandMaxExpansion = 10;

// Appends one spot height; each step only while the one before succeeded.
bool AppendSpot(ISFFile* SF, double X, double Y, const std::string& HeightText, const std::string& AttrH,
                int32_t SourceRec) {
  const TPointDouble p{X, Y};
  const int32_t one = 1;
  // The metric is a single part holding a single point, hence the count array of one element.
  return SF->AddNewObject(0) && SF->SetCode(kSpotCode) && SF->SetLoc(1) && SF->SetMetric(&p, &one, 1) &&
         SF->SetHaracterByName(HeightText.c_str(), AttrH.c_str()) &&
         SF->SetHaracter(std::to_string(SourceRec).c_str(), kSourceAttr);
}

// "699" := "1" on the areal source object of a "312*" link that gave heights.
bool MarkSourceObject(const TLinkExt& L, ISFFile* SF) {
  // Links that need no mark answer true, so false is left for a mark that could not be set.
  // Marking makes the source object the current record of SF.
  if (L.LinkData.LocBuf != 3 && L.LinkData.LocBuf != 9) return true;
  if (!sys::MatchMask(std::to_string(L.LinkData.Code), "312*")) return true;
  return SF->GetNumbObject(L.LinkData.NumbZap) && SF->SetHaracterByName("1", kComputedAttr);
}

// The known heights of L into Out (rounded to 0.01 with Round2); the count.
int32_t CollectKnown(const TLinkExt& L, bool Round2, T3DoubleCont& Out) {
  int32_t n = 0;
  for (int32_t v = 1; v <= L.CountXY(); ++v) {
    const TDoubleInt h = L.GetH(v);
    if (!IsKnownHeightKind(h.ValInt)) continue;
    const TPointDouble p = L.GetXY(v);
    // For example, 12.346 becomes 1235 hundredths and is stored as 12.35.
    const double z = Round2 ? std::nearbyint(h.ValDouble * 100) / 100 : h.ValDouble;
    Out.AddVal(TXYZ{p.X, p.Y, z});
    ++n;
  }
  return n;
}

// The source is marked once, after its spots, and only if at least one was written. The first
// failed spot ends the link, leaving the earlier ones in the map.
bool WriteOneByOne(const TLinkExt& L, ISFFile* SF, const std::string& AttrH) {
  bool any = false;
  for (int32_t v = 1; v <= L.CountXY(); ++v) {
    HydroPumpMessages();
    const TDoubleInt h = L.GetH(v);
    if (!IsKnownHeightKind(h.ValInt)) continue;
    const TPointDouble p = L.GetXY(v);
    if (!AppendSpot(SF, p.X, p.Y, GeneralFloatText(h.ValDouble), AttrH, L.LinkData.NumbZap)) return false;
    any = true;
  }
  return !any || MarkSourceObject(L, SF);
}

std::string IntText(int64_t v) { return std::to_string(v); }

}  // namespace

// Round2 acts only on the bulk path and AttrH only on the one-by-one path. A link without known
// heights is a success with nothing written.
bool WriteLinkSpotHeights(const TLinkExt& Link, ISFFile* SF, const std::string& AttrH, bool OneByOne, bool Round2) {
  if (SF == nullptr) return false;
  if (OneByOne) return WriteOneByOne(Link, SF, AttrH);
  T3DoubleCont pts;
  if (CollectKnown(Link, Round2, pts) == 0) return true;
  bool ok = MarkSourceObject(Link, SF);
  // The call stands left of && so that the spots are written even when the mark failed; the
  // failure still shows in the result.
  return SF->AddNewHeightPointObjects(kSpotCodeText, &pts) && ok;
}

// One by one, the first failure stops the group. In bulk, the unrounded heights of all links are
// gathered for a single write, and a failed mark does not keep the other links from being marked.
bool WriteGroupSpotHeights(const TGroupLinkExt& Group, ISFFile* SF, const std::string& AttrH, bool OneByOne) {
  if (SF == nullptr) return false;
  bool ok = true;
  if (OneByOne) {
    for (int32_t i = 1; i <= Group.Count && ok; ++i)
      if (const TLinkExt* L = Group.Link(i)) ok = WriteOneByOne(*L, SF, AttrH);
    return ok;
  }
  T3DoubleCont pts;
  for (int32_t i = 1; i <= Group.Count; ++i) {
    const TLinkExt* L = Group.Link(i);
    if (L != nullptr && CollectKnown(*L, false, pts) > 0) ok = MarkSourceObject(*L, SF) && ok;
  }
  if (pts.Count() == 0) return ok;
  return SF->AddNewHeightPointObjects(kSpotCodeText, &pts) && ok;
}

// Links from DelZven go first and are rounded in bulk mode; groups follow unrounded. A failure
// ends both loops, but what was already written stays. Without HydroGroups nothing is written and
// the result is true.
bool WriteHydroResult(ISFFile* SF, const std::string& AttrH, bool OneByOne) {
  if (SF == nullptr || !SF->Reset()) return false;
  bool ok = true;
  if (HydroGroups != nullptr) {
    for (int32_t i = 1; i <= HydroGroups->CountDZ && ok; ++i)
      if (const TLinkExt* L = HydroGroups->DelZven(i)) ok = WriteLinkSpotHeights(*L, SF, AttrH, OneByOne, true);
    for (int32_t g = 1; g <= HydroGroups->Count && ok; ++g) {
      const TGroupLinkExt* G = HydroGroups->Group(g);
      if (G != nullptr && G->Count >= 1) ok = WriteGroupSpotHeights(*G, SF, AttrH, OneByOne);
    }
  }
  // A failed write is said, not hidden behind the done text.
  HydroStatus(ok ? kHydroWriteDone : kHydroWriteFailed);
  return ok;
}

// Recs and Points grow in step, so entry i of one belongs to entry i of the other and an object's
// record repeats for each of its points. Neither is cleared here. An AttrName of "*" accepts
// objects without looking at attributes. The contents of HydroWorkMetric are overwritten.
bool CollectObjectPoints(ISFFile* SF, const std::string& CodeMask, const std::string& LocMask, TIntCont& Recs,
                         TDoubleDoubleCont& Points, const std::string& AttrName) {
  if (SF == nullptr || !SF->Reset()) return false;
  TPolyMetric& m = *HydroWorkMetric;
  std::string value;
  while (SF->GetNextObject()) {
    if (!sys::MatchMask(SF->GetCharCode(), CodeMask) || !sys::MatchMask(std::to_string(SF->GetLoc()), LocMask))
      continue;
    if (AttrName != "*" && (!GetAttrValueByName(SF, AttrName.c_str(), value) || value.empty())) continue;
    if (!GetObjMetric(SF, m)) continue;
    const int32_t rec = SF->GetNumbZap();
    for (int32_t i = 1; i <= m.CountPoints(); ++i) {
      Points.AddVal(m.GetMetricVal(i));
      Recs.AddVal(rec);
    }
  }
  return true;
}

// Spot heights with a value in AttrH are indexed first; then the areas are scanned, and the inner
// contour points of those whose outer contour lies on spots get spots of their own. A map without
// such heights gives false with no message, while a failed load or index is reported.
bool FillIslandSpotHeights(ISFFile* SF, const std::string& AttrH, double Tolerance) {
  if (SF == nullptr || !SF->Reset()) return false;
  TIntCont recs;
  TDoubleDoubleCont pts;
  auto refuse = [] {
    ui::MessageBox(kIslandLoadError, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  };
  if (!CollectObjectPoints(SF, "1250*", "1", recs, pts, AttrH)) return refuse();
  if (pts.Count() == 0) return false;
  // The height text of every spot height, by its point.
  std::vector<std::string> heights(static_cast<size_t>(pts.Count()));
  std::string value;
  for (int32_t i = 1; i <= pts.Count(); ++i) {
    // Points of one object follow each other, so its text is copied instead of being read from the
    // map again.
    if (i > 1 && recs.GetValue(i) == recs.GetValue(i - 1)) {
      heights[size_t(i - 1)] = heights[size_t(i - 2)];
      continue;
    }
    // A failed read leaves the text empty, and an island point that picks this spot is passed over
    // later.
    if (SF->GetNumbObject(recs.GetValue(i)) && GetAttrValueByName(SF, AttrH.c_str(), value))
      heights[size_t(i - 1)] = value;
  }
  TSpatInd& index = *HydroSpatInd;
  if (!index.LoadPointsFromCont(pts, &recs) || !index.FormFrames(kIslandPointsPerFrame, false)) {
    index.Clear();
    return refuse();
  }
  TIntCont i1, i2;
  // The hits are left in i1 as positions in pts, counted from 1. onSpot and the search for the
  // nearest spot share i1, so it has to be read before the next call.
  auto near = [&](const TPointDouble& p, int32_t Expansion) {
    index.ClearFlagsBuf();
    return index.GetPoints(p.X, p.Y, Expansion, i1, i2) && i1.Count() > 0;
  };
  auto onSpot = [&](const TPointDouble& p) {
    if (!near(p, 1)) return false;
    for (int32_t k = 1; k <= i1.Count(); ++k) {
      const TPointDouble s = pts.GetVal(i1.GetValue(k));
      // The offsets are tested per axis and strictly, so a Tolerance of 0 matches nothing.
      if (std::abs(s.X - p.X) < Tolerance && std::abs(s.Y - p.Y) < Tolerance) return true;
    }
    return false;
  };
  TPolyMetric m;
  // Collecting the points and reading their heights moved the current record, so the scan starts
  // over. Spots appended below may turn up in it, but their location of 1 fails the test for 9.
  if (!SF->Reset()) return false;
  bool ok = true;
  while (ok && SF->GetNextObject()) {
    if (!sys::MatchMask(SF->GetCharCode(), "3*") || SF->GetLoc() != 9) continue;
    if (GetAttrValueByName(SF, AttrH.c_str(), value) && !value.empty()) continue;
    // A single contour has no islands.
    if (!GetObjMetric(SF, m) || m.CountPoly() < 2) continue;
    const int32_t rec = SF->GetNumbZap();
    const int32_t outer = m.GetArrCountVal(1);
    // Two points stand for the whole outer contour: with 40 points these are 1 and 20. max covers
    // a contour of one point, where the half would be 0.
    if (outer < 1 || !onSpot(m.GetMetricVal(1)) || !onSpot(m.GetMetricVal(std::max(1, outer / 2)))) continue;
    for (int32_t i = outer + 1; i <= m.CountPoints() && ok; ++i) {
      HydroPumpMessages();
      const TPointDouble p = m.GetMetricVal(i);
      bool found = false;
      // The ring widens only until something is found, so sparse spots are reached without reading
      // wide blocks everywhere. The comparison below uses the hits of that last ring.
      for (int32_t e = 1; e <= kIslandMaxExpansion && !found; ++e) found = near(p, e);
      if (!found) continue;
      int32_t best = 0;
      double bestD = 0;
      for (int32_t k = 1; k <= i1.Count(); ++k) {
        const TPointDouble s = pts.GetVal(i1.GetValue(k));
        const double d = (s.X - p.X) * (s.X - p.X) + (s.Y - p.Y) * (s.Y - p.Y);
        if (best == 0 || d < bestD) best = i1.GetValue(k), bestD = d;
      }
      const std::string& h = heights[size_t(best - 1)];
      // At distance 0 a spot already stands on the point, and a second one is not added.
      if (bestD == 0 || h.empty()) continue;
      ok = AppendSpot(SF, p.X, p.Y, h, AttrH, rec);
    }
    // Appending made another object current; without this return GetNextObject would not continue
    // from the area being scanned.
    ok = ok && SF->GetNumbObject(rec);
  }
  index.Clear();
  return ok;
}

// The whole text is built in memory and handed over in one piece, either to the set in Into or
// straight to the file.
bool WriteHydroGroupsReport(const std::string& FileName, sys::WholeFiles* Into) {
  HydroStatus("Запись в текстовый файл...");
  std::string t;
  const char* nl = "\r\n";
  int32_t most = 0, mostGroup = 0;
  const int32_t groups = HydroGroups != nullptr ? HydroGroups->Count : 0;
  for (int32_t g = 1; g <= groups; ++g) {
    const TGroupLinkExt& G = *HydroGroups->Group(g);
    // The strict comparison names the first of several equally large groups; with no groups both
    // numbers stay 0.
    if (G.Count > most) most = G.Count, mostGroup = g;
    t += nl;
    t += "******** группа " + IntText(g) + " *********" + nl;
    if (G.SpisUst.Count() == 0) {
      t += std::string("............ устьев нет ............") + nl;
    } else {
      t += std::string("............ список устьев ............") + nl;
      // The two lists are read in parallel, so 4 and 12 print as 4-12.
      for (int32_t k = 1; k <= G.SpisUst.Count(); ++k)
        t += IntText(G.SpisUst.GetValue(k)) + "-" + IntText(G.SpisPointUst.GetValue(k)) + "  ";
      t += nl;
    }
    for (int32_t r = 1; r <= G.GroupArc.Count(); ++r) {
      t += "<<<<<<<<<<<< сборка звеньев в речку " + IntText(r) + " >>>>>>>>>>>>>>" + nl;
      const TIntCont& arc = *G.GroupArc.GetVal(r);
      for (int32_t k = 1; k <= arc.Count(); ++k) t += IntText(arc.GetValue(k)) + ", ";
      t += nl;
    }
    for (int32_t r = 1; r <= G.Count; ++r) {
      const TLinkExt& L = *G.Link(r);
      const TLinkExtData& d = L.LinkData;
      t += "-------- звено " + IntText(r) + " ---------" + nl;
      t += "ID = " + IntText(d.ID) + "   NumbZap = " + IntText(d.NumbZap) + "   Loc = " + IntText(d.Loc) +
           "   LocBuf = " + IntText(d.LocBuf) + "   AllHEq = " + IntText(d.AllHEq) + nl;
      t += "Tag = " + IntText(d.Tag) + "   Direct = " + IntText(d.Direct) + "   CountXY = " + IntText(L.CountXY()) +
           "   CountLinks = " + IntText(L.CountLinks()) + "   Name = " + d.Name + nl;
      t += "Istok = " + IntText(d.Istok) + "   CountUst = " + IntText(L.CountUst()) +
           "   AlsoSee = " + (d.AlsoSee ? "TRUE" : "FALSE") + "   Dist = " + sys::FormatExp23(d.Dist) + nl;
      t += "Связи : ";
      // Each connection prints as a triple: the link number, then the values of GetPointSelf and
      // GetPointOut, such as 4,1,12.
      for (int32_t j = 1; j <= L.CountLinks(); ++j)
        t += IntText(L.GetLink(j)) + "," + IntText(L.GetPointSelf(j)) + "," + IntText(L.GetPointOut(j)) + "  ";
      t += nl;
    }
  }
  t += nl;
  t += nl;
  t += "Максимальное кол-во звеньев = " + IntText(most) + "   в группе " + IntText(mostGroup);
  return Into != nullptr ? Into->Add(FileName, t) : sys::ReplaceWholeFile(FileName, t);
}
