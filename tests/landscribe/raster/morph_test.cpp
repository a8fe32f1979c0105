// Binary morphology: the pattern sets as generated, quarter turns and
// mirrors, the passes' edge cases (lines kept, holes filled, small objects
// removed, the border band untouched), the closing that does not move
// lines, and the parallel thinning step held to OpenCV's hit-or-miss.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "landscribe/raster/colorsep/Morph.h"
#include "platform/gdi/bitmap.h"
#include "morph_test_util.h"


namespace {

using mtest::Image;

// Writes a mask as text for comparison with a literal pattern. Mask coordinates count from 1, and
// a value other than 0 or 1 becomes '.', the cell that matches either colour.
std::vector<std::string> Rows(const TMatrByteCont& M) {
  int sx = 0, sy = 0;
  M.GetMatrSize(sx, sy);
  std::vector<std::string> r;
  for (int y = 1; y <= sy; ++y) {
    std::string s;
    for (int x = 1; x <= sx; ++x) {
      const uint8_t v = M.GetVal(x, y);
      s += v == 1 ? '1' : v == 0 ? '0' : '.';
    }
    r.push_back(s);
  }
  return r;
}

// The test's own quarter turn of a written pattern: the left column read
// bottom to top becomes the top row.
std::vector<std::string> Turn(const std::vector<std::string>& p) {
  // The pattern must have at least one row, and its rows must be equally long, because the width
  // is taken from the first.
  const size_t sy = p.size(), sx = p[0].size();
  // A turn swaps the sides, so the result has sx rows of sy characters. For example 000/.1./111
  // gives 1.0/110/1.0: its left column read upwards is 1, '.', 0.
  std::vector<std::string> r(sx, std::string(sy, ' '));
  for (size_t y = 0; y < sy; ++y)
    for (size_t x = 0; x < sx; ++x) r[x][sy - 1 - y] = p[y][x];
  return r;
}
// Reverses each row, left to right. The pattern is taken by value, so the caller's base stays as
// written.
std::vector<std::string> Mirror(std::vector<std::string> p) {
  for (std::string& s : p) s = std::string(s.rbegin(), s.rend());
  return p;
}

// One pattern set to check: the first of its count members, which lie one after another, and the
// recipe for building the same list independently.
struct SetCase {
  const char* name;
  const TMatrByteCont* set;
  int count;
  // Bases in member order; 'r' after a base adds its three turns, 'm' the
  // mirror of the last base and its three turns, 't' one turn only.
  std::vector<std::pair<std::vector<std::string>, std::string>> bases;
};

// The pass functions take no TMorph argument and work through the global MorphObj. The fixture
// points it at its own morph_, so flags set there steer the passes and their statistics can be
// read back from it.
class Morph : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::exchange(MorphObj, &morph_); }
  // The former object is put back, or MorphObj would point at a destroyed morph_ once the test
  // ends.
  void TearDown() override { MorphObj = saved_; }
  TMorph morph_;
  TMorph* saved_ = nullptr;
};

