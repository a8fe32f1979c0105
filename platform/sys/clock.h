// Time: the millisecond tick and the high-resolution counter.
#pragma once
#include <cstdint>

namespace sys {

// Milliseconds since an arbitrary start, wrapping at 2^32 like GetTickCount.
uint32_t TickCount();
// A monotonic counter and its ticks per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();
void SleepMs(int ms);

}  // namespace sys
