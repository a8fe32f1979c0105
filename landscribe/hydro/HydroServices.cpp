#include "landscribe/hydro/HydroServices.h"

#include <utility>
#include <vector>

#include "landscribe/hydro/ContourAdjacency.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/mapview/pick/ObjectSearch.h"

namespace {

// The work objects are made with the hydrography window; without them a
// step does nothing and fails.
bool WorkStateMade() { return HydroWorkGroup != nullptr && HydroChains != nullptr; }

template <auto Routine>
auto WhenMade() {
  return [](auto&&... Args) { return WorkStateMade() && Routine(std::forward<decltype(Args)>(Args)...); };
}

THydroListSteps RoutineSteps() {
  THydroListSteps s;
  s.AssignSeaHeights = WhenMade<::AssignSeaHeights>();
  s.SelectRiversAndFormChains = WhenMade<::SelectRiversAndFormChains>();
  s.FindContourAdjacency = WhenMade<::FindContourAdjacency>();
  s.AssignHeightsFromWaterEdges = WhenMade<::AssignHeightsFromWaterEdges>();
  s.AddRiverContourCrossings = WhenMade<::AddRiverContourCrossings>();
  s.CheckRiversMonotonic = WhenMade<::CheckRiversMonotonic>();
  return s;
}

// The collection of the river system reads the pick's tolerance and its
// choice at water-edge points, handed over when the network was formed.
double gPickEps = 0;
int32_t gPickSkipKind2 = 0;  // 1: the marks' points join no links

void EmptyNetwork() {
  if (HydroGroups != nullptr) HydroGroups->Clear();
}

}  // namespace

THydroListSteps& HydroListSteps() {
  static THydroListSteps steps = RoutineSteps();
  return steps;
}

void ResetHydroListSteps() { HydroListSteps() = RoutineSteps(); }

int32_t FormPickChains(int32_t Map, const THydroPick& Pick) {
  int32_t groups = 0;
  // Refused while another hydrography command runs: 0 groups, as said.
  (void)RunHydroCommand([&] {
    ISFFile* sf = SlotMap(Map);
    if (sf == nullptr || HydroGroups == nullptr || !WorkStateMade()) return;
    gPickEps = Pick.Eps;
    gPickSkipKind2 = Pick.BreakAtWaterEdges ? 1 : 0;
    if (SelectHydroAndFormChains(sf, Pick.Mask, true, Pick.Eps, Pick.FormFactor, Pick.ExcludeKnownAreas, Pick.AttrH,
                                 Pick.AttrMark, Pick.AttrName))
      groups = HydroGroups->Count;
    if (groups != 1) EmptyNetwork();
  });
  return groups;
}

int32_t CollectPickLinks(int32_t Rec, std::vector<int32_t>& Links) {
  Links.clear();
  int32_t groups = 0;
  // Refused while another hydrography command runs: 0 groups, as said.
  (void)RunHydroCommand([&] {
    if (HydroGroups == nullptr || HydroGroups->Count != 1 || HydroGroups->Group(1) == nullptr) return;
    // The collection moves links out of its source: it works on a copy,
    // the network itself is emptied after.
    TGroupLinkExt source;
    source.CopyFrom(*HydroGroups->Group(1));
    TArrGroupLinkExt target;
    if (CollectConnectedLinks(Rec, source, target, gPickSkipKind2, gPickEps)) {
      groups = target.Count;
      if (const TGroupLinkExt* g = target.Group(1))
        for (int32_t i = 1; i <= g->Count; ++i)
          if (const TLinkExt* l = g->Link(i)) Links.push_back(l->LinkData.NumbZap);
    }
    EmptyNetwork();
  });
  return groups;
}
