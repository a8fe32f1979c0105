// The point conversions, the datum transforms of ".corners" files and the
// reprojections between geodetic and Gauss-Krueger coordinates, held to PROJ
// (values of tools/reproject_reference.sh) and to gdalwarp on the same grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geokern/api/coords.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/raster/reproject/CornersDatum.h"
#include "landscribe/raster/reproject/ReprojectGK.h"
#include "reproject_test_util.h"
#include "outside_tools.h"

namespace {

using rtest::ReprojectTest;

// Metres. The plain projection is held to a millimetre. Anything that passes through the datum
// shift gets two centimetres, as the program linearises that shift and the reference values do
// not.
constexpr double kMm = 1e-3;
constexpr double kTwoCm = 0.02;
// Metres of one degree of latitude, near enough to turn a degree difference
// into a distance.
constexpr double kDegM = 111320;

struct BL {
  double B, L;
};
struct NE {
  double N, E;
};

// cs2cs EPSG:4284 EPSG:28407 (SK-42 geodetic to Gauss-Krueger zone 7).
const BL kPoints[4] = {{55.75, 37.62}, {55.80, 37.70}, {55.70, 37.55}, {56.10, 42.30}};
// Eastings carry the zone number in front: 7 413 344.62 is zone 7, then the false easting of 500
// 000 less 86 655.38 m, because 37.62 E lies west of the zone's central meridian at 39 E. The last
// point, at 42.30 E, is past the zone's edge at 42 E and is still projected into zone 7.
const NE kPointsGK[4] = {{6181699.0886163097, 7413344.6199059663},
                         {6187168.4190744301, 7418472.2412945386},
                         {6176222.5460108500, 7408832.9624101110},
                         {6224716.2462225622, 7705324.7081276048}};
// The rigorous two-step Helmert pipeline through PZ-90 with the program's
// shift parameters (cct), WGS-84 to SK-42 and SK-42 to WGS-84 of kPoints,
// and the first then projected into zone 7.
const BL kWgsToSk42[4] = {{55.7499632878, 37.6218623033},
                          {55.7999610879, 37.7018637028},
                          {55.6999653129, 37.5518607383},
                          {56.0998772969, 42.3017956368}};
// Ten decimals of a degree resolve about 0.01 mm on the ground, far below the tolerances these
// values are compared with.
const BL kSk42ToWgs[4] = {{55.7500366825, 37.6181376664},
                          {55.8000388824, 37.6981362667},
                          {55.7000346574, 37.5481392318},
                          {56.1001226772, 42.2982043226}};
const NE kWgsToGK[4] = {{6181692.6746680215, 7413461.4713882487},
                        {6187161.8949951371, 7418589.0323676169},
                        {6176216.2398344176, 7408949.8644045321},
                        {6224707.9384906450, 7705437.0389900226}};

// A degree of longitude shrinks with the cosine of the latitude, so its difference is scaled
// before the two are combined. At 55.8 N, 2" of longitude come to about 34.8 m, where 2" of
// latitude would be 61.8 m. This is good only for the small differences the tests compare.
double DegDistance(const BL& a, const BL& b) {
  return std::hypot(a.B - b.B, (a.L - b.L) * std::cos(a.B * 3.14159265358979323846 / 180)) * kDegM;
}

TEST(ReprojectPoints, GaussKruegerZoneAgreesWithProj) {
  const TTransSK& t = RasterDatumTrans();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    double x = 0, y = 0;
    // The flag before the outputs says whether the geodetic side is WGS-84. The first output is
    // the northing and the second the easting, the reverse of the order in which ".corners" of the
    // raster family keep them.
    BLToGKZone(t, kPoints[i].B, kPoints[i].L, 7, false, x, y);
    EXPECT_NEAR(x, kPointsGK[i].N, kMm);
    EXPECT_NEAR(y, kPointsGK[i].E, kMm);
    BL back{};
    // The way back starts from the program's own x and y, so it checks that the two functions undo
    // each other. Their agreement with PROJ is checked by the lines above.
    GKZoneToBL(t, 7, false, x, y, back.B, back.L);
    EXPECT_LT(DegDistance(back, kPoints[i]), kMm);
    // Through WGS-84: the linearised shift stays within 2 cm of PROJ's
    // rigorous one.
    BLToGKZone(t, kPoints[i].B, kPoints[i].L, 7, true, x, y);
    EXPECT_NEAR(x, kWgsToGK[i].N, kTwoCm);
    EXPECT_NEAR(y, kWgsToGK[i].E, kTwoCm);
    // Starts from PROJ's coordinates and not from x and y, which by now hold the shifted point.
    // The expected result is therefore the SK-42 point moved to WGS-84.
    GKZoneToBL(t, 7, true, kPointsGK[i].N, kPointsGK[i].E, back.B, back.L);
    EXPECT_LT(DegDistance(back, kSk42ToWgs[i]), kTwoCm);
  }
}

