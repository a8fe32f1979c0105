// The hydrography's program-wide work objects: the water-course network
// (HydroGroups) and the group of links under construction (HydroGroup).
// They are made, emptied and freed with the other program-wide work
// objects once RegisterHydroWorkObjects has handed them to the map store.
//
// Only what the program-wide objects need is here so far: making, the
// clearing operations and freeing. The hydrography fills them in.
#pragma once
#include <memory>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"

// One water-course link.
struct TLinkExt {
  TIntCont Arcs;  // the arcs the link runs along
};

// A group of water-course links with its mouths, frame points and arcs.
class TGroupLinkExt {
 public:
  TGroupLinkExt() = default;  // empty
  TGroupLinkExt(const TGroupLinkExt&) = delete;
  TGroupLinkExt& operator=(const TGroupLinkExt&) = delete;

  // Frees every link of the group and empties its mouth, frame-point and
  // arc lists.
  void Clear();

  std::vector<std::unique_ptr<TLinkExt>> Links;
  TIntCont Mouths;
  TDoubleDoubleCont FramePoints;
  TIntCont Arcs;
};

// The groups of a network, with the links removed from them.
class TArrGroupLinkExt {
 public:
  TArrGroupLinkExt() = default;  // no group, no removed link
  TArrGroupLinkExt(const TArrGroupLinkExt&) = delete;
  TArrGroupLinkExt& operator=(const TArrGroupLinkExt&) = delete;

  // Frees all groups and all removed links.
  void Clear();

  std::vector<std::unique_ptr<TGroupLinkExt>> Groups;
  std::vector<std::unique_ptr<TLinkExt>> RemovedLinks;
};

extern TArrGroupLinkExt* HydroGroups;
extern TGroupLinkExt* HydroGroup;

// Hands HydroGroups and HydroGroup to the program-wide work objects; the
// main block calls it before the hidden window of those objects is
// created.
void RegisterHydroWorkObjects();
