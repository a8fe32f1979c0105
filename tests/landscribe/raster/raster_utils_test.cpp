// The raster utilities window and its terrain-tile commands: tile names,
// the box filter, empty tiles and the comparison with samples on tiles made
// by a small writer here, the naming of tile rasters, frames of tile sets
// and rasters, the window's pages and defaults, its messages, and the
// outside tile tools replaced by stand-in scripts that note their command
// lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include <cctype>
#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapstore/ZConsoleRunner.h"
#include "landscribe/raster/edit/Fragments.h"
#include "landscribe/raster/edit/MergeInsert.h"
#include "landscribe/raster/hgt/ImportHgt.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/utils/TawsTiles.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "../../geokern/raster/taws_writer.h"
#include "file_limit.h"
#include "folder_snapshot.h"
#include "main_window.h"
#include "outside_tools.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "raster_window_fixture.h"
#include "stand_in.h"

namespace {

// A tile of Cols x Rows heights value(col, row); HeadCols/HeadRows put into
// the head (0: the real sizes).
std::string TileBytes(int32_t Cols, int32_t Rows, const std::function<int16_t(int32_t, int32_t)>& V,
                      int32_t HeadCols = 0, int32_t HeadRows = 0) {
  std::string b(size_t(kTawsHeadSize) + size_t(Cols) * Rows * 2, '\0');
  const int32_t hc = HeadCols ? HeadCols : Cols, hr = HeadRows ? HeadRows : Rows;
  std::memcpy(&b[124], &hc, 4);
  std::memcpy(&b[128], &hr, 4);
  for (int32_t r = 0; r < Rows; ++r)
    for (int32_t c = 0; c < Cols; ++c) {
      const int16_t v = V(c, r);
      std::memcpy(&b[size_t(kTawsHeadSize) + (size_t(r) * Cols + c) * 2], &v, 2);
    }
  return b;
}

TEST(TawsTiles, NamesParseToTheirCells) {
  struct Case {
    const char* name;
    bool ok;
    int32_t s, n, w, e;
  } cases[] = {
      {"E030N45", true, 44, 45, 30, 31},       {"w005s12", true, -13, -12, -5, -4},
      {"C:\\t\\E030N45.taws", true, 44, 45, 30, 31}, {"E030N4", false, 0, 0, 0, 0},
      {"X030N45", false, 0, 0, 0, 0},          {"E03aN45", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t s = 0, n = 0, w = 0, e = 0;
    EXPECT_EQ(ParseTileName(c.name, s, n, w, e), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(s, c.s) << c.name;
      EXPECT_EQ(n, c.n) << c.name;
      EXPECT_EQ(w, c.w) << c.name;
      EXPECT_EQ(e, c.e) << c.name;
    }
  }
}

TEST(TawsTiles, RasterAndListNames) {
  EXPECT_EQ(TilesRasterName("C:\\t\\E030", true), "C:\\t\\E030\\E030.raster");
  EXPECT_EQ(TilesRasterName("C:\\t\\E030", false), "C:\\t\\E030\\ALL.raster");
  EXPECT_EQ(TilesRasterName("C:\\t\\a.b", true), "C:\\t\\a.b\\a.raster");
  EXPECT_EQ(LastPathElement("C:\\t\\E030"), "E030");
  EXPECT_EQ(ReplaceExtension("/x.y/tiles", ".tawses"), "/x.y/tiles.tawses");
}

TEST(TawsTiles, BoxFilterKeepsOnlyCellsInside) {
  TStringCont l;
  for (const char* n : {"a\\E059N40.taws", "a\\E060N40.taws", "a\\E030N41.taws", "a\\junk.taws", "a\\E020N21.taws"})
    l.AddVal(n);
  FilterTilesByBox(l, 20, 40, 20, 60);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.GetVal(1), "a\\E059N40.taws");
  EXPECT_EQ(l.GetVal(2), "a\\E020N21.taws");
}

TEST(TawsTiles, ExtentOfNames) {
  TStringCont l;
  l.AddVal("E030N45.taws");
  l.AddVal("bad.taws");
  l.AddVal("E031N44.taws");
  TGeoBox b;
  ASSERT_TRUE(TilesExtent(l, b));
  EXPECT_EQ(b.South, 43);
  EXPECT_EQ(b.North, 45);
  EXPECT_EQ(b.West, 30);
  EXPECT_EQ(b.East, 32);
  TStringCont first;
  first.AddVal("bad.taws");
  first.AddVal("E030N45.taws");
  EXPECT_FALSE(TilesExtent(first, b));
  TStringCont none;
  EXPECT_FALSE(TilesExtent(none, b));
}

class TilesDir : public rtest::TempDirTest {
 protected:
  std::string Tile(const std::string& Dir, const std::string& Name, const std::string& Bytes) {
    EXPECT_TRUE(sys::DirectoryExists(Path(Dir)) || sys::CreateDir(Path(Dir)));
    const std::string p = Path(Dir + "/" + Name);
    EXPECT_TRUE(sys::WriteWholeFile(p, Bytes));
    return p;
  }
};

TEST_F(TilesDir, EmptyTilesAreDeletedAndBadHeadsReported) {
  // All 9998 but the last row and the last column: empty.
  Tile("t", "E001N01.taws", TileBytes(5, 5, [](int32_t c, int32_t r) { return int16_t(r == 4 || c == 4 ? 7 : 9998); }));
  // One height inside differs: kept.
  Tile("t", "E002N01.taws", TileBytes(5, 5, [](int32_t c, int32_t r) { return int16_t(c == 2 && r == 3 ? 0 : 9998); }));
  // A head naming more heights than the file holds: kept and reported.
  Tile("t", "E003N01.taws", TileBytes(5, 5, [](int32_t, int32_t) { return int16_t(9998); }, 1201, 1201));
  Tile("t", "E004N01.taws", std::string(100, '\0'));  // shorter than a head
  int32_t count = 0;
  TStringCont bad;
  ASSERT_TRUE(DeleteEmptyTiles(Path("t"), 9998, count, &bad));
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(sys::FileExists(Path("t/E001N01.taws")));
  EXPECT_TRUE(sys::FileExists(Path("t/E002N01.taws")));
  EXPECT_TRUE(sys::FileExists(Path("t/E003N01.taws")));
  EXPECT_EQ(bad.Count(), 2);
}

TEST_F(TilesDir, ComparisonWithSamples) {
  auto ocean = [](int32_t c, int32_t r) { return int16_t(c < 2 ? 9998 : r); };
  auto zero = [](int32_t c, int32_t r) { return int16_t(c < 2 ? 0 : r); };
  Tile("s", "E001N01.taws", TileBytes(4, 4, zero));
  Tile("w", "E001N01.taws", TileBytes(4, 4, ocean));
  Tile("s", "E002N01.taws", TileBytes(4, 4, zero));
  Tile("w", "E002N01.taws", TileBytes(4, 4, [](int32_t c, int32_t r) { return int16_t(c == 3 ? 5 : c < 2 ? 0 : r); }));
  Tile("w", "E003N01.taws", TileBytes(4, 4, zero));  // no sample
  Tile("s", "E004N01.taws", TileBytes(4, 4, zero));
  Tile("w", "E004N01.taws", TileBytes(4, 4, zero, 9, 9));  // head does not fit
  struct Case {
    bool matching, oceanZero;
    std::vector<std::string> selected;
  } cases[] = {
      {true, true, {"E001N01.taws", "E002N01.taws"}},  // the last column is not compared
      {false, true, {"E003N01.taws"}},
      {true, false, {"E002N01.taws"}},
      {false, false, {"E001N01.taws", "E003N01.taws"}},
  };
  for (const Case& c : cases) {
    TStringCont r, bad;
    int32_t viewed = 0;
    CompareTilesWithSamples(c.matching, c.oceanZero, Path("s"), Path("w"), r, viewed, &bad);
    EXPECT_EQ(viewed, 4);
    std::vector<std::string> got;
    for (int32_t i = 1; i <= r.Count(); ++i) got.push_back(LastPathElement(r.GetVal(i)));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.selected) << c.matching << c.oceanZero;
    EXPECT_EQ(bad.Count(), 1);
  }
}

