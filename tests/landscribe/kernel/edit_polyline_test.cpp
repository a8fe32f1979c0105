#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "landscribe/kernel/EditPolyline.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

#include "test_bitmaps.h"
#include "test_shapes.h"

namespace {

using testshapes::Counts;
using testshapes::LoadParts;
using testshapes::Line;
using testshapes::Pts;
using testbitmaps::SamePixels;

// The X of every point (the tests number their points by X).
std::vector<double> Xs(const TPolyMetric& m) {
  std::vector<double> x;
  for (int i = 1; i <= m.CountPoints(); ++i) x.push_back(m.GetMetricVal(i).X);
  return x;
}

TEST(EditPolyline, ActiveVertices) {
  TPolyPolyLineM e;
  int a = -1, b = -1;
  EXPECT_FALSE(e.SetActiveVertex(1));
  EXPECT_FALSE(e.GetActiveVertex(a));
  EXPECT_EQ(a, 0);
  EXPECT_FALSE(e.GetActiveVertexes(true, a, b));

  LoadParts(e, {Line(10, 1)});
  EXPECT_FALSE(e.SetActiveVertex(11));
  ASSERT_TRUE(e.SetActiveVertex(4));
  ASSERT_TRUE(e.GetActiveVertexes(true, a, b));
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 4);  // no second: the first again

  EXPECT_FALSE(e.SetArrActiveVertexes(0, 3));
  EXPECT_FALSE(e.SetArrActiveVertexes(3, 11));
  ASSERT_TRUE(e.SetArrActiveVertexes(8, 3));
  ASSERT_TRUE(e.GetActiveVertexes(false, a, b));
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 8);
  ASSERT_TRUE(e.SetArrActiveVertexes(1, 3));
  ASSERT_TRUE(e.SetActiveVertex(8));  // first 8, second still 3
  ASSERT_TRUE(e.GetActiveVertexes(false, a, b));
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 3);
  ASSERT_TRUE(e.GetActiveVertexes(true, a, b));
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 8);

  ASSERT_TRUE(e.SetActiveVertex(-2));  // none
  EXPECT_FALSE(e.GetActiveVertex(a));
  EXPECT_FALSE(e.GetActiveVertexes(true, a, b));
  EXPECT_EQ(b, 0);

  // Clear resets the state but keeps the insertion side.
  e.SetFlagInsBeg(true);
  e.SetFlagDrawVector(false);
  e.Clear();
  EXPECT_TRUE(e.GetFlagInsBeg());
  EXPECT_TRUE(e.FlagDrawVector());
  e.InvertFlagInsBeg();
  EXPECT_FALSE(e.GetFlagInsBeg());
  EXPECT_EQ(e.CountPoints(), 0);

  pPointsDouble pts = nullptr;
  pArrCount cnts = nullptr;
  int parts = -1, all = -1;
  EXPECT_FALSE(e.GetPointerToPolyMetric(pts, cnts, parts, all));
  LoadParts(e, {Line(3, 1), Line(2, 5)});
  ASSERT_TRUE(e.GetPointerToPolyMetric(pts, cnts, parts, all));
  EXPECT_EQ(parts, 2);
  EXPECT_EQ(all, 5);
  EXPECT_EQ(cnts[1], 2);
  EXPECT_EQ(+pts[3].X, 5);
}

TEST(EditPolyline, NearestVertex) {
  TPolyPolyLineM e;
  int v = -1;
  EXPECT_FALSE(e.FindNearestVertex(0, 0, v));
  EXPECT_EQ(v, 0);
  LoadParts(e, {{{5, 5}}});
  ASSERT_TRUE(e.FindNearestVertex(100, 100, v));
  EXPECT_EQ(v, 1);
  LoadParts(e, {{{0, 0}, {10, 0}, {0, 10}}, {{10, 0}, {5, 5}}});
  ASSERT_TRUE(e.FindNearestVertex(9, 1, v));
  EXPECT_EQ(v, 2);  // a tie with vertex 4: the lower number
  ASSERT_TRUE(e.FindNearestVertex(5, 4, v));
  EXPECT_EQ(v, 5);
}

