#include "landscribe/relief/TriangleUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "geokern/api/indices.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "platform/sys/clock.h"
#include "landscribe/relief/tin/TinDetail.h"
#include "landscribe/relief/tin/TinWork.h"
#include "platform/ui/application.h"

using tin_detail::ClampInt;
using tin_detail::Cross;
using tin_detail::EdgeKey;
using tin_detail::kMaxGridSide;

namespace {

constexpr double kMaxDouble = std::numeric_limits<double>::max();
// Growth of the point and edge lists (CalcCountMem): at least 10, at most
// 100000 more, otherwise doubling.
constexpr int32_t kGrowMin = 10;
constexpr int32_t kGrowMax = 100000;
// A free point closer to a constraint edge than this share of the edge's
// length lies on it.
constexpr double kOnEdgeRel = 1e-6;

// By value: the packed records' doubles may not be bound to references.
inline double Dmin(double a, double b) { return a < b ? a : b; }
inline double Dmax(double a, double b) { return a > b ? a : b; }

}  // namespace

// ---------------------------------------------------------------- TStat

TStat::TStat() { Clear(); }
TStat::~TStat() = default;

void TStat::Clear() {
  Count = 0;
  Sx = Sx2 = 0;
  Min = kMaxDouble;
  Max = -kMaxDouble;
  FlagHist = false;
  ArrHist.clear();
}

bool TStat::InitHist(double VMin, double VMax, int32_t NumbSection) {
  if (NumbSection < 2 || NumbSection > 65535) return false;
  FlagHist = true;
  NumbSect = NumbSection;
  Hmin = VMin;
  Hmax = VMax;
  ArrHist.assign(static_cast<size_t>(NumbSection), 0);
  return true;
}

void TStat::AddVal(double Val) {
  ++Count;
  Sx += Val;
  Sx2 += Val * Val;
  Min = std::min(Min, Val);
  Max = std::max(Max, Val);
  if (FlagHist && NumbSect > 0 && Hmax != Hmin) {
    const double s = std::trunc((Val - Hmin) * NumbSect / (Hmax - Hmin)) + 1;
    const int32_t k = ClampInt(s, 1, NumbSect);
    ++ArrHist[static_cast<size_t>(k - 1)];
  }
}

bool TStat::GetStat(double& Sr, double& Sigma, double& VMin, double& VMax, TArrInt& Hist) const {
  Sr = Sigma = VMin = VMax = 0;
  if (Count == 0) return false;
  Sr = Sx / Count;
  VMin = Min;
  VMax = Max;
  if (FlagHist) {
    const size_t n = std::min<size_t>(ArrHist.size(), kMaxCountInArr);
    for (size_t k = 0; k < n; ++k) Hist[k] = ArrHist[k];
  }
  return true;
}

// ---------------------------------------------------------------- lifecycle

TTriangle::TTriangle() {
  Gabarit = {kMaxDouble, kMaxDouble, -kMaxDouble, -kMaxDouble};
  IndexEdge64 = CreateII64();
  IndexCurr64 = CreateII64();
  IndexCurrEdge64 = CreateII64();
  IndexTriangle64 = CreateII64();
  // Constant section counts inside 2..65535: both histograms are set up.
  (void)Stat.InitHist(1, 100, 100);
  (void)StatCurrEdges.InitHist(1, 1000, 1000);
}

TTriangle::~TTriangle() {
  ClearPointsImpl();
  ClearEdgesImpl();
  FreeII64(IndexEdge64);
  FreeII64(IndexCurr64);
  FreeII64(IndexCurrEdge64);
  FreeII64(IndexTriangle64);
}

bool TTriangle::SetParam(int32_t PointsPerFrame, int32_t Expantion, bool NoEqAttr, bool VerifyContur,
                         bool IgnorIntersect) {
  if (fBusy) return false;
  NumbPointsFrame = PointsPerFrame;
  Expand = Expantion;
  FlagNoEqAttr = NoEqAttr;
  FlagVerifyContur = VerifyContur;
  FlagIgnorIntersect = IgnorIntersect;
  return true;
}

bool TTriangle::GetParam(int32_t& PointsPerFrame, int32_t& Expantion, bool& NoEqAttr, bool& VerifyContur,
                         bool& IgnorIntersect) const {
  PointsPerFrame = NumbPointsFrame;
  Expantion = Expand;
  NoEqAttr = FlagNoEqAttr;
  VerifyContur = FlagVerifyContur;
  IgnorIntersect = FlagIgnorIntersect;
  return true;
}

void TTriangle::ClearPointsImpl() {
  NfrX = NfrY = 0;
  fPoints.clear();
  fPoints.shrink_to_fit();
  SpisPoints = {0, 0, nullptr};
  Gabarit = {kMaxDouble, kMaxDouble, -kMaxDouble, -kMaxDouble};
  NumbLine = 0;
  fFrames.clear();
  fFrames.shrink_to_fit();
  fFrameStore.clear();
  fFrameStore.shrink_to_fit();
  fFrameFlat.clear();
  fFrameFlat.shrink_to_fit();
  SpisFramesPoints = {0, 0, 0, nullptr};
  CurrSpisPoints.Clear();
  CurrSpisPoints1.Clear();
  CurrSpisPoints2.Clear();
  fTris.clear();
  fTris.shrink_to_fit();
  SpisTriangles = {0, 0, nullptr};
  fConturPts.clear();
  fConturCount.clear();
  CountPointOnEdge = CountPointCrossEdge = CountDbl = 0;
  OtladSpis.Clear();
  PolyMetric.Clear();
  (void)CrossPoly.SetMemForMultiMetric(0);  // emptying asks no memory
  SpisAttr.ClearAll();
  fHull.clear();
  ForgetSides();
}

