// Binary SXF import over files made by the test-side writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SxfImport.h"
#include "child_limit.h"
#include "work_fixture.h"
#include "platform/ui/interaction.h"
#include "sxf_writer.h"
#include "outside_tools.h"

using namespace sxftest;

namespace {

// One map object as read back after an import. ReadBack copies each object into this plain form
// and closes the map, so the tests compare codes, localisations, parts and attribute lines without
// holding the map open.
struct Imported {
  std::string Code;
  int32_t Loc;
  std::vector<std::vector<TPointDouble>> Parts;
  std::string Attr;
};

class SxfImportTest : public WorkObjectsDirTest {
 protected:
  // Puts the bytes in the test's own directory and returns the full path for ImportSxf. A second
  // call with the same name targets the same file, so a test that needs two inputs at once has to
  // name one of them itself.
  std::string Write(const Bytes& b, const char* name = "in.sxf") {
    std::string p = Path(name);
    EXPECT_TRUE(sys::WriteWholeFile(p, std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
    return p;
  }
  // Walks the map that ImportSxf(..., Path("out")) leaves behind, in stored order. The checks
  // inside do not stop the test, so callers assert the size of the result before they index it.
  // The header is read only when the caller passes a place for it.
  std::vector<Imported> ReadBack(BaseSFType* hdr = nullptr) {
    std::vector<Imported> out;
    EXPECT_TRUE(OpenMap("out.sf"));
    if (hdr) {
      EXPECT_TRUE(sf_->GetSFHdr(*hdr));
    }
    EXPECT_TRUE(sf_->Reset());
    TPolyMetric m;
    while (sf_->GetNextObject()) {
      Imported o;
      o.Code = sf_->GetCharCode();
      o.Loc = sf_->GetLoc();
      EXPECT_TRUE(GetObjMetric(sf_, m));
      // Points are numbered from 1 through all parts together, so the counter is not reset for
      // each part. With two parts of four points, the second part takes points 5 to 8.
      int at = 1;
      for (int k = 1; k <= m.CountPoly(); ++k) {
        std::vector<TPointDouble> part;
        for (int i = 0; i < m.GetArrCountVal(k); ++i) part.push_back(m.GetMetricVal(at++));
        o.Parts.push_back(part);
      }
      (void)GetAttribLineStr(sf_, o.Attr);  // an object without attributes reads an empty line
      out.push_back(o);
    }
    sf_->Close();
    return out;
  }
  // Either file alone counts as a map, so a test that expects false demands that both are absent.
  bool MapExists() { return sys::FileExists(Path("out.sf")) || sys::FileExists(Path("out.mf")); }
};

// A closed square of side 10 from (x, y).
std::vector<TPointDouble> Ring(double x, double y) { return {{x, y}, {x, y + 10}, {x + 10, y + 10}, {x, y}}; }

// Every kind of record in one version-4 file of doubles.
File RichFile() {
  File f;
  // The fractions .5 and .25 are exact in binary, which lets the tests compare these coordinates
  // with EXPECT_EQ.
  f.Objs.push_back(MakeSxfObj(31410000, 0, {{{6000100.5, 7400100.25}, {6000200, 7400300}, {6000300, 7400500}}}));
  // An outer ring with one further part inside it. The second part makes this object read back as
  // localisation 9 rather than the 3 of a plain area.
  Obj area = MakeSxfObj(71111110, 1, {{{0, 0}, {0, 100}, {100, 100}, {0, 0}}, {{10, 10}, {10, 20}, {20, 20}, {10, 10}}});
  // Number characteristics carry a power of ten: 25 with scale -2 is 0.25, and -300 with scale 1
  // is -3000. The texts cover both 8-bit code pages and UTF-16.
  area.Sems = {SemNum<int8_t>(5, 1, -2, 25), SemNum<int16_t>(6, 2, 1, -300), SemNum<int32_t>(7, 4, 0, 123456),
               SemNum<double>(8, 8, 0, 1.5), SemText(9, 126, "Река"), SemText(10, 0, "\x8f\xe0\xa8"),
               SemUtf16(11, u"Дон")};
  f.Objs.push_back(area);
  f.Objs.push_back(MakeSxfObj(100, 2, {{{5, 6}}}, 2));
  // With ThreeD set the writer adds a height after each pair, so a point of doubles takes 24 bytes
  // instead of 16. A reader that missed this would take the height 7 for the second point's X.
  Obj threeD = MakeSxfObj(101, 0, {{{1, 2}, {3, 4}}}, 4);
  threeD.ThreeD = true;
  f.Objs.push_back(threeD);
  // The same for floats, at 12 bytes a point. The halves are exact in a float too, so no tolerance
  // is needed on reading back.
  Obj floats = MakeSxfObj(102, 0, {{{1.5, 2.5}, {3.5, 4.5}}}, 3);
  floats.ThreeD = true;
  f.Objs.push_back(floats);
  Obj cap8 = MakeSxfObj(200, 3, {{{50, 60}, {50, 80}}});
  cap8.HasText = true;
  cap8.Text8 = "Москва";
  f.Objs.push_back(cap8);
  Obj cap16 = MakeSxfObj(201, 3, {{{50, 60}, {50, 80}}});
  cap16.HasText = cap16.Unicode = true;
  cap16.Text16 = u"Киев";
  f.Objs.push_back(cap16);
  Obj capSem = cap8;  // text and semantics: only the semantics stay
  capSem.Code = 202;
  capSem.Sems = {SemText(3, 126, "abc")};
  f.Objs.push_back(capSem);
  f.Objs.push_back(MakeSxfObj(300, 6, {{{1, 1}, {2, 2}}}));  // skipped
  // Starts with one empty part, because the loop below appends to Parts[0] and Record also reads
  // it.
  Obj big = MakeSxfObj(400, 0, {{}});
  for (int i = 0; i < 70000; ++i) big.Parts[0].push_back({double(i), double(2 * i)});
  // 70000 does not fit the 16-bit count, whose largest value is 65535. The writer therefore stores
  // 0xFFFF there, and the true count has to come from the 32-bit field at offset 24.
  big.LongCount = true;
  f.Objs.push_back(big);
  return f;
}

}  // namespace

TEST_F(SxfImportTest, Version4KeepsCodesLocalisationsPointsAndSemantics) {
  const File f = RichFile();
  ASSERT_TRUE(ImportSxf(Write(Build(f)), Path("out")));
  BaseSFType hdr{};
  std::vector<Imported> got = ReadBack(&hdr);
  // Ten objects are written and the one with localisation 6 is dropped. The indexes below
  // therefore match RichFile's order up to got[7], and the big object, written tenth, is got[8].
  ASSERT_EQ(got.size(), 9u);
  // The sheet name is exactly eight characters, and giving the length means the field needs no
  // terminating zero.
  EXPECT_EQ(std::string(hdr.Name, 8), "N-37-001");
  EXPECT_EQ(int(hdr.Scale), 25000);
  EXPECT_EQ(int(hdr.SistKoord), 1);
  EXPECT_EQ(int(hdr.SistHeight), 1);
  EXPECT_EQ(int(hdr.Projection), 0);

  EXPECT_EQ(got[0].Code, "31410000");
  EXPECT_EQ(got[0].Loc, 2);
  EXPECT_EQ(got[0].Parts[0][0].X, 6000100.5);
  EXPECT_EQ(got[0].Parts[0][0].Y, 7400100.25);
  EXPECT_EQ(got[1].Loc, 9);
  ASSERT_EQ(got[1].Parts.size(), 2u);
  EXPECT_EQ(got[1].Parts[1][1].Y, 20);
  // Each characteristic reads back as code:value/ in file order, with the scale already applied
  // and the three text encodings brought to one.
  EXPECT_EQ(got[1].Attr, "5:0.25/6:-3000/7:123456/8:1.5/9:Река/10:При/11:Дон/");
  EXPECT_EQ(got[2].Loc, 1);
  EXPECT_EQ(got[2].Parts[0][0].X, 5);
  EXPECT_EQ(got[3].Parts[0][1].Y, 4);  // the height is passed over
  EXPECT_EQ(got[4].Parts[0][1].X, 3.5);
  EXPECT_EQ(got[5].Loc, 4);
  // The caption's text arrives as characteristic 9, since the object had none of its own. Object
  // 202 below has one, so its caption text is not added.
  EXPECT_EQ(got[5].Attr, "9:Москва/");
  EXPECT_EQ(got[6].Attr, "9:Киев/");  // UTF-16 keeps its Cyrillic
  EXPECT_EQ(got[7].Attr, "3:abc/");
  EXPECT_EQ(got[8].Code, "400");
  ASSERT_EQ(got[8].Parts[0].size(), 70000u);
  EXPECT_EQ(got[8].Parts[0][69999].Y, 139998);
}

TEST_F(SxfImportTest, DeviceUnitsGoThroughTheFrameFit) {
  // The writer lays out 256 bytes in both cases and only the stated length differs, so both must
  // give the same points.
  for (int32_t passport : {256, 236}) {
    File f;
    f.Version = 3;
    f.PassportLen = passport;
    f.DeviceUnits = true;
    // The frame maps 0..10000 device units onto 1000 m, so one unit is 0.1 m. X 5000 gives 6000000
    // + 500, and Y 2500 gives 7400000 + 250. Element type 1 stores these as 16-bit numbers.
    f.Objs.push_back(MakeSxfObj(1, 0, {{{0, 0}, {5000, 2500}, {10000, 10000}}}, 1));
    ASSERT_TRUE(ImportSxf(Write(Build(f)), Path("out"))) << passport;
    std::vector<Imported> got = ReadBack();
    ASSERT_EQ(got.size(), 1u);
    // The coordinates come out of a computed fit and may carry rounding, hence a tolerance here
    // instead of exact equality.
    EXPECT_NEAR(got[0].Parts[0][0].X, 6000000, 1e-6);
    EXPECT_NEAR(got[0].Parts[0][1].X, 6000500, 1e-6);
    EXPECT_NEAR(got[0].Parts[0][1].Y, 7400250, 1e-6);
    EXPECT_NEAR(got[0].Parts[0][2].Y, 7401000, 1e-6);
  }
}

// A version 3 passport is read as 256 bytes whatever length it states, and a
// caption's length byte counts bytes also when the caption is UTF-16.
TEST_F(SxfImportTest, Version3DescriptorAt256AndUtf16CaptionOfLBytes) {
  // Were the stated 236 believed, the descriptor would be sought 20 bytes too early.
  for (int32_t passport : {236, 256}) {
    File f;
    f.Version = 3;
    f.PassportLen = passport;
    Obj cap = MakeSxfObj(201, 3, {{{50, 60}, {50, 80}}}, 2);
    cap.HasText = cap.Unicode = true;
    cap.Text16 = u"Дон";
    f.Objs.push_back(cap);
    f.Objs.push_back(MakeSxfObj(7, 2, {{{5, 6}}}, 2));
    const Bytes b = Build(f);
    // The offset adds the passport (256), the descriptor (44), the record header (32) and two
    // points of two int32 each (16). Three UTF-16 letters make 6 bytes, so this guards the writer
    // before the import is judged.
    ASSERT_EQ(b[256 + 44 + 32 + 16], 6) << "the caption's L is its byte count";
    // Collects the messages the import raises, so an empty list shows that it finished without any
    // complaint.
    ui::ScriptedInteraction ask;
    ASSERT_TRUE(ImportSxf(Write(b), Path("out"))) << passport;
    EXPECT_TRUE(ask.Questions().empty()) << passport;
    std::vector<Imported> got = ReadBack();
    ASSERT_EQ(got.size(), 2u) << passport;
    EXPECT_EQ(got[0].Attr, "9:Дон/") << passport;
    EXPECT_EQ(got[0].Parts[0][1].Y, 80) << passport;
    // The record after the caption must still be found, with its own code and point.
    EXPECT_EQ(got[1].Code, "7") << passport;
    EXPECT_EQ(got[1].Parts[0][0].X, 5) << passport;
  }
}

TEST_F(SxfImportTest, Version2IgnoresTheNewerObjectFlags) {
  File f;
  // Version picks the writer's passport layout, while VersionWord is the number stored in the
  // file. Here a version 3 layout states version 2.
  f.Version = 3;
  f.VersionWord = 0x0200;
  Obj o = MakeSxfObj(7, 0, {{{1, 2}, {3, 4}}}, 2);
  // The writer ORs these bits into the flags it derives itself: for int32 points the first byte
  // becomes 0x04 | 0x08 = 0x0C.
  o.ExtraFlags1 = 0x08;  // 3-D model: refused in version 3
  o.ExtraFlags2 = 0x10;  // graphics: refused in version 3
  f.Objs.push_back(o);
  ASSERT_TRUE(ImportSxf(Write(Build(f)), Path("out")));
  std::vector<Imported> got = ReadBack();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Parts[0][1].X, 3);
}

TEST_F(SxfImportTest, NothingImportableLeavesNoMapAndSucceeds) {
  File f;
  f.Objs.push_back(MakeSxfObj(300, 6, {{{1, 1}, {2, 2}}}));
  ui::ScriptedInteraction ask;
  // Starts at -1 so that the 0 expected below can only come from the import having set it.
  int32_t written = -1;
  EXPECT_TRUE(ImportSxf(Write(Build(f)), Path("out"), &written));
  EXPECT_EQ(written, 0);
  EXPECT_FALSE(MapExists());
  EXPECT_TRUE(ask.Questions().empty());
}

TEST_F(SxfImportTest, ChecksumPassesAndAnyChangedByteFails) {
  File f;
  f.Objs.push_back(MakeSxfObj(1, 0, {{{1, 2}, {3, 4}}}));
  Bytes b = Build(f);
  // Version 4 keeps the checksum at offset 12; Build puts it at 10 for version 3.
  size_t at = 12;
  int32_t stored;
  std::memcpy(&stored, b.data() + at, 4);
  // The sum was taken with its own four bytes set to zero, but the buffer now holds the stored
  // value there, so the check has to discount those bytes.
  EXPECT_TRUE(CheckSxfChecksum(b.data(), int64_t(b.size()), stored));
  // The last point's Y is the double 4.0, whose third byte from the end is 0. Flipping bit 6 makes
  // it 0x40 and moves the sum by 64.
  b[b.size() - 3] ^= 0x40;
  EXPECT_FALSE(CheckSxfChecksum(b.data(), int64_t(b.size()), stored));
}

TEST_F(SxfImportTest, SemanticValuesAndLocalisations) {
  // Besides scaled numbers, the cases hold a text ended by 'x' instead of zero, an unknown type 9,
  // a record that stops before its scale byte, and a text that states 10 bytes with one left.
  struct Case {
    Bytes Sem;
    TSxfSemResult Result;
    const char* Value;
  } cases[] = {
      {SemNum<int8_t>(1, 1, -2, 25), TSxfSemResult::Ok, "0.25"},
      {SemNum<int32_t>(1, 4, 3, 12), TSxfSemResult::Ok, "12000"},
      {SemNum<double>(1, 8, -1, 2.5), TSxfSemResult::Ok, "0.25"},
      {SemText(1, 126, "ab", false), TSxfSemResult::NoZero, ""},
      {SemNum<int32_t>(1, 9, 0, 12), TSxfSemResult::UnknownType, ""},
      {Bytes{1, 0, 4}, TSxfSemResult::Bad, ""},
      {Bytes{1, 0, 126, 10, 'a'}, TSxfSemResult::Bad, ""},
  };
  for (const Case& c : cases) {
    // The cursor is bounded by the case's own size, so the truncated cases must be detected from
    // that limit.
    TSxfCursor F{c.Sem.data(), 0, int64_t(c.Sem.size())};
    std::string name, value;
    int32_t size = 0;
    EXPECT_EQ(ReadSxfSemantic(F, name, value, size), c.Result);
    EXPECT_EQ(value, c.Value);
  }
  // Each row holds the second and third arguments and then the expected result; the fourth element
  // is unused. Row {1, 1, 9} is RichFile's area with one further part, and {6, 0, 0} is its
  // skipped object.
  const int32_t locs[][4] = {{0, 0, 2}, {1, 0, 3}, {2, 0, 1}, {3, 0, 4}, {4, 0, 1}, {5, 0, 4}, {6, 0, 0},
                             {7, 0, 0}, {1, 1, 9}, {0, 2, 8}, {3, 1, 7}, {4, 1, 1}};
  for (const auto& l : locs) EXPECT_EQ(SxfLocToLoc(4, l[0], l[1]), l[2]) << l[0] << " " << l[1];
}

TEST_F(SxfImportTest, UnknownSemanticEndsTheObjectsSemanticsOnly) {
  File f;
  Obj o = MakeSxfObj(1, 0, {{{1, 2}, {3, 4}}});
  // The length of an unknown type cannot be known, so what follows it cannot be located: "y" is
  // lost although it is well formed. The next object is unaffected, because the record's own
  // length tells where it starts.
  o.Sems = {SemText(3, 126, "x"), SemNum<int32_t>(4, 9, 0, 12), SemText(5, 126, "y")};
  f.Objs.push_back(o);
  f.Objs.push_back(MakeSxfObj(2, 0, {{{1, 2}, {3, 4}}}));
  ASSERT_TRUE(ImportSxf(Write(Build(f)), Path("out")));
  std::vector<Imported> got = ReadBack();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Attr, "3:x/");
  EXPECT_EQ(got[1].Code, "2");
}

