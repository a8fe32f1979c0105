// Int64-keyed and string-keyed indices: a key maps to a 32-bit value and a
// present key is never replaced. No operation exposes an order, only
// equality of keys matters, so both are open-addressing hash tables with
// linear probing (deletion shifts the following entries back, leaving no
// tombstones).
#pragma once
#include <cstddef>
#include <cstdint>

namespace topo {

class TInt64Index {
 public:
  TInt64Index() = default;
  virtual ~TInt64Index();
  TInt64Index(const TInt64Index&) = delete;
  TInt64Index& operator=(const TInt64Index&) = delete;

  [[nodiscard]] bool Insert(uint64_t key, int32_t value);
  [[nodiscard]] bool Find(uint64_t key, int32_t* value) const;
  void Delete(uint64_t key);
  void Clear();
  int32_t Count() const { return int32_t(count_); }

 private:
  struct Slot {
    uint64_t key;
    int32_t value;
    uint32_t used;
  };
  size_t Home(uint64_t key) const;
  void Rehash(size_t capacity);

  Slot* slots_ = nullptr;
  size_t capacity_ = 0;  // a power of two, or 0
  size_t count_ = 0;
  int shift_ = 64;
};

class TStringIndex {
 public:
  TStringIndex() = default;
  virtual ~TStringIndex();
  TStringIndex(const TStringIndex&) = delete;
  TStringIndex& operator=(const TStringIndex&) = delete;

  // Keys are compared byte by byte, case-sensitive; the key is copied.
  [[nodiscard]] bool Insert(const char* key, int32_t value);
  [[nodiscard]] bool Find(const char* key, int32_t* value) const;
  void Delete(const char* key);
  void Clear();
  int32_t Count() const { return int32_t(count_); }

 private:
  static constexpr size_t kInline = 16;
  struct Slot {
    uint64_t hash;  // 0: empty
    uint32_t len;
    int32_t value;
    union {
      char in[kInline];  // keys of up to kInline bytes
      char* heap;
    } key;
  };
  size_t Lookup(const char* key, size_t len, uint64_t hash) const;  // capacity_ when absent
  void Rehash(size_t capacity);
  void FreeKeys();

  Slot* slots_ = nullptr;
  size_t capacity_ = 0;
  size_t count_ = 0;
  int shift_ = 64;
};

}  // namespace topo
