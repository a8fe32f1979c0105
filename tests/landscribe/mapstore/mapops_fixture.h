// Helpers of the tests of the whole-map edits and operations: the work
// objects made as at start-up, maps laid down from object lists and opened
// into project slots, and maps read back as plain records.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "map_fixture.h"
#include "platform/ui/interaction.h"
#include "read_objects.h"

class MapOpsTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    CreateGlobalObjects();
    MetricCoords = true;
    ui::ClearRecordedQuestions();
  }
  void TearDown() override {
    FreeGlobalObjects();
    MetricCoords = true;
    MapDirTest::TearDown();
  }

  // Lays down a map with a header frame: local corners (0,0)-(1000,1000),
  // plane corners from (X0, Y0) in GaussUnit units.
  void MakeMap(const std::string& name, const std::vector<TSfRawObject>& objs, uint8_t GaussUnit = 1,
               double X0 = 6000000, double Y0 = 7500000, double Scale = 1) {
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Path(name), true));
    for (const TSfRawObject& o : objs) w.Add(o);
    BaseSFType& h = w.Header();
    h.GaussUnit = GaussUnit;
    h.AngleLocD = {0, 0, 1000, 0, 1000, 1000, 0, 1000};
    const double u = GaussUnit == 2 ? 10 : GaussUnit == 3 ? 100 : 1;
    h.RectGaussD = {X0 * u, Y0 * u, (X0 + 1000 * Scale) * u, Y0 * u, (X0 + 1000 * Scale) * u,
                    (Y0 + 1000 * Scale) * u, X0 * u, (Y0 + 1000 * Scale) * u};
    h.GabaritList = {0, 0, 1000, 1000};
    ASSERT_TRUE(w.Finish());
  }
  // Opens a map into the next project slot; its map number.
  int32_t OpenInProject(const std::string& name, bool FileBuf = false) {
    const int32_t k = ++Project.Count;
    TElProject& el = Project.ElProject[k];
    el.FileName = Path(name);
    int32_t err = 0;
    EXPECT_TRUE(el.SFFile->Open(el.FileName.c_str(), FileBuf, err)) << name;
    el.SFFileOpen = true;
    el.SFFileVisible = true;
    EXPECT_TRUE(el.SFFile->GetSFHdr(el.BaseSF));
    return k;
  }
  // Every undeleted object of a map file, in record order.
  std::vector<TReadObj> ReadMap(const std::string& file) {
    std::vector<TReadObj> out;
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    if (sf->Open(file.c_str(), false, err)) out = ReadObjects(sf);
    FreeSFFile(sf);
    return out;
  }
  bool MapExists(const std::string& file) const { return sys::FileExists(ChangeFileExt(file, ".sf")); }
};

inline TSfRawObject Obj3D(const char* code, char loc, std::vector<TXYZ> pts, std::vector<int32_t> parts = {}) {
  TSfRawObject o = MakeObj(code, loc, std::move(pts), std::string(), std::move(parts));
  o.Dimension = 3;
  return o;
}

// A closed square from (x0, y0) with side s.
inline std::vector<TXYZ> Square(double x0, double y0, double s, double z = 0) {
  return {{x0, y0, z}, {x0 + s, y0, z}, {x0 + s, y0 + s, z}, {x0, y0 + s, z}, {x0, y0, z}};
}
