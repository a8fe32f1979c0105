// TTriangle: the one height engine. A constrained triangulated irregular
// network is built from height points and height lines (contours and other
// lines carrying one height) by an advancing front: every directed edge gets
// at most one triangle on its left, made with the point that sees the edge
// under the largest angle; sides that would cross an existing edge are
// refused, so constraint lines stay edges. A uniform frame grid keeps the
// search for candidates and for crossed edges local.
//
// Points, edges and triangles are kept as packed records (the edges file
// stores the first two byte for byte); lists are 1-based and the list heads
// point at element 1.
//
// TStat, a small statistics class, lives here too; TTriangle owns two.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/WorkBlocks.h"

class IProgress;
class ISFFile;
namespace tin_detail {
struct TWorkGrid;
}

// The records (TElPoint, TElEdge, TElTriangle, TElFrame, TElFrameEdges) and
// the list heads (TSpisPoints, ...) are the kernel's (MyTypes.h). A point is
// live while Tag > 0; an edge N1 -> N2 is removed when both are 0, its left
// side is where (N2 - N1) x (P - N1) > 0, and NLeft holds the third vertex
// of the triangle on the left or a code: 0 not yet worked, -1 no candidate,
// -2 none admissible, -3 closed by a triangle built from another edge (its
// third vertex in NLeftOut).
static_assert(sizeof(TElPoint) == 32 && sizeof(TElEdge) == 34, "stored in edges files");
static_assert(sizeof(TElTriangle) == 12, "packed triangle");

namespace tin_detail {
// The blocks of one build (some twenty large arrays at once) and of the
// lists it leaves, kept for the next build on the thread. Null once the
// thread's pool is gone: lists freed after it (a network held in a static
// object) go straight back to the system.
inline thread_local bool tBlockPoolGone = false;
struct TBlockPoolOwner {
  workblocks::TBlockPool Pool{48};
  ~TBlockPoolOwner() { tBlockPoolGone = true; }
};
inline workblocks::TBlockPool* BlockPool() {
  if (tBlockPoolGone) return nullptr;
  static thread_local TBlockPoolOwner owner;
  return &owner.Pool;
}
}  // namespace tin_detail

// Storage of the large lists: new elements are left unset (the lists
// reserve room for many more records than they hold, 3.3 edges a point, and
// only the records written are touched), and arrays from a quarter of a
// megabyte on come in large pages from the thread's pool of work blocks
// (those below a few megabytes, left to the heap, were unmapped and faulted
// in again at every build of a hundred thousand points): a network built again
// (a new height set, another pass of the same command) finds the blocks of
// the last build already mapped, where fresh memory would cost a fault and
// the clearing of every page at its first touch, a large share of a build.
template <class T>
struct TNoInitAlloc : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAlloc<U>;
  };
  static constexpr size_t kBig = size_t(256) << 10;
  // A pooled block starts with its size, so that it goes back whole.
  static constexpr size_t kHead = 64;
  static_assert(kHead % alignof(T) == 0 && kHead >= sizeof(size_t), "the head keeps the elements aligned");
  TNoInitAlloc() = default;
  template <class U>
  TNoInitAlloc(const TNoInitAlloc<U>&) {}
  T* allocate(size_t n) {
    if (n > (SIZE_MAX - kHead) / sizeof(T)) throw std::bad_alloc();
    if (n * sizeof(T) >= kBig) {
      const size_t want = n * sizeof(T) + kHead;
      size_t got = want;
      workblocks::TBlockPool* pool = tin_detail::BlockPool();
      void* p = pool ? pool->Take(want, got) : sys::AllocBig(want);
      if (!p) throw std::bad_alloc();
      *static_cast<size_t*>(p) = got;
      return reinterpret_cast<T*>(static_cast<char*>(p) + kHead);
    }
    return std::allocator<T>::allocate(n);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) >= kBig) {
      char* b = reinterpret_cast<char*>(p) - kHead;
      const size_t got = *reinterpret_cast<const size_t*>(b);
      if (workblocks::TBlockPool* pool = tin_detail::BlockPool())
        pool->Give(b, got);
      else
        sys::FreeBig(b, got);
    } else {
      std::allocator<T>::deallocate(p, n);
    }
  }
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using TPointStore = std::vector<TElPoint, TNoInitAlloc<TElPoint>>;
using TEdgeStore = std::vector<TElEdge, TNoInitAlloc<TElEdge>>;

