// The orthophoto: a photo made here from a known ground texture, camera and
// relief rectifies back to the texture; the refusals come in order; the
// flat case, the resolution factor and the removal of earlier results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/reproject/Orthophoto.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "platform/gdi/bitmap.h"
#include "reproject_test_util.h"

namespace {

using rtest::ReprojectTest;

constexpr double kOrthoX0 = 400000, kOrthoY0 = 6000000;  // easting, northing of the scene's corner
constexpr double kOrthoFoc = 150;                        // mm
constexpr double kOrthoDpi = 300;
constexpr int32_t kW = 600, kH = 600;
constexpr int32_t kXc = 300, kYc = 300;  // principal point

double Texture(double X, double Y) {
  return 128 + 60 * std::sin((X - kOrthoX0) / 40) * std::cos((Y - kOrthoY0) / 55) +
         30 * std::sin((X - kOrthoX0 + Y - kOrthoY0) / 90);
}
// A plain at 100 m with four hills between the control points (the
// orientation is solved as for control points on one level).
double Relief(double X, double Y) {
  double z = 100;
  for (const double cx : {415.0, 585.0})
    for (const double cy : {415.0, 585.0}) {
      const double u2 = (std::pow(X - kOrthoX0 - cx, 2) + std::pow(Y - kOrthoY0 - cy, 2)) / (80.0 * 80.0);
      if (u2 < 1) z += 50 * (1 - u2) * (1 - u2);
    }
  return z;
}

// The camera: centre above the scene, turned a little about each axis.
struct Camera {
  double S[3] = {kOrthoX0 + 500, kOrthoY0 + 500, 1600};
  double R[3][3];
  Camera() {
    const double om = 0.035, ph = -0.026, ka = 0.14;
    const double Rx[3][3] = {{1, 0, 0}, {0, std::cos(om), -std::sin(om)}, {0, std::sin(om), std::cos(om)}};
    const double Ry[3][3] = {{std::cos(ph), 0, std::sin(ph)}, {0, 1, 0}, {-std::sin(ph), 0, std::cos(ph)}};
    const double Rz[3][3] = {{std::cos(ka), -std::sin(ka), 0}, {std::sin(ka), std::cos(ka), 0}, {0, 0, 1}};
    double T[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        T[i][j] = 0;
        for (int k = 0; k < 3; ++k) T[i][j] += Rz[i][k] * Ry[k][j];
      }
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        R[i][j] = 0;
        for (int k = 0; k < 3; ++k) R[i][j] += T[i][k] * Rx[k][j];
      }
  }
  // Ground to photo pixel position.
  void ToPixel(double X, double Y, double Z, double& c, double& r) const {
    const double g[3] = {X - S[0], Y - S[1], Z - S[2]};
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = R[0][i] * g[0] + R[1][i] * g[1] + R[2][i] * g[2];
    const double x = -kOrthoFoc * d[0] / d[2], y = -kOrthoFoc * d[1] / d[2];
    c = x * kOrthoDpi / 25.4 + kXc;
    r = -y * kOrthoDpi / 25.4 + kYc;
  }
  // Photo pixel to the ground of a surface, by iterating the height.
  void ToGround(double c, double r, const std::function<double(double, double)>& Z, double& X, double& Y) const {
    const double v[3] = {(c - kXc) * 25.4 / kOrthoDpi, -(r - kYc) * 25.4 / kOrthoDpi, -kOrthoFoc};
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = R[i][0] * v[0] + R[i][1] * v[1] + R[i][2] * v[2];
    double z = Z(S[0], S[1]);
    for (int k = 0; k < 30; ++k) {
      const double t = (z - S[2]) / w[2];
      X = S[0] + t * w[0];
      Y = S[1] + t * w[1];
      z = Z(X, Y);
    }
  }
};

