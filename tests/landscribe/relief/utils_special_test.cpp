// Georeference by special objects (one map, one raster's ".corners") and
// the warp of B,L maps onto the sheet grid by their frame object.
#include <gtest/gtest.h>

#include <filesystem>

#include "geokern/api/coords.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/raster_standins.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/utilities/SpecialObjects.h"
#include "utils_fixture.h"

namespace utest {
namespace {

// A pair drawn from (x, y) to where it must go.
TSfRawObject Pair(double x, double y, double tx, double ty, const char* code = "31350000") {
  return Obj(code, '2', {{x, y, 0}, {tx, ty, 0}});
}

class SpecialTest : public UtilsTest {
 protected:
  // A plane map 0..1000 with a feature line and the pairs.
  std::string PlaneMap(const std::string& name, std::vector<TSfRawObject> objs) {
    objs.insert(objs.begin(), Obj("61000000", '2', {{100, 100, 0}, {900, 500, 0}}));
    return WriteHdrMap(name, objs, SameFrames(Frame(0, 0, 1000, 1000), 1, 1));
  }
};

TEST_F(SpecialTest, TheMapMovesByTheFitOfItsPairsAndThePairsMoveWithIt) {
  // The wanted transform: a shift by (10, -20) and a scale of 1.001.
  auto K = [](double x, double y) { return TPointDouble{1.001 * x + 10, 1.001 * y - 20}; };
  std::vector<TSfRawObject> objs;
  for (TPointDouble p : {TPointDouble{0, 0}, {1000, 0}, {0, 1000}, {700, 300}}) {
    const TPointDouble t = K(p.X, p.Y);
    objs.push_back(Pair(p.X, p.Y, t.X, t.Y));
  }
  // Not special: a three-point object of the code, a pair of another code.
  objs.push_back(Obj("31350000", '2', {{0, 0, 0}, {500, 500, 0}, {900, 900, 0}}));
  objs.push_back(Pair(0, 0, 5000, 5000, "31360000"));
  OpenRaw(PlaneMap("m.sf", objs));
  ASSERT_TRUE(TransformMapBySpecialObjects("3135*"));
  EXPECT_EQ(UtilsStatus(), "Выполнено");
  const std::vector<TObjRead> got = ReadSF(Project.ElProject[1].SFFile);
  const TPointDouble a = K(100, 100), b = K(900, 500);
  EXPECT_NEAR(got[0].Points[0].X, a.X, 1e-6);
  EXPECT_NEAR(got[0].Points[0].Y, a.Y, 1e-6);
  EXPECT_NEAR(got[0].Points[1].X, b.X, 1e-6);
  // A special object moved too: its first point is now its target's image.
  const TPointDouble t = K(K(0, 0).X, K(0, 0).Y);
  EXPECT_NEAR(got[1].Points[1].X, t.X, 1e-6);
  // The frame follows the objects.
  const TFrameDouble f = Project.ElProject[1].BaseSF.AngleLocD;
  EXPECT_NEAR(std::min(f.X1, f.X3), 10, 1e-6);
}

TEST_F(SpecialTest, OnlyTheFirstHundredOfAHundredAndFiftyCount) {
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < 150; ++i) {
    const double x = (i * 37) % 1000, y = (i * 91) % 1000;
    const double d = i < 100 ? 10 : 500;  // the last fifty would pull the fit away
    objs.push_back(Pair(x, y, x + d, y));
  }
  OpenRaw(PlaneMap("m.sf", objs));
  TArrPointsXY src{}, dst{};
  ASSERT_TRUE(CollectSpecialObjects(Project.ElProject[1].SFFile, "3135*", src, dst));
  EXPECT_EQ(src.Count, 100);
  const double last = dst.X[99];  // the record is packed
  EXPECT_EQ(last, (99 * 37) % 1000 + 10);
  ASSERT_TRUE(TransformMapBySpecialObjects("3135*"));
  const std::vector<TObjRead> got = ReadSF(Project.ElProject[1].SFFile);
  EXPECT_NEAR(got[0].Points[0].X, 110, 1e-6);
  EXPECT_NEAR(got[0].Points[0].Y, 100, 1e-6);
}

TEST_F(SpecialTest, TooFewOrCollinearPairsLeaveTheMapAlone) {
  struct TCase {
    const char* Name;
    std::vector<TSfRawObject> Pairs;
    const char* Message;
  };
  const TCase cases[] = {
      {"two", {Pair(0, 0, 10, 0), Pair(500, 500, 510, 500)}, kFewSpecialText},
      {"on one line", {Pair(0, 0, 10, 0), Pair(100, 100, 110, 100), Pair(200, 200, 210, 200)}, kSingularSpecialText},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string f = PlaneMap("m.sf", c.Pairs);
    OpenRaw(f);
    const std::vector<TObjRead> before = ReadSF(Project.ElProject[1].SFFile);
    EXPECT_FALSE(TransformMapBySpecialObjects("3135*"));
    EXPECT_EQ(UtilsStatus(), "Ошибка");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], c.Message);
    const std::vector<TObjRead> after = ReadSF(Project.ElProject[1].SFFile);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
      for (size_t k = 0; k < after[i].Points.size(); ++k) {
        EXPECT_EQ(after[i].Points[k].X, before[i].Points[k].X);
        EXPECT_EQ(after[i].Points[k].Y, before[i].Points[k].Y);
      }
    TearDown();
    SetUp();
  }
  // Not exactly one map.
  EXPECT_FALSE(TransformMapBySpecialObjects("3135*"));
  EXPECT_EQ(Messages().back(), kOneMapFileText);
}

