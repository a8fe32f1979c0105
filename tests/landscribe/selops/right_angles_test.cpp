// Right-angle correction: the test of almost rectangular contours, the
// correction itself and the buttons of the page "Специальные".
#include <cmath>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/special/RightAngles.h"
#include "window_fixture.h"

using namespace seltest;

namespace {

// The plane tests build their contours at this seven-digit origin, so the tolerances of 1e-6 are
// checked with large coordinates; MakeAreas takes it off again for the map.
constexpr double kX0 = 6000000, kY0 = 7500000;
constexpr double kPi = 3.14159265358979323846;

// Reuses M for a new contour. Points are numbered on through all sub-objects, so after an outer
// ring of 7 points the hole starts at point 8.
void Fill(TPolyMetric& M, const std::vector<TPointDouble>& Outer, const std::vector<TPointDouble>& Hole = {}) {
  M.ClearAll();
  EXPECT_TRUE(M.AddSubObj(Outer.data(), int(Outer.size())));
  if (!Hole.empty()) {
    EXPECT_TRUE(M.AddSubObj(Hole.data(), int(Hole.size())));
  }
}

// A parallelogram 100 x 50 at seven-digit coordinates whose corners are
// 90 -/+ Dev degrees.
std::vector<TPointDouble> Skewed(double Dev, double X = kX0, double Y = kY0) {
  // The upper edge slides right by d. For Dev = 0.5, d is about 0.44 and the corners are 89.5 and
  // 90.5; for Dev = 11 it is about 9.72, giving 79 and 101.
  const double d = 50 * std::tan(Dev * kPi / 180);
  return {{X, Y}, {X + 100, Y}, {X + 100 + d, Y + 50}, {X + d, Y + 50}, {X, Y}};
}

// Expects a closed ring, its last point repeating the first, and returns one angle per distinct
// corner, starting with the one at point 2.
std::vector<double> Corners(const TPolyMetric& M) {
  std::vector<double> a;
  const int c = M.GetArrCountVal(1);
  for (int i = 1; i < c; ++i) {
    double v = 0;
    // The last step wraps past the repeated point. With c = 5 and i = 4 it takes points 4, 5 and
    // 2, because point 5 equals point 1 and would make an edge of zero length.
    EXPECT_TRUE(CalcAngleAtVertex(M.GetMetricVal(i), M.GetMetricVal(i + 1), M.GetMetricVal(i + 2 > c ? 2 : i + 2), v));
    a.push_back(v);
  }
  return a;
}

// The cross product over the length of AB gives the distance to the endless line, not to the
// segment. A and B must differ, or the division is by zero.
double DistToLine(const TPointDouble& P, const TPointDouble& A, const TPointDouble& B) {
  return std::fabs((B.X - A.X) * (P.Y - A.Y) - (B.Y - A.Y) * (P.X - A.X)) / std::hypot(B.X - A.X, B.Y - A.Y);
}

}  // namespace

TEST(RightAngles, WhichContoursAreNearlyRectangular) {
  struct Case {
    const char* name;
    std::vector<TPointDouble> pts;
    // Limits in degrees on how far corners are off 90. With 0.1 and 10, a skew of 0.05 is too
    // small to need correcting and one of 11 too large to be accepted.
    double min, max;
    bool want;
  } cases[] = {
      {"89.5 and 90.5", Skewed(0.5), 0.1, 10, true},
      {"within 0.1", Skewed(0.05), 0.1, 10, false},
      {"a corner below 80", Skewed(11), 0.1, 10, false},
      {"open ring is closed first", {{0, 0}, {100, 0}, {101, 50}, {1, 50}}, 0.1, 10, true},
      {"triangle", {{0, 0}, {100, 0}, {0, 100}, {0, 0}}, 0.1, 10, false},
      {"two points", {{0, 0}, {100, 0}}, 0.1, 10, false},
  };
  TPolyMetric m;
  for (const Case& c : cases) {
    Fill(m, c.pts);
    EXPECT_EQ(IsNearlyRectangular(&m, c.min, c.max), c.want) << c.name;
  }
  EXPECT_FALSE(IsNearlyRectangular(nullptr, 0.1, 10));
}

