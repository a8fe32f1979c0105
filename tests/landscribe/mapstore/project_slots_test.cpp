// The slots of the map and raster tables: set up once, reset at exit, and
// emptied at exit with every raster interface still held released once.
#include "landscribe/mapstore/ProjectTables.h"
#include "map_fixture.h"

namespace {

// What the program did to one stand-in object.
struct TCalls {
  int AddRef = 0;
  int Release = 0;
  int Destroyed = 0;
};

// A reference count that records its calls; Destroy frees the stand-in.
template <class I>
class TCountedStandIn : public I {
 public:
  explicit TCountedStandIn(TCalls& c) : calls_(c) {}
  virtual ~TCountedStandIn() = default;
  int32_t AddRef() override {
    ++calls_.AddRef;
    return ++ref_;
  }
  int32_t Release() override {
    ++calls_.Release;
    if (--ref_ > 0) return ref_;
    ++calls_.Destroyed;
    delete this;
    return 0;
  }

 private:
  TCalls& calls_;
  int32_t ref_ = 0;
};

class TStandInRaster final : public TCountedStandIn<ITransformedRaster> {
 public:
  using TCountedStandIn::TCountedStandIn;
  int32_t GetImageWidth() override { return 0; }
  int32_t GetImageHeight() override { return 0; }
  int32_t GetTileWidth() override { return 0; }
  int32_t GetTileHeight() override { return 0; }
  int32_t GetCellSize() override { return 0; }
  int64_t GetFileSize() override { return 0; }
  bool GetPixel(int32_t, int32_t, void*) override { return false; }
  bool SetPixel(int32_t, int32_t, const void*) override { return false; }
  bool GetPixelBlock(int32_t, int32_t, int32_t, int32_t, void*) override { return false; }
  bool SetPixelBlock(int32_t, int32_t, int32_t, int32_t, const void*) override { return false; }
  void* GetTile(int32_t, int32_t) override { return nullptr; }
  IRaster* Fork(bool) override { return nullptr; }
  bool ColRow2XY(base::VERTEX*, const base::VERTEX*, int32_t) override { return false; }
  bool XY2ColRow(base::VERTEX*, const base::VERTEX*, int32_t) override { return false; }
  bool IsReady() override { return true; }
  bool Reload() override { return false; }
};

class TStandInPalette final : public TCountedStandIn<IPalette> {
 public:
  using TCountedStandIn::TCountedStandIn;
  int32_t ToRgb(void*, const void*, int32_t, int32_t) override { return 0; }
  int32_t Size() override { return 0; }
  bool SetValue(int32_t, const PALETTERGB*) override { return false; }
  bool GetValue(PALETTERGB*, int32_t) override { return false; }
};

class TStandInView final : public TCountedStandIn<IRasterView> {
 public:
  using TCountedStandIn::TCountedStandIn;
  bool Raster2Dc(gdi::Canvas*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, IPalette*,
                 uint32_t) override {
    return false;
  }
  bool Prepare(gdi::Canvas*, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
  void* Buffer() override { return nullptr; }
  int32_t BufferSize() override { return 0; }
  int32_t CellSize() override { return 0; }
  bool Draw(gdi::Canvas*, int32_t, int32_t, IPalette*, uint32_t) override { return false; }
  int32_t Width() override { return 0; }
  int32_t Height() override { return 0; }
  void Destroy() override {}
  bool PrepareRounded(gdi::Canvas*, int32_t, int32_t, int32_t, int32_t, double) override { return false; }
};

// Puts an object into a slot as the raster window does: taking a reference.
template <class I, class S>
void Hold(I*& Slot, S* Obj) {
  Obj->AddRef();
  Slot = Obj;
}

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
