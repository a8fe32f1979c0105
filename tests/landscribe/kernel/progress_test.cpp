/*
 * Checks the progress window, the IProgress object and the stopwatch. WindowChecks drives the form
 * through the free functions and reads pixels back from its paint box; it runs as a death-test
 * child whose exit code carries the result to the parent. The application is made only in that
 * child, and the second test depends on this: without one, the same calls must simply return and
 * ProgressForm() must be null. The stopwatch test needs neither form nor application.
 */
#include "landscribe/kernel/ProgressUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/gdi/bitmap.h"
#include "platform/ui/application.h"

namespace {

// The window checks run in a child process that makes the application, so
// that the other tests of this program keep running without one.
int gFailures = 0;
// A gtest failure recorded in the child would not reach the parent, so a failed condition is
// printed and counted instead. Later checks still run, and the count decides the exit code.
#define CHILD_CHECK(cond)                                              \
  do {                                                                 \
    if (!(cond)) {                                                     \
      std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
      ++gFailures;                                                     \
    }                                                                  \
  } while (0)

// A bar w pixels wide covers x = 0 to w - 1, so Lime(w - 1) && !Lime(w) pins its width exactly.
bool Lime(int x) {
  TProgressForm* f = ProgressForm();
  return f->PaintBox1->ScreenImage().Pixel(x, 5) == gdi::clLime;
}

void WindowChecks() {
  // Must come before the application is constructed, because Qt picks its platform plugin then;
  // offscreen needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char arg0[] = "tests_kernel";
  static char* argv[] = {arg0, nullptr};
  ui::Application app(argc, argv);
  TProgressForm* f = ProgressForm();
  CHILD_CHECK(f != nullptr);
  if (!f) std::_Exit(1);
  CHILD_CHECK(f->Panel1->Width() == 305 && f->Panel1->Height() == 25);

  ShowProgress();
  CHILD_CHECK(f->Visible());
  ResetProgress();
  SetProgressCaption("Удаление файлов");
  CHILD_CHECK(f->Caption() == "Удаление файлов");
  SetProgressStatus("3/7");
  CHILD_CHECK(f->StatusBar1->SimpleText() == "3/7");

  // 50 % of 305 is 152.5: halves round to even, 152 pixels.
  SetProgressPos(50);
  CHILD_CHECK(Lime(0) && Lime(151) && !Lime(152));
  // A falling percentage keeps the longer bar until the bar is cleared.
  SetProgressPos(80);
  SetProgressPos(20);
  // 80 % of 305 is 244, so the last lime pixel is 243; a bar redrawn at 20 % would have ended at
  // 60.
  CHILD_CHECK(Lime(243) && !Lime(244));
  ClearProgressBar();
  CHILD_CHECK(!Lime(0) && f->PaintBox1->ScreenImage().Pixel(100, 5) == gdi::clWindow);
  CHILD_CHECK(f->StatusBar1->SimpleText().empty());
  SetProgressPos(0);
  CHILD_CHECK(!Lime(0));

  // Text over the bar: centred, its bottom at the middle plus 4, with the
  // background left as it was.
  SetProgressBarText("Поиск файлов...");
  // Bounding box of all pixels that differ from the background. Lime would count as ink too, so
  // the bar has to be cleared before this.
  int ink = 0, left = 1000, right = -1, bottom = -1;
  const gdi::Bitmap& img = f->PaintBox1->ScreenImage();
  for (int y = 0; y < img.Height(); ++y) {
    for (int x = 0; x < img.Width(); ++x) {
      if (img.Pixel(x, y) == gdi::clWindow) continue;
      ++ink;
      left = std::min(left, x), right = std::max(right, x), bottom = std::max(bottom, y);
    }
  }
  CHILD_CHECK(ink > 20);
  CHILD_CHECK(std::abs((left + right) / 2 - 152) <= 6);
  // 25 / 2 + 4 is 16; with 3 pixels of tolerance the lowest ink may lie on row 19.
  CHILD_CHECK(bottom <= 25 / 2 + 4 + 3 && bottom >= 8);

  // Through the interface: the bounds stay 0 and 100, so 500 paints all.
  TProgress* p = new TProgress;
  IProgress* ip = nullptr;
  CHILD_CHECK(p->QueryInterface(IID_IProgress, reinterpret_cast<void**>(&ip)) == S_OK_INTF);
  ip->SetMax(1000);
  CHILD_CHECK(ip->GetMax() == 100 && ip->GetMin() == 0);
  ClearProgressBar();
  // Had SetMax(1000) taken hold, 500 would be half and the bar would end near pixel 151, not at
  // the right edge.
  ip->SetPosition(500);
  CHILD_CHECK(ip->GetPosition() == 500);
  CHILD_CHECK(Lime(f->PaintBox1->Width() - 1));

  // Gives ResetProgress something to clear; the bar is still full from the position 500.
  SetProgressCaption("x");
  SetProgressStatus("y");
  ResetProgress();
  CHILD_CHECK(f->Caption().empty() && f->StatusBar1->SimpleText().empty() && !Lime(0));
  HideProgress();
  CHILD_CHECK(!f->Visible());
  ip->Release();
  FreeProgressForm();
  // Leaves without running the destructors of app or of statics.
  std::_Exit(gFailures == 0 ? 0 : 1);
}

TEST(Progress, WindowShowsResetsAndHides) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WindowChecks(), ::testing::ExitedWithCode(0), "");
}

TEST(Progress, WithoutApplicationNothingIsShown) {
  ShowProgress();
  SetProgressPos(50);
  SetProgressBarText("x");
  ResetProgress();
  HideProgress();
  EXPECT_EQ(ProgressForm(), nullptr);

  // Stop requests reach the caller; a new object dies at its last Release.
  TProgress* p = new TProgress;
  IProgress* ip = p;
  // The object starts with no references, so this one makes the count 1 and the Release at the end
  // returns 0. The failed QueryInterface in between must not add one.
  ip->AddRef();
  EXPECT_FALSE(ip->GetFlagStop());
  ip->SetFlagStop(true);
  EXPECT_TRUE(ip->GetFlagStop());
  EXPECT_TRUE(p->FlagStop());
  ip->SetFlagStop(false);
  EXPECT_FALSE(ip->GetFlagStop());
  ip->SetMin(5);
  EXPECT_EQ(ip->GetMin(), 0);
  ip->SetPosition(37);
  ip->StepIt(true);
  EXPECT_EQ(ip->GetPosition(), 37);
  void* other = nullptr;
  EXPECT_EQ(ip->QueryInterface(TGUID{1, 2, 3, {4}}, &other), E_NOINTERFACE_INTF);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(ip->Release(), 0);
}

TEST(Progress, StopwatchWithCounterOrTicks) {
  for (int64_t freq : {int64_t(0), int64_t(999), int64_t(-1)}) {
    TPerfomanceTimer t(freq);
    EXPECT_TRUE(t.UsesTickCount());
  }
  TPerfomanceTimer real;
  EXPECT_FALSE(real.UsesTickCount());
  for (TPerfomanceTimer* t : {&real}) {
    auto c0 = std::chrono::steady_clock::now();
    double s = t->Start();
    EXPECT_GT(s, 0);
    t->Delay(30);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c0).count();
    // Timed by a separate clock, hence the 1 ms of slack; the stopwatch's own reading gets none.
    EXPECT_GE(ms, 29.0);
    EXPECT_GE(t->GetTimeFromStart(), 30.0);
  }
  TPerfomanceTimer ticks(0);
  ticks.Start();
  ticks.Delay(20);
  EXPECT_GE(ticks.GetTimeFromStart(), 20.0);
}

}  // namespace
