// Holes on a map whose own coordinates differ from the common plane of the
// view (own = plane + (1000, 2000)): a hole drawn with the mouse lands
// where it was drawn, and a hole made an object is committed like a drawn
// line, in the map's own coordinates.
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "own_coords_fixture.h"

namespace mwtest {
namespace {

class OwnCoordsHolesTest : public OwnCoordsTest {
 protected:
  void SetUp() override {
    OwnCoordsTest::SetUp();
    std::vector<TXYZ> area = Box(50 + kOwnDX, 50 + kOwnDY, 250 + kOwnDX, 450 + kOwnDY);
    const std::vector<TXYZ> hole = Box(100 + kOwnDX, 300 + kOwnDY, 200 + kOwnDX, 400 + kOwnDY);
    area.insert(area.end(), hole.begin(), hole.end());
    ASSERT_NO_FATAL_FAILURE(OpenOwnMap({Obj("31110000", '9', area, {5, 5})}));
    KeepCode("31120000", 2);
  }
  void TearDown() override {
    for (bool* f : {&CreateMode, &CreateHoleMode, &CreateObjInHoleMode, &CreatingLine}) *f = false;
    EditLine->ClearAll();
    OwnCoordsTest::TearDown();
  }
};

TEST_F(OwnCoordsHolesTest, DrawnHoleLandsWhereItWasDrawn) {
  // The map's own coordinates really differ from the plane's.
  double sx = 0, sy = 0;
  TransPointAf(Project.ElProject[1].KoefLocScr, 120 + kOwnDX, 120 + kOwnDY, sx, sy);
  double px = 0, py = 0;
  TransPointAf(Project.KoefGaussScr, 120, 120, px, py);
  ASSERT_NEAR(sx, px, 1e-6);
  ASSERT_NEAR(sy, py, 1e-6);
  CreateMode = CreateHoleMode = true;
  for (const TPointDouble& p : {TPointDouble{120, 120}, {120, 180}, {180, 180}, {180, 120}}) ClickPlane(p.X, p.Y);
  ClickPlane(180, 120, ui::MouseButton::Right);
  std::vector<int> parts;
  const auto p = Points(1, &parts);
  ASSERT_EQ(parts, (std::vector<int>{5, 5, 5}));
  const TPointDouble want[5] = {{120, 120}, {120, 180}, {180, 180}, {180, 120}, {120, 120}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(p[size_t(10 + i)].X, want[i].X + kOwnDX, 1e-6) << i;
    EXPECT_NEAR(p[size_t(10 + i)].Y, want[i].Y + kOwnDY, 1e-6) << i;
  }
  EXPECT_EQ(Map()->GetLoc(), 9);
}

TEST_F(OwnCoordsHolesTest, HoleMadeAnObjectIsCommittedInOwnCoordinates) {
  CreateObjInHoleMode = true;
  ClickPlane(150, 350);  // inside the hole
  ASSERT_TRUE(Exists(2));
  const auto area = Points(1);
  const auto p = Points(2);
  ASSERT_EQ(p.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(p[size_t(i)].X, area[size_t(5 + i)].X, 1e-6) << i;
    EXPECT_NEAR(p[size_t(i)].Y, area[size_t(5 + i)].Y, 1e-6) << i;
  }
  EXPECT_EQ(std::string(Map()->GetCharCode()), "31120000");
  EXPECT_EQ(Map()->GetLoc(), 3);
  EXPECT_EQ(MapUnDo->fUnDo[MapUnDo->fCnt].Func, kUnDoCreated);
}

}  // namespace
}  // namespace mwtest
