/*
 * Drives the ui layer through a live event loop and through Qt events, then checks what the
 * handlers recorded. Each test but the last begins with uitest::App(), since one application
 * object, made on first use, serves them all. Posted calls and timers run only while
 * ProcessMessages, Run or ShowModal is working, so the tests queue their actions first and enter
 * the loop afterwards. The cursor and the monitor list belong to the whole process, and a test
 * that changes them puts them back.
 */
#include <gtest/gtest.h>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "ui_test_app.h"

using namespace ui;

TEST(EventLoop, TimerTicksInsideTheLoop) {
  Application& app = uitest::App();
  Timer t;
  // Held off until the handler is in place, so that no tick can be missed.
  t.SetEnabled(false);
  t.SetInterval(5);
  int ticks = 0;
  t.OnTimer = [&] {
    // Stopping the timer on the third tick keeps the count at exactly 3, even if the loop handles
    // more events before Run returns.
    if (++ticks == 3) {
      t.SetEnabled(false);
      app.Terminate();
    }
  };
  Timer guard;  // ends the loop if the timer never ticks
  guard.SetInterval(5000);
  guard.OnTimer = [&] { app.Terminate(); };
  t.SetEnabled(true);
  app.Run();
  EXPECT_EQ(ticks, 3);
  // The guard ends the loop through Terminate as well, so only the tick count tells the two
  // endings apart.
  EXPECT_TRUE(app.Terminated());
}

TEST(EventLoop, ProcessMessagesDeliversAPostedCall) {
  uitest::App();
  int ran = 0;
  PostCall([&] { ++ran; });
  PostCall([&] { ran += 10; });
  EXPECT_EQ(ran, 0);
  ProcessMessages();
  // 1 + 10: both calls ran, each once. The second pass leaves 11, so a call that has run is gone
  // from the queue.
  EXPECT_EQ(ran, 11);
  ProcessMessages();
  EXPECT_EQ(ran, 11);
}

TEST(EventLoop, ModalLoopEndsWithTheButtonsResult) {
  uitest::App();
  Form dlg;
  dlg.SetCaption("Get Boolean Param");
  Button* yes = new Button(&dlg, "Да");
  yes->ModalResult = mrYes;
  // Nested: the modal loop runs inside a call of ProcessMessages.
  int result = -1;
  PostCall([&] { result = dlg.ShowModal(); });
  // Queued behind ShowModal, which does not return until the dialog ends, so this click has to be
  // run by the modal loop itself.
  PostCall([&] { yes->Click(); });
  ProcessMessages();
  for (int i = 0; i < 100 && result < 0; ++i) ProcessMessages();
  EXPECT_EQ(result, mrYes);
  EXPECT_FALSE(dlg.Visible());
  EXPECT_FALSE(dlg.Modal());

  // Closing the window ends it with Cancel, after the close query.
  int asked = 0;
  // The first query gives 1 > 1, which refuses the close; the second gives 2 > 1, which allows it.
  dlg.OnCloseQuery = [&](bool& can) { can = ++asked > 1; };
  result = -1;
  PostCall([&] { dlg.Close(); });  // refused
  PostCall([&] { dlg.Close(); });
  // Both closes are queued before this call because it blocks until one of them succeeds.
  result = dlg.ShowModal();
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(asked, 2);
}

