// The smoothing test window "Test": its buttons driven headless, the DEM
// sampling at the raster's edge, the batch smoothing of map files and
// files that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "geokern/api/raster.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/map_fixture.h"
#include "landscribe/relief/profile/BezierUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"
#include "platform/ui/synthetic.h"
#include "platform/ui/ui_test_app.h"
#include "command_guard.h"

namespace {

class BezierWindow : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    uitest::App();
    BezierForm = new TBezierForm;
    BezierForm->SetClientSize(600, 420);
    BezierForm->Show();
    ui::ProcessMessages();
  }
  void TearDown() override {
    delete BezierForm;
    BezierForm = nullptr;
    MapDirTest::TearDown();
  }
  int Count(gdi::Color c) {
    const gdi::Bitmap& b = BezierForm->PaintBox1->ScreenImage();
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
    return n;
  }
  void Save(const std::string& png) {
    gdi::Bitmap b;
    ASSERT_TRUE(BezierForm->RenderTo(b));
    const char* bin = std::getenv("LS_BIN_DIR");
    const std::string dir = bin ? std::string(bin) + "/../artefacts" : sys::TempDir() + "/ls_artefacts";
    (void)sys::CreateDir(dir);  // there already after the first picture
    ASSERT_TRUE(b.SaveToPngFile(dir + "/" + png));
  }
};

TEST_F(BezierWindow, TestButtonDrawsTheCurveAndItsSmoothing) {
  EXPECT_EQ(BezierForm->Caption(), "Test");
  EXPECT_EQ(BezierForm->SButt6->Caption(), "Test");
  BezierForm->SButt6->Click();
  Save("bezier_test_window.png");
  ASSERT_TRUE(BezierForm->ChartShown());
  EXPECT_EQ(BezierForm->BezierGraph->Count(), 2);
  EXPECT_TRUE(BezierForm->BezierGraph->KeepAspectRatio());
  EXPECT_GT(Count(0x0000FF), 200);  // the red four-point curve
  EXPECT_GT(Count(0x008000), 200);  // its green smoothing
  // Keys: Alt zooms X alone, Ctrl Y alone.
  ASSERT_TRUE(ui::SendKey(*BezierForm, ui::VK_ADD, ui::ssAlt));
  EXPECT_EQ(BezierForm->BezierGraph->ZoomX(), 2);
  EXPECT_EQ(BezierForm->BezierGraph->ZoomY(), 1);
  ASSERT_TRUE(ui::SendKey(*BezierForm, ui::VK_SUBTRACT, ui::ssCtrl));
  EXPECT_EQ(BezierForm->BezierGraph->ZoomY(), 0.5);
  ui::SendMouseUp(*BezierForm->PaintBox1, ui::MouseButton::Left, 100, 100, ui::ssAlt);
  EXPECT_EQ(BezierForm->BezierGraph->ZoomX(), 4);
  ASSERT_TRUE(ui::SendKey(*BezierForm, 'A'));
  EXPECT_EQ(BezierForm->BezierGraph->ZoomX(), 1);
}

TEST_F(BezierWindow, FixedSelfTests) {
  BezierForm->SButt4->Click();
  EXPECT_NEAR(BezierForm->MercDiffE, 0, 1e-3);
  EXPECT_NEAR(BezierForm->MercDiffN, 0, 1e-3);
  BezierForm->SButt5->Click();
  EXPECT_NE(BezierForm->StatusBar1->SimpleText().find("  res = -1"), std::string::npos);
  BezierForm->SButt3->Click();
  Save("bezier_clipping.png");
  EXPECT_GT(Count(gdi::clRed), 500);
  EXPECT_GT(Count(gdi::clWhite), 100);
  EXPECT_FALSE(BezierForm->ChartShown());
}

