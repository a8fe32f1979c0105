// The conditioning run end to end on a generated river map, in the order of
// the whole hydro-basin run: heights of water bodies, the network, the
// crossings with the contours, the banks, the interpolation along arcs,
// mouths, sources and tracks, and the spot heights written into the map;
// then the map is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "hydro_fixture.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/ContourAdjacency.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroResults.h"
#include "landscribe/hydro/MouthsTracks.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/hydro/OppositeBanks.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "samples/HydroSample.h"

namespace {

class Pipeline : public HydroInDirTest {
 protected:
  // The crossings stage writes its report into the current folder.
  void Run(TSpisok& TrackErrors) {
    const double eps = 1;
    int32_t n = 0;
    ASSERT_TRUE(AssignSeaHeights(sf_, "3123*", true, n, 0, "141"));
    EXPECT_TRUE(AssignLakeHeights(sf_, "3121*", "3122*", "344*", n, eps, "141", "12"));
    // Not every map here has a water body between contours: false is then
    // nothing to do, and the run goes on as the program's does.
    (void)FindContourAdjacency(sf_, "3*", "141", n, eps, 0.7);
    ASSERT_TRUE(SelectHydroAndFormChains(sf_, "311*", false, eps, 0.7, true, "141", "12", "180"));
    EXPECT_TRUE(AssignRiverHeightsFromAreal(sf_, "141", *HydroGroups, eps));
    EXPECT_TRUE(MarkSeaJunctions(sf_, eps));
    EXPECT_TRUE(ProcessRiverContourCrossings(sf_, "2*", "141", eps));
    EXPECT_TRUE(CalcOppositeBanks(sf_, "311*", "141", 0.7));
    EXPECT_TRUE(TransferBankInfo(sf_, eps));
    TSpisok err;
    ASSERT_TRUE(InterpolateAlongArcs(sf_, err, n, eps));
    err.Clear();
    ASSERT_TRUE(FindMouthsAndSources(err));
    TrackErrors.Clear();
    ASSERT_TRUE(FormTracks(sf_, TrackErrors, "141", 3));
    ASSERT_TRUE(WriteHydroResult(sf_, "141", false));
    EXPECT_TRUE(FillIslandSpotHeights(sf_, "141", 0.1 * eps));
  }
  // Spot heights by place.
  std::map<std::pair<double, double>, double> SpotsByPlace(int32_t FirstNew) {
    std::map<std::pair<double, double>, double> out;
    TPolyMetric m;
    std::string h;
    EXPECT_TRUE(sf_->Reset());
    while (sf_->GetNextObject()) {
      if (sf_->GetNumbZap() < FirstNew || sf_->GetCode() != 12500000 || !GetObjMetric(sf_, m)) continue;
      if (!GetAttrValueByName(sf_, "141", h)) continue;
      const TPointDouble p = m.GetMetricVal(1);
      out[{p.X, p.Y}] = std::stod(h);
    }
    return out;
  }
  int32_t LastRecord() {
    int32_t last = 0;
    EXPECT_TRUE(sf_->Reset());
    while (sf_->GetNextObject()) last = std::max(last, sf_->GetNumbZap());
    return last;
  }
};

TEST_F(Pipeline, WrittenHeightsNeverRiseTowardTheMouth) {
  THydroSampleParams p;
  p.Rivers = 3;
  p.LinksPerRiver = 4;
  p.Tributaries = 2;
  p.LakesPerRiver = 2;
  p.AreaRiverStep = 50;
  THydroSample truth;
  ASSERT_TRUE(MakeHydroSampleMap(Path("gen.sf"), p, truth));
  Open("gen.sf");
  const int32_t firstNew = LastRecord() + 1;
  TSpisok trackErrors;
  Run(trackErrors);
  EXPECT_EQ(trackErrors.Count(), 0);
  const auto spots = SpotsByPlace(firstNew);
  ASSERT_GT(spots.size(), 50u);
  // Along every river, in the direction of the flow, the written heights do
  // not rise.
  int32_t checked = 0;
  for (const THydroSampleLink& l : truth.Links) {
    std::vector<TPointDouble> pts = l.Points;
    if (l.Direct < 0) std::reverse(pts.begin(), pts.end());
    double prev = 1e300;
    for (const TPointDouble& q : pts) {
      const auto it = spots.find({q.X, q.Y});
      if (it == spots.end()) continue;
      EXPECT_LE(it->second, prev + 1e-9) << "river " << l.NumbZap << " at " << q.X << " " << q.Y;
      prev = it->second;
      ++checked;
    }
  }
  EXPECT_GT(checked, int32_t(truth.Links.size()) * 3);
  // A spot height on a contour carries the contour's height.
  std::vector<std::pair<std::vector<TPointDouble>, double>> contours;
  TPolyMetric m;
  std::string h;
  ASSERT_TRUE(sf_->Reset());
  while (sf_->GetNextObject())
    if (sf_->GetCharCode() == std::string(kHydroContourCode) && GetAttrValueByName(sf_, "141", h) &&
        GetObjMetric(sf_, m)) {
      std::vector<TPointDouble> pts;
      for (int32_t i = 1; i <= m.CountPoints(); ++i) pts.push_back(m.GetMetricVal(i));
      contours.emplace_back(pts, std::stod(h));
    }
  int32_t onContour = 0;
  for (const auto& [xy, hgt] : spots)
    for (const auto& [pts, level] : contours)
      for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const TPointDouble a = pts[k], b = pts[k + 1];
        const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
        const double t = std::clamp(((xy.first - a.X) * dx + (xy.second - a.Y) * dy) / len2, 0.0, 1.0);
        if (std::hypot(xy.first - a.X - t * dx, xy.second - a.Y - t * dy) < 0.5) {
          EXPECT_NEAR(hgt, level, 1e-9) << xy.first << " " << xy.second;
          ++onContour;
          break;
        }
      }
  EXPECT_GE(onContour, int32_t(truth.Links.size()));
}

