// The height profile: distances and heights along a line, vertices outside
// the triangulation, the text export, the point under the mouse, and the
// window driven headless (zoom by mouse and keys, the picture, a failed
// export, the repeated triangulation and the map window's preparation).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/map_fixture.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/TriangulationHooks.h"
#include "landscribe/relief/profile/ProfilUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"
#include "platform/ui/synthetic.h"
#include "platform/ui/ui_test_app.h"

#include "file_limit.h"
#include "command_guard.h"

namespace {

// h = X / 10 + Y / 20 + 100 over the square 0..1000.
double Plane(double x, double y) { return x / 10 + y / 20 + 100; }
// Another relief over the same square.
double Slope(double x, double y) { return 500 - x / 5 + y / 50; }

void BuildPlaneTin(TTriangle& t, double (*H)(double, double) = Plane) {
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j)
      ASSERT_TRUE(t.AddPoint(i * 100.0 + (j % 2) * 7, j * 100.0, H(i * 100.0 + (j % 2) * 7, j * 100.0)));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
}

// Dates a file to When, or Seconds back.
void DateFile(const std::string& File, std::filesystem::file_time_type When) {
  std::filesystem::last_write_time(sys::ToSystemPath(File), When);
}
void DateBack(const std::string& File, int Seconds) {
  DateFile(File, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(Seconds));
}

void LineOf(TPolyMetric& m, std::initializer_list<TPointDouble> pts) {
  std::vector<TPointDouble> v(pts);
  ASSERT_TRUE(m.AddSubObj(v.data(), int(v.size())));
}

TEST(Profile, DistancesAndHeightsAlongTheLine) {
  TTriangle t;
  BuildPlaneTin(t);
  TPolyMetric line;
  LineOf(line, {{7, 0}, {307, 400}, {307, 1000}});
  TDoubleDoubleCont curve;
  T3DoubleCont pts;
  TIntCont nodata;
  ASSERT_TRUE(BuildProfileFromTin(t, line, curve, pts, nodata));
  ASSERT_EQ(curve.Count(), 3);
  const double dist[] = {0, 500, 1100};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_DOUBLE_EQ(curve.GetVal(k).X, dist[k - 1]);
    const TXYZ p = pts.GetVal(k);
    EXPECT_NEAR(curve.GetVal(k).Y, Plane(p.X, p.Y), 1e-9);
    EXPECT_EQ(p.Z, curve.GetVal(k).Y);
    EXPECT_EQ(nodata.GetValue(k), 0);
  }
}

TEST(Profile, VertexOutsideTheTinIsFlaggedAndKeepsThePreviousHeight) {
  TTriangle t;
  BuildPlaneTin(t);
  TPolyMetric line;
  LineOf(line, {{-500, -500}, {500, 500}, {5000, 500}, {600, 600}});
  TDoubleDoubleCont curve;
  T3DoubleCont pts;
  TIntCont nodata;
  ASSERT_TRUE(BuildProfileFromTin(t, line, curve, pts, nodata));
  const int want[] = {1, 0, 1, 0};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(nodata.GetValue(k), want[k - 1]) << k;
  EXPECT_EQ(curve.GetVal(1).Y, 0);  // nothing before it: 0
  EXPECT_EQ(curve.GetVal(3).Y, curve.GetVal(2).Y);
  EXPECT_EQ(pts.GetVal(3).Z, pts.GetVal(2).Z);
  // A line without points gives no profile and empties the lists.
  TPolyMetric empty;
  EXPECT_FALSE(BuildProfileFromTin(t, empty, curve, pts, nodata));
  EXPECT_EQ(curve.Count(), 0);
  EXPECT_EQ(pts.Count(), 0);
  EXPECT_EQ(nodata.Count(), 0);
}

TEST(Profile, PointUnderTheMouse) {
  TDoubleDoubleCont c;
  for (double x : {0.0, 100.0, 300.0, 310.0}) c.AddVal({x, 1});
  const struct {
    double D;
    int32_t Want;
  } cases[] = {{-5, 1}, {0, 1}, {49, 1}, {50, 1}, {51, 2}, {200, 2}, {201, 3}, {305, 3}, {306, 4}, {310, 4}, {999, 4}};
  for (const auto& k : cases) EXPECT_EQ(ProfilePointAt(c, k.D), k.Want) << k.D;
  TDoubleDoubleCont empty;
  EXPECT_EQ(ProfilePointAt(empty, 3), 0);
}