TEST_F(Morph, PatternSetsAreTheBasesTurnedAndMirrored) {
  const TMorph& m = morph_;
  const std::vector<SetCase> cases = {
      {"Skel", m.MaskSkel, 8, {{{"000", ".1.", "111"}, "r"}, {{".00", "110", ".1."}, "r"}}},
      {"F1", m.MaskF1, 12, {{{"010", "110", "111"}, "rm"}, {{".0.", "111", "111"}, "r"}}},
      {"Xv1", m.MaskXv1, 28,
       {{{".1...", "1100.", ".010.", ".000.", "....."}, "r"},
        {{"..1..", ".011.", ".010.", ".000.", "....."}, "rm"},
        {{".1...", ".011.", ".010.", ".000.", "....."}, "rm"},
        {{".....", ".000.", ".010.", ".0011", "..1.."}, "rm"}}},
      {"Xv2", m.MaskXv2, 20,
       {{{".....", ".111.", ".010.", ".010.", ".000."}, "r"},
        {{"..1..", ".011.", ".010.", ".010.", ".000."}, "rm"},
        {{".1...", ".011.", ".010.", ".010.", ".000."}, "rm"}}},
      {"Fill", m.MaskFill, 9,
       {{{"111", "101", "111"}, ""}, {{"110", "101", "111"}, "r"}, {{"101", "101", "111"}, "r"}}},
      {"Del2", m.MaskDel2, 4,
       {{{".000.", ".010.", ".010.", ".000.", "....."}, "t"}, {{"..000", ".0010", ".0100", ".000.", "....."}, "t"}}},
      {"DelA", m.MaskDelA, 4, {{{".10", "011", "00."}, "r"}}},
      {"FindCross", m.MaskFindCross, 12,
       {{{"000", "111", "010"}, "r"}, {{"010", "011", "100"}, "r"}, {{"101", "010", "..."}, "r"}}},
  };
  for (const SetCase& c : cases) {
    std::vector<std::vector<std::string>> want;
    for (const auto& [base, how] : c.bases) {
      // Appends the pattern and then n turns, each made from the one before, so n = 3 gives 0, 90,
      // 180 and 270 degrees in member order.
      auto turns = [&want](std::vector<std::string> p, int n) {
        want.push_back(p);
        for (int k = 0; k < n; ++k) want.push_back(p = Turn(p));
      };
      const int n = how.find('r') != std::string::npos ? 3 : how.find('t') != std::string::npos ? 1 : 0;
      turns(base, n);
      // The mirror is taken of the unturned base and then turned. A base marked "rm" thus gives 8
      // members: F1 has 8 from its first base and 4 from its second, 12 in all.
      if (how.find('m') != std::string::npos) turns(Mirror(base), 3);
    }
    // A wrong length must stop the test here, because the loop below indexes want up to c.count.
    ASSERT_EQ(int(want.size()), c.count) << c.name;
    for (int k = 0; k < c.count; ++k) EXPECT_EQ(Rows(c.set[k]), want[size_t(k)]) << c.name << " member " << k + 1;
  }
  // Two members written out, so that the test's own turn is checked too.
  EXPECT_EQ(Rows(m.MaskSkel[1]), (std::vector<std::string>{"1.0", "110", "1.0"}));
  // Index 4 follows the first base and its three turns, so this is the mirror: 110 in the middle
  // row becomes 011.
  EXPECT_EQ(Rows(m.MaskF1[4]), (std::vector<std::string>{"010", "011", "111"}));
  EXPECT_EQ(Rows(m.Mask2Full), (std::vector<std::string>{"11", "11"}));
  EXPECT_EQ(Rows(m.Mask3Center), (std::vector<std::string>{"000", "010", "000"}));
  EXPECT_EQ(Rows(m.Mask1Vert), (std::vector<std::string>{"1", "1"}));
}

TEST_F(Morph, FourTurnsAndTwoMirrorsGiveTheMaskBack) {
  // Mask1Vert is one column by two rows, so a turn that failed to swap width and height would show
  // here, while square masks would hide it.
  std::vector<const TMatrByteCont*> all = {&morph_.Mask1Vert, &morph_.Mask1Hor, &morph_.Mask2Angle};
  // The pair carries just a pointer to the first mask, so the number of masks has to be given
  // beside it.
  for (const auto& set : {std::make_pair(morph_.MaskXv1, 28), std::make_pair(morph_.MaskF1, 12),
                          std::make_pair(morph_.MaskDel2, 4)})
    for (int k = 0; k < set.second; ++k) all.push_back(&set.first[k]);
  for (const TMatrByteCont* m : all) {
    // a and b take turns as source and target, so no call reads the mask it is writing. After four
    // turns, as after two mirrors, the result is in b.
    TMatrByteCont a, b;
    ASSERT_TRUE(TMorph::Turn90(m, &a));
    ASSERT_TRUE(TMorph::Turn90(&a, &b));
    ASSERT_TRUE(TMorph::Turn90(&b, &a));
    ASSERT_TRUE(TMorph::Turn90(&a, &b));
    EXPECT_EQ(Rows(b), Rows(*m));
    ASSERT_TRUE(TMorph::FlipVert(m, &a));
    ASSERT_TRUE(TMorph::FlipVert(&a, &b));
    EXPECT_EQ(Rows(b), Rows(*m));
  }
  EXPECT_FALSE(TMorph::Turn90(nullptr, &morph_.Mask1Hor));
  EXPECT_FALSE(TMorph::FlipVert(&morph_.Mask1Hor, nullptr));
}

