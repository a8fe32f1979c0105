#include "geokern/vector/indices.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "geokern/geokern.h"

namespace topo {
namespace {

// Keys are often two packed 32-bit numbers or small counters: a full
// avalanche mix spreads them before the top bits pick the slot.
inline uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

inline uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Hash of a string key, eight bytes at a time; never 0 (0 marks an empty
// slot).
inline __attribute__((always_inline)) uint64_t HashBytes(const char* p, size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ (n * 0xff51afd7ed558ccdull);
  while (n >= 8) {
    h = (h ^ Mix(Load64(p))) * 0x9fb21c651e98df25ull;
    p += 8;
    n -= 8;
  }
  if (n) {
    uint64_t t = 0;
    std::memcpy(&t, p, n);
    h = (h ^ Mix(t ^ (uint64_t(n) << 56))) * 0x9fb21c651e98df25ull;
  }
  h = Mix(h);
  return h ? h : 1;
}

// A zeroed block of n slots. Large tables ask for huge pages: a table of a
// million keys touched at random would otherwise take a page fault for every
// few entries while it is filled.
template <class Slot>
Slot* AllocSlots(size_t n) {
  constexpr size_t kHuge = size_t(2) << 20;
  size_t bytes = n * sizeof(Slot);
  void* p = nullptr;
  if (bytes >= kHuge) {
    if (posix_memalign(&p, kHuge, bytes) != 0) throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);
    std::memset(p, 0, bytes);
  } else {
    p = std::calloc(n, sizeof(Slot));
    if (!p) throw std::bad_alloc();
  }
  return static_cast<Slot*>(p);
}

constexpr size_t kMinCapacity = 16;
// A cleared table keeps its block up to this size; a larger one is freed.
constexpr size_t kKeepOnClear = 1024;

// Linear probing is fast up to three quarters full.
[[nodiscard]] inline bool NeedsGrow(size_t count, size_t capacity) { return (count + 1) * 4 > capacity * 3; }

inline int ShiftFor(size_t capacity) { return 64 - __builtin_ctzll(capacity); }

// Both tables probe linearly in a power-of-two block; `used` tells an
// occupied slot, `home` the slot its key hashes to.

// Moves a table into a fresh block of the new capacity. `home` reads the
// new shift.
template <class Slot, class Used, class Home>
void Regrow(Slot*& slots, size_t& capacity, int& shift, size_t new_capacity, Used used, Home home) {
  Slot* old = slots;
  size_t old_cap = capacity;
  slots = AllocSlots<Slot>(new_capacity);
  capacity = new_capacity;
  shift = ShiftFor(new_capacity);
  size_t mask = new_capacity - 1;
  for (size_t i = 0; i < old_cap; ++i) {
    if (!used(old[i])) continue;
    size_t j = home(old[i]);
    while (used(slots[j])) j = (j + 1) & mask;
    slots[j] = old[i];
  }
  std::free(old);
}

// Closes the hole an entry at i leaves: shifts back every following entry
// of the run that may move into it. Returns the slot left empty at the end.
template <class Slot, class Used, class Home>
inline size_t CloseHole(Slot* slots, size_t mask, size_t i, Used used, Home home) {
  for (size_t j = (i + 1) & mask; used(slots[j]); j = (j + 1) & mask) {
    // The entry at j stays when its home lies cyclically in (i, j].
    if (((j - home(slots[j])) & mask) < ((j - i) & mask)) continue;
    slots[i] = slots[j];
    i = j;
  }
  return i;
}

// Empties a table: a small block is kept and zeroed, a large one freed.
template <class Slot>
void ResetSlots(Slot*& slots, size_t& capacity, int& shift) {
  if (capacity > kKeepOnClear) {
    std::free(slots);
    slots = nullptr;
    capacity = 0;
    shift = 64;
  } else if (slots) {
    std::memset(slots, 0, capacity * sizeof(Slot));
  }
}

}  // namespace

// ---- TInt64Index

TInt64Index::~TInt64Index() { std::free(slots_); }

size_t TInt64Index::Home(uint64_t key) const { return size_t(Mix(key) >> shift_); }

void TInt64Index::Rehash(size_t capacity) {
  Regrow(
      slots_, capacity_, shift_, capacity, [](const Slot& s) { return s.used != 0; },
      [this](const Slot& s) { return Home(s.key); });
}

bool TInt64Index::Insert(uint64_t key, int32_t value) {
  if (NeedsGrow(count_, capacity_)) Rehash(capacity_ ? capacity_ * 2 : kMinCapacity);
  size_t mask = capacity_ - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!s.used) {
      s.key = key;
      s.value = value;
      s.used = 1;
      ++count_;
      return true;
    }
    if (s.key == key) return false;
  }
}

bool TInt64Index::Find(uint64_t key, int32_t* value) const {
  if (!count_) return false;
  size_t mask = capacity_ - 1;
  for (size_t i = Home(key);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.used) return false;
    if (s.key == key) {
      *value = s.value;
      return true;
    }
  }
}

void TInt64Index::Delete(uint64_t key) {
  if (!count_) return;
  size_t mask = capacity_ - 1;
  size_t i = Home(key);
  while (true) {
    if (!slots_[i].used) return;
    if (slots_[i].key == key) break;
    i = (i + 1) & mask;
  }
  i = CloseHole(
      slots_, mask, i, [](const Slot& s) { return s.used != 0; }, [this](const Slot& s) { return Home(s.key); });
  slots_[i].used = 0;
  --count_;
}

void TInt64Index::Clear() {
  ResetSlots(slots_, capacity_, shift_);
  count_ = 0;
}

// ---- TStringIndex

