// The application object, the event loop, timers, keys, cursors and the
// screen: the parts of the window toolkit that are not controls.
//
// Without an Application (tools, the kernel's tests) nothing here needs a
// display: ProcessMessages does nothing, timers do not tick, and questions
// are recorded by the Interaction seam (interaction.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi {
class Bitmap;
}

namespace ui {

class Form;

// Shift state of key and mouse events (TShiftState bits).
enum ShiftFlags : uint32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using Shift = uint32_t;
enum class MouseButton { Left, Right, Middle };

// Windows virtual-key numbers.
enum VirtualKey : uint16_t {
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04,
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
  VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
  VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
  VK_INSERT = 0x2D, VK_DELETE = 0x2E,
  // '0'..'9' are 0x30..0x39 and 'A'..'Z' 0x41..0x5A.
  VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
  VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
  VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
  VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};
// Whether a key (virtual-key number) is held now (GetKeyState < 0); the
// mouse buttons and Shift, Ctrl and Alt are known, others are not tracked.
[[nodiscard]] bool KeyDown(uint16_t vk);

class Application {
 public:
  // Makes the toolkit's application object, or takes over the one made on
  // demand by drawing or by a window made earlier. Only one may exist.
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* Instance();

  std::string Title() const;
  void SetTitle(std::string_view title);
  // The window whose closing ends Run; the first form shown when not set.
  Form* MainForm() const { return mainForm_; }
  void SetMainForm(Form* f) { mainForm_ = f; }

  // Runs the event loop until Terminate (or the main form closes).
  void Run();
  void Terminate();
  [[nodiscard]] bool Terminated() const { return terminated_; }
  // Handles the pending events and returns.
  void ProcessMessages();
  // Brings a form's window to the front and activates it.
  void BringToFront(Form& f);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
};

// Whether an Application exists.
[[nodiscard]] bool ApplicationRunning();
// Lets the event loop handle what is pending; without an Application only
// the calls worker threads are waiting on run (see SendCall).
void ProcessMessages();
// Sleeps until something is to be handled (an event, a call a worker thread
// sends) or MaxMs milliseconds have passed, then handles what is pending:
// the wait of a caller polling a flag that an event sets, without spinning.
void ProcessMessagesWaiting(int MaxMs);
// What the program puts around the events that ProcessMessages and
// ProcessMessagesWaiting let through in the middle of its own work: Around
// is given the handling and calls it once. Empty: nothing is put around.
void SetMessagesAround(std::function<void(const std::function<void()>&)> Around);
// Runs `fn` later from the event loop (as a posted message). Without an
// Application it is kept until one processes messages.
void PostCall(std::function<void()> fn);

// The hand-over of a worker thread to the GUI thread (the thread that made
// the Application, or the main thread without one): runs `fn` there and
// returns once it has run. The GUI thread runs such calls from its event
// loop, from ProcessMessages (also without an Application) and while it
// waits in WaitRunningSentCalls; called on the GUI thread, `fn` runs at once.
// An exception thrown by `fn` is thrown again in the sending thread.
void SendCall(const std::function<void()>& fn);
// On the GUI thread: runs the calls worker threads are waiting on; true when
// one ran (a count, not a success: callers may drop it).
bool RunSentCalls();
// On the GUI thread: waits until `done` holds, running the calls worker
// threads send meanwhile (and nothing else), so that a worker that hands
// over can reach its end.
void WaitRunningSentCalls(const std::function<bool()>& done);

// A timer that calls OnTimer from the event loop every Interval ms while it
// is enabled (a timer set going before the Application exists ticks once it
// is enabled again).
class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  std::function<void()> OnTimer;

 private:
  void Restart();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int interval_ = 1000;
  bool enabled_ = true;
};

// Cursors: the standard numbers of the Windows toolkit, and custom cursors
// registered under positive numbers from pictures our own code draws.
enum CursorId : int {
  crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
  crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19,
  crHelp = -20, crHandPoint = -21, crSizeAll = -22,
};
// Registers (or replaces) cursor `number` (> 0): pixels of `transparent`
// are see-through, the hot spot is (hotX, hotY).
[[nodiscard]] bool RegisterCursor(int number, const gdi::Bitmap& picture, gdi::Color transparent, int hotX, int hotY);
[[nodiscard]] bool CursorRegistered(int number);
// The picture of custom cursor `number` as registered (see-through pixels
// white) and its hot spot; false when it is not registered.
[[nodiscard]] bool CursorPicture(int number, gdi::Bitmap& picture, gdi::Point& hot);
// The cursor shown over every window while not crDefault (Screen.Cursor):
// the hourglass of long operations.
void SetScreenCursor(int cursor);
int ScreenCursor();

// The screen.
int ScreenWidth();
int ScreenHeight();
// The rectangles of the monitors, in desktop coordinates.
std::vector<gdi::Rect> Monitors();
// Tests: Monitors() answers this list (which may be empty) instead of the
// desktop's, until ClearMonitorsForTest.
void SetMonitorsForTest(const std::vector<gdi::Rect>& list);
void ClearMonitorsForTest();
gdi::Point CursorPos();
void SetCursorPos(int x, int y);

// Starts a program, visible and detached (the program does not wait).
[[nodiscard]] bool StartProgram(const std::string& program, const std::vector<std::string>& args = {},
                  const std::string& dir = std::string());

}  // namespace ui
