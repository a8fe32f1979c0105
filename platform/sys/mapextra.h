// Helpers for mapped views and files that grow through them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sys/file.h"

namespace sys {

// Maps the pages of [offset, offset + length) of a view in one go, ahead of
// sequential access, instead of one fault at a time. Only a hint: a range
// outside the view is clipped and failures are ignored.
void PrefaultView(const MappedView& view, size_t offset, size_t length, bool write);

// Gives the file disk blocks for [offset, offset + length), extending it
// when that lies past its end, so that writing through a mapping cannot
// fail for want of space. False when the space cannot be had; file systems
// that cannot reserve only get the length.
[[nodiscard]] bool ReserveFileSpace(File& file, int64_t offset, int64_t length);

}  // namespace sys
