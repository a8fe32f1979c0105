// The page "KML-файлы": the file name rule, the two writers with their
// fields and colour, reading KML files into a new map and opening it, and
// the files our writers make read back by our reader and by GDAL.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "landscribe/app/MapList.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/selops/kml/KmlPage.h"
#include "landscribe/selops/kml/KmlRead.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"
#include "platform/ui/shell.h"
#include "window_fixture.h"
#include "as_reader.h"
#include "file_limit.h"
#include "folder_snapshot.h"
#include "outside_tools.h"

namespace seltest {
namespace {

// A geodetic map (degrees, X latitude, Y longitude) in slot 1.
class KmlPageTest : public MapOpsTest {
 protected:
  void SetUp() override {
    uitest::App();
    MapOpsTest::SetUp();
    MetricCoords = false;
    MakeMap("geo.sf", {MakeObj("31111000", '2', {{55.0, 37.0, 0}, {55.0, 38.0, 0}, {55.5, 39.5, 0}}),
                       MakeObj("41100000", '1', {{55.75, 37.625, 0}}),
                       MakeObj("71100000", '3', {{56, 36, 0}, {56.2, 36, 0}, {56.2, 36.3, 0}, {56, 36, 0}}),
                       MakeObj("41100000", '1', {{54.5, 36.5, 0}})});
    ASSERT_EQ(OpenInProject("geo.sf"), 1);
    SelectQueryForm = new TSelectQueryForm;
    ListViewForm = new TListViewForm;
    SelectedWorkForm = new TSelectedWorkForm;
    w_ = SelectedWorkForm;
    p_ = &w_->Kml;
    ui::ClearRecordedShellOpens();
  }
  void TearDown() override {
    delete SelectedWorkForm;
    SelectedWorkForm = nullptr;
    delete ListViewForm;
    ListViewForm = nullptr;
    delete SelectQueryForm;
    SelectQueryForm = nullptr;
    MapOpsTest::TearDown();
  }
  std::string Status() const { return w_->StatusBar1->SimpleText(); }
  // Every object of a KML file as our reader makes it.
  std::vector<TReadObj> ReadBack(const std::string& kml) {
    EXPECT_TRUE(ReadKmlFiles({kml}, Path("back.sf"), "1", "2", "3", false));
    return ReadMap(Path("back.sf"));
  }
  TSelectedWorkForm* w_ = nullptr;
  TKmlPage* p_ = nullptr;
};

// GDAL's reading of a KML: the (longitude, latitude) pairs of each feature
// in order, through ogr2ogr's CSV with WKT geometries.
std::vector<std::vector<std::pair<double, double>>> GdalCoords(const std::string& file) {
  std::vector<std::vector<std::pair<double, double>>> out;
  const std::string cmd = "ogr2ogr -f CSV /vsistdout/ '" + sys::ToSystemPath(file) + "' -lco GEOMETRY=AS_WKT 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::string text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof(buf), p)) text.append(buf, n);
  pclose(p);
  // Each record begins with its quoted WKT: "KIND [Z] (x y [z],x y [z],...)".
  size_t at = 0;
  while ((at = text.find("\"", at)) != std::string::npos) {
    const size_t a = text.find('(', at), b = text.find(')', a), end = text.find('"', at + 1);
    if (a == std::string::npos || b == std::string::npos || end == std::string::npos || a > end) break;
    std::vector<std::pair<double, double>> f;
    size_t i = a + 1;
    while (i < b) {
      size_t j = text.find(',', i);
      if (j == std::string::npos || j > b) j = b;
      const std::string tuple = text.substr(i, j - i);
      char* e = nullptr;
      const double x = std::strtod(tuple.c_str(), &e);
      const double y = std::strtod(e, nullptr);
      f.push_back({x, y});
      i = j + 1;
    }
    out.push_back(f);
    at = text.find('\n', end);
    if (at == std::string::npos) break;
  }
  return out;
}

TEST_F(KmlPageTest, FileNameRule) {
  struct Case {
    bool ByMap;
    std::string Typed;
    std::string Want;
  } cases[] = {
      {true, "test", Path("geo.KML")},
      {false, "test", Path("test.KML")},
      {false, "other.txt", Path("other.KML")},
      // A name typed with its folder is not put after the map's.
      {false, Path("sub/typed"), Path("sub/typed.KML")},
  };
  for (const Case& c : cases) EXPECT_EQ(KmlFileNameFor(c.ByMap, c.Typed), c.Want) << c.Typed;
  // The check box enables the typed name.
  EXPECT_FALSE(p_->EditName->Enabled());
  p_->CheckNameByMap->SetChecked(false);
  p_->CheckNameByMap->OnClick();
  EXPECT_TRUE(p_->EditName->Enabled());
  p_->CheckNameByMap->SetChecked(true);
  p_->CheckNameByMap->OnClick();
  EXPECT_FALSE(p_->EditName->Enabled());
  Project.Count = 0;
  EXPECT_EQ(KmlFileNameFor(true, "test"), "");
  Project.Count = 1;
}

TEST_F(KmlPageTest, WrittenLinesAndPointsReadBackAtTheirCoordinates) {
  {
    ui::ScriptedInteraction si;
    si.AnswerColor(0x00FF8040);
    p_->ButtonColor->Click();
  }
  EXPECT_EQ(p_->PanelColor->Color(), 0x00FF8040u);
  p_->EditStep->SetText("0,5");
  p_->EditWidth->SetText("3");
  p_->CheckOpenAfter->SetChecked(true);
  const std::string kml = Path("geo.KML");
  {
    // The file written is named to the person.
    ui::ScriptedInteraction si;
    p_->ButtonWriteLines->Click();
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].what, "message");
    EXPECT_EQ(si.Questions()[0].text, kWrittenFileText + kml);
  }
  EXPECT_EQ(Status(), " Выполнено ");
  ASSERT_TRUE(sys::FileExists(kml));
  ASSERT_EQ(ui::RecordedShellOpens().size(), 1u);
  EXPECT_EQ(ui::RecordedShellOpens()[0], kml);
  std::string raw;
  ASSERT_TRUE(sys::ReadWholeFile(kml, raw));
  EXPECT_NE(raw.find("<color>FFFF8040</color><width>3</width>"), std::string::npos);
  // Our reader: the line with its added vertices, then the area.
  std::vector<TReadObj> lines = ReadBack(kml);
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<TXYZ>& l = lines[0].Points;
  ASSERT_GT(l.size(), 4u);  // the second edge is longer than 0.5 degrees
  EXPECT_DOUBLE_EQ(l.front().X, 55.0);
  EXPECT_DOUBLE_EQ(l.front().Y, 37.0);
  EXPECT_DOUBLE_EQ(l.back().X, 55.5);
  EXPECT_DOUBLE_EQ(l.back().Y, 39.5);
  for (size_t i = 1; i < l.size(); ++i) EXPECT_LE(std::hypot(l[i].X - l[i - 1].X, l[i].Y - l[i - 1].Y), 0.5 + 1e-9);
  EXPECT_EQ(lines[1].Points.size(), 4u);
  EXPECT_DOUBLE_EQ(lines[1].Points[2].Y, 36.3);
  // GDAL reads the same coordinates.
  const ::testing::AssertionResult haveGdal = outside::Installed("ogr2ogr");
  EXPECT_TRUE(haveGdal);
  if (haveGdal) {
    const auto gdal = GdalCoords(kml);
    ASSERT_EQ(gdal.size(), 2u);
    ASSERT_EQ(gdal[0].size(), l.size());
    for (size_t i = 0; i < l.size(); ++i) {
      EXPECT_NEAR(gdal[0][i].first, l[i].Y, 1e-12);
      EXPECT_NEAR(gdal[0][i].second, l[i].X, 1e-12);
    }
  }
  // Points, only the selected ones, under the typed name.
  EXPECT_TRUE(AppendToSelection(4, 1));
  p_->CheckOnlySelected->SetChecked(true);
  p_->CheckOpenAfter->SetChecked(false);
  p_->CheckNameByMap->SetChecked(false);
  p_->EditName->SetText("pts");
  {
    ui::ScriptedInteraction si;
    p_->ButtonWritePoints->Click();
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, kWrittenFileText + Path("pts.KML"));
  }
  EXPECT_EQ(Status(), " Выполнено ");
  const std::vector<TReadObj> pts = ReadBack(Path("pts.KML"));
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0].Loc, 1);
  EXPECT_DOUBLE_EQ(pts[0].Points[0].X, 54.5);
  EXPECT_DOUBLE_EQ(pts[0].Points[0].Y, 36.5);
  if (haveGdal) {
    const auto gdal = GdalCoords(Path("pts.KML"));
    ASSERT_EQ(gdal.size(), 1u);
    EXPECT_NEAR(gdal[0][0].first, 36.5, 1e-12);
    EXPECT_NEAR(gdal[0][0].second, 54.5, 1e-12);
  }
  EXPECT_EQ(ui::RecordedShellOpens().size(), 1u);
}

