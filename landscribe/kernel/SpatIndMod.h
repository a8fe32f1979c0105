// TSpatIndMod: a uniform grid over points that keeps its points. Each point
// carries index1 (its vertex number) and index2 (its line); the frames hold
// point numbers (positions in the index's own point list), and queries
// return point numbers. Degenerate extents (all points on one line parallel
// to an axis) are widened to a square-ish box so that a grid still forms.
//
// Frames are numbered ix + (iy - 1) * NX, row by row; frame (ix, iy) covers
// X from Xmin + (ix - 1) * LfrX to Xmin + ix * LfrX and Y likewise. Points
// outside the extent fall into the nearest border frame.
//
// Repeated-query memo: GetPointsInd, GetPointsIndForw, GetNearestIndex and
// GetArrNearestIndexes remember their frame and Expansion; a GetPointsInd
// call with the same frame and Expansion returns true at once and leaves its
// output list as it was. Callers that reuse a list for another query or
// change the index call ClearFlagsBuf first.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;

class TSpatIndMod {
 public:
  TSpatIndMod();
  ~TSpatIndMod();
  TSpatIndMod(const TSpatIndMod&) = delete;
  TSpatIndMod& operator=(const TSpatIndMod&) = delete;

  int32_t CountFrame() const { return fNumbFrSumm; }

  // Frees the frames, zeroes counts, sizes, extent, memo and the automatic
  // line number, and empties the point lists.
  void Clear();
  void SetMemForPoints(uint32_t Count);
  // False when memory was refused (the user told): fill the index afresh.
  [[nodiscard]] bool AddPoint(const TPointDouble& Point, int32_t index1, int32_t index2);
  // Writes point number ind (1-based); past the end the lists grow with
  // zero elements.
  [[nodiscard]] bool SetPoint(int32_t ind, const TPointDouble& Point, int32_t index1, int32_t index2);
  // Appends a line with index1 = 1..CntPoints; index2 = 0 takes the next
  // automatic line number.
  [[nodiscard]] bool AddLine(int32_t CntPoints, const TPointDouble* DPoints, int32_t index2);
  // All points of all parts as one line; index1 = the point's number in the
  // geometry.
  [[nodiscard]] bool AddPolyMetric(const TPolyMetric& PolyMetric, int32_t index2);

  // Builds the grid for about PointsPerFrame points a frame and files every
  // point; the points stay.
  [[nodiscard]] bool FormFrames(int32_t PointsPerFrame);
  [[nodiscard]] bool GetCountFrames(int32_t& CntFrSumm, int32_t& CntFrX, int32_t& CntFrY) const;

  // The index's own lists, lent (not copies).
  [[nodiscard]] bool GetPointerToPoints(TDoubleDoubleCont*& InnerPoints);
  [[nodiscard]] bool GetPointerToIndex1(TIntCont*& InnerIndex1);
  [[nodiscard]] bool GetPointerToIndex2(TIntCont*& InnerIndex2);

  void ClearFlagsBuf() { fNbuf = 0; }

  // Point numbers of the block of frames around the frame of (X, Y).
  [[nodiscard]] bool GetPointsInd(double X, double Y, int32_t Expansion, TIntCont& Index);
  // Point numbers of the block around frame (indX, indY).
  [[nodiscard]] bool GetIndOnFrame(int32_t indX, int32_t indY, int32_t Expansion, TIntCont& Index);
  // Point numbers of the square block covering the segment.
  [[nodiscard]] bool GetPointsIndOnVector(double X1, double Y1, double X2, double Y2, int32_t Expansion,
                            TIntCont& Index);
  // Point numbers of the block covering the box.
  [[nodiscard]] bool GetPointsIndInGabarit(const TGabarit& Gabarit, int32_t Expansion, TIntCont& Index);
  // Frames ahead of (X2, Y2) in the direction from (X1, Y1).
  [[nodiscard]] bool GetPointsIndForw(double X1, double Y1, double X2, double Y2, int32_t Expansion,
                        TIntCont& Index);
  // The point of the block nearest to (X, Y); the first filed wins ties.
  // The first call after a filing copies the filed points in frame order,
  // and later calls measure to that copy: a point changed in place through
  // the lent list after that call counts from the next FormFrames.
  [[nodiscard]] bool GetNearestIndex(double X, double Y, int32_t Expansion, int32_t& Index);
  // Every point of the block with its distance, nearest first.
  [[nodiscard]] bool GetArrNearestIndexes(double X, double Y, int32_t Expansion, TDoubleIntCont& DIContOut);

