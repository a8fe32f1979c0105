#include "landscribe/kernel/PolyMetric.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetricParts.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/kernel/Projections.h"

namespace {

[[nodiscard]] bool SamePoint(const TPointDouble& a, const TPointDouble& b) { return a.X == b.X && a.Y == b.Y; }

// Zone number as the integer part of v; false when v is no number or far
// outside any zone (a garbage coordinate must not become an undefined
// conversion).
[[nodiscard]] bool ZoneFrom(double v, int& zone) {
  if (!(v > -1e6 && v < 1e6)) return false;
  zone = static_cast<int>(std::trunc(v));
  return true;
}

// Calls Found(hole, index in the hole, global index) for every point of a
// hole (part 2 on) that does not lie inside part 1, in order, until Found
// returns false. False when it was stopped.
template <class FoundFn>
[[nodiscard]] bool ForEachHolePointOutside(const TPointDouble* base, const int32_t* counts, int parts, int nPoints,
                                           FoundFn Found) {
  if (parts <= 1) return true;
  int beg1 = 0;
  int cnt1 = 0;
  // Counts that do not describe part 1 leave nothing to judge against.
  if (!polyparts::PartRange(counts, parts, nPoints, 1, beg1, cnt1)) return true;
  for (int k = 2; k <= parts; ++k) {
    int beg = 0;
    int cnt = 0;
    if (!polyparts::PartRange(counts, parts, nPoints, k, beg, cnt)) continue;
    for (int i = 0; i < cnt; ++i) {
      const TPointDouble& q = base[beg + i];
      if (PointInPolygonAngle(base + beg1, cnt1, q.X, q.Y) < 1 && !Found(k, i + 1, beg + i + 1)) return false;
    }
  }
  return true;
}

}  // namespace

TPolyMetric::TPolyMetric() = default;
TPolyMetric::~TPolyMetric() = default;

int TPolyMetric::CountPoints() const { return fMetric.Count(); }
int TPolyMetric::CountPoly() const { return fArrCount.Count(); }
bool TPolyMetric::Changed() const { return fMetric.Changed(); }

// ---------------------------------------------------------------------------
// Internal helpers

const int32_t* TPolyMetric::Counts() const { return fArrCount.GetPointerToData(); }

const TPointDouble* TPolyMetric::Points() const { return fMetric.GetPointerToMetric(); }

bool TPolyMetric::PartRange(int SubObj, int& Beg, int& Cnt) const {
  return polyparts::PartRange(Counts(), CountPoly(), CountPoints(), SubObj, Beg, Cnt);
}

bool TPolyMetric::CountsConsistent() const { return polyparts::Consistent(Counts(), CountPoly(), CountPoints()); }

void TPolyMetric::MarkChanged() {
  if (CountPoints() > 0) fMetric.SetVal(1, fMetric.GetVal(1));
}

bool TPolyMetric::ResizePoints(int NewCount) {
  const int n = CountPoints();
  if (NewCount > n) {
    fMetric.SetVal(NewCount, TPointDouble{0, 0});
    return CountPoints() == NewCount;
  }
  if (NewCount < n) {
    (void)fMetric.DelPoints(NewCount < 0 ? 1 : NewCount + 1, n);  // the count check below tells
  } else {
    MarkChanged();
  }
  return CountPoints() == NewCount;
}

