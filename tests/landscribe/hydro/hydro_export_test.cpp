// The export of the computed points: the number format, the conversion of
// Gauss-Krueger coordinates to B, L held to PROJ's inverse transverse
// Mercator on the Krasovsky ellipsoid, the four sections, and maps already
// in B, L written as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "hydro_fixture.h"
#include "landscribe/hydro/HydroExport.h"
#include "landscribe/hydro/HydroGroups.h"

namespace {

TEST(HydroExportText, NumbersTakeTwentyThreeCharacters) {
  const std::pair<double, const char*> cases[] = {
      {0, " 0.00000000000000E+0000"},
      {55.5, " 5.55000000000000E+0001"},
      {-9999, "-9.99900000000000E+0003"},
      {0.00125, " 1.25000000000000E-0003"},
      {1, " 1.00000000000000E+0000"},
  };
  for (const auto& [v, want] : cases) {
    EXPECT_EQ(ExportNumberText(v), want);
    EXPECT_EQ(ExportNumberText(v).size(), 23u);
  }
  EXPECT_EQ(LocToExportCode(1), 1);
  EXPECT_EQ(LocToExportCode(2), 2);
  EXPECT_EQ(LocToExportCode(3), 4);
  EXPECT_EQ(LocToExportCode(9), 4);
  EXPECT_EQ(LocToExportCode(8), 0);
}

class Export : public HydroTest {
 protected:
  // A network group of one link per record, each with its points and
  // heights (kind 0: unknown).
  void AddLink(int32_t Rec, char Loc, const std::vector<TPointDouble>& Pts, const std::vector<TDoubleInt>& H) {
    if (HydroGroups->Count == 0) HydroGroups->AddEmptyGroup();
    TLinkExt* l = HydroGroups->Group(1)->AddEmptyLink();
    l->LinkData.NumbZap = Rec;
    l->LinkData.Loc = uint8_t(Loc - '0');
    for (const TPointDouble& p : Pts) l->LinkData.SpisXY.AddVal(p);
    for (const TDoubleInt& h : H) l->LinkData.SpisH.AddVal(h);
  }
  std::vector<std::string> Lines(const std::string& file) {
    std::string s;
    EXPECT_TRUE(sys::ReadWholeFile(file, s));
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(s);
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  static std::vector<double> Numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    double d;
    while (in >> d) v.push_back(d);
    return v;
  }
};

// PROJ: cs2cs +proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0
// +ellps=krass +to +proj=latlong +ellps=krass (zone 4: lon_0=21,
// x_0=4500000).
TEST_F(Export, SectionsAndCoordinatesAsProjGivesThem) {
  const std::vector<int32_t> recs = MakeMap({
      Obj("31110000", '2', {{6100000, 7400000}, {5432109.876, 7612345.678}}),
      Obj("31110000", '2', {{7000000, 4300000}, {7000100, 4300000}}, "141:12/"),
      Obj("31210000", '3', {{7000000, 4300000}, {7000100, 4300000}, {7000100, 4300100}, {7000000, 4300000}},
          "141:55.55/"),
      Obj("31210000", '3', {{7000000, 4300000}, {7000100, 4300000}, {7000100, 4300100}, {7000000, 4300000}}),
      Obj("31210000", '3', {{7000000, 4300000}, {7000100, 4300000}, {7000100, 4300100}, {7000000, 4300000}},
          "699:1/"),
  });
  AddLink(recs[0], '2', {{6100000, 7400000}, {5432109.876, 7612345.678}, {7000000, 4300000}},
          {{3, 10.04}, {0, 0}});
  // Its object has a height: not exported.
  AddLink(recs[1], '2', {{7000000, 4300000}, {7000100, 4300000}}, {{3, 12}, {3, 11}});
  // No known height: not exported.
  AddLink(recs[0] + 100, '2', {{7000000, 4300000}, {7000100, 4300000}}, {{0, 0}, {0, 0}});
  ASSERT_TRUE(ExportHydroPoints(sf_, Path("e.txt"), "141"));
  const std::vector<std::string> lines = Lines(Path("e.txt"));
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Object 1 (ID=" + std::to_string(recs[0]) + ")  Calculated  Loc=2  Count=3");
  struct TWant {
    double B, L, H, Kind;
  };
  const TWant want[] = {{55.013878587356, 37.436776711403, 10, 3},
                        {49.011240647777, 40.535714144855, -9999, 0},
                        {63.047879386542, 17.044849224933, -9999, 0}};
  for (int i = 0; i < 3; ++i) {
    const std::vector<double> v = Numbers(lines[size_t(i) + 1]);
    ASSERT_EQ(v.size(), 4u) << lines[size_t(i) + 1];
    const double mm = 1e-3 / 111000;  // 1 mm in degrees of latitude
    EXPECT_NEAR(v[0], want[i].B, mm) << i;
    EXPECT_NEAR(v[1], want[i].L, mm / std::cos(want[i].B * M_PI / 180)) << i;
    EXPECT_EQ(v[2], want[i].H);
    EXPECT_EQ(v[3], want[i].Kind);
    EXPECT_EQ(lines[size_t(i) + 1].size(), 4u * 23 + 3 * 2);
  }
  // The water body with a height, then the lake without one; the one
  // marked 699 not at all.
  EXPECT_EQ(lines[4], "Object 2 (ID=" + std::to_string(recs[2]) + ")  Defined  Loc=5  Count=4");
  EXPECT_EQ(Numbers(lines[5])[2], 55.6);
  EXPECT_EQ(Numbers(lines[5])[3], 1);
  EXPECT_EQ(lines[9], "");
  EXPECT_EQ(lines[10], "Object 3 (ID=" + std::to_string(recs[3]) + ")  no_Calculated  Loc=5  Count=4");
  EXPECT_EQ(Numbers(lines[11])[2], -9999);
  EXPECT_EQ(lines.size(), 16u);
}

// A map in B, L is written as it is, not taken for Gauss-Krueger.
TEST_F(Export, AGeographicMapKeepsItsCoordinates) {
  TSfRawWriter w;
  ASSERT_TRUE(w.Create(Path("g.sf"), true));
  const int32_t rec = w.Add(Obj("31110000", '2', {{55.25, 37.5}, {55.5, 37.75}})).NumbZap;
  w.Header().Projection = 3;
  ASSERT_TRUE(w.Finish());
  Open("g.sf");
  AddLink(rec, '2', {{55.25, 37.5}, {55.5, 37.75}}, {{3, 1}, {3, 2}});
  ASSERT_TRUE(ExportHydroPoints(sf_, Path("e.txt"), "141"));
  const std::vector<std::string> lines = Lines(Path("e.txt"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Numbers(lines[1])[0], 55.25);
  EXPECT_EQ(Numbers(lines[1])[1], 37.5);
  EXPECT_EQ(Numbers(lines[2])[1], 37.75);
}

}  // namespace
