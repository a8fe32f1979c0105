#include "landscribe/kernel/SpatIndMod.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatGrid.h"

using spatgrid::ClampFrameTrunc;
using spatgrid::TruncCount;

TSpatIndMod::TSpatIndMod() = default;

TSpatIndMod::~TSpatIndMod() { Clear(); }

void TSpatIndMod::FreeFrames() {
  std::vector<int32_t>().swap(fStart);
  std::vector<int32_t>().swap(fItems);
  fItemPts.reset();
  std::vector<TGabarit>().swap(fBox);
  std::vector<TSpan>().swap(fColX);
  std::vector<TSpan>().swap(fRowY);
  fFiled = 0;
  fFiledNaN = false;
  fNearTried = false;
  fNumbFrSumm = fNumbFrX = fNumbFrY = 0;
  fLfrX = fLfrY = 0;
  fGabarit = TGabarit{0, 0, 0, 0};
  fNbuf = fExpBuf = 0;
  findex2Max = 0;
  fNumbFrXmax = fNumbFrYmax = 1000;
}

void TSpatIndMod::Clear() {
  FreeFrames();
  fPoints.Clear();
  fInd1.Clear();
  fInd2.Clear();
}

void TSpatIndMod::SetMemForPoints(uint32_t Count) { spatgrid::ReserveLists(fPoints, fInd1, fInd2, Count); }

bool TSpatIndMod::AddPoint(const TPointDouble& Point, int32_t index1, int32_t index2) {
  return spatgrid::AddToLists(fPoints, fInd1, fInd2, Point, index1, index2);
}

bool TSpatIndMod::SetPoint(int32_t ind, const TPointDouble& Point, int32_t index1, int32_t index2) {
  fPoints.SetVal(ind, Point);
  fInd1.SetValue(ind, index1);
  fInd2.SetValue(ind, index2);
  return true;
}

bool TSpatIndMod::AddLine(int32_t CntPoints, const TPointDouble* DPoints, int32_t index2) {
  if (CntPoints <= 0 || !DPoints) return false;
  index2 = spatgrid::TakeLineNumber(index2, findex2Max);
  if (CntPoints == 1) return AddPoint(DPoints[0], 1, index2);
  // Written from the last point to the first, so the lists grow once.
  int32_t base = fPoints.Count();
  if (int64_t(base) + CntPoints > INT32_MAX - 16) return false;
  // A write refused memory (the user told) shows in the count checked below.
  for (int32_t i = CntPoints; i >= 1; --i) (void)SetPoint(base + i, DPoints[i - 1], i, index2);
  return fPoints.Count() == base + CntPoints;
}

bool TSpatIndMod::AddPolyMetric(const TPolyMetric& PolyMetric, int32_t index2) {
  int32_t n = PolyMetric.CountPoints();
  if (n <= 0) return false;
  index2 = spatgrid::TakeLineNumber(index2, findex2Max);
  int32_t base = fPoints.Count();
  if (int64_t(base) + n > INT32_MAX - 16) return false;
  // A write refused memory (the user told) shows in the count checked below.
  for (int32_t i = n; i >= 1; --i) (void)SetPoint(base + i, PolyMetric.GetMetricVal(i), i, index2);
  return fPoints.Count() == base + n;
}

bool TSpatIndMod::CalcWidenedExtent(TGabarit& G) const {
  if (fPoints.Count() < 1 || !fPoints.CalcGabarit(G)) return false;
  double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
  if (!std::isfinite(W) || !std::isfinite(H)) return false;
  if (W > 0 && H > 0) return true;
  if (W == 0 && H > 0) {
    G.Xmin -= H / 2;
    G.Xmax += H / 2;
    return true;
  }
  if (H == 0 && W > 0) {
    G.Ymin -= W / 2;
    G.Ymax += W / 2;
    return true;
  }
  return false;
}

bool TSpatIndMod::FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const {
  if (fNumbFrSumm == 0 || fLfrX == 0 || fLfrY == 0) return false;
  ix = ClampFrameTrunc((X - fGabarit.Xmin) / fLfrX, fNumbFrX);
  iy = ClampFrameTrunc((Y - fGabarit.Ymin) / fLfrY, fNumbFrY);
  return true;
}

