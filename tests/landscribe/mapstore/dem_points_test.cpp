// Height points and DEMs: level thinning and the cluster pass, one point per
// block of cells, heights written into cells, and the refusals of bad input.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/DemPoints.h"
#include "landscribe/mapstore/SfFile.h"
#include "mapops_fixture.h"
#include "platform/ui/application.h"

namespace {

// A DEM in memory: 16-bit cells, column x = X0 + col * D (easting), row y =
// Y0 - row * D (northing); without a georeference both conversions fail.
// A skewed one places cells with steps that are not whole, so that sums of
// places round and show the order they were added in (it is not inverted).
class TMemDem final : public ITransformedRaster {
 public:
  TMemDem(int32_t w, int32_t h, bool geo = true, bool skew = false)
      : w_(w), h_(h), geo_(geo), skew_(skew), cells_(size_t(w) * size_t(h), 0) {}
  static constexpr double X0 = 500000, Y0 = 6000000, D = 10;
  int16_t& At(int32_t c, int32_t r) { return cells_[size_t(r) * size_t(w_) + size_t(c)]; }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int32_t GetImageWidth() override { return w_; }
  int32_t GetImageHeight() override { return h_; }
  int32_t GetTileWidth() override { return w_; }
  int32_t GetTileHeight() override { return h_; }
  int32_t GetCellSize() override { return cellSize_; }
  int64_t GetFileSize() override { return 0; }
  bool GetPixel(int32_t c, int32_t r, void* v) override {
    if (!In(c, r) || !Readable(c)) return false;
    *static_cast<int16_t*>(v) = At(c, r);
    return true;
  }
  bool SetPixel(int32_t c, int32_t r, const void* v) override {
    if (!In(c, r)) return false;
    At(c, r) = *static_cast<const int16_t*>(v);
    return true;
  }
  // Refused unless block reads are on; then the cells of unreadable
  // columns are left as they were, as a raster leaves a tile it cannot read.
  bool GetPixelBlock(int32_t l, int32_t t, int32_t w, int32_t h, void* buf) override {
    if (!blocks_ || !In(l, t) || !In(l + w - 1, t + h - 1)) return false;
    ++blockReads_;
    int16_t* out = static_cast<int16_t*>(buf);
    for (int32_t r = t; r < t + h; ++r)
      for (int32_t c = l; c < l + w; ++c, ++out)
        if (Readable(c)) *out = At(c, r);
    return true;
  }
  bool SetPixelBlock(int32_t, int32_t, int32_t, int32_t, const void*) override { return false; }
  void* GetTile(int32_t, int32_t) override { return nullptr; }
  IRaster* Fork(bool) override { return nullptr; }
  // Block reads answered from now on; cells of columns From .. To - 1 can
  // no longer be read.
  void SetBlockReads(bool on) { blocks_ = on; }
  void SetUnreadableColumns(int32_t From, int32_t To) {
    unreadFrom_ = From;
    unreadTo_ = To;
  }
  int32_t BlockReads() const { return blockReads_; }
  // The cell size the raster reports (its cells stay 16-bit here).
  void SetCellSize(int32_t Bytes) { cellSize_ = Bytes; }
  bool ColRow2XY(base::VERTEX* dst, const base::VERTEX* src, int32_t n) override {
    if (!geo_) return false;
    for (int32_t i = 0; i < n; ++i)
      dst[i] = skew_ ? base::VERTEX{X0 + src[i].x * 0.37 + src[i].y * 0.011, Y0 - src[i].y * 0.29 + src[i].x * 0.007}
                     : base::VERTEX{X0 + src[i].x * D, Y0 - src[i].y * D};
    return true;
  }
  bool XY2ColRow(base::VERTEX* dst, const base::VERTEX* src, int32_t n) override {
    if (!geo_) return false;
    for (int32_t i = 0; i < n; ++i) dst[i] = {(src[i].x - X0) / D, (Y0 - src[i].y) / D};
    return true;
  }
  bool IsReady() override { return true; }
  bool Reload() override { return false; }

