// The watch on the first complete picture that the start-up benchmark
// turns on through the environment: told once, after the first pass that
// drew a map to its end, never after a stopped one; off when unset.
#include <cstdlib>
#include <string>

#include "landscribe/app/FirstPicture.h"
#include "map_window_fixture.h"

using namespace mwtest;

namespace {

const TFrame kFrame{0, 0, 500, 1000};

class FirstPictureTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    AddStyle("30000000", 3, "x 0 3 2 255 Solid 1 255 Solid");
    ASSERT_EQ(Open({WriteMap("m.sf",
                             {Obj("30000000", '3', Box(200, 100, 300, 200)),
                              Obj("30000000", '3', Box(200, 400, 300, 500))},
                             kFrame)}),
              1);
    ClearBackBuffer();
  }
  void TearDown() override {
    unsetenv("LANDSCRIBE_FIRST_PICTURE");
    OnPassMessages = nullptr;
    MapWindowTest::TearDown();
  }
};

}  // namespace

// A pass stopped half way is not the picture; the next whole one is, and
// no later pass is told again. What watched the passes before still does.
TEST_F(FirstPictureTest, ToldOnceAfterTheFirstWholePass) {
  int before = 0, told = 0;
  TFirstPicture atTold;
  bool stop = true;
  // The stop comes from a message point, as a resize or a redraw asked for
  // beneath the pass would.
  OnPassMessages = [&] {
    ++before;
    if (stop) AbortRequested = true;
  };
  WatchFirstPicture([&] {
    ++told;
    atTold = DescribeBackBuffer();
  });
  RedrawMap();
  EXPECT_EQ(told, 0);
  EXPECT_GT(before, 0);
  stop = false;
  RedrawMap();
  EXPECT_EQ(told, 1);
  RedrawMap();
  EXPECT_EQ(told, 1);
  // The picture told is the whole map: both squares, filled.
  const TFirstPicture now = DescribeBackBuffer();
  EXPECT_EQ(atTold.Width, BackBuffer->Width());
  EXPECT_EQ(atTold.Height, BackBuffer->Height());
  EXPECT_EQ(atTold.Digest, now.Digest);
  EXPECT_EQ(atTold.Changed, now.Changed);
  int red = 0;
  for (int y = 0; y < BackBuffer->Height(); ++y)
    for (int x = 0; x < BackBuffer->Width(); ++x) red += BackBuffer->Pixel(x, y) == 0x0000FF;
  EXPECT_EQ(now.Changed, red);
  EXPECT_GT(red, 2 * 50 * 50);
  // Another picture has another digest.
  ClearBackBuffer();
  EXPECT_NE(DescribeBackBuffer().Digest, now.Digest);
  EXPECT_EQ(DescribeBackBuffer().Changed, 0);
}

// As the main block installs it: unset, the passes are not watched; set,
// the moment and then the picture are told on standard error.
TEST_F(FirstPictureTest, FromTheEnvironment) {
  unsetenv("LANDSCRIBE_FIRST_PICTURE");
  WatchFirstPictureFromEnvironment();
  EXPECT_FALSE(OnPassMessages);
  setenv("LANDSCRIBE_FIRST_PICTURE", "1", 1);
  WatchFirstPictureFromEnvironment();
  ASSERT_TRUE(OnPassMessages);
  testing::internal::CaptureStderr();
  RedrawMap();
  RedrawMap();
  const std::string out = testing::internal::GetCapturedStderr();
  const TFirstPicture p = DescribeBackBuffer();
  char line[160];
  std::snprintf(line, sizeof line, "first picture\nfirst picture %d x %d digest %016llx changed %lld\n",
                int(p.Width), int(p.Height), static_cast<unsigned long long>(p.Digest),
                static_cast<long long>(p.Changed));
  EXPECT_EQ(out, line);
}
