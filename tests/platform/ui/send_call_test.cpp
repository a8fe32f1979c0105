#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ui/application.h"
#include "ui_test_app.h"

using namespace ui;

namespace {

// A worker that hands `count` calls over, each recording the thread it ran
// on, then says it is done.
struct Worker {
  std::vector<std::thread::id> ranOn;
  std::atomic<bool> done{false};
  std::thread thread;
  explicit Worker(int count, std::function<void()> last = {}) {
    thread = std::thread([this, count, last] {
      for (int i = 0; i < count; ++i) SendCall([this] { ranOn.push_back(std::this_thread::get_id()); });
      if (last) SendCall(last);
      done = true;
    });
  }
  ~Worker() { thread.join(); }
};

}  // namespace

TEST(SentCalls, RunOnTheGuiThreadFromEveryKindOfWait) {
  Application& app = uitest::App();
  const auto gui = std::this_thread::get_id();
  SendCall([&] { EXPECT_EQ(std::this_thread::get_id(), gui); });  // at once

  {  // ProcessMessages
    Worker w(3);
    while (!w.done) ProcessMessages();
    EXPECT_EQ(w.ranOn, std::vector<std::thread::id>(3, gui));
  }
  {  // a wait that runs nothing else
    Worker w(3);
    WaitRunningSentCalls([&] { return w.done.load(); });
    EXPECT_EQ(w.ranOn, std::vector<std::thread::id>(3, gui));
  }
  {  // the event loop, woken from its sleep
    Timer guard;  // ends the loop if the calls never run
    guard.SetInterval(5000);
    guard.OnTimer = [&] { app.Terminate(); };
    Worker w(3, [&] { app.Terminate(); });
    app.Run();
    EXPECT_EQ(w.ranOn, std::vector<std::thread::id>(3, gui));
  }
}

TEST(SentCalls, AnExceptionReachesTheSender) {
  uitest::App();
  std::atomic<bool> caught{false}, done{false};
  std::thread t([&] {
    try {
      SendCall([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    done = true;
  });
  WaitRunningSentCalls([&] { return done.load(); });
  t.join();
  EXPECT_TRUE(caught);
}
