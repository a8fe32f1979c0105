// The polygon capture answers most objects from a grid over the polygon;
// it must take exactly the objects that the plain tests (every point, the
// crossing of the first parts, a polygon vertex inside an area) take.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "landscribe/kernel/GeomTests.h"
#include "landscribe/selops/Capture.h"
#include "selops_fixture.h"

namespace seltest {
namespace {

std::set<std::pair<int, int>> Plain(TPolyMetric& Poly, bool Full) {
  std::set<std::pair<int, int>> r;
  TGabarit g{};
  EXPECT_TRUE(Poly.CalcGabarit(g));
  TPolyMetric m;
  const int np = Poly.GetArrCountVal(1);
  const TPointDouble* pp = Poly.GetPointerToSubObj(1);
  for (int n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    EXPECT_TRUE(sf->Reset());
    while (sf->GetNextObject()) {
      if (!GetObjMetric(sf, m) || m.CountPoints() < 1) continue;
      int in = 0;
      for (int i = 1; i <= m.CountPoints(); ++i)
        in += IsPointInPolyMetric(Poly, m.GetMetricVal(i).X, m.GetMetricVal(i).Y);
      bool take = Full ? in == m.CountPoints() : in > 0;
      if (!Full && !take) {
        take = IsCrossPolylines(pp, m.GetPointerToSubObj(1), np, m.GetArrCountVal(1));
        const int loc = sf->GetLoc();
        for (int i = 0; !take && (loc == 3 || loc == 9) && i < np; ++i) take = PointInPolyMetric(m, pp[i].X, pp[i].Y) >= 0;
      }
      if (take) r.insert({sf->GetNumbZap(), n});
    }
  }
  return r;
}

TEST_F(SelTest, GridPolygonCaptureTakesWhatThePlainTestsTake) {
  // A field of small objects on a 10-unit grid: points on the grid nodes,
  // short lines, squares with a hole.
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 60; ++j) {
      const double x = i * 10.0, y = j * 10.0;
      switch ((i + j) % 3) {
        case 0: objs.push_back(MakeObj("41100000", '1', {{x, y, 0}})); break;
        case 1: objs.push_back(MakeObj("31410000", '2', {{x, y, 0}, {x + 6, y + 3, 0}, {x + 2, y + 7, 0}})); break;
        default: {
          std::vector<TXYZ> a = Rect(x, y, x + 8, y + 8);
          for (const TXYZ& p : Rect(x + 3, y + 3, x + 5, y + 5)) a.push_back(p);
          objs.push_back(MakeObj("31120000", '9', a, "", {5, 5}));
        }
      }
    }
  MakeMap("field.sf", objs);
  ASSERT_EQ(OpenInProject("field.sf"), 3);
  // A 50-vertex star, some vertices on grid nodes, one inside a hole.
  std::vector<TPointDouble> star;
  for (int k = 0; k < 49; ++k) {
    const double a = 2 * M_PI * k / 49, r = k % 2 ? 150 : 260;
    star.push_back({std::round(300 + r * std::cos(a)), std::round(300 + r * std::sin(a))});
  }
  star[5] = {204, 214};
  star.push_back(star.front());
  for (bool full : {false, true}) {
    TPolyMetric poly;
    EXPECT_TRUE(poly.AddSubObj(star.data(), int(star.size())));
    int32_t count = 0;
    CaptureObjectsInPolygon(poly, full, count);
    std::set<std::pair<int, int>> got;
    for (int i = 1; i <= SelObjects->Count(); ++i) got.insert({SelObjects->GetVal(i).X, SelObjects->GetVal(i).Y});
    const std::set<std::pair<int, int>> want = Plain(poly, full);
    EXPECT_EQ(got, want) << "full " << full;
    EXPECT_GT(want.size(), 500u);
  }
}

}  // namespace
}  // namespace seltest
