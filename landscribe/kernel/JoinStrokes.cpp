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
#include "landscribe/kernel/StrokeFrames.h"
#include "landscribe/kernel/StrokePairs.h"
#include "landscribe/kernel/WorkBlocks.h"
#include "platform/sys/bigmem.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

using strokeframes::TFramePlan;
using strokeframes::TFrames;
using workblocks::TWorkArray;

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
// without filing the ends in an index. Asking the index itself means
// testing the hundred-odd ends of a frame, one look-up of the end list
// each, all over memory once the strokes come in no particular order. Here
// the ends are filed once more, with their coordinates and the index frame
// they lie in, in a finer grid of about one end a cell whose cells are at
// least as wide as the box about an end; a query tests the few entries of
// at most 2 x 2 cells and puts its few hits into the index's order. The
// index's frames then only decide which hits its box or block would have
// held, and in which order.
//
// The entries lie in the order of their cells, and the cells of a large
// grid in square tiles of 32 x 32, tile after tile, each tile along a
// Z curve: ends close together on the ground lie close together in memory.
// Beside each entry a step of eight bytes says where a line goes on from
// that end when it goes on at all, so that a line is followed through
// memory close by, however the strokes came in. The ends are read three
// times in all, and written once more in their tiles and once in place.
class TEndsNear {
  static constexpr int32_t kTileBits = 5;
  static constexpr int32_t kTileMask = (1 << kTileBits) - 1;

 public:
  // A line's step from an end: Next is the one end in its box (0 for none,
  // -1 for more than one: ask InBox), To the entry of Next's partner (-1
  // when that is not filed).
  struct TStep {
    int32_t Next;
    int32_t To;
  };

  // Throws std::bad_alloc when the memory cannot be had.
  TEndsNear(const TPointDouble* Ends, int32_t N, double Eps, int32_t PerFrame)
      : ends_(Ends), n_(N), eps_(Eps), e2_(Eps * Eps) {
    if (N > 0) Build(PerFrame);
  }

