// Pickets and isolines between maps and text files; spot heights near
// water; strokes; damaged and missing text files.
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/utilities/Pickets.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include <sys/stat.h>

#include <functional>

#include "as_reader.h"
#include "file_limit.h"
#include "folder_snapshot.h"
#include "platform/sys/file.h"
#include "utils_fixture.h"

namespace {

// One map object flattened for comparison. H and Name hold the attribute texts as read, and HasH
// tells a missing height from one that is present, which an empty H alone would not show.
struct TAttrObj {
  std::string Code;
  int32_t Loc = 0;
  std::vector<TPointDouble> Pts;
  std::string H, Name;
  bool HasH = false;
};

class PicketsTest : public utest::UtilsTest {
 protected:
  // Writes the text into the test's folder and hands back the full path, so a call can stand
  // directly as an import's argument.
  std::string Txt(const std::string& name, const std::string& text) {
    EXPECT_TRUE(sys::WriteWholeFile(Path(name), text));
    return Path(name);
  }
  // Reads a map file back through an ISFFile of its own rather than through the open project, so
  // the checks see what was stored on disk. If Open or Reset fails, the loop is skipped and the
  // list is empty, so a map that cannot be opened looks like one without objects; check the size
  // before indexing.
  static std::vector<TAttrObj> Objects(const std::string& file) {
    std::vector<TAttrObj> out;
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    TPolyMetric m;
    if (sf->Open(file.c_str(), false, err) && sf->Reset())
      while (sf->GetNextObject()) {
        TAttrObj o;
        o.Code = sf->GetCharCode();
        o.Loc = sf->GetLoc();
        EXPECT_TRUE(GetObjMetric(sf, m));
        // Metric points are numbered from 1 up to and including CountPoints, while Pts counts from
        // 0: metric point 1 becomes Pts[0].
        for (int32_t i = 1; i <= m.CountPoints(); ++i) o.Pts.push_back(m.GetMetricVal(i));
        o.HasH = GetAttrValueByName(sf, "141", o.H);
        (void)GetAttrValueByName(sf, "180", o.Name);  // a point without a name: empty
        out.push_back(o);
      }
    FreeSFFile(sf);
    return out;
  }
};

TEST_F(PicketsTest, PicketLinesWithPointsAndCommas) {
  // Six lines with mixed line ends and separators, of which three give an object. The blank line,
  // "abc 1 2" (X is not a number) and "1 2 x" (the height is not a number) are passed over without
  // failing the import.
  const std::string txt = Txt("p.txt", "5.5 7.25 120 A1\r\n5,5\t7,25 | 120\r\n\r\nabc 1 2\n1 2 x\n3:4:5");
  ASSERT_TRUE(ImportPicketsTxt(txt, Path("p.sf")));
  const std::vector<TAttrObj> o = Objects(Path("p.sf"));
  ASSERT_EQ(o.size(), 3u);
  EXPECT_EQ(o[0].Code, "12500000");
  EXPECT_EQ(o[0].Loc, 1);
  // Exact comparison holds because 5.5 and 7.25 have exact binary forms.
  EXPECT_EQ(o[0].Pts.at(0).X, 5.5);
  EXPECT_EQ(o[0].Pts.at(0).Y, 7.25);
  EXPECT_EQ(o[0].H, "120");
  EXPECT_EQ(o[0].Name, "A1");
  // Commas separate words: X 5, Y 5, H 7, name 25.
  EXPECT_EQ(o[1].Pts.at(0).X, 5);
  EXPECT_EQ(o[1].Pts.at(0).Y, 5);
  EXPECT_EQ(o[1].H, "7");
  EXPECT_EQ(o[1].Name, "25");
  // The third object comes from "3:4:5": colons separate words too, and with no fourth word the
  // name stays empty.
  EXPECT_EQ(o[2].H, "5");
  EXPECT_EQ(o[2].Name, "");
  EXPECT_EQ(UtilsStatus(), " Выполнено ");
}

TEST_F(PicketsTest, IsolineHeadersAndPoints) {
  const std::string txt = Txt("i.txt",
                              "1 1\n2 2\n"           // before any header: no height
                              "Z= 120 Ridge\n10 10\nx y\n11 11\n"
                              "Z=130\n20 20\n21 21\n"  // no blank: no height
                              "z= 140.50\n30 30\n31 31");
  // The target is given without an extension; the result is read back below as i.sf.
  ASSERT_TRUE(ImportIsolinesTxt(txt, Path("i")));
  const std::vector<TAttrObj> o = Objects(Path("i.sf"));
  // Three headers, plus the points standing before the first of them, make four isolines.
  ASSERT_EQ(o.size(), 4u);
  for (const TAttrObj& x : o) {
    EXPECT_EQ(x.Code, "21210000");
    EXPECT_EQ(x.Loc, 2);
  }
  // Points before the first header are kept as an isoline of their own, without a height
  // attribute.
  EXPECT_FALSE(o[0].HasH);
  EXPECT_EQ(o[0].Pts.size(), 2u);
  EXPECT_EQ(o[1].H, "120");
  EXPECT_EQ(o[1].Name, "Ridge");
  // "x y" is dropped without ending the isoline, so 10 10 and 11 11 stay together.
  EXPECT_EQ(o[1].Pts.size(), 2u);
  // "Z=130" still starts a new isoline, otherwise 20 20 and 21 21 would join Ridge; it just
  // carries no height.
  EXPECT_FALSE(o[2].HasH);
  // A lower-case z is accepted as a header, and the height is stored as a number's text: 140.50
  // comes back as 140.5.
  EXPECT_EQ(o[3].H, "140.5");
  EXPECT_EQ(o[3].Pts.size(), 2u);
}

TEST_F(PicketsTest, ExportAndReimportKeepCoordinatesAndHeights) {
  // The second spot height has the text x for its height. It must be left out of the export, which
  // is why one line is expected from two points.
  const std::string f = WriteMap("src.sf",
                                 {utest::Obj("12500000", '1', {TXYZ{1.25, 2.5, 0}}, {}, "141:55.5/"),
                                  utest::Obj("12500000", '1', {TXYZ{3, 4, 0}}, {}, "141:x/"),
                                  utest::Obj("21210000", '2', {TXYZ{0, 0, 0}, TXYZ{1.0 / 3, 2, 0}, TXYZ{5, 5, 0}}, {},
                                             "141:100/")},
                                 mwtest::TFrame{-10, -10, 10, 10});
  OpenRaw(f);
  ASSERT_TRUE(ExportSpotHeightsTxt(Path("sh")));
  ASSERT_TRUE(ExportIsolinesTxt(Path("iso.txt")));
  const std::string sh = Bytes(Path("sh.txt"));
  // The whole file is compared, so this fixes the layout: X, Y and height in padded exponent form,
  // then the object's code, ended by CR LF.
  EXPECT_EQ(sh, "   1.25000000000000E+0000   2.50000000000000E+0000   5.55000000000000E+0001   12500000\r\n");
  const std::string iso = Bytes(Path("iso.txt"));
  // The first 41 characters are the header with its CR: height, number of points (3), then the
  // code.
  EXPECT_EQ(iso.substr(0, 41), "Z=  1.00000000000000E+0002  3   21210000\r");
  ASSERT_TRUE(ImportPicketsTxt(Path("sh.txt"), Path("sh2.sf")));
  ASSERT_TRUE(ImportIsolinesTxt(Path("iso.txt"), Path("iso2.sf")));
  const std::vector<TAttrObj> s = Objects(Path("sh2.sf"));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].Pts[0].X, 1.25);
  EXPECT_EQ(s[0].H, "55.5");
  // The import takes the word after the height as the name, so the exported code returns as a name
  // and not as the object's code.
  EXPECT_EQ(s[0].Name, "12500000");
  const std::vector<TAttrObj> i = Objects(Path("iso2.sf"));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(i[0].H, "100");
  // For the same reason the isoline's name is its point count: that is the word following the
  // height in the exported header.
  EXPECT_EQ(i[0].Name, "3");
  ASSERT_EQ(i[0].Pts.size(), 3u);
  // 1/3 is cut to a limited number of digits in the text, so it returns with a small error; 1.25
  // above survives exactly.
  EXPECT_NEAR(i[0].Pts[1].X, 1.0 / 3, 1e-14);
}

