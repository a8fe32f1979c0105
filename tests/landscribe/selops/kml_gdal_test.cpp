// KML files in the forms other programs write, read by our reader and by
// GDAL's ogrinfo: the same geometries of each kind with the same
// coordinates, in file order. A polygon's rings are our areas, one each;
// the members of a multi-geometry our objects, one each.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "landscribe/mapstore/mapops_fixture.h"
#include "landscribe/selops/kml/KmlRead.h"
#include "outside_tools.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

// One geometry: 1 point, 2 line, 3 ring; its (longitude, latitude) pairs.
struct TGeom {
  // Uses the same numbers as Loc in the map, so Ours can copy that value straight in. 0 is not a
  // known kind and is counted under "others" by KindsText.
  int Kind = 0;
  std::vector<std::pair<double, double>> Coords;
};

// The geometries of ogrinfo's well-known text, multi-geometries and
// polygons taken apart into points, lines and rings in their order.
class TWktReader {
 public:
  // Keeps a view, not a copy, so the text must outlive the reader. Tuple hands a bare pointer to
  // strtod, which knows nothing of the view's end, so the view must also lie in a zero-terminated
  // buffer, as the string in OgrGeometries does.
  explicit TWktReader(std::string_view Text) : fText(Text) {}
  // Reads one geometry at the current position and appends its parts to Out. "LINESTRING Z (1 2
  // 0,3 4 0)" gives the word LINESTRING, the dimension Z and then one geometry of kind 2 with (1,
  // 2) and (3, 4). On false, Out may already hold the parts read before the error, so the caller
  // must look at the result.
  bool Geometry(std::vector<TGeom>& Out) {
    const std::string word = Word();
    if (word.empty()) return false;
    std::string dims = Word();  // Z, M, ZM or nothing
    // Without a dimension the word after the kind can be EMPTY itself, as in "POINT EMPTY". That
    // is valid text and adds nothing to Out.
    if (dims == "EMPTY") return true;
    if (!dims.empty() && (dims != "Z" && dims != "M" && dims != "ZM")) return false;
    // The same for "POINT Z EMPTY", where a dimension was taken first. A '(' here means there are
    // coordinates to read.
    if (Peek() == 'E') return Word() == "EMPTY";
    // A point is written as a list of one tuple, so the ring reader serves for it with another
    // kind.
    if (word == "POINT") return Ring(1, Out);
    if (word == "LINESTRING") return Ring(2, Out);
    if (word == "POLYGON") return List([&] { return Ring(3, Out); });
    // Both spellings of a multi-point are accepted: "((1 2),(3 4))", where each member has its own
    // brackets, and "(1 2,3 4)", where the members are bare tuples. The next character decides for
    // each member.
    if (word == "MULTIPOINT") return List([&] { return Peek() == '(' ? Ring(1, Out) : Tuple(Single(1, Out)); });
    if (word == "MULTILINESTRING") return List([&] { return Ring(2, Out); });
    // Three levels of brackets: the polygons, the rings of each, and the tuples that Ring reads.
    // Outer and inner rings come out alike as kind 3, in the order written.
    if (word == "MULTIPOLYGON") return List([&] { return List([&] { return Ring(3, Out); }); });
    // Members are whole geometries with their own words, so the method calls itself. Nested
    // collections end up flat in the same Out.
    if (word == "GEOMETRYCOLLECTION") return List([&] { return Geometry(Out); });
    return false;
  }

