// The DEM of the one open map: the proposed grid and the dialog, the raster
// and its ".corners", rounding, undefined nodes, refusals that touch no
// file, and agreement with GDAL's gdal_grid -a linear over the same points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/raster/dem/DemFromMap.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/sys/file.h"
#include "raster_window_fixture.h"
#include "outside_tools.h"

namespace {

// x is the northing and y the easting, both in map units; h is the height.
struct TSpot {
  double x, y, h;
};

// Puts its own map files into the global project entries 1 and 2 and restores the old ones
// afterwards. Tests queue their answers in answers_ first and then call BuildDemFromMap, which
// takes its dialog and message replies from there.
class DemFromMap : public rtest::RasterWindowTest {
 protected:
  void SetUp() override {
    RasterWindowTest::SetUp();
    saved_[0] = Project.ElProject[1];
    saved_[1] = Project.ElProject[2];
    savedCount_ = Project.Count;
    for (ISFFile*& sf : sf_) CreateSFFile(sf);
    // A drawing surface of 1000 x 500 pixels.
    // (the offscreen screen is smaller: the box is placed by hand).
    MyRastrForm->PaintBox1->SetAlign(ui::Align::None);
    // The grid proposed in the dialog is compared with fixed numbers, so the surface must not
    // depend on the screen.
    MyRastrForm->PaintBox1->SetBounds(0, 30, 1000, 500);
  }
  void TearDown() override {
    // The project entries may still point at the files in sf_, so they are put back before those
    // files are freed.
    Project.ElProject[1] = saved_[0];
    Project.ElProject[2] = saved_[1];
    Project.Count = savedCount_;
    for (ISFFile*& sf : sf_) FreeSFFile(sf);
    MyRastrForm->PaintBox1->SetAlign(ui::Align::Client);
    MyRastrForm->FormResize();
    RasterWindowTest::TearDown();
  }
  // Writes a map of spot heights ("141") and opens it as open map N.
  std::string OpenSpots(const std::string& name, const std::vector<TSpot>& spots, int N = 1,
                        const std::string& height = "") {
    const std::string p = Path(name);
    TSfRawWriter w;
    EXPECT_TRUE(w.Create(p, true));
    for (const TSpot& s : spots) {
      TSfRawObject o;
      o.Code = "12500000";
      o.Loc = '1';
      // The point's own Z stays 0; the height travels in the attribute line as text.
      o.Points = {TXYZ{s.x, s.y, 0}};
      // A given height text replaces every spot's h, which lets a test write "123.5" exactly or
      // something that is no number at all.
      o.AttribLine = "141:" + (height.empty() ? sys::FormatG16(s.h) : height) + "/";
      w.Add(o);
    }
    EXPECT_TRUE(w.Finish());
    int32_t err = -1;
    EXPECT_TRUE(sf_[N - 1]->Open(p.c_str(), false, err));
    // Project entries count from 1 and sf_ from 0.
    Project.ElProject[N].SFFile = sf_[N - 1];
    Project.ElProject[N].FileName = p;
    // Opening map 2 after map 1 leaves two maps open, while opening map 1 again sets the count
    // back to one.
    Project.Count = N;
    return p;
  }
  // Answers the grid dialog with the rows and columns given (or as proposed).
  void AnswerGrid(const std::string& rows = "", const std::string& cols = "") {
    // The answer runs later, inside BuildDemFromMap, when the arguments are gone, so rows and cols
    // are captured by value. CountXNew takes the rows because x runs north.
    answers_->AnswerModal(ui::mrOk, [=](ui::Form&) {
      if (!rows.empty()) MatrParamForm->CountXNew->SetText(rows);
      if (!cols.empty()) MatrParamForm->CountYNew->SetText(cols);
    });
    // Confirms the message that follows the build.
    answers_->AnswerMessage(ui::mrOk);
  }
  // Takes the column first and then the row, both from 0, with row 0 in the north.
  static int16_t Px(IRaster* r, int32_t c, int32_t w) {
    int16_t v = 0;
    EXPECT_TRUE(r->GetPixel(c, w, &v));
    return v;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    // Keeps the message texts in order and leaves out the dialogs, so a test can compare the whole
    // list at once.
    for (const auto& q : answers_->Questions())
      if (q.what == "message") t.push_back(q.text);
    return t;
  }