TEST_F(TilesDir, TileCopyTakesTheBoxFromTheTree) {
  auto z = [](int32_t, int32_t) { return int16_t(1); };
  Tile("src", "x", "");
  ASSERT_TRUE(sys::CreateDir(Path("src/a")));
  for (const char* n : {"src/a/E059N40.taws", "src/a/E060N40.taws", "src/a/E030N41.taws"})
    ASSERT_TRUE(sys::WriteWholeFile(Path(n), TileBytes(2, 2, z)));
  int32_t count = 0;
  ASSERT_TRUE(CopyTilesForBox(20, 40, 20, 60, Path("src"), Path("dst"), count));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(sys::FileExists(Path("dst/E059N40.taws")));
  EXPECT_EQ(sys::ListDirectory(Path("dst"), "*").size(), 1u);
  EXPECT_FALSE(CopyTilesForBox(20, 40, 20, 60, Path("src"), "", count));
}

// ---- the window

class UtilsWindow : public rtest::RasterWindowTest {
 protected:
  static void SetUpTestSuite() {
    RasterWindowTest::SetUpTestSuite();
    if (RastrUtilsForm == nullptr) RastrUtilsForm = new TRastrUtilsForm;
  }
  void TearDown() override {
    for (const char* n : {"/tilecheck", "/gridtotile", "/tiletosrtm", "/tilecheck.exe", "/tiletogrid"})
      // each test makes only some of the stand-ins
      (void)sys::DeleteFile(sys::ProgramDir() + n);
    ReleaseMaps();
    RasterWindowTest::TearDown();
  }
  void Script(const std::string& name, const std::string& body) {
    const std::string script = sys::ProgramDir() + "/" + name;
    ASSERT_TRUE(sys::WriteWholeFile(script, "#!/bin/sh\n" + body));
    ASSERT_EQ(chmod(sys::ToSystemPath(script).c_str(), 0755), 0);
  }
  // A stand-in noting its arguments, one a line, into Log.
  void Noting(const std::string& name, const std::string& more = "") {
    Script(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + Path("log.txt") + "'\n" + more);
  }
  static std::string Read(const std::string& f) {
    std::string s;
    // a missing file reads as empty, which the callers compare against
    (void)sys::ReadWholeFile(f, s);
    return s;
  }
  void OpenRasters(const std::vector<std::string>& names) { ASSERT_TRUE(OpenRasterList(names)); }
  // Map slot 1 holding the map file.
  void OpenMap(const std::string& file) {
    TElProject& el = Project.ElProject[1];
    int32_t err = 0;
    ASSERT_TRUE(el.SFFile->Open(file.c_str(), false, err));
    el.FileName = file;
    el.SFFileOpen = true;
    Project.Count = 1;
  }
  void ReleaseMaps() {
    if (Project.Count >= 1 && Project.ElProject[1].SFFileOpen) {
      Project.ElProject[1].SFFile->Close();
      Project.ElProject[1].SFFileOpen = false;
    }
    Project.Count = 0;
  }
  struct Obj {
    std::string Code;
    int32_t Loc;
    std::vector<TPointDouble> Points;
  };
  static std::vector<Obj> Objects(ISFFile* sf) {
    std::vector<Obj> out;
    if (!sf->Reset()) return out;
    TObjGeom g;
    while (sf->GetNextObject()) {
      Obj o{sf->GetCharCode(), sf->GetLoc(), {}};
      if (g.Read(sf))
        for (int i = 1; i <= g.Metric.CountPoints(); ++i) o.Points.push_back(g.Metric.GetMetricVal(i));
      out.push_back(o);
    }
    return out;
  }
  TRastrUtilsForm& F() { return *RastrUtilsForm; }
};

