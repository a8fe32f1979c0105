// Bodies of the common list template; included only by the list sources.
#pragma once
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"

namespace cont_detail {

template <class T, class Spis>
TPodCont<T, Spis>::TPodCont(TPodCont&& o) noexcept
    : fSpis(std::exchange(o.fSpis, Spis{})),
      fCountMemAdd(o.fCountMemAdd),
      fPrefix(o.fPrefix),
      fDataSorted(std::exchange(o.fDataSorted, false)) {}

template <class T, class Spis>
TPodCont<T, Spis>& TPodCont<T, Spis>::operator=(TPodCont&& o) noexcept {
  if (this != &o) {
    FreeBlock(fSpis.Arr);
    fSpis = std::exchange(o.fSpis, Spis{});
    fDataSorted = std::exchange(o.fDataSorted, false);
  }
  return *this;
}

template <class T, class Spis>
bool TPodCont<T, Spis>::Reserve(int64_t need) {
  if (need <= fSpis.CountMem) return true;
  int64_t n = need + fCountMemAdd;
  void* p = n <= INT32_MAX ? ReallocBlock(fSpis.Arr, n, sizeof(T)) : nullptr;
  if (!p) {
    ReportNoMemory(fPrefix, n * int64_t(sizeof(T)));
    return false;
  }
  fSpis.Arr = static_cast<T*>(p);
  fSpis.CountMem = int32_t(n);
  return true;
}

template <class T, class Spis>
bool TPodCont<T, Spis>::GrowForAppendImpl(int32_t MinAdd, int32_t MaxAdd, double Koeff) {
  int32_t newMem;
  if (fSpis.Count == INT32_MAX) {
    ReportNoMemory(fPrefix, (int64_t(INT32_MAX) + 1 + fCountMemAdd) * int64_t(sizeof(T)));
    return false;
  }
  if (!CalcCountMem(fSpis.Count + 1, fSpis.CountMem, newMem, MinAdd, MaxAdd, Koeff)) return true;
  return Reserve(newMem);
}

template <class T, class Spis>
bool TPodCont<T, Spis>::OwnsPointer(const void* p) const {
  auto a = reinterpret_cast<uintptr_t>(fSpis.Arr);
  auto q = reinterpret_cast<uintptr_t>(p);
  return fSpis.Arr && q >= a && q < a + uintptr_t(fSpis.CountMem) * sizeof(T);
}

template <class T, class Spis>
bool TPodCont<T, Spis>::SetValImpl(int32_t ind, const T& v) {
  if (ind < 1) return false;
  if (ind > fSpis.Count) {
    T copy = v;  // v may lie in the storage that is about to move
    if (!Reserve(ind)) return false;
    std::memset(static_cast<void*>(fSpis.Arr + fSpis.Count), 0, size_t(ind - 1 - fSpis.Count) * sizeof(T));
    fSpis.Count = ind;
    fSpis.Arr[ind - 1] = copy;
    return true;
  }
  fSpis.Arr[ind - 1] = v;
  return true;
}

template <class T, class Spis>
bool TPodCont<T, Spis>::AddValImpl(const T& v) {
  T copy = v;
  if (!Reserve(int64_t(fSpis.Count) + 1)) return false;
  fSpis.Arr[fSpis.Count++] = copy;
  return true;
}

template <class T, class Spis>
bool TPodCont<T, Spis>::InsertValImpl(int32_t ind, const T& v) {
  if (ind < 1 || ind > fSpis.Count + 1) return false;
  T copy = v;
  if (!Reserve(int64_t(fSpis.Count) + 1)) return false;
  std::memmove(static_cast<void*>(fSpis.Arr + ind), fSpis.Arr + ind - 1, size_t(fSpis.Count - ind + 1) * sizeof(T));
  fSpis.Arr[ind - 1] = copy;
  ++fSpis.Count;
  return true;
}

template <class T, class Spis>
bool TPodCont<T, Spis>::DelValImpl(int32_t ind) {
  if (ind < 1 || ind > fSpis.Count) return false;
  std::memmove(static_cast<void*>(fSpis.Arr + ind - 1), fSpis.Arr + ind, size_t(fSpis.Count - ind) * sizeof(T));
  --fSpis.Count;
  return true;
}

template <class T, class Spis>
bool TPodCont<T, Spis>::DelArrValImpl(int32_t indBeg, int32_t indEnd) {
  if (indBeg < 1 || indBeg > fSpis.Count || indEnd < 1 || indEnd < indBeg) return false;
  if (indEnd > fSpis.Count) indEnd = fSpis.Count;
  std::memmove(static_cast<void*>(fSpis.Arr + indBeg - 1), fSpis.Arr + indEnd, size_t(fSpis.Count - indEnd) * sizeof(T));
  fSpis.Count -= indEnd - indBeg + 1;
  return true;
}

template <class T, class Spis>
bool TPodCont<T, Spis>::InsertArrImpl(int32_t ind, const T* data, int32_t n) {
  if (!data || n <= 0 || ind < 1 || ind > fSpis.Count + 1) return false;
  std::vector<T> own;
  if (OwnsPointer(data)) {  // inserting a piece of this very list
    own.assign(data, data + n);
    data = own.data();
  }
  if (!Reserve(int64_t(fSpis.Count) + n)) return false;
  std::memmove(static_cast<void*>(fSpis.Arr + ind - 1 + n), fSpis.Arr + ind - 1, size_t(fSpis.Count - ind + 1) * sizeof(T));
  std::memcpy(static_cast<void*>(fSpis.Arr + ind - 1), data, size_t(n) * sizeof(T));
  fSpis.Count += n;
  return true;
}

template <class T, class Spis>
bool TPodCont<T, Spis>::AddArrValImpl(const T* data, int32_t n) {
  return InsertArrImpl(fSpis.Count + 1, data, n);
}

template <class T, class Spis>
bool TPodCont<T, Spis>::ReplaceImpl(const T* data, int32_t n) {
  if (!data || n <= 0) return false;
  if (data == fSpis.Arr && n <= fSpis.CountMem) {  // the points are in place already
    fSpis.Count = n;
    return true;
  }
  std::vector<T> own;
  if (OwnsPointer(data)) {
    own.assign(data, data + n);
    data = own.data();
  }
  if (!Reserve(n)) return false;
  std::memcpy(static_cast<void*>(fSpis.Arr), data, size_t(n) * sizeof(T));
  fSpis.Count = n;
  return true;
}

template <class T, class Spis>
void TPodCont<T, Spis>::ClearStorage() {
  FreeBlock(fSpis.Arr);
  fSpis.Arr = nullptr;
  fSpis.Count = 0;
  fSpis.CountMem = 0;
}

// Recursive quicksort, ascending: pivot = the element at (L + R) div 2,
// copied before the pass; i runs up while a[i] < pivot, j down while
// a[j] > pivot; swapped whole when i <= j; the pass ends when i > j, then
// L..j and i..R are sorted alike. The smaller side recurses and the larger
// one loops, which gives the same result with a bounded stack.
template <class T, class Less>
void QuickSortRange(T* a, int64_t L, int64_t R, Less less) {
  while (L < R) {
    int64_t i = L, j = R;
    const T pivot = a[(L + R) / 2];
    do {
      while (less(a[i], pivot)) ++i;
      while (less(pivot, a[j])) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - L < R - i) {
      if (L < j) QuickSortRange(a, L, j, less);
      L = i;
    } else {
      if (i < R) QuickSortRange(a, i, R, less);
      R = j;
    }
  }
}

template <class T, class Spis>
template <class Less>
void TPodCont<T, Spis>::QuickSort(Less less) {
  if (fSpis.Count >= 2) QuickSortRange(fSpis.Arr, 0, int64_t(fSpis.Count) - 1, less);
}

template <class T, class Spis>
template <class Eq>
void TPodCont<T, Spis>::DelDblImpl(Eq eq) {
  // Deleting, from the end, each element equal to its predecessor compares
  // only neighbours of the original order; one forward pass does the same.
  int32_t n = fSpis.Count;
  if (n < 2) return;
  T* a = fSpis.Arr;
  int32_t w = 1;
  for (int32_t r = 1; r < n; ++r) {
    if (!eq(a[r], a[r - 1])) a[w++] = a[r];
  }
  fSpis.Count = w;
}

}  // namespace cont_detail
