// baseline: geos boost
// targets: ls_selops
// The pairwise searches of the selection pages on one map of 10,000
// enclosing areas (a 100 x 100 grid of 24-vertex rings, 1 km apart) and
// 1,000,000 point objects (random; every 20th a twin 0.5 m from an earlier
// point): objects inside objects (full inclusion) against a GEOS STRtree of
// the areas with prepared-geometry contains; duplicate points (Eps 1 m,
// same code) against a Boost.Geometry R-tree radius query; duplicate lines
// among 10^4 and 10^5 selected lines (every 20th a copy 0.3 m away), whose
// growth is to stay near linear. Each side's first, untimed pass gives the
// count and the sum of the record numbers found; the two sides must agree
// and every timed pass must repeat its first.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/geometry/GeometrySearch.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;

constexpr int kGrid = 100, kRing = 24, kPoints = 1000000;
// Radius 420 in a 1000 m cell leaves 160 m between neighbouring rings, so a point lies in at most
// one area. A larger radius could make areas overlap.
constexpr double kCell = 1000, kRadius = 420, kX0 = 5000000, kY0 = 7000000;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

// An order-free digest of a result: two searches that find the same records in a different order
// compare equal, and equal counts of different records still differ unless their sums coincide.
struct TFound {
  int64_t Count = 0, Sum = 0;
  bool operator!=(const TFound& o) const { return Count != o.Count || Sum != o.Sum; }
};

// Reads the result a search left in the global SelObjects, whose items count from 1. It must run
// before the next search changes the selection.
TFound Selected() {
  TFound f;
  f.Count = SelObjects->Count();
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) f.Sum += SelObjects->GetVal(i).X;
  return f;
}

// Ring i sits in column i % 100 and row i / 100: i = 205 gives column 5, row 2, centre (5,005,500,
// 7,002,500). Odd vertices are drawn in to 336 m, which makes a star, and the closing vertex
// brings the ring to 25 points.
std::vector<TPointDouble> Ring(int i) {
  const double cx = kX0 + (i % kGrid + 0.5) * kCell, cy = kY0 + (i / kGrid + 0.5) * kCell;
  std::vector<TPointDouble> r;
  for (int k = 0; k < kRing; ++k) {
    const double a = 2 * M_PI * k / kRing, rr = kRadius * (k % 2 ? 0.8 : 1.0);
    r.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
  }
  r.push_back(r.front());
  return r;
}

std::vector<TPointDouble> Points() {
  // The fixed seed gives the same points in each run, so the digests can be compared between runs.
  std::mt19937_64 rng(41);
  std::uniform_real_distribution<double> u(0, kGrid * kCell);
  std::vector<TPointDouble> p;
  for (int i = 0; i < kPoints; ++i) {
    // Index 19 copies index 12, 39 copies 32: the source is always a random point, never itself a
    // twin. Random points may also fall within 1 m of each other, so the number of duplicates is
    // not simply kPoints / 20.
    if (i % 20 == 19)
      p.push_back({p[size_t(i - 7)].X + 0.5, p[size_t(i - 7)].Y});
    else
      p.push_back({kX0 + u(rng), kY0 + u(rng)});
  }
  return p;
}

// Lines of 10 vertices, every 20th a copy of the one before, 0.3 m away.
std::vector<std::vector<TPointDouble>> Lines(int n) {
  std::mt19937_64 rng(n);
  // The side grows with the square root of n, which keeps 3600 square metres per line: 6000 m for
  // 10,000 lines, about 18,974 m for 100,000. Density stays equal, so the times of the two sizes
  // show how the search itself grows.
  const double side = std::sqrt(double(n)) * 60;
  std::uniform_real_distribution<double> u(0, side), d(-6, 6);
  std::vector<std::vector<TPointDouble>> out;
  for (int i = 0; i < n; ++i) {
    std::vector<TPointDouble> l;
    if (i % 20 == 19) {
      l = out.back();
      for (TPointDouble& p : l) p.Y += 0.3;
    } else {
      // Braced initialisers are evaluated left to right, so X is drawn before Y and the sequence
      // is reproducible.
      l.push_back({kX0 + u(rng), kY0 + u(rng)});
      for (int k = 1; k < 10; ++k) l.push_back({l.back().X + 5 + d(rng), l.back().Y + d(rng)});
    }
    out.push_back(std::move(l));
  }
  return out;
}

void AddObj(ISFFile* SF, const char* Code, int32_t Loc, const std::vector<TPointDouble>& P) {
  TPolyMetric m;
  if (!m.AddSubObj(P.data(), int(P.size()))) Fail("AddSubObj");
  if (!SF->AddObjToMem(Code, Loc, nullptr, nullptr, &m, nullptr)) Fail("AddObjToMem");
}

std::string TempDir() {
  const std::string p = "/tmp/ls_bench_selgeometry_" + std::to_string(::getpid());
  std::filesystem::create_directories(p);
  return p;
}