TEST_F(UtilsWindow, PagesDefaultsAndLook) {
  TRastrUtilsForm& f = F();
  EXPECT_EQ(f.Caption(), "Утилиты растра");
  ASSERT_EQ(f.PageControl1->PageCount(), 10);
  const char* pages[10] = {" Конвертеры ", " Основные операции ", " Вспомог. операции ", " Трансформация ",
                           " DEM и отм. высот ", " Берег. линия ", " Вектора... ", " TAWS 1 ", " TAWS 2 ",
                           " TAWS 3 "};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.PageControl1->Pages(i)->Caption(), pages[i]);
  EXPECT_EQ(f.PageControl1->ActivePageIndex(), 1);
  struct Default {
    ui::Edit* e;
    const char* text;
  } defaults[] = {{f.RectXmin, "1000"}, {f.RectValue, "9999"}, {f.RangeMin, "-9999"},  {f.RangeMax, "-1"},
                  {f.CutSuffix, "_cut"}, {f.GridSize, "10000"}, {f.TileWidthEdit, "1200"}, {f.FactorX, "1.2"},
                  {f.ReduceFactor, "2"}, {f.SpotsMask, "125*"}, {f.ThinShift, "10"},     {f.OceanCode, "9998"},
                  {f.AssembleSuffix, "_sb"}, {f.EpsEdit, "0.01"}, {f.FillValue, "9998"},  {f.LandCode, "32500000"},
                  {f.LakeCode, "31210000"}, {f.IterY, "3"},     {f.CellLon, "20"},       {f.LonMax, "60"},
                  {f.LatMax, "40"},       {f.EmptyValue, "9998"}, {f.SampleFolder, ""}};
  for (const Default& d : defaults) EXPECT_EQ(d.e->Text(), d.text);
  EXPECT_TRUE(f.SpotsMapCheck->Checked());
  EXPECT_FALSE(f.UnsetMapCheck->Checked());
  EXPECT_FALSE(f.TestReplaceCheck->Checked());
  EXPECT_TRUE(f.R2TByFolder->Checked());
  EXPECT_FALSE(f.R2TByFolder->Enabled());
  EXPECT_EQ(f.FrameTarget->ItemIndex(), 1);
  EXPECT_EQ(f.CopyAction->ItemIndex(), 0);
  EXPECT_EQ(f.SelectKind->ItemIndex(), 1);
  EXPECT_TRUE(f.ClearWriteCheck->Checked());
  f.Show();
  gdi::Bitmap bmp;
  for (int page = 0; page < 10; ++page) {
    f.PageControl1->SetActivePageIndex(page);
    ASSERT_TRUE(f.RenderTo(bmp));
    if (std::getenv("LS_SAVE_PNG") != nullptr) {
      EXPECT_TRUE(bmp.SaveToPngFile("/tmp/utils_window" + std::to_string(page) + ".png"));
    }
  }
  f.PageControl1->SetActivePageIndex(1);
  f.Hide();
  // The main window's key W shows the window.
  {
    mainwin::TMainWindow main;
    main.Key('W');
    EXPECT_TRUE(f.Visible());
  }
  f.Hide();
}

TEST_F(UtilsWindow, MessagesOfTheOpenRasterCommands) {
  TRastrUtilsForm& f = F();
  OpenRasters({Rgb("a.raster", 20, 10, 1, 2, 3, true)});
  answers_->AnswerMessage(ui::mrOk);
  f.MergeBtn->Click();
  ASSERT_FALSE(answers_->Questions().empty());
  EXPECT_EQ(answers_->Questions().back().text, "Открытых растров д.б. не менее 2-х");
  OpenRasters({Rgb("a.raster", 20, 10, 1, 2, 3, true), Rgb("b.raster", 20, 10, 1, 2, 3, true)});
  answers_->AnswerMessage(ui::mrOk);
  f.CutFragmentBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, "Должен быть открыт только один растр");
  // None open: the open dialog first; cancelled, nothing more.
  MyRastrForm->CloseRastersClick();
  const size_t before = answers_->Questions().size();
  answers_->CancelNext("open");
  f.RotateBtn->Click();
  ASSERT_EQ(answers_->Questions().size(), before + 1);
  EXPECT_EQ(answers_->Questions().back().what, "open");
  // Reals take the comma.
  double v = 0;
  f.FactorX->SetText("1,2");
  ASSERT_TRUE(UtilsReal(*f.FactorX, v));
  EXPECT_DOUBLE_EQ(v, 1.2);
  f.FactorX->SetText("1.2");
}

TEST_F(UtilsWindow, TheCutSaysWhatItWroteOrThatItFailed) {
  TRastrUtilsForm& f = F();
  const std::string src = Rgb("cut.raster", 20, 10, 1, 2, 3, true);
  OpenRasters({src});
  const std::string out = FragmentName(src, "_cut");
  // The defaults (1000 .. 5000) lie outside a 20 x 10 raster.
  answers_->AnswerMessage(ui::mrOk);
  f.CutFragmentBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, kFragmentOutsideText);
  EXPECT_EQ(f.StatusBar1->SimpleText(), kUtilsCutFailedText);
  EXPECT_FALSE(sys::FileExists(out));
  // A folder where the result would go: told by name, nothing written.
  ASSERT_TRUE(sys::CreateDir(out));
  ASSERT_TRUE(sys::WriteWholeFile(out + "/keep", "x"));
  f.CutXmin->SetText("2"), f.CutYmin->SetText("1"), f.CutXmax->SetText("9"), f.CutYmax->SetText("5");
  answers_->AnswerMessage(ui::mrOk);
  f.CutFragmentBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, kCantCreateFragmentText + out);
  EXPECT_EQ(f.StatusBar1->SimpleText(), kUtilsCutFailedText);
  EXPECT_TRUE(sys::FileExists(out + "/keep"));
  ASSERT_TRUE(sys::DeleteFile(out + "/keep"));
  ASSERT_TRUE(sys::RemoveDir(out));
  const size_t before = answers_->Questions().size();
  f.CutFragmentBtn->Click();
  EXPECT_EQ(answers_->Questions().size(), before);
  EXPECT_EQ(f.StatusBar1->SimpleText(), kCutWrittenText + out);
  TRef<IRaster> r(OpenRaster(out.c_str(), 10, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetImageWidth(), 8);
  EXPECT_EQ(r->GetImageHeight(), 5);
  for (auto* e : {f.CutXmin, f.CutYmin}) e->SetText("1000");
  for (auto* e : {f.CutXmax, f.CutYmax}) e->SetText("5000");
}

TEST_F(UtilsWindow, GridNamesItsPiecesInOrder) {
  OpenRasters({Rgb("g.raster", 25, 12, 9, 9, 9, true)});
  F().GridSize->SetText("10");
  F().GridBtn->Click();
  F().GridSize->SetText("10000");
  for (const char* n : {"g_1_1.raster", "g_2_1.raster", "g_3_1.raster", "g_1_2.raster", "g_2_2.raster",
                        "g_3_2.raster"})
    EXPECT_TRUE(sys::FileExists(Path(n))) << n;
  EXPECT_FALSE(sys::FileExists(Path("g_1_3.raster")));
}

