// The set of open maps: opening, adding, repeated files, the command line
// and the workspace restore.
#include <fstream>

#include "geokern/api/spatial.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/app/commands/MainCommands.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "map_window_fixture.h"
#include "platform/sys/file.h"
#include "platform/ui/ui_test_app.h"

using namespace mwtest;

namespace {

const TFrame kFrame{0, 0, 500, 1000};

void Touch(const std::string& path) { std::ofstream(sys::ToSystemPath(path)) << "x"; }

// Overwrites bytes of a file in place.
template <class T>
void PatchAt(const std::string& file, int64_t offset, T v) {
  sys::File f;
  ASSERT_TRUE(f.Open(file, sys::File::kReadWrite));
  ASSERT_TRUE(f.WriteAt(offset, &v, sizeof v));
}

// A Spatial data set Base (".spatial" and ".attribute", or the binary
// pair) of a river and a lake, easting first as the sets keep it.
void WriteSpatialSet(const std::string& Base, bool Binary) {
  void* s = CreateExSW((Base + (Binary ? ".bspatial" : ".spatial")).c_str(), Binary);
  void* a = CreateExAW((Base + (Binary ? ".battribute" : ".attribute")).c_str(), Binary);
  ASSERT_TRUE(s != nullptr && a != nullptr);
  const base::VERTEX river[] = {{100, 50}, {400, 450}};
  const base::VERTEX lake[] = {{600, 100}, {900, 100}, {900, 400}, {600, 400}, {600, 100}};
  const int32_t two = 2, five = 5;
  EXPECT_GE(AddRecordSW(s, 1, 2, &two, river, 1), 0);
  EXPECT_GE(AddRecordAW(a, 1, 1, "311100002"), 0);
  AddAttributeAW(a, "180", "Река");
  EXPECT_GE(AddRecordSW(s, 2, 3, &five, lake, 1), 0);
  EXPECT_GE(AddRecordAW(a, 2, 2, "312100003"), 0);
  FreeSW(s);
  FreeAW(a);
}

// The objects of an open map.
int32_t ObjectCount(int32_t Map) {
  ISFFile* sf = Project.ElProject[Map].SFFile;
  int32_t n = 0;
  EXPECT_TRUE(sf->Reset());
  while (sf->GetNextObject()) ++n;
  return n;
}

// Forgets the open maps without the closing that deletes the workspace.
void ForgetMaps() {
  for (int32_t i = 1; i <= Project.Count; ++i) {
    Project.ElProject[i].SFFile->Close();
    Project.ElProject[i].RankOut->Clear();
    Project.ElProject[i].SFFileOpen = false;
  }
  Project.Count = 0;
}

}  // namespace

