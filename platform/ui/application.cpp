/*
 * Ties the program to one Qt application and translates Qt's keys, cursors and screens to and from
 * Windows-style numbers. Two queues feed the GUI thread: functions posted while there is no
 * Application wait in Posted() for RunPosted, and calls from worker threads wait in g_sent until
 * RunSentCalls runs them and releases the sender. g_app and g_guiThread decide which path a call
 * takes; the Application constructor sets both once Qt is ready. Waiting functions combine Qt's
 * own sleep with g_sentCv, so a worker's call can end either kind of wait.
 */
#include "platform/ui/application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/gdi/bitmap.h"
#include "platform/sys/codepage.h"
#include "platform/sys/process.h"
#include "platform/ui/controls.h"
#include "platform/ui/idle.h"
#include "platform/ui/ui_private.h"

namespace ui {

namespace {

Application* g_app = nullptr;
// Made while static objects are built, on the main thread; the Application
// takes it over for the thread that makes it.
std::thread::id g_guiThread = std::this_thread::get_id();

[[nodiscard]] bool OnGuiThread() { return std::this_thread::get_id() == g_guiThread; }

// A call a worker thread waits on (SendCall).
struct SentCall {
  // Points at the sender's function, which stays valid because SendCall does not return before
  // done is set.
  const std::function<void()>* fn = nullptr;
  // Guarded by g_sentMutex. The error is stored before done is set, so a sender that sees done
  // also sees the error.
  bool done = false;
  std::exception_ptr error;
};
std::mutex g_sentMutex;
std::condition_variable g_sentCv;  // a call was sent, or one has run
// Oldest first, guarded by g_sentMutex. The entries live on the stacks of the waiting senders; the
// queue does not own them.
std::deque<SentCall*> g_sent;

// Built on first use, so code running while static objects are built can already queue into it.
std::vector<std::function<void()>>& Posted() {
  static std::vector<std::function<void()>> q;
  return q;
}

}  // namespace

QString ToQ(std::string_view cp1251) { return QString::fromStdU16String(sys::Cp1251ToUtf16(cp1251)); }
std::string FromQ(const QString& s) { return sys::Utf16ToCp1251(s.toStdU16String()); }

// --- Application -------------------------------------------------------------

namespace {
void ConnectWhenIdle();
}  // namespace

struct Application::Impl {
  // Stays null when the constructor takes over an application made earlier; the destructor then
  // leaves that one alive.
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QTranslator> standardTexts;
};

namespace {

// The toolkit's application object made on demand (by drawing or by a
// window made before the Application): one that can hold windows.
void MakeToolkitApplication() {
  // QApplication keeps referring to argc and argv for as long as it lives, so they must be static,
  // not locals.
  static int argc = 1;
  static char arg0[] = "landscribe";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives for the run
  (void)app;
}

// Runs while static objects are built, so gdi knows the maker before main starts.
const bool g_makerRegistered = [] {
  gdi::SetApplicationMaker(&MakeToolkitApplication);
  return true;
}();

}  // namespace

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
  (void)g_makerRegistered;
  // Checked before anything of Qt is touched. A throwing constructor runs no destructor, so g_app
  // keeps pointing at the first object.
  if (g_app) throw std::logic_error("there is one application object");
  if (QCoreApplication::instance()) {
    // Made on demand before: take it over when it can hold windows.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      throw std::logic_error("the application object must be made before anything draws text");
  } else {
    // With no platform chosen and no display to connect to, Qt would abort at start; the offscreen
    // platform lets the program run without one.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    impl_->app = std::make_unique<QApplication>(argc, argv);
  }
  // By default Qt leaves exec once the last window closes; here that must not end the run.
  QApplication::setQuitOnLastWindowClosed(false);
  // The toolkit's own windows and buttons (file, folder, colour and font
  // dialogs, the buttons of message boxes) speak Russian like the rest of
  // the program, whatever language the system is set to. Without the
  // installed catalogue they stay in English.
  impl_->standardTexts = std::make_unique<QTranslator>();
  // A translator that loaded nothing is dropped, so the destructor removes only one that was
  // installed.
  if (impl_->standardTexts->load(QStringLiteral("qt_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(impl_->standardTexts.get());
  else
    impl_->standardTexts.reset();
  // Number text never depends on the locale the toolkit takes from the
  // environment.
  setlocale(LC_NUMERIC, "C");
  // From here OnGuiThread means the thread building this object, and g_app opens the paths that
  // use the event loop. The idle hook comes last because it needs the dispatcher that QApplication
  // has made.
  g_guiThread = std::this_thread::get_id();
  g_app = this;
  ConnectWhenIdle();
}

// The order matters: g_app is cleared first so that later calls take the paths for no Application,
// posted functions are dropped without running, and the translator is removed while the Qt
// application still exists.
Application::~Application() {
  g_app = nullptr;
  Posted().clear();
  if (impl_->standardTexts) QCoreApplication::removeTranslator(impl_->standardTexts.get());
  impl_->standardTexts.reset();
  impl_->app.reset();
}

Application* Application::Instance() { return g_app; }

std::string Application::Title() const { return FromQ(QApplication::applicationDisplayName()); }
void Application::SetTitle(std::string_view title) { QApplication::setApplicationDisplayName(ToQ(title)); }

// Clearing terminated_ lets Run be called again after Terminate. Functions posted before the
// Application existed run here, ahead of the loop.
void Application::Run() {
  terminated_ = false;
  if (mainForm_ && !mainForm_->Visible()) mainForm_->Show();
  RunPosted();
  QApplication::exec();
}

void Application::Terminate() {
  terminated_ = true;
  QCoreApplication::quit();
}

// Calls from workers go first, so blocked senders are released before Qt's events are handled.
void Application::ProcessMessages() {
  RunSentCalls();
  RunPosted();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  RunPosted();
}

void Application::BringToFront(Form& f) { f.BringToFront(); }

bool ApplicationRunning() { return g_app != nullptr; }

namespace {
std::function<void(const std::function<void()>&)>& MessagesAround() {
  static std::function<void(const std::function<void()>&)> around;
  return around;
}
// Handle, inside what the program puts around it.
void Around(const std::function<void()>& Handle) {
  // The inner call fetches the stored wrapper and the outer one runs it. Handle then runs only if
  // the wrapper calls it.
  if (MessagesAround())
    MessagesAround()(Handle);
  else
    Handle();
}
}  // namespace

void SetMessagesAround(std::function<void(const std::function<void()>&)> Around) {
  MessagesAround() = std::move(Around);
}

namespace {
std::function<void()>& WhenIdle() {
  static std::function<void()> fn;
  return fn;
}
// Connects the loop's wait to WhenIdle once the dispatcher exists.
void ConnectWhenIdle() {
  // Remembers the dispatcher already connected; without it the constructor and SetWhenIdle would
  // each add a connection, and the idle function would run twice before one sleep.
  static QAbstractEventDispatcher* connected = nullptr;
  QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
  if (d == nullptr || d == connected) return;
  connected = d;
  QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, [] {
    // If the idle function runs the event loop itself, the signal arrives again inside it; the
    // flag stops it from entering itself.
    static bool running = false;
    if (running || !WhenIdle()) return;
    running = true;
    try {
      WhenIdle()();
    } catch (...) {
      // Cleared on an exception too, or the idle function would never run again.
      running = false;
      throw;
    }
    running = false;
  });
}
}  // namespace

// Works before the dispatcher exists: the function is stored, and the constructor connects later.
// The connected lambda reads WhenIdle() each time, so a replacement needs no new connection.
void SetWhenIdle(std::function<void()> Fn) {
  WhenIdle() = std::move(Fn);
  ConnectWhenIdle();
}

void ProcessMessages() {
  Around([] {
    if (g_app)
      g_app->ProcessMessages();
    else
      RunSentCalls();
  });
}

namespace {
void ProcessMessagesWaitingNow(int MaxMs) {
  if (g_app) {
    g_app->ProcessMessages();
    // The timer bounds the sleep; a sent call wakes the loop (SendCall).
    QTimer bound;
    // The timeout is itself an event, so it ends WaitForMoreEvents: with MaxMs 50 and nothing else
    // happening, the sleep lasts about 50 ms. Being a local, the timer leaves no late timeout
    // behind when something else wakes the loop first.
    bound.setSingleShot(true);
    bound.start(MaxMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    g_app->ProcessMessages();
    return;
  }
  // A call that ran may have changed what the caller polls, so it returns without sleeping.
  if (RunSentCalls()) return;
  {
    std::unique_lock<std::mutex> lock(g_sentMutex);
    // The condition is tested under the lock before sleeping, so a call queued since the check
    // above ends the wait at once.
    g_sentCv.wait_for(lock, std::chrono::milliseconds(MaxMs), [] { return !g_sent.empty(); });
  }
  RunSentCalls();
}
}  // namespace

void ProcessMessagesWaiting(int MaxMs) {
  if (!OnGuiThread()) return;
  // A negative limit counts as 0.
  MaxMs = std::max(MaxMs, 0);
  Around([MaxMs] { ProcessMessagesWaitingNow(MaxMs); });
}

void RunPosted() {
  if (!g_app) return;
  // The queue is moved out first, so nothing a function does to Posted() can disturb the loop
  // walking q. The clear puts the moved-from vector into a known empty state.
  auto q = std::move(Posted());
  Posted().clear();
  for (auto& fn : q)
    if (fn) fn();
}

void PostCall(std::function<void()> fn) {
  if (!fn) return;
  if (!g_app) {
    Posted().push_back(std::move(fn));
    return;
  }
  // The function runs on a later pass of the loop, not inside this call. With qApp as context it
  // runs in that object's thread, and is dropped if the object is destroyed first.
  QTimer::singleShot(0, qApp, std::move(fn));
}

void SendCall(const std::function<void()>& fn) {
  if (!fn) return;
  // Queueing here would wait forever, since the thread that has to run the queue would be the one
  // waiting.
  if (OnGuiThread()) {
    fn();
    return;
  }
  // Lives on this stack while g_sent points at it, so this function must not leave before done is
  // set.
  SentCall call;
  call.fn = &fn;
  {
    std::lock_guard<std::mutex> lock(g_sentMutex);
    g_sent.push_back(&call);
  }
  g_sentCv.notify_all();
  // Wakes an event loop that sleeps; the GUI thread's own waits see the queue.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { RunSentCalls(); }, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(g_sentMutex);
  // The condition covers a call that has already run before the wait begins, and wake-ups meant
  // for other senders, since all share one condition variable.
  g_sentCv.wait(lock, [&] { return call.done; });
  if (call.error) std::rethrow_exception(call.error);
}

bool RunSentCalls() {
  if (!OnGuiThread()) return false;
  bool ran = false;
  // Runs until the queue is empty, including calls that arrive meanwhile. The lock is released
  // before each call, so workers can queue others while it runs, and the call may itself reach
  // RunSentCalls.
  for (;;) {
    SentCall* call;
    {
      std::lock_guard<std::mutex> lock(g_sentMutex);
      if (g_sent.empty()) break;
      call = g_sent.front();
      g_sent.pop_front();
    }
    try {
      (*call->fn)();
    } catch (...) {
      // Kept for the sender; if it escaped here, done would stay false and the sender would wait
      // forever.
      call->error = std::current_exception();
    }
    {
      // Once done is visible the sender may return and its SentCall is gone, so call must not be
      // touched after this block. The notification uses only the global g_sentCv.
      std::lock_guard<std::mutex> lock(g_sentMutex);
      call->done = true;
    }
    g_sentCv.notify_all();
    ran = true;
  }
  return ran;
}

void WaitRunningSentCalls(const std::function<bool()>& done) {
  // The worker's end is not signalled here, so the wait looks again every
  // millisecond; a sent call wakes it at once.
  while (!done()) {
    // After running a call, done is asked again at once, as that call may have been the last thing
    // the worker needed.
    if (RunSentCalls()) continue;
    std::unique_lock<std::mutex> lock(g_sentMutex);
    g_sentCv.wait_for(lock, std::chrono::milliseconds(1), [] { return !g_sent.empty(); });
  }
}

// --- Timer -------------------------------------------------------------------

struct Timer::Impl {
  QTimer timer;
};

Timer::Timer() : impl_(std::make_unique<Impl>()) {
  // OnTimer is looked up at each tick, so it may be set or replaced after construction. The lambda
  // holds this, so the object must stay at its address.
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
    if (OnTimer) OnTimer();
  });
  Restart();
}

Timer::~Timer() { impl_->timer.stop(); }

void Timer::SetInterval(int ms) {
  interval_ = ms;
  // The count starts afresh: changing 1000 to 500 after 900 ms gives the next tick 500 ms from
  // now, not at once.
  Restart();
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  Restart();
}

void Timer::Restart() {
  // An interval of 0 or less leaves the timer stopped, although a QTimer set to 0 would tick on
  // each pass of the loop.
  impl_->timer.stop();
  // Without an application there is no event loop to tick in.
  if (enabled_ && interval_ > 0 && QCoreApplication::instance()) {
    impl_->timer.setInterval(interval_);
    impl_->timer.start();
  }
}

// --- Keys --------------------------------------------------------------------

namespace {
// The shift state of the synthetic event being delivered, if any.
const Shift* g_syntheticShift = nullptr;
}  // namespace

// Only the pointer is kept, so State must stay valid until this is called again with another
// pointer or null.
void SetSyntheticShift(const Shift* State) { g_syntheticShift = State; }

bool KeyDown(uint16_t vk) {
  if (!g_app) return false;
  // A synthetic state replaces the real keyboard and mouse entirely. With ssShift | ssLeft, which
  // is 9, VK_SHIFT gives 9 & 1 and is held, while VK_CONTROL gives 9 & 4 = 0 and is not.
  if (g_syntheticShift) {
    const Shift s = *g_syntheticShift;
    switch (vk) {
      case VK_SHIFT: return s & ssShift;
      case VK_CONTROL: return s & ssCtrl;
      case VK_MENU: return s & ssAlt;
      case VK_LBUTTON: return s & ssLeft;
      case VK_RBUTTON: return s & ssRight;
      case VK_MBUTTON: return s & ssMiddle;
    }
    return false;
  }
  // Asks the window system for the modifiers held now; the mouse buttons are as of the events Qt
  // has processed so far.
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons b = QGuiApplication::mouseButtons();
  switch (vk) {
    case VK_SHIFT: return m & Qt::ShiftModifier;
    case VK_CONTROL: return m & Qt::ControlModifier;
    case VK_MENU: return m & Qt::AltModifier;
    case VK_LBUTTON: return b & Qt::LeftButton;
    case VK_RBUTTON: return b & Qt::RightButton;
    case VK_MBUTTON: return b & Qt::MiddleButton;
  }
  return false;
}

// ssDouble is never set here, as Qt's button mask has no such state.
Shift ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  Shift s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

uint16_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers m, uint32_t nativeScanCode) {
  const bool keypad = m & Qt::KeypadModifier;
  // Qt's digit codes equal ASCII: 7 is 0x37 on the main row, and 0x60 + 7 = 0x67 on the keypad.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return uint16_t(keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : qtKey);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return uint16_t(qtKey);
  // Both ranges are contiguous, so F5 becomes 0x70 + 4 = 0x74.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return uint16_t(VK_F1 + (qtKey - Qt::Key_F1));
  switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    // Qt reports Shift+Tab as Key_Backtab, but it is the same key.
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    // On a US layout plus is Shift with the equals key, so off the keypad both give VK_OEM_PLUS.
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Semicolon: return VK_OEM_1;
    case Qt::Key_QuoteLeft: return VK_OEM_3;
    case Qt::Key_BracketLeft: return VK_OEM_4;
    case Qt::Key_Backslash: return VK_OEM_5;
    case Qt::Key_BracketRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: return VK_OEM_7;
  }
  // A letter of another layout (Cyrillic): the key's place on the keyboard
  // gives the Latin letter Windows would report (X11 key codes of a PC
  // keyboard).
  static const char kRows[][2] = {{24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'}, {28, 'T'}, {29, 'Y'}, {30, 'U'},
                                  {31, 'I'}, {32, 'O'}, {33, 'P'}, {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'},
                                  {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'}, {46, 'L'}, {52, 'Z'}, {53, 'X'},
                                  {54, 'C'}, {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'}};
  // Scan code 38 gives 'A' whatever letter the layout prints there; a key found nowhere gives 0.
  for (const auto& r : kRows)
    if (uint32_t(uint8_t(r[0])) == nativeScanCode) return uint16_t(r[1]);
  return 0;
}

// --- Cursors -----------------------------------------------------------------

namespace {

struct CursorStore {
  std::map<int, QCursor> custom;
  int screen = crDefault;
};

CursorStore& Cursors() {
  // Never deleted, so no QCursor is destroyed after the Qt application has gone.
  static CursorStore* c = new CursorStore;  // lives until the end of the run
  return *c;
}

}  // namespace

bool RegisterCursor(int number, const gdi::Bitmap& picture, gdi::Color transparent, int hotX, int hotY) {
  // Zero and negative numbers belong to the standard cursors, which QtCursor maps without looking
  // in the store.
  if (number <= 0 || picture.Empty()) return false;
  gdi::EnsureGuiApplication();
  QImage img(picture.Width(), picture.Height(), QImage::Format_ARGB32);
  transparent &= 0xFFFFFF;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      gdi::Color c = picture.Pixel(x, y);
      // 0u is alpha 0, fully see-through; every other pixel is made opaque.
      img.setPixel(x, y, c == transparent ? 0u : qRgba(gdi::GetRValue(c), gdi::GetGValue(c), gdi::GetBValue(c), 255));
    }
  Cursors().custom[number] = QCursor(QPixmap::fromImage(img), hotX, hotY);
  return true;
}

bool CursorRegistered(int number) { return Cursors().custom.count(number) > 0; }

// Leaves picture and hot untouched when it returns false. The transparent colour given at
// registration is not kept: a magenta background comes back white.
bool CursorPicture(int number, gdi::Bitmap& picture, gdi::Point& hot) {
  auto it = Cursors().custom.find(number);
  if (it == Cursors().custom.end()) return false;
  const QImage img = it->second.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  picture = gdi::Bitmap(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb c = img.pixel(x, y);
      picture.SetPixel(x, y, qAlpha(c) == 0 ? gdi::clWhite : gdi::RGB(qRed(c), qGreen(c), qBlue(c)));
    }
  hot = gdi::Point{it->second.hotSpot().x(), it->second.hotSpot().y()};
  return true;
}

QCursor QtCursor(int id) {
  // A positive number that is not registered shows the arrow instead of failing.
  if (id > 0) {
    auto it = Cursors().custom.find(id);
    return it != Cursors().custom.end() ? it->second : QCursor(Qt::ArrowCursor);
  }
  // crDefault, crArrow and unknown numbers have no case and reach the arrow at the end.
  switch (id) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass: case crSQLWait: return QCursor(Qt::WaitCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crDrag: case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop: case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
  }
  return QCursor(Qt::ArrowCursor);
}

void SetScreenCursor(int cursor) {
  CursorStore& c = Cursors();
  if (c.screen == cursor) return;
  // Qt stacks override cursors, so the old one is popped before the next is pushed. Going from
  // crHourGlass to crDefault is one pop and no push; setting the same number twice returned above
  // and leaves the stack alone.
  if (g_app && c.screen != crDefault) QGuiApplication::restoreOverrideCursor();
  c.screen = cursor;
  if (g_app && cursor != crDefault) QGuiApplication::setOverrideCursor(QtCursor(cursor));
}

int ScreenCursor() { return Cursors().screen; }

// --- Screen ------------------------------------------------------------------

namespace {
// Unset means the desktop is asked; set but empty means a desktop without monitors.
std::optional<std::vector<gdi::Rect>> gTestMonitors;
}  // namespace

void SetMonitorsForTest(const std::vector<gdi::Rect>& list) { gTestMonitors = list; }
void ClearMonitorsForTest() { gTestMonitors.reset(); }

std::vector<gdi::Rect> Monitors() {
  if (gTestMonitors) return *gTestMonitors;
  gdi::EnsureGuiApplication();
  std::vector<gdi::Rect> out;
  for (QScreen* s : QGuiApplication::screens()) {
    QRect g = s->geometry();
    // The right and bottom edges are exclusive. QRect::right() would give 1919 for a monitor 1920
    // wide at 0, so the edge is computed as 0 + 1920.
    out.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  }
  // Gives callers one rectangle even when Qt reports no screen; a test list returns earlier and
  // may stay empty.
  if (out.empty()) out.push_back({0, 0, 1024, 768});
  return out;
}

// Measures the first monitor, not the whole desktop: two monitors 1920 wide still give 1920. The
// empty case arises from a test list.
int ScreenWidth() {
  const std::vector<gdi::Rect> m = Monitors();
  return m.empty() ? 0 : m.front().Width();
}
int ScreenHeight() {
  const std::vector<gdi::Rect> m = Monitors();
  return m.empty() ? 0 : m.front().Height();
}

gdi::Point CursorPos() {
  gdi::EnsureGuiApplication();
  QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void SetCursorPos(int x, int y) {
  gdi::EnsureGuiApplication();
  QCursor::setPos(x, y);
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir) {
  // The program's name is also the first argument, so "viewer" with {"a.txt"} becomes {"viewer",
  // "a.txt"}. The result tells whether it started, not how it ended.
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return sys::RunProcess(argv, dir, false).started;
}

}  // namespace ui
