// KML export of the open maps: document form, conversion from Gauss-Krueger
// metres (held to PROJ's values), chunks, selection, and names and files
// that used to break the document.
#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <cmath>

#include "geokern/api/indices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/KML_Unit.h"
#include "work_fixture.h"
#include "platform/sys/codepage.h"
#include "platform/ui/interaction.h"
#include "platform/ui/shell.h"
#include "outside_tools.h"

namespace {

struct Placemark {
  std::string Name;  // UTF-8
  // One entry per coordinate tuple in the order the document writes it: longitude, latitude and,
  // where given, height.
  std::vector<std::vector<double>> Coords;
};

struct KmlObj {
  const char* Code;
  int32_t Loc;
  // One inner vector per contour, in map order: X is the northing or latitude and Y the easting or
  // longitude, the reverse of the order in Placemark::Coords.
  std::vector<std::vector<TPointDouble>> Parts;
};

// The placemarks of a document as Qt's reader sees it; fails the test when
// the document is not well-formed.
std::vector<Placemark> ParseKml(const std::string& text) {
  QXmlStreamReader r(QByteArray::fromStdString(text));
  std::vector<Placemark> out;
  // Name of the element opened last. Any end tag clears it, so text between elements is not taken
  // for a name or a coordinate list.
  QString el;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      el = r.name().toString();
      if (el == "Placemark") out.emplace_back();
    } else if (r.isCharacters() && !r.isWhitespace() && !out.empty()) {
      // Appended rather than assigned, so a name that the reader hands over in several text tokens
      // is joined. Text met before the first Placemark has no entry to go to and is passed over.
      if (el == "name") out.back().Name += r.text().toString().trimmed().toStdString();
      if (el == "coordinates")
        for (const QString& l : r.text().toString().split('\n', Qt::SkipEmptyParts)) {
          if (l.trimmed().isEmpty()) continue;
          std::vector<double> c;
          for (const QString& v : l.trimmed().split(',')) c.push_back(v.toDouble());
          out.back().Coords.push_back(c);
        }
    } else if (r.isEndElement()) {
      el.clear();
    }
  }
  // atEnd() is also true after a parse error, so the loop stops there and the error has to be
  // asked for afterwards. The placemarks read up to that point are still returned.
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  return out;
}

class KmlExportTest : public WorkObjectsDirTest {
 protected:
  void SetUp() override {
    WorkObjectsDirTest::SetUp();
    // MetricCoords is a global. Each test starts in metres, and a test in degrees clears it before
    // AddMap; TearDown sets it back so that the choice does not leak into later tests.
    MetricCoords = true;
  }
  void TearDown() override {
    MetricCoords = true;
    WorkObjectsDirTest::TearDown();
  }
  // Writes a map and opens it in the next project slot.
  void AddMap(const std::string& name, const std::vector<KmlObj>& objs) {
    ASSERT_TRUE(sf_->NewMap(Path(name).c_str()));
    for (const KmlObj& o : objs) {
      TPolyMetric m;
      // Each part becomes one contour of the object. A failed ASSERT leaves only this helper, not
      // the test that called it.
      for (const auto& p : o.Parts) ASSERT_TRUE(m.AddSubObj(p.data(), int(p.size())));
      ASSERT_TRUE(sf_->AddObjToMem(o.Code, o.Loc, nullptr, nullptr, &m, nullptr));
    }
    ASSERT_TRUE(sf_->FinishWriteFromMemToFile());
    ASSERT_TRUE(RecalcMapFrame(sf_));
    ASSERT_TRUE(sf_->SaveToFile(Path(name).c_str()));
    // sf_ only builds the file; it is closed before the project slot opens the same path.
    sf_->Close();
    // Slots count from 1: the first map added goes to ElProject[1], the second to ElProject[2].
    const int32_t k = ++Project.Count;
    int32_t err = 0;
    ASSERT_TRUE(Project.ElProject[k].SFFile->Open(Path(name).c_str(), false, err));
    Project.ElProject[k].SFFileOpen = true;
  }
  // Parses the document with Qt's reader; fails the test when it is not
  // well-formed.
  std::vector<Placemark> Parse(const std::string& file, std::string* raw = nullptr) {
    std::string text;
    // EXPECT, because a gtest ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(sys::ReadWholeFile(file, text));
    if (raw) *raw = text;
    return ParseKml(text);
  }
};

