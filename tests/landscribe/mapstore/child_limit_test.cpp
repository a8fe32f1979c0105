// The kill-while-saving helper tells a child killed among its saves from one
// that ended any other way, so that the tests built on it cannot pass on a
// child that stopped by itself.
#include <gtest/gtest.h>

#include <string>

#include "child_limit.h"

namespace {

TEST(KillWhileSaving, TrueOnlyForAChildKilledAfterItToldItWasReady) {
  struct TCase {
    std::string Name;
    std::function<void(const std::function<void()>& Ready)> Saves;
    bool Killed;
    bool Exited;  // the status says the child exited, with code Code
    int Code;
  };
  const TCase cases[] = {
      {"saves on until killed",
       [](const std::function<void()>& Ready) {
         Ready();
         for (;;) usleep(1000);
       },
       true, false, 0},
      {"ends by itself after telling", [](const std::function<void()>& Ready) { Ready(); }, false, true, 0},
      {"fails after telling",
       [](const std::function<void()>& Ready) {
         Ready();
         _exit(3);
       },
       false, true, 3},
      {"ends by another signal",
       [](const std::function<void()>& Ready) {
         Ready();
         std::signal(SIGTERM, SIG_DFL);
         raise(SIGTERM);
         for (;;) usleep(1000);
       },
       false, false, 0},
  };
  for (const TCase& c : cases) {
    int status = 12345;
    // The delay lets a child that ends by itself do so before the kill.
    EXPECT_EQ(KillWhileSaving(50000, &status, c.Saves), c.Killed) << c.Name;
    ASSERT_NE(status, -1) << c.Name;
    EXPECT_EQ(WIFEXITED(status), c.Exited) << c.Name;
    if (c.Exited) {
      EXPECT_EQ(WEXITSTATUS(status), c.Code) << c.Name;
    }
    EXPECT_EQ(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, c.Killed) << c.Name;
  }
  // A child that never tells is not one killed among its saves, and has no
  // status to give.
  int status = 12345;
  EXPECT_FALSE(KillWhileSaving(0, &status, [](const std::function<void()>&) {}));
  EXPECT_EQ(status, -1);
}

}  // namespace
