// The sample sheet: its passport and frame place it on the 1:25,000 sheet
// N-37-19-А-а of the Gauss-Krueger zone 7; its contours, spot heights and
// water-edge marks lie on the analytic relief they were drawn from; and the
// DEM the program builds from it through the triangulation follows that
// relief within half a contour interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/map_fixture.h"
#include "landscribe/raster/dem/DemFromMap.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/raster_window_fixture.h"
#include "platform/sys/numtext.h"
#include "samples/HydroSample.h"
#include "samples/SampleData.h"
#include "samples/SampleSheet.h"

namespace {

constexpr double kDeg = M_PI / 180;

class SampleSheetTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    ASSERT_TRUE(MakeSampleSheet(Path("sample_sheet.sf")));
    int32_t err = -1;
    ASSERT_TRUE(sf_->Open(Path("sample_sheet.sf").c_str(), false, err)) << err;
  }
  // The objects of a code: their points and their attribute value.
  struct TObj {
    int32_t Loc;
    std::vector<TPointDouble> Points;
    std::string Value;
  };
  std::vector<TObj> Objects(const char* Code, const char* Attr) {
    std::vector<TObj> out;
    TPolyMetric m;
    EXPECT_TRUE(sf_->Reset());
    while (sf_->GetNextObject()) {
      if (std::string(sf_->GetCharCode()) != Code) continue;
      TObj o;
      o.Loc = sf_->GetLoc();
      EXPECT_TRUE(GetObjMetric(sf_, m));
      for (int32_t k = 1; k <= m.CountPoints(); ++k) o.Points.push_back(m.GetMetricVal(k));
      if (Attr != nullptr) {
        EXPECT_TRUE(GetAttrValueByName(sf_, Attr, o.Value)) << Code;
      }
      out.push_back(o);
    }
    return out;
  }
};

// The passport names the sheet, its scale and its systems, and its corners
// are the sheet's corners in the zone, the zone number in Y; the frame
// object runs round them.
TEST_F(SampleSheetTest, PassportAndFramePlaceTheSheetInZoneSeven) {
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  const int32_t scale = h.Scale;
  EXPECT_EQ(scale, kSheetScale);
  EXPECT_EQ(std::string(h.Name, strnlen(h.Name, sizeof h.Name)), kSheetNomenclature);
  EXPECT_EQ(h.SistKoord, 1);   // SK-42
  EXPECT_EQ(h.Projection, 1);  // Gauss-Krueger
  EXPECT_EQ(h.SistHeight, 1);  // Baltic
  const TFrameDouble g = h.RectGaussD, a = h.AngleLocD;
  const double x[4] = {g.X1, g.X2, g.X3, g.X4}, y[4] = {g.Y1, g.Y2, g.Y3, g.Y4};
  const double ax[4] = {a.X1, a.X2, a.X3, a.X4}, ay[4] = {a.Y1, a.Y2, a.Y3, a.Y4};
  // North-west, north-east, south-east, south-west.
  const double b[4] = {kSheetNorth, kSheetNorth, kSheetSouth, kSheetSouth};
  const double l[4] = {kSheetWest, kSheetEast, kSheetEast, kSheetWest};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(CalcNZoneByY(y[k]), kSheetZone);
    double B = 0, L = 0;
    TransXY_BL_TMZone(kSheetZone, ParEllKrasovsky, true, x[k], y[k], B, L);
    EXPECT_NEAR(B / kDeg, b[k], 1e-8);
    EXPECT_NEAR(L / kDeg, l[k], 1e-8);
    EXPECT_EQ(ax[k], x[k]);
    EXPECT_EQ(ay[k], y[k]);
  }
  // The western edge is the zone's central meridian.
  EXPECT_NEAR(g.Y1, kSheetZone * 1e6 + 500000, 1e-6);

  const std::vector<TObj> frame = Objects(kHydroFrameCode, "180");
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].Loc, 2);
  EXPECT_EQ(frame[0].Value, kSheetNomenclature);
  ASSERT_EQ(frame[0].Points.size(), 17u);
  EXPECT_EQ(frame[0].Points.front().X, frame[0].Points.back().X);
  EXPECT_EQ(frame[0].Points.front().Y, frame[0].Points.back().Y);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(frame[0].Points[size_t(k) * 4].X, x[k], 1e-6);
    EXPECT_NEAR(frame[0].Points[size_t(k) * 4].Y, y[k], 1e-6);
  }
}