class OrthophotoTest : public ReprojectTest {
 protected:
  // The program's orientation work object, which the main block registers.
  static void SetUpTestSuite() {
    ReprojectTest::SetUpTestSuite();
    if (OrientPriv == nullptr) OrientPriv = new TPriv;
  }
  // The options of the shared orientation dialog as it is made.
  void TearDown() override {
    ElemOrientForm->CheckBoxRazr->SetChecked(false);
    ElemOrientForm->CheckBoxInterp->SetChecked(false);
    ElemOrientForm->CoefRazr->SetText("1.0");
    ReprojectTest::TearDown();
  }
  // The DEM ".rlf": 5 m cells over the scene with 200 m of margin, northing
  // first in its ".corners".
  std::string MakeRelief(const std::string& Name) {
    auto place = [](double c, double r, double& n, double& e) {
      n = kOrthoY0 + 1200 - 5 * r, e = kOrthoX0 - 200 + 5 * c;
    };
    const std::string p = Make(Name, 2, 281, 281, [&](uint32_t c, uint32_t r, uint8_t* v) {
      double n = 0, e = 0;
      place(c, r, n, e);
      const int16_t h = int16_t(std::lround(Relief(e, n)));
      std::memcpy(v, &h, 2);
    }, place);
    return p;
  }
  // The photo of the scene over Surface, with nine control points at the
  // ground heights Height gives, in the family of Name.
  std::string MakePhoto(const std::string& Name, const std::function<double(double, double)>& Surface,
                        const std::function<double(double, double)>& Height, int Bpp = 1) {
    const Camera cam;
    const std::string p = Path(Name);
    EXPECT_TRUE(rtest::WriteRaster(p, Bpp, kW, kH, [&](uint32_t c, uint32_t r, uint8_t* v) {
      double X = 0, Y = 0;
      cam.ToGround(c, r, Surface, X, Y);
      for (int k = 0; k < Bpp; ++k) v[k] = uint8_t(std::lround(Texture(X, Y)));
    }));
    const bool frame = IsFrameFamily(Name);
    std::string text;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const double X = kOrthoX0 + 330 + 170 * i, Y = kOrthoY0 + 330 + 170 * j;
        double c = 0, r = 0;
        cam.ToPixel(X, Y, Height(X, Y), c, r);
        text += sys::FormatC("%.6f %.6f %.6f %.6f\n", frame ? Y : X, frame ? X : Y, c, r);
      }
    EXPECT_TRUE(sys::WriteWholeFile(ChangeFileExt(p, ".corners"), text));
    SetPhotoHead(p, kXc, kYc, kOrthoDpi, 2);
    return p;
  }
  static void SetPhotoHead(const std::string& P, int64_t Xc, int64_t Yc, double Dpi, int64_t Unit) {
    THeadRastr h{};
    ASSERT_NE(ReadRasterHead(P.c_str(), &h, int32_t(sizeof h)), 0);
    h.xCenter = Xc, h.yCenter = Yc, h.XResolution = h.YResolution = Dpi, h.ResolutionUnit = Unit;
    ASSERT_NE(WriteRasterHead(P.c_str(), &h, int32_t(sizeof h)), 0);
  }
  // Runs the command with a relief (or none), the focal length and the
  // orientation dialog's options; ByButton: as the raster utilities window
  // starts it (true then means it made its result).
  bool Run(const std::string& ReliefName, bool Keep = true, const std::string& Factor = "1.0",
           const std::string& Foc = "150", bool ByButton = false) {
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    if (ReliefName.empty())
      answers_->CancelNext("open");
    else
      answers_->AnswerOpen({ReliefName});
    answers_->AnswerModal(ui::mrOk, [Foc](ui::Form&) {
      EXPECT_EQ(GetParamForm->Label1->Caption(), "Фокус объектива [мм]");
      EXPECT_EQ(GetParamForm->Edit1->Text(), "0");
      GetParamForm->Edit1->SetText(Foc);
    });
    answers_->AnswerModal(ui::mrOk, [Keep, Factor](ui::Form& f) {
      ElemOrientForm->CheckBoxInterp->SetChecked(true);
      ElemOrientForm->CheckBoxRazr->SetChecked(Keep);
      ElemOrientForm->CoefRazr->SetText(Factor);
      if (const char* d = std::getenv("LS_PNG_DIR")) {
        gdi::Bitmap shot(1, 1);
        if (f.RenderTo(shot)) {
          EXPECT_TRUE(shot.SaveToPngFile(std::string(d) + "/orientation_dialog.png"));
        }
      }
    });
    if (!ByButton) return MakeOrthophoto();
    if (RastrUtilsForm == nullptr) RastrUtilsForm = new TRastrUtilsForm;
    RastrUtilsForm->OrthoBtn->Click();
    return answers_->Pending() == 0 && sys::FileExists(ChangeFileExt(RastrProject.ElRastrs[1].FileName, "_tr.frm"));
  }
  // The largest difference from the texture over the result's cells whose
  // photo position lies 10 pixels or more inside the photo.
  double WorstInside(const std::string& Out, const std::function<double(double, double)>& Height,
                     int64_t& Checked) {
    const Camera cam;
    ITransformedRaster* t = OpenTransformedRaster(Out.c_str(), true, false);
    EXPECT_NE(t, nullptr);
    if (t == nullptr) return 1e9;
    t->AddRef();
    EXPECT_TRUE(t->IsReady());
    const int32_t W = t->GetImageWidth(), H = t->GetImageHeight();
    std::vector<uint8_t> v(size_t(W) * size_t(H));
    EXPECT_TRUE(t->GetPixelBlock(0, 0, W, H, v.data()));
    double worst = 0;
    Checked = 0;
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) {
        const base::VERTEX px{double(c), double(r)};
        base::VERTEX m{0, 0};
        EXPECT_TRUE(t->ColRow2XY(&m, &px, 1));
        double pc = 0, pr = 0;
        cam.ToPixel(m.y, m.x, Height(m.y, m.x), pc, pr);
        if (pc < 10 || pr < 10 || pc > kW - 11 || pr > kH - 11) continue;
        ++Checked;
        worst = std::max(worst, std::fabs(v[size_t(r) * size_t(W) + size_t(c)] - Texture(m.y, m.x)));
      }
    t->Release();
    return worst;
  }
};

