// Seeded damage of valid files for the broken-input tests of the readers:
// bit flips, byte and integer overwrites (zero, all ones, huge values) at the
// offsets where counts and lengths live, every truncation of a small file,
// appended garbage and duplicated blocks. The same seed gives the same cases
// on every machine.
//
// A reader is run over each case under three guards: an alarm that ends the
// process with the case's name when a case does not return, a cap on the
// size of any single allocation made through operator new, and whatever the
// sanitizers catch. Define ROBUST_DEFINE_ALLOC_HOOK in exactly one source of
// a test executable before including this header to install the cap there;
// the definition does not depend on whether another source compiled into the
// same unit included the header first.
#ifndef LS_TESTS_ROBUST_MUTATE_H
#define LS_TESTS_ROBUST_MUTATE_H
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own entry (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#define ROBUST_MALLOC_HOOKS 1
#endif

namespace robust {

// splitmix64: small, fast and the same everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }

 private:
  uint64_t s_;
};

struct Case {
  std::string name;
  std::string bytes;
};

// The largest single allocation a reader may ask for while a guard is set;
// set by AllocCap, read by the operator new of the test executable.
inline std::atomic<size_t>& AllocLimit() {
  static std::atomic<size_t> limit{0};
  return limit;
}
inline std::atomic<size_t>& AllocTripped() {
  static std::atomic<size_t> size{0};
  return size;
}

// Under the address sanitizer every malloc is seen as well (pictures and
// other C allocations): one larger than the cap is remembered, though it
// cannot be refused there.
inline void MallocHook(const volatile void*, size_t n) {
  const size_t limit = AllocLimit().load(std::memory_order_relaxed);
  if (limit && n > limit && !AllocTripped()) AllocTripped() = n;
}
inline void FreeHook(const volatile void*) {}

class AllocCap {
 public:
  explicit AllocCap(size_t bytes) {
#ifdef ROBUST_MALLOC_HOOKS
    static const bool installed = (__sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook), true);
    (void)installed;
#endif
    AllocTripped() = 0;
    AllocLimit() = bytes;
  }
  ~AllocCap() { AllocLimit() = 0; }
  // The size of the first refused request, 0 when none was refused.
  size_t Tripped() const { return AllocTripped(); }
};

// The name of the case being run, written out when the alarm goes off.
inline char* CurrentCase() {
  static char name[256];
  return name;
}

inline void OnAlarm(int) {
  static const char msg[] = "\nreader did not return within the time limit on case: ";
  ssize_t r = write(2, msg, sizeof msg - 1);
  r = write(2, CurrentCase(), strnlen(CurrentCase(), 255));
  r = write(2, "\n", 1);
  (void)r;
  _exit(3);
}

// Ends the process with the current case's name should the cases take more
// than `seconds` together.
class Watchdog {
 public:
  explicit Watchdog(unsigned seconds) {
    std::signal(SIGALRM, OnAlarm);
    alarm(seconds);
  }
  ~Watchdog() {
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
  }
};

inline void PutBytes(std::string& b, size_t at, const void* v, size_t n) {
  if (at >= b.size()) return;
  std::memcpy(&b[at], v, std::min(n, b.size() - at));
}

// Cases made from a valid file. `fields` are offsets where counts, lengths
// and offsets lie: they get zero, -1, huge and off-by-one values as 32- and
// 64-bit integers. `count` random cases follow the deterministic ones.
// LS_ROBUST_SCALE=N multiplies the random cases (and moves the seeds), for
// long runs by hand; CI runs the fixed set.
inline size_t Scale(uint64_t& seed) {
  const char* e = std::getenv("LS_ROBUST_SCALE");
  const long n = e ? std::strtol(e, nullptr, 10) : 1;
  if (n <= 1) return 1;
  seed ^= uint64_t(n) * 0x9E3779B97F4A7C15ull;
  return size_t(n);
}