TEST_F(KmlPageTest, BadFieldsAndFailedWrites) {
  // A field that is not a number: nothing, not even a status.
  for (auto [edit, text] : {std::pair{p_->EditStep, "x"}, {p_->EditMaxPoints, "1.5"}, {p_->EditWidth, ""}}) {
    const std::string keep = edit->Text();
    edit->SetText(text);
    w_->SetStatus("before");
    p_->ButtonWriteLines->Click();
    EXPECT_EQ(Status(), "before");
    EXPECT_FALSE(sys::FileExists(Path("geo.KML")));
    edit->SetText(keep);
  }
  // A file that cannot be made: the writer says so and the status does not
  // claim success.
  p_->CheckNameByMap->SetChecked(false);
  p_->EditName->SetText("no_such_dir/x");
  {
    ui::ScriptedInteraction si;
    p_->ButtonWriteLines->Click();
    p_->ButtonWritePoints->Click();
    EXPECT_EQ(si.Questions().size(), 2u);
  }
  EXPECT_NE(Status(), " Выполнено ");
}

TEST_F(KmlPageTest, ReadingMakesTheMapAndOpensItOnlyWhenMade) {
  const std::string kml = Path("in.kml");
  ASSERT_TRUE(sys::WriteWholeFile(kml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<Placemark><Point>\n<coordinates>37.6,55.7,0</coordinates>\n</Point>\n"
                                       "<LineString><coordinates>\n30,50 31,51 32,50\n</coordinates></LineString>\n"));
  p_->EditPointCode->SetText("11");
  p_->EditAreaCode->SetText("33");
  struct Case {
    bool CancelOpen, CancelSave;
    std::string SaveAs;
  } cancels[] = {{true, false, ""}, {false, true, ""}, {false, false, ""}};
  for (const Case& c : cancels) {
    ui::ScriptedInteraction si;
    if (c.CancelOpen) si.CancelNext("open");
    else si.AnswerOpen({kml});
    if (c.CancelSave) si.CancelNext("save");
    else si.AnswerSave(c.SaveAs);
    p_->ButtonRead->Click();
    EXPECT_EQ(Project.Count, 1);
  }
  // Refused: the name of the open map. Nothing is opened or closed.
  const std::string before = SetBytes(Path("geo.sf"));
  {
    ui::ScriptedInteraction si;
    si.AnswerOpen({kml});
    si.AnswerSave(Path("geo.txt"));
    si.AnswerMessage(ui::mrOk);
    p_->ButtonRead->Click();
    ASSERT_EQ(si.Questions().size(), 3u);
    EXPECT_EQ(si.Questions()[2].text, std::string(kKmlReadFailedText) + Path("geo.sf"));
  }
  EXPECT_EQ(Status(), kKmlReadFailedText);
  EXPECT_EQ(Project.Count, 1);
  EXPECT_TRUE(Project.ElProject[1].SFFileOpen);
  EXPECT_EQ(SetBytes(Path("geo.sf")), before);
  // Made and opened in place of the open maps.
  {
    ui::ScriptedInteraction si;
    si.AnswerOpen({kml});
    si.AnswerSave(Path("new"));
    p_->ButtonRead->Click();
  }
  EXPECT_EQ(Status(), " Выполнено ");
  ASSERT_EQ(Project.Count, 1);
  EXPECT_EQ(Project.ElProject[1].FileName, Path("new.sf"));
  const std::vector<TReadObj> objs = ReadMap(Path("new.sf"));
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0].Code, "11");
  EXPECT_EQ(objs[1].Code, "33");
  EXPECT_EQ(objs[1].Loc, 3);
  // Not opened when unticked.
  p_->CheckOpenMap->SetChecked(false);
  {
    ui::ScriptedInteraction si;
    si.AnswerOpen({kml});
    si.AnswerSave(Path("third.sf"));
    p_->ButtonRead->Click();
  }
  EXPECT_TRUE(MapExists(Path("third.sf")));
  EXPECT_EQ(Project.ElProject[1].FileName, Path("new.sf"));
}

