// Fragments, grids and common resolution: the pieces of a grid and their
// sizes, rectangles cut at the edge or refused, the ".corners" of a
// fragment placing its pixels where the source placed them (in the
// result's own order), the "Координаты" dialog, and the resizing of two
// rasters to the smaller pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "landscribe/raster/edit/Fragments.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "raster_window_fixture.h"

namespace {

class Fragments : public rtest::RasterWindowTest {
 protected:
  // A 1-byte raster whose pixel (c, r) holds (c + 3 r) mod 251, with a
  // ".corners" of the given pixel size.
  std::string Bytes(const std::string& name, uint32_t w, uint32_t h, double cell = 1) {
    const std::string p = Path(name);
    EXPECT_TRUE(rtest::WriteRaster(p, 1, w, h, [](uint32_t c, uint32_t r, uint8_t* px) { px[0] = uint8_t((c + 3 * r) % 251); }));
    EXPECT_TRUE(rtest::WriteCorners(p, w, h, 5000, 9000, cell));
    return p;
  }
  static base::VERTEX Map(const std::string& p, bool geographic, double c, double r) {
    TRef<ITransformedRaster> t(OpenTransformedRaster(p.c_str(), true, geographic));
    base::VERTEX in{c, r}, out{NAN, NAN};
    EXPECT_TRUE(t && t->IsReady()) << p;
    if (t) {
      EXPECT_TRUE(t->ColRow2XY(&out, &in, 1));
    }
    return out;
  }
  static void Size(const std::string& p, int32_t& w, int32_t& h) {
    TRef<IRaster> r(OpenRaster(p.c_str(), 10, 1));
    ASSERT_TRUE(r) << p;
    w = r->GetImageWidth();
    h = r->GetImageHeight();
  }
};

TEST_F(Fragments, TheGridCutsPiecesUpToTheEdge) {
  // 25,000 x 12,000 in pieces of 10,000, a hundred times smaller.
  const std::string p = Bytes("g.raster", 250, 120);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  ASSERT_TRUE(CutRasterGrid("100"));
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j) {
      const std::string piece = Path("g_" + std::to_string(i) + "_" + std::to_string(j) + ".raster");
      int32_t w = 0, h = 0;
      Size(piece, w, h);
      EXPECT_EQ(w, i == 3 ? 50 : 100) << piece;
      EXPECT_EQ(h, j == 2 ? 20 : 100) << piece;
      TRef<IRaster> r(OpenRaster(piece.c_str(), 10, 1));
      uint8_t v = 0;
      ASSERT_TRUE(r->GetPixel(w - 1, h - 1, &v));
      const int32_t c = (i - 1) * 100 + w - 1, row = (j - 1) * 100 + h - 1;
      EXPECT_EQ(v, (c + 3 * row) % 251) << piece;
      // The piece's pixels stand where the source's stood.
      const base::VERTEX a = Map(piece, true, w - 1, h - 1), b = Map(p, true, c, row);
      EXPECT_NEAR(a.x, b.x, 1e-6);
      EXPECT_NEAR(a.y, b.y, 1e-6);
    }
  EXPECT_FALSE(sys::FileExists(Path("g_4_1.raster")));
  EXPECT_FALSE(sys::FileExists(Path("g_1_3.raster")));
  EXPECT_FALSE(CutRasterGrid("1e4"));
}

TEST_F(Fragments, RectanglesAreCutAtTheEdgeOrRefused) {
  const std::string p = Bytes("f.frm", 60, 40);
  struct Case {
    TRect r;
    bool made;
    int32_t w, h, c0, r0;
  } cases[] = {
      {{50, 30, 400, 300}, true, 10, 10, 50, 30},  // past the edge: cut there
      {{-5, -5, 3, 3}, true, 4, 4, 0, 0},          // negative left and top: 0
      {{10, 10, 10, 10}, true, 1, 1, 10, 10},
      {{60, 0, 70, 10}, false, 0, 0, 0, 0},        // left past the last column
      {{0, 40, 10, 50}, false, 0, 0, 0, 0},        // top past the last row
      {{20, 10, 10, 20}, false, 0, 0, 0, 0},       // turned over
  };
  for (const Case& k : cases) {
    const std::string out = FragmentName(p, "_cut");
    // the case before may have made none
    (void)sys::DeleteFile(out);
    EXPECT_EQ(CutRasterFragment(k.r, p, "_cut", false), k.made) << k.r.Left;
    EXPECT_EQ(sys::FileExists(out), k.made) << k.r.Left;
    if (!k.made) continue;
    int32_t w = 0, h = 0;
    Size(out, w, h);
    EXPECT_EQ(w, k.w);
    EXPECT_EQ(h, k.h);
    TRef<IRaster> r(OpenRaster(out.c_str(), 10, 1));
    uint8_t v = 0;
    ASSERT_TRUE(r->GetPixel(0, 0, &v));
    EXPECT_EQ(v, (k.c0 + 3 * k.r0) % 251);
  }
  EXPECT_EQ(FragmentName(p, "_cut"), Path("f_cut.frm"));
  EXPECT_EQ(FragmentName(Path("x.rlf"), "_cut"), Path("x_cut.raster"));
  // A source that does not open is told.
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(CutRasterFragment(TRect{0, 0, 5, 5}, Path("none.raster"), "_cut", false));
  ASSERT_FALSE(answers_->Questions().empty());
  EXPECT_EQ(answers_->Questions().back().text, kCantOpenRaster);
}

