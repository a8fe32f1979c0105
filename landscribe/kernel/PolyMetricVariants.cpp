/*
 * Stores geometry made of several parts as one flat list of points, fMetric, plus a list of points
 * per part, fArrCount; three classes do this for different point types. A part's place is not
 * stored: it follows from the counts before it, so the counts must add up to the number of points.
 * Edits that touch one part mostly go to the polyparts helpers, which receive the count list and
 * callbacks that change the point list. Whole-geometry passes copy the counts, plan or squeeze the
 * points, then write the counts back last. When that last step is refused, both lists are emptied.
 */
#include "landscribe/kernel/PolyMetricVariants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricParts.h"
#include "landscribe/kernel/TransformFit.h"

namespace {

// The cast lets const methods reach the counts; the result is a pointer to const, so the helpers
// given it can read the counts but not change them.
template <class Cont>
const int32_t* CountsOf(const Cont& c) {
  return const_cast<Cont&>(c).GetPointerToData();
}

// Sum of CountPoly caller counts; false for a negative count or a sum that
// no list can hold.
[[nodiscard]] bool SumCounts(const int32_t* ArrCountIn, int CountPoly, int64_t& Sum) {
  // The sum is kept in 64 bits so it cannot wrap: two counts of 2000000000 give 4000000000, which
  // the final comparison rejects. Counts that are all zero pass here, so callers that need points
  // test for a positive sum themselves.
  Sum = 0;
  for (int k = 0; k < CountPoly; ++k) {
    // Sum is left half done on this exit: for 3, -1, 4 it holds 3. Use it only after a true
    // result.
    if (ArrCountIn[k] < 0) return false;
    Sum += ArrCountIn[k];
  }
  return Sum <= std::numeric_limits<int32_t>::max();
}

}  // namespace

// ===========================================================================
// TPolyMetric3D

TPolyMetric3D::TPolyMetric3D() = default;
TPolyMetric3D::~TPolyMetric3D() = default;

int TPolyMetric3D::CountPoints() const { return fMetric.Count(); }
int TPolyMetric3D::CountPoly() const { return fArrCount.Count(); }

// Both lists go together, since counts without their points would describe nothing.
void TPolyMetric3D::Clear() {
  fMetric.Clear();
  fArrCount.Clear();
}

void TPolyMetric3D::ClearAll() {
  fMetric.ClearAll();
  fArrCount.ClearAll();
}

// Indexes count from one and deletion takes both ends. With 5 points, asking for 8 writes a zero
// point at place 8, and asking for 3 deletes points 4 to 5. A negative request empties the list
// and still returns false, because the count cannot equal it. Part counts are not touched; the
// caller brings them in step.
bool TPolyMetric3D::ResizePoints(int NewCount) {
  const int n = CountPoints();
  if (NewCount > n) {
    fMetric.SetVal(NewCount, TXYZ{0, 0, 0});
  } else if (NewCount < n) {
    (void)fMetric.DelPoints(NewCount < 0 ? 1 : NewCount + 1, n);  // the count check below tells
  }
  return CountPoints() == NewCount;
}

// The count list is handed over directly, while resizing and clearing go in as callbacks, because
// only this class knows its point list.
bool TPolyMetric3D::PrepareToDirectMove(int CountPointsMetric, int CountSubObj) {
  return polyparts::PrepareDirect(
      fArrCount, CountPointsMetric, CountSubObj, [this](int n) { return ResizePoints(n); }, [this] { Clear(); });
}

TXYZ TPolyMetric3D::GetMetricVal(int ind) const { return const_cast<T3DoubleCont&>(fMetric).GetVal(ind); }

// Writing past the end lengthens the list, which ResizePoints relies on. No part count changes
// here.
void TPolyMetric3D::SetMetricVal(int ind, const TXYZ& Val) { fMetric.SetVal(ind, Val); }

int TPolyMetric3D::GetArrCountVal(int ind) const { return const_cast<TIntCont&>(fArrCount).GetValue(ind); }

// The method is const, yet the pointer is writable, and TransAfForw and CopyFrom2D_Z change the
// points through it. Fetch it again after anything that resizes the list, as the storage may have
// moved.
pXYZPoints TPolyMetric3D::GetPointerToPoints() const { return const_cast<T3DoubleCont&>(fMetric).GetPointerToMetric(); }

