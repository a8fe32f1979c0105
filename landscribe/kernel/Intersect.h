// TIntersect: every crossing among a set of polylines. Lines are added with
// a group and an object number; VerifyCrossMod files their points and edges
// in a grid of frames (about 20 points a frame) and examines only the pairs
// of edges that share a frame. The results are parallel lists: crossing
// points, the (group, line) of both edges, the numbers of their end points
// and the vertex positions in the callers' metrics. SortCrossForInsert then
// orders the crossings of one line for insertion into its metric.
//
// A point where several lines cross is given to every one of them: each
// line that passes through it has at least one crossing entry there.
//
// The frames are those the triangulation shares (MyTypes.h); the point and
// edge records hold only what the search reads, since a search over
// millions of vertices spends much of its time touching their memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

class TSpisok;

// A point to put on an edge, found by TIntersect::MeetEdges: the edge of the
// line (Group, LineID) that starts at the caller's vertex Vertex (1-based,
// counted over all parts of the metric given to AddLine).
struct TEdgeMeet {
  TPointDouble P;
  int32_t Group;
  double LineID;
  int32_t Vertex;
};

// The key under which the crossing finder files a coordinate: two
// coordinates have one key exactly when their texts in general format with
// 15 significant digits are equal (so one crossing met by several pairs of
// edges, computed with different last bits, is one point).
uint64_t CrossingCoordKey(double V);

class TIntersect {
 public:
  TIntersect();
  ~TIntersect();
  TIntersect(const TIntersect&) = delete;
  TIntersect& operator=(const TIntersect&) = delete;

  // Releases points, edges and grids, resets the extent and the line
  // counter, empties every result and work list.
  void Clear();
  // Adds the vertices and edges of one multi-part line; parts of fewer than
  // 2 points are skipped. IDObject 0 numbers the line after the previous
  // one. False when CountPoly < 1 or the arrays are missing.
  [[nodiscard]] bool AddLine(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t CountPoly, double Attr,
               int32_t Group, int32_t IDObject);
  // Room ahead for Points more points and edges, for a caller that knows
  // how many its lines hold: the lists then grow once instead of moving
  // again and again. Only room: when it is refused, AddLine grows them.
  void ReserveForPoints(int64_t Points);
  // Builds the grids and finds the crossings. FlagInt 1: only edges of the
  // same line; 2 or more: only of different lines; 0 or less: all pairs.
  // FlagFast changes no result. Spis, when given, gets one element per
  // crossing point. The result lists are emptied first, so a failure (no
  // point, or an extent of zero area) leaves them empty.
  [[nodiscard]] bool VerifyCrossMod(int32_t FlagInt, bool FlagFast, TSpisok* Spis);
  // Noding of areas: every pair of edges of groups 1 and 2 that share a
  // frame and whose boxes meet is taken once, exactly, with no tolerance:
  // an end of one edge on the other (its line through it, within its box)
  // is a point for the other edge, unless it is that edge's own end; only
  // when no end lies on the other edge is the proper crossing computed (on
  // the first edge of the pair, held within both boxes) and given to both.
  // Pairs selects the pairs examined: 1 both edges of group 1 (each taken
  // once as the first edge of the pair), 2 one of each group (the group 1
  // edge first), 4 both of group 2; any sum of these. Edges of no length
  // are skipped. Out gets the points (emptied first); the result is the
  // number of pairs that meet, or -1 with no point added. The grids are
  // built as VerifyCrossMod builds them, on one frame when the extent has
  // no area or no finite size; the result lists are left alone.
  int32_t MeetEdges(int32_t Pairs, std::vector<TEdgeMeet>& Out);
  // One crossing of a line with itself: the point, and the vertex
  // positions (1-based, over all parts) that end the two edges meeting
  // there, the lower-numbered edge first.
  struct TSelfCross {
    TPointDouble P;
    int32_t Loc1, Loc2;
  };
  // The crossings that this one line, alone in the finder and searched by
  // VerifyCrossMod(0), would be given, in no particular order; the lists
  // and grids of the finder are left alone. The edges' boxes are met by a
  // sweep along the longer side of the extent instead of the frames, which
  // for a long line hold many edges each. False (Out then means nothing)
  // where the list could differ from the frames' in more than its order: a
  // closed part, a point that is no plain number or lies very far out, an
  // extent of no area, two crossings under one key (which one the frames
  // keep depends on their order), ends matched only within the tolerance,
  // or boxes so crowded along the sweep that the frames serve better.
  [[nodiscard]] bool LineSelfCrossings(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t CountPoly,
                                       std::vector<TSelfCross>& Out);
  // Points to insert into the line (Group, IDObject), in insertion order,
  // with the vertex position before which each goes.
  [[nodiscard]] bool SortCrossForInsert(int32_t Group, double IDObject);
  // The same, consuming that line's entries of the consumable copies.
  [[nodiscard]] bool SortCrossForInsertWithDel(int32_t Group, double IDObject);

