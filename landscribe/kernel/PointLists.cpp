// The point lists TDoubleDoubleCont and T3DoubleCont.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "landscribe/kernel/ContanierImpl.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/CorridorThinning.h"

namespace {

// The comparison is exact, with no tolerance, and a NaN coordinate makes a point differ even from
// itself.
[[nodiscard]] inline bool SamePoint(const TPointDouble& a, const TPointDouble& b) { return a.X == b.X && a.Y == b.Y; }

// Squared length, for comparisons that need no root.
inline double Dist2(const TPointDouble& a, const TPointDouble& b) {
  double dx = b.X - a.X, dy = b.Y - a.Y;
  return dx * dx + dy * dy;
}

inline double Dist(const TPointDouble& a, const TPointDouble& b) { return std::sqrt(Dist2(a, b)); }

// Within Eps: Euclidean, or |dx| + |dy| = 0 (exactly equal) for Eps = 0.
inline bool Close(const TPointDouble& a, const TPointDouble& b, double Eps) {
  // The differences are summed without squaring, because the square of a tiny one such as 1e-200
  // would underflow to 0 and pass two different points as equal.
  if (Eps == 0) return std::fabs(b.X - a.X) + std::fabs(b.Y - a.Y) <= 0;
  return Dist(a, b) <= Eps;
}

// Point i of a segment cut into equal parts: from X = 0 to X = 8 with parts = 4, i = 1 gives X =
// 2. The indices are 64-bit because Rebuild counts its points that way.
inline TPointDouble Between(const TPointDouble& a, const TPointDouble& b, int64_t i, int64_t parts) {
  return {a.X + (b.X - a.X) * double(i) / double(parts), a.Y + (b.Y - a.Y) * double(i) / double(parts)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Elements

bool TDoubleDoubleCont::GrowForAppend() { return GrowForAppendImpl(fMinMemAdd, fMaxMemAdd, fKoeffMemAdd); }

// Only the count goes to zero, while the storage is left for ClearAll to release. An emptied list
// counts as unchanged.
void TDoubleDoubleCont::Clear() {
  fSpis.Count = 0;
  fFlagChange = false;
  // The interval remembered by GetInterpolateVal belongs to the points just dropped.
  fNumbInterv = 0;
}

void TDoubleDoubleCont::ClearAll() {
  Clear();
  ClearStorage();
}

void TDoubleDoubleCont::SetVal(int32_t ind, const TPointDouble& Val) {
  if (SetValImpl(ind, Val)) fFlagChange = true;
}

bool TDoubleDoubleCont::DelVal(int32_t ind) {
  if (!DelValImpl(ind)) return false;
  fFlagChange = true;
  return true;
}

bool TDoubleDoubleCont::DelPoints(int32_t IndBeg, int32_t IndEnd) {
  if (!DelArrValImpl(IndBeg, IndEnd)) return false;
  fFlagChange = true;
  return true;
}

bool TDoubleDoubleCont::InsertVal(int32_t ind, const TPointDouble& ValIn) {
  if (!InsertValImpl(ind, ValIn)) return false;
  fFlagChange = true;
  return true;
}

bool TDoubleDoubleCont::InsertPoints(int32_t ind, const TPointDouble* Metric, int32_t Cnt) {
  if (!InsertArrImpl(ind, Metric, Cnt)) return false;
  fFlagChange = true;
  return true;
}

bool TDoubleDoubleCont::InsertPartMetricWithDirect(int32_t indIns, const TPointDouble* Metric, int32_t ind1,
                                                   int32_t ind2) {
  // Indices are 1-based, and indIns = Count + 1 appends. The order of ind1 and ind2 gives the
  // direction: 3, 5 inserts points 3, 4, 5, while 5, 3 inserts 5, 4, 3.
  if (!Metric || indIns < 1 || indIns > fSpis.Count + 1 || ind1 < 1 || ind2 < 1) return false;
  if (ind1 <= ind2) return InsertPoints(indIns, Metric + (ind1 - 1), ind2 - ind1 + 1);
  const int32_t n = ind1 - ind2 + 1;
  if (OwnsPointer(Metric)) {
    // A piece of this very list: taken aside before the points move.
    std::vector<TPointDouble> part(Metric + (ind2 - 1), Metric + ind1);
    std::reverse(part.begin(), part.end());
    return InsertPoints(indIns, part.data(), n);
  }
  // Straight into the gap, so that a long piece is not copied twice.
  if (!Reserve(int64_t(fSpis.Count) + n)) return false;
  // The address is taken only after Reserve, which may have moved the array.
  TPointDouble* gap = fSpis.Arr + (indIns - 1);
  // The tail is moved up by n places over itself, hence memmove. When appending, the tail is empty
  // and nothing moves.
  std::memmove(static_cast<void*>(gap + n), gap, size_t(fSpis.Count - indIns + 1) * sizeof(TPointDouble));
  std::reverse_copy(Metric + (ind2 - 1), Metric + ind1, gap);
  fSpis.Count += n;
  fFlagChange = true;
  return true;
}

// Replaces the whole content and clears the change flag, so freshly loaded points are the
// unchanged state that later edits are measured against. AddSimpleMetric raises the flag instead.
bool TDoubleDoubleCont::SetSimpleMetric(const TPointDouble* Metric, int32_t Cnt) {
  if (!ReplaceImpl(Metric, Cnt)) return false;
  fFlagChange = false;
  return true;
}

bool TDoubleDoubleCont::AddSimpleMetric(const TPointDouble* Metric, int32_t Cnt) {
  if (!AddArrValImpl(Metric, Cnt)) return false;
  fFlagChange = true;
  return true;
}

// Sets the count without writing any point: the caller must fill whatever lies beyond the old
// points through the returned pointer. The flag is raised in advance, since those writes bypass
// SetVal. A negative count or refused memory gives nullptr and leaves the count alone.
TPointDouble* TDoubleDoubleCont::ResizeUninit(int32_t Cnt) {
  if (Cnt < 0 || !Reserve(Cnt)) return nullptr;
  fSpis.Count = Cnt;
  fFlagChange = true;
  return fSpis.Arr;
}

void TDoubleDoubleCont::CopyFrom(const TDoubleDoubleCont& Cont) {
  // An empty source leaves the points as they were, as does a copy refused
  // memory (the user told).
  (void)SetSimpleMetric(Cont.fSpis.Arr, Cont.fSpis.Count);
  fNumbInterv = 0;
}

// Closed means that the last point repeats the first exactly. A single point does not count as
// closed.
bool TDoubleDoubleCont::IsLocked() const {
  return fSpis.Count >= 2 && SamePoint(fSpis.Arr[0], fSpis.Arr[fSpis.Count - 1]);
}

// For a single point, first and last are the same, so nothing is added.
void TDoubleDoubleCont::LockMetric() {
  if (fSpis.Count >= 1 && !SamePoint(fSpis.Arr[0], fSpis.Arr[fSpis.Count - 1])) AddVal(fSpis.Arr[0]);
}

void TDoubleDoubleCont::UnLockMetric() {
  if (fSpis.Count >= 1 && SamePoint(fSpis.Arr[0], fSpis.Arr[fSpis.Count - 1])) {
    --fSpis.Count;
    fFlagChange = true;
  }
}

void TDoubleDoubleCont::ReversMetric() {
  if (fSpis.Count < 1) return;
  std::reverse(fSpis.Arr, fSpis.Arr + fSpis.Count);
  fFlagChange = true;
}

bool TDoubleDoubleCont::SwapMetric() {
  if (fSpis.Count < 1) return false;
  for (int32_t i = 0; i < fSpis.Count; ++i) {
    const double x = fSpis.Arr[i].X;
    fSpis.Arr[i].X = fSpis.Arr[i].Y;
    fSpis.Arr[i].Y = x;
  }
  fFlagChange = true;
  return true;
}

void TDoubleDoubleCont::ShiftMetric(double dX, double dY) {
  // A zero shift returns early so that the change flag is not raised for nothing.
  if (fSpis.Count < 1 || (dX == 0 && dY == 0)) return;
  for (int32_t i = 0; i < fSpis.Count; ++i) {
    fSpis.Arr[i].X += dX;
    fSpis.Arr[i].Y += dY;
  }
  fFlagChange = true;
}

// Angle is in degrees. With A at the origin and Angle = 90, the point (1, 0) goes to (0, -1),
// which is clockwise when X points right and Y up.
bool TDoubleDoubleCont::Rotate(const TPointDouble& A, double Angle) {
  if (fSpis.Count < 1) return false;
  const TPointDouble c = A;  // A may be a point of this list
  const double r = Angle * std::numbers::pi / 180.0;
  const double cr = std::cos(r), sr = std::sin(r);
  for (int32_t i = 0; i < fSpis.Count; ++i) {
    // Both offsets are taken before X is overwritten, because the new Y needs the old X as well.
    double dx = fSpis.Arr[i].X - c.X, dy = fSpis.Arr[i].Y - c.Y;
    fSpis.Arr[i].X = c.X + dx * cr + dy * sr;
    fSpis.Arr[i].Y = c.Y - dx * sr + dy * cr;
  }
  fFlagChange = true;
  return true;
}

// Sorts in ascending order by X for ind = 1 and by Y for ind = 2. Any other key is refused and the
// flag stays as it was.
bool TDoubleDoubleCont::MySort(int32_t ind) {
  if (fSpis.Count < 2) return false;
  if (ind == 1)
    QuickSort([](const TPointDouble& a, const TPointDouble& b) { return a.X < b.X; });
  else if (ind == 2)
    QuickSort([](const TPointDouble& a, const TPointDouble& b) { return a.Y < b.Y; });
  else
    return false;
  fFlagChange = true;
  return true;
}

// ---------------------------------------------------------------------------
// Measures

bool TDoubleDoubleCont::CalcGabarit(TGabarit& Gabarit) const { return CalcGabaritPart(1, fSpis.Count, Gabarit); }

// Bounds of points Nbeg to Nend, 1-based and inclusive. An Nend past the list is cut back, but an
// Nbeg past it fails, and a failure leaves zeros in Gabarit.
bool TDoubleDoubleCont::CalcGabaritPart(int32_t Nbeg, int32_t Nend, TGabarit& Gabarit) const {
  Gabarit = {0, 0, 0, 0};
  if (fSpis.Count < 1 || Nbeg < 1 || Nend < Nbeg || Nbeg > fSpis.Count) return false;
  if (Nend > fSpis.Count) Nend = fSpis.Count;
  TGabarit g{fSpis.Arr[Nbeg - 1].X, fSpis.Arr[Nbeg - 1].Y, fSpis.Arr[Nbeg - 1].X, fSpis.Arr[Nbeg - 1].Y};
  // Point Nbeg has already seeded the box, so the 0-based index Nbeg starts at the point after it.
  for (int32_t i = Nbeg; i < Nend; ++i) {
    const TPointDouble& p = fSpis.Arr[i];
    if (p.X < g.Xmin) g.Xmin = p.X;
    if (p.X > g.Xmax) g.Xmax = p.X;
    if (p.Y < g.Ymin) g.Ymin = p.Y;
    if (p.Y > g.Ymax) g.Ymax = p.Y;
  }
  Gabarit = g;
  return true;
}

// Length along the line, not straight across: the segments between the two points are added up.
// FromPoint must come before ToPoint.
bool TDoubleDoubleCont::CalcDist(int32_t FromPoint, int32_t ToPoint, double& Dist) const {
  Dist = 0;
  if (FromPoint < 1 || FromPoint > fSpis.Count || ToPoint < 1 || ToPoint > fSpis.Count || FromPoint >= ToPoint)
    return false;
  double s = 0;
  for (int32_t i = FromPoint; i < ToPoint; ++i) s += ::Dist(fSpis.Arr[i - 1], fSpis.Arr[i]);
  Dist = s;
  return true;
}

// Statistics over the Count - 1 segments. Points at X = 0, 3 and 10 on a level line give lengths 3
// and 7, so the minimum is 3, the maximum 7 and the mean 5.
bool TDoubleDoubleCont::CalcStatDist(double& DistMin, double& DistMax, double& DistMean) const {
  DistMin = DistMax = DistMean = 0;
  if (fSpis.Count < 2) return false;
  double mn = DBL_MAX, mx = 0, total = 0;
  for (int32_t i = 1; i < fSpis.Count; ++i) {
    double d = ::Dist(fSpis.Arr[i - 1], fSpis.Arr[i]);
    mn = std::min(mn, d);
    mx = std::max(mx, d);
    total += d;
  }
  DistMin = mn;
  DistMax = mx;
  DistMean = total / (fSpis.Count - 1);
  return true;
}

// The nearest place is either a vertex or the foot of a perpendicular inside a segment, so the
// first loop tries the vertices and the second the feet. No edge from the last point back to the
// first is assumed; a ring must repeat its first point to have it measured.
bool TDoubleDoubleCont::CalcMinDistFromPointToContour(const TPointDouble& XY0, double& DistMin) const {
  DistMin = 0;
  if (fSpis.Count < 2) return false;
  double best = DBL_MAX;
  const TPointDouble* a = fSpis.Arr;
  for (int32_t i = 0; i < fSpis.Count; ++i) best = std::min(best, Dist2(XY0, a[i]));
  for (int32_t i = 1; i < fSpis.Count; ++i) {
    double dx = a[i].X - a[i - 1].X, dy = a[i].Y - a[i - 1].Y;
    double l2 = dx * dx + dy * dy;
    // A segment of length 0 would divide by zero below, and its ends are already covered as
    // vertices.
    if (l2 <= 0) continue;
    // Position of the foot along the segment, 0 at its start and 1 at its end. For (0, 0) to (10,
    // 0) and the point (4, 3), t = 40 / 100 = 0.4, the foot is (4, 0) and the distance 3.
    double t = ((XY0.X - a[i - 1].X) * dx + (XY0.Y - a[i - 1].Y) * dy) / l2;
    if (t < 0 || t > 1) continue;
    TPointDouble foot{a[i - 1].X + t * dx, a[i - 1].Y + t * dy};
    best = std::min(best, Dist2(XY0, foot));
  }
  // Squares are compared throughout, so one root at the end is enough.
  DistMin = std::sqrt(best);
  return true;
}

// Turns the list so that point NumbFirstPoint comes first, keeping the cyclic order. The closed
// ring A B C A with NumbFirstPoint = 3 becomes A B C, then C A B, and is closed again as C A B C.
bool TDoubleDoubleCont::ChangeFirstPointSq(int32_t NumbFirstPoint) {
  if (NumbFirstPoint < 2 || NumbFirstPoint > fSpis.Count || fSpis.Count < 3) return false;
  const bool closed = IsLocked();
  // The repeated closing point must go before the turn, or it would end up as a duplicate in the
  // middle of the ring.
  if (closed) --fSpis.Count;
  // On a ring that was closed, the last point is the first one again.
  const int32_t shift = (NumbFirstPoint - 1) % fSpis.Count;
  std::rotate(fSpis.Arr, fSpis.Arr + shift, fSpis.Arr + fSpis.Count);
  fFlagChange = true;
  if (closed) LockMetric();
  return true;
}

// ---------------------------------------------------------------------------
// Filters

bool TDoubleDoubleCont::DelDbl(double Eps) {
  int32_t cd;
  if (fSpis.Count > 1 && Eps >= 0) return DelDblExt(Eps, 1, fSpis.Count, cd);
  return false;
}

// Thins the range in place and puts the number removed in CountDel. The result is true even when
// nothing was removed. The limits may come in either order, and the first point of the range
// stays. X = 0, 0.5, 0.9, 1.2 with Eps = 1 leaves 0 and 1.2, because both middle points are
// measured from 0.
bool TDoubleDoubleCont::DelDblExt(double Eps, int32_t indBeg, int32_t indEnd, int32_t& CountDel) {
  CountDel = 0;
  // Written as a negation so that a NaN Eps is refused too.
  if (fSpis.Count <= 1 || !(Eps >= 0) || indBeg == indEnd) return false;
  if (indBeg > indEnd) std::swap(indBeg, indEnd);
  if (indBeg < 1 || indBeg >= fSpis.Count) return false;
  if (indEnd > fSpis.Count) indEnd = fSpis.Count;
  // Each kept point swallows the following points within its Eps circle; the
  // first point beyond it is kept and becomes the next centre.
  TPointDouble* a = fSpis.Arr;
  // Here anchor is the last kept point and w the next free slot, one past it. Since w never
  // overtakes r, no unread point is overwritten.
  int32_t anchor = indBeg - 1, w = indBeg;
  for (int32_t r = indBeg; r < indEnd; ++r) {
    if (Close(a[anchor], a[r], Eps)) {
      ++CountDel;
    } else {
      a[w] = a[r];
      anchor = w++;
    }
  }
  if (CountDel > 0) {
    // The points behind the range close up to the last kept one; this needs the old Count, which
    // is reduced only afterwards.
    std::memmove(a + w, a + indEnd, size_t(fSpis.Count - indEnd) * sizeof(TPointDouble));
    fSpis.Count -= CountDel;
    fFlagChange = true;
  }
  return true;
}

// Counts neighbouring pairs within Eps, whereas DelDblExt measures from the last kept point, so
// the two can differ. For X = 0, 0.6, 1.2 and Eps = 1 this gives 2, but DelDblExt removes only
// 0.6. An indEnd past the list is refused here, not cut back.
bool TDoubleDoubleCont::CalcDblExt(double Eps, int32_t indBeg, int32_t indEnd, int32_t& CountDel) const {
  CountDel = 0;
  if (fSpis.Count <= 1 || !(Eps >= 0) || indBeg == indEnd) return false;
  if (indBeg > indEnd) std::swap(indBeg, indEnd);
  if (indBeg < 1 || indBeg >= fSpis.Count || indEnd > fSpis.Count) return false;
  for (int32_t i = indBeg + 1; i <= indEnd; ++i)
    if (Close(fSpis.Arr[i - 2], fSpis.Arr[i - 1], Eps)) ++CountDel;
  return true;
}

// Cuts off what follows the first return to the starting point of the range: A B C A D becomes A B
// C A. The range must hold at least four points.
bool TDoubleDoubleCont::DelZaxlest(int32_t indBeg, int32_t indEnd) {
  if (indBeg > indEnd) std::swap(indBeg, indEnd);
  if (indBeg == indEnd || indEnd - indBeg + 1 <= 3 || indBeg < 1 || indEnd > fSpis.Count) return false;
  // The last point of the range is not tested, because a return there has nothing behind it to
  // cut.
  for (int32_t k = indBeg + 1; k < indEnd; ++k) {
    if (SamePoint(fSpis.Arr[k - 1], fSpis.Arr[indBeg - 1])) {
      (void)DelPoints(k + 1, indEnd);  // k + 1 <= indEnd <= Count, checked above
      break;
    }
  }
  return true;
}

// Inserts cnt[k - Nfrom] points into each segment (k, k + 1), Nfrom <= k <
// Nfrom + cnt.size(), splitting it into equal parts. The storage is reserved
// once and filled from the end, so the whole pass moves every point once.
template <class Fill>
bool TDoubleDoubleCont::Rebuild(int64_t total, Fill cnt) {
  // Nothing to insert counts as success and leaves the change flag alone.
  if (total <= 0) return true;
  const int32_t n = fSpis.Count;
  if (!Reserve(int64_t(n) + total)) return false;
  TPointDouble* a = fSpis.Arr;
  int64_t w = int64_t(n) + total - 1;
  // Held by value, because the slot it came from may be overwritten by inserted points before it
  // is used as a segment end.
  TPointDouble next = a[n - 1];
  a[w--] = next;
  for (int32_t k = n - 1; k >= 1; --k) {
    const TPointDouble A = a[k - 1];
    // The points are already moving when cnt is called, so it must answer from data settled
    // beforehand. Its answers must add up to total, or the first point would not land at the
    // start.
    const int64_t c = cnt(k);
    // The c points cut the segment into c + 1 parts and are written last one first: from 0 to 9
    // with c = 2, first 6, then 3.
    for (int64_t i = c; i >= 1; --i) a[w--] = Between(A, next, i, c + 1);
    a[w--] = A;
    next = A;
  }
  fSpis.Count = int32_t(int64_t(n) + total);
  fFlagChange = true;
  return true;
}

bool TDoubleDoubleCont::InsertPointsToLongStraight(double Eps) {
  // Fewer than two points have no segment to split.
  return fSpis.Count < 2 || InsertPointsToLongStraightMod(1, fSpis.Count, Eps);
}

bool TDoubleDoubleCont::InsertPointsToLongStraightMod(int32_t Nfrom, int32_t Nto, double Eps) {
  if (Nfrom < 1 || Nfrom >= Nto || Nfrom >= fSpis.Count) return false;
  if (!(Eps > 0)) return false;  // no finite number of points would do
  if (Nto > fSpis.Count) Nto = fSpis.Count;
  std::vector<int64_t> cnt(size_t(Nto - Nfrom), 0);
  int64_t total = 0;
  for (int32_t k = Nfrom; k < Nto; ++k) {
    double len = Dist(fSpis.Arr[k - 1], fSpis.Arr[k]);
    if (!(len > Eps)) continue;
    // Length 10 with Eps = 3 gives 3 points and four parts of 2.5. An exact multiple is split once
    // more than needed: length 9 gives four parts of 2.25.
    double q = std::trunc(len / Eps);
    // The cap keeps the conversion defined for huge quotients, and the 64-bit total does not wrap
    // when such counts are added up.
    int64_t c = q < double(INT32_MAX) ? int64_t(q) : int64_t(INT32_MAX);
    cnt[size_t(k - Nfrom)] = c;
    total += c;
  }
  return Rebuild(total, [&](int32_t k) { return (k >= Nfrom && k < Nto) ? cnt[size_t(k - Nfrom)] : int64_t(0); });
}

bool TDoubleDoubleCont::InsertPointsToSectorMod(int32_t Nfrom, int32_t Numb) {
  if (Nfrom < 1 || Nfrom >= fSpis.Count || Numb < 1) return false;
  // In a segment of length 0 all inserted points would be copies of its ends.
  if (SamePoint(fSpis.Arr[Nfrom - 1], fSpis.Arr[Nfrom])) return false;
  return Rebuild(Numb, [&](int32_t k) { return k == Nfrom ? int64_t(Numb) : int64_t(0); });
}

bool TDoubleDoubleCont::InsertPointsToSector(int32_t Numb) {
  if (Numb < 1) return false;
  // Segments of length 0 get nothing; which they are is settled before the
  // points move.
  std::vector<uint8_t> has(size_t(std::max(fSpis.Count, 1)), 0);
  int64_t total = 0;
  for (int32_t k = 1; k < fSpis.Count; ++k) {
    has[size_t(k)] = !SamePoint(fSpis.Arr[k - 1], fSpis.Arr[k]);
    if (has[size_t(k)]) total += Numb;
  }
  return Rebuild(total, [&](int32_t k) { return has[size_t(k)] ? int64_t(Numb) : int64_t(0); });
}

// The walk of the angle simplification: from anchor a, the end e is pushed
// on from a + 2 while every point strictly between a and e passes the test
// for the segment (a, e); the points between a and the last accepted end
// go, and that end becomes the next anchor. Kept points are compacted in
// place. The corridor simplification walks the same way, faster
// (CorridorThinning.h).
template <class Test>
bool TDoubleDoubleCont::FiltrWalk(Test accept) {
  // The size and the closure are read before compaction starts, because FiltrDone judges the
  // result against the original list.
  const int32_t n = fSpis.Count;
  const bool closed = IsLocked();
  TPointDouble* p = fSpis.Arr;
  int32_t w = 1, a = 0;
  while (a <= n - 3) {
    // If even the end a + 2 fails, the next point becomes the anchor and nothing is dropped.
    int32_t E = a + 1;
    for (int32_t e = a + 2; e < n; ++e) {
      bool ok = true;
      // All inner points are tested again for each new end, because the segment they are judged
      // against has changed.
      for (int32_t k = a + 1; k < e && ok; ++k) ok = accept(p[a], p[e], p[k]);
      if (!ok) break;
      E = e;
    }
    // w never passes E, so the new anchor and the points behind it are still intact for the next
    // round.
    p[w++] = p[E];
    a = E;
  }
  while (a + 1 < n) p[w++] = p[++a];
  return FiltrDone(n, w, closed);
}

// Sets the new count, then judges the result. False does not restore anything: the removed points
// stay removed.
bool TDoubleDoubleCont::FiltrDone(int32_t n, int32_t w, bool closed) {
  const int32_t removed = n - w;
  if (removed > 0) {
    fSpis.Count = w;
    fFlagChange = true;
  }
  // False when more than 95 percent went: of 100 points, 5 left passes and 4 left does not. The
  // products are 64-bit so that long lists do not overflow.
  if (int64_t(removed) * 100 > int64_t(n) * 95) return false;
  // A ring needs three corners and the repeated first point.
  if (closed && w < 4) return false;
  return true;
}

bool TDoubleDoubleCont::FiltrMetr(double Eps) {
  (void)DelDbl(0);  // fewer than two points have no repeats
  if (fSpis.Count < 3 || (IsLocked() && fSpis.Count < 6)) return true;
  // Read after DelDbl, which may have shortened the list, and before the walk works on the array.
  const int32_t n = fSpis.Count;
  const bool closed = IsLocked();
  return FiltrDone(n, CorridorThinningWalk(fSpis.Arr, n, Eps), closed);
}

bool TDoubleDoubleCont::FiltrMetrAngle(double AngleLim) {
  (void)DelDbl(0);  // fewer than two points have no repeats
  if (fSpis.Count < 4 || AngleLim >= 180 || (IsLocked() && fSpis.Count < 6)) return true;
  return FiltrWalk([AngleLim](const TPointDouble& A, const TPointDouble& E, const TPointDouble& P) {
    // A point lying on either end has no angle, and its zero distance would divide by zero below.
    if (SamePoint(P, A) || SamePoint(P, E)) return false;
    double a2 = Dist2(P, A), b2 = Dist2(P, E), c2 = Dist2(A, E);
    // Law of cosines for the angle at P between A and E, which is 180 degrees when P lies straight
    // between them. For A (0, 0), E (2, 0) and P (1, 1) it is (2 + 2 - 4) / 4 = 0, so 90 degrees.
    double c = (a2 + b2 - c2) / (2 * std::sqrt(a2) * std::sqrt(b2));
    // Rounding can push the value just past 1 or -1, where acos would give NaN.
    c = std::clamp(c, -1.0, 1.0);
    return std::acos(c) * 180.0 / std::numbers::pi >= AngleLim;
  });
}

void TDoubleDoubleCont::FiltrMeanStroke(int32_t CountMin) {
  (void)DelDbl(0);  // fewer than two points have no repeats
  const int32_t n = fSpis.Count;
  // CountMin is compared with the count left after the repeats are gone.
  if (n < 2 || n < CountMin) return;
  const bool closed = IsLocked();
  if (!Reserve(int64_t(n) + 1)) return;
  TPointDouble* a = fSpis.Arr;
  // p1, mid(p1, p2), ..., mid(pn-1, pn), pn, filled from the end in place.
  a[n] = a[n - 1];
  // Going downwards, each step reads a[i - 1] and a[i] before either is replaced. X = 0, 2, 6
  // becomes 0, 1, 4, 6.
  for (int32_t i = n - 1; i >= 1; --i) a[i] = {(a[i - 1].X + a[i].X) * 0.5, (a[i - 1].Y + a[i].Y) * 0.5};
  fSpis.Count = n + 1;
  fFlagChange = true;
  if (closed) {
    // The ring of the edge midpoints: first and last go, then it is closed.
    // The list holds n + 1 >= 3 points here.
    (void)DelVal(fSpis.Count);
    (void)DelVal(1);
    // The ring A B C A has by now become the midpoints of AB, BC and CA, and this repeats the
    // first of them at the end.
    LockMetric();
  }
}

// Linear interpolation of Y at Xin, for points in ascending X. It is not const because it
// remembers the interval found, which makes a run of nearby arguments cheap. Outside the curve it
// returns false with Yout = 0.
bool TDoubleDoubleCont::GetInterpolateVal(double Xin, double& Yout) {
  Yout = 0;
  const int32_t n = fSpis.Count;
  if (n < 1) return false;
  const TPointDouble* p = fSpis.Arr;
  // A curve that starts at X = 0 answers 0 with its first point; any other
  // curve looks 0 up like every other argument.
  if (Xin == 0 && p[0].X == 0) {
    Yout = p[0].Y;
    return true;
  }
  int32_t k = 0;  // 1-based: the interval X(k) <= Xin <= X(k + 1)
  // The remembered interval is checked against the present points, so a number left over from
  // before an edit is used only if it still fits.
  if (fNumbInterv >= 1 && fNumbInterv < n && p[fNumbInterv - 1].X <= Xin && Xin <= p[fNumbInterv].X) {
    k = fNumbInterv;
  } else {
    if (!(Xin >= p[0].X && Xin <= p[n - 1].X)) return false;
    const double span = p[n - 1].X - p[0].X;
    if (n == 1 || !(span != 0)) {
      // No slope to guess from: the first point at Xin.
      for (int32_t i = 0; i < n; ++i)
        if (p[i].X == Xin) {
          Yout = p[i].Y;
          return true;
        }
      return false;
    }
    // First guess as if the points were evenly spaced. With 11 points from X = 0 to 100 and Xin =
    // 42, 0.42 * 11 = 4.62 rounds to 5, the interval from 40 to 50.
    double g = std::nearbyint((Xin - p[0].X) / span * n);
    // Held within 1 to n - 1, the valid interval numbers; the negated test sends a NaN to 1 as
    // well.
    int32_t guess = !(g >= 1) ? 1 : (g > n - 1 ? n - 1 : int32_t(g));
    int32_t lo = 1, hi = n;
    for (int iter = 0; iter < 200; ++iter) {
      // A guess outside the remaining bounds is replaced by their middle, so a poor first guess
      // costs little.
      if (guess < lo || guess >= hi) guess = lo + (hi - lo) / 2;
      if (p[guess - 1].X <= Xin && Xin <= p[guess].X) {
        k = guess;
        break;
      }
      if (Xin < p[guess - 1].X)
        hi = guess;
      else
        lo = guess;
      if (hi - lo < 1) break;
      guess = lo + (hi - lo) / 2;
      if (guess == lo && p[guess].X < Xin) break;  // a curve that is not ascending
    }
    if (k == 0) return false;
    fNumbInterv = k;
  }
  const TPointDouble& A = p[k - 1];
  const TPointDouble& B = p[k];
  // An exact hit returns the stored Y without rounding. It also covers two points with equal X, so
  // the division below never meets a zero width.
  if (Xin == A.X)
    Yout = A.Y;
  else if (Xin == B.X)
    Yout = B.Y;
  else
    Yout = A.Y + (B.Y - A.Y) * (Xin - A.X) / (B.X - A.X);
  return true;
}

// Smooths Y only and keeps each X. FlEnds chooses how the window behaves near the ends: cut off at
// the list, or shrunk evenly around the point. When the arguments are refused, ContOut is left
// empty.
bool TDoubleDoubleCont::RunningAverage(int32_t CountPoints, bool FlEnds, TDoubleDoubleCont& ContOut) const {
  const int32_t n = fSpis.Count;
  if (n < 2 || CountPoints < 2 || n < CountPoints) {
    ContOut.Clear();
    return false;
  }
  std::vector<TPointDouble> out(static_cast<size_t>(n));
  const TPointDouble* p = fSpis.Arr;
  for (int32_t k = 1; k <= n; ++k) {
    // An odd window is centred on k, and an even one reaches one point further back: for 4 it
    // covers k - 2 to k + 1.
    const int32_t s = k - CountPoints / 2;
    const int32_t e = s + CountPoints - 1;
    int32_t b, f;
    if (s >= 2 && e < n) {
      b = s;
      f = e;
    } else if (!FlEnds) {
      b = std::max(s, 1);
      f = std::min(e, n);
    } else if (s < 2) {
      b = 1;
      // The window 1 to 2k - 1 is centred on k: point 1 keeps its own value and point 2 averages
      // points 1 to 3. The branch for the far end mirrors this.
      f = std::min(2 * k - 1, n);
    } else {
      b = std::max(2 * k - n, 1);
      f = n;
    }
    double sum = 0;
    for (int32_t i = b; i <= f; ++i) sum += p[i - 1].Y;
    // Divides by the points actually in the window, which near the ends can be fewer than
    // CountPoints.
    out[size_t(k - 1)] = {p[k - 1].X, sum / (f - b + 1)};
  }
  ContOut.Clear();  // ContOut may be this list: the result was built aside
  return ContOut.AddSimpleMetric(out.data(), n);
}

// ---------------------------------------------------------------------------
// T3DoubleCont

bool T3DoubleCont::GrowForAppend() { return GrowForAppendImpl(fMinMemAdd, fMaxMemAdd, fKoeffMemAdd); }

// The key is 1 for X, 2 for Y and 3 for Z, in ascending order; any other value is refused.
bool T3DoubleCont::MySort(int32_t ind) {
  if (fSpis.Count < 2) return false;
  switch (ind) {
    case 1: QuickSort([](const TXYZ& a, const TXYZ& b) { return a.X < b.X; }); return true;
    case 2: QuickSort([](const TXYZ& a, const TXYZ& b) { return a.Y < b.Y; }); return true;
    case 3: QuickSort([](const TXYZ& a, const TXYZ& b) { return a.Z < b.Z; }); return true;
  }
  return false;
}

// Z plays no part in the comparison, so points at the same X and Y count as duplicates however far
// apart their Z values are.
void T3DoubleCont::DelDblXY(double Eps) {
  if (fSpis.Count < 2 || !(Eps >= 0)) return;
  DelDblImpl([Eps](const TXYZ& a, const TXYZ& b) {
    double dx = b.X - a.X, dy = b.Y - a.Y;
    if (Eps == 0) return std::fabs(dx) + std::fabs(dy) <= 0;
    return std::sqrt(dx * dx + dy * dy) <= Eps;
  });
}

// Here Z counts too: (0, 0, 0) and (0, 0, 5) with Eps = 1 are different points, while DelDblXY
// takes them for duplicates.
void T3DoubleCont::DelDblXYZ(double Eps) {
  if (fSpis.Count < 2 || !(Eps >= 0)) return;
  DelDblImpl([Eps](const TXYZ& a, const TXYZ& b) {
    double dx = b.X - a.X, dy = b.Y - a.Y, dz = b.Z - a.Z;
    if (Eps == 0) return std::fabs(dx) + std::fabs(dy) + std::fabs(dz) <= 0;
    return std::sqrt(dx * dx + dy * dy + dz * dz) <= Eps;
  });
}
