// Coastline strokes: the edges of one cell against ocean cells, the
// strokes of a DEM, their joining into closed shores, splitting, and the
// batch over sub-folders with a stand-in tile tool.
#include <sys/stat.h>

#include <cmath>
#include <random>

#include "dem_tools_fixture.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/raster/utils/dem/CoastStrokes.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

using demtest::DemToolsTest;
using demtest::Obj;

constexpr int16_t kNone = 9998, U = 9999;

// A block of rows given top to bottom.
struct Block {
  int32_t W = 0, H = 0;
  std::vector<int16_t> v;
  explicit Block(const std::vector<std::vector<int16_t>>& rows) {
    H = int32_t(rows.size());
    W = int32_t(rows[0].size());
    for (const auto& r : rows) v.insert(v.end(), r.begin(), r.end());
  }
  int32_t Edges(int32_t a, int32_t b, TPolyMetric& m) const {
    return MakePixelCoastStrokes(a, b, v.data(), m, U, kNone, H, W);
  }
};

std::vector<std::vector<TPointDouble>> Parts(const TPolyMetric& m) {
  std::vector<std::vector<TPointDouble>> out;
  int n = 1;
  for (int p = 1; p <= m.CountPoly(); ++p) {
    out.emplace_back();
    for (int i = 0; i < m.GetArrCountVal(p); ++i) out.back().push_back(m.GetMetricVal(n++));
  }
  return out;
}

void ExpectPoint(const TPointDouble& p, double x, double y, const char* what) {
  EXPECT_NEAR(p.X, x, 1e-12) << what;
  EXPECT_NEAR(p.Y, y, 1e-12) << what;
}

TEST(CoastEdges, OneLandCellAndItsNeighbours) {
  TPolyMetric m;
  // A single land cell in the ocean: the closed square of its four edges,
  // each ending where the next starts.
  const Block one({{kNone, kNone, kNone}, {kNone, 5, kNone}, {kNone, kNone, kNone}});
  ASSERT_EQ(one.Edges(2, 2, m), 4);
  auto p = Parts(m);
  ASSERT_EQ(p.size(), 4u);
  ExpectPoint(p[0][0], 1.5, 1.5, "up start");
  ExpectPoint(p[0][1], 2.5, 1.5, "up end");
  ExpectPoint(p[1][1], 2.5, 2.5, "right end");
  ExpectPoint(p[2][1], 1.5, 2.5, "down end");
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(p[size_t(k)].size(), 2u);
    ExpectPoint(p[size_t((k + 1) % 4)][0], p[size_t(k)][1].X, p[size_t(k)][1].Y, "joint");
  }
  // Undefined neighbours make no edge; land neighbours neither.
  struct Case {
    std::vector<std::vector<int16_t>> rows;
    int32_t n;
    bool present[4];
  } cases[] = {
      {{{kNone, U, kNone}, {3, 5, U}, {kNone, kNone, kNone}}, 1, {false, false, true, false}},
      {{{kNone, kNone, kNone}, {kNone, 5, 7}, {kNone, 7, kNone}}, 2, {true, false, false, true}},
      {{{kNone, kNone, kNone}, {kNone, 0, kNone}, {kNone, kNone, kNone}}, 4, {true, true, true, true}},  // 0 is land
      {{{kNone, kNone, kNone}, {kNone, -3, kNone}, {kNone, U, kNone}}, 3, {true, true, false, true}},
  };
  for (const Case& c : cases) {
    const Block b(c.rows);
    EXPECT_EQ(b.Edges(2, 2, m), c.n);
    p = Parts(m);
    ASSERT_EQ(p.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(p[size_t(k)].size(), c.present[k] ? 2u : 0u) << k;
  }
  // An ocean cell, an undefined cell and the block's rim give nothing.
  EXPECT_EQ(Block({{5, 5, 5}, {5, kNone, 5}, {5, 5, 5}}).Edges(2, 2, m), 0);
  EXPECT_EQ(Block({{kNone, kNone, kNone}, {kNone, U, kNone}, {kNone, kNone, kNone}}).Edges(2, 2, m), 0);
  EXPECT_EQ(one.Edges(1, 2, m), 0);
  EXPECT_EQ(one.Edges(2, 3, m), 0);
  EXPECT_EQ(m.CountPoints(), 0);
}

