// The coordinate recalculation of the open maps: points against PROJ's
// values, the round trip, the automatic zone, the frame stored in the new
// system, and the checks that stop a run (the maps before it kept, the rest
// untouched, nothing reopened).
#include <gtest/gtest.h>

#include <cmath>

#include "landscribe/kernel/Geodesy.h"
#include "landscribe/relief/utilities/CoordRecalc.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "utils_fixture.h"

namespace utest {
namespace {

// Reference values: tools/recalc_reference.sh (PROJ 9 cct), pipelines
// written there: tmerc +lon_0=39 +x_0=7500000 +ellps=krass with k=1 and
// k=0.9996; merc +R=6378137; the SK-42 -> PZ-90 -> WGS-84 Helmert chain
// with the kernel's parameters (coordinate-frame rotations).
struct TGeoRef {
  double Lat, Lon;  // degrees
  double N, E;      // metres (E with 7,500,000 at the central meridian)
};
const TGeoRef kGaussK1[] = {{55.2, 36.5, 6122454.9389533335, 7340826.3933770908},
                            {56.7, 38.1, 6286978.7464787886, 7444865.6682198215},
                            {55.0, 39.0, 6097337.1915824050, 7500000.0000000000},
                            {54.1, 41.2, 5999390.3441106630, 7643912.0880502025}};
const TGeoRef kGaussUTM[] = {{55.2, 36.5, 6120005.9569777530, 7340890.0628197398},
                             {56.7, 38.1, 6284463.9549801964, 7444887.7219525343},
                             {55.0, 39.0, 6094898.2567057721, 7500000.0000000000},
                             {54.1, 41.2, 5996990.5879730191, 7643854.5232149828}};
const TGeoRef kMercSphere[] = {{55.75, 37.6, 7508807.8513019476, 4185612.8538270863},
                               {-33.4, -70.2, -3948518.4270993904, -7814628.2536878046},
                               {10.0, 150.0, 1118889.9748579594, 16697923.6189910360}};
struct TDatumRef {
  double Lat, Lon, LatOut, LonOut;
};
const TDatumRef kSK42ToWGS84[] = {{55.75, 37.6, 55.7500363339, 37.5981373316},
                                  {59.9, 30.3, 59.8999666257, 30.2977596342},
                                  {43.1, 44.0, 43.0999205742, 43.9987236270},
                                  {48.5, 135.0, 48.5003975601, 135.0012850340}};
const TDatumRef kWGS84ToSK42[] = {{55.75, 37.6, 55.7499636339, 37.6018626362},
                                  {59.9, 30.3, 59.9000333309, 30.3022403432},
                                  {43.1, 44.0, 43.1000794064, 44.0012763527},
                                  {48.5, 135.0, 48.4996024387, 134.9987150164}};
// Gauss-Krueger (zone 7, k=1, Krasovsky) -> WGS-84.
const TDatumRef kGaussToWGS84[] = {{6122454.9389533335, 7340826.3933770908, 55.2000083351, 36.4981491692},
                                   {5999390.3441106630, 7643912.0880502025, 54.1000704022, 41.1982851969}};

// Ground distance in metres between two nearby geodetic points.
double GeoDist(double Lat1, double Lon1, double Lat2, double Lon2) {
  constexpr double m = 111320;
  return std::hypot((Lat1 - Lat2) * m, (Lon1 - Lon2) * m * std::cos(Lat1 * std::numbers::pi / 180));
}

TSfRawObject Line(std::vector<TXYZ> pts) { return Obj("61000000", '2', std::move(pts)); }

class RecalcTest : public UtilsTest {
 protected:
  // A B,L map of SK-42 (or Sist) whose frame spans 54..57 by 36..39
  // (mean longitude 37.5), with one line through the points.
  std::string BLMap(const std::string& name, std::vector<TXYZ> pts, uint16_t Sist = 1) {
    return WriteHdrMap(name, {Line(std::move(pts))}, SameFrames(Frame(54, 36, 57, 39), 3, Sist));
  }
  // A Gauss-Krueger map of SK-42 whose frame spans 5.9..6.3 million by
  // 7.3..7.7 million (zone 7), in GaussUnit units.
  std::string GaussMap(const std::string& name, std::vector<TXYZ> pts, uint8_t Unit = 1, uint16_t Proj = 1) {
    THdr h = SameFrames(Frame(5900000, 7300000, 6300000, 7700000), Proj, 1);
    const double u = Unit == 2 ? 10 : Unit == 3 ? 100 : 1;
    h.Gauss = Frame(5900000 * u, 7300000 * u, 6300000 * u, 7700000 * u);
    h.GaussUnit = Unit;
    return WriteHdrMap(name, {Line(std::move(pts))}, h);
  }
  std::vector<TPointDouble> Points(int32_t MapNum) { return ReadSF(Project.ElProject[MapNum].SFFile).at(0).Points; }
};

TEST_F(RecalcTest, GaussKruegerAndUtmAgreeWithProjToAMillimetre) {
  for (bool utm : {false, true}) {
    SCOPED_TRACE(utm ? "UTM" : "Gauss-Krueger");
    const auto& ref = utm ? kGaussUTM : kGaussK1;
    std::vector<TXYZ> bl, xy;
    for (const TGeoRef& r : ref) {
      bl.push_back({r.Lat, r.Lon, 0});
      xy.push_back({r.N, r.E, 0});
    }
    OpenRaw(BLMap(utm ? "bl_utm.sf" : "bl_gk.sf", bl));
    OpenRaw(GaussMap(utm ? "gk_utm.sf" : "gk_gk.sf", xy, 1, utm ? 2 : 1));
    TRecalcParams p;
    p.UTM = utm;
    // Kind 2 on map 1 only: map 2 is Gauss-Krueger and stops the run there.
    EXPECT_FALSE(RecalcCoordSystem(RecalcBLToGauss, "", p));
    EXPECT_EQ(Messages().back(), kBadProjectionText);
    std::vector<TPointDouble> got = Points(1);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].X, ref[i].N, 0.001) << i;
      EXPECT_NEAR(got[i].Y, ref[i].E, 0.001) << i;
    }
    EXPECT_EQ(Project.ElProject[1].BaseSF.Projection, utm ? 2 : 1);
    // Kind 1 over both: map 1 back to B,L, map 2 from PROJ's plane values.
    ASSERT_TRUE(RecalcCoordSystem(RecalcGaussToBL, "", p));
    for (int32_t m : {1, 2}) {
      got = Points(m);
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_LT(GeoDist(got[i].X, got[i].Y, ref[i].Lat, ref[i].Lon), 0.001) << m << " " << i;
        if (m == 1) {
          // Kind 2 then kind 1 brings every point back.
          EXPECT_NEAR(got[i].X, ref[i].Lat, 1e-8);
          EXPECT_NEAR(got[i].Y, ref[i].Lon, 1e-8);
        }
      }
      EXPECT_EQ(Project.ElProject[m].BaseSF.Projection, 3);
    }
    TearDown();
    SetUp();
  }
}

