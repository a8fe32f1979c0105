// Reading KML files into a new map: the declaration check, the geometry
// kinds, single-line and block coordinates, tuples with and without the
// altitude, and the refusals.
#include <gtest/gtest.h>

#include <filesystem>

#include "landscribe/mapstore/KML_Unit.h"
#include "landscribe/mapstore/mapops_fixture.h"
#include "landscribe/selops/kml/KmlRead.h"
#include "landscribe/selops/kml/KmlTuples.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

const char* kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

class KmlReadTest : public MapOpsTest {
 protected:
  std::string Kml(const std::string& name, const std::string& text) {
    const std::string p = Path(name);
    EXPECT_TRUE(sys::WriteWholeFile(p, text));
    return p;
  }
  std::vector<TReadObj> Read(const std::vector<std::string>& files, bool convert = true) {
    EXPECT_TRUE(ReadKmlFiles(files, Path("out.sf"), "11", "22", "33", convert));
    return ReadMap(Path("out.sf"));
  }
};

TEST(KmlBlockLine, TuplesWithAndWithoutAltitude) {
  struct Case {
    const char* Line;
    std::vector<std::pair<double, double>> Want;  // (lat, lon)
    int64_t Left;                                 // values put into no point
    int64_t Guessed = 0;                          // lone values split by a guess
  } cases[] = {
      {"37.1,55.1,0 37.2,55.2,0 37.3,55.3,0", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}}, 0},
      // two-value tuples must not be read three words at a time
      {"37.1,55.1 37.2,55.2 37.3,55.3", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}}, 0},
      {"  37.1,55.1,10\t37.2,55.2 ", {{55.1, 37.1}, {55.2, 37.2}}, 0},
      {"37.1 55.1 0 37.2 55.2 0", {{55.1, 37.1}, {55.2, 37.2}}, 0},
      {"37.1,55.1", {{55.1, 37.1}}, 0},
      {"x,55.1 37.2,55.2", {{55.2, 37.2}}, 2},
      // blanks beside the commas do not part a tuple
      {"37.1, 55.1, 0 37.2 ,55.2", {{55.1, 37.1}, {55.2, 37.2}}, 0},
      // four values, a value that is not a finite number: the tuple is dropped
      {"1,2,3,4 37.2,55.2 inf,1 1e999,1 nan,2", {{55.2, 37.2}}, 10},
      // a tuple of three values ends at its blank whatever comma follows it
      {"37.1,55.1,0, 37.2,55.2,0, 37.3,55.3,0,", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}}, 0},
      {"37.1,55.1,0 ,37.2,55.2,0 ,", {{55.1, 37.1}, {55.2, 37.2}}, 0},
      {"37.1,55.1,0,\t37.2 , 55.2 ,0 ,37.3,55.3", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}}, 0, 3},
      // and so does a pair closed by a comma: whole pairs, however many
      {"37.1,55.1, 37.2,55.2, 37.3,55.3,", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}}, 0},
      {"37.1,55.1, 37.2,55.2, 37.3,55.3, 37.4,55.4,", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}, {55.4, 37.4}}, 0},
      {"37.1,55.1, 37.2,55.2,0, 37.3,55.3,", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}}, 0},
      {"37.1,55.1 ,37.2,55.2 ,", {{55.1, 37.1}, {55.2, 37.2}}, 0},
      // a value alone beside a pair is its altitude, by a guess: it might
      // begin the next tuple
      {"37.1,55.1, 0, 37.2,55.2", {{55.1, 37.1}, {55.2, 37.2}}, 0, 1},
      {"37.1,55.1, 0, 37.2, 55.2,0", {{55.1, 37.1}, {55.2, 37.2}}, 0, 2},
      // values each alone between commas and blanks: four are two pairs;
      // more are split by a guess, in pairs or triples as their points lie
      // closest together, the values short of a tuple at the end left
      {"37.1, 55.1, 37.2, 55.2", {{55.1, 37.1}, {55.2, 37.2}}, 0},
      {"37.1, 55.1, 0, 37.2, 55.2, 0,", {{55.1, 37.1}, {55.2, 37.2}}, 0, 6},
      {"37.1, 55.1, 37.2, 55.2, 37.3, 55.3", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}}, 0, 6},
      {"37.1, 55.1, 37.2, 55.2, 37.3, 55.3, 37.4, 55.4",
       {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}, {55.4, 37.4}},
       0,
       8},
      {"37.1, 55.1, 100, 37.2, 55.2, 100, 37.3, 55.3, 100, 37.4, 55.4, 100",
       {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}, {55.4, 37.4}},
       0,
       12},
      {"37.1, 55.1, 37.2, 55.2, 37.3", {{55.1, 37.1}, {55.2, 37.2}}, 1, 5},
      {"37.1, 55.1, 0, 37.2, 55.2", {{55.1, 37.1}, {55.2, 37.2}}, 0, 5},
      {"37.1, 55.1, 0, 37.2, 55.2, 0, 37.3", {{55.1, 37.1}, {55.2, 37.2}}, 1, 7},
      {"-0.5, 51.5, -0.4, 51.6, -0.3, 51.7", {{51.5, -0.5}, {51.6, -0.4}, {51.7, -0.3}}, 0, 6},
      // where the whole tuples of the line are pairs, lone values are read
      // as pairs: a value cut off after a pair is left, not its altitude,
      // and pairs come before what the values look like
      {"37.1,55.1, 37.2,55.2, 37.3,", {{55.1, 37.1}, {55.2, 37.2}}, 1},
      {"37.1,55.1, 37.2,55.2, 37.3", {{55.1, 37.1}, {55.2, 37.2}}, 1},
      {"37.1,55.1, 37.2,55.2, 0, 37.3,55.3,", {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}}, 1, 1},
      {"37.1, 55.1, 37.2 38.1,58.1, 38.2,58.2,", {{55.1, 37.1}, {58.1, 38.1}, {58.2, 38.2}}, 1},
      // a pair need no comma after it to count, so that a track doubling
      // back where longitude and latitude are alike is not read in threes
      {"37.1, 55.1, 37.2 38.1,58.1 38.2,58.2", {{55.1, 37.1}, {58.1, 38.1}, {58.2, 38.2}}, 1},
      {"50.0, 50.0, 50.3, 50.3, 50.0, 50.0 50.1,50.1", {{50, 50}, {50.3, 50.3}, {50, 50}, {50.1, 50.1}}, 0, 6},
      // but lone values read as triples whose every third value is 0, or a
      // height the element's tuples of three values have, are triples: in
      // the run or in a later one, and wrapped before its first comma
      {"37.1, 55.1, 0, 37.2, 55.2, 0 38.1,58.1,", {{55.1, 37.1}, {55.2, 37.2}, {58.1, 38.1}}, 0, 6},
      {"37.1, 55.1, 0, 37.2, 55.2, 0, 37.3 38.1,58.1", {{55.1, 37.1}, {55.2, 37.2}, {58.1, 38.1}}, 1, 7},
      {"37.1,55.1, 0, 37.2, 55.2, 0 38.1,58.1,", {{55.1, 37.1}, {55.2, 37.2}, {58.1, 38.1}}, 0, 4},
      {"37.1, 55.1, 150, 37.2,55.2,150, 37.3, 55.3, 150 38.1,58.1,",
       {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}, {58.1, 38.1}},
       0},
      {"37.1, 55.1, 150, 37.2, 55.2, 150 37.3,55.3,150, 37.4, 55.4, 150 38.1,58.1,",
       {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}, {55.4, 37.4}, {58.1, 38.1}},
       0,
       6},
      {"37.1 ,55.1,0 38.1,58.1", {{55.1, 37.1}, {58.1, 38.1}}, 0},
      // a whole triple beside them: not a line of pairs
      {"37.1,55.1, 37.2,55.2, 37.3 38.1,58.1,0,", {{55.1, 37.1}, {55.2, 37.2}, {58.1, 38.1}}, 0},
      {"37.1, 55.1, 37.2 38.1,58.1, 38.2,58.2,0,", {{55.1, 37.1}, {58.1, 38.1}, {58.2, 38.2}}, 0},
      // what makes no whole tuple is counted, the rest read
      {"1,2, 3,4,5, 6", {{2, 1}, {4, 3}}, 1},
      {"37.1,55.1,0,5 37.2,55.2", {{55.2, 37.2}}, 4},
      {"37.1 37.2,55.2", {{55.2, 37.2}}, 1},
      {"37.1,55.1, x,55.2, 37.3,55.3", {{55.1, 37.1}, {55.3, 37.3}}, 2},
      {"37.1 55.1 x 37.2", {{55.1, 37.1}}, 1},
      {"", {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<double, double>> got;
    int64_t guessed = -1;
    EXPECT_EQ(KmlBlockLinePoints(c.Line, got, &guessed), c.Left) << c.Line;
    EXPECT_EQ(got, c.Want) << c.Line;
    EXPECT_EQ(guessed, c.Guessed) << c.Line;
  }
}