// Damaged files: each fails with its message and leaves no map files.
TEST_F(SxfImportTest, DamagedFilesFailCleanly) {
  File f;
  f.Objs.push_back(MakeSxfObj(1, 0, {{{1, 2}, {3, 4}}}));
  f.Objs.push_back(MakeSxfObj(2, 0, {{{1, 2}, {3, 4}, {5, 6}}}));
  const Bytes good = Build(f);
  // Passport 400, descriptor 52, then the first record: a 32-byte header and two points of 16
  // bytes, which gives 516. Within a record, +4 is the whole length, +8 the metric length, +24 the
  // long count and +30 the short one.
  const size_t rec2 = 400 + 52 + 32 + 32;  // second record
  // The second record holds three points, 48 bytes of metric in 80 bytes overall. That is why a
  // count of 4, a metric of 100 or a length of 1000 cannot fit.
  struct Case {
    const char* What;
    std::function<void(Bytes&)> Damage;
    const char* Message;
  } cases[] = {
      {"cut passport", [](Bytes& b) { b.resize(100); }, "Это не файл SXF"},
      {"short file", [](Bytes& b) { b.resize(5); }, "Это не файл SXF"},
      {"wrong magic", [](Bytes& b) { b[0] = 'Z'; }, "Это не файл SXF"},
      {"passport 300", [](Bytes& b) { PutAt(b, 4, int32_t(300)); }, "Неизвестный номер версии"},
      {"checksum", [](Bytes& b) { b[b.size() - 1] ^= 1; }, "Несовпадение контрольной суммы"},
      {"record length 0", [&](Bytes& b) { PutAt(b, rec2 + 4, int32_t(0)); }, "Неверный заголовок объекта"},
      {"record length < 0", [&](Bytes& b) { PutAt(b, rec2 + 4, int32_t(-40)); }, "Неверный заголовок объекта"},
      {"record past end", [&](Bytes& b) { PutAt(b, rec2 + 4, int32_t(1000)); }, "Неверный заголовок объекта"},
      {"metric past record", [&](Bytes& b) { PutAt(b, rec2 + 8, int32_t(100)); }, "Неверный заголовок объекта"},
      {"too many points", [&](Bytes& b) { PutAt(b, rec2 + 30, uint16_t(4)); }, "Неверный заголовок объекта"},
      {"huge int32 count",
       [&](Bytes& b) {
         // 0xFFFF sends the reader to the 32-bit count. Two billion points of 16 bytes are 32
         // billion bytes, a size that would wrap in 32-bit arithmetic.
         PutAt(b, rec2 + 30, uint16_t(0xFFFF));
         PutAt(b, rec2 + 24, int32_t(2000000000));
       },
       "Неверный заголовок объекта"},
      {"trailing bytes", [](Bytes& b) { b.push_back(1); }, "Неверный заголовок объекта"},
      {"bad marker", [&](Bytes& b) { b[rec2] = 0; }, "Неверный заголовок объекта"},
      {"no descriptor", [](Bytes& b) { b[400] = 'X'; }, "Некорректный заголовок данных"},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.Damage(b);
    // The checksum is made right again so that each case is refused for its own damage and not for
    // the sum. Sealing writes bytes 12 to 15, so the 5-byte file is left alone.
    if (std::string(c.What) != "checksum" && b.size() >= 16) SealChecksum(b, 12);
    // A new recorder for each case, so that exactly one message is expected every time.
    ui::ScriptedInteraction ask;
    EXPECT_FALSE(ImportSxf(Write(b), Path("out"))) << c.What;
    ASSERT_EQ(ask.Questions().size(), 1u) << c.What;
    EXPECT_NE(ask.Questions()[0].text.find(c.Message), std::string::npos) << c.What;
    EXPECT_FALSE(MapExists()) << c.What;
  }
  ui::ScriptedInteraction ask;
  EXPECT_FALSE(ImportSxf(Path("missing.sxf"), Path("out")));
  ASSERT_EQ(ask.Questions().size(), 1u);
  EXPECT_EQ(ask.Questions()[0].text, "Нет доступа (только чтение).  Файл " + Path("missing.sxf"));
}