bool TSpatIndMod::File(int64_t NX, int64_t NY) {
  FreeFrames();
  TGabarit G;
  if (!CalcWidenedExtent(G)) return false;
  double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
  if (W == 0 || H == 0 || NX < 1 || NY < 1 || NX * NY > INT32_MAX - 1) return false;
  const int32_t n = fPoints.Count();
  const int32_t nfr = int32_t(NX * NY);
  try {
    std::vector<int32_t> start(size_t(nfr) + 1, 0);
    std::vector<int32_t> items(static_cast<size_t>(n));
    std::vector<int32_t> frameOf(static_cast<size_t>(n));
    fGabarit = G;
    fNumbFrX = int32_t(NX);
    fNumbFrY = int32_t(NY);
    fNumbFrSumm = nfr;
    fLfrX = W / double(NX);
    fLfrY = H / double(NY);
    const TPointDouble* p = fPoints.GetPointerToMetric();
    for (int32_t k = 0; k < n; ++k) {
      int32_t ix, iy;
      (void)FrameOf(p[k].X, p[k].Y, ix, iy);     // the frames were set up above
      int32_t f = ix - 1 + (iy - 1) * fNumbFrX;  // 0-based frame
      frameOf[size_t(k)] = f;
      ++start[size_t(f) + 1];
    }
    for (int32_t f = 0; f < nfr; ++f) start[size_t(f) + 1] += start[size_t(f)];
    std::vector<int32_t> pos(start.begin(), start.end() - 1);
    for (int32_t k = 0; k < n; ++k) items[size_t(pos[size_t(frameOf[size_t(k)])]++)] = k + 1;
    fStart.swap(start);
    fItems.swap(items);
    fFiled = n;
  } catch (const std::bad_alloc&) {
    FreeFrames();
    return false;
  }
  return true;
}

bool TSpatIndMod::FormFrames(int32_t PointsPerFrame) {
  TGabarit G;
  if (PointsPerFrame < 1 || !CalcWidenedExtent(G)) return false;
  const int32_t cnt = fPoints.Count();
  double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
  double cell = 0;
  if (!spatgrid::FrameSide(W, H, cnt, PointsPerFrame, cell)) return false;
  // The first grid follows from the point count. A thin but non-zero extent
  // would otherwise ask for an unbounded number of columns (or rows); with
  // each axis held to the number of points, the other axis is at most two
  // frames long, so the grid never has more than about twice as many frames
  // as points.
  int64_t NX = std::min<int64_t>(TruncCount(W / cell) + 1, cnt);
  int64_t NY = std::min<int64_t>(TruncCount(H / cell) + 1, cnt);
  if (NX < 1 || NY < 1) return false;
  if (!File(NX, NY)) return false;
  double mean = spatgrid::MeanFilled(fStart, fNumbFrSumm);
  if (mean <= 1.5 * PointsPerFrame) return true;
  cell = cell / ((mean / PointsPerFrame) / 1.3);
  NX = TruncCount(W / cell) + 1;
  NY = TruncCount(H / cell) + 1;
  if (NX > fNumbFrXmax) NX = fNumbFrXmax;
  if (NY > fNumbFrYmax) NY = fNumbFrYmax;
  return File(NX, NY);
}

bool TSpatIndMod::GetCountFrames(int32_t& CntFrSumm, int32_t& CntFrX, int32_t& CntFrY) const {
  CntFrSumm = fNumbFrSumm;
  CntFrX = fNumbFrX;
  CntFrY = fNumbFrY;
  return fNumbFrSumm > 0;
}

bool TSpatIndMod::GetPointerToPoints(TDoubleDoubleCont*& InnerPoints) {
  InnerPoints = &fPoints;
  return true;
}

bool TSpatIndMod::GetPointerToIndex1(TIntCont*& InnerIndex1) {
  InnerIndex1 = &fInd1;
  return true;
}

bool TSpatIndMod::GetPointerToIndex2(TIntCont*& InnerIndex2) {
  InnerIndex2 = &fInd2;
  return true;
}

void TSpatIndMod::ExpandClamp(int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2, int32_t E) const {
  spatgrid::ExpandClamp(x1, x2, y1, y2, E, fNumbFrX, fNumbFrY);
}

