/*
 * Collects points with two numbers each, sorts them into a uniform grid of frames, and answers
 * which entries lie near a point, segment or box. Points are staged in three parallel lists;
 * BuildGrid picks the grid size from their extent and count, and File turns the lists into one
 * flat entry array cut up by fStart. Queries turn coordinates into frames through FrameOf, widen
 * the block, and copy out the runs of its rows. Staging comes first, then one of the FormFrames
 * calls, then queries; until a grid exists, FrameOf fails and the queries built on it return
 * false.
 */
#include "landscribe/kernel/SpatInd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatGrid.h"
#include "platform/sys/bigmem.h"

using spatgrid::ClampFrame;
using spatgrid::TruncCount;

namespace {
// With both axes held to this, a grid chosen by BuildGrid has at most 1,000,000 frames, so frame
// numbers fit easily in int32_t.
constexpr int64_t kMaxFramesAxis = 1000;
}

TSpatInd::TSpatInd() = default;

TSpatInd::~TSpatInd() { Clear(); }

// Swapping with an empty vector gives the memory back, which clear() would not do. The staging
// lists are left alone, because Place calls this just before it reads them.
void TSpatInd::FreeFrames() {
  std::vector<int64_t>().swap(fStart);
  std::vector<int32_t>().swap(fE1);
  std::vector<int32_t>().swap(fE2);
  fNumbFrSumm = fNumbFrX = fNumbFrY = 0;
  fLfrX = fLfrY = 0;
  fGabarit = TGabarit{0, 0, 0, 0};
  fNbuf = fExpBuf = 0;
  // Place runs through here too, so forming a grid also restarts the automatic line numbers, not
  // just Clear.
  findex2Max = 0;
}

void TSpatInd::Clear() {
  FreeFrames();
  fPoints.Clear();
  fInd1.Clear();
  fInd2.Clear();
}

void TSpatInd::SetAllocMemForPoints(uint32_t Count) { spatgrid::ReserveLists(fPoints, fInd1, fInd2, Count); }

bool TSpatInd::AddPoint(const TPointDouble& Point, int32_t index1, int32_t index2) {
  return spatgrid::AddToLists(fPoints, fInd1, fInd2, Point, index1, index2);
}

bool TSpatInd::AddLine(int32_t CntPoints, const TPointDouble* PointsDouble, int32_t index2) {
  if (CntPoints <= 0 || !PointsDouble) return false;
  index2 = spatgrid::TakeLineNumber(index2, findex2Max);
  // Summed in 64 bits, so that a large staged count plus CntPoints cannot wrap before the limit is
  // tested.
  int64_t need = int64_t(fPoints.Count()) + CntPoints;
  if (need > INT32_MAX - 16) return false;
  SetAllocMemForPoints(uint32_t(need));
  for (int32_t i = 0; i < CntPoints; ++i)
    if (!AddPoint(PointsDouble[i], i + 1, index2)) return false;
  return true;
}

bool TSpatInd::LoadMetric(const TPolyMetric& Metric) {
  Clear();
  if (Metric.CountPoints() <= 0) return false;
  std::vector<TPointDouble> part;
  // Runs on across the parts and is never reset: with parts of 3 and 2 points, the second part
  // reads points 4 and 5.
  int32_t ind = 0;
  for (int32_t k = 1; k <= Metric.CountPoly(); ++k) {
    int32_t cnt = Metric.GetArrCountVal(k);
    part.clear();
    for (int32_t i = 0; i < cnt; ++i) part.push_back(Metric.GetMetricVal(++ind));
    if (cnt > 0 && !AddLine(cnt, part.data(), k)) return false;
  }
  return true;
}

bool TSpatInd::LoadPointsFromCont(const TDoubleDoubleCont& DDCont, const TIntCont* Index2) {
  Clear();
  int32_t n = DDCont.Count();
  // A list of line numbers must match the points one to one; a different length is refused before
  // anything is staged.
  if (n <= 0 || (Index2 && Index2->Count() != n)) return false;
  SetAllocMemForPoints(uint32_t(n));
  for (int32_t i = 1; i <= n; ++i)
    if (!AddPoint(DDCont.GetVal(i), i, Index2 ? Index2->GetValue(i) : 0)) return false;
  return true;
}

