// The object renderer, by the pixels of the back buffer: layers,
// generalisation, culling, pen widths, signs, map order, selection and
// holes.
#include <algorithm>

#include "geokern/api/indices.h"
#include "landscribe/mapview/symbols/SampleSymbols.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "map_window_fixture.h"
#include "platform/gdi/canvas.h"

using namespace mwtest;

namespace {

constexpr gdi::Color kRenderRed = 0x0000FF, kBlue = 0xFF0000, kRenderGrey = kMapBackground;
const TFrame kRenderFrame{0, 0, 500, 1000};  // 1000 x 500 m: one pixel per metre at (10, 10)
const char* kRedArea = "x 0 3 2 255 Solid 1 255 Solid";

// Screen column of easting Y and row of northing X after the fit of kRenderFrame.
double Sx(double Y) { return 10 + Y * 0.999; }
double Sy(double X) { return 10 + (500 - X) * 0.998; }
double PlaneY(double sx) { return (sx - 10) / 0.999; }

// Libraries and the renderer's window, made in the test's program folder.
struct TDrawFormScope {
  TDrawFormScope() {
    EXPECT_TRUE(WriteSampleSymbolLibraries(ExeDir + ExeName));
    SfDrawForm = new TSfDrawForm;
  }
  ~TDrawFormScope() {
    delete SfDrawForm;
    SfDrawForm = nullptr;
  }
};

}  // namespace

// Layer 7 is switched off with its check box; a code of layer 0 and a code
// that is not a number are always drawn.
TEST_F(MapWindowTest, LayersFollowTheirCheckBoxes) {
  AddStyle("70000000", 3, kRedArea);
  WriteMap(
      "a.sf",
      {Obj("70000000", '3', Box(300, 100, 400, 200)), Obj("5", '1', {{250, 500, 0}}), Obj("A7", '1', {{250, 600, 0}})},
      kRenderFrame);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  EXPECT_EQ(Px(int(Sx(150)), int(Sy(350))), kRenderRed);
  LayerVisible[7] = false;
  RedrawMap();
  EXPECT_EQ(Px(int(Sx(150)), int(Sy(350))), kRenderGrey);
  EXPECT_GT(Count(OutsideClassColor, int(Sx(500)) - 3, int(Sy(250)) - 3, int(Sx(500)) + 4, int(Sy(250)) + 4), 0);
  EXPECT_GT(Count(OutsideClassColor, int(Sx(600)) - 3, int(Sy(250)) - 3, int(Sx(600)) + 4, int(Sy(250)) + 4), 0);
}

// With generalisation on, a style of Vid 4 draws from magnification 4 on.
TEST_F(MapWindowTest, GeneralisationThreshold) {
  AddStyle("30000000", 3, "x 4 3 2 255 Solid 1 255 Solid");
  WriteMap("a.sf", {Obj("30000000", '3', Box(300, 100, 400, 200))}, kRenderFrame);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  const int x = int(Sx(150)), y = int(Sy(350));
  EXPECT_EQ(Px(x, y), kRenderRed);  // generalisation off
  GeneralizationOn = true;
  for (double zoom : {3.99, 4.0, 7.0}) {
    ZoomFactor = zoom;
    RedrawMap();
    EXPECT_EQ(Px(x, y), zoom >= 4 ? kRenderRed : kRenderGrey) << zoom;
  }
}

// Pen widths: above 6 draws 1 pixel, a dashed pen 1 pixel without a border,
// a border puts a black line 2 wider under the pen.
TEST_F(MapWindowTest, PenWidthsOfLineStyles) {
  struct {
    const char* code;
    const char* style;
    int red, black;
  } rows[] = {{"20000001", "x 0 2 2 255 Solid 7 0", 1, 0},
              {"20000002", "x 0 2 2 255 Dash 3 0", 1, 0},
              {"20000003", "x 0 2 2 255 Solid 3 1", 3, 2},
              {"20000004", "x 0 2 2 255 Solid 5 0", 5, 0}};
  std::vector<TSfRawObject> objs;
  double X = 450;
  for (const auto& r : rows) {
    AddStyle(r.code, 2, r.style);
    objs.push_back(Obj(r.code, '2', {{X, 100, 0}, {X, 900, 0}}));
    X -= 100;
  }
  WriteMap("a.sf", objs, kRenderFrame);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  X = 450;
  for (const auto& r : rows) {
    const int col = int(Sx(300)), y = int(Sy(X));
    EXPECT_EQ(Count(kRenderRed, col, y - 10, col + 1, y + 10), r.red) << r.code;
    EXPECT_EQ(Count(gdi::clBlack, col, y - 10, col + 1, y + 10), r.black) << r.code;
    X -= 100;
  }
}