TEST_F(UtilsWindow, OneCommandAtATime) {
  int ran = 0;
  F().Guarded([&] {
    EXPECT_TRUE(F().Busy());
    answers_->AnswerMessage(ui::mrOk);
    F().Guarded([&] { ++ran; });  // a second button pressed meanwhile
  });
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(answers_->Questions().back().text, kUtilsBusy);
  EXPECT_FALSE(F().Busy());
  F().Guarded([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  // A command that stops on an exception is said and frees the window: the
  // next button runs (here a real one, its folder question answered).
  const struct {
    std::function<void()> command;
    const char* message;
  } failures[] = {{[] { throw std::bad_alloc(); }, kCommandNoMemoryText},
                  {[] { throw std::runtime_error("broken"); }, kCommandFailedText},
                  {[] { throw 7; }, kCommandFailedText}};
  for (const auto& c : failures) {
    answers_->AnswerMessage(ui::mrOk);
    EXPECT_NO_THROW(F().Guarded(c.command));
    EXPECT_EQ(answers_->Questions().back().text, c.message);
    EXPECT_FALSE(F().Busy());
    answers_->CancelNext("folder");
    const size_t asked = answers_->Questions().size();
    F().TawsListOneBtn->Click();
    ASSERT_EQ(answers_->Questions().size(), asked + 1);
    EXPECT_NE(answers_->Questions().back().text, kUtilsBusy);
  }
}

// A tile tool that never ends (it waits for a child of its own that
// sleeps) keeps the list command waiting until the person presses Esc, in
// the main window or in the utilities window: the tool and its child are
// ended, the status says the command was stopped, the half list the tool
// had written is gone, and the next command runs to its end.
TEST_F(UtilsWindow, EscStopsAToolThatNeverEnds) {
  mainwin::TMainWindow main;
  F().Show();
  ASSERT_TRUE(sys::CreateDir(Path("t")));
  const std::string list = Path("t") + "\\t.tawses";
  struct Case {
    const char* Where;
    bool InUtilsWindow;
  } cases[] = {{"the main window", false}, {"the utilities window", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    (void)sys::DeleteFile(Path("pids"));  // left by the case before
    Script("tilecheck", "l=$(printf '%s' \"${4#-l}\" | tr '\\\\' '/')\necho half > \"$l\"\nsleep 1000 &\n"
                        "echo $$ $! > '" + Path("pids.new") + "'\nmv '" + Path("pids.new") + "' '" + Path("pids") +
                        "'\nwait\n");
    // Esc once the tool and its child run; a test that the key does not
    // stop ends them itself after a while, and fails.
    int ticks = 0;
    pid_t tool = 0, child = 0;
    bool sent = false, killedByTest = false;
    ui::Timer timer;
    timer.SetInterval(20);
    timer.OnTimer = [&] {
      std::string pids;
      if (tool == 0 && sys::ReadWholeFile(Path("pids"), pids)) std::istringstream(pids) >> tool >> child;
      if (tool != 0 && !sent) {
        sent = true;
        ui::Control& target = c.InUtilsWindow ? static_cast<ui::Control&>(F()) : static_cast<ui::Control&>(main.Form());
        EXPECT_TRUE(ui::SendKey(target, ui::VK_ESCAPE));
      } else if (++ticks == 1000 && tool != 0) {
        killedByTest = true;
        kill(-tool, SIGKILL);
      }
    };
    timer.SetEnabled(true);
    answers_->AnswerFolder(Path("t"));
    F().TawsListOneBtn->Click();
    timer.SetEnabled(false);
    EXPECT_TRUE(sent);
    EXPECT_FALSE(killedByTest);
    ASSERT_NE(child, 0);
    EXPECT_FALSE(standin::Alive(tool));
    // The child goes with the tool's group; a kill takes a moment to land.
    for (int i = 0; i < 200 && standin::Alive(child); ++i) usleep(10000);
    EXPECT_FALSE(standin::Alive(child));
    EXPECT_TRUE(F().ProgramStopped);
    EXPECT_TRUE(F().UtilsRunnerFinished);
    EXPECT_EQ(F().StatusBar1->SimpleText(), std::string(kProgramStoppedText) + "tilecheck");
    EXPECT_FALSE(sys::FileExists(list));
    EXPECT_FALSE(ProgramWaited());
    // Esc with nothing waited for stops nothing to come.
    EXPECT_TRUE(ui::SendKey(main.Form(), ui::VK_ESCAPE));
    Script("tilecheck", "l=$(printf '%s' \"${4#-l}\" | tr '\\\\' '/')\necho list > \"$l\"\n");
    answers_->AnswerFolder(Path("t"));
    F().TawsListOneBtn->Click();
    EXPECT_FALSE(F().ProgramStopped);
    EXPECT_TRUE(sys::FileExists(list));
    ASSERT_TRUE(sys::DeleteFile(list));
  }
  F().Hide();
}

// The window waits for its console runner in WaitUtilsRunner, which is the
// wait every command shares for an outside program: it returns true once
// the runner's executed event has set UtilsRunnerFinished, window messages
// going on meanwhile, and Esc in the main window reaches it, which then
// returns false with the flag still clear.
TEST_F(UtilsWindow, TheWindowsWaitIsWaitUtilsRunner) {
  mainwin::TMainWindow main;
  const struct {
    const char* Name;
    bool Esc;
  } cases[] = {{"the program ends", false}, {"Esc", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    F().UtilsRunnerFinished = false;
    int ticks = 0;
    bool waited = false;
    ui::Timer timer;
    timer.SetInterval(10);
    timer.OnTimer = [&] {
      waited = waited || ProgramWaited();
      if (++ticks == 3) {
        if (c.Esc)
          EXPECT_TRUE(ui::SendKey(main.Form(), ui::VK_ESCAPE));
        else
          F().ZConsoleRunner1ExecutedEvent();
      }
      // A wait that hears neither fails the test instead of hanging it.
      if (ticks == 500) F().UtilsRunnerFinished = true;
    };
    timer.SetEnabled(true);
    const bool ended = F().WaitUtilsRunner();
    timer.SetEnabled(false);
    EXPECT_TRUE(waited);
    EXPECT_LT(ticks, 500);
    EXPECT_EQ(ended, !c.Esc);
    EXPECT_EQ(F().UtilsRunnerFinished, !c.Esc);
    EXPECT_FALSE(ProgramWaited());
  }
  F().UtilsRunnerFinished = true;
}

TEST_F(UtilsWindow, TileListCommandLineAndMissingTool) {
  Noting("tilecheck", "l=$(printf '%s' \"${4#-l}\" | tr '\\\\' '/')\necho list > \"$l\"\n");
  ASSERT_TRUE(sys::CreateDir(Path("t")));
  ASSERT_TRUE(F().BuildTawsList(Path("t"), "", false));
  EXPECT_EQ(Read(Path("log.txt")), Path("t") + "\\*.taws\n-f\n-s\n-l" + Path("t") + "\\_taws_list.tawses\n");
  EXPECT_TRUE(sys::FileExists(Path("t/_taws_list.tawses")));
  EXPECT_TRUE(F().UtilsRunnerFinished);
  ASSERT_TRUE(sys::DeleteFile(sys::ProgramDir() + "/tilecheck"));
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(F().BuildTawsList(Path("t"), "x.tawses", false));
  EXPECT_EQ(answers_->Questions().back().text, "Не найдена программа tilecheck.exe");
  // A tool that is there but does not start (no leave to run it): named.
  ASSERT_TRUE(sys::WriteWholeFile(sys::ProgramDir() + "/tilecheck", "not a program"));
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(F().BuildTawsList(Path("t"), "y.tawses", false));
  EXPECT_EQ(answers_->Questions().back().text, std::string(kCantRunProgram) + sys::ProgramDir() + "\\tilecheck");
  EXPECT_FALSE(sys::FileExists(Path("t/y.tawses")));
}

// The list the tile tool makes of a folder of two real tiles opens in the
// raster window as one mosaic when the window is asked to open it.
TEST_F(UtilsWindow, AListOfRealTilesOpensAfterItIsMade) {
  ASSERT_TRUE(sys::CreateDir(Path("t")));
  for (int32_t west : {37, 38})
    ASSERT_TRUE(sys::WriteWholeFile(Path("t/E0" + std::to_string(west) + "N56.taws"),
                                    tawstest::TileBytes(11, west, 56, [west](int32_t c, int32_t r) {
                                      return int16_t(west * 100 + r * 10 + c);
                                    })));
  Noting("tilecheck", "l=$(printf '%s' \"${4#-l}\" | tr '\\\\' '/')\n"
                      "printf '1, 38, 56, 37, 55,E037N56\\r\\n2, 39, 56, 38, 55,E038N56\\r\\n' > \"$l\"\n");
  F().TLOpen->SetChecked(true);
  answers_->AnswerFolder(Path("t"));
  F().TawsListOneBtn->Click();
  for (const auto& q : answers_->Questions()) EXPECT_NE(q.text, kCantOpenRaster);
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  EXPECT_EQ(RastrProject.ElRastrs[1].FileName, Path("t") + "\\t.tawses");
  EXPECT_EQ(RastrProject.ElRastrs[1].Width, 20);
  int16_t z = 0;
  ASSERT_TRUE(CurrRaster->GetPixel(12, 3, &z));
  EXPECT_EQ(z, 3832);
}

TEST_F(UtilsWindow, RasterToHgtStepsSeeEachOthersFiles) {
  const std::string r = Dem("d.raster", 8, 8, [](uint32_t, uint32_t) { return int16_t(5); });
  OpenRasters({r});
  // gridtotile makes two tiles in the folder named like the raster;
  // tiletosrtm makes an HGT file next to each tile it is given.
  Noting("gridtotile", "f=$(printf '%s' \"$1\" | tr '\\\\' '/')\nd=\"${f%.raster}\"\nmkdir -p \"$d\"\n"
                       "echo t > \"$d/E001N01.taws\"\necho t > \"$d/E002N01.taws\"\n");
  Noting("tiletosrtm", "f=$(printf '%s' \"$1\" | tr '\\\\' '/')\necho h > \"${f%.taws}.hgt\"\n");
  F().RasterToHgtBtn->Click();
  const std::string d = Path("d");
  std::string log = Read(Path("log.txt"));
  EXPECT_EQ(log.substr(0, r.size() + 1), r + "\n");
  EXPECT_NE(log.find(d + "\\E001N01.taws\n"), std::string::npos);
  EXPECT_NE(log.find(d + "\\E002N01.taws\n"), std::string::npos);
  EXPECT_TRUE(sys::FileExists(d + "/E001N01.hgt"));
  EXPECT_TRUE(sys::FileExists(d + "/E002N01.hgt"));
  EXPECT_EQ(sys::ListDirectory(d, "*.taws").size(), 0u);
  // tiletosrtm missing: named, nothing run or deleted.
  ASSERT_TRUE(sys::DeleteFile(sys::ProgramDir() + "/tiletosrtm"));
  ASSERT_TRUE(sys::WriteWholeFile(d + "/E005N05.taws", "t"));
  ASSERT_TRUE(sys::DeleteFile(Path("log.txt")));
  answers_->AnswerMessage(ui::mrOk);
  F().RasterToHgtBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, "Не найдена программа tiletosrtm.exe");
  EXPECT_FALSE(sys::FileExists(Path("log.txt")));
  EXPECT_TRUE(sys::FileExists(d + "/E005N05.taws"));
}

TEST_F(UtilsWindow, AnExistingRasterIsOverwrittenOnlyWhenAllowed) {
  ASSERT_TRUE(sys::CreateDir(Path("t")));
  const std::string out = Path("t") + "\\ALL.raster";
  ASSERT_TRUE(sys::WriteWholeFile(Path("t/ALL.raster"), "old"));
  const std::string made = Dem("made.raster", 4, 4, [](uint32_t, uint32_t) { return int16_t(1); });
  Noting("tiletogrid", "cp '" + made + "' \"$(printf '%s' \"$1\" | tr '\\\\' '/')\"\n");
  answers_->AnswerMessage(ui::mrNo);
  EXPECT_TRUE(F().TilesToRasterAsk(Path("t"), out, false, false));
  EXPECT_EQ(answers_->Questions().back().text, "Файл существует.  Переписать?");
  EXPECT_EQ(Read(Path("t/ALL.raster")), "old");
  EXPECT_FALSE(sys::FileExists(Path("log.txt")));
  answers_->AnswerMessage(ui::mrYes);
  EXPECT_TRUE(F().TilesToRasterAsk(Path("t"), out, false, false));
  EXPECT_EQ(Read(Path("t/ALL.raster")), Read(made));
  const size_t asked = answers_->Questions().size();
  EXPECT_TRUE(F().TilesToRasterAsk(Path("t"), out, false, true));  // overwrite: no question
  EXPECT_EQ(answers_->Questions().size(), asked);
  EXPECT_EQ(Read(Path("log.txt")), out + "\n" + Path("t") + "\\*.taws\n" + out + "\n" + Path("t") + "\\*.taws\n");
  ASSERT_TRUE(sys::DeleteFile(sys::ProgramDir() + "/tiletogrid"));
}

// Every command over a chosen folder names one that is not there, and runs
// nothing.
TEST_F(UtilsWindow, FolderCommandsNameAMissingFolder) {
  Noting("tiletosrtm");
  Noting("tilecheck");
  Noting("gridtotile");
  Noting("tiletogrid");
  const std::string none = Path("none");
  for (ui::SpeedButton* b : {F().TawsToHgtBtn, F().TawsListTreeBtn, F().TilesToRasterTreeBtn, F().RasterToTawsTreeBtn,
                             F().DeleteEmptyBtn}) {
    SCOPED_TRACE(b->Caption());
    answers_->AnswerFolder(none);
    answers_->AnswerMessage(ui::mrOk);
    const size_t asked = answers_->Questions().size();
    b->Click();
    ASSERT_EQ(answers_->Questions().size(), asked + 2);  // the folder, then the message
    EXPECT_EQ(answers_->Questions().back().text, std::string(kCantOpenFolder) + none);
  }
  EXPECT_FALSE(sys::FileExists(Path("log.txt")));
}

TEST_F(UtilsWindow, TileCopyRefusesAnUnnamedWriteFolder) {
  TRastrUtilsForm& f = F();
  const std::string cwd = sys::CurrentDir();
  ASSERT_TRUE(sys::SetCurrentDir(dir_));
  ASSERT_TRUE(sys::WriteWholeFile(Path("keep.txt"), "x"));
  ASSERT_TRUE(sys::CreateDir(Path("src")));
  f.ReadFolder->SetText(Path("src"));
  f.WriteFolder->SetText("");
  answers_->AnswerMessage(ui::mrOk);
  f.CopyBtn->Click();
  ASSERT_TRUE(sys::SetCurrentDir(cwd));
  EXPECT_EQ(answers_->Questions().back().text, kNoWriteFolder);
  EXPECT_TRUE(sys::FileExists(Path("keep.txt")));
  // Equal folders are refused first.
  f.WriteFolder->SetText(Path("src"));
  answers_->AnswerMessage(ui::mrOk);
  f.CopyBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, "Ошибка: каталоги чтения и записи совпадают!");
  // A read folder that is not there is named, and nothing is counted.
  const std::string status = f.StatusBar1->SimpleText();
  f.ReadFolder->SetText(Path("none"));
  f.WriteFolder->SetText(Path("dst"));
  answers_->AnswerMessage(ui::mrOk);
  f.CopyBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, std::string(kCantOpenFolder) + Path("none"));
  EXPECT_FALSE(sys::DirectoryExists(Path("dst")));
  // A write folder that cannot be made: named, and no count of copied files.
  f.ReadFolder->SetText(Path("src"));
  f.WriteFolder->SetText(Path("keep.txt/dst"));
  answers_->AnswerMessage(ui::mrOk);
  f.CopyBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, std::string(kCantCopyTiles) + Path("keep.txt/dst"));
  EXPECT_EQ(f.StatusBar1->SimpleText(), status);
  f.ReadFolder->SetText("");
  f.WriteFolder->SetText("");
}