// Contours every 5 m, every fifth an index contour, lie at their level of
// the relief; spot heights and water-edge marks carry the relief's height
// at their point; everything lies inside the frame.
TEST_F(SampleSheetTest, HeightsLieOnTheRelief) {
  struct TCase {
    const char* Code;
    const char* Attr;
    bool Index;  // contours: the index ones
    size_t Least;
  };
  const TCase cases[] = {
      {kHydroContourCode, "141", false, 20},
      {kSheetIndexContourCode, "141", true, 3},
      {kHydroSpotCode, "141", false, 30},
      {kHydroMarkCode, "12", false, 10},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code);
    const std::vector<TObj> objs = Objects(c.Code, c.Attr);
    EXPECT_GE(objs.size(), c.Least);
    std::vector<double> diff;
    std::map<double, int> levels;
    for (const TObj& o : objs) {
      double level = 0;
      ASSERT_TRUE(sys::ParseDoubleText(o.Value, level)) << o.Value;
      if (std::string(c.Code).substr(0, 2) == "21") {
        EXPECT_EQ(std::fmod(level, kSheetContourStep), 0) << level;
        EXPECT_EQ(std::fmod(level, kSheetIndexStep) == 0, c.Index) << level;
        ++levels[level];
      }
      for (const TPointDouble& p : o.Points) {
        EXPECT_TRUE(InsideSampleSheet(p.X, p.Y)) << p.X << " " << p.Y;
        diff.push_back(std::fabs(SampleSheetHeight(p.X, p.Y) - level));
      }
    }
    std::sort(diff.begin(), diff.end());
    ASSERT_FALSE(diff.empty());
    // Contour vertices are interpolated on a 20 m grid; heights are written
    // to 0.1 m.
    EXPECT_LE(diff.back(), 0.3);
    EXPECT_LE(diff[diff.size() / 2], 0.06);
    if (c.Index) {
      EXPECT_GE(levels.size(), 2u);
    }
  }
  // Index contours carry their heights as captions.
  EXPECT_GE(Objects(kSheetContourLabelCode, "9").size(), 5u);
}

