// The crossing finder as it was before its speed work, kept only so that the
// tests can hold the present one to exactly the same results.
#pragma once

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/SpisokUnit.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace old_finder {

class TOldIntersect {
 public:
  TOldIntersect();
  ~TOldIntersect();
  TOldIntersect(const TOldIntersect&) = delete;
  TOldIntersect& operator=(const TOldIntersect&) = delete;

  // Releases points, edges and grids, resets the extent and the line
  // counter, empties every result and work list.
  void Clear();
  // Adds the vertices and edges of one multi-part line; parts of fewer than
  // 2 points are skipped. IDObject 0 numbers the line after the previous
  // one. False when CountPoly < 1 or the arrays are missing.
  bool AddLine(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t CountPoly, double Attr,
               int32_t Group, int32_t IDObject);
  // Builds the grids and finds the crossings. FlagInt 1: only edges of the
  // same line; 2 or more: only of different lines; 0 or less: all pairs.
  // FlagFast changes no result. Spis, when given, gets one element per
  // crossing point. The result lists are emptied first, so a failure (no
  // point, or an extent of zero area) leaves them empty.
  bool VerifyCrossMod(int32_t FlagInt, bool FlagFast, TSpisok* Spis);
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
  // Points to insert into the line (Group, IDObject), in insertion order,
  // with the vertex position before which each goes.
  bool SortCrossForInsert(int32_t Group, double IDObject);
  // The same, consuming that line's entries of the consumable copies.
  bool SortCrossForInsertWithDel(int32_t Group, double IDObject);

  TDoubleDoubleCont& GetSpisCross() { return fSpisCross; }
  TDoubleDoubleCont& GetSpisCrossID1() { return fSpisCrossID1; }
  TDoubleDoubleCont& GetSpisCrossID2() { return fSpisCrossID2; }
  TDoubleDoubleCont& GetSpisCrossSort() { return fSpisCrossSort; }
  TIntCont& GetSpisCrossInd1() { return fSpisCrossInd1; }
  TIntCont& GetSpisCrossInd2() { return fSpisCrossInd2; }
  TIntCont& GetSpisCrossIndSort() { return fSpisCrossIndSort; }
  TIntCont& GetSpisCrossLoc1() { return fSpisCrossLoc1; }
  TIntCont& GetSpisCrossLoc2() { return fSpisCrossLoc2; }

  int32_t CountPoints() const { return fSpisPoints.NumbPoints; }
  int32_t CountEdges() const { return fSpisEdges.NumbEdges; }
  int32_t FramesX() const { return fNfrX; }
  int32_t FramesY() const { return fNfrY; }
  const TGabarit& Gabarit() const { return fGabarit; }
  // Element n (1-based) of the point and edge lists, null outside.
  const TElPoint* GetPoint(int32_t n) const;
  const TElEdge* GetEdge(int32_t n) const;
  // The line identifier kept in the last eight bytes of an edge record.
  static double EdgeLineID(const TElEdge& E);

 private:
  struct EdgeInfo;
  int32_t AddPoint(double X, double Y, double Attr, int32_t Vertex);
  bool AddEdge(int32_t N1, int32_t N2, int32_t EndFlag, int32_t Group, double LineID);
  void FreeGrids();
  void SetupFrames(double cell);
  // Frames and both grids for the points and edges added; False when the
  // extent has no area or is not finite (OneFrame: a single frame then).
  bool BuildGrids(bool OneFrame);
  void FramesOf(double X, double Y, int32_t& ix, int32_t& iy) const;
  bool BuildPointGrid();
  bool BuildEdgeGrid();
  void SearchCrossings(int32_t FlagInt, TSpisok* Spis);
  void ClearResults();

  int32_t fNumbPointsFrame = 20;
  TSpisPoints fSpisPoints{};
  TSpisEdges fSpisEdges{};
  TSpisFrames fSpisFramesPoints{};
  TSpisFramesEdges fSpisFramesEdges{};
  int32_t* fFramePointItems = nullptr;  // one block behind every point frame's Items
  int32_t* fFrameEdgeItems = nullptr;   // one block behind every edge frame's Items
  int32_t fNfrX = 0, fNfrY = 0;
  int32_t fNumbLine = 0;
  std::unordered_set<std::string> fIndex;       // crossing point keys per line
  std::unordered_set<std::string> fIndexPoint;  // crossing point keys for the list of places
  double fLfrX = 0, fLfrY = 0;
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
  std::vector<int32_t> fWorkFrameOf;
  std::vector<std::pair<int32_t, int32_t>> fWorkFiled;
  std::vector<double> fWorkBox;      // per edge: Xmin, Ymin, Xmax, Ymax
  std::vector<int32_t> fWorkGroup;   // per edge: its group, 0 when left out
  std::vector<uint64_t> fWorkPairs;
  std::vector<int32_t> fWorkG1, fWorkG2;
};

namespace {

constexpr int32_t kMaxFrames = 1000;
constexpr int32_t kMinMemAdd = 10;
constexpr int32_t kMaxMemAdd = 100000;
constexpr double kMemKoef = 1.0;
constexpr double kDoubleMax = std::numeric_limits<double>::max();

template <class T>
bool GrowArray(T*& arr, int32_t& mem, int32_t need) {
  int32_t newMem = mem;
  if (!CalcCountMem(need, mem, newMem, kMinMemAdd, kMaxMemAdd, kMemKoef)) return true;
  void* p = cont_detail::ReallocBlock(arr, newMem, sizeof(T));
  if (!p) return false;
  arr = static_cast<T*>(p);
  mem = newMem;
  return true;
}

inline bool SameXY(const TPointDouble& a, const TPointDouble& b) { return a.X == b.X && a.Y == b.Y; }

// Text of a crossing point: both coordinates to 15 significant digits, so
// that one crossing met by several pairs of edges (computed with different
// last bits) is one key.
std::string PointKey(const TPointDouble& P) {
  char buf[64];
  char* e = std::to_chars(buf, buf + 30, P.X, std::chars_format::general, 15).ptr;
  *e++ = '_';
  e = std::to_chars(e, buf + sizeof buf, P.Y, std::chars_format::general, 15).ptr;
  return std::string(buf, e);
}

}  // namespace

// What the search needs of one edge, gathered once.
struct TOldIntersect::EdgeInfo {
  TPointDouble a, b;
  double xmin, ymin, xmax, ymax;
  double lineID;
  int64_t lineRound;
  int32_t n1, n2;
  int32_t num;
  int32_t endFlag;
  int32_t group;
  int32_t endPoint;  // the end point's number
  int32_t loc;       // vertex position of the end in the caller's metric
  bool valid;
};

TOldIntersect::TOldIntersect() { Clear(); }

TOldIntersect::~TOldIntersect() {
  Clear();
  cont_detail::FreeBlock(fSpisPoints.Point);
  cont_detail::FreeBlock(fSpisEdges.Edges);
}

double TOldIntersect::EdgeLineID(const TElEdge& E) {
  double id;
  std::memcpy(&id, &E.Reserv1, sizeof id);
  return id;
}

const TElPoint* TOldIntersect::GetPoint(int32_t n) const {
  return (n >= 1 && n <= fSpisPoints.NumbPoints) ? &fSpisPoints.Point[n - 1] : nullptr;
}

const TElEdge* TOldIntersect::GetEdge(int32_t n) const {
  return (n >= 1 && n <= fSpisEdges.NumbEdges) ? &fSpisEdges.Edges[n - 1] : nullptr;
}

void TOldIntersect::FreeGrids() {
  cont_detail::FreeBlock(fSpisFramesPoints.Frames);
  cont_detail::FreeBlock(fSpisFramesEdges.Frames);
  cont_detail::FreeBlock(fFramePointItems);
  cont_detail::FreeBlock(fFrameEdgeItems);
  fSpisFramesPoints = TSpisFrames{};
  fSpisFramesEdges = TSpisFramesEdges{};
  fFramePointItems = fFrameEdgeItems = nullptr;
}

void TOldIntersect::ClearResults() {
  fSpisCross.Clear();
  fSpisCross1.Clear();
  fSpisCross2.Clear();
  fSpisCrossBuf.Clear();
  fSpisCrossID1.Clear();
  fSpisCrossID2.Clear();
  fSpisCrossInd1.Clear();
  fSpisCrossInd2.Clear();
  fSpisCrossLoc1.Clear();
  fSpisCrossLoc2.Clear();
  fSpisCrossSort.Clear();
  fSpisCrossIndSort.Clear();
  fSpisCrossSortBuf1.Clear();
  fSpisCrossSortBuf2.Clear();
  fSpisCrossSortBufCurr.Clear();
  fIndex.clear();
  fIndexPoint.clear();
}

void TOldIntersect::Clear() {
  // The point and edge blocks are kept for the next lines (a finder is
  // cleared and filled again many times a second by the overlay); the
  // destructor frees them.
  fSpisPoints.NumbPoints = 0;
  fSpisEdges.NumbEdges = 0;
  fSpisEdges.NumbActEdge = 1;
  FreeGrids();
  fNfrX = fNfrY = 0;
  fLfrX = fLfrY = 0;
  fNumbLine = 0;
  fGabarit = TGabarit{kDoubleMax, kDoubleMax, -kDoubleMax, -kDoubleMax};
  ClearResults();
}

int32_t TOldIntersect::AddPoint(double X, double Y, double Attr, int32_t Vertex) {
  if (fSpisPoints.NumbPoints == INT32_MAX ||
      !GrowArray(fSpisPoints.Point, fSpisPoints.NumbPointsMem, fSpisPoints.NumbPoints + 1))
    return 0;
  const int32_t n = ++fSpisPoints.NumbPoints;
  fSpisPoints.Point[n - 1] = TElPoint{n, X, Y, Attr, Vertex};
  if (X < fGabarit.Xmin) fGabarit.Xmin = X;
  if (X > fGabarit.Xmax) fGabarit.Xmax = X;
  if (Y < fGabarit.Ymin) fGabarit.Ymin = Y;
  if (Y > fGabarit.Ymax) fGabarit.Ymax = Y;
  return n;
}

bool TOldIntersect::AddEdge(int32_t N1, int32_t N2, int32_t EndFlag, int32_t Group, double LineID) {
  if (fSpisEdges.NumbEdges == INT32_MAX ||
      !GrowArray(fSpisEdges.Edges, fSpisEdges.NumbEdgesMem, fSpisEdges.NumbEdges + 1))
    return false;
  TElEdge e{};
  e.N1 = N1;
  e.N2 = N2;
  e.NLeft = 0;
  e.NRight = EndFlag;
  e.NumbLine = Group;
  e.FlagLeft = false;
  e.FlagRight = true;
  e.NLeftOut = 0;
  std::memcpy(&e.Reserv1, &LineID, sizeof LineID);
  fSpisEdges.Edges[fSpisEdges.NumbEdges++] = e;
  return true;
}

bool TOldIntersect::AddLine(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t CountPoly,
                         double Attr, int32_t Group, int32_t IDObject) {
  if (CountPoly < 1 || !Metric || !ArrayCount) return false;
  fNumbLine = IDObject != 0 ? IDObject : fNumbLine + 1;
  const double lineID = fNumbLine;
  int64_t S = 0;
  for (int32_t p = 0; p < CountPoly; ++p) {
    const int32_t n = std::max(ArrayCount[p], 0);
    if (n >= 2) {
      const TPointDouble* pts = Metric + S;
      const TPointDouble first = pts[0];
      const int32_t F = AddPoint(first.X, first.Y, Attr, int32_t(S + 1));
      if (F == 0) return false;
      int32_t prev = F;
      for (int32_t j = 2; j <= n; ++j) {
        const int32_t flag = (j == 2 || j == n) ? 1 : 0;
        const TPointDouble q = pts[j - 1];
        if (j == n && SameXY(q, first)) {
          if (!AddEdge(prev, F, flag, Group, lineID)) return false;
        } else {
          const int32_t k = AddPoint(q.X, q.Y, Attr, int32_t(S + j));
          if (k == 0 || !AddEdge(prev, k, flag, Group, lineID)) return false;
          prev = k;
        }
      }
    }
    S += n;
  }
  return true;
}

void TOldIntersect::SetupFrames(double cell) {
  const double w = fGabarit.Xmax - fGabarit.Xmin, h = fGabarit.Ymax - fGabarit.Ymin;
  fNfrX = int32_t(std::min(std::trunc(w / cell), double(kMaxFrames - 1))) + 1;
  fNfrY = int32_t(std::min(std::trunc(h / cell), double(kMaxFrames - 1))) + 1;
  fLfrX = w / fNfrX;
  fLfrY = h / fNfrY;
}

void TOldIntersect::FramesOf(double X, double Y, int32_t& ix, int32_t& iy) const {
  const double fx = std::trunc((X - fGabarit.Xmin) / fLfrX) + 1;
  const double fy = std::trunc((Y - fGabarit.Ymin) / fLfrY) + 1;
  // A coordinate that is not a number goes to the first frame.
  ix = !(fx >= 1) ? 1 : (fx > fNfrX ? fNfrX : int32_t(fx));
  iy = !(fy >= 1) ? 1 : (fy > fNfrY ? fNfrY : int32_t(fy));
}

bool TOldIntersect::BuildPointGrid() {
  cont_detail::FreeBlock(fSpisFramesPoints.Frames);
  cont_detail::FreeBlock(fFramePointItems);
  fSpisFramesPoints = TSpisFrames{};
  fFramePointItems = nullptr;
  const int32_t nf = fNfrX * fNfrY;
  auto* frames = static_cast<TElFrame*>(cont_detail::ReallocBlock(nullptr, nf, sizeof(TElFrame)));
  const int32_t np = fSpisPoints.NumbPoints;
  auto* items = static_cast<int32_t*>(cont_detail::ReallocBlock(nullptr, std::max(np, 1), sizeof(int32_t)));
  if (!frames || !items) {
    cont_detail::FreeBlock(frames);
    cont_detail::FreeBlock(items);
    return false;
  }
  std::memset(static_cast<void*>(frames), 0, size_t(nf) * sizeof(TElFrame));
  std::vector<int32_t>& frameOf = fWorkFrameOf;
  frameOf.resize(static_cast<size_t>(np));
  for (int32_t i = 0; i < np; ++i) {
    int32_t ix, iy;
    FramesOf(fSpisPoints.Point[i].X, fSpisPoints.Point[i].Y, ix, iy);
    const int32_t f = ix + (iy - 1) * fNfrX;
    frameOf[size_t(i)] = f;
    ++frames[f - 1].Count;
  }
  // One block, frame after frame, each frame's run exactly its size.
  int32_t off = 0;
  for (int32_t f = 0; f < nf; ++f) {
    TElFrame& fr = frames[f];
    fr.FlagFree = true;  // the rest stays zero, as the triangulation expects of a new frame
    fr.CountMem = fr.Count;
    fr.Items = items + off;
    off += fr.Count;
    fr.Count = 0;
  }
  for (int32_t i = 0; i < np; ++i) {
    TElFrame& fr = frames[frameOf[size_t(i)] - 1];
    fr.Items[fr.Count++] = i + 1;
  }
  fSpisFramesPoints.Frames = frames;
  fSpisFramesPoints.NumbFrOb = nf;
  fSpisFramesPoints.NumbFrX = fNfrX;
  fSpisFramesPoints.NumbFrY = fNfrY;
  fFramePointItems = items;
  return true;
}

bool TOldIntersect::BuildEdgeGrid() {
  cont_detail::FreeBlock(fSpisFramesEdges.Frames);
  cont_detail::FreeBlock(fFrameEdgeItems);
  fSpisFramesEdges = TSpisFramesEdges{};
  fFrameEdgeItems = nullptr;
  const int32_t nf = fNfrX * fNfrY;
  auto* frames = static_cast<TElFrameEdges*>(cont_detail::ReallocBlock(nullptr, nf, sizeof(TElFrameEdges)));
  if (!frames) return false;
  std::memset(static_cast<void*>(frames), 0, size_t(nf) * sizeof(TElFrameEdges));
  for (int32_t f = 0; f < nf; ++f) {
    const int32_t ix = f % fNfrX, iy = f / fNfrX;
    frames[f].Gab = TGabarit{fGabarit.Xmin + ix * fLfrX, fGabarit.Ymin + iy * fLfrY,
                             fGabarit.Xmin + (ix + 1) * fLfrX, fGabarit.Ymin + (iy + 1) * fLfrY};
  }
  // A frame's rectangle is widened by a hair when an edge is tested against
  // it, so that rounding of the frame numbers at a frame border can never
  // leave a crossing in a frame that lacks one of its edges.
  const double hx = fLfrX * 1e-9, hy = fLfrY * 1e-9;
  std::vector<std::pair<int32_t, int32_t>>& filed = fWorkFiled;  // (frame, edge)
  filed.clear();
  filed.reserve(size_t(fSpisEdges.NumbEdges) * 2);
  const TElPoint* pts = fSpisPoints.Point;
  for (int32_t e = 0; e < fSpisEdges.NumbEdges; ++e) {
    const TElEdge& E = fSpisEdges.Edges[e];
    if (E.N1 == 0 || E.N2 == 0) continue;
    const TPointDouble a{pts[E.N1 - 1].X, pts[E.N1 - 1].Y}, b{pts[E.N2 - 1].X, pts[E.N2 - 1].Y};
    int32_t ix1, iy1, ix2, iy2;
    FramesOf(a.X, a.Y, ix1, iy1);
    FramesOf(b.X, b.Y, ix2, iy2);
    if (ix1 == ix2 && iy1 == iy2) {
      filed.emplace_back(ix1 + (iy1 - 1) * fNfrX, e + 1);
      continue;
    }
    if (ix1 > ix2) std::swap(ix1, ix2);
    if (iy1 > iy2) std::swap(iy1, iy2);
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    for (int32_t ix = ix1; ix <= ix2; ++ix) {
      // Only the frames of this column near the edge's stretch in it are
      // tried (one frame more on either side), not the whole block: a long
      // slanting edge passes through few frames of its block.
      int32_t jy1 = iy1, jy2 = iy2;
      if (dx != 0 && iy1 != iy2) {
        const double cx0 = fGabarit.Xmin + (ix - 1) * fLfrX - hx, cx1 = fGabarit.Xmin + ix * fLfrX + hx;
        double t0 = (cx0 - a.X) / dx, t1 = (cx1 - a.X) / dx;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::clamp(t0, 0.0, 1.0);
        t1 = std::clamp(t1, 0.0, 1.0);
        const double ya = a.Y + t0 * dy, yb = a.Y + t1 * dy;
        int32_t kx, ky1, ky2;
        FramesOf(cx0 + hx, std::min(ya, yb), kx, ky1);
        FramesOf(cx0 + hx, std::max(ya, yb), kx, ky2);
        jy1 = std::max(iy1, ky1 - 1);
        jy2 = std::min(iy2, ky2 + 1);
      }
      for (int32_t iy = jy1; iy <= jy2; ++iy) {
        const int32_t f = ix + (iy - 1) * fNfrX;
        const TGabarit& g = frames[f - 1].Gab;
        const double x0 = g.Xmin - hx, x1 = g.Xmax + hx, y0 = g.Ymin - hy, y1 = g.Ymax + hy;
        // The corners of the frame must not all lie strictly on one side of
        // the edge's line (the box test is met within the block).
        const double s1 = dx * (y0 - a.Y) - (x0 - a.X) * dy;
        const double s2 = dx * (y1 - a.Y) - (x0 - a.X) * dy;
        const double s3 = dx * (y0 - a.Y) - (x1 - a.X) * dy;
        const double s4 = dx * (y1 - a.Y) - (x1 - a.X) * dy;
        const bool allPos = s1 > 0 && s2 > 0 && s3 > 0 && s4 > 0;
        const bool allNeg = s1 < 0 && s2 < 0 && s3 < 0 && s4 < 0;
        if (allPos || allNeg) continue;
        filed.emplace_back(f, e + 1);
      }
    }
  }
  auto* items = static_cast<int32_t*>(
      cont_detail::ReallocBlock(nullptr, std::max<int64_t>(int64_t(filed.size()), 1), sizeof(int32_t)));
  if (!items || filed.size() > size_t(INT32_MAX)) {
    cont_detail::FreeBlock(items);
    cont_detail::FreeBlock(frames);
    return false;
  }
  for (const auto& fe : filed) ++frames[fe.first - 1].Count;
  int32_t off = 0;
  for (int32_t f = 0; f < nf; ++f) {
    frames[f].CountMem = frames[f].Count;
    frames[f].Items = items + off;
    off += frames[f].Count;
    frames[f].Count = 0;
  }
  // Edges were filed in ascending order, so each frame lists them so too.
  for (const auto& fe : filed) {
    TElFrameEdges& fr = frames[fe.first - 1];
    fr.Items[fr.Count++] = fe.second;
  }
  fSpisFramesEdges.Frames = frames;
  fSpisFramesEdges.NumbFrOb = nf;
  fSpisFramesEdges.NumbFrX = fNfrX;
  fSpisFramesEdges.NumbFrY = fNfrY;
  fFrameEdgeItems = items;
  return true;
}

bool TOldIntersect::VerifyCrossMod(int32_t FlagInt, bool FlagFast, TSpisok* Spis) {
  (void)FlagFast;
  // Results of an earlier run must never be read as this run's.
  ClearResults();
  if (Spis) Spis->Clear();
  if (fSpisPoints.NumbPoints == 0) return false;
  if (!BuildGrids(false)) return false;
  SearchCrossings(FlagInt, Spis);
  fSpisCross1.CopyFrom(fSpisCross);
  fSpisCross2.CopyFrom(fSpisCross);
  return true;
}

bool TOldIntersect::BuildGrids(bool OneFrame) {
  const int32_t PointsFrame = fNumbPointsFrame;
  const int32_t np = fSpisPoints.NumbPoints;
  const int32_t n = std::max(np / PointsFrame, 1);
  const double w = fGabarit.Xmax - fGabarit.Xmin, h = fGabarit.Ymax - fGabarit.Ymin;
  const double area = w * h;
  if (area == 0 || !std::isfinite(area)) {
    if (!OneFrame) return false;
    fNfrX = fNfrY = 1;
    fLfrX = fLfrY = 1;
    return BuildPointGrid() && BuildEdgeGrid();
  }
  double cell = std::sqrt(area / n);
  SetupFrames(cell);
  if (!BuildPointGrid()) return false;

  int64_t sum = 0;
  int32_t frames2 = 0;
  for (int32_t f = 0; f < fSpisFramesPoints.NumbFrOb; ++f) {
    const int32_t c = fSpisFramesPoints.Frames[f].Count;
    if (c >= 2) {
      sum += c;
      ++frames2;
    }
  }
  if (frames2 > 0) {
    const double mean = double(sum) / frames2;
    if (mean > 1.5 * PointsFrame) {
      cell = cell / ((mean / PointsFrame) / 1.3);
      SetupFrames(cell);
      if (!BuildPointGrid()) return false;
    }
  }
  return BuildEdgeGrid();
}

namespace {

inline double Orient(const TPointDouble& a, const TPointDouble& b, const TPointDouble& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}
inline bool InBox(const TPointDouble& p, const TPointDouble& a, const TPointDouble& b) {
  return p.X >= std::min(+a.X, +b.X) && p.X <= std::max(+a.X, +b.X) && p.Y >= std::min(+a.Y, +b.Y) &&
         p.Y <= std::max(+a.Y, +b.Y);
}

}  // namespace

int32_t TOldIntersect::MeetEdges(int32_t Pairs, std::vector<TEdgeMeet>& Out) {
  Out.clear();
  if (fSpisPoints.NumbPoints == 0 || fSpisEdges.NumbEdges == 0) return 0;
  if (!BuildGrids(true)) return -1;
  const TElPoint* pts = fSpisPoints.Point;
  const TElEdge* edges = fSpisEdges.Edges;
  // What the search reads of an edge, gathered once; edges of no length
  // take part in nothing.
  const int32_t ne = fSpisEdges.NumbEdges;
  std::vector<double>& box = fWorkBox;
  std::vector<int32_t>& group = fWorkGroup;
  box.assign(4 * (static_cast<size_t>(ne) + 1), 0);
  group.assign(static_cast<size_t>(ne) + 1, 0);
  for (int32_t e = 1; e <= ne; ++e) {
    const TElEdge& E = edges[e - 1];
    if (E.N1 == 0 || E.N2 == 0) continue;
    const TElPoint& a = pts[E.N1 - 1];
    const TElPoint& b = pts[E.N2 - 1];
    if (a.X == b.X && a.Y == b.Y) continue;
    const int32_t g = E.NumbLine;
    if (g != 1 && g != 2) continue;
    double* B = &box[4 * size_t(e)];
    B[0] = std::min(+a.X, +b.X);
    B[1] = std::min(+a.Y, +b.Y);
    B[2] = std::max(+a.X, +b.X);
    B[3] = std::max(+a.Y, +b.Y);
    group[size_t(e)] = g;
  }
  // The pairs of every frame whose boxes meet, each pair once (an edge pair
  // may share several frames).
  std::vector<uint64_t>& cand = fWorkPairs;
  std::vector<int32_t>& g1 = fWorkG1;
  std::vector<int32_t>& g2 = fWorkG2;
  cand.clear();
  for (int32_t f = 0; f < fSpisFramesEdges.NumbFrOb; ++f) {
    const TElFrameEdges& fr = fSpisFramesEdges.Frames[f];
    if (fr.Count < 2) continue;
    // The frame's edges of each group, so that pairs of unwanted kinds are
    // never looked at.
    g1.clear();
    g2.clear();
    for (int32_t j = 0; j < fr.Count; ++j) {
      const int32_t e = fr.Items[j];
      const int32_t g = group[size_t(e)];
      if (g == 1) g1.push_back(e);
      else if (g == 2) g2.push_back(e);
    }
    auto tryPair = [&](int32_t e1, int32_t e2) {
      const double* b1 = &box[4 * size_t(e1)];
      const double* b2 = &box[4 * size_t(e2)];
      if (b1[2] < b2[0] || b2[2] < b1[0] || b1[3] < b2[1] || b2[3] < b1[1]) return;
      const uint32_t lo = uint32_t(std::min(e1, e2)), hi = uint32_t(std::max(e1, e2));
      cand.push_back(uint64_t(lo) << 32 | hi);
    };
    if (Pairs & 1)
      for (size_t j = 0; j < g1.size(); ++j)
        for (size_t k = j + 1; k < g1.size(); ++k) tryPair(g1[j], g1[k]);
    if (Pairs & 4)
      for (size_t j = 0; j < g2.size(); ++j)
        for (size_t k = j + 1; k < g2.size(); ++k) tryPair(g2[j], g2[k]);
    if (Pairs & 2)
      for (const int32_t a : g1)
        for (const int32_t b : g2) tryPair(a, b);
  }
  std::sort(cand.begin(), cand.end());
  cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
  auto groupOf = [&](int32_t e) { return group[size_t(e)]; };
  auto ends = [&](int32_t e, TPointDouble& a, TPointDouble& b) {
    const TElEdge& E = edges[e - 1];
    a = TPointDouble{pts[E.N1 - 1].X, pts[E.N1 - 1].Y};
    b = TPointDouble{pts[E.N2 - 1].X, pts[E.N2 - 1].Y};
  };
  auto put = [&](int32_t e, const TPointDouble& P) {
    const TElEdge& E = edges[e - 1];
    Out.push_back(TEdgeMeet{P, E.NumbLine, EdgeLineID(E), pts[E.N1 - 1].NumbLine});
  };
  // The pair (e, f) taken with e as the first edge.
  auto meet = [&](int32_t e, int32_t f) {
    TPointDouble ea, eb, fa, fb;
    ends(e, ea, eb);
    ends(f, fa, fb);
    if (std::max(+ea.X, +eb.X) < std::min(+fa.X, +fb.X) || std::max(+fa.X, +fb.X) < std::min(+ea.X, +eb.X) ||
        std::max(+ea.Y, +eb.Y) < std::min(+fa.Y, +fb.Y) || std::max(+fa.Y, +fb.Y) < std::min(+ea.Y, +eb.Y))
      return false;
    const double dfa = Orient(ea, eb, fa), dfb = Orient(ea, eb, fb);
    const double dea = Orient(fa, fb, ea), deb = Orient(fa, fb, eb);
    bool found = false;
    auto onF = [&](const TPointDouble& p) {
      found = true;
      if (!SameXY(p, fa) && !SameXY(p, fb)) put(f, p);
    };
    auto onE = [&](const TPointDouble& p) {
      found = true;
      if (!SameXY(p, ea) && !SameXY(p, eb)) put(e, p);
    };
    if (dea == 0 && InBox(ea, fa, fb)) onF(ea);
    if (deb == 0 && InBox(eb, fa, fb)) onF(eb);
    if (dfa == 0 && InBox(fa, ea, eb)) onE(fa);
    if (dfb == 0 && InBox(fb, ea, eb)) onE(fb);
    if (found) return true;
    if (((dfa > 0 && dfb < 0) || (dfa < 0 && dfb > 0)) && ((dea > 0 && deb < 0) || (dea < 0 && deb > 0))) {
      const long double t = static_cast<long double>(dea) / (static_cast<long double>(dea) - deb);
      TPointDouble x{static_cast<double>(ea.X + t * (static_cast<long double>(eb.X) - ea.X)),
                     static_cast<double>(ea.Y + t * (static_cast<long double>(eb.Y) - ea.Y))};
      // Held within both boxes, so that the order along each edge stays
      // sound.
      x.X = std::clamp(+x.X, std::max(std::min(+ea.X, +eb.X), std::min(+fa.X, +fb.X)),
                       std::min(std::max(+ea.X, +eb.X), std::max(+fa.X, +fb.X)));
      x.Y = std::clamp(+x.Y, std::max(std::min(+ea.Y, +eb.Y), std::min(+fa.Y, +fb.Y)),
                       std::min(std::max(+ea.Y, +eb.Y), std::max(+fa.Y, +fb.Y)));
      onE(x);
      onF(x);
      return true;
    }
    return false;
  };
  int32_t count = 0;
  for (const uint64_t c : cand) {
    int32_t e = int32_t(c >> 32), f = int32_t(c & 0xFFFFFFFFu);
    const int32_t ge = groupOf(e), gf = groupOf(f);
    if (ge == gf && ge == 1) {
      // Both ways: the crossing is computed on each edge in turn.
      const bool m1 = meet(e, f);
      const bool m2 = meet(f, e);
      count += m1 + m2;
      continue;
    }
    if (ge == 2 && gf == 1) std::swap(e, f);
    count += meet(e, f);
  }
  return count;
}

void TOldIntersect::SearchCrossings(int32_t FlagInt, TSpisok* Spis) {
  ClearResults();
  if (Spis) Spis->Clear();
  const int32_t ne = fSpisEdges.NumbEdges;
  if (ne == 0 || fSpisPoints.NumbPoints == 0) return;

  std::vector<EdgeInfo> info(static_cast<size_t>(ne));
  const TElPoint* pts = fSpisPoints.Point;
  for (int32_t e = 0; e < ne; ++e) {
    const TElEdge& E = fSpisEdges.Edges[e];
    EdgeInfo& I = info[size_t(e)];
    I.valid = E.N1 != 0 && E.N2 != 0;
    if (!I.valid) continue;
    I.a = TPointDouble{pts[E.N1 - 1].X, pts[E.N1 - 1].Y};
    I.b = TPointDouble{pts[E.N2 - 1].X, pts[E.N2 - 1].Y};
    I.xmin = std::min(+I.a.X, +I.b.X);
    I.xmax = std::max(+I.a.X, +I.b.X);
    I.ymin = std::min(+I.a.Y, +I.b.Y);
    I.ymax = std::max(+I.a.Y, +I.b.Y);
    I.lineID = EdgeLineID(E);
    I.lineRound = int64_t(std::nearbyint(I.lineID));
    I.n1 = E.N1;
    I.n2 = E.N2;
    I.num = e + 1;
    I.endFlag = E.NRight;
    I.group = E.NumbLine;
    I.endPoint = E.N2;
    I.loc = E.N1 > E.N2 ? pts[E.N1 - 1].NumbLine + 1 : pts[E.N2 - 1].NumbLine;
  }

  std::string lineKey;
  auto lineNew = [&](const std::string& key, const EdgeInfo& e) {
    lineKey = key;
    lineKey.append(reinterpret_cast<const char*>(&e.group), sizeof e.group);
    lineKey.append(reinterpret_cast<const char*>(&e.lineID), sizeof e.lineID);
    return fIndex.insert(lineKey).second;
  };
  auto record = [&](const TPointDouble& P, const EdgeInfo& e1, const EdgeInfo& e2) {
    const std::string key = PointKey(P);
    // Filed per line: the pair that meets a point first records it, and a
    // later pair records it again only for a line that has not had it yet,
    // so where three or more lines cross every one of them gets the point.
    const bool new1 = lineNew(key, e1);
    const bool new2 = lineNew(key, e2);
    if (!new1 && !new2) return;
    fSpisCross.AddVal(P);
    fSpisCrossID1.AddVal(TPointDouble{double(e1.group), e1.lineID});
    fSpisCrossID2.AddVal(TPointDouble{double(e2.group), e2.lineID});
    fSpisCrossInd1.AddVal(e1.endPoint);
    fSpisCrossInd2.AddVal(e2.endPoint);
    fSpisCrossLoc1.AddVal(e1.loc);
    fSpisCrossLoc2.AddVal(e2.loc);
    if (Spis && fIndexPoint.insert(key).second) {
      Spis->Add(TElSpis{e1.group, int32_t(e1.lineID), e1.loc, P.X, P.Y});
    }
  };
  auto onSeg = [](const TPointDouble& p, const EdgeInfo& e, bool endsToo) {
    const int32_t c = ClassifyPointSegment(p.X, p.Y, e.a.X, e.a.Y, e.b.X, e.b.Y);
    return c == 5 || (endsToo && (c == 6 || c == 7));
  };

  for (int32_t f = 0; f < fSpisFramesEdges.NumbFrOb; ++f) {
    const TElFrameEdges& fr = fSpisFramesEdges.Frames[f];
    if (fr.Count < 2) continue;
    for (int32_t j = 0; j < fr.Count; ++j) {
      const EdgeInfo& e1 = info[size_t(fr.Items[j] - 1)];
      if (!e1.valid) continue;
      for (int32_t k = j + 1; k < fr.Count; ++k) {
        const EdgeInfo& e2 = info[size_t(fr.Items[k] - 1)];
        if (!e2.valid) continue;
        const bool sameLine = e1.lineRound == e2.lineRound;
        if (FlagInt == 1 && !sameLine) continue;
        if (FlagInt >= 2 && sameLine) continue;
        if (e1.xmax < e2.xmin || e1.xmin > e2.xmax || e1.ymax < e2.ymin || e1.ymin > e2.ymax) continue;
        const TPointDouble &p1a = e1.a, &p1b = e1.b, &p2a = e2.a, &p2b = e2.b;
        if ((SameXY(p1a, p2a) && SameXY(p1b, p2b)) || (SameXY(p1a, p2b) && SameXY(p1b, p2a))) {
          record(p1a, e1, e2);
          continue;
        }
        const bool shareEnd = SameXY(p1a, p2a) || SameXY(p1b, p2b) || SameXY(p1a, p2b) || SameXY(p1b, p2a);
        if (e1.endFlag && e2.endFlag && shareEnd) continue;
        // Neighbours along one part meet at their common vertex only; edges
        // that merely follow each other in number (the last of one part and
        // the first of the next) are examined in full.
        const bool neighbours =
            sameLine && std::abs(e1.num - e2.num) == 1 && (e1.n2 == e2.n1 || e2.n2 == e1.n1);
        if (neighbours) {
          if (onSeg(p1a, e2, false)) record(p1a, e1, e2);
          else if (onSeg(p1b, e2, false)) record(p1b, e1, e2);
          else if (onSeg(p2a, e1, false)) record(p2a, e1, e2);
          else if (onSeg(p2b, e1, false)) record(p2b, e1, e2);
          continue;
        }
        bool any = false;
        if (onSeg(p1a, e2, true)) any = true, record(p1a, e1, e2);
        if (onSeg(p1b, e2, true)) any = true, record(p1b, e1, e2);
        if (onSeg(p2a, e1, true)) any = true, record(p2a, e1, e2);
        if (onSeg(p2b, e1, true)) any = true, record(p2b, e1, e2);
        if (!any) {
          TPointDouble P;
          if (CrossSegments(p1a, p1b, p2a, p2b, P)) record(P, e1, e2);
        }
      }
    }
  }
  fIndex.clear();
  fIndexPoint.clear();
}

namespace {

// Steps shared by both sorts, from the collected entries on.
bool PassEntries(T3DoubleCont& entries, const TDoubleDoubleCont& points, const TElPoint* pts,
                 int32_t nPts, TDoubleDoubleCont& outPts, TIntCont& outInd) {
  if (entries.Count() == 0) return false;
  (void)entries.MySort(3);  // refused only for fewer than two entries, which are in order
  // Neighbours equal in all three values are one entry.
  std::vector<TXYZ> e;
  e.reserve(size_t(entries.Count()));
  for (int32_t i = 1; i <= entries.Count(); ++i) {
    const TXYZ v = entries.GetVal(i);
    if (!e.empty() && e.back().X == v.X && e.back().Y == v.Y && e.back().Z == v.Z) continue;
    e.push_back(v);
  }
  int64_t hi = int64_t(e.size()) - 1;
  std::vector<size_t> group;
  std::vector<TPointDouble> passed;
  while (hi >= 0) {
    int64_t lo = hi;
    while (lo > 0 && e[size_t(lo - 1)].Y == e[size_t(hi)].Y) --lo;
    group.clear();
    for (int64_t i = lo; i <= hi; ++i) group.push_back(size_t(i));
    const int32_t endPt = int32_t(e[size_t(hi)].Y);
    if (group.size() == 1) {
      const TXYZ& v = e[group[0]];
      outPts.AddVal(points.GetVal(int32_t(v.X)));
      outInd.AddVal(int32_t(v.Z));
    } else {
      const TPointDouble E = (endPt >= 1 && endPt <= nPts) ? TPointDouble{pts[endPt - 1].X, pts[endPt - 1].Y}
                                                          : TPointDouble{0, 0};
      passed.clear();
      while (!group.empty()) {
        size_t best = 0;
        double bestD = 0;
        for (size_t g = 0; g < group.size(); ++g) {
          const double d = CalcDist2Points(points.GetVal(int32_t(e[group[g]].X)), E);
          if (g == 0 || d < bestD) {
            best = g;
            bestD = d;
          }
        }
        const TXYZ v = e[group[best]];
        group.erase(group.begin() + int64_t(best));
        if (bestD == 0) continue;  // the edge's own end vertex
        const TPointDouble P = points.GetVal(int32_t(v.X));
        // Several lines through one point give one line several entries of
        // it on one edge: it is inserted once.
        bool dup = false;
        for (const TPointDouble& q : passed) dup = dup || SameXY(q, P);
        if (dup) continue;
        passed.push_back(P);
        outPts.AddVal(P);
        outInd.AddVal(int32_t(v.Z));
      }
    }
    hi = lo - 1;
  }
  return true;
}

}  // namespace

bool TOldIntersect::SortCrossForInsert(int32_t Group, double IDObject) {
  if (fSpisCross.Count() == 0) return false;
  fSpisCrossSort.Clear();
  fSpisCrossIndSort.Clear();
  fSpisCrossSortBuf1.Clear();
  fSpisCrossSortBuf2.Clear();
  fSpisCrossSortBufCurr.Clear();
  const double g = Group;
  for (int32_t i = 1; i <= fSpisCross.Count(); ++i) {
    // Read by value: after a consuming sort these lists are shorter.
    const TPointDouble id1 = fSpisCrossID1.GetVal(i), id2 = fSpisCrossID2.GetVal(i);
    if (id1.X == g && id1.Y == IDObject)
      fSpisCrossSortBufCurr.AddVal(TXYZ{double(i), double(fSpisCrossInd1.GetValue(i)), double(fSpisCrossLoc1.GetValue(i))});
    if (id2.X == g && id2.Y == IDObject)
      fSpisCrossSortBufCurr.AddVal(TXYZ{double(i), double(fSpisCrossInd2.GetValue(i)), double(fSpisCrossLoc2.GetValue(i))});
  }
  return PassEntries(fSpisCrossSortBufCurr, fSpisCross, fSpisPoints.Point, fSpisPoints.NumbPoints, fSpisCrossSort, fSpisCrossIndSort);
}

bool TOldIntersect::SortCrossForInsertWithDel(int32_t Group, double IDObject) {
  if (fSpisCross.Count() == 0) return false;
  fSpisCrossSort.Clear();
  fSpisCrossIndSort.Clear();
  fSpisCrossSortBuf1.Clear();
  fSpisCrossSortBuf2.Clear();
  fSpisCrossSortBufCurr.Clear();
  fSpisCrossBuf.Clear();
  const double g = Group;
  // Moves the matching entries of one consumable list to the buffer and
  // closes the gaps in one pass.
  auto consume = [&](TDoubleDoubleCont& cross, TDoubleDoubleCont& ids, TIntCont& inds, TIntCont& locs) {
    const int32_t n = cross.Count();
    TPointDouble* c = cross.GetPointerToMetric();
    TPointDouble* id = ids.GetPointerToMetric();
    int32_t* ind = inds.GetPointerToData();
    int32_t* loc = locs.GetPointerToData();
    if (ids.Count() < n || inds.Count() < n || locs.Count() < n) return;
    int32_t w = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (id[i].X == g && id[i].Y == IDObject) {
        fSpisCrossBuf.AddVal(c[i]);
        fSpisCrossSortBufCurr.AddVal(TXYZ{double(fSpisCrossBuf.Count()), double(ind[i]), double(loc[i])});
        continue;
      }
      c[w] = c[i];
      id[w] = id[i];
      ind[w] = ind[i];
      loc[w] = loc[i];
      ++w;
    }
    if (w < n) {
      // The tail w + 1 .. n of lists n long: never refused.
      (void)cross.DelPoints(w + 1, n);
      (void)ids.DelPoints(w + 1, n);
      (void)inds.DelArrVal(w + 1, n);
      (void)locs.DelArrVal(w + 1, n);
    }
  };
  consume(fSpisCross1, fSpisCrossID1, fSpisCrossInd1, fSpisCrossLoc1);
  consume(fSpisCross2, fSpisCrossID2, fSpisCrossInd2, fSpisCrossLoc2);
  return PassEntries(fSpisCrossSortBufCurr, fSpisCrossBuf, fSpisPoints.Point, fSpisPoints.NumbPoints, fSpisCrossSort, fSpisCrossIndSort);
}

}  // namespace old_finder
