/*
 * Gives compact water bodies the height of the contours that cross their outlines.
 * FindContourAdjacency selects both sets of records, drops water bodies by compactness, builds one
 * link per outline and puts both sets into HydroIntersect. A crossing between the two stores the
 * contour's height in the water body's link, and links left with one agreed height have it written
 * to the map. GetNumbObject moves SF to a record, and the metric and attribute calls after it work
 * on that record, so their order matters. HydroWorkMetric is a shared scratch buffer, refilled for
 * each record.
 */
#include "landscribe/hydro/ContourAdjacency.h"

#include <string>

#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/SfFile.h"

namespace {

constexpr double kLineAttr = 100.0;

// The candidates whose outer contour has a compactness in FormFactor..1.
void KeepCompact(ISFFile* SF, TIntCont& List, double FormFactor) {
  TPolyMetric& m = *HydroWorkMetric;
  // Runs from the end so that a deletion does not shift entries still to be checked.
  for (int32_t i = List.Count(); i >= 1; --i) {
    const int32_t rec = List.GetValue(i);
    double k = 0;
    // The chain stops at the first failure, so k is computed only from a metric just read; an
    // unreadable record is dropped like one that is not compact.
    const bool read = rec != 0 && SF->GetNumbObject(rec) && GetObjMetric(SF, m) && m.CountPoly() >= 1 &&
                      CalcCompactness(m.GetPointerToSubObj(1), m.GetArrCountVal(1), k);
    if (!read || k > 1 || k < FormFactor) (void)List.DelVal(i);  // i runs down over the list: always there
  }
  m.Clear();
}

// Outlines without a height, or with two different ones, go.
void KeepAgreeing(TGroupLink& Outlines) {
  // i stays put after a deletion, because that place then holds an outline not yet checked.
  for (int32_t i = 1; i <= Outlines.Count;) {
    const TLink& l = *Outlines.Link(i);
    // Tag is 1 only where a crossing stored a height, so an untouched outline goes without a look
    // at its points.
    bool keep = l.LinkData.Tag == 1;
    bool any = false;
    double h0 = 0;
    for (int32_t p = 1; keep && p <= l.LinkData.SpisH.Count(); ++p) {
      const TDoubleInt h = l.GetH(p);
      // Only kinds 1 to 4 count as known heights; FirstKnownHeight must use the same range.
      if (h.ValInt < 1 || h.ValInt > 4) continue;
      if (!any) {
        any = true;
        // The comparison is exact: crossings at 120 and 120 keep the outline, 120 and 125 drop it.
        h0 = h.ValDouble;
      } else if (h.ValDouble != h0) {
        keep = false;
      }
    }
    if (keep && any)
      ++i;
    else
      (void)Outlines.DelLink(i);  // i is a link of the group (the loop's bound)
  }
}

// Stands for the whole outline only after KeepAgreeing, when all its known heights are equal.
double FirstKnownHeight(const TLink& l) {
  for (int32_t p = 1; p <= l.LinkData.SpisH.Count(); ++p)
    if (l.GetH(p).ValInt >= 1 && l.GetH(p).ValInt <= 4) return l.GetH(p).ValDouble;
  return 0;
}

}  // namespace

bool AddLinesToIntersect(int32_t Group, ISFFile* SF, const TIntCont& List) {
  if (SF == nullptr || !SF->Reset()) return false;
  TPolyMetric& m = *HydroWorkMetric;
  for (int32_t i = 1; i <= List.Count(); ++i) {
    const int32_t rec = List.GetValue(i);
    if (rec == 0 || !SF->GetNumbObject(rec) || SF->GetLoc() <= 1) continue;
    if (!GetObjMetric(SF, m) || m.CountPoints() < 2) continue;
    // A metric with points has parts: the finder takes it.
    (void)HydroIntersect->AddLine(m.GetPointerToPoints(), m.GetPointerToArrCount(), m.CountPoly(), kLineAttr, Group, rec);
  }
  m.Clear();
  return true;
}

bool BuildOutlineLinks(ISFFile* SF, const TIntCont& List, TGroupLink& Group) {
  // These checks come before Clear, so a False return leaves Group as it was.
  if (SF == nullptr || List.Count() == 0 || !SF->Reset()) return false;
  Group.Clear();
  Group.AddMemoryForLinks(List.Count());
  TPolyMetric& m = *HydroWorkMetric;
  for (int32_t i = 1; i <= List.Count(); ++i) {
    const int32_t rec = List.GetValue(i);
    if (rec == 0 || !SF->GetNumbObject(rec) || !GetObjMetric(SF, m) || m.CountPoly() < 1 || m.GetArrCountVal(1) < 1)
      continue;
    TLink* l = Group.AddLink();
    (void)!l->SetMetric(m.GetPointerToSubObj(1), m.GetArrCountVal(1));  // at least one point: always taken
    // Skipped records get no link, so a link's position can differ from its place in List;
    // crossings find their link through LinkObj instead.
    l->LinkData.LinkObj = rec;
    l->LinkData.ID = i;
  }
  m.Clear();
  return true;
}