// Every water course of the sheet, as drawn and digitised densely and
// sparsely, is digitised from its source to its mouth and falls all the
// way: the relief under its vertices and every 5 m between them never comes
// above where it has been upstream, not even a little at a time (floating
// rounding aside). It ends on the frame or on a vertex of the river it
// flows into, and the second tributary starts on the eastern lake's shore
// at the lake's level.
TEST_F(SampleSheetTest, EveryWaterCourseFallsFromSourceToMouth) {
  const struct {
    const char* What;
    TSheetDigitising D;
  } sheets[] = {{"as drawn", {}}, {"densely", {15, 15}}, {"sparsely", {150, 60}}};
  for (const auto& sheet : sheets) {
    SCOPED_TRACE(sheet.What);
    sf_->Close();
    ASSERT_TRUE(MakeSampleSheet(Path("digitised.sf"), sheet.D));
    int32_t err = -1;
    ASSERT_TRUE(sf_->Open(Path("digitised.sf").c_str(), false, err)) << err;
    std::vector<TObj> courses;
    for (const char* code : {kSheetRiverCode2, kSheetRiverCode3, kHydroRiverCode})
      for (const TObj& o : Objects(code, nullptr)) courses.push_back(o);
    ASSERT_EQ(courses.size(), 4u);  // the river above and below the first mouth, two tributaries
    const std::vector<TObj> lakes = Objects(kHydroLakeCode, "141");
    ASSERT_EQ(lakes.size(), 2u);
    // The frame line (its sides drawn as four chords each): a point on it.
    const std::vector<TObj> frame = Objects(kHydroFrameCode, nullptr);
    ASSERT_EQ(frame.size(), 1u);
    auto onFrame = [&](const TPointDouble& p) {
      const std::vector<TPointDouble>& f = frame[0].Points;
      double best = 1e300;
      for (size_t i = 1; i < f.size(); ++i) {
        const double ex = f[i].X - f[i - 1].X, ey = f[i].Y - f[i - 1].Y;
        const double t =
            std::clamp(((p.X - f[i - 1].X) * ex + (p.Y - f[i - 1].Y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        best = std::min(best, std::hypot(p.X - f[i - 1].X - t * ex, p.Y - f[i - 1].Y - t * ey));
      }
      return best < 1e-3;
    };
    auto onVertexOfAnother = [&](const TPointDouble& p, const TObj& self) {
      for (const TObj& o : courses)
        if (&o != &self)
          for (const TPointDouble& q : o.Points)
            if (q.X == p.X && q.Y == p.Y) return true;
      return false;
    };
    int32_t fromLake = 0;
    for (const TObj& o : courses) {
      ASSERT_GE(o.Points.size(), 2u);
      const TPointDouble first = o.Points.front(), last = o.Points.back();
      EXPECT_TRUE(onFrame(last) || onVertexOfAnother(last, o)) << last.X << " " << last.Y;
      double lowest = SampleSheetHeight(first.X, first.Y), worst = 0;
      for (size_t i = 1; i < o.Points.size(); ++i) {
        const TPointDouble a = o.Points[i - 1], b = o.Points[i];
        const int32_t n = std::max(1, int32_t(std::ceil(std::hypot(b.X - a.X, b.Y - a.Y) / 5)));
        for (int32_t k = 1; k <= n; ++k) {
          const double h = SampleSheetHeight(a.X + (b.X - a.X) * k / n, a.Y + (b.Y - a.Y) * k / n);
          worst = std::max(worst, h - lowest);
          lowest = std::min(lowest, h);
        }
      }
      EXPECT_LE(worst, 1e-9) << "a course from " << first.X << " " << first.Y;
      // A source on a lake's shore lies on its outline at its level.
      for (const TObj& lake : lakes)
        for (size_t i = 1; i < lake.Points.size(); ++i) {
          const TPointDouble a = lake.Points[i - 1], b = lake.Points[i];
          const double cross = (b.X - a.X) * (first.Y - a.Y) - (b.Y - a.Y) * (first.X - a.X);
          const double len = std::hypot(b.X - a.X, b.Y - a.Y);
          const double t = ((first.X - a.X) * (b.X - a.X) + (first.Y - a.Y) * (b.Y - a.Y)) / (len * len);
          if (std::fabs(cross) / len > 1e-6 || t < 0 || t > 1) continue;
          ++fromLake;
          EXPECT_NEAR(SampleSheetHeight(first.X, first.Y), std::stod(lake.Value), 0.01);
        }
    }
    EXPECT_EQ(fromLake, 1);
  }
}

class SampleSheetDem : public rtest::RasterWindowTest {};

// The DEM built from the sheet through the triangulation (contours, spot
// heights, water-edge marks and the lakes' levels) is held against the
// relief at every node inside the frame, as the relief scenario holds the
// isolines it draws.
TEST_F(SampleSheetDem, FollowsTheReliefWithinHalfAnInterval) {
  const std::string map = Path("sample_sheet.sf");
  ASSERT_TRUE(MakeSampleSheet(map));
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = -1;
  ASSERT_TRUE(sf->Open(map.c_str(), false, err));
  const TElProject saved = Project.ElProject[1];
  const int32_t savedCount = Project.Count;
  Project.ElProject[1].SFFile = sf;
  Project.ElProject[1].FileName = map;
  Project.Count = 1;
  answers_->AnswerModal(ui::mrOk);  // the grid as proposed
  answers_->AnswerMessage(ui::mrOk);
  BuildDemFromMap();
  Project.ElProject[1] = saved;
  Project.Count = savedCount;
  FreeSFFile(sf);

  TRef<ITransformedRaster> dem(OpenTransformedRaster(Path("sample_sheet.rlf").c_str(), true, false));
  ASSERT_TRUE(dem && dem->IsReady());
  const int32_t cols = dem->GetImageWidth(), rows = dem->GetImageHeight();
  const size_t n = static_cast<size_t>(cols);
  std::vector<base::VERTEX> px(n), at(n);
  std::vector<int16_t> heights(n);
  int64_t nodes = 0, within = 0;
  double worst = 0;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < cols; ++j) px[size_t(j)] = {double(j), double(i)};
    ASSERT_TRUE(dem->ColRow2XY(at.data(), px.data(), cols));
    ASSERT_TRUE(dem->GetPixelBlock(0, i, cols, 1, heights.data()));
    for (int32_t j = 0; j < cols; ++j) {
      const double x = at[size_t(j)].x, y = at[size_t(j)].y;
      if (!InsideSampleSheet(x, y)) continue;
      ++nodes;
      const int16_t h = heights[size_t(j)];
      if (h == DemUndefValue) continue;
      const double d = std::fabs(h - SampleSheetHeight(x, y));
      worst = std::max(worst, d);
      within += d <= kSheetContourStep / 2;
    }
  }
  EXPECT_GT(cols, 300);
  EXPECT_GT(rows, 300);
  EXPECT_GE(double(within), 0.95 * double(nodes)) << within << " of " << nodes << " nodes, worst " << worst;
}

}  // namespace