TEST(RightAngles, CorrectionMakesEveryCornerRightAndKeepsTheLongestEdge) {
  // An L-shaped building with six corners a little off, the longest edge
  // in the middle of the ring, and a hole.
  const std::vector<TPointDouble> outer = {{kX0 + 0.3, kY0 + 40},  {kX0, kY0},           {kX0 + 80, kY0 + 0.4},
                                           {kX0 + 80.2, kY0 + 20}, {kX0 + 30, kY0 + 20.5}, {kX0 + 29.6, kY0 + 40.2},
                                           {kX0 + 0.3, kY0 + 40}};
  // A triangle with 45-degree corners, far beyond the limit of 10. It must neither stop the
  // correction of the outer ring nor be changed by it.
  const std::vector<TPointDouble> hole = {{kX0 + 5, kY0 + 5}, {kX0 + 10, kY0 + 5}, {kX0 + 10, kY0 + 10}, {kX0 + 5, kY0 + 5}};
  TPolyMetric m, scratch;
  Fill(m, outer, hole);
  // Works in place on m; scratch is only working space and is expected back empty.
  ASSERT_TRUE(MakeRightAngles(true, m, scratch, 0.1, 10));
  EXPECT_EQ(scratch.CountPoints(), 0);
  ASSERT_EQ(m.CountPoly(), 2);
  ASSERT_EQ(m.GetArrCountVal(1), 7);
  EXPECT_TRUE(m.IsLocked(1));
  for (double a : Corners(m)) EXPECT_NEAR(a, 90, 1e-6);
  // Some edge lies on the line of the former longest edge (points 2 and 3).
  int onLine = 0;
  // Both ends of an edge must lie on the old line, so an edge merely touching it does not count.
  // The ring has 7 points, hence 6 edges.
  for (int i = 1; i < 7; ++i)
    if (DistToLine(m.GetMetricVal(i), outer[1], outer[2]) < 1e-6 &&
        DistToLine(m.GetMetricVal(i + 1), outer[1], outer[2]) < 1e-6)
      ++onLine;
  EXPECT_EQ(onLine, 1);
  for (int i = 0; i < 4; ++i) {
    // Compared exactly, without a tolerance: the hole must be carried over, not recalculated.
    EXPECT_EQ(m.GetMetricVal(8 + i).X, hole[size_t(i)].X);
    EXPECT_EQ(m.GetMetricVal(8 + i).Y, hole[size_t(i)].Y);
  }
  // Already right: nothing to do, the metric unchanged.
  TPolyMetric again;
  // The call may change its metric, so it gets a copy and m stays as the reference for the
  // comparison. All corners are now within 0.1 of 90, hence the false.
  EXPECT_TRUE(again.CopyFrom(m));
  EXPECT_FALSE(MakeRightAngles(true, again, scratch, 0.1, 10));
  EXPECT_EQ(again.GetMetricVal(3).X, m.GetMetricVal(3).X);
  // A triangle is never corrected.
  Fill(m, {{0, 0}, {100, 0}, {0, 100}, {0, 0}});
  EXPECT_FALSE(OrthogonalizeContour(m));
  // The corners of 90 and 45 degrees are 0 and 45 off, well inside limits of 0 and 180, so it is
  // the shape that is refused, not the deviation.
  EXPECT_FALSE(MakeRightAngles(true, m, scratch, 0, 180));
  EXPECT_EQ(m.GetMetricVal(2).X, 100);
}

TEST(RightAngles, GeodeticMetricsAreCorrectedInMetres) {
  // A rectangle in degrees near 37.5 E, 55.25 N, one corner pulled.
  TPolyMetric m, scratch, plane;
  // X is the latitude and Y the longitude. The third point is 0.00001 degrees too far east, about
  // 0.6 m over a side of about 100 m, which is some 0.36 degrees and so above the lower limit of
  // 0.1.
  Fill(m, {{55.25, 37.5}, {55.25, 37.5016}, {55.2509, 37.50161}, {55.2509, 37.5}, {55.25, 37.5}});
  ASSERT_TRUE(MakeRightAngles(false, m, scratch, 0.1, 10));
  EXPECT_NEAR(m.GetMetricVal(1).X, 55.25, 1e-3);  // still degrees
  EXPECT_TRUE(plane.CopyFrom(m));
  // Angles cannot be measured in degrees, since at this latitude a degree of longitude is much
  // shorter than one of latitude. The copy is therefore projected to the plane, in the zone of
  // 37.5, while m keeps its degrees.
  ASSERT_TRUE(plane.Trans_BL_XY(CalcNZoneByL(37.5)));
  for (double a : Corners(plane)) EXPECT_NEAR(a, 90, 1e-5);
}

