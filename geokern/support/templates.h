// Small ownership templates the library's classes hold their parts through.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>

#include "geokern/api/support.h"

namespace support {

// Owns at most one object and deletes it when destroyed or reset.
template <class T>
class TPtr {
 public:
  TPtr() = default;
  explicit TPtr(T* p) : p_(p) {}
  virtual ~TPtr() { delete p_; }
  TPtr(const TPtr&) = delete;
  TPtr& operator=(const TPtr&) = delete;

  void Reset(T* p = nullptr) {
    if (p == p_) return;
    delete p_;
    p_ = p;
  }
  T* Release() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Growable array of plain elements in a block of the C allocator. Appending
// to a full array raises the capacity to (count + 1) * 5 / 4; resizing beyond
// the capacity raises it to n * 5 / 4; it never shrinks. New elements of a
// resize are not initialised.
template <class T>
class TArray {
  static_assert(std::is_trivially_copyable_v<T>, "TArray holds plain elements only");

 public:
  TArray() = default;
  virtual ~TArray() { std::free(data_); }
  TArray(const TArray&) = delete;
  TArray& operator=(const TArray&) = delete;

  // Returns the new element's 0-based index.
  int32_t Append(const T& v) {
    if (count_ == capacity_) Grow((int64_t(count_) + 1) * 5 / 4);
    data_[count_] = v;
    return count_++;
  }
  void Resize(int32_t n) {
    if (n < 0) n = 0;
    if (n > capacity_) Grow(int64_t(n) * 5 / 4);
    count_ = n;
  }
  void Clear() { count_ = 0; }

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  T& operator[](int32_t i) { return data_[i]; }
  const T& operator[](int32_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }

 private:
  void Grow(int64_t cap) {
    if (cap > std::numeric_limits<int32_t>::max()) cap = std::numeric_limits<int32_t>::max();
    void* p = std::realloc(data_, size_t(cap) * sizeof(T));
    if (!p) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    capacity_ = int32_t(cap);
  }

  int32_t count_ = 0;
  int32_t capacity_ = 0;
  T* data_ = nullptr;
};

// Growable byte buffer in a block of the C allocator.
class TBuffer {
 public:
  TBuffer() = default;
  virtual ~TBuffer() { std::free(data_); }
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  // Beyond the capacity it grows to n * 3 / 2. True with the size set to n
  // when the block exists afterwards; otherwise (the allocator failed, or a
  // never-allocated buffer is resized to 0) capacity and size become 0.
  [[nodiscard]] bool Resize(size_t n) {
    if (n > capacity_) {
      size_t cap = n > std::numeric_limits<size_t>::max() / 3 ? n : n * 3 / 2;
      void* p = std::realloc(data_, cap);
      if (p) {
        data_ = static_cast<unsigned char*>(p);
        capacity_ = cap;
      }
      else {
        std::free(data_);
        data_ = nullptr;
      }
    }
    if (!data_) {
      capacity_ = size_ = 0;
      return false;
    }
    size_ = n;
    return true;
  }

  size_t Size() const { return size_; }
  size_t Capacity() const { return capacity_; }
  unsigned char* Data() { return data_; }
  const unsigned char* Data() const { return data_; }

 private:
  size_t capacity_ = 0;
  size_t size_ = 0;
  unsigned char* data_ = nullptr;
};

// Releases the held interface when destroyed.
template <class I>
class TAutoRelease {
 public:
  explicit TAutoRelease(I* p = nullptr) : p_(p) {}
  virtual ~TAutoRelease() {
    if (p_) p_->Release();
  }
  TAutoRelease(const TAutoRelease&) = delete;
  TAutoRelease& operator=(const TAutoRelease&) = delete;
  I* Get() const { return p_; }
  I* operator->() const { return p_; }
  // Releases the interface held so far and holds p (which already carries
  // the reference this holder gives back).
  void Reset(I* p = nullptr) {
    if (p_) p_->Release();
    p_ = p;
  }

 private:
  I* p_;
};

// Owns a C stream that is already open, and closes it.
class TFile {
 public:
  explicit TFile(std::FILE* f) : f_(f) {}
  virtual ~TFile() {
    if (f_) std::fclose(f_);
  }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  std::FILE* Get() const { return f_; }
  // The stream's length in bytes; its position is kept.
  int64_t Length() const {
    off_t pos = ftello(f_);
    if (pos < 0 || fseeko(f_, 0, SEEK_END) != 0) return -1;
    off_t end = ftello(f_);
    fseeko(f_, pos, SEEK_SET);
    return int64_t(end);
  }

 private:
  std::FILE* f_;
};

}  // namespace support
