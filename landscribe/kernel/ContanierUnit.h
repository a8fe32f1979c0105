// Growable typed lists. Every list numbers its elements from 1, reads out of
// range as a zero value, grows when written past its end (the gap filled with
// zero elements), keeps its elements contiguous (element 1 first, so a whole
// list goes to the drawing calls or a block copy at once) and tells the user
// when memory runs out, naming the list and the byte count, leaving the list
// as it was.
//
// The void appends and writes (AddVal, SetVal, AddArrVal) drop the answer of
// their bool core on purpose: a refusal has already told the user and left the
// list as it was, and callers that must stop on it use the bool routines.
//
// The scalar lists reserve 10 spare elements on every growth; the point lists
// TDoubleDoubleCont and T3DoubleCont grow geometrically by CalcCountMem.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "landscribe/kernel/MyTypes.h"

// Storage records: count, capacity and the element storage (element 1 first,
// null when nothing was ever reserved).
template <class T>
struct TSpisOf {
  int32_t Count = 0;
  int32_t CountMem = 0;
  T* Arr = nullptr;
};

struct TSpisInt32 {
  int32_t Count = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // tags kept beside the values
  int32_t CountMem = 0;
  int32_t* Arr = nullptr;
};
using TSpisDouble = TSpisOf<double>;
using TSpisByte = TSpisOf<uint8_t>;
using TSpisString = TSpisOf<std::string>;
using TSpisDoubleInt = TSpisOf<TDoubleInt>;
using TSpisIntInt = TSpisOf<TPoint>;
using TSpis3Int = TSpisOf<T3Int>;
using TSpisDoubleDouble = TSpisOf<TPointDouble>;
using TSpis3Double = TSpisOf<TXYZ>;

// Growth rule of the point lists and of the work buffers: false (NewMem =
// CountMem) when Need <= CountMem or Need < 1; otherwise NewMem = Need + Add,
// Add = Round(Need * Koeff) held between MinAdd and MaxAdd.
[[nodiscard]] bool CalcCountMem(int32_t Need, int32_t CountMem, int32_t& NewMem, int32_t MinAdd, int32_t MaxAdd, double Koeff);

// The allocator behind every list's storage (realloc semantics; the memory
// is released with free). Tests replace it to see a list run out of memory.
// Returns the function in force before.
using TContRealloc = void* (*)(void* p, size_t bytes);
TContRealloc SetContRealloc(TContRealloc fn);

namespace cont_detail {

// Shows "<prefix> Слишком большой заказ памяти <bytes>".
void ReportNoMemory(const char* prefix, int64_t bytes);
// Reallocates a block of trivially copyable elements to `count` elements;
// null when the size does not fit or the allocator refuses.
void* ReallocBlock(void* p, int64_t count, size_t elemSize);
void FreeBlock(void* p);

// The common body of the lists of plain elements. Spis is the storage
// record; spare is what every reservation adds to the requested count.
template <class T, class Spis>
class TPodCont {
 public:
  TPodCont(const char* prefix, int32_t spare) : fCountMemAdd(spare), fPrefix(prefix) {}
  ~TPodCont() { FreeBlock(fSpis.Arr); }
  TPodCont(const TPodCont&) = delete;
  TPodCont& operator=(const TPodCont&) = delete;
  TPodCont(TPodCont&& o) noexcept;
  TPodCont& operator=(TPodCont&& o) noexcept;

  int32_t Count() const { return fSpis.Count; }
  int32_t CountMem() const { return fSpis.CountMem; }

  // Reserves room for CountMem elements (plus the spare ones); true when
  // there is room, false after the memory message.
  [[nodiscard]] bool SetMem(int32_t CountMem) { return Reserve(CountMem); }

