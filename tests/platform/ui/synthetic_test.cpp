// Synthetic mouse, wheel and key events reach the handlers of a paint box and
// a form with the coordinates, buttons, shift states and key numbers sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/synthetic.h"
#include "ui_test_app.h"

using namespace ui;

namespace {

struct InputAppFirst {
  InputAppFirst() { uitest::App(); }
};

// A form with a paint box whose handlers write what they saw, one line per
// call: the handler, the button, the shift state, the position.
struct Board : InputAppFirst {
  Form form;
  PaintBox* box;
  std::vector<std::string> log;
  bool shiftHeld = false, leftHeld = false;

  static const char* Btn(MouseButton b) { return b == MouseButton::Left ? "L" : b == MouseButton::Right ? "R" : "M"; }
  void Add(const std::string& what, Shift s, int x, int y) {
    log.push_back(what + " s" + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }

  Board() {
    form.SetClientSize(300, 200);
    box = new PaintBox(&form);
    box->SetBounds(20, 10, 200, 150);
    box->OnMouseDown = [this](MouseButton b, Shift s, int x, int y) {
      Add(std::string("down ") + Btn(b), s, x, y);
      shiftHeld = KeyDown(VK_SHIFT);
      leftHeld = KeyDown(VK_LBUTTON);
    };
    box->OnMouseUp = [this](MouseButton b, Shift s, int x, int y) { Add(std::string("up ") + Btn(b), s, x, y); };
    box->OnMouseMove = [this](Shift s, int x, int y) { Add("move", s, x, y); };
    box->OnDblClick = [this] { log.push_back("dblclick"); };
    box->OnMouseWheel = [this](Shift s, int delta, int x, int y, bool& handled) {
      Add("wheel " + std::to_string(delta), s, x, y);
      handled = true;
    };
    form.OnKeyDown = [this](uint16_t& key, Shift s) { log.push_back("keydown " + std::to_string(key) + " s" + std::to_string(s)); };
    form.OnKeyUp = [this](uint16_t& key, Shift s) { log.push_back("keyup " + std::to_string(key) + " s" + std::to_string(s)); };
    form.OnKeyPress = [this](char& ch) { log.push_back(std::string("press ") + ch); };
    form.Show();
  }
};

}  // namespace

TEST(SyntheticInput, MouseReachesThePaintBoxWithButtonsAndShiftStates) {
  Board b;
  SendMouseMove(*b.box, 5, 6);
  SendMouseDown(*b.box, MouseButton::Left, 10, 20, ssShift);
  SendMouseMove(*b.box, 11, 21, ssShift | ssLeft);
  SendMouseUp(*b.box, MouseButton::Left, 12, 22, ssShift | ssLeft);
  SendMouseDown(*b.box, MouseButton::Right, 30, 40, ssCtrl | ssAlt);
  SendMouseUp(*b.box, MouseButton::Right, 30, 40, ssCtrl | ssAlt);
  SendMouseDown(*b.box, MouseButton::Middle, 1, 2);
  // A press while another button is held keeps both.
  SendMouseDown(*b.box, MouseButton::Left, 3, 4, ssMiddle);
  const std::vector<std::string> want = {
      "move s0 5,6",      "down L s9 10,20", "move s9 11,21",   "up L s1 12,22",
      "down R s22 30,40", "up R s6 30,40",   "down M s32 1,2",  "down L s40 3,4",
  };
  EXPECT_EQ(b.log, want);
  // Handlers asking for the held keys see the event's state.
  EXPECT_TRUE(b.shiftHeld == false && b.leftHeld == true);
}

TEST(SyntheticInput, KeyDownAnswersFromTheEventBeingDelivered) {
  Board b;
  SendMouseDown(*b.box, MouseButton::Left, 1, 1, ssShift);
  EXPECT_TRUE(b.shiftHeld);
  EXPECT_TRUE(b.leftHeld);
  // After the event the toolkit's own state holds again.
  EXPECT_FALSE(KeyDown(VK_SHIFT));
}

TEST(SyntheticInput, DoubleClickAndWheel) {
  Board b;
  SendDoubleClick(*b.box, MouseButton::Left, 50, 60, ssCtrl);
  SendMouseWheel(*b.box, -120, 70, 80, ssShift);
  SendMouseWheel(*b.box, 240, 0, 0);
  const std::vector<std::string> want = {
      "down L s12 50,60", "up L s4 50,60", "down L s76 50,60", "dblclick", "up L s4 50,60",
      "wheel -120 s1 70,80", "wheel 240 s0 0,0",
  };
  EXPECT_EQ(b.log, want);
}

TEST(SyntheticInput, KeysReachTheFormAsVirtualKeys) {
  struct Case {
    uint16_t vk;
    Shift shift;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {'A', 0, {"keydown 65 s0", "press a", "keyup 65 s0"}},
      {'A', ssShift, {"keydown 65 s1", "press A", "keyup 65 s1"}},
      {'7', 0, {"keydown 55 s0", "press 7", "keyup 55 s0"}},
      {VK_NUMPAD0 + 3, 0, {"keydown 99 s0", "press 3", "keyup 99 s0"}},
      {VK_LEFT, ssCtrl, {"keydown 37 s4", "keyup 37 s4"}},
      {VK_F5, ssAlt, {"keydown 116 s2", "keyup 116 s2"}},
      {VK_ADD, 0, {"keydown 107 s0", "press +", "keyup 107 s0"}},
      {VK_OEM_MINUS, 0, {"keydown 189 s0", "press -", "keyup 189 s0"}},
      {VK_DELETE, 0, {"keydown 46 s0", "keyup 46 s0"}},
      {VK_SPACE, 0, {"keydown 32 s0", "press  ", "keyup 32 s0"}},
  };
  for (const Case& c : cases) {
    Board b;
    EXPECT_TRUE(SendKey(b.form, c.vk, c.shift));
    EXPECT_EQ(b.log, c.want) << c.vk;
  }
  // Keys sent to a control of a previewing form reach the form first.
  Board b;
  b.form.KeyPreview = true;
  EXPECT_TRUE(SendKeyDown(*b.box, VK_ESCAPE));
  ASSERT_FALSE(b.log.empty());
  EXPECT_EQ(b.log[0], "keydown 27 s0");
  // Each key reaches a previewing form once, however deep the control
  // that has it sits: a key the control leaves travels up through every
  // parent, and the form is not told again on the way (the map window's
  // plus key zoomed by 2 as often as there were parents).
  for (const bool preview : {true, false}) {
    Board d;
    d.form.KeyPreview = preview;
    auto* outer = new Panel(&d.form);
    outer->SetBounds(0, 0, 300, 200);
    auto* inner = new Panel(outer);
    inner->SetBounds(5, 5, 280, 180);
    auto* deep = new PaintBox(inner);
    deep->SetBounds(5, 5, 200, 100);
    EXPECT_TRUE(SendKey(*deep, VK_ADD));
    const std::vector<std::string> want = {"keydown 107 s0", "press +", "keyup 107 s0"};
    EXPECT_EQ(d.log, want) << "preview " << preview;
    // A handler that lets the toolkit run (a redraw) takes the release in
    // the middle of the press's journey: the press is still heard once.
    d.log.clear();
    bool nested = false;
    d.form.OnKeyDown = [&](uint16_t& key, Shift s) {
      d.log.push_back("keydown " + std::to_string(key) + " s" + std::to_string(s));
      if (!nested) {
        nested = true;
        EXPECT_TRUE(SendKeyUp(*deep, VK_ADD));
      }
    };
    EXPECT_TRUE(SendKeyDown(*deep, VK_ADD));
    const std::vector<std::string> inner_want = {"keydown 107 s0", "keyup 107 s0", "press +"};
    EXPECT_EQ(d.log, inner_want) << "preview " << preview;
  }
  // A number without a key sends nothing.
  Board c;
  EXPECT_FALSE(SendKey(c.form, 0xFF));
  EXPECT_TRUE(c.log.empty());
}

// A speed button reports every release, right and middle ones too; a left
// press and release clicks it first. A tool button moved to the front of
// its bar is found there.
TEST(SyntheticInput, SpeedButtonsReportEveryRelease) {
  InputAppFirst app;
  Form form;
  ToolBar* bar = new ToolBar(&form);
  ToolButton* a = new ToolButton(bar);
  ToolButton* b = new ToolButton(bar);
  b->SetBounds(0, 0, 40, 30);
  bar->Relayout();
  std::vector<std::string> log;
  b->OnClick = [&] { log.push_back("click"); };
  b->OnMouseUp = [&](MouseButton m, Shift, int x, int y) {
    log.push_back(std::string(m == MouseButton::Right ? "R" : m == MouseButton::Middle ? "M" : "L") + " " +
                  std::to_string(x) + "," + std::to_string(y));
  };
  SendMouseUp(*b, MouseButton::Right, 5, 6);
  SendMouseUp(*b, MouseButton::Middle, 7, 8);
  SendMouseDown(*b, MouseButton::Left, 3, 3);
  SendMouseUp(*b, MouseButton::Left, 3, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"R 5,6", "M 7,8", "click", "L 3,3"}));
  EXPECT_EQ(bar->Buttons(0), a);
  bar->SetButtonIndex(b, 0);
  EXPECT_EQ(bar->Buttons(0), b);
  EXPECT_EQ(bar->Buttons(1), a);
  EXPECT_LT(b->Left(), a->Left());
}

// A new size reaches the form's resize handler before the call returns, once
// for a shown window and for one not shown, with the size it now has.
TEST(SyntheticInput, ResizeReachesTheFormAtOnce) {
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    InputAppFirst app;
    Form form;
    form.SetClientSize(300, 200);
    if (shown) form.Show();
    std::vector<std::string> log;
    form.OnResize = [&] { log.push_back(std::to_string(form.ClientWidth()) + "x" + std::to_string(form.ClientHeight())); };
    SendResize(form, 420, 310);
    EXPECT_EQ(log, (std::vector<std::string>{"420x310"}));
    SendResize(form, 420, 310);  // the same size: nothing to tell
    EXPECT_EQ(log.size(), 1u);
    form.OnResize = nullptr;
  }
}