 private:
  bool In(int32_t c, int32_t r) const { return c >= 0 && r >= 0 && c < w_ && r < h_; }
  bool Readable(int32_t c) const { return c < unreadFrom_ || c >= unreadTo_; }
  int32_t w_, h_;
  bool geo_, skew_;
  bool blocks_ = false;
  int32_t unreadFrom_ = 0, unreadTo_ = 0, blockReads_ = 0, cellSize_ = 2;
  std::vector<int16_t> cells_;
};

class DemPointsTest : public MapOpsTest {
 protected:
  static TSfRawObject HeightPoint(double x, double y, const std::string& h, const char* code = "12500000") {
    return MakeObj(code, '1', {{x, y, 0}}, h == "-" ? std::string() : "141:" + h + "/");
  }
  // The heights left in a map, in record order.
  std::vector<std::string> Heights(const std::string& name) {
    std::vector<std::string> out;
    for (const TReadObj& o : ReadMap(Path(name))) out.push_back(o.Attr);
    return out;
  }
  // A new map that DemToHeightPoints fills; the points read back.
  bool DemMap(TMemDem& dem, int32_t mode, int32_t block, std::vector<TReadObj>& out) {
    if (!sf_->NewMap(Path("dem.sf").c_str()) || !sf_->Reset()) return false;
    const bool made = DemToHeightPoints(&dem, mode, sf_, block, "12500000");
    const bool ok = sf_->SaveToFile(Path("dem.sf").c_str()) && made;
    sf_->Close();
    out = ReadMap(Path("dem"));
    return ok;
  }
};

TEST_F(DemPointsTest, ThinsHeightsNearLevels) {
  // Step 20, Shift 10, Tol 1: levels 10, 30, 50...; bad heights stay.
  struct Case {
    const char* h;
    bool kept;
  } cases[] = {{"9.2", false}, {"11.0", false}, {"29.5", false}, {"20.0", true},
               {"35.0", true}, {"", true},      {"abc", true},   {"-", true}};
  std::vector<TSfRawObject> objs;
  for (size_t i = 0; i < std::size(cases); ++i) objs.push_back(HeightPoint(100.0 * double(i), 0, cases[i].h));
  objs.push_back(HeightPoint(900, 0, "10", "31100000"));  // another code
  MakeMap("m", objs);
  ASSERT_TRUE(OpenMap("m"));
  int32_t count = -1;
  ASSERT_TRUE(ThinDemPoints("125*", sf_, count, 20, 10, 1, 0, 5));
  EXPECT_EQ(count, 3);
  ASSERT_TRUE(sf_->SaveToFile(Path("m.sf").c_str()));
  sf_->Close();
  std::vector<std::string> want;
  for (const Case& c : cases)
    if (c.kept) want.push_back(c.h[0] == '-' ? std::string() : "141:" + std::string(c.h) + "/");
  want.push_back("141:10/");
  EXPECT_EQ(Heights("m"), want);
}

// The progress window's caption tells which passes ran: with Radius 0 the
// cluster pass does not start. In a child process with an Application (the
// window exists only under one), so that the other tests keep running
// without it.
void ThinningCaptions(ISFFile* SF, const std::string& File) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char arg0[] = "tests_mapstore";
  static char* argv[] = {arg0, nullptr};
  ui::Application app(argc, argv);
  int32_t err = 0;
  int32_t count = -1;
  EXPECT_TRUE(SF->Open(File.c_str(), false, err));
  EXPECT_TRUE(ThinDemPoints("*", SF, count, 20, 10, 1, 0, 5));
  EXPECT_EQ(ProgressForm()->Caption(), "Прореживание точек DEM");
  EXPECT_FALSE(ProgressForm()->Visible());
  EXPECT_TRUE(ThinDemPoints("*", SF, count, 20, 10, 1, 1.5, 5));
  EXPECT_EQ(ProgressForm()->Caption(), "Удаление скоплений...");
  EXPECT_GT(count, 0);
  SF->Close();
  FreeProgressForm();
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(DemPointsTest, ProgressCaptionsOfThePasses) {
  std::vector<TSfRawObject> objs;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) objs.push_back(HeightPoint(x, y, "20"));
  MakeMap("c", objs);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ThinningCaptions(sf_, Path("c.sf")), ::testing::ExitedWithCode(0), "");
}

