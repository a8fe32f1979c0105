// The processor's vector instructions, for the loops compiled for the wider
// units alone and taken only where the processor has them.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// GCC 12 warns of the AVX-512 forms' own deliberately undefined sources
// (its bug 105593) where they are inlined.
#if defined(__clang__)
#include <immintrin.h>
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
#endif
