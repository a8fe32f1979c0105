// The tool modes of the map window that the attribute view reads and
// raises.
#pragma once
#include <cstdint>

// A tool button was pressed or released: the next heartbeat poll reads the
// buttons again (1 the main window's, 2 the palette's).
extern int32_t ToolsChanged;
// The attribute view of the object under the cursor is on.
extern bool FlowInfoMode;
// The next poll brings the main window, which handles the keys, back to the
// front.
extern bool ShowMainFormRequest;