using pSpisPoints = TSpisPoints*;
using pSpisEdges = TSpisEdges*;
using pSpisTriangles = TSpisTriangles*;

// A height that is not a number stops a load from a map with this error;
// the command that started the load shows it.
class EConvertError : public std::exception {
 public:
  explicit EConvertError(std::string Text) : fText(std::move(Text)) {}
  const char* what() const noexcept override { return fText.c_str(); }

 private:
  std::string fText;
};

// Count, sum, sum of squares, extremes and an optional histogram.
class TStat {
 public:
  TStat();
  ~TStat();
  TStat(const TStat&) = delete;
  TStat& operator=(const TStat&) = delete;

  void Clear();
  // False when NumbSection is outside 2..65535.
  [[nodiscard]] bool InitHist(double VMin, double VMax, int32_t NumbSection);
  void AddVal(double Val);
  // False and zeros when empty; Sigma is always 0. At most 1000 section
  // counts are copied into Hist.
  [[nodiscard]] bool GetStat(double& Sr, double& Sigma, double& VMin, double& VMax, TArrInt& Hist) const;

  int32_t Count = 0;
  double Sx = 0, Sx2 = 0, Min = 0, Max = 0;
  bool FlagHist = false;
  std::vector<int32_t> ArrHist;
  int32_t NumbSect = 0;
  double Hmin = 0, Hmax = 0;
};

class TTriangle {
 public:
  TTriangle();
  ~TTriangle();
  TTriangle(const TTriangle&) = delete;
  TTriangle& operator=(const TTriangle&) = delete;

  // Parameters: points per frame cell, cells added around an edge's cells,
  // flat-triangle avoidance, removal of edges outside the contour, crossings
  // of constraint lines turned into vertices.
  [[nodiscard]] bool SetParam(int32_t PointsPerFrame, int32_t Expantion, bool NoEqAttr, bool VerifyContur,
                bool IgnorIntersect);
  [[nodiscard]] bool GetParam(int32_t& PointsPerFrame, int32_t& Expantion, bool& NoEqAttr, bool& VerifyContur,
                bool& IgnorIntersect) const;

  [[nodiscard]] bool ClearSpisPoints();
  [[nodiscard]] bool ClearSpisEdges();
  [[nodiscard]] bool AddPoint(double X, double Y, double Attr);
  // A constraint line of Count parts (sizes in ArrayCount) with one height.
  [[nodiscard]] bool AddLine(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t Count, double Attr);
  [[nodiscard]] bool SetMemForIsxLine(int32_t NumbObj);
  // The boundary: outer ring first, holes after; edges outside it are
  // dropped after triangulating.
  [[nodiscard]] bool SetContur(const TPointDouble* Metric, const int32_t* ArrCount, int32_t Count, double Attr);
  [[nodiscard]] bool SetConturXYH(const TXYZ* Metric, int32_t CountPoints);

  // The triangulation. False: strict mode with crossings (CountCross tells
  // how many), no grid possible, no first edge, a stop requested, or the
  // object already busy with an operation.
  [[nodiscard]] bool TriangleFrame(int32_t& CountCross, IProgress* AProgress);
  // The frame-less variant: smallest circle parameter over all points.
  [[nodiscard]] bool TriangleClassic(IProgress* AProgress);