TEST_F(DemPointsTest, RefusesStepBelowACentimetre) {
  MakeMap("m", {HeightPoint(0, 0, "10")});
  ASSERT_TRUE(OpenMap("m"));
  int32_t count = -1;
  for (double step : {0.0, -5.0, 0.001}) {
    EXPECT_FALSE(ThinDemPoints("*", sf_, count, step, 10, 1, 0, 5)) << step;
    EXPECT_EQ(count, 0);
  }
  EXPECT_FALSE(ThinDemPoints("*", nullptr, count, 20, 10, 1, 0, 5));
  sf_->Close();
  EXPECT_EQ(ReadMap(Path("m")).size(), 1u);
}

TEST_F(DemPointsTest, ClusterPassDeletesSurroundedPoints) {
  // A 5 x 5 grid of equal heights 1 m apart, all off the levels: with a
  // radius the inner points go until none is surrounded; radius 0 keeps all.
  std::vector<TSfRawObject> objs;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) objs.push_back(HeightPoint(x, y, "20"));
  for (double radius : {0.0, 1.5}) {
    MakeMap("c", objs);
    ASSERT_TRUE(OpenMap("c"));
    int32_t count = -1;
    ASSERT_TRUE(ThinDemPoints("*", sf_, count, 20, 10, 1, radius, 5));
    ASSERT_TRUE(sf_->SaveToFile(Path("c.sf").c_str()));
    sf_->Close();
    const size_t left = ReadMap(Path("c")).size();
    EXPECT_EQ(size_t(count) + left, 25u);
    if (radius == 0) {
      EXPECT_EQ(count, 0);
    } else {
      EXPECT_GT(count, 0);
    }
  }
}

TEST_F(DemPointsTest, ChoosesBlockPoint) {
  const double U = DemUndefValue, O = DemOceanValue;
  struct Case {
    int32_t mode;
    std::vector<double> z;
    bool ok;
    TXYZ p;
  } cases[] = {
      {0, {5, 1, 7, 3}, true, {0, 0, 5}},       {0, {U, 1, 7, 3}, false, {0, 0, 0}},
      {1, {U, 2, 4, 6}, true, {3, 5.0 / 3, 4}}, {2, {5, 1, 7, 1}, true, {1, 0, 1}},
      {3, {5, 7, O, 7}, true, {1, 0, 7}},       {2, {5, O, 7, 3}, true, {1, 0, 0}},
      {1, {U, U, U, U}, false, {0, 0, 0}},      {3, {U, U, U, U}, false, {0, 0, 0}},
      {7, {5, 1, 7, 3}, true, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    T3DoubleCont pts;
    for (size_t i = 0; i < c.z.size(); ++i) pts.AddVal({double(i % 2), double(i / 2) * 2 + 1, c.z[i]});
    if (c.mode == 1 && c.ok) {
      // Mean of the defined cells (1,1), (0,3), (1,3).
      TXYZ p{};
      ASSERT_TRUE(ChooseBlockPoint(1, pts, 2, p));
      const double x = p.X, y = p.Y, z = p.Z;
      EXPECT_DOUBLE_EQ(x, 2.0 / 3);
      EXPECT_DOUBLE_EQ(y, 7.0 / 3);
      EXPECT_DOUBLE_EQ(z, 4);
      continue;
    }
    TXYZ p{9, 9, 9};
    EXPECT_EQ(ChooseBlockPoint(c.mode, pts, 2, p), c.ok) << c.mode;
    // TXYZ is packed: compare copies.
    const double z = p.Z, x = p.X, wz = c.p.Z, wx = c.p.X;
    EXPECT_EQ(z, wz) << c.mode;
    if (c.ok) {
      EXPECT_EQ(x, wx) << c.mode;
    }
  }
  T3DoubleCont three;
  for (int i = 0; i < 3; ++i) three.AddVal({0, 0, 1});
  TXYZ p{};
  EXPECT_FALSE(ChooseBlockPoint(0, three, 2, p));
  EXPECT_FALSE(ChooseBlockPoint(0, three, 0, p));
}

TEST_F(DemPointsTest, OnePointPerBlockWhereTheGeoreferencePutsIt) {
  // 10 x 10 cells, Block 3: 3 x 3 points, the tenth row and column unused;
  // the last block column and row read their own cells.
  TMemDem dem(10, 10);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) dem.At(c, r) = int16_t(100 * r + c);
  dem.At(9, 9) = 30000;
  dem.At(0, 3) = int16_t(DemUndefValue);  // block (0, 1): its first cell undefined
  std::vector<TReadObj> pts;
  ASSERT_TRUE(DemMap(dem, 3, 3, pts));
  ASSERT_EQ(pts.size(), 9u);
  for (size_t k = 0; k < pts.size(); ++k) {
    const int br = int(k) / 3, bc = int(k) % 3;
    // Mode 3: the highest cell of the block is its last one.
    const int c = bc * 3 + 2, r = br * 3 + 2;
    EXPECT_EQ(pts[k].Loc, 1);
    EXPECT_EQ(pts[k].Attr, "141:" + std::to_string(100 * r + c)) << k;
    ASSERT_EQ(pts[k].Points.size(), 1u);
    const double x = pts[k].Points[0].X, y = pts[k].Points[0].Y;
    EXPECT_DOUBLE_EQ(x, TMemDem::Y0 - r * TMemDem::D) << k;
    EXPECT_DOUBLE_EQ(y, TMemDem::X0 + c * TMemDem::D) << k;
  }
  ASSERT_TRUE(DemMap(dem, 0, 3, pts));
  EXPECT_EQ(pts.size(), 8u);  // block (0, 1) gives none in mode 0
  // Heights are read as 16-bit cells: a raster of other cells is refused
  // before a cell is read into a height.
  for (const int32_t bytes : {1, 4}) {
    dem.SetCellSize(bytes);
    EXPECT_FALSE(DemMap(dem, 3, 3, pts)) << bytes;
    EXPECT_TRUE(pts.empty()) << bytes;
  }
}

