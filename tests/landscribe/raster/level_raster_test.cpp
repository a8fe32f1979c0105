// Levelling: the grid from the georeference, the pixels copied or sampled,
// "_trans.corners" placing the result exactly, the family's axis order, and
// a raster turned by 45 degrees held to gdalwarp's north-up result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "landscribe/raster/reproject/LevelRaster.h"
#include "landscribe/raster/reproject/ReprojectMenu.h"
#include "reproject_test_util.h"
#include "file_limit.h"
#include "folder_snapshot.h"
#include "outside_tools.h"

namespace {

using rtest::ReprojectTest;

uint8_t Pattern(uint32_t c, uint32_t r) {
  return uint8_t(std::lround(127.5 + 80 * std::sin(c / 13.0) * std::cos(r / 17.0) + 40 * std::sin((c + r) / 29.0)));
}
void Grey(uint32_t c, uint32_t r, uint8_t* v) { *v = Pattern(c, r); }

class LevelRasterTest : public ReprojectTest {
 protected:
  // Levels P accepting the grid dialog as proposed (after Fill) and
  // answering the interpolation question.
  bool Level(const std::string& P, bool Interpolate, std::function<void(ui::Form&)> Fill = {}) {
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    answers_->AnswerModal(ui::mrOk, std::move(Fill));
    answers_->AnswerMessage(Interpolate ? ui::mrOk : ui::mrNo);
    return LevelRaster(P);
  }
};

// Map point of (c, r) one unit per pixel, columns east and rows south.
void Upright(double c, double r, double& n, double& e) { n = 2000 - r, e = 1000 + c; }

TEST_F(LevelRasterTest, AnUprightRasterKeepsItsSizeAndPixels) {
  for (const bool interp : {false, true}) {
    SCOPED_TRACE(interp);
    const std::string in = Make(interp ? "u1.raster" : "u0.raster", 1, 37, 23, Grey, Upright);
    Open(in);
    ASSERT_TRUE(Level(in, interp));
    const auto& asked = answers_->Questions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, kAskInterpolation);
    int32_t W = 0, H = 0, c = 0, w0 = 0, h0 = 0, c0 = 0;
    const std::string out = ChangeFileExt(in, "_trans.raster");
    EXPECT_EQ(rtest::ReadAll(out, W, H, c), rtest::ReadAll(in, w0, h0, c0));
    EXPECT_EQ(W, 37);
    EXPECT_EQ(H, 23);
    // Pixel (0, 0) stands at (MinX, MaxY): column 0, row 0.
    std::string text;
    ASSERT_TRUE(sys::ReadWholeFile(ChangeFileExt(in, "_trans.corners"), text));
    EXPECT_EQ(text.substr(0, 97),
              " 1.00000000000000E+0003  2.00000000000000E+0003  0.00000000000000E+0000  0.00000000000000E+0000\r\n");
    EXPECT_NE(text.find(" 3.60000000000000E+0001  2.20000000000000E+0001\r\n"), std::string::npos);
  }
}

// Records whether the earlier result was still on disk when the
// interpolation question was asked.
class WatchingInteraction : public ui::ScriptedInteraction {
 public:
  explicit WatchingInteraction(std::string Watched) : watched_(std::move(Watched)) {}
  int MessageBox(const std::string& text, const std::string& caption, ui::MsgKind kind,
                 ui::MsgButtons buttons) override {
    if (text == kAskInterpolation) earlierKept_ = sys::ReadWholeFile(watched_, earlier_);
    return ScriptedInteraction::MessageBox(text, caption, kind, buttons);
  }
  bool earlierKept_ = false;
  std::string earlier_;

 private:
  std::string watched_;
};

TEST_F(LevelRasterTest, TheInterpolationQuestionOffersOkAndNoAndNoLevelsWithoutInterpolation) {
  // A raster turned a little, so that sampling and copying differ.
  auto tilted = [](double c, double r, double& n, double& e) {
    e = 5000 + c * 0.98 + r * 0.2;
    n = 9000 + c * 0.2 - r * 0.98;
  };
  const std::string in = Make("tilt.raster", 1, 40, 30, Grey, tilted);
  Open(in);
  const std::string out = ChangeFileExt(in, "_trans.raster");
  std::vector<uint8_t> results[2];
  for (const bool interp : {true, false}) {
    SCOPED_TRACE(interp);
    // Earlier result from the run before (or a placeholder the first time).
    if (!sys::FileExists(out)) {
      ASSERT_TRUE(sys::WriteWholeFile(out, "earlier"));
    }
    std::string before;
    ASSERT_TRUE(sys::ReadWholeFile(out, before));
    auto watching = std::make_unique<WatchingInteraction>(out);
    watching->AnswerModal(ui::mrOk);
    watching->AnswerMessage(interp ? ui::mrOk : ui::mrNo);
    LevelOpenRasters();  // the command of the menu and of the utilities window
    const auto& asked = watching->Questions();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].text, kAskInterpolation);
    EXPECT_EQ(asked[1].buttons, ui::MsgButtons::OkNo);  // no "Отмена" to misread
    EXPECT_TRUE(asked[1].offered);
    EXPECT_TRUE(watching->earlierKept_);
    EXPECT_EQ(watching->earlier_, before);
    int32_t W = 0, H = 0, c = 0;
    results[interp ? 0 : 1] = rtest::ReadAll(out, W, H, c);
    ASSERT_FALSE(results[interp ? 0 : 1].empty());
  }
  // "Нет" is not a cancel: the result is written, by nearest pixels, so it
  // holds only values of the input, unlike the sampled one.
  EXPECT_NE(results[0], results[1]);
  int32_t w0 = 0, h0 = 0, c0 = 0;
  const std::vector<uint8_t> src = rtest::ReadAll(in, w0, h0, c0);
  std::vector<bool> seen(256, false);
  for (uint8_t v : src) seen[v] = true;
  seen[0] = true;  // cells outside the input
  EXPECT_EQ(std::count_if(results[1].begin(), results[1].end(), [&](uint8_t v) { return !seen[v]; }), 0);
  EXPECT_TRUE(sys::FileExists(ChangeFileExt(in, "_trans.corners")));
}

