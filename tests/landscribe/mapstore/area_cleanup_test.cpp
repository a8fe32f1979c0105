// Areas inside areas become holes: converted, listed and unrelated pairs,
// the orientation of the new hole and the map number of the listed pairs.
#include <vector>

#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/AreaCleanup.h"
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

}  // namespace
