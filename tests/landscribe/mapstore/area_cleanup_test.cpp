// Areas inside areas become holes: converted, listed and unrelated pairs,
// the orientation of the new hole and the map number of the listed pairs.
#include <algorithm>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/AreaCleanup.h"
#include "landscribe/mapstore/MapEdits.h"
#include "hole_fixtures.h"
#include "mapops_fixture.h"
#include "command_guard.h"

namespace {

// Each test builds a small map, runs one area or point operation on it and checks the returned
// count. Where stored geometry matters, the map is also saved and read back, since records deleted
// in the open map drop out of the saved one. Record numbers count from 1 in the order the objects
// are given.
class AreaCleanupTest : public MapOpsTest {
 protected:
  // Closes the contour by repeating its first point, so three corners give four stored points. The
  // list must not be empty, since front() is taken from it.
  static std::vector<TXYZ> Ring(std::vector<std::pair<double, double>> p) {
    std::vector<TXYZ> r;
    for (auto [x, y] : p) r.push_back({x, y, 0});
    r.push_back(r.front());
    return r;
  }
  // Shoelace sum over the n stored points from beg. The closing point is among them, so n points
  // give n - 1 edges. The unit square (0,0), (1,0), (1,1), (0,1), (0,0) sums to 2 and yields 1;
  // the same points backwards yield -1. The tests use only the sign, as the direction of a part.
  static double Signed(const std::vector<TXYZ>& p, size_t beg, size_t n) {
    double s = 0;
    for (size_t i = beg; i + 1 < beg + n; ++i) s += p[i].X * p[i + 1].Y - p[i + 1].X * p[i].Y;
    return s / 2;
  }
};

TEST_F(AreaCleanupTest, InnerAreasBecomeHoles) {
  // Contour and hole lie one after the other in a single point list; the part sizes {5, 5} passed
  // with it tell where the hole begins.
  std::vector<TXYZ> withHole = Square(10, 10, 40);
  for (const TXYZ& p : Square(20, 20, 10)) withHole.push_back(p);
  const std::vector<TSfRawObject> objs = {
      MakeObj("71100000", '3', Square(0, 0, 100)),                    // 1 outer
      MakeObj("72100000", '3', Square(60, 60, 10)),                   // 2 wholly inside
      MakeObj("72100000", '3', Ring({{0, 80}, {20, 75}, {20, 85}})),  // 3 one vertex on the border
      MakeObj("72100000", '9', withHole, "", {5, 5}),                 // 4 inside, with a hole
      MakeObj("72100000", '3', Square(90, 30, 20)),                   // 5 crossing
      MakeObj("72100000", '3', Square(300, 300, 10)),                 // 6 unrelated
      MakeObj("31100000", '3', Square(70, 10, 5)),                    // 7 outside the masks
  };
  MakeMap("m", objs);
  MakeMap("other", {});
  // Opening another map first keeps "m" out of slot 1. Otherwise the check of NumbMapInProject
  // below would also pass for a function that always wrote 1, the number used for a map outside
  // the project.
  OpenInProject("other");  // slot 1 holds another map
  const int32_t slot = OpenInProject("m");
  ISFFile* sf = Project.ElProject[slot].SFFile;
  TSpisok s;
  int32_t count = -1;
  ASSERT_TRUE(testguard::AsCommand([&] { return MakeHolesFromInnerAreas("711*", "721*", sf, s, count); }));
  // Only records 2 and 4 lie strictly inside the outer and fit the inner mask. Record 7 lies
  // inside as well, but its code 31100000 does not match 721*.
  EXPECT_EQ(count, 2);
  std::vector<int32_t> listed;
  TElSpis el{};
  for (int32_t i = 1; i <= s.Count(); ++i) {
    s.Get(i, el);
    // NumbZap is the record of the inner area, not of the outer. Record 5 covers 20 x 20 = 400 and
    // the triangle of record 3 covers 20 x 10 / 2 = 100, hence the order 5, 3.
    listed.push_back(el.NumbZap);
    EXPECT_EQ(el.NumbMapInProject, slot);
  }
  EXPECT_EQ(listed, (std::vector<int32_t>{5, 3}));  // larger inner areas first
  ASSERT_TRUE(sf->SaveToFile(Path("m.sf").c_str()));
  sf->Close();
  const std::vector<TReadObj> after = ReadMap(Path("m"));
  // Records 2 and 4 are gone, the hole of 4 is a new area of the outer code.
  ASSERT_EQ(after.size(), 6u);
  // The outer has taken in two holes beside its contour, and its Loc goes from 3 to 9, the value
  // the fixtures give to areas with holes.
  const TReadObj& outer = after[0];
  ASSERT_EQ(outer.Parts.size(), 3u);
  EXPECT_EQ(outer.Loc, 9);
  // Every part here is a five-point square, so the parts start at points 0, 5 and 10. A negative
  // product means opposite directions, whichever way the contour itself runs.
  const double a0 = Signed(outer.Points, 0, 5);
  EXPECT_LT(a0 * Signed(outer.Points, 5, 5), 0);
  EXPECT_LT(a0 * Signed(outer.Points, 10, 5), 0);
  // Seven records less the two converted plus this one make six. It takes the outer's code but no
  // attributes, and X = 20 shows that it is the hole of record 4, whose own contour has its
  // corners at X 10 and 50.
  const TReadObj& added = after.back();
  EXPECT_EQ(added.Code, "71100000");
  EXPECT_EQ(added.Loc, 3);
  EXPECT_EQ(added.Parts, (std::vector<int32_t>{5}));
  EXPECT_EQ(added.Attr, "");
  EXPECT_DOUBLE_EQ(added.Points[0].X, 20);
}

TEST_F(AreaCleanupTest, InnerAreasTouchingTheOutersBorderAreListed) {
  // An inner whose vertices all lie inside (or all on the border) but that
  // meets the outer's border all the same is listed, never made a hole: a
  // hole touching or holding another part would make the outer invalid.
  std::vector<TXYZ> holed = Square(0, 0, 100);
  for (const TXYZ& p : Square(40, 40, 10)) holed.push_back(p);
  // The notch spans X 40 to 60 from Y 50 upwards. The long edge of the inner triangle below runs
  // along X + Y = 90 and so meets the notch corner (40, 50), while all three triangle corners lie
  // inside the outer. Looking at the inner's vertices alone would miss the contact.
  const std::vector<TXYZ> notched = Ring({{0, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 50}, {40, 50}, {40, 100}, {0, 100}});
  struct Case {
    const char* what;
    TSfRawObject outer, inner;
    // Expected number of conversions, 0 or 1. The last case uses the same holed outer as the
    // first, which shows that an existing hole does not by itself prevent a conversion.
    int32_t holes;
  } cases[] = {
      {"around the outer's hole", MakeObj("71100000", '9', holed, "", {5, 5}), MakeObj("72100000", '3', Square(30, 30, 30)), 0},
      {"an outer vertex on an inner edge", MakeObj("71100000", '3', notched),
       MakeObj("72100000", '3', Ring({{10, 20}, {70, 20}, {10, 80}})), 0},
      {"the outer's own contour", MakeObj("71100000", '3', Square(0, 0, 100)), MakeObj("72100000", '3', Square(0, 0, 100)), 0},
      {"beside the outer's hole", MakeObj("71100000", '9', holed, "", {5, 5}), MakeObj("72100000", '3', Square(60, 60, 20)), 1},
  };
  for (const Case& c : cases) {
    MakeMap("t", {c.outer, c.inner});
    ASSERT_TRUE(OpenMap("t"));
    TSpisok s;
    int32_t count = -1;
    ASSERT_TRUE(MakeHolesFromInnerAreas("7*", "", sf_, s, count));
    EXPECT_EQ(count, c.holes) << c.what;
    // The single inner area must end up in exactly one place: made a hole, or put on the list.
    EXPECT_EQ(s.Count(), 1 - c.holes) << c.what;
    sf_->Close();
  }
}

TEST_F(AreaCleanupTest, HeightsStayWithTheirPoints) {
  // A 3-D outer keeps its heights; the hole takes the inner's heights (in
  // the hole's order), or for a plane inner those of the outer's nearest
  // vertex, here (100, 100) at 12; the inner's own hole keeps its heights.
  const auto heights = [](std::vector<TXYZ> p, double z0) {
    for (size_t i = 0; i < p.size(); ++i) p[i].Z = z0 + double(i % 4);
    return p;
  };
  std::vector<TXYZ> withHole = heights(Square(70, 70, 20), 50);
  for (const TXYZ& q : heights(Square(75, 75, 5), 60)) withHole.push_back(q);
  struct Case {
    bool outer3D, inner3D;
    // The inner's contour has heights 50, 51, 52, 53, 50, and the hole reads 50, 53, 52, 51, 50:
    // reversing the direction must move each height along with its point. For a plane outer the
    // inner's heights are dropped and the hole gets 0.
    std::vector<double> holeZ;  // the outer's part 2, as stored
  } cases[] = {
      {true, true, {50, 53, 52, 51, 50}},
      {true, false, {12, 12, 12, 12, 12}},
      {false, true, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<TXYZ> outerPts = heights(Square(0, 0, 100), 10);
    TSfRawObject outer = c.outer3D ? Obj3D("71100000", '3', outerPts) : MakeObj("71100000", '3', Square(0, 0, 100));
    TSfRawObject in = c.inner3D ? Obj3D("72100000", '9', withHole, {5, 5})
                                : MakeObj("72100000", '9', withHole, "", {5, 5});
    MakeMap("z", {outer, in});
    ASSERT_TRUE(OpenMap("z"));
    TSpisok s;
    int32_t count = -1;
    ASSERT_TRUE(MakeHolesFromInnerAreas("7*", "", sf_, s, count));
    ASSERT_EQ(count, 1);
    ASSERT_TRUE(sf_->SaveToFile(Path("z.sf").c_str()));
    sf_->Close();
    const std::vector<TReadObj> after = ReadMap(Path("z"));
    // The inner record is gone and its own hole has become a new one, so the count is two again.
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(after[0].Parts, (std::vector<int32_t>{5, 5}));
    std::vector<double> z;
    for (const TXYZ& q : after[0].Points) z.push_back(q.Z);
    std::vector<double> want;
    // The first five heights belong to the outer's contour, which the operation must leave as it
    // was: 10, 11, 12, 13, 10 for a 3-D outer and zeros for a plane one.
    for (const TXYZ& q : outerPts) want.push_back(c.outer3D ? q.Z : 0.0);
    want.insert(want.end(), c.holeZ.begin(), c.holeZ.end());
    EXPECT_EQ(z, want) << c.outer3D << c.inner3D;
    // The hole of the hole: a new area of the outer's code with the inner's
    // heights.
    std::vector<double> added;
    for (const TXYZ& q : after[1].Points) added.push_back(q.Z);
    EXPECT_EQ(after[1].Code, "71100000");
    // These heights follow the inner, not the outer: they survive even where the outer is plane.
    // The order is not reversed here, unlike that of the contour that became a hole.
    EXPECT_EQ(added, c.inner3D ? (std::vector<double>{60, 61, 62, 63, 60}) : std::vector<double>(5, 0.0));
  }
}

TEST_F(AreaCleanupTest, MapOutsideTheProjectIsMapOne) {
  // Both areas have the same code and fit the mask *, yet the crossing pair is listed once, under
  // the smaller one: record 2 with area 400 against 10000.
  MakeMap("m", {MakeObj("71100000", '3', Square(0, 0, 100)), MakeObj("71100000", '3', Square(90, 10, 20))});
  ASSERT_TRUE(OpenMap("m"));
  TSpisok s;
  int32_t count = -1;
  ASSERT_TRUE(MakeHolesFromInnerAreas("*", "", sf_, s, count));
  EXPECT_EQ(count, 0);
  ASSERT_EQ(s.Count(), 1);
  TElSpis el{};
  s.Get(1, el);
  EXPECT_EQ(el.NumbMapInProject, 1);
  EXPECT_EQ(el.NumbZap, 2);
  sf_->Close();
  // A closed map and a null one are both refused with false.
  EXPECT_FALSE(MakeHolesFromInnerAreas("*", "", sf_, s, count));
  EXPECT_FALSE(MakeHolesFromInnerAreas("*", "", nullptr, s, count));
}

TEST_F(AreaCleanupTest, HolesFilledOnce) {
  // Part 1 is the contour and parts 2, 3 and 4 are the holes at X 10, 40 and 70. Record 2 of the
  // map below already covers the middle hole, so a full run has two holes left to fill.
  std::vector<TXYZ> pts = Square(0, 0, 100);
  for (double x : {10.0, 40.0, 70.0})
    for (const TXYZ& p : Square(x, 10, 10)) pts.push_back(p);
  struct Case {
    bool onlySelected;
    // The second run must add nothing, because the areas made by the first one now occupy the
    // holes.
    std::vector<int32_t> counts;  // first and second run
  } cases[] = {{false, {2, 0}}, {true, {1, 0}}};
  for (const Case& c : cases) {
    MakeMap("f", {MakeObj("72100000", '9', pts, "", {5, 5, 5, 5}), MakeObj("71100000", '3', Square(40, 10, 10))});
    const int32_t slot = OpenInProject("f");
    ISFFile* sf = Project.ElProject[slot].SFFile;
    // Only the last hole (part 4) of record 1 is selected.
    ClearII64(SelHolesIndex);
    // The key carries the part number in units of 10000 above the map slot: part 4 in slot 1 gives
    // 40001, paired with record 1. The selection is set in both cases, so the unrestricted run
    // also shows that it is ignored there.
    ASSERT_TRUE(InsertII64(SelHolesIndex, SelKey(slot + 10000 * 4, 1), 1));
    for (int32_t want : c.counts) {
      int32_t count = -1;
      ASSERT_TRUE(testguard::AsCommand([&] { return FillHolesWithAreas(slot, sf, "721*", "71100000", c.onlySelected, count); }));
      EXPECT_EQ(count, want) << c.onlySelected;
    }
    ASSERT_TRUE(sf->SaveToFile(Path("f.sf").c_str()));
    sf->Close();
    const std::vector<TReadObj> after = ReadMap(Path("f"));
    ASSERT_EQ(after.size(), size_t(2 + c.counts[0]));
    const TReadObj& last = after.back();
    EXPECT_EQ(last.Code, "71100000");
    EXPECT_EQ(last.Loc, 3);
    // In both cases the hole at X 70 is the last one filled: it is the last part of the record and
    // also the only selected one.
    EXPECT_DOUBLE_EQ(last.Points[0].X, 70);
    Project.Count = 0;
  }
  int32_t count = -1;
  EXPECT_FALSE(FillHolesWithAreas(1, nullptr, "*", "71100000", false, count));
}

TEST_F(AreaCleanupTest, PointsNearAreasAndLines) {
  MakeMap("p", {
                   MakeObj("71100000", '3', Square(0, 0, 100)),             // 1
                   MakeObj("31100000", '2', {{0, 200, 0}, {100, 200, 0}}),  // 2
                   MakeObj("50000000", '1', {{50, 50, 0}}),                 // 3 inside
                   MakeObj("50000000", '1', {{100, 50, 0}}),                // 4 on the border
                   MakeObj("50000000", '1', {{103, 50, 0}}),                // 5 3 m from the border
                   MakeObj("50000000", '1', {{120, 50, 0}}),                // 6 far
                   MakeObj("50000000", '1', {{50, 203, 0}}),                // 7 3 m from the line
                   MakeObj("50000000", '1', {{50, 230, 0}}),                // 8 far
                   MakeObj("60000000", '1', {{50, 50, 0}}),                 // 9 outside the mask
                   // 10: 3 m from a long line whose vertices lie far, with
                   // three vertices of other lines (all beyond 5 m) nearer.
                   MakeObj("31100000", '2', {{0, 500, 0}, {1000, 500, 0}}),    // 10
                   MakeObj("31100000", '2', {{510, 515, 0}, {512, 520, 0}}),   // 11
                   MakeObj("31100000", '2', {{490, 515, 0}, {488, 520, 0}}),   // 12
                   MakeObj("31100000", '2', {{500, 520, 0}, {500, 525, 0}}),   // 13
                   MakeObj("50000000", '1', {{500, 503, 0}}),                  // 14
               });
  ASSERT_TRUE(OpenMap("p"));
  int32_t count = -1;
  // At distance 0 the points inside the area or on its border still go: records 3 and 4.
  ASSERT_TRUE(DelPointsNearObjects(sf_, "5*", "711*", 0, "311*", count));
  EXPECT_EQ(count, 2);
  // The same open map is used again, so the count covers only the newly deleted points, records 5
  // and 7.
  ASSERT_TRUE(DelPointsNearObjects(sf_, "5*", "711*", 5, "311*", count));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(sf_->SaveToFile(Path("p.sf").c_str()));
  sf_->Close();
  std::vector<double> left;
  for (const TReadObj& o : ReadMap(Path("p")))
    if (o.Loc == 1) left.push_back(o.Points[0].X * 1000 + o.Points[0].Y);
  EXPECT_EQ(left, (std::vector<double>{120050, 50230, 50050, 500503}));
  EXPECT_FALSE(DelPointsNearObjects(nullptr, "*", "*", 1, "*", count));
}

// GEOS's relations of the same fixture maps, made by tools/hole_reference.cc:
// the small areas a large one contains properly become its holes; those
// that overlap a large one or lie within it touching its border are listed
// (once per such large area); a point deleted by the area stage lies within
// Dist of a large area.
TEST_F(AreaCleanupTest, AgreesWithGeos) {
  struct Ref {
    uint64_t seed;
    // All three lists are ascending, which the comparisons and the binary search below depend on.
    std::vector<int32_t> holes, listed, near;  // areas and points from 0
  } refs[] = {
    {1, {12, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 32, 34, 35, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 50, 51, 52, 53, 54, 56, 57, 58, 61, 63, 66, 67, 69, 70, 71, 73, 74, 76, 77, 78, 81, 82, 83, 86, 94, 95, 97, 110, 111, 123, 124, 125, 131, 134, 136, 137, 138, 141, 142, 143, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 159, 160, 161, 162, 163, 165, 166, 168, 169, 170, 172, 173, 175, 178, 182, 183, 184, 186, 190, 191, 194, 195},
     {10, 13, 15, 33, 37, 60, 65, 75, 84, 88, 89, 90, 92, 108, 112, 113, 127, 128, 129, 130, 133, 135, 139, 140, 164, 176, 179, 180, 187, 188, 192},
     {0, 1, 2, 3, 4, 5, 6, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24, 25, 26, 28, 29, 31, 32, 35, 36, 37, 39, 40, 41, 42, 43, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 56, 57, 58, 60, 62, 65, 67, 68, 69, 70, 71, 74, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 92, 96, 99, 100, 102, 103, 104, 105, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 118, 119}},
    {2, {14, 15, 16, 17, 19, 20, 23, 24, 25, 26, 28, 29, 31, 32, 33, 34, 37, 38, 39, 42, 44, 46, 47, 49, 50, 51, 52, 53, 54, 55, 57, 58, 61, 62, 67, 68, 69, 70, 74, 75, 76, 79, 80, 82, 88, 92, 104, 107, 108, 109, 110, 111, 112, 113, 117, 118, 121, 123, 124, 127, 128, 129, 131, 132, 133, 134, 138, 139, 140, 141, 142, 143, 144, 147, 148, 149, 150, 151, 152, 154, 156, 157, 159, 160, 161, 163, 164, 166, 167, 171, 172, 173, 175, 176, 177},
     {10, 11, 12, 18, 27, 36, 45, 56, 63, 71, 72, 83, 85, 99, 101, 105, 106, 115, 119, 120, 122, 130, 135, 137, 155, 158, 165, 168, 169, 174, 185, 186, 188},
     {0, 1, 2, 6, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25, 29, 30, 32, 33, 34, 35, 37, 39, 41, 42, 43, 44, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61, 65, 66, 67, 68, 70, 71, 72, 73, 76, 77, 78, 79, 80, 81, 83, 84, 85, 86, 87, 88, 89, 90, 91, 93, 94, 95, 96, 97, 98, 99, 100, 101, 103, 104, 105, 106, 107, 109, 110, 111, 112, 113, 115, 116, 117, 118, 119}},
    {3, {17, 18, 19, 20, 21, 22, 25, 27, 28, 29, 30, 33, 36, 38, 39, 40, 42, 43, 44, 49, 50, 51, 53, 54, 56, 58, 59, 60, 62, 63, 65, 69, 70, 74, 76, 77, 78, 79, 85, 98, 99, 100, 101, 102, 103, 105, 106, 107, 108, 111, 113, 114, 115, 116, 117, 120, 121, 122, 124, 125, 126, 127, 129, 130, 131, 132, 135, 136, 138, 139, 140, 141, 142, 144, 147, 150, 152, 155, 156, 159, 160, 161, 163, 165, 167, 168, 170},
     {4, 5, 7, 10, 11, 15, 16, 24, 31, 32, 37, 41, 46, 48, 57, 71, 110, 112, 119, 133, 134, 148, 151, 169, 173, 174},
     {1, 2, 3, 4, 5, 6, 7, 9, 13, 14, 16, 17, 18, 19, 20, 22, 23, 24, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50, 51, 54, 55, 57, 58, 59, 60, 61, 62, 64, 65, 67, 68, 69, 71, 72, 73, 74, 75, 76, 77, 79, 80, 82, 83, 84, 85, 86, 87, 88, 90, 91, 94, 95, 96, 98, 99, 102, 103, 104, 106, 107, 108, 111, 112, 113, 114, 115, 116, 117, 118, 119}},
    {4, {5, 12, 15, 16, 17, 19, 20, 21, 25, 26, 27, 29, 30, 31, 32, 34, 35, 36, 37, 39, 41, 42, 43, 44, 45, 47, 48, 50, 51, 52, 53, 54, 55, 56, 57, 59, 60, 61, 63, 64, 65, 68, 69, 71, 72, 74, 75, 76, 78, 81, 82, 85, 86, 88, 90, 92, 93, 117, 118, 119, 121, 124, 125, 126, 127, 130, 131, 134, 135, 136, 137, 139, 140, 142, 144, 145, 146, 147, 149, 150, 151, 152, 153, 154, 155, 158, 159, 160, 161, 163, 164, 165, 168, 169, 170, 172, 173, 174, 177, 178, 181, 182, 183, 185, 186, 188, 189, 190, 193, 194, 195, 196},
     {7, 8, 10, 11, 18, 22, 24, 28, 38, 40, 49, 58, 67, 83, 91, 112, 116, 120, 122, 123, 129, 133, 141, 143, 162, 167, 171, 179},
     {2, 3, 4, 5, 6, 8, 9, 12, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 32, 34, 35, 36, 37, 38, 40, 41, 42, 44, 45, 46, 48, 51, 52, 53, 54, 55, 56, 57, 58, 61, 62, 63, 64, 65, 66, 67, 68, 69, 72, 73, 74, 75, 76, 77, 79, 80, 81, 82, 84, 87, 88, 89, 90, 93, 96, 98, 99, 100, 101, 103, 104, 105, 107, 108, 109, 111, 112, 113, 114, 115, 116, 117, 118, 119}},
  };
  for (const Ref& ref : refs) {
    const holefix::Fixture f = holefix::MakeFixture(ref.seed);
    std::vector<TSfRawObject> objs;
    for (const holefix::Area& a : f.areas) {
      TSfRawObject o = MakeObj(a.large ? "71100000" : "72100000", a.parts.size() > 1 ? '9' : '3', {});
      for (const holefix::Ring& r : a.parts) {
        for (const holefix::P& q : r) o.Points.push_back({q.x, q.y, 0});
        o.Parts.push_back(int32_t(r.size()));
      }
      objs.push_back(o);
    }
    // Areas are stored before points, so with 200 areas the first point would be record 201.
    const int32_t firstPoint = int32_t(objs.size()) + 1;
    for (const holefix::P& q : f.points) objs.push_back(MakeObj("50000000", '1', {{q.x, q.y, 0}}));
    // Records count from 1.
    const auto records = [](std::vector<int32_t> v, int32_t first) {
      for (int32_t& x : v) x += first;
      return v;
    };

    MakeMap("g", objs);
    ASSERT_TRUE(OpenMap("g"));
    TSpisok s;
    int32_t count = -1;
    ASSERT_TRUE(MakeHolesFromInnerAreas("711*", "721*", sf_, s, count));
    std::vector<int32_t> listed;
    TElSpis el{};
    for (int32_t i = 1; i <= s.Count(); ++i) {
      s.Get(i, el);
      listed.push_back(el.NumbZap);
    }
    // The list comes ordered by size, the reference by number. Sorting keeps duplicates, so an
    // area listed once too often still fails the comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, records(ref.listed, 1)) << ref.seed;
    EXPECT_EQ(count, int32_t(ref.holes.size())) << ref.seed;
    std::vector<int32_t> gone;
    // Deleted records keep their numbers while the map is open, and GetNumbObject gives a false
    // value for them. The loop ends before the points, so only areas are looked at.
    for (int32_t rec = 1; rec < firstPoint; ++rec)
      if (!sf_->GetNumbObject(rec)) gone.push_back(rec);
    EXPECT_EQ(gone, records(ref.holes, 1)) << ref.seed;
    sf_->Close();

    // The map is made anew so that the point step works on the fixture's own areas and not on
    // those that have just gained holes.
    MakeMap("g", objs);
    ASSERT_TRUE(OpenMap("g"));
    ASSERT_TRUE(DelPointsNearObjects(sf_, "5*", "711*", holefix::kDist, "-", count));
    const std::vector<int32_t> near = records(ref.near, firstPoint);
    int32_t deleted = 0;
    for (int32_t rec = firstPoint; rec < firstPoint + int32_t(f.points.size()); ++rec) {
      if (sf_->GetNumbObject(rec)) continue;
      ++deleted;
      // Checked in one direction only: a deleted point must be near an area, but a near point may
      // remain.
      EXPECT_TRUE(std::binary_search(near.begin(), near.end(), rec)) << ref.seed << " " << rec;
    }
    EXPECT_EQ(deleted, count);
    // Keeps the one-sided check above from passing when hardly anything is deleted: with 91 near
    // points at least 46 must go.
    EXPECT_GT(count, int32_t(near.size()) / 2) << ref.seed;
    sf_->Close();
  }
}

}  // namespace
