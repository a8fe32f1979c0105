/*
 * Tests a geometry made of parts, each a run of vertices in one shared array, and _CreateArc,
 * which returns such a geometry for a circular arc cut into straight segments. The helpers copy
 * vertices, part sizes, part starts and bounds into vectors so that whole states can be compared
 * at once. The editing tests change a TMetric and check that these four stay in step, also after
 * refused calls. A new object counts zero references, so one Release without an AddRef destroys
 * it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geokern/geokern.h"
#include "geokern/vector/metric.h"

namespace {

using base::VERTEX;
using Pts = std::vector<std::pair<double, double>>;

// The pairs compare exactly, without tolerance, so this suits coordinates that are copied and not
// computed.
Pts Vertices(IMetric* m) {
  Pts out;
  for (int32_t i = 0; i < m->GetVertexCount(); ++i) out.emplace_back(m->GetVertices()[i].x, m->GetVertices()[i].y);
  return out;
}
std::vector<int32_t> Sizes(IMetric* m) { return {m->GetPartSizes(), m->GetPartSizes() + m->GetPartCount()}; }
// Takes the class and not the interface as the other helpers do, because the starts are read
// through TMetric here.
std::vector<int32_t> Starts(TMetric* m) { return {m->GetPartStarts(), m->GetPartStarts() + m->GetPartCount()}; }
// The order is minx, miny, maxx, maxy, and the expected lists below follow it.
std::vector<double> Bound(IMetric* m) {
  BOUND b;
  m->GetBound(&b);
  return {b.minx, b.miny, b.maxx, b.maxy};
}

// A new, empty geometry object (reference count 0).
TMetric* NewMetric() { return new TMetric(); }

// ---------------------------------------------------------------------------
// The arc

TEST(Arc, QuarterCircleWithStepOneTenth) {
  VERTEX c{0, 0}, s{1, 0}, e{0, 1};
  IMetric* m = _CreateArc(&c, &s, &e, 0.1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetLocal(), 2);
  ASSERT_EQ(m->GetPartCount(), 1);
  // At radius 1 a step of 0.1 spans atan(0.1), about 0.09967 rad. A quarter circle holds 15.76 of
  // these, rounded up to 16 segments, hence 17 vertices.
  ASSERT_EQ(m->GetVertexCount(), 17);
  EXPECT_EQ(Sizes(m), std::vector<int32_t>{17});
  const VERTEX* v = m->GetVertices();
  EXPECT_EQ(v[0].x, 1);
  EXPECT_EQ(v[0].y, 0);
  // The cosine of pi/2 is not exactly 0 in floating point, so this equality holds only if the
  // given end point itself is stored, not a computed one.
  EXPECT_EQ(v[16].x, 0);
  EXPECT_EQ(v[16].y, 1);
  for (int t = 1; t < 16; ++t) {
    // The sweep is divided evenly among the 16 segments, so they are slightly shorter than the
    // step asked for.
    double a = t * (std::numbers::pi / 2) / 16;
    EXPECT_NEAR(v[t].x, std::cos(a), 1e-15) << t;
    EXPECT_NEAR(v[t].y, std::sin(a), 1e-15) << t;
  }
  auto b = Bound(m);
  EXPECT_NEAR(b[0], 0, 1e-15);
  EXPECT_NEAR(b[1], 0, 1e-15);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[3], 1);
  EXPECT_EQ(m->Release(), 0);
}

struct ArcCase {
  const char* name;
  VERTEX c, s, e;
  double step;
  Pts expected;  // empty: only the count is checked
  int32_t count;
};

TEST(Arc, DegenerateAndCoarseArcs) {
  const double inf = std::numeric_limits<double>::infinity();
  // The counts follow from the sweep over atan(step / radius), rounded up. With step 100 at radius
  // 1 a segment spans about 1.561 rad, so half a circle needs 2.01, that is 3 segments and 4
  // vertices. An infinite step spans pi/2, just one segment for the quarter circle. Coinciding
  // points and step 0 leave the start vertex alone.
  const std::vector<ArcCase> cases = {
      {"start equal to end", {0, 0}, {1, 0}, {1, 0}, 0.1, {{1, 0}}, 1},
      {"start equal to centre", {2, 3}, {2, 3}, {5, 5}, 0.1, {{2, 3}}, 1},
      {"step 0", {0, 0}, {1, 0}, {0, 1}, 0, {{1, 0}}, 1},
      {"negative step: the chord", {0, 0}, {1, 0}, {0, 1}, -0.1, {{1, 0}, {0, 1}}, 2},
      {"step larger than the radius", {0, 0}, {1, 0}, {-1, 0}, 100, {}, 4},
      {"end off the circle is kept", {0, 0}, {1, 0}, {1, 7}, 100, {{1, 0}, {1, 7}}, 2},
      {"infinite step: one segment", {0, 0}, {1, 0}, {0, 1}, inf, {{1, 0}, {0, 1}}, 2},
      // Half a circle with about one segment per 0.1 rad: 32 segments.
      {"half circle", {10, 10}, {11, 10}, {9, 10}, 0.1, {}, 33},
  };
  for (const auto& c : cases) {
    IMetric* m = _CreateArc(&c.c, &c.s, &c.e, c.step);
    ASSERT_NE(m, nullptr) << c.name;
    EXPECT_EQ(m->GetLocal(), 2) << c.name;
    EXPECT_EQ(m->GetPartCount(), 1) << c.name;
    EXPECT_EQ(m->GetVertexCount(), c.count) << c.name;
    if (!c.expected.empty()) {
      EXPECT_EQ(Vertices(m), c.expected) << c.name;
    }
    m->Release();
  }
}

TEST(Arc, RunsCounterClockwiseAlmostAFullCircle) {
  // The end lies just below the start. Clockwise the arc would be a sliver of 0.0001 rad;
  // counter-clockwise it is nearly the full circle.
  VERTEX c{0, 0}, s{1, 0}, e{1, -0.0001};
  IMetric* m = _CreateArc(&c, &s, &e, 0.1);
  ASSERT_NE(m, nullptr);
  double sweep = 2 * std::numbers::pi + std::atan2(-0.0001, 1);
  // About 6.28309 / 0.09967 = 63.04, so 64 segments and 65 vertices.
  int32_t n = int32_t(std::ceil(sweep / std::atan(0.1)));
  ASSERT_EQ(m->GetVertexCount(), n + 1);
  const VERTEX* v = m->GetVertices();
  EXPECT_GT(v[1].y, 0);                  // first step goes up, counter-clockwise
  EXPECT_LT(v[n / 2].x, -0.99);          // half way round: the far side
  EXPECT_LT(v[n - 1].y, 0);              // last inner vertex below the start
  auto b = Bound(m);
  // With 64 segments the vertices 16, 32 and 48 fall within about 0.0001 rad of the axes, so the
  // bound nearly touches the circle on these sides. The right side comes from the start vertex and
  // gets the tighter tolerance.
  EXPECT_NEAR(b[0], -1, 1e-3);
  EXPECT_NEAR(b[1], -1, 1e-3);
  EXPECT_NEAR(b[2], 1, 1e-12);
  EXPECT_NEAR(b[3], 1, 1e-3);
  m->Release();
}

TEST(Arc, RefusesArcsOfTooManyVerticesAndNonNumbers) {
  VERTEX c{0, 0}, s{1, 0}, e{0, 1};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A quarter circle with a step of 1e-9 would need 1.57e9 segments.
  EXPECT_EQ(_CreateArc(&c, &s, &e, 1e-9), nullptr);
  EXPECT_EQ(_CreateArc(&c, &s, &e, nan), nullptr);
  VERTEX bad{nan, 0};
  // A coordinate that is not a number is refused just like such a step.
  EXPECT_EQ(_CreateArc(&c, &bad, &e, 0.1), nullptr);
  EXPECT_EQ(_CreateArc(nullptr, &s, &e, 0.1), nullptr);
  EXPECT_EQ(_CreateArc(&c, nullptr, &e, 0.1), nullptr);
  EXPECT_EQ(_CreateArc(&c, &s, nullptr, 0.1), nullptr);
  // A tenth of the cap is made; a fifth more than the cap is not.
  VERTEX big_s{1e6, 0}, big_e{0, 1e6};
  // The angle per segment at which a quarter circle would use exactly kMaxArcSegments.
  const double per_segment = (std::numbers::pi / 2) / kMaxArcSegments;
  // The tangent times the radius undoes the arc tangent, so the step spans ten such angles and the
  // arc needs a tenth of the cap. Rounding may add or lose a segment, hence the tolerance of 2
  // below.
  IMetric* m = _CreateArc(&c, &big_s, &big_e, 1e6 * std::tan(per_segment * 10));
  ASSERT_NE(m, nullptr);
  EXPECT_NEAR(m->GetVertexCount(), kMaxArcSegments / 10 + 1, 2);
  m->Release();
  EXPECT_EQ(_CreateArc(&c, &big_s, &big_e, 1e6 * std::tan(per_segment / 1.2)), nullptr);
}

TEST(Arc, FoundOnlyUnderItsUnderscoreName) {
  const char* bin = std::getenv("LS_BIN_DIR");
  std::string path = std::string(bin ? bin : ".") + "/libgeokern.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Arc = IMetric* (*)(const VERTEX*, const VERTEX*, const VERTEX*, double);
  auto arc = reinterpret_cast<Arc>(dlsym(lib, "_CreateArc"));
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(dlsym(lib, "CreateArc"), nullptr);
  VERTEX c{0, 0}, s{1, 0}, e{0, 1};
  IMetric* m = arc(&c, &s, &e, 0.1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetVertexCount(), 17);
  // The object must go before dlclose, since the code that destroys it lives in the library.
  EXPECT_EQ(m->Release(), 0);
  dlclose(lib);
}

// ---------------------------------------------------------------------------
// Editing the geometry

TEST(Metric, AddPartsAndPoints) {
  TMetric* m = NewMetric();
  EXPECT_EQ(m->GetLocal(), -1);
  // Without vertices the bound is all zeros, which cannot be told from a single vertex at the
  // origin by the bound alone.
  EXPECT_EQ(Bound(m), (std::vector<double>{0, 0, 0, 0}));
  const VERTEX a[] = {{5, 6}, {7, 8}};
  EXPECT_EQ(m->AddPart(a, 0), -1);
  EXPECT_EQ(m->AddPart(nullptr, 2), -1);
  EXPECT_EQ(m->GetPartCount(), 0);
  // The bound of the first part starts from its first vertex, not from 0.
  EXPECT_EQ(m->AddPart(a, 2), 0);
  EXPECT_EQ(Bound(m), (std::vector<double>{5, 6, 7, 8}));
  const VERTEX b[] = {{1, 9}};
  EXPECT_EQ(m->AddPart(b, 1), 1);
  EXPECT_EQ(Bound(m), (std::vector<double>{1, 6, 7, 9}));

  const VERTEX p[] = {{10, 0}, {11, 1}};
  // The returned count is also the index of the first new vertex within its part. The two vertices
  // go in ahead of part 1, whose start moves from 2 to 4.
  EXPECT_EQ(m->AddPoints(0, p, 2), 2);  // former count of part 0
  EXPECT_EQ(m->AddPoints(2, p, 2), -1);
  EXPECT_EQ(m->AddPoints(-1, p, 2), -1);
  EXPECT_EQ(m->AddPoints(0, p, 0), -1);
  EXPECT_EQ(m->AddPoints(0, nullptr, 1), -1);
  EXPECT_EQ(Vertices(m), (Pts{{5, 6}, {7, 8}, {10, 0}, {11, 1}, {1, 9}}));
  EXPECT_EQ(Sizes(m), (std::vector<int32_t>{4, 1}));
  EXPECT_EQ(Starts(m), (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(Bound(m), (std::vector<double>{1, 0, 11, 9}));
  EXPECT_EQ(m->GetPartVertices(1)->y, 9);
  EXPECT_EQ(m->GetPartVertices(2), nullptr);
  EXPECT_EQ(m->GetPartVertices(-1), nullptr);

  // The object's own vertices as the source, while the array has to grow.
  for (int i = 0; i < 6; ++i) ASSERT_GE(m->AddPoints(1, m->GetVertices(), m->GetVertexCount()), 0);
  // Each of the six rounds appends the whole array to part 1 and so doubles it: 5 * 2^6 = 320. The
  // source pointer is into the array being enlarged, so the vertices must survive a move of the
  // storage.
  EXPECT_EQ(m->GetVertexCount(), 5 * 64);
  // Part 1 still starts with its own {1, 9}; the next vertex is the first one copied, {5, 6}.
  EXPECT_EQ(m->GetPartVertices(1)[1].x, 5);
  EXPECT_GE(m->AddPart(m->GetVertices(), m->GetVertexCount()), 0);
  EXPECT_EQ(m->GetVertexCount(), 5 * 128);
  m->Release();
}

TEST(Metric, DeletePointsAndParts) {
  TMetric* m = NewMetric();
  const VERTEX five[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
  EXPECT_GE(m->AddPart(five, 5), 0);

  EXPECT_FALSE(m->DeletePoints(0, 5, 6));   // first not below the size
  EXPECT_FALSE(m->DeletePoints(0, 3, 2));   // last below first
  EXPECT_FALSE(m->DeletePoints(1, 0, 0));   // no such part
  EXPECT_FALSE(m->DeletePoints(0, -5, -2)); // wholly before the part
  EXPECT_EQ(m->GetVertexCount(), 5);
  // Both ends of the range are inclusive and are clipped to the part: 2 to 100 means 2 to 4 here
  // and leaves two vertices.
  EXPECT_TRUE(m->DeletePoints(0, 2, 100));
  EXPECT_EQ(Vertices(m), (Pts{{0, 0}, {1, 1}}));
  EXPECT_EQ(Bound(m), (std::vector<double>{0, 0, 1, 1}));
  // Clipped to 0 to 0, so one vertex goes, and the bound must shrink with it.
  EXPECT_TRUE(m->DeletePoints(0, -3, 0));
  EXPECT_EQ(Vertices(m), (Pts{{1, 1}}));
  EXPECT_EQ(Bound(m), (std::vector<double>{1, 1, 1, 1}));
  // A part that loses its last vertex is removed, not kept with size 0.
  EXPECT_TRUE(m->DeletePoints(0, 0, 0));  // the whole part goes
  EXPECT_EQ(m->GetPartCount(), 0);
  EXPECT_EQ(Bound(m), (std::vector<double>{0, 0, 0, 0}));

  const VERTEX p1[] = {{0, 0}, {1, 0}}, p2[] = {{9, 9}, {9, 8}, {8, 8}}, p3[] = {{2, 2}};
  EXPECT_GE(m->AddPart(p1, 2), 0);
  EXPECT_GE(m->AddPart(p2, 3), 0);
  EXPECT_GE(m->AddPart(p3, 1), 0);
  EXPECT_FALSE(m->DeletePart(3));
  EXPECT_FALSE(m->DeletePart(-1));
  EXPECT_TRUE(m->DeletePart(1));
  // Part 2 becomes part 1 and its start drops from 5 to 2, because the three deleted vertices are
  // closed up.
  EXPECT_EQ(Starts(m), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(Sizes(m), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(Vertices(m), (Pts{{0, 0}, {1, 0}, {2, 2}}));
  // The maximum falls from 9 to 2, so a deletion has to recompute the bound and not merely extend
  // the old one.
  EXPECT_EQ(Bound(m), (std::vector<double>{0, 0, 2, 2}));
  m->Release();
}

TEST(Metric, InsertPointsReportsWhatHappened) {
  TMetric* m = NewMetric();
  const VERTEX p1[] = {{0, 0}, {1, 0}, {2, 0}}, p2[] = {{5, 5}};
  EXPECT_GE(m->AddPart(p1, 3), 0);
  EXPECT_GE(m->AddPart(p2, 1), 0);
  const VERTEX ins[] = {{-7, 3}, {-8, 4}};
  // Nothing inserted: false, and nothing changed.
  EXPECT_FALSE(m->InsertPoints(0, 3, ins, 2));  // index equal to the size
  // Since an index equal to the size is refused too, vertices can be put at the end of a part with
  // AddPoints but not with this call.
  EXPECT_FALSE(m->InsertPoints(0, -1, ins, 2));
  EXPECT_FALSE(m->InsertPoints(2, 0, ins, 2));
  EXPECT_FALSE(m->InsertPoints(0, 0, ins, 0));
  EXPECT_FALSE(m->InsertPoints(0, 0, nullptr, 2));
  EXPECT_EQ(m->GetVertexCount(), 4);

  EXPECT_TRUE(m->InsertPoints(0, 1, ins, 2));
  // The new vertices go in front of the one at index 1 and keep their order; part 1 moves from
  // start 3 to 5.
  EXPECT_EQ(Vertices(m), (Pts{{0, 0}, {-7, 3}, {-8, 4}, {1, 0}, {2, 0}, {5, 5}}));
  EXPECT_EQ(Sizes(m), (std::vector<int32_t>{5, 1}));
  EXPECT_EQ(Starts(m), (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(Bound(m), (std::vector<double>{-8, 0, 5, 5}));
  // From its own vertices.
  EXPECT_TRUE(m->InsertPoints(1, 0, m->GetVertices(), m->GetVertexCount()));
  // All six vertices are inserted before the single one of part 1, making twelve. Index 1 of that
  // part is then the second vertex copied, {-7, 3}, even though the source was being shifted or
  // moved meanwhile.
  EXPECT_EQ(m->GetVertexCount(), 12);
  EXPECT_EQ(m->GetPartVertices(1)[1].x, -7);
  m->Release();
}

TEST(Metric, SetAssignAndClear) {
  TMetric* m = NewMetric();
  const VERTEX v[] = {{1, 2}, {3, 4}, {5, 6}, {-1, 0}};
  // The vertex count is the sum of the sizes, here 4. An empty part is accepted and has the same
  // start, 3, as the part after it.
  const int32_t sizes[] = {3, 0, 1};
  ASSERT_TRUE(m->Set(3, v, sizes, 3));
  EXPECT_EQ(m->GetLocal(), 3);
  EXPECT_EQ(Starts(m), (std::vector<int32_t>{0, 3, 3}));
  EXPECT_EQ(Bound(m), (std::vector<double>{-1, 0, 5, 6}));

  const int32_t negative[] = {3, -1};
  // The first size is valid and the second is not, so the sizes must be checked before the old
  // geometry is replaced.
  EXPECT_FALSE(m->Set(2, v, negative, 2));
  EXPECT_FALSE(m->Set(2, nullptr, sizes, 3));
  EXPECT_FALSE(m->Set(2, v, nullptr, 1));
  EXPECT_FALSE(m->Set(2, v, sizes, -1));
  EXPECT_EQ(m->GetVertexCount(), 4);  // unchanged by refused calls

  TMetric* other = NewMetric();
  ASSERT_TRUE(other->Assign(m));
  EXPECT_EQ(Vertices(other), Vertices(m));
  EXPECT_EQ(Sizes(other), Sizes(m));
  EXPECT_EQ(other->GetLocal(), 3);
  EXPECT_FALSE(other->Assign(nullptr));
  // Assigning an object to itself must not clear the source before copying it; other, filled
  // earlier, serves as the reference.
  ASSERT_TRUE(m->Assign(m));  // itself
  EXPECT_EQ(Vertices(m), Vertices(other));
  EXPECT_EQ(Sizes(m), Sizes(other));

  // Null arrays are accepted when there are no parts, and the call then empties the geometry.
  EXPECT_TRUE(m->Set(1, nullptr, nullptr, 0));
  EXPECT_EQ(m->GetPartCount(), 0);
  EXPECT_EQ(Bound(m), (std::vector<double>{0, 0, 0, 0}));

  other->SetLocal(4);
  EXPECT_EQ(other->GetLocal(), 4);
  other->Clear();
  EXPECT_EQ(other->GetLocal(), -1);
  EXPECT_EQ(other->GetVertexCount(), 0);
  EXPECT_EQ(other->GetPartCount(), 0);
  EXPECT_EQ(Bound(other), (std::vector<double>{0, 0, 0, 0}));
  // Recomputing the bound without vertices must give zeros again, not the starting values of a
  // minimum and maximum search.
  other->UpdateBound();
  EXPECT_EQ(Bound(other), (std::vector<double>{0, 0, 0, 0}));
  // A null output pointer has to be tolerated; the test passes by not crashing.
  m->GetBound(nullptr);
  m->Release();
  other->Release();
}

TEST(Metric, ReferenceCount) {
  TMetric* m = NewMetric();
  // AddRef and Release both return the count after the change, so the final 0 marks the
  // destruction.
  EXPECT_EQ(m->AddRef(), 1);
  EXPECT_EQ(m->AddRef(), 2);
  EXPECT_EQ(m->Release(), 1);
  EXPECT_EQ(m->Release(), 0);
}

TEST(Metric, AngleHelpers) {
  const double pi = std::numbers::pi;
  // The arguments are the x and y differences, and the angle runs counter-clockwise from the
  // positive x axis in the range from 0 up to 2 pi. Straight down is therefore 3 pi / 2 and not
  // -pi / 2, and a zero vector gives 0.
  EXPECT_EQ(topo::Direction(0, 2), pi / 2);
  EXPECT_EQ(topo::Direction(0, -2), 3 * pi / 2);
  EXPECT_EQ(topo::Direction(0, 0), 0);
  EXPECT_EQ(topo::Direction(3, 0), 0);
  EXPECT_EQ(topo::Direction(-3, 0), pi);
  EXPECT_DOUBLE_EQ(topo::Direction(1, -1), 7 * pi / 4);
  // Whole turns are added or removed until the angle falls in that range: 5 pi less two turns is
  // pi, and -5 pi / 2 plus two turns is 3 pi / 2.
  EXPECT_DOUBLE_EQ(topo::NormalizeAngle(5 * pi), pi);
  EXPECT_DOUBLE_EQ(topo::NormalizeAngle(-pi / 2), 3 * pi / 2);
  EXPECT_DOUBLE_EQ(topo::NormalizeAngle(-5 * pi / 2), 3 * pi / 2);
}

}  // namespace