TEST(EditPolyline, Deleting) {
  TPolyPolyLineM e;
  // Between 3 and 7: 4, 5 and 6 go, 3 stays active (4, the former 7, with
  // the insertion side at the start).
  for (bool insBeg : {false, true}) {
    LoadParts(e, {Line(10, 1)});
    e.SetFlagInsBeg(insBeg);
    ASSERT_TRUE(e.SetArrActiveVertexes(3, 7));
    ASSERT_TRUE(e.DelInsideActiveVertexes());
    EXPECT_EQ(Xs(e), (std::vector<double>{1, 2, 3, 7, 8, 9, 10}));
    int a = 0;
    ASSERT_TRUE(e.GetActiveVertex(a));
    EXPECT_EQ(a, insBeg ? 4 : 3);
  }
  e.SetFlagInsBeg(false);
  LoadParts(e, {Line(10, 1)});
  ASSERT_TRUE(e.SetArrActiveVertexes(3, 4));
  EXPECT_FALSE(e.DelInsideActiveVertexes());
  EXPECT_EQ(e.CountPoints(), 10);
  ASSERT_TRUE(e.SetActiveVertex(5));
  e.ClearAllActiveVertexes();
  ASSERT_TRUE(e.SetActiveVertex(5));
  EXPECT_FALSE(e.DelInsideActiveVertexes());  // one vertex only

  // Between vertices of two parts: each part keeps its side of the gap.
  LoadParts(e, {Line(5, 1), Line(5, 6)});
  ASSERT_TRUE(e.SetArrActiveVertexes(7, 3));
  ASSERT_TRUE(e.DelInsideActiveVertexes());
  EXPECT_EQ(Xs(e), (std::vector<double>{1, 2, 3, 7, 8, 9, 10}));
  EXPECT_EQ(Counts(e), (std::vector<int>{3, 4}));

  // A range across parts: the parts in between go, the counts stay right.
  LoadParts(e, {Line(4, 1), Line(3, 5), Line(4, 8)});
  ASSERT_TRUE(e.SetArrActiveVertexes(3, 9));
  ASSERT_TRUE(e.DelAllActiveVertexes());
  EXPECT_EQ(Xs(e), (std::vector<double>{1, 2, 10, 11}));
  EXPECT_EQ(Counts(e), (std::vector<int>{2, 2}));
  int a = 0;
  EXPECT_FALSE(e.GetActiveVertex(a));

  // A single active vertex; a stale second vertex refuses.
  LoadParts(e, {Line(4, 1), Line(1, 5)});
  ASSERT_TRUE(e.SetActiveVertex(5));
  ASSERT_TRUE(e.DelAllActiveVertexes());
  EXPECT_EQ(Counts(e), (std::vector<int>{4}));
  ASSERT_TRUE(e.SetArrActiveVertexes(1, 4));
  ASSERT_TRUE(e.DelVertex(4));
  ASSERT_TRUE(e.SetArrActiveVertexes(1, 3));
  ASSERT_TRUE(e.DelEndVertex());
  EXPECT_FALSE(e.GetActiveVertex(a));
  ASSERT_TRUE(e.SetArrActiveVertexes(1, 2));
  ASSERT_TRUE(e.DelActiveVertex());
  EXPECT_EQ(Xs(e), (std::vector<double>{2}));
  EXPECT_FALSE(e.DelActiveVertex());
  e.ClearAll();
  EXPECT_FALSE(e.DelEndVertex());
  EXPECT_FALSE(e.DelAllActiveVertexes());
}