void TSpatIndMod::AppendBlock(int32_t x1, int32_t x2, int32_t y1, int32_t y2, TIntCont& Index) const {
  if (x1 > x2 || y1 > y2) return;
  int64_t total = spatgrid::BlockCount(fStart, fNumbFrX, x1, x2, y1, y2);
  if (total == 0) return;
  if (!Index.SetMem(int32_t(std::min<int64_t>(INT32_MAX - 16, Index.Count() + total)))) return;
  // Frames of one row are neighbours in the item list: one block copy.
  spatgrid::ForEachBlockRow(fStart, fNumbFrX, x1, x2, y1, y2, [&](int32_t b, int32_t e) {
    if (e > b) Index.AddArrVal(fItems.data() + b, e - b);
  });
}

bool TSpatIndMod::GetPointsInd(double X, double Y, int32_t Expansion, TIntCont& Index) {
  int32_t ix, iy;
  if (!FrameOf(X, Y, ix, iy)) return false;
  int32_t fr = ix + (iy - 1) * fNumbFrX;
  if (fNbuf == fr && fExpBuf == Expansion) return true;
  Index.Clear();
  fNbuf = fr;
  fExpBuf = Expansion;
  int32_t x1 = ix, x2 = ix, y1 = iy, y2 = iy;
  ExpandClamp(x1, x2, y1, y2, Expansion);
  AppendBlock(x1, x2, y1, y2, Index);
  return true;
}

bool TSpatIndMod::GetIndOnFrame(int32_t indX, int32_t indY, int32_t Expansion, TIntCont& Index) {
  Index.Clear();
  if (fNumbFrSumm == 0 || indX < 1 || indX > fNumbFrX || indY < 1 || indY > fNumbFrY) return false;
  int32_t x1 = indX, x2 = indX, y1 = indY, y2 = indY;
  ExpandClamp(x1, x2, y1, y2, Expansion);
  AppendBlock(x1, x2, y1, y2, Index);
  return true;
}

bool TSpatIndMod::GetPointsIndOnVector(double X1, double Y1, double X2, double Y2, int32_t Expansion,
                                       TIntCont& Index) {
  Index.Clear();
  int32_t ix1, iy1, ix2, iy2;
  if (!FrameOf(X1, Y1, ix1, iy1) || !FrameOf(X2, Y2, ix2, iy2)) return false;
  spatgrid::SquareBlock(ix1, iy1, ix2, iy2);
  ExpandClamp(ix1, ix2, iy1, iy2, Expansion);
  AppendBlock(ix1, ix2, iy1, iy2, Index);
  return true;
}

bool TSpatIndMod::GetPointsIndInGabarit(const TGabarit& Gabarit, int32_t Expansion, TIntCont& Index) {
  Index.Clear();
  int32_t ax, ay, bx, by;
  if (!FrameOf(Gabarit.Xmin, Gabarit.Ymin, ax, ay) || !FrameOf(Gabarit.Xmax, Gabarit.Ymax, bx, by))
    return false;
  // The frames of the other two corners add no new column or row.
  int32_t x1 = std::min(ax, bx), x2 = std::max(ax, bx), y1 = std::min(ay, by), y2 = std::max(ay, by);
  ExpandClamp(x1, x2, y1, y2, Expansion);
  AppendBlock(x1, x2, y1, y2, Index);
  return true;
}

bool TSpatIndMod::GetPointsIndForw(double X1, double Y1, double X2, double Y2, int32_t Expansion,
                                   TIntCont& Index) {
  int32_t ix, iy;
  if (!FrameOf(X2, Y2, ix, iy)) return false;
  fNbuf = ix + (iy - 1) * fNumbFrX;
  fExpBuf = Expansion;
  Index.Clear();
  double dx = X2 - X1, dy = Y2 - Y1;
  int32_t E = std::max(0, Expansion);
  int32_t x1 = ix, x2 = ix, y1 = iy, y2 = iy;
  if (dx >= 0) x2 = int32_t(std::min<int64_t>(fNumbFrX, int64_t(ix) + E));
  if (dx <= 0) x1 = int32_t(std::max<int64_t>(1, int64_t(ix) - E));
  if (dy >= 0) y2 = int32_t(std::min<int64_t>(fNumbFrY, int64_t(iy) + E));
  if (dy <= 0) y1 = int32_t(std::max<int64_t>(1, int64_t(iy) - E));
  AppendBlock(x1, x2, y1, y2, Index);
  return true;
}

