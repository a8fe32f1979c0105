// Map-wide edits in place, vertex clean-up, and the saving, closing and
// deleting helpers.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "geokern/api/indices.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/dialogs/SaveForm.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "mapops_fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "command_guard.h"

namespace {

class MapEditsTest : public MapOpsTest {
 public:
  std::vector<TReadObj> ReadMapFile(const std::string& file) { return ReadMap(file); }
};

// Changes the attribute line of record 1 so that the map reports unsaved
// edits.
void Touch(ISFFile* SF) {
  ASSERT_TRUE(testguard::AsCommand([&] { return SF->GetNumbObject(1) && SF->SetAttribLine("5:edited/"); }));
  ASSERT_TRUE(SF->GetChanged());
}

// The save prompt is the window "Запись" with its three buttons; the
// person answers it (the window needs an application, so the checks run in
// a child process that makes one).
void SavePromptAnswers(MapEditsTest& T, const std::string& A, const std::string& Suffixed) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char arg0[] = "tests_mapstore";
  static char* argv[] = {arg0, nullptr};
  ui::Application app(argc, argv);
  ui::ScriptedInteraction s;
  auto attr = [&](const std::string& file) {
    const std::vector<TReadObj> objs = T.ReadMapFile(file);
    return objs.empty() ? std::string("<none>") : objs[0].Attr;
  };
  // Nothing changed: no question, false.
  EXPECT_FALSE(AskSaveChangedMaps());
  EXPECT_TRUE(s.Questions().empty());
  Touch(Project.ElProject[1].SFFile);
  // "Не сохранять" leaves the file alone.
  s.AnswerModal(kSaveAnswerDiscard);
  EXPECT_EQ(AskAndSaveChangedMaps(), TSaveOutcome::NotSaved);
  EXPECT_EQ(attr(A), "");
  // Closed without an answer (Cancel) it is no answer, told apart.
  s.AnswerModal(ui::mrCancel);
  EXPECT_EQ(AskAndSaveChangedMaps(), TSaveOutcome::NoAnswer);
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
  // "Сохранить" writes the map in place.
  s.AnswerModal(ui::mrOk);
  EXPECT_TRUE(AskSaveChangedMaps());
  EXPECT_EQ(attr(A), "5:edited/");
  ASSERT_EQ(s.Questions().size(), 3u);
  for (const auto& q : s.Questions()) {
    EXPECT_EQ(q.what, "modal");
    EXPECT_EQ(q.caption, "Запись");
    EXPECT_FALSE(q.unanswered);
  }
  // "Сохранить как" writes a second set named with what the person typed
  // in the suffix box; the map's own file stays as it was.
  ASSERT_TRUE(testguard::AsCommand([] {
    return Project.ElProject[1].SFFile->GetNumbObject(1) && Project.ElProject[1].SFFile->SetAttribLine("5:again/");
  }));
  std::string shown;
  s.AnswerModal(ui::mrYes, [&](ui::Form& f) {
    auto* w = dynamic_cast<TSaveForm*>(&f);
    ASSERT_NE(w, nullptr);
    shown = w->Label1->Caption();
    w->Edit1->SetText("_v");
  });
  EXPECT_TRUE(AskSaveChangedMaps());
  EXPECT_EQ(shown, "В файлы внесены изменения !!!");
  EXPECT_EQ(attr(Suffixed), "5:again/");
  EXPECT_EQ(attr(A), "5:edited/");
  FreeSaveForm();
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(MapEditsTest, SavePromptAnswers) {
  MakeMap("a", {MakeObj("100", '1', {{1, 1, 0}})});
  OpenInProject("a", true);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SavePromptAnswers(*this, Path("a"), Path("a_v")), ::testing::ExitedWithCode(0), "");
}

