/*
 * Yields the narrower of the processor's widest unit, detected once and kept, and an adjustable
 * process-wide limit.
 */
#include "landscribe/raster/reproject/VectorPath.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<TVectorUnit> gLimit{TVectorUnit::Avx512};

TVectorUnit ProcessorUnit() {
#if LS_HAVE_VECTOR_LOOPS
  // The processor's and the system's support both (the library asks both).
  static const TVectorUnit unit = [] {
    __builtin_cpu_init();
    // Must list every feature in LS_TARGET_AVX512, whose code may use them all; lacking one drops
    // to Avx2.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vbmi"))
      return TVectorUnit::Avx512;
    if (__builtin_cpu_supports("avx2")) return TVectorUnit::Avx2;
    return TVectorUnit::Plain;
  }();
  return unit;
#else
  return TVectorUnit::Plain;
#endif
}

}  // namespace

// Compares by enumerator order: an Avx512 processor limited to Avx2 gives Avx2, and a Plain one
// stays Plain.
TVectorUnit VectorUnit() { return std::min(ProcessorUnit(), gLimit.load(std::memory_order_relaxed)); }

void LimitVectorUnit(TVectorUnit Widest) { gLimit.store(Widest, std::memory_order_relaxed); }
