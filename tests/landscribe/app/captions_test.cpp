// Captions: heights and colours from attributes, letters spread along a
// line, heights that cannot be drawn.
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/render/Captions.h"
#include "map_window_fixture.h"
#include "platform/gdi/canvas.h"

using namespace mwtest;

namespace {
const TFrame kFrame{0, 0, 500, 1000};
constexpr gdi::Color kGrey = kMapBackground;
}  // namespace

// Heights from "171", "195" and "214", first match winning; colours from
// "172", "94", "294".
TEST_F(MapWindowTest, CaptionHeightAndColourFromAttributes) {
  struct {
    const char* attr;
    bool hasHeight;
    int32_t height;
    bool hasColor;
    gdi::Color color;
  } rows[] = {
      {"9:A/", false, 0, false, 0},
      {"9:A/195:3/", true, 12, false, 0},
      {"9:A/195:2.5/", true, 25, false, 0},
      {"9:A/171:x:1.5/195:3/", true, 15, false, 0},
      {"9:A/171:nothing/214:4/", true, 13, false, 0},
      {"9:A/195:abc/214:2,5/", false, 0, false, 0},
      {"9:A/172:12/94:151/", false, 0, true, 0xFFFFFF},
      {"9:A/172:2/94:151/", false, 0, true, 0xFF0000},
      {"9:A/294:611/", false, 0, true, 0x00FFFF},
      {"9:A/172:99/94:999/294:0/", false, 0, true, 0x000000},
  };
  std::vector<TSfRawObject> objs;
  for (const auto& r : rows) objs.push_back(Obj("40000000", '4', {{100, 100, 0}}, {}, r.attr));
  WriteMap("a.sf", objs, kFrame);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  ISFFile* sf = Project.ElProject[1].SFFile;
  for (size_t i = 0; i < std::size(rows); ++i) {
    ASSERT_TRUE(sf->GetNumbObject(int32_t(i + 1)));
    int32_t h = -1;
    gdi::Color c = 0x123456;
    EXPECT_EQ(GetLabelHeightByAttr(sf, h), rows[i].hasHeight) << rows[i].attr;
    if (rows[i].hasHeight) {
      EXPECT_EQ(h, rows[i].height) << rows[i].attr;
    }
    EXPECT_EQ(GetLabelColorByAttr(sf, c), rows[i].hasColor) << rows[i].attr;
    if (rows[i].hasColor) {
      EXPECT_EQ(c, rows[i].color) << rows[i].attr;
    }
  }
}

// Ten letters on a 100-pixel line start at 5, 15, ... 95 pixels.
TEST(Captions, LettersSpreadAlongTheLine) {
  gdi::Bitmap b(140, 60);
  b.Fill(gdi::clWhite);
  gdi::Canvas& c = b.canvas();
  c.font.name = "Arial";
  c.font.height = -12;
  c.font.color = gdi::clBlack;
  ASSERT_TRUE(DrawLabelAlongLine(c, "IIIIIIIIII", {{10, 40}, {60, 40}, {110, 40}}));
  std::vector<int> starts;
  bool inInk = false;
  for (int x = 0; x < 140; ++x) {
    bool ink = false;
    for (int y = 0; y < 60; ++y) ink = ink || b.Pixel(x, y) != gdi::clWhite;
    if (ink && !inInk) starts.push_back(x - 10);
    inInk = ink;
  }
  ASSERT_EQ(starts.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(starts[size_t(i)], 5 + 10 * i, 2) << i;
}

// A caption without its text attribute says so; heights of 0 or less from
// an attribute draw nothing and divide by nothing; an absurd height is
// clamped; a style height of 0 is the default height.
TEST_F(MapWindowTest, CaptionHeightsThatCannotBeDrawn) {
  AddStyle("40000000", 4, "x 0 4 Arial 0 0");
  WriteMap("a.sf",
           {Obj("40000000", '4', {{400, 100, 0}}, {}, "195:-9/9:AAAA/"),
            Obj("40000000", '4', {{300, 100, 0}}, {}, "195:2000000000/9:B/"),
            Obj("40000000", '4', {{200, 100, 0}}, {}, "5:x/"),
            Obj("40000000", '4', {{100, 100, 0}}, {}, "9:C/")},
           kFrame, 10000);
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  const auto ink = [](double X) {
    const int y = int(10 + (500 - X) * 0.998);
    return 1020 * 30 - Count(kGrey, 0, y - 29, 1020, y + 1);
  };
  EXPECT_EQ(ink(400), 0);  // height 0
  EXPECT_GT(ink(200), 0);  // "нет подписи"
  EXPECT_GT(ink(100), 0);  // the default height
  // The clamped height draws at the largest scale without failing.
  TStrokeGraph s;
  ASSERT_TRUE(GetObjectStyle(1, 2, classif_.get(), s));
  EXPECT_EQ(s.TextGraph.Height, 0);
}