// Saving under a suffix writes the suffixed set whether the map was opened
// with work copies or not, and names the files written; a map on work
// copies stays changed, its own files lacking the edits. A map that cannot
// be saved is named and the result is false.
TEST_F(MapEditsTest, SaveChangedMapsReportsEveryFailure) {
  MakeMap("w", {MakeObj("100", '1', {{1, 1, 0}})});
  MakeMap("d", {MakeObj("200", '1', {{2, 2, 0}})});
  OpenInProject("w", true);
  OpenInProject("d", false);
  Touch(Project.ElProject[1].SFFile);
  Touch(Project.ElProject[2].SFFile);
  ui::ScriptedInteraction s;
  EXPECT_TRUE(SaveChangedMaps("_s"));
  for (const char* n : {"w_s", "d_s"}) {
    const auto objs = ReadMap(Path(n));
    ASSERT_EQ(objs.size(), 1u) << n;
    EXPECT_EQ(objs[0].Attr, "5:edited/") << n;
  }
  EXPECT_EQ(Project.ElProject[1].FileName, Path("w"));
  ASSERT_EQ(s.Questions().size(), 1u);
  EXPECT_EQ(s.Questions()[0].text, std::string(kWrittenFilesText) + "\n" + Path("w_s.sf") + "\n" + Path("d_s.sf"));
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
  EXPECT_FALSE(Project.ElProject[2].SFFile->GetChanged());  // its own files hold the edits

  Touch(Project.ElProject[1].SFFile);
  Touch(Project.ElProject[2].SFFile);
  EXPECT_FALSE(SaveChangedMaps("/no/such/dir"));
  ASSERT_EQ(s.Questions().size(), 2u);
  EXPECT_NE(s.Questions()[1].text.find(Path("w")), std::string::npos);
  EXPECT_NE(s.Questions()[1].text.find(Path("d")), std::string::npos);
  EXPECT_EQ(ui::ScreenCursor(), ui::crDefault);
}

TEST_F(MapEditsTest, CloseAllKeepsTheCount) {
  MakeMap("a", {MakeObj("100", '1', {{1, 1, 0}})});
  MakeMap("b", {MakeObj("100", '1', {{1, 1, 0}})});
  OpenInProject("a");
  OpenInProject("b");
  Project.ElProject[2].RankOut->Rank(Project.ElProject[2].SFFile, true);
  ASSERT_GT(Project.ElProject[2].RankOut->SpisCont[8].Count(), 0);
  CloseAllMapFiles();
  EXPECT_EQ(Project.Count, 2);
  for (int k : {1, 2}) {
    const TElProject& el = Project.ElProject[k];
    EXPECT_FALSE(el.SFFileOpen);
    EXPECT_FALSE(el.SFFileVisible);
    EXPECT_FALSE(el.SFFile->Reset());
    EXPECT_EQ(el.RankOut->SpisCont[8].Count(), 0);
  }
}

TEST_F(MapEditsTest, WorkspaceFileKeptWithNoMapOpen) {
  IniDir = dir_;
  ExeName = "ls";
  ASSERT_TRUE(sys::WriteWholeFile(WorkspaceFileName(), "x"));
  Project.Count = 0;
  EXPECT_FALSE(DeleteWorkspaceFile());  // kept with no map open
  EXPECT_TRUE(sys::FileExists(WorkspaceFileName()));
  MakeMap("a", {MakeObj("100", '1', {{1, 1, 0}})});
  OpenInProject("a");
  EXPECT_TRUE(DeleteWorkspaceFile());
  EXPECT_FALSE(sys::FileExists(WorkspaceFileName()));
}

TEST(MapEditsHelpers, RemoveSubstrFromFileName) {
  struct Case {
    const char* sub;
    const char* in;
    const char* out;
    int32_t n;
  } cases[] = {
      {"ab", "/d/x/aabab.sf", "/d/x/a.sf", 2},
      {"-", "/d-1/a-b-.sf", "/d-1/ab.sf", 2},
      {"ab", "/d/ab.x/c", "/d/ab.x/c", 0},
      {"aa", "aaaa", "", 2},
      {"", "/d/aabab.sf", "/d/aabab.sf", 0},
  };
  for (const Case& c : cases) {
    std::string f = c.in;
    EXPECT_EQ(RemoveSubstrFromFileName(c.sub, f), c.n) << c.in;
    EXPECT_EQ(f, c.out) << c.in;
  }
}

// The map store reaches the map window through the program's wiring: the
// highlight option, the redraw request and the main window's key handler
// (the key with an empty shift state).
void KeysReachTheMainWindow() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char arg0[] = "tests_mapstore";
  static char* argv[] = {arg0, nullptr};
  ui::Application app(argc, argv);
  ui::ScriptedInteraction s;
  auto* form = new TSF_Form;
  form->TimerMig.SetEnabled(false);
  SF_Form = form;
  const bool rect = RectMode, result = CDivShowResult, noRaster = CDivShowNoRaster;
  SendKeyToMainForm('A');
  EXPECT_EQ(RectMode, !rect);
  // D toggles the preview; Ctrl+D would toggle the other flag.
  SendKeyToMainForm('D');
  EXPECT_EQ(CDivShowResult, !result);
  EXPECT_EQ(CDivShowNoRaster, noRaster);
  SF_Form = nullptr;
  delete form;
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(MapEditsHelpers, ServicesReachTheMapWindow) {
  const bool shown = ShowSelection;
  for (bool v : {false, true}) {
    ShowSelection = v;
    EXPECT_EQ(SelectionShown(), v);
  }
  ShowSelection = shown;
  RedrawState = 1;
  RequestFullRedraw();
  EXPECT_EQ(RedrawState, 0);
  RedrawState = 1;
  // Without a main window a key goes nowhere.
  ASSERT_EQ(SF_Form, nullptr);
  const bool rect = RectMode;
  SendKeyToMainForm('A');
  EXPECT_EQ(RectMode, rect);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(KeysReachTheMainWindow(), ::testing::ExitedWithCode(0), "");
}