TEST(EditPolyline, CopyingTheActiveRange) {
  TPolyPolyLineM e, copy;
  struct Case {
    std::vector<int> parts;
    int v1, v2;
    std::vector<int> counts;
    double firstX;
  } cases[] = {
      {{5, 5}, 3, 7, {3, 2}, 3},
      {{5, 5}, 2, 4, {3}, 2},
      {{5, 5}, 6, 9, {4}, 6},
      {{4, 4, 4}, 2, 11, {3, 4, 3}, 2},
      {{4, 4, 4}, 4, 5, {1, 1}, 4},
      {{10}, 3, 7, {5}, 3},
      {{5, 5}, 3, 0, {5, 5}, 1},  // no range: the whole geometry
  };
  for (const Case& c : cases) {
    std::vector<Pts> parts;
    double x = 1;
    for (int n : c.parts) {
      parts.push_back(Line(n, x));
      x += n;
    }
    LoadParts(e, parts);
    if (c.v2 > 0) {
      ASSERT_TRUE(e.SetArrActiveVertexes(c.v1, c.v2));
    } else {
      e.ClearAllActiveVertexes();
      ASSERT_TRUE(e.SetActiveVertex(c.v1));
    }
    LoadParts(copy, {Line(3, 100)});
    ASSERT_TRUE(e.CopyActiveMetricTo(copy));
    EXPECT_EQ(Counts(copy), c.counts) << c.v1 << "-" << c.v2;
    EXPECT_EQ(copy.GetMetricVal(1).X, c.firstX);
  }
  e.Clear();
  EXPECT_FALSE(e.CopyActiveMetricTo(copy));
  EXPECT_EQ(copy.CountPoints(), 0);
  // Into itself.
  LoadParts(e, {Line(5, 1), Line(5, 6)});
  ASSERT_TRUE(e.SetArrActiveVertexes(3, 7));
  ASSERT_TRUE(e.CopyActiveMetricTo(e));
  EXPECT_EQ(Xs(e), (std::vector<double>{3, 4, 5, 6, 7}));
  EXPECT_EQ(Counts(e), (std::vector<int>{3, 2}));
}

TEST(EditPolyline, JoiningLines) {
  // This line runs (1,0)..(3,0) in X; the other one starts or ends near one
  // of its ends.
  struct Case {
    Pts other;
    std::vector<double> xs;
  } cases[] = {
      {{{0, 0}, {-1, 0}}, {-1, 0, 1, 2, 3}},                 // first-first: reversed in front
      {{{-1, 0}, {0.5, 0}}, {-1, 0.5, 1, 2, 3}},             // first-last: in order in front
      {{{4, 0}, {5, 0}}, {1, 2, 3, 4, 5}},                   // last-first
      {{{6, 0}, {3.5, 0}}, {1, 2, 3, 3.5, 6}},               // last-last: reversed behind
      {{{3, 0}, {4, 0}, {5, 0}}, {1, 2, 3, 4, 5}},           // a shared end point is kept once
      {{{1, 0}, {0, 0}}, {0, 1, 2, 3}},                      // shared first points
      {{{2, 0}}, {2, 1, 2, 3}},                              // one point, nearest the first
  };
  for (const Case& c : cases) {
    TPolyPolyLineM e;
    LoadParts(e, {Line(3, 1)});
    TPolyMetric other;
    LoadParts(other, {c.other});
    ASSERT_TRUE(e.UnionPolyMetric(other));
    EXPECT_EQ(Xs(e), c.xs) << c.other.size();
    EXPECT_EQ(Counts(e), (std::vector<int>{static_cast<int>(c.xs.size())}));
  }
  // The shared point is removed and the active vertices with it.
  TPolyPolyLineM e;
  LoadParts(e, {{{0, 0}, {100, 100}}});
  ASSERT_TRUE(e.SetActiveVertex(2));
  TPolyMetric other;
  LoadParts(other, {{{100, 100}, {200, 100}, {300, 50}}});
  ASSERT_TRUE(e.UnionPolyMetric(other));
  EXPECT_EQ(Xs(e), (std::vector<double>{0, 100, 200, 300}));
  int a = 0;
  EXPECT_FALSE(e.GetActiveVertex(a));
  // Without a deletion, points joined in front move the active vertex along.
  LoadParts(e, {Line(3, 1)});
  ASSERT_TRUE(e.SetActiveVertex(2));
  LoadParts(other, {{{-2, 0}, {-1, 0}}});
  ASSERT_TRUE(e.UnionPolyMetric(other));
  ASSERT_TRUE(e.GetActiveVertex(a));
  EXPECT_EQ(e.GetMetricVal(a).X, 2);

  // Refused: two parts on either side; an empty one joins as it is.
  LoadParts(other, {Line(2, 10), Line(2, 20)});
  EXPECT_FALSE(e.UnionPolyMetric(other));
  LoadParts(other, {Line(2, 10)});
  LoadParts(e, {Line(2, 1), Line(2, 5)});
  EXPECT_FALSE(e.UnionPolyMetric(other));
  e.Clear();
  ASSERT_TRUE(e.UnionPolyMetric(other));
  EXPECT_EQ(Xs(e), (std::vector<double>{10, 11}));
  // With itself: the shared first point goes once, the copy comes reversed.
  ASSERT_TRUE(e.UnionPolyMetric(e));
  EXPECT_EQ(Xs(e), (std::vector<double>{11, 10, 11}));
}