// ".corners" of the four reference points in the family's order, each with
// a pixel column and row that no command may change.
class CornersDatumTest : public ReprojectTest {
 protected:
  // Writes a placeholder raster and its ".corners", and returns the raster's path, which is what
  // the commands take. The coordinates have ten decimals, so rounding in the text stays far below
  // a millimetre.
  std::string Write(const std::string& Name) {
    const std::string p = Path(Name);
    EXPECT_TRUE(sys::WriteWholeFile(p, "not read"));
    const bool frame = IsFrameFamily(Name);
    std::string text;
    for (int i = 0; i < 4; ++i) {
      const double a = frame ? kPoints[i].B : kPoints[i].L, b = frame ? kPoints[i].L : kPoints[i].B;
      // The fractions are literal text after a whole number: row 2 gets column 23.25 and row
      // 207.75. No two rows share a pair, so exchanged rows or columns and rounded pixels all show
      // up in Read.
      text += sys::FormatC("%.10f %.10f %d.25 %d.75\n", a, b, 10 * i + 3, 100 * i + 7);
    }
    EXPECT_TRUE(sys::WriteWholeFile(ChangeFileExt(p, ".corners"), text));
    return p;
  }
  // Rows of the rewritten file as (north, east) by the family, checking the
  // pixel columns on the way.
  std::vector<NE> Read(const std::string& P) {
    const bool frame = IsFrameFamily(P);
    ICoords* t = CreateCoords(ChangeFileExt(P, ".corners").c_str(), 4);
    std::vector<NE> out;
    // A file that cannot be read gives an empty list, which the callers' checks of the size turn
    // into a plain failure.
    if (t == nullptr) return out;
    t->AddRef();
    for (int32_t i = 0; i < t->GetRowCount(); ++i) {
      EXPECT_DOUBLE_EQ(t->GetValue(i, 2), 10 * i + 3.25);
      EXPECT_DOUBLE_EQ(t->GetValue(i, 3), 100 * i + 7.75);
      const double a = t->GetValue(i, 0), b = t->GetValue(i, 1);
      // Puts north first whichever family wrote the file, so one table of expected values serves
      // both orders.
      out.push_back(frame ? NE{a, b} : NE{b, a});
    }
    t->Release();
    return out;
  }
};

TEST_F(CornersDatumTest, EveryCommandAgreesWithProjInTheFamilysOrder) {
  // ".RLF" is not ".rlf": the longitude stays first.
  for (const char* name : {"a.frm", "b.rlf", "c.raster", "d.RLF"}) {
    SCOPED_TRACE(name);
    const std::string p = Write(name);
    ASSERT_TRUE(CornersBLToGaussSK42(p, false));
    std::vector<NE> gk = Read(p);
    ASSERT_EQ(gk.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(gk[size_t(i)].N, kPointsGK[i].N, kMm);
      // The fourth point lies in zone 8 but goes into the mean point's zone 7.
      EXPECT_NEAR(gk[size_t(i)].E, kPointsGK[i].E, kMm);
    }
    // The commands rewrite the file in place, so it now holds metres. Each further command needs
    // the degrees written afresh.
    Write(name);
    ASSERT_TRUE(CornersBLToGaussSK42(p, true));
    gk = Read(p);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(gk[size_t(i)].N, kWgsToGK[i].N, kTwoCm);
      EXPECT_NEAR(gk[size_t(i)].E, kWgsToGK[i].E, kTwoCm);
    }
    // The two datum shifts keep degrees as degrees, so they can share one loop and be compared by
    // distance on the ground.
    const struct {
      bool (*Run)(const std::string&);
      const BL* Expected;
    } shifts[] = {{CornersWGS84ToSK42, kWgsToSk42}, {CornersSK42ToWGS84, kSk42ToWgs}};
    for (const auto& s : shifts) {
      Write(name);
      EXPECT_TRUE(s.Run(p));
      const std::vector<NE> bl = Read(p);
      ASSERT_EQ(bl.size(), 4u);
      for (int i = 0; i < 4; ++i) EXPECT_LT(DegDistance(BL{bl[size_t(i)].N, bl[size_t(i)].E}, s.Expected[i]), kTwoCm);
    }
  }
}

