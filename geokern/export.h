// How geokern exports its functions: plain C names with default visibility,
// everything else hidden. Each vector-family function is exported a second
// time under its name with a leading underscore, at the same address.
#pragma once

// The visibility is written as a standard attribute so that [[nodiscard]]
// may follow it on a declaration for both compilers.
#define GK_API extern "C" [[gnu::visibility("default")]]

// Place after the definition of `name` (in the same translation unit).
#define GK_ALIAS(name) \
  extern "C" __attribute__((visibility("default"), alias(#name))) decltype(name) _##name;

// Classes whose objects cross the boundary (exceptions) keep default
// visibility so that type identity holds on both sides.
#define GK_CLASS __attribute__((visibility("default")))