// A part begins after the points of the parts before it: with counts 4, 3, 5 the third part starts
// after 7 points.
pXYZPoints TPolyMetric3D::GetPointerToSubObj(int NumbSubObj) const {
  return polyparts::PartPointer(GetPointerToPoints(), CountsOf(fArrCount), CountPoly(), CountPoints(), NumbSubObj);
}

pArrCount TPolyMetric3D::GetPointerToArrCount() const { return const_cast<TIntCont&>(fArrCount).GetPointerToData(); }

bool TPolyMetric3D::GetNumbSubObj(int ind, int& SubObj, int& SubInd) const {
  return polyparts::NumbSubObj(CountsOf(fArrCount), CountPoly(), CountPoints(), ind, SubObj, SubInd);
}

bool TPolyMetric3D::GetTransparentInd(int SubObj, int SubInd, int& ind) const {
  return polyparts::TransparentInd(CountsOf(fArrCount), CountPoly(), CountPoints(), SubObj, SubInd, ind);
}

// Inserting after point ind means inserting at ind + 1, so a point put after the fourth becomes
// the fifth. The count list goes along because the part that receives the point has to grow too.
bool TPolyMetric3D::InsertPointAfter(int ind, const TXYZ& Point) {
  return polyparts::InsertAfter(fArrCount, CountPoints(), ind, [&] { return fMetric.InsertVal(ind + 1, Point); });
}

// The counts are passed for reading only: turning the order of points inside a part moves no part
// boundary.
bool TPolyMetric3D::ReversMetricSubObj(int SubObj) {
  return polyparts::ReversePart(GetPointerToPoints(), CountsOf(fArrCount), CountPoly(), CountPoints(), SubObj);
}

// The callback removes a range of points with both ends included, numbered from one.
bool TPolyMetric3D::DelSubObj(int SubObj) {
  return polyparts::DelPart(fArrCount, CountPoints(), SubObj,
                            [this](int beg, int end) { return fMetric.DelPoints(beg, end); });
}

// The points are passed as a getter rather than a pointer, so that no address has to be held
// across an insertion. The closing point goes in through InsertPointAfter, which already has the
// count list, so the callback must not adjust counts a second time.
bool TPolyMetric3D::LockSubMetric(int SubObj) {
  return polyparts::ClosePart(
      fArrCount, CountPoints(), SubObj, [this] { return GetPointerToPoints(); },
      [this](int ind, const TXYZ& first) { return InsertPointAfter(ind, first); });
}

// Works in two steps: the loop only reads the points and notes in plan what should happen to each
// part, then RebuildParts carries out the whole plan. Small parts are dropped, open ones closed,
// and direction is set by the sign of the area.
void TPolyMetric3D::NormalizeMetric() {
  const int parts = CountPoly();
  const int n = CountPoints();
  // The offsets below are running sums of the counts, so counts that disagree with the number of
  // points would lead outside the list. Such a geometry is left as it is.
  if (parts == 0 || !polyparts::Consistent(CountsOf(fArrCount), parts, n)) return;
  // A working copy: RebuildParts updates it, while fArrCount keeps the old counts until the points
  // are done.
  std::vector<int32_t> counts(CountsOf(fArrCount), CountsOf(fArrCount) + parts);
  // Zero means the part is dropped, so a part survives only if the loop gives it a flag.
  std::vector<uint8_t> plan(parts, 0);
  const TXYZ* base = GetPointerToPoints();
  int64_t off = 0;
  for (int k = 0; k < parts; ++k) {
    const int c = counts[k];
    const TXYZ* p = base + off;
    off += c;
    if (c == 0) {
      plan[k] = polyparts::kKeep;  // removing an empty part is refused
      continue;
    }
    // Any part with a point is closed here, so a part of at most three
    // points after closing has no area and goes.
    const bool close = !polyparts::SameXY(p[0], p[c - 1]);
    // An open triangle has 3 points and would get a fourth, so it stays. A part A, B, A is already
    // closed, counts 3, and is dropped.
    if (c + (close ? 1 : 0) <= 3) continue;
    uint8_t pl = polyparts::kKeep;
    if (close) pl |= polyparts::kClose;
    const double a = CalcAreaXYZPoints(const_cast<TXYZ*>(p), c);
    // The first part is turned when its area is positive, later parts when theirs is negative, so
    // the first runs opposite to the rest. A first part with area 12 is turned, and so is a second
    // with area -3; a zero area turns nothing.
    if ((k == 0 && a > 0) || (k > 0 && a < 0)) pl |= polyparts::kReverse;
    plan[k] = pl;
  }
  bool moved = false;
  const bool ok = polyparts::RebuildParts(
      fMetric.GetPointerToMetric(), n, counts, plan.data(),
      [this](int total) -> TXYZ* {
        // Growing may move the storage, so the address is taken after the resize. Null tells
        // RebuildParts that the memory was refused.
        if (!ResizePoints(total)) return nullptr;
        return fMetric.GetPointerToMetric();
      },
      moved);
  // fArrCount has not been written yet at this point, so the stored counts are still the old ones.
  if (!ok) return;
  // Part counts refused memory (the user told) leave no geometry rather
  // than points no part describes.
  if (counts.empty() || !fArrCount.SetArrData(counts.data(), static_cast<int>(counts.size()))) Clear();
}