// Isolines that cannot be built on a map are told with its name, and the
// status does not say done; a step that is not positive is told first.
TEST_F(PicketsTest, IsolinesNotBuiltAreTold) {
  const std::string f = WriteMap("h.sf",
                                 {utest::Obj("12500000", '1', {TXYZ{0, 0, 0}}, {}, "141:10/"),
                                  utest::Obj("12500000", '1', {TXYZ{5, 0, 0}}, {}, "141:x/"),
                                  utest::Obj("12500000", '1', {TXYZ{0, 5, 0}}, {}, "141:30/")},
                                 mwtest::TFrame{-10, -10, 10, 10});
  OpenRaw(f);
  TUtilsForm form;
  // Step 0 must give a single message, before the bad height on the map is reached.
  form.LabeledEditIsoStep->SetText("0");
  form.SpeedButton90Click();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], kBadIsolineStepText);
  form.LabeledEditIsoStep->SetText("5");
  form.SpeedButton90Click();
  // The height that is not a number, then the map.
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[1], "'x' is not a valid floating point value");
  EXPECT_EQ(Messages()[2], "Не могу построить изолинии на карте " + f);
  EXPECT_EQ(UtilsStatus(), " Не выполнено ");
}

TEST_F(PicketsTest, DamagedTextImportsWhatIsUsable) {
  std::string text = "\n\nletters only\n" + std::string(100000, '7') + "\n" + std::string(100000, 'x') +
                     "\n1 2 3\n\t\t\n4 5 6 name";  // no final line end
  // The long run of digits is a single word, so it has no Y or height and gives no object. "1 2 3"
  // and the last line are the two that count.
  ASSERT_TRUE(ImportPicketsTxt(Txt("d.txt", text), Path("d.sf")));
  const std::vector<TAttrObj> o = Objects(Path("d.sf"));
  ASSERT_EQ(o.size(), 2u);
  // The name proves that the last line is taken whole although no line end follows it.
  EXPECT_EQ(o[1].Name, "name");
}

