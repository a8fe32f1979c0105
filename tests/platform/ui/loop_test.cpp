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
  t.SetEnabled(false);
  t.SetInterval(5);
  int ticks = 0;
  t.OnTimer = [&] {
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
  EXPECT_TRUE(app.Terminated());
}

TEST(EventLoop, ProcessMessagesDeliversAPostedCall) {
  uitest::App();
  int ran = 0;
  PostCall([&] { ++ran; });
  PostCall([&] { ran += 10; });
  EXPECT_EQ(ran, 0);
  ProcessMessages();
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
  PostCall([&] { yes->Click(); });
  ProcessMessages();
  for (int i = 0; i < 100 && result < 0; ++i) ProcessMessages();
  EXPECT_EQ(result, mrYes);
  EXPECT_FALSE(dlg.Visible());
  EXPECT_FALSE(dlg.Modal());

  // Closing the window ends it with Cancel, after the close query.
  int asked = 0;
  dlg.OnCloseQuery = [&](bool& can) { can = ++asked > 1; };
  result = -1;
  PostCall([&] { dlg.Close(); });  // refused
  PostCall([&] { dlg.Close(); });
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
    if (k == VK_ESCAPE) k = 0;
  };
  uint16_t k = VK_LEFT;
  EXPECT_TRUE(f.HandleKey(true, k, ssCtrl, 0));
  uint16_t esc = VK_ESCAPE;
  f.HandleKey(true, esc, 0, 0);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].first, VK_LEFT);
  EXPECT_EQ(keys[0].second, ssCtrl);
  EXPECT_EQ(esc, 0);
  // Enter clicks the default button of a dialog.
  Button* ok = new Button(&f, "OK");
  ok->Default = true;
  ok->ModalResult = mrOk;
  uint16_t enter = VK_RETURN;
  f.HandleKey(true, enter, 0, 0);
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
  SetScreenCursor(crDefault);
  EXPECT_EQ(ScreenCursor(), crDefault);
  auto mons = Monitors();
  ASSERT_FALSE(mons.empty());
  EXPECT_GT(ScreenWidth(), 0);
  EXPECT_EQ(ScreenWidth(), mons.front().Width());
}
