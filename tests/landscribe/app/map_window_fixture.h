// Helpers of the map-window tests: the program-wide objects made once,
// maps with a plane frame written into a scratch folder, a classification
// with styles made in code, a paint box of a given size (no window: the
// back buffer is drawn and read directly).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "geokern/api/classify.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/app/MapList.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/relief/TriangulationHooks.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace mwtest {

// A map's plane frame: X northing, Y easting.
struct TFrame {
  double Xmin, Ymin, Xmax, Ymax;
};

inline TSfRawObject Obj(const std::string& Code, char Loc, std::vector<TXYZ> Pts, std::vector<int32_t> Parts = {},
                        std::string Attr = "") {
  TSfRawObject o;
  o.Code = Code;
  o.Loc = Loc;
  o.Points = std::move(Pts);
  o.Parts = std::move(Parts);
  o.AttribLine = std::move(Attr);
  return o;
}

// A closed rectangle X1..X2 by Y1..Y2.
inline std::vector<TXYZ> Box(double X1, double Y1, double X2, double Y2) {
  return {TXYZ{X1, Y1, 0}, TXYZ{X2, Y1, 0}, TXYZ{X2, Y2, 0}, TXYZ{X1, Y2, 0}, TXYZ{X1, Y1, 0}};
}

// A closed contour of height H: a circle of R metres about (Lat, Lon) in
// degrees, N points.
inline TSfRawObject ContourRing(double Lat, double Lon, double R, double H, const std::string& Code = "21100000",
                                int N = 36) {
  constexpr double kPi = 3.14159265358979323846, kMetresPerDegLat = 111320.0;
  std::vector<TXYZ> p;
  const double kx = R / kMetresPerDegLat, ky = R / (kMetresPerDegLat * std::cos(Lat * kPi / 180));
  for (int i = 0; i <= N; ++i) {
    // Turned off the search directions, so that no ray meets a vertex.
    const double a = 2 * kPi * (i % N) / N + 0.12;
    p.push_back(TXYZ{Lat + kx * std::cos(a), Lon + ky * std::sin(a), 0});
  }
  return Obj(Code, '2', p, {}, "141:" + GeneralFloatText(H) + "/");
}

// A cone with its summit at 130 m falling 0.04 m a metre, by its contours
// of every 20 m from 20 to 120 (radii 250 .. 2750 m).
inline void ContourCone(std::vector<TSfRawObject>& Objs, double Lat, double Lon) {
  for (int h = 120; h >= 20; h -= 20) Objs.push_back(ContourRing(Lat, Lon, (130.0 - h) / 0.04, h));
}