TEST_F(DemPointsTest, UndefinedAndOceanBlocks) {
  // 6 x 6 cells in blocks of 3: block (0, 0) has an undefined first cell,
  // block (1, 1) is all undefined, block (1, 0) all ocean.
  TMemDem dem(6, 6);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 6; ++c) dem.At(c, r) = int16_t(10 + r + c);
  dem.At(0, 0) = int16_t(DemUndefValue);
  for (int r = 3; r < 6; ++r)
    for (int c = 3; c < 6; ++c) dem.At(c, r) = int16_t(DemUndefValue);
  for (int r = 0; r < 3; ++r)
    for (int c = 3; c < 6; ++c) dem.At(c, r) = int16_t(DemOceanValue);
  struct Case {
    int32_t mode;
    std::vector<std::string> heights;  // blocks (0,0), (1,0), (0,1), (1,1) as far as given
  } cases[] = {
      {0, {"141:0", "141:13"}},
      {1, {"141:12.25", "141:0", "141:15"}},
      {2, {"141:11", "141:0", "141:13"}},
      {3, {"141:14", "141:0", "141:17"}},
  };
  for (const Case& c : cases) {
    std::vector<TReadObj> pts;
    ASSERT_TRUE(DemMap(dem, c.mode, 3, pts));
    std::vector<std::string> got;
    for (const TReadObj& o : pts) got.push_back(o.Attr);
    EXPECT_EQ(got, c.heights) << c.mode;
  }
}