TEST_F(RecalcTest, MercatorOnTheSphereAgreesWithProjToAMillimetre) {
  std::vector<TXYZ> bl;
  for (const TGeoRef& r : kMercSphere) bl.push_back({r.Lat, r.Lon, 0});
  OpenRaw(WriteHdrMap("m.sf", {Line(bl)}, SameFrames(Frame(-40, -80, 60, 160), 3, 1)));
  ASSERT_TRUE(RecalcCoordSystem(RecalcBLToMercSphere, "", TRecalcParams{}));
  std::vector<TPointDouble> got = Points(1);
  ASSERT_EQ(got.size(), std::size(kMercSphere));
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, kMercSphere[i].N, 0.001);
    EXPECT_NEAR(got[i].Y, kMercSphere[i].E, 0.001);
  }
  EXPECT_EQ(Project.ElProject[1].BaseSF.Projection, 4);
  EXPECT_EQ(Project.ElProject[1].BaseSF.SistKoord, 3);
  ASSERT_TRUE(RecalcCoordSystem(RecalcMercSphereToBL, "", TRecalcParams{}));
  got = Points(1);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_LT(GeoDist(got[i].X, got[i].Y, kMercSphere[i].Lat, kMercSphere[i].Lon), 0.001);
  EXPECT_EQ(Project.ElProject[1].BaseSF.Projection, 3);
}