// Two land cells touching only at a corner, ocean in the two other cells
// there: each cell's edge facing an ocean cell meets the other cell's edge
// facing the same ocean cell, 0.1 pixel off the corner.
TEST(CoastEdges, DiagonalLandCellsMeetOffTheCorner) {
  const Block b({{kNone, kNone, kNone, kNone, kNone},
                 {kNone, kNone, 6, kNone, kNone},
                 {kNone, 5, kNone, kNone, kNone},
                 {kNone, kNone, kNone, kNone, kNone}});
  TPolyMetric a, d;
  ASSERT_EQ(b.Edges(2, 3, a), 4);  // land A at (2, 3)
  ASSERT_EQ(b.Edges(3, 2, d), 4);  // land D at (3, 2), up and right of it
  const auto pa = Parts(a), pd = Parts(d);
  // The shared corner is (2.5, 2.5). A's up edge ends, and D's left edge
  // starts, at (2.4, 2.4), both beside the ocean cell (2, 2); D's down edge
  // ends, and A's right edge starts, at (2.6, 2.6), beside (3, 3).
  ExpectPoint(pa[0][1], 2.4, 2.4, "A up end");
  ExpectPoint(pd[3][0], 2.4, 2.4, "D left start");
  ExpectPoint(pd[2][1], 2.6, 2.6, "D down end");
  ExpectPoint(pa[1][0], 2.6, 2.6, "A right start");
  // The other corners stay where they are.
  ExpectPoint(pa[0][0], 1.5, 2.5, "A up start");
  ExpectPoint(pa[1][1], 2.5, 3.5, "A right end");
}

class CoastTest : public DemToolsTest {
 protected:
  void TearDown() override {
    // a test may have removed the stand-in already
    (void)sys::DeleteFile(sys::ProgramDir() + "/tilecheck");
    DemToolsTest::TearDown();
  }
};

TEST_F(CoastTest, BorderCellsGetNoEdgeOutwardAndNoOceanMeansNoMap) {
  // Land everywhere but one ocean cell in a corner of the image: only the
  // two edges of its two land neighbours inside.
  const std::string p =
      Dem("b.raster", 6, 5, [](uint32_t c, uint32_t r) { return int16_t(c == 0 && r == 0 ? kNone : 4); });
  OpenRasters({p});
  ASSERT_TRUE(CoastStrokesFromDem(RastrProject.ElRastrs[1].FRaster, kNone, Path("b_sh.sf"), "45250000"));
  std::vector<Obj> o = MapObjects(Path("b_sh.sf"));
  ASSERT_EQ(o.size(), 2u);
  for (const Obj& s : o) {
    EXPECT_EQ(s.Code, "45250000");
    EXPECT_EQ(s.Loc, 2);
    ASSERT_EQ(s.Points.size(), 2u);
  }
  // (1, 0)'s left edge: from (0.5, 0.5) up to (0.5, -0.5) in pixels, at
  // northing 2000 - row and easting 1000 + column.
  ExpectPoint(o[0].Points[0], 1999.5, 1000.5, "left edge start");
  ExpectPoint(o[0].Points[1], 2000.5, 1000.5, "left edge end");

  // A DEM without ocean: no map, and the command says so.
  ASSERT_TRUE(sys::WriteWholeFile(Path("n_sh.sf"), "old"));
  OpenRasters({Dem("n.raster", 6, 5, [](uint32_t, uint32_t) { return int16_t(4); })});
  answers_->AnswerMessage(ui::mrOk);
  F().StrokesBtn->Click();
  EXPECT_EQ(LastMessage(), "Файл штрихов не создан!");
  EXPECT_FALSE(sys::FileExists(Path("n_sh.sf")));
  EXPECT_EQ(F().StatusBar1->SimpleText(), " Выполнено ");
}

// Land of random islands with lakes, ocean around: the joined shores are
// closed, and the area they enclose (lakes counted against) is the land's.
TEST_F(CoastTest, JoinedShoresEncloseTheLand) {
  const uint32_t W = 70, H = 55;
  std::mt19937 rng(7);
  std::vector<int16_t> v(size_t(W) * H, kNone);
  for (int k = 0; k < 9; ++k) {
    const double cx = 8 + rng() % (W - 16), cy = 8 + rng() % (H - 16), rad = 3 + rng() % 8;
    for (uint32_t r = 2; r < H - 2; ++r)
      for (uint32_t c = 2; c < W - 2; ++c) {
        const double d = std::hypot(c - cx, (r - cy) * 1.3);
        if (d < rad && !(d < rad / 3 && k % 2 == 0)) v[r * W + c] = int16_t(1 + rng() % 50);
      }
  }
  // Some speckle, for diagonal touches.
  for (int k = 0; k < 150; ++k) v[(3 + rng() % (H - 6)) * W + 3 + rng() % (W - 6)] = int16_t(rng() % 2 ? 7 : kNone);
  int64_t land = 0, diagonals = 0;
  for (uint32_t r = 0; r < H; ++r)
    for (uint32_t c = 0; c < W; ++c) {
      land += v[r * W + c] != kNone;
      if (r + 1 < H && c + 1 < W) {
        const bool a = v[r * W + c] != kNone, b = v[r * W + c + 1] != kNone, e = v[(r + 1) * W + c] != kNone,
                   f = v[(r + 1) * W + c + 1] != kNone;
        diagonals += (a && f && !b && !e) || (b && e && !a && !f);
      }
    }
  ASSERT_GT(diagonals, 0);
  const std::string p = Dem("isl.raster", W, H, [&](uint32_t c, uint32_t r) { return v[r * W + c]; });
  OpenRasters({p});
  F().StrokesBtn->Click();
  ASSERT_TRUE(sys::FileExists(Path("isl_sh.sf")));
  ASSERT_EQ(Project.Count, 1);  // the stroke map, opened
  F().FilterCheck->SetChecked(false);
  F().AssembleBtn->Click();
  F().FilterCheck->SetChecked(true);
  EXPECT_EQ(F().StatusBar1->SimpleText(), " Выполнено ");
  ASSERT_EQ(Project.Count, 1);
  const std::vector<Obj> lines = Objects(Project.ElProject[1].SFFile);
  ASSERT_FALSE(lines.empty());
  double area = 0;
  for (const Obj& l : lines) {
    EXPECT_EQ(l.Code, "45250000");
    ASSERT_GE(l.Points.size(), 5u);
    const TPointDouble a = l.Points.front(), b = l.Points.back();
    EXPECT_NEAR(a.X, b.X, 1e-9);
    EXPECT_NEAR(a.Y, b.Y, 1e-9);
    area += CalcAreaPoints(l.Points.data(), int32_t(l.Points.size()));
  }
  // At a corner shared by two land cells across it, each of the two shores
  // there cuts the corner off 0.1 pixel along the diagonal: 0.1 of area
  // each (a triangle of base sqrt(2) and height 0.1 * sqrt(2)).
  EXPECT_NEAR(std::fabs(area), double(land), 0.2 * double(diagonals) + 1e-6);

  // Split back into strokes: one per edge of the joined lines.
  F().SplitBtn->Click();
  ASSERT_EQ(Project.Count, 1);
  size_t edges = 0;
  for (const Obj& l : lines) edges += l.Points.size() - 1;
  EXPECT_EQ(Objects(Project.ElProject[1].SFFile).size(), edges);
}

