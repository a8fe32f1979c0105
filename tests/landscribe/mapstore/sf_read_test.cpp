// Reading maps of both generations through the map object.
#include <cmath>

#include "landscribe/mapstore/AttribLine.h"
#include "map_fixture.h"

namespace {

// The bool parameter is the map generation: true writes and expects the new format, false the old
// one. A value that differs between the two has to be derived from GetParam(), as the expected
// dimension is.
class SampleMapTest : public MapDirTest, public ::testing::WithParamInterface<bool> {};

// Every undeleted object of the sample map reads back as written: number,
// code, localisation, extent, dimension, geometry with its parts and the
// attribute line; deleted records are skipped and record numbers are
// positions.
TEST_P(SampleMapTest, EveryFieldReadsBackAsWritten) {
  const bool isNew = GetParam();
  ASSERT_TRUE(WriteRawSampleMap(Path("m.sf"), isNew));
  ASSERT_TRUE(OpenMap("m.sf"));
  EXPECT_EQ(sf_->GetNewFormat(), isNew);
  EXPECT_FALSE(sf_->GetChanged());

  const std::vector<TSfRawObject> objs = SampleMapObjects(isNew);
  ASSERT_TRUE(sf_->Reset());
  EXPECT_EQ(sf_->GetNumbZap(), 0);
  TPolyMetric m;
  TPolyMetric3D m3;
  // number follows the object numbers the writer gave out, while read counts the objects that were
  // handed back. number advances for deleted records too, so it stays equal to i + 1, and a
  // deleted record leaves a gap in object numbers as well as in positions.
  int number = 0, read = 0;
  for (size_t i = 0; i < objs.size(); ++i) {
    const TSfRawObject& o = objs[i];
    if (o.Deleted) {
      ++number;  // the writer gave the deleted record a number of its own
      continue;
    }
    SCOPED_TRACE(i);
    ASSERT_TRUE(sf_->GetNextObject());
    ++read;
    EXPECT_EQ(sf_->GetNumbZap(), int(i) + 1);
    EXPECT_EQ(sf_->GetNumbObj(), ++number);
    EXPECT_STREQ(sf_->GetCharCode(), o.Code.c_str());
    EXPECT_EQ(sf_->GetCode(), std::stoi(o.Code));
    EXPECT_EQ(sf_->GetLoc(), o.Loc - '0');
    // An old map reports dimension 0 whatever the sample object says; a new one reports the
    // dimension the object was written with.
    EXPECT_EQ(sf_->GetMetricDimension(), isNew ? o.Dimension : 0);

    // Geometry.
    ASSERT_TRUE(GetObjMetric2D3D(sf_, m, m3));
    ASSERT_EQ(m.CountPoints(), int(o.Points.size()));
    // An empty Parts list in the sample stands for one part holding all the points, and the reader
    // has to report it that way, as a count of 1 and not 0.
    std::vector<int32_t> parts = o.Parts.empty() ? std::vector<int32_t>{int32_t(o.Points.size())} : o.Parts;
    ASSERT_EQ(m.CountPoly(), int(parts.size()));
    for (size_t k = 0; k < parts.size(); ++k) EXPECT_EQ(m.GetArrCountVal(int(k) + 1), parts[k]);
    // The extent is recomputed from the points read back. The start values lie far outside the
    // coordinates, so the first point replaces all four. Top is compared with the smallest Y and
    // Bottom with the largest.
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    for (size_t k = 0; k < o.Points.size(); ++k) {
      TPointDouble p = m.GetMetricVal(int(k) + 1);
      EXPECT_EQ(p.X, o.Points[k].X);
      EXPECT_EQ(p.Y, o.Points[k].Y);
      if (o.Dimension == 3) {
        EXPECT_EQ(m3.GetMetricVal(int(k) + 1).Z, o.Points[k].Z);
      }
      xmin = std::min(xmin, p.X), ymin = std::min(ymin, p.Y);
      xmax = std::max(xmax, p.X), ymax = std::max(ymax, p.Y);
    }
    TRectDouble g;
    sf_->GetGabarit(g);
    // The unary plus hands the macro a temporary value instead of a reference to the field itself,
    // which matters where a record is packed.
    EXPECT_EQ(+g.Left, xmin);
    EXPECT_EQ(+g.Top, ymin);
    EXPECT_EQ(+g.Right, xmax);
    EXPECT_EQ(+g.Bottom, ymax);

    // Attribute line.
    std::string line;
    // The return value tells whether the object has a line at all; without one the call is false,
    // the string stays empty and the reported size is 0.
    EXPECT_EQ(GetAttribLineStr(sf_, line), !o.AttribLine.empty());
    EXPECT_EQ(line, o.AttribLine);
    EXPECT_EQ(sf_->GetSizeAttribLine(), int(o.AttribLine.size()));
  }
  EXPECT_FALSE(sf_->GetNextObject());
  // At least nine objects must have been read, so a sample that is empty or cut down cannot pass
  // merely because the loop had little to compare.
  EXPECT_GT(read, 8);
}

TEST_P(SampleMapTest, HeaderNavigationAndNames) {
  const bool isNew = GetParam();
  ASSERT_TRUE(WriteRawSampleMap(Path("m.sf"), isNew));
  ASSERT_TRUE(OpenMap("m.sf"));
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Scale, 200000);
  const int count = int(SampleMapObjects(isNew).size());
  // The highest number still includes the deleted object, while Count leaves it out, so the two
  // differ by one here.
  EXPECT_EQ(+h.NumbMax, count);
  EXPECT_EQ(+h.Count, count - 1);  // one deleted
  // Names come back at their full stored width, padded with spaces: 6 + 14 = 20 characters for the
  // map name and 6 + 26 = 32 for the other. Callers that need the bare text have to trim it.
  EXPECT_EQ(sf_->GetNameMap(), "N-37-1" + std::string(14, ' '));
  EXPECT_EQ(sf_->GetNameSity(), "Sample" + std::string(26, ' '));