// The derived rasters of the open raster (another tile size, turned,
// resized, reduced, compared, cut in pieces) made again over an earlier
// result with their writes
// refused by a file-size limit, as on a full disk: each names its result in
// one message, and the earlier result, like every file of the folder, stays
// as it was, with no work file left; with room each replaces it.
TEST_F(UtilsWindow, DerivedRastersReplaceAnEarlierResultOnlyWhenWhole) {
  TRastrUtilsForm& f = F();
  const std::string in = Path("g.raster");
  ASSERT_TRUE(rtest::WriteRaster(in, 1, 300, 200, [](uint32_t c, uint32_t r, uint8_t* px) { *px = uint8_t(c + r); }, 64));
  ASSERT_TRUE(rtest::WriteCorners(in, 300, 200, 1000, 2000, 1));
  OpenRasters({in});
  f.TileWidthEdit->SetText("32");
  f.TileHeightEdit->SetText("32");
  f.FactorX->SetText("0.5");
  f.FactorY->SetText("0.5");
  f.ReduceFactor->SetText("2");
  const std::string second = Path("g2.raster");
  ASSERT_TRUE(rtest::WriteRaster(second, 1, 300, 200, [](uint32_t, uint32_t, uint8_t* px) { *px = 9; }, 64));
  f.GridSize->SetText("1000");
  const auto asks = [&] {
    answers_->AnswerOpen({in});
    answers_->AnswerOpen({second});
  };
  const std::function<void()> none = [] {};
  const struct {
    const char* Name;
    ui::SpeedButton* Button;
    const char* Result;
    std::string Message;  // in full
    std::function<void()> Answers;
  } cases[] = {{"tile size", f.TileSizeBtn, "g_tile.raster", "", none},
               {"turn", f.RotateBtn, "g_Rot.frm", "", none},
               {"resize", f.ResizeFloatBtn, "g_resize.raster", "", none},
               {"reduce", f.ResizeIntBtn, "g_resize.raster", "", none},
               {"comparison", f.CompareOldBtn, "g_comp_repl.frm", "Не могу сравнить растры " + in + ", " + second, asks},
               {"grid of pieces", f.GridBtn, "g_1_1.raster", kCantCreateFragmentText + Path("g_1_1.raster"), none}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string result = Path(c.Result);
    ASSERT_TRUE(sys::WriteWholeFile(result, "earlier"));
    const testfolder::TFolder before = testfolder::Snapshot(dir_);
    const size_t asked = answers_->Questions().size();
    c.Answers();
    answers_->AnswerMessage(ui::mrOk);
    ASSERT_TRUE(testlimit::WithFileLimit(1, [&] { c.Button->Click(); }));
    std::vector<std::string> shown;
    for (size_t i = asked; i < answers_->Questions().size(); ++i)
      if (answers_->Questions()[i].what == "message") shown.push_back(answers_->Questions()[i].text);
    EXPECT_EQ(shown, std::vector<std::string>{c.Message.empty() ? "Не могу записать файл " + result : c.Message});
    EXPECT_EQ(testfolder::Changes(before, testfolder::Snapshot(dir_)), "");
    const size_t again = answers_->Questions().size();
    c.Answers();
    c.Button->Click();
    for (size_t i = again; i < answers_->Questions().size(); ++i) EXPECT_NE(answers_->Questions()[i].what, "message");
    EXPECT_TRUE(IsRaster(result.c_str()));
    for (const auto& [name, bytes] : testfolder::Snapshot(dir_)) EXPECT_EQ(name.find("$new"), std::string::npos);
  }
}