// Only X and Y are transformed; the height Z stays. The results go through locals, so a point is
// not overwritten while it is still the input. False means there were no points.
bool TPolyMetric3D::TransAfForw(const KoefAfType& KoefAf) {
  const int n = CountPoints();
  if (n == 0) return false;
  TXYZ* p = GetPointerToPoints();
  for (int i = 0; i < n; ++i) {
    double x = 0;
    double y = 0;
    TransPointAf(KoefAf, p[i].X, p[i].Y, x, y);
    p[i].X = x;
    p[i].Y = y;
  }
  return true;
}

// The callback returns storage for n points, or null when the list could not be brought to that
// length.
bool TPolyMetric3D::CopyFrom2D(const TPolyMetric& PolyMetricIn) {
  return polyparts::CopyPlanar(
      PolyMetricIn, fArrCount, [this](int n) { return ResizePoints(n) ? GetPointerToPoints() : nullptr; },
      [this] { Clear(); });
}

// The object is emptied before the checks, so a mismatch such as 10 points with 9 heights returns
// false and leaves no old geometry behind.
bool TPolyMetric3D::CopyFrom2D_Z(const TPolyMetric& PolyMetricIn, const TDoubleCont& Z) {
  Clear();
  const int n = PolyMetricIn.CountPoints();
  if (n == 0 || Z.Count() == 0 || Z.Count() != n) return false;
  // The planar copy must succeed first: it creates the n points whose heights the loop then fills,
  // height i going to point i.
  if (!CopyFrom2D(PolyMetricIn)) return false;
  TXYZ* dst = GetPointerToPoints();
  const double* z = const_cast<TDoubleCont&>(Z).GetPointerToArray();
  for (int i = 0; i < n; ++i) dst[i].Z = z[i];
  return true;
}

// ===========================================================================
// TPolyMetricInt

TPolyMetricInt::TPolyMetricInt() = default;
TPolyMetricInt::~TPolyMetricInt() = default;

int TPolyMetricInt::CountPoints() const { return fMetric.Count(); }
int TPolyMetricInt::CountPoly() const { return fArrCount.Count(); }

void TPolyMetricInt::Clear() {
  fMetric.Clear();
  fArrCount.Clear();
}

void TPolyMetricInt::ClearAll() {
  fMetric.ClearAll();
  fArrCount.ClearAll();
}

TPoint TPolyMetricInt::GetMetricVal(int ind) const { return const_cast<TIntIntCont&>(fMetric).GetVal(ind); }

void TPolyMetricInt::SetMetricVal(int ind, const TPoint& Val) { fMetric.SetVal(ind, Val); }

int TPolyMetricInt::GetArrCountVal(int ind) const { return const_cast<TIntCont&>(fArrCount).GetValue(ind); }

// Changes a count without adding or removing points; the caller must keep the sum equal to the
// number of points.
void TPolyMetricInt::SetArrCountVal(int ind, int Val) { fArrCount.SetValue(ind, Val); }

pPoints TPolyMetricInt::GetPointerToPoints() const { return const_cast<TIntIntCont&>(fMetric).GetPointerToSimpleMetric(); }