TEST_F(RecalcTest, DatumShiftsAreTheKernelsAndWithinTwoCentimetresOfProj) {
  struct TCase {
    int32_t Kind;
    uint16_t Sist, Proj;
    const TDatumRef* Ref;
    size_t N;
  };
  const TCase cases[] = {{RecalcSK42ToWGS84, 1, 3, kSK42ToWGS84, std::size(kSK42ToWGS84)},
                         {RecalcWGS84ToSK42, 2, 3, kWGS84ToSK42, std::size(kWGS84ToSK42)},
                         {RecalcGaussSK42ToWGS84, 1, 1, kGaussToWGS84, std::size(kGaussToWGS84)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Kind);
    std::vector<TXYZ> pts;
    for (size_t i = 0; i < c.N; ++i) pts.push_back({c.Ref[i].Lat, c.Ref[i].Lon, 0});
    const TFrameDouble f = c.Proj == 3 ? Frame(40, 25, 60, 140) : Frame(5900000, 7300000, 6300000, 7700000);
    OpenRaw(WriteHdrMap("d.sf", {Line(pts)}, SameFrames(f, c.Proj, c.Sist)));
    ASSERT_TRUE(RecalcCoordSystem(c.Kind, "", TRecalcParams{}));
    const std::vector<TPointDouble> got = Points(1);
    for (size_t i = 0; i < c.N; ++i) {
      EXPECT_LT(GeoDist(got[i].X, got[i].Y, c.Ref[i].LatOut, c.Ref[i].LonOut), 0.02) << i;
      if (c.Kind == RecalcGaussSK42ToWGS84) continue;
      // Exactly the kernel's shift.
      const double k = std::numbers::pi / 180;
      TBLH t{};
      if (c.Kind == RecalcSK42ToWGS84)
        CoordTrans->TransBLHSK42_WGS84({c.Ref[i].Lat * k, c.Ref[i].Lon * k, 0}, t);
      else
        CoordTrans->TransBLHWGS84_SK42({c.Ref[i].Lat * k, c.Ref[i].Lon * k, 0}, t);
      EXPECT_NEAR(got[i].X, t.B / k, 1e-12);
      EXPECT_NEAR(got[i].Y, t.L / k, 1e-12);
    }
    EXPECT_EQ(Project.ElProject[1].BaseSF.SistKoord, c.Kind == RecalcWGS84ToSK42 ? 1 : 2);
    EXPECT_EQ(Project.ElProject[1].BaseSF.Projection, 3);
    TearDown();
    SetUp();
  }
}

TEST_F(RecalcTest, HeightsStayWithTheirPoints) {
  TSfRawObject o = Line({{55.0, 39.0, 120.5}, {55.5, 37.5, -3.25}});
  o.Dimension = 3;
  OpenRaw(WriteHdrMap("h.sf", {o}, SameFrames(Frame(54, 36, 57, 39), 3, 1)));
  ASSERT_TRUE(RecalcCoordSystem(RecalcBLToGauss, "", TRecalcParams{}));
  TObjGeom g;
  ISFFile* sf = Project.ElProject[1].SFFile;
  ASSERT_TRUE(sf->Reset() && sf->GetNextObject() && g.Read(sf));
  ASSERT_TRUE(g.Is3D);
  EXPECT_EQ(g.Metric3D.GetMetricVal(1).Z, 120.5);
  EXPECT_EQ(g.Metric3D.GetMetricVal(2).Z, -3.25);
  EXPECT_NEAR(g.Metric3D.GetMetricVal(1).Y, 7500000, 1e-6);
}

TEST_F(RecalcTest, MeanLongitude37AndAHalfGivesZone7) {
  OpenRaw(BLMap("z.sf", {{55.0, 39.0, 0}, {55.5, 37.5, 0}}));
  ASSERT_TRUE(RecalcCoordSystem(RecalcBLToGauss, "", TRecalcParams{}));
  const std::vector<TPointDouble> got = Points(1);
  EXPECT_NEAR(got[0].Y, 7500000, 1e-6);  // on the central meridian 39
  EXPECT_GT(got[1].Y, 7000000);
  EXPECT_LT(got[1].Y, 7500000);
}

TEST_F(RecalcTest, AFrameInDecimetresIsFittedInMetresAndStoredInTheNewSystem) {
  OpenRaw(GaussMap("dm.sf", {{6122454.9389533335, 7340826.3933770908, 0}, {6286978.7464787886, 7444865.6682198215, 0}}, 2));
  ASSERT_TRUE(RecalcCoordSystem(RecalcGaussToBL, "", TRecalcParams{}));
  const std::vector<TPointDouble> got = Points(1);
  EXPECT_LT(GeoDist(got[0].X, got[0].Y, 55.2, 36.5), 0.001);
  // The frame is the new extent in the new system, so that the next run
  // starts from the identity.
  const BaseSFType h = Project.ElProject[1].BaseSF;
  const TFrameDouble a = h.AngleLocD, g = h.RectGaussD;
  EXPECT_EQ(h.GaussUnit, 1);
  EXPECT_EQ(std::memcmp(&a, &g, sizeof a), 0);
  EXPECT_NEAR(std::min(a.X1, a.X3), 55.2, 1e-6);
  // And it is saved so: the file's header says the same.
  const BaseSFType saved = ReadHeader(Project.ElProject[1].FileName);
  EXPECT_EQ(saved.Projection, 3);
  const TFrameDouble sg = saved.RectGaussD;
  EXPECT_EQ(std::memcmp(&sg, &g, sizeof g), 0);
}