TEST_F(DemPointsTest, BlockPointsAsChooseBlockPointGivesThem) {
  // A 23 x 17 DEM with undefined and ocean cells in blocks of 4: every mode
  // gives, block by block, what ChooseBlockPoint gives for the block's
  // cells at their places.
  TMemDem dem(23, 17);
  uint32_t seed = 5;
  for (int r = 0; r < 17; ++r)
    for (int c = 0; c < 23; ++c) {
      seed = seed * 1664525u + 1013904223u;
      const int k = int(seed >> 24);
      dem.At(c, r) = int16_t(k < 40 ? DemUndefValue : k < 60 ? DemOceanValue : k % 97 - 48);
    }
  for (int32_t mode = 0; mode < 4; ++mode) {
    std::vector<std::string> want;
    for (int br = 0; br < 4; ++br)
      for (int bc = 0; bc < 5; ++bc) {
        T3DoubleCont cells;
        for (int j = 0; j < 4; ++j)
          for (int i = 0; i < 4; ++i) {
            const int c = bc * 4 + i, r = br * 4 + j;
            cells.AddVal({TMemDem::Y0 - r * TMemDem::D, TMemDem::X0 + c * TMemDem::D, double(dem.At(c, r))});
          }
        TXYZ p{};
        if (!ChooseBlockPoint(mode, cells, 4, p)) continue;
        want.push_back(GeneralFloatText(p.X) + " " + GeneralFloatText(p.Y) + " 141:" + GeneralFloatText(p.Z));
      }
    std::vector<TReadObj> pts;
    ASSERT_TRUE(DemMap(dem, mode, 4, pts));
    std::vector<std::string> got;
    for (const TReadObj& o : pts)
      got.push_back(GeneralFloatText(o.Points[0].X) + " " + GeneralFloatText(o.Points[0].Y) + " " + o.Attr);
    EXPECT_EQ(got, want) << mode;
    EXPECT_GT(want.size(), 10u) << mode;
  }
}

TEST_F(DemPointsTest, BlockPointsOfAWideDemAsChooseBlockPointGivesThem) {
  // Wide DEMs whose rows are read in several pieces, skewed so that sums of
  // places round, with unused columns and rows. Undefined and ocean cells
  // lie scattered, or in one image row of the first piece only (so that a
  // block takes some rows cell by cell and the others whole), or nowhere,
  // with heights up to the ends of 16 bits. Every mode gives what
  // ChooseBlockPoint gives for each block's cells at their places.
  enum TSpecial { kScattered, kOneRowOfFirstPiece, kNone };
  struct Case {
    int32_t W, H, B;
    TSpecial special;
  } cases[] = {
      {2105, 8, 3, kScattered},
      {2105, 8, 3, kOneRowOfFirstPiece},
      {2105, 16, 7, kNone},
      {1530, 5, 5, kOneRowOfFirstPiece},
  };
  for (const Case& t : cases) {
    const int32_t W = t.W, H = t.H, B = t.B;
    TMemDem dem(W, H, true, true);
    uint32_t seed = 11;
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) {
        seed = seed * 1664525u + 1013904223u;
        const int k = int(seed >> 20);
        int16_t v = int16_t(k % 3001 - 1000);
        if (t.special == kScattered && k < 6) v = int16_t(k < 3 ? DemUndefValue : DemOceanValue);
        if (t.special == kOneRowOfFirstPiece && r == B + 1 && c < 500 && k < 200)
          v = int16_t(k < 100 ? DemUndefValue : DemOceanValue);
        if (t.special == kNone) v = int16_t(k % 2 ? 32767 - k % 7 : -32768 + k % 5);
        dem.At(c, r) = v;
      }
    for (int32_t mode = 0; mode < 4; ++mode) {
      // Places compared to the bit; heights as written.
      std::vector<std::tuple<double, double, std::string>> want;
      for (int br = 0; br < H / B; ++br)
        for (int bc = 0; bc < W / B; ++bc) {
          T3DoubleCont cells;
          for (int j = 0; j < B; ++j)
            for (int i = 0; i < B; ++i) {
              const base::VERTEX cr{double(bc * B + i), double(br * B + j)};
              base::VERTEX d{};
              ASSERT_TRUE(dem.ColRow2XY(&d, &cr, 1));
              cells.AddVal({d.y, d.x, double(dem.At(bc * B + i, br * B + j))});
            }
          TXYZ p{};
          if (!ChooseBlockPoint(mode, cells, B, p)) continue;
          want.emplace_back(p.X, p.Y, "141:" + GeneralFloatText(p.Z));
        }
      std::vector<TReadObj> pts;
      ASSERT_TRUE(DemMap(dem, mode, B, pts));
      std::vector<std::tuple<double, double, std::string>> got;
      for (const TReadObj& o : pts) got.emplace_back(o.Points[0].X, o.Points[0].Y, o.Attr);
      EXPECT_EQ(got, want) << W << " x " << H << " block " << B << " mode " << mode;
      EXPECT_GT(want.size(), size_t(H / B) * size_t(W / B) - 10) << mode;
    }
  }
}

