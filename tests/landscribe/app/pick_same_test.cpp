// The pick after its speed work (one block scan of the records' extents per
// click, the holes pass taking its records from the objects pass) must list
// exactly what the plain passes over every record list, in the same order:
// random maps of points, lines and areas with holes, some records deleted,
// random clicks, masks, outline rule, parts modes and pick radii, and edits
// between the two passes of a click.
#include <random>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/CodeMask.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "map_window_fixture.h"
#include "command_guard.h"

namespace mwtest {
namespace {

struct TEntry {
  int32_t Map, Rec, Vertex;
  bool operator==(const TEntry&) const = default;
};
using TEntries = std::vector<TEntry>;

TEntries Entries(const TSpisok& L) {
  TEntries r;
  for (int32_t i = 1; i <= L.Count(); ++i) {
    TElSpis e{};
    L.Get(i, e);
    r.push_back(TEntry{e.NumbMapInProject, e.NumbZap, e.NumbVertex});
  }
  return r;
}

// The objects pass as it was: every record of every map read in turn.
TEntries PlainObjects(int32_t X, int32_t Y, const std::string& CodeMask, bool ByOutline, int32_t PartsMode,
                      const std::string& LocMask) {
  TEntries out;
  TPolyMetric m;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* SF = SlotMap(n);
    TGabarit sq{};
    double px = 0, py = 0;
    if (SF == nullptr || !ScreenBoxToMap(X, Y, PickRadius, sq, n) ||
        !TransPointAfBack(Project.ElProject[n].KoefLocScr, X, Y, px, py))
      continue;
    const double d = std::max((sq.Xmax - sq.Xmin) / 2, (sq.Ymax - sq.Ymin) / 2);
    if (!IsCrossGabaritsEps(Project.ElProject[n].BaseSF.GabaritList, sq, 0.05)) continue;
    EXPECT_TRUE(SF->Reset());
    while (SF->GetNextObject()) {
      TRectDouble r{};
      SF->GetGabarit(r);
      if (!IsOverlapGabarits(TGabarit{r.Left, r.Top, r.Right, r.Bottom}, sq)) continue;
      int32_t loc = SF->GetLoc();
      ConvertLocToBase(loc);
      if (!MatchesMask(SF->GetCharCode(), CodeMask) || !MatchesMask(std::to_string(loc), LocMask)) continue;
      if (!GetObjMetric(SF, m)) continue;
      if ((PartsMode == 1 && m.CountPoly() < 2) || (PartsMode == 2 && m.CountPoly() != 1)) continue;
      bool hit = false;
      if (loc == 3) {
        hit = IsPointInPolyMetric(m, px, py);
        if (!hit && !ByOutline) continue;
      }
      if (!hit) {
        if (m.CountPoints() == 1) {
          const TPointDouble p = m.GetMetricVal(1);
          hit = IsPointInGabarit(sq, p.X, p.Y);
        } else {
          hit = IsPolyMetricCrossSquare(m, px, py, d);
        }
      }
      if (hit) out.push_back(TEntry{n, SF->GetNumbZap(), 0});
    }
  }
  return out;
}

// The holes pass as it was.
TEntries PlainHoles(int32_t X, int32_t Y) {
  TEntries out;
  TPolyMetric m;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* SF = SlotMap(n);
    double px = 0, py = 0;
    TGabarit sq{};
    if (SF == nullptr || !TransPointAfBack(Project.ElProject[n].KoefLocScr, X, Y, px, py) ||
        !ScreenBoxToMap(0, 0, PickRadius, sq, n))
      continue;
    const double d = std::max(sq.Xmax - sq.Xmin, sq.Ymax - sq.Ymin) / 2;
    EXPECT_TRUE(SF->Reset());
    while (SF->GetNextObject()) {
      TRectDouble r{};
      SF->GetGabarit(r);
      if (!IsPointInGabarit(TGabarit{r.Left, r.Top, r.Right, r.Bottom}, px, py) || SF->GetLoc() != 9) continue;
      if (!GetObjMetric(SF, m) || m.CountPoly() < 2) continue;
      for (int part = 2; part <= m.CountPoly(); ++part) {
        const int cnt = m.GetArrCountVal(part);
        const TPointDouble* pts = m.GetPointerToSubObj(part);
        if (pts == nullptr || cnt < 1) continue;
        bool hit = IsPointInPolygon(pts, cnt, px, py);
        const TGabarit box{px - d, py - d, px + d, py + d};
        for (int i = 0; i + 1 < cnt && !hit; ++i)
          hit = IsCrossSegmentGabarit(box, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y);
        if (hit) out.push_back(TEntry{n, SF->GetNumbZap(), part});
      }
    }
  }
  return out;
}

