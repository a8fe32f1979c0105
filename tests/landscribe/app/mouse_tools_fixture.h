// The main window shown off-screen over a generated map, with a view of a
// known scale (the plane's X northing goes up the screen, Y easting to the
// right), driven by synthetic mouse events on its paint box. The tools
// reach the selection and the subsystems through the program's own calls.
#pragma once
#include <algorithm>
#include <utility>

#include "geokern/api/indices.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/app/mouse/MouseTools.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/pick/ObjectMover.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/pick/SelectObjectForm.h"
#include "platform/sys/file.h"
#include "platform/ui/synthetic.h"
#include "tools_fixture.h"

namespace mwtest {

class MouseToolsTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    form_->SetClientSize(700, 640);
    form_->Show();
    form_->FormResize();
    ClearSelection();
    PickRadius = 5;
    ObjectMover.Abort();
    MapUnDo->Clear();
    ToolsChanged = 0;
  }
  void TearDown() override {
    BlinkerStop();
    ObjectMover.Abort();
    ClearSelection();
    for (bool* f : {&MiddlePan, &PanDragging, &DelMode, &DeleteHoleMode, &ChangeContourMode, &MoveMode,
                    &ShiftHoleMode, &UnionMode, &CutHoleMode, &DelGroupMode, &RefPointPickMode, &RefPointPickRaster,
                    &BrushRastrMode, &ClearRastrMode, &RastrMode, &CutSqMode, &CreateObjInHoleMode})
      *f = false;
    delete SelectObjectForm;
    SelectObjectForm = nullptr;
    ToolsTest::TearDown();
  }
  // The bytes of a map's .sf, .mf and .hf, one after the other.
  static std::string SetBytes(const std::string& SF) {
    std::string s, all;
    for (const char* ext : {".sf", ".mf", ".hf"}) {
      EXPECT_TRUE(sys::ReadWholeFile(ChangeFileExt(SF, ext), s)) << ext;
      all += s + "|";
    }
    return all;
  }
  // Opens the maps and sets the view: K pixels per plane unit, the plane's
  // origin at screen (Left, Bottom).
  void OpenWithView(std::vector<std::string> names, double K, double Left = 20, double Bottom = 540) {
    Open(names);
    SetView(K, Left, Bottom);
  }
  static void SetView(double K, double Left, double Bottom) {
    const KoefAfType k{0, K, Left, -K, 0, Bottom};
    Project.KoefGaussScr = k;
    for (int i = 1; i <= Project.Count; ++i) Project.ElProject[i].KoefLocScr = k;
    KtekB = K;
    RedrawState = 0;
    RedrawMap();
  }
  static void Screen(double X, double Y, int& sx, int& sy, int Map = 1) {
    double x = 0, y = 0;
    TransPointAf(Project.ElProject[Map].KoefLocScr, X, Y, x, y);
    sx = int(std::lround(x));
    sy = int(std::lround(y));
  }
  ui::PaintBox& Surface() { return *form_->PaintBox; }
  void Down(int x, int y, ui::MouseButton b = ui::MouseButton::Left, ui::Shift s = 0) {
    ui::SendMouseDown(Surface(), b, x, y, s);
  }
  void Up(int x, int y, ui::MouseButton b = ui::MouseButton::Left, ui::Shift s = 0) { ui::SendMouseUp(Surface(), b, x, y, s); }
  void Move(int x, int y, ui::Shift s = 0) { ui::SendMouseMove(Surface(), x, y, s); }
  void Click(int x, int y, ui::MouseButton b = ui::MouseButton::Left, ui::Shift s = 0) {
    Down(x, y, b, s);
    Up(x, y, b, s);
  }
  // Click at a plane point.
  void ClickAt(double X, double Y, ui::MouseButton b = ui::MouseButton::Left, ui::Shift s = 0) {
    int sx = 0, sy = 0;
    Screen(X, Y, sx, sy);
    Click(sx, sy, b, s);
  }
  ISFFile* Map(int n = 1) { return Project.ElProject[n].SFFile; }
  bool Exists(int Rec, int n = 1) { return Map(n)->GetNumbObject(Rec); }
  std::vector<TPointDouble> Points(int Rec, std::vector<int>* Parts = nullptr, int n = 1) {
    TPolyMetric m;
    EXPECT_TRUE(Map(n)->GetNumbObject(Rec));
    EXPECT_TRUE(GetObjMetric(Map(n), m));
    std::vector<TPointDouble> r;
    for (int i = 1; i <= m.CountPoints(); ++i) r.push_back(m.GetMetricVal(i));
    if (Parts != nullptr) {
      Parts->clear();
      for (int p = 1; p <= m.CountPoly(); ++p) Parts->push_back(m.GetArrCountVal(p));
    }
    return r;
  }
  size_t Messages(const std::string& Text) const { return Asked("message", Text); }
  size_t Choices() const { return Asked("modal", "Выбор объекта"); }
  // The selected objects and holes as (record, map) pairs, a hole's map
  // packed with its part as map + 10000 * part.
  static std::vector<std::pair<int, int>> SelectedObjects() { return PairsOf(SelObjects); }
  static std::vector<std::pair<int, int>> SelectedHoles() { return PairsOf(SelHoles); }
  static std::vector<std::pair<int, int>> PairsOf(const TIntIntCont* L) {
    std::vector<std::pair<int, int>> r;
    for (int i = 1; L != nullptr && i <= L->Count(); ++i) r.push_back({L->GetVal(i).X, L->GetVal(i).Y});
    std::sort(r.begin(), r.end());
    return r;
  }
};

}  // namespace mwtest
