// The work of the main window's heartbeat (a tick every 50 ms) that is not
// the start-up, the mode poll or the redraw: the save button and the header
// copies of changed maps every 500 ms, the autosave, the pending copy of the
// object under edit. All periods are timed on MainClock, which grows by the
// timer's interval at every tick, never on the wall clock.
#pragma once
#include <cstdint>

#include "platform/ui/application.h"

namespace ui {
class SpeedButton;
}

extern int64_t LastSaveCheckTime;  // clock of the last save-button refresh
extern int64_t LastAutosaveTime;   // clock of the last autosave check
extern bool AutosaveBusy;          // an autosave runs: the heartbeat is silent
// A navigation key that arrived during a drawing pass, replayed by the
// heartbeat after it.
extern bool HeldKeyPending;
extern uint16_t HeldKey;
extern ui::Shift HeldShift;

// True when some open map (slots 1..Project.Count) has unsaved changes; a
// slot without a map object is skipped.
[[nodiscard]] bool AnyMapChanged();
// Every 500 ms: the save button follows AnyMapChanged, and the header copy
// of every map whose extent changed is read again.
void RefreshSaveState();
// An object is under edit or a line is being created: the autosave waits.
[[nodiscard]] bool EditInProgress();
// The autosave when its period has passed, no edit is in progress and no
// command of a tool window runs.
// Mode 0 does nothing but restarts the period; mode 1 offers the save
// prompt; mode 2 saves every changed map to its own files. The undo store
// is emptied only when every map was saved.
void AutosaveStep();
// The copy of the object under edit: the line is committed shifted by the
// copy offsets, with the attributes of the object it copies.
void PendingCopyStep();
// The copy offsets (screen pixels) as distances in the view's plane, with
// the offsets' signs.
void CopyOffsetsInPlane(int32_t OffsetX, int32_t OffsetY, double& DX, double& DY);