// ---------------------------------------------------------------------------
// Drawing

// Screen x = Y + 100, screen y = X + 100.
constexpr KoefAfType kView{0, 1, 100, 1, 0, 100};

gdi::Bitmap Patterned(int w, int h) {
  gdi::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, gdi::RGB(x * 7, y * 3, (x ^ y) & 0xFF));
  return b;
}

// The colour among the 3 x 3 pixels around (x, y) (lines of width 2 may
// lie on either side of their axis).
bool HasColour(const gdi::Bitmap& b, int x, int y, gdi::Color colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (b.Pixel(x + dx, y + dy) == colour) return true;
  return false;
}

// Something other than the background in the 3 x 3 pixels around (x, y).
bool Touched(const gdi::Bitmap& b, int x, int y, gdi::Color background) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (b.Pixel(x + dx, y + dy) != background) return true;
  return false;
}

TEST(EditPolylineDrawing, LinesAndMarks) {
  TPolyPolyLineM e;
  gdi::Bitmap bmp(200, 200);
  bmp.Fill(gdi::clWhite);
  gdi::Canvas& c = bmp.canvas();
  EXPECT_FALSE(e.DrawLine(c, gdi::clBlue, 1, kView));
  EXPECT_FALSE(e.DrawAllVertexes(c, kView));
  EXPECT_FALSE(e.DrawAllActiveVertexes(c, kView));

  // Two parts: (0,0)-(0,40) and (40,40)-(40,0); no edge joins them.
  LoadParts(e, {{{0, 0}, {0, 40}}, {{40, 40}, {40, 0}}});
  ASSERT_TRUE(e.DrawLine(c, gdi::clBlue, 1, kView));
  EXPECT_EQ(bmp.Pixel(120, 100), gdi::clBlue);
  EXPECT_EQ(bmp.Pixel(120, 140), gdi::clBlue);
  EXPECT_EQ(bmp.Pixel(140, 120), gdi::clWhite);  // between the parts' ends
  EXPECT_EQ(bmp.Pixel(100, 120), gdi::clWhite);

  bmp.Fill(gdi::clWhite);
  ASSERT_TRUE(e.DrawAllVertexes(c, kView));
  // Vertex (0, 0) is at screen (100, 100).
  EXPECT_EQ(bmp.Pixel(99, 98), gdi::clBlack);
  EXPECT_EQ(bmp.Pixel(102, 101), gdi::clBlack);
  EXPECT_EQ(bmp.Pixel(100, 99), gdi::clYellow);
  EXPECT_EQ(bmp.Pixel(101, 100), gdi::clYellow);
  EXPECT_EQ(bmp.Pixel(103, 100), gdi::clWhite);

  bmp.Fill(gdi::clWhite);
  ASSERT_TRUE(e.SetActiveVertex(1));
  ASSERT_TRUE(e.DrawAllActiveVertexes(c, kView));
  EXPECT_EQ(bmp.Pixel(98, 97), gdi::clRed);
  EXPECT_EQ(bmp.Pixel(103, 102), gdi::clRed);
  EXPECT_EQ(bmp.Pixel(99, 98), gdi::clBlack);
  // The direction mark runs to vertex 2 at (140, 100).
  EXPECT_TRUE(HasColour(bmp, 120, 100, gdi::RGB(190, 86, 146)));
  EXPECT_FALSE(e.DrawActiveVertex(5, c, kView));

  // No mark at the last point when points go after it, nor across parts.
  bmp.Fill(gdi::clWhite);
  ASSERT_TRUE(e.DrawActiveVertex(2, c, kView));  // its neighbour 3 is in part 2
  EXPECT_EQ(bmp.Pixel(140, 120), gdi::clWhite);
  bmp.Fill(gdi::clWhite);
  e.SetFlagInsBeg(true);
  ASSERT_TRUE(e.DrawActiveVertex(4, c, kView));  // towards 3 at (140, 140)
  EXPECT_TRUE(HasColour(bmp, 120, 140, gdi::RGB(190, 86, 146)));
  bmp.Fill(gdi::clWhite);
  ASSERT_TRUE(e.DrawActiveVertex(1, c, kView));
  EXPECT_EQ(bmp.Pixel(120, 100), gdi::clWhite);
  bmp.Fill(gdi::clWhite);
  e.SetFlagDrawVector(false);  // moving mode: no mark
  ASSERT_TRUE(e.DrawActiveVertex(4, c, kView));
  EXPECT_EQ(bmp.Pixel(120, 140), gdi::clWhite);
}

