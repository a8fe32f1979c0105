// A map whose own coordinates differ from the common plane of the view
// (own = plane + (kOwnDX, kOwnDY)), opened at one pixel a unit, and the
// person's clicks placed by points of the common plane.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "mouse_tools_fixture.h"

namespace mwtest {

constexpr double kOwnDX = 1000, kOwnDY = 2000;

class OwnCoordsTest : public MouseToolsTest {
 protected:
  // Writes "own.sf" of Objs (in its own coordinates), its plane frame
  // 0..500 and its own frame shifted, and opens it.
  void OpenOwnMap(const std::vector<TSfRawObject>& Objs) {
    ASSERT_NO_FATAL_FAILURE(WriteOwnMap(Objs));
    OpenWithView({Path("own.sf")}, 1.0);
    ASSERT_EQ(Project.Count, 1);
    ASSERT_TRUE(CalcMapCoefs());
    RedrawMap();
  }
  // Writes "own.sf" alone.
  void WriteOwnMap(const std::vector<TSfRawObject>& Objs) {
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Path("own.sf"), true));
    for (const TSfRawObject& o : Objs) w.Add(o);
    BaseSFType& h = w.Header();
    h.GaussUnit = 1;
    h.RectGaussD = TFrameDouble{500, 0, 500, 500, 0, 500, 0, 0};
    h.AngleLocD = TFrameDouble{500 + kOwnDX, kOwnDY, 500 + kOwnDX, 500 + kOwnDY, kOwnDX, 500 + kOwnDY, kOwnDX, kOwnDY};
    h.GabaritList = TGabarit{kOwnDX, kOwnDY, 500 + kOwnDX, 500 + kOwnDY};
    ASSERT_TRUE(w.Finish());
  }
  // Screen point of a point of the common plane.
  static void AtPlane(double X, double Y, int& Sx, int& Sy) {
    double sx = 0, sy = 0;
    TransPointAf(Project.KoefGaussScr, X, Y, sx, sy);
    Sx = int(std::lround(sx));
    Sy = int(std::lround(sy));
  }
  // A click at a point of the common plane.
  void ClickPlane(double X, double Y, ui::MouseButton b = ui::MouseButton::Left) {
    int sx = 0, sy = 0;
    AtPlane(X, Y, sx, sy);
    Click(sx, sy, b);
  }
};

}  // namespace mwtest