void TTriangle::ClearEdgesImpl() {
  fEdges.clear();
  fEdges.shrink_to_fit();
  SpisEdges = {0, 0, 1, nullptr};
  FlagWasAddEdge = FlagWasDelEdges = false;
  ClearII64(IndexEdge64);
  fIndexFrom = 0;
  fEdgeFrames.clear();
  fEdgeFrames.shrink_to_fit();
  fEdgeStore.clear();
  fEdgeStore.shrink_to_fit();
  fEdgeFlat.clear();
  fEdgeFlat.shrink_to_fit();
  SpisFramesEdges = {0, 0, 0, nullptr};
  CurrSpisEdges.Clear();
  SpisCross.Clear();
  (void)CrossPoly.SetMemForMultiMetric(0);  // emptying asks no memory
  SpisAttr.ClearAll();
  fMaxEdgeLen2 = 0;
  fRightBuilt = false;
  ForgetSides();
}

bool TTriangle::ClearSpisPoints() {
  if (fBusy) return false;
  ClearPointsImpl();
  return true;
}

bool TTriangle::ClearSpisEdges() {
  if (fBusy) return false;
  ClearEdgesImpl();
  return true;
}

// ---------------------------------------------------------------- lists

void TTriangle::AppendPoint(double X, double Y, double H, int32_t Line) {
  const int32_t need = SpisPoints.NumbPoints + 1;
  int32_t mem = SpisPoints.NumbPointsMem;
  if (need > mem && CalcCountMem(need, mem, mem, kGrowMin, kGrowMax, 1.0)) {
    fPoints.resize(static_cast<size_t>(mem) + 1);
    SpisPoints.NumbPointsMem = mem;
  }
  SpisPoints.Point = fPoints.data() + 1;
  TElPoint& p = fPoints[static_cast<size_t>(need)];
  p = {need, X, Y, H, Line};
  SpisPoints.NumbPoints = need;
  Gabarit.Xmin = Dmin(Gabarit.Xmin, X);
  Gabarit.Ymin = Dmin(Gabarit.Ymin, Y);
  Gabarit.Xmax = Dmax(Gabarit.Xmax, X);
  Gabarit.Ymax = Dmax(Gabarit.Ymax, Y);
}

bool TTriangle::AddPoint(double X, double Y, double Attr) {
  if (fBusy) return false;
  AppendPoint(X, Y, Attr, 0);
  return true;
}

void TTriangle::GrowEdges(int32_t Need) {
  int32_t mem = SpisEdges.NumbEdgesMem;
  if (Need > mem && CalcCountMem(Need, mem, mem, kGrowMin, kGrowMax, 1.0)) {
    fEdges.resize(static_cast<size_t>(mem) + 1);
    SpisEdges.NumbEdgesMem = mem;
  }
  SpisEdges.Edges = fEdges.data() + 1;
}

void TTriangle::MarkClosedChange(int32_t e, bool WasDone) {
  if (!fWork) return;
  const TElEdge& E = fEdges[static_cast<size_t>(e)];
  if (!WasDone && EdgeDone(E) && E.N1 > 0 && E.N2 > 0) {
    --fOpenDeg[static_cast<size_t>(E.N1)];
    --fOpenDeg[static_cast<size_t>(E.N2)];
    // No new triangle can cross an edge with triangles on both sides
    // without crossing an open edge first: the crossing tests leave it.
    tin_detail::UnfileWorkEdge(*fWork, fPoints[static_cast<size_t>(E.N1)], fPoints[static_cast<size_t>(E.N2)], E.N1,
                               E.N2);
  }
}

// The new edge's number; 0 when nothing was added (bad numbers, or the pair
// exists, whose side facing the new triangle is then closed).
void TTriangle::SyncIndex() {
  if (fIndexFrom <= 0) return;
  for (int32_t e = fIndexFrom; e <= SpisEdges.NumbEdges; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 > 0 && E.N2 > 0) (void)InsertII64(IndexEdge64, EdgeKey(E.N1, E.N2), e);  // a twin keeps the first
  }
  fIndexFrom = 0;
}

int32_t TTriangle::FindEdge(int32_t U, int32_t V) {
  if (fWork) {
    const tin_detail::TWorkGrid& w = *fWork;
    int32_t e = w.Head[static_cast<size_t>(U)];
    while (e != 0) {
      const TElEdge& E = fEdges[static_cast<size_t>(e)];
      if (E.N1 == U) {
        if (E.N2 == V) return e;
        e = w.Next[2 * static_cast<size_t>(e)];
      } else {
        if (E.N1 == V) return e;
        e = w.Next[2 * static_cast<size_t>(e) + 1];
      }
    }
    return 0;
  }
  SyncIndex();
  int32_t f = 0;
  return FindII64(IndexEdge64, EdgeKey(U, V), &f) ? f : 0;
}

int32_t TTriangle::AddEdge(int32_t N1, int32_t N2, int32_t Line, int32_t NRight, int32_t Known) {
  const int32_t np = SpisPoints.NumbPoints;
  if (N1 < 1 || N1 > np || N2 < 1 || N2 > np || N1 == N2) return 0;
  const int32_t found = Known >= 0 ? Known : FindEdge(N1, N2);
  if (!fSideOff.empty()) ForgetSides();
  if (found >= 1 && found <= SpisEdges.NumbEdges) {
    TElEdge& E = fEdges[static_cast<size_t>(found)];
    const bool was = fWork && EdgeDone(E);
    if (E.N1 == N2) {
      E.FlagLeft = 1;
      E.NLeft = -3;
      E.NLeftOut = NRight;
    } else if (E.NRight <= 0) {
      // A vertex already recorded on that side is never overwritten.
      E.NRight = NRight;
    }
    MarkClosedChange(found, was);
    return 0;
  }
  const int32_t n = SpisEdges.NumbEdges + 1;
  GrowEdges(n);
  fEdges[static_cast<size_t>(n)] = {N1, N2, 0, NRight, Line, 0, 1, 0, 0, 0};
  SpisEdges.NumbEdges = n;
  FlagWasAddEdge = true;
  if (!fWork && Known == 0) {
    // A pair known to be new (the lines' segments): the int64 index gets
    // it at the next pair lookup.
    if (fIndexFrom == 0) fIndexFrom = n;
  } else if (!fWork) {
    SyncIndex();
    (void)InsertII64(IndexEdge64, EdgeKey(N1, N2), n);  // a twin keeps the first
  } else {
    // Into the lists around both ends; the int64 index gets it when the
    // run ends.
    tin_detail::TWorkGrid& w = *fWork;
    if (w.Next.size() < 2 * static_cast<size_t>(n) + 2) {
      w.Next.resize(std::max<size_t>(2 * static_cast<size_t>(n) + 2, 2 * w.Next.size()));
    }
    w.Next[2 * static_cast<size_t>(n)] = w.Head[static_cast<size_t>(N1)];
    w.Next[2 * static_cast<size_t>(n) + 1] = w.Head[static_cast<size_t>(N2)];
    w.Head[static_cast<size_t>(N1)] = n;
    w.Head[static_cast<size_t>(N2)] = n;
    ++fDeg[static_cast<size_t>(N1)];
    ++fDeg[static_cast<size_t>(N2)];
    ++fOpenDeg[static_cast<size_t>(N1)];
    ++fOpenDeg[static_cast<size_t>(N2)];
  }
  return n;
}

