// The choice between the plain and the vector forms of the resampling
// loops. The program is built for any x86-64 processor, so the vector forms
// are compiled for AVX2 (and one for AVX-512) alone (a function attribute)
// and taken only when the processor has it. All forms give the same bytes:
// the vector forms do the same double operations in the same order, four
// cells at a time, except where they say how else they reach the same
// bytes. Each vector form clears the registers' upper halves (vzeroupper,
// which the compiler leaves out here) before it goes on in plain code or
// returns: left set, they made the program's other code run slower long
// after (a resampling by another library after an orthophoto took 1.6
// times as long). (Earlier AVX-512 forms were faster on their own but
// slowed the program's other vector code that ran after them.) The AVX-512
// form of the grey sampling (sixteen cells of a run inside its block at a
// time, neighbours picked from 32 bytes of a row) keeps to registers 0 to
// 15, whose upper halves vzeroupper clears: OpenCV's resampling run after
// it takes as long as after the AVX2 forms.
#pragma once

// From the narrowest up: a unit includes the ones before it.
enum class TVectorUnit { Plain, Avx2, Avx512 };

// The widest unit the processor has, within the limit.
TVectorUnit VectorUnit();
// Limits the units taken (none at the start), so that tests can run the
// plain forms on a processor that has AVX2.
void LimitVectorUnit(TVectorUnit Widest);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define LS_HAVE_VECTOR_LOOPS 1
#define LS_TARGET_AVX2 __attribute__((target("avx2")))
#define LS_TARGET_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi")))
#else
#define LS_HAVE_VECTOR_LOOPS 0
#define LS_TARGET_AVX2
#define LS_TARGET_AVX512
#endif
