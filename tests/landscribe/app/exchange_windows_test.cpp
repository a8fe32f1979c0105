// The exchange conversion windows as they are seen: their buttons, the
// converter's lines in the list and the status, rendered offscreen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/Workspace.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"
#include "stand_in.h"

namespace {

// Counts the pixels of a rectangle, clipped to the bitmap, whose three colour channels are all
// below 96: 0x5F5F5F counts, 0x606060 does not. A strongly coloured pixel is left out as soon as
// one channel reaches 96.
int DarkPixels(const gdi::Bitmap& b, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = std::max(y0, 0); y < y0 + h && y < b.Height(); ++y)
    for (int x = std::max(x0, 0); x < x0 + w && x < b.Width(); ++x) {
      const gdi::Color c = b.Pixel(x, y);
      if ((c & 0xFF) < 96 && ((c >> 8) & 0xFF) < 96 && ((c >> 16) & 0xFF) < 96) ++n;
    }
  return n;
}

class ExchangeWindowsTest : public standin::ScratchTest {
 protected:
  void SetUp() override {
    standin::ScratchTest::SetUp();
    uitest::App();
    // ExeDir outlives the test, so its old value is kept here and put back in TearDown.
    saved_ = ExeDir;
    ExeDir = dir_ + "/";
  }
  void TearDown() override {
    ExeDir = saved_;
    standin::ScratchTest::TearDown();
  }

  // Chooses one file, runs the recoding queue to its end and checks what the
  // window shows before and after.
  void Check(TConvFormBase& f, ui::Button* const (&buttons)[5], const std::function<void()>& open,
             const std::function<void()>& recode, const std::function<void()>& tick, const std::string& final) {
    const std::string file = dir_ + "/a.spatial";
    ASSERT_TRUE(sys::WriteWholeFile(file, "x"));
    ui::ScriptedInteraction si;
    // The answer is queued before open() runs, because the file dialog takes it from there instead
    // of waiting for a person.
    si.AnswerOpen({file});
    f.OnShow();
    open();
    gdi::Bitmap before;
    ASSERT_TRUE(f.RenderTo(before));
    recode();
    // The timer handler is called by hand on each turn until the window is no longer busy. The 20
    // second limit keeps a converter that never ends from hanging the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (f.Busy() && std::chrono::steady_clock::now() < end) {
      ui::ProcessMessages();
      tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(f.Status(), final);
    ASSERT_EQ(f.ListBox1->Count(), 3);
    gdi::Bitmap after;
    ASSERT_TRUE(f.RenderTo(after));
    if (const char* out = std::getenv("LS_UI_SCREENSHOT")) {
      ASSERT_TRUE(after.SaveToFile(out)) << out;
    }
    // Control positions are relative to the client area, while the bitmap may have extra rows
    // above it. With a bitmap 330 high and a client height of 300, dy is 30 and a control at Top
    // 10 is read from row 40.
    const int dy = after.Height() - f.ClientHeight();
    ASSERT_GE(dy, 0);
    auto ink = [&](const gdi::Bitmap& b, ui::Control* c) {
      return DarkPixels(b, c->Left(), dy + c->Top(), c->Width(), c->Height());
    };
    for (ui::Button* b : buttons) EXPECT_GT(ink(after, b), 20) << b->Caption();
    // Frames and other fixed drawing are dark in both pictures, so only the growth over the
    // earlier one shows that text appeared.
    EXPECT_GT(ink(after, f.ListBox1), ink(before, f.ListBox1) + 60);
    EXPECT_GT(ink(after, f.StatusBar1), ink(before, f.StatusBar1) + 20);
  }

  std::string saved_;
};

TEST_F(ExchangeWindowsTest, RenderedWithTheProgramsLinesAndTheStatus) {
  // Three echoed lines give the three list rows that Check expects; change both together.
  Script("encoder.exe", "echo 'Recoding started'; echo 'Objects 1234 recoded'; echo 'Written OK'");
  {
    TFormConvToObm f;
    Check(f, {f.Open1, f.Button1, f.Button3, f.Button2, f.ButtonEXIT}, [&] { f.Open1Click(); },
          [&] { f.Button3Click(); }, [&] { f.Timer1Timer(); }, "Перекодировка 100% OK");
  }
  {
    TForm_Sp_SXF f;
    Check(f, {f.FileOpen1, f.Button1, f.Button2, f.Button3, f.Button4}, [&] { f.FileOpen1Click(); },
          [&] { f.Button1Click(); }, [&] { f.Timer1Timer(); }, "Перекодировка 100% OK");
  }
}

}  // namespace
