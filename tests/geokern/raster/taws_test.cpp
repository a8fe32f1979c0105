// Terrain tiles and tile lists: the head, the height range rewritten at
// every close, tile names, the lines a list takes as entries and the paths
// they resolve to; broken tiles and lists refused cleanly.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "../vector/scratch.h"
#include "geokern/api/raster.h"
#include "taws_writer.h"

namespace {

using raster::TMapDatabase;
using raster::TTawsMap;
using smalltest::Scratch;
using tawstest::Int32At;
using tawstest::TileBytes;

// Checks the reading of terrain tiles through TTawsMap and of tile lists through TMapDatabase.
// Each test writes its input into its own Scratch directory, opens it, then checks the getters,
// the refusal or the bytes of the file read back. A tile refuses by throwing a const char* from
// its constructor, a list by returning false from Load. The tile tests share one rule: the height
// range is written when the map is destroyed, so files are read back only after its scope has
// ended.
std::string Flat(int32_t n, int16_t v) {
  return TileBytes(n, 37, 56, [v](int32_t, int32_t) { return v; });
}

TEST(TawsTile, EdgesCellSizeAndHeights) {
  Scratch dir;
  struct Case {
    // The cell size is the 3600 seconds of one degree divided by the n - 1 steps between heights:
    // 3600 / 1200 = 3 and 3600 / 120 = 30. Side 2 is the smallest accepted, with one step of 3600.
    int32_t n;
    double cell;
  } cases[] = {{1201, 3.0}, {121, 30.0}, {2, 3600.0}};
  for (const Case& c : cases) {
    std::string p = dir.Put("E037N56.taws", TileBytes(c.n, 37, 56, [](int32_t col, int32_t row) {
                              return tawstest::Mark(37, 56, col, row);
                            }));
    TTawsMap m(p);
    EXPECT_EQ(m.Size(), c.n);
    EXPECT_DOUBLE_EQ(m.CellSize(), c.cell);
    EXPECT_EQ(m.West(), 37 * 3600);
    EXPECT_EQ(m.East(), 38 * 3600);
    EXPECT_EQ(m.North(), 56 * 3600);
    EXPECT_EQ(m.South(), 55 * 3600);
    // Heights are stored row by row, so (col, row) lies at row * n + col. Mark(37, 56, 1, 1) is (3
    // + 7 + 3737 + 2072) % 5000 = 819.
    EXPECT_EQ(m.Heights()[1 * c.n + 1], tawstest::Mark(37, 56, 1, 1));
    EXPECT_EQ(m.Heights()[int64_t(c.n) * c.n - 1], tawstest::Mark(37, 56, c.n - 1, c.n - 1));
  }
}

TEST(TawsTile, RangeRewrittenAtEveryClose) {
  Scratch dir;
  // 9999 means no height and 9998 counts as 0, so a tile holding just these two has the range 0 to
  // 0. With no height at all both ends stay 9999. In the "heights" case the highest value is at
  // the far corner, (4 + 4) * 10 = 80.
  struct Case {
    const char* what;
    std::function<int16_t(int32_t, int32_t)> h;
    int32_t lo, hi;
  } cases[] = {
      {"undefined and sea", [](int32_t c, int32_t) { return int16_t(c % 2 ? 9999 : 9998); }, 0, 0},
      {"only undefined", [](int32_t, int32_t) { return int16_t(9999); }, 9999, 9999},
      {"heights", [](int32_t c, int32_t r) { return int16_t(c == 2 && r == 1 ? -40 : (c + r) * 10); }, -40, 80},
      {"10000 and more skipped", [](int32_t c, int32_t) { return int16_t(c == 0 ? 12000 : 5); }, 5, 5},
  };
  for (const Case& c : cases) {
    // TileBytes writes -1 as both ends of the range, so the expected values can come only from the
    // close.
    std::string p = dir.Put("t.taws", TileBytes(5, 0, 1, c.h));
    { TTawsMap m(p); }  // only read
    std::string b = Scratch::Read(p);
    EXPECT_EQ(Int32At(b, 132), c.lo) << c.what;
    EXPECT_EQ(Int32At(b, 136), c.hi) << c.what;
  }
  // Heights written through the mapping reach the file and its range.
  std::string p = dir.Put("w.taws", Flat(3, 100));
  {
    TTawsMap m(p);
    // Index 4 in a tile of side 3 is column 1, row 1, the place HeightAt reads below.
    m.Heights()[4] = 700;
  }
  std::string b = Scratch::Read(p);
  EXPECT_EQ(tawstest::HeightAt(b, 3, 1, 1), 700);
  EXPECT_EQ(Int32At(b, 132), 100);
  EXPECT_EQ(Int32At(b, 136), 700);
}

// Returns the refusal message, or an empty string if the tile opened. An exception of another type
// is not caught here and fails the test.
std::string ThrownBy(const std::string& path) {
  try {
    TTawsMap m(path);
  } catch (const char* e) {
    return e;
  }
  return "";
}

TEST(TawsTile, MissingEmptyAndBrokenTilesRefused) {
  Scratch dir;
  std::string missing = dir / "E037N56.taws";
  EXPECT_EQ(ThrownBy(missing), "Can't open file");
  EXPECT_EQ(Scratch::Read(missing), "<missing>");  // no empty tile left behind
  // A file of zero length is refused like a missing one, and the refusal also removes it.
  EXPECT_EQ(ThrownBy(dir.Put("empty.taws", "")), "Can't open file");
  EXPECT_EQ(Scratch::Read(dir / "empty.taws"), "<missing>");
  // A missing directory gives its own message, which differs from the one above only in the small
  // first letter.
  EXPECT_EQ(ThrownBy(dir / "nodir/E037N56.taws"), "can't open file");

  // Builds a sound tile of side sizeN, then overwrites only the side at offset 124, so the size
  // field and the real length still agree with each other.
  auto withN = [](int32_t n, int32_t sizeN) {
    std::string t = Flat(sizeN, 1);
    int32_t v = n;
    std::memcpy(&t[124], &v, 4);
    return t;
  };
  std::string bigger = Flat(3, 1);
  bigger += "xx";
  // A side of -3 needs a check of its sign: its square is 9, so 140 + 2 * 9 = 158 matches the real
  // length exactly. A side of 4 would need 172 bytes.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"size field disagrees", bigger},
      {"short head", Flat(3, 1).substr(0, 100)},
      {"N of 0", withN(0, 3)},
      {"N of 1", withN(1, 3)},
      {"N too large for the file", withN(4, 3)},
      {"N huge", withN(0x7fffffff, 3)},
      {"N negative", withN(-3, 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(ThrownBy(dir.Put("bad.taws", c.bytes)), "wrong file format") << c.what;
  // A tile of side 1 with a consistent size is still refused: no cell size.
  std::string one = Flat(1, 5);
  EXPECT_EQ(ThrownBy(dir.Put("one.taws", one)), "wrong file format");
}

TEST(TawsTile, SeededMutationsFailCleanly) {
  Scratch dir;
  const std::string good = TileBytes(9, 3, 4, [](int32_t c, int32_t r) { return int16_t(c * r); });
  // The fixed seed gives the same random numbers on every run, so a failure can be repeated.
  std::mt19937 rng(45);
  for (int i = 0; i < 300; ++i) {
    std::string t = good;
    const int edits = 1 + int(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 3) {
        case 0: t[rng() % 140] = char(rng()); break;
        case 1: t.resize(rng() % (t.size() + 1)); break;
        default: t.append(rng() % 40, char(rng())); break;
      }
    }
    std::string p = dir.Put("m.taws", t);
    try {
      TTawsMap m(p);
      int64_t sum = 0;
      // Reading every height touches the whole mapped range, so a side accepted beyond the end of
      // the file would show up here.
      for (int64_t k = 0; k < int64_t(m.Size()) * m.Size(); ++k) sum += m.Heights()[k];
      // A damaged tile may still open, but only if its length fits its side exactly.
      EXPECT_EQ(int64_t(140) + 2 * int64_t(m.Size()) * m.Size(), int64_t(t.size()));
      (void)sum;
    } catch (const char*) {
    }
  }
}

// The letters tell on which side of the zero lines the tile lies. The latitude is that of the
// north edge, so 0 gives S00 (the tile reaches down to -1), while a west edge of 0 gives E000.
TEST(TawsTile, Names) {
  EXPECT_EQ(raster::TawsTileName(37, 56), "E037N56");
  EXPECT_EQ(raster::TawsTileName(-1, 0), "W001S00");
  EXPECT_EQ(raster::TawsTileName(0, 1), "E000N01");
  EXPECT_EQ(raster::TawsTileName(-180, -89), "W180S89");
}

TEST(TawsList, EntriesHeadersAndLines) {
  Scratch dir;
  std::string headers;
  for (int i = 0; i < 10; ++i) headers += "header line " + std::to_string(i) + "\n";
  std::string tail;
  for (int i = 0; i < 20; ++i) tail += "any text " + std::to_string(i) + "\n";
  // Ten lines that are no entries end the reading only while no entry has been found; the twenty
  // lines after an entry show that the limit no longer applies.
  struct Case {
    const char* what;
    std::string text;
    int32_t count;
  } cases[] = {
      {"ten headers stop the list", headers + "1, 38, 56, 37, 55,E037N56\n", 0},
      {"nine headers do not", headers.substr(headers.find('\n') + 1) + "1, 38, 56, 37, 55,E037N56\n", 1},
      {"one entry then twenty lines", "1, 38, 56, 37, 55,E037N56\n" + tail + "2,1,2,3,4,X\n", 2},
      {"pattern without path", "1, 38, 56, 37, 55\n1, 38, 56, 37, 55,,,\n", 0},
      {"empty file", "", 0},
      {"CRLF lines", "1,1,2,3,4,A\r\n2,1,2,3,4,B\r\n", 2},
  };
  for (const Case& c : cases) {
    TMapDatabase db;
    ASSERT_TRUE(db.Load(dir.Put("l.tawses", c.text))) << c.what;
    EXPECT_EQ(db.GetCount(), c.count) << c.what;
  }
  TMapDatabase db;
  // Load returns true for a readable list without entries, as above, and false when the file can't
  // be opened.
  EXPECT_FALSE(db.Load(dir / "none.tawses"));
  EXPECT_FALSE(db.Load(dir / "nodir/none.tawses"));
}

TEST(TawsList, ARasterFileIsNoList) {
  // Even with a line after its code that would read as an entry.
  Scratch dir;
  TMapDatabase db;
  EXPECT_FALSE(db.Load(dir.Put("r.frm", std::string("_raster_\n1, 38, 56, 37, 55,E037N56\n") + std::string(64, '\0'))));
  EXPECT_EQ(db.GetCount(), 0);
  // Not the code at the start: read as any text.
  ASSERT_TRUE(db.Load(dir.Put("l.tawses", "x_raster_\n1, 38, 56, 37, 55,E037N56\n")));
  EXPECT_EQ(db.GetCount(), 1);
}

// Any file that is no raster is tried as a list: a large one without line
// ends is refused after its first megabyte, not read whole as one line.
TEST(TawsList, ABinaryFileWithoutLineEndsIsNoList) {
  Scratch dir;
  std::string binary(4 << 20, '\0');
  // 7 and 251 have no common factor, so the values run through 0 to 250 and would include the line
  // end, 10. It is replaced by 11: at i = 109, 763 % 251 = 10.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 7 % 251 == 10 ? 11 : i * 7 % 251);
  const std::string path = dir.Put("big.bin", binary);
  TMapDatabase db;
  // Loaded first so that the count of 0 below proves a refused Load drops the earlier entries.
  ASSERT_TRUE(db.Load(dir.Put("l.tawses", "1, 38, 56, 37, 55,E037N56\n")));
  ASSERT_EQ(db.GetCount(), 1);
  EXPECT_FALSE(db.Load(path));
  EXPECT_EQ(db.GetCount(), 0);
  EXPECT_EQ(OpenTawsesRaster(path.c_str(), 1), nullptr);
  // A list after it still loads.
  ASSERT_TRUE(db.Load(dir.Put("l.tawses", "1, 38, 56, 37, 55,E037N56\n2,1,2,3,4,B\n")));
  EXPECT_EQ(db.GetCount(), 2);
}

TEST(TawsList, FieldsOfAnEntry) {
  Scratch dir;
  const std::string listDir = dir / "";
  // The two corners may come in either order; the bound is sorted into min and max. A backslash
  // separates fields as a comma does, and empty fields before the path are skipped. Spaces in the
  // path are kept. The name is the field after the path, or else the last part of the path. A path
  // starting with a slash or a drive letter stays as it is; others are joined to the list's
  // directory.
  struct Case {
    const char* line;
    BOUND bound;
    const char* raw;
    const char* name;
    std::string resolved;
  } cases[] = {
      {"1, 38, 56, 37, 55,E037N56", {37, 55, 38, 56}, "E037N56", "E037N56", listDir + "E037N56"},
      {"7,37,55,38,56, E037N56", {37, 55, 38, 56}, " E037N56", " E037N56", listDir + " E037N56"},
      {"1, 38, 56, 37, 55,sub\\E037N56", {37, 55, 38, 56}, "sub", "E037N56", listDir + "sub"},
      {"1,-1,0,0,-1,W001S00,Zero point", {-1, -1, 0, 0}, "W001S00", "Zero point", listDir + "W001S00"},
      {"1,0,0,1,1,C:/tiles/E000N01", {0, 0, 1, 1}, "C:/tiles/E000N01", "E000N01", "C:/tiles/E000N01"},
      {"1,0,0,1,1,/abs/tiles/E000N01", {0, 0, 1, 1}, "/abs/tiles/E000N01", "E000N01", "/abs/tiles/E000N01"},
      {"0x10,0,0,1,1,,,\\\\x\r\n", {0, 0, 1, 1}, "x", "x", listDir + "x"},
  };
  for (const Case& c : cases) {
    TMapDatabase db;
    ASSERT_TRUE(db.Load(dir.Put("l.tawses", std::string(c.line) + "\n")));
    ASSERT_EQ(db.GetCount(), 1) << c.line;
    EXPECT_EQ(db.GetBound(0).minx, c.bound.minx) << c.line;
    EXPECT_EQ(db.GetBound(0).miny, c.bound.miny) << c.line;
    EXPECT_EQ(db.GetBound(0).maxx, c.bound.maxx) << c.line;
    EXPECT_EQ(db.GetBound(0).maxy, c.bound.maxy) << c.line;
    EXPECT_EQ(db.GetRawPath(0), c.raw) << c.line;
    EXPECT_EQ(db.GetName(0), c.name) << c.line;
    EXPECT_EQ(db.GetTilePath(0), c.resolved) << c.line;
  }
}

TEST(TawsList, LongLinesAndMutationsFailCleanly) {
  Scratch dir;
  // A long line is one line: its tail is never taken as an entry of its own.
  std::string longLine = "# " + std::string(100000, 'x') + "1, 38, 56, 37, 55,E037N56\n";
  TMapDatabase db;
  ASSERT_TRUE(db.Load(dir.Put("l.tawses", longLine + "2,0,0,1,1,E000N01\n")));
  ASSERT_EQ(db.GetCount(), 1);
  EXPECT_EQ(db.GetName(0), "E000N01");
  std::string longPath = "1,0,0,1,1," + std::string(100000, 'p') + "\n";
  ASSERT_TRUE(db.Load(dir.Put("l.tawses", longPath)));
  ASSERT_EQ(db.GetCount(), 1);
  // The path must come back whole, not cut to the size of some buffer.
  EXPECT_EQ(db.GetRawPath(0).size(), 100000u);
  // A line longer than any list holds makes the file no list: nor are the
  // lines before it kept.
  const std::string huge = "# " + std::string(size_t(1) << 20, 'x') + "\n";
  EXPECT_FALSE(db.Load(dir.Put("l.tawses", "3,0,0,1,1,E000N00\n" + huge + "2,0,0,1,1,E000N01\n")));
  EXPECT_EQ(db.GetCount(), 0);

  const std::string good = "1, 38, 56, 37, 55,E037N56\n2,37,55,38,54,sub\\E037N55,n\r\n";
  std::mt19937 rng(4545);
  for (int i = 0; i < 300; ++i) {
    std::string t = good;
    for (int e = 0; e < 3; ++e) {
      if (t.empty()) break;
      switch (rng() % 3) {
        case 0: t[rng() % t.size()] = char(rng()); break;
        case 1: t.erase(rng() % t.size(), 1); break;
        // The literal holds seven characters and its closing zero, so index 7 is valid and also
        // inserts a zero byte.
        default: t.insert(rng() % t.size(), 1, ",\\\r\n\0 9"[rng() % 8]); break;
      }
    }
    // Three small edits can neither make a line too long nor form the raster code, so the damaged
    // text must still load, whatever entries remain.
    ASSERT_TRUE(db.Load(dir.Put("m.tawses", t)));
    for (int32_t k = 0; k < db.GetCount(); ++k) EXPECT_FALSE(db.GetTilePath(k).empty());
  }
}

}  // namespace