// Fails on an empty list and when the width or height is not finite. That covers a NaN in the
// first point, and also finite ends whose difference overflows, such as -1e308 and 1e308.
bool TSpatInd::CalcExtent(TGabarit& G) const {
  int32_t n = fPoints.Count();
  if (n < 1) return false;
  const TPointDouble* p = fPoints.GetPointerToMetric();
  G = TGabarit{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (int32_t k = 1; k < n; ++k) {
    if (p[k].X < G.Xmin) G.Xmin = p[k].X;
    if (p[k].X > G.Xmax) G.Xmax = p[k].X;
    if (p[k].Y < G.Ymin) G.Ymin = p[k].Y;
    if (p[k].Y > G.Ymax) G.Ymax = p[k].Y;
  }
  return std::isfinite(G.Xmax - G.Xmin) && std::isfinite(G.Ymax - G.Ymin);
}

// Gives 1-based frame coordinates. With Xmin 0 and frames 10 wide, X = 25 gives 3.5, which is
// column 3, covering 20 to 30. A point at Xmax comes out at about fNumbFrX + 1, so the result has
// to be held to the last column.
bool TSpatInd::FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const {
  if (fNumbFrSumm == 0 || fLfrX == 0 || fLfrY == 0) return false;
  ix = ClampFrame((X - fGabarit.Xmin) / fLfrX + 1, fNumbFrX);
  iy = ClampFrame((Y - fGabarit.Ymin) / fLfrY + 1, fNumbFrY);
  return true;
}

bool TSpatInd::Place(int64_t NX, int64_t NY) {
  // Whatever grid stood before is gone even if the checks below fail, so a false return leaves no
  // frames at all.
  FreeFrames();
  TGabarit G;
  if (!CalcExtent(G)) return false;
  double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
  // A zero width or height would give frames of size zero, and FrameOf divides by that size. The
  // product is taken in 64 bits and limited because frame numbers and the frame count are int32_t.
  if (NX < 1 || NY < 1 || W == 0 || H == 0 || NX * NY > INT32_MAX - 1) return false;
  fGabarit = G;
  fNumbFrX = int32_t(NX);
  fNumbFrY = int32_t(NY);
  fNumbFrSumm = int32_t(NX * NY);
  fLfrX = W / double(NX);
  fLfrY = H / double(NY);
  return true;
}

// Needs all three staging lists still filled, as the numbers are copied from them at the very end.
// On success the entries are complete; when memory runs out the frames are freed as well, so no
// grid is left without its entries.
bool TSpatInd::File(int64_t NX, int64_t NY, bool WithEdges) {
  if (!Place(NX, NY)) return false;
  const TGabarit G = fGabarit;
  const int32_t n = fPoints.Count();
  const TPointDouble* p = fPoints.GetPointerToMetric();
  const int32_t* i1 = fInd1.GetPointerToData();
  const int32_t* i2 = fInd2.GetPointerToData();
  try {
    // Large blocks are advised to large pages before their first touch.
    auto sized = [](auto& v, size_t count) {
      sys::ReserveLarge(v, count);
      v.resize(count);
    };
    // The frame of each point is worked out once and kept, since both walks below need it, and the
    // edge step needs it for both ends.
    std::vector<int32_t> fx, fy;
    sized(fx, size_t(n));
    sized(fy, size_t(n));
    // The frames were set up above, so every point lies in one.
    for (int32_t k = 0; k < n; ++k) (void)FrameOf(p[k].X, p[k].Y, fx[size_t(k)], fy[size_t(k)]);
    // Every entry in filing order: each point, then (WithEdges) each edge
    // in every frame it passes through. Walked twice, to count the entries
    // of each frame and then to lay them out, so that no list of all the
    // entries is held on the way (a stable counting sort by frame, keeping
    // the filing order within frames).
    auto forEach = [&](auto Put) {
      // Frames are 0-based here: with 4 columns, column 3 of row 2 is 2 + 1 * 4 = 6, which is
      // frame 7 in the 1-based numbering.
      for (int32_t k = 0; k < n; ++k) Put(fx[size_t(k)] - 1 + (fy[size_t(k)] - 1) * fNumbFrX, k);
      if (!WithEdges) return;
      for (int32_t k = 0; k + 1 < n; ++k) {
        if (i2[k] != i2[k + 1]) continue;  // edges never join two lines
        int32_t ax = fx[size_t(k)], ay = fy[size_t(k)], bx = fx[size_t(k) + 1], by = fy[size_t(k) + 1];
        // An edge lying wholly inside one frame may cross none of its sides, so the crossing test
        // below could miss it; it is filed directly. Its vertices then appear in this frame again,
        // besides their own point entries, so readers must expect duplicates.
        if (ax == bx && ay == by) {
          int32_t f = ax - 1 + (ay - 1) * fNumbFrX;
          Put(f, k);
          Put(f, k + 1);
          continue;
        }
        const TPointDouble& A = p[k];
        const TPointDouble& B = p[k + 1];
        // Only frames in the rectangle spanned by the two end frames are tried: from (1, 1) to (3,
        // 2) that is six. A frame is taken when the edge crosses any of its four sides, and it
        // gets both vertex numbers even if neither vertex lies in it.
        for (int32_t iy = std::min(ay, by); iy <= std::max(ay, by); ++iy) {
          double y0 = G.Ymin + (iy - 1) * fLfrY, y1 = G.Ymin + iy * fLfrY;
          for (int32_t ix = std::min(ax, bx); ix <= std::max(ax, bx); ++ix) {
            double x0 = G.Xmin + (ix - 1) * fLfrX, x1 = G.Xmin + ix * fLfrX;
            TPointDouble c00{x0, y0}, c10{x1, y0}, c11{x1, y1}, c01{x0, y1};
            if (IsCrossSegments(A, B, c00, c10) || IsCrossSegments(A, B, c10, c11) ||
                IsCrossSegments(A, B, c11, c01) || IsCrossSegments(A, B, c01, c00)) {
              int32_t f = ix - 1 + (iy - 1) * fNumbFrX;
              Put(f, k);
              Put(f, k + 1);
            }
          }
        }
      }
    };
    std::vector<int64_t> start;
    // One slot more than there are frames, so that the last frame has an end too. The counting
    // relies on resize filling the slots with zeros.
    sized(start, size_t(fNumbFrSumm) + 1);
    forEach([&](int32_t f, int32_t) { ++start[size_t(f) + 1]; });
    // Turns counts into beginnings: frames holding 2, 0 and 3 entries give 0, 2, 2, 5. Frame f
    // then owns start[f] up to, but not including, start[f + 1], and the last slot is the total.
    for (int32_t f = 0; f < fNumbFrSumm; ++f) start[size_t(f) + 1] += start[size_t(f)];
    const size_t total = size_t(start[size_t(fNumbFrSumm)]);
    std::vector<int32_t> e1, e2;
    sized(e1, total);
    sized(e2, total);
    // The next free place of each frame, kept in start shifted by one: when
    // all are laid out, start[f] has reached the end of frame f, which is
    // where frame f + 1 begins.
    forEach([&](int32_t f, int32_t k) {
      const int64_t at = start[size_t(f)]++;
      e1[size_t(at)] = i1[k];
      e2[size_t(at)] = i2[k];
    });
    // Goes downwards so that each value is read before it is overwritten. In the example of 2, 0
    // and 3 entries, the layout leaves 2, 2, 5, 5, and the shift restores 0, 2, 2, 5.
    for (int32_t f = fNumbFrSumm; f > 0; --f) start[size_t(f)] = start[size_t(f) - 1];
    start[0] = 0;
    fStart.swap(start);
    fE1.swap(e1);
    fE2.swap(e2);
  } catch (const std::bad_alloc&) {
    FreeFrames();
    return false;
  }
  return true;
}

double TSpatInd::MeanFilled() const { return spatgrid::MeanFilled(fStart, fNumbFrSumm); }

// Leaves the trial grid placed but without entries, so fStart is empty afterwards and File must
// still run before any query reads a block.
bool TSpatInd::MeanOnGrid(int64_t NX, int64_t NY, double& Mean) {
  Mean = 0;
  if (!Place(NX, NY)) return false;
  // One entry per point: the mean over the frames that hold any is the
  // number of points over the number of such frames.
  const int32_t n = fPoints.Count();
  const TPointDouble* p = fPoints.GetPointerToMetric();
  try {
    std::vector<uint8_t> filled(size_t(fNumbFrSumm), 0);
    int64_t nonEmpty = 0;
    for (int32_t k = 0; k < n; ++k) {
      int32_t ix = 1, iy = 1;
      (void)FrameOf(p[k].X, p[k].Y, ix, iy);  // Place set the frames up, so every point lies in one
      uint8_t& m = filled[size_t(ix - 1) + size_t(iy - 1) * size_t(fNumbFrX)];
      // Counts a frame only at its first point: 10 points falling in 4 different frames give a
      // mean of 2.5, however many frames stay empty.
      nonEmpty += m == 0;
      m = 1;
    }
    Mean = nonEmpty > 0 ? double(n) / double(nonEmpty) : 0;
  } catch (const std::bad_alloc&) {
    FreeFrames();
    return false;
  }
  return true;
}

// Sizes the grid in two steps: a first guess from the extent and point count, then one correction
// if the filled frames turn out too crowded, as happens when points cluster. Returns the chosen NX
// and NY, which the caller needs if it files the grid itself.
bool TSpatInd::BuildGrid(int32_t PointsPerFrame, int64_t& NX, int64_t& NY, bool FileLast) {
  TGabarit G;
  if (PointsPerFrame < 1 || !CalcExtent(G)) return false;
  const int32_t cnt = fPoints.Count();
  double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
  double cell = 0;
  if (!spatgrid::FrameSide(W, H, cnt, PointsPerFrame, cell)) return false;
  NX = std::min(TruncCount(W / cell) + 1, kMaxFramesAxis);
  NY = std::min(TruncCount(H / cell) + 1, kMaxFramesAxis);
  if (NX < 1 || NY < 1) return false;
  // The trial grids are only counted; the last one chosen is filed (or
  // left to the caller, FileLast false, which files it with its edges).
  const bool widen = cnt > 1000;
  double mean = 0;
  if (!MeanOnGrid(NX, NY, mean)) return false;
  if (mean > 1.5 * PointsPerFrame) {
    // Shrinks the frame side by the crowding ratio, eased by 1.3. For 10 points a frame and a
    // measured mean of 26, which is over the limit of 15, the divisor is 2.6 / 1.3 = 2, so the
    // side is halved.
    cell = cell / ((mean / PointsPerFrame) / 1.3);
    NX = std::min(TruncCount(W / cell) + 1, kMaxFramesAxis);
    NY = std::min(TruncCount(H / cell) + 1, kMaxFramesAxis);
    if (widen && !Place(NX, NY)) return false;
  }
  // More than 1000 points get at least 50 frames along each axis, whatever the side worked out
  // above.
  if (widen) {
    NX = std::max<int64_t>(NX, 50);
    NY = std::max<int64_t>(NY, 50);
  }
  return FileLast ? File(NX, NY, false) : Place(NX, NY);
}

// If no grid can be built, the staging lists stay as they were. After success the numbers live
// only in fE1 and fE2; when the points are kept, they no longer have matching numbers, so call
// Clear before staging or forming again.
bool TSpatInd::FormFrames(int32_t PointsPerFrame, bool FlagClearPoints) {
  int64_t NX, NY;
  if (!BuildGrid(PointsPerFrame, NX, NY, true)) return false;
  fInd1.Clear();
  fInd2.Clear();
  if (FlagClearPoints) fPoints.Clear();
  return true;
}

bool TSpatInd::FormFramesWithEdges(int32_t PointsPerFrame) {
  int64_t NX, NY;
  if (!BuildGrid(PointsPerFrame, NX, NY, false)) return false;
  // File must run before the lists are emptied, since it reads coordinates and numbers from them.
  // From here the staging is released even when filing fails, so another attempt has to stage
  // everything again.
  bool ok = File(NX, NY, true);
  fPoints.Clear();
  fInd1.Clear();
  fInd2.Clear();
  return ok;
}

// Closes the gaps in place: the write position w never passes the read position k, so nothing
// unread is overwritten, and the order within frames is kept.
bool TSpatInd::DelGroup(int32_t index2) {
  if (fNumbFrSumm == 0) return false;
  int64_t w = 0;
  int64_t prevEnd = 0;
  for (int32_t f = 0; f < fNumbFrSumm; ++f) {
    // fStart[f] has already been rewritten to the shortened position, so the old beginning comes
    // from prevEnd. Starts of 0, 2, 5 with one entry removed from the first frame become 0, 1, 4,
    // while the second frame is still read from 2.
    int64_t b = prevEnd, e = fStart[size_t(f) + 1];
    prevEnd = e;
    for (int64_t k = b; k < e; ++k) {
      if (fE2[size_t(k)] == index2) continue;
      fE1[size_t(w)] = fE1[size_t(k)];
      fE2[size_t(w)] = fE2[size_t(k)];
      ++w;
    }
    fStart[size_t(f) + 1] = w;
  }
  fE1.resize(size_t(w));
  fE2.resize(size_t(w));
  return true;
}

void TSpatInd::ExpandClamp(int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2, int32_t E) const {
  spatgrid::ExpandClamp(x1, x2, y1, y2, E, fNumbFrX, fNumbFrY);
}

int64_t TSpatInd::BlockCount(int32_t x1, int32_t x2, int32_t y1, int32_t y2) const {
  if (x1 > x2) return 0;
  return spatgrid::BlockCount(fStart, fNumbFrX, x1, x2, y1, y2);
}

void TSpatInd::AppendBlock(int32_t x1, int32_t x2, int32_t y1, int32_t y2, TIntCont& Index1,
                           TIntCont& Index2) const {
  int64_t total = BlockCount(x1, x2, y1, y2);
  if (total == 0) return;
  if (!Index1.SetMem(int32_t(std::min<int64_t>(INT32_MAX - 16, Index1.Count() + total))) ||
      !Index2.SetMem(int32_t(std::min<int64_t>(INT32_MAX - 16, Index2.Count() + total))))
    return;  // refused memory has told the user; no number is appended
  // Each frame's entries are in order: one block copy per row appends them
  // frame by frame.
  spatgrid::ForEachBlockRow(fStart, fNumbFrX, x1, x2, y1, y2, [&](int64_t b, int64_t e) {
    if (e > b) {
      Index1.AddArrVal(fE1.data() + b, int32_t(e - b));
      Index2.AddArrVal(fE2.data() + b, int32_t(e - b));
    }
  });
}

bool TSpatInd::GetPoints(double X, double Y, int32_t Expansion, TIntCont& Index1, TIntCont& Index2) {
  int32_t ix, iy;
  if (!FrameOf(X, Y, ix, iy)) return false;
  int32_t fr = ix + (iy - 1) * fNumbFrX;
  // Frame numbers here start at 1, so fNbuf = 0 matches no frame and forces a fresh search.
  // GetObjMinMax uses the same two fields, so switching between the two calls needs ClearFlagsBuf
  // as well.
  if (fNbuf == fr && fExpBuf == Expansion) return true;
  fNbuf = fr;
  fExpBuf = Expansion;
  Index1.Clear();
  Index2.Clear();
  int32_t x1 = ix, x2 = ix, y1 = iy, y2 = iy;
  ExpandClamp(x1, x2, y1, y2, Expansion);
  AppendBlock(x1, x2, y1, y2, Index1, Index2);
  return true;
}

bool TSpatInd::GetPointsOnVector(double X1, double Y1, double X2, double Y2, int32_t Expansion,
                                 TIntCont& Index1, TIntCont& Index2) {
  int32_t ix1, iy1, ix2, iy2;
  // Tested before the lists are cleared, so without a grid the caller's lists keep their old
  // content. This search neither reads nor sets the memo.
  if (!FrameOf(X1, Y1, ix1, iy1) || !FrameOf(X2, Y2, ix2, iy2)) return false;
  spatgrid::SquareBlock(ix1, iy1, ix2, iy2);
  ExpandClamp(ix1, ix2, iy1, iy2, Expansion);
  Index1.Clear();
  Index2.Clear();
  AppendBlock(ix1, ix2, iy1, iy2, Index1, Index2);
  return true;
}

bool TSpatInd::GetPointsInGabaritM(const TGabarit& Gabarit, int32_t Expansion, TIntIntCont& Index12) {
  Index12.Clear();
  int32_t ax, ay, bx, by;
  if (!FrameOf(Gabarit.Xmin, Gabarit.Ymin, ax, ay) || !FrameOf(Gabarit.Xmax, Gabarit.Ymax, bx, by))
    return false;
  int32_t x1 = std::min(ax, bx), x2 = std::max(ax, bx), y1 = std::min(ay, by), y2 = std::max(ay, by);
  ExpandClamp(x1, x2, y1, y2, Expansion);
  int64_t total = BlockCount(x1, x2, y1, y2);
  // An empty block is a success with an empty result; false means no grid or refused memory.
  if (total == 0) return true;
  if (!Index12.SetMem(int32_t(std::min<int64_t>(INT32_MAX - 16, total)))) return false;
  spatgrid::ForEachBlockRow(fStart, fNumbFrX, x1, x2, y1, y2, [&](int64_t b, int64_t e) {
    // The room was reserved just above, so no append is refused.
    for (int64_t k = b; k < e; ++k) (void)Index12.AddVal(TPoint{fE1[size_t(k)], fE2[size_t(k)]});
  });
  return true;
}

bool TSpatInd::GetObjMinMax(double X, double Y, int32_t Expansion, T3IntCont& OutCont, double Eps) {
  int32_t ix, iy;
  if (!FrameOf(X, Y, ix, iy)) {
    OutCont.Clear();
    return false;
  }
  int32_t fr = ix + (iy - 1) * fNumbFrX;
  if (fNbuf == fr && fExpBuf == Expansion) return true;
  fNbuf = fr;
  fExpBuf = Expansion;
  OutCont.Clear();
  int32_t x1 = ix, x2 = ix, y1 = iy, y2 = iy;
  if (Expansion >= 0) {
    ExpandClamp(x1, x2, y1, y2, Expansion);
  } else {
    // Passes the position in frame units with its fraction, which tells how near the sides are: at
    // 3.95 with Eps 0.1, column 4 is taken along with column 3.
    spatgrid::WidenNearSides((X - fGabarit.Xmin) / fLfrX + 1, (Y - fGabarit.Ymin) / fLfrY + 1, ix, iy, Eps, x1, x2,
                             y1, y2, fNumbFrX, fNumbFrY);
  }
  // Each entry as one key that orders lines descending and the vertices of
  // a line ascending (the list is kept between calls: a search asks this
  // for every point it walks).
  std::vector<uint64_t>& work = fMinMaxWork;
  work.clear();
  spatgrid::ForEachBlockRow(fStart, fNumbFrX, x1, x2, y1, y2, [&](int64_t b, int64_t e) {
    // The high half holds INT32_MAX minus the line, so larger lines sort first; the low half holds
    // the vertex shifted up by 2^31, so negative numbers also order correctly as unsigned. Both
    // differences are taken in 64 bits and fit in 32 for every int32_t value.
    for (int64_t k = b; k < e; ++k)
      work.push_back(uint64_t(int64_t(INT32_MAX) - fE2[size_t(k)]) << 32 |
                     uint32_t(int64_t(fE1[size_t(k)]) - int64_t(INT32_MIN)));
  });
  if (work.empty()) return false;
  std::sort(work.begin(), work.end());
  // Lines descending; the vertices of one line ascending, cut into runs
  // wherever two neighbours differ by more than 1.
  auto lineOf = [](uint64_t key) { return int32_t(int64_t(INT32_MAX) - int64_t(key >> 32)); };
  auto vertexOf = [](uint64_t key) { return int32_t(int64_t(uint32_t(key)) + int64_t(INT32_MIN)); };
  size_t i = 0;
  while (i < work.size()) {
    int32_t line = lineOf(work[i]);
    int32_t first = vertexOf(work[i]), last = first;
    ++i;
    while (i < work.size() && lineOf(work[i]) == line) {
      int32_t v = vertexOf(work[i]);
      // A repeated vertex differs by 0 and stays in the run, which absorbs the duplicates from
      // filed edges: 3, 4, 4, 5, 9 gives the runs 3 to 5 and 9 to 9. The 64-bit difference cannot
      // overflow.
      if (int64_t(v) - last > 1) {
        OutCont.AddVal(T3Int{line, first, last});
        first = v;
      }
      last = v;
      ++i;
    }
    // The run still open when the line ends has not been written by the loop above.
    OutCont.AddVal(T3Int{line, first, last});
  }
  return true;
}

// Positions are 1-based, and all four are 0 for an empty list. The strict comparisons keep the
// earliest point on ties.
bool TSpatInd::GetMinMaxXY(const TDoubleDoubleCont& SpisXY, int32_t& IndMinX, int32_t& IndMaxX,
                           int32_t& IndMinY, int32_t& IndMaxY) {
  IndMinX = IndMaxX = IndMinY = IndMaxY = 0;
  int32_t n = SpisXY.Count();
  if (n <= 0) return false;
  const TPointDouble* p = SpisXY.GetPointerToMetric();
  IndMinX = IndMaxX = IndMinY = IndMaxY = 1;
  for (int32_t k = 1; k < n; ++k) {
    if (p[k].X < p[IndMinX - 1].X) IndMinX = k + 1;
    if (p[k].X > p[IndMaxX - 1].X) IndMaxX = k + 1;
    if (p[k].Y < p[IndMinY - 1].Y) IndMinY = k + 1;
    if (p[k].Y > p[IndMaxY - 1].Y) IndMaxY = k + 1;
  }
  return true;
}

// The outputs are written in either case; without a grid they are all 0 and the result is false.
bool TSpatInd::GetCountFrames(int32_t& CntFrSumm, int32_t& CntFrX, int32_t& CntFrY) const {
  CntFrSumm = fNumbFrSumm;
  CntFrX = fNumbFrX;
  CntFrY = fNumbFrY;
  return fNumbFrSumm > 0;
}
