// Large work arrays of the joining of strokes: blocks kept from one call
// to the next on the same thread, since on first touch every page of a
// fresh block costs a fault, more than the joining spends on the memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/sys/bigmem.h"

namespace workblocks {

// Large work blocks kept from one call to the next on the same thread. A
// fresh block costs a page fault at the first touch of every page, more
// than the joining itself spends on its memory; a block given back here is
// handed out again to the next call that needs as much. The blocks of the
// last calls are kept, a few at most.
class TBlockPool {
 public:
  // Keep: how many blocks are kept at most.
  explicit TBlockPool(size_t Keep = 16) : keep_(Keep) {}
  TBlockPool(const TBlockPool&) = delete;
  TBlockPool& operator=(const TBlockPool&) = delete;
  ~TBlockPool() {
    for (const TBlock& b : kept_) sys::FreeBig(b.p, b.bytes);
  }
  // At least Bytes (Got says how many), nullptr when there is none to be had.
  void* Take(size_t Bytes, size_t& Got) {
    size_t best = kept_.size();
    for (size_t i = 0; i < kept_.size(); ++i)
      if (kept_[i].bytes >= Bytes && (best == kept_.size() || kept_[i].bytes < kept_[best].bytes)) best = i;
    if (best < kept_.size()) {
      const TBlock b = kept_[best];
      kept_.erase(kept_.begin() + std::ptrdiff_t(best));
      total_ -= b.bytes;
      Got = b.bytes;
      return b.p;
    }
    Got = Bytes;
    return sys::AllocBig(Bytes);
  }
  void Give(void* p, size_t Bytes) {
    if (!p) return;
    // What is kept stays mapped until the thread ends: a few blocks, and
    // not more in all than kMaxKept, so that one very large job does not
    // hold its memory for the rest of the session.
    if (Bytes > kMaxKept) {
      sys::FreeBig(p, Bytes);
      return;
    }
    while (!kept_.empty() && (kept_.size() >= keep_ || total_ + Bytes > kMaxKept)) {
      // The smallest goes: the large ones are the dear ones to fault in.
      size_t small = 0;
      for (size_t i = 1; i < kept_.size(); ++i)
        if (kept_[i].bytes < kept_[small].bytes) small = i;
      if (kept_.size() >= keep_ && kept_[small].bytes >= Bytes) {
        sys::FreeBig(p, Bytes);
        return;
      }
      sys::FreeBig(kept_[small].p, kept_[small].bytes);
      total_ -= kept_[small].bytes;
      kept_.erase(kept_.begin() + std::ptrdiff_t(small));
    }
    try {
      kept_.push_back(TBlock{p, Bytes});
      total_ += Bytes;
    } catch (const std::bad_alloc&) {
      sys::FreeBig(p, Bytes);
    }
  }

 private:
  struct TBlock {
    void* p;
    size_t bytes;
  };
  static constexpr size_t kMaxKept = size_t(1) << 30;
  size_t keep_;
  size_t total_ = 0;  // bytes kept
  std::vector<TBlock> kept_;
};

inline TBlockPool& Pool() {
  static thread_local TBlockPool pool;
  return pool;
}

// A work array of trivial elements, not cleared; the large ones come from
// the pool above, the small ones from the heap.
template <class T>
class TWorkArray {
 public:
  TWorkArray() = default;
  TWorkArray(const TWorkArray&) = delete;
  TWorkArray& operator=(const TWorkArray&) = delete;
  ~TWorkArray() { Free(); }
  // False when the memory cannot be had.
  [[nodiscard]] bool Reset(size_t n) {
    Free();
    if (n == 0) return true;
    if (n > SIZE_MAX / sizeof(T)) return false;
    const size_t bytes = n * sizeof(T);
    if (bytes >= kBig) {
      p_ = static_cast<T*>(Pool().Take(bytes, bytes_));
      big_ = p_ != nullptr;
    }
    if (!p_) p_ = new (std::nothrow) T[n];
    return p_ != nullptr;
  }
  void Free() {
    if (big_)
      Pool().Give(p_, bytes_);
    else
      delete[] p_;
    p_ = nullptr;
    big_ = false;
    bytes_ = 0;
  }
  T* get() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }
  void Swap(TWorkArray& Other) {
    std::swap(p_, Other.p_);
    std::swap(bytes_, Other.bytes_);
    std::swap(big_, Other.big_);
  }

 private:
  static constexpr size_t kBig = size_t(256) << 10;
  T* p_ = nullptr;
  size_t bytes_ = 0;
  bool big_ = false;
};

// A list of trivial elements on a work array, growing by doubling.
template <class T>
class TWorkList {
 public:
  // Room for N elements; false when the memory cannot be had.
  [[nodiscard]] bool Reserve(size_t N) { return N <= cap_ || Move(N); }
  // False, the list unchanged, when the memory cannot be had.
  [[nodiscard]] bool Push(const T& V) {
    if (n_ == cap_ && !Move(std::max<size_t>(2 * cap_, 1024))) return false;
    a_[n_++] = V;
    return true;
  }
  T* data() const { return a_.get(); }
  size_t size() const { return n_; }
  [[nodiscard]] bool empty() const { return n_ == 0; }
  void Free() {
    a_.Free();
    n_ = cap_ = 0;
  }

 private:
  [[nodiscard]] bool Move(size_t Cap) {
    TWorkArray<T> b;
    if (Cap <= cap_ || !b.Reset(Cap)) return false;
    if (n_ > 0) std::memcpy(static_cast<void*>(b.get()), a_.get(), n_ * sizeof(T));
    a_.Swap(b);
    cap_ = Cap;
    return true;
  }
  TWorkArray<T> a_;
  size_t n_ = 0, cap_ = 0;
};

}  // namespace workblocks
