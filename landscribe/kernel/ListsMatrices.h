// Lists of lists (groups of integers, of triples, sets of polylines),
// matrices over a flat list (bytes, attributed points) and the record lists
// of object boxes and attributed points.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

// An owning list of inner lists, inner list 1 first. The outer list creates
// every inner list and frees it on Clear, DelVal and destruction; callers
// only borrow them through GetVal.
template <class TInner>
class TArrContOf {
 public:
  TArrContOf() = default;
  ~TArrContOf() { Clear(); }
  TArrContOf(const TArrContOf&) = delete;
  TArrContOf& operator=(const TArrContOf&) = delete;

  int Count() const { return static_cast<int>(Arr.size()); }
  int CountMem() const { return static_cast<int>(Arr.capacity()); }

  void Clear() {
    Arr.clear();
    Arr.shrink_to_fit();
  }
  TInner* GetVal(int ind) const {
    if (ind < 1 || ind > Count()) return nullptr;
    return Arr[ind - 1].get();
  }

 protected:
  // Room for NewCount references plus Spare more.
  void Reserve(int NewCount, int Spare) {
    if (static_cast<size_t>(NewCount) > Arr.capacity()) Arr.reserve(static_cast<size_t>(NewCount) + Spare);
  }
  TInner* Append() {
    Arr.push_back(std::make_unique<TInner>());
    return Arr.back().get();
  }
  std::vector<std::unique_ptr<TInner>> Arr;
};

// Groups of integers.
class TArrIntCont : public TArrContOf<TIntCont> {
 public:
  // Appends a new group holding a copy of the values of Val (its tags and
  // sorted flag are not taken over); the caller keeps Val.
  void AddVal(const TIntCont& Val);
  // Appends Count > 0 empty groups.
  void AddEmptyGroup(int Count);
};

// Groups of integer triples.
class TArr3IntCont : public TArrContOf<T3IntCont> {
 public:
  void AddEmptyGroups(int Count);
};

// Sets of polylines.
class TArrDoubleDoubleCont : public TArrContOf<TDoubleDoubleCont> {
 public:
  void AddVal(const TDoubleDoubleCont& Val);
  [[nodiscard]] bool DelVal(int ind);
};

// Bounding boxes of map objects (36-byte TObjGab records).
class TGabCont : public TRecCont {
 public:
  TGabCont();
  void AddVal(const TObjGab& ValIn);
  // Record ind; outside 1..Count the caller's record is left as it was.
  void GetVal(int ind, TObjGab& Val) const;
};

// Points with the overlay marks (26-byte TPointAttr records): the storage
// of TAttrMetric and of the polygon overlay.
class TAttrContMod : public TRecCont {
 public:
  TAttrContMod();

  [[nodiscard]] bool SetVal(int ind, const TPointAttr& ValIn);
  [[nodiscard]] bool AddVal(const TPointAttr& ValIn);
  [[nodiscard]] bool InsertVal(int ind, const TPointAttr& ValIn);
  // Record ind; outside 1..Count the caller's record is left as it was.
  void GetVal(int ind, TPointAttr& Val) const;
  [[nodiscard]] bool AddMetric(const TPointAttr* Metric, int Cnt);
  [[nodiscard]] bool SetAttrMetric(const TPointAttr* Metric, int Cnt);
  [[nodiscard]] bool SetSimpleMetric(const TPointDouble* Metric, int Cnt);
  TPointAttr* GetPointerToMetric() const;
  // Makes the list Cnt records long without touching them (records past
  // the old count are undefined until the caller writes them) and returns
  // the first one; null, with the list unchanged, when Cnt < 0 or memory is
  // refused.
  TPointAttr* ResizeUninit(int Cnt);
  [[nodiscard]] bool DelDblExt(double Eps, int indBeg, int indEnd, int& CountDel);
  [[nodiscard]] bool CalcGabarit(TGabarit& Gabarit) const;
};

// A byte raster over a flat byte list: cell (indX, indY) is element
// indX + (indY - 1) * width, rows one after another, row 1 first.
class TMatrByteCont : public TByteCont {
 public:
  [[nodiscard]] bool SetMatrSize(int SizeX, int SizeY);
  void GetMatrSize(int& SizeX, int& SizeY) const;
  void ClearAll();
  void FillAllData(uint8_t ValIn);
  void SetVal(int indX, int indY, uint8_t ValIn);
  uint8_t GetVal(int indX, int indY) const;
  uint8_t* GetPointerToData() const;

 private:
  int fWidth = 0;
  int fHeight = 0;
};

// A grid of attributed points, laid out as the byte matrix.
class TMatrAttrCont : public TAttrContMod {
 public:
  [[nodiscard]] bool SetMatrSize(int SizeX, int SizeY);
  void ClearAll();
  void SetVal(int indX, int indY, const TPointAttr& Value);
  TPointAttr GetVal(int indX, int indY) const;

 private:
  int fWidth = 0;
  int fHeight = 0;
};