 protected:
  [[nodiscard]] bool Reserve(int64_t need);
  // Room for one more element at the end, growing by CalcCountMem with the
  // given rule; false after the memory message.
  [[nodiscard]] bool GrowForAppendImpl(int32_t MinAdd, int32_t MaxAdd, double Koeff);
  T GetValImpl(int32_t ind) const {
    return (ind >= 1 && ind <= fSpis.Count) ? fSpis.Arr[ind - 1] : T{};
  }
  [[nodiscard]] bool SetValImpl(int32_t ind, const T& v);
  [[nodiscard]] bool AddValImpl(const T& v);
  [[nodiscard]] bool InsertValImpl(int32_t ind, const T& v);
  [[nodiscard]] bool DelValImpl(int32_t ind);
  [[nodiscard]] bool DelArrValImpl(int32_t indBeg, int32_t indEnd);
  [[nodiscard]] bool AddArrValImpl(const T* data, int32_t n);
  [[nodiscard]] bool InsertArrImpl(int32_t ind, const T* data, int32_t n);
  [[nodiscard]] bool ReplaceImpl(const T* data, int32_t n);  // contents := data[0..n-1]
  void ClearStorage();
  // The quicksort shared by every list: pivot at (L + R) div 2, Hoare scans.
  template <class Less>
  void QuickSort(Less less);
  // Removes each element equal to its predecessor.
  template <class Eq>
  void DelDblImpl(Eq eq);
  [[nodiscard]] bool OwnsPointer(const void* p) const;

  Spis fSpis;
  int32_t fCountMemAdd;
  const char* fPrefix;
  bool fDataSorted = false;
};

}  // namespace cont_detail

// ---------------------------------------------------------------------------
// Integers, with four tag integers kept beside them.
class TIntCont : protected cont_detail::TPodCont<int32_t, TSpisInt32> {
  using Base = cont_detail::TPodCont<int32_t, TSpisInt32>;

 public:
  TIntCont() : Base("IntCont.", 10) {}
  using Base::Count;
  using Base::CountMem;
  using Base::SetMem;
  [[nodiscard]] bool Sorted() const { return fDataSorted; }

  void Clear();
  void ClearAll();
  void AddVal(int32_t Value) {
    // With room the value goes straight in (a long list is filled in a
    // loop); the growth and its refusal stay out of line.
    if (fSpis.Count < fSpis.CountMem) {
      fSpis.Arr[fSpis.Count++] = Value;
      return;
    }
    (void)AddValImpl(Value);  // refusal told, list kept
  }
  [[nodiscard]] bool InsertVal(int32_t ind, int32_t Value) { return InsertValImpl(ind, Value); }
  [[nodiscard]] bool DelVal(int32_t ind) { return DelValImpl(ind); }
  [[nodiscard]] bool DelArrVal(int32_t indBeg, int32_t indEnd) { return DelArrValImpl(indBeg, indEnd); }
  void SetValue(int32_t ind, int32_t Value) { (void)SetValImpl(ind, Value); }  // refusal told, list kept
  int32_t GetValue(int32_t ind) const { return GetValImpl(ind); }
  int32_t* GetPointerToData() const { return fSpis.Arr; }
  // Clears the list (tags and Sorted too), then copies CountIn values;
  // a refused call (null, CountIn <= 0) leaves the list empty.
  [[nodiscard]] bool SetArrData(const int32_t* Data, int32_t CountIn);
  // A refusal has been told and leaves the list as it was.
  void AddArrVal(const int32_t* Data, int32_t CountIn) { (void)AddArrValImpl(Data, CountIn); }
  void SetTags(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void GetTags(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) const;
  // This list := a copy of Data (values, tags, Sorted); an empty source only
  // clears this list.
  void CopyFrom(const TIntCont& Data);
  void CopyTo(TIntCont& Data) const { Data.CopyFrom(*this); }
  // True when Count >= 2 and every value equals the first.
  [[nodiscard]] bool AllValEquval() const;
  [[nodiscard]] bool MySort();
  void DelDbl();
};

// Doubles.
class TDoubleCont : protected cont_detail::TPodCont<double, TSpisDouble> {
  using Base = cont_detail::TPodCont<double, TSpisDouble>;

 public:
  TDoubleCont() : Base("DoubleCont.", 10) {}
  using Base::Count;
  using Base::CountMem;
  using Base::SetMem;
  [[nodiscard]] bool Sorted() const { return fDataSorted; }

  void Clear();
  void ClearAll();
  void AddVal(double Val) { (void)AddValImpl(Val); }                    // refusal told, list kept
  void SetVal(int32_t ind, double Val) { (void)SetValImpl(ind, Val); }  // refusal told, list kept
  double GetVal(int32_t ind) const { return GetValImpl(ind); }
  double* GetPointerToArray() const { return fSpis.Arr; }
  // Refuses null data or CountIn <= 0 before touching the contents.
  [[nodiscard]] bool SetArrData(const double* Data, int32_t CountIn);
};

// Bytes.
class TByteCont : protected cont_detail::TPodCont<uint8_t, TSpisByte> {
  using Base = cont_detail::TPodCont<uint8_t, TSpisByte>;