// Levelled again with its writes refused by a file-size limit (as on a full
// disk): the earlier result and its ".corners" stay byte for byte, no work
// file is left, and no success is told; with room it replaces them.
TEST_F(LevelRasterTest, ARefusedLevellingLeavesTheEarlierResult) {
  const std::string in = Make("e.raster", 1, 37, 23, Grey, Upright);
  Open(in);
  ASSERT_TRUE(Level(in, false));
  const std::string out = ChangeFileExt(in, "_trans.raster");
  ASSERT_TRUE(sys::WriteWholeFile(out, "earlier"));
  ASSERT_TRUE(sys::WriteWholeFile(ChangeFileExt(in, "_trans.corners"), "earlier corners"));
  const testfolder::TFolder before = testfolder::Snapshot(dir_);
  bool levelled = true;
  ASSERT_TRUE(testlimit::WithFileLimit(1, [&] { levelled = Level(in, false); }));
  EXPECT_FALSE(levelled);
  EXPECT_EQ(testfolder::Changes(before, testfolder::Snapshot(dir_)), "");
  ASSERT_TRUE(Level(in, false));
  int32_t W = 0, H = 0, c = 0;
  EXPECT_EQ(rtest::ReadAll(out, W, H, c).size(), 37u * 23u);
  std::string corners;
  ASSERT_TRUE(sys::ReadWholeFile(ChangeFileExt(in, "_trans.corners"), corners));
  EXPECT_NE(corners, "earlier corners");
}

TEST_F(LevelRasterTest, FrameAndRasterFamiliesOfOnePlaceLevelAlike) {
  // The same place: ".frm" keeps the northing first, ".raster" the easting.
  const std::string a = Make("frame.frm", 1, 30, 20, Grey, Upright);
  const std::string b = Make("other.raster", 1, 30, 20, Grey, Upright);
  int32_t W = 0, H = 0, c = 0;
  std::vector<uint8_t> out[2];
  for (int k = 0; k < 2; ++k) {
    const std::string& p = k == 0 ? a : b;
    Open(p);
    ASSERT_TRUE(Level(p, false));
    out[k] = rtest::ReadAll(ChangeFileExt(p, k == 0 ? "_trans.frm" : "_trans.raster"), W, H, c);
    EXPECT_EQ(W, 30);
    EXPECT_EQ(H, 20);
  }
  EXPECT_EQ(out[0], out[1]);
  int32_t w0 = 0, h0 = 0, c0 = 0;
  EXPECT_EQ(out[0], rtest::ReadAll(a, w0, h0, c0));  // not mirrored
}

TEST_F(LevelRasterTest, RefusalsLeaveNoResult) {
  EXPECT_FALSE(LevelRaster(""));
  const std::string plain = Make("plain.raster", 1, 5, 5, Grey, nullptr);
  Open(plain);
  answers_ = std::make_unique<ui::ScriptedInteraction>();
  EXPECT_FALSE(LevelRaster(plain));
  EXPECT_EQ(Messages(), std::vector<std::string>{kNoGeoRef});
  const std::string in = Make("r.raster", 1, 8, 8, Grey, Upright);
  Open(in);
  const struct {
    const char *Field, *Text, *Message;
  } cases[] = {{"StepX", "0", kBadGridStep}, {"CountXNew", "0", kBadGridCount}, {"CountYNew", "x", kBadGridCount}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    answers_->AnswerModal(ui::mrOk, [&c](ui::Form&) {
      TMatrParamForm& f = *MatrParamForm;
      ui::Edit* e = std::string(c.Field) == "StepX" ? f.StepX : std::string(c.Field) == "CountXNew" ? f.CountXNew
                                                                                                     : f.CountYNew;
      e->SetText(c.Text);
    });
    EXPECT_FALSE(LevelRaster(in));
    EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
    EXPECT_FALSE(sys::FileExists(Path("r_trans.raster")));
  }
}

