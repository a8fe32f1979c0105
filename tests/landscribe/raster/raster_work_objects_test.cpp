// The raster window's program-wide objects are made, emptied and freed with
// the other work objects once they are registered.
#include <gtest/gtest.h>

#include "geokern/api/indices.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "platform/ui/application.h"

namespace {

TEST(RasterWorkObjects, MadeEmptiedAndFreedWithTheProgramObjects) {
  ui::SetMonitorsForTest({});
  RegisterRasterWorkObjects();
  CreateGlobalObjects();
  ASSERT_NE(OrientPriv, nullptr);
  ASSERT_NE(TraceChain, nullptr);
  EXPECT_EQ(TracePixels, nullptr);
  TTraceObj* const chain = TraceChain;

  ASSERT_TRUE(OrientPriv->AddOpozn(OpoznRec{1, 1.5, 2.5, 0, 0, 0, 1}));
  OrientPriv->SetFoc(100);
  ASSERT_TRUE(TraceChain->AddValue(TPixelTrace{3, -4, {}, {}, {}, {}}));
  ASSERT_TRUE(TraceChain->AddValueToIndex(TPoint{5, 6}));
  EXPECT_NE(TTraceObj::PixelKey(3, -4), TTraceObj::PixelKey(-4, 3));
  TracePixels = new uint8_t[4096];

  ResetGlobalObjects();
  EXPECT_EQ(TraceChain, chain);  // emptied, not made again
  EXPECT_EQ(OrientPriv->Count(), 0);
  EXPECT_EQ(OrientPriv->VneshPar[kParFoc].Par, 0.1);
  EXPECT_EQ(TraceChain->Count(), 0);
  EXPECT_EQ(CountII64(TraceChain->IdIndex()), 0);
  EXPECT_EQ(TracePixels, nullptr);

  TracePixels = new uint8_t[16];
  FreeGlobalObjects();  // the leak check sees whatever is not freed
  EXPECT_EQ(OrientPriv, nullptr);
  EXPECT_EQ(TraceChain, nullptr);
  EXPECT_EQ(TracePixels, nullptr);
  for (TNeighbourObj o : {TNeighbourObj::OrientPriv, TNeighbourObj::TraceChain, TNeighbourObj::TracePixels})
    SetNeighbourObjHooks(o, {});
  ui::ClearMonitorsForTest();
}

}  // namespace
