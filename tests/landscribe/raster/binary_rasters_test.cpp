// Binary and skeleton rasters: plain and adaptive binarisation, the
// skeleton of generated line work (near the strokes, one component per
// item, thin), the side file, and every refusal and failure message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/raster/colorsep/BinaryRasters.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "landscribe/raster/colorsep/Morph.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "morph_test_util.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"
#include "raster_test_util.h"

namespace {

// Exercises the binarising and skeletonising commands end to end: a test writes a small generated
// raster into its temporary directory, sets the marks in the global CDivObj, runs a command and
// reads the output back as bytes, where 0 is line and 255 is background. Marks must be in place
// before the command runs, since it takes the chosen colours from CDivObj and not from its
// arguments. A ScriptedInteraction created before the call collects the messages, so success means
// an empty list. Skeletons are judged against the generated strokes, whose images count pixels
// from 1 while rasters count from 0.
constexpr int32_t Rgb(int r, int g, int b) { return r | g << 8 | b << 16; }

// The commands work on globals (CDivObj, MorphObj, CDivImageLimit), so the fixture resets them on
// both sides of a test; otherwise marks or a lowered limit would leak into the next one.
class BinaryRasters : public rtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    CreateCDivObj();
    CDivObj->Clear();
    // MorphObj points at the fixture's own member during the test. The earlier pointer is kept
    // because morph_ dies with the fixture, and TearDown must put the old one back before that.
    saved_ = std::exchange(MorphObj, &morph_);
    CDivImageLimit = INT64_MAX;
  }
  void TearDown() override {
    MorphObj = saved_;
    CDivObj->Clear();
    // Runs even when an ASSERT ended the test early, so a limit lowered inside a test does not
    // outlive it.
    CDivImageLimit = INT64_MAX;
    TempDirTest::TearDown();
  }
  // The bytes of a one-byte raster, row by row.
  static std::vector<uint8_t> Bytes(const std::string& path) {
    IRaster* r = OpenRaster(path.c_str(), 10, 1);
    // A raster that cannot be opened gives an empty vector; callers therefore check the size
    // before they index. Pixel (c, r) is at r * width + c.
    if (r == nullptr) return {};
    r->AddRef();
    std::vector<uint8_t> v(size_t(r->GetImageWidth()) * size_t(r->GetImageHeight()));
    EXPECT_TRUE(r->GetPixelBlock(0, 0, r->GetImageWidth(), r->GetImageHeight(), v.data()));
    r->Release();
    return v;
  }
  static int32_t TileWidth(const std::string& path) {
    IRaster* r = OpenRaster(path.c_str(), 10, 1);
    // 0 matches none of the expected widths, so a failed open shows up as a failed comparison.
    if (r == nullptr) return 0;
    r->AddRef();
    const int32_t t = r->GetTileWidth();
    r->Release();
    return t;
  }
  // A palette raster: index of pixel (c, r) from Index, palette entry i =
  // (i, 255 - i, 7).
  bool PaletteRaster(const std::string& path, uint32_t w, uint32_t h, std::function<uint8_t(uint32_t, uint32_t)> Index,
                     uint32_t tile = 64) {
    PALETTERGB rgb[256];
    for (int i = 0; i < 256; ++i) rgb[i] = {uint8_t(i), uint8_t(255 - i), 7};
    // The palette goes beside the raster under the same base name: "pal.raster" gets
    // "pal.palette". If it cannot be saved, the raster is not written and the caller's ASSERT
    // stops the test.
    if (!SavePaletteRgb((path.substr(0, path.rfind('.')) + ".palette").c_str(), rgb, 256)) return false;
    IPalette* p = BuildPaletteRgb(rgb, 256);
    p->AddRef();
    // CDivObj gets the same 256 entries as the side file, so marks by index and the raster's own
    // palette agree.
    EXPECT_TRUE(CDivObj->LoadPal(p));
    p->Release();
    return rtest::WriteRaster(path, 1, w, h, [&](uint32_t c, uint32_t r, uint8_t* px) { px[0] = Index(c, r); }, tile);
  }
  TMorph morph_;
  TMorph* saved_ = nullptr;
};