// With nothing to convert, a command reports failure, creates no ".corners" where there was none,
// and does not touch an empty one.
TEST_F(CornersDatumTest, MissingOrEmptyFilesAreLeftAlone) {
  const std::string p = Path("none.frm");
  EXPECT_FALSE(CornersSK42ToWGS84(p));
  EXPECT_FALSE(CornersWGS84ToSK42(p));
  EXPECT_FALSE(CornersBLToGaussSK42(p, false));
  EXPECT_FALSE(sys::FileExists(Path("none.corners")));
  ASSERT_TRUE(sys::WriteWholeFile(Path("empty.corners"), ""));
  EXPECT_FALSE(CornersBLToGaussSK42(Path("empty.frm"), false));
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(Path("empty.corners"), text));
  EXPECT_EQ(text, "");
}

// The chosen files come from both families, so one run of the command has to pick the coordinate
// order for each file separately. The open raster is not among those chosen, yet the project must
// be empty afterwards.
TEST_F(CornersDatumTest, TheCommandClosesTheRastersAndRewritesEveryChosenFile) {
  const std::string a = Write("a.frm"), c = Write("c.raster");
  const std::string open = Make("open.raster", 1, 8, 8, [](uint32_t, uint32_t, uint8_t* v) { *v = 1; },
                                [](double col, double row, double& n, double& e) { n = 50 - row, e = 30 + col; });
  Open(open);
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  answers_->AnswerOpen({a, c});
  RunCornersCommand(TCornersCommand::SK42ToGauss);
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  for (const std::string& p : {a, c}) {
    const std::vector<NE> gk = Read(p);
    ASSERT_EQ(gk.size(), 4u);
    EXPECT_NEAR(gk[0].N, kPointsGK[0].N, kMm);
    EXPECT_NEAR(gk[0].E, kPointsGK[0].E, kMm);
  }
  EXPECT_TRUE(Messages().empty());
}

// A chosen raster without a ".corners" (or with one that cannot be
// rewritten) is named; the others are rewritten all the same.
TEST_F(CornersDatumTest, TheFilesNotRewrittenAreNamed) {
  const std::string a = Write("a.frm");
  const std::string none = Path("none.frm"), gone = Path("gone.frm");
  // The second command runs on "a.frm" as the first one left it, already in WGS-84 degrees. Only
  // the number of rows is checked here, so the values do not matter.
  for (const TCornersCommand c : {TCornersCommand::SK42ToWGS84, TCornersCommand::SK42ToGauss}) {
    answers_->AnswerOpen({none, a, gone});
    answers_->AnswerMessage(ui::mrOk);
    RunCornersCommand(c);
    ASSERT_FALSE(answers_->Questions().empty());
    // One message serves for all failures: it gives the first file by name and counts the others.
    // Of the three chosen, "none" is named, "gone" is the one more, and "a", which stands between
    // them, is rewritten.
    EXPECT_EQ(answers_->Questions().back().text, std::string(kCornersNotRewritten) + Path("none.corners") + " и ещё 1");
    EXPECT_EQ(Read(a).size(), 4u);
  }
}

// The 600 x 400 SK-42 geodetic test raster: 2" x 1.2" pixels from 55.8 N,
// 37.5 E, and the Gauss-Krueger zone 7 coordinates of its eight extent
// points (cs2cs EPSG:4284 EPSG:28407).
constexpr uint32_t kGeoW = 600, kGeoH = 400;
// Whole indices are pixel centres. Rows run south and columns east, so the last pixel (599, 399)
// lies at 55.667 N, 37.8328 E.
void GeoPlace(double c, double r, double& n, double& e) {
  n = 55.8 - r * 1.2 / 3600;
  e = 37.5 + c * 2.0 / 3600;
}
// The raster lies west of the central meridian at 39 E, so its image is turned a little and each
// limit comes from a different corner: the least easting from the bottom left, the greatest from
// the top right, the greatest northing from the top left and the least from the bottom right.
constexpr double kGeoMinE = 7405610.0745146340, kGeoMaxE = 7426798.7742406791;
constexpr double kGeoMinN = 6172213.1757681789, kGeoMaxN = 6187421.9308996191;