std::string Scratch(const std::string& name) {
  const std::string dir = sys::TempDir() + "/ls_profile_" + std::to_string(getpid());
  (void)sys::CreateDir(dir);  // there already after the first call
  return dir + "/" + name;
}

std::string ReadAll(const std::string& path) {
  sys::File f;
  if (!f.Open(path, sys::File::kRead)) return {};
  std::string s(size_t(sys::FileSize(path)), '\0');
  if (f.ReadAt(0, s.data(), s.size()) != int64_t(s.size())) return {};
  return s;
}

TEST(Profile, TextFileReadsBackAsThePoints) {
  T3DoubleCont pts;
  pts.AddVal({1234.5, -0.25, 101.125});
  pts.AddVal({6.1e6, 7.3e5, -12.5});
  const std::string name = Scratch("prof.dat");
  ASSERT_TRUE(SaveProfileText(name, pts));
  const std::string text = ReadAll(Scratch("prof.txt"));
  EXPECT_EQ(text.substr(0, 75), " 1.23450000000000E+0003  -2.50000000000000E-0001   1.01125000000000E+0002\r\n");
  EXPECT_EQ(text.size(), 2u * 75);
  std::istringstream in(text);
  for (int k = 1; k <= 2; ++k) {
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    ASSERT_EQ(line.back(), '\r');
    std::istringstream l(line);
    double x, y, h;
    l >> x >> y >> h;
    EXPECT_DOUBLE_EQ(x, pts.GetVal(k).X);
    EXPECT_DOUBLE_EQ(y, pts.GetVal(k).Y);
    EXPECT_DOUBLE_EQ(h, pts.GetVal(k).Z);
  }
  T3DoubleCont none;
  EXPECT_FALSE(SaveProfileText(Scratch("none.txt"), none));
  EXPECT_FALSE(SaveProfileText("", pts));
  EXPECT_FALSE(SaveProfileText(Scratch("no/such/dir/p.txt"), pts));
}

