// The raster layer under the maps: the split of the back-buffer offset by
// the zoom step, the window each raster is asked for, a generated raster
// drawn under a map, the colour-separation preview and the grid.
#include <cstring>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "map_window_fixture.h"
#include "platform/gdi/canvas.h"

using namespace mwtest;

namespace {

constexpr gdi::Color kLeft = 0x1E140A, kRight = 0x3264C8, kGreen = 0x00FF00;

// A raster view that records the window it is asked to draw and fills it
// with one colour.
class TRecordingView final : public IRasterView {
 public:
  int32_t AddRef() override { return ++ref; }
  int32_t Release() override { return --ref; }
  bool Raster2Dc(gdi::Canvas* dc, int32_t col, int32_t row, int32_t width, int32_t height, int32_t rasterCol,
                 int32_t rasterRow, int32_t scale, IPalette* palette, uint32_t) override {
    calls.push_back({col, row, width, height, rasterCol, rasterRow, scale});
    lastPalette = palette;
    dc->brush.style = gdi::BrushStyle::Solid;
    dc->brush.color = kRight;
    dc->FillRect(gdi::Rect{col, row, col + 4, row + 4});
    return true;
  }
  bool Prepare(gdi::Canvas*, int32_t, int32_t, int32_t, int32_t, int32_t) override { throw "RView. Error while"; }
  void* Buffer() override { return nullptr; }
  int32_t BufferSize() override { return 0; }
  int32_t CellSize() override { return 2; }
  bool Draw(gdi::Canvas*, int32_t, int32_t, IPalette*, uint32_t) override { return false; }
  int32_t Width() override { return 0; }
  int32_t Height() override { return 0; }
  void Destroy() override {}
  bool PrepareRounded(gdi::Canvas*, int32_t, int32_t, int32_t, int32_t, double) override { return false; }

  struct TCall {
    int32_t col, row, width, height, rasterCol, rasterRow, scale;
  };
  std::vector<TCall> calls;
  IPalette* lastPalette = nullptr;
  int32_t ref = 0;
};

// Colour classes that accept one colour (or every colour) and count the
// palette statistics asked for.
class TOneColourClasses final : public ICDivClasses {
 public:
  bool IsColorIn(uint32_t Color) override { return all || Color == accepted; }
  bool Color_Pal(int32_t& Index, uint32_t Color) override {
    Index = Color == accepted ? 7 : -1;
    return Index >= 0;
  }
  bool AddStatPal(int32_t Index) override {
    ++stat[Index & 255];
    return true;
  }
  void ClearStatPal() override { std::memset(stat, 0, sizeof stat); }
  uint32_t accepted = 0;
  bool all = false;
  int32_t stat[256] = {};
};

class RasterLayerTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    saved_[0] = RastrScalePow2;
    saved_[1] = DemHistoOnShift;
    saved_[2] = ShowBLGrid;
    XRastrBeg = YRastrBeg = 0;
  }
  void TearDown() override {
    for (int32_t n = 1; n <= RastrProject.CountRastrs; ++n) {
      TElRastrs& el = RastrProject.ElRastrs[n];
      ReleaseInterface(el.FRaster);
      ReleaseInterface(el.FPalette);
      el.RasterView = nullptr;  // the test's own
      el.FlagPiramid = el.Visible = false;
      el.XrastrBeg = el.YrastrBeg = 0;
    }
    RastrProject.CountRastrs = 0;
    ReleaseInterface(CurrRaster);
    RastrMode = TraceRasterShown = CDivShowResult = CDivShowNoRaster = false;
    CDivClasses = nullptr;
    RastrScalePow2 = saved_[0];
    DemHistoOnShift = saved_[1];
    ShowBLGrid = saved_[2];
    MapWindowTest::TearDown();
  }

  // A 100 x 50 raster of Cell-byte cells (row by row in Cells),
  // georeferenced over easting 0..1000 and northing 0..500.
  std::string WriteGeoRaster(const std::string& Name, int32_t Cell, const void* Cells) {
    const std::string p = Path(Name + ".raster");
    EXPECT_TRUE(CreateRaster(p.c_str(), 100, 50, 32, 32, Cell, 0));
    IRaster* r = OpenRaster(p.c_str(), 1, 0);
    EXPECT_NE(r, nullptr);
    r->AddRef();
    EXPECT_TRUE(r->SetPixelBlock(0, 0, 100, 50, Cells));
    r->Release();
    const BOUND b{0, 0, 1000, 500};
    EXPECT_TRUE(WriteRasterBound(Path(Name + ".corners").c_str(), 100, 50, &b));
    return p;
  }
  // The left half kLeft, the right half kRight.
  std::string MakeRaster() {
    std::vector<uint8_t> cells(100 * 50 * 3);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x) {
        const gdi::Color c = x < 50 ? kLeft : kRight;
        uint8_t* cell = &cells[size_t(3 * (y * 100 + x))];
        cell[0] = uint8_t(c);
        cell[1] = uint8_t(c >> 8);
        cell[2] = uint8_t(c >> 16);
      }
    return WriteGeoRaster("r", 3, cells.data());
  }

  void OpenRasterInSlot1(const std::string& P) {
    TElRastrs& el = RastrProject.ElRastrs[1];
    // As the raster window opens a ".raster": its easting-first ".corners"
    // read into (northing, easting).
    el.FRaster = OpenTransformedRaster(P.c_str(), true, true);
    ASSERT_NE(el.FRaster, nullptr);
    el.FRaster->AddRef();
    el.Visible = true;
    RastrProject.CountRastrs = 1;
    CurrRaster = OpenTransformedRaster(P.c_str(), true, true);
    CurrRaster->AddRef();
    RastrMode = true;
  }

  bool saved_[3];
};

}  // namespace