 private:
  // Skips blanks and returns the next character without taking it. '\0' stands for the end of the
  // text, which lets callers compare without checking the length.
  char Peek() {
    while (fAt < fText.size() && fText[fAt] == ' ') ++fAt;
    return fAt < fText.size() ? fText[fAt] : '\0';
  }
  // Takes a run of capital letters and stops at anything else. Before a '(' it returns an empty
  // string and moves past blanks alone, which is how Geometry learns that no dimension was given.
  std::string Word() {
    Peek();
    const size_t b = fAt;
    while (fAt < fText.size() && fText[fAt] >= 'A' && fText[fAt] <= 'Z') ++fAt;
    return std::string(fText.substr(b, fAt - b));
  }
  // Moves on only when the character matches, so a failed try leaves it for the next test. List
  // relies on this to tell a ',' from the closing ')'.
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++fAt;
    return true;
  }
  // "(item, item, ...)"
  template <class Item>
  bool List(Item&& item) {
    if (!Eat('(')) return false;
    // At least one item is required, so "()" is refused; a geometry without coordinates is spelled
    // EMPTY instead.
    do {
      if (!item()) return false;
    } while (Eat(','));
    return Eat(')');
  }
  // Adds a geometry with one placeholder pair and returns a reference to that pair for Tuple to
  // fill. The reference holds until Out or its coordinates grow, so it has to be used at once, as
  // Geometry does.
  std::pair<double, double>& Single(int Kind, std::vector<TGeom>& Out) {
    Out.push_back({Kind, {{0, 0}}});
    return Out.back().Coords.back();
  }
  // "x y [z]": the first two of the numbers up to ',' or ')'.
  bool Tuple(std::pair<double, double>& p) {
    std::vector<double> v;
    // The end of the text stops the loop as well, so a line cut short ends in a failed Eat in List
    // and not in an endless loop.
    while (Peek() != ',' && Peek() != ')' && Peek() != '\0') {
      const char* b = fText.data() + fAt;
      char* e = nullptr;
      v.push_back(std::strtod(b, &e));
      // strtod took nothing, so the position would not move and the loop would not end. The text
      // is refused instead.
      if (e == b) return false;
      fAt = size_t(e - fText.data());
    }
    // Altitude and measure are read, to get past them, and then dropped: "1 2 0" and "1 2" both
    // give (1, 2). A single number is no position.
    if (v.size() < 2) return false;
    p = {v[0], v[1]};
    return true;
  }
  // Appends one geometry and fills it from a bracketed list of tuples. Each pair is added before
  // it is parsed, so Tuple writes straight into its place, and the order of the text is kept.
  bool Ring(int Kind, std::vector<TGeom>& Out) {
    Out.push_back({Kind, {}});
    const size_t at = Out.size() - 1;
    return List([&] {
      Out[at].Coords.emplace_back();
      return Tuple(Out[at].Coords.back());
    });
  }
  std::string_view fText;
  size_t fAt = 0;
};

// What ogrinfo reads from the file: the geometry lines of its features.
// KmlDriver: read by GDAL's KML driver, not by LIBKML, which GDAL tries
// first.
std::vector<TGeom> OgrGeometries(const std::string& File, bool& Ok, bool KmlDriver = false) {
  std::vector<TGeom> out;
  // Stays false on the early return below, so a command that could not be started is not mistaken
  // for a file without geometries.
  Ok = false;
  // The setting stands before the command in the shell line, so it holds for this one run and does
  // not alter the test's own environment. The options open the file read-only, list all layers and
  // leave out attribute fields, which keeps the output close to bare geometry lines.
  const std::string cmd = std::string(KmlDriver ? "GDAL_SKIP=LIBKML " : "") + "ogrinfo -ro -al -q -fields=NO '" +
                          sys::ToSystemPath(File) + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::string text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof(buf), p)) text.append(buf, n);
  // pclose returns the exit status, so Ok needs the tool to have finished with 0. The output is
  // parsed in either case.
  Ok = pclose(p) == 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may lack its line feed; it then runs to the end of the text, and the next
    // start lies beyond it, which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(at, end - at);
    at = end + 1;
    // Geometry lines are indented by two blanks and begin with a capital letter, as in "  POINT Z
    // (37.6 55.7 0)". Feature headings start at the margin and are passed over.
    if (line.size() < 3 || line.substr(0, 2) != "  " || line[2] < 'A' || line[2] > 'Z') continue;
    TWktReader r(line.substr(2));
    // A line that looks like a geometry but cannot be parsed spoils the whole result, so an
    // unexpected form of output fails the test rather than shortening the list. Reading goes on
    // with the following lines.
    if (!r.Geometry(out)) Ok = false;
  }
  return out;
}

// Gives a short text that shows at a glance which kind differs when a comparison fails. The plural
// is fixed, so one of each is "1 points, 1 lines, 1 rings", and the expected texts in Forms must
// be written the same way.
std::string KindsText(const std::vector<TGeom>& g) {
  int n[4] = {0, 0, 0, 0};
  // A kind outside 1 to 3 is counted in slot 0, which keeps the index within the array. Slot 0 is
  // shown just when it is not zero, so it cannot go unnoticed.
  for (const TGeom& x : g) ++n[x.Kind >= 1 && x.Kind <= 3 ? x.Kind : 0];
  return std::to_string(n[1]) + " points, " + std::to_string(n[2]) + " lines, " + std::to_string(n[3]) + " rings" +
         (n[0] != 0 ? ", " + std::to_string(n[0]) + " others" : "");
}