  ISFFile* sf_[2] = {nullptr, nullptr};
  TElProject saved_[2];
  int32_t savedCount_ = 0;
};

// A linear surface comes out the same whichever way the points are joined into triangles, so the
// expected heights need no knowledge of the network.
double Plane(double x, double y) { return 100 + 0.01 * x + 0.02 * y; }

TEST_F(DemFromMap, TenByFiveKilometres) {
  std::vector<TSpot> spots;
  for (double x : {0.0, 2500.0, 5000.0, 7500.0, 10000.0})
    for (double y : {0.0, 1250.0, 2500.0, 3750.0, 5000.0}) spots.push_back({x, y, Plane(x, y)});
  const std::string map = OpenSpots("tenfive.sf", spots);
  // A histogram left from an earlier DEM of the same name, which the build has to remove.
  ASSERT_TRUE(sys::WriteWholeFile(Path("tenfive.histogramm"), "old"));
  std::string step, countX, countY;
  // Capturing by reference works here because the dialog is answered while this test's locals are
  // still alive.
  answers_->AnswerModal(ui::mrOk, [&](ui::Form&) {
    step = MatrParamForm->StepX->Text();
    countX = MatrParamForm->CountX->Text();
    countY = MatrParamForm->CountY->Text();
    EXPECT_EQ(MatrParamForm->CountXNew->Text(), "1001");
    EXPECT_EQ(MatrParamForm->CountYNew->Text(), "501");
  });
  answers_->AnswerMessage(ui::mrOk);
  BuildDemFromMap();
  EXPECT_EQ(step, "10");
  EXPECT_EQ(countX, "1001");
  EXPECT_EQ(countY, "501");
  const std::string rlf = Path("tenfive.rlf");
  ASSERT_EQ(Texts(), std::vector<std::string>{kDemDone + rlf});
  EXPECT_FALSE(sys::FileExists(Path("tenfive.histogramm")));
  TRef<IRaster> r(OpenRaster(rlf.c_str(), 10, 1));
  ASSERT_TRUE(r);
  // Columns run along y, so the 501 steps east are the width and the 1001 rows the height.
  EXPECT_EQ(r->GetImageWidth(), 501);
  EXPECT_EQ(r->GetImageHeight(), 1001);
  EXPECT_EQ(r->GetTileWidth(), 1024);
  EXPECT_EQ(r->GetCellSize(), 2);
  // The extent is divided by the number of rows, not by rows - 1, so the cell is about 9.99 and
  // not the 10 shown in the dialog.
  const double cell = 10000.0 / 1001;
  // Row 1 lies one cell south of the northern edge.
  const struct {
    int32_t i, j;
  } nodes[] = {{1, 1}, {1, 501}, {1001, 1}, {1001, 501}, {500, 250}, {17, 333}};
  for (const auto& n : nodes) {
    // Row 1001 lies at x = 0 and row 1 at 1000 cells, about 9990. Node (1, 1) therefore has the
    // height 100 + 99.9 = 199.9, stored as 200.
    const double x = (1001 - n.i) * cell, y = (n.j - 1) * cell;
    EXPECT_EQ(Px(r.Get(), n.j - 1, n.i - 1), int16_t(std::nearbyint(Plane(x, y)))) << n.i << " " << n.j;
  }
  std::string corners;
  ASSERT_TRUE(sys::ReadWholeFile(Path("tenfive.corners"), corners));
  // The first line is 97 characters: four numbers of 23, three blanks and CR LF. It ties the
  // northing and easting of the top left node to column 0, row 0.
  EXPECT_EQ(corners.substr(0, 97), sys::FormatExp23(10000 - cell) + " " + sys::FormatExp23(0) + " " +
                                       sys::FormatExp23(0) + " " + sys::FormatExp23(0) + "\r\n");
  // The raster window's triangulation is emptied afterwards.
  EXPECT_EQ(MyRastrForm->RastrTriangle->GetSpisPoints()->NumbPoints, 0);
}

TEST_F(DemFromMap, CornersOfTheGrid) {
  TDemGrid g;
  g.Xmin = 100;
  g.Ymin = 6123456.78901234;
  g.Cell = 2;
  g.Rows = 3;
  g.Cols = 4;
  const std::string text = DemCornersText(g);
  std::istringstream in(text);
  std::string line;
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.size(), 4 * 23 + 3 + 1u);  // four numbers, three blanks, CR
    ASSERT_EQ(line.back(), '\r');
    std::istringstream ls(line);
    std::vector<double> v(4);
    ls >> v[0] >> v[1] >> v[2] >> v[3];
    rows.push_back(v);
  }
  // Each line holds northing, easting, column and row, in the order top left, top right, bottom
  // left, bottom right. With three rows of cell 2 the top is 100 + 2 * 2 = 104, and with four
  // columns the right edge is Ymin + 6.
  const std::vector<std::vector<double>> want = {{104, g.Ymin, 0, 0},
                                                 {104, g.Ymin + 6, 3, 0},
                                                 {100, g.Ymin, 0, 2},
                                                 {100, g.Ymin + 6, 3, 2}};
  ASSERT_EQ(rows.size(), 4u);
  for (size_t k = 0; k < 4; ++k)
    for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(rows[k][c], want[k][c], 1e-6) << k << " " << c;
  // The tolerance of 1e-6 above would hide lost digits, so the second number is compared as text
  // too.
  EXPECT_EQ(text.substr(23, 24), " " + sys::FormatExp23(g.Ymin));
  // The leading blank stands where a minus sign would go, which keeps the width at 23.
  EXPECT_EQ(sys::FormatExp23(g.Ymin), " 6.12345678901234E+0006");
  auto lines = [](const TDemGrid& G) {
    const std::string t = DemCornersText(G);
    return std::count(t.begin(), t.end(), '\n');
  };
  // With a single row the top and bottom corners coincide and are written once. With a single
  // column as well, one corner is left.
  g.Rows = 1;
  EXPECT_EQ(lines(g), 2);
  g.Cols = 1;
  EXPECT_EQ(lines(g), 1);
}