void TTriangle::AddEdgeAndFile(int32_t N1, int32_t N2, int32_t NRight, int32_t Known) {
  const int32_t e = AddEdge(N1, N2, 0, NRight, Known);
  if (e > 0) FileEdgeInFrames(e);
}

bool TTriangle::AddLine(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t Count, double Attr) {
  if (fBusy || Count < 1 || !Metric || !ArrayCount) return false;
  TPolyMetric m;
  if (!m.SetMetric(Metric, ArrayCount, Count)) return false;
  const int32_t n = CrossPoly.GetPointerToMultiMetric()->Count();
  if (!CrossPoly.AddMultiMetric(m, 1, n + 1)) return false;
  SpisAttr.AddVal(Attr);
  return true;
}

bool TTriangle::SetMemForIsxLine(int32_t NumbObj) {
  if (fBusy) return false;
  if (!CrossPoly.SetMemForMultiMetric(std::max(0, NumbObj))) return false;
  SpisAttr.ClearAll();
  return true;
}

bool TTriangle::SetMemForEdges(int32_t NumbEdges) {
  if (fBusy || NumbEdges < SpisEdges.NumbEdgesMem) return false;
  fEdges.resize(static_cast<size_t>(NumbEdges) + 1);
  SpisEdges.NumbEdgesMem = NumbEdges;
  SpisEdges.Edges = fEdges.data() + 1;
  return true;
}

bool TTriangle::SetMemForPoints(int32_t NumbPoints) {
  if (fBusy || NumbPoints < SpisPoints.NumbPointsMem) return false;
  fPoints.resize(static_cast<size_t>(NumbPoints) + 1);
  SpisPoints.NumbPointsMem = NumbPoints;
  SpisPoints.Point = fPoints.data() + 1;
  return true;
}

bool TTriangle::VerifySpisEdges() const { return SpisEdges.NumbEdges >= 3; }

// ---------------------------------------------------------------- lines

bool TTriangle::VerifyEdgeCrossM(TDoubleDoubleCont*& PointerToSpisCross) {
  PointerToSpisCross = nullptr;
  cArrPolyMetric* lines = CrossPoly.GetPointerToMultiMetric();
  const int32_t cnt = lines->Count();
  if (cnt == 0) return true;
  int32_t nCross = 0;
  const bool found = CrossPoly.CrossMultiMetric(0, nCross, nullptr);
  if (found) PointerToSpisCross = CrossPoly.GetSpisCrossMultiMetric();
  if (!FlagIgnorIntersect) {
    // Strict mode: crossing lines are refused; lines free of crossings are
    // taken as in tolerant mode.
    if (found && nCross > 0) {
      SpisCross.Clear();
      for (int32_t k = 1; k <= PointerToSpisCross->Count(); ++k)
        SpisCross.AddVal(PointerToSpisCross->GetVal(k));
      PointerToSpisCross = &SpisCross;
      return true;
    }
  } else if (found && nCross > 0) {
    // False only when there are no lines, and a crossing was just found.
    (void)CrossPoly.InsertCrossMultiMetric();
  }
  SpisCross.Clear();
  if (found && PointerToSpisCross) {
    for (int32_t k = 1; k <= PointerToSpisCross->Count(); ++k) SpisCross.AddVal(PointerToSpisCross->GetVal(k));
    PointerToSpisCross = &SpisCross;
  }
  CrossPoly.ClearIntersect();
  // Room for every point and segment of the lines at once.
  {
    int64_t pts = 0;
    for (int32_t k = 1; k <= cnt; ++k) pts += lines->GetVal(k)->CountPoints();
    const int64_t wantP = SpisPoints.NumbPoints + pts, wantE = SpisEdges.NumbEdges + pts;
    if (wantP > SpisPoints.NumbPointsMem && wantP < std::numeric_limits<int32_t>::max()) {
      fPoints.resize(static_cast<size_t>(wantP) + 1);
      SpisPoints.NumbPointsMem = static_cast<int32_t>(wantP);
      SpisPoints.Point = fPoints.data() + 1;
    }
    if (wantE > SpisEdges.NumbEdgesMem && wantE < std::numeric_limits<int32_t>::max()) {
      // Room (not yet memory) for the edges of a triangulation of all the
      // points, so that the build's growth of the list copies nothing.
      const double tri = std::nearbyint(3.3 * static_cast<double>(wantP)) + 2;
      if (tri > static_cast<double>(wantE) && tri < std::numeric_limits<int32_t>::max())
        fEdges.reserve(static_cast<size_t>(tri));
      fEdges.resize(static_cast<size_t>(wantE) + 1);
      SpisEdges.NumbEdgesMem = static_cast<int32_t>(wantE);
      SpisEdges.Edges = fEdges.data() + 1;
    }
  }
  for (int32_t k = 1; k <= cnt; ++k) {
    TPolyMetric* m = lines->GetVal(k);
    ++NumbLine;
    const double h = SpisAttr.GetVal(k);
    const TPointDouble* pts = m->GetPointerToPoints();
    int32_t off = 0;
    for (int32_t part = 1; part <= m->CountPoly(); ++part) {
      const int32_t c = m->GetArrCountVal(part);
      if (c >= 2) {
        AppendPoint(pts[off].X, pts[off].Y, h, NumbLine);
        for (int32_t i = 1; i < c; ++i) {
          AppendPoint(pts[off + i].X, pts[off + i].Y, h, NumbLine);
          const int32_t cur = SpisPoints.NumbPoints;
          // Alternate directions so that fronts start on both sides. The
          // point is new, so no edge joins it yet.
          if (i % 2 == 1)
            AddEdge(cur, cur - 1, NumbLine, 0, 0);
          else
            AddEdge(cur - 1, cur, NumbLine, 0, 0);
        }
      }
      off += c;
    }
  }
  (void)CrossPoly.SetMemForMultiMetric(0);  // emptying asks no memory
  return true;
}