bool FindContourAdjacency(ISFFile* SF, const std::string& AreaMask, const std::string& AttrH, int32_t& Count,
                          double Eps, double FormFactor) {
  Count = 0;
  if (SF == nullptr || !SF->Reset()) return false;
  Eps = HydroFixEps(Eps);
  const double epsSmall = 0.01 * Eps;
  TIntCont candidates;
  TIntCont& contours = *HydroObjList;
  contours.Clear();
  // Empties both lists and the finder on every way out, including the early returns and an
  // exception from a height that is not a number. AreaOutlines is left filled for the caller.
  struct TEmpty {
    TIntCont& A;
    TIntCont& B;
    ~TEmpty() {
      A.Clear();
      B.Clear();
      HydroIntersect->Clear();
    }
  } emptyAtEnd{contours, candidates};
  if (!SelectLinesByAttr(SF, 1, "2*", AttrH, contours) || contours.Count() == 0) return false;
  if (!SelectAreasByAttr(SF, -1, AreaMask, AttrH, candidates) || candidates.Count() == 0) return false;
  KeepCompact(SF, candidates, FormFactor);
  if (candidates.Count() == 0) return false;
  TGroupLink& outlines = *AreaOutlines;
  if (!BuildOutlineLinks(SF, candidates, outlines)) return false;
  HydroStatus("Определение пересечений горизонталей с площадной гидрографией");
  HydroIntersect->Clear();
  // The group numbers come back as X of the crossing IDs, and the record numbers as Y: 2 for
  // contours, 1 for water bodies.
  if (!AddLinesToIntersect(2, SF, contours) || !AddLinesToIntersect(1, SF, candidates)) return false;
  // A search that cannot be made leaves no crossing: no height is found.
  (void)HydroIntersect->VerifyCrossMod(2, true, nullptr);
  const int32_t n = HydroIntersect->GetSpisCross().Count();
  if (n > 0) {
    HydroPumpMessages();
    HydroStatus("Обработка пересечений...");
    std::string v;
    for (int32_t k = 1; k <= n; ++k) {
      const TPointDouble id1 = HydroIntersect->GetSpisCrossID1().GetVal(k);
      const TPointDouble id2 = HydroIntersect->GetSpisCrossID2().GetVal(k);
      // The second pair decides when both are of one group.
      const bool secondIsContour = int32_t(id2.X) == 2;
      const int32_t contour = int32_t(secondIsContour ? id2.Y : id1.Y);
      const TPointDouble water = secondIsContour ? id1 : id2;
      if ((!secondIsContour && int32_t(id1.X) != 2) || int32_t(water.X) != 1) continue;
      if (contour == 0 || !SF->GetNumbObject(contour) || !GetAttrValueByName(SF, AttrH.c_str(), v)) continue;
      const TDoubleInt H{3, HydroHeightFromText(v)};
      int32_t pos = 0;
      if (!FindSimpleLinkByObj(int32_t(water.Y), outlines, pos)) continue;
      const TPointDouble p = HydroIntersect->GetSpisCross().GetVal(k);
      bool ins = false;
      TLink& l = *outlines.Link(pos);
      if (SetHeightAtCrossingSimple(l, H, ins, p.X, p.Y, Eps, epsSmall)) l.LinkData.Tag = 1;
    }
  }
  // Must run before the writing below, which takes the first known height of each remaining
  // outline.
  KeepAgreeing(outlines);
  int32_t unwritten = 0;
  for (int32_t i = 1; i <= outlines.Count; ++i) {
    const TLink& l = *outlines.Link(i);
    if (SF->GetNumbObject(l.LinkData.LinkObj) &&
        !SF->SetHaracterByName(GeneralFloatText(FirstKnownHeight(l)).c_str(), AttrH.c_str()))
      ++unwritten;
  }
  HydroHeightsUnwritten(unwritten, SF->GetNameMap());
  Count = outlines.Count - unwritten;
  HydroStatus("Найдено " + std::to_string(Count) + " примыканий горизонталей к пл.рекам");
  return true;
}