// The DEM palette stretches black to white over the heights in view; a
// current raster that is no DEM, or a view that fails, keeps the palette.
TEST_F(RasterLayerTest, DemPaletteFollowsTheHeightsInView) {
  std::vector<int16_t> h(100 * 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) h[size_t(y * 100 + x)] = int16_t(100 + x);
  const std::string p = WriteGeoRaster("dem", 2, h.data());
  OpenRasterInSlot1(p);
  TElRastrs& el = RastrProject.ElRastrs[1];
  IRasterView* view = OpenRasterView(p.c_str());
  ASSERT_NE(view, nullptr);
  view->AddRef();
  el.RasterView = view;
  el.FlagPiramid = true;
  RastrScale = 1;
  ASSERT_TRUE(FitDemPalette());
  ASSERT_NE(el.FPalette, nullptr);
  const auto grey = [&](int32_t height) {
    PALETTERGB c{};
    EXPECT_TRUE(el.FPalette->GetValue(&c, height));
    return int(c.r) + c.g + c.b;
  };
  EXPECT_EQ(grey(99), 0);
  EXPECT_EQ(grey(200), 3 * 255);
  EXPECT_GT(grey(180), grey(120));
  // A view that fails keeps the palette; without a view nothing is needed.
  IPalette* kept = el.FPalette;
  TRecordingView failing;
  el.RasterView = &failing;
  EXPECT_FALSE(FitDemPalette());
  EXPECT_EQ(el.FPalette, kept);
  el.FlagPiramid = false;
  EXPECT_TRUE(FitDemPalette());
  RastrMode = false;
  EXPECT_FALSE(FitDemPalette());
  el.RasterView = nullptr;
  view->Release();
}

// The split of the back-buffer offset: whole raster columns to the left of
// the view origin and the pixel where the first one starts.
TEST_F(RasterLayerTest, SplitOfTheBufferOffset) {
  struct {
    int32_t step;
    bool pow2;
    int32_t offset;
    int32_t colShift, destX, stepAfter;
  } rows[] = {
      {3, false, 500, 166, 2, 3},    // three screen pixels a column
      {-4, false, 500, 2000, 0, -4},  // every fourth column
      {0, false, 500, 500, 0, 0},    // 0 and -1 count as 1
      {-1, false, 500, 500, 0, -1},
      {1, false, 500, 500, 0, 1},
      {3, true, 500, 125, 0, 4},     // snapped to 4, the step itself changed
      {-5, true, 300, 1200, 0, -4},
      {5000, true, 300, 0, 300, 2048},
  };
  for (const auto& r : rows) {
    RastrScalePow2 = r.pow2;
    RastrScale = r.step;
    BufOffsetX = r.offset;
    BufOffsetY = r.offset + 7;
    const TRasterSplit s = SplitBufferOffset();
    EXPECT_EQ(s.ColShift, r.colShift) << r.step;
    EXPECT_EQ(s.DestX, r.destX) << r.step;
    EXPECT_EQ(RastrScale, r.stepAfter) << r.step;
    const int32_t k = r.stepAfter == 0 || r.stepAfter == -1 ? 1 : r.stepAfter;
    EXPECT_EQ(s.RowShift, k > 0 ? (r.offset + 7) / k : (r.offset + 7) * -k) << r.step;
  }
}