TEST_F(UtilsWindow, FramesOfTileSetsAndRasters) {
  TRastrUtilsForm& f = F();
  ASSERT_TRUE(sys::CreateDir(Path("E030")));
  for (const char* n : {"E030/E030N45.taws", "E030/E031N44.taws"}) ASSERT_TRUE(sys::WriteWholeFile(Path(n), "t"));
  f.FrameTarget->SetItemIndex(0);
  // Its writes refused (a file-size limit, as on a full disk): the map is
  // named, not told as made, and nothing is left that would refuse the next
  // try as existing.
  answers_->AnswerFolder(Path("E030"));
  answers_->AnswerMessage(ui::mrOk);
  ASSERT_TRUE(testlimit::WithFileLimit(1, [&] { f.TileSetFrameBtn->Click(); }));
  EXPECT_EQ(answers_->Questions().back().text, "Не могу записать файл " + Path("E030") + "\\E030.sf");
  EXPECT_EQ(f.StatusBar1->SimpleText(), kFrameNotMade);
  EXPECT_EQ(sys::ListDirectory(Path("E030")).size(), 2u);
  answers_->AnswerFolder(Path("E030"));
  f.TileSetFrameBtn->Click();
  EXPECT_EQ(f.StatusBar1->SimpleText(), kFrameMade);
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  ASSERT_TRUE(sf->Open(Path("E030/E030.sf").c_str(), false, err));
  std::vector<Obj> objs = Objects(sf);
  sf->Close();
  FreeSFFile(sf);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0].Code, "13000000");
  EXPECT_EQ(objs[0].Loc, 2);
  const std::vector<std::pair<double, double>> want = {{43, 30}, {45, 30}, {45, 32}, {43, 32}, {43, 30}};
  ASSERT_EQ(objs[0].Points.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(objs[0].Points[i].X, want[i].first);
    EXPECT_DOUBLE_EQ(objs[0].Points[i].Y, want[i].second);
  }
  // The file exists now: refused with its name.
  answers_->AnswerFolder(Path("E030"));
  answers_->AnswerMessage(ui::mrOk);
  f.TileSetFrameBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, kFileExistsText + Path("E030") + "\\E030.sf");
  EXPECT_EQ(f.StatusBar1->SimpleText(), kFrameNotMade);
  // A folder whose first tile name does not parse.
  ASSERT_TRUE(sys::CreateDir(Path("bad")));
  for (const char* n : {"bad/A.taws", "bad/E030N45.taws"}) ASSERT_TRUE(sys::WriteWholeFile(Path(n), "t"));
  answers_->AnswerFolder(Path("bad"));
  f.TileSetFrameBtn->Click();
  EXPECT_EQ(f.StatusBar1->SimpleText(), kFrameNotMade);
  f.FrameTarget->SetItemIndex(1);

  // The raster frame goes into the open map through the outer pixel
  // corners: (-0.5, -0.5) lies at (2000.5, 999.5) and (99.5, 49.5) at
  // (1950.5, 1099.5) in the raster's own conversion (northing first).
  OpenMap(Path("E030/E030.sf"));
  OpenRasters({Rgb("r.raster", 100, 50, 1, 1, 1, true)});
  f.RasterFrameBtn->Click();
  EXPECT_EQ(f.StatusBar1->SimpleText(), kFrameMade);
  objs = Objects(Project.ElProject[1].SFFile);
  ASSERT_EQ(objs.size(), 2u);
  const std::vector<std::pair<double, double>> corners = {
      {2000.5, 999.5}, {2000.5, 1099.5}, {1950.5, 1099.5}, {1950.5, 999.5}, {2000.5, 999.5}};
  ASSERT_EQ(objs[1].Points.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(objs[1].Points[i].X, corners[i].first, 1e-6);
    EXPECT_NEAR(objs[1].Points[i].Y, corners[i].second, 1e-6);
  }
  // Without a georeference: refused, nothing appended.
  OpenRasters({Rgb("n.raster", 10, 10, 1, 1, 1, false)});
  f.RasterFrameBtn->Click();
  EXPECT_EQ(f.StatusBar1->SimpleText(), kFrameNotMade);
  EXPECT_EQ(Objects(Project.ElProject[1].SFFile).size(), 2u);
}

