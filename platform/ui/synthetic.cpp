/*
 * Builds toolkit events from Windows-style arguments and sends them synchronously to the control's
 * native widget. Mouse, wheel and key input has its shift state translated into Qt flags and ends
 * in one delivery step, which publishes that state while the handlers run. Key numbers first pass
 * through a translation that may find no counterpart. Resizing goes another way: it changes the
 * form's size and sends an event itself only when the toolkit delivered none. A target without a
 * native widget is sent nothing.
 */
#include "platform/ui/synthetic.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>

#include "platform/ui/controls.h"
#include "platform/ui/ui_private.h"

namespace ui {

namespace {

Qt::KeyboardModifiers ModifiersOf(Shift s) {
  Qt::KeyboardModifiers m;
  if (s & ssShift) m |= Qt::ShiftModifier;
  if (s & ssCtrl) m |= Qt::ControlModifier;
  if (s & ssAlt) m |= Qt::AltModifier;
  return m;
}

Qt::MouseButtons ButtonsOf(Shift s) {
  Qt::MouseButtons b;
  if (s & ssLeft) b |= Qt::LeftButton;
  if (s & ssRight) b |= Qt::RightButton;
  if (s & ssMiddle) b |= Qt::MiddleButton;
  return b;
}

Qt::MouseButton QtButton(MouseButton b) {
  return b == MouseButton::Right ? Qt::RightButton : b == MouseButton::Middle ? Qt::MiddleButton : Qt::LeftButton;
}

// The shift-state bit that stands for a button; as in QtButton, whatever is neither Right nor
// Middle counts as left.
Shift ShiftBit(MouseButton b) { return b == MouseButton::Right ? ssRight : b == MouseButton::Middle ? ssMiddle : ssLeft; }

// Delivers the event with KeyDown answering from State meanwhile.
void Deliver(Control& Target, QEvent& E, Shift State) {
  auto* w = static_cast<QWidget*>(Target.Native());
  if (!w) return;
  // The published pointer refers to this call's own parameter, so it must be cleared before
  // returning. That works because sendEvent runs the handlers before it comes back; a posted event
  // would be handled after the state was gone.
  SetSyntheticShift(&State);
  QApplication::sendEvent(w, &E);
  SetSyntheticShift(nullptr);
}

void SendMouse(Control& Target, QEvent::Type Type, Qt::MouseButton Button, int X, int Y, Shift State) {
  auto* w = static_cast<QWidget*>(Target.Native());
  if (!w) return;
  const QPointF local(X, Y);
  QMouseEvent e(Type, local, QPointF(w->mapToGlobal(QPoint(X, Y))), Button, ButtonsOf(State), ModifiersOf(State));
  Deliver(Target, e, State);
}

// The toolkit's key for a virtual-key number, with the keypad flag and the
// text the key types; Qt::Key_unknown when there is none.
struct TQtKey {
  int Key = Qt::Key_unknown;
  bool Keypad = false;
  QString Text;
};

TQtKey QtKeyOf(uint16_t Vk, Shift State) {
  TQtKey k;
  const bool shift = State & ssShift;
  if (Vk >= '0' && Vk <= '9') {
    k.Key = Qt::Key_0 + (Vk - '0');
    k.Text = QChar(Vk);
  } else if (Vk >= 'A' && Vk <= 'Z') {
    k.Key = Qt::Key_A + (Vk - 'A');
    // The key code is the same in both cases and only the text follows Shift: 'C' is 67, so
    // without Shift it gives 67 - 65 + 97 = 99, 'c'.
    k.Text = QChar(shift ? Vk : Vk - 'A' + 'a');
  } else if (Vk >= VK_NUMPAD0 && Vk <= VK_NUMPAD0 + 9) {
    // Keypad digits share the key codes of the main row, so only the Keypad flag tells the two
    // apart.
    k.Key = Qt::Key_0 + (Vk - VK_NUMPAD0);
    k.Keypad = true;
    k.Text = QChar('0' + (Vk - VK_NUMPAD0));
  } else if (Vk >= VK_F1 && Vk <= VK_F12) {
    k.Key = Qt::Key_F1 + (Vk - VK_F1);
  } else {
    struct Row {
      uint16_t Vk;
      int Key;
      bool Keypad;
      char Text;
    };
    // Text holds control characters by number (8, 9, 13, 27); 0 marks a key that types nothing.
    static const Row kRows[] = {
        {VK_BACK, Qt::Key_Backspace, false, 8},   {VK_TAB, Qt::Key_Tab, false, 9},
        {VK_RETURN, Qt::Key_Return, false, 13},   {VK_SHIFT, Qt::Key_Shift, false, 0},
        {VK_CONTROL, Qt::Key_Control, false, 0},  {VK_MENU, Qt::Key_Alt, false, 0},
        {VK_PAUSE, Qt::Key_Pause, false, 0},      {VK_CAPITAL, Qt::Key_CapsLock, false, 0},
        {VK_ESCAPE, Qt::Key_Escape, false, 27},   {VK_SPACE, Qt::Key_Space, false, ' '},
        {VK_PRIOR, Qt::Key_PageUp, false, 0},     {VK_NEXT, Qt::Key_PageDown, false, 0},
        {VK_END, Qt::Key_End, false, 0},          {VK_HOME, Qt::Key_Home, false, 0},
        {VK_LEFT, Qt::Key_Left, false, 0},        {VK_UP, Qt::Key_Up, false, 0},
        {VK_RIGHT, Qt::Key_Right, false, 0},      {VK_DOWN, Qt::Key_Down, false, 0},
        {VK_INSERT, Qt::Key_Insert, false, 0},    {VK_DELETE, Qt::Key_Delete, false, 0},
        {VK_MULTIPLY, Qt::Key_Asterisk, true, '*'}, {VK_ADD, Qt::Key_Plus, true, '+'},
        {VK_SUBTRACT, Qt::Key_Minus, true, '-'},  {VK_DECIMAL, Qt::Key_Period, true, '.'},
        {VK_DIVIDE, Qt::Key_Slash, true, '/'},    {VK_NUMLOCK, Qt::Key_NumLock, false, 0},
        {VK_SCROLL, Qt::Key_ScrollLock, false, 0}, {VK_OEM_1, Qt::Key_Semicolon, false, ';'},
        {VK_OEM_PLUS, Qt::Key_Equal, false, '='}, {VK_OEM_COMMA, Qt::Key_Comma, false, ','},
        {VK_OEM_MINUS, Qt::Key_Minus, false, '-'}, {VK_OEM_PERIOD, Qt::Key_Period, false, '.'},
        {VK_OEM_2, Qt::Key_Slash, false, '/'},    {VK_OEM_3, Qt::Key_QuoteLeft, false, '`'},
        {VK_OEM_4, Qt::Key_BracketLeft, false, '['}, {VK_OEM_5, Qt::Key_Backslash, false, '\\'},
        {VK_OEM_6, Qt::Key_BracketRight, false, ']'}, {VK_OEM_7, Qt::Key_Apostrophe, false, '\''},
    };
    for (const Row& r : kRows)
      if (r.Vk == Vk) {
        k.Key = r.Key;
        k.Keypad = r.Keypad;
        // The test keeps Text empty for such keys; converting the 0 would give a string of one
        // null character.
        if (r.Text) k.Text = QChar(r.Text);
        break;
      }
  }
  return k;
}

[[nodiscard]] bool SendKeyEvent(Control& Target, QEvent::Type Type, uint16_t Vk, Shift State) {
  const TQtKey k = QtKeyOf(Vk, State);
  // True means only that the event was sent, not that a handler accepted it. Both refusals come
  // before delivery, so a false result has run no handler.
  if (k.Key == Qt::Key_unknown || !Target.Native()) return false;
  Qt::KeyboardModifiers m = ModifiersOf(State);
  if (k.Keypad) m |= Qt::KeypadModifier;
  QKeyEvent e(Type, k.Key, m, k.Text);
  Deliver(Target, e, State);
  return true;
}

}  // namespace

void SendMouseMove(Control& Target, int X, int Y, Shift State) {
  SendMouse(Target, QEvent::MouseMove, Qt::NoButton, X, Y, State);
}

void SendMouseDown(Control& Target, MouseButton Button, int X, int Y, Shift State) {
  // The button is passed twice: as the one that caused the event, and within the state as held.
  // Left with ssShift thus arrives with LeftButton held and the Shift modifier set.
  SendMouse(Target, QEvent::MouseButtonPress, QtButton(Button), X, Y, State | ShiftBit(Button));
}

void SendMouseUp(Control& Target, MouseButton Button, int X, int Y, Shift State) {
  SendMouse(Target, QEvent::MouseButtonRelease, QtButton(Button), X, Y, State & ~ShiftBit(Button));
}

void SendDoubleClick(Control& Target, MouseButton Button, int X, int Y, Shift State) {
  SendMouseDown(Target, Button, X, Y, State);
  SendMouseUp(Target, Button, X, Y, State);
  // The double click takes the place of the second press, so it carries the button as held, like a
  // press. Each step derives its state from the caller's unchanged State.
  SendMouse(Target, QEvent::MouseButtonDblClick, QtButton(Button), X, Y, State | ShiftBit(Button));
  SendMouseUp(Target, Button, X, Y, State);
}

void SendMouseWheel(Control& Target, int Delta, int X, int Y, Shift State) {
  auto* w = static_cast<QWidget*>(Target.Native());
  if (!w) return;
  // The turn goes in the vertical angle delta, where 120 is one notch of a common wheel; the pixel
  // delta stays null.
  QWheelEvent e(QPointF(X, Y), QPointF(w->mapToGlobal(QPoint(X, Y))), QPoint(), QPoint(0, Delta), ButtonsOf(State),
                ModifiersOf(State), Qt::NoScrollPhase, false);
  Deliver(Target, e, State);
}

bool SendKeyDown(Control& Target, uint16_t Vk, Shift State) {
  return SendKeyEvent(Target, QEvent::KeyPress, Vk, State);
}

bool SendKeyUp(Control& Target, uint16_t Vk, Shift State) {
  return SendKeyEvent(Target, QEvent::KeyRelease, Vk, State);
}

bool SendKey(Control& Target, uint16_t Vk, Shift State) {
  // If the press cannot be sent, the release is not tried.
  return SendKeyDown(Target, Vk, State) && SendKeyUp(Target, Vk, State);
}

namespace {

// Counts the resize events a widget receives while it watches.
class TResizeWatch : public QObject {
 public:
  explicit TResizeWatch(QWidget* W) : w_(W) { w_->installEventFilter(this); }
  // The widget is used again here, so it must outlive the watch.
  ~TResizeWatch() override { w_->removeEventFilter(this); }
  int Seen = 0;

 protected:
  bool eventFilter(QObject* O, QEvent* E) override {
    if (O == w_ && E->type() == QEvent::Resize) ++Seen;
    // False lets the event go on to the widget, so watching does not alter its handling.
    return false;
  }

 private:
  QWidget* w_;
};

}  // namespace

void SendResize(Form& Target, int Width, int Height) {
  auto* w = static_cast<QWidget*>(Target.Native());
  if (!w) return;
  // The old size has to be read and the watch installed before the size changes, or an event
  // delivered during SetClientSize would be missed.
  const QSize before = w->size();
  TResizeWatch watch(w);
  Target.SetClientSize(Width, Height);
  // A shown window hears its new size at once; one not shown would hear it
  // only when shown, so it is told here as the window system would.
  if (watch.Seen == 0 && w->size() != before) {
    QResizeEvent e(w->size(), before);
    QApplication::sendEvent(w, &e);
  }
}

}  // namespace ui