// The window over the program-wide lists, with a profile of eight points,
// the sixth without height.
class ProfileWindow : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    uitest::App();
    // What a test before made of these program-wide objects waits aside.
    saved_ = {ProfileCurve, ProfilePoints, EditLine, EditLine2, Triangulation, ProfilForm, Project.ElProject[1]};
    ProfileCurve = new TDoubleDoubleCont;
    ProfilePoints = new T3DoubleCont;
    EditLine = new TPolyPolyLineM;
    EditLine2 = new TPolyPolyLineM;
    Triangulation = new TTriangle;
    ProfilForm = new TProfilForm;
    // Shown first, as the map window's tool does, so that the paint box
    // has its size when the profile is drawn.
    ProfilForm->SetClientSize(600, 400);
    ProfilForm->Show();
    ui::ProcessMessages();
  }
  void TearDown() override {
    // Shared state a test may have set, undone even when it stopped early.
    CloseSpotHeightMap();
    delete ProfilForm;
    delete Triangulation;
    delete EditLine2;
    delete EditLine;
    delete ProfilePoints;
    delete ProfileCurve;
    ProfileCurve = saved_.Curve;
    ProfilePoints = saved_.Points;
    EditLine = saved_.Line;
    EditLine2 = saved_.Line2;
    Triangulation = saved_.Tin;
    ProfilForm = saved_.Form;
    Project.ElProject[1] = saved_.Slot;
    MapDirTest::TearDown();
  }
  void ShowProfile() {
    ProfileCurve->Clear();
    ProfilePoints->Clear();
    ProfilForm->NoDataCont->Clear();
    const double h[] = {120, 135, 128, 150, 170, 0, 160, 140};
    for (int k = 0; k < 8; ++k) {
      ProfileCurve->AddVal({k * 150.0, h[k] == 0 ? 170 : h[k]});
      ProfilePoints->AddVal({k * 150.0, 0, h[k]});
      ProfilForm->NoDataCont->AddVal(h[k] == 0 ? 1 : 0);
      ASSERT_TRUE(EditLine->AddPointToLastSubObj({k * 150.0, 0}));
    }
    ProfilForm->FormShow();
  }
  gdi::Bitmap Shot(const std::string& png = std::string()) {
    gdi::Bitmap b;
    EXPECT_TRUE(ProfilForm->RenderTo(b));
    if (!png.empty()) {
      const char* bin = std::getenv("LS_BIN_DIR");
      const std::string dir = bin ? std::string(bin) + "/../artefacts" : sys::TempDir() + "/ls_artefacts";
      (void)sys::CreateDir(dir);  // there already after the first picture
      EXPECT_TRUE(b.SaveToPngFile(dir + "/" + png));
    }
    return b;
  }
  // Map 1, active: spot heights of H (the plane Plane) on a 100 m grid, the
  // first at (0, 0); its files dated a minute back, as a map made before.
  void OpenSpotHeightMap(double (*H)(double, double) = Plane, bool WorkCopies = false) {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j)
        objs.push_back(MakeObj("12500000", '1', {{i * 100.0 + (j % 2) * 9, j * 100.0, 0}},
                               "141:" + sys::FormatC("%g", H(i * 100.0 + (j % 2) * 9, j * 100.0)) + "/"));
    WriteMap("m.sf", objs);
    DateMap(60);
    if (!OpenMap("m.sf", WorkCopies)) return;
    Project.Count = 1;
    Project.ActiveMap = 1;
    Project.ElProject[1].SFFile = sf_;
    Project.ElProject[1].SFFileOpen = true;
    Project.ElProject[1].FileName = Path("m.sf");
  }
  void DateMap(int Seconds) {
    mapTime_ = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(Seconds);
    for (const char* f : {"m.sf", "m.mf", "m.hf"}) DateFile(Path(f), mapTime_);
  }
  std::filesystem::file_time_type mapTime_;
  void CloseSpotHeightMap() {
    Project.Count = 0;
    Project.ActiveMap = 0;
    Project.ElProject[1] = saved_.Slot;
  }
  // The paint box's own picture.
  gdi::Bitmap& Box() { return ProfilForm->PaintBox1->ScreenImage(); }
  int Count(const gdi::Bitmap& b, gdi::Color c, int y0 = 0, int y1 = -1) {
    int n = 0;
    if (y1 < 0) y1 = b.Height();
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
    return n;
  }

  struct TSaved {
    TDoubleDoubleCont* Curve;
    T3DoubleCont* Points;
    TPolyPolyLineM *Line, *Line2;
    TTriangle* Tin;
    TProfilForm* Form;
    TElProject Slot;
  } saved_{};
};

TEST_F(ProfileWindow, CaptionMenuAndPicture) {
  EXPECT_EQ(ProfilForm->Caption(), "ProfilForm");
  EXPECT_TRUE(ProfilForm->StayOnTop());
  EXPECT_TRUE(ProfilForm->KeyPreview);
  EXPECT_TRUE(ProfilForm->Delone->Checked());
  EXPECT_FALSE(ProfilForm->NoDelone->Checked());
  ProfilForm->NoDelone->Click();
  EXPECT_TRUE(ProfilForm->NoDelone->Checked());
  EXPECT_FALSE(ProfilForm->Delone->Checked());
  ShowProfile();
  Shot("profile_window.png");
  gdi::Bitmap& b = Box();
  const int h = ProfilForm->ProfileGraph->GetHeightDraw();
  EXPECT_EQ(h, b.Height());
  EXPECT_GT(Count(b, 0x008000), 300);     // the green profile
  EXPECT_GT(Count(b, 8421504), 500);      // grey grid lines
  // The sixth vertex has no height: a cross on the line 5 pixels above the
  // bottom.
  double xs = 0, ys = 0;
  ASSERT_TRUE(ProfilForm->ProfileGraph->GraphToScr(750, 0, xs, ys));
  const int x = int(std::lround(xs)), y = h - 5;
  EXPECT_EQ(b.Pixel(x, y), 0x008000u);
  EXPECT_EQ(b.Pixel(x - 2, y - 2), 0x008000u);  // the cross's arms
  EXPECT_EQ(b.Pixel(x + 2, y + 2), 0x008000u);
  // Labels in black (smoothed at their edges).
  int dark = 0;
  for (int yy = 0; yy < b.Height(); ++yy)
    for (int xx = 0; xx < b.Width(); ++xx) {
      const gdi::Color c = b.Pixel(xx, yy);
      dark += gdi::GetRValue(c) < 90 && gdi::GetGValue(c) < 90 && gdi::GetBValue(c) < 90;
    }
  EXPECT_GT(dark, 100);
}

