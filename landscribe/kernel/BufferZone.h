// TBufZone: the two side lines of a corridor of half-width Eps about a line:
// for every part of the source one line offset to each side, with arcs at
// the outer corners and the loops of the inner side of sharp turns cut
// away. No end caps; the two sides stay separate geometries.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "landscribe/kernel/BufferNear.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

namespace gdi {
class Canvas;
}

class TBufZone {
 public:
  TBufZone();
  ~TBufZone();
  TBufZone(const TBufZone&) = delete;
  TBufZone& operator=(const TBufZone&) = delete;

  // Empties every geometry and list and frees the result views.
  void Clear();
  // Copies the source line; false when it has no points.
  [[nodiscard]] bool SetIsxMetric(const TPolyMetric& Metric);
  // Number of self-crossings of Metric (0 for none, fewer than 3 points or
  // a failed search).
  int32_t VerifyCrossSelf(const TPolyMetric* Metric);
  // Builds the side lines: MetricL from the segments shifted by -Eps,
  // MetricR by +Eps. Regim, FlOut and Canvas take no part.
  [[nodiscard]] bool BufferZone(double Eps, int32_t Regim, int32_t FlOut, const gdi::Canvas* Canvas);
  // Splits a line at its repeated points into loops: each part becomes its
  // way from first to last point with the loops taken out, followed by the
  // loops (closed, in the order of the points they leave the way at). Every
  // point goes to one part; a loop shares only the point it left at.
  [[nodiscard]] bool SeparateLoops(const TPolyMetric& MetricIn, TPolyMetric& MetricOut, const gdi::Canvas* Canvas);
  // Removes the parts of at most 100 points shorter than Eps / 100.
  [[nodiscard]] bool DelInternalLoops(double Eps, const TPolyMetric& MetricIsx, TPolyMetric& MetricLoops);
  // The results as views of the object's geometries: MetricL when it has
  // points, then MetricR when it has points. Valid until the next call or
  // Clear.
  [[nodiscard]] bool GetNewPolyMetrics(TRecArrPolyMetric*& OutArrPolyMetric);

  // Whether the nearness test passes over the source edges a side point is
  // the offset of (on by default; the result is the same either way, which
  // the tests check by turning it off).
  void SetOwnEdgeShortcut(bool On) { fOwnEdges = On; }
  // Whether a side's crossings with itself are found by a sweep along the
  // line rather than the finder's frames (on by default; the result is the
  // same either way, which the tests check by turning it off).
  void SetSweepCrossings(bool On) { fSweep = On; }

  // The offset lines with their marks (corner step in degrees). The marked
  // lines are made only here: BufferZone leaves them empty.
  [[nodiscard]] bool BuildOffsetLines(double Eps, double Step);
  TPolyMetric& GetMetricL() { return MetricL; }
  TPolyMetric& GetMetricR() { return MetricR; }
  TAttrMetric& GetAttrMetricL() { return AttrMetricL; }
  TAttrMetric& GetAttrMetricR() { return AttrMetricR; }

 private:
  // Cuts the loops that the self-crossings of L make and deletes the points
  // nearer than Eps to the source.
  // Arc: for every point of L the vertex whose arc it lies on, 0 for none.
  // Own (may be null): for every point of L the source edges it is the
  // offset of, as TSourceNear::Test takes them.
  [[nodiscard]] bool TreatSelfCrossings(TPolyMetric& L, const int32_t* Arc, double Eps, TSourceNear& Near,
                                        const uint32_t* Own);
  // The offset lines with the lists of their points' own edges and arcs;
  // the marked lines too when Marks is set (else they are left empty).
  [[nodiscard]] bool BuildSides(double Eps, double Step, bool Marks);
  // The order of insertion (fIns, fInsPts) of the crossings in fSelf on a
  // line of n points Pts; false when the finder's order could tell in it
  // (two crossings as far from the end of their edge).
  [[nodiscard]] bool InsertOrder(const TPointDouble* Pts, int n);
  // SeparateLoops, leaving out the loops of at most 100 points shorter than
  // DropBelow (none when it is 0).
  [[nodiscard]] bool SplitLoops(const TPolyMetric& MetricIn, TPolyMetric& MetricOut, double DropBelow);

  TPolyMetric MetricIsx;
  TAttrMetric AttrMetricL, AttrMetricR;
  TPolyMetric MetricL, MetricR;
  TPolyMetric MetricLbuf, MetricRbuf;
  TAttrMetric AttrMetricBuf;
  TIntersect Intersect;
  std::vector<TPolyMetricRec> fViews;
  // Work lists kept from run to run: one instance builds the buffers of
  // many lines in a row. Clear frees them.
  std::vector<std::pair<int, int>> fParts;
  std::vector<int32_t> fCounts, fGroup, fOrder;
  std::vector<uint64_t> fSlot, fHash;
  std::vector<uint64_t> fBucket;
  std::vector<int32_t> fCand;
  std::vector<std::pair<int32_t, int32_t>> fIns;
  TPolyMetric fWork;
  // The loops split off one part: the point each starts from and its
  // points in fLoopPts (from off to end).
  struct TLoop {
    int32_t from = 0, off = 0, end = 0;
  };
  // A point on the way of the loop separation that has an equal: its place
  // in the output, its group of equal points, its number in the input.
  struct TOnWay {
    int32_t place = 0, group = 0, point = 0;
  };
  std::vector<TOnWay> fOnWay;
  std::vector<TPointDouble> fLoopPts;
  std::vector<TLoop> fLoops;
  // Per point of each side line: the source edges it is the offset of.
  std::vector<uint32_t> fOwnL, fOwnR;
  // Per point of each side line: the vertex whose arc it lies on (its mark
  // eq when its tag is past the corner's first point), else 0.
  std::vector<int32_t> fArcL, fArcR;
  bool fOwnEdges = true;
  bool fSweep = true;
  // The crossings of a side found by the sweep, and each put on its edges:
  // its square distance from the edge's end.
  std::vector<TIntersect::TSelfCross> fSelf;
  struct TOnEdge {
    TPointDouble P;
    double d;
  };
  std::vector<TOnEdge> fOnEdge;
  std::vector<TPointDouble> fInsPts;
  std::vector<int32_t> fAt;
  TSourceNear fNear;
  TRecArrPolyMetric RecArrPolyMetric{nullptr, 0};
};