TEST_F(BinaryRasters, OneMainColourGivesZeroExactlyAtItsPixels) {
  const std::string in = Path("map.raster"), out = Path("map_div.raster");
  // The second colour differs from the first by one step of red, so a match that is only
  // approximate would turn its pixels to 0 and fail.
  const int32_t colours[4] = {Rgb(200, 10, 10), Rgb(201, 10, 10), Rgb(0, 0, 0), Rgb(10, 200, 10)};
  auto colourAt = [&](uint32_t c, uint32_t r) { return colours[(c * 7 + r * 3 + c * r) % 4]; };
  // The bytes are taken apart lowest first, the reverse of Rgb: red, green, blue. At 150 x 100
  // with tiles of 64 the last column and row of tiles are only partly filled (22 and 36 pixels).
  ASSERT_TRUE(rtest::WriteRaster(in, 3, 150, 100, [&](uint32_t c, uint32_t r, uint8_t* px) {
    const int32_t v = colourAt(c, r);
    px[0] = uint8_t(v), px[1] = uint8_t(v >> 8), px[2] = uint8_t(v >> 16);
  }, 64));
  ASSERT_TRUE(rtest::WriteCorners(in, 150, 100, 1000, 2000, 2));
  CDivObj->AddMainColor(colours[0]);
  ui::ScriptedInteraction si;
  ASSERT_TRUE(CreateBinaryRaster(in, out));
  EXPECT_TRUE(si.Questions().empty());
  const std::vector<uint8_t> b = Bytes(out);
  ASSERT_EQ(b.size(), 150u * 100u);
  for (uint32_t r = 0; r < 100; ++r)
    for (uint32_t c = 0; c < 150; ++c)
      ASSERT_EQ(b[r * 150 + c], colourAt(c, r) == colours[0] ? 0 : 255) << c << "," << r;
  // Plain binarisation keeps the tile width of its input.
  EXPECT_EQ(TileWidth(out), 64);
  std::string a, z;
  ASSERT_TRUE(sys::ReadWholeFile(Path("map.corners"), a));
  ASSERT_TRUE(sys::ReadWholeFile(Path("map_div.corners"), z));
  EXPECT_EQ(a, z);
  // Done again, the earlier result is replaced.
  CDivObj->Clear();
  CDivObj->AddMainColor(colours[2]);
  ASSERT_TRUE(CreateBinaryRaster(in, out));
  // One pixel is enough to tell the runs apart: (0, 0) has colours[0], so the first run gave 0
  // there and this one must give 255.
  EXPECT_EQ(Bytes(out)[0], colourAt(0, 0) == colours[2] ? 0 : 255);
}

TEST_F(BinaryRasters, AdaptiveWithoutCodesEqualsPlain) {
  const std::string in = Path("pal.raster");
  ASSERT_TRUE(PaletteRaster(in, 300, 170, [](uint32_t c, uint32_t r) { return uint8_t((c / 3 + r / 5) % 9); }));
  CDivObj->AddPalColor(2);
  CDivObj->AddPalColor(5);
  ui::ScriptedInteraction si;
  ASSERT_TRUE(CreateBinaryRaster(in, Path("plain.raster")));
  // With an empty code list no window has anything to add, so neither the window size nor the
  // threshold may influence the result.
  TIntCont codes;
  ASSERT_TRUE(CreateAdaptiveBinaryRaster(in, Path("adapt.raster"), 100, codes, 20));
  EXPECT_TRUE(si.Questions().empty());
  const std::vector<uint8_t> plain = Bytes(Path("plain.raster"));
  ASSERT_EQ(plain.size(), 300u * 170u);
  EXPECT_EQ(Bytes(Path("adapt.raster")), plain);
  // Unlike the plain command, the adaptive one does not take over the input's tiles of 64.
  EXPECT_EQ(TileWidth(Path("adapt.raster")), 1024);
  // Guards against two equal but blank images: two indices of nine should cover about 11333 of the
  // 51000 pixels, and the bounds are 8500 and 17000.
  const auto lines = std::count(plain.begin(), plain.end(), 0);
  EXPECT_GT(lines, 300 * 170 / 6);  // indices 2 and 5 of nine
  EXPECT_LT(lines, 300 * 170 / 3);
}

