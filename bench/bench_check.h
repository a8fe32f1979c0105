// What a benchmark does when a step of its setup fails outside a benchmark's
// own body (static data, builders shared by several benchmarks): it stops
// with a message naming the step, since a time measured on a half-made input
// means nothing. Inside a benchmark's body, state.SkipWithError says it
// instead and lets the other benchmarks of the program run.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace benchcheck {

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

inline void Must(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace benchcheck