pPoints TPolyMetricInt::GetPointerToSubObj(int NumbSubObj) const {
  return polyparts::PartPointer(GetPointerToPoints(), CountsOf(fArrCount), CountPoly(), CountPoints(), NumbSubObj);
}

pArrCount TPolyMetricInt::GetPointerToArrCount() const { return const_cast<TIntCont&>(fArrCount).GetPointerToData(); }

// The number of points is not passed but taken from the counts: with counts 4 and 3, seven points
// are read from MetricIn, so the array must hold that many. Inside this method CountPoly is the
// parameter, not the member function.
bool TPolyMetricInt::SetMetric(const TPoint* MetricIn, const int32_t* ArrCountIn, int CountPoly) {
  if (MetricIn == nullptr || ArrCountIn == nullptr || CountPoly <= 0) return false;
  int64_t sum = 0;
  // Counts 0, 5 are accepted, but 0, 0 are refused because no point would be stored. These
  // refusals come before any write, so the old geometry stays.
  if (!SumCounts(ArrCountIn, CountPoly, sum) || sum <= 0) return false;
  if (!fMetric.SetSimpleMetric(MetricIn, static_cast<int>(sum))) return false;
  // The points are new by now. If the counts cannot follow, the old ones would describe the wrong
  // points, so everything is emptied.
  if (fArrCount.SetArrData(ArrCountIn, CountPoly)) return true;
  Clear();
  return false;
}

bool TPolyMetricInt::CopyFrom(const TPolyMetricInt& PolyMetricInt) {
  // Has to come before Clear, which would otherwise wipe the source as well.
  if (&PolyMetricInt == this) return CountPoints() > 0;
  Clear();
  const int n = PolyMetricInt.CountPoints();
  // An empty source gives false, although this object is then empty too: the result says whether
  // points were copied.
  if (n == 0) return false;
  if (!fMetric.SetSimpleMetric(PolyMetricInt.GetPointerToPoints(), n)) return false;
  // A source with points but no part counts is a valid copy. The counts here were emptied above,
  // so none are left over from the old geometry.
  if (PolyMetricInt.CountPoly() == 0 ||
      fArrCount.SetArrData(PolyMetricInt.GetPointerToArrCount(), PolyMetricInt.CountPoly()))
    return true;
  Clear();
  return false;
}

// Both distance methods ask the point list alone; the part counts take no part in it.
bool TPolyMetricInt::CalcDist(int FromPoint, int ToPoint, double& Dist) const {
  return const_cast<TIntIntCont&>(fMetric).CalcDist(FromPoint, ToPoint, Dist);
}

bool TPolyMetricInt::CalcCoordDist(double Dist, TPointDouble& XYout, int& ind) const {
  return const_cast<TIntIntCont&>(fMetric).CalcCoordDist(Dist, XYout, ind);
}

// ===========================================================================
// TAttrMetric

TAttrMetric::TAttrMetric() = default;
TAttrMetric::~TAttrMetric() = default;

int TAttrMetric::CountPoints() const { return fMetric.Count(); }
int TAttrMetric::CountPoly() const { return fArrCount.Count(); }

// The mapping differs from the other two classes: here Clear calls ClearAll on the lists, and
// ClearKeepMem calls their Clear.
void TAttrMetric::Clear() {
  fMetric.ClearAll();
  fArrCount.ClearAll();
}

void TAttrMetric::ClearKeepMem() {
  fMetric.Clear();
  fArrCount.Clear();
}

TPointAttr* TAttrMetric::ResizeForDirectFill(int Count) { return fMetric.ResizeUninit(Count); }

// Serves as the resize step when parts are closed, opened or cleaned of doubles. It leaves
// fArrCount alone, so each caller has to store matching counts afterwards.
bool TAttrMetric::ResizePoints(int NewCount) {
  const int n = CountPoints();
  if (NewCount > n) {
    TPointAttr zero{};
    (void)fMetric.SetVal(NewCount, zero);  // the count check below tells
  } else if (NewCount < n) {
    (void)fMetric.DelArrVal(NewCount < 0 ? 1 : NewCount + 1, n);  // the count check below tells
  }
  return CountPoints() == NewCount;
}