TEST(EventLoop, KeyPreviewSeesKeysFirstAsVirtualKeys) {
  uitest::App();
  Form f;
  f.KeyPreview = true;
  std::vector<std::pair<uint16_t, Shift>> keys;
  f.OnKeyDown = [&](uint16_t& k, Shift s) {
    keys.emplace_back(k, s);
    // The key is passed by reference: zeroing it here also zeroes the caller's variable, as the
    // check of esc below shows.
    if (k == VK_ESCAPE) k = 0;
  };
  uint16_t k = VK_LEFT;
  EXPECT_TRUE(f.HandleKey(true, k, ssCtrl, 0));
  uint16_t esc = VK_ESCAPE;
  EXPECT_TRUE(f.HandleKey(true, esc, 0, 0));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].first, VK_LEFT);
  EXPECT_EQ(keys[0].second, ssCtrl);
  EXPECT_EQ(esc, 0);
  // Enter clicks the default button of a dialog.
  Button* ok = new Button(&f, "OK");
  ok->Default = true;
  ok->ModalResult = mrOk;
  // The preview handler leaves Enter unchanged, so it goes on to the button, whose result becomes
  // the form's though the form was never shown modally.
  uint16_t enter = VK_RETURN;
  EXPECT_TRUE(f.HandleKey(true, enter, 0, 0));
  EXPECT_EQ(f.ModalResult(), mrOk);
}

TEST(Screen, CursorsAndMonitors) {
  uitest::App();
  gdi::Bitmap plus(16, 16);
  plus.Fill(gdi::clWhite);
  plus.canvas().MoveTo(8, 2);
  plus.canvas().LineTo(8, 15);
  plus.canvas().MoveTo(2, 8);
  plus.canvas().LineTo(15, 8);
  for (int n = 1; n <= 11; ++n) EXPECT_TRUE(RegisterCursor(n, plus, gdi::clWhite, 8, 8));
  EXPECT_TRUE(CursorRegistered(11));
  EXPECT_FALSE(CursorRegistered(12));
  EXPECT_FALSE(RegisterCursor(0, plus, gdi::clWhite, 0, 0));
  Form f;
  PaintBox* pb = new PaintBox(&f);
  pb->SetCursor(3);
  EXPECT_EQ(pb->Cursor(), 3);
  SetScreenCursor(crHourGlass);
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  // The screen cursor is not tied to the form, so it would outlast this test.
  SetScreenCursor(crDefault);
  EXPECT_EQ(ScreenCursor(), crDefault);
  auto mons = Monitors();
  // Must stop the test here, as front() of an empty list is undefined.
  ASSERT_FALSE(mons.empty());
  EXPECT_GT(ScreenWidth(), 0);
  EXPECT_EQ(ScreenWidth(), mons.front().Width());

  // A test's own monitor list stands in for the desktop's, even an empty one.
  SetMonitorsForTest({{0, 0, 1280, 1024}, {1280, 0, 3200, 1080}});
  EXPECT_EQ(Monitors().size(), 2u);
  // Only the first monitor counts: 1280, although the second reaches further right.
  EXPECT_EQ(ScreenWidth(), 1280);
  SetMonitorsForTest({});
  EXPECT_TRUE(Monitors().empty());
  EXPECT_EQ(ScreenWidth(), 0);
  EXPECT_EQ(ScreenHeight(), 0);
  // An empty list still counts as the test's own, so it has to be cleared for the real monitors to
  // return.
  ClearMonitorsForTest();
  EXPECT_EQ(Monitors().size(), mons.size());
}

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

TEST(PaintBoxEvents, DrawingOutsidePaintStaysUntilTheBoxIsInvalidated) {
  uitest::App();
  Form f;
  PaintBox* pb = new PaintBox(&f);
  pb->SetBounds(0, 0, 40, 30);
  int paints = 0;
  pb->OnPaint = [&] {
    ++paints;
    pb->Canvas().brush.color = gdi::clWhite;
    pb->Canvas().FillRect({0, 0, 40, 30});
  };
  gdi::Bitmap shot;
  EXPECT_TRUE(f.RenderTo(shot));
  EXPECT_EQ(paints, 1);
  // A rubber band drawn straight on the box (XOR) is shown as it is.
  gdi::Canvas& c = pb->Canvas();
  c.pen.mode = gdi::PenMode::Xor;
  c.pen.color = 0xAAAAAA;
  c.MoveTo(0, 5);
  c.LineTo(40, 5);
  EXPECT_TRUE(f.RenderTo(shot));
  EXPECT_EQ(paints, 1);
  // The picture is of the whole form, hence the box's offset. White 0xFFFFFF ^ 0xAAAAAA gives
  // 0x555555 on the line.
  EXPECT_EQ(shot.Pixel(pb->Left() + 10, pb->Top() + 5), gdi::clWhite ^ 0xAAAAAAu);
  pb->Invalidate();
  EXPECT_TRUE(f.RenderTo(shot));
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(shot.Pixel(pb->Left() + 10, pb->Top() + 5), gdi::clWhite);
}

