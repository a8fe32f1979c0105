// Holes on a map whose own coordinates differ from the common plane of the
// view (own = plane + (1000, 2000)): a hole drawn with the mouse lands
// where it was drawn, and a hole made an object is committed like a drawn
// line, in the map's own coordinates.
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

constexpr double kDX = 1000, kDY = 2000;

class OwnCoordsHolesTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    std::vector<TXYZ> area = Box(50 + kDX, 50 + kDY, 250 + kDX, 450 + kDY);
    const std::vector<TXYZ> hole = Box(100 + kDX, 300 + kDY, 200 + kDX, 400 + kDY);
    area.insert(area.end(), hole.begin(), hole.end());
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Path("own.sf"), true));
    w.Add(Obj("31110000", '9', area, {5, 5}));
    BaseSFType& h = w.Header();
    h.GaussUnit = 1;
    // The plane frame 0..500, the own frame shifted.
    h.RectGaussD = TFrameDouble{500, 0, 500, 500, 0, 500, 0, 0};
    h.AngleLocD = TFrameDouble{500 + kDX, kDY, 500 + kDX, 500 + kDY, kDX, 500 + kDY, kDX, kDY};
    h.GabaritList = TGabarit{kDX, kDY, 500 + kDX, 500 + kDY};
    ASSERT_TRUE(w.Finish());
    OpenWithView({Path("own.sf")}, 1.0);
    ASSERT_EQ(Project.Count, 1);
    ASSERT_TRUE(CalcMapCoefs());
    RedrawMap();
    KeepCode("31120000", 2);
  }
  void TearDown() override {
    for (bool* f : {&CreateMode, &CreateHoleMode, &CreateObjInHoleMode, &CreatingLine}) *f = false;
    EditLine->ClearAll();
    MouseToolsTest::TearDown();
  }
  // A click at a point of the common plane.
  void AtPlane(double X, double Y, ui::MouseButton b = ui::MouseButton::Left) {
    double sx = 0, sy = 0;
    TransPointAf(Project.KoefGaussScr, X, Y, sx, sy);
    Click(int(std::lround(sx)), int(std::lround(sy)), b);
  }
};

TEST_F(OwnCoordsHolesTest, DrawnHoleLandsWhereItWasDrawn) {
  // The map's own coordinates really differ from the plane's.
  double sx = 0, sy = 0;
  TransPointAf(Project.ElProject[1].KoefLocScr, 120 + kDX, 120 + kDY, sx, sy);
  double px = 0, py = 0;
  TransPointAf(Project.KoefGaussScr, 120, 120, px, py);
  ASSERT_NEAR(sx, px, 1e-6);
  ASSERT_NEAR(sy, py, 1e-6);
  CreateMode = CreateHoleMode = true;
  for (const TPointDouble& p : {TPointDouble{120, 120}, {120, 180}, {180, 180}, {180, 120}}) AtPlane(p.X, p.Y);
  AtPlane(180, 120, ui::MouseButton::Right);
  std::vector<int> parts;
  const auto p = Points(1, &parts);
  ASSERT_EQ(parts, (std::vector<int>{5, 5, 5}));
  const TPointDouble want[5] = {{120, 120}, {120, 180}, {180, 180}, {180, 120}, {120, 120}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(p[size_t(10 + i)].X, want[i].X + kDX, 1e-6) << i;
    EXPECT_NEAR(p[size_t(10 + i)].Y, want[i].Y + kDY, 1e-6) << i;
  }
  EXPECT_EQ(Map()->GetLoc(), 9);
}

TEST_F(OwnCoordsHolesTest, HoleMadeAnObjectIsCommittedInOwnCoordinates) {
  CreateObjInHoleMode = true;
  AtPlane(150, 350);  // inside the hole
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
