// The triangulation and the rest of the system: loading heights from a map,
// the edges file byte for byte, and damaged edges files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "landscribe/mapstore/map_fixture.h"
#include "platform/ui/interaction.h"
#include "tin_fixture.h"

using namespace tin_test;

namespace {

class TriangleFiles : public MapDirTest {};

TEST_F(TriangleFiles, MapLoadsPointsAndQueuedLinesWithHeights) {
  // Heights come from the value after 141 or 12. The fourth object has an empty 141 before 12:150
  // and yields no point, nor does the fifth, which has no value at all; the last gives 77 from 12.
  // Two of the four point objects are left.
  WriteMap("h.sf", {
                       MakeObj("12500000", '1', {{10, 20, 0}}, "141:123.5/"),
                       MakeObj("21210000", '2', {{0, 0, 0}, {5, 5, 0}, {9, 1, 0}}, "141:200/"),
                       MakeObj("31110000", '3', {{0, 0, 0}, {0, 9, 0}, {9, 9, 0}, {0, 0, 0}}, "12:50/"),
                       MakeObj("12500000", '1', {{30, 30, 0}}, "141:/12:150/"),
                       MakeObj("12500000", '1', {{40, 40, 0}}),
                       MakeObj("12500000", '1', {{50, 60, 0}}, "9:x/12:77/"),
                   });
  ASSERT_TRUE(OpenMap("h.sf"));
  TTriangle t;
  ASSERT_TRUE(t.AddPoint(1, 1, 1));  // emptied by the load
  ASSERT_TRUE(t.LoadDataFromSF(sf_));
  const TSpisPoints* sp = t.GetSpisPoints();
  ASSERT_EQ(sp->NumbPoints, 2);
  EXPECT_EQ(+sp->Point[0].X, 10);
  EXPECT_EQ(+sp->Point[0].H, 123.5);
  EXPECT_EQ(+sp->Point[1].H, 77);
  // The lines wait in their own list, numbered from 1; their seven vertices are not counted in
  // NumbPoints yet.
  cArrPolyMetric* lines = t.GetPointerToIsxLine();
  ASSERT_EQ(lines->Count(), 2);
  EXPECT_EQ(lines->GetVal(1)->CountPoints(), 3);
  EXPECT_EQ(lines->GetVal(2)->CountPoints(), 4);
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  double h = 0;
  // (5, 5) is a vertex of the open line and also lies on the closed line's side from (9, 9) to (0,
  // 0), whose height is 50. The vertex's own 200 must win.
  ASSERT_TRUE(t.GetH(5, 5, h));
  EXPECT_EQ(h, 200);
  ASSERT_TRUE(t.GetH(0, 9, h));
  EXPECT_EQ(h, 50);

  TTriangle u;
  ASSERT_TRUE(u.LoadPointDataFromSF(sf_));
  EXPECT_EQ(u.GetSpisPoints()->NumbPoints, 2);
  EXPECT_EQ(u.GetPointerToIsxLine()->Count(), 0);
}

// The exception ends the load at the second object, so the first point stays and the third is not
// reached. LoadHeightsShowingErrors turns the same failure into false and one recorded question
// quoting the bad text; the record is cleared first so that the count of 1 belongs to this call.
TEST_F(TriangleFiles, HeightThatIsNotANumberStopsTheLoad) {
  WriteMap("bad.sf", {MakeObj("12500000", '1', {{10, 20, 0}}, "141:7/"),
                      MakeObj("12500000", '1', {{11, 20, 0}}, "141:abc/"),
                      MakeObj("12500000", '1', {{12, 20, 0}}, "141:8/")});
  ASSERT_TRUE(OpenMap("bad.sf"));
  TTriangle t;
  EXPECT_THROW((void)t.LoadDataFromSF(sf_), EConvertError);  // throws before it answers
  EXPECT_EQ(t.GetSpisPoints()->NumbPoints, 1);  // what came before stays
  ui::ClearRecordedQuestions();
  EXPECT_FALSE(LoadHeightsShowingErrors(t, sf_, false));
  ASSERT_EQ(ui::RecordedQuestions().size(), 1u);
  EXPECT_NE(ui::RecordedQuestions()[0].text.find("abc"), std::string::npos);
}

// A small finished network.
void BuildTriangle(TTriangle& t) {
  const double pts[][3] = {{0, 0, 1}, {10, 0, 2}, {10, 10, 3}, {0, 10, 4}, {5, 4, 5}, {3, 7, 6}};
  for (const auto& p : pts) ASSERT_TRUE(t.AddPoint(p[0], p[1], p[2]));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
}

// The size is a 68-byte header, 3 points of 32 bytes and 3 edges of 34: 68 + 96 + 102 = 266.
TEST_F(TriangleFiles, EdgesFileOfThreePointsIs266Bytes) {
  TTriangle t;
  ASSERT_TRUE(t.AddPoint(0, 0, 1));
  ASSERT_TRUE(t.AddPoint(10, 0, 2));
  ASSERT_TRUE(t.AddPoint(1, 2, 3));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  ASSERT_TRUE(t.SaveEdgesToFile(Path("a.edg")));
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(Path("a.edg"), bytes));
  ASSERT_EQ(bytes.size(), 266u);
  int32_t head[5];
  std::memcpy(head, bytes.data(), sizeof head);
  EXPECT_EQ(head[0], 123456789);
  EXPECT_EQ(head[1], 3);
  EXPECT_EQ(head[2], 3);
  EXPECT_EQ(head[3], t.NfrX);
  // Point 2 at 68 + 32: Tag, X, Y, H, NumbLine.
  int32_t tag;
  double x, hh;
  std::memcpy(&tag, bytes.data() + 100, 4);
  std::memcpy(&x, bytes.data() + 104, 8);
  std::memcpy(&hh, bytes.data() + 120, 8);
  EXPECT_EQ(tag, 2);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(hh, 2);
  // Edge 1 at 164: N1, N2, NLeft; FlagLeft, FlagRight at 184, 185.
  int32_t e[3];
  std::memcpy(e, bytes.data() + 164, sizeof e);
  EXPECT_EQ(e[0], 3);
  EXPECT_EQ(e[1], 1);
  EXPECT_EQ(e[2], 2);
  EXPECT_EQ(bytes[184], 1);
  EXPECT_EQ(bytes[185], 1);