  [[nodiscard]] bool VerifyEdgeCrossM(TDoubleDoubleCont*& PointerToSpisCross);
  [[nodiscard]] bool FormArrayofSpisPoints();
  // An empty grid, or one of more cells than the largest grid, leaves no
  // edge frames.
  void CreateAndFillEdgeFrame(int32_t frXMax, int32_t frYMax);
  // The cell of a point, clamped into the grid.
  void GetNumbFrameXY(double X, double Y, int32_t& Nx, int32_t& Ny) const;
  pSpisTriangles FormAndGetSpisTriangles();
  [[nodiscard]] bool DelTriangle(int32_t Numb);
  pSpisPoints GetSpisPoints() { return &SpisPoints; }
  pSpisEdges GetSpisEdges() { return &SpisEdges; }
  TSpisFrames GetSpisFrames() const { return SpisFramesPoints; }
  [[nodiscard]] bool SetMemForEdges(int32_t NumbEdges);
  [[nodiscard]] bool SetMemForPoints(int32_t NumbPoints);
  [[nodiscard]] bool VerifyEdgeCross();
  TDoubleDoubleCont& GetSpisCross() { return SpisCross; }
  cArrPolyMetric* GetPointerToIsxLine() { return CrossPoly.GetPointerToMultiMetric(); }
  [[nodiscard]] bool VerifySpisEdges() const;

  // Loading from a map, height lookup and the edges file.
  [[nodiscard]] bool LoadDataFromSF(ISFFile* SFFile);
  [[nodiscard]] bool LoadPointDataFromSF(ISFFile* SFFile);
  [[nodiscard]] bool GetH(double X, double Y, double& H);
  [[nodiscard]] bool SaveEdgesToFile(const std::string& FileName);
  [[nodiscard]] bool LoadEdgesFromFile(const std::string& FileName);

  // Counters of the last build.
  int32_t CountDbl = 0;
  int32_t CountPointOnEdge = 0;
  int32_t CountPointCrossEdge = 0;
  TIntCont OtladSpis;

  int32_t NfrX = 0, NfrY = 0;
  double LfrX = 0, LfrY = 0;
  TGabarit Gabarit;
  // True while an operation runs (the message loop may run meanwhile);
  // every other operation is then refused.
  [[nodiscard]] bool Busy() const { return fBusy; }

 private:
  friend class TTriangleBusy;
  friend class TEdgeSearch;
  friend class TNearSearch;

  // Lists.
  void AppendPoint(double X, double Y, double H, int32_t Line);
  // Known: the pair's edge number when already looked up (0 none), -1 not
  // looked up.
  int32_t AddEdge(int32_t N1, int32_t N2, int32_t Line, int32_t NRight, int32_t Known = -1);
  void AddEdgeAndFile(int32_t N1, int32_t N2, int32_t NRight, int32_t Known = -1);
  void GrowEdges(int32_t Need);
  void ClearPointsImpl();
  void ClearEdgesImpl();
  void MarkClosedChange(int32_t e, bool WasDone);
  [[nodiscard]] bool EdgeDone(const TElEdge& E) const { return (E.NLeft > 0 || E.NLeft == -3) && E.NRight > 0; }

  // Grid.
  [[nodiscard]] bool ComputeGrid(double Cell);
  void CreatePointFrames();
  // The frame when the edge lies in one, else 0.
  int32_t FileEdgeInFrames(int32_t e);
  void AddEdgeToFrame(int32_t f, int32_t e);
  void RemovePointsOnEdges();
  void RemoveDoublePoints();
  void MergeSparseFrames();
  void MergeFrame(int32_t a, int32_t c);
  int32_t CellOf(double X, double Y) const;

