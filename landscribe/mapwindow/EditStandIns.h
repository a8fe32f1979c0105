// What the heartbeat and the tool palette call of the editing parts of the
// map window that are not built yet: the commit of a created line, the
// write-back of an edited object and the code dialog. Each is the least its
// callers need: the commit and the write-back record the call and end the
// edit, the code dialog answers through a replaceable function (cancelled by
// default). The real routines replace these under the same names.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Writes the line under construction as a new object shifted by (dX, dY)
// in map units; true when an object was written.
bool CommitEditedLine(double dX, double dY);
// Writes the edited line back into the active object; true when written.
bool FinishEditedObject();
// The code dialog: true for OK with the 8-character code and the
// localisation's item index (0 point, 1 line, 2 area, 3 caption).
extern std::function<bool(std::string& Code, int32_t& LocIndex)> AskObjectCode;

// Calls seen by the stand-ins, with the last offsets of the commit.
struct TEditStandInCalls {
  int32_t Commits = 0;
  int32_t Finishes = 0;
  double LastDX = 0, LastDY = 0;
};
extern TEditStandInCalls EditStandInCalls;