TEST(EditPolylineDrawing, MarksInXorModeDrawnTwiceRestoreEveryPixel) {
  TPolyPolyLineM e;
  std::vector<Pts> parts = {{}, {}};
  for (int i = 0; i < 12; ++i) parts[0].push_back({std::sin(i) * 60, std::cos(i * 1.3) * 70});
  for (int i = 0; i < 4; ++i) parts[1].push_back({i * 3.0, i * 4.0});
  parts[1].push_back(parts[1][0]);
  LoadParts(e, parts);
  const gdi::Bitmap original = Patterned(200, 200);
  for (bool insBeg : {false, true}) {
    for (int range : {0, 1}) {
      gdi::Bitmap bmp = original;
      gdi::Canvas& c = bmp.canvas();
      c.pen.mode = gdi::PenMode::Xor;
      e.SetFlagInsBeg(insBeg);
      if (range) {
        ASSERT_TRUE(e.SetArrActiveVertexes(3, 14));
      } else {
        e.ClearAllActiveVertexes();
        ASSERT_TRUE(e.SetActiveVertex(5));
      }
      ASSERT_TRUE(e.DrawAllVertexes(c, kView));
      ASSERT_TRUE(e.DrawAllActiveVertexes(c, kView));
      EXPECT_FALSE(SamePixels(bmp, original));
      ASSERT_TRUE(e.DrawAllVertexes(c, kView));
      ASSERT_TRUE(e.DrawAllActiveVertexes(c, kView));
      EXPECT_TRUE(SamePixels(bmp, original)) << insBeg << range;
      EXPECT_EQ(c.pen.mode, gdi::PenMode::Xor);
    }
  }
}

TEST(EditPolylineDrawing, RubberBandErasesItself) {
  TPolyPolyLineM e;
  LoadParts(e, {{{0, 0}, {0, 40}, {30, 60}, {50, 20}, {40, -30}}});
  const gdi::Bitmap original = Patterned(200, 200);
  gdi::Bitmap bmp = original;
  gdi::Canvas& c = bmp.canvas();
  c.pen.mode = gdi::PenMode::Copy;
  c.brush.style = gdi::BrushStyle::Solid;
  EXPECT_FALSE(e.ShowAngle(50, 50, c, kView));  // no active vertex
  ASSERT_TRUE(e.SetActiveVertex(3));
  ASSERT_TRUE(e.ShowAngle(20, 30, c, kView));
  EXPECT_EQ(c.pen.mode, gdi::PenMode::Copy);
  EXPECT_EQ(c.brush.style, gdi::BrushStyle::Solid);
  const gdi::Bitmap first = bmp;
  EXPECT_FALSE(SamePixels(first, original));
  EXPECT_FALSE(e.ShowAngle(20, 30, c, kView));  // the same position: nothing drawn
  EXPECT_TRUE(SamePixels(bmp, first));

  // After any moves the screen holds exactly the band at the last position.
  const int path[][2] = {{25, 31}, {180, 5}, {3, 190}, {100, 100}, {20, 30}};
  for (const auto& p : path) ASSERT_TRUE(e.ShowAngle(p[0], p[1], c, kView));
  EXPECT_TRUE(SamePixels(bmp, first));

  // The band is erased as it was drawn even when the active vertex changed
  // in between.
  ASSERT_TRUE(e.SetActiveVertex(1));
  ASSERT_TRUE(e.ShowAngle(60, 70, c, kView));
  TPolyPolyLineM fresh;
  LoadParts(fresh, {{{0, 0}, {0, 40}, {30, 60}, {50, 20}, {40, -30}}});
  ASSERT_TRUE(fresh.SetActiveVertex(1));
  gdi::Bitmap expect = original;
  ASSERT_TRUE(fresh.ShowAngle(60, 70, expect.canvas(), kView));
  EXPECT_TRUE(SamePixels(bmp, expect));

  // After a redraw of the view nothing is erased.
  gdi::Bitmap redrawn = original;
  e.ClearFlagFirstDraw();
  ASSERT_TRUE(e.ShowAngle(60, 71, redrawn.canvas(), kView));
  gdi::Bitmap expect2 = original;
  TPolyPolyLineM fresh2;
  LoadParts(fresh2, {{{0, 0}, {0, 40}, {30, 60}, {50, 20}, {40, -30}}});
  ASSERT_TRUE(fresh2.SetActiveVertex(1));
  ASSERT_TRUE(fresh2.ShowAngle(60, 71, expect2.canvas(), kView));
  EXPECT_TRUE(SamePixels(redrawn, expect2));
}