// Turns our reader's result into the same TGeom list that OgrGeometries makes, by way of a real
// map file: the KML is read into out.sf and that map is read back. The comparison therefore covers
// the stored coordinates too.
class KmlGdalTest : public MapOpsTest {
 protected:
  // Our reading of the file, lines kept as lines.
  std::vector<TGeom> Ours(const std::string& File, std::vector<std::string>& Unread,
                          std::vector<std::string>* Partly = nullptr) {
    std::vector<TGeom> out;
    // A failed reading returns an empty list, which then differs from what GDAL read; the reasons
    // are in Unread. The three codes are those given to points, lines and areas.
    if (!ReadKmlFiles({File}, Path("out.sf"), "11", "22", "33", false, &Unread, Partly)) return out;
    for (const TReadObj& o : ReadMap(Path("out.sf"))) {
      TGeom g{o.Loc, {}};
      // The map holds latitude in X and longitude in Y, while TGeom has longitude first, so the
      // two are swapped here.
      for (const TXYZ& p : o.Points) g.Coords.push_back({p.Y, p.X});
      out.push_back(g);
    }
    (void)DeleteMapFiles(Path("out.sf"));  // clean-up between cases
    return out;
  }
};

// The gx prefix has to be declared here because several cases use gx elements, and a parser that
// knows namespaces refuses a prefix without a declaration. Each text built on this head must be
// closed with kTail.
const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\"\n"
    "     xmlns:gx=\"http://www.google.com/kml/ext/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\n"
    "<Document>\n";
const char* kTail = "</Document>\n</kml>\n";

// Text of the program (Windows-1251) as UTF-16 bytes with the byte-order
// mark, little- or big-endian.
std::string Utf16(const std::string& Text, bool Little, bool Mark = true) {
  std::string out;
  // Neither mark contains a zero byte, so appending it as a C string is enough. Without the mark a
  // reader has to find the byte order from the content.
  if (Mark) out += Little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : sys::Cp1251ToUtf16(Text)) {
    // Each 16-bit unit is split into two bytes and put out in the chosen order: '<' is 003C and
    // becomes 3C 00 in little-endian and 00 3C in big-endian.
    const char lo = char(c & 0xFF), hi = char(c >> 8);
    out += Little ? lo : hi;
    out += Little ? hi : lo;
  }
  return out;
}

// The rows of Forms are plain aggregates that fill these fields in order, so a new field belongs
// at the end with a default. Most rows give the first three and leave Bytes and KmlDriver as they
// are.
struct TForm {
  const char* Name;
  std::string Text;
  // Counted by hand from the text and compared with both readers, so a geometry that both overlook
  // is noticed too.
  const char* Kinds;  // what both must read
  // The bytes of the file from the text with its line ends, or nullptr for
  // the text as it is.
  std::string (*Bytes)(const std::string&) = nullptr;
  // Read by GDAL's KML driver: LIBKML reads a pair closed by a comma
  // together with the next longitude as one tuple of three.
  bool KmlDriver = false;
};

// A document whose names are in Russian, its markup and numbers ASCII, with
// the declaration's encoding given.
std::string Declared(const char* Encoding, const std::string& Names) {
  // Encoding goes into the declaration and nothing else: the bytes of Names must already be in it,
  // or the row's Bytes function must convert the whole text afterwards. The names stand in element
  // text, in a CDATA section and in an attribute, so a wrong decoding can upset the parsing in
  // each of these places. The result has one point, one line and one ring.
  std::string t = std::string("<?xml version=\"1.0\" encoding=\"") + Encoding + "\"?>\n";
  t += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document><name>" + Names + "</name>\n";
  t += "<Placemark><name>" + Names + "</name><description><![CDATA[<i>" + Names + "</i>]]></description>\n";
  t += "<Point><coordinates>37.6176,55.752,0</coordinates></Point></Placemark>\n";
  t += "<Placemark id=\"" + Names + "\"><LineString><coordinates>\n37.5,55.7,0\n37.6,55.75,0\n</coordinates>";
  t += "</LineString></Placemark>\n<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>";
  t += "0,0 0,1 1,1 0,0</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n</Document></kml>\n";
  return t;
}