bool TPolyMetric::RebuildParts(const uint8_t* Plan) {
  std::vector<int32_t> counts(Counts(), Counts() + CountPoly());
  bool moved = false;
  const bool ok = polyparts::RebuildParts(
      fMetric.GetPointerToMetric(), CountPoints(), counts, Plan,
      [this](int total) -> TPointDouble* {
        if (!ResizePoints(total)) return nullptr;
        return fMetric.GetPointerToMetric();
      },
      moved);
  if (!ok) return false;  // the point list refused to grow and told the user
  if (counts.empty()) {
    fArrCount.Clear();
  } else if (static_cast<int>(counts.size()) != CountPoly() || moved) {
    return fArrCount.SetArrData(counts.data(), static_cast<int>(counts.size()));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Life cycle and access

void TPolyMetric::Clear() {
  fMetric.Clear();
  fArrCount.Clear();
}

void TPolyMetric::ClearAll() {
  fMetric.ClearAll();
  fArrCount.ClearAll();
}

TPointDouble TPolyMetric::GetMetricVal(int ind) const { return fMetric.GetVal(ind); }

void TPolyMetric::SetMetricVal(int ind, const TPointDouble& Val) { fMetric.SetVal(ind, Val); }

int TPolyMetric::GetArrCountVal(int ind) const { return fArrCount.GetValue(ind); }

void TPolyMetric::SetArrCountVal(int ind, int Val) { fArrCount.SetValue(ind, Val); }

bool TPolyMetric::GetNumbSubObj(int ind, int& SubObj, int& SubInd) const {
  return polyparts::NumbSubObj(Counts(), CountPoly(), CountPoints(), ind, SubObj, SubInd);
}

bool TPolyMetric::GetTransparentInd(int SubObj, int SubInd, int& ind) const {
  return polyparts::TransparentInd(Counts(), CountPoly(), CountPoints(), SubObj, SubInd, ind);
}

pPointsDouble TPolyMetric::GetPointerToPoints() { return fMetric.GetPointerToMetric(); }

pPointsDouble TPolyMetric::GetPointerToSubObj(int NumbSubObj) {
  return polyparts::PartPointer(fMetric.GetPointerToMetric(), Counts(), CountPoly(), CountPoints(), NumbSubObj);
}

pArrCount TPolyMetric::GetPointerToArrCount() { return fArrCount.GetPointerToData(); }

// ---------------------------------------------------------------------------
// Loading, copying and building

bool TPolyMetric::PrepareToDirectMove(int CountPointsMetric, int CountSubObj) {
  return polyparts::PrepareDirect(
      fArrCount, CountPointsMetric, CountSubObj, [this](int n) { return ResizePoints(n); }, [this] { Clear(); });
}

TPointDouble* TPolyMetric::ResizeForDirectFill(int Count) { return fMetric.ResizeUninit(Count); }

bool TPolyMetric::SetMetric(const void* MetricIn, const int32_t* ArrCountIn, int CountPoly) {
  if (MetricIn == nullptr || ArrCountIn == nullptr || CountPoly <= 0) return false;
  int64_t sum = 0;
  for (int k = 0; k < CountPoly; ++k) {
    // A negative count would leave parts that overlap their neighbours.
    if (ArrCountIn[k] < 0) return false;
    sum += ArrCountIn[k];
  }
  if (sum <= 0 || sum > std::numeric_limits<int32_t>::max()) return false;
  if (!fMetric.SetSimpleMetric(static_cast<const TPointDouble*>(MetricIn), static_cast<int>(sum))) return false;
  if (!fArrCount.SetArrData(ArrCountIn, CountPoly) || this->CountPoly() != CountPoly) {
    Clear();
    return false;
  }
  return true;
}

bool TPolyMetric::CopyFrom(const TPolyMetric& PolyMetricIn) {
  if (&PolyMetricIn == this) return CountPoints() > 0;
  Clear();
  if (PolyMetricIn.CountPoints() == 0) return false;
  const int n = PolyMetricIn.CountPoints();
  if (!fMetric.SetSimpleMetric(PolyMetricIn.Points(), n)) return false;
  if (PolyMetricIn.CountPoly() > 0 && !fArrCount.SetArrData(PolyMetricIn.Counts(), PolyMetricIn.CountPoly())) {
    Clear();
    return false;
  }
  return true;
}

void TPolyMetric::Exchange(TPolyMetric& Other) {
  if (&Other == this) return;
  std::swap(fMetric, Other.fMetric);
  std::swap(fArrCount, Other.fArrCount);
}

void TPolyMetric::TakeAsOnePart(TDoubleDoubleCont& Points) {
  if (&Points == &fMetric) return;
  std::swap(fMetric, Points);
  Points.Clear();
  fArrCount.Clear();
  const int32_t n = fMetric.Count();
  if (n <= 0) {
    fMetric.Clear();
    return;
  }
  // In place: the points are there already, so only the flag changes.
  (void)fMetric.SetSimpleMetric(fMetric.GetPointerToMetric(), n);
  // A part count refused memory (the user told) leaves no geometry at all
  // rather than points no part describes.
  if (!fArrCount.SetArrData(&n, 1)) fMetric.Clear();
}

bool TPolyMetric::CopySubObjFrom(const TPolyMetric& PolyMetricIn, int SubObj) {
  if (&PolyMetricIn == this) {
    TPolyMetric tmp;
    if (!tmp.CopySubObjFrom(*this, SubObj)) {
      Clear();
      return false;
    }
    return CopyFrom(tmp);
  }
  Clear();
  if (PolyMetricIn.CountPoints() == 0) return false;
  int beg = 0;
  int cnt = 0;
  if (!PolyMetricIn.PartRange(SubObj, beg, cnt) || cnt == 0) return false;
  if (!fMetric.SetSimpleMetric(PolyMetricIn.Points() + beg, cnt)) return false;
  fArrCount.AddVal(cnt);
  return true;
}

bool TPolyMetric::AddSubObj(const void* MetricIn, int CountPointsIn) {
  return polyparts::AddPart(
      fArrCount, MetricIn, CountPointsIn,
      // AddPart counts the points that arrived; a refusal has told the user.
      [&] { (void)fMetric.AddSimpleMetric(static_cast<const TPointDouble*>(MetricIn), CountPointsIn); },
      [this] { return CountPoints(); });
}

bool TPolyMetric::AddEmptySubObj() {
  const int parts = CountPoly();
  fArrCount.AddVal(0);
  return CountPoly() > parts;  // else refused memory, the user told
}

bool TPolyMetric::AddPointsToLastSubObj(const void* MetricIn, int CountPointsIn) {
  return polyparts::AddToLastPart(
      fArrCount, MetricIn, CountPointsIn,
      // AddToLastPart counts the points that arrived; a refusal has told the user.
      [&] { (void)fMetric.AddSimpleMetric(static_cast<const TPointDouble*>(MetricIn), CountPointsIn); },
      [this] { return CountPoints(); });
}

bool TPolyMetric::AddPointToLastSubObj(const TPointDouble& MetricIn) {
  const int before = CountPoints();
  fMetric.AddVal(MetricIn);
  if (CountPoints() == before) return true;  // the list refused to grow and said so
  const int parts = CountPoly();
  if (parts == 0) {
    fArrCount.AddVal(1);
  } else {
    int32_t* counts = fArrCount.GetPointerToData();
    ++counts[parts - 1];
  }
  return true;
}

void TPolyMetric::PolyToSimple() {
  const int n = CountPoints();
  fArrCount.Clear();
  fArrCount.AddVal(n);
}

// ---------------------------------------------------------------------------
// Editing points and parts

bool TPolyMetric::InsertPoint(int ind, const TPointDouble& Point) {
  return polyparts::InsertAt(
      fArrCount, CountPoints(), ind, [&] { return fMetric.InsertVal(ind, Point); }, [this] { return CountPoints(); });
}

bool TPolyMetric::InsertPointAfter(int ind, const TPointDouble& Point) {
  return polyparts::InsertAfter(fArrCount, CountPoints(), ind, [&] { return fMetric.InsertVal(ind + 1, Point); });
}

bool TPolyMetric::InsertPartMetricWithDirect(int indIns, const TPointDouble* Points, int ind1, int ind2) {
  if (Points == nullptr || ind1 < 1 || ind2 < 1) return false;
  return polyparts::InsertAt(
      fArrCount, CountPoints(), indIns,
      [&] { return fMetric.InsertPartMetricWithDirect(indIns, Points, ind1, ind2); }, [this] { return CountPoints(); });
}

bool TPolyMetric::DelPoint(int ind) {
  return polyparts::DelRange(fArrCount, CountPoints(), ind, ind, [this](int beg, int) { return fMetric.DelVal(beg); });
}

bool TPolyMetric::DelPoints(int IndBeg, int IndEnd) {
  return polyparts::DelRange(fArrCount, CountPoints(), IndBeg, IndEnd,
                             [this](int beg, int end) { return fMetric.DelPoints(beg, end); });
}

bool TPolyMetric::DelSubObj(int SubObj) {
  const int parts = CountPoly();
  if (SubObj < 1 || SubObj > parts) return false;
  if (parts == 1) {
    Clear();
    return true;
  }
  int beg = 0;
  int cnt = 0;
  if (!PartRange(SubObj, beg, cnt) || cnt <= 0) return false;
  if (!fMetric.DelPoints(beg + 1, beg + cnt)) return false;
  return fArrCount.DelVal(SubObj);
}

bool TPolyMetric::KeepSubObjs(bool (*Keep)(int SubObj, int Count)) {
  const int parts = CountPoly();
  if (parts == 0 || !CountsConsistent()) return false;
  TPointDouble* base = fMetric.GetPointerToMetric();
  int32_t* counts = fArrCount.GetPointerToData();
  // Kept parts slide towards the start, so a forward copy never overwrites
  // points still to be read; their counts slide down the same way.
  int64_t rd = 0;
  int64_t wr = 0;
  int kept = 0;
  for (int k = 0; k < parts; ++k) {
    const int32_t c = counts[k];
    if (Keep(k + 1, c)) {
      if (wr != rd && c > 0) {
        std::memmove(static_cast<void*>(base + wr), base + rd, static_cast<size_t>(c) * sizeof(TPointDouble));
      }
      wr += c;
      counts[kept++] = c;
    }
    rd += c;
  }
  if (kept == parts) return false;
  if (wr == 0) {
    Clear();
    return true;
  }
  // Both only shrink: neither can be refused.
  return fArrCount.DelArrVal(kept + 1, parts) && ResizePoints(static_cast<int>(wr));
}

bool TPolyMetric::SwapTwoPoints(int ind1, int ind2) {
  const int n = CountPoints();
  if (ind1 < 1 || ind1 > n || ind2 < 1 || ind2 > n) return false;
  const TPointDouble a = fMetric.GetVal(ind1);
  const TPointDouble b = fMetric.GetVal(ind2);
  fMetric.SetVal(ind1, b);
  fMetric.SetVal(ind2, a);
  return true;
}

bool TPolyMetric::ChangeFirstPointSq(int NumbFirstPoint) {
  const int n = CountPoints();
  if (NumbFirstPoint <= 1 || NumbFirstPoint > n) return false;
  if (CountPoly() <= 1) {
    (void)fMetric.ChangeFirstPointSq(NumbFirstPoint);  // refuses only a line of two points, which keeps its order
    return true;
  }
  int part = 0;
  int sub = 0;
  if (!GetNumbSubObj(NumbFirstPoint, part, sub)) return false;
  if (sub == 1) return false;
  int beg = 0;
  int cnt = 0;
  if (!PartRange(part, beg, cnt)) return false;
  TDoubleDoubleCont tmp;
  if (!tmp.SetSimpleMetric(fMetric.GetPointerToMetric() + beg, cnt) || !tmp.ChangeFirstPointSq(sub) ||
      tmp.Count() != cnt)
    return false;
  for (int i = 1; i <= cnt; ++i) fMetric.SetVal(beg + i, tmp.GetVal(i));
  return true;
}

// ---------------------------------------------------------------------------
// Closure, direction, orientation and clean-up

bool TPolyMetric::IsLocked(int SubObj) const {
  int beg = 0;
  int cnt = 0;
  if (!PartRange(SubObj, beg, cnt) || cnt == 0) return false;
  if (cnt == 1) return true;
  const TPointDouble* p = Points() + beg;
  return SamePoint(p[0], p[cnt - 1]);
}

bool TPolyMetric::IsLockedAll() const {
  const int parts = CountPoly();
  for (int k = 1; k <= parts; ++k) {
    if (!IsLocked(k)) return false;
  }
  return true;
}

bool TPolyMetric::LockSubMetric(int SubObj) {
  if (CountPoints() == 0) return false;
  int beg = 0;
  int cnt = 0;
  if (!PartRange(SubObj, beg, cnt) || cnt < 3) return false;
  const TPointDouble first = fMetric.GetVal(beg + 1);
  if (SamePoint(first, fMetric.GetVal(beg + cnt))) return true;
  if (!fMetric.InsertVal(beg + cnt + 1, first)) return false;
  fArrCount.SetValue(SubObj, cnt + 1);
  return true;
}

bool TPolyMetric::LockMetric() {
  const int parts = CountPoly();
  if (CountPoints() == 0 || parts == 0) return false;
  if (!CountsConsistent()) {
    // A part too short to close, or one the counts do not reach, stays open.
    for (int k = parts; k >= 1; --k) (void)LockSubMetric(k);
    return true;
  }
  // All parts in one pass: closing the parts one by one would move the
  // points behind each of them again and again.
  std::vector<uint8_t> plan(parts, polyparts::kKeep);
  const TPointDouble* base = fMetric.GetPointerToMetric();
  const int32_t* counts = fArrCount.GetPointerToData();
  int64_t off = 0;
  for (int k = 0; k < parts; ++k) {
    const int c = counts[k];
    if (c >= 3 && !SamePoint(base[off], base[off + c - 1])) plan[k] |= polyparts::kClose;
    off += c;
  }
  return RebuildParts(plan.data());
}

bool TPolyMetric::UnLockMetric() {
  const int n = CountPoints();
  if (n == 0) return false;
  const int parts = CountPoly();
  if (!CountsConsistent()) return true;
  TPointDouble* base = fMetric.GetPointerToMetric();
  int32_t* counts = fArrCount.GetPointerToData();
  int64_t rd = 0;
  int64_t wr = 0;
  bool removed = false;
  for (int k = 0; k < parts; ++k) {
    const int64_t c = counts[k];
    int64_t keep = c;
    if (c >= 2 && SamePoint(base[rd], base[rd + c - 1])) {
      keep = c - 1;
      removed = true;
    }
    if (wr != rd && keep > 0) std::memmove(base + wr, base + rd, static_cast<size_t>(keep) * sizeof(TPointDouble));
    counts[k] = static_cast<int32_t>(keep);
    rd += c;
    wr += keep;
  }
  // Shrinking: cannot be refused.
  return !removed || ResizePoints(static_cast<int>(wr));
}

bool TPolyMetric::ReversMetricSubObj(int SubObj) {
  return polyparts::ReversePart(fMetric.GetPointerToMetric(), Counts(), CountPoly(), CountPoints(), SubObj);
}

void TPolyMetric::ReversMetric() {
  const int parts = CountPoly();
  // A part the counts do not reach is left as it is.
  for (int k = 1; k <= parts; ++k) (void)ReversMetricSubObj(k);
}

void TPolyMetric::NormalizeMetric() {
  const int parts = CountPoly();
  if (parts == 0) return;
  if (!CountsConsistent()) return;  // the counts do not describe the points: nothing sensible to orient
  // Every part is decided on its own (closing, dropping, orientation), and
  // all of them are then rewritten in one pass, so that the work grows with
  // the number of points and not with points times parts.
  std::vector<uint8_t> plan(parts, 0);
  const TPointDouble* base = fMetric.GetPointerToMetric();
  const int32_t* counts = fArrCount.GetPointerToData();
  std::vector<int64_t> offs(parts);
  int64_t off = 0;
  for (int k = 0; k < parts; ++k) {
    offs[k] = off;
    off += counts[k];
  }
  int kept = 0;  // parts after the current one that survive
  for (int k = parts - 1; k >= 0; --k) {
    const int c = counts[k];
    const TPointDouble* p = base + offs[k];
    const bool close = c >= 3 && !SamePoint(p[0], p[c - 1]);
    const int c2 = c + (close ? 1 : 0);
    if (c2 <= 3) {
      if (k == 0 && kept == 0) {
        // The only part left goes: the metric becomes empty.
        Clear();
        return;
      }
      if (c2 == 0) {
        plan[k] = polyparts::kKeep;  // an empty part that is not the only part stays
        ++kept;
      }
      continue;
    }
    uint8_t pl = polyparts::kKeep;
    if (close) pl |= polyparts::kClose;
    // Closing adds only the edge back to the first point, which the area
    // already counts for an open part.
    const double a = CalcAreaPoints(const_cast<TPointDouble*>(p), c);
    if ((k == 0 && a > 0) || (k > 0 && a < 0)) pl |= polyparts::kReverse;
    plan[k] = pl;
    ++kept;
  }
  // Refused memory has told the user and left the metric as it was.
  (void)RebuildParts(plan.data());
}

bool TPolyMetric::DelDblSubObj(int SubObj, double Eps) {
  return polyparts::DelDblPart(fArrCount, CountPoints(), SubObj, Eps, [&](int beg, int end, int32_t& countDel) {
    // The range is the part's own, checked by DelDblPart.
    (void)fMetric.DelDblExt(Eps, beg, end, countDel);
  });
}

bool TPolyMetric::DelDbl(double Eps) {
  return polyparts::DelDblAll<TPointDouble>(
      fArrCount, CountPoints(), Eps, [this] { return fMetric.GetPointerToMetric(); },
      // Each part's range comes from the counts just checked; the points
      // only shrink.
      [&](int k) { (void)DelDblSubObj(k, Eps); }, [this](int left) { (void)ResizePoints(left); });
}

bool TPolyMetric::CalcDblSubObj(int SubObj, double Eps, int& Cnt) const {
  Cnt = 0;
  int beg = 0;
  int cnt = 0;
  if (!PartRange(SubObj, beg, cnt) || cnt == 0) return false;
  if (!(Eps >= 0) || cnt == 1 || CountPoints() < 2) return false;
  const TPointDouble* p = Points() + beg;
  int found = 0;
  for (int i = 1; i < cnt; ++i) {
    if (polyparts::WithinEps(p[i - 1], p[i], Eps)) ++found;
  }
  Cnt = found;
  return true;
}

bool TPolyMetric::CalcDbl(double Eps, int& Cnt) const {
  Cnt = 0;
  const int parts = CountPoly();
  if (parts == 0 || CountPoints() < 2) return false;
  int total = 0;
  for (int k = 1; k <= parts; ++k) {
    int c = 0;
    if (CalcDblSubObj(k, Eps, c)) total += c;
  }
  Cnt = total;
  return true;
}

bool TPolyMetric::DelZaxlestOnSubObj(int SubObj) {
  int beg = 0;
  int cnt = 0;
  if (!PartRange(SubObj, beg, cnt) || cnt < 4) return false;
  const TPointDouble* p = fMetric.GetPointerToMetric() + beg;
  for (int i = 1; i < cnt - 1; ++i) {
    if (std::fabs(p[i].X - p[0].X) + std::fabs(p[i].Y - p[0].Y) == 0) {
      // Points i + 2 .. cnt of the part (1-based) go.
      if (i + 1 < cnt) {
        if (!fMetric.DelPoints(beg + i + 2, beg + cnt)) return false;
        fArrCount.SetValue(SubObj, i + 1);
      }
      break;
    }
  }
  return true;
}

bool TPolyMetric::DelZaxlest() {
  const int parts = CountPoly();
  if (parts == 0 || CountPoints() < 2) return false;
  // A part of fewer than 4 points has no loop to cut.
  for (int k = parts; k >= 1; --k) (void)DelZaxlestOnSubObj(k);
  return true;
}

// ---------------------------------------------------------------------------
// Measures and checks

bool TPolyMetric::CalcGabarit(TGabarit& Gabarit) const {
  Gabarit = TGabarit{0, 0, 0, 0};
  if (CountPoints() == 0) return false;
  return fMetric.CalcGabarit(Gabarit);
}

bool TPolyMetric::CalcGabaritSubObj(int Numb, TGabarit& Gabarit) const {
  Gabarit = TGabarit{0, 0, 0, 0};
  int beg = 0;
  int cnt = 0;
  if (!PartRange(Numb, beg, cnt) || cnt == 0) return false;
  return fMetric.CalcGabaritPart(beg + 1, beg + cnt, Gabarit);
}

bool TPolyMetric::CalcDist(int FromPoint, int ToPoint, double& Dist) const {
  Dist = 0;
  if (FromPoint < 1 || FromPoint >= ToPoint || ToPoint > CountPoints()) return false;
  return fMetric.CalcDist(FromPoint, ToPoint, Dist);
}

bool TPolyMetric::CalcMinDistFromPointToContour(const TPointDouble& XY0, double& DistMin) const {
  DistMin = 0;
  const int n = CountPoints();
  if (n < 2) return false;
  const TPointDouble* base = Points();
  double best = std::numeric_limits<double>::max();
  const int parts = CountPoly();
  const int32_t* counts = Counts();
  int64_t off = 0;
  for (int k = 0; k < parts; ++k) {
    int64_t c = counts[k];
    if (c < 0) c = 0;
    if (off + c > n) c = n - off;  // never past the points, whatever the counts say
    const TPointDouble* p = base + off;
    for (int64_t i = 0; i < c; ++i) {
      const double dx = XY0.X - p[i].X;
      const double dy = XY0.Y - p[i].Y;
      best = std::min(best, dx * dx + dy * dy);
      if (i + 1 < c) {
        const double ex = p[i + 1].X - p[i].X;
        const double ey = p[i + 1].Y - p[i].Y;
        const double len2 = ex * ex + ey * ey;
        if (len2 > 0) {
          const double t = (dx * ex + dy * ey) / len2;
          if (t >= 0 && t <= 1) {
            const double fx = XY0.X - (p[i].X + t * ex);
            const double fy = XY0.Y - (p[i].Y + t * ey);
            best = std::min(best, fx * fx + fy * fy);
          }
        }
      }
    }
    off += c;
    if (off >= n) break;
  }
  DistMin = std::sqrt(best);
  return true;
}

bool TPolyMetric::AllCoordXorY_Eq() const {
  const int n = CountPoints();
  if (n < 2) return true;
  const TPointDouble* p = Points();
  bool sameX = true;
  bool sameY = true;
  for (int i = 1; i < n && (sameX || sameY); ++i) {
    if (p[i].X != p[0].X) sameX = false;
    if (p[i].Y != p[0].Y) sameY = false;
  }
  return sameX || sameY;
}

bool TPolyMetric::CheckCorrectHoles(int& NumbHole, int& NumbPointInHole, int& NumbPointInObj) const {
  NumbHole = 0;
  NumbPointInHole = 0;
  NumbPointInObj = 0;
  return ForEachHolePointOutside(Points(), Counts(), CountPoly(), CountPoints(), [&](int k, int i, int ind) {
    NumbHole = k;
    NumbPointInHole = i;
    NumbPointInObj = ind;
    return false;
  });
}

void TPolyMetric::FindWrongPointsInPolyPolygon(T3IntCont& Int3Cont) const {
  Int3Cont.Clear();
  // Never stopped: every point is wanted.
  (void)ForEachHolePointOutside(Points(), Counts(), CountPoly(), CountPoints(), [&](int k, int i, int ind) {
    Int3Cont.AddVal(T3Int{k, i, ind});
    return true;
  });
}

// ---------------------------------------------------------------------------
// Transforms of the whole geometry

bool TPolyMetric::SwapMetric() {
  if (CountPoints() == 0) return false;
  return fMetric.SwapMetric();
}

bool TPolyMetric::ShiftMetric(double dX, double dY) {
  if (CountPoints() == 0) return false;
  fMetric.ShiftMetric(dX, dY);
  return true;
}

bool TPolyMetric::TransAfForw(const KoefAfType& KoefAf) {
  const int n = CountPoints();
  if (n == 0) return false;
  TPointDouble* p = fMetric.GetPointerToMetric();
  for (int i = 0; i < n; ++i) {
    double x = 0;
    double y = 0;
    TransPointAf(KoefAf, p[i].X, p[i].Y, x, y);
    p[i].X = x;
    p[i].Y = y;
  }
  MarkChanged();
  return true;
}

bool TPolyMetric::TransAfBack(const KoefAfType& KoefAf) {
  const int n = CountPoints();
  if (n == 0) return false;
  if (KoefAf.a * KoefAf.e - KoefAf.b * KoefAf.d == 0) return false;
  TPointDouble* p = fMetric.GetPointerToMetric();
  for (int i = 0; i < n; ++i) {
    double x = p[i].X;
    double y = p[i].Y;
    (void)TransPointAfBack(KoefAf, p[i].X, p[i].Y, x, y);  // not singular: checked above
    p[i].X = x;
    p[i].Y = y;
  }
  MarkChanged();
  return true;
}

bool TPolyMetric::Trans_BL_XY(int NZone) {
  const int n = CountPoints();
  if (n == 0) return false;
  TPointDouble* p = fMetric.GetPointerToMetric();
  int zone = NZone;
  if (zone < 0 && !ZoneFrom(p[0].Y / 6 + 1, zone)) return false;
  const double toRad = M_PI / 180.0;
  for (int i = 0; i < n; ++i) {
    double x = 0;
    double y = 0;
    TransBL_XY_TMZone(zone, ParEllTable[0], true, p[i].X * toRad, p[i].Y * toRad, x, y);
    p[i].X = x;
    p[i].Y = y + 500000.0 + zone * 1000000.0;
  }
  MarkChanged();
  return true;
}

bool TPolyMetric::Trans_XY_BL(int NZone) {
  const int n = CountPoints();
  if (n == 0) return false;
  TPointDouble* p = fMetric.GetPointerToMetric();
  int zone = NZone;
  if (zone < 0 && !ZoneFrom(p[0].Y / 1000000.0, zone)) return false;
  const double toDeg = 180.0 / M_PI;
  for (int i = 0; i < n; ++i) {
    double b = 0;
    double l = 0;
    TransXY_BL_TMZone(zone, ParEllTable[0], true, p[i].X, p[i].Y, b, l);
    p[i].X = b * toDeg;
    p[i].Y = l * toDeg;
  }
  MarkChanged();
  return true;
}

// ---------------------------------------------------------------------------
// Conversions to and from the companion geometries

bool TPolyMetric::CopyFrom3D(const TPolyMetric3D& PolyMetricIn) {
  return polyparts::CopyPlanar(
      PolyMetricIn, fArrCount, [this](int n) { return ResizePoints(n) ? fMetric.GetPointerToMetric() : nullptr; },
      [this] { Clear(); });
}

bool TPolyMetric::CopyFromAttr(const TAttrMetric& PolyMetricIn) {
  return polyparts::CopyPlanar(
      PolyMetricIn, fArrCount, [this](int n) { return ResizePoints(n) ? fMetric.GetPointerToMetric() : nullptr; },
      [this] { Clear(); });
}

bool TPolyMetric::CopyFromPolyMetricInt(const TPolyMetricInt& PolyMetricInt) {
  return polyparts::CopyPlanar(
      PolyMetricInt, fArrCount, [this](int n) { return ResizePoints(n) ? fMetric.GetPointerToMetric() : nullptr; },
      [this] { Clear(); });
}

namespace {

// Nearest whole number (halves to even), held within the 32-bit range
// without its most negative value. A NaN has no nearest number; it becomes
// 0 rather than an undefined conversion.
int32_t RoundToInt32(double v) {
  const double r = std::nearbyint(v);
  if (std::isnan(r)) return 0;
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483647.0) return -2147483647;
  return static_cast<int32_t>(r);
}

}  // namespace

bool TPolyMetric::CopyToPolyMetricInt(TPolyMetricInt& PolyMetricInt) const {
  PolyMetricInt.Clear();
  const int n = CountPoints();
  if (n == 0) return false;
  const TPointDouble* src = Points();
  // The last point first, so that the target list is sized once.
  for (int i = n - 1; i >= 0; --i) {
    PolyMetricInt.SetMetricVal(i + 1, TPoint{RoundToInt32(src[i].X), RoundToInt32(src[i].Y)});
    if (PolyMetricInt.CountPoints() != n) {
      PolyMetricInt.Clear();
      return false;
    }
  }
  const int parts = CountPoly();
  return parts == 0 || PolyMetricInt.fArrCount.SetArrData(Counts(), parts);
}