bool TTriangle::VerifyEdgeCross() {
  if (SpisEdges.NumbEdges < 2) return false;
  return FormArrayofSpisPoints();
}

// ---------------------------------------------------------------- grid

int32_t TTriangle::CellOf(double X, double Y) const {
  int32_t nx = 1, ny = 1;
  GetNumbFrameXY(X, Y, nx, ny);
  return nx + (ny - 1) * NfrX;
}

void TTriangle::GetNumbFrameXY(double X, double Y, int32_t& Nx, int32_t& Ny) const {
  const double fx = LfrX > 0 ? std::trunc((X - Gabarit.Xmin) / LfrX) + 1 : 1;
  const double fy = LfrY > 0 ? std::trunc((Y - Gabarit.Ymin) / LfrY) + 1 : 1;
  Nx = ClampInt(fx, 1, std::max(1, NfrX));
  Ny = ClampInt(fy, 1, std::max(1, NfrY));
}

// Grid sides for a cell size. Each side is bounded by the number of points
// (a thin box would otherwise ask for millions of cells) and by
// kMaxGridSide, the first grid as well as the refined one.
bool TTriangle::ComputeGrid(double Cell) {
  const double dx = Gabarit.Xmax - Gabarit.Xmin, dy = Gabarit.Ymax - Gabarit.Ymin;
  if (!(Cell > 0) || !std::isfinite(Cell)) return false;
  const int32_t cap = std::min(std::max(1, SpisPoints.NumbPoints), kMaxGridSide);
  NfrX = ClampInt(std::trunc(dx / Cell) + 1, 1, cap);
  NfrY = ClampInt(std::trunc(dy / Cell) + 1, 1, cap);
  LfrX = dx / NfrX;
  LfrY = dy / NfrY;
  return true;
}

void TTriangle::CreatePointFrames() {
  const int32_t nf = NfrX * NfrY;
  fFrames.assign(static_cast<size_t>(nf) + 1, TElFrame{0, true, 0, 0, 0, 0, 0, 0, nullptr});
  const int32_t np = SpisPoints.NumbPoints;
  std::vector<int32_t, TNoInitAlloc<int32_t>> cellOf(static_cast<size_t>(np) + 1);
  const bool keep = fLendCells && NfrX < 0xffff && NfrY < 0xffff;
  fKeptCell.resize(keep ? static_cast<size_t>(np) + 1 : 0);
  fKeptX = NfrX;
  fKeptY = NfrY;
  for (int32_t p = 1; p <= np; ++p) {
    int32_t i = 1, j = 1;
    GetNumbFrameXY(fPoints[static_cast<size_t>(p)].X, fPoints[static_cast<size_t>(p)].Y, i, j);
    const int32_t c = i + (j - 1) * NfrX;
    cellOf[static_cast<size_t>(p)] = c;
    if (keep) fKeptCell[static_cast<size_t>(p)] = static_cast<uint32_t>(i) | static_cast<uint32_t>(j) << 16;
    ++fFrames[static_cast<size_t>(c)].CountMem;
  }
  // Every frame's points with room to spare in one block, rather than a
  // block per frame; a frame that outgrows its room moves to its own store.
  fFrameStore.assign(static_cast<size_t>(nf) + 1, {});
  fFrameFlat.assign(static_cast<size_t>(np) + static_cast<size_t>(nf) * kGrowMin, 0);
  size_t at = 0;
  for (int32_t f = 1; f <= nf; ++f) {
    TElFrame& F = fFrames[static_cast<size_t>(f)];
    F.CountMem += kGrowMin;
    F.Items = fFrameFlat.data() + at;
    at += static_cast<size_t>(F.CountMem);
  }
  for (int32_t p = 1; p <= np; ++p) {
    TElFrame& F = fFrames[static_cast<size_t>(cellOf[static_cast<size_t>(p)])];
    F.Items[F.Count++] = p;
  }
  SpisFramesPoints = {nf, NfrX, NfrY, fFrames.data() + 1};
  fFrameStamp.assign(static_cast<size_t>(nf) + 1, 0);
  fStamp = 0;
}

void TTriangle::AddEdgeToFrame(int32_t f, int32_t e) {
  TElFrameEdges& F = fEdgeFrames[static_cast<size_t>(f)];
  if (fCountOnly) {
    ++F.Count;
    if (fFramesSeen) fFramesSeen->push_back(f);
    return;
  }
  if (F.Count >= F.CountMem) {
    std::vector<int32_t>& v = fEdgeStore[static_cast<size_t>(f)];
    // A frame sized by the last filling lies in the shared block: it moves
    // into its own store to grow.
    if (v.data() != F.Items) v.assign(F.Items, F.Items + F.Count);
    v.resize(static_cast<size_t>(F.Count + 1 + std::max(kGrowMin, F.Count)));  // doubling
    F.Items = v.data();
    F.CountMem = static_cast<int32_t>(v.size());
  }
  F.Items[F.Count++] = e;
}

