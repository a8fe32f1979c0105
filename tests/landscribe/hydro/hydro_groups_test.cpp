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
  TLinkExt* l = HydroGroup->AddEmptyLink();
  l->LinkData.SpisUstVn.AddVal(7);
  HydroGroup->SpisUst.AddVal(1);
  HydroGroup->OnFrame.AddVal(2);
  HydroGroup->GroupArc.AddEmptyGroup(1);
  HydroGroups->AddEmptyGroup()->AddEmptyLink();
  HydroGroups->AddDelZven(*l);

  ResetGlobalObjects();
  EXPECT_EQ(HydroGroup->Count, 0);
  EXPECT_EQ(HydroGroup->SpisUst.Count() + HydroGroup->OnFrame.Count() + HydroGroup->GroupArc.Count(), 0);
  EXPECT_EQ(HydroGroups->Count, 0);
  EXPECT_EQ(HydroGroups->CountDZ, 0);

  HydroGroups->AddDelZven(TLinkExt());
  FreeGlobalObjects();  // the leak check sees whatever is not freed
  EXPECT_EQ(HydroGroups, nullptr);
  EXPECT_EQ(HydroGroup, nullptr);
  SetNeighbourObjHooks(TNeighbourObj::HydroGroups, {});
  SetNeighbourObjHooks(TNeighbourObj::HydroGroup, {});
  ui::ClearMonitorsForTest();
}

}  // namespace