TEST_F(LevelRasterTest, TurnedRasterLevelsLikeGdalwarpAndItsCornersPlaceIt) {
  constexpr uint32_t W = 300, H = 200;
  const double k = std::sqrt(0.5);
  auto turned = [k](double c, double r, double& n, double& e) {
    e = 7400000 + (c * k + r * k);
    n = 6180000 + (c * k - r * k);
  };
  const std::string in = Make("turned.raster", 1, W, H, Grey, turned);
  Open(in);
  double minX = 0, maxY = 0, step = 0;
  ASSERT_TRUE(Level(in, true, [&](ui::Form&) {
    EXPECT_EQ(MatrParamForm->Caption(), in);
    ASSERT_TRUE(sys::ParseDoubleText(MatrParamForm->MinX->Text(), minX));
    ASSERT_TRUE(sys::ParseDoubleText(MatrParamForm->MaxY->Text(), maxY));
    ASSERT_TRUE(sys::ParseDoubleText(MatrParamForm->StepX->Text(), step));
  }));
  EXPECT_NEAR(step, 1, 1e-9);
  EXPECT_EQ(MatrParamForm->Caption(), "Параметры растра");
  const std::string out = ChangeFileExt(in, "_trans.raster");
  int32_t OW = 0, OH = 0, cell = 0;
  const std::vector<uint8_t> ours = rtest::ReadAll(out, OW, OH, cell);
  EXPECT_EQ(OW, int32_t(std::lround((W - 1 + H - 1) * k + 1)));
  EXPECT_EQ(ours[0], 0);  // a corner outside the turned image
  rtest::SavePng(out, "level_turned.png");

  // The result opens where its pixels stand.
  ITransformedRaster* t = OpenTransformedRaster(out.c_str(), true, true);
  ASSERT_NE(t, nullptr);
  t->AddRef();
  ASSERT_TRUE(t->IsReady());
  const base::VERTEX px{57, 91};
  base::VERTEX m{0, 0};
  ASSERT_TRUE(t->ColRow2XY(&m, &px, 1));
  EXPECT_NEAR(m.y, minX + 57 * step, 1e-6);
  EXPECT_NEAR(m.x, maxY - 91 * step, 1e-6);
  t->Release();

  ASSERT_TRUE(outside::Installed("gdalwarp"));
  int32_t iw = 0, ih = 0, ic = 0;
  const std::vector<uint8_t> src = rtest::ReadAll(in, iw, ih, ic);
  ASSERT_TRUE(sys::WriteWholeFile(Path("t.raw"), std::string(src.begin(), src.end())));
  double n0 = 0, e0 = 0;
  turned(-0.5, -0.5, n0, e0);
  const double gt[6] = {e0, k, k, n0, k, -k};
  ASSERT_TRUE(rtest::WriteVrt(Path("t.vrt"), Path("t.raw"), iw, ih, 1, gt, "EPSG:28407"));
  const std::vector<float> gdal =
      rtest::GdalWarp(Path("t.vrt"), Path("t_gdal.bin"), "EPSG:28407", minX, maxY, step, step, OW, OH);
  ASSERT_EQ(gdal.size(), ours.size());
  int64_t inner = 0, bad = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] == 0 || gdal[i] == 0) continue;
    ++inner;
    if (std::fabs(ours[i] - gdal[i]) > 1.0) ++bad;
  }
  EXPECT_GT(inner, int64_t(W) * H * 9 / 10);
  EXPECT_LE(bad, inner / 1000) << bad << " of " << inner;
}

}  // namespace

namespace {

TEST_F(LevelRasterTest, TheUtilitiesMenuCarriesTheCommands) {
  WireReprojectCommands(*MyRastrForm);
  ui::MenuItem* utils = MyRastrForm->MainMenu1->Items().Find("Утилиты");
  ASSERT_NE(utils, nullptr);
  for (const char* item : {"Горизонтирование", "BL (WGS84 или СК42) ==> Гаусс-Крюгер (СК42)",
                           " Гаусс-Крюгер (СК42) ==> BL (WGS84 или СК42)", "Орто-фото-трансформирование",
                           "BL (СК42) ==> BL (WGS84)", "BL (WGS84) ==> BL (СК42)", "BL (WGS84) ==> XY (СК42)",
                           "BL (СК42) ==> XY (СК42)"})
    EXPECT_NE(utils->Find(item), nullptr) << item;
  // Levelling from the menu levels every open raster.
  const std::string in = Make("menu.raster", 1, 12, 9, Grey, Upright);
  Open(in);
  answers_->AnswerModal(ui::mrOk);
  answers_->AnswerMessage(ui::mrNo);
  utils->Find("Горизонтирование")->Click();
  EXPECT_TRUE(sys::FileExists(Path("menu_trans.raster")));
}

}  // namespace
