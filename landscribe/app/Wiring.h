// The one place that wires the program: the work objects, every window in
// the program's order, and every seam through which a lower unit reaches a
// window or service above it. main() calls WireProgram and UnwireProgram;
// the tests go through the same functions.
#pragma once

// Fills every seam of the program; no window needs to exist (a seam whose
// window is missing does what the program does without that window).
void WireSeams();
// Registers the work objects, makes every window (the main window first)
// and fills every seam.
void WireProgram();
// Frees the windows made by WireProgram, the main window and the work
// objects last.
void UnwireProgram();