// Owns the global objects, the scratch folder and the points map. Dir and Pts are initialised
// before the constructor's body, which needs both.
struct Data {
  std::string Dir = TempDir();
  std::vector<TPointDouble> Pts = Points();
  Data() {
    CreateGlobalObjects();
    MetricCoords = true;
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    const std::string map = Dir + "/points.sf";
    if (!sf->NewMap(map.c_str())) Fail("NewMap");
    // The order of writing fixes the record numbers: areas take 1 to 10,000 and point i takes
    // 10,001 + i. GeosInside and BoostDupPoints compute their sums from this, so another order or
    // an extra object breaks the comparison.
    for (int i = 0; i < kGrid * kGrid; ++i) AddObj(sf, "31120000", 3, Ring(i));
    for (const TPointDouble& p : Pts) AddObj(sf, "11000000", 1, {p});
    if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(map.c_str())) Fail("saving");
    FreeSFFile(sf);
  }
  ~Data() {
    FreeGlobalObjects();
    std::filesystem::remove_all(Dir);
  }
  // Makes the named map the only one in the project, in slot 1. The old slots are closed while
  // Count still tells how many there are.
  void Open(const std::string& Name) {
    for (int k = 1; k <= Project.Count; ++k) Project.ElProject[k].SFFile->Close();
    Project.Count = 1;
    TElProject& el = Project.ElProject[1];
    int32_t err = 0;
    if (!el.SFFile->Open((Dir + "/" + Name).c_str(), false, err)) Fail("Open " + Name);
    el.SFFileOpen = el.SFFileVisible = true;
  }
};

// Built on first use and shared by all benchmarks here, so the million points are generated and
// written once, outside the timed loops.
Data& TheData() {
  static Data d;
  return d;
}

TFound OursInside() {
  SelectObjectsInsideObjects("3*", "1*", "*", true);
  return Selected();
}

// Points in walk order, tried against the tree's candidate areas.
TFound GeosInside(const Data& d) {
  GEOSContextHandle_t h = GEOS_init_r();
  std::vector<GEOSGeometry*> areas;
  std::vector<const GEOSPreparedGeometry*> prep;
  GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
  for (int i = 0; i < kGrid * kGrid; ++i) {
    const std::vector<TPointDouble> r = Ring(i);
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(h, unsigned(r.size()), 2);
    for (size_t k = 0; k < r.size(); ++k) GEOSCoordSeq_setXY_r(h, s, unsigned(k), r[k].X, r[k].Y);
    areas.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, s), nullptr, 0));
    prep.push_back(GEOSPrepare_r(h, areas.back()));
    // The tree item is the area's index cast to a pointer, not an address; the query callback
    // casts it back to find the prepared geometry.
    GEOSSTRtree_insert_r(h, tree, areas.back(), reinterpret_cast<void*>(intptr_t(i)));
  }
  // The query takes a plain C callback, so the lambda cannot capture, and its state travels
  // through this struct.
  struct Q {
    GEOSContextHandle_t h;
    const std::vector<const GEOSPreparedGeometry*>* prep;
    GEOSGeometry* pt;
    bool in;
  } q{h, &prep, nullptr, false};
  TFound f;
  const int32_t first = kGrid * kGrid;
  for (size_t i = 0; i < d.Pts.size(); ++i) {
    q.pt = GEOSGeom_createPointFromXY_r(h, d.Pts[i].X, d.Pts[i].Y);
    q.in = false;
    GEOSSTRtree_query_r(
        h, tree, q.pt,
        [](void* item, void* data) {
          auto* s = static_cast<Q*>(data);
          // The tree offers candidates by bounding box only, and the exact test decides. Once an
          // area contains the point, the remaining candidates are skipped. Comparing with 1 keeps
          // the library's error value 2 from counting as a hit.
          if (!s->in && GEOSPreparedContains_r(s->h, (*s->prep)[size_t(intptr_t(item))], s->pt) == 1) s->in = true;
        },
        &q);
    if (q.in) {
      ++f.Count;
      f.Sum += first + int64_t(i) + 1;
    }
    GEOSGeom_destroy_r(h, q.pt);
  }
  GEOSSTRtree_destroy_r(h, tree);
  // Prepared geometries refer to their areas and go first. The coordinate sequences and rings need
  // no freeing, as each polygon took them over.
  for (const GEOSPreparedGeometry* p : prep) GEOSPreparedGeom_destroy_r(h, p);
  for (GEOSGeometry* a : areas) GEOSGeom_destroy_r(h, a);
  GEOS_finish_r(h);
  return f;
}

TFound OursDupPoints() {
  // The count passed back in n is not used; the result is taken from the selection, as for the
  // other searches.
  int32_t n = 0;
  FindDuplicatePoints(true, false, true, n, false, 1.0);
  return Selected();
}