TEST_F(BinaryRasters, AdaptiveWindowTakesCodesUntilTheThreshold) {
  // Two 10 x 10 windows side by side. Left: 19 pixels of the marked index
  // 1, one of code 2, five of code 3. Right: 25 of index 1, three of 2.
  auto index = [](uint32_t c, uint32_t r) -> uint8_t {
    // Number of the pixel within its own window, row by row from 0 to 99. Pixel (3, 2) is k = 23,
    // index 3 on the left; its counterpart (13, 2) is index 1.
    const uint32_t k = r * 10 + (c % 10);
    if (c < 10) return k < 19 ? 1 : k == 19 ? 2 : k < 25 ? 3 : 0;
    return k < 25 ? 1 : k < 28 ? 2 : 0;
  };
  const std::string in = Path("pal.raster"), out = Path("pal_div.raster");
  ASSERT_TRUE(PaletteRaster(in, 20, 10, index));
  CDivObj->AddPalColor(1);
  CDivObj->AddPalColor(4);  // marked by the user and listed as a code too
  TIntCont codes;
  for (int32_t c : {-5, 2, 3, 300, 4}) codes.AddVal(c);
  ASSERT_TRUE(CreateAdaptiveBinaryRaster(in, out, 10, codes, 20));
  // The command edits the caller's list: -5 and 300 are no palette indices and are dropped, while
  // 2, 3 and 4 stay in order. Values are read from position 1.
  ASSERT_EQ(codes.Count(), 3);
  EXPECT_EQ(codes.GetValue(1), 2);
  EXPECT_EQ(codes.GetValue(3), 4);
  const std::vector<uint8_t> b = Bytes(out);
  ASSERT_EQ(b.size(), 200u);
  for (uint32_t r = 0; r < 10; ++r)
    for (uint32_t c = 0; c < 20; ++c) {
      const uint8_t i = index(c, r);
      // On the left, 19 marked pixels fall short of 20; code 2 adds one, which reaches the
      // threshold, so code 3 stays background. On the right, 25 marked pixels suffice and code 2
      // is not taken, so the same index is line in one window and background in the other.
      const bool line = i == 1 || (c < 10 && i == 2);
      EXPECT_EQ(b[r * 20 + c], line ? 0 : 255) << c << "," << r << " index " << int(i);
    }
  // Every code has the mark it had: the user's 4 stays marked and listed.
  for (int32_t i : {1, 4}) {
    // Starts at the opposite of the expected flag, so a call that leaves f untouched fails the
    // check; the loop below does the same with 1.
    uint8_t f = 0;
    EXPECT_TRUE(CDivObj->GetFlagPal(i, f));
    EXPECT_EQ(f, 1) << i;
  }
  for (int32_t i : {2, 3}) {
    uint8_t f = 1;
    EXPECT_TRUE(CDivObj->GetFlagPal(i, f));
    EXPECT_EQ(f, 0) << i;
  }
  EXPECT_EQ(CDivObj->PalColorsCount(), 2);
}