TEST_F(ProfileWindow, MouseReadsOutAndMarksTheVertex) {
  ShowProfile();
  double xs = 0, ys = 0;
  ASSERT_TRUE(ProfilForm->ProfileGraph->GraphToScr(450, 150, xs, ys));
  ui::SendMouseMove(*ProfilForm->PaintBox1, int(std::lround(xs)), int(std::lround(ys)));
  EXPECT_EQ(ProfilForm->CurrentPoint(), 4);
  EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), " Точка № 4;   Высота = 150.00");
  int32_t v = 0;
  ASSERT_TRUE(EditLine->GetActiveVertex(v));
  EXPECT_EQ(v, 4);
}

TEST_F(ProfileWindow, ZoomByMouseAndKeys) {
  ShowProfile();
  GeomUnit::TGraph& g = *ProfilForm->ProfileGraph;
  ui::SendMouseUp(*ProfilForm->PaintBox1, ui::MouseButton::Left, 200, 150, ui::ssAlt);
  EXPECT_EQ(g.ZoomX(), 2);
  EXPECT_EQ(g.ZoomY(), 1);
  ui::SendMouseUp(*ProfilForm->PaintBox1, ui::MouseButton::Right, 200, 150, ui::ssCtrl);
  EXPECT_EQ(g.ZoomX(), 2);
  EXPECT_EQ(g.ZoomY(), 0.5);
  ui::SendMouseUp(*ProfilForm->PaintBox1, ui::MouseButton::Left, 200, 150);
  EXPECT_EQ(g.ZoomX(), 4);
  EXPECT_EQ(g.ZoomY(), 1);
  ASSERT_TRUE(ui::SendKey(*ProfilForm, 'A'));
  EXPECT_EQ(g.ZoomX(), 1);
  EXPECT_EQ(g.BeginX(), 0);
  ASSERT_TRUE(ui::SendKey(*ProfilForm, ui::VK_ADD));
  EXPECT_EQ(g.ZoomX(), 2);
  EXPECT_EQ(g.ZoomY(), 2);
  ASSERT_TRUE(ui::SendKey(*ProfilForm, ui::VK_OEM_MINUS));
  EXPECT_EQ(g.ZoomX(), 1);
  const int b0 = g.BeginX();
  ASSERT_TRUE(ui::SendKey(*ProfilForm, ui::VK_RIGHT));
  EXPECT_EQ(g.BeginX(), b0 + ProfilForm->PaintBox1->Width() / 3);
  const int y0 = g.BeginY();
  ASSERT_TRUE(ui::SendKey(*ProfilForm, ui::VK_DOWN));
  EXPECT_EQ(g.BeginY(), y0 - ProfilForm->PaintBox1->Height() / 3);
  // "M" toggles the marks and the check mark of "Маркировка" with them; the
  // item then switches them back.
  EXPECT_EQ(g.SizeMarkPoint(), 2);
  EXPECT_TRUE(ProfilForm->N6->Checked());
  ASSERT_TRUE(ui::SendKey(*ProfilForm, 'M'));
  EXPECT_EQ(g.SizeMarkPoint(), 0);
  EXPECT_FALSE(ProfilForm->N6->Checked());
  ProfilForm->N6->Click();
  EXPECT_EQ(g.SizeMarkPoint(), 2);
  EXPECT_TRUE(ProfilForm->N6->Checked());
  ASSERT_TRUE(ui::SendKey(*ProfilForm, 'M'));
  ASSERT_TRUE(ui::SendKey(*ProfilForm, 'M'));
  EXPECT_EQ(g.SizeMarkPoint(), 2);
  EXPECT_TRUE(ProfilForm->N6->Checked());
}