  // Two edges or an empty name: nothing written.
  TTriangle two;
  EXPECT_FALSE(two.SaveEdgesToFile(Path("b.edg")));
  EXPECT_FALSE(sys::FileExists(Path("b.edg")));
  EXPECT_FALSE(t.SaveEdgesToFile(""));
}

struct Damage {
  const char* what;
  int64_t offset;  // from the start; negative: from the first edge record
  int32_t value;
};

TEST_F(TriangleFiles, DamagedEdgesFilesFailWithTheObjectEmptied) {
  TTriangle t;
  BuildTriangle(t);
  const std::string good = Path("good.edg");
  ASSERT_TRUE(t.SaveEdgesToFile(good));
  const int32_t np = t.GetSpisPoints()->NumbPoints;
  const int64_t edges = 68 + 32 * int64_t{np};
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(good, bytes));

  // BuildTriangle fills the object first, so the zero counts show that the failed load emptied it.
  auto loadFails = [&](const std::string& data, const char* what) {
    ASSERT_TRUE(sys::WriteWholeFile(Path("x.edg"), data));
    TTriangle u;
    BuildTriangle(u);
    EXPECT_FALSE(u.LoadEdgesFromFile(Path("x.edg"))) << what;
    EXPECT_EQ(u.GetSpisPoints()->NumbPoints, 0) << what;
    EXPECT_EQ(u.GetSpisEdges()->NumbEdges, 0) << what;
    double h = 0;
    EXPECT_FALSE(u.GetH(5, 5, h)) << what;
  };
  // Each row overwrites one four-byte value and leaves the rest intact. 1 << 30 edges of 34 bytes
  // exceed the 32-bit range, so their size has to be worked out in 64 bits. Clearing one end alone
  // is an error, while both ends 0 mark a removed edge and load.
  const Damage ints[] = {
      {"magic", 0, 12345},
      {"points negative", 4, -1},
      {"edges negative", 8, -5},
      {"points beyond the file", 4, 1000000},
      {"edges beyond the file", 8, 1 << 30},
      {"grid columns 0", 12, 0},
      {"grid rows huge", 16, 100000},
      {"end beyond the points", -1, np + 1},
      {"end negative", -1, -1},
      {"one end removed", -2, 0},
      {"NLeft beyond", -3, np + 1},
      {"NRight beyond", -4, np + 1},
      {"NLeftOut beyond", -5, np + 5},
  };
  // A negative offset is an index into this table: -3 gives field 8. It is added to the second
  // edge record, 34 bytes past the first, so with six points the damage begins at byte 68 + 192 +
  // 34 + 8 = 302.
  const int64_t fieldOf[] = {0, 0, 4, 8, 12, 22};
  for (const Damage& d : ints) {
    std::string b = bytes;
    const int64_t at = d.offset >= 0 ? d.offset : edges + 34 + fieldOf[-d.offset];
    std::memcpy(b.data() + at, &d.value, 4);
    loadFails(b, d.what);
  }
  // The two cell sizes are doubles at 20 and 28, after the five header integers. NaN makes ordered
  // comparisons false, so a test for <= 0 alone would let it through.
  const double cells[] = {0.0, -1.0, std::nan(""), INFINITY};
  for (const int64_t off : {20, 28})
    for (const double c : cells) {
      std::string b = bytes;
      std::memcpy(b.data() + off, &c, 8);
      loadFails(b, "cell size");
    }
  // Two full points and 5 bytes of the third remain here.
  loadFails(bytes.substr(0, 68 + 32 * 2 + 5), "cut inside the points");
  loadFails(bytes.substr(0, bytes.size() - 3), "cut inside the edges");
  loadFails(bytes.substr(0, 3), "cut inside the magic");

  // A removed edge (both ends 0) is kept.
  {
    std::string b = bytes;
    const int32_t zero = 0;
    std::memcpy(b.data() + edges + 34, &zero, 4);
    std::memcpy(b.data() + edges + 34 + 4, &zero, 4);
    ASSERT_TRUE(sys::WriteWholeFile(Path("z.edg"), b));
    TTriangle u;
    EXPECT_TRUE(u.LoadEdgesFromFile(Path("z.edg")));
    EXPECT_EQ(u.GetSpisEdges()->NumbEdges, t.GetSpisEdges()->NumbEdges);
    EXPECT_EQ(+u.GetSpisEdges()->Edges[1].N1, 0);
  }
  // A missing file changes nothing.
  TTriangle u;
  // Unlike a damaged file, a missing one leaves the network in place: (5, 4) is a point of
  // BuildTriangle, so its own height of 5 is read.
  BuildTriangle(u);
  const int32_t before = u.GetSpisEdges()->NumbEdges;
  EXPECT_FALSE(u.LoadEdgesFromFile(Path("missing.edg")));
  EXPECT_EQ(u.GetSpisEdges()->NumbEdges, before);
  double h = 0;
  EXPECT_TRUE(u.GetH(5, 4, h));
  EXPECT_EQ(h, 5);
}

}  // namespace
