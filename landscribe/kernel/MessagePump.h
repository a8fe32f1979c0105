// Long loops over maps let pending window messages run after every step,
// but look at the event queue only every few milliseconds: a walk over a
// million objects then spends next to nothing on it and the windows still
// answer at once.
#pragma once
#include <cstdint>
#include <functional>

// Pending messages are handled at most this often (microseconds).
inline constexpr int64_t kPumpMicros = 20000;

// ui::ProcessMessages when kPumpMicros have passed since the last time.
void PumpMessagesSometimes();

// A command of a tool window (the utilities, the selected-objects window,
// the raster utilities) lets window messages through while it runs, so the
// person can reach the main window beneath it. What would close, replace or
// save the open maps there waits for the command instead: a save would
// write a half-done command into the user's files, a close would take the
// maps from under it. A command holds a TCommandRun for as long as it runs.
class TCommandRun {
 public:
  TCommandRun();
  ~TCommandRun();
  TCommandRun(const TCommandRun&) = delete;
  TCommandRun& operator=(const TCommandRun&) = delete;
};
[[nodiscard]] bool CommandRuns();
// Runs Fn at once when no command runs, else once the last one has ended,
// from the window loop (never inside the command's own handler).
void AfterCommands(std::function<void()> Fn);
inline constexpr const char* kCommandBusyText = "Дождитесь окончания выполняемой команды";
// True, with kCommandBusyText said, while a command runs: what would change
// the maps, the rasters or the selection under it is refused so, and so is
// a second command of another tool window.
[[nodiscard]] bool RefusedWhileCommandRuns();
// Fn as a command of a window button or menu item that waits for a running
// command: pressed while one runs, it says kCommandBusyText and does
// nothing. (The routine a wrapped item calls stays free for the commands
// that call it themselves.)
std::function<void()> WhenNoCommandRuns(std::function<void()> Fn);