bool TSpatIndMod::NearCopy() {
  const int32_t n = fFiled, nfr = fNumbFrSumm;
  if (fNearTried || n < 1 || nfr < 1 || fPoints.Count() < n) return fItemPts && !fFiledNaN;
  fNearTried = true;
  const TPointDouble* p = fPoints.GetPointerToMetric();
  const int32_t* items = fItems.data();
  const int32_t* start = fStart.data();
  try {
    // The points gathered in frame order; the reads ahead are asked for
    // early, as they land all over the list.
    std::unique_ptr<TFiledPoint[]> at(new TFiledPoint[size_t(n)]);
    constexpr int32_t kAhead = 16;
    for (int32_t j = 0; j < n; ++j) {
      if (j + kAhead < n) __builtin_prefetch(p + items[j + kAhead] - 1);
      const TPointDouble& q = p[items[j] - 1];
      at[size_t(j)] = TFiledPoint{q.X, q.Y, items[j]};
    }
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<TGabarit> box(size_t(nfr), TGabarit{inf, inf, -inf, -inf});
    std::vector<TSpan> colX(size_t(fNumbFrX), TSpan{inf, -inf}), rowY(size_t(fNumbFrY), TSpan{inf, -inf});
    bool nan = false;
    for (int32_t f = 0; f < nfr; ++f) {
      TGabarit& b = box[size_t(f)];
      for (int32_t k = start[f]; k < start[f + 1]; ++k) {
        const TFiledPoint& q = at[size_t(k)];
        if (std::isnan(q.X) || std::isnan(q.Y)) {
          nan = true;
          continue;
        }
        b.Xmin = std::min(b.Xmin, q.X);
        b.Xmax = std::max(b.Xmax, q.X);
        b.Ymin = std::min(b.Ymin, q.Y);
        b.Ymax = std::max(b.Ymax, q.Y);
      }
      TSpan& c = colX[size_t(f % fNumbFrX)];
      c.Lo = std::min(c.Lo, b.Xmin);
      c.Hi = std::max(c.Hi, b.Xmax);
      TSpan& r = rowY[size_t(f / fNumbFrX)];
      r.Lo = std::min(r.Lo, b.Ymin);
      r.Hi = std::max(r.Hi, b.Ymax);
    }
    fItemPts = std::move(at);
    fBox.swap(box);
    fColX.swap(colX);
    fRowY.swap(rowY);
    fFiledNaN = nan;
  } catch (const std::bad_alloc&) {
    // Without the copy the plain reading answers, only slower (and the
    // copy is not asked for again until the next filing).
    return false;
  }
  return !fFiledNaN;
}

int32_t TSpatIndMod::NearestByList(double X, double Y, int32_t x1, int32_t x2, int32_t y1, int32_t y2) const {
  // The point list is lent out: a caller may have shortened it since the
  // filing, and numbers past its end are passed over.
  const TPointDouble* p = fPoints.GetPointerToMetric();
  const int32_t np = fPoints.Count();
  const int32_t* items = fItems.data();
  double best = 0;
  int32_t bestInd = 0;
  spatgrid::ForEachBlockRow(fStart, fNumbFrX, x1, x2, y1, y2, [&](int32_t b, int32_t e) {
    for (int32_t k = b; k < e; ++k) {
      if (items[k] > np) continue;
      const TPointDouble& q = p[items[k] - 1];
      double dx = q.X - X, dy = q.Y - Y;
      double d = dx * dx + dy * dy;
      if (bestInd == 0 || d < best) {
        best = d;
        bestInd = items[k];
      }
    }
  });
  return bestInd;
}

