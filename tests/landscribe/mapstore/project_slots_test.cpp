// The slots of the map and raster tables: set up once, reset at exit, and
// emptied at exit with every raster interface still held released once.
#include "landscribe/mapstore/ProjectTables.h"
#include "map_fixture.h"
#include "raster_standins.h"

namespace {

using namespace standin;

class ProjectSlotsTest : public MapDirTest {
 protected:
  void TearDown() override {
    FreeProjectSlots();
    MapDirTest::TearDown();
  }
};

TEST_F(ProjectSlotsTest, SetUpResetAndEmptied) {
  CreateProjectSlots();
  ASSERT_EQ(Project.Count, 0);
  EXPECT_TRUE(Project.KoefScreenPlace.NoData);
  EXPECT_EQ(Project.KoefBackBuf.Current, 0);
  for (int32_t i = 1; i <= kMaxProjectMaps; ++i) {
    const TElProject& e = Project.ElProject[i];
    ASSERT_TRUE(e.SFFile != nullptr && e.RankOut != nullptr && e.CreateSFFile) << i;
    ASSERT_FALSE(e.SFFileOpen || e.SFFileVisible) << i;
  }
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  for (int32_t i = 1; i <= kMaxProjectRastrs; ++i) {
    const TElRastrs& e = RastrProject.ElRastrs[i];
    ASSERT_TRUE(e.PrivRastr != nullptr && e.PrivSurf != nullptr) << i;
    ASSERT_TRUE(e.FlagFrm && !e.FlagPiramid && !e.FlagPalette) << i;
    ASSERT_TRUE(e.RasterView == nullptr && e.FRaster == nullptr && e.FPalette == nullptr) << i;
  }

  // Two maps open, as the map window opens them; two rasters held.
  WriteMap("a.sf", {MakeObj("32500000", '3', Line(3)), MakeObj("31110000", '2', Line(3))});
  ISFFile* const slot1 = Project.ElProject[1].SFFile;
  for (int32_t i = 1; i <= 2; ++i) {
    TElProject& e = Project.ElProject[i];
    int32_t err = 0;
    ASSERT_TRUE(e.SFFile->Open(Path("a.sf").c_str(), false, err));
    e.SFFileOpen = e.SFFileVisible = true;
    e.RankOut->Clear();
    e.RankOut->Rank(e.SFFile, true);
    e.CountObj = 2;
  }
  Project.Count = 2;
  Project.KoefScreenPlace.NoData = false;
  Project.KoefBackBuf.Current = 3;
  TCalls raster, palette, view, palette2;
  Hold(RastrProject.ElRastrs[1].FRaster, new TStandInRaster(raster));
  Hold(RastrProject.ElRastrs[1].FPalette, new TStandInPalette(palette));
  Hold(RastrProject.ElRastrs[1].RasterView, new TStandInView(view));
  Hold(RastrProject.ElRastrs[100].FPalette, new TStandInPalette(palette2));
  RastrProject.ElRastrs[1].PrivRastr->AddVal(1.5);
  RastrProject.ElRastrs[1].PrivSurf->AddVal(2.5);
  RastrProject.CountRastrs = 2;

  // The reset closes the maps and empties the lists; the slots keep their
  // objects and the rasters their interfaces.
  ResetProjectSlots();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_TRUE(Project.KoefScreenPlace.NoData);
  EXPECT_EQ(Project.KoefBackBuf.Current, 0);
  for (int32_t i = 1; i <= 2; ++i) {
    const TElProject& e = Project.ElProject[i];
    EXPECT_FALSE(e.SFFileOpen);
    EXPECT_EQ(e.CountObj, 0);
    for (int32_t k = 1; k <= kRankLists; ++k) EXPECT_EQ(e.RankOut->SpisCont[k].Count(), 0);
    EXPECT_FALSE(e.SFFile->Reset());  // closed
  }
  EXPECT_EQ(Project.ElProject[1].SFFile, slot1);
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  EXPECT_EQ(RastrProject.ElRastrs[1].PrivRastr->Count(), 0);
  EXPECT_EQ(RastrProject.ElRastrs[1].PrivSurf->Count(), 0);
  EXPECT_EQ(raster.Release + palette.Release + view.Release + palette2.Release, 0);

  // Emptied at exit: each held interface released exactly once and its
  // slot set to none; the map objects freed.
  FreeProjectSlots();
  for (const TCalls* c : {&raster, &palette, &view, &palette2}) {
    EXPECT_EQ(c->AddRef, 1);
    EXPECT_EQ(c->Release, 1);
    EXPECT_EQ(c->Destroyed, 1);
  }
  EXPECT_TRUE(RastrProject.ElRastrs[1].FRaster == nullptr && RastrProject.ElRastrs[1].FPalette == nullptr &&
              RastrProject.ElRastrs[1].RasterView == nullptr && RastrProject.ElRastrs[100].FPalette == nullptr);
  EXPECT_TRUE(Project.ElProject[1].SFFile == nullptr && Project.ElProject[1].RankOut == nullptr);
  EXPECT_FALSE(Project.ElProject[1].CreateSFFile);

  // Emptying twice releases nothing more.
  FreeProjectSlots();
  EXPECT_EQ(raster.Release + palette.Release + view.Release + palette2.Release, 4);
}

}  // namespace