TEST_F(ProfileWindow, LineWithoutPointsLeavesTheWindowAsItWas) {
  ShowProfile();
  const gdi::Bitmap before = Box();
  TPolyMetric empty;
  EXPECT_FALSE(BuildProfileFromTin(empty, *ProfileCurve, *ProfilePoints, *ProfilForm->NoDataCont));
  ProfilForm->FormShow();
  ProfilForm->PaintBox1Paint();
  ui::SendMouseMove(*ProfilForm->PaintBox1, 100, 100);
  const gdi::Bitmap& after = Box();
  ASSERT_EQ(after.Width(), before.Width());
  int diff = 0;
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x) diff += after.Pixel(x, y) != before.Pixel(x, y);
  EXPECT_EQ(diff, 0);
}

TEST_F(ProfileWindow, UnwritableTextFileGivesAMessage) {
  ShowProfile();
  ui::ScriptedInteraction si;
  si.AnswerSave(Path("no/such/dir/p.txt"));
  si.AnswerMessage(ui::mrOk);
  ProfilForm->N1->Click();
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[1].what, "message");
  EXPECT_NE(si.Questions()[1].text.find("p.txt"), std::string::npos);
  // A writable one.
  si.AnswerSave(Path("good"));
  ProfilForm->N1->Click();
  EXPECT_TRUE(sys::FileExists(Path("good.txt")));
}

TEST_F(ProfileWindow, RepeatedTriangulationWritesTheEdgesFileAndTheToolReadsIt) {
  OpenSpotHeightMap();
  ASSERT_EQ(Project.Count, 1);
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({50, 50}));
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({350, 450}));
  ProfilForm->NoDelone->Click();
  ProfilForm->N7->Click();
  EXPECT_TRUE(sys::FileExists(Path("m.edg")));
  EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), "Выполнено");
  ASSERT_EQ(ProfileCurve->Count(), 2);
  EXPECT_NEAR(ProfileCurve->GetVal(2).X, 500, 1e-9);
  EXPECT_NEAR(ProfileCurve->GetVal(2).Y, Plane(350, 450), 1e-6);
  // The map window's preparation: the same map again keeps what it has; an
  // emptied triangulation is read back from the edges file.
  int32_t last = 0;
  ASSERT_TRUE(Triangulation->ClearSpisPoints());
  ASSERT_TRUE(Triangulation->ClearSpisEdges());
  ASSERT_TRUE(PrepareProfileTriangulation(1, last));
  EXPECT_EQ(last, 1);
  EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), "Подготовка данных");
  double h = 0;
  ASSERT_TRUE(Triangulation->GetH(350, 450, h));
  EXPECT_NEAR(h, Plane(350, 450), 1e-6);
  ProfilForm->SetStatus("x");
  ASSERT_TRUE(PrepareProfileTriangulation(1, last));
  EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), "x");
  EXPECT_FALSE(PrepareProfileTriangulation(2, last));
}

// An edges file that cannot be written is told with its name, none is
// left and the status does not say done; the triangulation still serves
// the profile.
TEST_F(ProfileWindow, AnEdgesFileNotWrittenIsTold) {
  OpenSpotHeightMap();
  ASSERT_EQ(Project.Count, 1);
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({50, 50}));
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({350, 450}));
  for (rlim_t limit : {rlim_t(1), rlim_t(3000)}) {
    SCOPED_TRACE(limit);
    ui::ScriptedInteraction si;
    si.AnswerMessage(ui::mrOk);
    ASSERT_TRUE(testlimit::WithFileLimit(limit, [] { ProfilForm->N7->Click(); }));
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, "Не могу записать файл " + Path("m.edg"));
    EXPECT_FALSE(sys::FileExists(Path("m.edg")));
    EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), "Файл .EDG не записан");
    ASSERT_EQ(ProfileCurve->Count(), 2);
    EXPECT_NEAR(ProfileCurve->GetVal(2).Y, Plane(350, 450), 1e-6);
  }
}

