// The raster utilities window, whose buttons run the DEM tools, for the
// tests of the DEM tools: open rasters through the raster window, maps in the
// project's slots, maps written and read back object by object.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/raster/raster_window_fixture.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/utils/dem/DemTools.h"
#include "landscribe/raster/utils/dem/OsrForm.h"

namespace demtest {

struct Obj {
  std::string Code;
  int32_t Loc = 0;
  std::vector<TPointDouble> Points;
  std::vector<int32_t> Parts;
  std::string H;  // attribute "141"
};

class DemToolsTest : public rtest::RasterWindowTest {
 protected:
  static void SetUpTestSuite() {
    RasterWindowTest::SetUpTestSuite();
    if (OsrForm == nullptr) OsrForm = new TOsrForm;
  }
  // The window as the program makes it, with no field left by a test
  // before.
  void SetUp() override {
    RasterWindowTest::SetUp();
    delete RastrUtilsForm;
    RastrUtilsForm = new TRastrUtilsForm;
  }
  void TearDown() override {
    ReleaseMaps();
    RasterWindowTest::TearDown();
  }
  TRastrUtilsForm& F() { return *RastrUtilsForm; }
  void OpenRasters(const std::vector<std::string>& names) { ASSERT_TRUE(OpenRasterList(names)); }
  // The maps in slots 1, 2, ...
  void OpenMaps(const std::vector<std::string>& files) {
    ReleaseMaps();
    for (size_t i = 0; i < files.size(); ++i) {
      TElProject& el = Project.ElProject[int32_t(i) + 1];
      int32_t err = 0;
      ASSERT_TRUE(el.SFFile->Open(files[i].c_str(), false, err)) << files[i];
      el.FileName = files[i];
      el.SFFileOpen = true;
    }
    Project.Count = int32_t(files.size());
  }
  static void ReleaseMaps() {
    for (int32_t k = 1; k <= Project.Count; ++k)
      if (Project.ElProject[k].SFFileOpen) {
        Project.ElProject[k].SFFile->Close();
        Project.ElProject[k].SFFileOpen = false;
      }
    Project.Count = 0;
  }
  // A map of point objects (x, y, height text) of code Code.
  void PointMap(const std::string& file, const std::vector<TXYZ>& pts, const std::string& code = "12500000") {
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(file, true));
    for (const TXYZ& p : pts) {
      TSfRawObject o;
      o.Code = code;
      o.Loc = '1';
      o.Points.push_back(TXYZ{p.X, p.Y, 0});
      o.AttribLine = "141:" + sys::FormatG16(p.Z) + "/";
      w.Add(o);
    }
    ASSERT_TRUE(w.Finish());
  }
  static std::vector<Obj> Objects(ISFFile* sf) {
    std::vector<Obj> out;
    for (const TReadObj& o : ReadObjects(sf)) {
      std::string_view h;
      if (!FindAttrValue(o.Attr, "141", h)) h = {};
      out.push_back({o.Code, o.Loc, o.PlanePoints(), o.Parts, std::string(h)});
    }
    return out;
  }
  static std::vector<Obj> MapObjects(const std::string& file) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    std::vector<Obj> out;
    if (sf->Open(file.c_str(), false, err)) out = Objects(sf);
    sf->Close();
    FreeSFFile(sf);
    return out;
  }
  static int16_t Cell(ITransformedRaster* r, int32_t c, int32_t row) {
    int16_t z = 0;
    EXPECT_TRUE(r->GetPixel(c, row, &z));
    return z;
  }
  const std::string& LastMessage() const { return answers_->Questions().back().text; }
};

}  // namespace demtest
