// The watch on the first complete picture, for timing the program's start
// from outside. A drawing pass copies its partial picture to the window as
// it goes, so nothing on the screen tells when the first picture of the maps
// opened at start is whole; the start-up benchmark needs that moment (and a
// digest of the picture, to show that speed work leaves it as it was). The
// main block installs the watch only when LANDSCRIBE_FIRST_PICTURE is set
// in the environment; a person's run never has it.
#pragma once
#include <cstdint>
#include <functional>

struct TFirstPicture {
  int32_t Width = 0, Height = 0;  // of the back buffer
  uint64_t Digest = 0;            // FNV-1a over the back buffer's pixel bytes, row by row
  int64_t Changed = 0;            // pixels other than the map background
};

// The back buffer as it stands.
[[nodiscard]] TFirstPicture DescribeBackBuffer();
// Done runs once, after the first pass that drew with a map open and was
// not stopped (a pass stopped by a resize or a redraw does not count; the
// next one may). Keeps whatever already watches the passes.
void WatchFirstPicture(std::function<void()> Done);
// From the environment's LANDSCRIBE_FIRST_PICTURE: unset or empty, nothing.
// Else the first picture is told on standard error ("first picture" at
// once, then "first picture W x H digest D changed N"), and with "quit" the
// main window is then closed as the person would close it.
void WatchFirstPictureFromEnvironment();