TPointAttr TAttrMetric::GetMetricVal(int ind) const {
  // The point starts value-initialised, so the caller gets defined values even if GetVal writes
  // nothing into it.
  TPointAttr v{};
  fMetric.GetVal(ind, v);
  return v;
}

// A refused growth has told the user and left the points as they were.
void TAttrMetric::SetMetricVal(int ind, const TPointAttr& Val) { (void)fMetric.SetVal(ind, Val); }

int TAttrMetric::GetArrCountVal(int ind) const { return const_cast<TIntCont&>(fArrCount).GetValue(ind); }

// A count that breaks the sum has wide effects: NormalizeMetric and UnLockMetric then leave the
// geometry unchanged, and LockMetric falls back to closing parts one by one.
void TAttrMetric::SetArrCountVal(int ind, int Val) { fArrCount.SetValue(ind, Val); }

// Turns the part and the place in it into a flat index, then reads the point there. Val is not
// written when the pair has no such index.
bool TAttrMetric::GetSubMetricVal(int SubObj, int SubInd, TPointAttr& Val) const {
  int ind = 0;
  if (!GetTransparentInd(SubObj, SubInd, ind)) return false;
  Val = GetMetricVal(ind);
  return true;
}

bool TAttrMetric::GetNumbSubObj(int ind, int& SubObj, int& SubInd) const {
  return polyparts::NumbSubObj(CountsOf(fArrCount), CountPoly(), CountPoints(), ind, SubObj, SubInd);
}

bool TAttrMetric::GetTransparentInd(int SubObj, int SubInd, int& ind) const {
  return polyparts::TransparentInd(CountsOf(fArrCount), CountPoly(), CountPoints(), SubObj, SubInd, ind);
}

pPointsAttr TAttrMetric::GetPointerToPoints() const { return fMetric.GetPointerToMetric(); }

pPointsAttr TAttrMetric::GetPointerToSubObj(int NumbSubObj) const {
  return polyparts::PartPointer(GetPointerToPoints(), CountsOf(fArrCount), CountPoly(), CountPoints(), NumbSubObj);
}

pArrCount TAttrMetric::GetPointerToArrCount() const { return const_cast<TIntCont&>(fArrCount).GetPointerToData(); }

// Stricter than SumCounts: it also refuses a null array, no parts at all and a sum of zero. Sum is
// set to zero first, so it is defined even on failure.
bool TAttrMetric::LoadCounts(const int32_t* ArrCountIn, int CountPoly, int64_t& Sum) const {
  Sum = 0;
  if (ArrCountIn == nullptr || CountPoly <= 0) return false;
  return SumCounts(ArrCountIn, CountPoly, Sum) && Sum > 0;
}

// Takes bare coordinates, while SetAttrMetric takes full points with their marks. Both read as
// many points as the counts add up to, and empty the object if the counts cannot be stored after
// the points.
bool TAttrMetric::SetPolyMetric(const TPointDouble* MetricIn, const int32_t* ArrCountIn, int CountPoly) {
  int64_t sum = 0;
  if (MetricIn == nullptr || !LoadCounts(ArrCountIn, CountPoly, sum)) return false;
  if (!fMetric.SetSimpleMetric(MetricIn, static_cast<int>(sum))) return false;
  if (fArrCount.SetArrData(ArrCountIn, CountPoly)) return true;
  Clear();
  return false;
}

bool TAttrMetric::SetAttrMetric(const TPointAttr* MetricIn, const int32_t* ArrCountIn, int CountPoly) {
  int64_t sum = 0;
  if (MetricIn == nullptr || !LoadCounts(ArrCountIn, CountPoly, sum)) return false;
  if (!fMetric.SetAttrMetric(MetricIn, static_cast<int>(sum))) return false;
  if (fArrCount.SetArrData(ArrCountIn, CountPoly)) return true;
  Clear();
  return false;
}

bool TAttrMetric::CopyFrom(const TAttrMetric& MetricIn) {
  // Without this test a copy onto itself would be cleared before it is read.
  if (&MetricIn == this) return CountPoints() > 0;
  Clear();
  const int n = MetricIn.CountPoints();
  if (n == 0) return false;
  if (!fMetric.SetAttrMetric(MetricIn.GetPointerToPoints(), n)) return false;
  if (MetricIn.CountPoly() == 0 || fArrCount.SetArrData(MetricIn.GetPointerToArrCount(), MetricIn.CountPoly()))
    return true;
  Clear();
  return false;
}