// One file takes one slot, however often or however spelt it is listed;
// adding a map already open adds nothing.
TEST_F(MapWindowTest, AFileTakesOneSlot) {
  const std::string a = WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  const std::string b = WriteMap("b.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  EXPECT_EQ(Open({a, a, dir_ + "/./a.sf", b}), 2);
  EXPECT_EQ(Project.ElProject[2].FileName, b);
  std::vector<std::string> more{b, a};
  AddMapList(more);
  EXPECT_EQ(Project.Count, 2);
}

// Adding files of which some cannot be opened (not a map, a header cut
// short) leaves the others in consecutive slots.
TEST_F(MapWindowTest, AddingSkipsWhatFails) {
  const std::string a = WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  const std::string b = WriteMap("b.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  const std::string c = WriteMap("c.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  Touch(Path("bad.sf"));
  const std::string cut = WriteMap("cut.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(cut, bytes));
  ASSERT_TRUE(sys::WriteWholeFile(cut, bytes.substr(0, 1000)));  // the header cut short
  ASSERT_EQ(Open({a}), 1);
  std::vector<std::string> more{b, Path("bad.sf"), cut, c};
  AddMapList(more);
  ASSERT_EQ(Project.Count, 3);
  EXPECT_EQ(Project.ElProject[2].FileName, b);
  EXPECT_EQ(Project.ElProject[3].FileName, c);
  EXPECT_EQ(MainCaptionText(), a + "...");
}

// Parameters split at blanks are joined until one ends in "SF" (any
// case); the names keep their spelling, so a.sf and A.SF stay apart; names
// of no existing file are dropped.
TEST_F(MapWindowTest, CommandLineJoinsSplitNames) {
  Touch(Path("my maps a.SF"));
  Touch(Path("a.sf"));
  Touch(Path("A.SF"));
  std::vector<std::string> names;
  ReadCommandLine({Path("my"), "maps", "a.SF", Path("a.sf"), Path("A.SF"), Path("gone.sf"), Path("tail"), "x"},
                  names);
  EXPECT_EQ(names, (std::vector<std::string>{Path("my maps a.SF"), Path("a.sf"), Path("A.SF")}));
  ReadCommandLine({}, names);
  EXPECT_TRUE(names.empty());
  ReadCommandLine({Path("a.sf"), "b"}, names);
  EXPECT_EQ(names, (std::vector<std::string>{Path("a.sf")}));
}

// Spatial data sets of an open list are imported into maps beside them,
// which open in their places; a set that does not import is reported and
// opens nothing. Adding a set whose map is open imports nothing over it.
TEST_F(MapWindowTest, SpatialSetsOfTheListOpenAsMaps) {
  WriteSpatialSet(Path("rivers"), false);
  WriteSpatialSet(Path("lakes"), true);
  const std::string a = WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  Touch(Path("bad.spatial"));  // no attribute file beside it
  std::vector<std::string> files{Path("rivers.spatial"), a, Path("lakes.bspatial"), Path("bad.spatial")};
  EXPECT_EQ(OpenMapList(files), 3);
  EXPECT_EQ(files, (std::vector<std::string>{Path("rivers###.sf"), a, Path("lakes###.sf"), Path("bad.spatial")}));
  ASSERT_EQ(Project.Count, 3);
  EXPECT_EQ(Project.ElProject[1].FileName, Path("rivers###.sf"));
  EXPECT_EQ(Project.ElProject[3].FileName, Path("lakes###.sf"));
  EXPECT_EQ(ObjectCount(1), 2);
  EXPECT_EQ(ObjectCount(3), 2);
  ASSERT_EQ(answers_.Questions().size(), 1u);  // the set that did not import
  EXPECT_NE(answers_.Questions()[0].text.find("bad.spatial"), std::string::npos);

  std::string before;
  ASSERT_TRUE(sys::ReadWholeFile(Path("rivers###.sf"), before));
  std::vector<std::string> more{Path("rivers.spatial")};
  AddMapList(more);
  EXPECT_EQ(Project.Count, 3);
  ASSERT_EQ(answers_.Questions().size(), 2u);
  EXPECT_EQ(answers_.Questions()[1].text, kOpenMapImportText + Path("rivers.spatial"));
  std::string after;
  ASSERT_TRUE(sys::ReadWholeFile(Path("rivers###.sf"), after));
  EXPECT_EQ(after, before);
  EXPECT_TRUE(CloseAllMaps());
  more = {Path("lakes.bspatial"), a};
  AddMapList(more);
  EXPECT_EQ(Project.Count, 2);
  EXPECT_EQ(Project.ElProject[1].FileName, Path("lakes###.sf"));
}

// The start-up step: a Spatial data set named on the command line (a name
// after it is not glued onto it) opens as a map, and the maps of the
// command line become the file list of the hydrography's batch runs, which
// process each of them. The File menu opens a set the same way.
TEST_F(MapWindowTest, CommandLineSpatialSetOpensAsAMap) {
  WriteSpatialSet(Path("rivers"), false);
  const std::string a = WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  uitest::App();
  ui::SetMonitorsForTest({});
  auto* form = new TSF_Form;
  form->TimerMig.SetEnabled(false);
  GidroForm = new TGidroForm;
  if (HydroGroups == nullptr) HydroGroups = new TArrGroupLinkExt;
  const bool workOnCopy = WorkOnCopy;
  ExeDir = dir_ + "/";
  IniDir = dir_ + "/Ini";
  MainClassifier = classif_.get();
  CommandLineParams = {Path("rivers.spatial"), a, Path("gone.sf")};
  form->StartUp();
  CommandLineParams.clear();
  ASSERT_EQ(Project.Count, 2);
  EXPECT_EQ(Project.ElProject[1].FileName, Path("rivers###.sf"));
  EXPECT_EQ(Project.ElProject[2].FileName, a);
  ASSERT_EQ(AttrNames->Count(), 2);
  EXPECT_EQ(AttrNames->GetVal(1), Path("rivers###.sf"));
  EXPECT_EQ(AttrNames->GetVal(2), a);
  GidroForm->SpeedButton1->Click();  // "Монотонность по Contours"
  EXPECT_TRUE(sys::FileExists(Path("rivers###_hydro.sf")));
  EXPECT_TRUE(sys::FileExists(Path("a_hydro.sf")));

  WriteSpatialSet(Path("lakes"), true);
  answers_.AnswerOpen({Path("lakes.bspatial")});
  form->OpenMaps->Click();
  ASSERT_EQ(Project.Count, 1);
  EXPECT_EQ(Project.ElProject[1].FileName, Path("lakes###.sf"));

  AttrNames->Clear();
  delete GidroForm;
  GidroForm = nullptr;
  delete form;
  ui::ClearMonitorsForTest();
  FirstTick = true;
  ClosingFlag = false;
  WorkOnCopy = workOnCopy;
}

// A list of files that are not maps, are damaged or are missing, opened
// from the File menu over open maps or named on the command line, names
// each file in one message, opens nothing (the open gives 0) and leaves the
// maps the user had open in their view; a map that opens but fails its
// frame checks is dropped after its own message and the maps closed for it
// come back.
TEST_F(MapWindowTest, BadFilesLeaveTheOpenMaps) {
  const std::string a = WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  const std::string b = WriteMap("b.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 1000, 500, 2000});
  Touch(Path("text.sf"));
  const std::string cut = WriteMap("cut.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(cut, bytes));
  ASSERT_TRUE(sys::WriteWholeFile(cut, bytes.substr(0, 100)));  // the header cut short
  ASSERT_TRUE(sys::WriteWholeFile(Path("empty.sf"), ""));
  const std::string noUnit = WriteMap("nounit.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
  PatchAt(noUnit, offsetof(BaseSFType, GaussUnit), uint8_t(0));
  uitest::App();
  ui::SetMonitorsForTest({});
  auto* form = new TSF_Form;
  form->TimerMig.SetEnabled(false);
  const bool workOnCopy = WorkOnCopy;
  ExeDir = dir_ + "/";
  IniDir = dir_ + "/Ini";
  MainClassifier = classif_.get();
  const std::string bad = kBadMapFileText;
  struct Case {
    std::vector<std::string> files;
    std::string message;
  } cases[] = {
      {{Path("text.sf")}, bad + Path("text.sf")},
      {{cut}, bad + cut},
      {{Path("empty.sf"), Path("gone.sf"), Path("text.sf")},
       bad + Path("empty.sf") + "\n" + kNoMapFileText + Path("gone.sf") + "\n" + bad + Path("text.sf")},
      {{noUnit}, noUnit + "  Не задана единица измерения Гаусса"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files[0]);
    ASSERT_EQ(Open({a, b}), 2);
    ASSERT_TRUE(ZoomToRect(TZoomButton::Left, TRect{300, 200, 300, 200}, true));
    const double k = KtekB;
    const KoefAfType g = Project.KoefGaussScr;
    const size_t asked = answers_.Questions().size();
    answers_.AnswerOpen(c.files);
    form->OpenMaps->Click();
    ASSERT_EQ(answers_.Questions().size(), asked + 2);  // the open dialog and one message
    EXPECT_EQ(answers_.Questions().back().text, c.message);
    ASSERT_EQ(Project.Count, 2);
    EXPECT_EQ(Project.ElProject[1].FileName, a);
    EXPECT_EQ(Project.ElProject[2].FileName, b);
    EXPECT_TRUE(Project.ElProject[1].SFFileOpen && Project.ElProject[2].SFFileOpen);
    EXPECT_EQ(ObjectCount(1), 1);
    EXPECT_DOUBLE_EQ(KtekB, k);
    EXPECT_DOUBLE_EQ(Project.KoefGaussScr.a, g.a);
    EXPECT_DOUBLE_EQ(Project.KoefGaussScr.c, g.c);
    EXPECT_DOUBLE_EQ(Project.KoefGaussScr.f, g.f);
    // The routine itself, and the one-file open, say that nothing opened.
    std::vector<std::string> files = c.files;
    EXPECT_EQ(OpenMapList(files), 0);
    EXPECT_FALSE(OpenMapFile(c.files[0]));
    EXPECT_EQ(Project.Count, 2);
    ASSERT_TRUE(CloseAllMaps());
  }
  // A good map beside a bad one opens; the bad one is named.
  answers_.AnswerOpen({Path("text.sf"), a});
  form->OpenMaps->Click();
  ASSERT_EQ(Project.Count, 1);
  EXPECT_EQ(Project.ElProject[1].FileName, a);
  EXPECT_EQ(answers_.Questions().back().text, bad + Path("text.sf"));
  ASSERT_TRUE(CloseAllMaps());
  // The start-up with a damaged map on the command line says so.
  const size_t asked = answers_.Questions().size();
  CommandLineParams = {cut};
  form->StartUp();
  CommandLineParams.clear();
  EXPECT_EQ(Project.Count, 0);
  ASSERT_EQ(answers_.Questions().size(), asked + 1);
  EXPECT_EQ(answers_.Questions().back().text, bad + cut);

  delete form;
  ui::ClearMonitorsForTest();
  FirstTick = true;
  ClosingFlag = false;
  WorkOnCopy = workOnCopy;
}

class WorkspaceRestoreTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    a_ = WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
    b_ = WriteMap("b.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 1000, 500, 2000});
    ASSERT_EQ(Open({a_, b_}), 2);
    ASSERT_TRUE(ZoomToRect(TZoomButton::Left, TRect{300, 200, 300, 200}, true));
    k_ = KtekB;
    g_ = Project.KoefGaussScr;
    ASSERT_TRUE(SaveWorkspace());
    ForgetMaps();
    KtekB = 0;
  }
  std::string a_, b_;
  double k_ = 0;
  KoefAfType g_{};
};

// The workspace written at close brings back its maps and view.
TEST_F(WorkspaceRestoreTest, RestoresMapsAndView) {
  ASSERT_TRUE(RestoreWorkspace());
  EXPECT_EQ(Project.Count, 2);
  EXPECT_EQ(KtekB, k_);
  EXPECT_EQ(std::memcmp(&g_, &Project.KoefGaussScr, sizeof g_), 0);
  EXPECT_EQ(RedrawState, 0);  // the next tick draws it
}

// Short, foreign and overlong files, missing maps and a map that fails to
// open restore nothing: no map is counted and none is left open.
TEST_F(WorkspaceRestoreTest, BadWorkspacesRestoreNothing) {
  const std::string ws = WorkspaceFileName();
  std::string good;
  ASSERT_TRUE(sys::ReadWholeFile(ws, good));
  const auto restoreWith = [&](const std::string& bytes) {
    EXPECT_TRUE(sys::WriteWholeFile(ws, bytes));
    const bool ok = RestoreWorkspace();
    const int32_t count = Project.Count;
    bool anyOpen = false;
    for (int i = 1; i <= 2; ++i) anyOpen = anyOpen || Project.ElProject[i].SFFileOpen;
    EXPECT_TRUE(ok || (count == 0 && !anyOpen));
    Project.Count = 0;
    return ok;
  };
  EXPECT_FALSE(restoreWith(good.substr(0, 50)));
  std::string foreign = good;
  foreign[0] = 102;
  EXPECT_FALSE(restoreWith(foreign));
  std::string overlong = good;
  overlong[4] = 3;  // three maps, two present
  EXPECT_FALSE(restoreWith(overlong));
  // The second map breaks after the first has opened.
  EXPECT_TRUE(sys::WriteWholeFile(b_, "broken"));
  EXPECT_FALSE(restoreWith(good));
  EXPECT_FALSE(Project.ElProject[1].SFFileOpen);
  ASSERT_TRUE(sys::DeleteFile(b_));
  EXPECT_FALSE(restoreWith(good));
}

// A saved scale that is not a finite positive number fits map 1 instead.
TEST_F(WorkspaceRestoreTest, UnusableScalesFitMapOne) {
  const std::string ws = WorkspaceFileName();
  for (double bad : {std::nan(""), 0.0, -1.0, HUGE_VAL}) {
    PatchAt(ws, 12, bad);
    ASSERT_TRUE(RestoreWorkspace()) << bad;
    EXPECT_EQ(Project.Count, 2);
    EXPECT_TRUE(std::isfinite(KtekB) && KtekB > 0) << bad;
    EXPECT_NEAR(KisxB, 1.0, 1e-9);
    ForgetMaps();
  }
}

// A workspace with a georeferenced raster opens it again and puts the
// raster layer back where it was; a raster that no longer opens restores
// nothing at all.
TEST_F(WorkspaceRestoreTest, RestoresRastersAndTheirLayer) {
  const std::string raster = a_.substr(0, a_.rfind('/')) + "/under.raster";
  ASSERT_TRUE(rtest::WriteRaster(raster, 3, 40, 30, [](uint32_t c, uint32_t r, uint8_t* p) {
    p[0] = uint8_t(c), p[1] = uint8_t(r), p[2] = 7;
  }));
  ASSERT_TRUE(rtest::WriteCorners(raster, 40, 30, 0, 500, 10));
  ASSERT_TRUE(RestoreWorkspace());
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{raster}));
  XRastrBeg = 5, YRastrBeg = 7, RastrScale = -4;
  ASSERT_TRUE(SaveWorkspace());
  ForgetMaps();
  ReleaseOpenRasters();
  RastrMode = false;
  XRastrBeg = YRastrBeg = 0, RastrScale = 1;

  ASSERT_TRUE(RestoreWorkspace());
  EXPECT_EQ(Project.Count, 2);
  EXPECT_EQ(RastrProject.CountRastrs, 1);
  EXPECT_TRUE(RastrMode);
  EXPECT_EQ(XRastrBeg, 5);
  EXPECT_EQ(YRastrBeg, 7);
  EXPECT_EQ(RastrScale, -4);
  ForgetMaps();
  ReleaseOpenRasters();
  RastrMode = false;

  ui::ScriptedInteraction s;
  ASSERT_TRUE(sys::WriteWholeFile(raster, "not a raster"));
  EXPECT_FALSE(RestoreWorkspace());
  EXPECT_EQ(Project.Count, 0);
  EXPECT_FALSE(Project.ElProject[1].SFFileOpen);
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  EXPECT_FALSE(RastrMode);
  XRastrBeg = YRastrBeg = 0, RastrScale = 1;
}

// Closing all maps deletes the workspace file.
TEST_F(WorkspaceRestoreTest, ClosingAllMapsDeletesTheWorkspace) {
  ASSERT_TRUE(RestoreWorkspace());
  EXPECT_TRUE(CloseAllMaps());
  EXPECT_EQ(Project.Count, 0);
  EXPECT_FALSE(sys::FileExists(WorkspaceFileName()));
  EXPECT_FALSE(RestoreWorkspace());
}
