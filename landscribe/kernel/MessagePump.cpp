#include "landscribe/kernel/MessagePump.h"

#include "platform/sys/clock.h"
#include "platform/ui/application.h"

void PumpMessagesSometimes() {
  static int64_t last = 0;
  static const int64_t perSecond = sys::PerformanceFrequency();
  const int64_t now = sys::PerformanceCounter();
  if (last != 0 && perSecond > 0 && (now - last) * 1000000 / perSecond < kPumpMicros) return;
  ui::ProcessMessages();
  last = sys::PerformanceCounter();
}
