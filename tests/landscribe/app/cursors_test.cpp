// The map surface's own cursors: each tool's cursor is its own picture (no
// two alike), with its hot spot on the sign; the palette's tools put theirs
// on the map surface. The pictures are saved for a look when
// LS_UI_SCREENSHOT_DIR names a folder.
#include <cstdlib>

#include "platform/gdi/bitmap.h"
#include "tools_fixture.h"

namespace mwtest {
namespace {

class CursorsTest : public ToolsTest {};

bool Ink(gdi::Color c) { return (c & 0xFFFFFF) != gdi::clWhite; }

TEST_F(CursorsTest, EachToolHasItsOwnPicture) {
  gdi::Bitmap pic[kCustomCursors + 1];
  gdi::Point hot[kCustomCursors + 1];
  for (int n = 1; n <= kCustomCursors; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(ui::CursorPicture(n, pic[n], hot[n]));
    ASSERT_EQ(pic[n].Width(), 32);
    // The hot spot lies on the sign (or right beside it).
    int near = 0;
    for (int y = hot[n].y - 1; y <= hot[n].y + 1; ++y)
      for (int x = hot[n].x - 1; x <= hot[n].x + 1; ++x)
        near += x >= 0 && y >= 0 && x < 32 && y < 32 && Ink(pic[n].Pixel(x, y));
    EXPECT_GT(near, 0);
    if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
      gdi::Bitmap big(32 * 4, 32 * 4);
      for (int y = 0; y < 32 * 4; ++y)
        for (int x = 0; x < 32 * 4; ++x) big.SetPixel(x, y, pic[n].Pixel(x / 4, y / 4));
      ASSERT_TRUE(big.SaveToPngFile(std::string(dir) + "/cursor" + std::to_string(n) + ".png"));
    }
  }
  // Every two cursors differ in many pixels (zooming in and out only by
  // the plus's upright).
  for (int a = 1; a <= kCustomCursors; ++a)
    for (int b = a + 1; b <= kCustomCursors; ++b) {
      int differ = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) differ += pic[a].Pixel(x, y) != pic[b].Pixel(x, y);
      EXPECT_GT(differ, a == 1 && b == 2 ? 5 : 60) << a << " and " << b;
    }
  // The deleting and capturing cursors carry red, the others no colour
  // beyond black, grey and their fills.
  for (int n : {4, 11}) {
    int red = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) red += pic[n].Pixel(x, y) == gdi::Color(0x0000D0);
    EXPECT_GT(red, 20) << n;
  }
}

// The palette's tools put their cursors on the map surface at the next poll.
TEST_F(CursorsTest, PaletteToolsShowTheirCursors) {
  const struct {
    const char* Tool;
    int Cursor;
  } cases[] = {{"ToolButtonCreate", 3}, {"ToolButtonDel", 4}, {"ToolButtonSdvigPoint", 5},
               {"ToolButtonRed", 8},    {"ToolButtonMove", 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tool);
    Press(c.Tool);
    EXPECT_EQ(form_->PaintBox->Cursor(), c.Cursor);
    Tool(c.Tool)->Click();
    PollToolModes();
  }
}

}  // namespace
}  // namespace mwtest
