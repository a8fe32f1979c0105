#include "platform/sys/bigmem.h"

#include <sys/mman.h>

#include <cstdint>

namespace sys {

namespace {
// Below this the ordinary allocator serves as well.
constexpr size_t kLargePage = size_t(2) << 20;
}  // namespace

void* AllocBig(size_t Bytes) {
  if (Bytes == 0 || Bytes > SIZE_MAX - 2 * kLargePage) return nullptr;
  // Room to start on a large-page boundary; the slack at both ends is given
  // back at once.
  const size_t want = (Bytes + kLargePage - 1) / kLargePage * kLargePage;
  const size_t span = want + kLargePage;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (base + kLargePage - 1) / kLargePage * kLargePage;
  if (start > base) munmap(raw, start - base);
  const uintptr_t end = base + span, used = start + want;
  if (end > used) munmap(reinterpret_cast<void*>(used), end - used);
  void* p = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
  madvise(p, want, MADV_HUGEPAGE);  // only advice: without it the pages are small
#endif
  return p;
}

void AdviseLargePages(void* p, size_t Bytes) {
#ifdef MADV_HUGEPAGE
  if (!p || Bytes < 2 * kLargePage) return;
  // Whole small pages around the block: a large block from malloc is a
  // mapping of its own, and advice on all of it leaves it one mapping, which
  // realloc can still move without copying.
  constexpr uintptr_t kPage = 4096;
  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  const uintptr_t start = base / kPage * kPage;
  const uintptr_t end = (base + Bytes + kPage - 1) / kPage * kPage;
  madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)p, (void)Bytes;
#endif
}

void FreeBig(void* p, size_t Bytes) {
  if (!p || Bytes == 0) return;
  const size_t want = (Bytes + kLargePage - 1) / kLargePage * kLargePage;
  munmap(p, want);
}

}  // namespace sys