inline std::vector<Case> Mutations(const std::string& valid, uint64_t seed, size_t count,
                                   const std::vector<size_t>& fields = {}, size_t maxTruncations = 400) {
  count *= Scale(seed);
  std::vector<Case> out;
  Rng rng(seed);
  const size_t n = valid.size();
  // Truncations: every length of a small file, a spread of them otherwise.
  if (n <= maxTruncations) {
    for (size_t len = 0; len < n; ++len) out.push_back({"cut to " + std::to_string(len), valid.substr(0, len)});
  } else {
    for (size_t i = 0; i < maxTruncations; ++i) {
      // The first lengths one by one (heads), the rest anywhere in the file.
      const size_t len = i < maxTruncations / 3 ? i : rng.Below(n);
      out.push_back({"cut to " + std::to_string(len), valid.substr(0, len)});
    }
  }
  // Integer fields.
  const int64_t values64[] = {0, -1, 1, INT64_MAX, INT64_MIN, int64_t(n) + 1, int64_t(n) - 1, int64_t(n) * 2,
                              0x7FFFFFFF, 0x100000000ll};
  const int32_t values32[] = {0, -1, 1, INT32_MAX, INT32_MIN, 0x10000000, int32_t(n), int32_t(n) + 1, 65535,
                              0x40000000};
  for (size_t f : fields) {
    for (int32_t v : values32) {
      Case c{"int32 " + std::to_string(v) + " at " + std::to_string(f), valid};
      PutBytes(c.bytes, f, &v, 4);
      out.push_back(std::move(c));
    }
    for (int64_t v : values64) {
      Case c{"int64 " + std::to_string(v) + " at " + std::to_string(f), valid};
      PutBytes(c.bytes, f, &v, 8);
      out.push_back(std::move(c));
    }
  }
  if (n == 0) return out;
  for (size_t i = 0; i < count; ++i) {
    Case c{"", valid};
    std::string& b = c.bytes;
    const unsigned kind = unsigned(rng.Below(7));
    const size_t at = rng.Below(n);
    switch (kind) {
      case 0: {  // a few bit flips
        const size_t flips = 1 + rng.Below(4);
        for (size_t k = 0; k < flips; ++k) {
          const size_t p = rng.Below(n);
          b[p] = char(b[p] ^ (1 << rng.Below(8)));
        }
        c.name = "bit flips from seed index " + std::to_string(i);
        break;
      }
      case 1:
      case 2: {  // a byte or a run of bytes set to 0x00, 0xFF or random
        const unsigned char fill[] = {0x00, 0xFF, (unsigned char)rng.Next()};
        const unsigned char v = fill[rng.Below(3)];
        const size_t len = 1 + rng.Below(kind == 1 ? 1 : 16);
        for (size_t k = 0; k < len && at + k < n; ++k) b[at + k] = char(v);
        c.name = "overwrite " + std::to_string(len) + " at " + std::to_string(at) + " with " + std::to_string(v);
        break;
      }
      case 3: {  // a large or negative integer at a random or a field offset
        const size_t p = !fields.empty() && rng.Below(2) ? fields[rng.Below(fields.size())] : at;
        const int32_t v = rng.Below(2) ? int32_t(0x7FFFFFFF - rng.Below(16)) : -int32_t(rng.Below(1u << 30));
        PutBytes(b, p, &v, 4);
        c.name = "int " + std::to_string(v) + " at " + std::to_string(p);
        break;
      }
      case 4: {  // appended garbage
        const size_t len = 1 + rng.Below(200);
        for (size_t k = 0; k < len; ++k) b.push_back(char(rng.Next()));
        c.name = "append " + std::to_string(len) + " bytes";
        break;
      }
      case 5: {  // a block duplicated in place
        const size_t len = 1 + rng.Below(std::min<size_t>(n - at, 256));
        b.insert(at, valid.substr(at, len));
        c.name = "duplicate " + std::to_string(len) + " at " + std::to_string(at);
        break;
      }
      default: {  // a block removed from the middle
        const size_t len = 1 + rng.Below(std::min<size_t>(n - at, 64));
        b.erase(at, len);
        c.name = "remove " + std::to_string(len) + " at " + std::to_string(at);
        break;
      }
    }
    out.push_back(std::move(c));
  }
  return out;
}

// Runs read over every case, each under the allocation cap; the whole set
// must end within `seconds`. read returns normally or throws one of the
// reader's own failures, which it catches itself; anything else that
// escapes fails the test with the case's name.
inline void RunAll(const std::vector<Case>& cases, const std::function<void(const Case&)>& read,
                   size_t allocCap = size_t(256) << 20, unsigned seconds = 120) {
  uint64_t unused = 0;
  Watchdog dog(seconds * unsigned(Scale(unused)));
  for (const Case& c : cases) {
    std::strncpy(CurrentCase(), c.name.c_str(), 255);
    size_t tripped = 0;
    try {
      AllocCap cap(allocCap);
      read(c);
      tripped = cap.Tripped();
    } catch (const std::bad_alloc&) {
      tripped = AllocTripped();
      if (!tripped) ADD_FAILURE() << "out of memory on case: " << c.name;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unexpected exception " << e.what() << " on case: " << c.name;
    } catch (...) {
      ADD_FAILURE() << "unexpected exception on case: " << c.name;
    }
    if (tripped) ADD_FAILURE() << "allocation of " << tripped << " bytes on case: " << c.name;
  }
}

}  // namespace robust

#endif  // LS_TESTS_ROBUST_MUTATE_H

#if defined(ROBUST_DEFINE_ALLOC_HOOK) && !defined(LS_TESTS_ROBUST_ALLOC_HOOK)
#define LS_TESTS_ROBUST_ALLOC_HOOK
// Every operator new of the executable passes here; while a cap is set, a
// larger request is refused and remembered.
void* operator new(size_t n) {
  const size_t limit = robust::AllocLimit().load(std::memory_order_relaxed);
  if (limit && n > limit) {
    robust::AllocTripped() = n;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif
