// The view of the map window: the transforms from the common plane and from
// each map's own coordinates to paint-box pixels, the current and reference
// scales with their limits, the raster layer's origin and zoom step, and the
// operations that change them (fits, zooms, shifts, centring, history,
// scroll bars, status read-outs). These change numbers only; the picture
// comes from the redraw pipeline, which most of them call at their end.
//
// The paint box's size is held in ViewWidth and ViewHeight (set with the
// back buffer when the window is sized), so everything here runs without a
// window as well.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/MyTypes.h"

namespace ui {
class ScrollBar;
class StatusBar;
}  // namespace ui

// Current scale (pixels per plane unit), scale of the last single-map fit
// and the values derived from them.
extern double KtekB;
extern double KisxB;
extern double ZoomFactor;
extern double ZoomedInScale;
extern double MaxViewScale;
extern double MinViewScale;
extern bool ZoomedIn;
// Raster layer: the column and row shown at screen (0, 0) and the zoom step
// (s >= 1: s screen pixels per raster pixel; s <= -2: -s raster pixels per
// screen pixel).
extern int32_t XRastrBeg;
extern int32_t YRastrBeg;
extern int32_t RastrScale;
extern bool RastrMode;      // rasters shown under the maps
extern bool RastrScalePow2;  // raster steps are powers of two
// Scroll bars: plane units per step, the plane point at position (0, 0)
// and the positions after the last update.
extern double ScrollUnit;
extern double ScrollOriginX;
extern double ScrollOriginY;
extern int32_t ScrollPosV;
extern int32_t ScrollPosH;
// Paint-box size in pixels.
extern int32_t ViewWidth;
extern int32_t ViewHeight;
// Status read-outs.
extern double CursorB, CursorL;
extern int32_t BLFormat;  // 0 decimal degrees, 1 degrees, minutes, seconds
extern std::string StatusFontName;
extern int32_t StatusFontSize;

// The message of a fit that cannot place the map.
inline constexpr const char* kFitFailedText = "Невозможно рассчитать коэффициенты для вывода карты";
inline constexpr const char* kFitFailedCaption = "Запрет";

[[nodiscard]] bool CalcWindowCoefs(double& Kx, double& Ky, const TRect& Window, const TGabarit& Frame);
[[nodiscard]] bool CalcMapCoefs();
[[nodiscard]] bool CalcRasterViewCoefs();
// Fits map N (its plane extent) into the paint box with 10-pixel margins.
// A frame or paint box that gives no finite positive scale reports the
// fit's message and changes nothing. With the rasters shown the raster
// layer's origin and step are moved so that the map lies in the window on
// its part of the rasters; a map the rasters' grid cannot place (in other
// coordinates than theirs) gives the whole raster set instead.
void FitMapToWindow(int32_t N);
// Fits every map, and with the rasters shown the rasters as well, into the
// paint box; nothing when the maps' extents give none.
void FitAllToWindow();
void ZoomToExtents(const TGabarit& Frame);
void UpdateZoomLimits();
void ShiftViewX(double Dx);
void ShiftViewY(double Dy);
void ScrollMapBy(int32_t Dx, int32_t Dy);
void CenterViewOn(bool Always, double X, double Y);
[[nodiscard]] bool CenterMapOn(double X, double Y);
[[nodiscard]] bool GetMapExtents(int32_t N, TGabarit& Frame);
[[nodiscard]] bool UnionMapExtents(TGabarit& Frame);
[[nodiscard]] bool GetRasterExtents(TGabarit& Frame);
void InitScrollBars(ui::ScrollBar* ScrollBarH, ui::ScrollBar* ScrollBarV);
void UpdateScrollBars(ui::ScrollBar* ScrollBarH, ui::ScrollBar* ScrollBarV, int32_t W, int32_t H);
void PushViewHistory();
// The main window's back command: the view before the current one.
void RestorePrevView();
// The map under a plane point: the first visible map whose extent holds it,
// map 1 when only one is open, 0 for none.
int32_t FindMapAtPoint(double X, double Y);
void UpdateStatusBar(int32_t X, int32_t Y, ui::StatusBar* StatusBar);
void ClearStatusBar(ui::StatusBar* StatusBar);
// The texts of the status panels for a cursor position (what UpdateStatusBar
// writes); false when the cursor cannot be taken to the plane.
[[nodiscard]] bool StatusTexts(int32_t X, int32_t Y, std::string (&Panels)[6]);
// The measured segment, from the start of the rubber segment to screen
// point (X, Y), in kilometres: the plane distance on maps in metres, on maps
// in degrees the distance in the transverse Mercator plane (WGS84) of the
// start point's zone; false when a point cannot be taken to the plane.
[[nodiscard]] bool MeasuredSegment(int32_t X, int32_t Y, double& Km);
// Panel 4 in raster mode: the zoom step, the raster-layer pixel under the
// cursor and its value.
std::string RasterReadOut(int32_t X, int32_t Y);
// "B=" + degrees, minutes, seconds as panel 3 writes one value.
std::string FormatDegMinSec(double V);