// What the map window's profile tool runs once it has put the picked line
// into the edited line: the line's profile is built from the map's
// triangulation (its edges file written) and drawn, the window shown.
TEST_F(ProfileWindow, TheMapToolShowsTheProfileOfThePickedLine) {
  OpenSpotHeightMap();
  ASSERT_EQ(Project.Count, 1);
  ProfilForm->Hide();
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({50, 50}));
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({350, 450}));
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({550, 150}));
  EXPECT_TRUE(ShowHeightProfile(1, false));
  ui::ProcessMessages();
  EXPECT_TRUE(ProfilForm->Visible());
  EXPECT_TRUE(sys::FileExists(Path("m.edg")));
  ASSERT_EQ(ProfileCurve->Count(), 3);
  const double want[3][2] = {{0, Plane(50, 50)}, {500, Plane(350, 450)}, {500 + std::hypot(200, 300), Plane(550, 150)}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(ProfileCurve->GetVal(k + 1).X, want[k][0], 1e-9) << k;
    EXPECT_NEAR(ProfileCurve->GetVal(k + 1).Y, want[k][1], 1e-6) << k;
    EXPECT_EQ(ProfilForm->NoDataCont->GetValue(k + 1), 0) << k;
  }
  Shot("profile_from_the_map_tool.png");
  EXPECT_GT(Count(Box(), 0x008000), 300);  // the green profile
  // The edges file serves the next profile once the triangulation is gone.
  ASSERT_TRUE(Triangulation->ClearSpisPoints());
  ASSERT_TRUE(Triangulation->ClearSpisEdges());
  EXPECT_TRUE(ShowHeightProfile(1, false));
  EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), "Подготовка данных");
  EXPECT_NEAR(ProfileCurve->GetVal(2).Y, Plane(350, 450), 1e-6);
  // No such map: no profile.
  EXPECT_FALSE(ShowHeightProfile(2, false));
}

// A profile the tool cannot make leaves nothing of the line before behind:
// not in the lists, not in the picture, not under the mouse (whose point
// numbers would mark vertices of the new line); a closed window stays
// closed when it is plain beforehand that there is no profile.
TEST_F(ProfileWindow, AFailedProfileLeavesNothingOfTheLineBefore) {
  OpenSpotHeightMap();
  ASSERT_EQ(Project.Count, 1);
  const struct {
    const char* What;
    int32_t Map;
    bool NewLineHasPoints;
    bool Closed;
  } cases[] = {
      {"no such map", 2, true, false},
      {"a line without points", 1, false, false},
      {"no such map, the window closed", 2, true, true},
      {"a line without points, the window closed", 1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Line A's profile, drawn, its second point under the mouse.
    EditLine->Clear();
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({50, 50}));
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({350, 450}));
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({550, 150}));
    ProfilForm->Show();
    ASSERT_TRUE(ShowHeightProfile(1, false));
    ui::ProcessMessages();
    ASSERT_EQ(ProfileCurve->Count(), 3);
    ASSERT_GT(Count(Box(), 0x008000), 300);
    double xs = 0, ys = 0;
    ASSERT_TRUE(ProfilForm->ProfileGraph->GraphToScr(500, Plane(350, 450), xs, ys));
    const int mx = int(std::lround(xs)), my = int(std::lround(ys));
    ui::SendMouseMove(*ProfilForm->PaintBox1, mx, my);
    ASSERT_EQ(ProfilForm->CurrentPoint(), 2);
    if (c.Closed) ProfilForm->Hide();
    // Line B, for which no profile can be made.
    EditLine->Clear();
    if (c.NewLineHasPoints) {
      ASSERT_TRUE(EditLine->AddPointToLastSubObj({100, 600}));
      ASSERT_TRUE(EditLine->AddPointToLastSubObj({600, 100}));
      ASSERT_TRUE(EditLine->AddPointToLastSubObj({600, 600}));
    }
    EXPECT_FALSE(ShowHeightProfile(c.Map, false));
    ui::ProcessMessages();
    EXPECT_EQ(ProfilForm->Visible(), !c.Closed);
    EXPECT_EQ(ProfileCurve->Count(), 0);
    EXPECT_EQ(ProfilePoints->Count(), 0);
    EXPECT_EQ(ProfilForm->NoDataCont->Count(), 0);
    EXPECT_EQ(ProfilForm->ProfileGraph->Count(), 0);
    EXPECT_EQ(ProfilForm->CurrentPoint(), 0);
    ProfilForm->PaintBox1Paint();
    if (!c.Closed) {
      if (c.Map == 2 && c.NewLineHasPoints) Shot("profile_after_a_failed_profile.png");
      EXPECT_EQ(Count(Box(), 0x008000), 0);
    }
    ui::SendMouseMove(*ProfilForm->PaintBox1, mx, my);
    int32_t v = 0;
    EXPECT_FALSE(EditLine->GetActiveVertex(v)) << v;
    EXPECT_EQ(ProfilForm->CurrentPoint(), 0);
  }
  // The repeated triangulation with a line left without points: the same.
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({50, 50}));
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({350, 450}));
  ProfilForm->Show();
  ASSERT_TRUE(ShowHeightProfile(1, false));
  ASSERT_EQ(ProfilForm->ProfileGraph->Count(), 1);
  EditLine->Clear();
  ProfilForm->N7->Click();
  EXPECT_EQ(ProfileCurve->Count(), 0);
  EXPECT_EQ(ProfilForm->ProfileGraph->Count(), 0);
  EXPECT_EQ(Count(Box(), 0x008000), 0);
}