std::vector<TPointDouble> Square(double x, double y, double s) {
  // A closed ring of five points, the first repeated at the end, running along Y first.
  // Square(50.2, 30.2, 0.1) starts at latitude 50.2, longitude 30.2.
  return {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}, {x, y}};
}

}  // namespace

// The degrees of cs2cs for the same points (tools/kml_reference.sh).
TEST_F(KmlExportTest, PlaneMetresAgreeWithProj) {
  // The first digit of Y is the six-degree zone and 500000 the false easting. So 7500000 lies on
  // the central meridian of zone 7, 7 * 6 - 3 = 39 degrees, which is the first reference
  // longitude. The point object repeats the line's first vertex, so the same reference row serves
  // both exports.
  AddMap("gk.sf", {{"1", 2, {{{6000000, 7500000}, {5650000.25, 7450000.5}, {6234567.891, 7612345.678}}}},
                   {"2", 1, {{{6000000, 7500000}}}}});
  const double ref[3][2] = {{39.000000000000, 54.125588200522},
                            {38.288074604257, 50.978192063686},
                            {40.810973545919, 56.219318639764}};
  ASSERT_EQ(ExportLinesToKml(Path("gk.KML"), false, false, 0, 32000, 2, 0x0000FF), 0);
  std::string raw;
  std::vector<Placemark> pm = Parse(Path("gk.KML"), &raw);
  // Only the line is expected here; the point object goes out through ExportPointsToKml below.
  ASSERT_EQ(pm.size(), 1u);
  EXPECT_EQ(pm[0].Name, "gk_1");
  ASSERT_EQ(pm[0].Coords.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // 1e-7 degrees is about a centimetre on the ground.
    EXPECT_NEAR(pm[0].Coords[i][0], ref[i][0], 1e-7) << i;
    EXPECT_NEAR(pm[0].Coords[i][1], ref[i][1], 1e-7) << i;
  }
  // rfind with position 0 can match only at the very start, so nothing may come before the
  // declaration.
  EXPECT_EQ(raw.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0), 0u);
  EXPECT_NE(raw.find("<color>FF0000FF</color><width>2</width>"), std::string::npos);
  EXPECT_NE(raw.find("</Document> </kml>"), std::string::npos);

  ASSERT_EQ(ExportPointsToKml(Path("pt.KML"), false, true), 0);
  pm = Parse(Path("pt.KML"), &raw);
  ASSERT_EQ(pm.size(), 1u);
  // The prefix is the stem of the output file, not of the map: "pt" from pt.KML, though the map is
  // gk.sf. The object's code follows it.
  EXPECT_EQ(pm[0].Name, "pt_2");
  EXPECT_NEAR(pm[0].Coords[0][0], ref[0][0], 1e-7);
  EXPECT_EQ(pm[0].Coords[0][2], 10);
  EXPECT_NE(raw.find("<altitudeMode>relativeToGround</altitudeMode>"), std::string::npos);
  // back() on an empty list is undefined, hence the ASSERT first.
  ASSERT_FALSE(ui::RecordedShellOpens().empty());
  EXPECT_EQ(ui::RecordedShellOpens().back(), Path("pt.KML"));
}

