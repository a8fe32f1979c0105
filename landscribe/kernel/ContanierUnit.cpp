/*
 * Implements growable lists of numbers, points, strings and fixed-size byte records, addressed by
 * indices that start at 1. Growth goes through ReallocBlock and one replaceable allocation
 * function; a refused growth shows a message and leaves the block as it was. Plain values are
 * shifted and copied as raw bytes, while TStringCont constructs, moves and destroys its elements
 * one by one. Clear drops the elements but keeps the block for reuse, and ClearAll frees it as
 * well. The integer point list also measures lengths and finds positions along its polyline.
 */
#include "landscribe/kernel/ContanierUnit.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "landscribe/kernel/ContanierImpl.h"
#include "platform/sys/bigmem.h"
#include "platform/ui/interaction.h"

namespace {

TContRealloc g_realloc = &std::realloc;

}  // namespace

// Swaps the allocation function shared by the lists and returns the previous one, so that the
// caller can put it back; null restores std::realloc. A replacement must keep the realloc contract
// and return blocks that std::free accepts, because that is how they are released.
TContRealloc SetContRealloc(TContRealloc fn) {
  TContRealloc old = g_realloc;
  g_realloc = fn ? fn : &std::realloc;
  return old;
}

[[nodiscard]] bool CalcCountMem(int32_t Need, int32_t CountMem, int32_t& NewMem, int32_t MinAdd, int32_t MaxAdd,
                                double Koeff) {
  NewMem = CountMem;
  if (Need <= CountMem || Need < 1) return false;
  if (MinAdd < 1) MinAdd = 1;
  if (MaxAdd < MinAdd) MaxAdd = MinAdd;
  // The product stays a double until both limits are checked, so a huge or infinite value takes
  // MaxAdd and never reaches the integer conversion.
  double a = std::nearbyint(double(Need) * Koeff);
  int64_t add;
  if (!(a > MinAdd))  // also a NaN factor
    add = MinAdd;
  else if (a > MaxAdd)
    add = MaxAdd;
  else
    add = int64_t(a);
  int64_t n = int64_t(Need) + add;
  // The sum is taken in 64 bits and capped, so a Need close to INT32_MAX gets a smaller reserve
  // instead of wrapping to a negative capacity.
  NewMem = n > INT32_MAX ? INT32_MAX : int32_t(n);
  return true;
}

namespace cont_detail {

void ReportNoMemory(const char* prefix, int64_t bytes) {
  ui::ShowMessage(std::string(prefix) + " Слишком большой заказ памяти " + std::to_string(bytes));
}

// Refuses a count below 1 and a byte size above PTRDIFF_MAX; the division keeps the test itself
// from overflowing. As with realloc, a failed resize leaves p valid, so callers replace their
// pointer only after checking the result. Added memory is not initialised.
void* ReallocBlock(void* p, int64_t count, size_t elemSize) {
  if (count <= 0 || uint64_t(count) > uint64_t(PTRDIFF_MAX) / elemSize) return nullptr;
  void* q = g_realloc(p, size_t(count) * elemSize);
  // Lists of millions of points are filled once, front to back.
  sys::AdviseLargePages(q, size_t(count) * elemSize);
  return q;
}

void FreeBlock(void* p) { std::free(p); }

// The bodies in ContanierImpl.h are compiled here for these element types, and a new element type
// needs its own line. Its values must bear being moved as raw bytes. QuickSort and DelDblImpl are
// member templates, which these lines do not instantiate; they are instantiated by the calls
// below.
template class TPodCont<int32_t, TSpisInt32>;
template class TPodCont<double, TSpisDouble>;
template class TPodCont<uint8_t, TSpisByte>;
template class TPodCont<TDoubleInt, TSpisDoubleInt>;
template class TPodCont<TPoint, TSpisIntInt>;
template class TPodCont<T3Int, TSpis3Int>;
template class TPodCont<TPointDouble, TSpisDoubleDouble>;
template class TPodCont<TXYZ, TSpis3Double>;

}  // namespace cont_detail

