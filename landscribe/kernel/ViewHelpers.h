// Small helpers shared by the windows and the whole-map operations: a label
// point inside an area, the localisation rules of object geometry, a
// compactness measure, a perpendicular construction, the packed reference
// of a hole, integer transforms between raster pixels and the screen, zoom
// steps, a wait that keeps the window alive, canvas copies, colour byte
// orders, the sort order of list views, and the rubber-band rectangle
// dragged with the mouse.
//
// Localisation codes: 1 point, 2 line, 3 area, 4 caption; 8, 9 and 7 the
// multi-part forms of 2, 3 and 4; 6 a further kind.
#pragma once

#include <cstdint>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "platform/gdi/gdi.h"

class TPolyMetric;

namespace gdi {
class Canvas;
}
namespace ui {
class ListItem;
}

// ---------------------------------------------------------------------------
// Geometry

// A point strictly inside the area (holes considered), as far as possible
// from the vertices of the outer contour: the mean of the outer contour's
// points when it lies inside (at once when Flag is set), else the best
// midpoint of chords between its vertices. When neither lies inside (a
// hole at the centre, a thin bend) a point in the widest inner stretch of a
// scan line is taken. X = Y = 0 and false for a nil metric, an outer
// contour of at most 3 points or of zero area; false, with X, Y the mean,
// when no point inside was found.
[[nodiscard]] bool CalcLabelPoint(bool Flag, const TPolyMetric* Metric, double& X, double& Y);

// D = the smallest squared distance from (X, Y) to the vertices of part 1;
// false with D = 0 for a nil metric or a part 1 of at most 3 points.
[[nodiscard]] bool CalcMinDistToVertexes(const TPolyMetric* Metric, double& D, double X, double Y);

// K = 2 sqrt(pi |A|) / L (1 for a circle) with A the signed area and L the
// length of the points as a polyline; false with K = 0 for fewer than 3
// points or a length of (nearly) 0.
[[nodiscard]] bool CalcCompactness(const TPointDouble* Points, int32_t Count, double& K);

// R on the perpendicular to P1P2 through P2, at the distance |P2P3| from
// P2, on the side of P3 (on the right of P1->P2 when P3 lies on the line);
// false, R unchanged, when P1 equals P2.
[[nodiscard]] bool CalcPerpendicularPoint(const TPointDouble& P1, const TPointDouble& P2, const TPointDouble& P3,
                            TPointDouble& R);

// 9 -> 3, 8 -> 2, 7 -> 4, 6 -> 1; other codes unchanged.
void ConvertLocToBase(int32_t& Loc);

// Whether the geometry suits the code: 1 at most 2 points, 2 at least 2,
// 3 at least 3, 8 at least 2 parts of at least 2 points each, 9 at least 2
// parts of at least 3 points each; other codes any geometry with points.
[[nodiscard]] bool IsMetricValidForLoc(int32_t Loc, const TPolyMetric* Metric);

// Trims the geometry to what the code allows (see the implementation for
// the rules); true when it was changed, or when a multi-part code still has
// fewer than 2 parts.
[[nodiscard]] bool CorrectMetricForLoc(int32_t Loc, TPolyMetric* Metric);

// A hole of an area object: X = record number, Y = map number + 10000 x
// contour (the part number of the hole). Maps are numbered below 10000.
void PackMapZap(int32_t NumbZap, int32_t NumbMap, int32_t NumbContour, TPoint& P);
[[nodiscard]] bool UnpackMapZap(const TPoint& P, int32_t& NumbZap, int32_t& NumbMap, int32_t& NumbContour);

// ---------------------------------------------------------------------------
// View and platform helpers

// Raster pixel to screen by zoom step: Scale > 0 shrinks by Scale, Scale <= 0
// enlarges by -Scale; (XBeg, YBeg) is the screen position of pixel (0, 0).
// Results are whole numbers (cut towards zero). True.
[[nodiscard]] bool TransRastrToScr(int32_t XBeg, int32_t YBeg, int32_t Scale, const TPointDouble& P, TPointDouble& Out);
// The inverse; false, Out unchanged, for Scale 0.
[[nodiscard]] bool TransScrToRastr(int32_t XBeg, int32_t YBeg, int32_t Scale, const TPointDouble& P, TPointDouble& Out);

