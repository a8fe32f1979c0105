// Pyramid levels, their rule and their use by the raster window; terrain
// tiles through a stand-in tiletogrid; the initial palette put back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "platform/sys/file.h"
#include "raster_window_fixture.h"

namespace {

// Tests write rasters whose pixels follow from their position, build the levels, and compare what
// they read back with Block() at the matching full-size position, so no reference pictures are
// needed.
class Pyramids : public rtest::RasterWindowTest {
 protected:
  // Grey blocks of 256 x 256 pixels: the picture looks alike at every level.
  static uint8_t Block(uint32_t c, uint32_t r) { return uint8_t(((c / 256) * 37 + (r / 256) * 91) % 250); }
  // Writes a one-byte raster filled by Block() and gives back its path. The write is checked with
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string Blocks(const std::string& name, uint32_t w, uint32_t h, uint32_t tile = 1024) {
    const std::string p = Path(name);
    EXPECT_TRUE(rtest::WriteRaster(p, 1, w, h, [](uint32_t c, uint32_t r, uint8_t* px) { *px = Block(c, r); }, tile));
    return p;
  }
  // A level lies beside its raster under the same base name: the text from the last dot on is
  // replaced by ext, which brings its own dot, so "lv0.raster" becomes "lv0.raster0064".
  bool Level(const std::string& raster, const char* ext) const {
    return sys::FileExists(raster.substr(0, raster.rfind('.')) + ext);
  }
};

// The longer side alone decides about 0064 and 0256: divided by the factor it must still fill a
// tile. 70000 / 64 = 1093 reaches 1024, while 70000 / 256 = 273 does not, though the other side is
// only 1000.
TEST_F(Pyramids, LevelsByTheRule) {
  const struct {
    uint32_t w, h;
    bool l64, l256;
  } cases[] = {
      {70000, 1000, true, false},  // 70000 div 64 = 1093; 70000 div 256 = 273
      {100, 80, false, false},     // smaller than a tile: still 0004 and 0016
      {1000, 65536, true, true},   // 65536 div 256 = 256 >= 256 (tiles of 256)
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    // A new name for each case keeps the levels of one case from being counted in the next.
    const std::string p = Path("lv" + std::to_string(k++) + ".raster");
    // With tiles of 1024 the quotient 65536 / 256 = 256 would fall short and no 0256 level would
    // be due; tiles of 256 put this case exactly on the limit.
    const uint32_t tile = c.h == 65536 ? 256 : 1024;
    ASSERT_TRUE(CreateRaster(p.c_str(), int32_t(c.w), int32_t(c.h), int32_t(tile), int32_t(tile), 1, 0));
    // A level left from an earlier raster of the name goes.
    if (!c.l64) {
      ASSERT_TRUE(sys::WriteWholeFile(p.substr(0, p.rfind('.')) + ".raster0064", "stale"));
    }
    BuildPyramid(p);
    EXPECT_TRUE(Level(p, ".raster0004"));
    EXPECT_TRUE(Level(p, ".raster0016"));
    EXPECT_EQ(Level(p, ".raster0064"), c.l64);
    EXPECT_EQ(Level(p, ".raster0256"), c.l256);
  }
  BuildPyramid(Path("missing.raster"));  // does nothing
  EXPECT_FALSE(sys::FileExists(Path("missing.raster0004")));
}

TEST_F(Pyramids, EachLevelTakesEveryFourthPixelOfTheOneBefore) {
  const std::string p = Blocks("px.raster", 3000, 2100);
  // A distinct pixel where the levels pick: (16 * 7, 16 * 5).
  {
    // The inner block gives up the writing reference before BuildPyramid reads the file.
    TRef<IRaster> r(OpenRaster(p.c_str(), 10, 0));
    // Block() is taken modulo 250 and so ends at 249; 251 can only come from this mark.
    const uint8_t mark = 251;
    // Both coordinates are multiples of 16, so the mark is picked twice: (112, 80) goes to (28,
    // 20) and then to (7, 5). Averaging with the neighbours, which are 0 here, would lose the
    // value.
    ASSERT_TRUE(r->SetPixel(112, 80, &mark));
  }
  BuildPyramid(p);
  TRef<IRaster> l1(OpenRaster(Path("px.raster0004").c_str(), 10, 1)), l2(OpenRaster(Path("px.raster0016").c_str(), 10, 1));
  ASSERT_TRUE(l1 && l2);
  EXPECT_EQ(l1->GetImageWidth(), 750);
  // Sizes are rounded down: 3000 / 4 = 750 and 750 / 4 = 187.5 gives 187; likewise 2100 gives 525
  // and then 131.
  EXPECT_EQ(l2->GetImageWidth(), 187);
  EXPECT_EQ(l2->GetImageHeight(), 131);
  uint8_t v = 0;
  ASSERT_TRUE(l1->GetPixel(28, 20, &v));
  EXPECT_EQ(v, 251);
  ASSERT_TRUE(l2->GetPixel(7, 5, &v));
  EXPECT_EQ(v, 251);
  ASSERT_TRUE(l2->GetPixel(100, 60, &v));
  // One pixel of the second level stands for 16 of the raster: (100, 60) comes from (1600, 960),
  // block (6, 3), which is (222 + 273) % 250 = 245.
  EXPECT_EQ(v, Block(1600, 960));
}

TEST_F(Pyramids, OpenRastersGetLevelsAndAreDrawnThroughThem) {
  const std::string p = Blocks("view.raster", 4096, 3072);
  ASSERT_TRUE(rtest::WriteCorners(p, 4096, 3072, 1000, 9000, 1));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  EXPECT_FALSE(RastrProject.ElRastrs[1].FlagPiramid);
  MyRastrForm->SpeedButton8->Click();  // "Пирам."
  EXPECT_TRUE(Level(p, ".raster0016"));
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  // The flag was false before the click, so the open raster's entry has been brought up to date
  // and not just the files on disk. Entries count from 1.
  EXPECT_TRUE(RastrProject.ElRastrs[1].FlagPiramid);
  RastrWinCol = RastrWinRow = 0;
  // One screen pixel covers 8 raster pixels, a scale between the levels 0004 and 0016.
  RastrWinZoom = -8;
  MyRastrForm->Redraw();
  const gdi::Bitmap& b = *MyRastrForm->RastrBackBuffer;
  ASSERT_TRUE(b.SaveToPngFile(Path("pyramid_view.png")));
  if (std::getenv("LS_PNG_DIR") != nullptr) {
    EXPECT_TRUE(b.SaveToPngFile(std::string(std::getenv("LS_PNG_DIR")) + "/pyramid_view.png"));
  }
  // Screen pixel (x, y) shows raster pixel (8x, 8y): grey blocks 32 pixels wide.
  for (const auto& s : {std::pair{5, 5}, std::pair{40, 10}, std::pair{200, 100}, std::pair{500, 300}}) {
    // For example, screen (500, 300) is raster (4000, 2400), block (15, 9): (555 + 819) % 250 =
    // 124.
    const uint8_t g = Block(uint32_t(8 * s.first), uint32_t(8 * s.second));
    EXPECT_EQ(b.Pixel(s.first, s.second), gdi::Color(g | g << 8 | g << 16)) << s.first << " " << s.second;
  }
  // Past the raster's 512 x 384 view pixels the window's grey.
  EXPECT_EQ(b.Pixel(600, 20), kRastrBackColor);
}

TEST_F(Pyramids, NothingOpenAndTheDialogCancelled) {
  // With no raster open the command asks for files; the cancelled dialog must be the only
  // question.
  answers_->CancelNext("open");
  BuildPyramidsForRasters();
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].what, "open");
}