// The waves add at most 120 to either side of 127.5, so a cell lies between 7.5 and 247.5 before
// rounding and cannot be 0. ExpectLikeGdal relies on that, as it takes 0 for a cell outside the
// input.
uint8_t Pattern(uint32_t c, uint32_t r) {
  return uint8_t(std::lround(127.5 + 80 * std::sin(c / 23.0) * std::cos(r / 31.0) + 40 * std::sin((c + r) / 57.0)));
}
// Ranges within 150 plus or minus 160, that is -10 to 310, so the cells need a sign. It stays well
// away from 9999, which the comparison treats as outside. A true height of 0 can occur, and the
// comparison passes over it.
int16_t Height(uint32_t c, uint32_t r) {
  return int16_t(std::lround(150 + 90 * std::sin(c / 41.0) + 70 * std::cos(r / 29.0)));
}

// What the grid dialog showed.
struct GridShown {
  double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, StepX = 0, StepY = 0;
  std::string CountXNew, CountYNew;
};
// Returns what to do while the grid dialog is up: first read the proposed values into G, then type
// the replacements, where an empty text leaves the proposal. G is held by reference and must
// outlive the reprojection. The texts are held by value, because the arguments are gone by the
// time the dialog runs.
std::function<void(ui::Form&)> ReadGrid(GridShown& G, const std::string& Cx = "", const std::string& Cy = "",
                                        const std::string& Step = "") {
  return [&G, Cx, Cy, Step](ui::Form&) {
    TMatrParamForm& f = *MatrParamForm;
    ASSERT_TRUE(sys::ParseDoubleText(f.MinX->Text(), G.MinX));
    ASSERT_TRUE(sys::ParseDoubleText(f.MaxX->Text(), G.MaxX));
    ASSERT_TRUE(sys::ParseDoubleText(f.MinY->Text(), G.MinY));
    ASSERT_TRUE(sys::ParseDoubleText(f.MaxY->Text(), G.MaxY));
    ASSERT_TRUE(sys::ParseDoubleText(f.StepX->Text(), G.StepX));
    ASSERT_TRUE(sys::ParseDoubleText(f.StepY->Text(), G.StepY));
    G.CountXNew = f.CountXNew->Text();
    G.CountYNew = f.CountYNew->Text();
    if (!Step.empty()) f.StepX->SetText(Step), f.StepY->SetText(Step);
    if (!Cx.empty()) f.CountXNew->SetText(Cx);
    if (!Cy.empty()) f.CountYNew->SetText(Cy);
  };
}
// An empty zone accepts the one proposed. Proposed is read before anything is typed, and the
// string it points to must live until the dialog has run.
std::function<void(ui::Form&)> TypeZone(const std::string& Zone, std::string* Proposed = nullptr) {
  return [Zone, Proposed](ui::Form&) {
    if (Proposed != nullptr) *Proposed = GetParamForm->Edit1->Text();
    if (!Zone.empty()) GetParamForm->Edit1->SetText(Zone);
  };
}

// Runs the whole reprojection with scripted dialogs. Answers are used in the order queued: zone,
// then grid for geodetic to Gauss-Krueger, with the question about WGS-84 ahead of them on the way
// back. A missing or surplus answer would shift the rest.
class ReprojectGKTest : public ReprojectTest {
 protected:
  // The defaults are the head that ReprojectBLToGK accepts: coordinate system 1 (SK-42) and
  // projection 3 (geodetic). Projection 1 is Gauss-Krueger and system 2 is WGS-84, as the heads of
  // the results show.
  std::string Geo(const std::string& Name, int Bpp, int32_t Sist = 1, int32_t Proj = 3) {
    return Make(Name, Bpp, kGeoW, kGeoH,
                [Bpp](uint32_t c, uint32_t r, uint8_t* v) {
                  if (Bpp == 2) {
                    const int16_t h = Height(c, r);
                    std::memcpy(v, &h, 2);
                  } else {
                    // Further bands are the pattern raised by 50 each and wrapped at 256, so a
                    // value of 248 in the first band becomes 42 in the second.
                    for (int k = 0; k < Bpp; ++k) v[k] = uint8_t(Pattern(c, r) + 50 * k);
                  }
                },
                GeoPlace, Sist, Proj);
  }
};