  // Record numbers run from 1 to count, so zero, a negative number and count + 1 are all refused.
  EXPECT_FALSE(sf_->GetNumbObject(0));
  EXPECT_FALSE(sf_->GetNumbObject(-1));
  EXPECT_FALSE(sf_->GetNumbObject(count + 1));
  ASSERT_TRUE(sf_->GetNumbObject(7));
  EXPECT_EQ(sf_->GetNumbZap(), 7);
  EXPECT_EQ(sf_->GetLoc(), 4);
  // The deleted record (10) is not given out, but it is the current record.
  EXPECT_FALSE(sf_->GetNumbObject(10));
  EXPECT_EQ(sf_->GetNumbZap(), 10);
  EXPECT_EQ(sf_->GetNumbObj(), 0);
  // Navigation goes on from there.
  ASSERT_TRUE(sf_->GetNextObject());
  EXPECT_EQ(sf_->GetNumbZap(), 11);
  ASSERT_TRUE(sf_->Reset());
  EXPECT_EQ(sf_->GetNumbZap(), 0);
  // ResetEndObject places the position just before the last record: the next GetNextObject yields
  // record count, and the one after it reports the end.
  ASSERT_TRUE(sf_->ResetEndObject());
  ASSERT_TRUE(sf_->GetNextObject());
  EXPECT_EQ(sf_->GetNumbZap(), count);
  EXPECT_FALSE(sf_->GetNextObject());
  EXPECT_FALSE(IsMapEmpty(sf_));
}

// Bool() yields false and true, so each TEST_P body runs once per generation, and the lambda ends
// the test names in Old or New.
INSTANTIATE_TEST_SUITE_P(Generations, SampleMapTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "New" : "Old"; });

TEST_F(MapDirTest, OldHeaderGetsItsDoubleFields) {
  TSfRawWriter w;
  ASSERT_TRUE(w.Create(Path("old.sf"), false));
  // The old header takes whole numbers here. The values 1 to 8 run in field order, so checking X1
  // and Y4 after reading shows that the corners were carried over into the double frame without a
  // shift.
  w.Header().AngleLoc = AngleLocType{1, 2, 3, 4, 5, 6, 7, 8};
  w.Header().RectGauss = RectangleType{-10, 20, 30, 40, 50, 60, 70, 80};
  w.Add(MakeObj("1", '2', {TXYZ{5000, 7000, 0}, TXYZ{10, 10, 0}}));
  ASSERT_TRUE(w.Finish());
  ASSERT_TRUE(OpenMap("old.sf"));
  BaseSFType h;
  ASSERT_TRUE(sf_->GetSFHdr(h));
  EXPECT_EQ(+h.Xmax, 5000);
  EXPECT_EQ(+h.Ymax, 7000);
  TGabarit g = h.GabaritList;
  // The minimum reads as 0 although the smallest coordinate written is 10: for an old map the
  // extent starts at the origin, and just its maximum follows the points.
  EXPECT_EQ(+g.Xmin, 0);
  EXPECT_EQ(+g.Ymin, 0);
  EXPECT_EQ(+g.Xmax, 5000);
  EXPECT_EQ(+g.Ymax, 7000);
  TFrameDouble a = h.AngleLocD, r = h.RectGaussD;
  EXPECT_EQ(+a.X1, 1);
  EXPECT_EQ(+a.Y4, 8);
  EXPECT_EQ(+r.X1, -10);
  EXPECT_EQ(+r.Y4, 80);
}

TEST_F(MapDirTest, AllRecordsDeletedIsAnEmptyMap) {
  TSfRawObject a = MakeObj("1", '2', Line(3)), b = MakeObj("2", '1', Line(1));
  a.Deleted = b.Deleted = true;
  WriteMap("d.sf", {a, b});
  ASSERT_TRUE(OpenMap("d.sf"));
  // Emptiness is judged by live objects, not by records: two records exist here, yet the map
  // counts as empty. Reset still succeeds and the first GetNextObject reports the end.
  EXPECT_TRUE(IsMapEmpty(sf_));
  ASSERT_TRUE(sf_->Reset());
  EXPECT_FALSE(sf_->GetNextObject());
}

// Files written as A.SF, A.MF, A.HF open by the name a.sf.
TEST_F(MapDirTest, SiblingFilesAreFoundWithoutRegardToCase) {
  ASSERT_TRUE(WriteRawSampleMap(Path("A"), true, ".SF", ".MF", ".HF"));
  ASSERT_TRUE(OpenMap("a.sf"));
  // Record 3 exercises all three files: the record itself, its 5 points from the metric file and
  // its attribute from the attribute file. A sibling that was not found would show up in one of
  // these reads.
  ASSERT_TRUE(sf_->GetNumbObject(3));
  TPolyMetric m;
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 5);
  std::string v;
  EXPECT_TRUE(GetAttrValueByName(sf_, "141", v));
  EXPECT_EQ(v, "2");
}

// ---------------------------------------------------------------------------
// Attributes