TEST_F(UtilsWindow, FillInsideTheClosedObjectsOfTheOpenMaps) {
  TRastrUtilsForm& f = F();
  const std::string d = Dem("f.raster", 16, 16, [](uint32_t c, uint32_t) { return int16_t(c < 8 ? 10 : 500); });
  const std::string e = Dem("e.raster", 4, 4, [](uint32_t, uint32_t) { return int16_t(1); });
  // No map open, two rasters open, then one.
  OpenRasters({d, e});
  answers_->AnswerMessage(ui::mrOk);
  f.FillInsideBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, "Откройте только один растр!");
  OpenRasters({d});
  answers_->AnswerMessage(ui::mrOk);
  f.FillInsideBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, "Откройте хотя бы одну карту!");
  // An area over columns and rows 2..12 (map X, the northing, = 2000 - row;
  // Y, the easting, = 1000 + column, as the DEM's corners place them).
  TSfRawWriter w;
  ASSERT_TRUE(w.Create(Path("m.sf"), true));
  TSfRawObject o;
  o.Code = "71111000";
  o.Loc = '3';
  for (auto [c, r] : std::vector<std::pair<double, double>>{{2, 2}, {12, 2}, {12, 12}, {2, 12}, {2, 2}})
    o.Points.push_back(TXYZ{2000 - r, 1000 + c, 0});
  o.Parts.push_back(5);
  w.Add(o);
  ASSERT_TRUE(w.Finish());
  OpenMap(Path("m.sf"));
  f.FillMax->SetText("100");  // the 500s stay
  f.FillInsideBtn->Click();
  f.FillMax->SetText("9999");
  int64_t changed = 0;
  for (int32_t r = 0; r < 16; ++r)
    for (int32_t c = 0; c < 16; ++c) {
      int16_t z = 0;
      ASSERT_TRUE(CurrRaster->GetPixel(c, r, &z));
      const bool inside = c >= 2 && c <= 12 && r >= 2 && r <= 12;
      EXPECT_EQ(z, inside && c < 8 ? 9998 : c < 8 ? 10 : 500) << c << "," << r;
      changed += z == 9998;
    }
  EXPECT_EQ(f.StatusBar1->SimpleText(), "Исправлено яч. растра= " + std::to_string(changed));
  EXPECT_GT(changed, 0);
}