// Line pixels of the skeleton of a generated image, and the checks of a
// good skeleton against the items drawn.
void CheckSkeleton(const mtest::Image& in, const mtest::Image& sk, const std::vector<mtest::Item>& items) {
  auto nearLine = [&in](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        // A skeleton pixel may lie at most one pixel, diagonals included, from a stroke;
        // neighbours outside the image are skipped before they are read.
        const int u = x + dx, v = y + dy;
        if (u >= 1 && v >= 1 && u <= in.W && v <= in.H && in.Line(u, v)) return true;
      }
    return false;
  };
  for (int y = 1; y <= sk.H; ++y)
    for (int x = 1; x <= sk.W; ++x)
      if (sk.Line(x, y)) {
        ASSERT_TRUE(nearLine(x, y)) << "skeleton pixel far from the strokes at " << x << "," << y;
      }
  for (const mtest::Item& it : items) {
    // 8-connected components of the skeleton inside the item's cell.
    std::set<std::pair<int, int>> seen;
    int components = 0;
    int64_t pixels = 0;
    for (int y = it.cellY0; y <= it.cellY1; ++y)
      for (int x = it.cellX0; x <= it.cellX1; ++x) {
        // Each line pixel not yet seen starts a new component, and the flood fill below marks
        // everything connected to it, so the count rises once per piece.
        if (!sk.Line(x, y) || seen.count({x, y})) continue;
        ++components;
        std::vector<std::pair<int, int>> stack{{x, y}};
        seen.insert({x, y});
        while (!stack.empty()) {
          auto [u, v] = stack.back();
          stack.pop_back();
          ++pixels;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int a = u + dx, b = v + dy;
              // The fill stays in the item's cell, so line pixels of a neighbouring cell are
              // neither counted nor able to join two pieces of this item.
              if (a < it.cellX0 || b < it.cellY0 || a > it.cellX1 || b > it.cellY1) continue;
              // Pixels are marked when pushed, not when popped; otherwise one reached from several
              // neighbours would be stacked and counted more than once.
              if (sk.Line(a, b) && seen.insert({a, b}).second) stack.push_back({a, b});
            }
        }
      }
    const std::string what = (it.ring ? "ring" : std::to_string(it.segs.size()) + " segment(s)") + " " +
                             std::to_string(int(it.width)) + " wide at " + std::to_string(it.cellX0) + "," +
                             std::to_string(it.cellY0);
    // 0 means the item vanished, 2 or more that its skeleton broke.
    EXPECT_EQ(components, 1) << what;
    if (it.ring) {
      // A closed curve: its length in 8-connected steps lies between
      // 2 pi r / sqrt 2 and 2 pi r.
      EXPECT_GE(pixels, int64_t(2 * 3.14159 * it.radius / std::sqrt(2.0) * 0.9)) << what;
      EXPECT_LE(pixels, int64_t(2 * 3.14159 * it.radius * 1.1)) << what;
    } else if (it.Steps() >= 100) {
      // 100 steps allow 90 to 110 pixels. Shorter items get only the component check, as a tenth
      // of their length would be just a few pixels.
      EXPECT_NEAR(double(pixels), it.Steps(), 0.1 * it.Steps()) << what;
    }
  }
}

TEST_F(BinaryRasters, SkeletonOfLineWorkIsNearThinAndConnected) {
  for (uint32_t seed : {1u, 4u}) {
    std::vector<mtest::Item> items;
    mtest::Image in = mtest::LineWork(160 * 4, 160 * 3, seed, &items, 160);
    // The call works on a copy, so the check afterwards compares with strokes it cannot have
    // changed. Note that it takes the height before the width.
    mtest::Image a = in, b(in.W, in.H);
    SkeletonizeBuffers(a.Data(), b.Data(), in.H, in.W);
    CheckSkeleton(in, b, items);
    // Optional picture for the eye: skeleton black, the rest of the stroke pink, with coordinates
    // shifted from 1-based to 0-based.
    if (std::getenv("LS_SAVE_PNG") != nullptr) {
      gdi::Bitmap bmp;
      ASSERT_TRUE(bmp.SetSize(in.W, in.H));
      for (int y = 1; y <= in.H; ++y)
        for (int x = 1; x <= in.W; ++x)
          bmp.SetPixel(x - 1, y - 1, b.Line(x, y) ? gdi::clBlack : in.Line(x, y) ? gdi::RGB(255, 180, 180) : gdi::clWhite);
      EXPECT_TRUE(bmp.SaveToPngFile("/tmp/skeleton_" + std::to_string(seed) + ".png"));
    }
  }
}