// The casts are needed only to reach the pointers; the source is read and not changed.
bool TAttrMetric::CopyFromPoly(const TPolyMetric& MetricIn) {
  Clear();
  const int n = MetricIn.CountPoints();
  if (n == 0) return false;
  TPolyMetric& src = const_cast<TPolyMetric&>(MetricIn);
  if (!fMetric.SetSimpleMetric(src.GetPointerToPoints(), n)) return false;
  if (src.CountPoly() == 0 || fArrCount.SetArrData(src.GetPointerToArrCount(), src.CountPoly())) return true;
  Clear();
  return false;
}

// Only X and Y are carried over, so the marks are lost. The target is emptied first and stays
// empty if this geometry has no points.
bool TAttrMetric::CopyToPoly(TPolyMetric& MetricOut) const {
  MetricOut.Clear();
  const int n = CountPoints();
  if (n == 0) return false;
  // The last point first: the target's storage is reserved once.
  const TPointAttr* p = GetPointerToPoints();
  MetricOut.SetMetricVal(n, TPointDouble{p[n - 1].X, p[n - 1].Y});
  // The length is the sign of success here: unless the target reached n points, writing through
  // its pointer would run past its storage.
  if (MetricOut.CountPoints() != n) {
    MetricOut.Clear();
    return false;
  }
  TPointDouble* dst = MetricOut.GetPointerToPoints();
  // Starts at n - 2 because the last point, at n - 1, is already in place.
  for (int i = n - 2; i >= 0; --i) dst[i] = TPointDouble{p[i].X, p[i].Y};
  const int parts = CountPoly();
  const int32_t* counts = CountsOf(fArrCount);
  // Also last first, so the first call sets the final length of the count list. The setter counts
  // from one, the array from zero.
  for (int k = parts; k >= 1; --k) MetricOut.SetArrCountVal(k, counts[k - 1]);
  return true;
}

bool TAttrMetric::AddSubObj(const TPointAttr* MetricIn, int CountPointsIn) {
  return polyparts::AddPart(
      fArrCount, MetricIn, CountPointsIn,
      // AddPart counts the points that arrived; a refusal has told the user.
      [&] { (void)fMetric.AddMetric(MetricIn, CountPointsIn); }, [this] { return CountPoints(); });
}

bool TAttrMetric::AddPointsToLastSubObj(const TPointAttr* MetricIn, int CountPointsIn) {
  return polyparts::AddToLastPart(
      fArrCount, MetricIn, CountPointsIn,
      // AddToLastPart counts the points that arrived; a refusal has told the user.
      [&] { (void)fMetric.AddMetric(MetricIn, CountPointsIn); }, [this] { return CountPoints(); });
}

// Both paths return true, so a caller that must know whether the point arrived has to compare
// CountPoints.
bool TAttrMetric::AddPointToLastSubObj(const TPointAttr& MetricIn) {
  if (!fMetric.AddVal(MetricIn)) return true;  // the list refused to grow and said so
  const int parts = CountPoly();
  // With no parts yet, the point opens one with count 1. Otherwise the last count grows: 4, 3
  // becomes 4, 4.
  if (parts == 0) {
    fArrCount.AddVal(1);
  } else {
    fArrCount.SetValue(parts, fArrCount.GetValue(parts) + 1);
  }
  return true;
}

// The new point takes place ind itself, and the point there moves up; InsertPointAfter uses ind +
// 1 instead.
bool TAttrMetric::InsertPoint(int ind, const TPointAttr& Point) {
  return polyparts::InsertAt(
      fArrCount, CountPoints(), ind, [&] { return fMetric.InsertVal(ind, Point); }, [this] { return CountPoints(); });
}

bool TAttrMetric::InsertPointAfter(int ind, const TPointAttr& Point) {
  return polyparts::InsertAfter(fArrCount, CountPoints(), ind, [&] { return fMetric.InsertVal(ind + 1, Point); });
}

// A range of one point, which is why the callback can ignore its second argument.
bool TAttrMetric::DelPoint(int ind) {
  return polyparts::DelRange(fArrCount, CountPoints(), ind, ind, [this](int beg, int) { return fMetric.DelVal(beg); });
}