 public:
  TByteCont() : Base("ByteCont.", 10) {}
  using Base::Count;
  using Base::CountMem;
  using Base::SetMem;
  [[nodiscard]] bool Sorted() const { return fDataSorted; }

  void Clear();
  void ClearAll();
  void SetVal(int32_t ind, uint8_t Val) { (void)SetValImpl(ind, Val); }  // refusal told, list kept
  uint8_t GetVal(int32_t ind) const { return GetValImpl(ind); }
  // Every element := Val; false when the list is empty.
  [[nodiscard]] bool FillAllData(uint8_t Val);
  uint8_t* GetPointerToData() const { return fSpis.Arr; }
  // A refusal has been told and leaves the list as it was.
  void AddArrVal(const uint8_t* Data, int32_t CountIn) { (void)AddArrValImpl(Data, CountIn); }
  [[nodiscard]] bool DelArrVal(int32_t indBeg, int32_t indEnd) { return DelArrValImpl(indBeg, indEnd); }
};

// Windows-1251 strings owned by the list; an element never written is the
// empty string.
class TStringCont {
 public:
  TStringCont() = default;
  ~TStringCont();
  TStringCont(const TStringCont&) = delete;
  TStringCont& operator=(const TStringCont&) = delete;

  int32_t Count() const { return fSpis.Count; }
  int32_t CountMem() const { return fSpis.CountMem; }
  void Clear();
  void ClearAll();
  [[nodiscard]] bool SetMem(int32_t CountMem);
  void AddVal(const std::string& Val);
  void SetVal(int32_t ind, const std::string& Val);
  std::string GetVal(int32_t ind) const;
  // The zero-terminated text of element ind (an empty element gives an empty
  // text), null outside 1..Count; valid while the element is not changed.
  const char* GetPointerToString(int32_t ind) const;
  [[nodiscard]] bool DelVal(int32_t ind);
  // Byte order (unsigned bytes, a prefix first): case-sensitive, no locale.
  [[nodiscard]] bool MySort();

 private:
  [[nodiscard]] bool Reserve(int64_t need);
  TSpisString fSpis;
  int32_t fCountMemAdd = 10;
};

// Opaque records of fSizeRecInByte bytes, copied by value.
class TRecCont {
 public:
  TRecCont();
  ~TRecCont();
  TRecCont(const TRecCont&) = delete;
  TRecCont& operator=(const TRecCont&) = delete;

  int32_t Count() const { return fSpis.Count; }
  int32_t CountMem() const { return fSpis.CountMem; }
  int32_t SizeRecInByte() const { return fSizeRecInByte; }
  void Clear();
  void ClearAll();
  // Sets the record size (1 or more); called right after creation. Records
  // held so far cannot be reinterpreted, so the list is emptied.
  void SetSizeRecInByte(int32_t Size);
  [[nodiscard]] bool SetVal(int32_t ind, const void* pVal);
  // Copies record ind into pVal; out of range false, pVal untouched.
  [[nodiscard]] bool GetVal(int32_t ind, void* pVal) const;
  void AddVal(const void* pVal);
  [[nodiscard]] bool DelVal(int32_t ind);
  [[nodiscard]] bool InsertVal(int32_t ind, const void* pVal);
  uint8_t* GetPointerToData() const { return fSpis.Arr; }
  [[nodiscard]] bool AddArrVal(const void* pArrVal, int32_t CountIn);
  [[nodiscard]] bool DelArrVal(int32_t indBeg, int32_t indEnd);
  // Clears the list, then copies CountIn records; a refused call leaves it
  // empty.
  [[nodiscard]] bool SetArrData(const void* pArrVal, int32_t CountIn);