TEST_F(RecalcTest, SuffixSavesUnderANewNameAndLeavesTheOpenMaps) {
  const std::string f1 = BLMap("a.sf", {{55, 38, 0}, {56, 38.5, 0}});
  const std::string f2 = BLMap("b.sf", {{55.5, 37, 0}, {55.6, 37.2, 0}});
  ASSERT_EQ(Open({f1, f2}), 2);
  const std::string before = SetBytes(f1);
  TUtilsForm form;
  form.ComboBox1->SetItemIndex(RecalcBLToGauss);
  form.RadioGroup1->SetItemIndex(1);
  // The results are the new files alone, named to the person; the maps in
  // the window stay as they were, so nothing asks to save them.
  form.SpeedButton1Click();
  EXPECT_EQ(Asked("modal", "Запись"), 0u);
  EXPECT_EQ(UtilsStatus(), " Выполнено ");
  EXPECT_TRUE(Exists(Path("a_tr.sf")));
  EXPECT_TRUE(Exists(Path("b_tr.sf")));
  EXPECT_EQ(ReadHeader(Path("a_tr.sf")).Projection, 1);
  EXPECT_NEAR(ReadFile(Path("a_tr.sf")).at(0).Points.at(0).Y, 7.4e6, 1e5);
  EXPECT_EQ(Messages(), std::vector<std::string>{WrittenFilesText({Path("a_tr.sf"), Path("b_tr.sf")})});
  ASSERT_EQ(Project.Count, 2);
  EXPECT_EQ(Project.ElProject[1].FileName, f1);
  EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
  TPolyMetric m;
  ASSERT_TRUE(Project.ElProject[1].SFFile->GetNumbObject(1) && GetObjMetric(Project.ElProject[1].SFFile, m));
  EXPECT_NEAR(m.GetMetricVal(1).Y, 38.0, 1e-12);
  EXPECT_EQ(SetBytes(f1), before);
}

// A run under a suffix that a later map stops: the person is told why, and
// then which files the maps before it were written to.
TEST_F(RecalcTest, ASuffixRunStoppedByAMapNamesTheFilesWrittenBeforeIt) {
  const std::string f1 = BLMap("a.sf", {{55, 38, 0}, {56, 38.5, 0}});
  const std::string f2 = WriteHdrMap("stop.sf", {Line({{55, 37, 0}, {55.1, 37.1, 0}})},
                                     SameFrames(Frame(54, 36, 57, 39), 3, 0));
  OpenRaw(f1);
  OpenRaw(f2);
  TUtilsForm form;
  form.ComboBox1->SetItemIndex(RecalcBLToGauss);
  form.RadioGroup1->SetItemIndex(1);
  form.SpeedButton1Click();
  EXPECT_EQ(Messages(), (std::vector<std::string>{kBadSistKoordText, WrittenFilesText({Path("a_tr.sf")})}));
  EXPECT_NE(UtilsStatus(), " Выполнено ");
  EXPECT_TRUE(Exists(Path("a_tr.sf")));
  EXPECT_FALSE(Exists(Path("stop_tr.sf")));
  ASSERT_EQ(Project.Count, 2);
  EXPECT_EQ(Project.ElProject[1].FileName, f1);
}

