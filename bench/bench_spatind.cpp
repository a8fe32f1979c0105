// baseline: boost
// The point-number grid index against boost::geometry's R-tree on the same
// points: building, 1,000,000 nearest-point queries and 100,000 box
// queries. The grid is built with 10 points a frame and searched with an
// expansion of one frame; its box answers (whole frames) are cut to the box
// by the points' coordinates so that both sides return the same points.
// The nearest queries run over 10^4, 10^5 and 10^6 points, each size the
// grid and then the tree; each side labels its run with the number of
// answers and a digest of the answers in query order, so that a change of
// the index can be shown to return the same points. Each "Total" benchmark
// is build plus queries over 10^6 points; the others time one phase.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/SpatIndMod.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

constexpr int kPoints = 1000000;
constexpr int kNearest = 1000000;
constexpr int kBoxes = 100000;
constexpr double kSide = 100000;  // metres
constexpr double kBox = 1000;

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BPoint, int32_t>;
using RTree = bgi::rtree<BValue, bgi::quadratic<16>>;

// The first n points of one sequence: every size spreads its points over
// the same square.
const std::vector<TPointDouble>& Points(int n = kPoints) {
  static std::map<int, std::vector<TPointDouble>> sets;
  auto& v = sets[n];
  if (v.empty()) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0, kSide);
    v.resize(size_t(n));
    for (auto& q : v) q = {u(rng), u(rng)};
  }
  return v;
}

const std::vector<TPointDouble>& Queries() {
  static const std::vector<TPointDouble> p = [] {
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(0, kSide);
    std::vector<TPointDouble> v(kNearest);
    for (auto& q : v) q = {u(rng), u(rng)};
    return v;
  }();
  return p;
}

// False when a point or the grid was refused.
bool BuildGrid(TSpatIndMod& ind, int n = kPoints) {
  const auto& pts = Points(n);
  ind.Clear();
  ind.SetMemForPoints(uint32_t(n));
  for (int i = 0; i < n; ++i)
    if (!ind.AddPoint(pts[size_t(i)], i + 1, 1)) return false;
  return ind.FormFrames(10);
}

void BuildTree(RTree& tree, int n = kPoints) {
  const auto& pts = Points(n);
  std::vector<BValue> vals;
  vals.reserve(size_t(n));
  for (int i = 0; i < n; ++i) vals.emplace_back(BPoint(pts[size_t(i)].X, pts[size_t(i)].Y), i + 1);
  RTree t(vals.begin(), vals.end());  // packed (bulk-loaded)
  tree = std::move(t);
}

// The answers of a run of nearest queries: how many found a point, and a
// digest of the point numbers in query order (a query that found none adds
// a 0).
struct TAnswers {
  int64_t found = 0;
  uint64_t digest = 0;
  void Add(int32_t n) {
    found += n != 0;
    digest = digest * 1000003u + uint64_t(uint32_t(n));
  }
  std::string Label() const {
    char b[64];
    std::snprintf(b, sizeof b, "answers=%" PRId64 " digest=%016" PRIx64, found, digest);
    return b;
  }
};

TAnswers GridNearest(TSpatIndMod& ind) {
  const auto& q = Queries();
  TAnswers a;
  for (int i = 0; i < kNearest; ++i) {
    int32_t n = 0;
    // A query with no point in its block finds none.
    if (!ind.GetNearestIndex(q[size_t(i)].X, q[size_t(i)].Y, 1, n)) n = 0;
    a.Add(n);
  }
  return a;
}

TAnswers TreeNearest(const RTree& tree) {
  const auto& q = Queries();
  TAnswers a;
  std::vector<BValue> out;
  for (int i = 0; i < kNearest; ++i) {
    out.clear();
    tree.query(bgi::nearest(BPoint(q[size_t(i)].X, q[size_t(i)].Y), 1), std::back_inserter(out));
    a.Add(out.empty() ? 0 : out[0].second);
  }
  return a;
}

int64_t GridBoxes(TSpatIndMod& ind) {
  const auto& q = Queries();
  TDoubleDoubleCont* pts = nullptr;
  if (!ind.GetPointerToPoints(pts)) return -1;
  const TPointDouble* p = pts->GetPointerToMetric();
  TIntCont out;
  int64_t found = 0;
  for (int i = 0; i < kBoxes; ++i) {
    TGabarit g{q[size_t(i)].X, q[size_t(i)].Y, q[size_t(i)].X + kBox, q[size_t(i)].Y + kBox};
    // A box reaching past the grid gets no block, and finds nothing.
    if (!ind.GetPointsIndInGabarit(g, 0, out)) continue;
    const int32_t* items = out.GetPointerToData();
    for (int32_t k = 0; k < out.Count(); ++k) {
      const TPointDouble& a = p[items[k] - 1];
      found += (a.X >= g.Xmin && a.X <= g.Xmax && a.Y >= g.Ymin && a.Y <= g.Ymax);
    }
  }
  return found;
}

int64_t TreeBoxes(const RTree& tree) {
  const auto& q = Queries();
  std::vector<BValue> out;
  int64_t found = 0;
  for (int i = 0; i < kBoxes; ++i) {
    out.clear();
    BBox b(BPoint(q[size_t(i)].X, q[size_t(i)].Y), BPoint(q[size_t(i)].X + kBox, q[size_t(i)].Y + kBox));
    tree.query(bgi::intersects(b), std::back_inserter(out));
    found += int64_t(out.size());
  }
  return found;
}