TEST_F(KmlExportTest, DegreesAreWrittenAsTheyAreInChunksSharingAPoint) {
  MetricCoords = false;
  std::vector<TPointDouble> line;
  for (int i = 0; i < 70000; ++i) line.push_back({50 + i * 1e-5, 30 + i * 1e-5});
  AddMap("deg.sf", {{"1", 2, {line}}, {"2", 3, {Square(50, 30, 1), Square(50.2, 30.2, 0.1), Square(50.5, 30.5, 0.1)}}});
  ASSERT_EQ(ExportLinesToKml(Path("deg.KML"), false, false, 0, 32000, 3, 0x12345678), 0);
  std::string raw;
  std::vector<Placemark> pm = Parse(Path("deg.KML"), &raw);
  ASSERT_EQ(pm.size(), 6u);
  // Neighbouring chunks repeat their common vertex, so the sizes add up to 70000 + 2. The chunks
  // hold vertices 0 to 31999, 31999 to 63998 and 63998 to 69999, the last being 6002 points.
  const size_t sizes[] = {32000, 32000, 6002};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(pm[c].Name, "deg_1_" + std::to_string(c + 1));
    EXPECT_EQ(pm[c].Coords.size(), sizes[c]);
  }
  EXPECT_EQ(pm[0].Coords.back(), pm[1].Coords.front());
  EXPECT_EQ(pm[1].Coords.back(), pm[2].Coords.front());
  // Compared exactly: degrees need no conversion, so the written digits must read back as the very
  // same double.
  EXPECT_EQ(pm[2].Coords.back()[0], line.back().Y);  // longitude first
  EXPECT_EQ(pm[2].Coords.back()[1], line.back().X);
  for (int c = 3; c < 6; ++c) EXPECT_EQ(pm[c].Name, "deg_2");  // one per contour
  EXPECT_EQ(pm[4].Coords[0][0], 30.2);
  // Only the low 24 bits of the colour are used, behind a fixed FF: 0x12345678 gives FF345678.
  EXPECT_NE(raw.find("<color>FF345678</color><width>3</width>"), std::string::npos);
}

TEST_F(KmlExportTest, OnlySelectedOverTwoMaps) {
  MetricCoords = false;
  // Every line ends at a different longitude, 31 to 34 over the two maps, so the last coordinate
  // tells which object was exported.
  AddMap("a.sf", {{"1", 2, {{{50, 30}, {51, 31}}}}, {"2", 2, {{{50, 30}, {52, 32}}}}});
  AddMap("b.sf", {{"1", 2, {{{50, 30}, {53, 33}}}}, {"2", 2, {{{50, 30}, {54, 34}}}}, {"3", 1, {{{1, 1}}}}});
  ASSERT_EQ(ExportLinesToKml(Path("sel.KML"), true, false, 0, 32000, 2, 0), 0);
  // With nothing selected the export still succeeds and leaves a well-formed document without
  // placemarks.
  EXPECT_TRUE(Parse(Path("sel.KML")).empty());
  // The key packs the project slot and the record number into 64 bits, 32 bits each. Both are 2
  // here: the second line of b.sf, which ends at longitude 34.
  ASSERT_TRUE(InsertII64(SelObjectsIndex, 2 + (int64_t(2) << 32), 1));
  ASSERT_EQ(ExportLinesToKml(Path("sel.KML"), true, false, 0, 32000, 2, 0), 0);
  std::vector<Placemark> pm = Parse(Path("sel.KML"));
  ASSERT_EQ(pm.size(), 1u);
  EXPECT_EQ(pm[0].Coords.back()[0], 34);
}