// Both ends belong to the range, and the count list goes along because the range can reach into
// more than one part.
bool TAttrMetric::DelPoints(int IndBeg, int IndEnd) {
  return polyparts::DelRange(fArrCount, CountPoints(), IndBeg, IndEnd,
                             [this](int beg, int end) { return fMetric.DelArrVal(beg, end); });
}

bool TAttrMetric::DelSubObj(int SubObj) {
  return polyparts::DelPart(fArrCount, CountPoints(), SubObj,
                            [this](int beg, int end) { return fMetric.DelArrVal(beg, end); });
}

bool TAttrMetric::LockSubMetric(int SubObj) {
  return polyparts::ClosePart(
      fArrCount, CountPoints(), SubObj, [this] { return GetPointerToPoints(); },
      [this](int ind, const TPointAttr& first) { return InsertPointAfter(ind, first); });
}

// Closes each open part by repeating its first point at the end. With two open parts of 4 and 3
// points, the list grows from 7 to 9 and the counts become 5 and 4.
bool TAttrMetric::LockMetric() {
  const int parts = CountPoly();
  const int n = CountPoints();
  if (n == 0 || parts == 0) return false;
  // When the counts do not add up, one pass by offsets is not possible, so the parts are tried
  // singly. Going from the last to the first keeps an inserted point from shifting parts still to
  // come. The result is true even if some stay open.
  if (!polyparts::Consistent(CountsOf(fArrCount), parts, n)) {
    // A part too short to close, or one the counts do not reach, stays open.
    for (int k = parts; k >= 1; --k) (void)LockSubMetric(k);
    return true;
  }
  // All parts in one pass over the points.
  std::vector<int32_t> counts(CountsOf(fArrCount), CountsOf(fArrCount) + parts);
  std::vector<uint8_t> plan(parts, polyparts::kKeep);
  const TPointAttr* base = GetPointerToPoints();
  int64_t off = 0;
  for (int k = 0; k < parts; ++k) {
    const int c = counts[k];
    // The test for c > 0 must come first: for an empty part the second index would be off - 1, a
    // point of the part before or one ahead of the list. A one-point part is compared with itself
    // and so gets no closing point.
    if (c > 0 && !polyparts::SameXY(base[off], base[off + c - 1])) plan[k] |= polyparts::kClose;
    off += c;
  }
  bool moved = false;
  const bool ok = polyparts::RebuildParts(
      GetPointerToPoints(), n, counts, plan.data(),
      [this](int total) -> TPointAttr* {
        if (!ResizePoints(total)) return nullptr;
        return GetPointerToPoints();
      },
      moved);
  if (!ok) return false;  // the point list refused to grow and told the user
  // If nothing moved, the stored counts still fit and need no writing.
  if (moved && !fArrCount.SetArrData(counts.data(), static_cast<int>(counts.size()))) {
    Clear();
    return false;
  }
  return true;
}

// The reverse of LockMetric, done in place. True does not promise a change: it is also returned
// when the counts disagree with the points and nothing is touched.
bool TAttrMetric::UnLockMetric() {
  const int n = CountPoints();
  if (n == 0) return false;
  const int parts = CountPoly();
  if (!polyparts::Consistent(CountsOf(fArrCount), parts, n)) return true;
  std::vector<int32_t> counts(CountsOf(fArrCount), CountsOf(fArrCount) + parts);
  // Removing the closing point of every closed part: squeeze the points
  // once, dropping the last point of each such part.
  TPointAttr* base = GetPointerToPoints();
  // rd is where the next part is read and wr where it is written. As parts only shrink, wr does
  // not pass rd, and no unread point is overwritten.
  int64_t rd = 0;
  int64_t wr = 0;
  std::vector<int32_t> newCounts;
  newCounts.reserve(parts);
  // Take counts 4, 1, 3 with the first part closed and the third open. The parts keep 3, 0 and 3
  // points, the third moves from offset 5 to offset 3, and the result is 6 points with counts 3,
  // 3.
  for (int k = 0; k < parts; ++k) {
    const int64_t c = counts[k];
    int64_t keep = c;
    if (c >= 1 && polyparts::SameXY(base[rd], base[rd + c - 1])) keep = c - 1;
    // memmove is used because the two ranges can overlap. Nothing is copied until some earlier
    // part has lost a point. Copying bytes requires TPointAttr to stay a plain type.
    if (wr != rd && keep > 0) std::memmove(static_cast<void*>(base + wr), base + rd, static_cast<size_t>(keep) * sizeof(TPointAttr));
    rd += c;
    wr += keep;
    // A one-point part loses its point and disappears; an empty part stays.
    if (keep > 0 || c == 0) newCounts.push_back(static_cast<int32_t>(keep));
  }
  // Shrinking: cannot be refused.
  if (wr != n && !ResizePoints(static_cast<int>(wr))) return false;
  // Happens when each part had a single point: no points and no parts remain.
  if (newCounts.empty()) {
    fArrCount.ClearAll();
  } else if (!fArrCount.SetArrData(newCounts.data(), static_cast<int>(newCounts.size()))) {
    Clear();
    return false;
  }
  return true;
}