 protected:
  [[nodiscard]] bool SetMem(int64_t CountMem);
  uint8_t* At(int32_t ind) const { return fSpis.Arr + size_t(ind - 1) * size_t(fSizeRecInByte); }
  [[nodiscard]] bool OwnsPointer(const void* p) const;
  TSpisByte fSpis;
  int32_t fCountMemAdd = 10;
  int32_t fSizeRecInByte = 1;
};

// Integer-Double pairs.
class TDoubleIntCont : protected cont_detail::TPodCont<TDoubleInt, TSpisDoubleInt> {
  using Base = cont_detail::TPodCont<TDoubleInt, TSpisDoubleInt>;

 public:
  TDoubleIntCont() : Base("DoubleIntCont.", 10) {}
  using Base::Count;
  using Base::CountMem;
  using Base::SetMem;
  [[nodiscard]] bool Sorted() const { return fDataSorted; }

  void Clear();
  void ClearAll();
  void AddVal(const TDoubleInt& Val) { (void)AddValImpl(Val); }                    // refusal told, list kept
  void SetVal(int32_t ind, const TDoubleInt& Val) { (void)SetValImpl(ind, Val); }  // refusal told, list kept
  TDoubleInt GetVal(int32_t ind) const { return GetValImpl(ind); }
  [[nodiscard]] bool DelVal(int32_t ind) { return DelValImpl(ind); }
  // Before position ind (1..Count + 1).
  [[nodiscard]] bool InsertVal(int32_t ind, const TDoubleInt& Val) { return InsertValImpl(ind, Val); }
  // By ValDouble; records with equal ValDouble end in no defined order.
  [[nodiscard]] bool MySort();
};

// Integer points, mostly screen pixels.
class TIntIntCont : protected cont_detail::TPodCont<TPoint, TSpisIntInt> {
  using Base = cont_detail::TPodCont<TPoint, TSpisIntInt>;

 public:
  TIntIntCont() : Base("IntIntCont.", 10) {}
  using Base::Count;
  using Base::CountMem;
  using Base::SetMem;

  void Clear();
  void ClearAll();
  [[nodiscard]] bool AddVal(const TPoint& Val) { return AddValImpl(Val); }
  void SetVal(int32_t ind, const TPoint& Val) { (void)SetValImpl(ind, Val); }  // refusal told, list kept
  TPoint GetVal(int32_t ind) const { return GetValImpl(ind); }
  [[nodiscard]] bool DelVal(int32_t ind) { return DelValImpl(ind); }
  void DelDbl();
  // Keys: 1 X, 2 Y, 3 X then Y, 4 Y then X.
  [[nodiscard]] bool MySort(int32_t ind);
  TPoint* GetPointerToSimpleMetric() const { return fSpis.Arr; }
  // Address of point CurrPoint, null outside 1..Count.
  TPoint* GetPointerToCurrPoint(int32_t CurrPoint) const;
  // Refuse null or Cnt <= 0 with the contents kept.
  [[nodiscard]] bool SetSimpleMetric(const TPoint* Metric, int32_t Cnt);
  [[nodiscard]] bool AddSimpleMetric(const TPoint* Metric, int32_t Cnt);
  void CopyFrom(const TIntIntCont& Cont);
  // Length of the polyline from point FromPoint to point ToPoint.
  [[nodiscard]] bool CalcDist(int32_t FromPoint, int32_t ToPoint, double& Dist) const;
  // The point at distance Dist along the polyline from point 1, and the
  // number of the segment's first point.
  [[nodiscard]] bool CalcCoordDist(double Dist, TPointDouble& XYout, int32_t& ind) const;
};

// Triples of integers.
class T3IntCont : protected cont_detail::TPodCont<T3Int, TSpis3Int> {
  using Base = cont_detail::TPodCont<T3Int, TSpis3Int>;

 public:
  T3IntCont() : Base("3IntCont.", 10) {}
  using Base::Count;
  using Base::CountMem;
  using Base::SetMem;

  void Clear() { fSpis.Count = 0; }
  void ClearAll() { ClearStorage(); }
  void AddVal(const T3Int& Val) { (void)AddValImpl(Val); }                    // refusal told, list kept
  void SetVal(int32_t ind, const T3Int& Val) { (void)SetValImpl(ind, Val); }  // refusal told, list kept
  T3Int GetVal(int32_t ind) const { return GetValImpl(ind); }
  [[nodiscard]] bool DelVal(int32_t ind) { return DelValImpl(ind); }
};

// ---------------------------------------------------------------------------
// Point lists.
//
// TDoubleDoubleCont is the program's polyline of TPointDouble points. It is
// closed when it has at least 2 points and the first and last are exactly
// equal. Distances are Euclidean in X, Y; a tolerance Eps of exactly 0
// measures |dx| + |dy| instead, so that 0 selects exactly equal points.
class TDoubleDoubleCont : protected cont_detail::TPodCont<TPointDouble, TSpisDoubleDouble> {
  using Base = cont_detail::TPodCont<TPointDouble, TSpisDoubleDouble>;

