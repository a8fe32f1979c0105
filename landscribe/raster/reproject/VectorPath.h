// The choice between the plain and the vector forms of the resampling
// loops. The program is built for any x86-64 processor, so the vector forms
// are compiled for AVX2 alone (a function attribute) and taken only when the
// processor has it. Both forms give the same bytes: the vector forms do the
// same double operations in the same order, four cells at a time, except
// where they say how else they reach the same bytes. Each vector form
// clears the registers' upper halves (vzeroupper, which the compiler leaves
// out here) before it goes on in plain code or returns: left set, they made
// the program's other code run slower long after (a resampling by another
// library after an orthophoto took 1.6 times as long). (AVX-512
// forms were faster on their own but slowed the program's other vector
// code that ran after them.)
#pragma once

enum class TVectorUnit { Plain, Avx2 };

// The widest unit the processor has, within the limit.
TVectorUnit VectorUnit();
// Limits the units taken (none at the start), so that tests can run the
// plain forms on a processor that has AVX2.
void LimitVectorUnit(TVectorUnit Widest);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LS_HAVE_VECTOR_LOOPS 1
#define LS_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define LS_HAVE_VECTOR_LOOPS 0
#define LS_TARGET_AVX2
#endif
