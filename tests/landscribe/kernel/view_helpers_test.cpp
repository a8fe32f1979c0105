/*
 * Tests label placement, metric rules for localisations, screen and colour conversions, list
 * sorting and drawing helpers. The geometry tests build parts from literal or random points, load
 * them into a TPolyMetric and check the result by an independent route, such as StrictlyInside for
 * label points. The drawing tests work on a Patterned bitmap and compare pixels with a copy, so
 * leftovers of a drawing show up. Outputs are often preset to odd values, so that a kept value can
 * be told from a written one. In the geometry X points north and Y east.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/controls.h"

#include "test_bitmaps.h"
#include "test_shapes.h"

namespace {

using testshapes::Closed;
using testshapes::Counts;
using testshapes::LoadParts;
using testshapes::Pts;
using testbitmaps::SamePixels;

// Five points, the first repeated at the end; helpers that average or count vertices see that
// repeat too.
Pts Rect(double x0, double y0, double x1, double y1) { return Closed({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}); }

// Strictly inside the outer contour and outside every hole, tested part by
// part with the plain polygon test.
bool StrictlyInside(const std::vector<Pts>& parts, double x, double y) {
  // Only 1 counts as inside here and only -1 as outside a hole below, so a point on a contour is
  // rejected in both places.
  if (PointInPolygon(parts[0].data(), static_cast<int>(parts[0].size()), x, y) != 1) return false;
  for (size_t k = 1; k < parts.size(); ++k) {
    if (PointInPolygon(parts[k].data(), static_cast<int>(parts[k].size()), x, y) != -1) return false;
  }
  return true;
}

// A star-like ring around (cx, cy) with n vertices and radii in [r0, r1].
Pts Ring(std::mt19937& rng, double cx, double cy, int n, double r0, double r1) {
  std::uniform_real_distribution<double> rad(r0, r1);
  Pts p;
  for (int i = 0; i < n; ++i) {
    // The angles rise in equal steps and only the radius is random, so the ring winds once around
    // its centre and cannot cross itself.
    const double a = 2 * std::numbers::pi * i / n;
    const double r = rad(rng);
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return Closed(p);
}

TEST(LabelPoint, ConvexAreaGivesTheMeanAtOnce) {
  TPolyMetric m;
  LoadParts(m, {Rect(0, 0, 10, 20)});
  double x = -1, y = -1;
  ASSERT_TRUE(CalcLabelPoint(true, &m, x, y));
  // Five points are averaged: x = (0 + 0 + 10 + 10 + 0) / 5 = 4 and y = (0 + 20 + 20 + 0 + 0) / 5
  // = 8, not the centre (5, 10).
  EXPECT_DOUBLE_EQ(x, 4);  // the closing point counts like any other
  EXPECT_DOUBLE_EQ(y, 8);
  // Without Flag, chords may find a point farther from the vertices.
  ASSERT_TRUE(CalcLabelPoint(false, &m, x, y));
  EXPECT_TRUE(StrictlyInside({Rect(0, 0, 10, 20)}, x, y));
  double dMean = 0, dLabel = 0;
  // From (4, 8) the nearest corner is (0, 0), at sqrt(16 + 64), about 8.94; the label found
  // without Flag must be at least that far from every vertex.
  ASSERT_TRUE(CalcMinDistToVertexes(&m, dMean, 4, 8));
  ASSERT_TRUE(CalcMinDistToVertexes(&m, dLabel, x, y));
  EXPECT_GE(dLabel, dMean);
}

TEST(LabelPoint, RefusedGeometries) {
  TPolyMetric m;
  double x = -1, y = -1;
  EXPECT_FALSE(CalcLabelPoint(true, nullptr, x, y));
  EXPECT_EQ(x, 0);
  LoadParts(m, {Closed({{0, 0}, {0, 5}, {0, 10}, {0, 3}})});  // no area
  // Reset to -1, so the zeros below must come from the refused call itself.
  x = y = -1;
  EXPECT_FALSE(CalcLabelPoint(true, &m, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  LoadParts(m, {{{0, 0}, {0, 5}, {5, 0}}});  // three points
  EXPECT_FALSE(CalcLabelPoint(true, &m, x, y));
  double d = 1;
  // The metric still holds the three-point part, which the distance helper refuses too, setting d
  // to 0.
  EXPECT_FALSE(CalcMinDistToVertexes(&m, d, 1, 1));
  EXPECT_EQ(d, 0);
  EXPECT_FALSE(CalcMinDistToVertexes(nullptr, d, 1, 1));
}

// Each shape defeats a plain vertex average. For the first, nine points with the closing one give
// (40 / 9, 44 / 9), about (4.4, 4.9), which lies in the opening between x = 2 and x = 8.
TEST(LabelPoint, FallsInsideCShapesAndAreasWithHoles) {
  const std::vector<std::vector<Pts>> shapes = {
      // A C open to the east: the mean lies in the opening.
      {Closed({{0, 0}, {0, 10}, {2, 10}, {2, 2}, {8, 2}, {8, 10}, {10, 10}, {10, 0}})},
      // A thin U.
      {Closed({{0, 0}, {10, 0}, {10, 1}, {1, 1}, {1, 9}, {10, 9}, {10, 10}, {0, 10}})},
      // A square with a hole at its centre (the mean and the only chord
      // midpoint fall into the hole).
      {Rect(0, 0, 10, 10), Rect(3, 3, 7, 7)},
      // A hole covering the mean, with the outer contour finely divided.
      {Closed({{0, 0}, {0, 5}, {0, 10}, {5, 10}, {10, 10}, {10, 5}, {10, 0}, {5, 0}}), Rect(2, 2, 8, 8)},
      // Two holes.
      {Rect(0, 0, 10, 30), Rect(2, 2, 8, 14), Rect(2, 16, 8, 28)},
  };
  for (size_t s = 0; s < shapes.size(); ++s) {
    TPolyMetric m;
    LoadParts(m, shapes[s]);
    // Flag may only choose a quicker way to a point; the point must be strictly inside with either
    // value.
    for (bool flag : {true, false}) {
      double x = 0, y = 0;
      ASSERT_TRUE(CalcLabelPoint(flag, &m, x, y)) << "shape " << s;
      EXPECT_TRUE(StrictlyInside(shapes[s], x, y)) << "shape " << s << " at " << x << ", " << y;
    }
  }
}

TEST(LabelPoint, RandomRingsWithHoles) {
  std::mt19937 rng(11);
  for (int t = 0; t < 200; ++t) {
    std::vector<Pts> parts = {Ring(rng, 0, 0, 8 + t % 40, 50, 100)};
    // The hole reaches at most 40 from the centre. The outer ring has at least 8 vertices at 50 or
    // more, so its edges stay at least 50 * cos(22.5 degrees), about 46, away and the two never
    // meet.
    if (t % 2) parts.push_back(Ring(rng, 0, 0, 6 + t % 7, 10, 40));
    if (t % 3 == 0) {
      // A closed ring stays closed when reversed; this checks that the winding direction does not
      // matter.
      std::reverse(parts[0].begin(), parts[0].end());
    }
    TPolyMetric m;
    LoadParts(m, parts);
    double x = 0, y = 0;
    ASSERT_TRUE(CalcLabelPoint(t % 4 == 0, &m, x, y)) << t;
    ASSERT_TRUE(StrictlyInside(parts, x, y)) << t;
  }
}

TEST(ViewHelpers, CompactnessAndPerpendicular) {
  double k = 1;
  const Pts square = Rect(0, 0, 1, 1);
  ASSERT_TRUE(CalcCompactness(square.data(), 5, k));
  // The measure is 2 * sqrt(pi * area) / perimeter: about 0.886 for the unit square with perimeter
  // 4, and 1 for a circle.
  EXPECT_NEAR(k, 2 * std::sqrt(std::numbers::pi) / 4, 1e-12);
  Pts circle;
  // Half-degree steps; the count runs to 720 inclusive so that the last point closes the circle.
  for (int i = 0; i <= 720; ++i) circle.push_back({std::cos(i * std::numbers::pi / 360), std::sin(i * std::numbers::pi / 360)});
  ASSERT_TRUE(CalcCompactness(circle.data(), static_cast<int>(circle.size()), k));
  EXPECT_NEAR(k, 1, 1e-4);
  EXPECT_FALSE(CalcCompactness(square.data(), 2, k));
  EXPECT_EQ(k, 0);
  // Three equal points have no perimeter to divide by.
  const Pts dot = {{1, 1}, {1, 1}, {1, 1}};
  EXPECT_FALSE(CalcCompactness(dot.data(), 3, k));

  // The result is not the foot of a perpendicular: it stands at right angles to the line in P2, as
  // far from P2 as P3 is, on the side of P3. For P3 = (13, -4) the distance from (10, 0) is sqrt(9
  // + 16) = 5, giving (10, -5).
  struct Case {
    TPointDouble p3;
    double x, y;
  } cases[] = {
      {{10, 5}, 10, 5},     // east of a line running north: right
      {{13, -4}, 10, -5},   // west: left
      {{20, 0}, 10, 10},    // on the line: right
      {{10, 0}, 10, 0},     // at P2: distance 0
  };
  for (const Case& c : cases) {
    TPointDouble r{-1, -1};
    ASSERT_TRUE(CalcPerpendicularPoint({0, 0}, {10, 0}, c.p3, r));
    EXPECT_NEAR(+r.X, c.x, 1e-12);
    EXPECT_NEAR(+r.Y, c.y, 1e-12);
  }
  TPointDouble r{7, 7};
  // Equal end points define no direction, so r keeps its value.
  EXPECT_FALSE(CalcPerpendicularPoint({1, 1}, {1, 1}, {2, 2}, r));
  EXPECT_EQ(+r.X, 7);
}

TEST(ViewHelpers, LocalisationRules) {
  int loc = 0;
  // The argument is both input and output: 9, 8, 7 and 6 map to base kinds, while 1, 3 and 5 stay
  // as they are.
  for (auto [in, out] : {std::pair{9, 3}, {8, 2}, {7, 4}, {6, 1}, {1, 1}, {3, 3}, {5, 5}}) {
    loc = in;
    ConvertLocToBase(loc);
    EXPECT_EQ(loc, out) << in;
  }

  TPolyMetric m;
  // In these cases kind 1 takes one or two points, kind 2 at least two and kind 3 at least three.
  // Kinds 8 and 9 ask the same of every part as 2 and 3, and also want more than one part, so {9}
  // fails for 9.
  struct Valid {
    int loc;
    std::vector<int> parts;
    bool ok;
  } valid[] = {
      {1, {1}, true},     {1, {2}, true},      {1, {3}, false},    {2, {1}, false},
      {2, {2}, true},     {3, {2}, false},     {3, {3}, true},     {8, {5}, false},
      {8, {3, 1}, false}, {8, {2, 2}, true},   {9, {4, 3}, true},  {9, {4, 2}, false},
      {9, {9}, false},    {4, {1}, true},      {6, {7, 1}, true},
  };
  for (const Valid& v : valid) {
    std::vector<Pts> parts;
    double x = 0;
    for (int c : v.parts) {
      Pts p;
      // All points lie on one line, so the answers depend on the point counts and not on shape or
      // area.
      for (int i = 0; i < c; ++i) p.push_back({x++, 0});
      parts.push_back(p);
    }
    LoadParts(m, parts);
    EXPECT_EQ(IsMetricValidForLoc(v.loc, &m), v.ok) << v.loc << " " << v.parts.size();
  }
  // Kind 4 accepted a single point above, yet a metric without parts is refused.
  m.Clear();
  EXPECT_FALSE(IsMetricValidForLoc(4, &m));
  EXPECT_FALSE(IsMetricValidForLoc(4, nullptr));
}

TEST(ViewHelpers, TrimmingToTheLocalisation) {
  // The result does not simply mean that points were removed: kind 8 with the single part {5}
  // reports true although its points stay.
  struct Case {
    int loc;
    std::vector<int> in;
    bool result;
    std::vector<int> out;
  } cases[] = {
      {1, {5}, true, {2}},          {1, {2}, false, {2}},
      {1, {2, 3}, true, {2}},       {2, {1}, true, {}},
      {2, {2}, false, {2}},         {3, {2}, true, {}},
      {3, {3}, false, {3}},         {8, {5}, true, {5}},
      {8, {1}, true, {}},           {8, {3, 1, 2}, true, {3, 2}},
      {8, {3, 2}, false, {3, 2}},   {9, {5, 2, 4}, true, {5, 4}},
      {9, {5}, true, {5}},          {9, {2, 2}, true, {}},
      {9, {2, 4}, false, {2, 4}},   {9, {4, 4}, false, {4, 4}},
      {4, {9}, false, {9}},
  };
  for (const Case& c : cases) {
    std::vector<Pts> parts;
    // x keeps counting across the parts, so every point can be recognised after trimming. For {5,
    // 2, 4} the parts start at 0, 5 and 7; once the middle one is gone, point 6 is the one with x
    // = 7.
    double x = 0;
    for (int n : c.in) {
      Pts p;
      for (int i = 0; i < n; ++i) p.push_back({x++, 1});
      parts.push_back(p);
    }
    TPolyMetric m;
    LoadParts(m, parts);
    EXPECT_EQ(CorrectMetricForLoc(c.loc, &m), c.result) << c.loc;
    EXPECT_EQ(Counts(m), c.out) << c.loc;
    if (c.loc == 9 && c.in.size() == 3) {
      // The two-point part went; the others keep their points.
      EXPECT_EQ(+m.GetMetricVal(6).X, 7);
      EXPECT_TRUE(m.Changed());
    }
    // Of five points the first two remain, so the second still has x = 1.
    if (c.loc == 1 && c.in.size() == 1 && c.in[0] == 5) {
      EXPECT_EQ(+m.GetMetricVal(2).X, 1);
    }
  }
  // Empty parts of a multi-part line go as well; an empty geometry is
  // cleared.
  TPolyMetric m;
  LoadParts(m, {{{0, 0}, {1, 1}}});
  ASSERT_TRUE(m.AddEmptySubObj());
  // The temporary vector lives until the full expression ends, so its data pointer is valid for
  // the duration of the call.
  ASSERT_TRUE(m.AddSubObj(std::vector<TPointDouble>{{2, 2}, {3, 3}}.data(), 2));
  ASSERT_EQ(Counts(m), (std::vector<int>{2, 0, 2}));
  EXPECT_TRUE(CorrectMetricForLoc(8, &m));
  EXPECT_EQ(Counts(m), (std::vector<int>{2, 2}));
  m.Clear();
  // A geometry made of one empty part must end up with no parts at all, not with one part of zero
  // points.
  ASSERT_TRUE(m.AddEmptySubObj());
  EXPECT_TRUE(CorrectMetricForLoc(3, &m));
  EXPECT_EQ(m.CountPoly(), 0);
}

TEST(ViewHelpers, HoleReferences) {
  TPoint p{0, 0};
  // X takes the first number and Y packs the other two as contour * 10000 + map: 3 * 10000 + 5 =
  // 30005.
  PackMapZap(17, 5, 3, p);
  EXPECT_EQ(+p.X, 17);
  EXPECT_EQ(+p.Y, 30005);
  int zap = 0, map = 0, contour = 0;
  EXPECT_TRUE(UnpackMapZap(TPoint{17, 30005}, zap, map, contour));
  EXPECT_EQ(zap, 17);
  EXPECT_EQ(map, 5);
  EXPECT_EQ(contour, 3);
  // 9999 is the largest map number that fits below the factor of 10000; one more would be read
  // back as contour 1, map 0.
  PackMapZap(1, 9999, 0, p);
  ASSERT_TRUE(UnpackMapZap(p, zap, map, contour));
  EXPECT_EQ(map, 9999);
  EXPECT_EQ(contour, 0);
  PackMapZap(1, 1, 1000000, p);  // wraps instead of overflowing
  // 1000000 * 10000 + 1 exceeds 32 bits; modulo 2^32 it leaves 1410065409.
  EXPECT_EQ(+p.Y, static_cast<int32_t>(static_cast<uint32_t>(10000000001LL)));
}

TEST(ViewHelpers, RasterScreenTransformsAndZoomSteps) {
  TPointDouble o{0, 0};
  // A positive scale divides and a negative one multiplies. Here x = 10 + 100 / 4 = 35 and y = 20
  // + 50 / 4 = 32 after truncation; with -2 below, x = 10 + 100 * 2 = 210.
  ASSERT_TRUE(TransRastrToScr(10, 20, 4, {100, 50}, o));
  EXPECT_EQ(+o.X, 35);
  EXPECT_EQ(+o.Y, 32);
  ASSERT_TRUE(TransRastrToScr(10, 20, -2, {100, 50}, o));
  EXPECT_EQ(+o.X, 210);
  EXPECT_EQ(+o.Y, 120);
  ASSERT_TRUE(TransScrToRastr(10, 20, -2, {210, 120}, o));
  EXPECT_EQ(+o.X, 100);
  EXPECT_EQ(+o.Y, 50);
  // The way back cannot recover what the division cut off: (32 - 20) * 4 = 48, not the 50 that
  // went in.
  ASSERT_TRUE(TransScrToRastr(10, 20, 4, {35, 32}, o));
  EXPECT_EQ(+o.X, 100);
  EXPECT_EQ(+o.Y, 48);
  ASSERT_TRUE(TransRastrToScr(0, 0, 4, {-7, 7}, o));  // cut towards zero
  EXPECT_EQ(+o.X, -1);
  EXPECT_EQ(+o.Y, 1);
  o = {5, 5};
  // Scale 0 has no meaning in either direction, so the call fails and o is kept.
  EXPECT_FALSE(TransScrToRastr(0, 0, 0, {1, 1}, o));
  EXPECT_EQ(+o.X, 5);

  // Values go to the nearest power of two, and a value halfway goes to the larger: 11 becomes 8,
  // 12 becomes 16. The sign is kept, 0 stays 0 and the size is capped at max. INT32_MIN is
  // included because its magnitude does not fit an int.
  struct Snap {
    int in, max, out;
  } snaps[] = {{-5, 64, -4}, {100, 64, 64}, {-100, 64, -64}, {1, 64, 1}, {0, 64, 0}, {-1, 64, -1},
               {3, 64, 4},   {6, 64, 8},    {12, 64, 16},    {11, 64, 8}, {40000, 100000, 32768},
               {64, 64, 64}, {INT32_MIN, 64, -64}};
  for (const Snap& s : snaps) {
    int v = s.in;
    SnapScaleToPow2(v, s.max);
    EXPECT_EQ(v, s.out) << s.in;
  }
}

TEST(ViewHelpers, ColourByteOrders) {
  // The top byte 0x7F is not part of the colour and must not appear in any output.
  const int32_t c = static_cast<int32_t>(0x7F112233u);
  uint8_t b[3];
  ColorToBGR(c, b);
  EXPECT_EQ(b[0], 0x11);
  EXPECT_EQ(b[1], 0x22);
  EXPECT_EQ(b[2], 0x33);
  ColorToRGBBytes(c, b);
  EXPECT_EQ(b[0], 0x33);
  EXPECT_EQ(b[1], 0x22);
  EXPECT_EQ(b[2], 0x11);
  // The 9s around the three target bytes reveal a write before or past them.
  uint8_t buf[5] = {9, 9, 9, 9, 9};
  ColorToBGRBuf(buf + 1, c);
  EXPECT_EQ(buf[0], 9);
  EXPECT_EQ(buf[1], 0x11);
  EXPECT_EQ(buf[3], 0x33);
  EXPECT_EQ(buf[4], 9);
  // A null buffer must be ignored; the check is that the call returns.
  ColorToBGRBuf(nullptr, c);
  EXPECT_EQ(ColorMask24(c), 0x112233);
  EXPECT_EQ(ColorMask24(-1), 0xFFFFFF);
}

TEST(ViewHelpers, ListViewOrder) {
  auto item = [](const char* caption, std::vector<const char*> subs) {
    auto it = std::make_unique<ui::ListItem>();
    it->SetCaption(caption);
    for (const char* s : subs) it->AddSubItem(s);
    return it;
  };
  // Texts compare as numbers only when both are numbers as a whole: 1.0 equals 1 and 1e2 beats 99,
  // while 10a sorts before 9a because the character 1 precedes 9.
  struct Case {
    const char *a, *b;
    int cmp;
  } cases[] = {
      {"10", "9", 1},      {"9", "10", -1},     {"10a", "9a", -1}, {"1.0", "1", 0},    {"1e2", "99", 1},
      {"-5", "-40", 1},    {"abc", "abc", 0},   {"abd", "abc", 1}, {"", "1", -1},      {"inf", "5", 1},
      {" 7 ", "10", -1},   {"яблоко", "abc", 1},  // byte codes: Cyrillic after Latin
  };
  int cmp = 7;
  for (const Case& c : cases) {
    // The first sub-item is the same text in both rows, so column 1 must compare equal whatever
    // the captions say.
    auto a = item(c.a, {"x", c.a});
    auto b = item(c.b, {"x", c.b});
    CompareListItems(a.get(), b.get(), 0, cmp);
    EXPECT_EQ(cmp, c.cmp) << c.a << " vs " << c.b;
    CompareListItems(a.get(), b.get(), 2, cmp);  // the second sub-item
    EXPECT_EQ(cmp, c.cmp) << c.a << " vs " << c.b;
    CompareListItems(a.get(), b.get(), 1, cmp);
    EXPECT_EQ(cmp, 0);
    // Set to 7 again, so the 0 below proves that an index below the caption column still writes a
    // result.
    cmp = 7;
    CompareListItems(a.get(), b.get(), -1, cmp);
    EXPECT_EQ(cmp, 0);
  }
}

// The comparison is the list view's sort hook as it stands; sorting rows
// with it orders numbers by value and other texts by character codes.
TEST(ViewHelpers, ListViewSortHook) {
  // Taking the type from OnCompare makes the build fail if the function no longer fits the list
  // view's event.
  decltype(ui::ListView::OnCompare) hook = CompareListItems;
  auto sorted = [&](std::vector<const char*> texts) {
    std::vector<std::unique_ptr<ui::ListItem>> items;
    for (const char* t : texts) {
      items.push_back(std::make_unique<ui::ListItem>());
      items.back()->SetCaption(t);
    }
    std::stable_sort(items.begin(), items.end(), [&](const auto& a, const auto& b) {
      int c = 0;
      hook(a.get(), b.get(), 0, c);
      // The hook gives a three-way result; only a negative one means that a comes before b.
      return c < 0;
    });
    std::string o;
    for (const auto& it : items) o += it->Caption() + "|";
    return o;
  };
  EXPECT_EQ(sorted({"10", "9", "100", "-3.5e1", " 2 "}), "-3.5e1| 2 |9|10|100|");
  // With a letter in the text codes decide: 100a precedes 10a because 0 comes before a, and A
  // precedes b.
  EXPECT_EQ(sorted({"10a", "9a", "100a", "b", "A"}), "100a|10a|9a|A|b|");
}

// A bitmap with a different colour in every pixel, so that any pixel a
// drawing leaves changed shows up.
gdi::Bitmap Patterned(int w, int h) {
  gdi::Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, gdi::RGB(x * 3, y * 5, (x * y) & 0xFF));
  return b;
}

// b must be at least as large as a, since the loops follow the size of a.
int ChangedPixels(const gdi::Bitmap& a, const gdi::Bitmap& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  return n;
}

TEST(MouseRect, DragDrawsAndFinishErases) {
  // Kept untouched as the reference; the frame is drawn on the copy below.
  const gdi::Bitmap original = Patterned(80, 60);
  gdi::Bitmap bmp = original;
  gdi::Canvas& c = bmp.canvas();
  // Settings the frame drawing must put back, chosen so that a mode, width or brush left behind
  // would be noticed.
  c.pen.color = gdi::clRed;
  c.pen.mode = gdi::PenMode::Copy;
  c.pen.width = 3;
  c.brush.style = gdi::BrushStyle::Solid;
  c.brush.color = gdi::clBlue;

  TGetMouseRect r;
  TRect out{1, 1, 1, 1};
  EXPECT_FALSE(r.Finish(out));  // not armed
  EXPECT_EQ(out.Left, 0);
  EXPECT_FALSE(r.Continue(5, 5));

  r.Start();
  // Beg returns false even when armed; it only stores the corner and the canvas and draws nothing
  // yet.
  EXPECT_FALSE(r.Beg(10, 10, &c));
  EXPECT_TRUE(SamePixels(bmp, original));
  EXPECT_TRUE(r.Continue(50, 40));
  // The outline from (10, 10) to (50, 40) is 2 * 40 + 2 * 30 = 140 pixels long, so more than 100
  // changes mean that most of it was drawn.
  EXPECT_GT(ChangedPixels(bmp, original), 100);
  // The canvas's mode, brush and width are back; the pen keeps the grey.
  EXPECT_EQ(c.pen.mode, gdi::PenMode::Copy);
  EXPECT_EQ(c.pen.width, 3);
  EXPECT_EQ(c.brush.style, gdi::BrushStyle::Solid);
  EXPECT_EQ(c.brush.color, gdi::clBlue);
  EXPECT_EQ(c.pen.color, gdi::RGB(170, 170, 170));

  EXPECT_TRUE(r.Continue(30, 5));  // dragged up and left of the start
  // Repeating a position must not upset the erasing of the previous frame.
  EXPECT_TRUE(r.Continue(30, 5));
  EXPECT_TRUE(r.Continue(10, 10));  // a single point: nothing on the screen
  // Equality with the original also proves that every earlier frame was erased, not just the last
  // one.
  EXPECT_TRUE(SamePixels(bmp, original));
  EXPECT_TRUE(r.Continue(5, 50));
  EXPECT_TRUE(r.Continue(50, 40));
  ASSERT_TRUE(r.Finish(out));
  // The rectangle runs from the start corner to the last position; the places visited in between
  // leave no trace in it.
  EXPECT_EQ(out.Left, 10);
  EXPECT_EQ(out.Top, 10);
  EXPECT_EQ(out.Right, 50);
  EXPECT_EQ(out.Bottom, 40);
  EXPECT_TRUE(SamePixels(bmp, original));
  EXPECT_FALSE(r.InUse());
  EXPECT_FALSE(r.Finish(out));

  // Armed without a start corner: true with an empty rectangle, still armed.
  r.Start();
  EXPECT_TRUE(r.Continue(3, 3));
  ASSERT_TRUE(r.Finish(out));
  EXPECT_EQ(out.Right, 0);
  EXPECT_TRUE(r.InUse());
}

TEST(ViewHelpers, CanvasCopies) {
  const gdi::Bitmap src = Patterned(40, 30);
  gdi::Bitmap srcCopy = src;
  gdi::Bitmap dst(40, 30);
  dst.Fill(gdi::clWhite);
  // The source rectangle comes before the target one. Right and bottom are exclusive: columns 5 to
  // 14 land on 0 to 9, so target column 10 stays white.
  CopyCanvasRect(srcCopy.canvas(), dst.canvas(), TRect{5, 5, 15, 10}, TRect{0, 0, 10, 5});
  EXPECT_EQ(dst.Pixel(0, 0), src.Pixel(5, 5));
  EXPECT_EQ(dst.Pixel(9, 4), src.Pixel(14, 9));
  EXPECT_EQ(dst.Pixel(10, 0), gdi::clWhite);

  // SRCINVERT twice restores; the canvas keeps its own copy mode.
  gdi::Bitmap before = dst;
  CopyCanvasRectMode(srcCopy.canvas(), dst.canvas(), TRect{0, 0, 40, 30}, TRect{0, 0, 40, 30}, gdi::SRCINVERT);
  EXPECT_EQ(dst.canvas().copyMode, gdi::SRCCOPY);
  // SRCINVERT combines by exclusive or, which is why the second pass with the same source restores
  // the target.
  EXPECT_EQ(dst.Pixel(20, 20), before.Pixel(20, 20) ^ src.Pixel(20, 20));
  CopyCanvasRectMode(srcCopy.canvas(), dst.canvas(), TRect{0, 0, 40, 30}, TRect{0, 0, 40, 30}, gdi::SRCINVERT);
  EXPECT_TRUE(SamePixels(dst, before));
}

TEST(ViewHelpers, DelayWaitsTheGivenTime) {
  const auto t0 = std::chrono::steady_clock::now();
  DelayProcessMessages(30);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // The cast to milliseconds cuts off the fraction, hence 29 rather than 30; the upper bound is
  // wide to allow for a busy machine.
  EXPECT_GE(ms, 29);
  EXPECT_LT(ms, 1000);
  DelayProcessMessages(0);
}

}  // namespace