TEST_F(Morph, PrimitivesOnOneWindow) {
  Image im({"#.#", "...", "#.."});
  TMatrByteCont corners;
  // In a mask 1 asks for a line pixel, 0 for background and '.' for nothing. The bottom right
  // pixel is background, so this mask fits and the next one, which asks for line there, does not.
  SetMaskRows(corners, {"1.1", "...", "1.0"});
  EXPECT_TRUE(TMorph::HitOrMiss(corners.GetPointerToData(), im.Data(), 3, 3, 3));
  SetMaskRows(corners, {"1.1", "...", "1.1"});
  EXPECT_FALSE(TMorph::HitOrMiss(corners.GetPointerToData(), im.Data(), 3, 3, 3));
  // One line pixel under the mask is enough for dilation, and the top left one provides it. Offset
  // 4 is the pixel (2, 2) in rows of 3; the window reaching right and down from there holds
  // background only.
  EXPECT_TRUE(TMorph::Dilation(morph_.Mask2Full, im.Data(), 3));
  EXPECT_FALSE(TMorph::Dilation(morph_.Mask2Full, im.Data() + 4, 3));
  // Erosion needs line under the whole mask, and three of these four pixels are background. An
  // empty mask asks for nothing, so it holds anywhere.
  EXPECT_FALSE(TMorph::Erosion(morph_.Mask2Full, im.Data(), 3));
  TMatrByteCont empty;
  EXPECT_TRUE(TMorph::Erosion(empty, im.Data(), 3));
}

