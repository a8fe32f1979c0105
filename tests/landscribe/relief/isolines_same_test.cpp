// All isolines of a network, as CreateAllIsolinesFromTin writes them, are
// exactly the lines of the plain way: sharp triangles taken out, every
// triangle cut by every level, the pieces joined by JoinStrokesToLines,
// smoothed when asked, one object a line, level by level. Random spot
// heights, heights on whole levels with and without the height shift, a
// regular grid, slivers, near-zero and far coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/mapstore/map_fixture.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/isolines/Isolines.h"

namespace {

struct TLine {
  std::string Level;
  std::vector<TPointDouble> Pts;
};

struct TSpot {
  double X, Y, H;
};

bool Build(TTriangle& t, const std::vector<TSpot>& spots) {
  for (const TSpot& s : spots) EXPECT_TRUE(t.AddPoint(s.X, s.Y, s.H));
  int32_t cross = 0;
  return t.TriangleFrame(cross, nullptr);
}

// The plain way, on a network of its own.
std::vector<TLine> PlainLines(const std::vector<TSpot>& spots, bool bezier, double step, double heps) {
  std::vector<TLine> out;
  TTriangle t;
  if (!Build(t, spots)) return out;
  TSpisTriangles* tris = t.FormAndGetSpisTriangles();
  TSpisPoints& pts = *t.GetSpisPoints();
  for (int32_t k = 0; k < pts.NumbPoints; ++k) {
    const double h = pts.Point[k].H;
    pts.Point[k].H = ShiftHeightOffLevel(h, std::nearbyint(h / step) * step, heps);
  }
  double hmin = pts.Point[0].H, hmax = hmin;
  for (int32_t k = 0; k < pts.NumbPoints; ++k) {
    const double h = pts.Point[k].H;
    hmin = std::min(hmin, h), hmax = std::max(hmax, h);
  }
  RemoveSharpTriangles(t, tris, 1e-5);
  int32_t n = 0;
  std::vector<double> levels;
  EXPECT_TRUE(IsolineLevels(hmin, hmax, step, n, levels));
  for (double L : levels) {
    TPolyMetric pieces, lines;
    EXPECT_TRUE(CalcIsolineSegments(&pts, tris, pieces, L));
    if (pieces.CountPoly() == 0) continue;
    if (!JoinStrokesToLines(pieces, lines, false, false, 1e-15)) continue;
    if (bezier) SmoothBSplineAnglePolyMetric(3, lines, 170);
    for (int p = 1; p <= lines.CountPoly(); ++p) {
      const int cnt = lines.GetArrCountVal(p);
      const TPointDouble* q = lines.GetPointerToSubObj(p);
      out.push_back(TLine{GeneralFloatText(L), std::vector<TPointDouble>(q, q + cnt)});
    }
  }
  return out;
}

class IsolinesSame : public MapDirTest {
 protected:
  std::vector<TLine> Drawn(const std::vector<TSpot>& spots, bool bezier, double step, double heps) {
    std::vector<TLine> out;
    TTriangle t;
    if (!Build(t, spots)) return out;
    const std::string name = Path("iso" + std::to_string(serial_++) + ".sf");
    EXPECT_TRUE(sf_->NewMap(name.c_str()));
    EXPECT_TRUE(CreateAllIsolinesFromTin(t, t.FormAndGetSpisTriangles(), sf_, "21210000", "141", bezier, step, heps));
    EXPECT_TRUE(sf_->Reset());
    while (sf_->GetNextObject()) {
      EXPECT_EQ(sf_->GetLoc(), 2);
      EXPECT_EQ(std::string(sf_->GetCharCode()), "21210000");
      TLine l;
      EXPECT_TRUE(GetAttrValueByName(sf_, "141", l.Level));
      TPolyMetric m;
      EXPECT_TRUE(GetObjMetric(sf_, m));
      l.Pts.assign(m.GetPointerToPoints(), m.GetPointerToPoints() + m.CountPoints());
      out.push_back(l);
    }
    return out;
  }
  void Same(const std::vector<TSpot>& spots, bool bezier, double step, double heps, const char* what) {
    const std::vector<TLine> plain = PlainLines(spots, bezier, step, heps);
    const std::vector<TLine> drawn = Drawn(spots, bezier, step, heps);
    ASSERT_EQ(drawn.size(), plain.size()) << what;
    for (size_t k = 0; k < plain.size(); ++k) {
      ASSERT_EQ(drawn[k].Level, plain[k].Level) << what << " line " << k;
      ASSERT_EQ(drawn[k].Pts.size(), plain[k].Pts.size()) << what << " line " << k;
      for (size_t i = 0; i < plain[k].Pts.size(); ++i)
        ASSERT_TRUE(std::memcmp(&drawn[k].Pts[i], &plain[k].Pts[i], sizeof(TPointDouble)) == 0)
            << what << " line " << k << " point " << i;
    }
    lines_ += int64_t(plain.size());
  }
  int serial_ = 0;
  int64_t lines_ = 0;
};

TEST_F(IsolinesSame, AsThePlainWayOnVariedNetworks) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> u(0, 1);
  for (int round = 0; round < 24; ++round) {
    const double ox = round % 3 == 0 ? 0 : round % 3 == 1 ? 4.5e5 : -7.3e6;
    const double oy = round % 4 == 0 ? 0 : 6.2e6;
    const double size = round % 5 == 4 ? 30 : 1500;
    const double step = round % 2 ? 10 : 2.5;
    std::vector<TSpot> spots;
    const int n = 300 + 40 * round;
    for (int k = 0; k < n; ++k) {
      double x, y;
      if (round % 6 == 5) {
        // A regular grid: many points on a line, ties in the network.
        const int side = int(std::sqrt(double(n)));
        x = (k % side) * size / side;
        y = (k / side) * size / side;
      } else {
        x = u(rng) * size;
        y = u(rng) * size;
      }
      double h = 40 * std::sin(x / size * 7) * std::cos(y / size * 5) + 30 * x / size + 100;
      // Heights on whole levels: with no shift the levels run through
      // vertices; with one they move off.
      if (k % 5 == 0) h = step * std::round(h / step);
      if (k % 7 == 0) h += (u(rng) - 0.5) * 0.03;
      spots.push_back(TSpot{ox + x, oy + y, h});
    }
    // Slivers: points almost on the line between two others.
    for (int k = 0; k < 6; ++k) {
      const double x = u(rng) * size, y = u(rng) * size;
      spots.push_back(TSpot{ox + x, oy + y, 100 + 20 * u(rng)});
      spots.push_back(TSpot{ox + x + size / 50, oy + y + 1e-9, 100 + 20 * u(rng)});
      spots.push_back(TSpot{ox + x + size / 25, oy + y, 100 + 20 * u(rng)});
    }
    for (double heps : {0.0, 0.05}) Same(spots, round % 8 == 3, step, heps, ("round " + std::to_string(round)).c_str());
  }
  EXPECT_GT(lines_, 2000);
}

}  // namespace