// How many of the grid's nearest answers (expansion 1) over np points are
// the true nearest point, by the R-tree.
double NearestAgreement(int np) {
  static std::map<int, double> rates;
  if (rates.count(np)) return rates[np];
  double& rate = rates[np];
  rate = [np] {
    TSpatIndMod ind;
    if (!BuildGrid(ind, np)) return -1.0;
    RTree tree;
    BuildTree(tree, np);
    const auto& q = Queries();
    const auto& pts = Points(np);
    int same = 0, n = 100000;
    std::vector<BValue> out;
    for (int i = 0; i < n; ++i) {
      int32_t g = 0;
      // No point in the query's block: not the nearest (and no point to
      // measure to).
      if (!ind.GetNearestIndex(q[size_t(i)].X, q[size_t(i)].Y, 1, g)) continue;
      out.clear();
      tree.query(bgi::nearest(BPoint(q[size_t(i)].X, q[size_t(i)].Y), 1), std::back_inserter(out));
      // The same point, or another at exactly the same distance.
      auto d2 = [&](int32_t k) {
        double dx = pts[size_t(k - 1)].X - q[size_t(i)].X, dy = pts[size_t(k - 1)].Y - q[size_t(i)].Y;
        return dx * dx + dy * dy;
      };
      same += g == out[0].second || d2(g) == d2(out[0].second);
    }
    return double(same) / n;
  }();
  return rate;
}

void BM_Build_Grid(benchmark::State& st) {
  for (auto _ : st) {
    TSpatIndMod ind;
    if (!BuildGrid(ind)) {
      st.SkipWithError("building the grid failed");
      break;
    }
    benchmark::DoNotOptimize(ind.CountFrame());
  }
}

void BM_Build_RTree(benchmark::State& st) {
  for (auto _ : st) {
    RTree tree;
    BuildTree(tree);
    benchmark::DoNotOptimize(tree.size());
  }
}

// The argument is the number of points.
void BM_Nearest_Grid(benchmark::State& st) {
  const int np = int(st.range(0));
  TSpatIndMod ind;
  if (!BuildGrid(ind, np)) {
    st.SkipWithError("building the grid failed");
    return;
  }
  Queries();  // made before the clock starts
  TAnswers a;
  for (auto _ : st) benchmark::DoNotOptimize(a = GridNearest(ind));
  st.SetLabel(a.Label());
  st.counters["agree_with_rtree"] = NearestAgreement(np);
}

void BM_Nearest_RTree(benchmark::State& st) {
  const int np = int(st.range(0));
  RTree tree;
  BuildTree(tree, np);
  Queries();
  TAnswers a;
  for (auto _ : st) benchmark::DoNotOptimize(a = TreeNearest(tree));
  st.SetLabel(a.Label());
}

void BM_Boxes_Grid(benchmark::State& st) {
  TSpatIndMod ind;
  if (!BuildGrid(ind)) {
    st.SkipWithError("building the grid failed");
    return;
  }
  int64_t f = 0;
  for (auto _ : st) benchmark::DoNotOptimize(f = GridBoxes(ind));
  if (f < 0) st.SkipWithError("the grid lent no points");
  st.counters["points_found"] = double(f);
}

void BM_Boxes_RTree(benchmark::State& st) {
  RTree tree;
  BuildTree(tree);
  int64_t f = 0;
  for (auto _ : st) benchmark::DoNotOptimize(f = TreeBoxes(tree));
  st.counters["points_found"] = double(f);
}

void BM_Total_Nearest_Grid(benchmark::State& st) {
  for (auto _ : st) {
    TSpatIndMod ind;
    BuildGrid(ind);
    benchmark::DoNotOptimize(GridNearest(ind));
  }
}

void BM_Total_Nearest_RTree(benchmark::State& st) {
  for (auto _ : st) {
    RTree tree;
    BuildTree(tree);
    benchmark::DoNotOptimize(TreeNearest(tree));
  }
}

void BM_Total_Boxes_Grid(benchmark::State& st) {
  for (auto _ : st) {
    TSpatIndMod ind;
    BuildGrid(ind);
    benchmark::DoNotOptimize(GridBoxes(ind));
  }
}

void BM_Total_Boxes_RTree(benchmark::State& st) {
  for (auto _ : st) {
    RTree tree;
    BuildTree(tree);
    benchmark::DoNotOptimize(TreeBoxes(tree));
  }
}

}  // namespace

BENCHMARK(BM_Build_Grid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Build_RTree)->Unit(benchmark::kMillisecond)->Iterations(3);
// Each size the grid and then the tree, so that both run under the same load.
BENCHMARK(BM_Nearest_Grid)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Nearest_RTree)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Nearest_Grid)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Nearest_RTree)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Nearest_Grid)->Arg(kPoints)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Nearest_RTree)->Arg(kPoints)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Boxes_Grid)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Boxes_RTree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Total_Nearest_Grid)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Total_Nearest_RTree)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Total_Boxes_Grid)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Total_Boxes_RTree)->Unit(benchmark::kMillisecond)->Iterations(2);
LS_BENCHMARK_MAIN();
