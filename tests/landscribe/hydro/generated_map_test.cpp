// The height sources and the monotonicity check on a generated river map
// whose true heights and flow directions are known.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "hydro_fixture.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "samples/HydroSample.h"

namespace {

class GeneratedMap : public HydroTest {
 protected:
  void SetUp() override {
    HydroTest::SetUp();
    THydroSampleParams p;
    p.Rivers = 3;
    p.LinksPerRiver = 4;
    p.Tributaries = 2;
    p.LakesPerRiver = 3;
    ASSERT_TRUE(MakeHydroSampleMap(Path("gen.sf"), p, truth_));
    Open("gen.sf");
    for (const THydroSampleLink& l : truth_.Links) byRec_[l.NumbZap] = &l;
  }
  THydroSample truth_;
  std::map<int32_t, const THydroSampleLink*> byRec_;
};

// The map drawn north up: water blue, contours brown, marks red, the frame
// black (a picture to look at, and a check that every kind was written).
TEST_F(GeneratedMap, DrawsAsARiverMap) {
  const double w = 3 * kHydroValley + kHydroValley, h = kHydroTop + 500, s = 900 / w;
  gdi::Bitmap bmp(900, int(h * s) + 20, gdi::PixelFormat::pf24bit, gdi::clWhite);
  gdi::Canvas& c = bmp.canvas();
  auto at = [&](const TPointDouble& p) {
    return gdi::Point{int((p.Y - kHydroY0) * s) + 10, int((kHydroX0 + kHydroTop - p.X) * s) + 10};
  };
  TPolyMetric m;
  std::map<std::string, int> kinds;
  ASSERT_TRUE(sf_->Reset());
  while (sf_->GetNextObject()) {
    if (!GetObjMetric(sf_, m)) continue;
    const std::string code = sf_->GetCharCode();
    ++kinds[code];
    std::vector<gdi::Point> pts;
    for (int i = 1; i <= m.CountPoints(); ++i) pts.push_back(at(m.GetMetricVal(i)));
    const int loc = sf_->GetLoc();
    if (loc == 1) {
      c.pen.color = c.brush.color = code == kHydroSpotCode ? 0x000000 : 0x0000FF;
      c.Rectangle(pts[0].x - 2, pts[0].y - 2, pts[0].x + 3, pts[0].y + 3);
    } else if (loc == 3 || loc == 9) {
      c.pen.color = 0xC08000;
      c.brush.color = 0xFFE0A0;
      int32_t start = 0;
      for (int part = 1; part <= m.CountPoly(); ++part) {
        c.Polygon(pts.data() + start, m.GetArrCountVal(part));
        c.brush.color = gdi::clWhite;  // islands
        start += m.GetArrCountVal(part);
      }
    } else {
      c.pen.color = code == kHydroRiverCode ? 0xFF0000 : code == kHydroContourCode ? 0x2060A0 : 0x000000;
      c.Polyline(pts.data(), int(pts.size()));
    }
  }
  EXPECT_TRUE(bmp.SaveToPngFile(ArtefactPath("hydro_generated_map.png")));
  EXPECT_EQ(kinds[kHydroRiverCode], 18);
  EXPECT_EQ(kinds[kHydroLakeCode], 10);  // nine lakes and the one with islands
  EXPECT_EQ(kinds[kHydroMarkCode], truth_.Marks);
  EXPECT_EQ(kinds[kHydroContourCode], truth_.Contours);
  EXPECT_EQ(kinds[kHydroFrameCode] + kinds[kHydroSeaCode] + kinds[kHydroAreaRiverCode], 3);
  EXPECT_EQ(kinds[kHydroSpotCode], 9);
}

TEST_F(GeneratedMap, ConsistentRiversHaveNoErrorAndTheirDirection) {
  ASSERT_EQ(truth_.Links.size(), 18u);
  ASSERT_TRUE(SelectRiversAndFormChains(sf_, "311*", "141"));
  TGroupLink& g = *HydroChains->Group(1);
  ASSERT_EQ(g.Count, 18);
  int32_t seas = 0;
  ASSERT_TRUE(AssignSeaHeights(sf_, "3123*", true, seas, 0, "141"));
  EXPECT_EQ(seas, 1);
  ASSERT_TRUE(AssignHeightsFromWaterEdges(sf_, "3121*", "344*", 1, "141", "12"));
  // Every lake with marks got its level; the others none.
  for (const THydroSampleLake& lake : truth_.Lakes) {
    const std::string h = Attr(lake.NumbZap);
    if (lake.Marks == 0)
      EXPECT_EQ(h, "-");
    else
      EXPECT_NEAR(std::stod(h), lake.Level, 1e-9);
  }
  // Every height given to a river is its true height; the mouths have 0.
  int32_t mouths = 0;
  for (int i = 1; i <= g.Count; ++i) {
    TLink& l = *g.Link(i);
    const THydroSampleLink& t = *byRec_.at(l.LinkData.LinkObj);
    ASSERT_EQ(l.CountXY(), int32_t(t.Points.size()));
    for (int v = 1; v <= l.CountXY(); ++v)
      if (IsKnownHeightKind(l.GetH(v).ValInt)) {
        EXPECT_NEAR(+l.GetH(v).ValDouble, t.Heights[size_t(v) - 1], 1e-9) << i << " " << v;
        mouths += l.GetH(v).ValInt == 1;
      }
  }
  EXPECT_EQ(mouths, 3);
  // Heights the later stages would bring (contour crossings): every other
  // vertex of every second link, true heights.
  for (int i = 1; i <= g.Count; i += 2) {
    TLink& l = *g.Link(i);
    const THydroSampleLink& t = *byRec_.at(l.LinkData.LinkObj);
    for (int v = 1; v <= l.CountXY(); v += 2)
      if (l.GetH(v).ValInt == 0) l.SetH(v, TDoubleInt{3, t.Heights[size_t(v) - 1]});
  }
  TSpisok err;
  int32_t nonMono = -1;
  ASSERT_TRUE(CheckRiversMonotonic(err, nonMono));
  EXPECT_EQ(err.Count(), 0);
  EXPECT_EQ(nonMono, 0);
  int32_t directed = 0;
  for (int i = 1; i <= g.Count; ++i) {
    TLink& l = *g.Link(i);
    int32_t known = 0;
    for (int v = 1; v <= l.CountXY(); ++v) known += IsKnownHeightKind(l.GetH(v).ValInt);
    if (known >= 3) {
      EXPECT_EQ(l.LinkData.Direct, byRec_.at(l.LinkData.LinkObj)->Direct) << "link " << i;
      ++directed;
    } else {
      EXPECT_EQ(l.LinkData.Direct, 0);
    }
  }
  EXPECT_GE(directed, 9);

  // A wrong height makes its vertex an error point, once.
  TLink& bad = *g.Link(1);
  bad.SetH(3, TDoubleInt{3, byRec_.at(bad.LinkData.LinkObj)->Heights[2] + 1000});
  ASSERT_TRUE(CheckRiversMonotonic(err, nonMono));
  EXPECT_EQ(nonMono, 1);
  ASSERT_EQ(err.Count(), 1);
  TElSpis e{};
  err.Get(1, e);
  EXPECT_EQ(e.NumbZap, bad.LinkData.LinkObj);
  EXPECT_EQ(e.NumbVertex, 3);
}

TEST_F(GeneratedMap, NetworkTakesEveryMarkAndFindsFrameAndSea) {
  // A network of one group per valley, built from the generator's links.
  AddHydroSampleNetwork(truth_, *HydroGroups);
  ASSERT_EQ(HydroGroups->Count, 3);
  ASSERT_TRUE(AssignNetworkHeightsFromMarks(sf_, *HydroGroups, "141", "12", 1));
  int32_t marked = 0;
  for (int gi = 1; gi <= HydroGroups->Count; ++gi)
    for (int i = 1; i <= HydroGroups->Group(gi)->Count; ++i) {
      TLinkExt& l = *HydroGroups->Group(gi)->Link(i);
      const THydroSampleLink& t = *byRec_.at(l.LinkData.NumbZap);
      for (int32_t v : t.MarkVertices) {
        EXPECT_EQ(+l.GetH(v).ValInt, 2);
        EXPECT_NEAR(+l.GetH(v).ValDouble, t.Heights[size_t(v) - 1], 1e-9);
        ++marked;
      }
    }
  EXPECT_GT(marked, 20);
  EXPECT_EQ(WaterEdgeHeights->Count(), 0);
  // The upper ends of the main rivers (and of tributaries reaching as far)
  // lie on the frame.
  ASSERT_TRUE(MarkFramePoints(sf_, 1));
  int32_t onFrame = 0;
  for (int gi = 1; gi <= HydroGroups->Count; ++gi)
    for (int i = 1; i <= HydroGroups->Group(gi)->Count; ++i) onFrame += HydroGroups->Group(gi)->Link(i)->CountOnFrame();
  int32_t top = 0;  // the frame runs along the upper edge of the land
  for (const THydroSampleLink& t : truth_.Links)
    for (const TPointDouble& p : t.Points) top += p.X == kHydroX0 + kHydroTop;
  EXPECT_GE(top, 3);
  EXPECT_EQ(onFrame, top);
  EXPECT_EQ(HydroStatusText(), "Найдено " + std::to_string(top) + " точек на рамке");
}

}  // namespace