void Parts(TPolyMetric& m, int n) {
  m.ClearAll();
  for (int i = 0; i < n; ++i) {
    const TPointDouble p[2] = {{0, 10.0 * i}, {5, 10.0 * i}};
    ASSERT_TRUE(m.AddSubObj(p, 2));
  }
}

TEST(MapEditsHelpers, FitCaptionToText) {
  TPolyMetric m;
  struct Case {
    int parts;
    const char* text;
    bool ok;
    int after;
  } cases[] = {{5, "1234567", true, 7}, {5, "12345678", false, 5}, {5, "123", true, 3},
               {5, "12345", false, 5},  {5, "", false, 5},         {1, "12", false, 1}};
  for (const Case& c : cases) {
    Parts(m, c.parts);
    EXPECT_EQ(FitCaptionToText(m, c.text), c.ok) << c.text;
    EXPECT_EQ(m.CountPoly(), c.after) << c.text;
  }
  // Parts 6 and 7 start at d and 2d from part 5's first point, along it.
  Parts(m, 5);
  ASSERT_TRUE(FitCaptionToText(m, "1234567"));
  const TPointDouble p6 = m.GetMetricVal(11), p7 = m.GetMetricVal(13), e7 = m.GetMetricVal(14);
  EXPECT_DOUBLE_EQ(p6.X, 10);
  EXPECT_DOUBLE_EQ(p6.Y, 40);
  EXPECT_DOUBLE_EQ(p7.X, 20);
  EXPECT_DOUBLE_EQ(e7.X, 25);
  // A last part of zero length gives no direction.
  Parts(m, 5);
  m.SetMetricVal(10, m.GetMetricVal(9));
  EXPECT_FALSE(FitCaptionToText(m, "1234567"));
}

TEST_F(MapEditsTest, CaptionAnglesAndRepeats) {
  const std::vector<TXYZ> bend = {{0, 0, 1}, {0, 10, 2}, {10, 10, 3}};
  const std::vector<TXYZ> repeat = {{0, 0, 1}, {0, 0, 9}, {0, 10, 2}, {0, 20, 3}, {5, 30, 4}};
  MakeMap("c", {Obj3D("300", '4', bend), Obj3D("300", '4', repeat), MakeObj("301", '2', bend)});
  struct Case {
    double tol;
    int32_t count;
    size_t left;
  } cases[] = {{120, 2, 2}, {90, 1, 3}};
  for (const Case& c : cases) {
    MakeMap("c", {Obj3D("300", '4', bend), Obj3D("300", '4', repeat), MakeObj("301", '2', bend)});
    ASSERT_TRUE(OpenMap("c"));
    int32_t n = -1;
    ASSERT_TRUE(SimplifyCaptionLines(sf_, n, c.tol));
    sf_->Close();
    EXPECT_EQ(n, c.count) << c.tol;
    const auto objs = ReadMap(Path("c"));
    EXPECT_EQ(objs[0].Points.size(), c.left) << c.tol;
    EXPECT_EQ(objs[2].Points.size(), 3u);  // not a caption
    // The repeat goes first (with its height); the straight run stays.
    ASSERT_EQ(objs[1].Points.size(), 4u);
    EXPECT_EQ(objs[1].Points[1].Z, 2);
    EXPECT_EQ(objs[0].Points.back().Z, 3);
  }
}