// ---------------------------------------------------------------------------
// TIntCont

void TIntCont::Clear() {
  fSpis.Count = 0;
  fSpis.x1 = fSpis.y1 = fSpis.x2 = fSpis.y2 = 0;
  fDataSorted = false;
}

void TIntCont::ClearAll() {
  Clear();
  ClearStorage();
}

// The list is emptied first, tags included, so null or empty input and refused memory all return
// false with an empty list.
bool TIntCont::SetArrData(const int32_t* Data, int32_t CountIn) {
  if (Data && CountIn > 0 && OwnsPointer(Data)) {
    std::vector<int32_t> own(Data, Data + CountIn);
    Clear();
    return ReplaceImpl(own.data(), CountIn);
  }
  Clear();
  return ReplaceImpl(Data, CountIn);
}

void TIntCont::SetTags(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  fSpis.x1 = x1;
  fSpis.y1 = y1;
  fSpis.x2 = x2;
  fSpis.y2 = y2;
}

void TIntCont::GetTags(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const {
  x1 = fSpis.x1;
  y1 = fSpis.y1;
  x2 = fSpis.x2;
  y2 = fSpis.y2;
}

void TIntCont::CopyFrom(const TIntCont& Data) {
  if (&Data == this) return;
  // The tags of an empty source are not taken over: Clear sets those of this list to zero.
  if (Data.Count() == 0) {
    Clear();
    return;
  }
  if (!Reserve(Data.Count())) return;  // the message is shown; this list stays
  std::memcpy(fSpis.Arr, Data.fSpis.Arr, size_t(Data.Count()) * sizeof(int32_t));
  fSpis.Count = Data.Count();
  SetTags(Data.fSpis.x1, Data.fSpis.y1, Data.fSpis.x2, Data.fSpis.y2);
  fDataSorted = Data.fDataSorted;
}

// A list of fewer than two elements gives false, so a single value does not count as all equal.
bool TIntCont::AllValEquval() const {
  if (fSpis.Count < 2) return false;
  for (int32_t i = 1; i < fSpis.Count; ++i)
    if (fSpis.Arr[i] != fSpis.Arr[0]) return false;
  return true;
}

bool TIntCont::MySort() {
  if (fSpis.Count < 2) return false;
  QuickSort([](int32_t a, int32_t b) { return a < b; });
  fDataSorted = true;
  return true;
}

// Only neighbours are compared: 3, 3, 1, 3 becomes 3, 1, 3. Sort first to leave each value once.
void TIntCont::DelDbl() {
  DelDblImpl([](int32_t a, int32_t b) { return a == b; });
}

// ---------------------------------------------------------------------------
// TDoubleCont

void TDoubleCont::Clear() {
  fSpis.Count = 0;
  fDataSorted = false;
}

void TDoubleCont::ClearAll() {
  Clear();
  ClearStorage();
}

// Unlike TIntCont::SetArrData, null or empty input leaves the present values in place.
bool TDoubleCont::SetArrData(const double* Data, int32_t CountIn) {
  if (!Data || CountIn <= 0) return false;
  return ReplaceImpl(Data, CountIn);
}

// ---------------------------------------------------------------------------
// TByteCont

void TByteCont::Clear() {
  fSpis.Count = 0;
  fDataSorted = false;
}

void TByteCont::ClearAll() {
  Clear();
  ClearStorage();
}

// Writes the elements up to Count and not the spare capacity, so an empty list gives false even
// when it has memory.
bool TByteCont::FillAllData(uint8_t Val) {
  if (fSpis.Count <= 0) return false;
  std::memset(fSpis.Arr, Val, size_t(fSpis.Count));
  return true;
}

// ---------------------------------------------------------------------------
// TStringCont

TStringCont::~TStringCont() { ClearAll(); }

// Slots below Count hold live strings and the slots above are raw memory. The destructors are
// therefore called by hand here, and ClearAll must come through here before it frees the block.
void TStringCont::Clear() {
  for (int32_t i = 0; i < fSpis.Count; ++i) fSpis.Arr[i].~basic_string();
  fSpis.Count = 0;
}

void TStringCont::ClearAll() {
  Clear();
  std::free(fSpis.Arr);
  fSpis.Arr = nullptr;
  fSpis.CountMem = 0;
}

bool TStringCont::Reserve(int64_t need) {
  if (need <= fSpis.CountMem) return true;
  int64_t n = need + fCountMemAdd;
  void* p = nullptr;
  if (n <= INT32_MAX) {
    // Strings cannot be moved bit by bit: a new block, the elements moved
    // over, the old block freed.
    p = cont_detail::ReallocBlock(nullptr, n, sizeof(std::string));
  }
  if (!p) {
    cont_detail::ReportNoMemory("StringCont.", n * int64_t(sizeof(std::string)));
    return false;
  }
  std::string* arr = static_cast<std::string*>(p);
  // No string has been touched before this point, so a refused growth loses nothing. A moved-from
  // string is still an object and is destroyed before its block goes.
  for (int32_t i = 0; i < fSpis.Count; ++i) {
    new (arr + i) std::string(std::move(fSpis.Arr[i]));
    fSpis.Arr[i].~basic_string();
  }
  std::free(fSpis.Arr);
  fSpis.Arr = arr;
  fSpis.CountMem = int32_t(n);
  return true;
}

bool TStringCont::SetMem(int32_t CountMem) { return Reserve(CountMem); }

void TStringCont::AddVal(const std::string& Val) {
  std::string copy = Val;  // Val may be an element of this list
  if (!Reserve(int64_t(fSpis.Count) + 1)) return;
  // The slot is raw memory, so the string is constructed in place; an assignment would need a live
  // string there.
  new (fSpis.Arr + fSpis.Count) std::string(std::move(copy));
  ++fSpis.Count;
}

void TStringCont::SetVal(int32_t ind, const std::string& Val) {
  if (ind < 1) return;
  if (ind > fSpis.Count) {
    std::string copy = Val;
    if (!Reserve(ind)) return;
    // The gap is filled with empty strings: with Count 2 and ind 5, slots 3, 4 and 5 are
    // constructed and the fifth then receives the value.
    for (int32_t i = fSpis.Count; i < ind; ++i) new (fSpis.Arr + i) std::string();
    fSpis.Count = ind;
    fSpis.Arr[ind - 1] = std::move(copy);
    return;
  }
  fSpis.Arr[ind - 1] = Val;
}

std::string TStringCont::GetVal(int32_t ind) const {
  return (ind >= 1 && ind <= fSpis.Count) ? fSpis.Arr[ind - 1] : std::string();
}

// The pointer leads into the stored string, so changing or deleting strings, sorting or growing
// the list can invalidate it. An index out of range gives null.
const char* TStringCont::GetPointerToString(int32_t ind) const {
  return (ind >= 1 && ind <= fSpis.Count) ? fSpis.Arr[ind - 1].c_str() : nullptr;
}

bool TStringCont::DelVal(int32_t ind) {
  if (ind < 1 || ind > fSpis.Count) return false;
  for (int32_t i = ind - 1; i + 1 < fSpis.Count; ++i) fSpis.Arr[i] = std::move(fSpis.Arr[i + 1]);
  // After the shift the last slot holds a leftover string; destroying it makes the slot raw again,
  // as AddVal expects.
  fSpis.Arr[fSpis.Count - 1].~basic_string();
  --fSpis.Count;
  return true;
}

bool TStringCont::MySort() {
  if (fSpis.Count < 2) return false;
  // std::string compares its bytes as unsigned characters, a prefix first.
  cont_detail::QuickSortRange(fSpis.Arr, 0, int64_t(fSpis.Count) - 1,
                              [](const std::string& a, const std::string& b) { return a.compare(b) < 0; });
  return true;
}

// ---------------------------------------------------------------------------
// TRecCont

TRecCont::TRecCont() = default;
TRecCont::~TRecCont() { ClearAll(); }

void TRecCont::Clear() { fSpis.Count = 0; }

void TRecCont::ClearAll() {
  std::free(fSpis.Arr);
  fSpis.Arr = nullptr;
  fSpis.Count = 0;
  fSpis.CountMem = 0;
}

// A new size discards the records and the block, because CountMem counts records of the old size.
// The same size, or one below 1, changes nothing.
void TRecCont::SetSizeRecInByte(int32_t Size) {
  if (Size < 1 || Size == fSizeRecInByte) return;
  ClearAll();
  fSizeRecInByte = Size;
}

bool TRecCont::SetMem(int64_t CountMem) {
  if (CountMem <= fSpis.CountMem) return true;
  int64_t n = CountMem + fCountMemAdd;
  void* p = n <= INT32_MAX ? cont_detail::ReallocBlock(fSpis.Arr, n, size_t(fSizeRecInByte)) : nullptr;
  if (!p) {
    cont_detail::ReportNoMemory("RecCont.", n * fSizeRecInByte);
    return false;
  }
  fSpis.Arr = static_cast<uint8_t*>(p);
  fSpis.CountMem = int32_t(n);
  return true;
}

// The test covers the whole capacity, not just the records in use. Addresses are compared as
// integers because ordering pointers to unrelated blocks is not defined by the language.
bool TRecCont::OwnsPointer(const void* p) const {
  auto a = reinterpret_cast<uintptr_t>(fSpis.Arr);
  auto q = reinterpret_cast<uintptr_t>(p);
  return fSpis.Arr && q >= a && q < a + uintptr_t(fSpis.CountMem) * uintptr_t(fSizeRecInByte);
}

bool TRecCont::SetVal(int32_t ind, const void* pVal) {
  if (!pVal || ind < 1) return false;
  const size_t sz = size_t(fSizeRecInByte);
  if (ind > fSpis.Count) {
    std::vector<uint8_t> own;
    if (OwnsPointer(pVal)) {
      own.assign(static_cast<const uint8_t*>(pVal), static_cast<const uint8_t*>(pVal) + sz);
      pVal = own.data();
    }
    if (!SetMem(ind)) return false;
    // Records skipped over are zeroed: with Count 2 and ind 5, these are the two records 3 and 4.
    std::memset(At(fSpis.Count + 1), 0, size_t(ind - 1 - fSpis.Count) * sz);
    fSpis.Count = ind;
    std::memcpy(At(ind), pVal, sz);
    return true;
  }
  // The source may be a record of this list or overlap the target, which memcpy does not allow.
  std::memmove(At(ind), pVal, sz);
  return true;
}

bool TRecCont::GetVal(int32_t ind, void* pVal) const {
  if (!pVal || ind < 1 || ind > fSpis.Count) return false;
  std::memmove(pVal, At(ind), size_t(fSizeRecInByte));
  return true;
}

// A refused growth has told the user and left the list as it was.
void TRecCont::AddVal(const void* pVal) { (void)InsertVal(fSpis.Count + 1, pVal); }

bool TRecCont::DelVal(int32_t ind) { return DelArrVal(ind, ind); }

bool TRecCont::InsertVal(int32_t ind, const void* pVal) {
  if (!pVal || ind < 1 || ind > fSpis.Count + 1) return false;
  const size_t sz = size_t(fSizeRecInByte);
  std::vector<uint8_t> own;  // a record of this very list moves with the storage
  if (OwnsPointer(pVal)) {
    own.assign(static_cast<const uint8_t*>(pVal), static_cast<const uint8_t*>(pVal) + sz);
    pVal = own.data();
  }
  if (!SetMem(int64_t(fSpis.Count) + 1)) return false;
  // With Count 4 and ind 2, the three records 2 to 4 move to 3 to 5. For ind = Count + 1 nothing
  // moves and the record is appended.
  std::memmove(At(ind + 1), At(ind), size_t(fSpis.Count - ind + 1) * sz);
  std::memcpy(At(ind), pVal, sz);
  ++fSpis.Count;
  return true;
}

bool TRecCont::AddArrVal(const void* pArrVal, int32_t CountIn) {
  if (!pArrVal || CountIn <= 0) return false;
  const size_t sz = size_t(fSizeRecInByte);
  std::vector<uint8_t> own;
  if (OwnsPointer(pArrVal)) {
    own.assign(static_cast<const uint8_t*>(pArrVal), static_cast<const uint8_t*>(pArrVal) + size_t(CountIn) * sz);
    pArrVal = own.data();
  }
  if (!SetMem(int64_t(fSpis.Count) + CountIn)) return false;
  std::memcpy(At(fSpis.Count + 1), pArrVal, size_t(CountIn) * sz);
  fSpis.Count += CountIn;
  return true;
}

// Both ends are included, and an end past the list is cut to Count. With 5 records, deleting 2 to
// 3 moves records 4 and 5 down to 2 and 3 and leaves Count at 3. The capacity stays.
bool TRecCont::DelArrVal(int32_t indBeg, int32_t indEnd) {
  if (indBeg < 1 || indBeg > fSpis.Count || indEnd < 1 || indEnd < indBeg) return false;
  if (indEnd > fSpis.Count) indEnd = fSpis.Count;
  const size_t sz = size_t(fSizeRecInByte);
  std::memmove(At(indBeg), At(indEnd + 1), size_t(fSpis.Count - indEnd) * sz);
  fSpis.Count -= indEnd - indBeg + 1;
  return true;
}

// The old records are dropped even when the input is null or empty, or memory is refused; the
// result is then false.
bool TRecCont::SetArrData(const void* pArrVal, int32_t CountIn) {
  std::vector<uint8_t> own;
  if (pArrVal && CountIn > 0 && OwnsPointer(pArrVal)) {
    own.assign(static_cast<const uint8_t*>(pArrVal),
               static_cast<const uint8_t*>(pArrVal) + size_t(CountIn) * size_t(fSizeRecInByte));
    pArrVal = own.data();
  }
  Clear();
  return AddArrVal(pArrVal, CountIn);
}

// ---------------------------------------------------------------------------
// TDoubleIntCont

void TDoubleIntCont::Clear() {
  fSpis.Count = 0;
  fDataSorted = false;
}

void TDoubleIntCont::ClearAll() {
  Clear();
  ClearStorage();
}

// Orders by ValDouble alone. The quicksort is not stable, so entries with equal doubles may change
// places.
bool TDoubleIntCont::MySort() {
  if (fSpis.Count < 2) return false;
  QuickSort([](const TDoubleInt& a, const TDoubleInt& b) { return a.ValDouble < b.ValDouble; });
  fDataSorted = true;
  return true;
}

// ---------------------------------------------------------------------------
// TIntIntCont

void TIntIntCont::Clear() { fSpis.Count = 0; }
void TIntIntCont::ClearAll() { ClearStorage(); }

void TIntIntCont::DelDbl() {
  DelDblImpl([](const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; });
}

// Modes 1 and 2 sort by X or by Y alone and leave ties in no fixed order. Modes 3 and 4 break ties
// by the other coordinate, which brings equal points together, as DelDbl needs to remove all
// repeats. Another mode returns false without sorting.
bool TIntIntCont::MySort(int32_t ind) {
  if (fSpis.Count < 2) return false;
  switch (ind) {
    case 1: QuickSort([](const TPoint& a, const TPoint& b) { return a.X < b.X; }); return true;
    case 2: QuickSort([](const TPoint& a, const TPoint& b) { return a.Y < b.Y; }); return true;
    case 3:
      QuickSort([](const TPoint& a, const TPoint& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); });
      return true;
    case 4:
      QuickSort([](const TPoint& a, const TPoint& b) { return a.Y < b.Y || (a.Y == b.Y && a.X < b.X); });
      return true;
  }
  return false;
}

