// The program-wide work objects: made at start-up, emptied by the reset,
// freed at exit with open maps closed and every interface released once.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/UnDo.h"
#include "map_fixture.h"
#include "platform/gdi/bitmap.h"
#include "geokern/api/indices.h"
#include "platform/ui/application.h"
#include "raster_standins.h"

namespace {

using namespace standin;

// Records the order in which the neighbour objects' hooks run.
std::string gHookLog;

// The letter is a template argument, so the lambdas capture nothing. With 'G' the three hooks log
// "+G" when the objects are made, "~G" when they are reset and "-G" when they are freed.
template <char C>
TNeighbourObjHooks LoggingHooks() {
  return {[] { gHookLog += std::string("+") + C; }, [] { gHookLog += std::string("~") + C; },
          [] { gHookLog += std::string("-") + C; }};
}

// A file that cannot be opened reads as an empty string, so comparing two reads proves something
// only while the file exists. Binary mode keeps the bytes as they are on disk.
std::string ReadFile(const std::string& name) {
  std::ifstream f(sys::ToSystemPath(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Sets up two monitors and logging hooks but makes no objects: each test calls CreateGlobalObjects
// itself, and TearDown frees whatever is left.
class GlobalObjectsTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    // The second monitor runs from x 1920 to 3200, so it is 1280 wide and 1024 high. The largest
    // width and height are therefore 1920 and 1080; taking the right edge as a width would give
    // 3200.
    ui::SetMonitorsForTest({{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}});
    SetNeighbourObjHooks(TNeighbourObj::HydroGroups, LoggingHooks<'G'>());
    SetNeighbourObjHooks(TNeighbourObj::HydroGroup, LoggingHooks<'g'>());
    SetNeighbourObjHooks(TNeighbourObj::Triangulation, LoggingHooks<'T'>());
    SetNeighbourObjHooks(TNeighbourObj::OrientPriv, LoggingHooks<'O'>());
    SetNeighbourObjHooks(TNeighbourObj::TraceChain, LoggingHooks<'C'>());
    // This one has no create hook, so creation has to skip a null entry, and "P" shows up in the
    // log only for reset and free.
    SetNeighbourObjHooks(TNeighbourObj::TracePixels, {nullptr, [] { gHookLog += "~P"; }, [] { gHookLog += "-P"; }});
    // The log is a global that outlives a test, and the TearDown of the previous test writes to it
    // too.
    gHookLog.clear();
  }
  void TearDown() override {
    // Frees while the hooks are still set, so they run for the objects the test made. After a test
    // that has already freed them this is a repeated call, which must do no harm.
    FreeGlobalObjects();
    for (int i = 0; i < int(TNeighbourObj::Count); ++i) SetNeighbourObjHooks(TNeighbourObj(i), {});
    ui::ClearMonitorsForTest();
    MapDirTest::TearDown();
  }
};

TEST_F(GlobalObjectsTest, StartUpState) {
  // Two values are spoiled beforehand, so the checks below pass only if creation really sets them.
  SavedViews[4].NoData = false;
  MaxScreenWidth = 5;
  CreateGlobalObjects();
  EXPECT_EQ(gHookLog, "+G+g+T+O+C");
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  // Project slots count from 1, and every slot has its map object from the start, although no map
  // is open.
  for (int32_t i = 1; i <= kMaxProjectMaps; ++i) ASSERT_NE(Project.ElProject[i].SFFile, nullptr) << i;
  for (int32_t i = 1; i <= kSavedViews; ++i) EXPECT_TRUE(SavedViews[i].NoData) << i;
  EXPECT_EQ(MaxScreenWidth, 1920);
  EXPECT_EQ(MaxScreenHeight, 1080);
  EXPECT_EQ(DemUndefValue, 9999);
  EXPECT_EQ(DemOceanValue, 9998);
  EXPECT_TRUE(MetricCoords);
  EXPECT_EQ(SelectOnSearch, 0);
  EXPECT_EQ(RasterTileSize, 1024);
  for (void* p : {(void*)WorkMap, (void*)WorkMap2, (void*)WorkMetric, (void*)WorkMetric3D, (void*)EditLine,
                  (void*)EditLine2, (void*)ObjSpisok3, (void*)SpatIndex, (void*)GlobalProgress, (void*)MapUnDo,
                  (void*)GraphStyles, (void*)SelHoleCandidates, (void*)DemHisto, (void*)CoordTrans, (void*)Clipper,
                  (void*)SelHoleObjectsIndex, (void*)RasterFileList, (void*)ProfileCurve, (void*)ProfilePoints})
    EXPECT_NE(p, nullptr);
  for (gdi::Bitmap* b : {BackBuffer, OverlayBitmap, PreviewBitmap1, PreviewBitmap2, PreviewBitmap3})
    EXPECT_EQ(b->Format(), gdi::PixelFormat::pf24bit);
  // The raster and palette interfaces stay null after creation; they are filled only when
  // something is put into them.
  EXPECT_TRUE(CurrRaster == nullptr && AuxRaster == nullptr && OutRaster == nullptr && TraceRaster == nullptr &&
              CurrPalette == nullptr && OrigPalette == nullptr);

  // A second creation keeps the objects.
  TUnDo* const undo = MapUnDo;
  // Had the second call made new objects, pointers taken earlier would dangle or the first set
  // would leak.
  CreateGlobalObjects();
  EXPECT_EQ(MapUnDo, undo);

  // No monitor: the maxima are 0.
  ui::SetMonitorsForTest({});
  // Works out the maxima afresh, so nothing of the earlier 1920 by 1080 may remain.
  InitViewMouseVars();
  EXPECT_EQ(MaxScreenWidth, 0);
  EXPECT_EQ(MaxScreenHeight, 0);
}

TEST_F(GlobalObjectsTest, ResetEmptiesAllButTheEditLine) {
  CreateGlobalObjects();
  // Drops the "+" entries of the creation, leaving only what the reset logs.
  gHookLog.clear();
  const TPointDouble pts[] = {{1, 2}, {3, 4}};
  const int32_t cnt = 2;
  ASSERT_TRUE(EditLine->SetMetric(pts, &cnt, 1));
  ASSERT_TRUE(EditLine2->SetMetric(pts, &cnt, 1));
  ASSERT_TRUE(WorkMetric4->SetMetric(pts, &cnt, 1));
  ObjSpisok2->Add(TElSpis{});
  ASSERT_TRUE(SelHoles->AddVal(TPoint{10001, 5}));
  AttrValues->AddVal("x");
  ProfilePoints->AddVal(TXYZ{1, 2, 3});
  ASSERT_TRUE(InsertII64(SelHolesIndex, 77, 1));
  RasterFileList->AddVal("a.tif");
  MapUnDo->fCnt = MapUnDo->fCntCurr = 1;
  // A value is put into slot 2 as well as the count being raised: zeroing the count alone would
  // leave the old contents to reappear when the slot is used again.
  RastrProject.CountRastrs = 3;
  RastrProject.ElRastrs[2].PrivRastr->AddVal(1.0);

  ResetGlobalObjects();
  // EditLine keeps its two points while EditLine2, filled from the same data, is emptied.
  EXPECT_EQ(EditLine->CountPoints(), 2);
  EXPECT_EQ(EditLine2->CountPoints(), 0);
  EXPECT_EQ(WorkMetric4->CountPoints(), 0);
  EXPECT_EQ(ObjSpisok2->Count(), 0);
  EXPECT_EQ(SelHoles->Count(), 0);
  EXPECT_EQ(AttrValues->Count(), 0);
  EXPECT_EQ(ProfilePoints->Count(), 0);
  EXPECT_EQ(CountII64(SelHolesIndex), 0);
  EXPECT_EQ(RasterFileList->Count(), 0);
  EXPECT_EQ(MapUnDo->fCnt, 0);
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  EXPECT_EQ(RastrProject.ElRastrs[2].PrivRastr->Count(), 0);
  // The reset runs only the middle hook of each object, in the order of creation, with P last;
  // nothing is freed or made again.
  EXPECT_EQ(gHookLog, "~G~g~T~O~C~P");
}

TEST_F(GlobalObjectsTest, ExitClosesMapsAndReleasesEveryInterfaceOnce) {
  CreateGlobalObjects();
  WriteMap("a.sf", {MakeObj("31110000", '2', Line(3))});
  WriteMap("b.sf", {MakeObj("51100000", '1', Line(1))});
  // The bytes of all three files of each map are taken before it is opened, to compare with after
  // the exit.
  const std::string origA = ReadFile(Path("a.sf")) + ReadFile(Path("a.mf")) + ReadFile(Path("a.hf"));
  const std::string origB = ReadFile(Path("b.sf")) + ReadFile(Path("b.mf")) + ReadFile(Path("b.hf"));
  int n = 0;
  for (const char* name : {"a.sf", "b.sf"}) {
    TElProject& e = Project.ElProject[++n];
    int32_t err = 0;
    ASSERT_TRUE(e.SFFile->Open(Path(name).c_str(), true, err));
    e.SFFileOpen = true;
    ASSERT_TRUE(e.SFFile->GetNumbObject(1));
    // The edit makes the work copy differ from the original; without it, a free that wrote the
    // copy back would go unnoticed.
    ASSERT_TRUE(e.SFFile->SetCharCode("99999999"));  // a change on the work copy only
  }
  Project.Count = 2;
  std::vector<std::string> copies;
  for (const char* name : {"a.sf", "b.sf"}) {
    const TMapFileNames w = WorkCopyNames(Path(name));
    copies.insert(copies.end(), {w.SF, w.MF, w.HF});
  }
  // Proves the copies are there now, so that their absence later is the work of FreeGlobalObjects.
  for (const std::string& f : copies) ASSERT_TRUE(std::filesystem::exists(sys::ToSystemPath(f))) << f;
  WriteMap("c.sf", {MakeObj("51100000", '1', Line(1))});
  int32_t err = 0;
  // This map is open outside the project slots, so the free meets an open map there too.
  ASSERT_TRUE(WorkMap->Open(Path("c.sf").c_str(), false, err));

  TCalls calls[12];
  Hold(CurrRaster, new TStandInRaster(calls[0]));
  Hold(AuxRaster, new TStandInRaster(calls[1]));
  Hold(OutRaster, new TStandInRaster(calls[2]));
  Hold(TraceRaster, new TStandInRaster(calls[3]));
  Hold(CurrPalette, new TStandInPalette(calls[4]));
  Hold(OrigPalette, new TStandInPalette(calls[5]));
  Hold(RasterCorners, new TStandInCoords(calls[6]));
  Hold(RasterCorners2, new TStandInCoords(calls[7]));
  Hold(RastrProject.ElRastrs[1].FRaster, new TStandInRaster(calls[8]));
  Hold(RastrProject.ElRastrs[1].FPalette, new TStandInPalette(calls[9]));
  Hold(RastrProject.ElRastrs[1].RasterView, new TStandInView(calls[10]));
  // Slot 100 lies far beyond the CountRastrs of 1 set below, so the free has to visit slots past
  // the count to release it.
  Hold(RastrProject.ElRastrs[100].FRaster, new TStandInRaster(calls[11]));
  RastrProject.CountRastrs = 1;

  gHookLog.clear();
  FreeGlobalObjects();
  // A free is a full reset followed by the freeing: every "~" comes before the first "-".
  EXPECT_EQ(gHookLog, "~G~g~T~O~C~P-G-g-T-O-C-P");
  for (const std::string& f : copies) EXPECT_FALSE(std::filesystem::exists(sys::ToSystemPath(f))) << f;
  EXPECT_EQ(ReadFile(Path("a.sf")) + ReadFile(Path("a.mf")) + ReadFile(Path("a.hf")), origA);
  EXPECT_EQ(ReadFile(Path("b.sf")) + ReadFile(Path("b.mf")) + ReadFile(Path("b.hf")), origB);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(calls[i].Release, 1) << i;
    EXPECT_EQ(calls[i].Destroyed, 1) << i;
  }
  EXPECT_TRUE(CurrRaster == nullptr && RasterCorners2 == nullptr && DemHisto == nullptr && MapUnDo == nullptr &&
              WorkMap == nullptr && Project.ElProject[1].SFFile == nullptr && GlobalProgress == nullptr);

  // Freeing again releases nothing more.
  FreeGlobalObjects();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(calls[i].Release, 1) << i;
}

// The hidden windows run the routines from their create and destroy events;
// in a child process with an Application, so that the other tests of this
// program keep running without one.
void HiddenWindowsUnderApplication() {
  // Must be set before the Application is built; it lets the program start without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char arg0[] = "tests_mapstore";
  static char* argv[] = {arg0, nullptr};
  ui::Application app(argc, argv);
  auto* form = new TMyGlobalObjForm;
  EXPECT_EQ(form->Caption(), "MyGlobalObjForm");
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(MapUnDo, nullptr);
  // Building the form makes nothing yet; its create event does, and deleting the form frees the
  // objects again.
  form->Create();
  EXPECT_NE(MapUnDo, nullptr);
  EXPECT_NE(Project.ElProject[kMaxProjectMaps].SFFile, nullptr);
  delete form;
  EXPECT_EQ(MapUnDo, nullptr);
  EXPECT_EQ(Project.ElProject[1].SFFile, nullptr);

  auto* proc = new TSfProcForm;
  proc->Create();
  EXPECT_TRUE(ProcMetric != nullptr && ProcMetric2 != nullptr && ProcSpatIndex != nullptr);
  delete proc;
  EXPECT_TRUE(ProcMetric == nullptr && ProcMetric2 == nullptr && ProcSpatIndex == nullptr);
  // Ends the child at once, without running destructors of locals or statics. The parent sees only
  // the exit code, so failed expectations have to be carried in it.
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(GlobalObjectsTest, HiddenWindowsMakeAndFreeTheObjects) {
  // The threadsafe style runs the test binary anew for the child instead of going on from a fork,
  // so the child starts from a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(HiddenWindowsUnderApplication(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