// Reading KML files over an earlier map of the name, made to fail (the
// writes refused by a file-size limit, a folder that cannot be written,
// files of which nothing can be read): the map is named in one message, no
// success is shown, the earlier map stays byte for byte and nothing is left
// beside it; a good reading then replaces it. The two exports refused by the
// limit leave an earlier KML file of their name as it was.
TEST_F(KmlPageTest, AFailedReadingOrExportLeavesTheEarlierFile) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string one = Path("one.kml"), two = Path("two.kml"), bad = Path("bad.kml");
  ASSERT_TRUE(sys::WriteWholeFile(one, decl + "<Point>\n<coordinates>37.6,55.7,0</coordinates>\n</Point>\n"));
  ASSERT_TRUE(sys::WriteWholeFile(two, decl + "<Point>\n<coordinates>37.6,55.7,0</coordinates>\n</Point>\n"
                                              "<LineString><coordinates>\n30,50 31,51\n</coordinates></LineString>\n"));
  ASSERT_TRUE(sys::WriteWholeFile(bad, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
                                       "<Point>\n<coordinates>37.6,55.7,0</coordinates>\n</Point>\n"));
  const std::string ro = Path("ro");
  ASSERT_TRUE(sys::CreateDir(ro));
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  p_->CheckOpenMap->SetChecked(false);
  const auto read = [&](const std::string& kml, const std::string& map) {
    ui::ScriptedInteraction si;
    si.AnswerOpen({kml});
    si.AnswerSave(map);
    p_->ButtonRead->Click();
    std::vector<std::string> shown;
    for (const auto& q : si.Questions())
      if (q.what == "message") shown.push_back(q.text);
    return shown;
  };
  for (const std::string& folder : {dir_, ro}) {
    SCOPED_TRACE(folder);
    const std::string map = folder + "/k.sf";
    ASSERT_TRUE(read(one, map).empty());
    ASSERT_EQ(ReadMap(map).size(), 1u);
    struct Way {
      const char* Name;
      std::function<std::vector<std::string>()> Run;
    };
    std::vector<Way> ways = {
        {"file-size limit",
         [&] {
           std::vector<std::string> shown;
           EXPECT_TRUE(testlimit::WithFileLimit(1, [&] { shown = read(two, map); }));
           return shown;
         }},
        {"nothing readable", [&] { return read(bad, map); }}};
    if (folder == ro)
      ways.push_back({"read-only folder", [&] {
                        std::vector<std::string> shown;
                        EXPECT_EQ(testuser::InReadOnlyFolder(ro, [&] { shown = read(two, map); }), 0);
                        return shown;
                      }});
    for (const Way& w : ways) {
      SCOPED_TRACE(w.Name);
      const testfolder::TFolder before = testfolder::Snapshot(folder);
      w_->SetStatus("");
      const std::vector<std::string> shown = w.Run();
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].rfind(std::string(kKmlReadFailedText) + map, 0), 0u) << shown[0];
      EXPECT_NE(Status(), " Выполнено ");
      EXPECT_EQ(testfolder::Changes(before, testfolder::Snapshot(folder)), "");
    }
    EXPECT_TRUE(read(two, map).empty());
    EXPECT_EQ(Status(), " Выполнено ");
    EXPECT_EQ(ReadMap(map).size(), 2u);
  }
  // The exports.
  p_->CheckNameByMap->SetChecked(false);
  p_->EditName->SetText(Path("out"));
  for (ui::Button* b : {p_->ButtonWriteLines, p_->ButtonWritePoints}) {
    ASSERT_TRUE(sys::WriteWholeFile(Path("out.KML"), "earlier"));
    const testfolder::TFolder before = testfolder::Snapshot(dir_);
    ui::ScriptedInteraction si;
    w_->SetStatus("");
    ASSERT_TRUE(testlimit::WithFileLimit(4, [&] { b->Click(); }));
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_NE(si.Questions()[0].text.find(Path("out.KML")), std::string::npos);
    EXPECT_NE(Status(), " Выполнено ");
    EXPECT_EQ(testfolder::Changes(before, testfolder::Snapshot(dir_)), "");
  }
}