TEST_F(MapDirTest, AttributeLookups) {
  // Each object holds one form of line, and the blocks below take them in this order, so inserting
  // an object here shifts the checks after it. A line is name:value pairs parted by slashes, and
  // the last slash may be missing.
  WriteMap("a.sf", {MakeObj("1", '1', Line(1), "141:152.5/9:A/"), MakeObj("1", '1', Line(1), "141:100"),
                    MakeObj("1", '1', Line(1), "5141:1/141:2"), MakeObj("1", '1', Line(1), "abc:x/9:/"),
                    MakeObj("1", '1', Line(1), "141:1/abc:2/9:3/"), MakeObj("1", '1', Line(1))});
  ASSERT_TRUE(OpenMap("a.sf"));
  char buf[64];
  int32_t cnt = -1;
  TListHar list;

  ASSERT_TRUE(sf_->GetNextObject());
  ASSERT_TRUE(sf_->GetHaracter(buf, 141, cnt));
  // The value is taken by its returned length, so the check does not depend on a terminating zero
  // in the buffer.
  EXPECT_EQ(std::string(buf, cnt), "152.5");
  ASSERT_TRUE(sf_->GetHaracterByName(buf, "9", cnt));
  EXPECT_EQ(std::string(buf, cnt), "A");
  // 14 is the beginning of the name 141 and must not match it. A failed lookup also sets the
  // length to 0, so the length of the previous value does not linger.
  EXPECT_FALSE(sf_->GetHaracter(buf, 14, cnt));
  EXPECT_EQ(cnt, 0);
  ASSERT_TRUE(sf_->GetCountListHar(cnt));
  EXPECT_EQ(cnt, 2);
  ASSERT_TRUE(sf_->GetListHar(list, cnt));
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(list[0], 141);
  EXPECT_EQ(list[1], 9);

  ASSERT_TRUE(sf_->GetNextObject());  // no last slash
  ASSERT_TRUE(sf_->GetCountListHar(cnt));
  EXPECT_EQ(cnt, 1);
  ASSERT_TRUE(sf_->GetHaracter(buf, 141, cnt));
  EXPECT_EQ(std::string(buf, cnt), "100");

  ASSERT_TRUE(sf_->GetNextObject());  // whole names only
  // 5141 ends in 141 and comes first in the line, so a plain text search would return 1 instead of
  // 2.
  ASSERT_TRUE(sf_->GetHaracter(buf, 141, cnt));
  EXPECT_EQ(std::string(buf, cnt), "2");

  ASSERT_TRUE(sf_->GetNextObject());  // letter case, empty value
  ASSERT_TRUE(sf_->GetHaracterByName(buf, "ABC", cnt));
  EXPECT_EQ(std::string(buf, cnt), "x");
  // An attribute with an empty value is found: the result is true with length 0. An absent one
  // also gives length 0 but returns false, so the result is what tells them apart.
  ASSERT_TRUE(sf_->GetHaracterByName(buf, "9", cnt));
  EXPECT_EQ(cnt, 0);

  ASSERT_TRUE(sf_->GetNextObject());  // names that are not numbers are not listed
  // Skipped names leave no hole in the numeric list: of 141, abc and 9 it holds 141 and 9 at
  // indexes 0 and 1, whereas the text list below keeps all three. The two lists therefore need
  // separate counts.
  ASSERT_TRUE(sf_->GetListHar(list, cnt));
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(list[0], 141);
  EXPECT_EQ(list[1], 9);
  TListCharHar names;
  ASSERT_TRUE(sf_->GetListCharHar(names, cnt));
  ASSERT_EQ(cnt, 3);
  EXPECT_STREQ(names[1], "abc");
  TStringCont n, v;
  ASSERT_TRUE(GetAttribLists(sf_, n, v));
  // The string containers number their values from 1, so GetVal(3) is the value of the third
  // attribute.
  EXPECT_EQ(v.GetVal(3), "3");

  ASSERT_TRUE(sf_->GetNextObject());  // no line at all
  EXPECT_EQ(sf_->GetSizeAttribLine(), 0);
  EXPECT_FALSE(sf_->GetAttribLine(buf));
  EXPECT_FALSE(sf_->GetCountListHar(cnt));
  EXPECT_FALSE(sf_->GetCountListHar(cnt));  // also once the loading is known to have failed
  EXPECT_FALSE(sf_->GetListHar(list, cnt));
  std::string s;
  EXPECT_FALSE(GetAttrValueByName(sf_, "141", s));
  EXPECT_FALSE(GetAttribLineStr(sf_, s));
}

// A line of more attributes than the name lists hold is listed up to their
// room and reported as incomplete, without writing past them.
TEST_F(MapDirTest, LongLinesDoNotOverflowTheNameLists) {
  std::string line;
  for (int i = 1; i <= 150; ++i) line += std::to_string(i) + ":v/";
  WriteMap("l.sf", {MakeObj("1", '1', Line(1), line)});
  ASSERT_TRUE(OpenMap("l.sf"));
  ASSERT_TRUE(sf_->GetNextObject());
  int32_t cnt = 0;
  ASSERT_TRUE(sf_->GetCountListHar(cnt));
  EXPECT_EQ(cnt, 150);
  // The guard array follows the list inside one struct, so a write past the list's end changes the
  // -7 pattern where the test can see it.
  struct {
    TListHar list;
    int32_t guard[8];
  } numbers;
  std::fill(std::begin(numbers.guard), std::end(numbers.guard), -7);
  // False does not mean that nothing was delivered: the list is filled up to its room and cnt
  // gives the entries stored, not the 150 in the line. Index 99 holds the hundredth name.
  EXPECT_FALSE(sf_->GetListHar(numbers.list, cnt));
  EXPECT_EQ(cnt, kMaxListHar);
  EXPECT_EQ(numbers.list[99], 100);
  EXPECT_EQ(numbers.guard[0], -7);
  TListCharHar names;
  EXPECT_FALSE(sf_->GetListCharHar(names, cnt));
  EXPECT_EQ(cnt, kMaxListHar);
  EXPECT_STREQ(names[99], "100");
  char buf[16];
  // Lookup by name searches the line itself, so attribute 150 is reachable although neither list
  // had room for it.
  ASSERT_TRUE(sf_->GetHaracter(buf, 150, cnt));
  EXPECT_EQ(std::string(buf, cnt), "v");
}

