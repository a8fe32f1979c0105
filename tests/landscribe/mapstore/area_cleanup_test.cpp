// Areas inside areas become holes: converted, listed and unrelated pairs,
// the orientation of the new hole and the map number of the listed pairs.
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/AreaCleanup.h"
#include "landscribe/mapstore/MapEdits.h"
#include "mapops_fixture.h"

namespace {

class AreaCleanupTest : public MapOpsTest {
 protected:
  static std::vector<TXYZ> Ring(std::vector<std::pair<double, double>> p) {
    std::vector<TXYZ> r;
    for (auto [x, y] : p) r.push_back({x, y, 0});
    r.push_back(r.front());
    return r;
  }
  static double Signed(const std::vector<TXYZ>& p, size_t beg, size_t n) {
    double s = 0;
    for (size_t i = beg; i + 1 < beg + n; ++i) s += p[i].X * p[i + 1].Y - p[i + 1].X * p[i].Y;
    return s / 2;
  }
};

TEST_F(AreaCleanupTest, InnerAreasBecomeHoles) {
  std::vector<TXYZ> withHole = Square(10, 10, 40);
  for (const TXYZ& p : Square(20, 20, 10)) withHole.push_back(p);
  const std::vector<TSfRawObject> objs = {
      MakeObj("71100000", '3', Square(0, 0, 100)),                    // 1 outer
      MakeObj("72100000", '3', Square(60, 60, 10)),                   // 2 wholly inside
      MakeObj("72100000", '3', Ring({{0, 80}, {20, 75}, {20, 85}})),  // 3 one vertex on the border
      MakeObj("72100000", '9', withHole, "", {5, 5}),                 // 4 inside, with a hole
      MakeObj("72100000", '3', Square(90, 30, 20)),                   // 5 crossing
      MakeObj("72100000", '3', Square(300, 300, 10)),                 // 6 unrelated
      MakeObj("31100000", '3', Square(70, 10, 5)),                    // 7 outside the masks
  };
  MakeMap("m", objs);
  MakeMap("other", {});
  OpenInProject("other");  // slot 1 holds another map
  const int32_t slot = OpenInProject("m");
  ISFFile* sf = Project.ElProject[slot].SFFile;
  TSpisok s;
  int32_t count = -1;
  ASSERT_TRUE(MakeHolesFromInnerAreas("711*", "721*", sf, s, count));
  EXPECT_EQ(count, 2);
  std::vector<int32_t> listed;
  TElSpis el{};
  for (int32_t i = 1; i <= s.Count(); ++i) {
    s.Get(i, el);
    listed.push_back(el.NumbZap);
    EXPECT_EQ(el.NumbMapInProject, slot);
  }
  EXPECT_EQ(listed, (std::vector<int32_t>{5, 3}));  // larger inner areas first
  ASSERT_TRUE(sf->SaveToFile(Path("m.sf").c_str()));
  sf->Close();
  const std::vector<TReadObj> after = ReadMap(Path("m"));
  // Records 2 and 4 are gone, the hole of 4 is a new area of the outer code.
  ASSERT_EQ(after.size(), 6u);
  const TReadObj& outer = after[0];
  ASSERT_EQ(outer.Parts.size(), 3u);
  EXPECT_EQ(outer.Loc, 9);
  const double a0 = Signed(outer.Points, 0, 5);
  EXPECT_LT(a0 * Signed(outer.Points, 5, 5), 0);
  EXPECT_LT(a0 * Signed(outer.Points, 10, 5), 0);
  const TReadObj& added = after.back();
  EXPECT_EQ(added.Code, "71100000");
  EXPECT_EQ(added.Loc, 3);
  EXPECT_EQ(added.Parts, (std::vector<int32_t>{5}));
  EXPECT_EQ(added.Attr, "");
  EXPECT_DOUBLE_EQ(added.Points[0].X, 20);
}

TEST_F(AreaCleanupTest, HeightsStayWithTheirPoints) {
  // A 3-D outer keeps its heights; the hole takes the inner's heights (in
  // the hole's order), or for a plane inner those of the outer's nearest
  // vertex, here (100, 100) at 12; the inner's own hole keeps its heights.
  const auto heights = [](std::vector<TXYZ> p, double z0) {
    for (size_t i = 0; i < p.size(); ++i) p[i].Z = z0 + double(i % 4);
    return p;
  };
  std::vector<TXYZ> withHole = heights(Square(70, 70, 20), 50);
  for (const TXYZ& q : heights(Square(75, 75, 5), 60)) withHole.push_back(q);
  struct Case {
    bool outer3D, inner3D;
    std::vector<double> holeZ;  // the outer's part 2, as stored
  } cases[] = {
      {true, true, {50, 53, 52, 51, 50}},
      {true, false, {12, 12, 12, 12, 12}},
      {false, true, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<TXYZ> outerPts = heights(Square(0, 0, 100), 10);
    TSfRawObject outer = c.outer3D ? Obj3D("71100000", '3', outerPts) : MakeObj("71100000", '3', Square(0, 0, 100));
    TSfRawObject in = c.inner3D ? Obj3D("72100000", '9', withHole, {5, 5})
                                : MakeObj("72100000", '9', withHole, "", {5, 5});
    MakeMap("z", {outer, in});
    ASSERT_TRUE(OpenMap("z"));
    TSpisok s;
    int32_t count = -1;
    ASSERT_TRUE(MakeHolesFromInnerAreas("7*", "", sf_, s, count));
    ASSERT_EQ(count, 1);
    ASSERT_TRUE(sf_->SaveToFile(Path("z.sf").c_str()));
    sf_->Close();
    const std::vector<TReadObj> after = ReadMap(Path("z"));
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(after[0].Parts, (std::vector<int32_t>{5, 5}));
    std::vector<double> z;
    for (const TXYZ& q : after[0].Points) z.push_back(q.Z);
    std::vector<double> want;
    for (const TXYZ& q : outerPts) want.push_back(c.outer3D ? q.Z : 0.0);
    want.insert(want.end(), c.holeZ.begin(), c.holeZ.end());
    EXPECT_EQ(z, want) << c.outer3D << c.inner3D;
    // The hole of the hole: a new area of the outer's code with the inner's
    // heights.
    std::vector<double> added;
    for (const TXYZ& q : after[1].Points) added.push_back(q.Z);
    EXPECT_EQ(after[1].Code, "71100000");
    EXPECT_EQ(added, c.inner3D ? (std::vector<double>{60, 61, 62, 63, 60}) : std::vector<double>(5, 0.0));
  }
}

TEST_F(AreaCleanupTest, MapOutsideTheProjectIsMapOne) {
  MakeMap("m", {MakeObj("71100000", '3', Square(0, 0, 100)), MakeObj("71100000", '3', Square(90, 10, 20))});
  ASSERT_TRUE(OpenMap("m"));
  TSpisok s;
  int32_t count = -1;
  ASSERT_TRUE(MakeHolesFromInnerAreas("*", "", sf_, s, count));
  EXPECT_EQ(count, 0);
  ASSERT_EQ(s.Count(), 1);
  TElSpis el{};
  s.Get(1, el);
  EXPECT_EQ(el.NumbMapInProject, 1);
  EXPECT_EQ(el.NumbZap, 2);
  sf_->Close();
  EXPECT_FALSE(MakeHolesFromInnerAreas("*", "", sf_, s, count));
  EXPECT_FALSE(MakeHolesFromInnerAreas("*", "", nullptr, s, count));
}

TEST_F(AreaCleanupTest, HolesFilledOnce) {
  std::vector<TXYZ> pts = Square(0, 0, 100);
  for (double x : {10.0, 40.0, 70.0})
    for (const TXYZ& p : Square(x, 10, 10)) pts.push_back(p);
  struct Case {
    bool onlySelected;
    std::vector<int32_t> counts;  // first and second run
  } cases[] = {{false, {2, 0}}, {true, {1, 0}}};
  for (const Case& c : cases) {
    MakeMap("f", {MakeObj("72100000", '9', pts, "", {5, 5, 5, 5}), MakeObj("71100000", '3', Square(40, 10, 10))});
    const int32_t slot = OpenInProject("f");
    ISFFile* sf = Project.ElProject[slot].SFFile;
    // Only the last hole (part 4) of record 1 is selected.
    ClearII64(SelHolesIndex);
    InsertII64(SelHolesIndex, SelKey(slot + 10000 * 4, 1), 1);
    for (int32_t want : c.counts) {
      int32_t count = -1;
      ASSERT_TRUE(FillHolesWithAreas(slot, sf, "721*", "71100000", c.onlySelected, count));
      EXPECT_EQ(count, want) << c.onlySelected;
    }
    ASSERT_TRUE(sf->SaveToFile(Path("f.sf").c_str()));
    sf->Close();
    const std::vector<TReadObj> after = ReadMap(Path("f"));
    ASSERT_EQ(after.size(), size_t(2 + c.counts[0]));
    const TReadObj& last = after.back();
    EXPECT_EQ(last.Code, "71100000");
    EXPECT_EQ(last.Loc, 3);
    EXPECT_DOUBLE_EQ(last.Points[0].X, 70);
    Project.Count = 0;
  }
  int32_t count = -1;
  EXPECT_FALSE(FillHolesWithAreas(1, nullptr, "*", "71100000", false, count));
}

TEST_F(AreaCleanupTest, PointsNearAreasAndLines) {
  MakeMap("p", {
                   MakeObj("71100000", '3', Square(0, 0, 100)),             // 1
                   MakeObj("31100000", '2', {{0, 200, 0}, {100, 200, 0}}),  // 2
                   MakeObj("50000000", '1', {{50, 50, 0}}),                 // 3 inside
                   MakeObj("50000000", '1', {{100, 50, 0}}),                // 4 on the border
                   MakeObj("50000000", '1', {{103, 50, 0}}),                // 5 3 m from the border
                   MakeObj("50000000", '1', {{120, 50, 0}}),                // 6 far
                   MakeObj("50000000", '1', {{50, 203, 0}}),                // 7 3 m from the line
                   MakeObj("50000000", '1', {{50, 230, 0}}),                // 8 far
                   MakeObj("60000000", '1', {{50, 50, 0}}),                 // 9 outside the mask
               });
  ASSERT_TRUE(OpenMap("p"));
  int32_t count = -1;
  ASSERT_TRUE(DelPointsNearObjects(sf_, "5*", "711*", 0, "311*", count));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(DelPointsNearObjects(sf_, "5*", "711*", 5, "311*", count));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(sf_->SaveToFile(Path("p.sf").c_str()));
  sf_->Close();
  std::vector<double> left;
  for (const TReadObj& o : ReadMap(Path("p")))
    if (o.Loc == 1) left.push_back(o.Points[0].X * 1000 + o.Points[0].Y);
  EXPECT_EQ(left, (std::vector<double>{120050, 50230, 50050}));
  EXPECT_FALSE(DelPointsNearObjects(nullptr, "*", "*", 1, "*", count));
}

}  // namespace
