// Helpers shared by the layer's own sources (no toolkit type here either:
// the conversions that need one are declared in the sources that use them).
#pragma once
#include <cstdint>

namespace ui {

// Runs the calls posted before an Application existed.
void RunPosted();

// While set, KeyDown answers from this shift state (the state of a
// synthetic event being delivered); null: from the toolkit.
void SetSyntheticShift(const uint32_t* State);

}  // namespace ui