class MapWindowTest : public ::testing::Test {
 protected:
  // The work objects, the subsystems' own among them, as the program makes
  // them; made again when another test of the program has freed them
  // (making them keeps those that exist).
  static void SetUpTestSuite() {
    RegisterRasterWorkObjects();
    RegisterHydroWorkObjects();
    RegisterReliefWorkObjects();
    CreateGlobalObjects();
  }
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir_ = sys::TempDir() + "/ls_mapwin_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
    ExeDir = dir_ + "/";
    ExeName = "Landscribe";
    IniDir = dir_ + "/Ini";
    EXPECT_TRUE(sys::CreateDir(IniDir));
    ui::SetInteraction(&answers_);
    WorkspaceViewSource = &MapWindowViewSource;
    EXPECT_TRUE(CloseAllMaps());
    ResetView();
    classif_ = std::make_unique<TZClassification>();
    MainClassifier = classif_.get();
    GraphStyles->Clear();
    EXPECT_TRUE(ResizeViewBuffers(1020, 1020));
    ClearBackBuffer();
  }
  void TearDown() override {
    FreeWindows();
    DiscardOpenMaps();
    MainClassifier = nullptr;
    ui::SetInteraction(nullptr);
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
  }
  static void ResetView() {
    KtekB = 0;
    KisxB = 1;
    ZoomFactor = 0;
    RastrMode = false;
    RastrScale = 1;
    GeneralizationOn = false;
    ShowSelection = true;
    for (bool& v : LayerVisible) v = true;
    PointSignReduction = LabelReduction = 1;
    Project.KoefBackBuf.Current = 0;
    DrawBusy = AbortRequested = false;
    RedrawState = 1;
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Closes the open maps; a map the test left changed is discarded, as
  // the person would answer the prompt (whatever the test's own script
  // still holds).
  static void DiscardOpenMaps() {
    if (!AnyOpenMapChanged()) {
      EXPECT_TRUE(CloseAllMaps());
      return;
    }
    ui::ScriptedInteraction discard;
    discard.AnswerModal(kSaveAnswerDiscard);
    EXPECT_TRUE(CloseAllMaps());
  }
  static bool AnyOpenMapChanged() {
    for (int32_t k = 1; k <= Project.Count; ++k)
      if (Project.ElProject[k].SFFileOpen && Project.ElProject[k].SFFile != nullptr &&
          Project.ElProject[k].SFFile->GetChanged())
        return true;
    return false;
  }

  // A window of the program made for this test as the program's wiring
  // makes it; freed at the end of the test, the last made first.
  template <class T>
  T* MakeWindow(T*& Global) {
    Global = new T;
    windows_.push_back([&Global] {
      delete Global;
      Global = nullptr;
    });
    return Global;
  }
  // The questions asked of the person, of a kind ("message", "modal", ...)
  // and with a text (a window's caption), when given.
  size_t Asked(const std::string& What, const std::string& Text = "") const {
    size_t n = 0;
    for (const auto& q : answers_.Questions()) n += q.what == What && (Text.empty() || q.text == Text);
    return n;
  }
  void FreeWindows() {
    while (!windows_.empty()) {
      windows_.back()();
      windows_.pop_back();
    }
  }

  // A new-generation map whose plane frame and own frame are F, at Scale.
  std::string WriteMap(const std::string& name, const std::vector<TSfRawObject>& objs, TFrame F,
                       int32_t Scale = 0, uint8_t GaussUnit = 1) {
    TSfRawWriter w;
    EXPECT_TRUE(w.Create(Path(name), true));
    for (const TSfRawObject& o : objs) w.Add(o);
    BaseSFType& h = w.Header();
    const double k = GaussUnit == 2 ? 10 : GaussUnit == 3 ? 100 : 1;
    h.GaussUnit = GaussUnit;
    h.Scale = Scale;
    h.RectGaussD = TFrameDouble{F.Xmax * k, F.Ymin * k, F.Xmax * k, F.Ymax * k,
                                F.Xmin * k, F.Ymax * k, F.Xmin * k, F.Ymin * k};
    h.AngleLocD = TFrameDouble{F.Xmax, F.Ymin, F.Xmax, F.Ymax, F.Xmin, F.Ymax, F.Xmin, F.Ymin};
    h.GabaritList = TGabarit{F.Xmin, F.Ymin, F.Xmax, F.Ymax};
    EXPECT_TRUE(w.Finish());
    return Path(name);
  }

  // A style for objects of Code (8 characters) and localisation Loc.
  void AddStyle(const std::string& Code, int Loc, const std::string& Std) {
    const std::string graph = "G" + Code + std::to_string(Loc);
    const std::string feat = Code + std::to_string(Loc);
    void* cs = classif_->Api();
    ASSERT_TRUE(AddGraphCS(cs, graph.c_str()));
    SetStdSymbolRT(GetGraphCS(cs, graph.c_str()), Std.c_str());
    ASSERT_TRUE(AddFeatureCS(cs, feat.c_str()));
    SetGraphIdFT(GetFeatureCS(cs, feat.c_str()), graph.c_str());
    classif_->Features().UpdateFeatures();
    classif_->Graphs().UpdateGraphs();
    ASSERT_TRUE(GraphStyles->LoadFromClassif(classif_.get()));
  }

  int Open(std::vector<std::string> names) {
    const int32_t opened = OpenMapList(names);
    if (opened > 0) {
      EXPECT_EQ(opened, Project.Count);
    }
    return Project.Count;
  }
  // Screen pixel (x, y) of the picture in the back buffer.
  static gdi::Color Px(int x, int y) { return BackBuffer->Pixel(BufOffsetX + x, BufOffsetY + y); }
  // Pixels of colour C in the screen rectangle [x1, x2) x [y1, y2).
  static int Count(gdi::Color C, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) n += Px(x, y) == C;
    return n;
  }

  std::string dir_;
  std::vector<std::function<void()>> windows_;
  ui::ScriptedInteraction answers_;
  std::unique_ptr<TZClassification> classif_;
};

}  // namespace mwtest