TEST_F(KmlExportTest, DensifiesByStepAndGuardsItsArguments) {
  MetricCoords = false;
  AddMap("d.sf", {{"1", 2, {{{50, 30}, {50, 31}, {50, 32}}}}});
  struct Case {
    double Step;
    int32_t MaxPoints;
    // Expected number of points in each placemark, in document order; empty marks the densified
    // case.
    std::vector<size_t> Sizes;
  } cases[] = {
      {0.25, 32000, {}},  // densified: checked by edge length
      {0, 32000, {3}},
      {-1, 32000, {3}},
      {std::nan(""), 32000, {3}},
      {INFINITY, 32000, {3}},
      {0, 1, {2, 2}},  // below 2 taken as 2
      {0, -5, {2, 2}},
  };
  for (const Case& c : cases) {
    // All cases write to the same path, so each export must replace the previous document whole.
    ASSERT_EQ(ExportLinesToKml(Path("d.KML"), false, false, c.Step, c.MaxPoints, 2, 0), 0);
    std::vector<Placemark> pm = Parse(Path("d.KML"));
    if (c.Sizes.empty()) {
      ASSERT_EQ(pm.size(), 1u);
      // The line is 2 degrees long, so steps of at most 0.25 need at least 8 edges, which is 9
      // points.
      EXPECT_GT(pm[0].Coords.size(), 8u);
      for (size_t i = 1; i < pm[0].Coords.size(); ++i)
        EXPECT_LE(std::hypot(pm[0].Coords[i][0] - pm[0].Coords[i - 1][0], pm[0].Coords[i][1] - pm[0].Coords[i - 1][1]),
                  c.Step + 1e-12);
      continue;
    }
    std::vector<size_t> sizes;
    for (const Placemark& p : pm) sizes.push_back(p.Coords.size());
    // With a limit of 2 the three vertices make two chunks that share the middle one, hence {2,
    // 2}.
    EXPECT_EQ(sizes, c.Sizes) << c.Step << " " << c.MaxPoints;
  }
}

TEST_F(KmlExportTest, NamesAreUtf8AndEscapedAndWriteFailuresAreReported) {
  MetricCoords = false;
  AddMap("n.sf", {{"1", 2, {{{50, 30}, {50, 31}}}}});
  const std::string name = Path("Карта&<x>") + ".KML";
  ASSERT_EQ(ExportLinesToKml(name, false, false, 0, 32000, 2, 0), 0);
  std::string raw;
  std::vector<Placemark> pm = Parse(name, &raw);
  ASSERT_EQ(pm.size(), 1u);
  // Spelled as bytes, so the expected UTF-8 does not depend on the encoding of this source file.
  EXPECT_EQ(pm[0].Name, "\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0&<x>_1");
  EXPECT_NE(raw.find("&amp;&lt;x&gt;_1"), std::string::npos);

  // Has to exist before the failing exports, since it records the questions they raise: one for
  // each failure.
  ui::ScriptedInteraction ask;
  EXPECT_NE(ExportLinesToKml(Path("no/such/dir/x.KML"), false, false, 0, 32000, 2, 0), 0);
  EXPECT_NE(ExportPointsToKml(Path("no/such/dir/x.KML"), false, false), 0);
  ASSERT_EQ(ask.Questions().size(), 2u);
  EXPECT_NE(ask.Questions()[0].text.find(Path("no/such/dir/x.KML")), std::string::npos);
  // Created but not written: a full device.
  if (sys::PathExists("/dev/full")) {
    EXPECT_NE(ExportLinesToKml("/dev/full", false, false, 0, 32000, 2, 0), 0);
    ASSERT_EQ(ask.Questions().size(), 3u);
    EXPECT_NE(ask.Questions()[2].text.find("/dev/full"), std::string::npos);
  }
}

