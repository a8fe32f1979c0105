// The choice between the plain and the vector forms of the resampling
// loops. The program is built for any x86-64 processor, so the vector forms
// are compiled for their units alone (a function attribute) and taken only
// when the processor has them. Every form gives the same bytes: the vector
// forms do the same double operations in the same order, four or eight
// cells at a time.
#pragma once

enum class TVectorUnit { Plain, Avx2, Avx512 };

// The widest unit the processor has, within the limit.
TVectorUnit VectorUnit();
// Limits the units taken (none at the start), so that tests can run every
// form on a processor that has the wider ones.
void LimitVectorUnit(TVectorUnit Widest);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LS_HAVE_VECTOR_LOOPS 1
#define LS_TARGET_AVX2 __attribute__((target("avx2")))
#define LS_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512vl")))
#else
#define LS_HAVE_VECTOR_LOOPS 0
#define LS_TARGET_AVX2
#define LS_TARGET_AVX512
#endif
