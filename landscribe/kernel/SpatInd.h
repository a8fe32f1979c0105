// TSpatInd: a uniform grid of (index1, index2) entries over the points of
// lines: index1 is a vertex number within its line (1-based), index2 the
// line. Points are staged, then filed into a grid sized for about a given
// number of points a frame; filing with edges also files every edge between
// consecutive points of a line in each frame it passes through (as two
// entries: its start vertex, then its end vertex). After filing the staged
// coordinates are released, so queries return only the number pairs.
//
// Frames are numbered ix + (iy - 1) * NX, row by row; frame (ix, iy) covers
// X from Xmin + (ix - 1) * LfrX to Xmin + ix * LfrX and Y likewise. Within a
// frame entries keep their filing order; blocks of frames are visited row by
// row, columns ascending within a row.
//
// Repeated-query memo: GetPoints and GetObjMinMax remember their frame and
// Expansion; a repeated call with the same frame and Expansion returns true
// at once with its output untouched. Callers that pass other lists or
// change the index call ClearFlagsBuf first.
#pragma once

#include <cstdint>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;

class TSpatInd {
 public:
  TSpatInd();
  ~TSpatInd();
  TSpatInd(const TSpatInd&) = delete;
  TSpatInd& operator=(const TSpatInd&) = delete;

  int32_t CountFrame() const { return fNumbFrSumm; }

  // Frees the frames, zeroes counts, sizes, extent, memo and the automatic
  // line number, and empties the staging lists.
  void Clear();
  void SetAllocMemForPoints(uint32_t Count);
  // False when memory was refused (the user told): fill the index afresh.
  [[nodiscard]] bool AddPoint(const TPointDouble& Point, int32_t index1, int32_t index2);
  // Stages a line with index1 = 1..CntPoints; index2 = 0 takes the next
  // automatic line number.
  [[nodiscard]] bool AddLine(int32_t CntPoints, const TPointDouble* PointsDouble, int32_t index2);
  // Clear, then every part k as a line with index2 = k.
  [[nodiscard]] bool LoadMetric(const TPolyMetric& Metric);
  // Clear, then point i of DDCont with index1 = i and index2 = Index2[i]
  // (0 when Index2 is null).
  [[nodiscard]] bool LoadPointsFromCont(const TDoubleDoubleCont& DDCont, const TIntCont* Index2);

  // Builds the grid and files every staged point as one entry; the vertex
  // and line numbers are released, and the points too with FlagClearPoints.
  [[nodiscard]] bool FormFrames(int32_t PointsPerFrame, bool FlagClearPoints);
  // Builds the grid, files the points and every edge; releases the staging.
  [[nodiscard]] bool FormFramesWithEdges(int32_t PointsPerFrame);
  // Removes every entry of line index2 from every frame.
  [[nodiscard]] bool DelGroup(int32_t index2);

  void ClearFlagsBuf() { fNbuf = 0; }

  // Entries of the block of frames around the frame of (X, Y): per frame its
  // index1 values to Index1 and its index2 values to Index2.
  [[nodiscard]] bool GetPoints(double X, double Y, int32_t Expansion, TIntCont& Index1, TIntCont& Index2);
  // Entries of the square block of frames covering the segment.
  [[nodiscard]] bool GetPointsOnVector(double X1, double Y1, double X2, double Y2, int32_t Expansion,
                         TIntCont& Index1, TIntCont& Index2);
  // Entries of the block covering the box as (index1, index2) pairs.
  [[nodiscard]] bool GetPointsInGabaritM(const TGabarit& Gabarit, int32_t Expansion, TIntIntCont& Index12);
  // Runs of consecutive vertex numbers per line among the entries around
  // (X, Y): triples (line, first, last), lines descending, runs ascending.
  // A negative Expansion searches the frame of the point plus each
  // neighbour whose side lies within Eps frame widths.
  [[nodiscard]] bool GetObjMinMax(double X, double Y, int32_t Expansion, T3IntCont& OutCont, double Eps);
  // Positions of the first points with the smallest and largest X and Y.
  [[nodiscard]] static bool GetMinMaxXY(const TDoubleDoubleCont& SpisXY, int32_t& IndMinX, int32_t& IndMaxX,
                          int32_t& IndMinY, int32_t& IndMaxY);

  [[nodiscard]] bool GetCountFrames(int32_t& CntFrSumm, int32_t& CntFrX, int32_t& CntFrY) const;
  const TGabarit& Gabarit() const { return fGabarit; }
  double FrameSizeX() const { return fLfrX; }
  double FrameSizeY() const { return fLfrY; }
  int32_t Index2Max() const { return findex2Max; }
  int32_t CountStaged() const { return fPoints.Count(); }

 private:
  [[nodiscard]] bool CalcExtent(TGabarit& G) const;
  [[nodiscard]] bool FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const;
  void FreeFrames();
  // The grid of NX by NY frames over the staged points, without entries.
  [[nodiscard]] bool Place(int64_t NX, int64_t NY);
  [[nodiscard]] bool File(int64_t NX, int64_t NY, bool WithEdges);
  // Places the grid and gives the mean number of points of its non-empty
  // frames (as MeanFilled after filing the points alone).
  [[nodiscard]] bool MeanOnGrid(int64_t NX, int64_t NY, double& Mean);
  [[nodiscard]] bool BuildGrid(int32_t PointsPerFrame, int64_t& NX, int64_t& NY, bool FileLast);
  double MeanFilled() const;
  void ExpandClamp(int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2, int32_t E) const;
  int64_t BlockCount(int32_t x1, int32_t x2, int32_t y1, int32_t y2) const;
  void AppendBlock(int32_t x1, int32_t x2, int32_t y1, int32_t y2, TIntCont& Index1,
                   TIntCont& Index2) const;

  int32_t fNbuf = 0;
  int32_t fExpBuf = 0;
  int32_t findex2Max = 0;
  int32_t fNumbFrSumm = 0;
  int32_t fNumbFrX = 0, fNumbFrY = 0;
  double fLfrX = 0, fLfrY = 0;
  TGabarit fGabarit{0, 0, 0, 0};
  // Frame k (1-based) holds the entries fE1/fE2[fStart[k - 1] .. fStart[k] - 1].
  std::vector<int64_t> fStart;
  std::vector<int32_t> fE1, fE2;
  TDoubleDoubleCont fPoints;
  TIntCont fInd1, fInd2;
  std::vector<uint64_t> fMinMaxWork;  // GetObjMinMax's entries, kept between calls
};