 public:
  // Growth of an append: CalcCountMem(Count + 1, CountMem, ..., 10, 10000, 1.0).
  static constexpr int32_t fMaxMemAdd = 10000;
  static constexpr int32_t fMinMemAdd = 10;
  static constexpr double fKoeffMemAdd = 1.0;

  TDoubleDoubleCont() : Base("DoubleDoubleCont.", 10) {}
  using Base::Count;
  using Base::CountMem;
  using Base::SetMem;
  // True after a change of the points; false after Clear, SetSimpleMetric
  // and CopyFrom.
  [[nodiscard]] bool Changed() const { return fFlagChange; }

  void Clear();
  void ClearAll();
  void AddVal(TPointDouble Val) {
    if (fSpis.Count >= fSpis.CountMem && !GrowForAppend()) return;
    fSpis.Arr[fSpis.Count++] = Val;
    fFlagChange = true;
  }
  void SetVal(int32_t ind, const TPointDouble& Val);
  TPointDouble GetVal(int32_t ind) const { return GetValImpl(ind); }
  [[nodiscard]] bool DelVal(int32_t ind);
  [[nodiscard]] bool DelPoints(int32_t IndBeg, int32_t IndEnd);
  [[nodiscard]] bool InsertVal(int32_t ind, const TPointDouble& ValIn);
  [[nodiscard]] bool InsertPoints(int32_t ind, const TPointDouble* Metric, int32_t Cnt);
  // Inserts the caller's points ind1..ind2 (1-based in Metric) before
  // indIns, reversed when ind2 < ind1.
  [[nodiscard]] bool InsertPartMetricWithDirect(int32_t indIns, const TPointDouble* Metric, int32_t ind1, int32_t ind2);
  [[nodiscard]] bool SetSimpleMetric(const TPointDouble* Metric, int32_t Cnt);
  [[nodiscard]] bool AddSimpleMetric(const TPointDouble* Metric, int32_t Cnt);
  TPointDouble* GetPointerToMetric() const { return fSpis.Arr; }
  // Makes the list Cnt points long without touching them (points past the
  // old count are undefined until the caller writes them) and returns the
  // first one; null, with the list unchanged, when Cnt < 0 or memory is
  // refused (after the memory message).
  TPointDouble* ResizeUninit(int32_t Cnt);
  void CopyFrom(const TDoubleDoubleCont& Cont);
  [[nodiscard]] bool IsLocked() const;
  void LockMetric();
  void UnLockMetric();
  void ReversMetric();
  [[nodiscard]] bool SwapMetric();
  void ShiftMetric(double dX, double dY);
  // Rotates about A by Angle degrees: X' = A.X + dx cos r + dy sin r,
  // Y' = A.Y - dx sin r + dy cos r, so 90 turns (1, 0) into (0, -1) about 0.
  [[nodiscard]] bool Rotate(const TPointDouble& A, double Angle);
  // 1 by X, 2 by Y.
  [[nodiscard]] bool MySort(int32_t ind);
  [[nodiscard]] bool CalcGabarit(TGabarit& Gabarit) const;
  [[nodiscard]] bool CalcGabaritPart(int32_t Nbeg, int32_t Nend, TGabarit& Gabarit) const;
  [[nodiscard]] bool CalcDist(int32_t FromPoint, int32_t ToPoint, double& Dist) const;
  [[nodiscard]] bool CalcStatDist(double& DistMin, double& DistMax, double& DistMean) const;
  [[nodiscard]] bool CalcMinDistFromPointToContour(const TPointDouble& XY0, double& DistMin) const;
  [[nodiscard]] bool ChangeFirstPointSq(int32_t NumbFirstPoint);