  TDoubleDoubleCont& GetSpisCross() { return fSpisCross; }
  TDoubleDoubleCont& GetSpisCrossID1() { return fSpisCrossID1; }
  TDoubleDoubleCont& GetSpisCrossID2() { return fSpisCrossID2; }
  TDoubleDoubleCont& GetSpisCrossSort() { return fSpisCrossSort; }
  TIntCont& GetSpisCrossInd1() { return fSpisCrossInd1; }
  TIntCont& GetSpisCrossInd2() { return fSpisCrossInd2; }
  TIntCont& GetSpisCrossIndSort() { return fSpisCrossIndSort; }
  TIntCont& GetSpisCrossLoc1() { return fSpisCrossLoc1; }
  TIntCont& GetSpisCrossLoc2() { return fSpisCrossLoc2; }

#pragma pack(push, 1)
  // A point: where it lies and its vertex in the caller's metric (1-based,
  // over all parts).
  struct PointRec {
    double X;
    double Y;
    int32_t NumbLine;
  };
#pragma pack(pop)
  // An edge: its end points (1-based), its group, 1 when it is the first or
  // last edge of its part (else 0), and its line.
  struct EdgeRec {
    int32_t N1;
    int32_t N2;
    int32_t NumbLine;
    int32_t NRight;
    double LineID;
  };

  int32_t CountPoints() const { return fSpisPoints.NumbPoints; }
  int32_t CountEdges() const { return fSpisEdges.NumbEdges; }
  int32_t FramesX() const { return fNfrX; }
  int32_t FramesY() const { return fNfrY; }
  const TGabarit& Gabarit() const { return fGabarit; }
  // Element n (1-based) of the point and edge lists, null outside.
  const PointRec* GetPoint(int32_t n) const;
  const EdgeRec* GetEdge(int32_t n) const;
  // The line identifier of an edge.
  static double EdgeLineID(const EdgeRec& E) { return E.LineID; }

 private:
  struct EdgeInfo;
  int32_t AddPoint(double X, double Y, int32_t Vertex);
  [[nodiscard]] bool AddEdge(int32_t N1, int32_t N2, int32_t EndFlag, int32_t Group, double LineID);
  void FreeGrids();
  void SetupFrames(double cell);
  // Frames, the frames of the points and the grid of the edges added; False
  // when the extent has no area or is not finite (OneFrame: a single frame
  // then).
  // WithInfo: the search's record of every edge is made as well.
  [[nodiscard]] bool BuildGrids(bool OneFrame, bool WithInfo);
  void FramesOf(double X, double Y, int32_t& ix, int32_t& iy) const;
  // The frame of every point (one number, row by row) and the count of
  // every frame.
  [[nodiscard]] bool FilePoints();
  // FileEnds: the points' frames are those of an earlier grid, and each
  // point is filed anew as the walk over the edges reads it (every point is
  // an end of an edge), instead of in a walk over the points of its own.
  [[nodiscard]] bool BuildEdgeGrid(bool WithInfo, bool FileEnds = false);
  void SearchCrossings(int32_t FlagInt, TSpisok* Spis);
  // LineSelfCrossings, which it calls to turn memory refused into false.
  [[nodiscard]] bool SweepLine(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t CountPoly,
                               std::vector<TSelfCross>& Out);
  void ClearResults();

