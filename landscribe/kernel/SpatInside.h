// TSpatInside: one polygon with holes prepared for many point tests. It
// keeps a copy of the polygon, its box and a grid index of its edges, so a
// test reads only the edges filed in the row of frames that the ray from the
// point towards +X passes through; the angle-sum test over whole contours
// decides the rare case of a vertex on the ray.
//
// TArrSpatInside: an owning set of prepared polygons found by identifier.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInd.h"

class TSpatInside {
 public:
  TSpatInside();
  ~TSpatInside();
  TSpatInside(const TSpatInside&) = delete;
  TSpatInside& operator=(const TSpatInside&) = delete;

  // Releases the geometries, the work lists and the grid.
  void Clear();
  // Keeps ID, the box and a copy of Metric (part 1 the outer contour, the
  // later parts holes; a part is closed only when its last point repeats
  // its first) and files its edges in a grid of about PPF points a frame.
  // The result is that of the filing; without a grid every test gives -1.
  [[nodiscard]] bool LoadPolygon(int32_t ID, int32_t PPF, const TPolyMetric& Metric);
  // The same for callers that only locate points, many polygons a second:
  // the edges are cut into bands across the polygon's own box, with no grid
  // index built. False only for a polygon without points.
  [[nodiscard]] bool LoadRings(int32_t ID, const TPolyMetric& Metric);
  // 1 inside the outer contour and in no hole, 0 on the outer contour or on
  // a hole's border, -1 outside or inside a hole.
  int32_t Inside(double X, double Y);
  // Even-odd location against every part alike, with an exact border test
  // (a point on an edge's line within its box): 1 inside, 0 on a border, -1
  // outside. The edges of SkipPart (1-based; 0 for none) are not looked at.
  // For callers whose parts are closed rings of a set of areas, where a
  // point inside an island in a hole counts as inside.
  int32_t Locate(double X, double Y, int32_t SkipPart = 0);
  // The parts (1-based, ascending) that hold the point by the
  // even-odd rule of Locate; OnBorder when it lies on some part's border.
  void Holders(double X, double Y, std::vector<int32_t>& Parts, bool& OnBorder);

  int32_t ID() const { return fID; }
  const TGabarit& Gab() const { return fGab; }
  const TPolyMetric& Metric() const { return fMetric; }

 private:
  // The band lists of every row, from the grid index.
  void BuildBands();
  // The band lists for ny rows of RowHeight from Ymin up.
  void BuildBands(double Ymin, double RowHeight, int32_t ny);
  // Keeps ID, the box, the copy and the part offsets.
  [[nodiscard]] bool CopyPolygon(int32_t ID, const TPolyMetric& Metric);
  // Band (0..K-1) of Y in a row starting at RowY0 with bands of height H.
  static int32_t BandOf(double Y, double RowY0, double H, int32_t K);
  // A margin wider than the equality the ray test applies to coordinates
  // of about V.
  static double Margin(double V) { return 1e-10 * ((V < 0 ? -V : V) + 1); }

  int32_t fID = 0;
  TGabarit fGab{0, 0, 0, 0};
  TPolyMetric fMetric;
  TIntIntCont fIntIntCont;  // (vertex, part) entries of one row
  TSpatInd fSpatInd;
  // Start (0-based) and count of each part of fMetric.
  std::vector<int32_t> fPartStart, fPartCount;
  // The edges of each row of frames of fSpatInd, each listed once, cut
  // into bands across the row so that a test reads only the edges whose
  // band holds the point's Y. Band k of row r holds fBandEdges
  // [fBandStart[fRowBand[r] + k] .. fBandStart[fRowBand[r] + k + 1]).
  struct Seg {
    TPointDouble A, B;
    int32_t Part;
  };
  std::vector<int32_t> fRowBand;    // first band of each row; one more at the end
  std::vector<int32_t> fBandStart;  // first edge of each band; one more at the end
  std::vector<Seg> fBandEdges;
  std::vector<Seg> fRowEdges;  // work list of BuildBands: the edges row by row
  std::vector<int32_t> fWorkRowStart, fWorkLo, fWorkHi, fWorkFill, fWorkCnt;  // work lists of BuildBands
  int32_t fNY = 0;
  double fGridYmin = 0, fLfrY = 0;
  // The edges along the ray of one test, part after part, and where each
  // part's run ends.
  std::vector<const Seg*> fHits;
  std::vector<TPointDouble> fSegs;
  // Per part: 0 not met along the ray yet, 1 an odd, 2 an even number of
  // crossings (work list of Holders).
  std::vector<char> fParity;
  // The band of edges that holds (X, Y), false when the point is off the
  // box or there is no grid.
  [[nodiscard]] bool BandOfPoint(double X, double Y, const Seg*& Begin, const Seg*& End) const;
};

class TArrSpatInside {
 public:
  TArrSpatInside();
  ~TArrSpatInside();
  TArrSpatInside(const TArrSpatInside&) = delete;
  TArrSpatInside& operator=(const TArrSpatInside&) = delete;

  int32_t Count() const { return fCount; }
  void Clear();
  // False, with nothing added, when ID is present already. Otherwise adds a
  // polygon under ID and returns its LoadPolygon result; the polygon stays
  // in the set even when that is false.
  [[nodiscard]] bool AddObj(int32_t ID, int32_t PPF, const TPolyMetric& Metric);
  // The polygon with that identifier (borrowed), null when absent.
  TSpatInside* GetObj(int32_t ID) const;

 private:
  int32_t fCount = 0;
  int32_t fCountMem = 0;
  std::vector<std::unique_ptr<TSpatInside>> fArrSpatI;
  void* fIndex = nullptr;  // identifier -> position 1..fCount
};