int32_t TTriangle::FileEdgeInFrames(int32_t e) {
  const TElEdge& E = fEdges[static_cast<size_t>(e)];
  if (E.N1 <= 0 || E.N2 <= 0) return 0;
  const TElPoint& a = fPoints[static_cast<size_t>(E.N1)];
  const TElPoint& b = fPoints[static_cast<size_t>(E.N2)];
  if (fWork) {
    // While building, the work grid takes the edge; the frames are filled
    // when the run ends.
    tin_detail::FileWorkEdge(*fWork, a, b, E.N1, E.N2);
    return 0;
  }
  if (fEdgeFrames.empty()) return 0;
  fMaxEdgeLen2 = Dmax(fMaxEdgeLen2, (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
  int32_t ia, ja, ib, jb;
  const int32_t n1 = E.N1, n2 = E.N2;
  if (static_cast<size_t>(n1) < fPointCell.size() && static_cast<size_t>(n2) < fPointCell.size()) {
    const uint32_t ca = fPointCell[static_cast<size_t>(n1)], cb = fPointCell[static_cast<size_t>(n2)];
    ia = static_cast<int32_t>(ca & 0xffff);
    ja = static_cast<int32_t>(ca >> 16);
    ib = static_cast<int32_t>(cb & 0xffff);
    jb = static_cast<int32_t>(cb >> 16);
  } else {
    GetNumbFrameXY(a.X, a.Y, ia, ja);
    GetNumbFrameXY(b.X, b.Y, ib, jb);
  }
  if (ia == ib && ja == jb) {
    AddEdgeToFrame(ia + (ja - 1) * NfrX, e);
    return ia + (ja - 1) * NfrX;
  }
  const double sx0 = Dmin(a.X, b.X), sx1 = Dmax(a.X, b.X);
  const double sy0 = Dmin(a.Y, b.Y), sy1 = Dmax(a.Y, b.Y);
  for (int32_t j = std::min(ja, jb); j <= std::max(ja, jb); ++j) {
    for (int32_t i = std::min(ia, ib); i <= std::max(ia, ib); ++i) {
      const int32_t f = i + (j - 1) * NfrX;
      const TGabarit& g = fEdgeFrames[static_cast<size_t>(f)].Gab;
      bool hit;
      if ((i == ia && j == ja) || (i == ib && j == jb)) {
        hit = true;
      } else {
        // The segment meets the closed cell: boxes overlap and the cell's
        // corners do not all lie on one side of the segment's line.
        hit = sx0 <= g.Xmax && sx1 >= g.Xmin && sy0 <= g.Ymax && sy1 >= g.Ymin;
        if (hit) {
          const double c1 = Cross(a.X, a.Y, b.X, b.Y, g.Xmin, g.Ymin);
          const double c2 = Cross(a.X, a.Y, b.X, b.Y, g.Xmax, g.Ymin);
          const double c3 = Cross(a.X, a.Y, b.X, b.Y, g.Xmax, g.Ymax);
          const double c4 = Cross(a.X, a.Y, b.X, b.Y, g.Xmin, g.Ymax);
          hit = !((c1 > 0 && c2 > 0 && c3 > 0 && c4 > 0) || (c1 < 0 && c2 < 0 && c3 < 0 && c4 < 0));
        }
      }
      if (hit) AddEdgeToFrame(f, e);
    }
  }
  return 0;
}

void TTriangle::CreateAndFillEdgeFrame(int32_t frXMax, int32_t frYMax) {
  ForgetSides();
  fEdgeFrames.clear();
  fEdgeStore.clear();
  fEdgeFlat.clear();
  fMaxEdgeLen2 = 0;
  if (frXMax < 1 || frYMax < 1 || static_cast<int64_t>(frXMax) * frYMax > int64_t{kMaxGridSide} * kMaxGridSide) {
    SpisFramesEdges = {0, 0, 0, nullptr};
    return;
  }
  const int32_t nf = frXMax * frYMax;
  fEdgeFrames.assign(static_cast<size_t>(nf) + 1, TElFrameEdges{0, 0, {0, 0, 0, 0}, nullptr});
  fEdgeStore.assign(static_cast<size_t>(nf) + 1, {});
  for (int32_t j = 1; j <= frYMax; ++j)
    for (int32_t i = 1; i <= frXMax; ++i) {
      TElFrameEdges& F = fEdgeFrames[static_cast<size_t>(i + (j - 1) * frXMax)];
      F.Gab = {Gabarit.Xmin + (i - 1) * LfrX, Gabarit.Ymin + (j - 1) * LfrY, Gabarit.Xmin + i * LfrX,
               Gabarit.Ymin + j * LfrY};
    }
  SpisFramesEdges = {nf, frXMax, frYMax, fEdgeFrames.data() + 1};
  const int32_t saveX = NfrX, saveY = NfrY;
  NfrX = frXMax;
  NfrY = frYMax;
  // Every point's cell, found once for the two passes over the edges (or
  // taken from the point frames of the same grid).
  const bool lent = fLendCells && frXMax == fKeptX && frYMax == fKeptY &&
                    fKeptCell.size() == static_cast<size_t>(SpisPoints.NumbPoints) + 1;
  if (lent) fPointCell.swap(fKeptCell);
  if (!lent && frXMax < 0xffff && frYMax < 0xffff) fPointCell.resize(static_cast<size_t>(SpisPoints.NumbPoints) + 1);
  for (int32_t p = 1; !lent && !fPointCell.empty() && p <= SpisPoints.NumbPoints; ++p) {
    int32_t i, j;
    GetNumbFrameXY(fPoints[static_cast<size_t>(p)].X, fPoints[static_cast<size_t>(p)].Y, i, j);
    fPointCell[static_cast<size_t>(p)] = static_cast<uint32_t>(i) | static_cast<uint32_t>(j) << 16;
  }
  // Counted first, so that every frame is sized once. The first pass keeps
  // the frame of each edge lying in one, and for an edge in several
  // -(their count) with the frames in order in seen, so that the second
  // pass reads neither points nor cells.
  std::vector<int32_t, TNoInitAlloc<int32_t>> one(static_cast<size_t>(SpisEdges.NumbEdges) + 1);
  std::vector<int32_t, TNoInitAlloc<int32_t>> seen;
  seen.reserve(static_cast<size_t>(SpisEdges.NumbEdges));
  fCountOnly = true;
  fFramesSeen = &seen;
  // Most edges lie in one frame: counted here as FileEdgeInFrames would
  // (the same length kept, the same frame), without its call and checks.
  const bool cellsKnown = !fWork && !fPointCell.empty();
  const size_t nCells = fPointCell.size();
  for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
    if (cellsKnown) {
      const TElEdge& E = fEdges[static_cast<size_t>(e)];
      const int32_t n1 = E.N1, n2 = E.N2;
      if (n1 > 0 && n2 > 0 && static_cast<size_t>(n1) < nCells && static_cast<size_t>(n2) < nCells) {
        const uint32_t ca = fPointCell[static_cast<size_t>(n1)];
        if (ca == fPointCell[static_cast<size_t>(n2)]) {
          const TElPoint& a = fPoints[static_cast<size_t>(n1)];
          const TElPoint& b = fPoints[static_cast<size_t>(n2)];
          fMaxEdgeLen2 = Dmax(fMaxEdgeLen2, (b.X - a.X) * (b.X - a.X) + (b.Y - a.Y) * (b.Y - a.Y));
          const int32_t f = static_cast<int32_t>(ca & 0xffff) + (static_cast<int32_t>(ca >> 16) - 1) * NfrX;
          ++fEdgeFrames[static_cast<size_t>(f)].Count;
          one[static_cast<size_t>(e)] = f;
          continue;
        }
      }
    }
    const size_t before = seen.size();
    const int32_t f = FileEdgeInFrames(e);
    if (f > 0) seen.resize(before);  // a lone frame is kept in one
    one[static_cast<size_t>(e)] = f > 0 ? f : -static_cast<int32_t>(seen.size() - before);
  }
  fFramesSeen = nullptr;
  fCountOnly = false;
  // Every frame's edges in one block, each frame sized exactly.
  size_t total = 0;
  for (int32_t f = 1; f <= nf; ++f) total += static_cast<size_t>(fEdgeFrames[static_cast<size_t>(f)].Count);
  fEdgeFlat.resize(total);
  total = 0;
  for (int32_t f = 1; f <= nf; ++f) {
    TElFrameEdges& F = fEdgeFrames[static_cast<size_t>(f)];
    if (F.Count == 0) continue;
    F.Items = fEdgeFlat.data() + total;
    total += static_cast<size_t>(F.Count);
    F.CountMem = F.Count;
    F.Count = 0;
  }
  fConvexNet = SpisEdges.NumbEdges > 0;
  size_t next = 0;
  for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
    if (const int32_t f = one[static_cast<size_t>(e)]; f > 0) {
      // Every frame was sized by the count above.
      TElFrameEdges& F = fEdgeFrames[static_cast<size_t>(f)];
      F.Items[F.Count++] = e;
    } else {
      for (int32_t k = 0; k < -f; ++k) AddEdgeToFrame(seen[next++], e);
    }
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0 || !E.FlagLeft || E.NLeft == -2) fConvexNet = false;
  }
  NfrX = saveX;
  NfrY = saveY;
  if (lent) fPointCell.swap(fKeptCell);
  fPointCell.clear();
  SpisFramesEdges.Frames = fEdgeFrames.data() + 1;
}