class RasterSpecialTest : public SpecialTest {
 protected:
  void TearDown() override {
    ReleaseOpenRasters();
    SpecialTest::TearDown();
  }
  // One open raster "r.raster" whose ".corners" holds Rows.
  std::string OpenRaster(bool Ready, bool Frm, const std::vector<std::array<double, 4>>& Rows) {
    const std::string raster = Path(Frm ? "r.frm" : "r.raster");
    const std::string corners = ChangeFileExt(raster, ".corners");
    ICoords* c = CreateCoords(nullptr, 4);
    for (const auto& r : Rows) c->AddRow(r.data());
    EXPECT_TRUE(c->Save(corners.c_str()));
    c->Release();
    RastrProject.CountRastrs = 1;
    TElRastrs& el = RastrProject.ElRastrs[1];
    el.FileName = raster;
    el.FlagFrm = Frm;
    auto* r = new standin::TStandInRaster(calls_);
    r->Ready = Ready;
    el.FRaster = r;
    el.FRaster->AddRef();
    return corners;
  }
  static std::vector<std::array<double, 4>> ReadCorners(const std::string& file) {
    std::vector<std::array<double, 4>> out;
    ICoords* c = CreateCoords(file.c_str(), 4);
    if (c == nullptr) return out;
    for (int i = 0; i < c->GetRowCount(); ++i)
      out.push_back({c->GetValue(i, 0), c->GetValue(i, 1), c->GetValue(i, 2), c->GetValue(i, 3)});
    c->Release();
    return out;
  }
  standin::TCalls calls_;
};