TStringIndex::~TStringIndex() {
  FreeKeys();
  std::free(slots_);
}

void TStringIndex::FreeKeys() {
  for (size_t i = 0; i < capacity_; ++i)
    if (slots_[i].hash && slots_[i].len > kInline) std::free(slots_[i].key.heap);
}

void TStringIndex::Rehash(size_t capacity) {
  Regrow(
      slots_, capacity_, shift_, capacity, [](const Slot& s) { return s.hash != 0; },
      [this](const Slot& s) { return size_t(s.hash >> shift_); });
}

inline __attribute__((always_inline)) size_t TStringIndex::Lookup(const char* key, size_t len, uint64_t hash) const {
  if (!count_) return capacity_;
  size_t mask = capacity_ - 1;
  if (len <= kInline) {
    // Inline keys are stored zero-padded: compared as one fixed-size block.
    char padded[kInline] = {};
    std::memcpy(padded, key, len);
    for (size_t i = size_t(hash >> shift_);; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.hash) return capacity_;
      if (s.hash == hash && s.len == len && std::memcmp(s.key.in, padded, kInline) == 0) return i;
    }
  }
  for (size_t i = size_t(hash >> shift_);; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (!s.hash) return capacity_;
    if (s.hash == hash && s.len == len && std::memcmp(s.key.heap, key, len) == 0) return i;
  }
}

bool TStringIndex::Insert(const char* key, int32_t value) {
  size_t len = std::strlen(key);
  if (len > UINT32_MAX) throw std::bad_alloc();
  uint64_t hash = HashBytes(key, len);
  if (Lookup(key, len, hash) != capacity_) return false;
  char* heap = nullptr;
  if (len > kInline) {
    heap = static_cast<char*>(std::malloc(len));
    if (!heap) throw std::bad_alloc();
    std::memcpy(heap, key, len);
  }
  if (NeedsGrow(count_, capacity_)) {
    try {
      Rehash(capacity_ ? capacity_ * 2 : kMinCapacity);
    } catch (...) {
      std::free(heap);
      throw;
    }
  }
  size_t mask = capacity_ - 1;
  size_t i = size_t(hash >> shift_);
  while (slots_[i].hash) i = (i + 1) & mask;
  Slot& s = slots_[i];
  s.hash = hash;
  s.len = uint32_t(len);
  s.value = value;
  if (heap)
    s.key.heap = heap;
  else {
    std::memset(s.key.in, 0, kInline);
    std::memcpy(s.key.in, key, len);
  }
  ++count_;
  return true;
}

bool TStringIndex::Find(const char* key, int32_t* value) const {
  size_t len = std::strlen(key);
  size_t i = Lookup(key, len, HashBytes(key, len));
  if (i == capacity_) return false;
  *value = slots_[i].value;
  return true;
}

void TStringIndex::Delete(const char* key) {
  size_t len = std::strlen(key);
  size_t i = Lookup(key, len, HashBytes(key, len));
  if (i == capacity_) return;
  if (slots_[i].len > kInline) std::free(slots_[i].key.heap);
  i = CloseHole(
      slots_, capacity_ - 1, i, [](const Slot& s) { return s.hash != 0; },
      [this](const Slot& s) { return size_t(s.hash >> shift_); });
  slots_[i].hash = 0;
  --count_;
}

void TStringIndex::Clear() {
  FreeKeys();
  ResetSlots(slots_, capacity_, shift_);
  count_ = 0;
}

}  // namespace topo

using topo::TInt64Index;
using topo::TStringIndex;

// No handler in these functions: an allocation failure leaves as the
// runtime's exception.
GK_API void* CreateII64() { return new TInt64Index; }
GK_ALIAS(CreateII64)
GK_API void FreeII64(void* h) { delete static_cast<TInt64Index*>(h); }
GK_ALIAS(FreeII64)
GK_API void ClearII64(void* h) { static_cast<TInt64Index*>(h)->Clear(); }
GK_ALIAS(ClearII64)
GK_API bool InsertII64(void* h, int64_t key, int32_t value) {
  return static_cast<TInt64Index*>(h)->Insert(uint64_t(key), value);
}
GK_ALIAS(InsertII64)
GK_API bool FindII64(void* h, int64_t key, int32_t* value) {
  return static_cast<TInt64Index*>(h)->Find(uint64_t(key), value);
}
GK_ALIAS(FindII64)
GK_API void DeleteII64(void* h, int64_t key) { static_cast<TInt64Index*>(h)->Delete(uint64_t(key)); }
GK_ALIAS(DeleteII64)
GK_API int32_t CountII64(void* h) { return static_cast<TInt64Index*>(h)->Count(); }
GK_ALIAS(CountII64)

GK_API void* CreateSI() { return new TStringIndex; }
GK_ALIAS(CreateSI)
GK_API void FreeSI(void* h) { delete static_cast<TStringIndex*>(h); }
GK_ALIAS(FreeSI)
GK_API void ClearSI(void* h) { static_cast<TStringIndex*>(h)->Clear(); }
GK_ALIAS(ClearSI)
GK_API bool InsertSI(void* h, const char* key, int32_t value) {
  return static_cast<TStringIndex*>(h)->Insert(key, value);
}
GK_ALIAS(InsertSI)
GK_API bool FindSI(void* h, const char* key, int32_t* value) {
  return static_cast<TStringIndex*>(h)->Find(key, value);
}
GK_ALIAS(FindSI)
GK_API void DeleteSI(void* h, const char* key) { static_cast<TStringIndex*>(h)->Delete(key); }
GK_ALIAS(DeleteSI)
GK_API int32_t CountSI(void* h) { return static_cast<TStringIndex*>(h)->Count(); }
GK_ALIAS(CountSI)