// |Scale| < 2 stays; |Scale| >= Max becomes Max; otherwise the nearest power
// of two 2..32768 (the larger on a tie: 3 -> 4, 6 -> 8). The sign is kept.
void SnapScaleToPow2(int32_t& Scale, int32_t Max);

// Waits Ms milliseconds by the tick count while pending window messages are
// handled.
void DelayProcessMessages(uint32_t Ms);

// SourceRect of Source to DestRect of Dest, stretched when the sizes differ,
// with Dest's copy mode, or with Mode for this one copy.
void CopyCanvasRect(gdi::Canvas& Source, gdi::Canvas& Dest, const TRect& SourceRect, const TRect& DestRect);
void CopyCanvasRectMode(gdi::Canvas& Source, gdi::Canvas& Dest, const TRect& SourceRect, const TRect& DestRect,
                        uint32_t Mode);

// A colour 0x00BBGGRR as blue, green, red bytes (the order of pixel rows)
// or as red, green, blue bytes.
void ColorToBGR(int32_t C, uint8_t (&B)[3]);
void ColorToBGRBuf(uint8_t* Buf, int32_t C);
void ColorToRGBBytes(int32_t C, uint8_t (&B)[3]);
// C without its top 8 bits.
int32_t ColorMask24(int32_t C);

// Sort order of two list-view rows by column Data (0 the caption, k the
// sub-item k - 1): numerically when both texts are decimal numbers, else
// byte by byte; Compare is 1, 0 or -1. Compare = 0 for Data < 0. Fits
// ListView::OnCompare.
void CompareListItems(ui::ListItem* Item1, ui::ListItem* Item2, int Data, int& Compare);
// The same order of two cell texts: 1, 0 or -1.
int CompareListTexts(const std::string& A, const std::string& B);
// A cell text as the sort reads a number; false when it is none.
[[nodiscard]] bool ListCellNumber(const std::string& S, double& V);

// ---------------------------------------------------------------------------
// The rubber-band rectangle dragged with the mouse: Start arms it, Beg
// takes the corner where the drag starts and the canvas, Continue moves the
// other corner, Finish erases the rectangle and gives it as dragged. It is
// drawn in XOR mode, so drawing it again erases it; a rectangle whose two
// corners coincide is neither drawn nor erased.
class TGetMouseRect {
 public:
  TGetMouseRect() = default;
  TGetMouseRect(const TGetMouseRect&) = delete;
  TGetMouseRect& operator=(const TGetMouseRect&) = delete;

  void Start();
  // Takes the start corner and the canvas when armed; draws nothing. False.
  [[nodiscard]] bool Beg(int32_t Xscr, int32_t Yscr, gdi::Canvas* Canvas);
  // False when not armed, else true; moves the rectangle when the position
  // changed and a canvas is set.
  [[nodiscard]] bool Continue(int32_t Xscr, int32_t Yscr);
  // False (Rect all 0) when not armed. Else erases the rectangle, gives
  // (fX1, fY1, fX2, fY2) unnormalised and disarms; true. Armed but without a
  // canvas (no Beg): true with Rect all 0, still armed.
  [[nodiscard]] bool Finish(TRect& Rect);

  [[nodiscard]] bool InUse() const { return fFlagInUse; }

 private:
  void Draw();

  int32_t fX1 = 0;
  int32_t fY1 = 0;
  int32_t fX2 = 0;
  int32_t fY2 = 0;
  bool fFlagInUse = false;
  gdi::Canvas* fCanvasDraw = nullptr;
  int32_t fWidthDraw = 2;
  gdi::Color fColorDraw = gdi::RGB(170, 170, 170);
  gdi::PenMode fOldMode = gdi::PenMode::Copy;
  gdi::BrushStyle fOldStyle = gdi::BrushStyle::Solid;
  gdi::Color fOldColor = 0;
  int32_t fOldWidth = 1;
};
