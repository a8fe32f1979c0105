// The boundary of the height points: the convex one grown from the four
// extreme points, the concave refinement of long edges, and the boundary
// written into "Capsule.sf".
#include <gtest/gtest.h>

#include <filesystem>

#include "file_limit.h"
#include "hydro_fixture.h"
#include "landscribe/hydro/HydroHull.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInd.h"
#include "platform/ui/interaction.h"

namespace {

std::vector<TPointDouble> Walk(const std::vector<TPointDouble>& P, const std::vector<int32_t>& H) {
  std::vector<TPointDouble> out;
  for (int32_t i : H) out.push_back(P[size_t(i)]);
  return out;
}
bool Eq(const std::vector<TPointDouble>& A, const std::vector<TPointDouble>& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i].X != B[i].X || A[i].Y != B[i].Y) return false;
  return true;
}

TEST(HydroHull, ConvexBoundaryOfADiamondAndItsNeighbours) {
  // X northing, Y easting: smallest X, largest Y, largest X, smallest Y.
  const std::vector<TPointDouble> diamond{{0, 100}, {100, 200}, {200, 100}, {100, 0}};
  struct TCase {
    std::vector<TPointDouble> Extra;
    std::vector<TPointDouble> Want;
  };
  const TCase cases[] = {
      {{}, {{0, 100}, {100, 200}, {200, 100}, {100, 0}, {0, 100}}},
      {{{100, 100}, {90, 120}}, {{0, 100}, {100, 200}, {200, 100}, {100, 0}, {0, 100}}},
      // Outside the edge from (100, 200) to (200, 100).
      {{{160, 160}}, {{0, 100}, {100, 200}, {160, 160}, {200, 100}, {100, 0}, {0, 100}}},
      // On an edge: part of the boundary.
      {{{50, 150}}, {{0, 100}, {50, 150}, {100, 200}, {200, 100}, {100, 0}, {0, 100}}},
  };
  for (const TCase& c : cases) {
    std::vector<TPointDouble> pts = diamond;
    pts.insert(pts.end(), c.Extra.begin(), c.Extra.end());
    std::vector<int32_t> hull;
    ASSERT_TRUE(ConvexHull(pts, hull));
    EXPECT_TRUE(Eq(Walk(pts, hull), c.Want)) << c.Extra.size();
  }
}