// The map's edges file serves a profile only when it was written after each
// of the map's three files and loads; otherwise the map is triangulated
// again and the file written anew, so that the profile shows the map's own
// relief, not the one of an older state of it, and not a line without
// heights.
TEST_F(ProfileWindow, AnEdgesFileOlderThanTheMapOrDamagedIsMadeAgain) {
  const std::string edg = Path("m.edg");
  // A good edges file of another relief, as the map held before its
  // contours were edited or its coordinates recalculated.
  auto otherRelief = [&] {
    TTriangle t;
    BuildPlaneTin(t, Slope);
    ASSERT_TRUE(t.SaveEdgesToFile(edg));
  };
  const struct {
    const char* What;
    std::function<void()> Make;
    bool Read;  // the file is read, not made again
  } cases[] = {
      {"written after the map", [&] { otherRelief(); }, true},
      {"older than the map", [&] { otherRelief(), DateBack(edg, 120); }, false},
      {"older than the attribute file alone",
       [&] { otherRelief(), DateBack(edg, 30), DateBack(Path("m.hf"), 0); }, false},
      {"written in the map's second", [&] { otherRelief(), DateFile(edg, mapTime_); }, false},
      {"cut short", [&] { otherRelief(), Truncate(edg, 100); }, false},
      {"not an edges file", [&] { ASSERT_TRUE(sys::WriteWholeFile(edg, std::string(300, 'x'))); }, false},
      {"empty", [&] { ASSERT_TRUE(sys::WriteWholeFile(edg, std::string())); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    OpenSpotHeightMap();
    ASSERT_EQ(Project.Count, 1);
    c.Make();
    EditLine->Clear();
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({50, 50}));
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({350, 450}));
    ASSERT_TRUE(ShowHeightProfile(1, false));
    ASSERT_EQ(ProfileCurve->Count(), 2);
    const double want = c.Read ? Slope(350, 450) : Plane(350, 450);
    EXPECT_NEAR(ProfileCurve->GetVal(2).Y, want, 1e-6);
    EXPECT_EQ(ProfilForm->NoDataCont->GetValue(2), 0);
    EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), c.Read ? "Подготовка данных" : "Триангуляция");
    // What was made again is in the file now, and serves the next profile.
    TTriangle back;
    ASSERT_TRUE(back.LoadEdgesFromFile(edg));
    back.CreateAndFillEdgeFrame(back.NfrX, back.NfrY);
    double h = 0;
    ASSERT_TRUE(back.GetH(350, 450, h));
    EXPECT_NEAR(h, want, 1e-6);
    CloseSpotHeightMap();
    sf_->Close();
    ASSERT_TRUE(sys::DeleteFile(edg));
  }
}

