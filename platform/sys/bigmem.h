// Large work arrays: memory taken straight from the system, advised to be
// backed by large pages where the system offers them, so that touching tens
// of megabytes the first time costs a few hundred page faults instead of
// thousands.
#pragma once
#include <cstddef>

namespace sys {

// Zero-filled memory of at least Bytes (nullptr when there is none to be
// had or Bytes is 0), to be given back with FreeBig(p, Bytes).
void* AllocBig(size_t Bytes);
void FreeBig(void* p, size_t Bytes);

// Advises a block the caller already owns (from malloc or realloc) to be
// backed by large pages: a growing list of
// tens of megabytes is then faulted in a few hundred times, not thousands.
// Blocks under a few large pages are left alone.
void AdviseLargePages(void* p, size_t Bytes);

// Room for Count elements in a std::vector that grows to more than it has,
// the block advised to large pages before anything touches it (a resize
// afterwards then faults it in a few large pages at a time).
template <class V>
void ReserveLarge(V& Vec, size_t Count) {
  if (Count <= Vec.capacity()) return;
  Vec.reserve(Count);
  AdviseLargePages(Vec.data(), Vec.capacity() * sizeof(typename V::value_type));
}

}  // namespace sys