bool TTriangle::FormArrayofSpisPoints() {
  const int32_t np = SpisPoints.NumbPoints;
  if (np < 1) return false;
  Gabarit = {kMaxDouble, kMaxDouble, -kMaxDouble, -kMaxDouble};
  for (int32_t p = 1; p <= np; ++p) {
    const TElPoint& q = fPoints[static_cast<size_t>(p)];
    Gabarit.Xmin = Dmin(Gabarit.Xmin, q.X);
    Gabarit.Ymin = Dmin(Gabarit.Ymin, q.Y);
    Gabarit.Xmax = Dmax(Gabarit.Xmax, q.X);
    Gabarit.Ymax = Dmax(Gabarit.Ymax, q.Y);
  }
  const double area = (Gabarit.Xmax - Gabarit.Xmin) * (Gabarit.Ymax - Gabarit.Ymin);
  if (!(area > 0) || !std::isfinite(area)) return false;
  const int32_t ppf = std::max(1, NumbPointsFrame);
  const int32_t n = std::max(1, np / ppf);
  double cell = std::sqrt(area / n);
  if (!ComputeGrid(cell)) return false;
  CreatePointFrames();
  // One refinement when the occupied cells are crowded.
  int64_t sum = 0, cnt = 0;
  for (int32_t f = 1; f <= NfrX * NfrY; ++f) {
    const int32_t c = fFrames[static_cast<size_t>(f)].Count;
    if (c >= 2) {
      sum += c;
      ++cnt;
    }
  }
  if (cnt > 0) {
    const double mean = static_cast<double>(sum) / static_cast<double>(cnt);
    if (mean > 1.5 * ppf) {
      cell = cell / ((mean / ppf) / 1.3);
      if (ComputeGrid(cell)) CreatePointFrames();
    }
  }
  CreateAndFillEdgeFrame(NfrX, NfrY);
  RemovePointsOnEdges();
  RemoveDoublePoints();
  MergeSparseFrames();
  return true;
}