TEST_F(MapEditsTest, TransformsKeepHeights) {
  MakeMap("t", {Obj3D("100", '2', {{1, 2, 7}, {3, 4, 8}}), MakeObj("100", '2', {{1, 1, 0}, {2, 2, 0}})});
  ASSERT_TRUE(OpenMap("t"));
  ASSERT_TRUE(TransformMapAffine({2, 0, 10, 0, 1, -1}, sf_));
  sf_->Close();
  auto objs = ReadMap(Path("t"));
  ASSERT_EQ(objs[0].Points.size(), 2u);
  EXPECT_EQ(objs[0].Points[1].X, 16);
  EXPECT_EQ(objs[0].Points[1].Y, 3);
  EXPECT_EQ(objs[0].Points[1].Z, 8);
  EXPECT_EQ(objs[1].Points[1].X, 14);

  // x' = x / (1 - x / 16): the point with x = 16 has denominator 0.
  ASSERT_TRUE(OpenMap("t"));
  EXPECT_FALSE(TransformMapProjective({1, 0, 0, 0, 1, 0, -1.0 / 16, 0}, sf_));
  sf_->Close();
  objs = ReadMap(Path("t"));
  EXPECT_EQ(objs[0].Points[1].X, 16) << "an object with a point at infinity stays";
  EXPECT_EQ(objs[0].Points[1].Z, 8);
  EXPECT_TRUE(std::isfinite(objs[1].Points[1].X));
  EXPECT_DOUBLE_EQ(objs[1].Points[1].X, 14 / (1 - 14.0 / 16));
}

TEST_F(MapEditsTest, ShiftSelectedAndGeodetic) {
  MakeMap("s", {MakeObj("100", '2', {{10, 20, 0}, {30, 40, 0}}), Obj3D("100", '1', {{5, 5, 4}})});
  const int32_t k = OpenInProject("s");
  ISFFile* SF = Project.ElProject[k].SFFile;
  const std::string before = SetBytes(Path("s"));
  EXPECT_TRUE(ShiftMapObjects(SF, k, 100, 200));
  EXPECT_EQ(SetBytes(Path("s")), before);
  // Select record 2 only.
  ASSERT_TRUE(InsertII64(SelObjectsIndex, SelKey(k, 2), 1));
  EXPECT_TRUE(testguard::AsCommand([&] { return ShiftMapObjects(SF, k, 100, 200); }));
  CloseAllMapFiles();
  auto objs = ReadMap(Path("s"));
  EXPECT_EQ(objs[0].Points[0].X, 10);
  EXPECT_EQ(objs[1].Points[0].X, 105);
  EXPECT_EQ(objs[1].Points[0].Y, 205);
  EXPECT_EQ(objs[1].Points[0].Z, 4);

  // Degrees: 1000 m north at 55 N is about 0.009 degrees of latitude.
  MetricCoords = false;
  MakeMap("g", {MakeObj("100", '1', {{55, 39, 0}})});
  ASSERT_TRUE(OpenMap("g"));
  EXPECT_TRUE(ShiftMapObjects(sf_, 0, 1000, 0));
  sf_->Close();
  objs = ReadMap(Path("g"));
  EXPECT_NEAR(objs[0].Points[0].X, 55 + 1000 / 111257.0, 2e-5);
  EXPECT_NEAR(objs[0].Points[0].Y, 39, 1e-9);  // on the central meridian of zone 7
}

TEST_F(MapEditsTest, FilterAndDuplicatesKeepHeights) {
  // A straight 3-D line: the filter keeps its ends with their heights.
  MakeMap("f", {Obj3D("100", '2', {{0, 0, 1}, {0, 10, 2}, {0, 20, 3}, {0, 30, 4}}),
                MakeObj("100", '2', {{0, 0, 0}, {5, 5, 0}})});
  OpenInProject("f");
  int32_t n = -1;
  EXPECT_TRUE(testguard::AsCommand([&] { return FilterObjectsMetric(false, n, 0.5); }));
  EXPECT_EQ(n, 1);
  CloseAllMapFiles();
  auto objs = ReadMap(Path("f"));
  ASSERT_EQ(objs[0].Points.size(), 2u);
  EXPECT_EQ(objs[0].Points[0].Z, 1);
  EXPECT_EQ(objs[0].Points[1].Z, 4);

  // Two-part line whose second part collapses: a single line; the removed
  // vertex takes its height with it.
  Project.Count = 0;
  MakeMap("d", {Obj3D("100", '8', {{0, 0, 1}, {0, 0, 2}, {0, 10, 3}, {5, 5, 4}, {5, 5, 5}}, {3, 2}),
                MakeObj("100", '1', {{1, 1, 0}}), MakeObj("900", '2', {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}})});
  ASSERT_TRUE(OpenMap("d"));
  int32_t changed = 0, deleted = 0;
  DeleteDuplicateVertices("1*", sf_, changed, 0.01, deleted);
  sf_->Close();
  EXPECT_EQ(changed, 1);
  objs = ReadMap(Path("d"));
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_EQ(objs[0].Loc, 2);
  ASSERT_EQ(objs[0].Points.size(), 2u);
  EXPECT_EQ(objs[0].Points[0].Z, 1);
  EXPECT_EQ(objs[0].Points[1].Z, 3);
  EXPECT_EQ(objs[2].Points.size(), 3u);  // its code is not in the mask
}