// Both files are smaller than a tile and still get their levels, and afterwards both are in the
// project.
TEST_F(Pyramids, ChosenFilesGetLevelsAndAreOpened) {
  const std::string a = Blocks("a.raster", 600, 500), b = Blocks("b.raster", 700, 300);
  ASSERT_TRUE(rtest::WriteCorners(a, 600, 500, 0, 0, 1));
  ASSERT_TRUE(rtest::WriteCorners(b, 700, 300, 0, 0, 1));
  answers_->AnswerOpen({a, b});
  BuildPyramidsForRasters();
  EXPECT_TRUE(Level(a, ".raster0016"));
  EXPECT_TRUE(Level(b, ".raster0016"));
  EXPECT_EQ(RastrProject.CountRastrs, 2);
}

// A stand-in for the outside program: it notes its arguments and copies a
// prepared raster to the name it is given.
class TileToGrid : public Pyramids {
 protected:
  void TearDown() override {
    // each test makes only some of the stand-ins
    for (const char* n : {"/tiletogrid", "/tiletogrid.exe"}) (void)sys::DeleteFile(sys::ProgramDir() + n);
    Pyramids::TearDown();
  }
  // The script writes each argument on a line of its own to args.txt, then copies the prepared
  // raster to its first argument. Paths stand in single quotes, so they must not contain one
  // themselves.
  void WriteStandIn(const std::string& name, const std::string& prepared) {
    const std::string script = sys::ProgramDir() + "/" + name;
    ASSERT_TRUE(sys::WriteWholeFile(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + Path("args.txt") +
                                                "'\ncp '" + prepared + "' \"$1\"\n"));
    // Without the execute bit the system would refuse to start the script.
    ASSERT_EQ(chmod(sys::ToSystemPath(script).c_str(), 0755), 0);
  }
};

