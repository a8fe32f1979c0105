// The DEM corrected by the vector coastline: the rules of one cell in
// order (forbidden zone, lake, land, outside), test mode, the log map, the
// small islands, the shift search's copies, and the land cells of a DEM of
// zeros held to what gdal_rasterize burns for the same polygons.
//
// The DEMs' corners put cell (c, r) at northing 2000 - r, easting 1000 + c.
#include <cmath>
#include <random>
#include <sstream>

#include "dem_tools_fixture.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/raster/utils/dem/CoastCorrection.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "outside_tools.h"
#include "command_guard.h"

namespace {

using demtest::DemToolsTest;
using demtest::Obj;

constexpr int16_t O = 9998;

TXYZ MapPoint(double c, double r) { return TXYZ{2000 - r, 1000 + c, 0}; }

// An area through the pixel positions given (closed here).
TSfRawObject Area(const std::string& code, const std::vector<std::pair<double, double>>& cr,
                  const std::string& attr = "") {
  TSfRawObject o;
  o.Code = code;
  o.Loc = '3';
  for (auto [c, r] : cr) o.Points.push_back(MapPoint(c, r));
  o.Points.push_back(o.Points.front());
  o.AttribLine = attr;
  return o;
}
// The area covering cells c0..c1, r0..r1 whole.
TSfRawObject Cells(const std::string& code, double c0, double r0, double c1, double r1, const std::string& attr = "") {
  return Area(code, {{c0 - 0.5, r0 - 0.5}, {c1 + 0.5, r0 - 0.5}, {c1 + 0.5, r1 + 0.5}, {c0 - 0.5, r1 + 0.5}}, attr);
}

void WriteMap(const std::string& file, const std::vector<TSfRawObject>& objs) {
  TSfRawWriter w;
  ASSERT_TRUE(w.Create(file, true));
  for (const TSfRawObject& o : objs) w.Add(o);
  ASSERT_TRUE(w.Finish());
}

class CorrectionTest : public DemToolsTest {
 protected:
  void SetUp() override {
    DemToolsTest::SetUp();
    F().LandCode->SetText("32500000");
    F().TestReplaceCheck->SetChecked(false);
    F().SrcMax->SetText("10");
  }
  // The coastline map of the table below.
  void CoastMap() {
    WriteMap(Path("m.sf"),
             {Cells("32500000", 2, 2, 20, 20),               // land
              Cells("31210000", 5, 5, 7, 7, "141:12.4/"),    // a lake in it
              Cells("31250000", 10, 10, 12, 12),             // a forbidden zone in the land
              Area("31250000", {{30, 2}, {32, 2}, {32, 4}, {30, 4}}),  // one whose border runs through centres
              Cells("71111000", 35, 20, 35, 20),             // a one-cell island, no land code
              Cells("71111000", 4, 15, 4, 15)});             // one on land already
  }
  struct Case {
    int c, r;
    int16_t in, out;
    bool logged;
  };
  static std::vector<Case> Table() {
    return {
        {11, 11, 0, 0, false},      // forbidden zone inside land: kept
        {30, 2, 5, 5, false},       // on a forbidden border: kept
        {31, 3, 7, 7, false},       // inside it
        {6, 6, 3, 12, false},       // lake over land: the lake's level
        {5, 5, O, 12, false},
        {3, 3, 0, 1, false},        // land: 0, negative and ocean become land
        {3, 4, -5, 1, false},
        {3, 5, O, 1, false},
        {3, 6, 50, 50, false},      // a positive height stays
        {25, 25, 10, O, false},     // outside: 10 becomes ocean
        {26, 25, 11, 11, true},     // 11 is logged
        {27, 25, O, O, false},      // ocean is neither
        {28, 25, 9999, 9999, true}, // undefined is logged
        {29, 25, -9999, O, false},
        {35, 20, O, 1, false},      // the small island gets its land cell
        {4, 15, 40, 40, false},     // the island on land is left alone
    };
  }
  std::string TableDem() {
    const std::vector<Case> t = Table();
    return Dem("d.raster", 40, 30, [t](uint32_t c, uint32_t r) {
      for (const Case& x : t)
        if (x.c == int(c) && x.r == int(r)) return x.in;
      return int16_t(c >= 2 && c <= 20 && r >= 2 && r <= 20 ? 50 : O);
    });
  }
  std::vector<Obj> Log() { return MapObjects(Path("m_log.sf")); }
};

TEST_F(CorrectionTest, RulesInOrderTestModeAndTheLog) {
  CoastMap();
  OpenMaps({Path("m.sf")});
  OpenRasters({TableDem()});
  ITransformedRaster* r = RastrProject.ElRastrs[1].FRaster;
  struct Run {
    bool test;
    const char* land;
    const char* status;
  } runs[] = {
      // Test mode first: the cells stay, only what the band pass would
      // change into land or lake is counted, the log is written.
      {true, "32500000", " Заменено ячеек растра:  \"суша=>океан\" 0     \"океан=>суша\" 3     \"...=>озеро\" 9"},
      {false, "32500000", " Заменено ячеек растра:  \"суша=>океан\" 2     \"океан=>суша\" 4     \"...=>озеро\" 9"},
  };
  for (const Run& run : runs) {
    F().TestReplaceCheck->SetChecked(run.test);
    F().LandCode->SetText(run.land);
    F().DemCorrectBtn->Click();
    EXPECT_EQ(F().StatusBar1->SimpleText(), run.status);
    for (const Case& c : Table()) {
      const int16_t want = run.test ? c.in : c.out;
      EXPECT_EQ(Cell(r, c.c, c.r), want) << run.test << " cell " << c.c << "," << c.r;
    }
    // The log: a point at the centre of every high or undefined cell
    // outside, in both modes.
    const std::vector<Obj> log = Log();
    ASSERT_EQ(log.size(), 2u);
    int k = 0;
    for (const Case& c : Table()) {
      if (!c.logged) continue;
      EXPECT_EQ(log[size_t(k)].Code, "12500000");
      EXPECT_EQ(log[size_t(k)].Loc, 1);
      ASSERT_EQ(log[size_t(k)].Points.size(), 1u);
      EXPECT_NEAR(log[size_t(k)].Points[0].X, 2000 - c.r, 1e-6);
      EXPECT_NEAR(log[size_t(k)].Points[0].Y, 1000 + c.c, 1e-6);
      ++k;
    }
  }
}

TEST_F(CorrectionTest, CodesAreTextAndAQuietRunLeavesNoLog) {
  CoastMap();
  OpenMaps({Path("m.sf")});
  OpenRasters({TableDem()});
  ITransformedRaster* r = RastrProject.ElRastrs[1].FRaster;
  // A leading blank: no land at all; the land's zero becomes ocean.
  F().LandCode->SetText(" 32500000");
  F().SrcMax->SetText("32767");  // nothing is too high: nothing logged
  ASSERT_TRUE(sys::WriteWholeFile(Path("m_log.sf"), "old"));
  F().DemCorrectBtn->Click();
  EXPECT_EQ(Cell(r, 3, 3), O);
  EXPECT_EQ(Cell(r, 3, 6), O);
  EXPECT_EQ(Cell(r, 6, 6), 12);  // the lake still
  EXPECT_EQ(Cell(r, 11, 11), 0);  // the forbidden zone still
  EXPECT_FALSE(sys::FileExists(Path("m_log.sf")));
  EXPECT_FALSE(sys::FileExists(Path("m_log.mf")));
  // Bad values end quietly; one map and one raster are needed.
  F().OceanValue->SetText("x");
  const std::string before = F().StatusBar1->SimpleText();
  F().DemCorrectBtn->Click();
  EXPECT_EQ(F().StatusBar1->SimpleText(), before);
  F().OceanValue->SetText("9998");
  MyRastrForm->CloseRastersClick();
  answers_->AnswerMessage(ui::mrOk);
  F().DemCorrectBtn->Click();
  EXPECT_EQ(LastMessage(), "Должен быть открыт один растр");
  ReleaseMaps();
  answers_->AnswerMessage(ui::mrOk);
  F().ShiftSearchBtn->Click();
  EXPECT_EQ(LastMessage(), "Должна быть открыта одна карта");
}

TEST_F(CorrectionTest, ShiftSearchNamesItsCopiesAndWritesNothingElse) {
  CoastMap();
  OpenMaps({Path("m.sf")});
  OpenRasters({TableDem()});
  ITransformedRaster* r = RastrProject.ElRastrs[1].FRaster;
  F().IterY->SetText("1");
  F().ShiftSearchBtn->Click();
  F().IterY->SetText("3");
  EXPECT_EQ(F().StatusBar1->SimpleText(), "Выполнено");
  for (const char* s : {"m_-40_-40", "m_0_-40", "m_40_-40"}) {
    const std::vector<Obj> o = MapObjects(Path(std::string(s) + ".sf"));
    ASSERT_EQ(o.size(), 6u) << s;
    // Logged cells in every shift: the 11 and the undefined cell at least.
    EXPECT_TRUE(sys::FileExists(Path(std::string(s) + "_log.sf"))) << s;
  }
  EXPECT_FALSE(sys::FileExists(Path("m_-40_0.sf")));
  // The copies are shifted: the land's first point moved 40 m north.
  const std::vector<Obj> o = MapObjects(Path("m_40_-40.sf"));
  EXPECT_NEAR(o[0].Points[0].X, 2000 - 1.5 + 40, 1e-6);
  EXPECT_NEAR(o[0].Points[0].Y, 1000 + 1.5 - 40, 1e-6);
  // Nothing of the raster or of the map changed.
  for (const Case& c : Table()) EXPECT_EQ(Cell(r, c.c, c.r), c.in);
  EXPECT_EQ(Objects(Project.ElProject[1].SFFile)[0].Points[0].X, 2000 - 1.5);
  EXPECT_EQ(ShiftCopyName("C:\\a\\m.sf", 2.5, -0.5), "C:\\a\\m_2_0.sf");
}

// The shift search copies the map as the person sees it, as the
// correction beside it reads it: an object deleted and not saved is in no
// copy, the map's own files keep it, and the open map stays changed.
TEST_F(CorrectionTest, ShiftSearchCopiesTheMapAsItIsOpen) {
  CoastMap();
  OpenMaps({});
  TElProject& el = Project.ElProject[1];
  int32_t err = 0;
  ASSERT_TRUE(el.SFFile->Open(Path("m.sf").c_str(), true, err));
  el.FileName = Path("m.sf");
  el.SFFileOpen = true;
  Project.Count = 1;
  OpenRasters({TableDem()});
  ASSERT_TRUE(testguard::AsCommand([&] { return el.SFFile->DelNumbObject(6); }));
  F().IterX->SetText("1");
  F().IterY->SetText("1");
  F().ShiftSearchBtn->Click();
  F().IterX->SetText("3");
  F().IterY->SetText("3");
  EXPECT_EQ(F().StatusBar1->SimpleText(), "Выполнено");
  EXPECT_EQ(MapObjects(Path("m_-40_-40.sf")).size(), 5u);
  EXPECT_EQ(MapObjects(Path("m.sf")).size(), 6u);
  EXPECT_TRUE(el.SFFile->GetChanged());
  EXPECT_EQ(Objects(el.SFFile).size(), 5u);
}

// On a DEM of zeros the land polygons' cells become land: exactly the cells
// gdal_rasterize burns for the same polygons on the same grid, but for
// those whose centre lies on a border.
TEST_F(CorrectionTest, LandCellsAreThoseGdalBurns) {
  ASSERT_TRUE(outside::Installed("gdal_rasterize"));
  const int W = 90, H = 70;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<TSfRawObject> objs;
  std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
  for (int k = 0; k < 12; ++k) {
    const double cx = 5 + u(rng) * (W - 10), cy = 5 + u(rng) * (H - 10), rad = 3 + u(rng) * 12;
    std::vector<std::pair<double, double>> ring;
    const int n = 7 + int(rng() % 30);
    for (int i = 0; i < n; ++i) {
      const double a = 2 * M_PI * i / n, d = rad * (0.4 + 0.6 * u(rng));
      // Off the cell centres, mostly; a few land on them (integers).
      double c = cx + d * std::cos(a), r = cy + d * std::sin(a);
      if (i % 9 != 0) c += 1e-3, r += 1e-3; else c = std::round(c), r = std::round(r);
      ring.emplace_back(c, r);
    }
    objs.push_back(Area("32500000", ring));
    std::ostringstream s;
    s.precision(17);
    s << (k ? "," : "") << "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
    for (size_t i = 0; i <= ring.size(); ++i) {
      const auto& p = ring[i % ring.size()];
      const TXYZ m = MapPoint(p.first, p.second);
      s << (i ? "," : "") << "[" << m.Y << "," << m.X << "]";  // GDAL's x is the easting
    }
    s << "]]}}";
    json += s.str();
  }
  WriteMap(Path("g.sf"), objs);
  ASSERT_TRUE(sys::WriteWholeFile(Path("g.json"), json + "]}"));
  // One byte a cell, row after row, into a raw ".bil".
  const std::string cmd = "gdal_rasterize -q -burn 1 -init 0 -ot Byte -of EHdr -te 999.5 " +
                          std::to_string(2000.5 - H) + " " + std::to_string(999.5 + W) + " 2000.5 -ts " +
                          std::to_string(W) + " " + std::to_string(H) + " '" + Path("g.json") + "' '" + Path("g.bil") +
                          "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string raw;
  ASSERT_TRUE(sys::ReadWholeFile(Path("g.bil"), raw));
  ASSERT_EQ(raw.size(), size_t(W) * H);
  std::vector<int> burnt(raw.begin(), raw.end());

  OpenMaps({Path("g.sf")});
  OpenRasters({Dem("z.raster", W, H, [](uint32_t, uint32_t) { return int16_t(0); })});
  F().DemCorrectBtn->Click();
  ITransformedRaster* r = RastrProject.ElRastrs[1].FRaster;
  std::vector<std::unique_ptr<TPolyMetric>> polys;
  for (const TSfRawObject& o : objs) {
    polys.push_back(std::make_unique<TPolyMetric>());
    for (const TXYZ& p : o.Points) ASSERT_TRUE(polys.back()->AddPointToLastSubObj(TPointDouble{p.X, p.Y}));
  }
  int compared = 0, land = 0;
  for (int row = 0; row < H; ++row)
    for (int c = 0; c < W; ++c) {
      const TXYZ m = MapPoint(c, row);
      bool border = false;
      for (const auto& p : polys) border |= PointInPolyMetric(*p, m.X, m.Y) == 0;
      if (border) continue;
      ++compared;
      const int16_t v = Cell(r, c, row);
      land += v == 1;
      EXPECT_EQ(v == 1, burnt[size_t(row) * W + c] == 1) << c << "," << row;
      EXPECT_TRUE(v == 1 || v == O) << c << "," << row;
    }
  EXPECT_GT(land, 300);
  EXPECT_GT(compared, W * H - 40);
}

}  // namespace