// A DEM of 10 m cells and an irregular area over it: the cells filled are
// those GDAL burns for the same area on the same grid (cell centres inside;
// no centre lies on the area's border).
TEST_F(UtilsWindow, FillInsideMatchesGdalRasterize) {
  ASSERT_TRUE(outside::Installed("gdal_rasterize"));
  ASSERT_TRUE(outside::Installed("gdal_translate"));
  constexpr uint32_t W = 40, H = 30;
  constexpr double E0 = 5000, N0 = 7000, Cell = 10;  // the centre of cell (0, 0)
  const std::string dem = Path("fill.raster");
  ASSERT_TRUE(rtest::WriteRaster(dem, 2, W, H, [](uint32_t, uint32_t, uint8_t* px) {
    const int16_t z = 10;
    std::memcpy(px, &z, 2);
  }));
  ASSERT_TRUE(rtest::WriteCorners(dem, W, H, E0, N0, Cell));
  OpenRasters({dem});
  // (easting, northing): wider than high, so that a swap would show.
  const std::vector<std::pair<double, double>> area = {
      {5031.3, 6987.1}, {5322.9, 6951.7}, {5270.4, 6768.2}, {5120.6, 6733.9}, {5052.2, 6850.5}, {5031.3, 6987.1}};
  TSfRawWriter w;
  ASSERT_TRUE(w.Create(Path("m.sf"), true));
  TSfRawObject o;
  o.Code = "71111000";
  o.Loc = '3';
  for (auto [e, n] : area) o.Points.push_back(TXYZ{n, e, 0});
  o.Parts.push_back(int32_t(area.size()));
  w.Add(o);
  ASSERT_TRUE(w.Finish());
  OpenMap(Path("m.sf"));
  F().FillInsideBtn->Click();
  ReleaseMaps();

  std::string json = R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                     R"("geometry":{"type":"Polygon","coordinates":[[)";
  for (size_t i = 0; i < area.size(); ++i)
    json += (i ? "," : "") + std::string("[") + sys::FormatG16(area[i].first) + "," +
            sys::FormatG16(area[i].second) + "]";
  json += "]]}}]}";
  ASSERT_TRUE(sys::WriteWholeFile(Path("area.geojson"), json));
  const std::string te = sys::FormatG16(E0 - Cell / 2) + " " + sys::FormatG16(N0 - (H - 0.5) * Cell) + " " +
                         sys::FormatG16(E0 + (W - 0.5) * Cell) + " " + sys::FormatG16(N0 + Cell / 2);
  ASSERT_EQ(std::system(("gdal_rasterize -q -burn 1 -init 0 -ot Byte -te " + te + " -tr 10 10 '" +
                         Path("area.geojson") + "' '" + Path("area.tif") + "' && gdal_translate -q -of AAIGrid '" +
                         Path("area.tif") + "' '" + Path("area.asc") + "'")
                            .c_str()),
            0);
  std::istringstream asc(Read(Path("area.asc")));
  std::string word;
  std::vector<int> burnt;
  while (asc >> word) {
    if (std::isalpha(static_cast<unsigned char>(word[0]))) {
      asc >> word;  // a head line's value
      continue;
    }
    burnt.push_back(std::stoi(word));
  }
  ASSERT_EQ(burnt.size(), size_t(W) * H);
  int64_t filled = 0, inside = 0;
  for (uint32_t r = 0; r < H; ++r)
    for (uint32_t c = 0; c < W; ++c) {
      int16_t z = 0;
      ASSERT_TRUE(CurrRaster->GetPixel(int32_t(c), int32_t(r), &z));
      const bool gdal = burnt[size_t(r) * W + c] == 1;
      EXPECT_EQ(z == 9998, gdal) << c << "," << r;
      filled += z == 9998;
      inside += gdal;
    }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(F().StatusBar1->SimpleText(), "Исправлено яч. растра= " + std::to_string(filled));
}

TEST_F(UtilsWindow, DeletionAndComparisonThroughTheWindow) {
  TRastrUtilsForm& f = F();
  auto tile = [&](const std::string& p, int16_t v, int32_t head = 0) {
    ASSERT_TRUE(sys::WriteWholeFile(p, TileBytes(3, 3, [=](int32_t, int32_t) { return v; }, head, head)));
  };
  ASSERT_TRUE(sys::CreateDir(Path("t")));
  tile(Path("t/E001N01.taws"), 9998);
  tile(Path("t/E002N01.taws"), 5);
  tile(Path("t/E003N01.taws"), 9998, 40);
  answers_->AnswerFolder(Path("t"));
  answers_->AnswerMessage(ui::mrOk);
  f.DeleteEmptyBtn->Click();
  EXPECT_EQ(f.StatusBar1->SimpleText(), "Удалено 1 TAWS");
  EXPECT_EQ(answers_->Questions().back().text, std::string(kBadTilesText) + "\n" + Path("t") + "\\E003N01.taws");
  EXPECT_TRUE(sys::FileExists(Path("t/E003N01.taws")));
  // Comparison: the tiles without a sample are moved to the copy folder.
  ASSERT_TRUE(sys::CreateDir(Path("s")));
  ASSERT_TRUE(sys::CreateDir(Path("c")));
  ASSERT_TRUE(sys::DeleteFile(Path("t/E003N01.taws")));
  tile(Path("s/E002N01.taws"), 5);
  tile(Path("t/E004N01.taws"), 7);
  f.SampleFolder->SetText(Path("s"));
  f.WorkFolder->SetText(Path("t"));
  f.CopyFolder->SetText(Path("c"));
  f.CompareAction->SetItemIndex(1);
  f.CmpList->SetChecked(false);
  f.CompareBtn->Click();
  EXPECT_EQ(f.StatusBar1->SimpleText(), "Выделено 1 файлов из 2 просмотренных");
  EXPECT_TRUE(sys::FileExists(Path("c/E004N01.taws")));
  EXPECT_FALSE(sys::FileExists(Path("t/E004N01.taws")));
  // Matching ones now; none: the message counts what was viewed.
  f.SelectKind->SetItemIndex(0);
  tile(Path("t/E002N01.taws"), 6);
  answers_->AnswerMessage(ui::mrOk);
  f.CompareBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, "Ничего не найдено из просмотренных 1 файлов");
  // Equal folders are refused.
  f.CopyFolder->SetText(Path("t"));
  answers_->AnswerMessage(ui::mrOk);
  f.CompareBtn->Click();
  EXPECT_EQ(answers_->Questions().back().text, "Ошибка: имена каталогов совпадают!");
  f.SelectKind->SetItemIndex(1);
  f.CompareAction->SetItemIndex(0);
  f.CmpList->SetChecked(true);
  for (ui::Edit* e : {static_cast<ui::Edit*>(f.SampleFolder), static_cast<ui::Edit*>(f.WorkFolder),
                      static_cast<ui::Edit*>(f.CopyFolder)})
    e->SetText("");
}

}  // namespace