// The declaration is read as XML defines it: optional, either quote, any
// version 1.x, the encoding name in any case or none, standalone, a
// byte-order mark, the root element on the same line, the declaration over
// two lines. A file of another encoding or with a declaration that is not
// one is passed over and named with the reason.
TEST_F(KmlReadTest, DeclarationAsXmlDefinesIt) {
  const std::string body = "<Placemark><Point>\n<coordinates>37.6,55.7,0</coordinates>\n</Point></Placemark>\n";
  struct Case {
    std::string decl;
    const char* why;  // nullptr: read
  } cases[] = {
      {kDecl, nullptr},
      {"<?xml version='1.0' encoding='UTF-8'?>\n", nullptr},
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", nullptr},
      {"<?xml version = \"1.1\"  encoding= 'Utf-8' standalone=\"yes\" ?>\n", nullptr},
      {"<?xml version=\"1.0\"?>\n", nullptr},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", nullptr},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">", nullptr},
      {"<?xml version=\"1.0\"\r\n  encoding=\"UTF-8\"?>\r\n", nullptr},
      {"", nullptr},
      {"<kml>\n", nullptr},
      {"\xEF\xBB\xBF<kml>", nullptr},
      {"<?xml-stylesheet href=\"s.xsl\"?>\n", nullptr},
      // encodings in which the markup and the numbers are ASCII bytes
      {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n", nullptr},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", nullptr},
      {"<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n", nullptr},
      {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n", nullptr},
      {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n", "кодировка Shift_JIS"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n", "кодировка UTF-16"},  // but written in bytes
      {"<?xml version=\"1.0\" encoding=\"windows-1259\"?>\n", "кодировка windows-1259"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-01\"?>\n", "кодировка ISO-8859-01"},
      {"<?xml version=\"2.0\" encoding=\"UTF-8\"?>\n", "версия XML 2.0"},
      {"<?xml encoding=\"UTF-8\" version=\"1.0\"?>\n", kKmlBadDeclarationText},
      {"<?xml version=\"1.0\" standalone=\"maybe\"?>\n", kKmlBadDeclarationText},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"\n", kKmlBadDeclarationText},
      {std::string("\xFF\xFE\0\0", 4), "кодировка UTF-32"},
      {std::string("\0\0\xFE\xFF", 4), "кодировка UTF-32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decl);
    const std::string f = Kml("in.kml", c.decl + body);
    std::vector<std::string> skipped;
    const bool made = ReadKmlFiles({f}, Path("out.sf"), "11", "22", "33", true, &skipped);
    if (c.why == nullptr) {
      ASSERT_TRUE(made);
      EXPECT_TRUE(skipped.empty());
      const std::vector<TReadObj> objs = ReadMap(Path("out.sf"));
      ASSERT_EQ(objs.size(), 1u);
      EXPECT_EQ(objs[0].Code, "11");
      EXPECT_EQ(objs[0].Loc, 1);
      ASSERT_EQ(objs[0].Points.size(), 1u);
      EXPECT_DOUBLE_EQ(objs[0].Points[0].X, 55.7);
      EXPECT_DOUBLE_EQ(objs[0].Points[0].Y, 37.6);
    } else {
      // Nothing read: no map.
      EXPECT_FALSE(made);
      EXPECT_EQ(skipped, std::vector<std::string>{f + " - " + c.why});
      EXPECT_FALSE(MapExists(Path("out.sf")));
    }
    (void)DeleteMapFiles(Path("out.sf"));  // clean-up between rows: nothing may be there to delete
  }
  // A file that cannot be opened is named beside one that is read.
  const std::string good = Kml("good.kml", kDecl + body);
  std::vector<std::string> skipped;
  ASSERT_TRUE(ReadKmlFiles({Path("gone.kml"), good}, Path("out.sf"), "11", "22", "33", true, &skipped));
  EXPECT_EQ(skipped, std::vector<std::string>{Path("gone.kml") + " - " + kKmlCannotOpenText});
  EXPECT_EQ(ReadMap(Path("out.sf")).size(), 1u);
}

// Every coordinates element is one object of the kind of the geometry tag
// before it, whether it is written on one line or over several, the tags
// with attributes or not; the rings of a polygon are areas of their own.
TEST_F(KmlReadTest, KindsAndCoordinateForms) {
  const std::string text = std::string(kDecl) +
                           "<Placemark><POINT>\n<coordinates>37.6,55.7,0</coordinates>\n</POINT></Placemark>\n"
                           "<Placemark><LineString>\n<coordinates>37.6,55.7,0 37.7,55.8,0</coordinates>\n"
                           "</LineString></Placemark>\n"
                           "<Placemark><Point id=\"a\"><coordinates>1,2,0</coordinates></Point></Placemark>\n"
                           "<Placemark><LineString><coordinates>\n"
                           "  30,50,0 31,51,0 32,52,0\n"
                           "</coordinates></LineString></Placemark>\n"
                           "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>\n"
                           "0,0\n0,10\n10,10\n10,0\n"
                           "</coordinates></LinearRing></outerBoundaryIs>\n"
                           "<innerBoundaryIs><LinearRing id=\"r\"><coordinates>2,2 2,3 3,3</coordinates>"
                           "</LinearRing></innerBoundaryIs></Polygon></Placemark>\n"
                           "<Placemark><Point><coordinates>\n"
                           "</coordinates></Point></Placemark>\n";  // no point: nothing written
  const std::vector<TReadObj> lines = Read({Kml("a.kml", text)}, false);
  ASSERT_EQ(lines.size(), 6u);
  for (int k : {0, 2}) {
    EXPECT_EQ(lines[k].Code, "11");
    EXPECT_EQ(lines[k].Loc, 1);
    EXPECT_EQ(lines[k].Points.size(), 1u);
  }
  EXPECT_DOUBLE_EQ(lines[2].Points[0].X, 2);
  EXPECT_DOUBLE_EQ(lines[2].Points[0].Y, 1);
  for (int k : {1, 3}) {
    EXPECT_EQ(lines[k].Code, "22");
    EXPECT_EQ(lines[k].Loc, 2);
  }
  ASSERT_EQ(lines[1].Points.size(), 2u);
  EXPECT_DOUBLE_EQ(lines[1].Points[1].X, 55.8);
  EXPECT_DOUBLE_EQ(lines[1].Points[1].Y, 37.7);
  ASSERT_EQ(lines[3].Points.size(), 3u);
  EXPECT_DOUBLE_EQ(lines[3].Points[2].X, 52);
  EXPECT_DOUBLE_EQ(lines[3].Points[2].Y, 32);
  // the outer and the inner ring: two closed areas, neither a hole
  for (int k : {4, 5}) {
    EXPECT_EQ(lines[k].Code, "33");
    EXPECT_EQ(lines[k].Loc, 3);
    EXPECT_EQ(lines[k].Parts.size(), 1u);
    EXPECT_EQ(lines[k].Points.front().X, lines[k].Points.back().X);
    EXPECT_EQ(lines[k].Points.front().Y, lines[k].Points.back().Y);
  }
  EXPECT_EQ(lines[4].Points.size(), 5u);
  EXPECT_EQ(lines[5].Points.size(), 4u);
  // Lines made areas: closed, with the area code.
  const std::vector<TReadObj> areas = Read({Kml("a.kml", text)}, true);
  ASSERT_EQ(areas.size(), 6u);
  for (int k : {1, 3}) {
    EXPECT_EQ(areas[k].Code, "33");
    EXPECT_EQ(areas[k].Loc, 3);
  }
  EXPECT_EQ(areas[1].Points.size(), 2u);  // too short to close
  EXPECT_EQ(areas[3].Points.size(), 4u);
}

// Text in front of the coordinates on their line and markup around them
// do not stick to the numbers; a single line before any geometry tag gives
// nothing, as does a Point's second tuple.
TEST_F(KmlReadTest, OneLineElementsInTheirSurroundings) {
  const std::string text =
      "<kml><Document>"
      "<Placemark><gx:LatLonQuad><coordinates>1,1 2,1 2,2</coordinates></gx:LatLonQuad>"
      "<name>x</name><Point><extrude>1</extrude><coordinates> 37.6 , 55.7 , 0 38,56</coordinates>"
      "</Point></Placemark><Placemark><LineString><tessellate>1</tessellate><coordinates>"
      "30,50 31,51</coordinates></LineString></Placemark></Document></kml>";
  const std::vector<TReadObj> objs = Read({Kml("one.kml", text)}, false);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0].Loc, 1);
  ASSERT_EQ(objs[0].Points.size(), 1u);
  EXPECT_DOUBLE_EQ(objs[0].Points[0].X, 55.7);
  EXPECT_DOUBLE_EQ(objs[0].Points[0].Y, 37.6);
  EXPECT_EQ(objs[1].Loc, 2);
  ASSERT_EQ(objs[1].Points.size(), 2u);
  EXPECT_DOUBLE_EQ(objs[1].Points[1].X, 51);
}