TEST_F(BinaryRasters, SkeletonRasterAndItsCorners) {
  std::vector<mtest::Item> items;
  mtest::Image im = mtest::LineWork(330, 220, 7, &items);
  const std::string in = Path("map_div.raster"), out = Path("map_div_sk.raster");
  ASSERT_TRUE(rtest::WriteRaster(in, 1, 330, 220, [&](uint32_t c, uint32_t r, uint8_t* px) {
    // The raster callback counts from 0 and the image from 1, hence the + 1 on both.
    px[0] = im.Line(int(c) + 1, int(r) + 1) ? 0 : 255;
  }, 128));
  ASSERT_TRUE(rtest::WriteCorners(in, 330, 220, 0, 0, 1));
  ui::ScriptedInteraction si;
  ASSERT_TRUE(SkeletonizeRaster(in, out));
  EXPECT_TRUE(si.Questions().empty());
  mtest::Image sk(330, 220);
  // The bytes read back replace the image's own buffer; the size is asserted next because Line
  // would otherwise index a buffer that is too short.
  sk.px = Bytes(out);
  ASSERT_EQ(sk.px.size(), 330u * 220u);
  EXPECT_EQ(TileWidth(out), 128);
  CheckSkeleton(im, sk, items);
  EXPECT_TRUE(sys::FileExists(Path("map_div_sk.corners")));
  // The commands' shared raster and palette pointers must be null again after a success; the
  // refusals below are held to the same rule.
  EXPECT_TRUE(CDivInRaster == nullptr && CDivOutRaster == nullptr && CDivPalette == nullptr);
}