TEST_F(ReprojectGKTest, HeadsOfTheWrongKindAreRefusedWithTheirTexts) {
  // Each direction gets one head with the wrong projection and one with the wrong coordinate
  // system. The rest of the head is right each time, so the text shows which check refused it.
  const struct {
    const char* Name;
    int32_t Sist, Proj;
    bool ToGK;
    const char* Text;
  } cases[] = {
      {"gk1.raster", 1, 1, true, kBadProjection}, {"gk2.raster", 3, 3, true, kBadSistCoord},
      {"bl1.raster", 2, 1, false, kBadSistCoord}, {"bl2.raster", 1, 3, false, kBadProjection},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(Geo(c.Name, 1, c.Sist, c.Proj));
    // Messages() is compared as a whole list, so each case needs a fresh script without the
    // messages of the case before.
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    EXPECT_FALSE(c.ToGK ? ReprojectBLToGK() : ReprojectGKToBL());
    EXPECT_EQ(Messages(), std::vector<std::string>{c.Text});
    // The extension is replaced by the suffix and a new extension, so "gk1.raster" would give
    // "gk1_GK.raster". A refusal must come before that file is made.
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(Path(c.Name), c.ToGK ? "_GK.raster" : "_BL.raster")));
  }
  // Without a georeference.
  Open(Make("plain.raster", 1, 4, 4, [](uint32_t, uint32_t, uint8_t* v) { *v = 0; }, nullptr, 1, 3));
  answers_ = std::make_unique<ui::ScriptedInteraction>();
  EXPECT_FALSE(ReprojectBLToGK());
  EXPECT_EQ(Messages(), std::vector<std::string>{kNoGeoRef});
}

TEST_F(ReprojectGKTest, ZonesAndGridsThatCannotBeAreRefused) {
  Open(Geo("z.raster", 1));
  // 0 and 61 are the nearest values outside the zones 1 to 60. The others are a fraction, a word
  // and a negative number. Only the zone dialog is given an answer, since the refusal has to come
  // before the grid is proposed.
  for (const char* zone : {"0", "61", "7.5", "seven", "-3"}) {
    SCOPED_TRACE(zone);
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    answers_->AnswerModal(ui::mrOk, TypeZone(zone));
    EXPECT_FALSE(ReprojectBLToGK());
    EXPECT_EQ(Messages(), std::vector<std::string>{kBadZone});
  }
  GridShown g;
  const struct {
    // An empty text keeps the proposed value, so each case spoils one thing only: the column
    // count, the row count, or the step, which is typed into both step fields.
    const char *Cx, *Cy, *Step, *Text;
  } grids[] = {{"0", "10", "", kBadGridCount}, {"10", "-1", "", kBadGridCount}, {"", "", "0", kBadGridStep}};
  for (const auto& c : grids) {
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    answers_->AnswerModal(ui::mrOk);
    answers_->AnswerModal(ui::mrOk, ReadGrid(g, c.Cx, c.Cy, c.Step));
    EXPECT_FALSE(ReprojectBLToGK());
    EXPECT_EQ(Messages(), std::vector<std::string>{c.Text});
    EXPECT_FALSE(sys::FileExists(Path("z_GK.raster")));
  }
}

