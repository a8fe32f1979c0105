// The chart GeomUnit::TGraph: fit, conversions, zoom and shift, no-data
// points, and its drawing checked by pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "landscribe/kernel/GeomUnitGraph.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/path.h"

namespace {

using GeomUnit::TGraph;

TDoubleDoubleCont Curve(std::initializer_list<TPointDouble> pts) {
  TDoubleDoubleCont c;
  for (const TPointDouble& p : pts) c.AddVal(p);
  return c;
}

TEST(Chart, FitScale) {
  TGraph g;
  g.SetRectDraw(600, 400);
  g.SetIndent(10);
  const TDoubleDoubleCont c = Curve({{0, 5}, {1250, 25}, {600, 15}});
  double xs, ys;
  EXPECT_FALSE(g.GraphToScr(0, 0, xs, ys));  // not fitted
  g.AddGraph(c, 255, 0, 1);
  ASSERT_TRUE(g.CalcInitCoeff());
  EXPECT_DOUBLE_EQ(g.GetKxAll(), 0.464);
  EXPECT_DOUBLE_EQ(g.GetKyAll(), 380.0 / 20);
  ASSERT_TRUE(g.GraphToScr(0, 5, xs, ys));
  EXPECT_DOUBLE_EQ(xs, 10);
  EXPECT_DOUBLE_EQ(ys, 390);
  ASSERT_TRUE(g.GraphToScr(1250, 25, xs, ys));
  EXPECT_DOUBLE_EQ(xs, 590);
  EXPECT_DOUBLE_EQ(ys, 10);
  double x, y;
  ASSERT_TRUE(g.ScrToGraph(300, 200, x, y));
  EXPECT_NEAR(x, 290 / 0.464, 1e-9);
  EXPECT_NEAR(y, 15, 1e-9);
  // One common scale.
  g.SetKeepAspectRatio(true);
  ASSERT_TRUE(g.CalcInitCoeff());
  EXPECT_DOUBLE_EQ(g.GetKyAll(), 0.464);
}

TEST(Chart, FlatCurvesAndNoCurve) {
  TGraph g;
  gdi::Bitmap b(100, 100);
  EXPECT_FALSE(g.Draw(b.canvas()));
  EXPECT_FALSE(g.CalcInitCoeff());
  EXPECT_FALSE(g.Zoom(2, 2, 1, 1));
  EXPECT_FALSE(g.Shift(1, 1));
  EXPECT_FALSE(g.SwapGraphs());
  g.AddGraph(Curve({{3, 4}}), 255, 0, 1);
  EXPECT_FALSE(g.Draw(b.canvas()));  // one point: both scales 0
  g.ClearGraphs();
  g.AddGraph(Curve({{3, 4}, {3, 9}}), 255, 0, 1);  // flat in X: X takes Y's scale
  g.SetRectDraw(100, 100);
  ASSERT_TRUE(g.CalcInitCoeff());
  EXPECT_EQ(g.GetKxAll(), g.GetKyAll());
}

TEST(Chart, ZoomBringsThePointToTheCentre) {
  TGraph g;
  g.SetRectDraw(600, 400);
  g.SetIndent(10);
  g.AddGraph(Curve({{0, 0}, {1000, 50}}), 255, 0, 1);
  ASSERT_TRUE(g.CalcInitCoeff());
  const struct {
    double K;
    int X, Y;
  } cases[] = {{2, 100, 50}, {2, 450, 333}, {4, 17, 390}, {0.5, 300, 200}, {3, 599, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(g.CalcInitCoeff());
    double px, py;
    ASSERT_TRUE(g.ScrToGraph(c.X, c.Y, px, py));
    ASSERT_TRUE(g.Zoom(c.K, c.K, c.X, c.Y));
    EXPECT_EQ(g.ZoomX(), c.K);
    double xs, ys;
    ASSERT_TRUE(g.GraphToScr(px, py, xs, ys));
    // The formulas carry the margin: Zaz (K - 1) pixels, plus rounding.
    const double tol = std::fabs(10 * (c.K - 1)) + 1;
    EXPECT_NEAR(xs, 300, tol) << c.K;
    EXPECT_NEAR(ys, 200, tol) << c.K;
  }
  // A factor of 0 or below changes nothing.
  ASSERT_TRUE(g.CalcInitCoeff());
  ASSERT_TRUE(g.Shift(7, -3));
  for (auto [kx, ky] : {std::pair{0.0, 1.0}, {1.0, 0.0}, {-2.0, 2.0}}) {
    EXPECT_FALSE(g.Zoom(kx, ky, 10, 10));
    EXPECT_EQ(g.ZoomX(), 1);
    EXPECT_EQ(g.ZoomY(), 1);
    EXPECT_EQ(g.BeginX(), 7);
    EXPECT_EQ(g.BeginY(), -3);
  }
}

int CountColor(const gdi::Bitmap& b, gdi::Color c) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
  return n;
}

TEST(Chart, NoDataPointsDropToTheBottomWithACross) {
  gdi::Bitmap b(200, 100);
  TGraph g;
  g.SetRectDraw(200, 100);
  g.SetIndent(10);
  TIntCont flags;
  for (int v : {0, 1, 0}) flags.AddVal(v);
  g.AddGraphWithNoData(Curve({{0, 50}, {50, 1000}, {100, 60}}), flags, 0xFF0000, 0, 1);
  ASSERT_TRUE(g.Draw(b.canvas()));
  // The flagged point's Y is out of the extent (50..60), and it sits at
  // y = 95 with a cross of arms from (x - 2, y - 2) to (x + 3, y + 3).
  EXPECT_DOUBLE_EQ(g.GetKyAll(), 80.0 / 10);
  EXPECT_EQ(b.Pixel(100, 95), 0xFF0000u);
  EXPECT_EQ(b.Pixel(98, 93), 0xFF0000u);
  EXPECT_EQ(b.Pixel(102, 97), 0xFF0000u);
  EXPECT_EQ(b.Pixel(98, 97), 0xFF0000u);
  EXPECT_EQ(b.Pixel(0, 0), gdi::clBtnFace);

  // A flag list of another length: every point valid, drawn where it is.
  TGraph h;
  h.SetRectDraw(200, 100);
  TIntCont two;
  two.AddVal(1);
  two.AddVal(1);
  h.AddGraphWithNoData(Curve({{0, 50}, {50, 1000}, {100, 60}}), two, 0xFF0000, 0, 1);
  ASSERT_TRUE(h.CalcInitCoeff());
  EXPECT_DOUBLE_EQ(h.GetKyAll(), 90.0 / 950);

  // Every point without data: the Y extent becomes 0..1.
  TGraph a;
  a.SetRectDraw(200, 100);
  TIntCont all;
  for (int k = 0; k < 3; ++k) all.AddVal(1);
  a.AddGraphWithNoData(Curve({{0, 50}, {50, 1000}, {100, 60}}), all, 0xFF0000, 0, 1);
  ASSERT_TRUE(a.CalcInitCoeff());
  EXPECT_DOUBLE_EQ(a.GetKyAll(), 90.0);
}

TEST(Chart, GridMarksAndPicture) {
  gdi::Bitmap b(400, 300);
  TGraph g;
  g.SetRectDraw(400, 300);
  g.SetIndent(10);
  g.SetMarking(5);
  g.SetSizeMarkPoint(2);
  g.AddGraph(Curve({{0, 0}, {500, 120}, {1000, 40}}), 0x0000FF, 0, 1);
  ASSERT_TRUE(g.Draw(b.canvas()));
  EXPECT_GT(CountColor(b, 8421504), 400);   // grid lines
  EXPECT_GT(CountColor(b, 0x0000FF), 300);  // the curve and its marks
  double xs, ys;
  ASSERT_TRUE(g.GraphToScr(500, 120, xs, ys));
  // The mark: a rectangle from (x - 1, y - 1) to (x + 3, y + 3).
  EXPECT_EQ(b.Pixel(int(xs) - 1, int(ys) - 1), 0x0000FFu);
  EXPECT_EQ(b.Pixel(int(xs) + 2, int(ys) + 2), 0x0000FFu);
  const char* bin = std::getenv("LS_BIN_DIR");
  if (bin) {
    const std::string dir = std::string(bin) + "/../artefacts";
    (void)sys::CreateDir(dir);  // there already, or the save below fails
    ASSERT_TRUE(b.SaveToPngFile(dir + "/chart.png"));
  }
}

TEST(Chart, DecimalStepAndHistogram) {
  const struct {
    double V, Want;
  } steps[] = {{1, 1}, {9.9, 1}, {10, 10}, {99, 10}, {100, 100}, {12345, 10000}, {0.5, 1}};
  for (const auto& s : steps) EXPECT_EQ(GeomUnit::CalcDecimalStep(s.V), s.Want) << s.V;
  TGraph g;
  gdi::Bitmap b(300, 200);
  g.SetRectDraw(300, 200);
  EXPECT_FALSE(g.DrawHisto(b.canvas(), 100, 100, 0, 0));  // no values
  for (int k = 0; k < 1000; ++k) g.AddHistoData(std::sin(k) * 50);
  EXPECT_FALSE(g.DrawHisto(b.canvas(), 1, 100, 0, 0));
  EXPECT_FALSE(g.DrawHisto(b.canvas(), 100, 100, -1, 0));
  EXPECT_FALSE(g.DrawHisto(b.canvas(), 100, 100, 0, 101));
  ASSERT_TRUE(g.DrawHisto(b.canvas(), 100, 100, 2, 2));
  EXPECT_GT(CountColor(b, gdi::clBlack), 1000);
  TGraph flat;
  flat.AddHistoData(3);
  flat.AddHistoData(3);
  EXPECT_FALSE(flat.DrawHisto(b.canvas(), 100, 100, 0, 0));
}

}  // namespace
