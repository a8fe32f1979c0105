// TPolyPolyLineM: the geometry the map window edits with the mouse. A
// TPolyMetric with one or two active vertices (a single vertex, or a range
// between two), the side on which new points go, and the rubber band that
// shows the lines a new or moved point would make.
//
// Drawing maps a point to the screen with KoefGaussScr (x = a X + b Y + c,
// y = d X + e Y + f, rounded to whole pixels). Vertex marks use the
// canvas's current pen mode, so a caller that draws them in XOR mode
// erases them by drawing them again; the rubber band is always drawn in XOR
// mode, and ShowAngle erases the previous band before drawing the next.
#pragma once

#include <cstdint>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "platform/gdi/gdi.h"

namespace gdi {
class Canvas;
}

class TPolyPolyLineM : public TPolyMetric {
 public:
  // Colours of the marks and the band.
  static constexpr gdi::Color kVertexOutline = gdi::RGB(0, 0, 0);
  static constexpr gdi::Color kVertexInner = gdi::RGB(255, 255, 0);
  static constexpr gdi::Color kActiveOutline = gdi::RGB(255, 0, 0);
  static constexpr gdi::Color kActiveInner = gdi::RGB(0, 0, 0);
  static constexpr gdi::Color kDirectionMark = gdi::RGB(190, 86, 146);
  static constexpr gdi::Color kRubberBand = gdi::RGB(170, 170, 170);

  TPolyPolyLineM() = default;

  // The geometry's Clear and ClearAll, and no active vertex, no band on the
  // screen, insertion mode; the side of insertion is kept.
  void Clear();
  void ClearAll();
  // Copies the geometry; the active vertices are kept.
  [[nodiscard]] bool SetPolyMetric(const TPolyMetric& Metric);

  // Active vertices (global point numbers; 0 = none).
  void ClearAllActiveVertexes();
  // False, unchanged, without points or for NumbVertex > CountPoints; a value
  // <= 0 makes the vertex none.
  [[nodiscard]] bool SetActiveVertex(int32_t NumbVertex);
  // Both in 1..CountPoints; the smaller becomes the first.
  [[nodiscard]] bool SetArrActiveVertexes(int32_t NumbVertex1, int32_t NumbVertex2);
  [[nodiscard]] bool GetActiveVertex(int32_t& NumbVertex) const;
  // The first and the second active vertex (the first again without a valid
  // second), ascending with FlagOrder. False and 0, 0 without a valid first.
  [[nodiscard]] bool GetActiveVertexes(bool FlagOrder, int32_t& NumbBeg, int32_t& NumbEnd) const;
  // The vertex nearest to (Xin, Yin), the lowest number on a tie.
  [[nodiscard]] bool FindNearestVertex(double Xin, double Yin, int32_t& NumbVertex) const;

  // New points go before the active vertex instead of after it.
  void InvertFlagInsBeg() { fFlagInsBeg = !fFlagInsBeg; }
  [[nodiscard]] bool GetFlagInsBeg() const { return fFlagInsBeg; }
  void SetFlagInsBeg(bool Flag) { fFlagInsBeg = Flag; }
  // Insertion mode (true) or moving mode (false) of the band and the marks.
  [[nodiscard]] bool FlagDrawVector() const { return fFlagDrawVector; }
  void SetFlagDrawVector(bool Flag) { fFlagDrawVector = Flag; }
  // The view was redrawn: the band is gone and must not be erased again.
  void ClearFlagFirstDraw() { fFirstDraw = true; }

  // The raw points and part counts; false, all null or 0, without points.
  [[nodiscard]] bool GetPointerToPolyMetric(pPointsDouble& pMetr, pArrCount& pArrCnt, int32_t& CntPoly, int32_t& AllNumb);

  // Deleting; each clears the active vertices except DelInsideActiveVertexes.
  [[nodiscard]] bool DelVertex(int32_t ind);
  [[nodiscard]] bool DelEndVertex();
  [[nodiscard]] bool DelActiveVertex();
  // The range from the first to the second active vertex, both included, or
  // the single active vertex.
  [[nodiscard]] bool DelAllActiveVertexes();
  // The vertices strictly between the two active vertices; the first active
  // vertex is then the one before the gap (after it with the insertion side
  // at the start), so that the next point fills the gap. False when nothing
  // lies between them.
  [[nodiscard]] bool DelInsideActiveVertexes();

  // PolyLine1 = the active range (the whole geometry without a valid range),
  // with the parts of this geometry over the range.
  [[nodiscard]] bool CopyActiveMetricTo(TPolyPolyLineM& PolyLine1) const;
  // Joins the one-part line Metr at the nearest pair of ends (a shared end
  // point is kept once). This geometry must have at most one part.
  [[nodiscard]] bool UnionPolyMetric(const TPolyMetric& Metr);

  // Drawing; each is false, drawing nothing, for an empty geometry.
  [[nodiscard]] bool DrawLine(gdi::Canvas& Canvas, gdi::Color Color, int32_t Width, const KoefAfType& KoefGaussScr) const;
  [[nodiscard]] bool DrawAllVertexes(gdi::Canvas& Canvas, const KoefAfType& KoefGaussScr) const;
  [[nodiscard]] bool DrawActiveVertex(int32_t NumbVertex, gdi::Canvas& Canvas, const KoefAfType& KoefGaussScr) const;
  [[nodiscard]] bool DrawAllActiveVertexes(gdi::Canvas& Canvas, const KoefAfType& KoefGaussScr) const;
  // Moves the rubber band to the mouse at (Xscr, Yscr). False without
  // points, without an active vertex, or at the position already shown.
  [[nodiscard]] bool ShowAngle(int32_t Xscr, int32_t Yscr, gdi::Canvas& Canvas, const KoefAfType& KoefGaussScr);

 private:
  [[nodiscard]] bool ValidVertex(int32_t v) const { return v >= 1 && v <= CountPoints(); }
  [[nodiscard]] bool HasRange() const { return fNumbActiveVertex2 > 0 && ValidVertex(fNumbActiveVertex2); }
  // The vertices the band runs to from the mouse (at most two).
  int BandTargets(int32_t (&Targets)[2]) const;
  void DrawBand(gdi::Canvas& Canvas) const;

  int32_t fNumbActiveVertex1 = 0;
  int32_t fNumbActiveVertex2 = 0;
  int32_t fXbuf = 0;
  int32_t fYbuf = 0;
  bool fFirstDraw = true;
  bool fFlagInsBeg = false;
  bool fFlagDrawVector = true;
  // Screen ends of the band on the screen: erasing draws exactly these
  // lines again, even when the geometry or the active vertex has changed
  // since.
  gdi::Point fBandEnds[2];
  int fBandCount = 0;
};
