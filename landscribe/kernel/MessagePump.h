// Long loops over maps let pending window messages run after every step,
// but look at the event queue only every few milliseconds: a walk over a
// million objects then spends next to nothing on it and the windows still
// answer at once.
#pragma once
#include <cstdint>

// Pending messages are handled at most this often (microseconds).
inline constexpr int64_t kPumpMicros = 20000;

// ui::ProcessMessages when kPumpMicros have passed since the last time.
void PumpMessagesSometimes();
