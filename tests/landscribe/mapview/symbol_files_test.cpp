// Opening the four symbol libraries: valid files read back what was
// written; every kind of damage gives a failed open and a library that
// draws nothing, never a crash, a hang or a read outside a stream.
#include <gtest/gtest.h>

#include "landscribe/mapview/symbols/AreaFills.h"
#include "landscribe/mapview/symbols/LineStyles.h"
#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/SignDraw.h"
#include "landscribe/mapview/symbols/Strokes.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "robust_mutate.h"
#include "symbol_test_util.h"

namespace {

using symtest::FillStream;
using symtest::LineStream;
using symtest::Obj;
using symtest::RasterStream;
using symtest::SignBitmap;
using symtest::VectorStream;

std::string SymbolMagic() { return std::string(reinterpret_cast<const char*>(TStreams::kMagic), 16); }
std::string SymbolI32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string SymbolRec(const std::string& name, const std::string& data) {
  return SymbolI32(int32_t(name.size() + 1)) + name + std::string(1, '\0') + SymbolI32(int32_t(data.size())) + data;
}
void Put(std::string& s, size_t at, int32_t v) { std::memcpy(&s[at], &v, 4); }

// Opens the bytes as a library of the given extension and draws with its
// first entry into a white bitmap; returns the open's result and whether
// anything was drawn.
struct Outcome {
  bool opened;
  bool drew;
  int32_t count;
};

Outcome OpenAndDraw(const std::string& ext, const std::string& bytes) {
  const std::string path = symtest::WriteFile("lib" + ext, bytes);
  gdi::Bitmap bmp = symtest::WhiteBitmap(40, 40);
  gdi::Canvas& c = bmp.canvas();
  const gdi::Point line[] = {{2, 20}, {38, 20}};
  const gdi::Point area[] = {{2, 2}, {38, 2}, {38, 38}, {2, 38}};
  const int32_t counts[] = {4};
  Outcome o{};
  if (ext == ".pgm") {
    TZCR r;
    o.opened = r.OpenRFile(path);
    o.count = r.Count();
    r.DrawRZnVCL(c, 1, 20, 20);
    r.DrawRZn(c.Handle(), 1, 10, 10, false);
  } else if (ext == ".vgm") {
    TZCV v;
    o.opened = v.OpenVFile(path);
    o.count = v.Count();
    v.DrawVZn(c.Handle(), 1, 20, 20, 1, 1, 0, true, false);
  } else if (ext == ".lin") {
    TZCL l;
    o.opened = l.OpenLFile(path);
    o.count = l.Count();
    l.DrawLine(c.Handle(), 1, line, 2, false);
  } else {
    TZCP p;
    o.opened = p.OpenPFile(path);
    o.count = p.Count();
    p.DrawPoly(c.Handle(), 1, area, counts, 1, false);
  }
  o.drew = symtest::NonWhite(bmp) > 0;
  return o;
}

struct Lib {
  const char* ext;
  char letter;
  std::string stream;
};

std::vector<Lib> Libraries() {
  return {{".pgm", 'Z', RasterStream()}, {".vgm", 'V', VectorStream()}, {".lin", 'L', LineStream()},
          {".plg", 'P', FillStream()}};
}

const Lib& LibraryOf(const std::string& ext) {
  static const std::vector<Lib> libs = Libraries();
  for (const Lib& l : libs)
    if (ext == l.ext) return l;
  return libs[0];
}

TEST(SymbolFiles, ValidLibrariesOpenAndDraw) {
  for (const Lib& l : Libraries()) {
    SCOPED_TRACE(l.ext);
    const Outcome o = OpenAndDraw(l.ext, SymbolMagic() + SymbolRec(std::string(1, l.letter) + "1", l.stream) +
                                             SymbolRec(std::string(1, l.letter) + "2", l.stream));
    EXPECT_TRUE(o.opened);
    EXPECT_TRUE(o.drew);
    EXPECT_EQ(2, o.count);
  }
}

TEST(SymbolFiles, ContainerDamageFailsTheOpenOfEveryLibrary) {
  for (const Lib& l : Libraries()) {
    const std::string name(1, l.letter);
    const std::string good = SymbolMagic() + SymbolRec(name + "1", l.stream);
    std::string cut = good;
    cut.resize(cut.size() - 3);
    std::string negName = good, hugeName = good, negSize = good, hugeSize = good;
    Put(negName, 16, -3);
    Put(hugeName, 16, INT32_MAX);
    Put(negSize, 16 + 4 + 3, -1);
    Put(hugeSize, 16 + 4 + 3, INT32_MAX);
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"missing magic", std::string(16, '\0') + SymbolRec(name + "1", l.stream)},
        {"only the magic", SymbolMagic()},
        {"empty first name",
         SymbolMagic() + SymbolI32(1) + std::string(1, '\0') + SymbolI32(int32_t(l.stream.size())) + l.stream},
        {"negative name length", negName},
        {"huge name length", hugeName},
        {"negative size", negSize},
        {"huge size", hugeSize},
        {"data block cut short", cut},
        {"wrong first letter", SymbolMagic() + SymbolRec("X1", l.stream)},
        {"lower-case letter", SymbolMagic() + SymbolRec(std::string(1, char(l.letter + 32)) + "1", l.stream)},
        {"stream holding nothing", SymbolMagic() + SymbolRec(name + "1", "")},
    };
    for (const auto& [what, bytes] : rows) {
      SCOPED_TRACE(std::string(l.ext) + ": " + what);
      const Outcome o = OpenAndDraw(l.ext, bytes);
      EXPECT_FALSE(o.opened);
      EXPECT_FALSE(o.drew);
    }
    // A wrong letter leaves the streams counted; other damage leaves none.
    EXPECT_EQ(1, OpenAndDraw(l.ext, SymbolMagic() + SymbolRec("X1", l.stream)).count);
    EXPECT_EQ(0, OpenAndDraw(l.ext, cut).count);
  }
  EXPECT_FALSE(OpenAndDraw(".lin", "").opened);
}

