// Helpers of the map-utilities tests: maps with a chosen header (frames,
// projection, coordinate system, scale) laid down in a scratch folder,
// opened through the map window or straight into project slots, read back
// as point lists; the utilities' status line and the recorded messages.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/app/map_window_fixture.h"
#include "landscribe/relief/utilities/ParamProjUnit.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/file.h"
#include "refusing_map.h"

namespace utest {

using mwtest::Box;
using mwtest::Obj;

// What a map's header says about its coordinates.
struct THdr {
  TFrameDouble Loc{};    // AngleLocD
  TFrameDouble Gauss{};  // RectGaussD, in GaussUnit units
  uint8_t GaussUnit = 1;
  uint16_t Projection = 1;
  uint16_t SistKoord = 1;
  int32_t Scale = 100000;
};

// A frame X1..X2 by Y1..Y2, corners in the order the maps store them.
inline TFrameDouble Frame(double X1, double Y1, double X2, double Y2) {
  return TFrameDouble{X2, Y1, X2, Y2, X1, Y2, X1, Y1};
}

// The same frame in both systems.
inline THdr SameFrames(TFrameDouble F, uint16_t Projection, uint16_t SistKoord, int32_t Scale = 100000) {
  THdr h;
  h.Loc = h.Gauss = F;
  h.Projection = Projection;
  h.SistKoord = SistKoord;
  h.Scale = Scale;
  return h;
}

// A map's objects as read back: code, localisation, part sizes and points.
struct TObjRead {
  std::string Code;
  int32_t Loc = 0;
  std::vector<int32_t> Parts;
  std::vector<TPointDouble> Points;
};

class UtilsTest : public mwtest::MapWindowTest {
 protected:
  void SetUp() override {
    mwtest::MapWindowTest::SetUp();
    MetricCoords = true;
    SetUtilsStatus("");
    msgBase_ = answers_.Questions().size();
    if (ParamProjForm == nullptr) ParamProjForm = new TParamProjForm;
  }
  void TearDown() override {
    for (int32_t k = 1; k <= Project.Count; ++k)
      if (Project.ElProject[k].SFFileOpen) Project.ElProject[k].SFFile->Close();
    Project.Count = 0;
    mwtest::MapWindowTest::TearDown();
    delete ParamProjForm;
    ParamProjForm = nullptr;
  }

  std::string WriteHdrMap(const std::string& name, const std::vector<TSfRawObject>& objs, const THdr& H,
                          bool NewFormat = true) {
    TSfRawWriter w;
    EXPECT_TRUE(w.Create(Path(name), NewFormat));
    for (const TSfRawObject& o : objs) w.Add(o);
    BaseSFType& h = w.Header();
    h.GaussUnit = H.GaussUnit;
    h.Projection = H.Projection;
    h.SistKoord = H.SistKoord;
    h.Scale = H.Scale;
    h.AngleLocD = H.Loc;
    h.RectGaussD = H.Gauss;
    const TFrameDouble f = H.Loc;
    h.GabaritList = TGabarit{std::min(f.X1, f.X3), std::min(f.Y1, f.Y2), std::max(f.X1, f.X3), std::max(f.Y1, f.Y2)};
    EXPECT_TRUE(w.Finish());
    return Path(name);
  }

  // Opens a map into the next slot without the map window's checks, on
  // work copies (as the map window does by default) unless told.
  int32_t OpenRaw(const std::string& file, bool OnCopy = true) {
    const int32_t k = ++Project.Count;
    TElProject& el = Project.ElProject[k];
    el.FileName = file;
    int32_t err = 0;
    EXPECT_TRUE(el.SFFile->Open(file.c_str(), OnCopy, err)) << file;
    el.SFFileOpen = true;
    el.SFFileVisible = true;
    EXPECT_TRUE(el.SFFile->GetSFHdr(el.BaseSF)) << file;
    return k;
  }

  static std::vector<TObjRead> ReadSF(ISFFile* sf) {
    std::vector<TObjRead> out;
    for (const TReadObj& o : ReadObjects(sf)) out.push_back({o.Code, o.Loc, o.Parts, o.PlanePoints()});
    return out;
  }
  static std::vector<TObjRead> ReadFile(const std::string& file) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    std::vector<TObjRead> out;
    if (sf->Open(file.c_str(), false, err)) out = ReadSF(sf);
    FreeSFFile(sf);
    return out;
  }
  static BaseSFType ReadHeader(const std::string& file) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    BaseSFType h{};
    EXPECT_TRUE(sf->Open(file.c_str(), false, err) && sf->GetSFHdr(h)) << file;
    FreeSFFile(sf);
    return h;
  }
  static std::string Bytes(const std::string& file) {
    std::string s;
    EXPECT_TRUE(sys::ReadWholeFile(file, s)) << file;
    return s;
  }
  static std::string SetBytes(const std::string& file) {
    return Bytes(file) + "|" + Bytes(ChangeFileExt(file, ".mf")) + "|" + Bytes(ChangeFileExt(file, ".hf"));
  }
  static bool Exists(const std::string& file) { return sys::FileExists(file); }

  // The texts of the messages asked so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (size_t i = msgBase_; i < answers_.Questions().size(); ++i)
      if (answers_.Questions()[i].what == "message") out.push_back(answers_.Questions()[i].text);
    return out;
  }
  size_t msgBase_ = 0;
};

using testmap::TStandInMap;

}  // namespace utest