TEST(PaintBoxEvents, MouseButtonsShiftStateAndWheel) {
  uitest::App();
  Form f;
  PaintBox* pb = new PaintBox(&f);
  pb->SetBounds(0, 0, 100, 100);
  std::vector<std::string> log;
  pb->OnMouseDown = [&](MouseButton b, Shift s, int x, int y) {
    log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(s) + " " + std::to_string(x) + "," +
                  std::to_string(y));
  };
  pb->OnMouseMove = [&](Shift s, int x, int y) {
    log.push_back("move " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  pb->OnMouseUp = [&](MouseButton b, Shift, int, int) { log.push_back("up " + std::to_string(int(b))); };
  pb->OnDblClick = [&] { log.push_back("dbl"); };
  pb->OnMouseWheel = [&](Shift, int delta, int, int, bool& handled) {
    log.push_back("wheel " + std::to_string(delta));
    handled = true;
  };
  // sendEvent delivers before it returns, so the log is complete without running the loop.
  auto* w = static_cast<QWidget*>(pb->Native());
  QPointF at(12, 34);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                    Qt::ShiftModifier);
  QApplication::sendEvent(w, &press);
  // A move has no button of its own; the left button in the log comes from the set of held
  // buttons.
  QMouseEvent move(QEvent::MouseMove, QPointF(13, 35), w->mapToGlobal(QPointF(13, 35)), Qt::NoButton, Qt::LeftButton,
                   Qt::ControlModifier);
  QApplication::sendEvent(w, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::RightButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(w, &release);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(w, &dbl);
  // The angle delta of -120 is one wheel notch; the pixel delta is left empty.
  QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  // The double click gives two entries, a press marked ssDouble and then the click. Comparing the
  // whole list also catches wrong order and extra calls.
  std::vector<std::string> want = {
      "down 1 " + std::to_string(ssShift | ssRight) + " 12,34",
      "move " + std::to_string(ssCtrl | ssLeft) + " 13,35",
      "up 1",
      "down 0 " + std::to_string(ssLeft | ssDouble) + " 12,34",
      "dbl",
      "wheel -120",
  };
  EXPECT_EQ(log, want);
}

#include <cstdio>
#include <fstream>

#include "platform/sys/clock.h"

TEST(Screen, StartsAProgramWithoutWaiting) {
  std::string mark = std::string(::testing::TempDir()) + "ls_ui_started.txt";
  // A mark left by an earlier run would pass for this one's.
  std::remove(mark.c_str());
  uint32_t t0 = sys::TickCount();
  // The sleep of 2 s is longer than the 1500 ms allowed below, so a call that waited for the
  // program would fail the check.
  ASSERT_TRUE(StartProgram("/bin/sh", {"-c", "sleep 2; echo started > '" + mark + "'"}));
  // Did not wait for the program (with room for a slow start of a big
  // sanitized process on a loaded machine).
  EXPECT_LT(sys::TickCount() - t0, 1500u);
  std::string text;
  // Waits about 10 s at most. It tests the text and not the file, because the shell creates the
  // file before echo writes to it.
  for (int i = 0; i < 1000 && text.empty(); ++i) {
    sys::SleepMs(10);
    std::ifstream in(mark);
    std::getline(in, text);
  }
  EXPECT_EQ(text, "started");
  std::remove(mark.c_str());
  EXPECT_FALSE(StartProgram("/no/such/program"));
}