TEST_F(TileToGrid, ReceivesTheCommandLineAndItsRasterGetsAPyramid) {
  const std::string prepared = Blocks("prepared.raster", 900, 800);
  WriteStandIn("tiletogrid", prepared);  // found without ".exe"
  const std::string out = Path("tiles.raster");
  EXPECT_TRUE(TilesToRaster(Path("tiles"), out, true));
  std::string args;
  ASSERT_TRUE(sys::ReadWholeFile(Path("args.txt"), args));
  // The result's name comes first, then the tile mask as one argument, its "*" not expanded by a
  // shell.
  EXPECT_EQ(args, out + "\n" + Path("tiles") + "\\*.taws\n");
  EXPECT_TRUE(RastrRunnerFinished);
  EXPECT_TRUE(sys::FileExists(out));
  EXPECT_TRUE(Level(out, ".raster0004"));
  EXPECT_TRUE(Level(out, ".raster0016"));
  EXPECT_TRUE(answers_->Questions().empty());
}

TEST_F(TileToGrid, AMissingProgramIsNamed) {
  answers_->AnswerMessage(ui::mrOk);
  // The result is true even though nothing was run; only the message and the absent files show the
  // failure.
  EXPECT_TRUE(TilesToRaster(Path("tiles"), Path("none.raster"), true));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_NE(answers_->Questions()[0].text.find("tiletogrid"), std::string::npos);
  EXPECT_FALSE(sys::FileExists(Path("none.raster")));
  EXPECT_FALSE(sys::FileExists(Path("none.raster0004")));
}

TEST_F(Pyramids, RestorePaletteUndoesTheFitting) {
  // Heights 0 .. 999 across; the view shows only the first 200 columns.
  const std::string p = Dem("dem.raster", 1000, 100, [](uint32_t c, uint32_t) { return int16_t(c); });
  RestorePalette();  // nothing open: only returns
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  IPalette* pal = RastrProject.ElRastrs[1].FPalette;
  ASSERT_NE(pal, nullptr);
  ASSERT_NE(OrigPalette, nullptr);
  PALETTERGB before{}, after{}, restored{};
  ASSERT_TRUE(pal->GetValue(&before, 150));
  RastrWinZoom = 4;  // 200 columns in view
  ASSERT_TRUE(MyRastrForm->FitDemPaletteToView());
  // The palette is fetched again from the project after the fitting, so the test does not depend
  // on the earlier pointer still being the current one.
  pal = RastrProject.ElRastrs[1].FPalette;
  ASSERT_TRUE(pal->GetValue(&after, 150));
  // The colour at 150 must really have changed, or the comparison after the restore would prove
  // nothing. Only the first three bytes are compared.
  EXPECT_NE(std::memcmp(&before, &after, 3), 0);
  MyRastrForm->SpeedButton2->Click();  // "Исходная палитра"
  ASSERT_TRUE(RastrProject.ElRastrs[1].FPalette->GetValue(&restored, 150));
  EXPECT_EQ(std::memcmp(&before, &restored, 3), 0);
}

}  // namespace
