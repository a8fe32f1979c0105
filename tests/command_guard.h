// A test that writes into an open map of the project itself, or calls a
// routine that the program runs only inside a command, does so as a
// command does: inside a guard that keeps every open map (TMapGuard). The
// test build ends the process at a write into an open map outside one
// (TSFFile::CheckGuardedWrite), so that a command of the program that
// skips the guard is caught wherever a test runs it.
#pragma once
#include <gtest/gtest.h>

#include <utility>

#include "landscribe/mapstore/MapGuard.h"

namespace testguard {

// Runs F as a command over every open map and returns what F returns; the
// maps keep what F wrote unless a write failed (the guard then puts them
// back and tells it, as a command's guard does).
template <class F>
auto AsCommand(F&& Fn) -> decltype(Fn()) {
  TMapGuard guard;
  EXPECT_TRUE(guard.KeepOpenMaps());
  if constexpr (std::is_void_v<decltype(Fn())>) {
    std::forward<F>(Fn)();
    guard.Done();
  } else {
    auto result = std::forward<F>(Fn)();
    guard.Done();
    return result;
  }
}

}  // namespace testguard