TEST_F(DemPointsTest, BlockReadsGiveThePointsOfCellReads) {
  // A raster that answers block reads gives, in every mode, the points of
  // the same raster read cell by cell: also where a run of columns cannot
  // be read (their cells undefined either way), and with a stray
  // undefined and ocean cell.
  constexpr int32_t W = 2105, H = 9, B = 3;
  for (const bool unreadable : {false, true}) {
    TMemDem dem(W, H, true, true);
    uint32_t seed = 3;
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) {
        seed = seed * 1664525u + 1013904223u;
        dem.At(c, r) = int16_t(int(seed >> 20) % 3001 - 1000);
      }
    dem.At(7, 4) = int16_t(DemUndefValue);
    dem.At(1500, 2) = int16_t(DemOceanValue);
    if (unreadable) dem.SetUnreadableColumns(1020, 1100);
    for (int32_t mode = 0; mode < 4; ++mode) {
      std::vector<TReadObj> cells, blocks;
      dem.SetBlockReads(false);
      const int32_t before = dem.BlockReads();
      ASSERT_TRUE(DemMap(dem, mode, B, cells));
      EXPECT_EQ(dem.BlockReads(), before);
      dem.SetBlockReads(true);
      ASSERT_TRUE(DemMap(dem, mode, B, blocks));
      // A read per row piece of three (mode 1), per row (2, 3), per block
      // row (0: its first cells only).
      EXPECT_EQ(dem.BlockReads(), before + (H / B) * (mode == 1 ? 3 * B : mode == 0 ? 1 : B)) << mode;
      ASSERT_EQ(blocks.size(), cells.size()) << mode;
      // Blocks wholly in the unreadable columns (340 .. 365) give no point,
      // nor in mode 0 block 366, whose first cell is unreadable.
      EXPECT_EQ(cells.size(), size_t(H / B) * size_t(W / B - (unreadable ? (mode == 0 ? 27 : 26) : 0))) << mode;
      for (size_t k = 0; k < cells.size(); ++k) {
        EXPECT_EQ(blocks[k].Points[0].X, cells[k].Points[0].X) << mode << " " << k;
        EXPECT_EQ(blocks[k].Points[0].Y, cells[k].Points[0].Y) << mode << " " << k;
        EXPECT_EQ(blocks[k].Attr, cells[k].Attr) << mode << " " << k;
      }
    }
  }
}

TEST_F(DemPointsTest, RefusesBadDemInput) {
  TMemDem dem(6, 6), bare(6, 6, false);
  std::vector<TReadObj> pts;
  EXPECT_FALSE(DemMap(dem, 0, 0, pts));
  EXPECT_FALSE(DemMap(dem, 0, -2, pts));
  EXPECT_FALSE(DemMap(dem, 7, 3, pts));
  EXPECT_FALSE(DemMap(dem, -1, 3, pts));
  EXPECT_FALSE(DemMap(bare, 0, 3, pts));
  EXPECT_TRUE(pts.empty());
  ASSERT_TRUE(sf_->NewMap(Path("n.sf").c_str()));
  EXPECT_FALSE(DemToHeightPoints(nullptr, 0, sf_, 3, "12500000"));
  sf_->Close();
  // A DEM smaller than one block gives nothing.
  TMemDem small(2, 2);
  EXPECT_TRUE(DemMap(small, 0, 3, pts));
  EXPECT_TRUE(pts.empty());
}

