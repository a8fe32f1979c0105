// What the program does each time the event loop has handled everything and
// is about to wait (for the person, a timer, a call another thread sends).
#pragma once
#include <functional>

namespace ui {

// Fn from then on at each such wait, never inside itself; empty: nothing.
// Takes effect once there is an application.
void SetWhenIdle(std::function<void()> Fn);

}  // namespace ui