// GDAL's SXF driver over the same kind of file. It wants state bits our
// reader does not read (offsets 96, 444 and 101), and it places the
// coordinates differently from this format's description (they come out as
// zeros), so only the object count and the codes are compared. It takes a
// caption's L bytes as they are, without decoding UTF-16: its text is the
// caption's bytes, all L of them.
TEST_F(SxfImportTest, GdalFindsTheSameObjectsAndCodes) {
  // The comparison needs the external program, so its absence fails the test rather than passing
  // it unnoticed.
  ASSERT_TRUE(outside::Installed("ogr2ogr"));
  File f;
  f.Objs.push_back(MakeSxfObj(31410000, 0, {{{6000100.5, 7400100.25}, {6000200, 7400300}}}));
  f.Objs.push_back(MakeSxfObj(100, 2, {{{6000500, 7400600}}}));
  f.Objs.push_back(MakeSxfObj(71111110, 1, {Ring(6000000, 7400000), Ring(6000010, 7400010)}));
  Obj cap = MakeSxfObj(201, 3, {{{6000050, 7400060}, {6000050, 7400080}}});
  cap.HasText = cap.Unicode = true;
  cap.Text16 = u"Дон";
  f.Objs.push_back(cap);
  Bytes b = Build(f);
  b[96] |= 0x03;
  b[444] |= 0x03;
  b[101] = 0x0B;
  // The three bytes set above changed the sum, and our own import of this same file would
  // otherwise refuse it.
  SealChecksum(b, 12);
  const std::string in = Write(b);
  ASSERT_TRUE(ImportSxf(in, Path("out")));
  // Multisets ignore the order in which GDAL prints its layers, but still notice a code that
  // appears twice or is missing.
  std::multiset<std::string> ours, gdal;
  std::string ourCaption, gdalCaption;
  for (const Imported& o : ReadBack()) {
    ours.insert(o.Code);
    if (o.Code == "201") ourCaption = o.Attr;
  }

  const std::string cmd = "ogr2ogr -f CSV /vsistdout/ '" + sys::ToSystemPath(in) + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[4096];
  // -1 means that no header has been seen yet, so lines before the first one are ignored.
  int codeCol = -1, textCol = -1;
  while (fgets(line, sizeof(line), p)) {
    std::vector<std::string> cols;
    std::string cur;
    bool quoted = false;
    // Splits one CSV line. Quotes are dropped and only switch the state, so a comma between them
    // stays in the field: "a,b",5 gives a,b and 5.
    for (char* c = line; *c && *c != '\n' && *c != '\r'; ++c) {
      if (*c == '"') quoted = !quoted;
      else if (*c == ',' && !quoted) {
        cols.push_back(cur);
        cur.clear();
      } else cur += *c;
    }
    cols.push_back(cur);
    auto head = std::find(cols.begin(), cols.end(), "CLCODE");
    if (head != cols.end()) {  // each layer starts with its header
      // Column positions are taken anew at each header because layers may differ in their columns.
      // A layer without TEXT sets textCol back to -1, so an old position is not reused.
      codeCol = int(head - cols.begin());
      auto text = std::find(cols.begin(), cols.end(), "TEXT");
      textCol = text != cols.end() ? int(text - cols.begin()) : -1;
    } else if (codeCol >= 0 && codeCol < int(cols.size())) {
      gdal.insert(cols[codeCol]);
      if (cols[codeCol] == "201" && textCol >= 0 && textCol < int(cols.size())) gdalCaption = cols[textCol];
    }
  }
  pclose(p);
  // Checked apart from the comparison, so that two equally short lists cannot pass.
  EXPECT_EQ(ours.size(), 4u);
  EXPECT_EQ(gdal, ours);
  // None of these six bytes is zero, a comma, a quote or a line break, so they come through fgets
  // and the splitting above unchanged.
  EXPECT_EQ(gdalCaption, std::string("\x14\x04\x3E\x04\x3D\x04", 6));  // "Дон" in UTF-16, 6 bytes
  EXPECT_EQ(ourCaption, "9:Дон/");
}