  // The network by insertion for inputs it suits: 1 built, 0 stopped or
  // no first edge, -1 not possible (nothing changed; the front builds).
  [[nodiscard]] bool InsertionFits() const;
  int BuildByInsertion(IProgress* AProgress);
  // The loop of the front over the edges in list order (tin/TinLoop.h):
  // Left(e) works the left side of an edge not yet worked (false when it
  // closes it), Right(k) the right side of a line or first edge once the
  // fronts have stopped (true when it built a triangle). False on a stop.
  template <class FLeft, class FRight>
  [[nodiscard]] bool RunFront(IProgress* AProgress, FLeft&& Left, FRight&& Right);

  // The front.
  [[nodiscard]] bool FindFirstEdge(int32_t& N1, int32_t& N2) const;
  [[nodiscard]] bool NextActiveEdge(int32_t& e);
  [[nodiscard]] bool BuildTriangleOnEdge(int32_t e, bool Right);
  [[nodiscard]] bool SegmentTouchesNoEdge(const TElPoint& a, const TElPoint& b, int32_t Active);
  // The edge of the pair U, V (0 none).
  int32_t FindEdge(int32_t U, int32_t V);
  void StartWork();
  void EndWork();
  // Puts the edges a build added into the int64 index.
  void SyncIndex();
  // The new sides A-P (TestAP) and P-B (TestPB) of triangle A, B, P cross
  // no edge.
  [[nodiscard]] bool TriangleSidesFree(int32_t A, int32_t B, int32_t P, bool TestAP = true, bool TestPB = true);
  [[nodiscard]] bool SideFree(int32_t U, int32_t V, int32_t& Found);
  [[nodiscard]] bool TriangleEmpty(int32_t A, int32_t B, int32_t P, const std::vector<TDoubleInt>& Cands,
                     size_t Upto) const;
  [[nodiscard]] bool ChooseCandidateFlat(int32_t A, int32_t B, int32_t& P, int32_t Active);
  [[nodiscard]] bool AnyPointLeftOfHull(int32_t A, int32_t B) const;
  void BuildHull();
  void RemoveEdgesOutsideContur();
  [[nodiscard]] bool AddTriangle(int32_t A, int32_t B, int32_t C);
  [[nodiscard]] bool ConturFrom(TPolyMetric& M, const double* H);
  [[nodiscard]] bool TriangleOfSide(int32_t A, int32_t B, int32_t E, double X, double Y, double& H) const;
  [[nodiscard]] bool LoadFromSF(ISFFile* SF, bool PointsOnly);
  int32_t OtherSide(int32_t U, int32_t V);
  int WalkToPosition(double X, double Y, double& H);
  int WalkFrom(int32_t A, int32_t B, int32_t C, double X, double Y, double& H, int32_t Limit);
  void BuildSides();
  void ForgetSides();

  int32_t NumbPointsFrame = 20;
  int32_t Expand = 1;
  bool FlagNoEqAttr = false;
  bool FlagVerifyContur = true;
  bool FlagIgnorIntersect = true;

  TSpisPoints SpisPoints{0, 0, nullptr};
  TSpisEdges SpisEdges{0, 0, 1, nullptr};
  TSpisTriangles SpisTriangles{0, 0, nullptr};
  void* IndexEdge64 = nullptr;
  void* IndexCurr64 = nullptr;
  void* IndexCurrEdge64 = nullptr;
  void* IndexTriangle64 = nullptr;
  TSpisFrames SpisFramesPoints{0, 0, 0, nullptr};
  TSpisFramesEdges SpisFramesEdges{0, 0, 0, nullptr};
  bool FlagWasAddEdge = false;
  bool FlagWasDelEdges = false;
  TIntCont CurrSpisFrames, CurrSpisEdges;
  TDoubleIntCont CurrSpisPoints, CurrSpisPoints1, CurrSpisPoints2;
  int32_t NumbLine = 0;
  // The contour: points and part sizes; fContur refers into them.
  std::vector<TXYZ> fConturPts;
  std::vector<int32_t> fConturCount;
  TPolyMetric PolyMetric;
  TCrossPolyPolygonM CrossPoly;
  TDoubleCont SpisAttr;
  TStat Stat, StatCurrEdges;
  TDoubleDoubleCont SpisCross;

