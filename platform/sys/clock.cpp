/*
 * Reads the system's monotonic clock as milliseconds or nanoseconds, and sleeps.
 */
#include "platform/sys/clock.h"

#include <time.h>

namespace sys {

uint32_t TickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

int64_t PerformanceCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t PerformanceFrequency() { return 1000000000; }

void SleepMs(int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
  // nanosleep writes the time still unslept back into ts, so a wait interrupted by a signal
  // resumes.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace sys