// Which vertices the band runs to: vertices lie on a circle of radius 60
// around the mouse, so each line's middle is a separate pixel.
TEST(EditPolylineDrawing, RubberBandTargets) {
  auto onCircle = [](int slot) {
    const double a = slot * std::numbers::pi / 4;
    return TPointDouble{std::round(60 * std::cos(a)), std::round(60 * std::sin(a))};
  };
  auto pts = [&](std::vector<int> slots) {
    Pts p;
    for (int s : slots) p.push_back(onCircle(s));
    return p;
  };
  const std::vector<Pts> open5 = {pts({0, 1, 2, 3, 4})};
  const std::vector<Pts> closed = {pts({0, 1, 2, 3, 4, 0})};
  const std::vector<Pts> twoParts = {pts({0, 1, 2}), pts({3, 4, 5})};
  struct Case {
    const std::vector<Pts>* geom;
    int v1, v2;
    bool insert, insBeg;
    std::set<int> slots;  // circle slots of the vertices with a line
  } cases[] = {
      {&open5, 1, 0, true, true, {0}},
      {&open5, 1, 0, false, false, {1}},
      {&open5, 1, 0, true, false, {0, 1}},
      {&open5, 5, 0, true, false, {4}},
      {&open5, 5, 0, false, false, {3}},
      {&open5, 5, 0, true, true, {4, 3}},
      {&open5, 3, 0, true, false, {2, 3}},
      {&open5, 3, 0, true, true, {2, 1}},
      {&open5, 3, 0, false, false, {1, 3}},
      {&open5, 2, 4, true, false, {1, 3}},
      {&closed, 1, 0, false, false, {4, 1}},
      {&closed, 6, 0, false, false, {4, 1}},
      {&closed, 1, 0, true, true, {0, 4}},
      {&closed, 5, 0, true, false, {4, 0}},
      {&twoParts, 4, 0, false, false, {5, 4}},
      {&twoParts, 3, 0, true, false, {2, 0}},
  };
  for (const Case& c : cases) {
    TPolyPolyLineM e;
    LoadParts(e, *c.geom);
    if (c.v2) {
      ASSERT_TRUE(e.SetArrActiveVertexes(c.v1, c.v2));
    } else {
      ASSERT_TRUE(e.SetActiveVertex(c.v1));
    }
    e.SetFlagDrawVector(c.insert);
    e.SetFlagInsBeg(c.insBeg);
    gdi::Bitmap bmp(200, 200);
    bmp.Fill(gdi::clBlack);
    ASSERT_TRUE(e.ShowAngle(100, 100, bmp.canvas(), kView));
    for (int s = 0; s < 8; ++s) {
      const TPointDouble p = onCircle(s);
      const int mx = 100 + static_cast<int>(p.Y / 2), my = 100 + static_cast<int>(p.X / 2);
      EXPECT_EQ(Touched(bmp, mx, my, gdi::clBlack), c.slots.count(s) == 1)
          << "vertex " << c.v1 << " slot " << s << " insert " << c.insert << " insBeg " << c.insBeg;
    }
  }
}

}  // namespace