// A contour with a wrong height makes a rise: the place is reported, not
// written silently.
TEST_F(Pipeline, AWrongContourIsReportedWhereItMakesARise) {
  THydroSampleParams p;
  p.Rivers = 2;
  p.LinksPerRiver = 4;
  p.Tributaries = 1;
  THydroSample truth;
  ASSERT_TRUE(MakeHydroSampleMap(Path("gen.sf"), p, truth));
  Open("gen.sf");
  // The contour of 60 m, crossing the valleys 6 km up, gets 30 m too much.
  int32_t wrong = 0;
  std::string h;
  ASSERT_TRUE(sf_->Reset());
  while (sf_->GetNextObject() && wrong == 0)
    if (sf_->GetCharCode() == std::string(kHydroContourCode) && GetAttrValueByName(sf_, "141", h) &&
        std::stod(h) == 60) {
      wrong = sf_->GetNumbZap();
      ASSERT_TRUE(sf_->SetHaracterByName(std::to_string(std::stod(h) + 30).c_str(), "141"));
    }
  ASSERT_NE(wrong, 0);
  const int32_t firstNew = LastRecord() + 1;
  TSpisok trackErrors;
  Run(trackErrors);
  const auto spots = SpotsByPlace(firstNew);
  std::map<int32_t, int32_t> errorsByRec;
  for (int32_t i = 1; i <= trackErrors.Count(); ++i) {
    TElSpis e{};
    trackErrors.Get(i, e);
    ++errorsByRec[e.NumbZap];
  }
  int32_t rises = 0;  // rises seen (each must be reported)
  for (const THydroSampleLink& l : truth.Links) {
    std::vector<TPointDouble> pts = l.Points;
    if (l.Direct < 0) std::reverse(pts.begin(), pts.end());
    double prev = 1e300;
    for (const TPointDouble& q : pts) {
      const auto it = spots.find({q.X, q.Y});
      if (it == spots.end()) continue;
      if (it->second > prev + 1e-9) {
        ++rises;
        EXPECT_GT(errorsByRec[l.NumbZap], 0) << "an unreported rise on river " << l.NumbZap;
      }
      prev = it->second;
    }
  }
  // Every spot on a river, ordered along it.
  for (const THydroSampleLink& l : truth.Links) {
    std::vector<std::pair<double, double>> along;  // (distance downstream, height)
    std::vector<TPointDouble> pts = l.Points;
    if (l.Direct < 0) std::reverse(pts.begin(), pts.end());
    for (const auto& [xy, hgt] : spots) {
      double run = 0;
      for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const TPointDouble a = pts[k], b = pts[k + 1];
        const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
        const double t = ((xy.first - a.X) * dx + (xy.second - a.Y) * dy) / (len * len);
        const double cx = a.X + t * dx, cy = a.Y + t * dy;
        if (t >= 0 && t <= 1 && std::hypot(xy.first - cx, xy.second - cy) < 1e-6) {
          along.emplace_back(run + t * len, hgt);
          break;
        }
        run += len;
      }
    }
    std::sort(along.begin(), along.end());
    for (size_t k = 1; k < along.size(); ++k)
      if (along[k].second > along[k - 1].second + 1e-9) {
        ++rises;
        EXPECT_GT(errorsByRec[l.NumbZap], 0) << "an unreported rise on river " << l.NumbZap;
      }
  }
  // The wrong crossing is reported at its place: 6 km up a valley.
  bool atPlace = false;
  for (int32_t i = 1; i <= trackErrors.Count(); ++i) {
    TElSpis e{};
    trackErrors.Get(i, e);
    atPlace = atPlace || std::abs(e.Xloc - (kHydroX0 + 6000)) < 1;
  }
  EXPECT_TRUE(atPlace);
  RecordProperty("rises", rises);
}

}  // namespace
