// The program-wide triangulation is made, its points and edges emptied and
// freed through the functions the triangulation unit hands over.
#include <gtest/gtest.h>

#include <string>

#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/TriangulationHooks.h"
#include "platform/ui/application.h"

namespace {

std::string gLog;
// Stands for a triangulation; never looked into.
alignas(16) unsigned char gToken[16];

TTriangle* Token() { return reinterpret_cast<TTriangle*>(gToken); }

TEST(TriangulationHooks, MadeEmptiedAndFreedThroughTheUnitsFunctions) {
  ui::SetMonitorsForTest({});
  TTriangulationFuncs f;
  f.Create = [] {
    gLog += "create ";
    return Token();
  };
  f.ClearSpisPoints = [](TTriangle* t) { gLog += t == Token() ? "points " : "points? "; };
  f.ClearSpisEdges = [](TTriangle* t) { gLog += t == Token() ? "edges " : "edges? "; };
  f.Free = [](TTriangle* t) { gLog += t == Token() ? "free " : "free? "; };
  RegisterReliefWorkObjects(f);

  CreateGlobalObjects();
  EXPECT_EQ(Triangulation, Token());
  CreateGlobalObjects();  // kept, not made twice
  FreeGlobalObjects();
  EXPECT_EQ(gLog, "create points edges free ");
  EXPECT_EQ(Triangulation, nullptr);
  FreeGlobalObjects();
  EXPECT_EQ(gLog, "create points edges free ");

  // Without the unit's functions nothing is made and nothing breaks.
  RegisterReliefWorkObjects({});
  CreateGlobalObjects();
  EXPECT_EQ(Triangulation, nullptr);
  FreeGlobalObjects();
  SetNeighbourObjHooks(TNeighbourObj::Triangulation, {});
  ui::ClearMonitorsForTest();
}

// The program's own registration makes a working, empty triangulation that
// the reset empties again.
TEST(TriangulationHooks, TheUnitsOwnTriangulation) {
  ui::SetMonitorsForTest({});
  RegisterReliefWorkObjects();
  CreateGlobalObjects();
  ASSERT_NE(Triangulation, nullptr);
  EXPECT_TRUE(Triangulation->AddPoint(0, 0, 1));
  EXPECT_EQ(Triangulation->GetSpisPoints()->NumbPoints, 1);
  ResetGlobalObjects();
  EXPECT_EQ(Triangulation->GetSpisPoints()->NumbPoints, 0);
  FreeGlobalObjects();
  EXPECT_EQ(Triangulation, nullptr);
  SetNeighbourObjHooks(TNeighbourObj::Triangulation, {});
  ui::ClearMonitorsForTest();
}

}  // namespace
