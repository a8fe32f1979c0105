// Synthetic input: mouse, wheel and key events sent to a control or a form
// as the person's would arrive, through the toolkit, so that the control's
// own handlers (OnMouseDown, OnMouseWheel, a form's OnKeyDown and key
// preview) run with the given position, button, shift state and Windows
// virtual-key number. Tests drive windows with it; it needs the Application.
// While such an event is delivered, KeyDown answers for Shift, Ctrl, Alt and
// the mouse buttons from the event's shift state.
#pragma once
#include <cstdint>

#include "platform/ui/application.h"

namespace ui {

class Control;
class Form;

// Positions are in the control's client coordinates. The shift state names
// the modifier keys and the mouse buttons held (ssShift, ssCtrl, ssAlt,
// ssLeft, ssRight, ssMiddle); a press adds its own button, a release takes
// it away, as Windows reports them.
void SendMouseMove(Control& Target, int X, int Y, Shift State = 0);
void SendMouseDown(Control& Target, MouseButton Button, int X, int Y, Shift State = 0);
void SendMouseUp(Control& Target, MouseButton Button, int X, int Y, Shift State = 0);
// Press, release, double click and release, as the toolkit reports a double
// click.
void SendDoubleClick(Control& Target, MouseButton Button, int X, int Y, Shift State = 0);
// Delta in 120ths of a notch, positive away from the user.
void SendMouseWheel(Control& Target, int Delta, int X, int Y, Shift State = 0);
// Vk is a Windows virtual-key number (VK_LEFT, 'A', VK_F5, VK_NUMPAD0 ...);
// a key without a counterpart in the toolkit sends nothing (false).
[[nodiscard]] bool SendKeyDown(Control& Target, uint16_t Vk, Shift State = 0);
[[nodiscard]] bool SendKeyUp(Control& Target, uint16_t Vk, Shift State = 0);
// Down, then up.
[[nodiscard]] bool SendKey(Control& Target, uint16_t Vk, Shift State = 0);
// The person drags the window's border: the form's client area becomes
// Width x Height and its OnResize runs before the call returns, shown or
// not, as the window system reports a new size.
void SendResize(Form& Target, int Width, int Height);

}  // namespace ui
