// The preliminary DEM: the map's heights triangulated and laid onto a grid
// of 16-bit metres beside the map, reused when it exists, and the refusals
// of bad settings and dialog answers.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>

#include "geokern/api/raster.h"
#include "hydro_fixture.h"
#include "landscribe/hydro/PrelimDem.h"
#include "landscribe/raster/dem/DemFromMap.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

// Lays small maps of spot heights over known ground, runs RasterizeTinToRlf or TriangulateFromRlf
// on them, and checks the files left beside the map and the opened raster. TriangulateFromRlf
// publishes its result in the global HydroDem, while settings come from the controls of GidroForm,
// so a test sets those before the call. When the step is zero the grid comes from a dialog, which
// a ScriptedInteraction answers in the user's place. X runs north and gives rows, Y runs east and
// gives columns.
constexpr double kX0 = 6000000, kY0 = 400000;

// The plane the spot heights are sampled from.
double Plane(double x, double y) { return 100 + 0.0123 * (x - kX0) + 0.0071 * (y - kY0); }

class PrelimDem : public HydroTest {
 protected:
  // Spot heights on a diamond 4000 m north-south and 2000 m east-west, and
  // inside it, all on the plane.
  void MakeDiamondMap() {
    // Coordinates are {north, east}: the west, south, east and north tips of the diamond come out
    // as {0, 1000}, {2000, 0}, {4000, 1000} and {2000, 2000} from the origin.
    std::vector<TPointDouble> pts{{kX0, kY0 + 1000}, {kX0 + 2000, kY0}, {kX0 + 4000, kY0 + 1000},
                                  {kX0 + 2000, kY0 + 2000}};
    // The inner points lie at 863, 1000 and 1137 m along Y, so they are not all on the long axis
    // of the diamond.
    for (int i = 1; i <= 3; ++i) pts.push_back({kX0 + 1000.0 * i, kY0 + 1000 + 137.0 * (i - 2)});
    std::vector<TSfRawObject> objs;
    // Seventeen significant digits carry a double through text unchanged, so the stored heights
    // stay on the plane.
    for (const TPointDouble& p : pts)
      objs.push_back(Obj("12500000", '1', {p}, "141:" + sys::FormatC("%.17g", Plane(p.X, p.Y)) + "/"));
    MakeMap(objs);
  }
  // The edge is where u + v = 1. A positive margin shrinks the diamond and a negative one widens
  // it, so calling it with both signs leaves out a thin band along the edge.
  static bool InDiamond(double x, double y, double margin) {
    const double u = std::abs(x - (kX0 + 2000)) / 2000, v = std::abs(y - (kY0 + 1000)) / 1000;
    return u + v < 1 - margin;
  }
  static std::string ReadText(const std::string& name) {
    std::ifstream in(sys::ToSystemPath(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void SetStep(const char* text) { GidroForm->Edit14->SetText(text); }
};

TEST_F(PrelimDem, HeightsOfAPlaneLandOnTheGridAndTheCornersPlaceIt) {
  MakeDiamondMap();
  ASSERT_TRUE(TriangulateFromRlf(sf_, Path("m.sf")));
  EXPECT_EQ(HydroStatusText(), "Триангуляция закончена");
  ASSERT_NE(HydroDem, nullptr);
  // A cell is 4000 / 101 = 39.604 m, and the 2000 m along Y make 50.5 such cells, held by 51
  // columns.
  EXPECT_EQ(HydroDem->GetImageWidth(), 51);
  EXPECT_EQ(HydroDem->GetImageHeight(), 101);
  EXPECT_EQ(HydroDem->GetTileWidth(), 1024);
  EXPECT_EQ(HydroDem->GetCellSize(), 2);
  EXPECT_FALSE(sys::FileExists(Path("m~part.rlf")));
  EXPECT_FALSE(sys::FileExists(Path("m~part.corners")));

  // The corners: node (1, 1) north-west, (Rows, Cols) south-east, cell
  // 4000 / 101, nodes at cell centres.
  const double cell = 4000.0 / 101;
  THydroDemGrid g{kX0, kY0, cell, 101, 51};
  const std::string corners = ReadText(Path("m.corners"));
  EXPECT_EQ(corners, HydroDemCornersText(g));
  // Row 1 is the northernmost, so its X is 100.5 cells above kX0, about 3980.2 m. The number takes
  // 23 characters and the space is the 24th.
  EXPECT_EQ(corners.substr(0, 24), sys::FormatExp23(kX0 + 0.5 * cell + 100 * cell) + " ");
  int lines = 0;
  for (char c : corners) lines += c == '\n';
  EXPECT_EQ(lines, 4);
  // Raster columns and rows count from 0, so {50, 100} is node (101, 51), the south-east one.
  base::VERTEX cr{50, 100}, xy{};
  ASSERT_TRUE(HydroDem->ColRow2XY(&xy, &cr, 1));
  EXPECT_NEAR(xy.x, kX0 + 0.5 * cell, 1e-6);
  EXPECT_NEAR(xy.y, kY0 + 0.5 * cell + 50 * cell, 1e-6);

  int inside = 0, outside = 0;
  for (int32_t r = 1; r <= 101; ++r)
    for (int32_t c = 1; c <= 51; ++c) {
      int16_t v = 0;
      ASSERT_TRUE(HydroDem->GetPixel(c - 1, r - 1, &v));
      const double x = g.NodeX(r), y = g.NodeY(c);
      // Linear interpolation over any triangles with corners on the plane gives the plane back, so
      // the expected height does not depend on how the points were triangulated.
      if (InDiamond(x, y, 1e-6)) {
        const double h = Plane(x, y);
        // A height a hair from one half may round either way after floating-point error, so such
        // nodes are not compared.
        if (std::abs(h - std::floor(h) - 0.5) < 1e-6) continue;
        EXPECT_EQ(v, int16_t(std::nearbyint(h))) << r << " " << c;
        ++inside;
      } else if (!InDiamond(x, y, -1e-6)) {
        EXPECT_EQ(v, 9999) << r << " " << c;
        ++outside;
      }
    }
  // The diamond covers about half of the 5151 nodes; these floors keep the loop from passing with
  // most nodes skipped.
  EXPECT_GT(inside, 2000);
  EXPECT_GT(outside, 2000);
}

TEST_F(PrelimDem, AnExistingDemIsOpenedAsItIsUnlessRebuildingIsForced) {
  MakeDiamondMap();
  // A 3 by 2 raster cannot be mistaken for the 51 by 101 one a build would give, so the width
  // tells which was opened.
  ASSERT_TRUE(CreateRaster(Path("m.rlf").c_str(), 3, 2, 1024, 1024, 2, 0));
  THydroDemGrid small{kX0, kY0, 100, 2, 3};
  ASSERT_TRUE(sys::WriteWholeFile(Path("m.corners"), HydroDemCornersText(small)));
  std::vector<std::string> statuses;
  ASSERT_TRUE(TriangulateFromRlf(sf_, Path("m.sf")));
  ASSERT_NE(HydroDem, nullptr);
  EXPECT_EQ(HydroDem->GetImageWidth(), 3);
  // No points in the work triangulation shows that reuse skipped the triangulating too.
  EXPECT_EQ(HydroWorkTin->GetSpisPoints()->NumbPoints, 0);
  GidroForm->CheckBox7->SetChecked(true);
  ASSERT_TRUE(sys::WriteWholeFile(Path("m.histogramm"), "old"));
  ASSERT_TRUE(TriangulateFromRlf(sf_, Path("m.sf")));
  ASSERT_NE(HydroDem, nullptr);
  EXPECT_EQ(HydroDem->GetImageWidth(), 51);
  EXPECT_FALSE(sys::FileExists(Path("m.histogramm")));  // a fresh one is made when shown
}

TEST_F(PrelimDem, OneHeightMakesNoTriangleAndNoFile) {
  MakeMap({Obj("12500000", '1', {{kX0, kY0}}, "141:5/")});
  EXPECT_FALSE(RasterizeTinToRlf(Path("m.sf"), sf_));
  EXPECT_FALSE(sys::FileExists(Path("m.rlf")));
  EXPECT_FALSE(sys::FileExists(Path("m.corners")));
  // Success here does not promise a raster: HydroDem stays null and has to be tested separately.
  EXPECT_TRUE(TriangulateFromRlf(sf_, Path("m.sf")));
  EXPECT_EQ(HydroDem, nullptr);
  EXPECT_FALSE(TriangulateFromRlf(sf_, ""));
  EXPECT_FALSE(RasterizeTinToRlf("", sf_));
}

TEST_F(PrelimDem, TheDialogAsksForTheGridWhenTheStepIsZero) {
  MakeDiamondMap();
  CreateRasterDialogs();
  ui::ScriptedInteraction si;
  // Cancelled: no raster.
  SetStep("0");
  si.AnswerModal(ui::mrCancel);
  EXPECT_FALSE(RasterizeTinToRlf(Path("m.sf"), sf_));
  EXPECT_FALSE(sys::FileExists(Path("m.rlf")));
  // A step of 400 typed into the dialog: 11 x 6.
  si.AnswerModal(ui::mrOk, [](ui::Form& f) {
    auto& m = static_cast<TMatrParamForm&>(f);
    EXPECT_EQ(m.CountXNew->Text(), "101");
    m.StepX->SetText("400");
    m.StepY->SetText("400");
    // The counts follow from the typed steps: 4000 / 400 + 1 = 11 rows and 2000 / 400 + 1 = 6
    // columns.
    ASSERT_TRUE(m.CalcMatrCounts(true));
  });
  EXPECT_TRUE(RasterizeTinToRlf(Path("m.sf"), sf_));
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[1].text, "Параметры растра");
  TRef<IRaster> r(OpenRaster(Path("m.rlf").c_str(), 1, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetImageHeight(), 11);
  EXPECT_EQ(r->GetImageWidth(), 6);
  FreeRasterDialogs();
}

// Refused settings and answers: said through a message box, nothing built,
// and no exception leaves the routine.
TEST_F(PrelimDem, BadStepsAndCountsAreRefused) {
  MakeDiamondMap();
  CreateRasterDialogs();
  struct Case {
    const char* Step;
    const char* Rows;
    const char* Cols;
    std::string Message;
  } cases[] = {
      {"4O", nullptr, nullptr, "'4O' is not a valid floating point value"},
      {"0", "0", "51", kDemBadCounts},
      {"0", "101", "-3", kDemBadCounts},
      {"0", "x", "51", kDemBadCounts},
  };
  for (const Case& c : cases) {
    ui::ScriptedInteraction si;
    SetStep(c.Step);
    if (c.Rows != nullptr)
      si.AnswerModal(ui::mrOk, [&](ui::Form& f) {
        auto& m = static_cast<TMatrParamForm&>(f);
        m.CountXNew->SetText(c.Rows);
        m.CountYNew->SetText(c.Cols);
      });
    si.AnswerMessage(ui::mrOk);
    // Starts as true so that a call that throws before assigning also fails the check below.
    bool result = true;
    EXPECT_NO_THROW(result = RasterizeTinToRlf(Path("m.sf"), sf_)) << c.Step;
    EXPECT_FALSE(result) << c.Step;
    ASSERT_FALSE(si.Questions().empty());
    EXPECT_EQ(si.Questions().back().what, "message");
    EXPECT_EQ(si.Questions().back().text, c.Message);
    EXPECT_FALSE(sys::FileExists(Path("m.rlf")));
  }
  FreeRasterDialogs();
}

// A build that fails leaves no ".rlf" that a later run would take as made.
TEST_F(PrelimDem, AFailedBuildLeavesNoDemToReuse) {
  MakeDiamondMap();
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the oversized write fail with an error
  // the build can handle.
  auto oldSig = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old;
  // One tile of 1024 x 1024 two-byte samples is 2,097,152 bytes. Only the soft limit is lowered,
  // so it can be raised again afterwards.
  lim.rlim_cur = 200000;  // far less than one tile
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
  const bool built = RasterizeTinToRlf(Path("m.sf"), sf_);
  ::setrlimit(RLIMIT_FSIZE, &old);
  // Limit and signal handler are put back before any check, since both act on the whole process.
  std::signal(SIGXFSZ, oldSig);
  EXPECT_FALSE(built);
  EXPECT_FALSE(sys::FileExists(Path("m.rlf")));
  EXPECT_FALSE(sys::FileExists(Path("m~part.rlf")));
  // The next run builds it whole.
  ASSERT_TRUE(TriangulateFromRlf(sf_, Path("m.sf")));
  ASSERT_NE(HydroDem, nullptr);
  EXPECT_EQ(HydroDem->GetImageHeight(), 101);
}

}  // namespace