TEST_F(RasterSpecialTest, TheCornersMoveByTheInverseFitAndTheRasterIsReopened) {
  // Pairs: everything drawn 10 m too far north and 5 m too far east.
  OpenRaw(PlaneMap("m.sf", {Pair(0, 0, -10, -5), Pair(1000, 0, 990, -5), Pair(0, 1000, -10, 995)}));
  for (bool frm : {true, false}) {
    SCOPED_TRACE(frm ? "frm" : "raster");
    // For a raster that is not ".frm" the first column is the easting.
    const std::string corners = OpenRaster(true, frm,
                                           {{frm ? 100.0 : 200.0, frm ? 200.0 : 100.0, 0, 0},
                                            {frm ? 900.0 : 800.0, frm ? 800.0 : 900.0, 99, 99}});
    // The raster's file, which is opened again once its corners have moved.
    const std::string raster = RastrProject.ElRastrs[1].FileName;
    ASSERT_TRUE(rtest::WriteRaster(raster, 1, 100, 100, [](uint32_t, uint32_t, uint8_t* v) { *v = 7; }));
    ASSERT_TRUE(TransformRasterBySpecialObjects("3135*"));
    EXPECT_EQ(UtilsStatus(), "Выполнено");
    const auto rows = ReadCorners(corners);
    ASSERT_EQ(rows.size(), 2u);
    // K moves points by (-10, -5); the corners move by its inverse.
    const double n0 = frm ? rows[0][0] : rows[0][1], e0 = frm ? rows[0][1] : rows[0][0];
    EXPECT_NEAR(n0, 110, 1e-6);
    EXPECT_NEAR(e0, 205, 1e-6);
    EXPECT_EQ(rows[1][2], 99);
    EXPECT_EQ(rows[1][3], 99);
    // The raster window holds the file opened again, not the raster before.
    ASSERT_EQ(RastrProject.CountRastrs, 1);
    const TElRastrs& el = RastrProject.ElRastrs[1];
    EXPECT_EQ(el.FileName, raster);
    ASSERT_NE(el.FRaster, nullptr);
    EXPECT_EQ(dynamic_cast<standin::TStandInRaster*>(el.FRaster), nullptr);
    EXPECT_EQ(el.FRaster->GetImageWidth(), 100);
    EXPECT_EQ(el.FlagFrm, frm);
    EXPECT_FALSE(sys::FileExists(corners + ".new"));
    ReleaseOpenRasters();
  }
}

TEST_F(RasterSpecialTest, RefusalsAndAFailedWriteKeepTheCorners) {
  OpenRaw(PlaneMap("m.sf", {Pair(0, 0, -10, -5), Pair(1000, 0, 990, -5), Pair(0, 1000, -10, 995)}));
  // No raster, then one without a georeference.
  EXPECT_FALSE(TransformRasterBySpecialObjects("3135*"));
  EXPECT_EQ(Messages().back(), kOneRasterText);
  std::string corners = OpenRaster(false, true, {{100, 200, 0, 0}});
  EXPECT_FALSE(TransformRasterBySpecialObjects("3135*"));
  EXPECT_EQ(Messages().back(), kRasterGeoRefText);
  ReleaseOpenRasters();
  // A new table that cannot be written leaves the old one in place.
  corners = OpenRaster(true, true, {{100, 200, 0, 0}, {900, 800, 99, 99}});
  const std::string before = Bytes(corners);
  std::filesystem::create_directory(corners + ".new");
  EXPECT_FALSE(TransformRasterBySpecialObjects("3135*"));
  EXPECT_EQ(Bytes(corners), before);
  EXPECT_EQ(UtilsStatus(), "Ошибка");
  EXPECT_EQ(Messages().back(), kCornersWriteText + corners);
  std::filesystem::remove(corners + ".new");
  // A ".corners" that cannot be read.
  ASSERT_TRUE(sys::DeleteFile(corners));
  EXPECT_FALSE(TransformRasterBySpecialObjects("3135*"));
  EXPECT_EQ(Messages().back(), kCornersReadText + corners);
  EXPECT_FALSE(sys::FileExists(corners));
  // Collinear pairs: nothing is written.
  TearDown();
  SetUp();
  OpenRaw(PlaneMap("m.sf", {Pair(0, 0, 10, 0), Pair(100, 100, 110, 100), Pair(200, 200, 210, 200)}));
  corners = OpenRaster(true, true, {{100, 200, 0, 0}});
  const std::string before2 = Bytes(corners);
  EXPECT_FALSE(TransformRasterBySpecialObjects("3135*"));
  EXPECT_EQ(Bytes(corners), before2);
  EXPECT_EQ(Messages().back(), kSingularSpecialText);
  // Two maps open.
  OpenRaw(PlaneMap("m2.sf", {}));
  EXPECT_FALSE(TransformRasterBySpecialObjects("3135*"));
  EXPECT_EQ(Messages().back(), kOneMapText);
}