TEST_F(RecalcTest, NoOpenMapIsDone) {
  EXPECT_TRUE(RecalcCoordSystem(RecalcBLToGauss, "", TRecalcParams{}));
  EXPECT_EQ(UtilsStatus(), " Выполнено ");
  EXPECT_FALSE(RecalcCoordSystem(-1, "", TRecalcParams{}));
  TUtilsForm form;
  form.ComboBox1->SetItemIndex(RecalcBLToGauss);
  form.SpeedButton1Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RecalcTest, AZeroExtentFrameIsSkippedSilently) {
  THdr flat = SameFrames(Frame(55, 37, 55, 37), 3, 1);
  const std::string f1 = WriteHdrMap("flat.sf", {Line({{55, 37, 0}, {55.1, 37.1, 0}})}, flat);
  const std::string f2 = BLMap("ok.sf", {{55, 38, 0}, {56, 38.5, 0}});
  OpenRaw(f1);
  OpenRaw(f2);
  const std::string flatBytes = SetBytes(f1);
  ASSERT_TRUE(RecalcCoordSystem(RecalcBLToGauss, "_tr", TRecalcParams{}));
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(Exists(Path("flat_tr.sf")));
  EXPECT_EQ(SetBytes(f1), flatBytes);
  EXPECT_TRUE(Exists(Path("ok_tr.sf")));
}

// A map that stops the run: the maps before it are recalculated and saved,
// it and the maps after it stay as they were, and the result is false.
struct TStopCase {
  const char* Name;
  int32_t Kind;
  THdr Hdr;
  bool NewFormat;
  const char* Message;
};

TEST_F(RecalcTest, AMapThatStopsTheRunKeepsItAndTheRestUntouched) {
  const TFrameDouble bl = Frame(54, 36, 57, 39);
  THdr badUnit = SameFrames(bl, 3, 1);
  badUnit.GaussUnit = 0;
  THdr unit4 = SameFrames(bl, 3, 1);
  unit4.GaussUnit = 4;
  THdr wgs = SameFrames(bl, 3, 2);
  // A frame in decimetres: the stopped map must keep it as it was.
  wgs.GaussUnit = 2;
  wgs.Gauss = Frame(540, 360, 570, 390);
  const TStopCase cases[] = {
      {"old format", RecalcBLToGauss, SameFrames(bl, 3, 1), false, kOldFormatRecalcText},
      {"unit 0", RecalcBLToGauss, badUnit, true, kBadGaussUnitText},
      {"unit 4", RecalcBLToGauss, unit4, true, kBadGaussUnitText},
      {"sist 0", RecalcBLToGauss, SameFrames(bl, 3, 0), true, kBadSistKoordText},
      {"sist 10", RecalcBLToGauss, SameFrames(bl, 3, 10), true, kBadSistKoordText},
      {"WGS-84 for kind 9", RecalcSK42ToWGS84, wgs, true, kBadSistKoordText},
      {"Gauss map for kind 2", RecalcBLToGauss, SameFrames(bl, 1, 1), true, kBadProjectionText},
      {"B,L map for kind 13", RecalcMercSphereToBL, SameFrames(bl, 3, 1), true, kBadProjectionText},
      {"Lambert", 3, SameFrames(bl, 3, 1), true, kUnsupportedKindText},
      {"local", 0, SameFrames(bl, 3, 1), true, kUnsupportedKindText},
  };
  for (const TStopCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Kinds refused for every map stop at the first one.
    const bool atFirst = c.Kind == 0 || c.Kind == 3 || c.Kind == RecalcMercSphereToBL;
    const std::string f1 = BLMap("first.sf", {{55, 38, 0}, {56, 38.5, 0}});
    const std::string f2 = WriteHdrMap("stop.sf", {Line({{55, 37, 0}, {55.1, 37.1, 0}})}, c.Hdr, c.NewFormat);
    const std::string f3 = BLMap("last.sf", {{55, 38, 0}, {56, 38.5, 0}});
    OpenRaw(f1);
    OpenRaw(f2);
    OpenRaw(f3);
    const std::string stopBytes = SetBytes(f2), lastBytes = SetBytes(f3);
    const BaseSFType stopHdr = Project.ElProject[2].BaseSF;
    EXPECT_FALSE(RecalcCoordSystem(c.Kind, "_tr", TRecalcParams{}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], c.Message);
    // The first map is done, unless the kind is refused for every map.
    EXPECT_EQ(Exists(Path("first_tr.sf")), !atFirst);
    EXPECT_FALSE(Exists(Path("stop_tr.sf")));
    EXPECT_FALSE(Exists(Path("last_tr.sf")));
    EXPECT_EQ(SetBytes(f2), stopBytes);
    EXPECT_EQ(SetBytes(f3), lastBytes);
    EXPECT_EQ(std::memcmp(&Project.ElProject[2].BaseSF, &stopHdr, sizeof stopHdr), 0);
    EXPECT_EQ(UtilsStatus(), atFirst ? "Карта 1/3" : "Карта 2/3");
    TearDown();
    SetUp();
  }
}

