// The set of open maps: opening, adding, repeated files, the command line
// and the workspace restore.
#include <fstream>

#include "landscribe/mapstore/SfFile.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "map_window_fixture.h"
#include "platform/sys/file.h"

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

class WorkspaceRestoreTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    a_ = WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame);
    b_ = WriteMap("b.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 1000, 500, 2000});
    ASSERT_EQ(Open({a_, b_}), 2);
    ZoomToRect(TZoomButton::Left, TRect{300, 200, 300, 200}, true);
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
  sys::DeleteFile(b_);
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
  CloseAllMaps();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_FALSE(sys::FileExists(WorkspaceFileName()));
  EXPECT_FALSE(RestoreWorkspace());
}