TEST(HydroHull, FewOrFlatPointsGiveNoBoundary) {
  std::vector<int32_t> hull;
  EXPECT_FALSE(ConvexHull({}, hull));
  EXPECT_FALSE(ConvexHull({{0, 0}, {1, 1}}, hull));
  EXPECT_FALSE(ConvexHull({{0, 0}, {1, 1}, {1, 1}}, hull));
  EXPECT_FALSE(ConvexHull({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, hull));
  EXPECT_TRUE(hull.empty());
}

// With 200 m a 150 m edge stays, a 500 m edge bends inward to the point
// that sees it widest.
TEST(HydroHull, LongEdgesBendInward) {
  // A 500 x 150 rectangle (X 0..500, Y 0..150) and two points inside near
  // its long edge Y = 150: the nearer one is taken.
  const std::vector<TPointDouble> pts{{0, 0}, {0, 150}, {500, 150}, {500, 0}, {250, 120}, {250, 40}};
  std::vector<int32_t> hull, out;
  ASSERT_TRUE(ConvexHull(pts, hull));
  RefineHullConcave(pts, hull, out, 200);
  const std::vector<TPointDouble> got = Walk(pts, out);
  // Both long edges bend; the one point left takes the other edge.
  int32_t inserted = 0;
  for (const TPointDouble& p : got) inserted += p.X == 250;
  EXPECT_EQ(inserted, 2);
  // The 150 m edges stay as they were.
  bool shortKept = false;
  for (size_t k = 0; k + 1 < got.size(); ++k)
    shortKept |= got[k].X == 0 && got[k + 1].X == 0;
  EXPECT_TRUE(shortKept);
  RefineHullConcave(pts, hull, out, 600);
  EXPECT_EQ(out, hull);
}

TEST(HydroHull, OnlyPointsInTheFramesAlongAnEdgeBendIt) {
  // Three sides of a 1000 m square densely sampled, the fourth (Y = 0) one
  // long edge, and one point far inside, near the opposite side.
  std::vector<TPointDouble> pts;
  for (int t = 0; t <= 100; ++t) pts.insert(pts.end(), {{t * 10.0, 1000}, {0, t * 10.0}, {1000, t * 10.0}});
  const TPointDouble far{500, 900};
  pts.push_back(far);
  std::vector<int32_t> hull, out;
  ASSERT_TRUE(ConvexHull(pts, hull));
  auto has = [&](const std::vector<int32_t>& H, const TPointDouble& P) {
    for (int32_t i : H)
      if (pts[size_t(i)].X == P.X && pts[size_t(i)].Y == P.Y) return true;
    return false;
  };
  // About ten points a frame (nine frames a side): the block of frames
  // along the long edge, squared around its row (half its width up) and
  // with the ring around it, ends six frames up, short of the far point,
  // which stays inside.
  TSpatInd index;
  ASSERT_TRUE(MakeHullIndex(pts, kConcaveHullPointsPerFrame, index));
  ASSERT_NEAR(index.FrameSizeY(), 1000.0 / 9, 1e-9);
  RefineHullConcave(index, pts, hull, out, 200);
  EXPECT_EQ(out, hull);
  RefineHullConcave(pts, hull, out, 200);
  EXPECT_EQ(out, hull);
  // One frame holding every point: the far point bends the edge.
  ASSERT_TRUE(MakeHullIndex(pts, int32_t(pts.size()) * 10, index));
  RefineHullConcave(index, pts, hull, out, 200);
  EXPECT_TRUE(has(out, far));
  EXPECT_EQ(out.size(), hull.size() + 1);
  // A point near the long edge is found through the frames.
  const TPointDouble near{500, 60};
  pts.push_back(near);
  ASSERT_TRUE(ConvexHull(pts, hull));
  RefineHullConcave(pts, hull, out, 200);
  EXPECT_TRUE(has(out, near));
  EXPECT_FALSE(has(out, far));
}

TEST(HydroHull, APointAtThePlaceOfABoundaryPointIsNoCandidate) {
  // Two marks at one corner of a 500 x 150 rectangle: the second one would
  // fold the long edges back along the short one.
  const std::vector<TPointDouble> pts{{0, 0}, {0, 150}, {500, 150}, {500, 0}, {0, 150}, {500, 0}};
  std::vector<int32_t> hull, out;
  ASSERT_TRUE(ConvexHull(pts, hull));
  RefineHullConcave(pts, hull, out, 200);
  EXPECT_EQ(out, hull);
}

class HullFile : public HydroInDirTest {
 protected:
};

TEST_F(HullFile, TheBoundaryIsWrittenIntoCapsule) {
  MakeMap({Obj("12500000", '1', {{0, 100}}, "141:5/"), Obj("31500000", '1', {{100, 200}}, "12:4/"),
           Obj("12500000", '1', {{200, 100}}, "141:6/"), Obj("12500000", '1', {{100, 0}}, "141:7/"),
           Obj("12500000", '1', {{100, 100}}),  // no height: not a height point
           Obj("12500000", '1', {{300, 300}}, "180:x/")});
  // Without work copies the map keeps the object in its own files and the
  // boundary file is a copy of them (none was made once, while the save
  // said it was done; the object stays in the map and is read back below
  // with the one saved from the copies).
  HydroStatus("");
  ASSERT_TRUE(BuildConvexHydroHull(sf_));
  EXPECT_EQ(HydroStatusText(), "Граница сформирована");
  for (const char* ext : {".sf", ".mf", ".hf"}) {
    std::string own, capsule;
    ASSERT_TRUE(sys::ReadWholeFile(Path(std::string("m") + ext), own)) << ext;
    ASSERT_TRUE(sys::ReadWholeFile(Path(std::string("Capsule") + ext), capsule)) << ext;
    EXPECT_EQ(capsule, own) << ext;
  }
  // The boundary is saved under another name from the work copies.
  sf_->Close();
  int32_t err = 0;
  ASSERT_TRUE(sf_->Open(Path("m.sf").c_str(), true, err));
  std::vector<TPointDouble> pts;
  ASSERT_TRUE(CollectHeightPoints(sf_, pts, "141", "12"));
  EXPECT_EQ(pts.size(), 4u);
  ASSERT_TRUE(BuildConvexHydroHull(sf_));
  EXPECT_EQ(HydroStatusText(), "Граница сформирована");
  Open("Capsule.sf");
  TPolyMetric m;
  int32_t found = 0;
  ASSERT_TRUE(sf_->Reset());
  while (sf_->GetNextObject())
    if (sf_->GetCode() == 31111000 && sf_->GetLoc() == 3 && GetObjMetric(sf_, m)) {
      ++found;
      EXPECT_EQ(m.CountPoly(), 1);
      EXPECT_EQ(m.CountPoints(), 5);
    }
  EXPECT_EQ(found, 2);
}

// A boundary that cannot be written is told with the file's name, and
// the tool answers false; its status does not say it was made.
TEST_F(HullFile, ABoundaryThatCannotBeWrittenIsTold) {
  MakeMap({Obj("12500000", '1', {{0, 100}}, "141:5/"), Obj("12500000", '1', {{100, 200}}, "141:4/"),
           Obj("12500000", '1', {{200, 100}}, "141:6/"), Obj("12500000", '1', {{100, 0}}, "141:7/")});
  sf_->Close();
  int32_t err = 0;
  ASSERT_TRUE(sf_->Open(Path("m.sf").c_str(), true, err));
  for (const bool concave : {false, true}) {
    SCOPED_TRACE(concave ? "concave" : "convex");
    ui::ScriptedInteraction si;
    HydroStatus("");
    bool ok = true;
    ASSERT_TRUE(testlimit::WithFileLimit(8, [&] { ok = concave ? BuildHydroHull(sf_, 200) : BuildConvexHydroHull(sf_); }));
    EXPECT_FALSE(ok);
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, "Не могу записать файл Capsule.sf");
    EXPECT_NE(HydroStatusText(), "Граница сформирована");
  }
}

TEST_F(HullFile, FewerThanThreeHeightPointsWriteNothing) {
  MakeMap({Obj("12500000", '1', {{0, 100}}, "141:5/"), Obj("12500000", '1', {{100, 200}}, "141:4/")});
  EXPECT_FALSE(BuildConvexHydroHull(sf_));
  EXPECT_FALSE(BuildHydroHull(sf_, 200));
  EXPECT_FALSE(sys::FileExists(Path("Capsule.sf")));
}

}  // namespace