// Points in index order; each not yet taken takes the untaken ones within
// 1 m (not itself).
TFound BoostDupPoints(const Data& d) {
  using Item = std::pair<BPoint, int32_t>;
  std::vector<Item> items;
  for (size_t i = 0; i < d.Pts.size(); ++i) items.push_back({BPoint(d.Pts[i].X, d.Pts[i].Y), int32_t(i)});
  bgi::rtree<Item, bgi::rstar<16>> tree(items.begin(), items.end());
  std::vector<char> taken(d.Pts.size(), 0);
  std::vector<Item> hits;
  TFound f;
  const int32_t first = kGrid * kGrid;
  for (size_t i = 0; i < d.Pts.size(); ++i) {
    // A taken point takes no others, so the outcome depends on index order: with points at 0, 0.8
    // and 1.6 m on a line, in that order, the first takes the second and the third stays untaken.
    if (taken[i]) continue;
    const TPointDouble p = d.Pts[i];
    hits.clear();
    // The box reaches 1.41 m at its corners; the distance test below cuts it to the 1 m circle.
    // Codes need no test, since all points share one.
    tree.query(bgi::intersects(BBox(BPoint(p.X - 1, p.Y - 1), BPoint(p.X + 1, p.Y + 1))), std::back_inserter(hits));
    for (const Item& it : hits) {
      const size_t j = size_t(it.second);
      if (j == i || taken[j] || std::hypot(d.Pts[j].X - p.X, d.Pts[j].Y - p.Y) > 1.0) continue;
      taken[j] = 1;
      ++f.Count;
      f.Sum += first + int64_t(j) + 1;
    }
  }
  return f;
}

template <class F, class G>
void Run(benchmark::State& state, F&& Pass, G&& Other, const char* What) {
  const TFound first = Pass(), other = Other();
  // The message shows counts only; if they are equal, the sums of the record numbers differ.
  if (first != other)
    Fail(std::string(What) + ": " + std::to_string(first.Count) + " found, the other side " +
         std::to_string(other.Count));
  for (auto _ : state)
    if (Pass() != first) Fail(std::string(What) + " differs between passes");
  state.counters["found"] = double(first.Count);
  state.counters["digest"] = double(first.Sum);
}

void BM_InsideObjects(benchmark::State& state) {
  Data& d = TheData();
  d.Open("points.sf");
  Run(state, OursInside, [&] { return GeosInside(d); }, "inside");
}
void BM_GeosSTRtreePreparedContains(benchmark::State& state) {
  Data& d = TheData();
  // The map is needed here too, because the untimed check runs our search on the open project.
  d.Open("points.sf");
  Run(state, [&] { return GeosInside(d); }, OursInside, "GEOS inside");
}
void BM_DuplicatePoints(benchmark::State& state) {
  Data& d = TheData();
  d.Open("points.sf");
  Run(state, OursDupPoints, [&] { return BoostDupPoints(d); }, "duplicate points");
}
void BM_BoostRtreeRadius(benchmark::State& state) {
  Data& d = TheData();
  d.Open("points.sf");
  Run(state, [&] { return BoostDupPoints(d); }, OursDupPoints, "Boost duplicate points");
}

// The share of the map walk in the point searches: one pass over the
// objects reading each one's geometry (select by point count).
void BM_WalkReadingGeometries(benchmark::State& state) {
  Data& d = TheData();
  d.Open("points.sf");
  for (auto _ : state) SelectByPointCount(1, 1, false);
  state.counters["found"] = double(SelObjects->Count());
}

void BM_DuplicateLines(benchmark::State& state) {
  Data& d = TheData();
  const int n = int(state.range(0));
  const std::string name = "lines" + std::to_string(n) + ".sf";
  // The function may be entered several times for one size while the iteration count is settled;
  // the file is written only the first time.
  if (!std::filesystem::exists(d.Dir + "/" + name)) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    const std::string map = d.Dir + "/" + name;
    if (!sf->NewMap(map.c_str())) Fail("NewMap");
    for (const auto& l : Lines(n)) AddObj(sf, "31410000", 2, l);
    if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(map.c_str())) Fail("saving");
    FreeSFFile(sf);
  }
  d.Open(name);
  auto pass = [] {
    SelectDuplicateLines(false, 1.0);
    return Selected();
  };
  const TFound first = pass();
  // Every 20th line and the one before it.
  if (first.Count < n / 20 * 2) Fail("duplicate lines: " + std::to_string(first.Count) + " found");
  for (auto _ : state)
    if (pass() != first) Fail("duplicate lines differ between passes");
  state.counters["found"] = double(first.Count);
  state.counters["lines"] = n;
}

}  // namespace

BENCHMARK(BM_InsideObjects)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GeosSTRtreePreparedContains)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DuplicatePoints)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BoostRtreeRadius)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_WalkReadingGeometries)->Unit(benchmark::kMillisecond)->MinTime(2);
// Near-linear growth shows as about ten times the time for the larger size.
BENCHMARK(BM_DuplicateLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2);
LS_BENCHMARK_MAIN();