TEST_F(BezierWindow, BatchSmoothingOfReliefLines) {
  // A quarter circle of 12 vertices: corners of about 172 degrees.
  std::vector<TXYZ> zig;
  for (int k = 0; k < 12; ++k) zig.push_back({100 * std::cos(k * M_PI / 22), 100 * std::sin(k * M_PI / 22), 0});
  WriteMap("r.sf", {MakeObj("21210000", '2', zig, "141:100/"), MakeObj("12500000", '1', {{5, 5, 0}}, "141:7/"),
                    MakeObj("61100000", '2', zig)});
  ui::ScriptedInteraction si;
  si.AnswerOpen({Path("r.sf")});
  BezierForm->SButt7->Click();
  EXPECT_EQ(BezierForm->StatusBar1->SimpleText(), "Закончено");
  ASSERT_TRUE(sys::FileExists(Path("r_smooth.sf")));
  ASSERT_TRUE(OpenMap("r_smooth.sf"));
  std::vector<int> counts;
  TPolyMetric m;
  ASSERT_TRUE(sf_->Reset());
  while (sf_->GetNextObject()) {
    ASSERT_TRUE(GetObjMetric(sf_, m));
    counts.push_back(m.CountPoints());
  }
  ASSERT_EQ(counts.size(), 3u);
  // Smoothed as the kernel smooths it, with 5 steps and the limit 155.
  TDoubleDoubleCont src, dst;
  for (const TXYZ& p : zig) src.AddVal({p.X, p.Y});
  ASSERT_TRUE(SmoothBSplineContAuto(5, src, dst, 155));
  EXPECT_NE(dst.Count(), 12);
  EXPECT_EQ(counts[0], dst.Count());
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 12);  // not a relief line
  // The source is left as it was.
  ASSERT_TRUE(OpenMap("r.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(1));
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 12);
}

TEST_F(BezierWindow, FirstLineSmoothedIntoAaaSmooth) {
  std::vector<TXYZ> zig;
  for (int k = 0; k < 8; ++k) zig.push_back({k * 10.0, (k % 2) * 8.0, 0});
  WriteMap("one.sf", {MakeObj("12500000", '1', {{5, 5, 0}}), MakeObj("21210000", '2', zig)});
  const std::string cwd = sys::CurrentDir();
  ASSERT_TRUE(sys::SetCurrentDir(dir_));
  EXPECT_TRUE(BezierForm->SmoothFirstLineOfMap(Path("one.sf")));
  ASSERT_TRUE(sys::SetCurrentDir(cwd));
  ASSERT_TRUE(OpenMap("aaa_smooth.sf"));
  ASSERT_TRUE(sf_->GetNumbObject(3));
  EXPECT_EQ(sf_->GetCode(), 11111111);
  EXPECT_EQ(sf_->GetLoc(), 2);
  EXPECT_GT(Count(gdi::clRed), 20);
  EXPECT_GT(Count(gdi::clBlack), 20);
}

TEST_F(BezierWindow, TextPathAndFilesThatCannotBeRead) {
  ui::ScriptedInteraction si;
  si.AnswerOpen({Path("missing.txt")});
  si.AnswerMessage(ui::mrOk);
  BezierForm->SpeedButton2->Click();
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[1].what, "message");
  // A raster that does not open ends the DEM tool silently.
  WriteMap("p.sf", {MakeObj("21210000", '2', {{0, 0, 0}, {100, 100, 0}})});
  EXPECT_FALSE(BezierForm->RailwayProfileFromDem(Path("p.sf"), Path("none.raster")));
  // A path with heights.
  std::string text;
  for (int k = 0; k < 40; ++k) text += std::to_string(k * 30) + " " + std::to_string(k * 5) + "\t" + std::to_string(100 + k % 7) + "\r\n";
  text += "not a point\r\n";
  sys::File f;
  ASSERT_TRUE(f.Open(Path("path.txt"), sys::File::kCreate));
  ASSERT_TRUE(f.Write(text.data(), text.size()));
  f.Close();
  EXPECT_TRUE(BezierForm->RailwayProfileFromText(Path("path.txt")));
  EXPECT_EQ(BezierForm->XYZCont->Count(), 40);
  EXPECT_TRUE(BezierForm->ChartShown());
  EXPECT_EQ(BezierForm->BezierGraph->Count(), 2);
  // About 1200 m at 50 m a point: too short for the mean over 50 points.
  EXPECT_EQ(BezierForm->StatusBar1->SimpleText(), kProfileNotSmoothedText);
}

