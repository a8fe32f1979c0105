// The one application object of the test program, made when a test first
// needs it (tests of the behaviour without an application run in a child
// process that never makes it).
#pragma once
#include "platform/ui/application.h"

namespace uitest {

inline ui::Application& App() {
  static int argc = 1;
  static char arg0[] = "tests_platform_ui";
  static char* argv[] = {arg0, nullptr};
  static ui::Application* app = new ui::Application(argc, argv);
  return *app;
}

}  // namespace uitest