TEST(SymbolFiles, DamagedEntriesFailTheOpen) {
  std::vector<std::pair<std::string, std::string>> rows;  // extension, stream
  auto add = [&](const std::string& ext, std::string s) { rows.emplace_back(ext, std::move(s)); };
  // Raster signs: head cut short, bitmap cut short or missing.
  add(".pgm", RasterStream().substr(0, 30));
  add(".pgm", RasterStream().substr(0, 40));
  add(".pgm", RasterStream().substr(0, RasterStream().size() - 10));
  // Vector signs: too many objects, negative counts, points past the end.
  add(".vgm", VectorStream(1002));
  {
    std::string s = VectorStream();
    Put(s, 0, -1);
    add(".vgm", s);
  }
  {
    std::string s = VectorStream(1);
    Put(s, 16 + 4, -1);  // NPoint
    add(".vgm", s);
  }
  {
    std::string s = VectorStream(1);
    Put(s, 16 + 4, 3);  // one point past the stream's end
    add(".vgm", s);
  }
  {
    std::string s = VectorStream(3);
    Put(s, 0, 4);  // a fourth object that is not there
    add(".vgm", s);
  }
  // Line styles: element counts above 5 or negative, sign lists cut short.
  for (size_t at : {0u, 124u, 308u, 472u, 716u, 1000u})
    for (int32_t v : {6, -1}) {
      std::string s = LineStream();
      Put(s, at, v);
      add(".lin", s);
    }
  add(".lin", LineStream().substr(0, 1000));
  add(".lin", LineStream().substr(0, LineStream().size() - 4));
  {
    std::string s = LineStream();
    Put(s, 720 + 16, 1000000);  // sign list claiming a million objects
    add(".lin", s);
  }
  // Area fills: blocks cut short, style damage, pattern byte count 0,
  // negative or past the stream, truncated bitmap.
  add(".plg", FillStream().substr(0, 50));
  {
    std::string s = FillStream();
    Put(s, 96 + 716, 9);
    add(".plg", s);
  }
  const size_t patternHead = FillStream().size() - SignBitmap().SaveToMemory().size() - 40;
  for (int32_t v : {0, -5, 1 << 20}) {
    std::string s = FillStream();
    Put(s, patternHead + 16, v);
    add(".plg", s);
  }
  add(".plg", FillStream().substr(0, FillStream().size() - 7));
  {
    std::string s = FillStream();
    const int32_t B = int32_t(SignBitmap().SaveToMemory().size()) - 20;
    Put(s, patternHead + 16, B);  // a bitmap file shorter than its pixels
    s.resize(s.size() - 20);
    add(".plg", s);
  }
  for (const auto& [ext, stream] : rows) {
    SCOPED_TRACE(ext + " stream of " + std::to_string(stream.size()) + " bytes");
    const Lib& lib = LibraryOf(ext);
    // The damaged entry is the second: the good first one must not survive.
    const std::string bytes = SymbolMagic() + SymbolRec(std::string(1, lib.letter) + "1", lib.stream) +
                              SymbolRec(std::string(1, lib.letter) + "2", stream);
    const Outcome o = OpenAndDraw(ext, bytes);
    EXPECT_FALSE(o.opened);
    EXPECT_FALSE(o.drew);
    EXPECT_EQ(0, o.count);
  }
}

