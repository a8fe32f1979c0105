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

// The river-system pick forms the network with the arguments of the
// other callers that read no window of the hydrography: the form factor of
// the group "Пометить", the areas of known height left out, the usual
// attribute names.
constexpr double kPickFormFactor = 0.7;
constexpr int32_t kPickSkipKind2 = 1;  // marks' points do not join links
double gPickEps = 0;                   // Eps of the last forming

void EmptyNetwork() {
  if (HydroGroups != nullptr) HydroGroups->Clear();
}

}  // namespace

THydroListSteps& HydroListSteps() {
  static THydroListSteps steps = RoutineSteps();
  return steps;
}

void ResetHydroListSteps() { HydroListSteps() = RoutineSteps(); }

int32_t FormPickChains(int32_t Map, const std::string& Mask, double Eps) {
    int32_t groups = 0;
    RunHydroCommand([&] {
      ISFFile* sf = SlotMap(Map);
      if (sf == nullptr || HydroGroups == nullptr || !WorkStateMade()) return;
      gPickEps = Eps;
      if (SelectHydroAndFormChains(sf, Mask, true, Eps, kPickFormFactor, true, kHydroAttrH, kHydroAttrMark, "180"))
        groups = HydroGroups->Count;
      if (groups != 1) EmptyNetwork();
    });
    return groups;
}

int32_t CollectPickLinks(int32_t Rec, std::vector<int32_t>& Links) {
    Links.clear();
    int32_t groups = 0;
    RunHydroCommand([&] {
      if (HydroGroups == nullptr || HydroGroups->Count != 1 || HydroGroups->Group(1) == nullptr) return;
      // The collection moves links out of its source: it works on a copy,
      // the network itself is emptied after.
      TGroupLinkExt source;
      source.CopyFrom(*HydroGroups->Group(1));
      TArrGroupLinkExt target;
      if (CollectConnectedLinks(Rec, source, target, kPickSkipKind2, gPickEps)) {
        groups = target.Count;
        if (const TGroupLinkExt* g = target.Group(1))
          for (int32_t i = 1; i <= g->Count; ++i)
            if (const TLinkExt* l = g->Link(i)) Links.push_back(l->LinkData.NumbZap);
      }
      EmptyNetwork();
    });
    return groups;
}