TEST_F(DemFromMap, HeightsRoundHalvesToEvenAndOutsideIsUndefined) {
  // 122.5 tells the rounding rules apart: halves to even give 122, while halves away from zero
  // would give 123.
  const struct {
    const char* height;
    int16_t stored;
  } cases[] = {{"123.5", 124}, {"122.5", 122}, {"-3.5", -4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    // Each case starts with a fresh script, so no answers or recorded messages carry over.
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    // One triangle over the lower-left half of the square.
    OpenSpots("half.sf", {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, 1, c.height);
    AnswerGrid("11", "11");
    BuildDemFromMap();
    // The next case writes half.sf again and opens it in the same slot.
    sf_[0]->Close();
    TRef<IRaster> r(OpenRaster(Path("half.rlf").c_str(), 10, 1));
    ASSERT_TRUE(r);
    // Row 10 is the southernmost of the 11, so this node is the lower-left corner itself.
    EXPECT_EQ(Px(r.Get(), 0, 10), c.stored);  // node (0, 0) on a point
    // Inside, the plane through three equal heights is that height within
    // the rounding of the weights.
    EXPECT_NEAR(Px(r.Get(), 3, 6), std::stod(c.height), 0.5 + 1e-9);
    // The cell is 100 / 11, about 9.09, and the triangle ends where x + y = 100. This node has x =
    // y = 90.9 and the next one x = 81.8, y = 72.7, both beyond that edge.
    EXPECT_EQ(Px(r.Get(), 10, 0), 9999);       // the far corner
    EXPECT_EQ(Px(r.Get(), 8, 1), 9999);
  }
}

TEST_F(DemFromMap, RefusalsTouchNoFile) {
  const std::string rlf = Path("r.rlf");
  // Two open maps.
  OpenSpots("r.sf", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}});
  OpenSpots("r2.sf", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, 2);
  answers_->AnswerMessage(ui::mrOk);
  BuildDemFromMap();
  EXPECT_EQ(Texts(), std::vector<std::string>{kDemOneMap});
  // Map 1 is still open in its slot; lowering the count is enough to get past the check for one
  // map.
  Project.Count = 1;

  // An old DEM stays as it was through every refusal below.
  ASSERT_TRUE(sys::WriteWholeFile(rlf, "old dem"));
  // Empty counts mean that the dialog is not expected. A null message means that the build must
  // end without showing any.
  const struct {
    std::vector<TSpot> spots;
    std::string rows, cols;
    const char* message;
  } cases[] = {
      {{{5, 5, 1}, {5, 5, 2}}, "", "", kDemNoArea},                      // all at one place
      {{{5, 0, 1}, {5, 10, 2}, {5, 20, 3}}, "", "", kDemNoArea},         // all at one northing
      {{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, "abc", "5", kDemBadCounts},  // not a number
      {{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, "0", "5", kDemBadCounts},
      {{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, "5", "2.5", kDemBadCounts},
      {{{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, "2000000000", "2000000000", nullptr},  // cannot be made
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows + " " + c.cols);
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    sf_[0]->Close();
    OpenSpots("r.sf", c.spots);
    // A map without area is refused before the dialog, so no dialog answer is queued for it.
    if (c.message != kDemNoArea) answers_->AnswerModal(ui::mrOk, [&](ui::Form&) {
        MatrParamForm->CountXNew->SetText(c.rows);
        MatrParamForm->CountYNew->SetText(c.cols);
      });
    answers_->AnswerMessage(ui::mrOk);
    BuildDemFromMap();
    // The list must match exactly, so a second message after the expected one would fail as well.
    EXPECT_EQ(Texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    std::string t;
    ASSERT_TRUE(sys::ReadWholeFile(rlf, t));
    EXPECT_EQ(t, "old dem");
    // A refusal must leave neither a half-built raster nor a corners file beside the old DEM.
    EXPECT_FALSE(sys::FileExists(rlf + ".part"));
    EXPECT_FALSE(sys::FileExists(Path("r.corners")));
  }
  // A height that is not a number.
  answers_ = std::make_unique<ui::ScriptedInteraction>();
  sf_[0]->Close();
  OpenSpots("r.sf", {{0, 0, 1}, {10, 0, 2}, {0, 10, 3}}, 1, "x1");
  answers_->AnswerMessage(ui::mrOk);
  BuildDemFromMap();
  ASSERT_EQ(Texts().size(), 1u);
  // The message has to quote the offending text, so the user can find it in the map.
  EXPECT_NE(Texts()[0].find("x1"), std::string::npos);
  std::string t;
  ASSERT_TRUE(sys::ReadWholeFile(rlf, t));
  EXPECT_EQ(t, "old dem");
}

// The DEM of spot heights only is the linear interpolation of their Delaunay
// triangulation: gdal_grid -a linear over the same points, pixel centres on
// our nodes, agrees within 1 m at 99.9 % of the nodes both define.
TEST_F(DemFromMap, AgreesWithGdalGridLinear) {
  ASSERT_TRUE(outside::Installed("gdal_grid"));
  // The fixed seed gives the same sequence of random numbers on each run.
  std::mt19937 rng(48);
  std::uniform_real_distribution<double> u(0, 2000);
  std::vector<TSpot> spots;
  std::string csv = "x,y,z\n";
  for (int k = 0; k < 3000; ++k) {
    // Northings span up to 2000 and eastings up to 1500.
    const double x = u(rng), y = u(rng) * 0.75;
    const double h = 150 + 60 * std::sin(x / 300) * std::cos(y / 250) + x * 0.02;
    spots.push_back({x, y, h});
    csv += sys::FormatG16(y) + "," + sys::FormatG16(x) + "," + sys::FormatG16(h) + "\n";  // easting, northing
  }
  OpenSpots("cmp.sf", spots);
  AnswerGrid("300", "250");
  BuildDemFromMap();
  TRef<IRaster> r(OpenRaster(Path("cmp.rlf").c_str(), 10, 1));
  ASSERT_TRUE(r);
  double xmin = 1e300, xmax = -1e300, ymin = 1e300;
  // The largest easting is not needed, because the square cell follows from the northing extent
  // alone.
  for (const TSpot& s : spots) xmin = std::min(xmin, s.x), xmax = std::max(xmax, s.x), ymin = std::min(ymin, s.y);
  const int rows = 300, cols = 250;
  // About 2000 / 300 = 6.67. The 250 columns then reach some 1660 east, past the points at 1500,
  // so the easternmost columns are undefined.
  const double cell = (xmax - xmin) / rows;
  ASSERT_TRUE(sys::WriteWholeFile(Path("pts.csv"), csv));
  ASSERT_TRUE(sys::WriteWholeFile(Path("pts.vrt"),
                                  "<OGRVRTDataSource><OGRVRTLayer name=\"pts\"><SrcDataSource>" + Path("pts.csv") +
                                      "</SrcDataSource><SrcLayer>pts</SrcLayer><GeometryType>wkbPoint</GeometryType>"
                                      "<GeometryField encoding=\"PointFromColumns\" x=\"x\" y=\"y\" z=\"z\"/>"
                                      "</OGRVRTLayer></OGRVRTDataSource>"));
  // The extents reach half a cell beyond the outer nodes, which puts the pixel centres on the
  // nodes: 250 columns from ymin - cell / 2 end at ymin + 249.5 cells. The northing range is given
  // from high to low to match our row order. With radius=0, points outside the triangulation get
  // nodata instead of the nearest value.
  const std::string cmd = "gdal_grid -q -a linear:radius=0:nodata=-9999 -ot Float32 -of EHdr -txe " +
                          sys::FormatG16(ymin - cell / 2) + " " + sys::FormatG16(ymin + (cols - 0.5) * cell) +
                          " -tye " + sys::FormatG16(xmin + (rows - 0.5) * cell) + " " +
                          sys::FormatG16(xmin - cell / 2) + " -outsize " + std::to_string(cols) + " " +
                          std::to_string(rows) + " -l pts '" + Path("pts.vrt") + "' '" + Path("g.bil") +
                          "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Rows of 32-bit floats from the top (the largest northing) down.
  std::string grid;
  ASSERT_TRUE(sys::ReadWholeFile(Path("g.bil"), grid));
  // An exact size means bare floats without row padding, which the offsets below rely on.
  ASSERT_EQ(grid.size(), size_t(rows) * cols * 4);
  int64_t both = 0, close = 0, onlyOne = 0, onlyOurs = 0;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      float val;
      std::memcpy(&val, &grid[(size_t(row) * cols + col) * 4], 4);
      const int16_t ours = Px(r.Get(), col, row);
      const bool g = val != -9999, o = ours != 9999;
      if (g && o) {
        ++both;
        // Our heights are whole metres, so rounding alone may use up half of the 1 m allowed.
        close += std::fabs(ours - val) <= 1.0;
      } else if (g != o) {
        ++onlyOne;
        onlyOurs += o;
      }
    }
  // The share of close nodes says little if few are compared, so more than half of the 75000 must
  // be defined on both sides.
  ASSERT_GT(both, rows * cols / 2);
  EXPECT_GE(double(close), 0.999 * double(both)) << close << " of " << both;
  // Nodes on the rim of the network may fall on either side of it through rounding. The allowance
  // is (300 + 250) * 2 = 1100 nodes.
  EXPECT_LE(onlyOne, (rows + cols) * 2) << "nodes defined on one side only, " << onlyOurs << " of them ours";
}

// The triangle scan gives every node exactly what GetH gives it: random
// spot heights with height lines between them, on grids of one and of
// several bands of rows, reaching past the network.
TEST_F(DemFromMap, TriangleScanEqualsGetHAtEveryNode) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1000);
  TTriangle tin;
  for (int k = 0; k < 1500; ++k) {
    const double x = u(rng), y = u(rng);
    ASSERT_TRUE(tin.AddPoint(x, y, 100 + 40 * std::sin(x / 90) + y / 7));
  }
  // Six lines of three points, each at one height from 80 to 130. Being random, they may cut
  // across one another.
  for (int k = 0; k < 6; ++k) {
    const TPointDouble line[3] = {{u(rng), u(rng)}, {u(rng), u(rng)}, {u(rng), u(rng)}};
    const int32_t parts[1] = {3};
    ASSERT_TRUE(tin.AddLine(line, parts, 1, 80 + 10 * k));
  }
  int32_t cross = 0;
  // The network is built once all points and lines are in, and both writers below then read the
  // same one.
  ASSERT_TRUE(tin.TriangleFrame(cross, nullptr));
  const struct {
    int32_t rows, cols;
    // The first grid runs from -30 to 1064.5 north, past the points at both ends. The second has
    // more rows than a tile's 1024. The third covers only 1.5 by 0.5 units, so many of its nodes
    // can share a triangle.
    double xmin, ymin, cell;
  } grids[] = {{200, 180, -30, -20, 1100.0 / 200}, {1500, 40, 0, 300, 1000.0 / 1500}, {7, 3, 500, 500, 0.25}};
  int n = 0;
  for (const auto& g : grids) {
    SCOPED_TRACE(g.rows);
    TDemGrid grid;
    grid.Xmin = g.xmin, grid.Ymin = g.ymin, grid.Cell = g.cell, grid.Rows = g.rows, grid.Cols = g.cols;
    // Both names use the same n, which is raised only after the second has taken it.
    const std::string a = Path("a" + std::to_string(n) + ".rlf"), b = Path("b" + std::to_string(n++) + ".rlf");
    ASSERT_TRUE(CreateRaster(a.c_str(), g.cols, g.rows, 1024, 1024, 2, 0));
    ASSERT_TRUE(CreateRaster(b.c_str(), g.cols, g.rows, 1024, 1024, 2, 0));
    TRef<IRaster> ra(OpenRaster(a.c_str(), 10, 0)), rb(OpenRaster(b.c_str(), 10, 0));
    // This raster is the reference, and the triangle scan fills the other from the same network
    // and grid.
    ASSERT_TRUE(WriteDemNodes(tin, grid, ra.Get()));
    ASSERT_TRUE(WriteDemNodesByTriangles(tin, grid, rb.Get()));
    std::vector<int16_t> va(size_t(g.rows) * g.cols), vb(va.size());
    ASSERT_TRUE(ra->GetPixelBlock(0, 0, g.cols, g.rows, va.data()));
    ASSERT_TRUE(rb->GetPixelBlock(0, 0, g.cols, g.rows, vb.data()));
    int64_t differ = 0, undefined = 0;
    // The comparison is exact and includes the undefined value 9999, so a node defined on one side
    // only counts as a difference.
    for (size_t k = 0; k < va.size(); ++k) differ += va[k] != vb[k], undefined += va[k] == 9999;
    EXPECT_EQ(differ, 0);
    if (g.rows == 200) {
      EXPECT_GT(undefined, 0);  // the grid reaches past the network
    }
  }
}

}  // namespace