// A closed ring of n corners about (X, Y), radius R, turned by A.
std::vector<TXYZ> Ring(double X, double Y, double R, int n, double A) {
  std::vector<TXYZ> v;
  for (int k = 0; k <= n; ++k) {
    const double t = A + 2 * M_PI * (k % n) / n;
    v.push_back(TXYZ{X + R * std::cos(t), Y + R * std::sin(t), 0});
  }
  return v;
}

class PickSameTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    for (bool& l : SearchLayers) l = true;
  }
  void TearDown() override {
    PickRadius = 5;
    MapWindowTest::TearDown();
  }
  // Points, lines (some of two parts), areas and areas with holes, crowded
  // on a frame of 400 by 400 so that clicks meet several.
  std::vector<TSfRawObject> RandomObjects(std::mt19937& rng, int count) {
    std::uniform_real_distribution<double> at(0, 400), size(3, 60), unit(0, 1);
    std::uniform_int_distribution<int> kind(0, 5), corners(3, 9), codes(1, 4);
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < count; ++i) {
      const std::string code = std::to_string(codes(rng)) + "1110000";
      const double x = at(rng), y = at(rng), r = size(rng);
      switch (kind(rng)) {
        case 0:
          objs.push_back(Obj(code, '1', {TXYZ{x, y, 0}}));
          break;
        case 1: {
          std::vector<TXYZ> l;
          for (int k = corners(rng); k > 0; --k) l.push_back(TXYZ{x + r * unit(rng), y + r * unit(rng), 0});
          objs.push_back(Obj(code, '2', l));
          break;
        }
        case 2: {
          std::vector<TXYZ> l{TXYZ{x, y, 0}, TXYZ{x + r, y, 0}, TXYZ{x, y + r, 0}, TXYZ{x + r, y + r, 0}};
          objs.push_back(Obj(code, '8', l, {2, 2}));
          break;
        }
        case 3:
          objs.push_back(Obj(code, '3', Ring(x, y, r, corners(rng), unit(rng))));
          break;
        default: {
          // An area with one or two holes.
          std::vector<TXYZ> a = Ring(x, y, r, corners(rng), unit(rng));
          std::vector<int32_t> parts{int32_t(a.size())};
          for (int h = 0, holes = 1 + int(unit(rng) * 2); h < holes; ++h) {
            const auto hole = Ring(x + (h ? 0.4 : -0.4) * r, y, 0.3 * r, corners(rng), unit(rng));
            a.insert(a.end(), hole.begin(), hole.end());
            parts.push_back(int32_t(hole.size()));
          }
          objs.push_back(Obj(code, '9', a, parts));
        }
      }
    }
    return objs;
  }
  // Screen point of map point (X, Y) of map 1.
  static void Screen(double X, double Y, int& sx, int& sy) {
    double x = 0, y = 0;
    TransPointAf(Project.ElProject[1].KoefLocScr, X, Y, x, y);
    sx = int(std::lround(x));
    sy = int(std::lround(y));
  }
  // Both passes of one click against the plain ones.
  void Click(int sx, int sy, const std::string& Code, bool ByOutline, int32_t Parts, const std::string& Loc) {
    TSpisok l;
    FindObjectsAtPoint(sx, sy, Code, l, ByOutline, Parts, Loc);
    const TEntries objects = Entries(l);
    int32_t count = -1;
    EXPECT_TRUE(FindHolesAtPoint(sx, sy, count));
    const TEntries holes = Entries(*ObjSpisok);
    EXPECT_EQ(count, int32_t(holes.size()));
    EXPECT_EQ(objects, PlainObjects(sx, sy, Code, ByOutline, Parts, Loc)) << sx << "," << sy << " " << Code;
    EXPECT_EQ(holes, PlainHoles(sx, sy)) << sx << "," << sy;
    found_ += int(objects.size());
    holesFound_ += int(holes.size());
  }
  int found_ = 0, holesFound_ = 0;
};

