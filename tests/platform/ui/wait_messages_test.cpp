// The wait of a caller polling a flag that an event sets: it sleeps until
// something arrives (a sent call wakes it at once) or the time is up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/application.h"
#include "ui_test_app.h"

using Clock = std::chrono::steady_clock;

TEST(WaitMessages, ASentCallWakesTheWaitAndTheTimeEndsIt) {
  uitest::App();
  bool flag = false;
  auto t0 = Clock::now();
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ui::SendCall([&] { flag = true; });
  });
  while (!flag) ui::ProcessMessagesWaiting(5000);
  worker.join();
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(4000));  // not the whole 5 s

  t0 = Clock::now();
  ui::ProcessMessagesWaiting(40);  // nothing comes: back after about 40 ms
  const auto waited = Clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(20));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));
}