// Keep the points row first: the test of unread files takes Forms()[0] as its good file and
// expects five objects from it. The texts are written with bare line feeds, which the main test
// replaces as needed.
std::vector<TForm> Forms() {
  // Kinds counts rings, not polygons: in the polygons row the first placemark has an outer ring
  // and two holes and the second an outer ring and one hole, which makes 5. In the row with
  // comments and character data, the coordinates 9,9, 8,8 and 7,7 stand inside a comment or CDATA
  // and must not be counted, which leaves one line and one point.
  return {
      {"points",
       std::string(kHead) +
           "<Placemark><name>a</name><Point><coordinates>37.6,55.7,0</coordinates></Point></Placemark>\n"
           "<Placemark id=\"p2\"><Point id=\"pt2\"><coordinates>37.61,55.71</coordinates></Point></Placemark>\n"
           "<Placemark>\n  <Point>\n    <coordinates>\n      -122.0822035425683,37.42228990140251,0\n"
           "    </coordinates>\n  </Point>\n</Placemark>\n"
           "<Placemark><Point><altitudeMode>absolute</altitudeMode>"
           "<coordinates>\t1.5,-2.25,100\t</coordinates></Point></Placemark>\n"
           "<Placemark><Point>\n<gx:altitudeMode>relativeToSeaFloor</gx:altitudeMode>\n"
           "<coordinates>  +10.125,-0.5  </coordinates>\n</Point></Placemark>\n" +
           kTail,
       "5 points, 0 lines, 0 rings"},
      {"lines",
       std::string(kHead) +
           "<Placemark><LineString><coordinates>2,49 3,50 4,51</coordinates></LineString></Placemark>\n"
           "<Placemark><LineString id=\"l2\"><tessellate>1</tessellate><coordinates>\n"
           "10,20,0\n11,21,0\n12,22,0\n</coordinates></LineString></Placemark>\n"
           "<Placemark><LineString><coordinates>30,40,5 31,41,5\n32,42,5\n"
           "33,43,5 34,44,5   35,45,5</coordinates></LineString></Placemark>\n"
           "<Placemark><LineString><coordinates>\n 1.25,2.5\t1.5,2.75\n\t1.75,3.0,\n0   2.0,3.25\n"
           "5, 6, 0 7, 8, 0\n\n</coordinates></LineString></Placemark>\n"
           "<Placemark><LineString>\n<gx:altitudeOffset>2</gx:altitudeOffset>\n<coordinates>"
           "-0.5,51.25,10 -0.25,51.5,12</coordinates>\n</LineString></Placemark>\n" +
           kTail,
       "0 points, 5 lines, 0 rings"},
      {"polygons",
       std::string(kHead) +
           "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,10 10,10 10,0 0,0</coordinates>"
           "</LinearRing></outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>2,2 2,3 3,3 2,2</coordinates>"
           "</LinearRing></innerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>5,5 5,6 6,6 5,5</coordinates>"
           "</LinearRing></innerBoundaryIs></Polygon></Placemark>\n"
           "<Placemark>\n<Polygon id=\"pg\">\n<extrude>1</extrude>\n<outerBoundaryIs>\n<LinearRing id=\"r1\">\n"
           "<coordinates>\n20,20,1\n20,30,1\n30,30,1\n30,20,1\n20,20,1\n</coordinates>\n</LinearRing>\n"
           "</outerBoundaryIs>\n<innerBoundaryIs>\n<LinearRing\n  id=\"r2\">\n<coordinates>\n"
           "  22,22,1 22,23,1\n  23,23,1 22,22,1\n</coordinates>\n</LinearRing>\n</innerBoundaryIs>\n</Polygon>\n"
           "</Placemark>\n" +
           kTail,
       "0 points, 0 lines, 5 rings"},
      {"multigeometry",
       std::string(kHead) +
           "<Placemark><MultiGeometry><Point><coordinates>1,2</coordinates></Point>\n"
           "<Point><coordinates>3,4,5</coordinates></Point>\n"
           "<LineString><coordinates>1,2 3,4</coordinates></LineString>\n"
           "<Polygon><outerBoundaryIs><LinearRing><coordinates>\n0,0 0,1 1,1 0,0\n</coordinates></LinearRing>"
           "</outerBoundaryIs><innerBoundaryIs><LinearRing><coordinates>0.2,0.2 0.2,0.3 0.3,0.3 0.2,0.2"
           "</coordinates></LinearRing></innerBoundaryIs></Polygon></MultiGeometry></Placemark>\n" +
           kTail,
       "2 points, 1 lines, 2 rings"},
      {"prefixes",
       "<?xml version='1.0' encoding='utf-8'?>\n<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\">"
       "<kml:Document>\n<kml:Placemark><kml:Point><kml:coordinates>1,2,0</kml:coordinates></kml:Point>"
       "</kml:Placemark>\n<kml:Placemark><kml:LineString><kml:coordinates>\n1,2 3,4\n</kml:coordinates>"
       "</kml:LineString></kml:Placemark>\n<kml:Placemark><kml:Polygon><kml:outerBoundaryIs><kml:LinearRing>"
       "<kml:coordinates>0,0 0,1 1,1 0,0</kml:coordinates></kml:LinearRing></kml:outerBoundaryIs></kml:Polygon>"
       "</kml:Placemark>\n</kml:Document></kml:kml>\n",
       "1 points, 1 lines, 1 rings"},
      {"comments and character data",
       std::string(kHead) +
           "<!-- <Placemark><Point><coordinates>9,9</coordinates></Point></Placemark> -->\n"
           "<!--\n<Placemark><LineString><coordinates>\n9,9 8,8\n</coordinates></LineString></Placemark>\n-->\n"
           "<Placemark><name>&lt;Point&gt;</name><description><![CDATA[<b>x</b> <Point><coordinates>8,8"
           "</coordinates></Point>\n<LineString><coordinates>\n7,7 6,6]]></description>\n"
           "<LineString><coordinates>1,2 3,4</coordinates></LineString></Placemark>\n"
           "<Placemark><description>\n<![CDATA[\n<p>A polygon</p>\n]]>\n</description>\n<Point>"
           "<coordinates>5,6</coordinates></Point></Placemark>\n" +
           kTail,
       "1 points, 1 lines, 0 rings"},
      {"one line without a declaration",
       "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><Point><coordinates>1,2</coordinates>"
       "</Point></Placemark><Placemark><LineString><coordinates>1,2 3,4 5,6</coordinates></LineString>"
       "</Placemark><Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,1 1,1 0,0</coordinates>"
       "</LinearRing></outerBoundaryIs></Polygon></Placemark></Document></kml>",
       "1 points, 1 lines, 1 rings"},
      {"trailing commas",
       std::string(kHead) +
           "<Placemark><LineString><coordinates>37.1,55.1,0, 37.2,55.2,0, 37.3,55.3,0,</coordinates></LineString>"
           "</Placemark>\n<Placemark><LineString><coordinates>\n37.1,55.1,0,\n37.2,55.2,0,\n</coordinates>"
           "</LineString></Placemark>\n<Placemark><LineString><coordinates>\n  37.1,55.1,0, 37.2,55.2,0,\n"
           "  37.3,55.3,0, 37.4,55.4,0 ,37.5,55.5,0\n</coordinates></LineString></Placemark>\n"
           "<Placemark><Point><coordinates>37.6,55.7,0,</coordinates></Point></Placemark>\n"
           "<Placemark><Point><coordinates>\n37.6,55.7,0,\n</coordinates></Point></Placemark>\n"
           "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0,0, 0,1,0, 1,1,0, 0,0,0,"
           "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n" +
           kTail,
       "2 points, 3 lines, 1 rings"},
      {"pairs closed by commas",
       std::string(kHead) +
           "<Placemark><LineString><coordinates>37.1,55.1, 37.2,55.2, 37.3,55.3,</coordinates></LineString>"
           "</Placemark>\n<Placemark><LineString><coordinates>37.1,55.1, 37.2,55.2, 37.3,55.3, 37.4,55.4,"
           "</coordinates></LineString></Placemark>\n<Placemark><LineString><coordinates>\n  37.1,55.1,\n"
           "  37.2,55.2,\n</coordinates></LineString></Placemark>\n<Placemark><LineString><coordinates>"
           "37.1,55.1, 37.2,55.2,0, 37.3,55.3,</coordinates></LineString></Placemark>\n"
           "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0, 0,1, 1,1, 0,0,</coordinates>"
           "</LinearRing></outerBoundaryIs></Polygon></Placemark>\n"
           "<Placemark><Point><coordinates>37.6,55.7,</coordinates></Point></Placemark>\n"
           "<Placemark><Point><coordinates>\n37.6,55.7,\n</coordinates></Point></Placemark>\n" +
           kTail,
       "2 points, 4 lines, 1 rings", nullptr, true},
      {"tuples wrapped at their commas",
       std::string(kHead) +
           "<Placemark><LineString><coordinates>\n37.1\n,55.1,0 37.2,\n55.2,0 37.3\n,55.3\n,0\n"
           "37.4\n  ,  55.4\n37.5,55.5\n</coordinates></LineString></Placemark>\n"
           "<Placemark><Point><coordinates>\n37.6\n,55.7\n</coordinates></Point></Placemark>\n"
           "<Placemark><Point><coordinates>\n37.6,\n55.7,\n0\n</coordinates></Point></Placemark>\n" +
           kTail,
       "2 points, 1 lines, 0 rings"},
      {"ISO-8859-1", Declared("ISO-8859-1", "Caf\xE9 \xAB\xD8st\xBB"), "1 points, 1 lines, 1 rings"},
      {"US-ASCII", Declared("US-ASCII", "Moskva"), "1 points, 1 lines, 1 rings"},
      {"UTF-16, little-endian", Declared("UTF-16", "Москва «центр»"), "1 points, 1 lines, 1 rings",
       [](const std::string& t) { return Utf16(t, true); }},
      {"UTF-16, big-endian", Declared("UTF-16", "Москва «центр»"), "1 points, 1 lines, 1 rings",
       [](const std::string& t) { return Utf16(t, false); }},
      {"UTF-16 without a byte-order mark", Declared("UTF-16", "Москва"), "1 points, 1 lines, 1 rings",
       [](const std::string& t) { return Utf16(t, true, false); }},
      {"byte-order mark, no declaration",
       "\xEF\xBB\xBF<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Placemark>\n<LineString>\n<coordinates>\n"
       "10.5,20.5,0\n10.75,20.75,0\n</coordinates>\n</LineString>\n</Placemark>\n</kml>\n",
       "0 points, 1 lines, 0 rings"},
  };
}