TEST_F(ReprojectGKTest, GeodeticToGaussKruegerPlacesGridAndPointsAsProjDoes) {
  const std::string in = Geo("geo.raster", 1);
  Open(in);
  std::string proposed;
  GridShown g;
  answers_->AnswerModal(ui::mrOk, TypeZone("", &proposed));
  answers_->AnswerModal(ui::mrOk, ReadGrid(g));
  ASSERT_TRUE(ReprojectBLToGK());
  EXPECT_TRUE(Messages().empty());
  // Zones are 6 degrees wide starting from Greenwich, so 37.67 / 6 = 6.28 falls into the seventh.
  EXPECT_EQ(proposed, "7");  // mean longitude 37.67 degrees
  EXPECT_NEAR(g.MinX, kGeoMinE, kMm);
  EXPECT_NEAR(g.MaxX, kGeoMaxE, kMm);
  EXPECT_NEAR(g.MinY, kGeoMinN, kMm);
  EXPECT_NEAR(g.MaxY, kGeoMaxN, kMm);
  // The smaller pixel side, the east-west one at 1.2" x 2" here (2" of
  // longitude at 55.8 N is 34.9 m, 1.2" of latitude 37.1 m).
  EXPECT_NEAR(g.StepX, 34.9, 0.1);
  EXPECT_EQ(g.StepX, g.StepY);
  const std::string out = Path("geo_GK.raster");
  const THeadRastr h = Head(out);
  EXPECT_EQ(h.SistCoord, 1);
  EXPECT_EQ(h.Projection, 1);
  int32_t W = 0, H = 0, cell = 0;
  rtest::ReadAll(out, W, H, cell);
  // The counts are compared as text with what the dialog showed, so the file must have exactly the
  // size the user agreed to.
  EXPECT_EQ(std::to_string(W), g.CountXNew);
  EXPECT_EQ(std::to_string(H), g.CountYNew);
  // Each input point placed unrounded in the grid anchored at (MaxX, MinY),
  // the easting first as the family keeps it.
  ICoords* t = CreateCoords(Path("geo_GK.corners").c_str(), 4);
  ASSERT_NE(t, nullptr);
  t->AddRef();
  ASSERT_EQ(t->GetRowCount(), 4);
  // The corner pixels (0, 0), (W - 1, 0), (0, H - 1), (W - 1, H - 1).
  const NE expected[4] = {{kGeoMaxN, 7405930.4924454503},
                          {6187020.1211612923, kGeoMaxE},
                          {6172615.7173083704, kGeoMinE},
                          {kGeoMinN, 7426549.4518205943}};
  bool fractional = false;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(t->GetValue(i, 0), expected[i].E, kMm);
    EXPECT_NEAR(t->GetValue(i, 1), expected[i].N, kMm);
    // The last column lies exactly on MaxX and the bottom row on MinY. The extent is generally no
    // whole number of steps, so what is left over falls at the west and north edges, and column 0
    // has to be worked out from MaxX and not taken as MinX.
    const double col = (expected[i].E - (g.MaxX - (W - 1) * g.StepX)) / g.StepX;
    const double row = (g.MinY + (H - 1) * g.StepY - expected[i].N) / g.StepY;
    // 1e-4 of a pixel is about 3.5 mm at this step, wide enough for the millimetre allowed in the
    // coordinates.
    EXPECT_NEAR(t->GetValue(i, 2), col, 1e-4);
    EXPECT_NEAR(t->GetValue(i, 3), row, 1e-4);
    // One column that is no whole number is enough to show that the points were not rounded to
    // pixels. Without this check, rounding could go unnoticed if the points happened to fall on
    // whole ones.
    fractional = fractional || t->GetValue(i, 2) != std::nearbyint(t->GetValue(i, 2));
  }
  EXPECT_TRUE(fractional);
  t->Release();
}

// The names of the result are already taken by files of another run. The palette must be replaced
// by the source's, and the histogram must go, since it would describe pixels that no longer exist.
TEST_F(ReprojectGKTest, TheResultTakesTheSourcesPaletteAndNotAnEarlierHistogram) {
  const std::string in = Geo("pal.raster", 1);
  // An earlier result with side files of its own.
  ASSERT_TRUE(sys::WriteWholeFile(Path("pal_GK.raster"), "earlier"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("pal_GK.palette"), "earlier palette"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("pal_GK.histogramm"), "earlier histogram"));
  Open(in);
  ASSERT_TRUE(sys::WriteWholeFile(Path("pal.palette"), "source palette"));  // copied as it is, never read
  GridShown g;
  answers_->AnswerModal(ui::mrOk, TypeZone(""));
  answers_->AnswerModal(ui::mrOk, ReadGrid(g));
  ASSERT_TRUE(ReprojectBLToGK());
  EXPECT_TRUE(Messages().empty());
  std::string t;
  ASSERT_TRUE(sys::ReadWholeFile(Path("pal_GK.palette"), t));
  EXPECT_EQ(t, "source palette");
  EXPECT_FALSE(sys::FileExists(Path("pal_GK.histogramm")));
  // No file under a "$new" name may stay behind once the result is in place.
  for (const char* left : {"pal_GK$new.raster", "pal_GK$new.palette", "pal_GK$new.corners"})
    EXPECT_FALSE(sys::FileExists(Path(left))) << left;
}