// Changes made on work copies are not in the map's files: the map is
// triangulated from the open map, and no edges file is written for a state
// of the map that the files do not hold (dropping the changes would leave
// it describing another relief). Once they are saved, the edges file before
// them no longer serves.
TEST_F(ProfileWindow, ChangesOnWorkCopiesAreTriangulatedButNotFiled) {
  OpenSpotHeightMap(Plane, true);
  ASSERT_EQ(Project.Count, 1);
  const std::string edg = Path("m.edg");
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({0, 0}));
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({300, 0}));
  ASSERT_TRUE(ShowHeightProfile(1, false));
  EXPECT_NEAR(ProfileCurve->GetVal(1).Y, Plane(0, 0), 1e-6);
  std::string before;
  ASSERT_TRUE(sys::ReadWholeFile(edg, before));
  // The spot height at (0, 0) raised by 200 m.
  ASSERT_TRUE(testguard::AsCommand([&] { return sf_->GetNumbObject(1) && sf_->SetHaracterByName("300", "141"); }));
  ASSERT_TRUE(ShowHeightProfile(1, true));
  EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), "Триангуляция");
  EXPECT_NEAR(ProfileCurve->GetVal(1).Y, 300, 1e-6);
  std::string after;
  ASSERT_TRUE(sys::ReadWholeFile(edg, after));
  EXPECT_EQ(after, before);
  // Saved: the edges file is older than the map's files now.
  ASSERT_TRUE(sf_->SaveToFile(Path("m.sf").c_str()));
  DateBack(edg, 5);
  ASSERT_TRUE(Triangulation->ClearSpisPoints());
  ASSERT_TRUE(Triangulation->ClearSpisEdges());
  ASSERT_TRUE(ShowHeightProfile(1, false));
  EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), "Триангуляция");
  EXPECT_NEAR(ProfileCurve->GetVal(1).Y, 300, 1e-6);
  ASSERT_TRUE(sys::ReadWholeFile(edg, after));
  EXPECT_NE(after, before);
}

}  // namespace

namespace {

// The progress display with its stop pressed before the build begins, as
// the person presses it during a long one.
class TStoppedProgress : public TProgress {
 public:
  bool GetFlagStop() override { return true; }
};

// A triangulation the person stopped still gives the profile from what it
// holds, but is not taken as the map's: the next profile of the same map
// triangulates again and shows its heights.
TEST_F(ProfileWindow, AStoppedTriangulationIsNotTakenAsTheMaps) {
  OpenSpotHeightMap();
  ASSERT_EQ(Project.Count, 1);
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({50, 50}));
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({350, 450}));
  TProgress* was = GlobalProgress;
  TStoppedProgress stopped;
  GlobalProgress = &stopped;
  int32_t last = 1;
  const bool prepared = PrepareProfileTriangulation(1, last);
  GlobalProgress = was;
  ASSERT_TRUE(prepared);
  EXPECT_EQ(last, 0);
  EXPECT_FALSE(TriangulationIsOfMap(1));
  EXPECT_FALSE(sys::FileExists(Path("m.edg")));
  // The same map again, as the map window's tool asks for it: built anew
  // (and now filed), not taken from what the stopped build left.
  ProfilForm->SetStatus("x");
  ASSERT_TRUE(ShowHeightProfile(1, true));
  EXPECT_EQ(ProfilForm->StatusBar1->SimpleText(), "Триангуляция");
  ASSERT_EQ(ProfileCurve->Count(), 2);
  EXPECT_EQ(ProfilForm->NoDataCont->GetValue(2), 0);
  EXPECT_NEAR(ProfileCurve->GetVal(2).Y, Plane(350, 450), 1e-6);
  EXPECT_TRUE(TriangulationIsOfMap(1));
  EXPECT_TRUE(sys::FileExists(Path("m.edg")));
}

}  // namespace