// The files nothing was read from are named in one message with the
// reason; when nothing is read no map is written or opened and the open map
// stays.
TEST_F(KmlPageTest, SkippedFilesAreNamedAndNothingReadOpensNothing) {
  const std::string cp = Path("cp.kml"), good = Path("good.kml"), track = Path("track.kml");
  const std::string body = "<Placemark><Point>\n<coordinates>37.6,55.7,0</coordinates>\n</Point></Placemark>\n";
  ASSERT_TRUE(sys::WriteWholeFile(cp, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n" + body));
  ASSERT_TRUE(sys::WriteWholeFile(track, "<kml><Placemark><gx:Track><gx:coord>37.6 55.7 0</gx:coord></gx:Track>"
                                         "</Placemark></kml>\n"));
  ASSERT_TRUE(sys::WriteWholeFile(good, "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='no'?><kml>\n" +
                                            body + "<LineString><coordinates>\n30,50 31,51 32,50\n</coordinates></LineString>\n"));
  p_->EditPointCode->SetText("11");
  p_->EditAreaCode->SetText("33");
  const std::string geo = SetBytes(Path("geo.sf"));
  {
    ui::ScriptedInteraction si;
    si.AnswerOpen({cp, track});
    si.AnswerSave(Path("none.sf"));
    p_->ButtonRead->Click();
    ASSERT_EQ(si.Questions().size(), 3u);
    EXPECT_EQ(si.Questions()[2].text, std::string(kKmlReadFailedText) + Path("none.sf") + "\n" + kKmlUnreadText + "\n" +
                                          cp + " - " + kKmlBadEncodingText + "Shift_JIS\n" + track + " - " +
                                          kKmlTracksLeftText + "1");
  }
  EXPECT_EQ(Status(), kKmlReadFailedText);
  EXPECT_FALSE(MapExists(Path("none.sf")));
  ASSERT_EQ(Project.Count, 1);
  EXPECT_EQ(Project.ElProject[1].FileName, Path("geo.sf"));
  EXPECT_TRUE(Project.ElProject[1].SFFileOpen);
  EXPECT_EQ(SetBytes(Path("geo.sf")), geo);
  // Some read: the map is made and the skipped file named all the same.
  p_->CheckOpenMap->SetChecked(false);
  {
    ui::ScriptedInteraction si;
    si.AnswerOpen({cp, good});
    si.AnswerSave(Path("some.sf"));
    p_->ButtonRead->Click();
    ASSERT_EQ(si.Questions().size(), 3u);
    EXPECT_EQ(si.Questions()[2].text,
              std::string(kKmlUnreadText) + "\n" + cp + " - " + kKmlBadEncodingText + "Shift_JIS");
  }
  EXPECT_EQ(Status(), " Выполнено ");
  EXPECT_EQ(ReadMap(Path("some.sf")).size(), 2u);
}

// Tracks are not read: the placemarks of a file that also holds tracks are
// read, and the message names the file with the count of tracks left, a
// multi-track's tracks among them, beside a file nothing was read from.
TEST_F(KmlPageTest, TracksLeftUnreadAreNamedWithTheirCount) {
  const std::string mixed = Path("mixed.kml"), tracks = Path("tracks.kml"), plain = Path("plain.kml");
  const std::string track = "<gx:Track><when>2010-05-28T02:02:09Z</when><gx:coord>37.6 55.7 0</gx:coord></gx:Track>";
  ASSERT_TRUE(sys::WriteWholeFile(
      mixed, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
             "xmlns:gx=\"http://www.google.com/kml/ext/2.2\"><Document>\n"
             "<Placemark><Point><coordinates>37.6,55.7,0</coordinates></Point></Placemark>\n"
             "<Placemark>" + track + "</Placemark>\n"
             "<Placemark><gx:MultiTrack>\n" + track + "\n<gx:Track id=\"t\">\n<gx:coord>37.7 55.8 0</gx:coord>\n"
             "</gx:Track>\n</gx:MultiTrack></Placemark>\n"
             "<!-- <gx:Track></gx:Track> -->\n"
             "<Placemark><LineString><coordinates>\n30,50 31,51 32,50\n</coordinates></LineString></Placemark>\n"
             "</Document></kml>\n"));
  ASSERT_TRUE(sys::WriteWholeFile(tracks, "<kml><Placemark>" + track + "</Placemark></kml>\n"));
  ASSERT_TRUE(sys::WriteWholeFile(plain, "<kml><Placemark><Point><coordinates>1,2</coordinates></Point>"
                                         "</Placemark></kml>\n"));
  p_->EditPointCode->SetText("11");
  p_->EditLineCode->SetText("22");
  p_->CheckConvertLines->SetChecked(false);
  p_->CheckOpenMap->SetChecked(false);
  ui::ScriptedInteraction si;
  si.AnswerOpen({mixed, tracks, plain});
  si.AnswerSave(Path("mixed.sf"));
  p_->ButtonRead->Click();
  ASSERT_EQ(si.Questions().size(), 3u);
  EXPECT_EQ(si.Questions()[2].what, "message");
  EXPECT_EQ(si.Questions()[2].text, std::string(kKmlUnreadText) + "\n" + tracks + " - " + kKmlTracksLeftText +
                                        "1\n" + kKmlPartlyReadText + "\n" + mixed + " - " + kKmlTracksLeftText + "3");
  EXPECT_EQ(Status(), " Выполнено ");
  const std::vector<TReadObj> objs = ReadMap(Path("mixed.sf"));
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_EQ(objs[0].Code, "11");
  EXPECT_EQ(objs[1].Code, "22");
  EXPECT_EQ(objs[1].Points.size(), 3u);
  EXPECT_EQ(objs[2].Code, "11");
}

// Pairs each closed by a comma are read whole, four of them as four points;
// what a coordinates element holds beyond whole tuples (a value alone, a
// tuple of four) is read as far as it makes points, and the file is named
// with the count of the values left, so that no line is shorter than its
// file without a word.
TEST_F(KmlPageTest, CoordinatesThatMakeNoWholeTupleAreNamed) {
  const std::string pairs = Path("pairs.kml"), odd = Path("odd.kml");
  ASSERT_TRUE(sys::WriteWholeFile(pairs, "<kml><Placemark><LineString><coordinates>37.1,55.1, 37.2,55.2, 37.3,55.3, "
                                         "37.4,55.4,</coordinates></LineString></Placemark></kml>\n"));
  ASSERT_TRUE(sys::WriteWholeFile(odd, "<kml><Placemark><LineString><coordinates>\n30,50 31,51 32\n"
                                       "</coordinates></LineString></Placemark>\n<Placemark><LineString><coordinates>"
                                       "33,53 34,54,0,1 35,55</coordinates></LineString></Placemark></kml>\n"));
  p_->EditLineCode->SetText("22");
  p_->CheckConvertLines->SetChecked(false);
  p_->CheckOpenMap->SetChecked(false);
  ui::ScriptedInteraction si;
  si.AnswerOpen({pairs, odd});
  si.AnswerSave(Path("lines.sf"));
  p_->ButtonRead->Click();
  ASSERT_EQ(si.Questions().size(), 3u);
  EXPECT_EQ(si.Questions()[2].text, std::string(kKmlPartlyReadText) + "\n" + odd + " - " + kKmlValuesLeftText + "5");
  EXPECT_EQ(Status(), " Выполнено ");
  const std::vector<TReadObj> objs = ReadMap(Path("lines.sf"));
  ASSERT_EQ(objs.size(), 3u);
  const std::vector<std::vector<double>> lons = {{37.1, 37.2, 37.3, 37.4}, {30, 31}, {33, 35}};
  for (size_t k = 0; k < objs.size(); ++k) {
    ASSERT_EQ(objs[k].Points.size(), lons[k].size()) << k;
    for (size_t i = 0; i < lons[k].size(); ++i) EXPECT_DOUBLE_EQ(objs[k].Points[i].Y, lons[k][i]) << k << " " << i;
  }
  EXPECT_DOUBLE_EQ(objs[0].Points[3].X, 55.4);
}

// Coordinates written as people write them by hand, a blank after every
// comma, are split into points by a guess, and the message names each file
// with the count of the values so split: in a file whose whole tuples are
// pairs (here only at its end) lone values are read as pairs, so that a
// third value alone is left, not an altitude; in another as their points
// lie closest together.
TEST_F(KmlPageTest, CoordinatesSplitByAGuessAreNamed) {
  const std::string hand = Path("hand.kml"), paired = Path("paired.kml");
  const auto line = [](const std::string& Coords) {
    return "<Placemark><LineString><coordinates>" + Coords + "</coordinates></LineString></Placemark>\n";
  };
  ASSERT_TRUE(sys::WriteWholeFile(hand, "<kml>\n" + line("37.1, 55.1, 37.2, 55.2, 37.3, 55.3") +
                                            line("\n  37.5, 55.5, 0,\n  37.6, 55.6, 0\n") + "</kml>\n"));
  ASSERT_TRUE(sys::WriteWholeFile(paired, "<kml>\n" + line("37.1, 55.1, 37.2") +
                                              line("37.1, 55.1, 37.2, 55.2, 37.3, 55.3") +
                                              line("38.1,58.1, 38.2,58.2, 38.3,") + "</kml>\n"));
  p_->EditLineCode->SetText("22");
  p_->CheckConvertLines->SetChecked(false);
  p_->CheckOpenMap->SetChecked(false);
  ui::ScriptedInteraction si;
  si.AnswerOpen({hand, paired});
  si.AnswerSave(Path("hand.sf"));
  p_->ButtonRead->Click();
  ASSERT_EQ(si.Questions().size(), 3u);
  EXPECT_EQ(si.Questions()[2].what, "message");
  EXPECT_EQ(si.Questions()[2].text, std::string(kKmlPartlyReadText) + "\n" + hand + " - " + kKmlValuesGuessedText +
                                        "12\n" + paired + " - " + kKmlValuesLeftText + "2; " + kKmlValuesGuessedText +
                                        "6");
  EXPECT_EQ(Status(), " Выполнено ");
  const std::vector<TReadObj> objs = ReadMap(Path("hand.sf"));
  ASSERT_EQ(objs.size(), 5u);
  const std::vector<std::vector<std::pair<double, double>>> want = {{{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}},
                                                                    {{55.5, 37.5}, {55.6, 37.6}},
                                                                    {{55.1, 37.1}},
                                                                    {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}},
                                                                    {{58.1, 38.1}, {58.2, 38.2}}};
  for (size_t k = 0; k < objs.size(); ++k) {
    EXPECT_EQ(objs[k].Code, "22");
    ASSERT_EQ(objs[k].Points.size(), want[k].size()) << k;
    for (size_t i = 0; i < want[k].size(); ++i) {
      EXPECT_DOUBLE_EQ(objs[k].Points[i].X, want[k][i].first) << k << " " << i;
      EXPECT_DOUBLE_EQ(objs[k].Points[i].Y, want[k][i].second) << k << " " << i;
    }
  }
}

// Files of "lon,lat" tuples, as programs write them without altitudes (the
// last one closed by a comma or not), with elements typed by hand, a blank
// after every comma: their lone values are read as pairs, so that a track
// doubling back where longitude and latitude are alike keeps its points,
// except where they make triples at altitude 0 or at a height the
// element's tuples of three values have (in a later line too), and a tuple
// wrapped before its first comma. Those are read as GDAL reads them; every
// split by a guess is named.
TEST_F(KmlPageTest, LoneValuesInAFileOfPairs) {
  ASSERT_TRUE(outside::Installed("ogr2ogr"));
  const std::string typed = Path("typed.kml"), track = Path("track.kml");
  const auto line = [](const std::string& Coords) {
    return "<Placemark><LineString><coordinates>" + Coords + "</coordinates></LineString></Placemark>\n";
  };
  const std::string head = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n", tail = "</Document></kml>\n";
  ASSERT_TRUE(sys::WriteWholeFile(typed, head + line("38.1,58.1 38.2,58.2 38.3,58.3,") +
                                             line("37.1, 55.1, 0, 37.2, 55.2, 0") +
                                             line("\n37.1, 55.1, 150, 37.2, 55.2, 150\n"
                                                  "37.3,55.3,150,\n37.4, 55.4, 150\n") +
                                             line("\n37.1\n,55.1,0 37.2\n,55.2,0\n") + tail));
  ASSERT_TRUE(sys::WriteWholeFile(
      track, head + line("50.1,50.1 50.2,50.2") + line("50.0, 50.0, 50.3, 50.3, 50.0, 50.0") + tail));
  p_->EditLineCode->SetText("22");
  p_->CheckConvertLines->SetChecked(false);
  p_->CheckOpenMap->SetChecked(false);
  ui::ScriptedInteraction si;
  si.AnswerOpen({typed, track});
  si.AnswerSave(Path("typed.sf"));
  p_->ButtonRead->Click();
  ASSERT_EQ(si.Questions().size(), 3u);
  EXPECT_EQ(si.Questions()[2].text, std::string(kKmlPartlyReadText) + "\n" + typed + " - " + kKmlValuesGuessedText +
                                        "12\n" + track + " - " + kKmlValuesGuessedText + "6");
  EXPECT_EQ(Status(), " Выполнено ");
  const std::vector<TReadObj> objs = ReadMap(Path("typed.sf"));
  ASSERT_EQ(objs.size(), 6u);
  // (longitude, latitude) of each line, the typed file's as GDAL reads it.
  std::vector<std::vector<std::pair<double, double>>> want = GdalCoords(typed);
  ASSERT_EQ(want.size(), 4u);
  EXPECT_EQ(want[1], (std::vector<std::pair<double, double>>{{37.1, 55.1}, {37.2, 55.2}}));
  EXPECT_EQ(want[2].size(), 4u);
  want.push_back({{50.1, 50.1}, {50.2, 50.2}});
  want.push_back({{50.0, 50.0}, {50.3, 50.3}, {50.0, 50.0}});
  for (size_t k = 0; k < objs.size(); ++k) {
    ASSERT_EQ(objs[k].Points.size(), want[k].size()) << k;
    for (size_t i = 0; i < want[k].size(); ++i) {
      EXPECT_DOUBLE_EQ(objs[k].Points[i].Y, want[k][i].first) << k << " " << i;
      EXPECT_DOUBLE_EQ(objs[k].Points[i].X, want[k][i].second) << k << " " << i;
    }
  }
}

TEST_F(KmlPageTest, PagePicture) {
  w_->PageControl1->SetActivePageIndex(12);
  gdi::Bitmap bmp;
  ASSERT_TRUE(w_->RenderTo(bmp));
  if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
    EXPECT_TRUE(bmp.SaveToPngFile(std::string(dir) + "/kml_page.png"));
  }
  // The red swatch of the line colour.
  int red = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) red += bmp.Pixel(x, y) == 0x0000FF;
  EXPECT_GT(red, 500);
}

}  // namespace
}  // namespace seltest