TEST_F(Fragments, AnRlfFragmentIsARasterWithEastingFirst) {
  const std::string p = Path("d.rlf");
  ASSERT_TRUE(rtest::WriteRaster(p, 2, 30, 20, [](uint32_t c, uint32_t, uint8_t* px) { px[0] = uint8_t(c), px[1] = 0; }));
  // Northing first, as ".rlf" files keep it.
  ASSERT_TRUE(sys::WriteWholeFile(Path("d.corners"),
                                  "6000000 400000 0 0\r\n6000000 400030 30 0\r\n5999980 400000 0 20\r\n"
                                  "5999980 400030 30 20\r\n"));
  ASSERT_TRUE(CutRasterFragment(TRect{10, 5, 19, 14}, p, "_cut", false));
  const std::string out = Path("d_cut.raster");
  ASSERT_TRUE(sys::FileExists(out));
  // Each opened as its family is: the same map point for the same pixel.
  const base::VERTEX a = Map(out, true, 0, 0), b = Map(p, false, 10, 5);
  EXPECT_NEAR(a.x, 5999995, 1e-6);
  EXPECT_NEAR(a.y, 400010, 1e-6);
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
}

TEST_F(Fragments, TheDialogEditsTheRectangleAndTheMapWindowCuts) {
  const std::string p = Bytes("k.raster", 50, 50);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  answers_->AnswerModal(ui::mrCancel);
  EXPECT_FALSE(CutRasterFragment(TRect{0, 0, 9, 9}, p, "_cut", true));
  EXPECT_FALSE(sys::FileExists(Path("k_cut.raster")));
  answers_->AnswerModal(ui::mrOk, [](ui::Form&) {
    KoordForm->Edit1->SetText("5");
    KoordForm->Edit3->SetText(" 14 ");
  });
  ASSERT_TRUE(CutRasterFragment(TRect{0, 0, 9, 9}, p, "_cut", true));
  int32_t w = 0, h = 0;
  Size(Path("k_cut.raster"), w, h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
  // From the map window's cut tool, corners in any order.
  answers_->AnswerModal(ui::mrOk);
  ASSERT_TRUE(CutFirstRasterFragment(20, 30, 10, 25));
  Size(Path("k_cut.raster"), w, h);
  EXPECT_EQ(w, 11);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(RasterMemoryTest(1000), 1000);
}

TEST_F(Fragments, CommonResolutionResizesToTheSmallestPixel) {
  const std::string a = Bytes("a.raster", 10, 8, 2.0), b = Bytes("b.raster", 20, 12, 0.5);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{a, b}));
  ASSERT_EQ(RastrProject.CountRastrs, 2);
  ASSERT_TRUE(ResizeToCommonResolution());
  int32_t w = 0, h = 0;
  Size(Path("a_resize.frm"), w, h);
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 32);
  Size(Path("b_resize.frm"), w, h);
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 12);
  // The ".frm" results keep the northing first: opened as ".frm" they place
  // their pixels about where the sources did (the resize moves reference
  // points by its own rule, (x + 1) k - 1, hence the tolerance of one
  // source pixel; swapped columns would miss by 4000).
  const base::VERTEX ra = Map(Path("a_resize.frm"), false, 39, 31), sa = Map(a, true, 9, 7);
  EXPECT_NEAR(ra.x, sa.x, 2);
  EXPECT_NEAR(ra.y, sa.y, 2);
  const base::VERTEX rb = Map(Path("b_resize.frm"), false, 5, 5), sb = Map(b, true, 5, 5);
  EXPECT_NEAR(rb.x, sb.x, 0.5);
  EXPECT_NEAR(rb.y, sb.y, 0.5);
  // A raster without georeference stops it before anything is written.
  ASSERT_TRUE(sys::DeleteFile(Path("a_resize.frm")));
  const std::string plain = Path("c.raster");
  ASSERT_TRUE(rtest::WriteRaster(plain, 1, 4, 4, [](uint32_t, uint32_t, uint8_t* px) { px[0] = 0; }));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{plain}));
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(ResizeToCommonResolution());
  EXPECT_EQ(answers_->Questions().back().text, "У растра " + plain + kNoGeorefText);
  EXPECT_FALSE(sys::FileExists(Path("c_resize.frm")));

  // A result that cannot be written (a folder of its name) is named in a
  // message and the whole is not reported as done.
  ASSERT_TRUE(sys::DeleteFile(Path("b_resize.frm")));
  ASSERT_TRUE(sys::CreateDir(Path("b_resize.frm")));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{a, b}));
  answers_ = std::make_unique<ui::ScriptedInteraction>();
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(ResizeToCommonResolution());
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, "Не могу записать файл " + Path("b_resize.frm"));
  EXPECT_TRUE(sys::FileExists(Path("a_resize.frm")));
}

}  // namespace