// Attribute records are found in both segment sizes and only when their head
// belongs to the object.
TEST_F(MapDirTest, AttributeRecordMustBelongToTheObject) {
  TSfRawObject small = MakeObj("1", '2', Line(2), "9:small/");
  small.SmallAttrSegments = true;
  // 40,000 characters exceed 32,767, the largest signed 16-bit number, but stay below 65,535, so
  // the two-byte length in the attribute record has to be read as unsigned.
  std::string big(40000, 'x');
  auto placed = WriteMap("h.sf", {MakeObj("1", '2', Line(2), "9:" + big), small, MakeObj("1", '2', Line(2), "9:b/")});
  // Object 3's head carries another number.
  PatchValue<int32_t>(Path("h.hf"), placed[2].AttrPos + 4, 99);
  ASSERT_TRUE(OpenMap("h.sf"));
  std::string v;
  ASSERT_TRUE(sf_->GetNextObject());
  EXPECT_TRUE(GetAttrValueByName(sf_, "9", v));
  EXPECT_EQ(v, big);
  ASSERT_TRUE(sf_->GetNextObject());
  EXPECT_TRUE(GetAttrValueByName(sf_, "9", v));
  EXPECT_EQ(v, "small");
  ASSERT_TRUE(sf_->GetNextObject());
  // With 99 in its head the record counts as another object's, so the object reads as having no
  // line instead of showing foreign attributes.
  EXPECT_EQ(sf_->GetSizeAttribLine(), 0);
  EXPECT_FALSE(GetAttrValueByName(sf_, "9", v));
}

// ---------------------------------------------------------------------------
// Metrics

TEST_F(MapDirTest, MetricSizesPartsAndCentres) {
  auto placed = WriteMap("g.sf", {MakeObj("1", '1', {TXYZ{3, 4, 0}}),
                                  MakeObj("1", '9', Line(13), "", {5, 4, 4}),
                                  MakeObj("1", '3', Line(6)),
                                  MakeObj("1", '2', Line(5)),
                                  MakeObj("1", '2', Line(2)),
                                  MakeObj("1", '9', Line(10), "", {10})});
  // Object 6: a stored part count of 20 on 10 points.
  PatchValue<int32_t>(Path("g.mf"), placed[5].MetricPos + 10 + 160, 20);
  ASSERT_TRUE(OpenMap("g.sf"));
  int32_t size = 0, cnt = 0, poly = 0;
  TPolyMetric m;

  ASSERT_TRUE(sf_->GetNextObject());  // a point kept in its record
  sf_->GetSizeMetric(size, cnt);
  // 16 bytes are one plane point, two doubles of 8 bytes. The size is reported although the point
  // comes from the object record and not from a metric record.
  EXPECT_EQ(size, 16);
  EXPECT_EQ(cnt, 1);
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 1);
  EXPECT_EQ(m.GetMetricVal(1).Y, 4);

  ASSERT_TRUE(sf_->GetNextObject());  // three parts
  ASSERT_TRUE(sf_->GetSizePoly(size, poly));
  EXPECT_EQ(poly, 3);
  // The size covers the part lengths without the count in front of them: 3 parts of 4 bytes make
  // 12. The caller allocates both arrays, here 5 + 4 + 4 = 13 points and 3 lengths.
  EXPECT_EQ(size, 12);
  std::vector<TPointDouble> pts(13);
  int32_t arr[3];
  ASSERT_TRUE(sf_->GetMetric(pts.data(), arr, poly));
  EXPECT_EQ(poly, 3);
  EXPECT_EQ(arr[0], 5);
  EXPECT_EQ(arr[1], 4);
  EXPECT_EQ(arr[2], 4);

  ASSERT_TRUE(sf_->GetNextObject());  // one part
  ASSERT_TRUE(sf_->GetSizePoly(size, poly));
  EXPECT_EQ(poly, 1);
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoly(), 1);
  EXPECT_EQ(m.GetArrCountVal(1), 6);

  double x = 0, y = 0;
  ASSERT_TRUE(sf_->GetNextObject());  // 5 points: the second
  // The centre is a point of the metric, not an average. The cases tested agree with point number
  // n / 2 in whole division: 5 points give the second, 2 the first, and the 3 points in
  // FirstMetricOfAPointObjectIsNotLost also the first.
  ASSERT_TRUE(sf_->GetMetricCenter(x, y));
  EXPECT_EQ(+x, 1);
  ASSERT_TRUE(sf_->GetNextObject());  // 2 points: the first
  ASSERT_TRUE(sf_->GetMetricCenter(x, y));
  EXPECT_EQ(+x, 0);

  ASSERT_TRUE(sf_->GetNextObject());  // part count 20 on 10 points
  // GetSizePoly returns false for a part list it cannot use but still sets the count to 1, so a
  // caller can size its array from it. GetObjMetric then succeeds with one part of 10 points.
  EXPECT_FALSE(sf_->GetSizePoly(size, poly));
  EXPECT_EQ(poly, 1);
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoly(), 1);
  EXPECT_EQ(m.GetArrCountVal(1), 10);
}

