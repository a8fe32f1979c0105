// Palettes: their files and the refused ones, the conversion of cells to
// colours, the colouring of heights and depths from a histogram, the nearest
// colour, and the round trip through files.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "geokern/vector/scratch.h"
#include "raster_writer.h"

namespace {

using rtest::Held;

// Copies the value's eight bytes in the processor's own order, so the files built here hold
// little-endian fields only on a little-endian machine.
std::string Le64(int64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// A palette file with `sizeField` in place of its size when given.
std::string PaletteFile(int64_t count, const std::string& colours, int64_t sizeField = -1) {
  // The size field counts the whole file: 8 bytes of magic, 8 of size and 8 of count, then three
  // bytes a colour. Twenty colours give 24 + 60 = 84.
  const int64_t size = 24 + int64_t(colours.size());
  return "palette_" + Le64(sizeField >= 0 ? sizeField : size) + Le64(count) + colours;
}

// Each entry can be told from its index alone: entry 7 is 7, 255 - 7 = 248, 7 * 3 = 21, which the
// reading test checks.
std::string Colours(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += {char(k), char(255 - k), char(k * 3)};
  return s;
}

// A histogram file of (height, count) records.
std::string HistogramFile(const std::vector<std::pair<int16_t, int64_t>>& records, int32_t version = 2) {
  // Height and count are appended separately, since a record is 10 packed bytes and a struct of
  // the two would carry padding.
  std::string body;
  for (const auto& [h, c] : records) {
    body.append(reinterpret_cast<const char*>(&h), 2);
    body += Le64(c);
  }
  std::string v(reinterpret_cast<const char*>(&version), 4);
  return "_hstgrmm" + Le64(20 + int64_t(body.size())) + v + body;
}

// A height becomes an index through its unsigned 16-bit form, so negative heights lie in the upper
// half of the table: -5 is entry 65531. The starting colour keeps the result defined when GetValue
// fails.
PALETTERGB PaletteColour(IPalette* p, int16_t height) {
  PALETTERGB c{1, 2, 3};
  EXPECT_TRUE(p->GetValue(&c, int32_t(uint16_t(height))));
  return c;
}

bool Same(PALETTERGB a, PALETTERGB b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
bool PaletteGrey(PALETTERGB c, int v) { return c.r == v && c.g == v && c.b == v; }

TEST(Palette, FilesReadOrRefused) {
  smalltest::Scratch dir;
  struct FileCase {
    const char* name;
    std::string bytes;
    int32_t size;  // -1: refused
  };
  // The size field must match the file exactly (83 and 85 are refused for 84 bytes), but the count
  // may be lower than what is stored; the extra colours are then ignored. A histogram gives 65536
  // entries however few records it has, one for every 16-bit height.
  const FileCase files[] = {
      {"20 colours", PaletteFile(20, Colours(20)), 20},
      {"fewer announced than stored", PaletteFile(5, Colours(20)), 5},
      {"no colours", PaletteFile(0, ""), 0},
      {"size field one byte short", PaletteFile(20, Colours(20), 24 + 59), -1},
      {"size field one byte long", PaletteFile(20, Colours(20), 24 + 61), -1},
      {"65537 colours announced", PaletteFile(65537, Colours(10)), -1},
      {"negative count", PaletteFile(-1, Colours(10)), -1},
      {"more announced than stored", PaletteFile(21, Colours(20)), -1},
      {"other magic", "palettE_" + PaletteFile(1, Colours(1)).substr(8), -1},
      {"head cut", PaletteFile(1, Colours(1)).substr(0, 12), -1},
      {"histogram of version 3", HistogramFile({{5, 1}}, 3), -1},
      {"histogram", HistogramFile({{5, 1}, {7, 2}}), 65536},
  };
  for (const FileCase& f : files) {
    const std::string path = dir.Put("p.palette", f.bytes);
    // Every loader gets every file under the same name, so palettes and histograms have to be told
    // apart by their contents.
    for (auto load : {LoadPalette, LoadPaletteEx, DemHistogramm2Palette}) {
      Held<IPaletteEx> p(load(path.c_str()));
      // A refused file counts as -1, which keeps it apart from the valid palette of size 0.
      EXPECT_EQ(p ? p->Size() : -1, f.size) << f.name;
      if (p && f.size == 20) {
        PALETTERGB c;
        ASSERT_TRUE(p->GetValue(&c, 7));
        EXPECT_TRUE(Same(c, {7, 248, 21})) << f.name;
      }
    }
  }
  EXPECT_EQ(LoadPalette(nullptr), nullptr);
  EXPECT_EQ(LoadPalette((dir / "missing.palette").c_str()), nullptr);

  // The empty palette converts nothing and has no nearest colour.
  Held<IPaletteEx> empty(LoadPalette(dir.Put("e.palette", PaletteFile(0, "")).c_str()));
  ASSERT_TRUE(empty);
  const PALETTERGB red{255, 0, 0};
  EXPECT_EQ(empty->NearestIndex(&red), -1);
  const uint16_t cells[2] = {1, 2};
  unsigned char out[6] = {9, 9, 9, 9, 9, 9};
  // Cells are reduced modulo the palette's size, which has no meaning for size 0, so the call must
  // return 0 before touching the output.
  EXPECT_EQ(empty->ToRgb(out, cells, 2, 2), 0);
  EXPECT_EQ(empty->ToRgb(out, cells, 1, 2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 6), std::string(6, char(9)));
  EXPECT_FALSE(empty->SetValue(0, &red));
}

TEST(Palette, CellsToColours) {
  std::vector<PALETTERGB> rgb(256);
  for (int k = 0; k < 256; ++k) rgb[size_t(k)] = {uint8_t(k), uint8_t(255 - k), uint8_t(k / 2)};
  Held<IPaletteEx> p(BuildPaletteRgb(rgb.data(), 256));
  ASSERT_TRUE(p);
  // With 256 entries, 300 wraps to entry 44 = (44, 211, 22) and 65535 to entry 255 = (255, 0,
  // 127); the output holds them with blue first.
  const uint16_t cells[3] = {300, 0, 65535};
  unsigned char out[10];
  std::memset(out, 0xAB, sizeof out);
  EXPECT_EQ(p->ToRgb(out, cells, 2, 3), 3);
  const unsigned char expected[9] = {22, 211, 44, 0, 255, 0, 127, 0, 255};  // blue, green, red
  EXPECT_EQ(std::memcmp(out, expected, 9), 0);
  EXPECT_EQ(out[9], 0xAB);  // exactly three bytes a cell

  std::memset(out, 0xAB, sizeof out);
  // Cell sizes of 4 and 0 bytes are refused: no cells converted, nothing written.
  EXPECT_EQ(p->ToRgb(out, cells, 4, 1), 0);
  EXPECT_EQ(p->ToRgb(out, cells, 0, 1), 0);
  EXPECT_EQ(out[0], 0xAB);

  // Cells of three bytes are colours already and are copied as they are, without a lookup or a
  // change of byte order.
  const unsigned char raw[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(p->ToRgb(out, raw, 3, 2), 2);
  EXPECT_EQ(std::memcmp(out, raw, 6), 0);

  // Sizes that are not powers of two take the value modulo the size, for
  // 1- and 2-byte cells alike.
  Held<IPaletteEx> odd(BuildPaletteRgb(rgb.data(), 100));
  // Red equals the index in this table, so the third byte of each output cell shows which entry
  // was taken. 250 must give 50; masking with size - 1 = 99 would give 98.
  const uint8_t bytes[2] = {250, 99};
  EXPECT_EQ(odd->ToRgb(out, bytes, 1, 2), 2);
  EXPECT_EQ(out[2], 50);
  EXPECT_EQ(out[5], 99);
  const uint16_t wide[1] = {65535};
  EXPECT_EQ(odd->ToRgb(out, wide, 2, 1), 1);
  EXPECT_EQ(out[2], 65535 % 100);

  // A null array gives black entries; sizes outside 0 .. 65536 no palette.
  Held<IPaletteEx> black(BuildPaletteRgb(nullptr, 3));
  EXPECT_TRUE(Same(PaletteColour(black.p, 2), {0, 0, 0}));
  EXPECT_EQ(BuildPaletteRgb(nullptr, -1), nullptr);
  EXPECT_EQ(BuildPaletteRgb(nullptr, 65537), nullptr);
}

TEST(Palette, TenLandHeightsOnTheLevelScale) {
  std::vector<int16_t> values;
  // Height h occurs h - 95 times, from 5 to 14. The records below carry the same counts, so both
  // ways of building must give the same palette.
  for (int16_t h = 100; h <= 109; ++h) values.insert(values.end(), size_t(h - 95), h);
  smalltest::Scratch dir;
  std::vector<std::pair<int16_t, int64_t>> records;
  for (int16_t h = 100; h <= 109; ++h) records.push_back({h, h - 95});
  const std::string hist = dir.Put("h.histogramm", HistogramFile(records));
  Held<IPaletteEx> fromValues(DemValues2Palette(values.data(), int32_t(values.size())));
  Held<IPaletteEx> fromFile(DemHistogramm2Palette(hist.c_str()));
  for (IPaletteEx* p : {fromValues.p, fromFile.p}) {
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Size(), 65536);
    // Ten heights leave nine steps, and 255 div 9 = 28, so the highest present gets 252. The
    // counts have no effect on so few heights.
    for (int16_t h = 100; h <= 109; ++h) EXPECT_TRUE(PaletteGrey(PaletteColour(p, h), (h - 100) * 28)) << h;
    // Land below the lowest height present is black, and land above the highest is 255 rather than
    // 252. Height 0 is left out because it has a colour of its own.
    for (int16_t h : {-19999, -5, 1, 99}) EXPECT_TRUE(PaletteGrey(PaletteColour(p, h), 0)) << h;
    for (int16_t h : {110, 5000, 9997}) EXPECT_TRUE(PaletteGrey(PaletteColour(p, h), 255)) << h;
    EXPECT_TRUE(Same(PaletteColour(p, 0), {0, 128, 0}));
    EXPECT_TRUE(Same(PaletteColour(p, 9998), {0, 128, 128}));
    EXPECT_TRUE(Same(PaletteColour(p, 9999), {255, 0, 0}));
    EXPECT_TRUE(Same(PaletteColour(p, 12000), {128, 0, 128}));
    EXPECT_TRUE(Same(PaletteColour(p, -20001), {0, 0, 32}));  // no sea in this histogram
  }
}

// A range of few heights spanning more levels than there are greys still
// spreads them over the greys (the plain step would be 0).
TEST(Palette, WideRangesStillSpreadOverTheLevels) {
  std::vector<int16_t> land, sea;
  // The comma makes both pushes the loop's body. Land runs from 100 to 2800, sea from -30000 to
  // -25500.
  for (int k = 0; k < 10; ++k) land.push_back(int16_t(100 + 300 * k)), sea.push_back(int16_t(-30000 + 500 * k));
  Held<IPaletteEx> p(DemValues2Palette(land.data(), 10));
  // Multiplying before dividing keeps the scale from collapsing: for k = 1, 300 * 255 / 2700 = 28,
  // while 255 / 2700 alone is 0.
  for (int k = 0; k < 10; ++k) EXPECT_TRUE(PaletteGrey(PaletteColour(p.p, land[size_t(k)]), 300 * k * 255 / 2700)) << k;
  Held<IPaletteEx> s(DemValues2Palette(sea.data(), 10));
  for (int k = 0; k < 10; ++k) {
    const PALETTERGB c = PaletteColour(s.p, sea[size_t(k)]);
    EXPECT_TRUE(Same(c, {0, 0, uint8_t(48 + 500 * k * 207 / 4500)})) << k;
  }
  // Depths use blue from 48 to 255. Deeper than the deepest present stays at 48, shallower than
  // the shallowest gets 255; -20000 still counts as sea, while -19999 is land.
  EXPECT_TRUE(Same(PaletteColour(s.p, -32767), {0, 0, 48}));
  EXPECT_TRUE(Same(PaletteColour(s.p, -20000), {0, 0, 255}));
  // A narrow range keeps the integer step: 10 depths, step 207 div 9 = 23.
  for (int k = 0; k < 10; ++k) sea[size_t(k)] = int16_t(-25000 + k);
  Held<IPaletteEx> narrow(DemValues2Palette(sea.data(), 10));
  for (int k = 0; k < 10; ++k)
    EXPECT_TRUE(Same(PaletteColour(narrow.p, int16_t(-25000 + k)), {0, 0, uint8_t(48 + 23 * k)}));
}

TEST(Palette, ManyHeightsAreEqualisedIntoClasses) {
  std::vector<int16_t> values;
  // The remainder is negative for negative h, so 13 is added before the second one; each height
  // then occurs 1 to 13 times. For h = -1 it is -2, then 11, giving 12 copies.
  for (int h = -300; h < 900; ++h)
    values.insert(values.end(), size_t(1 + (h * 7919 % 13 + 13) % 13), int16_t(h));  // uneven counts
  for (int d = 0; d < 400; ++d) values.push_back(int16_t(-25000 - d));
  Held<IPaletteEx> p(DemValues2Palette(values.data(), int32_t(values.size())));
  std::set<int> greys, blues;
  int previous = -1;
  for (int h = -300; h < 900; ++h) {
    if (h == 0) continue;
    const PALETTERGB c = PaletteColour(p.p, int16_t(h));
    ASSERT_TRUE(c.r == c.g && c.g == c.b) << h;
    // Land falls into at most 64 classes, 4 greys apart, so the top one is 63 * 4 = 252. Greys may
    // not fall as heights rise, but a few classes may stay unused, hence the lower bound of 60.
    EXPECT_EQ(c.r % 4, 0) << h;
    EXPECT_GE(c.r, previous) << h;
    previous = c.r;
    greys.insert(c.r);
  }
  EXPECT_LE(greys.size(), 64u);
  EXPECT_GE(greys.size(), 60u);
  EXPECT_EQ(*greys.begin(), 0);
  EXPECT_EQ(*greys.rbegin(), 252);
  for (int d = 0; d < 400; ++d) {
    const PALETTERGB c = PaletteColour(p.p, int16_t(-25000 - d));
    // Sea has at most 32 classes, 6 blues apart from 48 up, so the shallowest depth gets 48 + 31 *
    // 6 = 234.
    EXPECT_EQ((c.b - 48) % 6, 0) << d;
    blues.insert(c.b);
  }
  EXPECT_LE(blues.size(), 32u);
  EXPECT_EQ(*blues.rbegin(), 234);
}

TEST(Palette, NearestColour) {
  std::vector<PALETTERGB> rgb = {{0, 0, 0}, {255, 255, 255}, {200, 10, 10}, {10, 200, 10}, {201, 11, 11}};
  Held<IPaletteEx> p(BuildPaletteRgb(rgb.data(), int32_t(rgb.size())));
  // Reddish is at squared distance 33 from entry 4 and 54 from entry 2. Grey is far from all five,
  // yet entry 4 still wins with 26043 against 26200 for entries 2 and 3.
  const PALETTERGB reddish{205, 15, 12}, grey{100, 100, 100}, newColour{60, 130, 250};
  EXPECT_EQ(p->NearestIndex(&reddish), 4);
  // An empty cube: all entries are searched.
  EXPECT_EQ(p->NearestIndex(&grey), 4);
  EXPECT_EQ(p->NearestIndex(nullptr), -1);
  EXPECT_TRUE(p->SetValue(3, &newColour));
  // The search has to see the changed entry at once, so anything prepared for searching must not
  // outlive a SetValue.
  EXPECT_EQ(p->NearestIndex(&newColour), 3);
  EXPECT_FALSE(p->SetValue(5, &newColour));
  EXPECT_FALSE(p->SetValue(-1, &newColour));
  PALETTERGB c;
  EXPECT_FALSE(p->GetValue(&c, 5));
  EXPECT_TRUE(p->GetValue(&c, 3));
  EXPECT_TRUE(Same(c, newColour));
  // Ties go to the first entry found.
  const PALETTERGB twice[3] = {{9, 9, 9}, {40, 40, 40}, {40, 40, 40}};
  Held<IPaletteEx> tie(BuildPaletteRgb(twice, 3));
  EXPECT_EQ(tie->NearestIndex(&twice[1]), 1);
}

TEST(Palette, RoundTripThroughFiles) {
  smalltest::Scratch dir;
  std::vector<int16_t> values;
  // Heights on both sides of 0 put colours in both halves of the table, so the comparison of all
  // 65536 entries covers negative heights too.
  for (int h = -20; h < 400; ++h) values.push_back(int16_t(h));
  Held<IPaletteEx> heights(DemValues2Palette(values.data(), int32_t(values.size())));
  const std::string a = dir / "a.palette", b = dir / "b.palette";
  ASSERT_TRUE(SavePalette(a.c_str(), heights.p));
  Held<IPaletteEx> back(LoadPalette(a.c_str()));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Size(), 65536);
  std::vector<uint16_t> all(65536);
  for (int k = 0; k < 65536; ++k) all[size_t(k)] = uint16_t(k);
  std::string one(65536 * 3, '\0'), two(65536 * 3, '\0');
  heights->ToRgb(one.data(), all.data(), 2, 65536);
  back->ToRgb(two.data(), all.data(), 2, 65536);
  EXPECT_EQ(one, two);
  EXPECT_EQ(smalltest::Scratch::Read(a).size(), 24u + 3 * 65536);

  const PALETTERGB three[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  ASSERT_TRUE(SavePaletteRgb(b.c_str(), three, 3));
  // The file is compared byte for byte, head included. Colours are stored red first, unlike the
  // blue-first output of ToRgb.
  EXPECT_EQ(smalltest::Scratch::Read(b), PaletteFile(3, std::string("\1\2\3\4\5\6\7\x08\x09", 9)));
  Held<IPaletteEx> small(LoadPaletteEx(b.c_str()));
  ASSERT_TRUE(small);
  EXPECT_TRUE(Same(PaletteColour(small.p, 2), {7, 8, 9}));
  EXPECT_FALSE(SavePaletteRgb(b.c_str(), three, -1));
  // Saving does not create missing folders; it fails.
  EXPECT_FALSE(SavePaletteRgb((dir / "no/such/dir.palette").c_str(), three, 3));
  EXPECT_FALSE(SavePalette(b.c_str(), nullptr));
}

}  // namespace