TEST_F(ReprojectGKTest, GaussKruegerToGeodeticProposesZoneAndDatum) {
  // 500 x 400 pixels of 20 m from 6 180 000 N, 7 400 000 E.
  auto place = [](double c, double r, double& n, double& e) { n = 6180000 - 20 * r, e = 7400000 + 20 * c; };
  // Both answers to the WGS-84 question are tried. The frame family is used here, so its
  // coordinate order goes through the reprojection as well.
  for (const bool wgs : {true, false}) {
    SCOPED_TRACE(wgs);
    const std::string in = Make(wgs ? "w.frm" : "s.frm", 1, 500, 400,
                                [](uint32_t c, uint32_t r, uint8_t* v) { *v = Pattern(c, r); }, place, 1, 1);
    Open(in);
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    std::string proposed;
    GridShown g;
    // The box must come up ticked, which makes WGS-84 the proposal. Only then is it set to the
    // answer this round needs.
    answers_->AnswerModal(ui::mrOk, [wgs](ui::Form&) {
      EXPECT_EQ(GetBoolForm->Label1->Caption(), "Система координат");
      EXPECT_EQ(GetBoolForm->CheckBox1->Caption(), "Преобразовать в \"WGS84\"");
      EXPECT_TRUE(GetBoolForm->CheckBox1->Checked());
      GetBoolForm->CheckBox1->SetChecked(wgs);
    });
    answers_->AnswerModal(ui::mrOk, TypeZone("", &proposed));
    answers_->AnswerModal(ui::mrOk, ReadGrid(g));
    ASSERT_TRUE(ReprojectGKToBL());
    EXPECT_EQ(proposed, "7");
    const std::string out = ChangeFileExt(in, "_BL.frm");
    EXPECT_EQ(Head(out).SistCoord, wgs ? 2 : 1);
    EXPECT_EQ(Head(out).Projection, 3);
    // The extent is divided by the source's 500 columns to get the step, as the check of StepX
    // below shows. 500 steps have 501 nodes, and likewise 400 rows give 401.
    EXPECT_EQ(g.CountXNew, "501");
    EXPECT_EQ(g.CountYNew, "401");
    if (!wgs) {
      // cs2cs EPSG:28407 EPSG:4284 of the four corners.
      EXPECT_LT(DegDistance(BL{g.MinY, g.MinX}, BL{55.6605299710, 37.4081920697}), kMm);
      EXPECT_LT(DegDistance(BL{g.MaxY, g.MaxX}, BL{55.7341310314, 37.5696150516}), kMm);
      // The millimetre turned into degrees, about 9e-9, because these fields are compared as
      // angles.
      EXPECT_NEAR(g.MinX, 37.4081920697, kMm / kDegM);
      EXPECT_NEAR(g.MaxX, 37.5696150516, kMm / kDegM);
      EXPECT_NEAR(g.MinY, 55.6605299710, kMm / kDegM);
      EXPECT_NEAR(g.MaxY, 55.7341310314, kMm / kDegM);
      EXPECT_NEAR(g.StepX, (g.MaxX - g.MinX) / 500, 1e-15);
    }
  }
}

// gdalwarp -r bilinear -et 0 on the same output grid: the reprojected
// cells agree within 1 grey level (or 1 m) at 99.9 % of the inner cells.
void ExpectLikeGdal(const std::vector<uint8_t>& Ours, int32_t Cell, const std::vector<float>& Gdal, int32_t W,
                    int32_t H) {
  ASSERT_EQ(Gdal.size(), size_t(W) * size_t(H));
  int64_t inner = 0, bad = 0;
  for (int32_t r = 0; r < H; ++r) {
    for (int32_t c = 0; c < W; ++c) {
      const float g = Gdal[size_t(r) * size_t(W) + size_t(c)];
      double v = 0;
      if (Cell == 2) {
        int16_t h;
        std::memcpy(&h, &Ours[(size_t(r) * size_t(W) + size_t(c)) * 2], 2);
        v = h;
        if (h == 0 || h == 9999) continue;  // outside the input
      } else {
        v = Ours[size_t(r) * size_t(W) + size_t(c)];
      }
      // GDAL leaves 0 where it has no input. For grey rasters a 0 of the program's own means the
      // same, so cells at the rim that only one of the two filled are not counted as differences.
      if (g == 0 || (Cell == 1 && v == 0)) continue;  // outside, or its edge
      ++inner;
      // The program's cells are whole numbers while GDAL's are floats, so rounding alone can make
      // up to half a level of difference.
      if (std::fabs(v - g) > 1.0) ++bad;
    }
  }
  // Guards the next check: if almost every cell were skipped as outside, zero bad cells would
  // prove nothing.
  EXPECT_GT(inner, int64_t(W) * H / 3);
  EXPECT_LE(bad, inner / 1000) << bad << " of " << inner;
}