// Part lists that cannot describe the points read as one part of all points:
// a count that is not positive, or sizes that are negative or do not add up.
TEST_F(MapDirTest, DamagedPartListsReadAsOnePart) {
  // Each case breaks one rule for 8 points. Counts 0 and -3 come with sizes that would fit; -1 and
  // 9 add up to 8 but one is negative; 3 + 3 falls short and 6 + 6 goes beyond.
  struct Case {
    int32_t count;
    int32_t sizes[2];
  } cases[] = {{0, {4, 4}}, {-3, {4, 4}}, {2, {-1, 9}}, {2, {3, 3}}, {2, {6, 6}}};
  std::vector<TSfRawObject> objs;
  for (size_t i = 0; i < std::size(cases); ++i) objs.push_back(MakeObj("1", '8', Line(8), "", {4, 4}));
  auto placed = WriteMap("p.sf", objs);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The part list follows the points: a 10-byte head and 8 points of 16 bytes put the count at
    // byte 138 of the metric record and the two sizes at byte 142.
    int64_t at = placed[i].MetricPos + 10 + 16 * 8;
    PatchValue(Path("p.mf"), at, cases[i].count);
    Patch(Path("p.mf"), at + 4, cases[i].sizes, 8);
  }
  ASSERT_TRUE(OpenMap("p.sf"));
  TPolyMetric m;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sf_->GetNextObject());
    int32_t size, poly;
    EXPECT_FALSE(sf_->GetSizePoly(size, poly));
    EXPECT_EQ(poly, 1);
    ASSERT_TRUE(GetObjMetric(sf_, m));
    EXPECT_EQ(m.CountPoly(), 1);
    EXPECT_EQ(m.GetArrCountVal(1), 8);
    EXPECT_EQ(m.CountPoints(), 8);
  }
}

TEST_F(MapDirTest, MetricsWithHeights) {
  TSfRawObject l3 = MakeObj("1", '8', {TXYZ{1, 2, 3}, TXYZ{4, 5, 6}, TXYZ{7, 8, 9}, TXYZ{1, 1, 1}}, "", {2, 2});
  l3.Dimension = 3;
  WriteMap("z.sf", {l3, MakeObj("1", '2', {TXYZ{1, 2, 0}, TXYZ{3, 4, 0}})});
  ASSERT_TRUE(OpenMap("z.sf"));
  ASSERT_TRUE(sf_->GetNextObject());
  EXPECT_EQ(sf_->GetMetricDimension(), 3);
  int32_t size, cnt, poly;
  sf_->GetSizeMetric(size, cnt);
  // A point with height takes three doubles, so 4 points of 24 bytes make 96.
  EXPECT_EQ(size, 96);
  EXPECT_EQ(cnt, 4);
  TXYZ p3[4];
  int32_t arr[2];
  ASSERT_TRUE(sf_->GetMetric3D(p3, arr, poly));
  EXPECT_EQ(poly, 2);
  EXPECT_EQ(+p3[1].Z, 6);
  EXPECT_EQ(+p3[3].X, 1);
  TPointDouble p2[4];
  ASSERT_TRUE(sf_->GetMetric(p2, arr, poly));
  // Reading a metric with heights as plane points has to step 24 bytes per point. Steps of 16
  // would make the third point (5, 6) instead of (7, 8).
  EXPECT_EQ(+p2[2].X, 7);
  EXPECT_EQ(+p2[2].Y, 8);
  // A plane metric read with heights gets Z = 0.
  ASSERT_TRUE(sf_->GetNextObject());
  // The 9s make sure that Z is really written as 0 and not just left as the caller had it.
  TXYZ q[2] = {{9, 9, 9}, {9, 9, 9}};
  ASSERT_TRUE(sf_->GetMetric3D(q, arr, poly));
  EXPECT_EQ(+q[1].X, 3);
  EXPECT_EQ(+q[1].Y, 4);
  EXPECT_EQ(+q[1].Z, 0);
  EXPECT_EQ(+q[0].Z, 0);
}