TEST_F(Morph, ThinningKeepsStraightLinesWithTheirEnds) {
  const std::vector<Image> lines = {
      Image({".......", ".#####.", "......."}),
      Image({"...", ".#.", ".#.", ".#.", ".#.", "..."}),
      Image({"........", "........", "..####..", "........", "........"}),
  };
  for (const Image& line : lines) {
    Image im = line;
    // Starting at -1 shows that the pass sets the count itself, even when it removes nothing.
    int64_t count = -1;
    ThinPass(im.Data(), im.H, im.W, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(im.Text(), line.Text());
  }
  // A bar two pixels thick becomes one pixel thick.
  Image bar({"........", ".######.", ".######.", "........"});
  int64_t count = 0;
  ThinPass(bar.Data(), bar.H, bar.W, count);
  EXPECT_GT(count, 0);
  // The count is the number of pixels removed: what remains of the 12 is 12 minus count.
  EXPECT_EQ(bar.LinePixels(), 6 * 2 - count);
  for (int x = 3; x <= 6; ++x) EXPECT_EQ(bar.Line(x, 2) + bar.Line(x, 3), 1) << x;
  // The end columns may keep both pixels, but must not lose both, or the bar would get shorter.
  for (int x = 2; x <= 7; ++x) EXPECT_GE(bar.Line(x, 2) + bar.Line(x, 3), 1) << x;
}

TEST_F(Morph, HolesAreFilledByTheFirstMemberThatFits) {
  struct Case {
    std::vector<std::string> rows;
    int member;  // 1-based member expected to count, 0: none
  } cases[] = {
      {{"###", "#.#", "###"}, 1},
      {{"##.", "#.#", "###"}, 2},
      {{"#.#", "#.#", "###"}, 6},
      {{"..#", "#.#", "###"}, 0},  // two further background pixels: no member fits
  };
  for (const Case& c : cases) {
    Image im(c.rows);
    // Each case needs fresh statistics: member 1 counts a hit in the first case and is expected at
    // 0 in the second.
    morph_.SetFlagsUse(true);
    int64_t count = 0;
    FillHolesPass(im.Data(), im.H, im.W, count);
    EXPECT_EQ(count, c.member > 0 ? 1 : 0) << c.rows[0];
    EXPECT_EQ(im.Line(2, 2), c.member > 0) << c.rows[0];
    for (int m = 1; m <= TMorph::kFill; ++m)
      EXPECT_EQ(morph_.StatMaskFill[m - 1], m == c.member ? 1 : 0) << c.rows[0] << " member " << m;
  }
  // Every turn of members 2 and 6 fills its hole.
  for (int m = 2; m <= 9; ++m) {
    Image im(3, 3);
    // The picture is drawn from the mask itself, 1 as line and 0 as background, so that member
    // must fit at the centre.
    for (int y = 1; y <= 3; ++y)
      for (int x = 1; x <= 3; ++x) im.Set(x, y, morph_.MaskFill[m - 1].GetVal(x, y) == 1);
    int64_t count = 0;
    FillHolesPass(im.Data(), im.H, im.W, count);
    EXPECT_EQ(count, 1) << m;
  }
  // A disabled member does not fill.
  Image im({"###", "#.#", "###"});
  morph_.SetFlagsUse(true);
  // With a full ring of eight line pixels only member 1 fits, since the others ask for background
  // somewhere in the ring. No other member can fill the hole in its place.
  morph_.FlagUseFill[0] = false;
  int64_t count = 0;
  FillHolesPass(im.Data(), im.H, im.W, count);
  EXPECT_EQ(count, 0);
  // Member 1 filled nothing in the last pass, so flags taken from the statistics leave it off.
  morph_.SetFlagsFillFromStat();
  EXPECT_FALSE(morph_.FlagUseFill[0]);
}

TEST_F(Morph, SmallObjectsAreRemoved) {
  Image isolated({".....", "..#..", "....."});
  int64_t count = 0;
  RemoveIsolatedPass(isolated.Data(), isolated.H, isolated.W, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(isolated.LinePixels(), 0);

  // Vertical, horizontal and both diagonal pairs. They lie in the middle 2 x 2 pixels of a 6 x 6
  // image because the pass leaves a band of two pixels along the border alone.
  const std::vector<std::vector<std::string>> twos = {
      {"......", "......", "..#...", "..#...", "......", "......"},
      {"......", "......", "..##..", "......", "......", "......"},
      {"......", "......", "...#..", "..#...", "......", "......"},
      {"......", "......", "..#...", "...#..", "......", "......"},
  };
  for (const auto& rows : twos) {
    Image im(rows);
    RemoveDoublePass(im.Data(), im.H, im.W, count);
    // count still holds 1 from the call before, so a pass that added to it would give 2 here. One
    // pixel of the pair goes and a single one remains.
    EXPECT_EQ(count, 1) << rows[2] << "/" << rows[3];
    EXPECT_EQ(im.LinePixels(), 1) << rows[2] << "/" << rows[3];
  }
}

TEST_F(Morph, NothingChangesWithinTheMaskReachOfTheBorder) {
  // Isolated pixels everywhere on the outer ring and the next one.
  Image im(9, 9);
  // Odd coordinates give 25 pixels, none touching another; the 9 with coordinates 3, 5 and 7 lie
  // off the border.
  for (int y = 1; y <= 9; y += 2)
    for (int x = 1; x <= 9; x += 2) im.Set(x, y, true);
  using Pass = void (*)(uint8_t*, int32_t, int32_t, int64_t&);
  const struct {
    Pass pass;
    // Width of the border band the pass must leave as it was: with reach 2 in a 9 x 9 image,
    // columns and rows 1, 2, 8 and 9.
    int reach;
  } passes[] = {{RemoveIsolatedPass, 1}, {RemoveDoublePass, 2}, {RemoveTailsPass, 2}, {RemoveShortTailsPass, 2},
                {RemoveCornersPass, 1}, {ThinPass, 1},         {FilterClumpsPass, 1}};
  for (const auto& p : passes) {
    Image work = im;
    int64_t count = 0;
    morph_.SetFlagsUse(true);
    p.pass(work.Data(), work.H, work.W, count);
    for (int y = 1; y <= 9; ++y)
      for (int x = 1; x <= 9; ++x)
        if (x <= p.reach || y <= p.reach || x > 9 - p.reach || y > 9 - p.reach) {
          EXPECT_EQ(work.Line(x, y), im.Line(x, y)) << x << "," << y;
        }
  }
  Image isolated = im;
  int64_t count = 0;
  RemoveIsolatedPass(isolated.Data(), isolated.H, isolated.W, count);
  EXPECT_EQ(count, 9);  // the 3 x 3 inner ones
  // A hole on the border is not filled.
  Image hole({".##", "###", "###"});
  morph_.SetFlagsUse(true);
  FillHolesPass(hole.Data(), hole.H, hole.W, count);
  EXPECT_EQ(count, 0);
}

TEST_F(Morph, ClosingFillsAGapWithoutMovingTheLine) {
  Image im({"..........", "..........", "..###.###.", "..........", ".........."});
  // Both start as background, so pixels the routines do not write cannot appear as line.
  Image dil(im.W, im.H), out(im.W, im.H);
  // The mask reaches right and down, so the line in row 3 grows to rows 2 and 3, columns 2 to 9.
  // The erosion looks left and up and keeps row 3, columns 3 to 9: the gap at column 6 is closed
  // and the ends stay put.
  DilateBuffer(im.Data(), dil.Data(), im.H, morph_.Mask2Full, im.W);
  Image a = dil;
  ErodeBuffer(a.Data(), out.Data(), im.H, morph_.Mask2Full, im.W);
  EXPECT_EQ(out.Text(), Image({"..........", "..........", "..#######.", "..........", ".........."}).Text());
  // Erosion alone with the shifted anchor: the 2 x 2 square keeps its
  // bottom-right pixel.
  Image sq({"....", ".##.", ".##.", "...."});
  Image e(4, 4);
  ErodeBuffer(sq.Data(), e.Data(), 4, morph_.Mask2Full, 4);
  EXPECT_EQ(e.Text(), Image({"....", "....", "..#.", "...."}).Text());
}

TEST_F(Morph, DrawMatrDrawsCellsInThreeShades) {
  gdi::Bitmap bmp;
  ASSERT_TRUE(bmp.SetSize(60, 60));
  // A colour unlike the three shades, so that pixels outside the drawn cells can be told apart.
  bmp.Fill(gdi::RGB(1, 2, 3));
  TMatrByteCont m;
  SetMaskRows(m, {"1.0"});
  TMorph::DrawMatr(&m, &bmp.canvas(), 5, 5, 10);
  // Cells of 10 pixels from (5, 5) cover columns 5 to 14, 15 to 24 and 25 to 34, and rows 5 to 14.
  // The checks sit on both sides of these edges.
  EXPECT_EQ(bmp.Pixel(5, 5), gdi::clBlack);
  EXPECT_EQ(bmp.Pixel(14, 14), gdi::clBlack);
  EXPECT_EQ(bmp.Pixel(15, 14), gdi::RGB(128, 128, 128));
  EXPECT_EQ(bmp.Pixel(34, 5), gdi::clWhite);
  EXPECT_EQ(bmp.Pixel(35, 5), gdi::RGB(1, 2, 3));
  EXPECT_EQ(bmp.Pixel(5, 15), gdi::RGB(1, 2, 3));
  // A missing mask or canvas must simply return; there is no result to compare.
  TMorph::DrawMatr(nullptr, &bmp.canvas(), 0, 0, 10);
  TMorph::DrawMatr(&m, nullptr, 0, 0, 10);
}

// Each member through cv::morphologyEx(MORPH_HITMISS), the hits cleared,
// member after member; compared away from the one-pixel border (OpenCV
// pads the image there).
TEST_F(Morph, ThinPassEqualsOpenCvHitOrMiss) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    const int w = 157, h = 93;
    Image im = mtest::LineWork(w, h, seed, nullptr, 40);
    std::mt19937 rng(seed);
    // Scattered line and background pixels add ragged edges and tiny holes that clean strokes
    // lack, so more of the patterns find a match.
    for (int k = 0; k < 600; ++k) im.Set(int(rng() % w) + 1, int(rng() % h) + 1, rng() % 2 == 0);
    // OpenCV takes nonzero as foreground, the reverse of Image, where line is 0; hence line
    // becomes 255 here.
    cv::Mat cvIm(h, w, CV_8UC1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) cvIm.at<uint8_t>(y, x) = im.Line(x + 1, y + 1) ? 255 : 0;
    for (int m = 0; m < TMorph::kSkel; ++m) {
      cv::Mat k(3, 3, CV_32S);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
          const uint8_t v = morph_.MaskSkel[m].GetVal(x + 1, y + 1);
          // The OpenCV kernel wants 1 for foreground, -1 for background and 0 for either.
          k.at<int>(y, x) = v == 1 ? 1 : v == 0 ? -1 : 0;
        }
      cv::Mat hits;
      cv::morphologyEx(cvIm, hits, cv::MORPH_HITMISS, k);
      // The hits of one member are found on the unchanged picture and cleared together; the next
      // member then sees the result. Clearing during the search would let one removal affect its
      // neighbour's match.
      cvIm.setTo(0, hits);
    }
    int64_t count = 0;
    ThinPass(im.Data(), h, w, count);
    // Without removals the comparison below would prove nothing.
    EXPECT_GT(count, 0);
    int64_t differ = 0;
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) differ += im.Line(x + 1, y + 1) != (cvIm.at<uint8_t>(y, x) != 0);
    EXPECT_EQ(differ, 0) << seed;
  }
}

}  // namespace
