// Spot heights for DEM building on generated maps in degrees: summits of
// closed contours and what keeps a contour from getting one, the limit of
// the estimate, the lake steps, free grid positions, the node count of a
// pass, the two buttons with their statuses and saves, refused input, and
// cones given only by contours whose TIN gets its summits back.
#include <gtest/gtest.h>

#include <cmath>

#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/utilities/DemSpotHeights.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "utils_fixture.h"
#include "command_guard.h"

namespace utest {
namespace {

using mwtest::ContourCone;
using mwtest::ContourRing;

constexpr double kPi = 3.14159265358979323846;

// A sheet in degrees: latitude 55..55.1, longitude 37..37.2.
constexpr double kLat0 = 55.0, kLat1 = 55.1, kLon0 = 37.0, kLon1 = 37.2;

TSfRawObject Area(double Lat, double Lon, double R, const std::string& Code, const std::string& Attr, int N = 24) {
  TSfRawObject o = ContourRing(Lat, Lon, R, 0, Code, N);
  o.Loc = '3';
  o.AttribLine = Attr;
  return o;
}

class SpotHeightsTest : public UtilsTest {
 protected:
  void SetUp() override {
    UtilsTest::SetUp();
    MetricCoords = false;
  }
  int32_t OpenSheet(const std::string& Name, const std::vector<TSfRawObject>& Objs, double Lat1 = kLat1,
                    double Lon1 = kLon1) {
    return OpenRaw(WriteHdrMap(Name, Objs, SameFrames(Frame(kLat0, kLon0, Lat1, Lon1), 3, 1)));
  }
  // The point objects of Code in map K: (X, Y, height).
  std::vector<TXYZ> Points(int32_t K, const std::string& Code) {
    std::vector<TXYZ> out;
    ISFFile* sf = Project.ElProject[K].SFFile;
    EXPECT_TRUE(sf->Reset());
    while (sf->GetNextObject()) {
      if (std::string(sf->GetCharCode()) != Code) continue;
      TPolyMetric m;
      std::string h;
      if (!GetObjMetric(sf, m) || !GetAttrValueByName(sf, "141", h)) {
        ADD_FAILURE() << "a point without metric or height";
        continue;
      }
      out.push_back(TXYZ{m.GetMetricVal(1).X, m.GetMetricVal(1).Y, std::stod(h)});
    }
    return out;
  }
  std::string LakeHeight(int32_t K, int32_t Rec) {
    std::string h;
    ISFFile* sf = Project.ElProject[K].SFFile;
    if (!sf->GetNumbObject(Rec) || !GetAttrValueByName(sf, "141", h)) return "-";
    return h;
  }
  static double Metres(const TXYZ& P, double Lat, double Lon) {
    return GroundDistance(TPointDouble{P.X, P.Y}, TPointDouble{Lat, Lon}, false);
  }
};

TEST_F(SpotHeightsTest, ClosedContoursWithoutHeightDataGetOneSummitEach) {
  struct TCase {
    const char* Name;
    int Extra;  // 0 none, 1 a spot height inside the top contour, 2 a lake over it,
                // 3 another contour starting inside it, 4 its height not a number
    size_t Points;
  };
  const TCase cases[] = {{"free", 0, 1}, {"spot", 1, 0}, {"lake", 2, 0}, {"start", 3, 0}, {"nonumber", 4, 0}};
  for (const TCase& c : cases) {
    std::vector<TSfRawObject> objs;
    ContourCone(objs, 55.05, 37.1);
    if (c.Extra == 1) objs.push_back(Obj("12500000", '1', {{55.0502, 37.1001, 0}}, {}, "141:125/"));
    if (c.Extra == 2) objs.push_back(Area(55.05, 37.1, 400, "31100000", ""));
    if (c.Extra == 3) {
      TSfRawObject o = Obj("21200000", '2', {{55.0501, 37.1001, 0}, {55.0501, 37.2, 0}}, {}, "141:125/");
      objs.push_back(o);
    }
    if (c.Extra == 4) objs[0].AttribLine = "141:abc/";
    const int32_t k = OpenSheet(std::string(c.Name) + ".sf", objs);
    const int32_t added = testguard::AsCommand([&] { return CalcUndefinedVertexHeights(Project.ElProject[k].SFFile, 20); });
    const std::vector<TXYZ> p = Points(k, kSpotHeightCode);
    ASSERT_EQ(p.size() - (c.Extra == 1 ? 1 : 0), c.Points) << c.Name;
    EXPECT_EQ(size_t(added), c.Points) << c.Name;
    if (c.Points == 1) {
      // Inside the top contour (250 m), near the summit, above 120 by less
      // than the interval.
      EXPECT_LT(Metres(p[0], 55.05, 37.1), 250) << c.Name;
      EXPECT_GT(p[0].Z, 120) << c.Name;
      EXPECT_LT(p[0].Z, 140) << c.Name;
      EXPECT_EQ(p[0].Z, std::nearbyint(p[0].Z * 100) / 100);
    }
    Project.ElProject[k].SFFile->Close();
    Project.ElProject[k].SFFileOpen = false;
    Project.Count = 0;
  }
}

TEST_F(SpotHeightsTest, TheEstimateStaysWithinTheIntervalLessOne) {
  // Outer contours 40 m below the top one, interval 20: at most 19 m above.
  std::vector<TSfRawObject> objs{ContourRing(55.05, 37.1, 400, 100), ContourRing(55.05, 37.1, 450, 60)};
  const int32_t k = OpenSheet("limit.sf", objs);
  ASSERT_EQ(testguard::AsCommand([&] { return CalcUndefinedVertexHeights(Project.ElProject[k].SFFile, 20); }), 1);
  EXPECT_DOUBLE_EQ(Points(k, kSpotHeightCode)[0].Z, 119);
}

TEST_F(SpotHeightsTest, LakesAmongContoursOfOneHeightGetThatHeightLessOneInTheSecondStep) {
  std::vector<TSfRawObject> objs;
  for (double r : {600.0, 800.0, 1000.0}) objs.push_back(ContourRing(55.05, 37.1, r, 100));
  objs.push_back(Area(55.05, 37.1, 300, "31210000", ""));        // record 4
  objs.push_back(Area(55.05, 37.1, 200, "31210000", "699:1/"));  // record 5: never
  objs.push_back(Area(55.05, 37.1, 100, "31220000", "", 3));     // record 6: 4 points only
  const int32_t k = OpenSheet("lakes.sf", objs);
  ISFFile* sf = Project.ElProject[k].SFFile;
  int32_t done = 0, failed = 0;
  ASSERT_TRUE(CalcLakeHeights(sf, done, failed, 0));
  EXPECT_EQ(done, 0);
  EXPECT_EQ(LakeHeight(k, 4), "-");
  EXPECT_EQ(LakeHeight(k, 6), "-");
  ASSERT_TRUE(testguard::AsCommand([&] { return CalcLakeHeights(sf, done, failed, 1); }));
  EXPECT_EQ(done, 2);
  EXPECT_EQ(LakeHeight(k, 4), "99");
  EXPECT_EQ(LakeHeight(k, 5), "-");
  // The short lake's samples stay on its own points.
  EXPECT_EQ(LakeHeight(k, 6), "99");
}

TEST_F(SpotHeightsTest, AShortLakeIsSampledOnItsOwnPointsOnly) {
  // A lake of three points among contours of 100 on a sheet at the origin,
  // and contours of 500 around the point (0, 0): a sample taken past the
  // lake's last point would read (0, 0) and pull its height up.
  std::vector<TSfRawObject> objs;
  for (double r : {600.0, 800.0}) objs.push_back(ContourRing(0.05, 0.1, r, 100));
  for (double r : {300.0, 500.0}) objs.push_back(ContourRing(0, 0, r, 500));
  objs.push_back(Area(0.05, 0.1, 100, "31220000", "", 3));  // record 5
  const int32_t k = OpenRaw(WriteHdrMap("origin.sf", objs, SameFrames(Frame(0, 0, 0.1, 0.2), 3, 1)));
  int32_t done = 0, failed = 0;
  ASSERT_TRUE(testguard::AsCommand([&] { return CalcLakeHeights(Project.ElProject[k].SFFile, done, failed, 1); }));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(LakeHeight(k, 5), "99");
}

TEST_F(SpotHeightsTest, LakesInsideReservoirAreasAreRecoded) {
  std::vector<TSfRawObject> objs{Area(55.05, 37.1, 1000, "32500000", ""), Area(55.05, 37.1, 300, "31211000", ""),
                                 Area(55.05, 37.1, 200, "31211000", "141:5/"), Area(55.02, 37.03, 100, "31211000", "")};
  const int32_t k = OpenSheet("recode.sf", objs);
  int32_t count = 0;
  ASSERT_TRUE(testguard::AsCommand([&] { return RecodeLakesInsideAreas(Project.ElProject[k].SFFile, count); }));
  EXPECT_EQ(count, 1);
  const std::vector<TObjRead> r = ReadSF(Project.ElProject[k].SFFile);
  EXPECT_EQ(r[1].Code, kRecodedLakeCode);
  EXPECT_EQ(r[2].Code, "31211000");
  EXPECT_EQ(r[3].Code, "31211000");
}

TEST_F(SpotHeightsTest, ANodeNearHeightDataMovesHalfOrOneAndAHalfEpsOrFindsNoPlace) {
  struct TCase {
    const char* Name;
    std::vector<TPointDouble> Vertices;
    bool Free;
    double Moved;  // distance from the node
  };
  std::vector<TPointDouble> ring, dense;
  for (int k = 0; k < 8; ++k) {
    TPointDouble q{};
    RotatePoint(TPointDouble{0, 0}, TPointDouble{1, 0}, 5.0 + 45 * k, q);
    ring.push_back(TPointDouble{0.3 * q.X, 0.3 * q.Y});
  }
  for (int i = -8; i <= 8; ++i)
    for (int j = -8; j <= 8; ++j) dense.push_back(TPointDouble{0.4 * i, 0.4 * j});
  const TCase cases[] = {{"far", {{3, 3}, {4, 4}}, true, 0},
                         {"one near", {{-0.6, 0}, {4, 4}}, true, 0.5},
                         {"ring", ring, true, 1.5},
                         {"dense", dense, false, 0}};
  for (const TCase& c : cases) {
    std::vector<TSfRawObject> objs;
    for (const TPointDouble& v : c.Vertices) objs.push_back(Obj("12500000", '1', {{v.X, v.Y, 0}}, {}, "141:1/"));
    const int32_t k = OpenSheet(std::string("free_") + std::to_string(&c - cases) + ".sf", objs);
    THeightIndex hi;
    ASSERT_TRUE(hi.Build(Project.ElProject[k].SFFile, 50));
    double x = 0, y = 0;
    ASSERT_EQ(FindFreeGridPosition(hi, 0, 0, 1.0, x, y), c.Free) << c.Name;
    if (!c.Free) continue;
    EXPECT_NEAR(std::hypot(x, y), c.Moved, 1e-12) << c.Name;
    for (const TPointDouble& v : c.Vertices) EXPECT_GE(std::hypot(v.X - x, v.Y - y), 1.0) << c.Name;
  }
}

TEST_F(SpotHeightsTest, TwentySecondsOverADegreeGive179By179Nodes) {
  int32_t nx = 0, ny = 0;
  ASSERT_TRUE(GridNodeCount(TGabarit{55, 37, 56, 38}, 20, nx, ny));
  EXPECT_EQ(nx, 179);
  EXPECT_EQ(ny, 179);
  ASSERT_TRUE(GridNodeCount(TGabarit{55, 37, 56, 38}, 10, nx, ny));
  EXPECT_EQ(nx, 359);
  // Refused: a step that is not positive, and one asking for too many nodes.
  for (double step : {0.0, -5.0, std::nan(""), 0.0001}) EXPECT_FALSE(GridNodeCount(TGabarit{55, 37, 56, 38}, step, nx, ny));
  // A degree sheet through the pass itself.
  std::vector<TSfRawObject> objs;
  ContourCone(objs, 55.5, 37.5);
  const int32_t k = OpenRaw(WriteHdrMap("deg.sf", objs, SameFrames(Frame(55, 37, 56, 38), 3, 1)));
  THeightGridResult r;
  ASSERT_TRUE(testguard::AsCommand([&] { return CalcHeightGrid(Project.ElProject[k].SFFile, 2, 20, false, 50, 1.51, 8, 20, &r); }));
  EXPECT_EQ(r.NX, 179);
  EXPECT_EQ(r.NY, 179);
  // Statuses are those of the table; nodes far from the cone find too few
  // heights.
  int32_t few = 0;
  for (int j = 1; j <= r.NY; ++j)
    for (int i = 1; i <= r.NX; ++i) {
      const int32_t s = r.Nodes.GetVal(i, j).eq;
      EXPECT_TRUE(s == 1 || s == 2 || (s >= 11 && s <= 16)) << s;
      few += s == kNodeFewHeights;
    }
  EXPECT_GT(few, 179 * 179 / 2);
  EXPECT_EQ(int32_t(Points(k, kSpotHeightCode).size()), r.Points);
}

TEST_F(SpotHeightsTest, NodesOnAFlatTopFormSummitBlocksAndNodesInWaterAreLeft) {
  std::vector<TSfRawObject> objs{ContourRing(55.05, 37.05, 400, 120), ContourRing(55.05, 37.05, 700, 100),
                                 Area(55.05, 37.15, 1500, "31100000", "")};
  const int32_t k = OpenSheet("flat.sf", objs);
  THeightGridResult r;
  ASSERT_TRUE(testguard::AsCommand([&] { return CalcHeightGrid(Project.ElProject[k].SFFile, 8, 20, true, 20, 0.51, 1, 10, &r); }));
  int32_t flat = 0, water = 0;
  for (int j = 1; j <= r.NY; ++j)
    for (int i = 1; i <= r.NX; ++i) {
      const TPointAttr a = r.Nodes.GetVal(i, j);
      EXPECT_NE(a.eq, kNodeInSummitBlock);
      // Nodes that see only one contour: inside the top one, or out on
      // the flat beyond the outer one.
      if (a.eq == kNodeEqualOneContour) {
        const bool inside = Metres(TXYZ{a.X, a.Y, 0}, 55.05, 37.05) < 400;
        EXPECT_EQ(a.tag, inside ? 1 : 2);
        flat += inside;
      }
      if (a.eq == kNodeInWater) {
        ++water;
        EXPECT_LT(Metres(TXYZ{a.X, a.Y, 0}, 55.05, 37.15), 1500);
      }
    }
  EXPECT_GE(flat, 3);
  EXPECT_GE(water, 20);
  const std::vector<TXYZ> tops = Points(k, kSummitPointCode);
  ASSERT_EQ(int32_t(tops.size()), r.Summits);
  int32_t onTop = 0;
  for (const TXYZ& p : tops) {
    if (Metres(p, 55.05, 37.05) >= 400) continue;
    ++onTop;
    EXPECT_GT(p.Z, 120);
    EXPECT_LT(p.Z, 140);
  }
  EXPECT_GE(onTop, 1);
  // No spot height in the lake.
  for (const TXYZ& p : Points(k, kSpotHeightCode)) EXPECT_GT(Metres(p, 55.05, 37.15), 1500);
}

TEST_F(SpotHeightsTest, ConesGivenByContoursGetTheirSummitsBackInTheTin) {
  std::vector<TSfRawObject> objs;
  ContourCone(objs, 55.05, 37.05);
  ContourCone(objs, 55.05, 37.15);
  const std::string file = WriteHdrMap("cones.sf", objs, SameFrames(Frame(kLat0, kLon0, kLat1, kLon1), 3, 1));
  OpenRaw(file);
  TUtilsForm form;
  form.SpeedButton26->Click();
  EXPECT_EQ(UtilsStatus(), "Расчет сетки точек завершен");
  const std::string mesh = Path("cones_mesh.sf");
  // The file written is named.
  EXPECT_EQ(Messages(), std::vector<std::string>{kWrittenFileText + mesh});
  ASSERT_TRUE(Exists(mesh));
  // Each summit point lies inside its top contour, above it by less than
  // the interval.
  int summits = 0;
  for (const TObjRead& o : ReadFile(mesh)) {
    if (o.Code != kSpotHeightCode && o.Code != kSummitPointCode) continue;
    for (double lon : {37.05, 37.15}) {
      const TXYZ p{o.Points[0].X, o.Points[0].Y, 0};
      if (Metres(p, 55.05, lon) < 250) ++summits;
    }
  }
  EXPECT_GE(summits, 2);
  auto tinHeight = [](const std::string& File, double X, double Y) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    double h = -1;
    TTriangle t;
    int32_t cross = 0;
    if (sf->Open(File.c_str(), false, err) && t.LoadDataFromSF(sf) && t.TriangleFrame(cross, nullptr)) {
      EXPECT_TRUE(t.GetH(X, Y, h));
    }
    FreeSFFile(sf);
    return h;
  };
  for (double lon : {37.05, 37.15}) {
    EXPECT_DOUBLE_EQ(tinHeight(file, 55.05, lon), 120) << lon;
    const double h = tinHeight(mesh, 55.05, lon);
    EXPECT_GT(h, 120.5) << lon;
    EXPECT_LT(h, 140) << lon;
  }
}

TEST_F(SpotHeightsTest, TheSummitButtonSavesEveryMapUnderItsSuffix) {
  std::vector<TSfRawObject> objs;
  ContourCone(objs, 55.05, 37.1);
  OpenSheet("a.sf", objs);
  OpenSheet("b.sf", objs);
  TUtilsForm form;
  form.SpeedButton27->Click();
  EXPECT_EQ(UtilsStatus(), "Расчет высот вершин завершен");
  // One message names both files; the maps, whose own files lack the
  // result, stay changed.
  EXPECT_EQ(Messages(), std::vector<std::string>{std::string(kWrittenFilesText) + "\n" + Path("a_summ.sf") + "\n" +
                                                 Path("b_summ.sf")});
  for (int32_t k = 1; k <= 2; ++k) EXPECT_TRUE(Project.ElProject[k].SFFile->GetChanged()) << k;
  for (const char* f : {"a_summ.sf", "b_summ.sf"}) {
    ASSERT_TRUE(Exists(Path(f))) << f;
    int n = 0;
    for (const TObjRead& o : ReadFile(Path(f))) n += o.Code == kSpotHeightCode;
    EXPECT_EQ(n, 1) << f;
  }
  // An empty suffix edit takes "_summ"; no new file: the maps' own names.
  form.LabeledEditSummSuffix->SetText("_x");
  form.SpeedButton27->Click();
  EXPECT_TRUE(Exists(Path("a_x.sf")));
  form.CheckBoxSummNewFile->SetChecked(false);
  const std::string before = Bytes(Path("a.sf"));
  form.SpeedButton27->Click();
  EXPECT_NE(Bytes(Path("a.sf")), before);
}

TEST_F(SpotHeightsTest, EditsThatDoNotParseMakeTheButtonsDoNothing) {
  std::vector<TSfRawObject> objs;
  ContourCone(objs, 55.05, 37.1);
  const int32_t k = OpenSheet("p.sf", objs);
  TUtilsForm form;
  form.LabeledEditSummInterval->SetText("20.5");
  form.SpeedButton27->Click();
  form.LabeledEditMeshSpread[1]->SetText("x");
  form.SpeedButton26->Click();
  form.LabeledEditMeshSpread[1]->SetText("0.51");
  form.LabeledEditMeshProfiles[0]->SetText("8.5");
  form.SpeedButton26->Click();
  EXPECT_EQ(UtilsStatus(), "");
  EXPECT_FALSE(Exists(Path("p_summ.sf")));
  EXPECT_FALSE(Exists(Path("p_mesh.sf")));
  EXPECT_TRUE(Points(k, kSpotHeightCode).empty());
}

TEST_F(SpotHeightsTest, AGridStepTheGridRefusesIsToldBeforeAnyChange) {
  std::vector<TSfRawObject> objs;
  ContourCone(objs, 55.05, 37.1);
  const int32_t k = OpenSheet("s.sf", objs);
  TUtilsForm form;
  for (const char* step : {"0", "-20", "0.00001"}) {
    form.LabeledEditMeshStep[1]->SetText(step);
    const size_t asked = Messages().size();
    form.SpeedButton26->Click();
    ASSERT_EQ(Messages().size(), asked + 1) << step;
    EXPECT_EQ(Messages().back(), kBadGridStepText) << step;
    EXPECT_FALSE(Exists(Path("s_mesh.sf"))) << step;
    EXPECT_TRUE(Points(k, kSpotHeightCode).empty()) << step;
  }
  // The pass called directly refuses it as well.
  EXPECT_FALSE(CalcHeightGrid(Project.ElProject[k].SFFile, 4, 20, true, 20, 0.51, 3, 0));
}

TEST_F(SpotHeightsTest, APlaneMapIsToldFourTimesAndStillSaved) {
  auto ring = [](double R, double H) {
    std::vector<TXYZ> p;
    for (int i = 0; i <= 36; ++i) p.push_back(TXYZ{500 + R * std::cos(0.12 + i % 36 * kPi / 18), 500 + R * std::sin(0.12 + i % 36 * kPi / 18), 0});
    return Obj("21100000", '2', p, {}, "141:" + GeneralFloatText(H) + "/");
  };
  std::vector<TSfRawObject> objs{ring(300, 100), ring(450, 80)};
  OpenRaw(WriteHdrMap("plane.sf", objs, SameFrames(Frame(0, 0, 1000, 1000), 1, 1)));
  TUtilsForm form;
  form.SpeedButton26->Click();
  const std::vector<std::string> m = Messages();
  ASSERT_EQ(m.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(m[i], kPlaneMapText);
  EXPECT_EQ(m[4], kWrittenFileText + Path("plane_mesh.sf"));
  EXPECT_TRUE(Exists(Path("plane_mesh.sf")));
  // The summit step runs on plane maps too.
  int n = 0;
  for (const TObjRead& o : ReadFile(Path("plane_mesh.sf"))) n += o.Code == kSpotHeightCode;
  EXPECT_EQ(n, 1);
}

}  // namespace
}  // namespace utest