namespace {

// GDAL's reading of a document: (name, coordinates) per feature, through
// ogr2ogr's CSV output with WKT geometries. Empty when GDAL is missing.
std::vector<Placemark> GdalPlacemarks(const std::string& file) {
  std::vector<Placemark> out;
  std::string cmd = "ogr2ogr -f CSV /vsistdout/ '" + sys::ToSystemPath(file) + "' -lco GEOMETRY=AS_WKT 2>/dev/null";
  // popen starts a shell, so it succeeds even without ogr2ogr; the output is then empty, and so is
  // the result.
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::string text;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof(buf), p)) text.append(buf, n);
  pclose(p);
  // Fields of each record; quoted fields may hold commas and line ends.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one quote character: "a""b" is read as a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') rows.back().back() += text[++i];
      else if (c == '"') quoted = false;
      else rows.back().back() += c;
    } else if (c == '"') quoted = true;
    else if (c == ',') rows.back().emplace_back();
    else if (c == '\n') rows.emplace_back(1);
    else if (c != '\r') rows.back().back() += c;
  }
  // Row 0 is the CSV header. The line end after the last record leaves a row with a single empty
  // field, which the size check drops.
  for (size_t r = 1; r < rows.size(); ++r) {
    if (rows[r].size() < 2) continue;
    Placemark pm;
    pm.Name = QString::fromStdString(rows[r][1]).trimmed().toStdString();
    std::string wkt = rows[r][0];
    // Takes what lies between the outermost brackets: LINESTRING (39 54,38 51) gives "39 54,38
    // 51", with points split by commas and numbers by spaces.
    size_t a = wkt.find('('), b = wkt.rfind(')');
    if (a == std::string::npos || b == std::string::npos) continue;
    for (const QString& pt : QString::fromStdString(wkt.substr(a + 1, b - a - 1)).split(',')) {
      std::vector<double> c;
      for (const QString& v : pt.trimmed().split(' ', Qt::SkipEmptyParts)) c.push_back(v.toDouble());
      pm.Coords.push_back(c);
    }
    out.push_back(pm);
  }
  return out;
}

// Our document as Qt reads it and as GDAL reads it: the same placemarks,
// names and coordinates.
void SameAsGdal(const std::string& file) {
  std::vector<Placemark> gdal = GdalPlacemarks(file);
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(file, text));
  std::vector<Placemark> ours = ParseKml(text);
  // Without this, two empty lists would count as agreement, and GdalPlacemarks returns an empty
  // one when GDAL fails.
  ASSERT_FALSE(ours.empty());
  ASSERT_EQ(gdal.size(), ours.size()) << file;
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(gdal[i].Name, ours[i].Name);
    ASSERT_EQ(gdal[i].Coords.size(), ours[i].Coords.size());
    // Only longitude and latitude are compared; heights are left out.
    for (size_t j = 0; j < ours[i].Coords.size(); ++j)
      for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(gdal[i].Coords[j][k], ours[i].Coords[j][k], 1e-9);
  }
}

}  // namespace

TEST_F(KmlExportTest, GdalReadsTheSamePlacemarks) {
  // A missing ogr2ogr fails the test instead of skipping it.
  ASSERT_TRUE(outside::Installed("ogr2ogr"));
  AddMap("g.sf", {{"1", 2, {{{6000000, 7500000}, {5650000.25, 7450000.5}, {6234567.891, 7612345.678}}}},
                  {"2", 3, {Square(6000000, 7500000, 1000), Square(6000100, 7500100, 10)}},
                  {"3", 1, {{{6000000, 7500000}}}}});
  ASSERT_EQ(ExportLinesToKml(Path("g.KML"), false, false, 0.001, 32000, 2, 0), 0);
  ASSERT_EQ(ExportPointsToKml(Path("p.KML"), false, false), 0);
  // A failed ASSERT inside SameAsGdal ends only that call, so the second document is still
  // compared.
  for (const char* f : {"g.KML", "p.KML"}) SameAsGdal(Path(f));
}

TEST_F(KmlExportTest, GdalReadsTheSamePlacemarksInDegrees) {
  ASSERT_TRUE(outside::Installed("ogr2ogr"));
  MetricCoords = false;
  AddMap("d.sf", {{"1", 2, {{{54.123456789012, 39.5}, {54.2, 39.75}, {54.3, 39.1}}}},
                  {"2", 3, {Square(54, 39, 0.5), Square(54.1, 39.1, 0.05)}},
                  {"3", 1, {{{54.25, 39.125}}}}});
  // The nonzero step adds vertices, so interpolated points are compared as well as the map's own.
  ASSERT_EQ(ExportLinesToKml(Path("dl.KML"), false, false, 0.01, 32000, 2, 0), 0);
  ASSERT_EQ(ExportPointsToKml(Path("dp.KML"), false, false), 0);
  for (const char* f : {"dl.KML", "dp.KML"}) SameAsGdal(Path(f));
}
