// Random pairs of areas against values GEOS computed for the same pairs
// (tools/overlay_reference.py makes the table with the same generator).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/GeomUnit.h"

namespace {

struct RefRow {
  int seed;
  double area[3];
  int polys[3];
  int holes[3];
};

// One row of either table. v[0] is the seed, then come three values for each operation op: the
// area in v[1 + 3 * op], the polygons in v[2 + 3 * op] and the holes in v[3 + 3 * op]. Op 2
// therefore ends at v[9], the last element.
struct RawRow {
  double v[10];
};

const RawRow kRaw[] = {
#include "overlay_geos_reference.inc"
};

const RawRow kCoarse[] = {
#include "overlay_geos_coarse.inc"
};

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    // SplitMix64. The unsigned sums and products wrap modulo 2^64, and the tables hold only for
    // this exact sequence: another constant or shift gives other shapes for the same seed.
    s_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = s_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int64_t Int(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1)); }

 private:
  uint64_t s_;
};

struct IP {
  int64_t x, y;
};
// 0 for directions from 0 up to but not including 180 degrees, 1 for the rest.
int Half(const IP& p) { return (p.y > 0 || (p.y == 0 && p.x > 0)) ? 0 : 1; }

std::vector<TPointDouble> Ring(Rng& rng, int64_t cx, int64_t cy, int64_t r) {
  const int n = static_cast<int>(rng.Int(5, 20));
  std::vector<IP> pts;
  while (static_cast<int>(pts.size()) < n) {
    const int64_t dx = rng.Int(-r, r), dy = rng.Int(-r, r);
    const int64_t d2 = dx * dx + dy * dy;
    // Keeps points between r / 3 and r from the centre. For r = 32 the squared distance must be
    // 114 to 1024. A rejected draw has still used two random numbers.
    if (d2 > r * r || 9 * d2 < r * r) continue;
    // A second point on the same ray would tie in the angular sort below; one straight opposite
    // has a negative dot product and is accepted.
    bool dup = false;
    for (const IP& q : pts)
      if (dx * q.y - dy * q.x == 0 && dx * q.x + dy * q.y > 0) dup = true;
    if (!dup) pts.push_back(IP{dx, dy});
  }
  // The cross product orders two directions only within a half turn, so the halves are compared
  // first.
  std::sort(pts.begin(), pts.end(), [](const IP& a, const IP& b) {
    if (Half(a) != Half(b)) return Half(a) < Half(b);
    return a.x * b.y - a.y * b.x > 0;
  });
  std::vector<TPointDouble> out;
  for (const IP& p : pts) out.push_back(TPointDouble{(cx + p.x) / 16.0, (cy + p.y) / 16.0});
  return out;
}

void Area(Rng& rng, int64_t cx, int64_t cy, int64_t rmin, int64_t rmax, TPolyMetric& m) {
  m.ClearAll();
  const int64_t r = rng.Int(rmin, rmax);
  auto outer = Ring(rng, cx, cy, r);
  ASSERT_TRUE(m.AddSubObj(outer.data(), static_cast<int>(outer.size())));
  if (rng.Int(0, 2) == 0) {
    // Hole vertices stay within r / 4 and outer vertices at r / 3 or more, yet an outer edge may
    // pass nearer the centre, so the hole may cross it.
    auto hole = Ring(rng, cx, cy, r / 4);
    ASSERT_TRUE(m.AddSubObj(hole.data(), static_cast<int>(hole.size())));
  }
}

// Coarse pairs are small on the grid of 1/16, so that vertices often lie on
// the other boundary and edges overlap.
void Pair(int seed, bool coarse, TPolyMetric& a, TPolyMetric& b) {
  const int64_t rmin = coarse ? 32 : 200, rmax = coarse ? 64 : 1000, spread = coarse ? 64 : 1000;
  Rng rng(static_cast<uint64_t>(seed));
  const int64_t cx = rng.Int(0, 2000), cy = rng.Int(0, 2000);
  Area(rng, cx, cy, rmin, rmax, a);
  const int64_t bx = cx + rng.Int(-spread, spread);
  const int64_t by = cy + rng.Int(-spread, spread);
  Area(rng, bx, by, rmin, rmax, b);
}

struct Stats {
  double area = 0;
  int polys = 0, holes = 0;
  bool oriented = true, closed = true;
};

Stats Measure(TCrossPolyPolygonM& cp) {
  Stats s;
  for (int i = 1; i <= cp.Results().Count(); ++i) {
    TAttrMetric* m = cp.Results().GetVal(i);
    ++s.polys;
    for (int k = 1; k <= m->CountPoly(); ++k) {
      const TPointAttr* p = m->GetPointerToSubObj(k);
      const int c = m->GetArrCountVal(k);
      const double a = CalcAreaAttrPoints(p, c);
      // Outer rings must have a non-positive area, holes a non-negative one. Negated below, an
      // outer ring of -100 and a hole of 20 sum to 80.
      if (k == 1 ? a > 0 : a < 0) s.oriented = false;
      // A closed triangle takes four entries. The count test comes first, so p[c - 1] is not read
      // for an empty ring.
      if (c < 4 || p[0].X != p[c - 1].X || p[0].Y != p[c - 1].Y) s.closed = false;
      s.area += -a;
      if (k > 1) ++s.holes;
    }
  }
  return s;
}

int CheckTable(const RawRow* rows, size_t count, bool coarse) {
  TCrossPolyPolygonM cp;
  TPolyMetric a, b;
  int checked = 0;
  for (size_t k = 0; k < count; ++k) {
    const RawRow& raw = rows[k];
    const int seed = static_cast<int>(raw.v[0]);
    for (int op = 0; op < 3; ++op) {
      Pair(seed, coarse, a, b);
      EXPECT_TRUE(cp.SetIsxMetric(a));
      EXPECT_TRUE(cp.SetProMetric(b));
      int code = -1;
      bool ok = op == 0 ? cp.InsidePolyPolygon(code) : op == 1 ? cp.OutsidePolyPolygon(code) : cp.UnionPolyPolygon(code);
      EXPECT_TRUE(ok) << "seed " << seed << " op " << op << " code " << code;
      const Stats s = Measure(cp);
      const double ref = raw.v[1 + 3 * op];
      // The error is relative, but absolute below an area of 1: a reference of 5000 allows 5e-6,
      // an empty result 1e-9.
      const double scale = std::max(1.0, std::fabs(ref));
      EXPECT_LE(std::fabs(s.area - ref) / scale, 1e-9) << "seed " << seed << " op " << op << " " << s.area << " vs " << ref;
      EXPECT_EQ(s.polys, static_cast<int>(raw.v[2 + 3 * op])) << "seed " << seed << " op " << op;
      EXPECT_EQ(s.holes, static_cast<int>(raw.v[3 + 3 * op])) << "seed " << seed << " op " << op;
      EXPECT_TRUE(s.oriented) << "seed " << seed << " op " << op;
      EXPECT_TRUE(s.closed) << "seed " << seed << " op " << op;
      ++checked;
    }
    if (::testing::Test::HasFailure()) break;
  }
  return checked;
}

TEST(OverlayRandom, AgreesWithGeosOnThousandPairs) {
  // 1000 rows by 3 operations; a shorter table or an early break shows up as a smaller count.
  EXPECT_EQ(CheckTable(kRaw, std::size(kRaw), false), 3000);
}

TEST(OverlayRandom, AgreesWithGeosOnCoarseGridPairs) {
  EXPECT_EQ(CheckTable(kCoarse, std::size(kCoarse), true), 900);
}

}  // namespace
