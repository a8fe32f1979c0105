// A scratch folder per test with the program-wide work objects made, for
// the operations that write their maps through WorkMap.
#pragma once
#include "landscribe/mapstore/GlobalObjects.h"
#include "map_fixture.h"

class WorkObjectsDirTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    CreateGlobalObjects();
  }
  void TearDown() override {
    FreeGlobalObjects();
    MapDirTest::TearDown();
  }
};