// Text of the program (Windows-1251) as UTF-16 bytes, little- or big-endian,
// with or without the byte-order mark.
std::string Utf16Text(const std::string& Text, bool Little, bool Mark) {
  std::string out;
  if (Mark) out += Little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : sys::Cp1251ToUtf16(Text)) {
    const char lo = char(c & 0xFF), hi = char(c >> 8);
    out += Little ? lo : hi;
    out += Little ? hi : lo;
  }
  return out;
}

// A map with Russian names, descriptions, an identifier and a namespace
// prefix, in the encodings a map maker meets: windows-1251 (which GDAL
// refuses) and UTF-8 are read byte by byte, UTF-16 is decoded; every one
// gives the same objects, the Russian-prefixed elements recognised in each.
TEST_F(KmlReadTest, RussianTextInEveryEncodingReadsTheSame) {
  const std::string body =
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:карта=\"http://www.opengis.net/kml/2.2\">\n"
      "<Document><name>Москва, центр</name>\n"
      "<Placemark id=\"кремль\"><name>Кремль</name><description><![CDATA[<b>Красная площадь</b>]]>"
      "</description>\n<Point><coordinates>37.6176,55.752,0</coordinates></Point></Placemark>\n"
      "<карта:Placemark><карта:name>Река «Неглинка»</карта:name><карта:LineString><карта:coordinates>\n"
      "37.5,55.7,0 37.6,55.75,0\n37.7,55.72,0\n</карта:coordinates></карта:LineString></карта:Placemark>\n"
      "</Document></kml>\n";
  const std::string decl = "<?xml version=\"1.0\" encoding=\"";
  struct Case {
    const char* Name;
    std::string Bytes;
  } const cases[] = {
      {"windows-1251", decl + "windows-1251\"?>\n" + body},
      {"UTF-8", sys::Cp1251ToUtf8(decl + "UTF-8\"?>\n" + body)},
      {"UTF-16LE", Utf16Text(decl + "UTF-16\"?>\n" + body, true, true)},
      {"UTF-16BE", Utf16Text(decl + "UTF-16\"?>\r\n" + body, false, true)},
      {"UTF-16LE without a mark", Utf16Text("<?xml version=\"1.0\"?>" + body, true, false)},
      {"UTF-16BE without a declaration", Utf16Text(body, false, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> unread;
    ASSERT_TRUE(ReadKmlFiles({Kml("ru.kml", c.Bytes)}, Path("out.sf"), "11", "22", "33", false, &unread));
    EXPECT_TRUE(unread.empty());
    const std::vector<TReadObj> objs = ReadMap(Path("out.sf"));
    ASSERT_EQ(objs.size(), 2u);
    EXPECT_EQ(objs[0].Code, "11");
    EXPECT_EQ(objs[0].Loc, 1);
    ASSERT_EQ(objs[0].Points.size(), 1u);
    EXPECT_DOUBLE_EQ(objs[0].Points[0].X, 55.752);
    EXPECT_DOUBLE_EQ(objs[0].Points[0].Y, 37.6176);
    EXPECT_EQ(objs[1].Code, "22");
    EXPECT_EQ(objs[1].Loc, 2);
    ASSERT_EQ(objs[1].Points.size(), 3u);
    EXPECT_DOUBLE_EQ(objs[1].Points[1].X, 55.75);
    EXPECT_DOUBLE_EQ(objs[1].Points[2].Y, 37.7);
  }
}

// A tuple wrapped at its comma, before or after it, stays one tuple; a
// longitude left alone at the end of a line of the plain form waits for the
// comma that may begin the next, and is named when none comes.
TEST_F(KmlReadTest, TuplesWrappedAtTheirCommas) {
  const std::string text = std::string(kDecl) +
                           "<Placemark><LineString><coordinates>\n"
                           "37.1\n,55.1,0 37.2,\n55.2,0 37.3\r\n  ,  55.3\n\n,0\n"
                           "37.4 55.4 0 37.5\n,55.5,0\n"
                           "37.6 55.6 0 37.7\n37.8 55.8\n"
                           "37.9\n</coordinates></LineString></Placemark>\n";
  const std::string f = Kml("w.kml", text);
  std::vector<std::string> unread, partly;
  ASSERT_TRUE(ReadKmlFiles({f}, Path("out.sf"), "11", "22", "33", false, &unread, &partly));
  // The longitudes without a latitude are named.
  EXPECT_EQ(partly, std::vector<std::string>{f + " - " + kKmlValuesLeftText + "2"});
  const std::vector<TReadObj> objs = ReadMap(Path("out.sf"));
  ASSERT_EQ(objs.size(), 1u);
  const std::vector<std::pair<double, double>> want = {{55.1, 37.1}, {55.2, 37.2}, {55.3, 37.3}, {55.4, 37.4},
                                                       {55.5, 37.5}, {55.6, 37.6}, {55.8, 37.8}};
  ASSERT_EQ(objs[0].Points.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(objs[0].Points[i].X, want[i].first) << i;
    EXPECT_DOUBLE_EQ(objs[0].Points[i].Y, want[i].second) << i;
  }
}

// Tracks are elements of Google's extension (gx:Track) or of KML 2.3's own
// namespace (Track): those are counted as left unread whatever prefix names
// the namespace and wherever it is declared, each named as its vocabulary
// names it, and an element of another vocabulary, or of another case, that
// happens to be called "track" is not.
TEST_F(KmlReadTest, TracksAreCountedByTheirNamespace) {
  const std::string gx = "http://www.google.com/kml/ext/2.2", kml23 = "http://www.opengis.net/kml/2.3";
  const std::string point = "<Placemark><Point><coordinates>37.6,55.7</coordinates></Point></Placemark>";
  struct Case {
    const char* Name;
    std::string Text;
    int Gx;
    int Own = 0;  // KML 2.3's
  } const cases[] = {
      {"gx declared at the root",
       "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"" + gx + "\">" + point +
           "<Placemark><gx:Track><gx:coord>1 2 3</gx:coord></gx:Track></Placemark></kml>",
       1},
      {"gx used without a declaration", "<kml>" + point + "<Placemark><gx:Track/></Placemark></kml>", 1},
      {"another prefix for Google's namespace, declared on the track itself",
       "<kml>" + point + "<Placemark><ext:Track xmlns:ext=\n  '" + gx +
           "'><ext:coord>1 2 3</ext:coord></ext:Track>"
           "</Placemark></kml>",
       1},
      {"KML 2.3's own track", "<kml xmlns=\"" + kml23 + "\">" + point + "<Placemark><Track/></Placemark></kml>", 0, 1},
      {"a track of another vocabulary",
       "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"" + gx + "\" xmlns:run=\"http://example.com/run\">" +
           point + "<Placemark><ExtendedData><run:track>Lap 1</run:track><run:Track/></ExtendedData></Placemark></kml>",
       0},
      {"gx bound to another vocabulary",
       "<kml xmlns:gx=\"http://example.com/gps\">" + point + "<Placemark><gx:Track/></Placemark></kml>", 0},
      {"a track of no namespace", "<kml>" + point + "<Placemark><track>x</track><Track/></Placemark></kml>", 0},
      {"a track in KML 2.2's namespace",
       "<kml xmlns=\"http://www.opengis.net/kml/2.2\">" + point + "<Placemark><Track/></Placemark></kml>", 0},
      // A declaration holds inside its element only.
      {"a declaration out of its element",
       "<kml><Folder xmlns:t=\"" + gx + "\"><t:Track/></Folder>" + point + "<Placemark><t:Track/></Placemark></kml>",
       1},
      {"a prefix declared anew inside",
       "<kml xmlns:gx=\"" + gx + "\"><Folder xmlns:gx=\"http://example.com/gps\"><gx:Track/></Folder>" + point +
           "<gx:Track/></kml>",
       1},
      {"the default namespace declared anew inside",
       "<kml xmlns=\"" + kml23 + "\"><Folder xmlns=\"http://example.com/run\"><Track/></Folder>" + point +
           "<Placemark><Track></Track><Track/></Placemark></kml>",
       0, 2},
      // Names of XML are of one case: these name no element of either.
      {"gx:track in lower case",
       "<kml xmlns:gx=\"" + gx + "\">" + point + "<Placemark><gx:track/><gx:TRACK></gx:TRACK></Placemark></kml>", 0},
      {"track in lower case in KML 2.3",
       "<kml xmlns=\"" + kml23 + "\">" + point + "<Placemark><track/><tRack></tRack></Placemark></kml>", 0},
      {"both vocabularies in one file",
       "<kml xmlns=\"" + kml23 + "\" xmlns:gx=\"" + gx + "\">" + point +
           "<Placemark><gx:MultiTrack><gx:Track/><gx:Track/></gx:MultiTrack></Placemark><Placemark><Track/>"
           "</Placemark></kml>",
       2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string f = Kml("t.kml", c.Text);
    std::vector<std::string> unread, partly;
    ASSERT_TRUE(ReadKmlFiles({f}, Path("out.sf"), "11", "22", "33", false, &unread, &partly));
    EXPECT_TRUE(unread.empty());
    std::string left;
    if (c.Gx != 0) left = kKmlTracksLeftText + std::to_string(c.Gx);
    if (c.Own != 0) left += (left.empty() ? "" : "; ") + (kKmlOwnTracksLeftText + std::to_string(c.Own));
    if (left.empty())
      EXPECT_TRUE(partly.empty()) << (partly.empty() ? "" : partly[0]);
    else
      EXPECT_EQ(partly, std::vector<std::string>{f + " - " + left});
    EXPECT_EQ(ReadMap(Path("out.sf")).size(), 1u);
  }
}

TEST_F(KmlReadTest, KindCarriesToTheNextFileAndCutBlocksWriteNothing) {
  const std::string first = Kml("1.kml", std::string(kDecl) + "<LineString><coordinates>\n1,2 3,4\n</coordinates>\n");
  const std::string second = Kml("2.kml", std::string(kDecl) +
                                              "<coordinates>\n5,6 7,8\n</coordinates>\n"
                                              "<coordinates>\n9,9 8,8\n");
  const std::vector<TReadObj> objs = Read({first, second}, false);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[1].Code, "22");
  EXPECT_DOUBLE_EQ(objs[1].Points[0].X, 6);
}

TEST_F(KmlReadTest, Refusals) {
  const std::string f = Kml("a.kml", std::string(kDecl) + "<Point><coordinates>\n1,2\n</coordinates>\n");
  EXPECT_FALSE(ReadKmlFiles({}, Path("o.sf"), "1", "2", "3", true));
  EXPECT_FALSE(ReadKmlFiles({f}, "", "1", "2", "3", true));
  EXPECT_FALSE(ReadKmlFiles({f}, Path("o.sf"), "", "2", "3", true));
  EXPECT_FALSE(ReadKmlFiles({f}, Path("o.sf"), "1", "", "3", true));
  EXPECT_FALSE(MapExists(Path("o.sf")));
  EXPECT_TRUE(ReadKmlFiles({f}, Path("o.sf"), "1", "2", "", true));
  // an open map is never overwritten
  MakeMap("open.sf", {MakeObj("41100000", '1', {{500, 500, 0}})});
  ASSERT_EQ(OpenInProject("open.sf"), 1);
  const std::string before = SetBytes(Path("open.sf"));
  EXPECT_FALSE(ReadKmlFiles({f}, Path("open.sf"), "1", "2", "3", true));
  EXPECT_EQ(SetBytes(Path("open.sf")), before);
}

}  // namespace

namespace {

// The file is read in pieces of 4 MiB: a CR LF pair split between two
// pieces is one line end, and a line longer than a piece is read whole.
TEST_F(KmlReadTest, LineEndsAcrossPiecesAndVeryLongLines) {
  constexpr size_t kPiece = size_t(4) << 20;
  for (size_t shift : {0, 1, 2}) {
    std::string t = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Placemark><LineString>\r\n");
    // Padding lines so that the "\r\n" after the block's first line ends at
    // the piece boundary plus shift.
    const std::string first = "<coordinates>\r\n";
    const std::string row = "1,2 3,4";
    const size_t target = kPiece + shift - 1;  // position of the '\n'
    while (t.size() + first.size() + row.size() + 300 < target) t += std::string(98, ' ') + "\r\n";
    t += std::string(target - (t.size() + first.size() + row.size() + 1) - 2, ' ') + "\r\n";
    t += first + row + "\r\n";
    ASSERT_EQ(t.size() - 1, target) << shift;
    // A line of 300,000 tuples (over 4 MiB).
    for (int i = 0; i < 300000; ++i) t += "5.5,6.5 ";
    t += "\r\n</coordinates></LineString></Placemark>\r\n";
    const std::vector<TReadObj> objs = Read({Kml("p.kml", t)}, false);
    ASSERT_EQ(objs.size(), 1u) << shift;
    EXPECT_EQ(objs[0].Points.size(), 300002u) << shift;
    EXPECT_DOUBLE_EQ(objs[0].Points[1].X, 4) << shift;
    EXPECT_DOUBLE_EQ(objs[0].Points.back().Y, 5.5) << shift;
  }
}

}  // namespace

namespace {

// FNV-1a of a file's bytes: a fingerprint of what was written.
uint64_t Fingerprint(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The map a KML file makes is the same to the byte however it is written:
// in a folder where the set is new, over an older and larger set of the same
// name, and over one whose names differ only in case (which is replaced by
// the name as given).
TEST_F(KmlReadTest, TheMapWrittenIsTheSameToTheByte) {
  const std::string f = Kml("s.kml", std::string(kDecl) +
                                         "<Placemark><Point id=\"a\"><coordinates>37.6,55.7,0</coordinates></Point>"
                                         "</Placemark>\n"
                                         "<Placemark><LineString><coordinates>\n  30,50,0 31,51,0 32,52,0\n"
                                         "</coordinates></LineString></Placemark>\n"
                                         "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>\n"
                                         "0,0\n0,10\n10,10\n10,0\n</coordinates></LinearRing></outerBoundaryIs>\n"
                                         "<innerBoundaryIs><LinearRing><coordinates>\n2,2 2,3 3,3\n</coordinates>"
                                         "</LinearRing></innerBoundaryIs></Polygon></Placemark>\n");
  struct Want {
    const char* Ext;
    size_t Size;
    uint64_t Print;
  } const want[] = {
      {".sf", 4588, 0x2cf0c11458f97967ull}, {".mf", 222, 0x48971fee09213c59ull}, {".hf", 0, 0xcbf29ce484222325ull}};
  const auto check = [&](const std::string& set) {
    const TMapFileNames n = MapFileNames(set);
    const std::string* files[3] = {&n.SF, &n.MF, &n.HF};
    for (int i = 0; i < 3; ++i) {
      const std::string b = FileBytes(*files[i]);
      EXPECT_EQ(b.size(), want[i].Size) << want[i].Ext;
      EXPECT_EQ(Fingerprint(b), want[i].Print) << want[i].Ext;
    }
  };
  ASSERT_TRUE(ReadKmlFiles({f}, Path("new.sf"), "11", "22", "33", false));
  check(Path("new.sf"));
  // Over an older set with more objects.
  std::vector<TSfRawObject> many;
  for (int i = 0; i < 50; ++i) many.push_back(MakeObj("41100000", '2', {{double(i), 1, 0}, {double(i), 2, 0}}));
  MakeMap("old.sf", many);
  ASSERT_TRUE(ReadKmlFiles({f}, Path("old.sf"), "11", "22", "33", false));
  check(Path("old.sf"));
  // Over a set spelled in capitals: the set takes the name as given.
  MakeMap("CASE.SF", many);
  // Renamed by the system's own names: the program's would find the file itself.
  for (const char* ext : {"sf", "mf", "hf"}) {
    std::string up = ext;
    for (char& c : up) c = char(c - 'a' + 'A');
    std::filesystem::rename(sys::ToSystemPath(Path("CASE.") + ext), sys::ToSystemPath(dir_) + "/CASE." + up);
  }
  ASSERT_TRUE(ReadKmlFiles({f}, Path("case.sf"), "11", "22", "33", false));
  check(Path("case.sf"));
  std::vector<std::string> names;
  for (const sys::DirEntry& e : sys::ListDirectory(dir_, "case.*")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"case.hf", "case.mf", "case.sf"}));
}

}  // namespace
