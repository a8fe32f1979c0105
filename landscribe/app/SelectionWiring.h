// The map window's side of the selection: its mouse tools and line commit
// call the selection's capture and clear routines, and the selection redraws
// the map and brings the main window back through the map window.
#pragma once

// Fills the mouse tools' and the commit's selection hooks and the
// selection's host. The main window calls it once when it is made.
void WireSelection();
