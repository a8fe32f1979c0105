// Whether a window shows every caption whole: each label, check box, radio
// button, button and group title is at least as wide as its text needs at
// its font, lies inside its parent's client area, and no two of them that
// share a parent cover each other. Windows are laid out by hand from fixed
// pixel positions; this is how a test (or a developer) checks a layout at
// the fonts actually installed.
#pragma once
#include <string>
#include <vector>

namespace ui {

class Control;
class Form;
class ListBox;

// The width the control needs to show its caption whole (a check box or
// radio button with its box, a button with its frame, a group with its
// title); 0 for a control without a caption.
int CaptionWidthNeeded(const Control& C);
// The height the control needs for its caption (a radio group for its
// title and every item); 0 for a control without a caption.
int CaptionHeightNeeded(const Control& C);
// The window width at which a title bar shows the form's caption whole
// (its text in the bold title font, the icon and the three buttons).
int TitleWidthNeeded(const Form& F);

// The width an edit needs to show Text whole at its font, its frame and
// margins included; 0 for another control.
int TextWidthNeeded(const Control& C, const std::string& Text);
// The size a list box needs to show every item whole, one under another,
// with neither scroll bar: its widest item and all its rows at its font,
// and its frame.
int ListWidthNeeded(const ListBox& L);
int ListHeightNeeded(const ListBox& L);

// One line per fault, naming the control by its caption (Windows-1251):
// "cut: <caption> (width w, needs n)", "outside: <caption>",
// "overlap: <caption> / <caption>". Empty when the window is laid out
// whole. Only the controls shown (on the pages shown) are looked at.
std::vector<std::string> LayoutFaults(const Form& F);

}  // namespace ui
