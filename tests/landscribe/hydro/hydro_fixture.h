// Helpers of the hydrography tests: a scratch folder, the hydrography
// window with its work state, the program-wide network, and small maps made
// by code.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

class HydroTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir_ = sys::TempDir() + "/ls_hydro_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
    ui::SetMonitorsForTest({});
    GidroForm = new TGidroForm;
    if (HydroGroups == nullptr) HydroGroups = new TArrGroupLinkExt;
    if (HydroGroup == nullptr) HydroGroup = new TGroupLinkExt;
    CreateSFFile(sf_);
  }
  void TearDown() override {
    FreeSFFile(sf_);
    delete GidroForm;
    delete HydroGroups;
    HydroGroups = nullptr;
    delete HydroGroup;
    HydroGroup = nullptr;
    ui::ClearMonitorsForTest();
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // An object of code and localisation with points given as (X, Y) pairs.
  static TSfRawObject Obj(const char* code, char loc, std::vector<TPointDouble> pts, std::string attr = {},
                          std::vector<int32_t> parts = {}) {
    TSfRawObject o;
    o.Code = code;
    o.Loc = loc;
    for (const TPointDouble& p : pts) o.Points.push_back(TXYZ{p.X, p.Y, 0});
    o.AttribLine = std::move(attr);
    o.Parts = std::move(parts);
    return o;
  }
  static std::vector<TPointDouble> Square(double x0, double y0, double side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
  }

  // Writes the objects as map "name" and opens it; the record numbers.
  std::vector<int32_t> MakeMap(const std::vector<TSfRawObject>& objs, const std::string& name = "m.sf") {
    TSfRawWriter w;
    std::vector<int32_t> recs;
    EXPECT_TRUE(w.Create(Path(name), true));
    for (const TSfRawObject& o : objs) recs.push_back(w.Add(o).NumbZap);
    EXPECT_TRUE(w.Finish());
    Open(name);
    return recs;
  }
  void Open(const std::string& name) {
    sf_->Close();
    int32_t err = -1;
    ASSERT_TRUE(sf_->Open(Path(name).c_str(), false, err));
  }
  // Attribute Name of record Rec; "-" when it has none.
  std::string Attr(int32_t Rec, const char* Name = "141") {
    std::string v;
    if (!sf_->GetNumbObject(Rec) || !GetAttrValueByName(sf_, Name, v)) return "-";
    return v;
  }

  std::string dir_;
  ISFFile* sf_ = nullptr;
};

// The same, run inside its scratch folder: the crossing and report stages
// write their files into the current folder.
class HydroInDirTest : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(sys::ToSystemPath(dir_));
  }
  void TearDown() override {
    std::filesystem::current_path(cwd_);
    HydroTest::TearDown();
  }
  std::filesystem::path cwd_;
};

// A screenshot file beside the test programs.
inline std::string ArtefactPath(const std::string& name) {
  const char* bin = std::getenv("LS_BIN_DIR");
  std::string dir = bin ? std::string(bin) + "/../artefacts" : sys::TempDir() + "/ls_artefacts";
  EXPECT_TRUE(sys::CreateDir(dir) || sys::DirectoryExists(dir)) << dir;
  return dir + "/" + name;
}