  // Removes close points: each kept point swallows the points that follow it
  // within its Eps circle.
  [[nodiscard]] bool DelDbl(double Eps);
  [[nodiscard]] bool DelDblExt(double Eps, int32_t indBeg, int32_t indEnd, int32_t& CountDel);
  // Counts consecutive pairs within Eps; deletes nothing.
  [[nodiscard]] bool CalcDblExt(double Eps, int32_t indBeg, int32_t indEnd, int32_t& CountDel) const;
  // Cuts what runs past the first return to point indBeg.
  [[nodiscard]] bool DelZaxlest(int32_t indBeg, int32_t indEnd);
  // Splits every segment longer than Eps into Trunc(len / Eps) + 1 equal parts.
  [[nodiscard]] bool InsertPointsToLongStraight(double Eps);
  [[nodiscard]] bool InsertPointsToLongStraightMod(int32_t Nfrom, int32_t Nto, double Eps);
  // Splits segments into Numb + 1 equal parts.
  [[nodiscard]] bool InsertPointsToSector(int32_t Numb);
  [[nodiscard]] bool InsertPointsToSectorMod(int32_t Nfrom, int32_t Numb);
  // Corridor simplification with the squared tolerance Eps * Eps.
  [[nodiscard]] bool FiltrMetr(double Eps);
  // Simplification keeping corners sharper than AngleLim degrees.
  [[nodiscard]] bool FiltrMetrAngle(double AngleLim);
  // Replaces the line by the midpoints of its segments (ends kept).
  void FiltrMeanStroke(int32_t CountMin);
  // Y at Xin on the curve Y(X) of the points (X ascending).
  [[nodiscard]] bool GetInterpolateVal(double Xin, double& Yout);
  // Moving average of Y over CountPoints points, into ContOut.
  [[nodiscard]] bool RunningAverage(int32_t CountPoints, bool FlEnds, TDoubleDoubleCont& ContOut) const;

 private:
  [[nodiscard]] bool GrowForAppend();
  // Replaces the points by the n points of a fresh buffer built by fill.
  template <class Fill>
  [[nodiscard]] bool Rebuild(int64_t n, Fill fill);
  template <class Test>
  [[nodiscard]] bool FiltrWalk(Test accept);
  // The count and result of a simplification that kept w of n points.
  [[nodiscard]] bool FiltrDone(int32_t n, int32_t w, bool closed);

  bool fFlagChange = false;
  int32_t fNumbInterv = 0;
};

// Points with heights.
class T3DoubleCont : protected cont_detail::TPodCont<TXYZ, TSpis3Double> {
  using Base = cont_detail::TPodCont<TXYZ, TSpis3Double>;

 public:
  static constexpr int32_t fMaxMemAdd = 10000;
  static constexpr int32_t fMinMemAdd = 10;
  static constexpr double fKoeffMemAdd = 1.0;

  // Reservations are exact here: no spare points.
  T3DoubleCont() : Base("3DoubleCont.", 0) {}
  using Base::Count;
  using Base::CountMem;
  using Base::SetMem;

  void Clear() { fSpis.Count = 0; }
  void ClearAll() { ClearStorage(); }
  void AddVal(TXYZ Val) {
    if (fSpis.Count >= fSpis.CountMem && !GrowForAppend()) return;
    fSpis.Arr[fSpis.Count++] = Val;
  }
  void SetVal(int32_t ind, const TXYZ& Val) { (void)SetValImpl(ind, Val); }  // refusal told, list kept
  TXYZ GetVal(int32_t ind) const { return GetValImpl(ind); }
  [[nodiscard]] bool DelVal(int32_t ind) { return DelValImpl(ind); }
  [[nodiscard]] bool DelPoints(int32_t IndBeg, int32_t IndEnd) { return DelArrValImpl(IndBeg, IndEnd); }
  [[nodiscard]] bool InsertVal(int32_t ind, const TXYZ& Val) { return InsertValImpl(ind, Val); }
  TXYZ* GetPointerToMetric() const { return fSpis.Arr; }
  // 1 X, 2 Y, 3 Z.
  [[nodiscard]] bool MySort(int32_t ind);
  // Deletes, from the end, each point within Eps of its predecessor in X, Y
  // (or in X, Y, Z).
  void DelDblXY(double Eps);
  void DelDblXYZ(double Eps);

 private:
  [[nodiscard]] bool GrowForAppend();
};
