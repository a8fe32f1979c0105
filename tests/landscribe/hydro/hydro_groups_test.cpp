// The hydrography's program-wide objects are made, emptied and freed with
// the other work objects once they are registered.
#include <gtest/gtest.h>

#include <memory>

#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "platform/ui/application.h"

namespace {

TEST(HydroGroups, MadeEmptiedAndFreedWithTheProgramObjects) {
  ui::SetMonitorsForTest({});
  RegisterHydroWorkObjects();
  CreateGlobalObjects();
  ASSERT_NE(HydroGroups, nullptr);
  ASSERT_NE(HydroGroup, nullptr);

  // A group under construction with links, and a network with a group and
  // a removed link.
  HydroGroup->Links.push_back(std::make_unique<TLinkExt>());
  HydroGroup->Links.back()->Arcs.AddVal(7);
  HydroGroup->Mouths.AddVal(1);
  HydroGroup->FramePoints.AddVal(TPointDouble{1, 2});
  HydroGroup->Arcs.AddVal(3);
  HydroGroups->Groups.push_back(std::make_unique<TGroupLinkExt>());
  HydroGroups->Groups.back()->Links.push_back(std::make_unique<TLinkExt>());
  HydroGroups->RemovedLinks.push_back(std::make_unique<TLinkExt>());

  ResetGlobalObjects();
  EXPECT_TRUE(HydroGroup->Links.empty());
  EXPECT_EQ(HydroGroup->Mouths.Count() + HydroGroup->FramePoints.Count() + HydroGroup->Arcs.Count(), 0);
  EXPECT_TRUE(HydroGroups->Groups.empty());
  EXPECT_TRUE(HydroGroups->RemovedLinks.empty());

  HydroGroups->RemovedLinks.push_back(std::make_unique<TLinkExt>());
  FreeGlobalObjects();  // the leak check sees whatever is not freed
  EXPECT_EQ(HydroGroups, nullptr);
  EXPECT_EQ(HydroGroup, nullptr);
  SetNeighbourObjHooks(TNeighbourObj::HydroGroups, {});
  SetNeighbourObjHooks(TNeighbourObj::HydroGroup, {});
  ui::ClearMonitorsForTest();
}

}  // namespace