// The pointer leads into the list's own block and is no longer valid once growth moves that block.
TPoint* TIntIntCont::GetPointerToCurrPoint(int32_t CurrPoint) const {
  return (CurrPoint >= 1 && CurrPoint <= fSpis.Count) ? fSpis.Arr + CurrPoint - 1 : nullptr;
}

bool TIntIntCont::SetSimpleMetric(const TPoint* Metric, int32_t Cnt) { return ReplaceImpl(Metric, Cnt); }

bool TIntIntCont::AddSimpleMetric(const TPoint* Metric, int32_t Cnt) { return AddArrValImpl(Metric, Cnt); }

void TIntIntCont::CopyFrom(const TIntIntCont& Cont) {
  // An empty source leaves the list as it was, as does a copy refused memory
  // (the user told).
  if (&Cont != this) (void)SetSimpleMetric(Cont.fSpis.Arr, Cont.fSpis.Count);
}

namespace {

// Length of the segment between two integer points. The differences of two
// 32-bit coordinates need 33 bits and their squares 66, so they are taken in
// 64-bit integers and squared in doubles: no overflow for any coordinates.
double SegLen(const TPoint& a, const TPoint& b) {
  double dx = double(int64_t(b.X) - int64_t(a.X));
  double dy = double(int64_t(b.Y) - int64_t(a.Y));
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Sums the segments between two points, and FromPoint must come before ToPoint. For (0,0), (3,4),
// (3,10), points 1 to 3 give 5 + 6 = 11. On failure Dist is 0.
bool TIntIntCont::CalcDist(int32_t FromPoint, int32_t ToPoint, double& Dist) const {
  Dist = 0;
  if (fSpis.Count < 2 || FromPoint < 1 || FromPoint > fSpis.Count || ToPoint < 1 || ToPoint > fSpis.Count ||
      FromPoint >= ToPoint)
    return false;
  double s = 0;
  for (int32_t i = FromPoint; i < ToPoint; ++i) s += SegLen(fSpis.Arr[i - 1], fSpis.Arr[i]);
  Dist = s;
  return true;
}

// Walks the polyline until the segment containing Dist and interpolates there; ind receives the
// number of the point that starts it. For (0,0), (3,4), (3,10) and Dist 8, the first segment
// covers 5, t is 3 / 6 = 0.5, and the result is (3,7) with ind 2. A Dist beyond the total length
// returns false with zeroed outputs.
bool TIntIntCont::CalcCoordDist(double Dist, TPointDouble& XYout, int32_t& ind) const {
  XYout = {0, 0};
  ind = 0;
  // Written as a negation so that NaN is refused along with negative distances.
  if (!(Dist >= 0)) return false;
  double sum = 0;
  for (int32_t i = 1; i < fSpis.Count; ++i) {
    const TPoint& a = fSpis.Arr[i - 1];
    const TPoint& b = fSpis.Arr[i];
    double len = SegLen(a, b);
    // With <= a distance that falls exactly on an inner point belongs to the segment ending there:
    // Dist 5 in the example above gives ind 1.
    if (Dist <= sum + len) {
      // A zero-length segment reached with Dist at its start gives its start.
      double t = len > 0 ? (Dist - sum) / len : 0;
      XYout.X = a.X + t * (double(int64_t(b.X) - int64_t(a.X)));
      XYout.Y = a.Y + t * (double(int64_t(b.Y) - int64_t(a.Y)));
      ind = i;
      return true;
    }
    sum += len;
  }
  return false;
}