// A failed import over an earlier map of the name tells why and leaves that
// map byte for byte as it was, with no temporary files: a write refused by
// the file-size limit (a full disk) midway, and damaged files, one of them
// refused only among its objects.
TEST_F(SxfImportTest, FailedImportLeavesTheEarlierMapAsItWas) {
  File small;
  small.Objs.push_back(MakeSxfObj(7, 2, {{{5, 6}}}));
  // Kept under its own name because each case below overwrites in.sxf, while this file is imported
  // again every time.
  const std::string old = Write(Build(small), "old.sxf");
  File two;
  two.Objs.push_back(MakeSxfObj(1, 0, {{{1, 2}, {3, 4}}}));
  two.Objs.push_back(MakeSxfObj(2, 0, {{{1, 2}, {3, 4}, {5, 6}}}));
  Bytes badRecord = Build(two);
  // Sets the second record's length to zero. The first record is sound, so the refusal comes only
  // after the import has begun on the objects.
  PutAt(badRecord, 400 + 52 + 32 + 32 + 4, int32_t(0));
  SealChecksum(badRecord, 12);
  Bytes badMagic = Build(two);
  // Not sealed again: the message expected below is the one for the magic, not for the checksum.
  badMagic[0] = 'Z';
  struct Case {
    const char* What;
    Bytes Data;
    // RichFile's big object alone has 70000 points of 16 bytes, 1120000 bytes, so a limit of 65536
    // stops the writing partway.
    int64_t Limit;  // 0: no limit
    const char* Message;
  } cases[] = {
      {"write refused", Build(RichFile()), 64 * 1024, "Ошибка записи карты.  Файл "},
      {"bad record", badRecord, 0, "Неверный заголовок объекта"},
      {"not SXF", badMagic, 0, "Это не файл SXF"},
  };
  for (const Case& c : cases) {
    // Puts the earlier map back before each case, so that no case depends on what the one before
    // it did.
    ASSERT_TRUE(ImportSxf(old, Path("out"))) << c.What;
    const std::string in = Write(c.Data);
    // Taken after the input is written, so that in.sxf itself does not show up as a change.
    const std::map<std::string, std::string> before = DirFiles();
    ASSERT_EQ(before.count("out.sf") + before.count("out.mf") + before.count("out.hf"), 3u);
    // Gives its verdict as a return value instead of through EXPECT, so the same check serves both
    // the direct call and the run under the limit.
    auto failsWithMessage = [&] {
      ui::ScriptedInteraction ask;
      const bool failed = !ImportSxf(in, Path("out"));
      const auto& q = ask.Questions();
      return failed && q.size() == 1 && q[0].text.find(c.Message) != std::string::npos;
    };
    if (c.Limit > 0)
      EXPECT_TRUE(InChildWithFileLimit(c.Limit, failsWithMessage)) << c.What;
    else
      EXPECT_TRUE(failsWithMessage()) << c.What;
    EXPECT_EQ(DirChanges(before, DirFiles()), "") << c.What;
  }
  // Without the limit the same file replaces the map and leaves only it.
  ASSERT_TRUE(ImportSxf(Write(Build(RichFile())), Path("out")));
  // The whole directory is listed, so a leftover temporary file of any name would show up.
  std::vector<std::string> names;
  for (const auto& f : DirFiles()) names.push_back(f.first);
  EXPECT_EQ(names, (std::vector<std::string>{"in.sxf", "old.sxf", "out.hf", "out.mf", "out.sf"}));
  EXPECT_EQ(ReadBack().size(), 9u);
}
