/*
 * Thins out message handling inside long loops and holds work back while commands run. A count of
 * live TCommandRun objects decides whether a function runs now, waits in the queue or is refused.
 */
#include "landscribe/kernel/MessagePump.h"

#include <utility>
#include <vector>

#include "platform/sys/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

void PumpMessagesSometimes() {
  static int64_t last = 0;
  static const int64_t perSecond = sys::PerformanceFrequency();
  const int64_t now = sys::PerformanceCounter();
  // A zero last means nothing was pumped yet, so the first call goes through.
  if (last != 0 && perSecond > 0 && (now - last) * 1000000 / perSecond < kPumpMicros) return;
  ui::ProcessMessages();
  // Read anew, so time spent in the handlers does not count towards the next interval.
  last = sys::PerformanceCounter();
}

namespace {

int gCommandsRunning = 0;
std::vector<std::function<void()>>& Waiting() {
  static std::vector<std::function<void()>> w;
  return w;
}

}  // namespace

TCommandRun::TCommandRun() { ++gCommandsRunning; }

TCommandRun::~TCommandRun() {
  // Commands may nest: only the end of the outermost one releases the queue.
  if (--gCommandsRunning > 0 || Waiting().empty()) return;
  std::vector<std::function<void()>> w;
  // Emptying the shared queue first keeps a function from being posted twice.
  w.swap(Waiting());
  for (std::function<void()>& fn : w) ui::PostCall(std::move(fn));
}

bool CommandRuns() { return gCommandsRunning > 0; }

bool RefusedWhileCommandRuns() {
  if (gCommandsRunning == 0) return false;
  ui::MessageBox(kCommandBusyText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return true;
}

void AfterCommands(std::function<void()> Fn) {
  if (gCommandsRunning == 0) {
    Fn();
    return;
  }
  Waiting().push_back(std::move(Fn));
}

std::function<void()> WhenNoCommandRuns(std::function<void()> Fn) {
  return [Fn = std::move(Fn)] {
    if (!RefusedWhileCommandRuns()) Fn();
  };
}