TEST_F(OrthophotoTest, APhotoOverReliefRectifiesBackToItsTexture) {
  // The ground heights of the control points as the DEM's nearest cell has them.
  auto demCell = [](double X, double Y) {
    const double c = std::nearbyint((X - (kOrthoX0 - 200)) / 5), r = std::nearbyint((kOrthoY0 + 1200 - Y) / 5);
    return double(std::lround(Relief(kOrthoX0 - 200 + 5 * c, kOrthoY0 + 1200 - 5 * r)));
  };
  // Both families of photo and of relief: ".frm" and ".rlf" keep their
  // northing first, ".raster" its easting.
  for (const char* name : {"photo.frm", "photo.raster"}) {
    SCOPED_TRACE(name);
    const std::string dem = MakeRelief(IsFrameFamily(name) ? "relief.rlf" : "relief2.raster");
    const std::string photo = MakePhoto(name, Relief, demCell);
    Open(photo);
    ASSERT_TRUE(Run(dem));
    EXPECT_TRUE(Messages().empty());
    for (const OpoznRec& p : OrientPriv->OpoznTable.OpoznArr) EXPECT_EQ(p.Zmap, demCell(p.Xmap, p.Ymap));
    const std::string out = ChangeFileExt(photo, "_tr.frm");
    rtest::SavePng(out, std::string("ortho_") + name + ".png");
    int64_t checked = 0;
    EXPECT_LE(WorstInside(out, Relief, checked), 2.0);
    EXPECT_GT(checked, 200000);
    // The residuals of the control points are near zero.
    ASSERT_EQ(ElemOrientForm->ListView1->Count(), 9);
    for (int i = 0; i < 9; ++i) {
      double d = 0;
      ASSERT_TRUE(sys::ParseDoubleText(ElemOrientForm->ListView1->Item(i)->SubItem(3), d));
      EXPECT_LT(std::fabs(d), 0.01);
    }
    const THeadRastr h = Head(out);
    EXPECT_EQ(h.ResolutionUnit, 4);
    EXPECT_GT(h.XResolution, 0.8);
    EXPECT_LT(h.XResolution, 1.0);
  }
  // The hills matter: rectified on the plain at height 0 the texture is
  // far off.
  ASSERT_TRUE(Run(""));
  int64_t checked = 0;
  EXPECT_GT(WorstInside(ChangeFileExt(Path("photo.raster"), "_tr.frm"), Relief, checked), 4.0);
}

TEST_F(OrthophotoTest, WithoutReliefTheGroundIsAtHeightZero) {
  auto flat = [](double, double) { return 0.0; };
  const std::string photo = MakePhoto("flat.frm", flat, flat);
  Open(photo);
  ASSERT_TRUE(Run(""));
  for (const OpoznRec& p : OrientPriv->OpoznTable.OpoznArr) EXPECT_EQ(p.Zmap, 0);
  int64_t checked = 0;
  EXPECT_LE(WorstInside(ChangeFileExt(photo, "_tr.frm"), flat, checked), 2.0);
  EXPECT_GT(checked, 200000);
}

TEST_F(OrthophotoTest, FactorTwoDoublesTheGridAndARerunRemovesEarlierResults) {
  auto flat = [](double, double) { return 0.0; };
  const std::string photo = MakePhoto("twice.frm", flat, flat, 3);
  Open(photo);
  ASSERT_TRUE(Run(""));
  int32_t W1 = 0, H1 = 0, c1 = 0, W2 = 0, H2 = 0, c2 = 0;
  rtest::ReadAll(Path("twice_tr.frm"), W1, H1, c1);
  EXPECT_EQ(c1, 3);
  ASSERT_TRUE(sys::WriteWholeFile(Path("twice_tr.histogramm"), "stale"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("twice_tr.raster0004"), "stale"));
  ASSERT_TRUE(Run("", false, "2.0"));
  rtest::ReadAll(Path("twice_tr.frm"), W2, H2, c2);
  EXPECT_NEAR(W2, 2 * W1, 2);
  EXPECT_NEAR(H2, 2 * H1, 2);
  EXPECT_FALSE(sys::FileExists(Path("twice_tr.histogramm")));
  EXPECT_FALSE(sys::FileExists(Path("twice_tr.raster0004")));
  EXPECT_TRUE(sys::FileExists(Path("twice.frm")));
  EXPECT_TRUE(sys::FileExists(Path("twice_tr.corners")));
}

