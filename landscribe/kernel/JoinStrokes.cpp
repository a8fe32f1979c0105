#include "landscribe/kernel/JoinStrokes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpatGrid.h"
#include "platform/sys/bigmem.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

inline double Dist2(const TPointDouble& a, const TPointDouble& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// The other end of end k's stroke: ends are filed as 2 (s - 1) + 1 (index1
// 1) and 2 (s - 1) + 2 (index1 2), so the odd ends are first ends.
inline int32_t Partner(int32_t k) { return (k & 1) ? k + 1 : k - 1; }

int32_t RoundPct(double v) {
  const double r = std::nearbyint(v);
  return r > 100 ? 100 : static_cast<int32_t>(r);
}

// The ends near an end. Where several ends meet, the line goes on through
// the first of them in the order in which the grid index lists its box of
// frames: frame by frame, row by row, and by end number within a frame.
// The frames are those a point-number grid index (TSpatIndMod) forms for
// about 100 ends a frame; they are worked out here from the ends alone,
// without filing the ends in an index. Asking the index itself means testing the hundred-odd ends of a frame, one
// look-up of the end list each, all over memory once the strokes come in no
// particular order. Here the ends are filed once more, with their
// coordinates and the index frame they lie in, in a finer grid of about one
// end a cell whose cells are at least as wide as the box about an end; a
// query tests the few entries of at most 2 x 2 cells and puts its few hits
// into the index's order. The index's frames then only decide which hits
// its box or block would have held, and in which order.
// A work array of trivial elements, not cleared; the large ones come from
// sys::AllocBig, whose large pages spare most of the faults of a first touch.
template <class T>
class TWorkArray {
 public:
  TWorkArray() = default;
  TWorkArray(const TWorkArray&) = delete;
  TWorkArray& operator=(const TWorkArray&) = delete;
  ~TWorkArray() { Free(); }
  // False when the memory cannot be had.
  bool Reset(size_t n) {
    Free();
    if (n == 0) return true;
    if (n > SIZE_MAX / sizeof(T)) return false;
    bytes_ = n * sizeof(T);
    if (bytes_ >= kBig) {
      p_ = static_cast<T*>(sys::AllocBig(bytes_));
      big_ = p_ != nullptr;
    }
    if (!p_) p_ = new (std::nothrow) T[n];
    return p_ != nullptr;
  }
  T* get() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }

 private:
  static constexpr size_t kBig = size_t(4) << 20;
  void Free() {
    if (big_)
      sys::FreeBig(p_, bytes_);
    else
      delete[] p_;
    p_ = nullptr;
    big_ = false;
    bytes_ = 0;
  }
  T* p_ = nullptr;
  size_t bytes_ = 0;
  bool big_ = false;
};

struct TFrames {
  TGabarit G{0, 0, 0, 0};
  int32_t NX = 0, NY = 0;
  double LX = 0, LY = 0;
};