// Has to run before a row's Bytes function: it looks for single '\n' characters, and after a
// conversion to UTF-16 it would put unconverted bytes between the 16-bit units.
std::string WithLineEnds(const std::string& Text, const char* End) {
  std::string out;
  for (char c : Text) c == '\n' ? out += End : out += c;
  return out;
}

TEST_F(KmlGdalTest, TheSameGeometriesAsGdalReads) {
  // The test fails, and is not skipped, where the tool is not installed, so the comparison cannot
  // drop out unnoticed.
  ASSERT_TRUE(outside::Installed("ogrinfo"));
  for (const TForm& f : Forms()) {
    // Each form is read with both line ends, since breaks also stand between and inside tuples,
    // where a carriage return must count as white space.
    for (const char* end : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string(f.Name) + (end[0] == '\r' ? ", CR LF" : ", LF"));
      const std::string file = Path("form.kml");
      const std::string text = WithLineEnds(f.Text, end);
      ASSERT_TRUE(sys::WriteWholeFile(file, f.Bytes != nullptr ? f.Bytes(text) : text));
      bool ok = false;
      const std::vector<TGeom> gdal = OgrGeometries(file, ok, f.KmlDriver);
      ASSERT_TRUE(ok);
      // Both readings are held against the written counts as well as against each other; two
      // readers that agreed on too few geometries would otherwise pass.
      EXPECT_EQ(KindsText(gdal), f.Kinds);
      std::vector<std::string> unread, partly;
      const std::vector<TGeom> ours = Ours(file, unread, &partly);
      EXPECT_TRUE(unread.empty());
      // The streamed part is evaluated just when the check fails, and then the list has a first
      // entry, so front() is not called on an empty vector.
      EXPECT_TRUE(partly.empty()) << partly.front();
      EXPECT_EQ(KindsText(ours), f.Kinds);
      // The equal sizes are asserted, not merely expected, because the loops below index both
      // lists with the same counters.
      ASSERT_EQ(ours.size(), gdal.size());
      for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].Kind, gdal[i].Kind) << i;
        ASSERT_EQ(ours[i].Coords.size(), gdal[i].Coords.size()) << i;
        for (size_t k = 0; k < ours[i].Coords.size(); ++k) {
          // GDAL's numbers come back through printed text, so they are compared within a small
          // tolerance and not for exact equality.
          EXPECT_NEAR(ours[i].Coords[k].first, gdal[i].Coords[k].first, 1e-12) << i << " " << k;
          EXPECT_NEAR(ours[i].Coords[k].second, gdal[i].Coords[k].second, 1e-12) << i << " " << k;
        }
      }
    }
  }
}