// Each visible raster is asked for the window whose first column is the
// view's origin less its own origin less the shift, at the split's pixel;
// hidden rasters are skipped, and a view that throws leaves the pass.
TEST_F(RasterLayerTest, RastersAreAskedForTheViewWindow) {
  TRecordingView v1, v2;
  for (int n = 1; n <= 2; ++n) {
    TElRastrs& el = RastrProject.ElRastrs[n];
    el.FlagPiramid = true;
    el.RasterView = n == 1 ? &v1 : &v2;
    el.Visible = true;
    el.XrastrBeg = 10 * n;
    el.YrastrBeg = 20 * n;
  }
  RastrProject.CountRastrs = 2;
  RastrMode = true;
  RastrScalePow2 = false;
  RastrScale = 3;
  XRastrBeg = 1000;
  YRastrBeg = 2000;
  ASSERT_TRUE(ResizeViewBuffers(1000, 600));  // offsets 500 and 300
  DrawRasterLayer();
  ASSERT_EQ(v1.calls.size(), 1u);
  ASSERT_EQ(v2.calls.size(), 1u);
  const auto& c = v2.calls[0];
  EXPECT_EQ(c.col, 2);
  EXPECT_EQ(c.row, 0);
  EXPECT_EQ(c.width, BackBuffer->Width());
  EXPECT_EQ(c.rasterCol, 1000 - 20 - 166);
  EXPECT_EQ(c.rasterRow, 2000 - 40 - 100);
  EXPECT_EQ(c.scale, 3);
  EXPECT_EQ(BackBuffer->Pixel(2, 0), kRight);
  RastrProject.ElRastrs[1].Visible = false;
  RastrScale = -4;
  DrawRasterLayer();
  EXPECT_EQ(v1.calls.size(), 1u);
  ASSERT_EQ(v2.calls.size(), 2u);
  EXPECT_EQ(v2.calls[1].rasterCol, 1000 - 20 - 2000);
  EXPECT_EQ(v2.calls[1].col, 0);
  // Outside raster mode nothing is drawn.
  RastrMode = false;
  DrawRasterLayer();
  EXPECT_EQ(v2.calls.size(), 2u);
}

// A generated raster under a map: its two halves at the view origin, the
// map's line over it, grey beyond it. With no map open nothing is drawn.
TEST_F(RasterLayerTest, GeneratedRasterUnderAMap) {
  AddStyle("31100000", 2, "x 0 2 2 " + std::to_string(kGreen) + " Solid 1 0");
  WriteMap("m.sf", {Obj("31100000", '2', {TXYZ{250, 100, 0}, TXYZ{250, 900, 0}})}, {0, 0, 500, 1000});
  ASSERT_EQ(Open({Path("m.sf")}), 1);
  OpenRasterInSlot1(MakeRaster());
  RastrScale = 1;
  RedrawMap();
  EXPECT_EQ(Px(20, 10), kLeft);
  EXPECT_EQ(Px(80, 40), kRight);
  EXPECT_EQ(Px(99, 49), kRight);
  EXPECT_EQ(Px(100, 10), kMapBackground);
  EXPECT_EQ(Px(20, 50), kMapBackground);
  EXPECT_GE(Count(kGreen, 50, 22, 51, 28), 1);
  EXPECT_EQ(Count(kGreen, 50, 0, 51, 20), 0);
  // Zoomed in twice: each cell two by two.
  RastrScalePow2 = false;
  RastrScale = 2;
  RedrawMap();
  EXPECT_EQ(Px(99, 10), kLeft);
  EXPECT_EQ(Px(100, 10), kRight);
  EXPECT_EQ(Px(199, 99), kRight);
  EXPECT_EQ(Px(200, 10), kMapBackground);
  {
    gdi::Bitmap shot(220, 120);
    ASSERT_TRUE(shot.canvas().BitBlt(0, 0, 220, 120, BackBuffer->canvas(), BufOffsetX, BufOffsetY, gdi::SRCCOPY));
    ASSERT_TRUE(shot.SaveToPngFile(sys::TempDir() + "/ls_raster_layer.png"));
  }
  // Key B: the trace raster alone, in raster 1's grid.
  std::vector<uint8_t> bytes(100 * 50, 200);
  TraceRaster = OpenTransformedRaster(WriteGeoRaster("t", 1, bytes.data()).c_str(), true, false);
  ASSERT_NE(TraceRaster, nullptr);
  TraceRaster->AddRef();
  TraceRasterShown = true;
  RedrawMap();
  EXPECT_EQ(Px(20, 10), 0xC8C8C8u);
  EXPECT_EQ(Px(150, 10), 0xC8C8C8u);
  EXPECT_EQ(Px(200, 10), kMapBackground);
  TraceRasterShown = false;
  ReleaseInterface(TraceRaster);
  EXPECT_TRUE(CloseAllMaps());
  BackBuffer->Fill(0x123456);
  RedrawMap();
  EXPECT_EQ(Px(20, 10), 0x123456u);
}