  int32_t fNumbPointsFrame = 20;
  struct {
    int32_t NumbPoints = 0;
    int32_t NumbPointsMem = 0;
    PointRec* Point = nullptr;  // element 1 first
  } fSpisPoints;
  struct {
    int32_t NumbEdges = 0;
    int32_t NumbEdgesMem = 0;
    int32_t NumbActEdge = 1;
    EdgeRec* Edges = nullptr;
  } fSpisEdges;
  TSpisFramesEdges fSpisFramesEdges{};
  // The blocks behind the grids, kept from grid to grid.
  TElFrameEdges* fEdgeFrameBlock = nullptr;
  int32_t* fFrameEdgeItems = nullptr;   // one block behind every edge frame's Items
  int64_t fEdgeFrameCap = 0, fEdgeItemCap = 0;
  int32_t fNfrX = 0, fNfrY = 0;
  int32_t fNumbLine = 0;
  bool fOddPoints = false;  // a point added is not a number or lies beyond 1e150
  // Crossing point keys met in a run, each with the lines it was filed for
  // (kept between runs: a fresh table every run costs more than the search).
  struct PointKeys;
  std::unique_ptr<PointKeys> fKeys;
  double fLfrX = 0, fLfrY = 0;
  double fInvLfrX = 0, fInvLfrY = 0;  // 1 / fLfrX, 1 / fLfrY
  TGabarit fGabarit{};
  TDoubleDoubleCont fSpisCross;
  TDoubleDoubleCont fSpisCross1, fSpisCross2;
  TDoubleDoubleCont fSpisCrossBuf;
  TDoubleDoubleCont fSpisCrossID1, fSpisCrossID2;
  TIntCont fSpisCrossInd1, fSpisCrossInd2;
  TIntCont fSpisCrossLoc1, fSpisCrossLoc2;
  TDoubleDoubleCont fSpisCrossSort;
  TIntCont fSpisCrossIndSort;
  T3DoubleCont fSpisCrossSortBuf1, fSpisCrossSortBuf2, fSpisCrossSortBufCurr;
  // Work lists kept between runs (fresh memory for every run costs more
  // than a small search itself).
  std::vector<int32_t> fWorkCellOf;  // per point: its frame, 0-based, row by row
  std::vector<int32_t> fWorkCount;
  std::vector<std::pair<int32_t, int32_t>> fWorkFiled;
  std::vector<double> fWorkBox;      // per edge: Xmin, Ymin, Xmax, Ymax
  std::vector<int32_t> fWorkGroup;   // per edge: its group, 0 when left out
  std::vector<uint64_t> fWorkPairs;
  std::vector<int32_t> fWorkG1, fWorkG2;
  // Per edge: the pair of it and the next edge records nothing (made with
  // the edge grid; what else the search needs of an edge is read from its
  // record when the edge is met, so that no copy of millions is written).
  std::vector<uint8_t> fWorkSettled;
  // A frame's examinable edges, packed for the pair loop: number, box, line.
  struct FrameEdge {
    double xmin, ymin, xmax, ymax;
    int64_t lineRound;
    int32_t num;
    bool settledNext;  // the pair with the next edge records nothing (EdgeInfo)
  };
  std::vector<FrameEdge> fWorkFrame;
  // A point met in a crowded frame, waiting for its pair's turn.
  struct Pending {
    uint64_t pair;
    TPointDouble P;
    int32_t e1, e2;  // the edges, 0-based
  };
  std::vector<Pending> fWorkPending;
  std::vector<std::pair<double, int32_t>> fWorkSweep;
  std::vector<TXYZ> fWorkEntries;
  std::vector<int32_t> fWorkAt;
  // The sweep of LineSelfCrossings: an edge's box along the sweep (lo, hi)
  // and across it, its first vertex, whether it ends its part, and whether
  // the pair of it and the next edge of its part records nothing
  // (SettledNeighbours).
  struct SweepEdge {
    double lo, hi, acrossLo, acrossHi;
    int32_t first;
    int32_t edge;
    bool endFlag;
    bool settledNext;
  };
  std::vector<SweepEdge> fWorkSweepEdges;
  std::vector<uint64_t> fWorkKeyHash, fWorkKeyBits;
  std::vector<std::pair<uint64_t, uint64_t>> fWorkKeyPairs;
};

void ExchangeByte(uint8_t& A, uint8_t& B);
void ExchangeInt(int32_t& A, int32_t& B);
void ExchangeDouble(double& A, double& B);
void ExchangePointDouble(TPointDouble& A, TPointDouble& B);
void ExchangeString(std::string& A, std::string& B);
