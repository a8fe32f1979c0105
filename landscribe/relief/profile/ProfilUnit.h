// The height profile along a line of the map: the height of every vertex
// of the line, taken from the program-wide triangulation, against the
// distance along the line; the window TProfilForm draws it with a
// GeomUnit::TGraph, reads out the point under the mouse (and marks it on
// the edited line of the map), exports the profile as text and can
// triangulate the active map again with either method.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/GeomUnitGraph.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class TPolyMetric;
class TTriangle;

// Curve := (distance along the line, height), Points := (X, Y, height) of
// every vertex of the line (all parts in order), NoData := 1 where the
// triangulation has no height (the vertex then keeps the height of the one
// before it; 0 for the first). False, with the lists empty, for a line
// without points.
[[nodiscard]] bool BuildProfileFromTin(TTriangle& Tin, const TPolyMetric& Line, TDoubleDoubleCont& Curve, T3DoubleCont& Points,
                         TIntCont& NoData);
// The same from the program-wide triangulation.
[[nodiscard]] bool BuildProfileFromTin(const TPolyMetric& Line, TDoubleDoubleCont& Curve, T3DoubleCont& Points, TIntCont& NoData);

// Writes the points, one a line: X, two blanks, Y, two blanks, H, CR LF, in
// the 23-character exponent form; the name's extension becomes ".txt".
// False when the name is empty, there is no point, or the file cannot be
// written (a partly written file is removed).
[[nodiscard]] bool SaveProfileText(const std::string& FileName, const T3DoubleCont& Points);

// The profile point under the chart distance D: the first point lying
// beyond D and the one before it, the nearer of the two (the earlier on a
// tie); point 1 when the first point already lies beyond; the last point
// when none does. 0 for an empty curve.
int32_t ProfilePointAt(const TDoubleDoubleCont& Curve, double D);

// What the map window's profile tool does before it builds a profile: when
// the active map MapNumber is not LastTinMap, the triangulation holds no
// point, or it was made from another map or from the map's files before
// their last write, the triangulation is read from the map's edges file
// (".edg") when that was written after the map's three files, the map
// holds no unsaved change and the file loads; else it is built from the
// map (the method after the window's "Спец. метод") and its edges saved
// (not while the map's changes are only in work copies); LastTinMap :=
// MapNumber when the triangulation is then the map's whole one, 0 when the
// build failed or was stopped (the profile is still built from what it
// holds). Status texts go to the profile window. False when there is no
// such map or no triangulation.
[[nodiscard]] bool PrepareProfileTriangulation(int32_t MapNumber, int32_t& LastTinMap);
// Whether the program-wide triangulation is map N's finished one, made from
// the map as it is now.
[[nodiscard]] bool TriangulationIsOfMap(int32_t N);

// The map window's profile tool, after it has put the picked line into
// EditLine: shows the profile window, prepares the triangulation of map Map
// (kept when SameMap, the map of the last profile, still has one), builds
// the profile along EditLine and draws it. False when there is no window,
// no edited line, no such map or no profile; then the window holds no
// profile, and it is not opened when the map, the triangulation or the
// line's points are missing.
[[nodiscard]] bool ShowHeightProfile(int32_t Map, bool SameMap);

class TProfilForm : public ui::Form {
 public:
  TProfilForm();
  ~TProfilForm() override;

  ui::StatusBar* StatusBar1;
  ui::PaintBox* PaintBox1;
  ui::SaveDialog SaveDialog1;
  ui::MainMenu* MainMenu1;
  ui::MenuItem *File1, *N1, *N2;                           // "File": save as text, leave
  ui::MenuItem *Options1, *N4, *Delone, *NoDelone, *N7;    // fit, the two methods, again
  ui::MenuItem *N5, *N6, *ShowOnMap;                       // grid, marks, show on the map

  GeomUnit::TGraph* ProfileGraph;
  TIntCont* NoDataCont;

  void FormCreate();
  void FormDestroy();
  void FormShow();
  void FormResize();
  void PaintBox1Paint();
  void PaintBox1MouseMove(ui::Shift Shift, int X, int Y);
  void PaintBox1MouseUp(ui::MouseButton Button, ui::Shift Shift, int X, int Y);
  void FormKeyDown(uint16_t& Key, ui::Shift Shift);
  void N1Click();  // "Сохранить как текст"
  void N2Click();  // "Выйти"
  void N4Click();  // "Весь график в окне"
  void N5Click();  // "Разметка"
  void N6Click();  // "Маркировка"
  void N7Click();  // "Повторная триангуляция"
  void DeloneClick();
  void NoDeloneClick();
  void ShowOnMapClick();

  // The point the status bar shows (0 none).
  int32_t CurrentPoint() const { return fCurrent; }
  void SetStatus(const std::string& Text);
  // No profile any more: the lists and the chart emptied, the picture blank,
  // no point under the mouse, an empty status line.
  void ClearProfile();

 private:
  void Redraw();
  int32_t fCurrent = 0;
};

extern TProfilForm* ProfilForm;

// The canvas of a paint box whose picture was first made the box's size.
gdi::Canvas& FittedCanvas(ui::PaintBox& Box);

// The chart handling the profile and the smoothing test window share:
// mouse release zooms by 2 in (left) or out (right) about the point, on X
// alone with only Alt held, on Y alone with only Ctrl; "+" and "-" zoom by 2
// about the centre (AxisKeys: with Alt on X alone, with Ctrl on Y alone),
// the arrows shift by a third of the area, "M" toggles the marks between 0
// and 2, "A" fits the whole chart. True when the chart changed.
[[nodiscard]] bool ChartMouseZoom(GeomUnit::TGraph& Graph, ui::MouseButton Button, ui::Shift Shift, int X, int Y);
[[nodiscard]] bool ChartKey(GeomUnit::TGraph& Graph, uint16_t Key, ui::Shift Shift, int Width, int Height, bool AxisKeys);