// The separation preview: on grey without the raster only the accepted
// pixels show, in the preview colour; over the raster the others keep
// theirs. The share counts the accepted pixels, 100 when all are.
TEST_F(RasterLayerTest, SeparationPreview) {
  TOneColourClasses classes;
  classes.accepted = kLeft;
  CDivClasses = &classes;
  gdi::Bitmap b(40, 10);
  const auto paint = [&] {
    b.Fill(kRight);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) b.SetPixel(x, y, kLeft);
  };
  paint();
  CDivShowNoRaster = true;
  DrawCDivPreview(b);
  EXPECT_EQ(b.Pixel(5, 5), CDivPreviewColor);
  EXPECT_EQ(b.Pixel(20, 5), kMapBackground);
  EXPECT_NEAR(double(CDivPixelShare), 25.0, 1e-12);
  paint();
  CDivShowNoRaster = false;
  DrawCDivPreview(b);
  EXPECT_EQ(b.Pixel(5, 5), CDivPreviewColor);
  EXPECT_EQ(b.Pixel(20, 5), kRight);
  // Palette statistics only with a current palette.
  EXPECT_EQ(classes.stat[7], 0);
  IPaletteEx* pal = BuildPaletteRgb(nullptr, 256);
  ASSERT_NE(pal, nullptr);
  pal->AddRef();
  CurrPalette = pal;
  classes.all = true;
  CDivShowNoRaster = true;
  paint();
  DrawCDivPreview(b);
  EXPECT_EQ(classes.stat[7], 100);
  EXPECT_EQ(CDivPixelShare, 100);
  for (int x = 0; x < 40; x += 13) EXPECT_EQ(b.Pixel(x, 9), CDivPreviewColor);
  ReleaseInterface(CurrPalette);
}

// The grid of geographic lines lies on the raster: a line of equal
// northing every 100 metres and of equal easting every 200 across the view,
// dotted yellow; a step of 0 or less draws nothing.
TEST_F(RasterLayerTest, GridFollowsTheRaster) {
  OpenRasterInSlot1(MakeRaster());
  RastrScale = 1;
  ASSERT_TRUE(ResizeViewBuffers(100, 50));
  ClearBackBuffer();
  DrawRasterGrid(BackBuffer->canvas(), 0, 100);
  EXPECT_EQ(Count(gdi::clYellow, 0, 0, 100, 50), 0);
  DrawRasterGrid(BackBuffer->canvas(), 100, 200);
  // Northing 400 is row 9.5, easting 200 column 19.5.
  int rowHits = 0, colHits = 0;
  for (int y = 8; y <= 11; ++y) rowHits = std::max(rowHits, Count(gdi::clYellow, 0, y, 100, y + 1));
  for (int x = 18; x <= 21; ++x) colHits = std::max(colHits, Count(gdi::clYellow, x, 0, x + 1, 50));
  EXPECT_GE(rowHits, 30);
  EXPECT_LT(rowHits, 100);  // dotted
  EXPECT_GE(colHits, 15);
  EXPECT_EQ(Count(gdi::clYellow, 0, 2, 100, 3), 0);
}