class RightAnglesPage : public WindowTest {
 protected:
  void MakeAreas() {
    auto xyz = [](const std::vector<TPointDouble>& P) {
      std::vector<TXYZ> v;
      for (const TPointDouble& p : P) v.push_back({p.X - kX0, p.Y - kY0, 0});
      return v;
    };
    // Records 1 to 4, spaced 200 apart: areas 0.5, 0.05 and 11 degrees off, then a line with the
    // shape of the first. With the limits the page starts with, only record 1 qualifies.
    MakeMap("ra.sf", {MakeObj("31120000", '3', xyz(Skewed(0.5))),
                      MakeObj("31120000", '3', xyz(Skewed(0.05, kX0 + 200))),
                      MakeObj("31120000", '3', xyz(Skewed(11, kX0 + 400))),
                      MakeObj("31410000", '2', xyz(Skewed(0.5, kX0 + 600)))});
    map_ = OpenInProject("ra.sf");
  }
  int32_t map_ = 0;
};

TEST_F(RightAnglesPage, SelectCorrectAndTheLastEditedObject) {
  MakeAreas();
  w_->Special.ButtonAnglesSelect->Click();
  EXPECT_EQ(Status(), "Отобрано 1 объектов");
  ASSERT_EQ(SelObjects->Count(), 1);
  EXPECT_EQ(SelObjects->GetVal(1).X, 1);
  EXPECT_EQ(SelObjects->GetVal(1).Y, map_);
  w_->Special.CheckAnglesSel->SetChecked(true);
  w_->Special.ButtonAnglesCorrect->Click();
  EXPECT_EQ(Status(), "Исправлено 1 объектов");
  // Read back from the file, so the check covers what was written and not just the metric in
  // memory.
  std::vector<TReadObj> objs = ReadMap(Path("ra.sf"));
  TPolyMetric m;
  std::vector<TPointDouble> pts;
  for (const TXYZ& p : objs[0].Points) pts.push_back({p.X, p.Y});
  Fill(m, pts);
  for (double a : Corners(m)) EXPECT_NEAR(a, 90, 1e-6);
  w_->Special.ButtonAnglesSelect->Click();  // nothing left to correct among the selected
  EXPECT_EQ(Status(), "Отобрано 0 объектов");

  // The last edited object: a line is refused, an area corrected.
  Project.ActiveMap = map_;
  // Record 4 has corners within the limits but is a line, so the message must come from its kind.
  Project.ActiveObject = 4;
  {
    ui::ScriptedInteraction si;
    w_->Special.ButtonAnglesActive->Click();
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, kNotCorrectedMessage);
  }
  Project.ActiveObject = 3;  // a corner 11 degrees off: beyond the limit
  {
    ui::ScriptedInteraction si;
    w_->Special.ButtonAnglesActive->Click();
    EXPECT_EQ(si.Questions().size(), 1u);
    w_->Special.EditMaxDev->SetText("12");
    w_->Special.ButtonAnglesActive->Click();
    // Still one question: with the limit at 12 the area is corrected without a message. The text
    // "x" below is no number and brings the second one.
    EXPECT_EQ(si.Questions().size(), 1u);
    w_->Special.EditMaxDev->SetText("x");
    w_->Special.ButtonAnglesActive->Click();
    EXPECT_EQ(si.Questions().size(), 2u);
  }
  objs = ReadMap(Path("ra.sf"));
  pts.clear();
  // objs counts from 0, so this is record 3.
  for (const TXYZ& p : objs[2].Points) pts.push_back({p.X, p.Y});
  Fill(m, pts);
  for (double a : Corners(m)) EXPECT_NEAR(a, 90, 1e-6);
}