// The first map is drawn last, on top; a record of localisation 6 is not
// drawn; an area keeps its holes open.
TEST_F(MapWindowTest, FirstMapOnTopHolesOpenLocalisationSixHidden) {
  AddStyle("30000001", 3, kRedArea);
  AddStyle("30000002", 3, "x 0 3 2 16711680 Solid 1 16711680 Solid");
  std::vector<TXYZ> withHole = Box(100, 100, 400, 400);
  std::vector<TXYZ> hole = Box(200, 200, 300, 300);
  withHole.insert(withHole.end(), hole.begin(), hole.end());
  WriteMap("one.sf", {Obj("30000001", '9', withHole, {5, 5}), Obj("30000001", '6', {{420, 700, 0}})}, kRenderFrame);
  WriteMap("two.sf", {Obj("30000002", '3', Box(50, 50, 450, 950))}, kRenderFrame);
  ASSERT_EQ(Open({Path("one.sf"), Path("two.sf")}), 2);
  EXPECT_EQ(Px(int(Sx(150)), int(Sy(150))), kRenderRed);
  EXPECT_EQ(Px(int(Sx(250)), int(Sy(250))), kBlue);  // the hole shows map 2 below
  EXPECT_EQ(Px(int(Sx(700)), int(Sy(420))), kBlue);  // nothing of localisation 6
}

// Selected objects are hatched in the selection colour instead of their
// style; a selected hole is hatched in the hole colour.
TEST_F(MapWindowTest, SelectionsAreHatched) {
  AddStyle("30000001", 3, kRedArea);
  std::vector<TXYZ> withHole = Box(100, 100, 400, 400);
  std::vector<TXYZ> hole = Box(200, 200, 300, 300);
  withHole.insert(withHole.end(), hole.begin(), hole.end());
  WriteMap("a.sf", {Obj("30000001", '3', Box(100, 500, 400, 800)), Obj("30000001", '9', withHole, {5, 5})},
           kRenderFrame);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  ASSERT_TRUE(InsertII64(SelObjectsIndex, (int64_t(1) << 32) + 1, 0));
  ASSERT_TRUE(InsertII64(SelHoleObjectsIndex, (int64_t(1) << 32) + 2, 0));
  ASSERT_TRUE(InsertII64(SelHolesIndex, (int64_t(1 + 10000 * 2) << 32) + 2, 0));
  RedrawMap();
  const int x1 = int(Sx(600)), y1 = int(Sy(300));
  EXPECT_GT(Count(SelObjectColor, x1, y1, x1 + 40, y1 + 40), 100);
  EXPECT_EQ(Count(kRenderRed, x1, y1, x1 + 40, y1 + 40), 0);
  const int x2 = int(Sx(230)), y2 = int(Sy(270));
  EXPECT_GT(Count(SelHoleColor, x2, y2, x2 + 40, y2 + 40), 100);
  EXPECT_GT(Count(kRenderGrey, x2, y2, x2 + 40, y2 + 40), 100);
  ShowSelection = false;
  RedrawMap();
  EXPECT_EQ(Count(kRenderRed, x1, y1, x1 + 40, y1 + 40), 1600);
  ClearII64(SelObjectsIndex);
  ClearII64(SelHoleObjectsIndex);
  ClearII64(SelHolesIndex);
}

// An object whose box ends 39 pixels left of the back buffer is drawn (its
// sign reaches in); at 41 pixels it is culled.
TEST_F(MapWindowTest, CullingMarginIsFortyPixels) {
  TDrawFormScope libs;
  AddStyle("10000008", 1, "x 0 1 1 8");
  PointSignReduction = 0.05;  // a sign over a hundred pixels wide
  const double bufLeft = -BufOffsetX;  // screen x of the back buffer's left edge
  WriteMap("a.sf",
           {Obj("10000008", '1', {{250, PlaneY(500), 0}}), Obj("10000008", '1', {{400, PlaneY(bufLeft - 39), 0}}),
            Obj("10000008", '1', {{100, PlaneY(bufLeft - 41), 0}})},
           kRenderFrame);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  // The sign at the middle shows how far it reaches.
  int reach = 0;
  for (int x = 500; x < 1020; ++x)
    if (Px(x, int(Sy(250))) != kRenderGrey) reach = x - 500;
  ASSERT_GT(reach, 45);
  const auto inkAtLeftEdge = [](int row) {
    int n = 0;
    for (int x = 0; x < 5; ++x) n += BackBuffer->Pixel(x, BufOffsetY + row) != kRenderGrey;
    return n;
  };
  EXPECT_GT(inkAtLeftEdge(int(Sy(400))), 0);
  EXPECT_EQ(inkAtLeftEdge(int(Sy(100))), 0);
}