// The extent of the points, widened as the index widens it when all lie on
// a line parallel to an axis; false when there is none.
bool WidenedExtent(const TPointDouble* p, int32_t n, TGabarit& G) {
  if (n < 1) return false;
  TGabarit g{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (int32_t i = 1; i < n; ++i) {
    if (p[i].X < g.Xmin) g.Xmin = p[i].X;
    if (p[i].X > g.Xmax) g.Xmax = p[i].X;
    if (p[i].Y < g.Ymin) g.Ymin = p[i].Y;
    if (p[i].Y > g.Ymax) g.Ymax = p[i].Y;
  }
  G = g;
  const double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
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

// The frames the index forms over the points for PerFrame points a frame:
// a first grid from the point count, and a finer one (at most 1000 x 1000)
// when the filled frames of the first hold more than half as many again.
// False when the index would form none.
bool PlanFrames(const TPointDouble* p, int32_t n, int32_t PerFrame, TFrames& F) {
  TGabarit G;
  if (!WidenedExtent(p, n, G)) return false;
  const double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
  double cell = 0;
  if (!spatgrid::FrameSide(W, H, n, PerFrame, cell)) return false;
  int64_t NX = std::min<int64_t>(spatgrid::TruncCount(W / cell) + 1, n);
  int64_t NY = std::min<int64_t>(spatgrid::TruncCount(H / cell) + 1, n);
  auto usable = [&](int64_t nx, int64_t ny) { return !(W == 0 || H == 0 || nx < 1 || ny < 1 || nx * ny > INT32_MAX - 1); };
  if (!usable(NX, NY)) return false;
  {
    // How full the filled frames of the first grid are.
    const double lx = W / double(NX), ly = H / double(NY);
    std::vector<int32_t> count;
    try {
      count.assign(size_t(NX * NY), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (int32_t k = 0; k < n; ++k) {
      const int32_t ix = spatgrid::ClampFrameTrunc((p[k].X - G.Xmin) / lx, int32_t(NX));
      const int32_t iy = spatgrid::ClampFrameTrunc((p[k].Y - G.Ymin) / ly, int32_t(NY));
      ++count[size_t(ix - 1) + size_t(iy - 1) * size_t(NX)];
    }
    int64_t sum = 0, filled = 0;
    for (const int32_t c : count)
      if (c > 0) sum += c, ++filled;
    const double mean = filled > 0 ? double(sum) / double(filled) : 0;
    if (mean > 1.5 * PerFrame) {
      cell = cell / ((mean / PerFrame) / 1.3);
      NX = std::min<int64_t>(spatgrid::TruncCount(W / cell) + 1, 1000);
      NY = std::min<int64_t>(spatgrid::TruncCount(H / cell) + 1, 1000);
      if (!usable(NX, NY)) return false;
    }
  }
  F.G = G;
  F.NX = int32_t(NX);
  F.NY = int32_t(NY);
  F.LX = W / double(NX);
  F.LY = H / double(NY);
  return true;
}

class TEndsNear {
 public:
  TEndsNear(const TPointDouble* Ends, int32_t N, double Eps, const TFrames& Frames, bool GridOk)
      : ends_(Ends), n_(N), eps_(Eps), e2_(Eps * Eps) {
    if (GridOk) {
      const double lx = Frames.LX, ly = Frames.LY;
      frNX_ = Frames.NX;
      frNY_ = Frames.NY;
      // Frames of zero size: the index answers no query.
      if (!(lx != 0 && ly != 0) || int64_t(frNX_) * frNY_ <= 0) {
        dead_ = true;
        return;
      }
      frames_ = true;
      frG_ = Frames.G;
      frLX_ = lx;
      frLY_ = ly;
    }
    Build();
  }

  // The ends j != k within Eps of end k that the index's box about k (four
  // times Eps wide) lists, in the index's order.
  const std::vector<int32_t>& InBox(int32_t k) {
    const int32_t one = (k >= 1 && k <= n_ && one_.get()) ? one_[size_t(k) - 1] : -1;
    if (one >= 0) {
      hits_.clear();
      if (one > 0) hits_.push_back(one);
      return hits_;
    }
    Query(k, false);
    return hits_;
  }
  // The ends j != k within Eps of end k in the block of 3 x 3 frames about
  // k's frame, in no particular order.
  const std::vector<int32_t>& InBlock(int32_t k) {
    Query(k, true);
    return hits_;
  }

 private:
  struct Entry {
    double X, Y;
    int32_t j;  // end number
    int32_t f;  // index frame (ix + (iy - 1) * NX), 0 without frames
  };

  // The index's frame of a point, by the index's own arithmetic.
  void FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const {
    ix = spatgrid::ClampFrameTrunc((X - frG_.Xmin) / frLX_, frNX_);
    iy = spatgrid::ClampFrameTrunc((Y - frG_.Ymin) / frLY_, frNY_);
  }

  // Cells of the own grid: 0-based, held to the grid, NaN in cell 0; the
  // same rule files the ends and bounds the queries, and it never decreases
  // with the coordinate, so an end within the query's reach lies in one of
  // the cells the query visits.
  static int32_t CellOf(double v, double origin, double size, int32_t n) {
    if (n <= 1) return 0;
    const double c = std::floor((v - origin) / size);
    if (!(c > 0)) return 0;
    if (c >= double(n - 1)) return n - 1;
    return int32_t(c);
  }

  void Build() {
    // With a finite squared tolerance an end that is not finite is near
    // nothing and nothing is near it: such ends stay out of the grid. With
    // an infinite one every end may be near every other: one cell holds all.
    // The reach of a query: twice Eps, and at least far enough for the
    // squares of tiny differences that vanish below the double range.
    reach_ = std::max(2 * eps_, 1e-150);
    const bool finiteTol = std::isfinite(e2_) && std::isfinite(reach_);
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    int32_t filed = 0;
    for (int32_t k = 0; k < n_; ++k) {
      const TPointDouble& p = ends_[k];
      if (finiteTol && !(std::isfinite(p.X) && std::isfinite(p.Y))) continue;
      ++filed;
      if (std::isfinite(p.X)) x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
      if (std::isfinite(p.Y)) y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
    }
    nx_ = ny_ = 1;
    ox_ = oy_ = 0;
    sx_ = sy_ = 1;
    const double W = x1 - x0, H = y1 - y0;
    if (finiteTol && filed > 1 && std::isfinite(W) && std::isfinite(H)) {
      const double target = double(filed);
      double c = (W > 0 && H > 0) ? std::sqrt(W * H / target) : std::max(W, H) / target;
      c = std::max(c, 2 * reach_);
      if (c > 0 && std::isfinite(c)) {
        const double fx = std::min(std::floor(W / c) + 1, target), fy = std::min(std::floor(H / c) + 1, target);
        nx_ = int32_t(std::max(1.0, fx));
        ny_ = int32_t(std::max(1.0, fy));
        sx_ = W / nx_;
        sy_ = H / ny_;
        if (!(sx_ > 0)) nx_ = 1;
        if (!(sy_ > 0)) ny_ = 1;
        if (int64_t(nx_) * ny_ > 4 * int64_t(filed) + 4) nx_ = ny_ = 1;
        ox_ = x0;
        oy_ = y0;
      }
    }
    const size_t cells = size_t(nx_) * size_t(ny_);
    auto cellOf = [&](const TPointDouble& p) -> int32_t {
      if (finiteTol && !(std::isfinite(p.X) && std::isfinite(p.Y))) return -1;
      return CellOf(p.Y, oy_, sy_, ny_) * nx_ + CellOf(p.X, ox_, sx_, nx_);
    };
    // Counts at c + 2, so that after the sums start_[c + 1] is where cell c
    // begins and filing moves it on to where cell c + 1 begins.
    // one_ keeps each end's cell until the entries are filed.
    if (!start_.Reset(cells + 2) || !one_.Reset(size_t(n_))) throw std::bad_alloc();
    std::fill(start_.get(), start_.get() + cells + 2, 0);
    for (int32_t k = 0; k < n_; ++k) {
      const int32_t c = cellOf(ends_[k]);
      one_[size_t(k)] = c;
      if (c >= 0) ++start_[size_t(c) + 2];
    }
    for (size_t c = 2; c < cells + 2; ++c) start_[c] += start_[c - 1];
    // Every entry is written below: no need to clear them first.
    nEntries_ = size_t(start_[cells + 1]);
    if (!entries_.Reset(nEntries_)) throw std::bad_alloc();
    for (int32_t k = 0; k < n_; ++k) {
      const int32_t c = one_[size_t(k)];
      if (c < 0) continue;
      int32_t f = 0;
      if (frames_) {
        int32_t ix, iy;
        FrameOf(ends_[k].X, ends_[k].Y, ix, iy);
        f = ix + (iy - 1) * frNX_;
      }
      entries_[size_t(start_[size_t(c) + 1]++)] = Entry{ends_[k].X, ends_[k].Y, k + 1, f};
    }
    // Within a cell the entries come by end number; put them in the
    // index's order.
    auto before = [](const Entry& a, const Entry& b) { return a.f != b.f ? a.f < b.f : a.j < b.j; };
    for (size_t c = 0; c < cells; ++c) {
      Entry *b = entries_.get() + start_[c], *e = entries_.get() + start_[c + 1];
      if (e - b > 1 && !std::is_sorted(b, e, before)) std::sort(b, e, before);
    }
    // Most ends meet one other end or none. Their box answers are found
    // once, cell by cell, where neighbouring queries share their memory:
    // one_[k - 1] is 0 for none, the end itself for one, -1 when the end
    // must be asked again each time.
    std::fill(one_.get(), one_.get() + n_, 0);
    for (size_t i = 0; i < nEntries_; ++i) {
      const Entry& e = entries_[i];
      QueryAt(e.j, TPointDouble{e.X, e.Y}, false);
      one_[size_t(e.j) - 1] = hits_.empty() ? 0 : (hits_.size() == 1 ? hits_[0] : -1);
    }
    hits_.clear();
  }

  void Query(int32_t k, bool block) {
    hits_.clear();
    keys_.clear();
    if (dead_ || k < 1 || k > n_) return;
    QueryAt(k, ends_[k - 1], block);
  }

  // The same for end k at P, its own point.
  void QueryAt(int32_t k, const TPointDouble P, bool block) {
    hits_.clear();
    keys_.clear();
    if (dead_) return;
    const int32_t cx0 = CellOf(P.X - reach_, ox_, sx_, nx_), cx1 = CellOf(P.X + reach_, ox_, sx_, nx_);
    const int32_t cy0 = CellOf(P.Y - reach_, oy_, sy_, ny_), cy1 = CellOf(P.Y + reach_, oy_, sy_, ny_);
    int32_t ownF = -1, cellsHit = 0;
    for (int32_t cy = cy0; cy <= cy1; ++cy) {
      for (int32_t cx = cx0; cx <= cx1; ++cx) {
        const size_t c = size_t(cy) * size_t(nx_) + size_t(cx);
        const Entry* e = entries_.get() + start_[c];
        const Entry* end = entries_.get() + start_[c + 1];
        const size_t before = keys_.size();
        for (; e != end; ++e) {
          if (e->j == k) {
            ownF = e->f;
            continue;
          }
          if (Dist2(TPointDouble{e->X, e->Y}, P) <= e2_) keys_.push_back((uint64_t(uint32_t(e->f)) << 32) | uint32_t(e->j));
        }
        if (keys_.size() > before) ++cellsHit;
      }
    }
    if (keys_.empty()) return;
    if (frames_) {
      // Only the hits in the index's box (or block) of frames count. The
      // box always holds the end's own frame.
      int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      bool range = false;
      const int32_t ownIx = (ownF - 1) % frNX_ + 1, ownIy = (ownF - 1) / frNX_ + 1;
      size_t kept = 0;
      for (const uint64_t key : keys_) {
        const int32_t f = int32_t(key >> 32);
        bool in = f == ownF;
        if (!in) {
          const int32_t ix = (f - 1) % frNX_ + 1, iy = (f - 1) / frNX_ + 1;
          if (block) {
            in = std::abs(ix - ownIx) <= 1 && std::abs(iy - ownIy) <= 1;
          } else {
            if (!range) {
              int32_t ax, ay, bx, by;
              FrameOf(P.X - 2 * eps_, P.Y - 2 * eps_, ax, ay);
              FrameOf(P.X + 2 * eps_, P.Y + 2 * eps_, bx, by);
              x1 = std::min(ax, bx), x2 = std::max(ax, bx), y1 = std::min(ay, by), y2 = std::max(ay, by);
              range = true;
            }
            in = ix >= x1 && ix <= x2 && iy >= y1 && iy <= y2;
          }
        }
        if (in) keys_[kept++] = key;
      }
      keys_.resize(kept);
    }
    if (cellsHit > 1 && !block) std::sort(keys_.begin(), keys_.end());
    for (const uint64_t key : keys_) hits_.push_back(int32_t(uint32_t(key)));
  }

  const TPointDouble* ends_;
  int32_t n_;
  double eps_, e2_, reach_ = 0;
  // The index's frames.
  bool frames_ = false, dead_ = false;
  TGabarit frG_{};
  double frLX_ = 0, frLY_ = 0;
  int32_t frNX_ = 0, frNY_ = 0;
  // The own grid: cell (cx, cy) holds entries_[start_[c] .. start_[c + 1]),
  // c = cy * nx_ + cx.
  int32_t nx_ = 1, ny_ = 1;
  double ox_ = 0, oy_ = 0, sx_ = 1, sy_ = 1;
  TWorkArray<int32_t> start_;
  TWorkArray<Entry> entries_;
  size_t nEntries_ = 0;
  TWorkArray<int32_t> one_;
  std::vector<uint64_t> keys_;
  std::vector<int32_t> hits_;
};

}  // namespace

bool IsNearStrokeEnd(const TIntCont& Cand, int32_t Own, const TPointDouble& P, double Eps,
                     const TDoubleDoubleCont& Ends, const TIntCont& Free) {
  const double e2 = Eps * Eps;
  const int32_t* c = Cand.GetPointerToData();
  const int32_t nEnds = Ends.Count();
  const TPointDouble* pts = Ends.GetPointerToMetric();
  for (int32_t i = 0; i < Cand.Count(); ++i) {
    const int32_t j = c[i];
    if (j == Own || j < 1 || j > nEnds) continue;
    // The distance first: most candidates fail it, and it needs one look-up.
    if (Dist2(pts[j - 1], P) <= e2 && Free.GetValue(j) > 0) return true;
  }
  return false;
}

bool FindNearStrokeEnds(const TIntCont& Cand, int32_t Own, const TPointDouble& P, double Eps,
                        const TDoubleDoubleCont& Ends, const TIntCont& Free, TIntCont& Found) {
  Found.Clear();
  const double e2 = Eps * Eps;
  const int32_t* c = Cand.GetPointerToData();
  const int32_t nEnds = Ends.Count();
  const TPointDouble* pts = Ends.GetPointerToMetric();
  for (int32_t i = 0; i < Cand.Count(); ++i) {
    const int32_t j = c[i];
    if (j == Own || j < 1 || j > nEnds) continue;
    if (Dist2(pts[j - 1], P) <= e2 && Free.GetValue(j) > 0) Found.AddVal(j);
  }
  return Found.Count() > 0;
}

void CloseLastSubObjByEps(TPolyMetric& Metric, double Eps) {
  const int parts = Metric.CountPoly();
  if (parts < 1) return;
  const int cnt = Metric.GetArrCountVal(parts);
  if (cnt < 4) return;
  int first = 0, last = 0;
  if (!Metric.GetTransparentInd(parts, 1, first) || !Metric.GetTransparentInd(parts, cnt, last)) return;
  if (CalcDistPoints(Metric.GetMetricVal(first), Metric.GetMetricVal(last)) > Eps) return;
  Metric.DelPoint(last);
  Metric.LockSubMetric(parts);
}

double RoundToSingle(double X) {
  // Beyond the single range the value overflows to an infinity, as the
  // conversion of the processor does, without relying on an undefined cast.
  if (std::isnan(X)) return X;
  if (std::fabs(X) > static_cast<double>(FLT_MAX)) {
    const double over = static_cast<double>(FLT_MAX) +
                        std::ldexp(1.0, 127 - 24);  // halfway to the next binade step
    if (std::fabs(X) >= over) return X > 0 ? HUGE_VAL : -HUGE_VAL;
    return X > 0 ? static_cast<double>(FLT_MAX) : -static_cast<double>(FLT_MAX);
  }
  return static_cast<double>(static_cast<float>(X));
}

bool JoinStrokesToLines(const TPolyMetric& Strokes, TPolyMetric& Lines, bool DelDbl, bool WithProgress,
                        double Eps) {
  Lines.ClearAll();
  const int nStrokes = Strokes.CountPoly();
  for (int s = 1; s <= nStrokes; ++s) {
    const int cnt = Strokes.GetArrCountVal(s);
    if (cnt != 2) {
      ui::ShowMessage("Некорректные штрихи " + std::to_string(s) + "  " + std::to_string(cnt));
      return false;
    }
  }
  if (nStrokes == 0) return true;
  // Part counts say 2 each; the points must be there too.
  if (Strokes.CountPoints() != 2 * nStrokes) {
    ui::ShowMessage("Некорректные штрихи " + std::to_string(nStrokes) + "  " + std::to_string(2));
    return false;
  }
  if (!(Eps > 0)) Eps = 0;
  const double e2 = Eps * Eps;

  if (WithProgress) {
    ShowProgress();
    ResetProgress();
    SetProgressBarText("Индексация данных...");
  }

  // End 2 (s - 1) + 1 is the first point of stroke s, end 2 (s - 1) + 2 its
  // second: the ends are the strokes' points as they lie.
  TPolyMetric& src = const_cast<TPolyMetric&>(Strokes);
  const TPointDouble* ends = src.GetPointerToPoints();
  const int32_t N = 2 * nStrokes;
  TFrames frames;
  const bool gridOk = PlanFrames(ends, N, 100, frames);
  // The state of every end (1-based): free, used, or dropped with a repeated
  // stroke: gone, not merely used, so that it does not stop a line that runs
  // through the stroke that was kept. One byte an end keeps the marks that
  // the joining looks up all over the ends close together.
  enum : uint8_t { kUsed = 0, kFree = 1, kDropped = 2 };
  std::vector<uint8_t> state(static_cast<size_t>(N) + 1, kFree);

  TEndsNear near(ends, N, Eps, frames, gridOk);

  // Repeated strokes.
  if (DelDbl) {
    if (WithProgress) {
      ResetProgress();
      ShowProgress();
      SetProgressCaption("Удаление дубл. штрихов");
      SetProgressPos(0);
    }
    int32_t lastPct = -1;
    std::vector<int32_t> found;
    for (int32_t k = 1; k <= N; ++k) {
      ui::ProcessMessages();
      if (WithProgress) {
        const int32_t pct = RoundPct(double(k) * 100 / N);
        if (pct != lastPct) SetProgressPos(pct);
        lastPct = pct;
      }
      if (state[k] != kFree) continue;
      const TPointDouble B = ends[Partner(k) - 1];
      found.clear();
      for (const int32_t j : near.InBox(k))
        if (state[j] == kFree) found.push_back(j);
      for (const int32_t j : found) {
        const int32_t jp = Partner(j);
        if (state[jp] == kFree && Dist2(ends[jp - 1], B) <= e2) state[j] = state[jp] = kDropped;
      }
    }
  }

  if (WithProgress) {
    ResetProgress();
    ShowProgress();
    SetProgressCaption("Формирование линий");
    SetProgressPos(0);
  }
  int32_t shownPct = 0;

  auto anyFree = [&](const std::vector<int32_t>& cand) {
    for (const int32_t j : cand)
      if (state[j] == kFree) return true;
    return false;
  };

  // The lines are gathered here and put into Lines at once at the end:
  // part by part, Lines would grow (and be copied) again and again, and
  // finding and closing its last part would walk all the part counts before
  // it. Each line adds one point more than its strokes, so there are at most
  // two points a stroke; the room is taken but touched only as it fills.
  TWorkArray<TPointDouble> outPts;
  if (!outPts.Reset(size_t(N))) return false;
  size_t outN = 0, lineBeg = 0;
  std::vector<int32_t> outCnt;

  // Follows the line from end c until no free stroke continues it.
  auto extend = [&](int32_t c) {
    for (;;) {
      ui::ProcessMessages();
      if (WithProgress) {
        const int32_t pct = RoundPct(double(outN) * 100 / nStrokes);
        if (pct != shownPct) {
          SetProgressPos(pct);
          shownPct = pct;
        }
      }
      // The first end near c decides: free, the line goes on through its
      // stroke; used, the line ends.
      int32_t next = 0;
      for (const int32_t j : near.InBox(c)) {
        if (state[j] == kDropped) continue;
        if (state[j] == kFree) next = j;
        break;
      }
      if (next == 0) break;
      const int32_t jp = Partner(next);
      state[next] = state[jp] = kUsed;
      outPts[outN++] = ends[jp - 1];
      c = jp;
    }
    // Closed when it comes back within Eps of its start: the last point
    // gives way to the first, or goes when the point before it is the
    // first already.
    const TPointDouble* line = outPts.get() + lineBeg;
    const size_t n = outN - lineBeg;
    if (n >= 4 && !(CalcDistPoints(line[0], line[n - 1]) > Eps)) {
      if (line[n - 2].X == line[0].X && line[n - 2].Y == line[0].Y)
        --outN;
      else
        outPts[outN - 1] = line[0];
    }
    outCnt.push_back(int32_t(outN - lineBeg));
  };

  auto startLine = [&](int32_t first, int32_t second) {
    lineBeg = outN;
    outPts[outN++] = ends[first - 1];
    outPts[outN++] = ends[second - 1];
    state[first] = state[second] = kUsed;
    extend(second);
  };

  // Open lines: start at ends that nothing else meets.
  for (bool started = true; started;) {
    started = false;
    for (int32_t k = 1; k <= N; ++k) {
      if (state[k] != kFree) continue;
      ui::ProcessMessages();
      if (anyFree(near.InBox(k))) continue;
      startLine(k, Partner(k));
      started = true;
    }
  }

  // Closed lines: what is left runs in loops.
  for (bool any = true; any;) {
    any = false;
    for (int32_t k = 1; k <= N; ++k) {
      if (state[k] != kFree) continue;
      ui::ProcessMessages();
      any = true;
      const int32_t kp = Partner(k);
      if (anyFree(near.InBlock(k)))
        startLine(kp, k);
      else
        startLine(k, kp);
    }
  }

  if (WithProgress) {
    ResetProgress();
    HideProgress();
  }
  if (!outCnt.empty() && !Lines.SetMetric(outPts.get(), outCnt.data(), int(outCnt.size()))) {
    Lines.ClearAll();
    return false;
  }
  return true;
}

bool FindEdgeCrossGabarit(const TPolyMetric& Metric, const TGabarit& Gabarit, int32_t& EdgeInd,
                          int32_t& NearInd) {
  EdgeInd = 0;
  NearInd = 0;
  const int parts = Metric.CountPoly();
  if (parts < 1) return false;
  const TGabarit g = Gabarit;
  const TPointDouble centre{(g.Xmin + g.Xmax) / 2, (g.Ymin + g.Ymax) / 2};
  int a = 0;  // global number of the part's first point, less one
  for (int s = 1; s <= parts; ++s) {
    const int cnt = Metric.GetArrCountVal(s);
    if (cnt < 0 || a + cnt > Metric.CountPoints()) return false;
    for (int i = 1; cnt >= 2 && i < cnt; ++i) {
      const TPointDouble p = Metric.GetMetricVal(a + i), q = Metric.GetMetricVal(a + i + 1);
      if (!IsCrossSegmentGabarit(g, p.X, p.Y, q.X, q.Y)) continue;
      EdgeInd = a + i;
      NearInd = CalcDist2Points(p, centre) < CalcDist2Points(q, centre) ? a + i : a + i + 1;
      return true;
    }
    a += cnt;
  }
  return false;
}