  // The ends j != k within Eps of end k that the index's box about k (four
  // times Eps wide) lists, in the index's order.
  const std::vector<int32_t>& InBox(int32_t k) {
    const int32_t one = OneOf(k);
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
  // The one end in k's box, 0 for none, -1 when InBox must be asked.
  int32_t OneOf(int32_t k) const { return (k >= 1 && k <= n_ && built_) ? info_[size_t(k) - 1].one : -1; }
  // The entry of end k, -1 when it is not filed.
  int32_t EntryOf(int32_t k) const { return (k >= 1 && k <= n_ && built_) ? info_[size_t(k) - 1].pos : -1; }
  TStep StepAt(int32_t p) const { return steps_[size_t(p)]; }
  TPointDouble PointAt(int32_t p) const { return TPointDouble{entries_[size_t(p)].X, entries_[size_t(p)].Y}; }
  void Prefetch(int32_t p) const { __builtin_prefetch(entries_.get() + p); }
  // False when no stroke through an end in k's box runs to where k's
  // stroke runs: k's stroke then repeats none.
  [[nodiscard]] bool MayRepeat(int32_t k) const {
    return k >= 1 && k <= n_ && built_ && ((twin_[size_t(k) >> 6] >> (k & 63)) & 1);
  }
  // True when InBlock(k) lists the ends of InBox(k): none, or one in k's
  // own frame, which every block and box about k hold.
  [[nodiscard]] bool BlockAsBox(int32_t k) const {
    return k >= 1 && k <= n_ && built_ && ((plain_[size_t(k) >> 6] >> (k & 63)) & 1);
  }

 private:
  struct Entry {
    double X, Y;
    int32_t j;  // end number
    int32_t f;  // index frame (ix + (iy - 1) * NX), 0 without frames
  };
  // By end number: the answer of its box when it is found once for all (0
  // for none, the end itself for one, -1 when the end must be asked again
  // each time), and its entry.
  struct TEndInfo {
    int32_t one;
    int32_t pos;
  };
  // An end on its way to its tile, with the slot of its stroke's other
  // end (-1 when that is not filed).
  struct TStaged {
    double X, Y;
    int32_t j;
    int32_t other;
  };
  // The same within its tile, with its own slot and its index frame.
  struct TLocal {
    double X, Y;
    int32_t j;
    int32_t other;
    int32_t slot;
    int32_t f;
  };
  struct THit {
    uint64_t key;  // frame, then end number
    int32_t pos;
  };

  // The index's frame of a point, by the index's own arithmetic.
  void FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const {
    fr_.FrameOf(X, Y, ix, iy);
  }

  // Cells of the own grid: 0-based, held to the grid, NaN in cell 0; the
  // same rule files the ends and bounds the queries, and it never decreases
  // with the coordinate, so an end within the query's reach lies in one of
  // the cells the query visits.
  static int32_t CellOf(double v, double origin, double inv, int32_t n) {
    return strokeframes::CellOf(v, origin, inv, n);
  }
  // The order of the cells of a tile along a Hilbert curve: cells next in
  // the order lie side by side, and so a line runs mostly along it.
  struct THilbert {
    uint16_t at[1 << (2 * kTileBits)];
    THilbert() {
      const int32_t n = 1 << kTileBits;
      for (int32_t d = 0; d < n * n; ++d) {
        int32_t x = 0, y = 0, t = d;
        for (int32_t s = 1; s < n; s *= 2) {
          const int32_t rx = 1 & (t / 2), ry = 1 & (t ^ rx);
          if (ry == 0) {
            if (rx == 1) x = s - 1 - x, y = s - 1 - y;
            std::swap(x, y);
          }
          x += s * rx;
          y += s * ry;
          t /= 4;
        }
        at[y * n + x] = uint16_t(d);
      }
    }
  };
  static const THilbert& Hilbert() {
    static const THilbert h;
    return h;
  }
  // The place of cell (cx, cy) in the order of the entries.
  size_t CellIndex(int32_t cx, int32_t cy) const {
    if (!tiled_) return size_t(cy) * size_t(nx_) + size_t(cx);
    const size_t tile = size_t(cy >> kTileBits) * size_t(ntx_) + size_t(cx >> kTileBits);
    return (tile << (2 * kTileBits)) | hil_->at[((cy & kTileMask) << kTileBits) | (cx & kTileMask)];
  }
  size_t CellAt(double X, double Y) const { return CellIndex(CellOf(X, ox_, ix_, nx_), CellOf(Y, oy_, iy_, ny_)); }

  void Build(int32_t PerFrame) {
    // With a finite squared tolerance an end that is not finite is near
    // nothing and nothing is near it: such ends stay out of the grid. With
    // an infinite one every end may be near every other: one cell holds all.
    // The reach of a query: twice Eps, and at least far enough for the
    // squares of tiny differences that vanish below the double range.
    reach_ = std::max(2 * eps_, 1e-150);
    const bool finiteTol = std::isfinite(e2_) && std::isfinite(reach_);
    auto filedEnd = [&](const TPointDouble& p) { return !finiteTol || (std::isfinite(p.X) && std::isfinite(p.Y)); };
    // The extent of the filed ends, and the index's own.
    TGabarit g{ends_[0].X, ends_[0].Y, ends_[0].X, ends_[0].Y};
    double x0 = HUGE_VAL, x1 = -HUGE_VAL, y0 = HUGE_VAL, y1 = -HUGE_VAL;
    int32_t filed = 0;
    for (int32_t k = 0; k < n_; ++k) {
      const TPointDouble& p = ends_[k];
      if (p.X < g.Xmin) g.Xmin = p.X;
      if (p.X > g.Xmax) g.Xmax = p.X;
      if (p.Y < g.Ymin) g.Ymin = p.Y;
      if (p.Y > g.Ymax) g.Ymax = p.Y;
      if (!filedEnd(p)) continue;
      ++filed;
      if (std::isfinite(p.X)) x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
      if (std::isfinite(p.Y)) y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
    }
    TFramePlan plan;
    plan.Begin(g, n_, PerFrame);
    nx_ = ny_ = 1;
    ox_ = oy_ = 0;
    ix_ = iy_ = 1;
    const double W = x1 - x0, H = y1 - y0;
    if (finiteTol && filed > 1 && std::isfinite(W) && std::isfinite(H)) {
      const double target = double(filed);
      double c = (W > 0 && H > 0) ? std::sqrt(W * H / target) : std::max(W, H) / target;
      c = std::max(c, 2 * reach_);
      if (c > 0 && std::isfinite(c)) {
        const double fx = std::min(std::floor(W / c) + 1, target), fy = std::min(std::floor(H / c) + 1, target);
        nx_ = int32_t(std::max(1.0, fx));
        ny_ = int32_t(std::max(1.0, fy));
        ix_ = nx_ / W;
        iy_ = ny_ / H;
        if (!(ix_ > 0 && std::isfinite(ix_))) nx_ = 1, ix_ = 1;
        if (!(iy_ > 0 && std::isfinite(iy_))) ny_ = 1, iy_ = 1;
        if (int64_t(nx_) * ny_ > 4 * int64_t(filed) + 4) nx_ = ny_ = 1;
        ox_ = x0;
        oy_ = y0;
      }
    }
    // A grid that stays in the caches anyway is not tiled.
    const int64_t tileCells = int64_t(1) << (2 * kTileBits);
    ntx_ = (nx_ + kTileMask) >> kTileBits;
    const int64_t nty = (ny_ + kTileMask) >> kTileBits;
    tiled_ = int64_t(nx_) * ny_ >= 16 * tileCells && ntx_ * nty * tileCells < INT32_MAX;
    const size_t cells = tiled_ ? size_t(ntx_ * nty * tileCells) : size_t(nx_) * size_t(ny_);
    const size_t perTile = tiled_ ? size_t(tileCells) : cells;
    const size_t tiles = cells / perTile;
    // work[k] is end k's cell (-1 when it is not filed) until the ends are
    // staged, then partner[p] the entry of the partner of entry p's end.
    TWorkArray<int32_t> work;
    if (!work.Reset(size_t(n_))) throw std::bad_alloc();
    std::vector<int32_t> tileStart(tiles + 1, 0);
    // The index's frames are counted on the same pass.
    const bool counting = plan.Counting();
    for (int32_t k = 0; k < n_; ++k) {
      const TPointDouble& p = ends_[k];
      if (counting) plan.Count(p);
      const int32_t c = filedEnd(p) ? int32_t(CellAt(p.X, p.Y)) : -1;
      work[size_t(k)] = c;
      if (c >= 0) ++tileStart[size_t(c) / perTile + 1];
    }
    TFrames frames;
    if (plan.Finish(frames)) {
      // Frames of zero size: the index answers no query.
      if (!fr_.Take(frames)) {
        dead_ = true;
        return;
      }
      frames_ = true;
    }
    for (size_t t = 1; t <= tiles; ++t) tileStart[t] += tileStart[t - 1];
    nEntries_ = size_t(tileStart[tiles]);
    if (!start_.Reset(cells + 1) || !info_.Reset(size_t(n_)) || !twin_.Reset(size_t(n_) / 64 + 1) || !plain_.Reset(size_t(n_) / 64 + 1) ||
        !entries_.Reset(nEntries_) || !steps_.Reset(nEntries_))
      throw std::bad_alloc();
    {
      // The ends go first to their tile's stretch, the two ends of a stroke
      // together, each with the other's slot; then, tile by tile, to their
      // cells. Both steps write to few places at a time.
      TWorkArray<TStaged> staged;
      if (!staged.Reset(nEntries_)) throw std::bad_alloc();
      {
        std::vector<int32_t> fill(tileStart.begin(), tileStart.end() - 1);
        for (int32_t k = 0; k + 1 < n_; k += 2) {
          const int32_t c1 = work[size_t(k)], c2 = work[size_t(k) + 1];
          const int32_t s1 = c1 >= 0 ? fill[size_t(c1) / perTile]++ : -1;
          const int32_t s2 = c2 >= 0 ? fill[size_t(c2) / perTile]++ : -1;
          if (s1 >= 0)
            staged[size_t(s1)] = TStaged{ends_[k].X, ends_[k].Y, k + 1, s2};
          else
            info_[size_t(k)] = TEndInfo{0, -1};
          if (s2 >= 0)
            staged[size_t(s2)] = TStaged{ends_[k + 1].X, ends_[k + 1].Y, k + 2, s1};
          else
            info_[size_t(k) + 1] = TEndInfo{0, -1};
        }
      }
      // Within a cell the entries come by end number. With finite points
      // only they are put in the order of Y, where an end's neighbours lie
      // next to it; else in the index's order.
      byY_ = finiteTol;
      auto before = [this](const TLocal& a, const TLocal& b) {
        if (byY_) return a.Y != b.Y ? a.Y < b.Y : a.X != b.X ? a.X < b.X : a.j < b.j;
        return a.f != b.f ? a.f < b.f : a.j < b.j;
      };
      TWorkArray<int32_t> entryOfSlot;
      if (!entryOfSlot.Reset(nEntries_)) throw std::bad_alloc();
      std::vector<int32_t> cursor(perTile + 1);
      int32_t most = 0;
      for (size_t t = 0; t < tiles; ++t) most = std::max(most, tileStart[t + 1] - tileStart[t]);
      TWorkArray<TLocal> local;
      TWorkArray<int32_t> cellIn;  // each staged end's cell within its tile
      if (!local.Reset(size_t(most)) || !cellIn.Reset(size_t(most))) throw std::bad_alloc();
      for (size_t t = 0; t < tiles; ++t) {
        const size_t c0 = t * perTile;
        const int32_t b = tileStart[t], e = tileStart[t + 1];
        std::fill(cursor.begin(), cursor.end(), 0);
        for (int32_t i = b; i < e; ++i) {
          const size_t l = CellAt(staged[size_t(i)].X, staged[size_t(i)].Y) - c0;
          cellIn[size_t(i - b)] = int32_t(l);
          ++cursor[l + 1];
        }
        for (size_t l = 0; l < perTile; ++l) {
          start_[c0 + l] = b + cursor[l];
          cursor[l + 1] += cursor[l];
        }
        for (int32_t i = b; i < e; ++i) {
          const TStaged& s = staged[size_t(i)];
          int32_t f = 0;
          if (frames_) {
            int32_t ix, iy;
            FrameOf(s.X, s.Y, ix, iy);
            f = ix + (iy - 1) * fr_.NX();
          }
          local[size_t(cursor[size_t(cellIn[size_t(i - b)])]++)] = TLocal{s.X, s.Y, s.j, s.other, i, f};
        }
        // A few entries a cell, mostly: by insertion.
        for (size_t l = 0; l < perTile; ++l) {
          TLocal* lo = local.get() + (start_[c0 + l] - b);
          TLocal* hi = local.get() + cursor[l];
          if (hi - lo > 16) {
            std::sort(lo, hi, before);
            continue;
          }
          for (TLocal* i = lo + 1; i < hi; ++i) {
            if (!before(*i, i[-1])) continue;
            const TLocal x = *i;
            TLocal* m = i;
            do {
              *m = m[-1];
              --m;
            } while (m > lo && before(x, m[-1]));
            *m = x;
          }
        }
        for (int32_t p = b; p < e; ++p) {
          const TLocal& s = local[size_t(p - b)];
          entries_[size_t(p)] = Entry{s.X, s.Y, s.j, s.f};
          entryOfSlot[size_t(s.slot)] = p;
          work[size_t(p)] = s.other;
        }
      }
      start_[cells] = int32_t(nEntries_);
      // A stroke's ends lie close together, and so do their slots and
      // entries.
      for (size_t p = 0; p < nEntries_; ++p) {
        const int32_t o = work[p];
        work[p] = o >= 0 ? entryOfSlot[size_t(o)] : -1;
      }
    }
    const TWorkArray<int32_t>& partner = work;
    // Most ends meet one other end or none. Their box answers are found
    // once, cell by cell, where neighbouring queries share their memory.
    // Whether the stroke may repeat another is found on the way: only when
    // the stroke of an end in the box runs to where this one runs.
    std::fill(twin_.get(), twin_.get() + size_t(n_) / 64 + 1, uint64_t(0));
    std::fill(plain_.get(), plain_.get() + size_t(n_) / 64 + 1, uint64_t(0));
    for (size_t i = 0; i < nEntries_; ++i) {
      const Entry& e = entries_[i];
      int32_t q = OneNear(i);
      if (q != kAsk) plain_[size_t(e.j) >> 6] |= uint64_t(1) << (e.j & 63);
      if (q == kAsk) {
        QueryAt(e.j, TPointDouble{e.X, e.Y}, false);
        q = keys_.empty() ? -1 : keys_.size() == 1 ? keys_[0].pos : kAsk;
      }
      TStep st{0, -1};
      bool twin = false;
      if (q >= 0) {
        st = TStep{entries_[size_t(q)].j, partner[size_t(q)]};
        const int32_t a = partner[i], b = st.To;
        twin = a < 0 || b < 0 || Dist2(PointAt(a), PointAt(b)) <= e2_;
      } else if (q == kAsk) {
        st.Next = -1;
        twin = true;
      }
      steps_[i] = st;
      info_[size_t(e.j) - 1] = TEndInfo{st.Next, int32_t(i)};
      if (twin) twin_[size_t(e.j) >> 6] |= uint64_t(1) << (e.j & 63);
    }
    keys_.clear();
    built_ = true;
  }

  // The entry of the one end in entry i's box, -1 for none, found in the
  // entry's own cell when its box lies within the cell and the end within
  // the entry's frame; kAsk when QueryAt must say.
  static constexpr int32_t kAsk = -2;
  int32_t OneNear(size_t i) const {
    const Entry& own = entries_[i];
    const TPointDouble P{own.X, own.Y};
    const int32_t cx = CellOf(P.X - reach_, ox_, ix_, nx_), cy = CellOf(P.Y - reach_, oy_, iy_, ny_);
    if (CellOf(P.X + reach_, ox_, ix_, nx_) != cx || CellOf(P.Y + reach_, oy_, iy_, ny_) != cy) return kAsk;
    const size_t c = CellIndex(cx, cy);
    const Entry* const first = entries_.get();
    int32_t hit = -1;
    auto test = [&](const Entry& e) {
      if (!(Dist2(TPointDouble{e.X, e.Y}, P) <= e2_)) return true;
      if (hit >= 0 || e.f != own.f) return false;
      hit = int32_t(&e - first);
      return true;
    };
    const int32_t lo = start_[c], hi = start_[c + 1];
    if (!byY_) {
      for (int32_t p = lo; p < hi; ++p)
        if (first + p != &own && !test(first[p])) return kAsk;
      return hit;
    }
    // By Y within the cell: the ends near lie next to the entry.
    const int32_t me = int32_t(i);
    for (int32_t p = me - 1; p >= lo && first[p].Y >= P.Y - reach_; --p)
      if (!test(first[p])) return kAsk;
    for (int32_t p = me + 1; p < hi && first[p].Y <= P.Y + reach_; ++p)
      if (!test(first[p])) return kAsk;
    return hit;
  }

  void Query(int32_t k, bool block) {
    hits_.clear();
    keys_.clear();
    if (dead_ || k < 1 || k > n_) return;
    QueryAt(k, ends_[k - 1], block);
    for (const THit& h : keys_) hits_.push_back(int32_t(uint32_t(h.key)));
  }

  // The hits of end k at P, its own point, into keys_.
  void QueryAt(int32_t k, const TPointDouble P, bool block) {
    keys_.clear();
    if (dead_) return;
    const int32_t cx0 = CellOf(P.X - reach_, ox_, ix_, nx_), cx1 = CellOf(P.X + reach_, ox_, ix_, nx_);
    const int32_t cy0 = CellOf(P.Y - reach_, oy_, iy_, ny_), cy1 = CellOf(P.Y + reach_, oy_, iy_, ny_);
    int32_t ownF = -1, cellsHit = 0;
    const Entry* const first = entries_.get();
    for (int32_t cy = cy0; cy <= cy1; ++cy) {
      for (int32_t cx = cx0; cx <= cx1; ++cx) {
        const size_t c = CellIndex(cx, cy);
        const Entry* e = first + start_[c];
        const Entry* end = first + start_[c + 1];
        const size_t before = keys_.size();
        for (; e != end; ++e) {
          if (e->j == k) {
            ownF = e->f;
            continue;
          }
          if (Dist2(TPointDouble{e->X, e->Y}, P) <= e2_)
            keys_.push_back(THit{(uint64_t(uint32_t(e->f)) << 32) | uint32_t(e->j), int32_t(e - first)});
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
      const int32_t ownIx = (ownF - 1) % fr_.NX() + 1, ownIy = (ownF - 1) / fr_.NX() + 1;
      size_t kept = 0;
      for (const THit& h : keys_) {
        const int32_t f = int32_t(h.key >> 32);
        bool in = f == ownF;
        if (!in) {
          const int32_t ix = (f - 1) % fr_.NX() + 1, iy = (f - 1) / fr_.NX() + 1;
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
        if (in) keys_[kept++] = h;
      }
      keys_.resize(kept);
    }
    // The index's order: by frame, then by end number, which the entries of
    // a cell keep unless they lie by Y.
    if ((cellsHit > 1 || byY_) && keys_.size() > 1 && !block)
      std::sort(keys_.begin(), keys_.end(), [](const THit& a, const THit& b) { return a.key < b.key; });
  }

  const TPointDouble* ends_;
  int32_t n_;
  double eps_, e2_, reach_ = 0;
  // The index's frames.
  bool frames_ = false, dead_ = false;
  strokeframes::TFrameGrid fr_;
  // The own grid: cell (cx, cy) holds entries_[start_[c] .. start_[c + 1]),
  // c = CellIndex(cx, cy); ix_, iy_ are the cells a unit.
  int32_t nx_ = 1, ny_ = 1;
  int64_t ntx_ = 1;
  bool tiled_ = false, byY_ = false, built_ = false;
  const THilbert* hil_ = &Hilbert();
  double ox_ = 0, oy_ = 0, ix_ = 1, iy_ = 1;
  TWorkArray<int32_t> start_;
  TWorkArray<Entry> entries_;
  TWorkArray<TStep> steps_;
  size_t nEntries_ = 0;
  TWorkArray<TEndInfo> info_;
  TWorkArray<uint64_t> twin_;   // MayRepeat, a bit an end
  TWorkArray<uint64_t> plain_;  // BlockAsBox, a bit an end
  std::vector<THit> keys_;
  std::vector<int32_t> hits_;
};

// The state of every end (1-based): free, used, or dropped with a repeated
// stroke: gone, not merely used, so that it does not stop a line that runs
// through the stroke that was kept. The two ends of a stroke always change
// together, so the marks are kept a stroke, two bits each: the joining looks
// them up all over the strokes, and so they stay within the caches.
class TMarks {
 public:
  enum : uint32_t { kUsed = 0, kFree = 1, kDropped = 2 };
  // All free; false when the memory cannot be had.
  [[nodiscard]] bool Reset(int32_t N) {
    const size_t words = size_t(N) / 64 + 1;
    if (!w_.Reset(words)) return false;
    std::fill(w_.get(), w_.get() + words, uint64_t(0x5555555555555555));
    return true;
  }
  uint32_t Get(int32_t k) const {
    const size_t s = size_t(k - 1) >> 1;
    return uint32_t(w_[s >> 5] >> ((s & 31) * 2)) & 3;
  }
  // Marks end k's stroke, both its ends.
  void Set(int32_t k, uint32_t v) {
    const size_t s = size_t(k - 1) >> 1;
    uint64_t& w = w_[s >> 5];
    const int b = int(s & 31) * 2;
    w = (w & ~(uint64_t(3) << b)) | (uint64_t(v) << b);
  }

 private:
  TWorkArray<uint64_t> w_;
};

}  // namespace

[[nodiscard]] bool IsNearStrokeEnd(const TIntCont& Cand, int32_t Own, const TPointDouble& P, double Eps,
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

[[nodiscard]] bool FindNearStrokeEnds(const TIntCont& Cand, int32_t Own, const TPointDouble& P, double Eps,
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
  if (!Metric.DelPoint(last)) return;
  // At least three points are left, so only memory can refuse (the user told).
  (void)Metric.LockSubMetric(parts);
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

namespace {

// The joining through the index of ends near each other, for any strokes.
[[nodiscard]] bool JoinThroughIndex(const TPointDouble* ends, int32_t nStrokes, TPolyMetric& Lines, bool DelDbl,
                                    bool WithProgress, double Eps) {
  const double e2 = Eps * Eps;
  // The window is kept answering every few thousand ends and steps: with a
  // running window a call for each of millions would cost more than the
  // joining itself.
  uint32_t pumped = 0;
  auto pump = [&pumped] {
    if ((++pumped & 4095) == 0) ui::ProcessMessages();
  };

  if (WithProgress) {
    ShowProgress();
    ResetProgress();
    SetProgressBarText("Индексация данных...");
  }

  // End 2 (s - 1) + 1 is the first point of stroke s, end 2 (s - 1) + 2 its
  // second: the ends are the strokes' points as they lie.
  const int32_t N = 2 * nStrokes;
  enum : uint32_t { kUsed = TMarks::kUsed, kFree = TMarks::kFree, kDropped = TMarks::kDropped };
  TMarks state;
  if (!state.Reset(N)) return false;
  std::unique_ptr<TEndsNear> nearOwn;
  try {
    nearOwn = std::make_unique<TEndsNear>(ends, N, Eps, 100);
  } catch (const std::bad_alloc&) {
    return false;
  }
  TEndsNear& near = *nearOwn;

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
      pump();
      if (WithProgress) {
        const int32_t pct = RoundPct(double(k) * 100 / N);
        if (pct != lastPct) SetProgressPos(pct);
        lastPct = pct;
      }
      // Most strokes repeat none, which the index has found already.
      if (state.Get(k) != kFree || !near.MayRepeat(k)) continue;
      const TPointDouble B = ends[Partner(k) - 1];
      found.clear();
      for (const int32_t j : near.InBox(k))
        if (state.Get(j) == kFree) found.push_back(j);
      for (const int32_t j : found) {
        const int32_t jp = Partner(j);
        if (state.Get(jp) == kFree && Dist2(ends[jp - 1], B) <= e2) state.Set(j, kDropped);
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
      if (state.Get(j) == kFree) return true;
    return false;
  };
  // Whether a free end lies in k's box.
  auto anyFreeInBox = [&](int32_t k) {
    const int32_t one = near.OneOf(k);
    if (one >= 0) return one > 0 && state.Get(one) == kFree;
    return anyFree(near.InBox(k));
  };

  // The lines are gathered here and put into Lines at once at the end:
  // part by part, Lines would grow (and be copied) again and again, and
  // finding and closing its last part would walk all the part counts before
  // it. Each line adds one point more than its strokes, so there are at most
  // two points a stroke; the room is taken but touched only as it fills.
  // While the lines are followed only where each point comes from is
  // written down: an entry of the index (>= 0), or end -s of the strokes.
  // The points are fetched at the end, far ahead of their use.
  TWorkArray<int32_t> outSrc;
  if (!outSrc.Reset(size_t(N))) return false;
  size_t outN = 0, lineBeg = 0;
  std::vector<int32_t> outCnt;
  auto pointOf = [&](int32_t s) { return s >= 0 ? near.PointAt(s) : ends[-size_t(s) - 1]; };

  // Follows the line from end c until no free stroke continues it, from
  // entry to entry of the index: the next stroke lies close by in memory.
  auto extend = [&](int32_t c) {
    int32_t cp = near.EntryOf(c);
    for (;;) {
      pump();
      if (WithProgress) {
        const int32_t pct = RoundPct(double(outN) * 100 / nStrokes);
        if (pct != shownPct) {
          SetProgressPos(pct);
          shownPct = pct;
        }
      }
      // The first end near c decides: free, the line goes on through its
      // stroke; used, the line ends.
      // An end that is not filed is near nothing.
      int32_t next = 0, np = -1;
      if (cp >= 0) {
        const TEndsNear::TStep st = near.StepAt(cp);
        if (st.Next > 0) {
          if (state.Get(st.Next) == kFree) next = st.Next, np = st.To;
        } else if (st.Next < 0) {
          for (const int32_t j : near.InBox(c)) {
            const uint32_t st = state.Get(j);
            if (st == kDropped) continue;
            if (st == kFree) next = j;
            break;
          }
          if (next != 0) np = near.EntryOf(Partner(next));
        }
      }
      if (next == 0) break;
      const int32_t jp = Partner(next);
      state.Set(next, kUsed);
      outSrc[outN++] = np >= 0 ? np : -jp;
      c = jp;
      cp = np;
    }
    // Closed when it comes back within Eps of its start: the last point
    // gives way to the first, or goes when the point before it is the
    // first already.
    const size_t n = outN - lineBeg;
    if (n >= 4) {
      const TPointDouble first = pointOf(outSrc[lineBeg]);
      if (!(CalcDistPoints(first, pointOf(outSrc[outN - 1])) > Eps)) {
        const TPointDouble before = pointOf(outSrc[outN - 2]);
        if (before.X == first.X && before.Y == first.Y)
          --outN;
        else
          outSrc[outN - 1] = outSrc[lineBeg];
      }
    }
    outCnt.push_back(int32_t(outN - lineBeg));
  };

  auto startLine = [&](int32_t first, int32_t second) {
    lineBeg = outN;
    outSrc[outN++] = -first;
    outSrc[outN++] = -second;
    state.Set(first, kUsed);
    extend(second);
  };

  // Open lines: start at ends that nothing else meets.
  for (bool started = true; started;) {
    started = false;
    for (int32_t k = 1; k <= N; ++k) {
      if (state.Get(k) != kFree) continue;
      pump();
      if (anyFreeInBox(k)) continue;
      startLine(k, Partner(k));
      started = true;
    }
  }

  // Closed lines: what is left runs in loops.
  for (bool any = true; any;) {
    any = false;
    for (int32_t k = 1; k <= N; ++k) {
      if (state.Get(k) != kFree) continue;
      pump();
      any = true;
      const int32_t kp = Partner(k);
      if (near.BlockAsBox(k) ? anyFreeInBox(k) : anyFree(near.InBlock(k)))
        startLine(kp, k);
      else
        startLine(k, kp);
    }
  }

  if (WithProgress) {
    ResetProgress();
    HideProgress();
  }
  TWorkArray<TPointDouble> outPts;
  if (!outPts.Reset(outN)) return false;
  {
    const size_t ahead = 64;
    for (size_t i = 0; i < outN; ++i) {
      if (i + ahead < outN && outSrc[i + ahead] >= 0) near.Prefetch(outSrc[i + ahead]);
      outPts[i] = pointOf(outSrc[i]);
    }
  }
  if (!outCnt.empty() && !Lines.SetMetric(outPts.get(), outCnt.data(), int(outCnt.size()))) {
    Lines.ClearAll();
    return false;
  }
  return true;
}

}  // namespace

[[nodiscard]] bool JoinStrokeEndsToLines(const TPointDouble* Ends, int32_t NStrokes, TPolyMetric& Lines, bool DelDbl,
                                         bool WithProgress, double Eps) {
  // Emptied but not freed: the room is filled again at once.
  Lines.Clear();
  if (NStrokes <= 0) return true;
  // The ends are numbered by int32_t: twice the strokes must fit.
  if (Ends == nullptr || NStrokes > INT32_MAX / 2) return false;
  if (!(Eps > 0)) Eps = 0;
  {
    TPairedStrokes pairs;
    if (WithProgress) {
      ShowProgress();
      ResetProgress();
      SetProgressBarText("Индексация данных...");
    }
    const bool joined = pairs.Join(Ends, NStrokes, Eps, DelDbl);
    if (WithProgress) {
      ResetProgress();
      HideProgress();
    }
    if (joined) {
      const std::vector<int32_t>& cnt = pairs.Counts();
      if (!cnt.empty() && !Lines.SetMetric(pairs.Points(), cnt.data(), int(cnt.size()))) {
        Lines.ClearAll();
        return false;
      }
      return true;
    }
  }
  return JoinThroughIndex(Ends, NStrokes, Lines, DelDbl, WithProgress, Eps);
}

[[nodiscard]] bool JoinStrokesToLines(const TPolyMetric& Strokes, TPolyMetric& Lines, bool DelDbl, bool WithProgress,
                                      double Eps) {
  const int nStrokes = Strokes.CountPoly();
  for (int s = 1; s <= nStrokes; ++s) {
    const int cnt = Strokes.GetArrCountVal(s);
    if (cnt != 2) {
      Lines.Clear();
      ui::ShowMessage("Некорректные штрихи " + std::to_string(s) + "  " + std::to_string(cnt));
      return false;
    }
  }
  // Part counts say 2 each; the points must be there too.
  if (nStrokes > 0 && Strokes.CountPoints() != 2 * nStrokes) {
    Lines.Clear();
    ui::ShowMessage("Некорректные штрихи " + std::to_string(nStrokes) + "  " + std::to_string(2));
    return false;
  }
  // The ends are the strokes' points as they lie.
  TPolyMetric& src = const_cast<TPolyMetric&>(Strokes);
  return JoinStrokeEndsToLines(nStrokes > 0 ? src.GetPointerToPoints() : nullptr, nStrokes, Lines, DelDbl,
                               WithProgress, Eps);
}

[[nodiscard]] bool FindEdgeCrossGabarit(const TPolyMetric& Metric, const TGabarit& Gabarit, int32_t& EdgeInd,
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