void TAttrMetric::ReversMetricSubObj(int SubObj) {
  // A part the counts do not reach is left as it is.
  (void)polyparts::ReversePart(GetPointerToPoints(), CountsOf(fArrCount), CountPoly(), CountPoints(), SubObj);
}

// Sets closure and direction by the same rules as in TPolyMetric3D, but drops nothing: each part
// starts with kKeep, so even one too small to have an area stays.
void TAttrMetric::NormalizeMetric() {
  const int parts = CountPoly();
  const int n = CountPoints();
  if (parts == 0 || !polyparts::Consistent(CountsOf(fArrCount), parts, n)) return;
  std::vector<int32_t> counts(CountsOf(fArrCount), CountsOf(fArrCount) + parts);
  std::vector<uint8_t> plan(parts, polyparts::kKeep);
  const TPointAttr* base = GetPointerToPoints();
  int64_t off = 0;
  for (int k = 0; k < parts; ++k) {
    const int c = counts[k];
    const TPointAttr* p = base + off;
    off += c;
    // An empty part has no first or last point to compare; it keeps its place in the counts.
    if (c == 0) continue;
    if (!polyparts::SameXY(p[0], p[c - 1])) plan[k] |= polyparts::kClose;
    // The area of the open run counts the closing edge already.
    const double a = CalcAreaAttrPoints(const_cast<TPointAttr*>(p), c);
    if ((k == 0 && a > 0) || (k > 0 && a < 0)) plan[k] |= polyparts::kReverse;
  }
  bool moved = false;
  const bool ok = polyparts::RebuildParts(
      GetPointerToPoints(), n, counts, plan.data(),
      [this](int total) -> TPointAttr* {
        if (!ResizePoints(total)) return nullptr;
        return GetPointerToPoints();
      },
      moved);
  // Part counts refused memory (the user told) leave no geometry rather
  // than points no part describes.
  if (ok && moved && !fArrCount.SetArrData(counts.data(), static_cast<int>(counts.size()))) Clear();
}

// The callback hands back the number of removed points through countDel, so that the part's count
// can be lowered by the same amount.
bool TAttrMetric::DelDblSubObj(int SubObj, double Eps) {
  return polyparts::DelDblPart(fArrCount, CountPoints(), SubObj, Eps, [&](int beg, int end, int32_t& countDel) {
    // The range is the part's own, checked by DelDblPart.
    (void)fMetric.DelDblExt(Eps, beg, end, countDel);
  });
}

// The point type is named explicitly because the callbacks alone do not let the compiler deduce
// it. The helper gets both a way to treat a single part and a way to shorten the whole list.
bool TAttrMetric::DelDbl(double Eps) {
  return polyparts::DelDblAll<TPointAttr>(
      fArrCount, CountPoints(), Eps, [this] { return GetPointerToPoints(); },
      // Each part's range comes from the counts just checked; the points
      // only shrink.
      [&](int k) { (void)DelDblSubObj(k, Eps); }, [this](int left) { (void)ResizePoints(left); });
}

// The bounds depend on the points alone, so the part counts are not consulted.
bool TAttrMetric::CalcGabarit(TGabarit& Gabarit) const { return fMetric.CalcGabarit(Gabarit); }