void TTriangle::RemovePointsOnEdges() {
  if (SpisEdges.NumbEdges == 0 || fEdgeFrames.empty()) return;
  const int32_t nf = NfrX * NfrY;
  // A frame's edges with the wider box of each, read once per frame
  // rather than once per point.
  struct TBox {
    double x0, x1, y0, y1;
    const TElEdge* e;
  };
  std::vector<TBox> boxes;
  for (int32_t f = 1; f <= nf; ++f) {
    const TElFrame& F = fFrames[static_cast<size_t>(f)];
    const TElFrameEdges& FE = fEdgeFrames[static_cast<size_t>(f)];
    if (F.Count == 0 || FE.Count == 0) continue;
    bool anyFree = false;
    for (int32_t k = 0; k < F.Count && !anyFree; ++k) {
      const TElPoint& P = fPoints[static_cast<size_t>(F.Items[k])];
      anyFree = P.Tag > 0 && P.NumbLine == 0;
    }
    if (!anyFree) continue;
    boxes.clear();
    for (int32_t m = 0; m < FE.Count; ++m) {
      const TElEdge& E = fEdges[static_cast<size_t>(FE.Items[m])];
      if (E.N1 <= 0 || E.N2 <= 0) continue;
      const TElPoint& a = fPoints[static_cast<size_t>(E.N1)];
      const TElPoint& b = fPoints[static_cast<size_t>(E.N2)];
      // |dx| + |dy| bounds the length: most edges fail the wider box
      // before the length is needed.
      const double gw = kOnEdgeRel * (std::fabs(b.X - a.X) + std::fabs(b.Y - a.Y));
      boxes.push_back({Dmin(a.X, b.X) - gw, Dmax(a.X, b.X) + gw, Dmin(a.Y, b.Y) - gw, Dmax(a.Y, b.Y) + gw, &E});
    }
    for (int32_t k = 0; k < F.Count; ++k) {
      const int32_t p = F.Items[k];
      TElPoint& P = fPoints[static_cast<size_t>(p)];
      if (P.Tag <= 0 || P.NumbLine != 0) continue;
      const double px = P.X, py = P.Y;
      for (const TBox& B : boxes) {
        if (px < B.x0 || px > B.x1 || py < B.y0 || py > B.y1) continue;
        const TElPoint& a = fPoints[static_cast<size_t>(B.e->N1)];
        const TElPoint& b = fPoints[static_cast<size_t>(B.e->N2)];
        const double g = kOnEdgeRel * std::hypot(b.X - a.X, b.Y - a.Y);
        if (px < Dmin(a.X, b.X) - g || px > Dmax(a.X, b.X) + g || py < Dmin(a.Y, b.Y) - g ||
            py > Dmax(a.Y, b.Y) + g)
          continue;
        const double c1 = CalcVectProduct(b.X, b.Y, a.X, a.Y, px - g, py - g);
        const double c2 = CalcVectProduct(b.X, b.Y, a.X, a.Y, px + g, py - g);
        const double c3 = CalcVectProduct(b.X, b.Y, a.X, a.Y, px + g, py + g);
        const double c4 = CalcVectProduct(b.X, b.Y, a.X, a.Y, px - g, py + g);
        const bool allPos = c1 > 0 && c2 > 0 && c3 > 0 && c4 > 0;
        const bool allNeg = c1 < 0 && c2 < 0 && c3 < 0 && c4 < 0;
        if (!allPos && !allNeg) {
          P.Tag = 0;
          ++CountPointOnEdge;
          OtladSpis.AddVal(p);
          break;
        }
      }
    }
  }
}