// A two-point point object turns its vector sign: pointing right by 90
// degrees (as a one-point object), pointing left by 270.
TEST_F(MapWindowTest, SignsTurnAlongTwoPoints) {
  TDrawFormScope libs;
  AddStyle("10000002", 1, "x 0 1 1 2");
  WriteMap("a.sf",
           {Obj("10000002", '1', {{400, 200, 0}, {400, 260, 0}}), Obj("10000002", '1', {{200, 200, 0}, {200, 140, 0}})},
           kRenderFrame);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  const auto Matches = [](int cx, int cy, int angle) {
    gdi::Bitmap ref(2 * BufOffsetX + ViewWidth, 2 * BufOffsetY + ViewHeight);
    ref.Fill(kRenderGrey);
    SfDrawForm->VectorSigns->DrawVZn(ref.canvas().Handle(), 2, BufOffsetX + cx, BufOffsetY + cy, 1, 1, angle, true,
                                     false);
    int differ = 0, ink = 0;
    for (int y = cy - 40; y < cy + 40; ++y)
      for (int x = cx - 40; x < cx + 40; ++x) {
        gdi::Color r = ref.Pixel(BufOffsetX + x, BufOffsetY + y);
        differ += r != Px(x, y);
        ink += r != kRenderGrey;
      }
    return ink > 10 && differ == 0;
  };
  EXPECT_TRUE(Matches(int(std::nearbyint(Sx(200))), int(std::nearbyint(Sy(400))), 90));
  EXPECT_TRUE(Matches(int(std::nearbyint(Sx(200))), int(std::nearbyint(Sy(200))), 270));
}

// Header scales outside 500 .. 16000000 count as none.
TEST(MapScale, OnlyRealScalesCount) {
  struct {
    int32_t in, out;
  } rows[] = {{400, 0}, {499, 0}, {500, 500}, {25000, 25000}, {16000000, 16000000}, {16000001, 0}, {-5, 0}};
  for (const auto& r : rows) EXPECT_EQ(UsableMapScale(r.in), r.out) << r.in;
}

// A library that cannot be opened is named in an error box and the start
// goes on; that library draws nothing.
TEST_F(MapWindowTest, MissingLibrariesAreReported) {
  TSfDrawForm form;
  std::vector<std::string> texts;
  for (const auto& q : answers_.Questions()) texts.push_back(q.text);
  const std::string base = std::string(kLibraryMissingText) + ExeDir + ExeName;
  EXPECT_EQ(texts, (std::vector<std::string>{base + ".pgm", base + ".vgm", base + ".lin", base + ".plg"}));
  EXPECT_EQ(form.VectorSigns->Count(), 0);
}

// A vector sign without an extent height keeps its own size instead of
// dividing by zero.
TEST_F(MapWindowTest, FlatVectorSignKeepsItsSize) {
  TVectorSign flat;
  flat.Objs.push_back(MakeDrawObj(1, 0x0000FF, {{-10, 0}, {10, 0}}));
  std::string stream;
  WriteVectorSign(stream, flat);
  SaveSymbolLibrary(ExeDir + ExeName + ".vgm", 'V', {stream});
  TSfDrawForm form;
  SfDrawForm = &form;
  int32_t w = -1, h = -1;
  form.VectorSigns->GetSizeVZn(1, w, h);
  ASSERT_EQ(h, 0);
  AddStyle("10000001", 1, "x 0 1 1 1");
  WriteMap("a.sf", {Obj("10000001", '1', {{250, 500, 0}})}, kRenderFrame, 25000);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  const int y = int(std::nearbyint(Sy(250))), x = int(std::nearbyint(Sx(500)));
  // Turned by 90 degrees, as a one-point sign is: 20 pixels upright.
  EXPECT_GT(Count(kRenderRed, x - 2, y - 12, x + 3, y + 12), 15);
  EXPECT_EQ(Count(kRenderRed, x - 2, y - 60, x + 3, y - 13) + Count(kRenderRed, x - 2, y + 13, x + 3, y + 60), 0);
  SfDrawForm = nullptr;
}
