// GeomUnit::TGraph: a line chart of (X, Y) point lists drawn on a canvas,
// the chart of the height-profile window and of the smoothing test window.
// Per curve a pen (colour, style, width), optional marks at the points and
// per-point no-data flags: a point without a Y value is dropped to 5 pixels
// above the bottom edge and crossed. A labelled grid, zoom and shift in both
// axes and the conversions between chart and screen coordinates; Y grows
// upward on the screen. A histogram drawing sits beside it.
//
// The class belongs to the kernel's geometry unit (hence the namespace); the
// vector library has an unrelated class of the same short name. It draws on
// a platform/gdi canvas and needs nothing of the window layer.
#pragma once

#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ListsMatrices.h"

namespace gdi {
class Canvas;
}

namespace GeomUnit {

class TGraph {
 public:
  // Drawing area 1000 x 1000, no curve.
  TGraph();
  ~TGraph();
  TGraph(const TGraph&) = delete;
  TGraph& operator=(const TGraph&) = delete;

  // ClearCoeff, ClearGraphs, ClearHisto.
  void ClearAll();
  // Fit and zoom forgotten, no shift, AspectRatio off, no grid, margin 5,
  // no marks.
  void ClearCoeff();
  // The curves with their flags and pens; the fit is forgotten.
  void ClearGraphs();
  void ClearHisto();

  // Appends a copy of the points with the pen (Color 0x00BBGGRR, Style the
  // GDI pen style 0..5).
  void AddGraph(const TDoubleDoubleCont& DDCont, int32_t Color, int32_t Style, int32_t Width);
  // The same with a copy of NoData (1 = the point has no Y value) when it
  // holds exactly as many values as DDCont has points; otherwise every
  // point counts as valid.
  void AddGraphWithNoData(const TDoubleDoubleCont& DDCont, const TIntCont& NoData, int32_t Color,
                          int32_t Style, int32_t Width);
  void AddHistoData(double Data);
  // Exchanges X and Y of every point; false without curves.
  [[nodiscard]] bool SwapGraphs();

  // Fits every curve into the area with the margin; false when the area or
  // the first curve is empty, or both extents are flat.
  [[nodiscard]] bool CalcInitCoeff();
  // Scales by Kx, Ky about the screen point (Xscr, Yscr), which moves to
  // the centre of the area; false (nothing changed) for a factor <= 0 or
  // without curves.
  [[nodiscard]] bool Zoom(double Kx, double Ky, int32_t Xscr, int32_t Yscr);
  // Moves the view by pixels; false without curves.
  [[nodiscard]] bool Shift(int32_t ShiftX, int32_t ShiftY);
  // False before a fit (or with a zero zoom for ScrToGraph).
  [[nodiscard]] bool GraphToScr(double X, double Y, double& Xscr, double& Yscr) const;
  [[nodiscard]] bool ScrToGraph(double Xscr, double Yscr, double& X, double& Y) const;
  // The area's size in pixels (no refit).
  void SetRectDraw(int32_t Width, int32_t Height);

  // The background, the grid, the curves and their marks; fits first when
  // not fitted. False without curves or when the fit fails.
  [[nodiscard]] bool Draw(gdi::Canvas& Canvas);
  // A histogram of the values, cut at PrBlack percent from the bottom and
  // PrWhite percent from the top, WidthHisto columns scaled to HeightHisto.
  [[nodiscard]] bool DrawHisto(gdi::Canvas& Canvas, int32_t WidthHisto, int32_t HeightHisto, double PrBlack,
                 double PrWhite);

  int32_t Count() const { return ArrDoubleDoubleCont.Count(); }
  int32_t Indent() const { return Zaz; }
  void SetIndent(int32_t V) { Zaz = V; }
  int32_t SizeMarkPoint() const { return SizeMark; }
  void SetSizeMarkPoint(int32_t V) { SizeMark = V; }
  int32_t Marking() const { return MarkingCount; }
  void SetMarking(int32_t V) { MarkingCount = V; }
  double ZoomX() const { return KxZoom; }
  double ZoomY() const { return KyZoom; }
  int32_t BeginX() const { return SdvX; }
  int32_t BeginY() const { return SdvY; }
  [[nodiscard]] bool KeepAspectRatio() const { return AspectRatio; }
  void SetKeepAspectRatio(bool V) { AspectRatio = V; }
  double GetKxAll() const { return KxAll; }
  double GetKyAll() const { return KyAll; }
  int32_t GetWidthDraw() const { return WidthDraw; }
  int32_t GetHeightDraw() const { return HeightDraw; }

 private:
  void CalcMinMax();
  void DrawGrid(gdi::Canvas& Canvas);
  void DrawBackground(gdi::Canvas& Canvas) const;

  TArrDoubleDoubleCont ArrDoubleDoubleCont;
  TDoubleCont Histo;
  TArrIntCont ArrIntCont;
  TIntCont ColorCont, StyleCont, WidthCont;
  TIntCont HistoCurr;
  TIntIntCont DrawCont;
  int32_t WidthDraw = 1000, HeightDraw = 1000;
  int32_t Zaz = 5;
  int32_t SizeMark = 0;
  int32_t MarkingCount = 0;
  double KxAll = 0, KyAll = 0;
  double KxZoom = 1, KyZoom = 1;
  double Xmax = 0, Xmin = 0, Ymax = 0, Ymin = 0;
  int32_t SdvX = 0, SdvY = 0;
  bool AspectRatio = false;
};

// The grid's resolution for a value of at least 10: the largest power of
// ten not above it; 1 for values in [1, 10).
double CalcDecimalStep(double Value);

}  // namespace GeomUnit