// A map recalculated into "<photo>_tr.sf" (the recalculation's default
// suffix), with its work copies, journal and lock file, beside a photo
// whose orthophoto the raster utilities window makes, again: the map's
// files stay byte for byte; the earlier orthophoto's side file and
// preview go.
TEST_F(OrthophotoTest, AMapNamedLikeTheResultStays) {
  auto flat = [](double, double) { return 0.0; };
  const std::string photo = MakePhoto("x.tif", flat, flat, 3);
  std::map<std::string, std::string> map;
  for (const char* name : {"x_tr.sf", "x_tr.mf", "x_tr.hf", "x_tr$$$.sf", "x_tr$$$.mf", "x_tr$$$.hf",
                           "x_tr$$$.sf.keep~", "x_tr.sf.lock~", "x_tr.txt"}) {
    map[Path(name)] = std::string("the map's ") + name;
    ASSERT_TRUE(sys::WriteWholeFile(Path(name), map[Path(name)]));
  }
  Open(photo);
  ASSERT_TRUE(Run("", true, "1.0", "150", true));
  ASSERT_TRUE(sys::WriteWholeFile(Path("x_tr.histogramm"), "stale"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("x_tr.raster0016"), "stale"));
  ASSERT_TRUE(Run("", true, "1.0", "150", true));
  EXPECT_FALSE(sys::FileExists(Path("x_tr.histogramm")));
  EXPECT_FALSE(sys::FileExists(Path("x_tr.raster0016")));
  EXPECT_TRUE(sys::FileExists(Path("x_tr.corners")));
  for (const auto& [name, bytes] : map) {
    std::string now;
    EXPECT_TRUE(sys::ReadWholeFile(name, now) && now == bytes) << name;
  }
}

TEST_F(OrthophotoTest, RefusalsComeInOrderAndMakeNothing) {
  auto flat = [](double, double) { return 0.0; };
  const struct {
    const char* Name;
    bool Corners;
    int64_t Xc;
    double Dpi;
    int64_t Unit;
    int Bpp;
    const char* Text;
  } cases[] = {
      {"a.frm", false, 0, 0, 0, 2, kOrthoNoGeoRef},         {"b.frm", true, 0, 0, 0, 2, kOrthoNoCenter},
      {"c.frm", true, kXc, 0, 0, 2, kOrthoNoResolution},    {"d.frm", true, kXc, kOrthoDpi, 0, 2, kOrthoNoUnits},
      {"e.frm", true, kXc, kOrthoDpi, 2, 2, kOrthoBadCell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string p = MakePhoto(c.Name, flat, flat, c.Bpp == 2 ? 1 : c.Bpp);
    if (c.Bpp == 2) {
      // The same pixels as heights.
      ASSERT_TRUE(rtest::WriteRaster(p + ".tmp", 2, 8, 8, [](uint32_t, uint32_t, uint8_t* v) { v[0] = v[1] = 1; }));
      ASSERT_TRUE(sys::MoveFile(p + ".tmp", p, true));
    }
    SetPhotoHead(p, c.Xc, c.Xc, c.Dpi, c.Unit);
    if (!c.Corners) {
      ASSERT_TRUE(sys::DeleteFile(ChangeFileExt(p, ".corners")));
    }
    Open(p);
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    EXPECT_FALSE(MakeOrthophoto());
    EXPECT_EQ(Messages(), std::vector<std::string>{c.Text});
    EXPECT_EQ(answers_->Questions().size(), 1u);
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(p, "_tr.frm")));
  }
  // Reference points that went away after opening, and too few to solve.
  const std::string p = MakePhoto("f.frm", flat, flat);
  Open(p);
  ASSERT_TRUE(sys::DeleteFile(ChangeFileExt(p, ".corners")));
  answers_ = std::make_unique<ui::ScriptedInteraction>();
  EXPECT_FALSE(MakeOrthophoto());
  EXPECT_EQ(Messages(), std::vector<std::string>{kOrthoNoCorners});
  ASSERT_TRUE(sys::WriteWholeFile(ChangeFileExt(p, ".corners"), "6000500 400500 300 300\n"));
  EXPECT_FALSE(Run(""));
  EXPECT_EQ(Messages(), std::vector<std::string>{kOrthoNoSolution});
  // A focal length of 0 or not a number ends it silently.
  for (const char* foc : {"0", "abc"}) {
    const std::string q = MakePhoto("g.frm", flat, flat);
    Open(q);
    EXPECT_FALSE(Run("", true, "1.0", foc));
    EXPECT_TRUE(Messages().empty());
  }
  EXPECT_FALSE(sys::FileExists(Path("f_tr.frm")));
  EXPECT_FALSE(sys::FileExists(Path("g_tr.frm")));
}

}  // namespace
