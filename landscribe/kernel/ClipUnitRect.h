// TClipping: cuts a multi-part line or polygon to an axis-parallel
// rectangle. The map window clips every line and area of the view (already
// in screen coordinates) to a rectangle a little larger than the drawing
// surface before drawing the integer result.
#pragma once

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

class TClipping {
 public:
  TClipping();
  ~TClipping();
  TClipping(const TClipping&) = delete;
  TClipping& operator=(const TClipping&) = delete;

  // Empties the frame, the crossings and the geometries (keeping memory)
  // and forgets the rectangle.
  void Clear();
  // The same, giving the memory back.
  void ClearAll();

  [[nodiscard]] bool SetOgrRect(const TGabarit& Rect);
  [[nodiscard]] bool SetMetricLine(const TPolyMetric& PolyMetric);
  // Copies the geometry and closes every part; false when it has no points.
  [[nodiscard]] bool SetMetricPolygon(const TPolyMetric& PolyMetric);

  [[nodiscard]] bool ClippingLine();
  // Sutherland-Hodgman in four passes, one per side of the rectangle.
  [[nodiscard]] bool ClippingPolygonRect();

  TPolyMetric* GetPointerToMetricOut() { return &fMetricOut; }
  // The result rounded to integer points (halves to even).
  [[nodiscard]] bool CopyOutToPolyMetricInt(TPolyMetricInt& PolyMetricInt) const;

 private:
  // -1 outside, 0 on a side line, 1 inside; Code receives the outcode.
  int PointPosition(const TPointDouble& P, int& Code) const;
  // Crossings of P->Q with the frame edges in contour order into
  // fCrossCont (edge number as Z).
  void CollectCrossings(const TPointDouble& P, const TPointDouble& Q);
  // One Sutherland-Hodgman pass: Side selects the half-plane (1 X >= Xmin,
  // 2 X <= Xmax, 3 Y <= Ymax, 4 Y >= Ymin).
  [[nodiscard]] bool ClipPass(TPolyMetric& Src, TPolyMetric& Dst, int Side);

  bool fFlagRect = false;
  TGabarit fRectOgr{0, 0, 0, 0};
  TDoubleDoubleCont fMetricOgrCCW;
  TPolyMetric fMetricIsx;
  TPolyMetric fMetricOut;
  TPolyMetric fMetricCurr;
  TPolyMetric fMetricProm;
  T3DoubleCont fCrossCont;
};