  // Storage behind the list heads.
  TPointStore fPoints;
  TEdgeStore fEdges;
  std::vector<TElTriangle> fTris;
  std::vector<TElFrame> fFrames;
  std::vector<std::vector<int32_t>> fFrameStore;  // behind TElFrame::Items of a frame grown
  std::vector<int32_t> fFrameFlat;                // behind the other frames' Items, in frame order
  std::vector<TElFrameEdges> fEdgeFrames;
  std::vector<std::vector<int32_t>> fEdgeStore;  // behind TElFrameEdges::Items that grew
  std::vector<int32_t, TNoInitAlloc<int32_t>> fEdgeFlat;  // behind the others

  // Work state of a triangulation: edges still open per point (a point
  // with edges and none open is inside the network and no candidate), the
  // visit stamp of every frame and the live points' convex hull.
  std::vector<int32_t, TNoInitAlloc<int32_t>> fDeg, fOpenDeg;
  std::vector<uint32_t> fFrameStamp;
  uint32_t fStamp = 0;
  std::vector<int32_t> fHull;
  // The work grid and the edges around every point, while building.
  std::unique_ptr<tin_detail::TWorkGrid> fWork;
  // A triangle was built on the right side of an edge (listed apart).
  bool fRightBuilt = false;
  double fMaxEdgeLen2 = 0;  // squared length of the longest live edge, for the height lookup
  // The network covers the convex hull of its points: every edge settled,
  // none removed and no side refused, so a walk that leaves it is outside.
  bool fConvexNet = false;
  bool fCountOnly = false;  // frames count the edges filed, without storing them
  // While counting, the frames of each edge filed in several, in filing order.
  std::vector<int32_t, TNoInitAlloc<int32_t>>* fFramesSeen = nullptr;
  // The edges from this one on are not yet in the int64 index (0 none): a
  // build leaves them to the first operation that looks a pair up.
  int32_t fIndexFrom = 0;
  // For the height lookup, built on first use after the edges change: the
  // neighbours of every point (fSideNbr[fSideOff[p] ..]) with the third
  // vertex of the triangle right of p -> neighbour (0 none), and the
  // counter-clockwise triangle that held the last position found.
  std::vector<int32_t> fSideOff, fSideNbr, fSideThird;
  // While the edge frames are filled: each point's frame column and row
  // (low and high 16 bits).
  std::vector<uint32_t, TNoInitAlloc<uint32_t>> fPointCell;
  // The same cells as found by the last point frames (grid fKeptX by
  // fKeptY), lent to the edge frames while one triangulation runs, whose
  // points and grid stay put from the point frames to the last edge frames.
  std::vector<uint32_t, TNoInitAlloc<uint32_t>> fKeptCell;
  int32_t fKeptX = 0, fKeptY = 0;
  bool fLendCells = false;
  int32_t fLastTri[3] = {0, 0, 0};
  bool fBusy = false;
};

// Marks a TTriangle busy for the length of an operation; the operation is
// refused (Ok false) when the object already is busy.
class TTriangleBusy {
 public:
  explicit TTriangleBusy(TTriangle& T) : fT(T), fOk(!T.fBusy) {
    if (fOk) fT.fBusy = true;
  }
  ~TTriangleBusy() {
    if (fOk) fT.fBusy = false;
  }
  TTriangleBusy(const TTriangleBusy&) = delete;
  TTriangleBusy& operator=(const TTriangleBusy&) = delete;
  [[nodiscard]] bool Ok() const { return fOk; }

 private:
  TTriangle& fT;
  bool fOk;
};

// A load from a map for a command: a height that is not a number is shown
// as an error message and gives False (no exception reaches the command).
[[nodiscard]] bool LoadHeightsShowingErrors(TTriangle& T, ISFFile* SF, bool PointsOnly);