TEST(SymbolFiles, SeededDamageNeverCrashesOrHangs) {
  for (const Lib& l : Libraries()) {
    const std::string valid = SymbolMagic() + SymbolRec(std::string(1, l.letter) + "1", l.stream);
    const std::vector<size_t> fields = {16, 16 + 4 + 3, 16 + 4 + 3 + 4, 16 + 4 + 3 + 4 + 16, 16 + 4 + 3 + 4 + 20};
    const auto cases = robust::Mutations(valid, 0x5197 + uint64_t(l.letter), 150, fields, 120);
    robust::RunAll(cases, [&](const robust::Case& c) { (void)OpenAndDraw(l.ext, c.bytes); });
  }
}

}  // namespace

namespace {

// Widths, coordinates and lengths at the ends of their range are drawn (or
// refused) and the calls return.
TEST(SymbolFiles, ExtremeValuesFromAFileDrawAndReturn) {
  robust::Watchdog dog(60);
  gdi::Bitmap b = symtest::WhiteBitmap(60, 60);
  gdi::Canvas& c = b.canvas();
  for (int32_t v : {INT32_MAX, INT32_MIN, 1 << 28, -(1 << 28)}) {
    for (int32_t kind : {1, 2, 4, 7, 9, 10}) {
      TDrawObj o = Obj(kind, gdi::clBlack, {{0, 0}, {v, 5}, {5, v}, {v, v}}, 1, gdi::clRed, 3);
      DrawSignObject(c, o, 0, 0, 30, 30, 1, 1, 45, true);
      o.Head.Weiht = v;
      o.Points = {{0, 0}, {10, 5}, {5, 10}, {10, 10}};
      DrawSignObject(c, o, 0, 0, 30, 30, 1, 1, 0, true);
    }
    TLineStyle s;
    s.Rec.NDouble = 1;
    s.Rec.Double[0] = {0, v, 0, 1, 0, 0, {0, 0}};
    s.Rec.NDash = 1;
    s.Rec.Dash[0] = {0, 2, v, v, 7, 3, 1, {0, 0}};
    s.Rec.NSign = 1;
    s.Rec.Sign[0].Spacing = 5;
    s.Rec.Sign[0].Phase = v;
    s.Rec.Sign[0].Offset = v;
    s.Rec.Sign[0].Order = 2;
    s.Signs[0].push_back(Obj(1, 0, {{0, 0}, {3, 3}}));
    const gdi::Point line[] = {{5, 5}, {50, 8}, {10, 50}};
    DrawStyleElements(c, s, nullptr, line, 3, false);
    const gdi::Point ring[] = {{5, 5}, {50, 8}, {10, 50}, {5, 5}};
    DrawStyleElements(c, s, nullptr, ring, 4, true);
    // Points at the ends of the coordinate range, given by a caller.
    const gdi::Point far[] = {{INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX - 3, INT32_MIN}, {0, 0}};
    DrawStyleElements(c, s, nullptr, far, 4, false);
    DashWalk(c, far, 4, v, 1, 1, 1, 0);
  }
}

}  // namespace

// A library saved with no room on the disk (the file-size limit of a child
// process stands in for a full disk): the save fails and the library the
// user had stays whole and opens.
#include "landscribe/mapstore/child_limit.h"

namespace {

TEST(SymbolFiles, FailedSaveKeepsTheOldLibrary) {
  const std::string path = symtest::WriteFile("keep.lin", "");
  SaveSymbolLibrary(path, 'L', {LineStream()});
  std::string before;
  ASSERT_TRUE(sys::ReadWholeFile(path, before));
  const std::vector<std::string> many(50, LineStream());
  EXPECT_TRUE(InChildWithFileLimit(int64_t(before.size()) + 100, [&] {
    try {
      SaveSymbolLibrary(path, 'L', many);
    } catch (const EStreamError&) {
      return true;
    }
    return false;
  }));
  std::string after;
  ASSERT_TRUE(sys::ReadWholeFile(path, after));
  EXPECT_TRUE(after == before);
  EXPECT_FALSE(sys::FileExists(path + ".new~"));
  TZCL l;
  EXPECT_TRUE(l.OpenLFile(path));
  EXPECT_EQ(l.Count(), 1);
}

}  // namespace