// A point object with several points, or with a height, whose metric record
// is the first of ".mf" has offset 0 like a point kept in its record; its
// metric is read from ".mf". A single plane point whose record at offset 0
// is stale stays the point of its record.
TEST_F(MapDirTest, FirstMetricOfAPointObjectIsNotLost) {
  {
    WriteMap("s.sf", {MakeObj("1", '1', {TXYZ{1, 2, 0}, TXYZ{5, 6, 0}, TXYZ{3, 9, 0}}), MakeObj("1", '1', {TXYZ{7, 7, 0}})});
    ASSERT_TRUE(OpenMap("s.sf"));
    TPolyMetric m;
    ASSERT_TRUE(sf_->GetNextObject());
    ASSERT_TRUE(GetObjMetric(sf_, m));
    EXPECT_EQ(m.CountPoints(), 3);
    EXPECT_EQ(m.GetMetricVal(3).Y, 9);
    double x, y;
    ASSERT_TRUE(sf_->GetMetricCenter(x, y));
    EXPECT_EQ(+x, 1);
    ASSERT_TRUE(sf_->GetNextObject());
    ASSERT_TRUE(GetObjMetric(sf_, m));
    EXPECT_EQ(m.CountPoints(), 1);
    EXPECT_EQ(m.GetMetricVal(1).X, 7);
    sf_->Close();
  }
  {
    TSfRawObject p3 = MakeObj("1", '1', {TXYZ{10, 20, 123.5}});
    p3.Dimension = 3;
    WriteMap("t.sf", {p3});
    ASSERT_TRUE(OpenMap("t.sf"));
    ASSERT_TRUE(sf_->GetNextObject());
    TPolyMetric m;
    TPolyMetric3D m3;
    ASSERT_TRUE(GetObjMetric2D3D(sf_, m, m3));
    EXPECT_EQ(m3.GetMetricVal(1).Z, 123.5);
    EXPECT_EQ(m.GetMetricVal(1).Y, 20);
    sf_->Close();
  }
  {
    // The object was rewritten to one point kept in its record; the old
    // three points at offset 0 still carry its number.
    auto placed = WriteMap("u.sf", {MakeObj("1", '1', {TXYZ{1, 2, 0}, TXYZ{5, 6, 0}, TXYZ{3, 9, 0}})});
    // The points have their minimum at (1, 2). Pulling the maximum down to it shrinks the extent
    // to a single point, which is how the record says that it holds the point itself, so the three
    // stale points must not be used.
    PatchValue<double>(Path("u.sf"), placed[0].RecPos + 33, 1.0);  // Xmax := Xmin
    PatchValue<double>(Path("u.sf"), placed[0].RecPos + 41, 2.0);  // Ymax := Ymin
    ASSERT_TRUE(OpenMap("u.sf"));
    ASSERT_TRUE(sf_->GetNextObject());
    TPolyMetric m;
    ASSERT_TRUE(GetObjMetric(sf_, m));
    EXPECT_EQ(m.CountPoints(), 1);
  }
}

TEST_F(MapDirTest, RecordWithoutMetricRecordIsItsPoint) {
  TSfRawObject bare = MakeObj("1", '2', {TXYZ{7, 8, 0}});
  bare.NoMetricRecord = true;
  WriteMap("n.sf", {bare});
  ASSERT_TRUE(OpenMap("n.sf"));
  ASSERT_TRUE(sf_->GetNextObject());
  int32_t size = -1, cnt = -1;
  sf_->GetSizeMetric(size, cnt);
  // Size and count are 0 here, unlike for a point object kept in its record, which reports 16 and
  // 1. GetObjMetric still delivers the point, so a zero count alone does not prove that an object
  // has no geometry.
  EXPECT_EQ(size, 0);
  EXPECT_EQ(cnt, 0);
  TPolyMetric m;
  ASSERT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 1);
  EXPECT_EQ(m.GetMetricVal(1).Y, 8);
}

// ---------------------------------------------------------------------------
// Broken input

TEST_F(MapDirTest, MissingFilesMakeOpenFail) {
  int32_t err = -1;
  EXPECT_FALSE(sf_->Open(Path("none.sf").c_str(), false, err));
  EXPECT_EQ(err, kOpenErrFiles);
  ASSERT_TRUE(WriteRawSampleMap(Path("m.sf"), true));
  // One absent sibling is enough to refuse the map. After the failed Open the object must also
  // give out no records.
  ASSERT_TRUE(sys::DeleteFile(Path("m.hf")));
  EXPECT_FALSE(sf_->Open(Path("m.sf").c_str(), false, err));
  EXPECT_EQ(err, kOpenErrFiles);
  EXPECT_FALSE(sf_->GetNextObject());
  // With work copies the copy of the missing file fails.
  ASSERT_TRUE(WriteRawSampleMap(Path("w.sf"), true));
  ASSERT_TRUE(sys::DeleteFile(Path("w.mf")));
  EXPECT_FALSE(sf_->Open(Path("w.sf").c_str(), true, err));
  EXPECT_EQ(err, 3);
}

TEST_F(MapDirTest, WorkCopiesAreOpenedAndDeletedAtClose) {
  ASSERT_TRUE(WriteRawSampleMap(Path("w.sf"), false));
  ASSERT_TRUE(OpenMap("w.sf", true));
  // Work copies carry $$$ between the base name and the extension and lie beside the map. The
  // reads below go through them, and Close removes them while the map's own file remains.
  EXPECT_TRUE(sys::FileExists(Path("w$$$.sf")));
  EXPECT_TRUE(sys::FileExists(Path("w$$$.hf")));
  ASSERT_TRUE(sf_->GetNumbObject(2));
  std::string v;
  EXPECT_TRUE(GetAttrValueByName(sf_, "141", v));
  EXPECT_EQ(v, "152.5");
  sf_->Close();
  EXPECT_FALSE(sys::FileExists(Path("w$$$.sf")));
  EXPECT_FALSE(sys::FileExists(Path("w$$$.mf")));
  EXPECT_FALSE(sys::FileExists(Path("w$$$.hf")));
  EXPECT_TRUE(sys::FileExists(Path("w.sf")));
}