TEST_F(PicketsTest, MissingFileGivesMessageAndWritesNothing) {
  EXPECT_FALSE(ImportPicketsTxt(Path("none.txt"), Path("n.sf")));
  EXPECT_FALSE(ImportIsolinesTxt(Path("none.txt"), Path("n.sf")));
  EXPECT_FALSE(Exists(Path("n.sf")));
  EXPECT_EQ(Messages().size(), 2u);
  // An export into a folder that does not exist.
  OpenRaw(WriteMap("m.sf", {utest::Obj("12500000", '1', {TXYZ{1, 2, 0}}, {}, "141:1/")},
                   mwtest::TFrame{-10, -10, 10, 10}));
  // The open map does hold a spot height, so the failure comes from the folder and not from having
  // nothing to write.
  EXPECT_FALSE(ExportSpotHeightsTxt(Path("no/such/dir/x.txt")));
  EXPECT_EQ(Messages().size(), 3u);
}

// The text exports with their write refused (a file-size limit, as on a
// full disk): the file is named, no success is shown, and an earlier export
// of the name stays byte for byte with nothing beside it.
TEST_F(PicketsTest, ARefusedExportLeavesTheEarlierFile) {
  // The map holds one object of each kind, so both exports have data to write when the limit
  // strikes.
  OpenRaw(WriteMap("m.sf",
                   {utest::Obj("12500000", '1', {TXYZ{1, 2, 0}}, {}, "141:1/"),
                    utest::Obj("21210000", '2', {TXYZ{0, 0, 0}, TXYZ{5, 5, 0}}, {}, "141:100/")},
                   mwtest::TFrame{-10, -10, 10, 10}));
  const struct {
    const char* Name;
    bool (*Export)(const std::string&);
  } cases[] = {{"spot heights", ExportSpotHeightsTxt}, {"isolines", ExportIsolinesTxt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(sys::WriteWholeFile(Path("out.txt"), "earlier"));
    // Messages pile up over the passes, so the check is for one more than before, not for a fixed
    // number.
    const size_t told = Messages().size();
    SetUtilsStatus("");
    // Starts as true so that the check below fails unless the export really ran and returned
    // false.
    bool written = true;
    ASSERT_TRUE(testlimit::WithFileLimit(4, [&] { written = c.Export(Path("out.txt")); }));
    EXPECT_FALSE(written);
    ASSERT_EQ(Messages().size(), told + 1);
    EXPECT_EQ(Messages().back(), "Ошибка ввода-вывода: файл " + Path("out.txt"));
    // The search is case-sensitive: " Не выполнено " has a small letter there and would pass,
    // while the success text would not.
    EXPECT_EQ(UtilsStatus().find("Выполнено"), std::string::npos);
    EXPECT_EQ(Bytes(Path("out.txt")), "earlier");
    EXPECT_FALSE(Exists(Path("out.txt.part")));
  }
}

// The imports through the utilities window over an earlier map of the
// name, made to fail (the writes refused by a file-size limit, a folder that
// cannot be written, a text that cannot be read): the map is named in one
// message, no success is shown, the earlier map stays byte for byte and
// nothing is left beside it. A good import then replaces it.
TEST_F(PicketsTest, AFailedImportLeavesTheEarlierMap) {
  TUtilsForm form;
  // Objects is what the good import at the end must produce: two picket lines, or two isoline
  // headers. The buttons belong to the form above, which has to outlive this table.
  const struct {
    const char* Name;
    ui::SpeedButton* Button;
    std::string Text;
    size_t Objects;
  } imports[] = {{"pickets", form.SpeedButton102, "1 2 3\n4 5 6\n", 2},
                 {"isolines", form.SpeedButton103, "Z= 100\n0 0\n5 5\nZ= 105\n1 1\n2 2\n3 3\n", 2}};
  const std::string ro = Path("ro");
  ASSERT_TRUE(sys::CreateDir(ro));
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  for (const auto& im : imports) {
    SCOPED_TRACE(im.Name);
    // Both folders go through the file-size limit; the read-only case is added for ro alone.
    for (const std::string& folder : {dir_, ro}) {
      ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
      const std::string txt = folder + "/in.txt", map = folder + "/out.sf";
      // The earlier map is made from a different text than the failing imports use, so an
      // overwritten map would show in the comparison.
      ASSERT_TRUE(sys::WriteWholeFile(txt, "1 1 1\n"));
      answers_.AnswerOpen({txt});
      answers_.AnswerSave(map);
      im.Button->Click();  // the earlier map
      ASSERT_TRUE(Exists(map));
      ASSERT_TRUE(sys::WriteWholeFile(txt, im.Text));
      struct Way {
        const char* Name;
        std::function<void()> Run;
      };
      std::vector<Way> ways = {{"file-size limit", [&] {
                                  // An ASSERT inside the lambda leaves just the lambda, so the
                                  // checks after Run are still carried out.
                                  ASSERT_TRUE(testlimit::WithFileLimit(1, [&] { im.Button->Click(); }));
                                }}};
      if (folder == ro)
        ways.push_back(
            {"read-only folder", [&] { ASSERT_EQ(testuser::InReadOnlyFolder(ro, [&] { im.Button->Click(); }), 0); }});
      for (const Way& w : ways) {
        SCOPED_TRACE(w.Name);
        // Taken after the input text was rewritten, so that change is not counted; any difference
        // found later comes from the import.
        const testfolder::TFolder before = testfolder::Snapshot(folder);
        const size_t told = Messages().size();
        form.StatusBar1->SetSimpleText("");
        // The answers are queued before the click because the command asks for them while it runs:
        // the text, the map, then the message.
        answers_.AnswerOpen({txt});
        answers_.AnswerSave(map);
        answers_.AnswerMessage(ui::mrOk);
        w.Run();
        ASSERT_EQ(Messages().size(), told + 1);
        EXPECT_EQ(Messages().back(), "Не могу записать файл " + map);
        EXPECT_EQ(form.StatusBar1->SimpleText().find("Выполнено"), std::string::npos);
        EXPECT_EQ(testfolder::Changes(before, testfolder::Snapshot(folder)), "");
      }
      // No message answer is queued here, as a good import reports through the status bar.
      answers_.AnswerOpen({txt});
      answers_.AnswerSave(map);
      im.Button->Click();
      EXPECT_EQ(form.StatusBar1->SimpleText(), " Выполнено ");
      EXPECT_EQ(ReadFile(map).size(), im.Objects);
    }
  }
  // A text that cannot be read names the text and leaves the map.
  const std::string map = Path("out.sf");
  // By now this is the map left by the last good import into the test's folder.
  const std::string before = SetBytes(map);
  const size_t told = Messages().size();
  answers_.AnswerOpen({Path("none.txt")});
  answers_.AnswerSave(map);
  answers_.AnswerMessage(ui::mrOk);
  form.SpeedButton102->Click();
  ASSERT_EQ(Messages().size(), told + 1);
  EXPECT_NE(Messages().back().find(Path("none.txt")), std::string::npos);
  EXPECT_EQ(SetBytes(map), before);
}

TEST_F(PicketsTest, ImportRefusesAnOpenMapsFile) {
  const std::string f = WriteMap("open.sf", {utest::Obj("12500000", '1', {TXYZ{1, 2, 0}}, {}, "141:1/")},
                                 mwtest::TFrame{-10, -10, 10, 10});
  OpenRaw(f, false);
  const std::string before = SetBytes(f);
  // The text itself is good, so the refusal is due to the target being a map open in the project.
  EXPECT_FALSE(ImportPicketsTxt(Txt("p.txt", "1 2 3\n"), f));
  EXPECT_EQ(SetBytes(f), before);
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(PicketsTest, TheWindowAsksForBothFilesAndACancelEndsTheCommand) {
  const std::string txt = Txt("w.txt", "1 2 3\n");
  TUtilsForm form;
  answers_.CancelNext("open");
  form.SpeedButton102->Click();
  answers_.AnswerOpen({txt});
  // Here the first dialog is answered and the second cancelled, so the command must also stop
  // between choosing the text and writing the map.
  answers_.CancelNext("save");
  form.SpeedButton102->Click();
  EXPECT_FALSE(Exists(Path("w.sf")));
  // The same form then completes a normal import, showing that the two cancelled commands left
  // nothing behind that blocks it.
  answers_.AnswerOpen({txt});
  answers_.AnswerSave(Path("w.sf"));
  form.SpeedButton102->Click();
  EXPECT_EQ(Objects(Path("w.sf")).size(), 1u);
  EXPECT_EQ(form.StatusBar1->SimpleText(), " Выполнено ");
}

TEST_F(PicketsTest, StrokesNeedAnOpenMap) {
  SplitOpenMapsToStrokes("", "45250000", true, true, true);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Откройте карту!");
}

TEST_F(PicketsTest, StrokesAreWrittenAndAssembled) {
  const std::string f = WriteMap("s.sf", {utest::Obj("61000000", '2', {TXYZ{0, 0, 0}, TXYZ{1, 0, 0}, TXYZ{2, 1, 0}})},
                                 mwtest::TFrame{-10, -10, 10, 10});
  OpenRaw(f);
  SplitOpenMapsToStrokes("", "45250000", false, true, true);
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(Exists(Path("s_sh.sf")));
  // The line's three points, 0,0 to 1,0 to 2,1, make two segments, and two objects are expected in
  // the _sh file.
  EXPECT_EQ(Objects(Path("s_sh.sf")).size(), 2u);
}

TEST_F(PicketsTest, SpotHeightsNearWaterAreDeleted) {
  const std::string f = WriteMap("w.sf",
                                 {utest::Obj("12500000", '1', {TXYZ{5, 5, 0}}, {}, "141:1/"),
                                  utest::Obj("12500000", '1', {TXYZ{50, 50, 0}}, {}, "141:1/"),
                                  utest::Obj("31000000", '3', mwtest::Box(0, 0, 10, 10))},
                                 mwtest::TFrame{-100, -100, 100, 100});
  OpenRaw(f);
  // The point at 5,5 lies inside the water box of 0..10 and goes; the one at 50,50 is 40 beyond
  // its corner on both axes and stays, hence 1.
  EXPECT_EQ(DeleteSpotHeightsNearWater("125*", "31*", "31*", 1), 1);
  EXPECT_EQ(UtilsStatus(), "Удалено 1 объектов");
}

}  // namespace