TEST_F(BinaryRasters, RefusalsAndFailuresAreShownAndMakeNothing) {
  const std::string rgb = Path("rgb.raster"), gray = Path("gray.raster"), bin = Path("bin.raster");
  ASSERT_TRUE(rtest::WriteRaster(rgb, 3, 20, 20, [](uint32_t, uint32_t, uint8_t* p) { p[0] = p[1] = p[2] = 9; }));
  // Written without a ".palette" file beside it, which is what sets it apart from pal.raster in
  // the cases below.
  ASSERT_TRUE(rtest::WriteRaster(gray, 1, 20, 20, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 9; }));
  ASSERT_TRUE(rtest::WriteRaster(bin, 1, 20, 20, [](uint32_t c, uint32_t, uint8_t* p) { p[0] = c == 5 ? 0 : 255; }));
  ASSERT_TRUE(rtest::WriteRaster(Path("two.raster"), 2, 20, 20, [](uint32_t, uint32_t, uint8_t* p) { p[0] = p[1] = 0; }));
  const std::string pal = Path("pal.raster");
  ASSERT_TRUE(PaletteRaster(pal, 20, 20, [](uint32_t, uint32_t) { return uint8_t(1); }));
  TIntCont codes;
  // The directory "none" is not created, so an output there cannot be made although the input is
  // good.
  const std::string noDir = Path("none/out.raster");
  struct Case {
    const char* what;
    // Kept as a callable so that the command runs only once the loop has set up the interaction
    // that records its message.
    std::function<bool()> run;
    std::string message, output;
  } cases[] = {
      {"skeleton of 3 bytes", [&] { return SkeletonizeRaster(rgb, Path("o1.raster")); }, kCDivBytesText1, Path("o1.raster")},
      {"binary of 2 bytes", [&] { return CreateBinaryRaster(Path("two.raster"), Path("o2.raster")); }, kCDivBytesText13,
       Path("o2.raster")},
      {"adaptive of 3 bytes", [&] { return CreateAdaptiveBinaryRaster(rgb, Path("o3.raster"), 10, codes, 20); },
       kCDivBytesText1, Path("o3.raster")},
      {"binary without palette", [&] { return CreateBinaryRaster(gray, Path("o4.raster")); },
       std::string(kCDivNoPaletteText) + gray, Path("o4.raster")},
      {"adaptive without palette", [&] { return CreateAdaptiveBinaryRaster(gray, Path("o5.raster"), 10, codes, 20); },
       std::string(kCDivNoPaletteText) + gray, Path("o5.raster")},
      {"missing input", [&] { return CreateBinaryRaster(Path("nothing.raster"), Path("o6.raster")); },
       std::string(kCDivCantOpenRasterText) + Path("nothing.raster"), Path("o6.raster")},
      {"missing input of the skeleton", [&] { return SkeletonizeRaster("", Path("o7.raster")); },
       kCDivCantOpenRasterText, Path("o7.raster")},
      {"binary output not made", [&] { return CreateBinaryRaster(rgb, noDir); },
       std::string(kCDivCantCreateRasterText) + noDir, noDir},
      {"adaptive output not made", [&] { return CreateAdaptiveBinaryRaster(pal, noDir, 10, codes, 20); },
       std::string(kCDivCantCreateRasterText) + noDir, noDir},
      {"skeleton output not made", [&] { return SkeletonizeRaster(bin, noDir); },
       std::string(kCDivCantCreateRasterText) + noDir, noDir},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so the count of 1 covers that case's messages alone.
    ui::ScriptedInteraction si;
    EXPECT_FALSE(c.run()) << c.what;
    ASSERT_EQ(si.Questions().size(), 1u) << c.what;
    EXPECT_EQ(si.Questions()[0].text, c.message) << c.what;
    EXPECT_EQ(si.Questions()[0].kind, ui::MsgKind::Error) << c.what;
    EXPECT_FALSE(sys::FileExists(c.output)) << c.what;
    EXPECT_TRUE(CDivInRaster == nullptr && CDivOutRaster == nullptr && CDivPalette == nullptr) << c.what;
  }
  // An image that cannot be held twice: the message of the buffer that
  // could not be had.
  for (const auto& [limit, message] : {std::pair<int64_t, const char*>{399, kCDivNoReadMemoryText},
                                       std::pair<int64_t, const char*>{799, kCDivNoWriteMemoryText}}) {
    // The image is 20 x 20, 400 bytes per buffer. A limit of 399 refuses the first buffer, and 799
    // admits it but not the second, which would bring the total to 800.
    CDivImageLimit = limit;
    ui::ScriptedInteraction si;
    EXPECT_FALSE(SkeletonizeRaster(bin, Path("sk.raster")));
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, message);
  }
  // While another raster command runs, none starts.
  CDivImageLimit = 800;
  {
    // Holds the command lock until the end of this block; all three commands must refuse, one
    // message each, and leave no output.
    TRasterCommandGuard other;
    ui::ScriptedInteraction si;
    EXPECT_FALSE(SkeletonizeRaster(bin, Path("sk.raster")));
    EXPECT_FALSE(CreateBinaryRaster(rgb, Path("b.raster")));
    EXPECT_FALSE(CreateAdaptiveBinaryRaster(bin, Path("b.raster"), 10, codes, 20));
    ASSERT_EQ(si.Questions().size(), 3u);
    EXPECT_EQ(si.Questions()[0].text, kRasterCommandBusy);
    EXPECT_FALSE(sys::PathExists(Path("sk.raster")) || sys::PathExists(Path("b.raster")));
  }
  ui::ScriptedInteraction si;
  // The call refused above now succeeds: the guard is gone, and the limit of 800 is exactly two
  // buffers of 400, so reaching the limit is still allowed.
  EXPECT_TRUE(SkeletonizeRaster(bin, Path("sk.raster")));
  EXPECT_TRUE(si.Questions().empty());
}

}  // namespace