// The files nothing can be read from, each named with its reason, beside
// one that is read; forms GDAL reads that we do not (a gx:Track has no
// coordinates element) are among them, said plainly with their count.
TEST_F(KmlGdalTest, FilesNothingIsReadFromAreNamedWithTheReason) {
  struct Case {
    const char* Name;
    // The UTF-32 case passes its length, since its bytes contain zeros that would end a C string
    // early. Its mark FF FE 00 00 begins with the UTF-16 little-endian mark FF FE, so the longer
    // mark has to be tested for first.
    std::string Text;
    // Two reasons for one file are joined by "; ". In empty.kml the line has no points, and the
    // lone values a and b of the point make the count 2. In the case of the multi-track, the count
    // 2 is its inner tracks, not the element around them.
    std::string Why;
  } cases[] = {
      {"track.kml",
       std::string(kHead) +
           "<Placemark><gx:Track><when>2010-05-28T02:02:09Z</when>"
           "<gx:coord>-122.207881 37.371915 156.0</gx:coord></gx:Track></Placemark>\n" +
           kTail,
       kKmlTracksLeftText + std::string("1")},
      {"empty.kml",
       std::string(kHead) + "<Placemark><LineString><coordinates>\n</coordinates></LineString>" +
           "</Placemark>\n<Placemark><Point><coordinates>a,b</coordinates></Point></Placemark>\n" + kTail,
       kKmlNoPointsText + std::string("; ") + kKmlValuesLeftText + "2"},
      {"tracks and no points.kml",
       std::string(kHead) +
           "<Placemark><LineString><coordinates>\n</coordinates></LineString></Placemark>\n"
           "<Placemark><gx:MultiTrack><gx:Track><gx:coord>1 2 3</gx:coord></gx:Track>\n<gx:Track>\n"
           "<gx:coord>1 2 3</gx:coord></gx:Track></gx:MultiTrack></Placemark>\n" +
           kTail,
       kKmlNoPointsText + std::string("; ") + kKmlTracksLeftText + "2"},
      {"sj.kml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<kml/>\n",
       std::string(kKmlBadEncodingText) + "Shift_JIS"},
      {"utf32.kml", std::string("\xFF\xFE\0\0<\0\0\0", 8), std::string(kKmlBadEncodingText) + "UTF-32"},
      {"utf16.kml", Utf16("<kml/>", true), kKmlNoCoordinatesText},
      {"text.kml", "not a KML file at all\n", kKmlNoCoordinatesText},
  };
  std::vector<std::string> files, want;
  for (const Case& c : cases) {
    ASSERT_TRUE(sys::WriteWholeFile(Path(c.Name), c.Text));
    files.push_back(Path(c.Name));
    // The expected list follows the order in which the files are given, so the messages must keep
    // that order too.
    want.push_back(Path(c.Name) + " - " + c.Why);
  }
  // This file is not written at all, which gives the reason for a file that cannot be opened.
  files.push_back(Path("gone.kml"));
  want.push_back(Path("gone.kml") + " - " + kKmlCannotOpenText);
  std::vector<std::string> unread;
  EXPECT_FALSE(ReadKmlFiles(files, Path("out.sf"), "11", "22", "33", false, &unread));
  EXPECT_EQ(unread, want);
  // When no file gives an object, not even an empty map may be left behind.
  EXPECT_FALSE(MapExists(Path("out.sf")));
  // With a file that is read the map is made, the others named all the same.
  ASSERT_TRUE(sys::WriteWholeFile(Path("good.kml"), Forms()[0].Text));
  files.push_back(Path("good.kml"));
  // The same vector is passed again with its earlier entries still in it. Equality with want
  // therefore also requires the reader to start the list afresh, not add to it.
  EXPECT_TRUE(ReadKmlFiles(files, Path("out.sf"), "11", "22", "33", false, &unread));
  EXPECT_EQ(unread, want);
  // The five objects are the points of the good file, so the failed files before it added nothing
  // to the map.
  EXPECT_EQ(ReadMap(Path("out.sf")).size(), 5u);
}

}  // namespace