TEST_F(MapDirTest, TruncatedObjectFile) {
  ASSERT_TRUE(WriteRawSampleMap(Path("m.sf"), true));
  // The length is taken before any cutting. The 50 bytes removed later are less than one record,
  // whose OffsetM field alone starts at byte 65, so just the last record is damaged.
  const int64_t full = sys::FileSize(Path("m.sf"));
  // A header cut short.
  ASSERT_TRUE(sys::CopyFile(Path("m.sf"), Path("h.sf"), false));
  ASSERT_TRUE(sys::CopyFile(Path("m.mf"), Path("h.mf"), false));
  ASSERT_TRUE(sys::CopyFile(Path("m.hf"), Path("h.hf"), false));
  Truncate(Path("h.sf"), 1000);
  int32_t err = -1;
  EXPECT_FALSE(sf_->Open(Path("h.sf").c_str(), false, err));
  EXPECT_EQ(err, 5);
  // Open reported an error, yet both resets succeed, unlike in ReadsWithNoMapOpen. Until Close the
  // object acts as a map without records, and the reads that follow must end cleanly.
  EXPECT_TRUE(sf_->Reset());
  EXPECT_FALSE(sf_->GetNextObject());
  EXPECT_FALSE(sf_->GetNumbObject(1));
  EXPECT_TRUE(sf_->ResetEndObject());
  EXPECT_FALSE(sf_->GetNextObject());
  sf_->Close();
  // The last record cut in the middle is not read; the others are.
  Truncate(Path("m.sf"), full - 50);
  ASSERT_TRUE(OpenMap("m.sf"));
  const int count = int(SampleMapObjects(true).size());
  int read = 0;
  while (sf_->GetNextObject()) ++read;
  EXPECT_EQ(read, count - 2);  // minus the deleted record and the cut one
  EXPECT_FALSE(sf_->GetNumbObject(count));
  // The end is taken from the records that are whole in the file, so the last one is count - 1
  // although the header was written for count records.
  ASSERT_TRUE(sf_->ResetEndObject());
  ASSERT_TRUE(sf_->GetNextObject());
  EXPECT_EQ(sf_->GetNumbZap(), count - 1);
}

// Records whose metric or attribute position, or whose stored lengths, run
// past the end of their files read as having no metric or no line.
TEST_F(MapDirTest, PositionsPastTheEndOfTheFiles) {
  // Six identical objects receive one kind of damage each, and the index in placed is the loop
  // index i below. The patches come before OpenMap so that the map reads the damaged bytes from
  // the start.
  std::vector<TSfRawObject> objs(6, MakeObj("1", '2', Line(4), "9:x/"));
  auto placed = WriteMap("e.sf", objs);
  const std::string sf = Path("e.sf"), mf = Path("e.mf"), hf = Path("e.hf");
  // As a signed number this offset would be -256 and point before the start of the file; as
  // unsigned it lies far past the end.
  PatchValue<uint32_t>(sf, placed[0].RecPos + 65, 0xFFFFFF00u);  // OffsetM
  // Adding 16 or more to this length passes the largest signed 32-bit number, so an end position
  // summed in 32 bits would wrap and seem to lie inside the file.
  PatchValue<int32_t>(mf, placed[1].MetricPos + 2, 0x7FFFFFF0);  // CB
  PatchValue<uint16_t>(sf, placed[2].RecPos + 53, 60000);        // SegH
  PatchValue<uint16_t>(hf, placed[3].AttrPos + 2, 60000);        // CB of the line
  PatchValue<uint16_t>(mf, placed[4].MetricPos, 0x1234);         // DVD
  PatchValue<int32_t>(mf, placed[5].MetricPos + 2, 10);          // no point
  ASSERT_TRUE(OpenMap("e.sf"));
  TPolyMetric m;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(sf_->GetNextObject());
    int32_t size = -1, cnt = -1;
    sf_->GetSizeMetric(size, cnt);
    bool metricBroken = i == 0 || i == 1 || i == 4 || i == 5;
    EXPECT_EQ(cnt, metricBroken ? 0 : 4);
    EXPECT_EQ(GetObjMetric(sf_, m), !metricBroken);
    if (metricBroken) {
      // The container is shared by the whole loop. Object 3 leaves 4 points in it before the
      // broken object 4 is read, so a refused read has to empty it.
      EXPECT_EQ(m.CountPoints(), 0);
      double x, y;
      EXPECT_FALSE(sf_->GetMetricCenter(x, y));
      TPointDouble p[4];
      int32_t arr[1], poly;
      EXPECT_FALSE(sf_->GetMetric(p, arr, poly));
    }
    // Damage stays within its own part: objects 2 and 3 lose their line but keep 4 points, while
    // the four with a broken metric keep their 4-byte line.
    bool lineBroken = i == 2 || i == 3;
    EXPECT_EQ(sf_->GetSizeAttribLine(), lineBroken ? 0 : 4);
  }
}

TEST_F(MapDirTest, LocalisationThatIsNotADigit) {
  auto placed = WriteMap("x.sf", {MakeObj("1", '2', Line(3))});
  PatchValue<char>(Path("x.sf"), placed[0].RecPos + 12, 'L');
  ASSERT_TRUE(OpenMap("x.sf"));
  ASSERT_TRUE(sf_->GetNextObject());
  // Plain subtraction of '0' would turn 'L' into 76 - 48 = 28. A character that is not a digit
  // reads as -1 instead, and the metric remains readable.
  EXPECT_EQ(sf_->GetLoc(), -1);
  TPolyMetric m;
  EXPECT_TRUE(GetObjMetric(sf_, m));
  EXPECT_EQ(m.CountPoints(), 3);
}

