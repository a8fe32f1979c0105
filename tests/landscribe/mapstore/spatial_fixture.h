// Helpers of the Spatial data set tests: sets written straight through the
// library's writers, maps read back object by object, and the work objects
// the import and export borrow.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "geokern/api/spatial.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SpatialComponents.h"
#include "landscribe/mapstore/SpatialSet.h"
#include "map_fixture.h"
#include "platform/ui/interaction.h"

// One record pair of a set.
struct TSetRecord {
  int32_t Id = 0;
  int32_t Local = 1;
  std::vector<std::vector<base::VERTEX>> Parts;
  std::vector<double> Z;  // one per vertex, or empty
  std::string ClassCode;
  std::vector<std::pair<std::string, std::string>> Attrs;
  bool NoSpatial = false;    // only the attribute record is written
  bool NoAttribute = false;  // only the geometry record is written
};

// A map object as read back.
struct TMapObj {
  std::string Code;
  int32_t Loc = 0;
  int32_t Dim = 0;
  std::string Attr;
  std::vector<int32_t> Parts;
  std::vector<TXYZ> Pts;
};

class SpatialSetTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    // The work objects the program makes at start-up, only those used here.
    if (WorkMap == nullptr) CreateSFFile(WorkMap), ownMap_ = true;
    if (WorkMetric == nullptr) WorkMetric = new TPolyMetric, ownMetric_ = true;
    if (WorkMetric3D == nullptr) WorkMetric3D = new TPolyMetric3D, ownMetric3D_ = true;
    if (AttrNames == nullptr) AttrNames = new TStringCont, ownNames_ = true;
    if (AttrValues == nullptr) AttrValues = new TStringCont, ownValues_ = true;
  }
  void TearDown() override {
    if (ownMap_) FreeSFFile(WorkMap);
    if (ownMetric_) delete WorkMetric, WorkMetric = nullptr;
    if (ownMetric3D_) delete WorkMetric3D, WorkMetric3D = nullptr;
    if (ownNames_) delete AttrNames, AttrNames = nullptr;
    if (ownValues_) delete AttrValues, AttrValues = nullptr;
    MapDirTest::TearDown();
  }

  // Writes base.(b)spatial and base.(b)attribute.
  void WriteSet(const std::string& base, bool binary, const std::vector<TSetRecord>& recs) {
    void* s = CreateExSW((base + (binary ? ".bspatial" : ".spatial")).c_str(), binary);
    void* a = CreateExAW((base + (binary ? ".battribute" : ".attribute")).c_str(), binary);
    ASSERT_TRUE(s && a);
    for (const TSetRecord& r : recs) {
      if (!r.NoSpatial) {
        std::vector<int32_t> counts;
        std::vector<base::VERTEX> v;
        for (const auto& p : r.Parts) {
          counts.push_back(int32_t(p.size()));
          v.insert(v.end(), p.begin(), p.end());
        }
        const int64_t pos = r.Z.empty()
                                ? AddRecordSW(s, r.Id, r.Local, counts.data(), v.data(), int32_t(counts.size()))
                                : AddRecord3DSW(s, r.Id, r.Local, counts.data(), v.data(), int32_t(counts.size()),
                                                r.Z.data());
        EXPECT_GE(pos, 0) << r.Id;
      }
      if (!r.NoAttribute) {
        EXPECT_GE(AddRecordAW(a, r.Id, r.Id, r.ClassCode.c_str()), 0);
        for (const auto& [k, v] : r.Attrs) AddAttributeAW(a, k.c_str(), v.c_str());
      }
    }
    FreeSW(s);
    FreeAW(a);
  }

  // Every object of the map FileName, in record order.
  std::vector<TMapObj> ReadMap(const std::string& FileName) {
    std::vector<TMapObj> out;
    ISFFile* m = nullptr;
    CreateSFFile(m);
    int32_t err = 0;
    EXPECT_TRUE(m->Open(FileName.c_str(), false, err)) << FileName;
    EXPECT_TRUE(m->Reset());
    while (m->GetNextObject()) {
      TMapObj o;
      o.Code = m->GetCharCode();
      o.Loc = m->GetLoc();
      o.Dim = m->GetMetricDimension();
      (void)GetAttribLineStr(m, o.Attr);  // an object without attributes reads an empty line
      TPolyMetric pm;
      TPolyMetric3D pm3;
      EXPECT_TRUE(GetObjMetric2D3D(m, pm, pm3));
      for (int i = 1; i <= pm.CountPoly(); ++i) o.Parts.push_back(pm.GetArrCountVal(i));
      for (int i = 1; i <= pm.CountPoints(); ++i) {
        TPointDouble p = pm.GetMetricVal(i);
        o.Pts.push_back(TXYZ{p.X, p.Y, o.Dim == 3 ? pm3.GetMetricVal(i).Z : 0});
      }
      out.push_back(o);
    }
    FreeSFFile(m);
    return out;
  }

  bool MapFilesExist(const std::string& FileName) const {
    TMapFileNames n = MapFileNames(FileName);
    return sys::FileExists(n.SF) || sys::FileExists(n.MF) || sys::FileExists(n.HF);
  }

  ui::ScriptedInteraction ask_;
  TAttributeReader reader_;
  TSpatialReader sreader_;
  TAttributeWriter writer_;
  TSpatialWriter swriter_;

 private:
  bool ownMap_ = false, ownMetric_ = false, ownMetric3D_ = false, ownNames_ = false, ownValues_ = false;
};

inline std::vector<base::VERTEX> Verts(std::initializer_list<base::VERTEX> v) { return v; }