  // Extent the grid covers (after widening) and the frame sizes.
  const TGabarit& Gabarit() const { return fGabarit; }
  double FrameSizeX() const { return fLfrX; }
  double FrameSizeY() const { return fLfrY; }
  int32_t Index2Max() const { return findex2Max; }

 private:
  // The widened extent of the points; false when there is none.
  [[nodiscard]] bool CalcWidenedExtent(TGabarit& G) const;
  [[nodiscard]] bool FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const;
  void FreeFrames();
  [[nodiscard]] bool File(int64_t NX, int64_t NY);
  // Appends the point numbers of the frames in columns x1..x2, rows y1..y2.
  void AppendBlock(int32_t x1, int32_t x2, int32_t y1, int32_t y2, TIntCont& Index) const;
  void ExpandClamp(int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2, int32_t E) const;
  // The frame (ix, iy) of X, Y, kept as the last one asked, and the block of
  // frames x1..x2, y1..y2 Expansion frames about it; false outside the frames.
  [[nodiscard]] bool NearBlock(double X, double Y, int32_t Expansion, int32_t& ix, int32_t& iy, int32_t& x1,
                               int32_t& x2, int32_t& y1, int32_t& y2);
  // Makes the frame-ordered copy of the filed points and their frames'
  // boxes, once per filing; false when the copy cannot serve (a NaN point,
  // memory refused). The caller has checked that the list still holds
  // every filed point.
  [[nodiscard]] bool NearCopy();
  // The nearest point of the block read straight from the point list, in
  // filing order; for the cases the filed copy does not cover.
  [[nodiscard]] int32_t NearestByList(double X, double Y, int32_t x1, int32_t x2, int32_t y1, int32_t y2) const;

  int32_t fNbuf = 0;
  int32_t fExpBuf = 0;
  int32_t findex2Max = 0;
  int32_t fNumbFrSumm = 0;
  int32_t fNumbFrX = 0, fNumbFrY = 0;
  int32_t fNumbFrXmax = 1000, fNumbFrYmax = 1000;
  double fLfrX = 0, fLfrY = 0;
  TGabarit fGabarit{0, 0, 0, 0};
  // Frame k (1-based) holds fItems[fStart[k - 1] .. fStart[k] - 1].
  std::vector<int32_t> fStart;
  std::vector<int32_t> fItems;
  // The points of fItems with their numbers, in the same order, taken by
  // NearCopy: a query reads its frames' points side by side instead of all
  // over the list. (Every entry is written at once: no zeroing first.)
  struct TFiledPoint {
    double X, Y;
    int32_t N;
  };
  std::unique_ptr<TFiledPoint[]> fItemPts;
  // The box of each frame's filed points (empty: Xmin > Xmax); no point of
  // a frame is nearer to a place than its box.
  std::vector<TGabarit> fBox;
  // The X span of each column's filed points and the Y span of each row's
  // (empty: Lo > Hi): small enough to stay in the cache, they rule most
  // frames out before their boxes are read.
  struct TSpan {
    double Lo, Hi;
  };
  std::vector<TSpan> fColX, fRowY;
  // Points filed by the last filing (the list may grow or shrink since).
  int32_t fFiled = 0;
  // A filed point has a NaN coordinate: its distance orders with nothing.
  bool fFiledNaN = false;
  // NearCopy has run since the filing.
  bool fNearTried = false;
  TDoubleDoubleCont fPoints;
  TIntCont fInd1, fInd2;
};