TEST_F(MapDirTest, ReadsWithNoMapOpen) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    char buf[8];
    int32_t a = -1, b = -1;
    TListHar list;
    TListCharHar names;
    TPointDouble p[1];
    TXYZ p3[1];
    int32_t arr[1];
    double x, y;
    TRectDouble g;
    EXPECT_FALSE(sf_->Reset());
    EXPECT_FALSE(sf_->GetNextObject());
    EXPECT_FALSE(sf_->GetNumbObject(1));
    EXPECT_FALSE(sf_->ResetEndObject());
    EXPECT_EQ(sf_->GetNumbZap(), 0);
    EXPECT_EQ(sf_->GetSizeAttribLine(), 0);
    EXPECT_FALSE(sf_->GetAttribLine(buf));
    EXPECT_FALSE(sf_->GetCountListHar(a));
    EXPECT_FALSE(sf_->GetListHar(list, a));
    EXPECT_FALSE(sf_->GetListCharHar(names, a));
    EXPECT_FALSE(sf_->GetHaracter(buf, 141, a));
    sf_->GetSizeMetric(a, b);
    EXPECT_EQ(b, 0);
    EXPECT_FALSE(sf_->GetSizePoly(a, b));
    EXPECT_FALSE(sf_->GetMetric(p, arr, a));
    EXPECT_FALSE(sf_->GetMetric3D(p3, arr, a));
    EXPECT_FALSE(sf_->GetMetricCenter(x, y));
    EXPECT_EQ(sf_->GetNumbObj(), 0);
    EXPECT_EQ(sf_->GetCode(), -1);
    EXPECT_STREQ(sf_->GetCharCode(), "");
    EXPECT_EQ(sf_->GetLoc(), -1);
    EXPECT_EQ(sf_->GetMetricDimension(), 0);
    // There is no result to check here; the call just has to return when no map is open.
    sf_->GetGabarit(g);
    TPolyMetric m;
    EXPECT_FALSE(GetObjMetric(sf_, m));
    sf_->Close();
    // The second round runs after a map was opened and closed.
    ASSERT_TRUE(WriteRawSampleMap(Path("r.sf"), true));
    ASSERT_TRUE(OpenMap("r.sf"));
    // Reading one object gives the map a current record before Close, so the next round also shows
    // that Close forgets it.
    ASSERT_TRUE(sf_->GetNextObject());
    sf_->Close();
  }
  TPolyMetric m;
  EXPECT_FALSE(GetObjMetric(nullptr, m));
}

}  // namespace

namespace {

// A map larger than the streams' views: whole-map reading in record order
// (served in large blocks) and jumps between records read the same bytes.
TEST_F(MapDirTest, LargeMapReadsTheSameInOrderAndByJumps) {
  constexpr int kCount = 30000;
  auto make = [](int i) {
    // Objects are computed from their index, so check can rebuild the expected one without storing
    // 30,000 of them. For i = 7 this is a line of 8 + 2 = 10 points with 141:7/; for i = 10 an
    // area of 8 points in parts of 4 and 4.
    TSfRawObject o = MakeObj(i % 2 ? "31110000" : "71100000", i % 2 ? '2' : '9', Line(8 + i % 5, i, 0.5),
                             "141:" + std::to_string(i) + "/");
    if (o.Loc == '9') o.Parts = {4, int32_t(o.Points.size()) - 4};
    return o;
  };
  {
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Path("big.sf"), true));
    for (int i = 0; i < kCount; ++i) w.Add(make(i));
    ASSERT_TRUE(w.Finish());
  }
  // The points alone give about 30,000 × (10 + 16 × 10) = 5,100,000 bytes, above the 4,194,304
  // required. Lowering kCount or the point numbers may bring the file below the size this test
  // depends on.
  ASSERT_GT(sys::FileSize(Path("big.mf")), 4 << 20);
  ASSERT_TRUE(OpenMap("big.sf"));
  TPolyMetric m;
  std::string v;
  // A failed ASSERT leaves just this lambda, so the calling loop goes on; the index in the message
  // tells which object failed.
  auto check = [&](int i) {
    TSfRawObject o = make(i);
    ASSERT_TRUE(GetObjMetric(sf_, m)) << i;
    ASSERT_EQ(m.CountPoints(), int(o.Points.size())) << i;
    EXPECT_EQ(m.CountPoly(), o.Loc == '9' ? 2 : 1) << i;
    // The last point is compared because a metric cut off at the edge of a block in memory would
    // go wrong at its end first.
    EXPECT_EQ(m.GetMetricVal(m.CountPoints()).X, o.Points.back().X) << i;
    ASSERT_TRUE(GetAttrValueByName(sf_, "141", v));
    EXPECT_EQ(v, std::to_string(i));
  };
  ASSERT_TRUE(sf_->Reset());
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(sf_->GetNextObject());
    ASSERT_EQ(sf_->GetNumbZap(), i + 1);
    check(i);
    if (i % 997 == 0) {
      // A jump elsewhere and back in the middle of the pass.
      ASSERT_TRUE(sf_->GetNumbObject(kCount - i));
      check(kCount - i - 1);
      // GetNextObject goes on from the current record, so the pass must be put back on i + 1. At i
      // = 0 the jump goes to record 30,000, and without the return the next step would already
      // report the end.
      ASSERT_TRUE(sf_->GetNumbObject(i + 1));
    }
  }
  EXPECT_FALSE(sf_->GetNextObject());
  for (int k = 0; k < 200; ++k) {
    // 7919 is prime and does not divide 30,000, so the 200 jumps reach 200 different records,
    // spread over the files: 1, 7920, 15839, 23758, 1677 and so on.
    int n = int((k * 7919L) % kCount) + 1;
    ASSERT_TRUE(sf_->GetNumbObject(n));
    check(n - 1);
  }
}

}  // namespace