TEST_F(PickSameTest, RandomMapsAndClicks) {
  const std::vector<std::string> codes{"*", "1*", "[34]*", "2111*"}, locs{"*", "1", "2", "3", "[23]"};
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    DiscardOpenMaps();  // the last round's maps, unsaved
    // Two maps over one another, a third beside them: the sheet test skips
    // it for most clicks.
    std::vector<std::string> names{WriteMap("a" + std::to_string(seed) + ".sf", RandomObjects(rng, 200),
                                            TFrame{0, 0, 400, 400}),
                                   WriteMap("b" + std::to_string(seed) + ".sf", RandomObjects(rng, 150),
                                            TFrame{0, 0, 400, 400})};
    ASSERT_EQ(Open(names), 2);
    // Deleted records are passed over.
    std::uniform_int_distribution<int> rec(1, 80);
    // A record drawn twice is already gone the second time, so the result is not checked.
    testguard::AsCommand([&] {
      for (int k = 0; k < 10; ++k) (void)!SlotMap(1 + k % 2)->DelNumbObject(rec(rng));
    });
    std::uniform_real_distribution<double> at(-10, 410);
    std::uniform_int_distribution<int> pick(0, 9), radius(1, 12), parts(0, 2);
    for (int c = 0; c < 60; ++c) {
      PickRadius = radius(rng);
      int sx = 0, sy = 0;
      Screen(at(rng), at(rng), sx, sy);
      Click(sx, sy, codes[size_t(pick(rng)) % codes.size()], pick(rng) < 5, parts(rng),
            locs[size_t(pick(rng)) % locs.size()]);
    }
  }
  // The clicks met objects and holes, not only empty ground.
  EXPECT_GT(found_, 100);
  EXPECT_GT(holesFound_, 10);
}

TEST_F(PickSameTest, AnEditBetweenThePassesIsSeen) {
  PickRadius = 5;
  // An area with a hole at 300..340, and a plain area.
  std::vector<TXYZ> a = Ring(300, 300, 80, 4, 0.3);
  const std::vector<TXYZ> hole = Ring(300, 300, 20, 6, 0);
  a.insert(a.end(), hole.begin(), hole.end());
  ASSERT_EQ(Open({WriteMap("e.sf", {Obj("31110000", '9', a, {5, 7}), Obj("31110000", '3', Ring(80, 80, 30, 5, 0))},
                           TFrame{0, 0, 400, 400})}),
            1);
  int sx = 0, sy = 0;
  Screen(80, 80, sx, sy);
  TSpisok l;
  FindObjectsAtPoint(sx, sy, "*", l, false, 0, "*");
  EXPECT_EQ(Entries(l), (TEntries{{1, 2, 0}}));
  // The area with the hole moves under the click before the holes pass:
  // the objects pass found no record there for it, the holes pass must.
  ISFFile* SF = SlotMap(1);
  ASSERT_TRUE(SF->GetNumbObject(1));
  TPolyMetric m;
  ASSERT_TRUE(GetObjMetric(SF, m));
  for (int i = 1; i <= m.CountPoints(); ++i) {
    const TPointDouble p = m.GetMetricVal(i);
    m.SetMetricVal(i, TPointDouble{p.X - 220, p.Y - 220});
  }
  ASSERT_TRUE(testguard::AsCommand([&] { return SetObjMetric(SF, m); }));
  int32_t count = 0;
  ASSERT_TRUE(FindHolesAtPoint(sx, sy, count));
  EXPECT_EQ(Entries(*ObjSpisok), (TEntries{{1, 1, 2}}));
  EXPECT_EQ(Entries(*ObjSpisok), PlainHoles(sx, sy));
  // And a deletion between the passes.
  FindObjectsAtPoint(sx, sy, "*", l, false, 0, "*");
  ASSERT_TRUE(testguard::AsCommand([&] { return SF->DelNumbObject(1); }));
  ASSERT_TRUE(FindHolesAtPoint(sx, sy, count));
  EXPECT_EQ(count, 0);
}

TEST_F(PickSameTest, APickLeavesTheMapAsAFinishedPass) {
  std::mt19937 rng(7);
  ASSERT_EQ(Open({WriteMap("p.sf", RandomObjects(rng, 40), TFrame{0, 0, 400, 400})}), 1);
  ISFFile* SF = SlotMap(1);
  ASSERT_TRUE(SF->Reset());
  while (SF->GetNextObject()) {
  }
  const int32_t end = SF->GetNumbZap();
  int sx = 0, sy = 0;
  Screen(200, 200, sx, sy);
  TSpisok l;
  FindObjectsAtPoint(sx, sy, "*", l, true, 0, "*");
  EXPECT_EQ(SF->GetNumbZap(), end);
  EXPECT_FALSE(SF->GetNextObject());
  // No current record to write over.
  EXPECT_FALSE(SF->SetCode(11110000));
  int32_t count = 0;
  ASSERT_TRUE(FindHolesAtPoint(sx, sy, count));
  EXPECT_EQ(SF->GetNumbZap(), end);
  EXPECT_FALSE(SF->SetCode(11110000));
}

}  // namespace
}  // namespace mwtest