// A map object whose metrics cannot be written back, as on a full disk.
class TMetricRefusingSF : public TSFFile {
 public:
  bool SetMetric(const TPointDouble*, const int32_t*, int32_t) override { return false; }
  bool SetMetric3D(const TXYZ*, const int32_t*, int32_t) override { return false; }
};

// Edits of whole maps whose metrics cannot be written: each fails, the
// duplicate-vertex pass tells the person, and no object is changed.
TEST_F(MapEditsTest, RefusedMetricWritesFailTheEdits) {
  MakeMap("r", {MakeObj("100", '2', {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}}), MakeObj("100", '2', {{5, 5, 0}, {6, 6, 0}})});
  const std::string before = SetBytes(Path("r"));
  TMetricRefusingSF sf;
  int32_t err = -1;
  ASSERT_TRUE(sf.Open(Path("r.sf").c_str(), false, err));
  struct TRow {
    const char* what;
    std::function<bool()> edit;
  };
  const TRow rows[] = {
      {"affine",
       [&] {
         return TransformMapAffine({2, 0, 10, 0, 1, -1}, &sf);
       }},
      {"projective",
       [&] {
         return TransformMapProjective({1, 0, 0, 0, 1, 0, 0, 0}, &sf);
       }},
      {"shift", [&] { return ShiftMapObjects(&sf, 0, 100, 200); }},
  };
  for (const TRow& r : rows) EXPECT_FALSE(r.edit()) << r.what;
  EXPECT_TRUE(ui::RecordedQuestions().empty());
  int32_t changed = 0, deleted = 0;
  DeleteDuplicateVertices("1*", &sf, changed, 0.01, deleted);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(deleted, 0);
  ASSERT_EQ(ui::RecordedQuestions().size(), 1u);
  EXPECT_EQ(ui::RecordedQuestions()[0].text, "Не могу записать файл " + Path("r.sf"));
  sf.Close();
  EXPECT_EQ(SetBytes(Path("r")), before);
}

TEST_F(MapEditsTest, SmallMapsAndExtent) {
  MakeMap("one", {MakeObj("100", '1', {{1, 1, 0}})});
  MakeMap("three", {MakeObj("100", '1', {{1, 1, 0}}), MakeObj("100", '1', {{-4, 9, 0}}),
                    MakeObj("100", '1', {{3, 3, 0}})});
  ASSERT_TRUE(OpenMap("three"));
  TGabarit g;
  CalcMapExtent(sf_, g);
  EXPECT_EQ(g.Xmin, -4);
  EXPECT_EQ(g.Ymax, 9);
  sf_->Close();
  MakeMap("none", {});
  ASSERT_TRUE(OpenMap("none"));
  CalcMapExtent(sf_, g);
  EXPECT_EQ(g.Xmin, DBL_MAX);
  EXPECT_EQ(g.Xmax, -DBL_MAX);
  sf_->Close();
  TStringCont files;
  for (const char* n : {"one", "three", "missing"}) files.AddVal(Path(n) + ".sf");
  int32_t count = -1;
  DeleteSmallMaps(2, files, count);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(MapExists(Path("one")));
  EXPECT_TRUE(MapExists(Path("three")));
}

}  // namespace

namespace {

// Only the selected objects are thinned; on a geodetic map through the zone
// of each object's first point, the kept points staying where they were.
TEST_F(MapEditsTest, FilterSelectedOnGeodeticMap) {
  MetricCoords = false;
  const std::vector<TXYZ> line = {{55, 37, 0}, {55.00001, 37.00001, 0}, {55.00002, 37.00002, 0}, {55.5, 37.5, 0}};
  MakeMap("g", {MakeObj("100", '2', line), MakeObj("100", '2', line)});
  const int32_t k = OpenInProject("g");
  ASSERT_TRUE(InsertII64(SelObjectsIndex, SelKey(k, 2), 1));
  int32_t n = -1;
  EXPECT_TRUE(testguard::AsCommand([&] { return FilterObjectsMetric(true, n, 5); }));
  EXPECT_EQ(n, 1);
  CloseAllMapFiles();
  const auto objs = ReadMap(Path("g"));
  EXPECT_EQ(objs[0].Points.size(), 4u);
  ASSERT_EQ(objs[1].Points.size(), 2u);
  EXPECT_NEAR(objs[1].Points[0].X, 55, 1e-7);  // the way back through the zone: below 1 cm
  EXPECT_NEAR(objs[1].Points[1].Y, 37.5, 1e-7);
}

}  // namespace