TEST_F(DemPointsTest, WritesHeightsIntoCells) {
  TMemDem dem(20, 20);
  // Map X is northing, Y easting.
  auto at = [](int c, int r) { return std::vector<TXYZ>{{TMemDem::Y0 - r * 10.0, TMemDem::X0 + c * 10.0, 0}}; };
  std::vector<TSfRawObject> objs = {
      MakeObj("12500000", '1', at(1, 2), "141:123.4/"),
      MakeObj("12500000", '1', {at(3, 4)[0], at(5, 5)[0]}, "141:-7.6/"),            // by its first point
      MakeObj("12500000", '1', {at(6, 6)[0], at(7, 7)[0], at(8, 8)[0]}, "141:5/"),  // three points: skipped
      MakeObj("12500000", '1', at(9, 9), "141:40000/"),                             // outside 16 bits
      MakeObj("12500000", '1', at(10, 10), "141:abc/"),
      MakeObj("12500000", '1', at(11, 11), "141:/"),
      MakeObj("31100000", '1', at(12, 12), "141:9/"),  // outside the mask
      MakeObj("12500000", '1', at(50, 50), "141:9/"),  // outside the raster
  };
  MakeMap("h", objs);
  ASSERT_TRUE(OpenMap("h"));
  int32_t count = -1;
  ASSERT_TRUE(HeightPointsToRaster("125*", sf_, &dem, count));
  EXPECT_EQ(count, 2);
  int16_t v = 0;
  ASSERT_TRUE(dem.GetPixel(1, 2, &v));
  EXPECT_EQ(v, 123);
  ASSERT_TRUE(dem.GetPixel(3, 4, &v));
  EXPECT_EQ(v, -8);
  for (int k : {5, 6, 7, 8, 9, 10, 11, 12}) {
    ASSERT_TRUE(dem.GetPixel(k, k, &v));
    EXPECT_EQ(v, 0) << k;
  }
  TMemDem bare(20, 20, false);
  EXPECT_FALSE(HeightPointsToRaster("125*", sf_, &bare, count));
  EXPECT_EQ(count, 0);
  // Heights are 16-bit cells: a raster of other cells is refused before a
  // cell is written, as a value of its size would not fit.
  for (const int32_t bytes : {1, 3, 4}) {
    TMemDem wide(20, 20);
    wide.SetCellSize(bytes);
    EXPECT_FALSE(HeightPointsToRaster("125*", sf_, &wide, count)) << bytes;
    EXPECT_EQ(count, 0) << bytes;
  }
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(HeightPointsToRaster("125*", sf_, nullptr, count));
  EXPECT_FALSE(HeightPointsToRaster("125*", nullptr, &dem, count));
}

}  // namespace

TEST_F(DemPointsTest, FrameOfAMapWithObjectsAsRecalcMapFrameFindsIt) {
  // Points appended to a map holding objects (one deleted, numbers out of
  // order): the header written as the points go is the one RecalcMapFrame
  // writes reading the whole map back, in every mode.
  TMemDem dem(9, 7);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 9; ++c) dem.At(c, r) = int16_t(r == 4 ? DemUndefValue : 7 * r - c);
  for (int32_t mode = 0; mode < 4; ++mode) {
    std::vector<TSfRawObject> objs = {HeightPoint(7000000, 400000, "5"), HeightPoint(5990000, 600000, "6"),
                                      HeightPoint(6100000, 300000, "7")};
    objs[1].Deleted = true;  // its extent and number do not count
    objs[2].No = 900;  // the highest number
    MakeMap("f", objs);
    ASSERT_TRUE(OpenMap("f"));
    ASSERT_TRUE(DemToHeightPoints(&dem, mode, sf_, 2, "12500000"));
    BaseSFType written{}, recalculated{};
    ASSERT_TRUE(sf_->GetSFHdr(written));
    ASSERT_TRUE(RecalcMapFrame(sf_));
    ASSERT_TRUE(sf_->GetSFHdr(recalculated));
    EXPECT_EQ(std::memcmp(&written, &recalculated, sizeof(written)), 0) << mode;
    // 4 x 3 blocks; in mode 0 the last block row starts on undefined cells.
    EXPECT_EQ(written.Count, 2 + (mode == 0 ? 8 : 12)) << mode;
    sf_->Close();
  }
}