// A map whose objects cannot be gone through stops the run with its name:
// it is neither saved half recalculated nor reported done.
TEST_F(RecalcTest, AMapThatCannotBeReadStopsTheRunWithItsName) {
  const std::string f1 = BLMap("first.sf", {{55, 38, 0}, {56, 38.5, 0}});
  const std::string f2 = BLMap("unread.sf", {{55, 38, 0}, {56, 38.5, 0}});
  OpenRaw(f1);
  OpenRaw(f2);
  const std::string bytes = SetBytes(f2);
  Project.ElProject[2].SFFile->Close();
  EXPECT_FALSE(RecalcCoordSystem(RecalcBLToGauss, "_tr", TRecalcParams{}));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], kRecalcMapFailedText + Project.ElProject[2].FileName);
  EXPECT_TRUE(Exists(Path("first_tr.sf")));
  EXPECT_FALSE(Exists(Path("unread_tr.sf")));
  EXPECT_EQ(SetBytes(f2), bytes);
  EXPECT_NE(UtilsStatus(), " Выполнено ");
}

TEST_F(RecalcTest, TheWindowRefusesAnOldFormatMapBeforeTheRun) {
  const std::string f1 = BLMap("new.sf", {{55, 38, 0}, {56, 38.5, 0}});
  const std::string f2 = WriteHdrMap("old.sf", {Line({{55, 37, 0}, {55.1, 37.1, 0}})},
                                     SameFrames(Frame(54, 36, 57, 39), 3, 1), false);
  OpenRaw(f1);
  OpenRaw(f2);
  const std::string before = SetBytes(f1);
  TUtilsForm form;
  form.ComboBox1->SetItemIndex(RecalcBLToGauss);
  form.RadioGroup1->SetItemIndex(0);
  form.SpeedButton1Click();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], kOldFormatBeforeText);
  EXPECT_EQ(SetBytes(f1), before);
  EXPECT_EQ(Project.Count, 2);
}

TEST_F(RecalcTest, ADialogValueThatIsNotANumberStopsBeforeTheFirstMap) {
  struct TBad {
    ui::Edit* TParamProjForm::* Field;
    bool Auto;
    const char* Text;
    const char* Message;
  };
  const TBad bad[] = {
      {&TParamProjForm::Edit1, true, "5oo000", "'5oo000' is not a valid floating point value"},
      {&TParamProjForm::Edit2, true, "", "'' is not a valid floating point value"},
  };
  for (const TBad& b : bad) {
    const std::string f1 = BLMap("a.sf", {{55, 38, 0}, {56, 38.5, 0}});
    OpenRaw(f1);
    const std::string before = SetBytes(f1);
    (ParamProjForm->*b.Field)->SetText(b.Text);
    EXPECT_FALSE(RecalcCoordSystem(RecalcBLToGauss, ""));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], b.Message);
    EXPECT_EQ(SetBytes(f1), before);
    TearDown();
    SetUp();
  }
  // The zone is read only when it is not automatic.
  const std::string f1 = BLMap("a.sf", {{55, 38, 0}, {56, 38.5, 0}});
  OpenRaw(f1);
  ParamProjForm->LabeledEdit1->SetText("x");
  EXPECT_TRUE(RecalcCoordSystem(RecalcBLToGauss, "_z"));
  ParamProjForm->CheckBox1->SetChecked(false);
  EXPECT_TRUE(ParamProjForm->LabeledEdit1->Enabled());
  EXPECT_FALSE(RecalcCoordSystem(RecalcBLToGauss, "_z2"));
  EXPECT_EQ(Messages().back(), "'x' is not a valid integer value");
  EXPECT_FALSE(Exists(Path("a_z2.sf")));
  // A chosen zone and the dialog's offsets are used as typed.
  TearDown();
  SetUp();
  OpenRaw(BLMap("a.sf", {{55, 38, 0}, {56, 38.5, 0}}));
  ParamProjForm->CheckBox1->SetChecked(false);
  ParamProjForm->LabeledEdit1->SetText("8");
  ParamProjForm->Edit1->SetText("0,0");
  ParamProjForm->Edit2->SetText("0");
  EXPECT_TRUE(RecalcCoordSystem(RecalcBLToGauss, "_z3")) << Messages().back();
  const TPointDouble p = ReadFile(Path("a_z3.sf")).at(0).Points.at(0);
  EXPECT_LT(p.Y, 0);  // 38 degrees lies west of zone 8's meridian 45
}

}  // namespace
}  // namespace utest
