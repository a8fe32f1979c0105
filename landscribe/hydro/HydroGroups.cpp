#include "landscribe/hydro/HydroGroups.h"

#include "landscribe/mapstore/GlobalObjects.h"

TArrGroupLinkExt* HydroGroups = nullptr;
TGroupLinkExt* HydroGroup = nullptr;

void TGroupLinkExt::Clear() {
  Links.clear();
  Mouths.ClearAll();
  FramePoints.ClearAll();
  Arcs.ClearAll();
}

void TArrGroupLinkExt::Clear() {
  Groups.clear();
  RemovedLinks.clear();
}

void RegisterHydroWorkObjects() {
  SetNeighbourObjHooks(TNeighbourObj::HydroGroups,
                       ObjectHooks<TArrGroupLinkExt, HydroGroups, &TArrGroupLinkExt::Clear>());
  SetNeighbourObjHooks(TNeighbourObj::HydroGroup, ObjectHooks<TGroupLinkExt, HydroGroup, &TGroupLinkExt::Clear>());
}