class SheetFrameTest : public UtilsTest {
 protected:
  // A B,L map with a frame object through the four corners (lat, lon).
  std::string FrameMap(const std::string& name, int32_t Scale, uint16_t Sist, std::vector<TXYZ> Corners) {
    Corners.push_back(Corners.front());
    std::vector<TSfRawObject> objs{Obj("13000000", '2', Corners), Obj("61000000", '2', {{55.1, 37.1, 0}, {55.2, 37.3, 0}})};
    return WriteHdrMap(name, objs, SameFrames(Frame(54.5, 36.5, 56.5, 38.5), 3, Sist, Scale));
  }
};

TEST_F(SheetFrameTest, FramesSnapToTheSheetGridOfTheirScale) {
  struct TCase {
    const char* Name;
    int32_t Scale;
    uint16_t Sist;
    std::vector<TXYZ> Corners;
    bool Moves;
    TPointDouble FirstCorner;  // where the frame's first corner must land
  };
  const TCase cases[] = {
      // 1:1 000 000 snaps to whole degrees.
      {"1:1M", 1000000, 1, {{55.01, 37.02, 0}, {55.98, 36.99, 0}, {56.02, 38.01, 0}, {54.99, 37.97, 0}}, true, {55, 37}},
      // Already on the grid: the identity.
      {"on grid", 100000, 1, {{55, 37, 0}, {55 + 1 / 3.0, 37, 0}, {55 + 1 / 3.0, 37.5, 0}, {55, 37.5, 0}}, true, {55, 37}},
      // 1:25 000 is not processed.
      {"1:25000", 25000, 1, {{55.01, 37.02, 0}, {55.98, 36.99, 0}, {56.02, 38.01, 0}, {54.99, 37.97, 0}}, false, {55.01, 37.02}},
      // SK-95 is not processed.
      {"SK-95", 1000000, 4, {{55.01, 37.02, 0}, {55.98, 36.99, 0}, {56.02, 38.01, 0}, {54.99, 37.97, 0}}, false, {55.01, 37.02}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    OpenRaw(FrameMap("f.sf", c.Scale, c.Sist, c.Corners));
    const std::vector<TObjRead> before = ReadSF(Project.ElProject[1].SFFile);
    FitMapToSheetFrame("1300*");
    EXPECT_EQ(UtilsStatus(), "Выполнено");
    const std::vector<TObjRead> after = ReadSF(Project.ElProject[1].SFFile);
    EXPECT_NEAR(after[0].Points[0].X, c.FirstCorner.X, 1e-9);
    EXPECT_NEAR(after[0].Points[0].Y, c.FirstCorner.Y, 1e-9);
    if (!c.Moves || std::string(c.Name) == "on grid")
      for (size_t i = 0; i < after[1].Points.size(); ++i) {
        EXPECT_NEAR(after[1].Points[i].X, before[1].Points[i].X, 1e-9);
        EXPECT_NEAR(after[1].Points[i].Y, before[1].Points[i].Y, 1e-9);
      }
    TearDown();
    SetUp();
  }
}

TEST_F(SheetFrameTest, AWgs84FrameSnapsOnTheSk42Grid) {
  // A frame drawn on the SK-42 grid of 1:1 000 000 and carried to WGS-84.
  std::vector<TXYZ> sk = {{55, 37, 0}, {56, 37, 0}, {56, 38, 0}, {55, 38, 0}}, wgs;
  const double k = std::numbers::pi / 180;
  for (const TXYZ& p : sk) {
    TBLH t{};
    CoordTrans->TransBLHSK42_WGS84({p.X * k, p.Y * k, 0}, t);
    // A little off, as drawn by hand.
    wgs.push_back({t.B / k + 0.003, t.L / k - 0.002, 0});
  }
  OpenRaw(FrameMap("w.sf", 1000000, 2, wgs));
  FitMapToSheetFrame("1300*");
  const std::vector<TObjRead> after = ReadSF(Project.ElProject[1].SFFile);
  TBLH back{};
  CoordTrans->TransBLHWGS84_SK42({after[0].Points[0].X * k, after[0].Points[0].Y * k, 0}, back);
  EXPECT_NEAR(back.B / k, 55, 1e-6);
  EXPECT_NEAR(back.L / k, 37, 1e-6);
}

}  // namespace
}  // namespace utest