bool TSpatIndMod::NearBlock(double X, double Y, int32_t Expansion, int32_t& ix, int32_t& iy, int32_t& x1,
                            int32_t& x2, int32_t& y1, int32_t& y2) {
  if (!FrameOf(X, Y, ix, iy)) return false;
  fNbuf = ix + (iy - 1) * fNumbFrX;
  fExpBuf = Expansion;
  x1 = x2 = ix;
  y1 = y2 = iy;
  ExpandClamp(x1, x2, y1, y2, Expansion);
  return true;
}

bool TSpatIndMod::GetNearestIndex(double X, double Y, int32_t Expansion, int32_t& Index) {
  Index = 0;
  int32_t ix, iy, x1, x2, y1, y2;
  if (!NearBlock(X, Y, Expansion, ix, iy, x1, x2, y1, y2)) return false;
  // A list shortened since the filing, or a NaN distance (a NaN point or
  // place): the plain reading, whose first point stands unless a nearer
  // one follows.
  if (fPoints.Count() < fFiled || std::isnan(X) || std::isnan(Y) || !NearCopy()) {
    Index = NearestByList(X, Y, x1, x2, y1, y2);
    return Index != 0;
  }
  // The answer is the least distance, ties to the earliest entry (the
  // order of the plain reading, row by row). The query's own frame comes
  // first; a frame whose column, row or box is farther than the best so far
  // holds no better point. Infinite distances (far-off places) tie like any
  // other.
  const TFiledPoint* at = fItemPts.get();
  const int32_t* start = fStart.data();
  const TGabarit* box = fBox.data();
  double best = std::numeric_limits<double>::infinity();
  int32_t bestK = INT32_MAX;
  auto scan = [&](int32_t b, int32_t e) {
    for (int32_t k = b; k < e; ++k) {
      double dx = at[k].X - X, dy = at[k].Y - Y;
      double d = dx * dx + dy * dy;
      if (d < best || (d == best && k < bestK)) {
        best = d;
        bestK = k;
      }
    }
  };
  // How far a coordinate lies outside a span (0 inside it).
  auto off = [](double v, const TSpan& s) { return std::max({s.Lo - v, v - s.Hi, 0.0}); };
  const int32_t own = ix - 1 + (iy - 1) * fNumbFrX;
  scan(start[own], start[own + 1]);
  for (int32_t r = y1; r <= y2; ++r) {
    const double ry = off(Y, fRowY[size_t(r - 1)]), ry2 = ry * ry;
    if (ry2 > best) continue;
    const int32_t row = (r - 1) * fNumbFrX - 1;
    for (int32_t c = x1; c <= x2; ++c) {
      const int32_t f = row + c;
      if (f == own) continue;
      const double cx = off(X, fColX[size_t(c - 1)]);
      if (cx * cx + ry2 > best) continue;
      const TGabarit& b = box[f];
      const double dx = std::max({b.Xmin - X, X - b.Xmax, 0.0}), dy = std::max({b.Ymin - Y, Y - b.Ymax, 0.0});
      // (An empty frame's box lies at infinity.)
      if (dx * dx + dy * dy > best) continue;
      scan(start[f], start[f + 1]);
    }
  }
  if (bestK == INT32_MAX) return false;
  Index = at[bestK].N;
  return true;
}

bool TSpatIndMod::GetArrNearestIndexes(double X, double Y, int32_t Expansion, TDoubleIntCont& DIContOut) {
  DIContOut.Clear();
  int32_t ix, iy, x1, x2, y1, y2;
  if (!NearBlock(X, Y, Expansion, ix, iy, x1, x2, y1, y2)) return false;
  const TPointDouble* p = fPoints.GetPointerToMetric();
  const int32_t np = fPoints.Count();
  spatgrid::ForEachBlockRow(fStart, fNumbFrX, x1, x2, y1, y2, [&](int32_t b, int32_t e) {
    for (int32_t k = b; k < e; ++k) {
      if (fItems[size_t(k)] > np) continue;
      const TPointDouble& q = p[fItems[size_t(k)] - 1];
      double dx = q.X - X, dy = q.Y - Y;
      DIContOut.AddVal(TDoubleInt{fItems[size_t(k)], std::sqrt(dx * dx + dy * dy)});
    }
  });
  if (DIContOut.Count() == 0) return false;
  (void)DIContOut.MySort();  // refused only for a single point, which is in order
  return true;
}