// The DEM tool reads the chosen map as the window holds it: a path edited
// and not yet saved is the path it takes, and the window's map and files
// stay as they were.
TEST_F(BezierWindow, TheDemToolReadsAnOpenMapWithItsUnsavedEdits) {
  WriteMap("p.sf", {MakeObj("21210000", '2', {{0, 0, 0}, {100, 100, 0}})});
  const std::string saved = [this] {
    std::string b;
    EXPECT_TRUE(sys::ReadWholeFile(Path("p.sf"), b));
    return b;
  }();
  // The map in the window's first slot, on its work copies.
  TElProject& el = Project.ElProject[1];
  ISFFile* own = el.SFFile;
  el.SFFile = sf_;
  int32_t err = 0;
  ASSERT_TRUE(el.SFFile->Open(Path("p.sf").c_str(), true, err));
  el.FileName = Path("p.sf");
  el.SFFileOpen = true;
  Project.Count = 1;
  const TPointDouble edited[3] = {{0, 0}, {50, 70}, {120, 90}};
  int32_t n = 3;
  ASSERT_TRUE(testguard::AsCommand([&] { return el.SFFile->GetNumbObject(1) && el.SFFile->SetMetric(edited, &n, 1); }));
  // No DEM opens: the tool stops after it has read the path.
  EXPECT_FALSE(BezierForm->RailwayProfileFromDem(Path("p.sf"), Path("none.raster")));
  ASSERT_EQ(BezierForm->SrcCont->Count(), 3);
  for (int32_t k = 1; k <= 3; ++k) {
    EXPECT_EQ(BezierForm->SrcCont->GetVal(k).X, edited[k - 1].X) << k;
    EXPECT_EQ(BezierForm->SrcCont->GetVal(k).Y, edited[k - 1].Y) << k;
  }
  EXPECT_TRUE(el.SFFile->GetChanged());
  std::string now;
  ASSERT_TRUE(sys::ReadWholeFile(Path("p.sf"), now));
  EXPECT_EQ(now, saved);
  EXPECT_FALSE(sys::FileExists(ToolCopyName(Path("p.sf"))));
  el.SFFile->Close();
  el.SFFile = own;
  el.SFFileOpen = false;
  Project.Count = 0;
}

// A path of one point is told with its file name, not ended silently.
TEST_F(BezierWindow, ATextPathOfOnePointIsTold) {
  sys::File f;
  ASSERT_TRUE(f.Open(Path("one.txt"), sys::File::kCreate));
  const std::string text = "10 20\t100\r\n";
  ASSERT_TRUE(f.Write(text.data(), text.size()));
  f.Close();
  ui::ScriptedInteraction si;
  si.AnswerOpen({Path("one.txt")});
  si.AnswerMessage(ui::mrOk);
  BezierForm->SpeedButton2->Click();
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[1].what, "message");
  EXPECT_EQ(si.Questions()[1].text, "Мало точек в файле " + Path("one.txt"));
  EXPECT_FALSE(BezierForm->ChartShown());
}

TEST(DemSample, BilinearInsideAndClampedAtTheEdge) {
  const std::string path = sys::TempDir() + "/ls_dem_" + std::to_string(getpid()) + ".raster";
  (void)sys::DeleteFile(path);  // a file left by an earlier run, if there is one
  ASSERT_TRUE(CreateRaster(path.c_str(), 4, 3, 2, 2, 2, 0));
  IRaster* r = OpenRaster(path.c_str(), 10, 0);
  ASSERT_TRUE(r);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      const uint16_t v = uint16_t(100 + 10 * col + 1000 * row);
      ASSERT_TRUE(r->SetPixel(col, row, &v));
    }
  const uint16_t top = 65535;
  ASSERT_TRUE(r->SetPixel(3, 2, &top));
  // v(col, row) = 100 + 10 col + 1000 row, the last cell 65535; halves
  // round to even.
  const struct {
    double X, Y;
    bool Ok;
    uint16_t H;
  } cases[] = {
      {1, 1, true, 100},     {1.5, 1, true, 105},  {1, 1.5, true, 600},  {2.25, 2.5, true, 1612},
      {4, 1, true, 130},     {4, 2.5, true, 33332}, {3.5, 3, true, 33828}, {4, 3, true, 65535},
      {0.99, 1, false, 0},   {4.01, 1, false, 0},  {1, 3.2, false, 0},   {NAN, 1, false, 0},
  };
  for (const auto& c : cases) {
    uint16_t h = 7;
    EXPECT_EQ(SampleDemBilinear(r, h, c.X, c.Y), c.Ok) << c.X << " " << c.Y;
    if (c.Ok) {
      EXPECT_EQ(h, c.H) << c.X << " " << c.Y;
    }
  }
  uint16_t z = 0;
  EXPECT_FALSE(SampleDemBilinear(nullptr, z, 1, 1));
  r->Release();
  ASSERT_TRUE(sys::DeleteFile(path));
}

}  // namespace