TEST_F(CoastTest, BatchOpensItsStrokesAndSkipsTheJoiningWithoutThem) {
  // Sub-folder "a1" holds a DEM with a coast, "b2" one without. The stand-in
  // tile tool copies the folder's DEM to the list name it is given.
  ASSERT_TRUE(sys::CreateDir(Path("root")));
  for (const char* s : {"a1", "b2"}) ASSERT_TRUE(sys::CreateDir(Path(std::string("root/") + s)));
  Dem("root/a1/src.raster", 12, 10,
      [](uint32_t c, uint32_t r) { return int16_t(c > 3 && c < 8 && r > 2 && r < 6 ? 9 : kNone); });
  Dem("root/b2/src.raster", 12, 10, [](uint32_t, uint32_t) { return int16_t(9); });
  const std::string script = sys::ProgramDir() + "/tilecheck";
  ASSERT_TRUE(sys::WriteWholeFile(script, "#!/bin/sh\nl=$(printf '%s' \"${4#-l}\" | tr '\\\\' '/')\nd=$(dirname \"$l\")\n"
                                          "cp \"$d/src.raster\" \"$l\"\ncp \"$d/src.corners\" \"${l%.tawses}.corners\"\n"));
  ASSERT_EQ(chmod(sys::ToSystemPath(script).c_str(), 0755), 0);
  // A map open before, and the strokes' own open option off.
  PointMap(Path("m.sf"), {{1, 1, 1}});
  OpenMaps({Path("m.sf")});
  F().StrokesOpen->SetChecked(false);
  F().FilterCheck->SetChecked(false);
  answers_->AnswerFolder(Path("root"));
  answers_->AnswerMessage(ui::mrOk);  // "b2": no strokes
  F().CoastAllBtn->Click();
  F().StrokesOpen->SetChecked(true);
  F().FilterCheck->SetChecked(true);
  EXPECT_EQ(LastMessage(), "Файл штрихов не создан!");
  EXPECT_TRUE(sys::FileExists(Path("root/a1/a1_sh_sb.sf")));
  EXPECT_FALSE(sys::FileExists(Path("root/a1/a1_sh.sf")));  // the intermediate map deleted
  EXPECT_FALSE(sys::FileExists(Path("root/b2/b2_sh.sf")));
  // Neither the map open before nor the joined lines were joined again.
  EXPECT_FALSE(sys::FileExists(Path("m_sb.sf")));
  EXPECT_FALSE(sys::FileExists(Path("root/a1/a1_sh_sb_sb.sf")));
  // The joined shore of the 4 x 3 island is one closed line.
  const std::vector<Obj> l = MapObjects(Path("root/a1/a1_sh_sb.sf"));
  ASSERT_EQ(l.size(), 1u);
  EXPECT_NEAR(std::fabs(CalcAreaPoints(l[0].Points.data(), int32_t(l[0].Points.size()))), 12, 1e-9);

  // Without the tile tool the batch stops at once with its name.
  ASSERT_TRUE(sys::DeleteFile(script));
  answers_->AnswerFolder(Path("root"));
  answers_->AnswerMessage(ui::mrOk);
  const size_t asked = answers_->Questions().size();
  F().CoastAllBtn->Click();
  EXPECT_EQ(answers_->Questions().size(), asked + 2);  // the folder and the one message
  EXPECT_EQ(LastMessage(), "Не найдена программа tilecheck.exe");
}

}  // namespace