TEST_F(ReprojectGKTest, AgreesWithGdalwarpBothWays) {
  // A missing gdalwarp fails the test and does not skip it, so a run that passes has really made
  // the comparison.
  ASSERT_TRUE(outside::Installed("gdalwarp"));
  for (const int bpp : {1, 2}) {
    SCOPED_TRACE(bpp);
    const std::string name = bpp == 1 ? "grey.raster" : "dem.raster";
    const std::string in = Geo(name, bpp);
    Open(in);
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    GridShown g;
    answers_->AnswerModal(ui::mrOk);
    answers_->AnswerModal(ui::mrOk, ReadGrid(g));
    ASSERT_TRUE(ReprojectBLToGK());
    int32_t W = 0, H = 0, cell = 0, iw = 0, ih = 0, ic = 0;
    const std::string out = ChangeFileExt(in, "_GK.raster");
    if (bpp == 1) rtest::SavePng(out, "reproject_gk.png"), rtest::SavePng(in, "reproject_geo.png");
    const std::vector<uint8_t> ours = rtest::ReadAll(out, W, H, cell);
    const std::vector<uint8_t> src = rtest::ReadAll(in, iw, ih, ic);
    ASSERT_TRUE(sys::WriteWholeFile(Path("src.raw"), std::string(src.begin(), src.end())));
    const double dx = 2.0 / 3600, dy = 1.2 / 3600;
    // GDAL's geotransform gives the outer corner of the top left pixel, while 37.5 E, 55.8 N is
    // that pixel's centre. Hence the shift by half a pixel, 1" west and 0.6" north. Without it the
    // two results would differ by half a pixel everywhere.
    const double gt[6] = {37.5 - dx / 2, dx, 0, 55.8 + dy / 2, 0, -dy};
    ASSERT_TRUE(rtest::WriteVrt(Path("src.vrt"), Path("src.raw"), iw, ih, ic, gt, "EPSG:4284"));
    const std::vector<float> gdal = rtest::GdalWarp(Path("src.vrt"), Path("gdal.bin"), "EPSG:28407",
                                                    g.MaxX - (W - 1) * g.StepX, g.MinY + (H - 1) * g.StepY, g.StepX,
                                                    g.StepY, W, H);
    ExpectLikeGdal(ours, cell, gdal, W, H);

    // And back into SK-42 geodetic degrees.
    SetHead(out, 1, 1);
    Open(out);
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    GridShown b;
    // Unticked, so the result stays in SK-42 and no datum shift enters. GDAL is given the bare
    // Krassowsky ellipsoid below and makes none either.
    answers_->AnswerModal(ui::mrOk, [](ui::Form&) { GetBoolForm->CheckBox1->SetChecked(false); });
    answers_->AnswerModal(ui::mrOk);
    answers_->AnswerModal(ui::mrOk, ReadGrid(b));
    ASSERT_TRUE(ReprojectGKToBL());
    const std::vector<uint8_t> back = rtest::ReadAll(ChangeFileExt(out, "_BL.raster"), iw, ih, ic);
    // GDAL gets the program's own forward result as its input, so both reproject the same cells
    // and the small differences of the first pass do not count against the second.
    ASSERT_TRUE(sys::WriteWholeFile(Path("gk.raw"), std::string(ours.begin(), ours.end())));
    // The same half-pixel shift as before, now from the centre of the top left cell, which lies W
    // - 1 steps west of MaxX and H - 1 steps north of MinY.
    const double gk[6] = {g.MaxX - (W - 1) * g.StepX - g.StepX / 2, g.StepX, 0, g.MinY + (H - 1) * g.StepY + g.StepY / 2,
                          0, -g.StepY};
    ASSERT_TRUE(rtest::WriteVrt(Path("gk.vrt"), Path("gk.raw"), W, H, cell, gk, "EPSG:28407"));
    // EPSG:4284 in GDAL's traditional order: longitude as x.
    const std::vector<float> gdalBack =
        rtest::GdalWarp(Path("gk.vrt"), Path("gdal_back.bin"), "'+proj=longlat +ellps=krass +no_defs'",
                        b.MaxX - (iw - 1) * b.StepX, b.MinY + (ih - 1) * b.StepY, b.StepX, b.StepY, iw, ih);
    ExpectLikeGdal(back, cell, gdalBack, iw, ih);
  }
}

}  // namespace