void TTriangle::RemoveDoublePoints() {
  constexpr size_t kPairwiseUpTo = 48;
  const int32_t nf = NfrX * NfrY;
  const int32_t np = SpisPoints.NumbPoints;
  std::vector<int32_t> remap;  // removed line point -> the point kept
  std::vector<int32_t> items;
  for (int32_t f = 1; f <= nf; ++f) {
    const TElFrame& F = fFrames[static_cast<size_t>(f)];
    if (F.Count < 2) continue;
    items.clear();
    for (int32_t k = 0; k < F.Count; ++k) {
      const int32_t p = F.Items[k];
      if (fPoints[static_cast<size_t>(p)].Tag > 0) items.push_back(k);
    }
    if (items.size() < 2) continue;
    if (items.size() <= kPairwiseUpTo) {
      // A frame of few points is mostly free of repeats: looked for in a
      // small table by position first, it is sorted only when two
      // coincide. Equal positions hash alike (zero of either sign is made
      // +0 first); a position that is not a number equals none.
      double xs[kPairwiseUpTo], ys[kPairwiseUpTo];
      constexpr uint32_t kSlots = 128;  // more than twice kPairwiseUpTo
      uint8_t slot[kSlots];
      std::memset(slot, 0xff, sizeof slot);
      bool same = false;
      for (size_t i = 0; i < items.size() && !same; ++i) {
        const TElPoint& q = fPoints[static_cast<size_t>(F.Items[items[i]])];
        const double x = q.X, y = q.Y;
        xs[i] = x;
        ys[i] = y;
        uint64_t bx, by;
        const double x0 = x + 0.0, y0 = y + 0.0;
        std::memcpy(&bx, &x0, sizeof bx);
        std::memcpy(&by, &y0, sizeof by);
        uint32_t k = static_cast<uint32_t>(((bx * 0x9e3779b97f4a7c15ull) ^ (by * 0xc2b2ae3d27d4eb4full)) >> 57);
        while (slot[k] != 0xff) {
          if (xs[slot[k]] == x && ys[slot[k]] == y) {
            same = true;
            break;
          }
          k = (k + 1) & (kSlots - 1);
        }
        slot[k] = static_cast<uint8_t>(i);
      }
      if (!same) continue;
    }
    // Equal positions side by side, in item order within a group (the
    // item decides ties, so no stable sort and its buffer is needed).
    std::sort(items.begin(), items.end(), [&](int32_t u, int32_t v) {
      const TElPoint& a = fPoints[static_cast<size_t>(F.Items[u])];
      const TElPoint& b = fPoints[static_cast<size_t>(F.Items[v])];
      return a.X < b.X || (a.X == b.X && (a.Y < b.Y || (a.Y == b.Y && u < v)));
    });
    size_t g = 0;
    while (g < items.size()) {
      size_t h = g + 1;
      auto pt = [&](size_t i) { return F.Items[items[i]]; };
      const TElPoint& first = fPoints[static_cast<size_t>(pt(g))];
      while (h < items.size() && fPoints[static_cast<size_t>(pt(h))].X == first.X &&
             fPoints[static_cast<size_t>(pt(h))].Y == first.Y)
        ++h;
      if (h - g >= 2) {
        // Pairwise in item order, a line point keeps its place against every
        // later point, a free point gives way: the first line point of the
        // group survives, else the last point.
        size_t keep = h - 1;
        for (size_t i = g; i < h; ++i)
          if (fPoints[static_cast<size_t>(pt(i))].NumbLine != 0) {
            keep = i;
            break;
          }
        const int32_t kp = pt(keep);
        for (size_t i = g; i < h; ++i) {
          if (i == keep) continue;
          const int32_t rp = pt(i);
          TElPoint& R = fPoints[static_cast<size_t>(rp)];
          R.Tag = 0;
          ++CountDbl;
          if (R.NumbLine != 0 && SpisEdges.NumbEdges > 0) {
            if (remap.empty()) remap.assign(static_cast<size_t>(np) + 1, 0);
            remap[static_cast<size_t>(rp)] = kp;
          }
        }
      }
      g = h;
    }
  }
  if (remap.empty()) return;
  ForgetSides();
  if (fIndexFrom == 1) {
    // No edge is in the int64 index yet (the lines just taken in): a new
    // pair holds a kept point, so only the edges at kept points can repeat
    // it; the index gets the edges as they end up.
    std::vector<uint8_t> kept(static_cast<size_t>(np) + 1, 0);
    for (int32_t p = 1; p <= np; ++p)
      if (remap[static_cast<size_t>(p)]) kept[static_cast<size_t>(remap[static_cast<size_t>(p)])] = 1;
    std::unordered_set<int64_t> pairs;
    for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
      const TElEdge& E = fEdges[static_cast<size_t>(e)];
      if (E.N1 <= 0 || E.N2 <= 0 || remap[static_cast<size_t>(E.N1)] || remap[static_cast<size_t>(E.N2)]) continue;
      if (kept[static_cast<size_t>(E.N1)] || kept[static_cast<size_t>(E.N2)]) pairs.insert(EdgeKey(E.N1, E.N2));
    }
    for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
      TElEdge& E = fEdges[static_cast<size_t>(e)];
      if (E.N1 <= 0 || E.N2 <= 0) continue;
      const int32_t r1 = remap[static_cast<size_t>(E.N1)], r2 = remap[static_cast<size_t>(E.N2)];
      if (r1 == 0 && r2 == 0) continue;
      if (r1) E.N1 = r1;
      if (r2) E.N2 = r2;
      if (E.N1 != E.N2 && pairs.insert(EdgeKey(E.N1, E.N2)).second) continue;
      E.N1 = E.N2 = 0;
      E.FlagLeft = 1;
    }
    return;
  }
  SyncIndex();
  // Edges ending at a removed line point now end at the point kept: closed
  // lines, junctions and crossings are joined; repeats are removed.
  for (int32_t e = 1; e <= SpisEdges.NumbEdges; ++e) {
    TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 <= 0 || E.N2 <= 0) continue;
    const int32_t r1 = remap[static_cast<size_t>(E.N1)], r2 = remap[static_cast<size_t>(E.N2)];
    if (r1 == 0 && r2 == 0) continue;
    DeleteII64(IndexEdge64, EdgeKey(E.N1, E.N2));
    if (r1) E.N1 = r1;
    if (r2) E.N2 = r2;
    if (E.N1 != E.N2 && InsertII64(IndexEdge64, EdgeKey(E.N1, E.N2), e)) continue;
    E.N1 = E.N2 = 0;
    E.FlagLeft = 1;
  }
}

void TTriangle::MergeFrame(int32_t a, int32_t c) {
  if (a == c) return;
  TElFrame& C = fFrames[static_cast<size_t>(c)];
  if (!C.FlagFree || C.NumbMain != 0) return;
  TElFrame& A = fFrames[static_cast<size_t>(a)];
  if (A.Count + C.Count > A.CountMem) {
    std::vector<int32_t>& v = fFrameStore[static_cast<size_t>(a)];
    if (v.data() != A.Items) v.assign(A.Items, A.Items + A.Count);
    v.resize(static_cast<size_t>(A.Count + C.Count + kGrowMin));
    A.Items = v.data();
    A.CountMem = static_cast<int32_t>(v.size());
  }
  std::copy_n(C.Items, C.Count, A.Items + A.Count);
  A.Count += C.Count;
  C.Count = 0;
  C.NumbMain = a;
  A.FlagFree = 0;
}

void TTriangle::MergeSparseFrames() {
  const int32_t b = NumbPointsFrame / 2;
  if (NumbPointsFrame < 2) return;
  for (int32_t i = 1; i <= NfrY; ++i)
    for (int32_t j = 1; j <= NfrX; ++j) {
      const int32_t a = j + (i - 1) * NfrX;
      {
        const TElFrame& A = fFrames[static_cast<size_t>(a)];
        if (!A.FlagFree || A.NumbMain != 0 || A.Count >= b) continue;
      }
      int32_t k = j, l = i;
      while (fFrames[static_cast<size_t>(a)].Count < 3 * b) {
        ++k;
        ++l;
        if (k > NfrX && l > NfrY) break;
        const int32_t kk = std::min(k, NfrX), ll = std::min(l, NfrY);
        for (int32_t r = i; r <= ll; ++r) MergeFrame(a, kk + (r - 1) * NfrX);
        for (int32_t c = j; c <= kk; ++c) MergeFrame(a, c + (ll - 1) * NfrX);
      }
      TElFrame& A = fFrames[static_cast<size_t>(a)];
      A.X1 = j;
      A.Y1 = i;
      A.X2 = std::min(k, NfrX);
      A.Y2 = std::min(l, NfrY);
    }
  SpisFramesPoints.Frames = fFrames.data() + 1;
}
