// HGT import through stand-ins of the outside converters (their command
// lines recorded), the tile-name parser, block-folder names, and tiles
// distributed into block folders and gathered back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/hgt/ImportHgt.h"
#include "raster_window_fixture.h"

namespace {

// A tile name is a letter and three digits of longitude, then a letter and two digits of latitude.
// Case does not matter, and a folder before the name may end in either kind of slash.
TEST(TawsNames, ParseTawsName) {
  const struct {
    const char* name;
    bool ok;
    char ew, ns;
    int lat, lon;
  } cases[] = {
      {"e037n55.taws", true, 'E', 'N', 55, 37}, {"/data/tiles/W001S00.TAWS", true, 'W', 'S', 0, 1},
      {"dir\\E179N89.taws", true, 'E', 'N', 89, 179}, {"X037N55.taws", false, 0, 0, 0, 0},
      {"E037X55.taws", false, 0, 0, 0, 0},                 {"E0A7N55.taws", false, 0, 0, 0, 0},
      {"E037N5.taws", false, 0, 0, 0, 0},                  {"E03.taws", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    char ew = 0, ns = 0;
    // Started at -1, so the latitude 0 of "W001S00" must really have been stored.
    int32_t lat = -1, lon = -1;
    EXPECT_EQ(ParseTawsName(c.name, ew, ns, lat, lon), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(ew, c.ew) << c.name;
    EXPECT_EQ(ns, c.ns) << c.name;
    EXPECT_EQ(lat, c.lat) << c.name;
    EXPECT_EQ(lon, c.lon) << c.name;
  }
}

// A block is named by its two corners. E037N55 with 30 x 30 starts at 37 / 30 * 30 = 30 on both
// axes and ends at 60; with 7 x 4 it spans 35 to 42 and 52 to 56. West and south count away from
// zero, latitude stops at 90 where 80 + 20 would pass it, and N00 falls into the southern block. A
// block size of zero or less is refused.
TEST(TawsNames, BlockFolderNames) {
  const struct {
    const char* tile;
    int bx, by;
    const char* dir;  // empty: refused
  } cases[] = {
      {"E037N55.taws", 30, 30, "E030N30_E060N60"}, {"W010S05.taws", 30, 30, "W000S00_W030S30"},
      {"E000N00.taws", 30, 30, "E000S00_E030S30"}, {"E179N89.taws", 20, 20, "E160N80_E180N90"},
      {"W180S89.taws", 20, 20, "W160S80_W180S90"}, {"E037N55.taws", 7, 4, "E035N52_E042N56"},
      {"E037N55.taws", 0, 30, ""},                 {"E037N55.taws", 30, -1, ""},
      {"bad.taws", 30, 30, ""},
  };
  for (const auto& c : cases) {
    std::string dir;
    EXPECT_EQ(TawsBlockDirName(c.tile, c.bx, c.by, dir), *c.dir != 0) << c.tile;
    if (*c.dir) {
      EXPECT_EQ(dir, c.dir) << c.tile;
    }
  }
  std::string r;
  PadLeftZeros("7", 3, r);
  EXPECT_EQ(r, "007");
  // A text longer than the width is kept whole, not cut.
  PadLeftZeros("1234", 3, r);
  EXPECT_EQ(r, "1234");
}

// Fixture of the import tests: shell scripts in the program's folder take the place of the outside
// converters, and a scripted interaction fills in the dialog. A test puts source files into Src(),
// calls StandIns and Answer, runs ImportHgt, and then reads the recorded command lines and the
// files left in the folder.
class HgtTest : public rtest::RasterWindowTest {
 protected:
  // This hides the base's function of the same name, so the base must be called by hand. The forms
  // are globals made once and kept for all the tests.
  static void SetUpTestSuite() {
    RasterWindowTest::SetUpTestSuite();
    if (ImportHgtForm == nullptr) ImportHgtForm = new TImportHgtForm;
    if (TawsCatalogsForm == nullptr) TawsCatalogsForm = new TTawsCatalogsForm;
  }
  // The scripts lie in the program's own folder, not in the temporary one, so they are deleted
  // here; otherwise a later test would find a converter it believes missing.
  void TearDown() override {
    for (const char* n : {"/srtmtotile", "/srtmtotile.exe", "/tiletogrid", "/tiletogrid.exe"})
      // each test makes only some of the stand-ins
      (void)sys::DeleteFile(sys::ProgramDir() + n);
    RasterWindowTest::TearDown();
  }
  void Script(const std::string& name, const std::string& body) {
    const std::string script = sys::ProgramDir() + "/" + name;
    ASSERT_TRUE(sys::WriteWholeFile(script, "#!/bin/sh\n" + body));
    // Without the execute permission the script could not be started as a program.
    ASSERT_EQ(chmod(sys::ToSystemPath(script).c_str(), 0755), 0);
  }
  // srtmtotile notes its arguments and makes a tile named after the HGT
  // file in the folder after -d; tiletogrid notes its arguments and, when
  // MakeRaster, writes a raster at its first argument (backslashes read as
  // the folder separator they are on the original system).
  void StandIns(bool MakeRaster) {
    // Appends to its log, since the program runs once for each HGT file; tiletogrid's log below is
    // overwritten. The third argument without its "-d" is the folder for the tile.
    Script("srtmtotile", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + Path("srtm.txt") +
                             "'\nd=$(printf '%s' \"${3#-d}\" | tr '\\\\' '/')\n"
                             "b=$(basename \"$(printf '%s' \"$1\" | tr '\\\\' '/')\" .hgt)\necho tile > \"$d/$b.taws\"\n");
    // The shell cannot make a raster, so one is written beforehand by the program's own writer and
    // the script copies it.
    const std::string prepared = Path("prepared.raster");
    ASSERT_TRUE(rtest::WriteRaster(prepared, 2, 300, 200, [](uint32_t c, uint32_t, uint8_t* p) { p[0] = uint8_t(c), p[1] = 0; }));
    // This one carries ".exe" and srtmtotile above does not, so both spellings of a program's name
    // get used.
    Script("tiletogrid.exe", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + Path("grid.txt") + "'\n" +
                                 (MakeRaster ? "cp '" + prepared + "' \"$(printf '%s' \"$1\" | tr '\\\\' '/')\"\n" : ""));
  }
  // May be called again within a test: an existing folder is kept with its files.
  std::string Src() {
    const std::string src = Path("src");
    EXPECT_TRUE(sys::DirectoryExists(src) || sys::CreateDir(src));
    return src;
  }
  // Queues the reply to the import dialog. The fields are set when the dialog opens, after this
  // function has returned, so the lambda holds copies of its arguments.
  void Answer(const std::string& folder, int type, const std::string& name, bool pyramid = true) {
    answers_->AnswerModal(ui::mrOk, [=](ui::Form&) {
      ImportHgtForm->LabeledEdit1->SetText(folder);
      ImportHgtForm->RadioGroup1->SetItemIndex(type);
      ImportHgtForm->LabeledEdit4->SetText(name);
      ImportHgtForm->CheckBox1->SetChecked(pyramid);
    });
  }
  static std::string Read(const std::string& f) {
    std::string s;
    // a missing file reads as empty, which the callers compare against
    (void)sys::ReadWholeFile(f, s);
    return s;
  }
  static size_t Count(const std::string& dir, const char* mask) { return sys::ListDirectory(dir, mask).size(); }
};

// The full run, type 2: a tile for each HGT file, one raster of all tiles, its pyramid, and the
// tiles deleted at the end.
TEST_F(HgtTest, ConvertsEachFileThenMakesTheRasterAndDeletesTheTiles) {
  const std::string src = Src();
  for (const char* n : {"N55E037.hgt", "N56E037.hgt"}) ASSERT_TRUE(sys::WriteWholeFile(src + "/" + n, "h"));
  StandIns(true);
  Answer(src, 2, "ALL");
  ImportHgt();
  // Two runs in the order of the file names, three arguments each. Paths are passed on with a
  // backslash before the last part, which is why the scripts translate them.
  EXPECT_EQ(Read(Path("srtm.txt")),
            src + "\\N55E037.hgt\n3\n-d" + src + "\n" + src + "\\N56E037.hgt\n3\n-d" + src + "\n");
  // The result comes first, then the mask; it arrives as one argument with its star, so no shell
  // has expanded it.
  EXPECT_EQ(Read(Path("grid.txt")), src + "\\ALL.raster\n" + src + "\\*.taws\n");
  EXPECT_TRUE(sys::FileExists(src + "/ALL.raster"));
  EXPECT_TRUE(sys::FileExists(src + "/ALL.raster0004"));  // the pyramid
  EXPECT_EQ(Count(src, "*.taws"), 0u);
  // Only the tiles are removed; the sources must stay.
  EXPECT_EQ(Count(src, "*.hgt"), 2u);
  EXPECT_TRUE(RastrRunnerFinished);
}

TEST_F(HgtTest, HeightsOnlyInSubFoldersAreTakenFromThere) {
  const std::string src = Src();
  ASSERT_TRUE(sys::CreateDir(src + "/a"));
  ASSERT_TRUE(sys::CreateDir(src + "/b"));
  ASSERT_TRUE(sys::WriteWholeFile(src + "/a/N01E001.hgt", "h"));
  ASSERT_TRUE(sys::WriteWholeFile(src + "/b/N02E002.hgt", "h"));
  StandIns(true);
  Answer(src, 0, "ALL");  // tiles only
  ImportHgt();
  const std::string args = Read(Path("srtm.txt"));
  // Both tiles go to the chosen folder and not to the sub-folder of their source. Each run is
  // searched for by itself, so the order of the two folders is left open.
  EXPECT_NE(args.find(src + "\\a\\N01E001.hgt\n3\n-d" + src + "\n"), std::string::npos) << args;
  EXPECT_NE(args.find(src + "\\b\\N02E002.hgt\n3\n-d" + src + "\n"), std::string::npos) << args;
  EXPECT_EQ(Count(src, "*.taws"), 2u);
  EXPECT_FALSE(sys::FileExists(Path("grid.txt")));
}

TEST_F(HgtTest, AnEmptyRasterNameStopsAfterTheTiles) {
  const std::string src = Src();
  ASSERT_TRUE(sys::WriteWholeFile(src + "/N55E037.hgt", "h"));
  StandIns(true);
  // With no raster name the second program is never run, so its absence must not stop the import.
  ASSERT_TRUE(sys::DeleteFile(sys::ProgramDir() + "/tiletogrid.exe"));  // not needed
  Answer(src, 1, "");
  ImportHgt();
  EXPECT_EQ(Count(src, "*.taws"), 1u);
  // A second question would be a message, and none is due here.
  EXPECT_TRUE(answers_->Questions().size() == 1);  // the dialog only
}

// A source folder that is not there is named, and nothing runs.
TEST_F(HgtTest, AMissingSourceFolderIsNamed) {
  StandIns(true);
  Answer(Path("none"), 1, "ALL");
  answers_->AnswerMessage(ui::mrOk);
  ImportHgt();
  ASSERT_EQ(answers_->Questions().size(), 2u);  // the dialog, then the message
  EXPECT_EQ(answers_->Questions().back().text, std::string(kCantOpenFolder) + Path("none"));
  EXPECT_FALSE(sys::FileExists(Path("grid.txt")));
}

// No raster made: the tiles stay (they are all the work done).
TEST_F(HgtTest, TilesStayWhenNoRasterWasMade) {
  const std::string src = Src();
  ASSERT_TRUE(sys::WriteWholeFile(src + "/N55E037.hgt", "h"));
  // This tiletogrid ends normally but writes nothing, so a clean end of the program must not be
  // enough for the tiles to be deleted.
  StandIns(false);
  Answer(src, 2, "ALL");
  ImportHgt();
  EXPECT_TRUE(sys::FileExists(Path("grid.txt")));
  EXPECT_FALSE(sys::FileExists(src + "/ALL.raster"));
  EXPECT_EQ(Count(src, "*.taws"), 1u);
}

TEST_F(HgtTest, AMissingProgramIsNamedAndNothingIsDeleted) {
  for (const bool srtmMissing : {true, false}) {
    // A fresh script for each round, so that the questions are counted from zero.
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    const std::string src = Src();
    ASSERT_TRUE(sys::WriteWholeFile(src + "/N55E037.hgt", "h"));
    // A tile from before the import: it must come through unchanged although type 2 deletes tiles.
    ASSERT_TRUE(sys::WriteWholeFile(src + "/E037N54.taws", "old tile"));
    StandIns(true);
    ASSERT_TRUE(sys::DeleteFile(sys::ProgramDir() + (srtmMissing ? "/srtmtotile" : "/tiletogrid.exe")));
    Answer(src, 2, "ALL");
    answers_->AnswerMessage(ui::mrOk);
    ImportHgt();
    ASSERT_EQ(answers_->Questions().size(), 2u);
    EXPECT_EQ(answers_->Questions()[1].text,
              std::string("Не найдена программа ") + (srtmMissing ? "srtmtotile.exe" : "tiletogrid.exe"));
    // Nothing was converted, even when only the second program is missing: both are looked for
    // before the first one runs.
    EXPECT_FALSE(sys::FileExists(Path("srtm.txt")));
    EXPECT_EQ(Read(src + "/E037N54.taws"), "old tile");
    EXPECT_EQ(Count(src, "*.taws"), 1u);
  }
}

TEST_F(HgtTest, DistributingThenGatheringRestoresTheFolder) {
  const std::string dir = Path("tiles");
  ASSERT_TRUE(sys::CreateDir(dir));
  const std::vector<std::string> names = {"E037N55.taws", "E038N55.taws", "W010S05.taws", "E001N01.taws", "junk.taws"};
  // Each file holds its own name, so a tile mixed up with another during the moves would show.
  for (const std::string& n : names) ASSERT_TRUE(sys::WriteWholeFile(dir + "/" + n, n));
  answers_->AnswerMessage(ui::mrOk);
  // True although junk.taws has no block and stays where it is; the message gives the number of
  // such files.
  EXPECT_TRUE(DistributeTawsToDirs(dir, 30, 30));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, " Не определен каталог перемещения для 1 TAWS-ов");
  // 37 and 38 east lie in the same block of 30 degrees, so these two tiles share a folder.
  EXPECT_EQ(Read(dir + "/E030N30_E060N60/E037N55.taws"), "E037N55.taws");
  EXPECT_TRUE(sys::FileExists(dir + "/E030N30_E060N60/E038N55.taws"));
  EXPECT_TRUE(sys::FileExists(dir + "/W000S00_W030S30/W010S05.taws"));
  EXPECT_TRUE(sys::FileExists(dir + "/E000N00_E030N30/E001N01.taws"));
  EXPECT_TRUE(sys::FileExists(dir + "/junk.taws"));
  // An empty folder that the distribution did not make; the gathering removes it along with the
  // emptied block folders.
  ASSERT_TRUE(sys::CreateDir(dir + "/empty_before"));
  answers_->AnswerMessage(ui::mrOk);
  GatherTawsFromDirs(dir);
  ASSERT_EQ(answers_->Questions().size(), 2u);
  EXPECT_EQ(answers_->Questions()[1].text, "Выполнено");
  std::vector<std::string> now;
  // Folders get a slash at the end, so one that was left behind would differ from each expected
  // name.
  for (const auto& e : sys::ListDirectory(dir)) now.push_back(e.name + (e.is_dir ? "/" : ""));
  std::vector<std::string> want = names;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(now, want);
  for (const std::string& n : names) EXPECT_EQ(Read(dir + "/" + n), n);
  // Nothing to gather.
  answers_->AnswerMessage(ui::mrOk);
  GatherTawsFromDirs(dir);
  EXPECT_EQ(answers_->Questions().back().text, kNoTawsFound);
  EXPECT_FALSE(DistributeTawsToDirs("", 30, 30));
  EXPECT_FALSE(DistributeTawsToDirs(dir, 0, 30));
  // A folder that is not there: refused without " Выполнено ", and the
  // gathering names it.
  const size_t asked = answers_->Questions().size();
  EXPECT_FALSE(DistributeTawsToDirs(Path("none"), 30, 30));
  // No further question: the refusal is silent and does not claim to be done.
  EXPECT_EQ(answers_->Questions().size(), asked);
  answers_->AnswerMessage(ui::mrOk);
  GatherTawsFromDirs(Path("none"));
  EXPECT_EQ(answers_->Questions().back().text, std::string(kCantOpenFolder) + Path("none"));
}

TEST_F(HgtTest, GatheringATileThatCannotBeMovedSaysSoNotDone) {
  const std::string dir = Path("gather");
  ASSERT_TRUE(sys::CreateDir(dir));
  ASSERT_TRUE(sys::CreateDir(dir + "/E030N30_E060N60"));
  ASSERT_TRUE(sys::WriteWholeFile(dir + "/E030N30_E060N60/E037N55.taws", "tile"));
  // A folder of the tile's name where it would go: the move is refused.
  ASSERT_TRUE(sys::CreateDir(dir + "/E037N55.taws"));
  answers_->AnswerMessage(ui::mrOk);
  GatherTawsFromDirs(dir);
  ASSERT_EQ(answers_->Questions().size(), 1u);
  const std::string& text = answers_->Questions()[0].text;
  // Found at position 0, so the message begins with these words; the block folder must be named
  // further on.
  EXPECT_EQ(text.rfind("Не могу переместить файл ", 0), 0u) << text;
  EXPECT_NE(text.find("E030N30_E060N60"), std::string::npos) << text;
  // A refused move must leave the tile whole in its block folder.
  EXPECT_EQ(Read(dir + "/E030N30_E060N60/E037N55.taws"), "tile");
}

TEST_F(HgtTest, DialogsAndTheirDefaults) {
  EXPECT_EQ(ImportHgtForm->Caption(), "Импорт HGT=>TAWS=>Raster");
  EXPECT_EQ(ImportHgtForm->LabeledEdit3->Text(), "3");
  EXPECT_EQ(ImportHgtForm->RadioGroup1->ItemIndex(), 2);
  EXPECT_EQ(TawsCatalogsForm->LabeledEdit3->Text(), "30");
  answers_->AnswerFolder(Path(""));
  ImportHgtForm->SpeedButton1Click();
  EXPECT_EQ(ImportHgtForm->LabeledEdit1->Text(), Path(""));
  // A new form has its first texts, whatever the tests have put into the shared one.
  TImportHgtForm fresh;
  // The casts give both pointers one type, which the braced list needs.
  for (ui::Form* f : {static_cast<ui::Form*>(&fresh), static_cast<ui::Form*>(TawsCatalogsForm)}) {
    gdi::Bitmap shot;
    ASSERT_TRUE(f->RenderTo(shot));
    EXPECT_TRUE(shot.SaveToPngFile("/tmp/h51_hgt_dialog_" + std::to_string(f->Height()) + ".png"));
  }
}

}  // namespace
