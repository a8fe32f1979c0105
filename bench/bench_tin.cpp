// baseline: cgal
// targets: ls_relief
// The triangulation at the sizes of real work, side by side with CGAL's
// Constrained_Delaunay_triangulation_2 (exact predicates, inexact
// constructions): 10^5 and 10^6 points, contour rings of a field of hills as
// constraint lines plus spot heights between them. CGAL gets its points in
// one bulk insertion and its constraints by vertex handles; we get the same
// rings through AddLine and the spot heights through AddPoint (and once
// more with the advancing front alone, the construction used before large
// inputs were triangulated by insertion). Then 10^6
// height lookups on the 10^6 network: GetH against CGAL's locate (hinted by
// the previous face) with barycentric interpolation. A last case builds both
// on 10^6 uniform random points and counts our triangles that are not in
// CGAL's Delaunay triangulation, and a last one counts ours on the 10^6
// contour input that are not in CGAL's constrained triangulation. Each side
// runs once untimed first so that
// both are timed with their memory already mapped.
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/spatial_sort.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/tin/TinInsertion.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int32_t, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::No_constraint_intersection_tag>;
using DVb = CGAL::Triangulation_vertex_base_with_info_2<int32_t, K>;
using DT = CGAL::Delaunay_triangulation_2<K, CGAL::Triangulation_data_structure_2<DVb>>;

// Hills on a square grid, each with ten contour rings and spot heights
// around them; about 80 % of the points are ring vertices.
struct TInput {
  std::vector<std::vector<TPointDouble>> Rings;  // closed: last = first
  std::vector<double> RingH;
  std::vector<TPointDouble> Spots;
  std::vector<double> SpotH;
  size_t Points = 0;
};

constexpr double kHillCell = 240;

double HillHeight(double r) { return std::max(0.0, 110 - r); }

TInput MakeInput(int n, uint32_t seed) {
  TInput in;
  const int hills = std::max(1, n / 1000);
  const int g = static_cast<int>(std::ceil(std::sqrt(double(hills))));
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, kHillCell), ph(0, 2 * M_PI);
  const double spacing = 2 * M_PI * 550 / 800;
  for (int h = 0; h < hills; ++h) {
    const double cx = (h % g) * kHillCell + kHillCell / 2, cy = (h / g) * kHillCell + kHillCell / 2;
    const double a0 = ph(rng);
    for (int k = 1; k <= 10; ++k) {
      const double r = 10.0 * k;
      const int m = std::max(6, int(std::lround(2 * M_PI * r / spacing)));
      std::vector<TPointDouble> ring;
      for (int i = 0; i <= m; ++i) {
        const double a = a0 + 2 * M_PI * (i % m) / m;
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      }
      in.Points += size_t(m);
      in.Rings.push_back(std::move(ring));
      in.RingH.push_back(HillHeight(r));
    }
    for (int i = 0; i < 200; ++i) {
      const double x = (h % g) * kHillCell + u(rng), y = (h / g) * kHillCell + u(rng);
      in.Spots.push_back({x, y});
      in.SpotH.push_back(HillHeight(std::hypot(x - cx, y - cy)));
    }
  }
  in.Points += in.Spots.size();
  return in;
}

const TInput& Input(int n) {
  static TInput small = MakeInput(100000, 1), large = MakeInput(1000000, 2);
  return n <= 100000 ? small : large;
}

// False when a step was refused: the triangulation is then not the input's.
bool BuildOurs(const TInput& in, TTriangle& t) {
  if (!t.ClearSpisEdges() || !t.ClearSpisPoints() || !t.SetMemForIsxLine(static_cast<int32_t>(in.Rings.size())))
    return false;
  for (size_t k = 0; k < in.Rings.size(); ++k) {
    const int32_t c = static_cast<int32_t>(in.Rings[k].size());
    if (!t.AddLine(in.Rings[k].data(), &c, 1, in.RingH[k])) return false;
  }
  for (size_t k = 0; k < in.Spots.size(); ++k)
    if (!t.AddPoint(in.Spots[k].X, in.Spots[k].Y, in.SpotH[k])) return false;
  int32_t cross = 0;
  return t.TriangleFrame(cross, nullptr);
}

// The edge list (ends, sides, codes) folded into six digits: a change of
// any triangle or of the edge order shows.
double EdgesDigest(TTriangle& t) {
  const TSpisEdges* e = t.GetSpisEdges();
  uint64_t h = 1469598103934665603ull;
  for (int32_t k = 0; k < e->NumbEdges; ++k) {
    const TElEdge& E = e->Edges[k];
    for (const int32_t v : {+E.N1, +E.N2, +E.NLeft, +E.NRight, +E.NLeftOut}) h = (h ^ uint32_t(v)) * 1099511628211ull;
  }
  return double(h % 1000000);
}

// CGAL's side: heights by vertex info (an index into Hs).
struct TCgal {
  CDT cdt;
  std::vector<double> Hs;
};

void BuildCgal(const TInput& in, TCgal& c) {
  c.cdt.clear();
  c.Hs.clear();
  std::vector<std::pair<K::Point_2, int32_t>> pts;
  pts.reserve(in.Points);
  for (size_t k = 0; k < in.Rings.size(); ++k)
    for (size_t i = 0; i + 1 < in.Rings[k].size(); ++i) {
      pts.push_back({K::Point_2(in.Rings[k][i].X, in.Rings[k][i].Y), int32_t(c.Hs.size())});
      c.Hs.push_back(in.RingH[k]);
    }
  for (size_t k = 0; k < in.Spots.size(); ++k) {
    pts.push_back({K::Point_2(in.Spots[k].X, in.Spots[k].Y), int32_t(c.Hs.size())});
    c.Hs.push_back(in.SpotH[k]);
  }
  c.cdt.insert(pts.begin(), pts.end());
  std::vector<CDT::Vertex_handle> vh(c.Hs.size());
  for (auto v = c.cdt.finite_vertices_begin(); v != c.cdt.finite_vertices_end(); ++v) vh[size_t(v->info())] = v;
  size_t idx = 0;
  for (size_t k = 0; k < in.Rings.size(); ++k) {
    const size_t m = in.Rings[k].size() - 1;
    for (size_t i = 0; i < m; ++i) c.cdt.insert_constraint(vh[idx + i], vh[idx + (i + 1) % m]);
    idx += m;
  }
}

// Our build; with Front the advancing front alone (insertion switched
// off), the construction used before: its digest equals the other one's
// where no four points lie on one circle.
void RunOurs(benchmark::State& state, bool Front) {
  const int32_t saved = tin_detail::gInsertionFromPoints;
  if (Front) tin_detail::gInsertionFromPoints = std::numeric_limits<int32_t>::max();
  const TInput& in = Input(int(state.range(0)));
  TTriangle t;
  if (!BuildOurs(in, t)) {
    state.SkipWithError("the triangulation failed");
    tin_detail::gInsertionFromPoints = saved;
    return;
  }
  for (auto _ : state) {
    if (!BuildOurs(in, t)) {
      state.SkipWithError("the triangulation failed");
      break;
    }
    benchmark::DoNotOptimize(t.GetSpisEdges()->NumbEdges);
  }
  tin_detail::gInsertionFromPoints = saved;
  const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
  state.counters["points"] = double(in.Points);
  state.counters["triangles"] = tr ? tr->NumbTri : 0;
  state.counters["edges_digest"] = EdgesDigest(t);
}

void BM_TinOurs(benchmark::State& state) { RunOurs(state, false); }
void BM_TinFront(benchmark::State& state) { RunOurs(state, true); }

void BM_TinCgal(benchmark::State& state) {
  const TInput& in = Input(int(state.range(0)));
  TCgal c;
  BuildCgal(in, c);
  for (auto _ : state) {
    BuildCgal(in, c);
    benchmark::DoNotOptimize(c.cdt.number_of_faces());
  }
  state.counters["points"] = double(in.Points);
  state.counters["triangles"] = double(c.cdt.number_of_faces());
}

// Query positions inside the hills' field, the same for both sides; with
// Sorted, in CGAL's spatial order (which suits a hinted walk).
std::vector<TPointDouble> Queries(const TInput& in, int n, bool Sorted) {
  double xmax = 0, ymax = 0;
  for (const auto& p : in.Spots) {
    xmax = std::max(xmax, p.X);
    ymax = std::max(ymax, p.Y);
  }
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ux(kHillCell / 2, xmax - kHillCell / 2), uy(kHillCell / 2, ymax - kHillCell / 2);
  std::vector<TPointDouble> q;
  for (int i = 0; i < n; ++i) q.push_back({ux(rng), uy(rng)});
  if (Sorted) {
    std::vector<K::Point_2> p;
    for (const auto& v : q) p.emplace_back(v.X, v.Y);
    CGAL::spatial_sort(p.begin(), p.end());
    for (size_t i = 0; i < p.size(); ++i) q[i] = {p[i].x(), p[i].y()};
  }
  return q;
}

void BM_HeightOurs(benchmark::State& state) {
  const TInput& in = Input(1000000);
  static TTriangle t;
  static bool built = false;
  if (!built) {
    if (!BuildOurs(in, t)) {
      state.SkipWithError("the triangulation failed");
      return;
    }
    built = true;
  }
  const std::vector<TPointDouble> q = Queries(in, 1000000, state.range(0) != 0);
  double sum = 0;
  int found = 0;
  for (auto _ : state) {
    sum = 0;
    found = 0;
    for (const TPointDouble& p : q) {
      double h = 0;
      if (t.GetH(p.X, p.Y, h)) {
        sum += h;
        ++found;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["found"] = found;
  state.counters["digest"] = sum / found;
}

void BM_HeightCgal(benchmark::State& state) {
  const TInput& in = Input(1000000);
  static TCgal c;
  static bool built = false;
  if (!built) {
    BuildCgal(in, c);
    built = true;
  }
  const std::vector<TPointDouble> q = Queries(in, 1000000, state.range(0) != 0);
  double sum = 0;
  int found = 0;
  for (auto _ : state) {
    sum = 0;
    found = 0;
    CDT::Face_handle hint;
    for (const TPointDouble& p : q) {
      const K::Point_2 P(p.X, p.Y);
      const CDT::Face_handle f = c.cdt.locate(P, hint);
      if (c.cdt.is_infinite(f)) continue;
      hint = f;
      const K::Point_2& a = f->vertex(0)->point();
      const K::Point_2& b = f->vertex(1)->point();
      const K::Point_2& d = f->vertex(2)->point();
      const double den = (b.x() - a.x()) * (d.y() - a.y()) - (b.y() - a.y()) * (d.x() - a.x());
      const double wb = ((P.x() - a.x()) * (d.y() - a.y()) - (P.y() - a.y()) * (d.x() - a.x())) / den;
      const double wd = ((b.x() - a.x()) * (P.y() - a.y()) - (b.y() - a.y()) * (P.x() - a.x())) / den;
      const double h = (1 - wb - wd) * c.Hs[size_t(f->vertex(0)->info())] + wb * c.Hs[size_t(f->vertex(1)->info())] +
                       wd * c.Hs[size_t(f->vertex(2)->info())];
      sum += h;
      ++found;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["found"] = found;
  state.counters["digest"] = sum / found;
}

// Our triangles on 10^6 uniform random points that are not Delaunay
// triangles of CGAL's.
void BM_DelaunayShare(benchmark::State& state) {
  const int n = int(state.range(0));
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1e6);
  std::vector<std::pair<K::Point_2, int32_t>> pts;
  TTriangle t;
  for (int i = 0; i < n; ++i) {
    const double x = u(rng), y = u(rng);
    pts.push_back({K::Point_2(x, y), i + 1});
    if (!t.AddPoint(x, y, 0)) {
      state.SkipWithError("a point was refused");
      return;
    }
  }
  double share = 0;
  for (auto _ : state) {
    int32_t cross = 0;
    if (!t.TriangleFrame(cross, nullptr)) {
      state.SkipWithError("the triangulation failed");
      break;
    }
    DT dt;
    dt.insert(pts.begin(), pts.end());
    std::vector<std::array<int32_t, 3>> theirs;
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
      std::array<int32_t, 3> v{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
      std::sort(v.begin(), v.end());
      theirs.push_back(v);
    }
    std::sort(theirs.begin(), theirs.end());
    const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
    int64_t missing = 0;
    for (int32_t k = 0; k < tr->NumbTri; ++k) {
      const std::array<int32_t, 3> v{tr->Tri[k].N1, tr->Tri[k].N2, tr->Tri[k].N3};
      missing += !std::binary_search(theirs.begin(), theirs.end(), v);
    }
    share = double(missing) / tr->NumbTri;
    state.counters["ours"] = tr->NumbTri;
    state.counters["cgal"] = double(theirs.size());
    state.counters["not_delaunay_pct"] = 100 * share;
  }
}

// Our triangles on the 10^6 contour input that are not triangles of CGAL's
// constrained Delaunay triangulation of the same input (ties of points on
// one ring may go either way in both).
void BM_ConstrainedShare(benchmark::State& state) {
  const TInput& in = Input(int(state.range(0)));
  for (auto _ : state) {
    TTriangle t;
    if (!BuildOurs(in, t)) {
      state.SkipWithError("the triangulation failed");
      break;
    }
    TCgal c;
    BuildCgal(in, c);
    const TSpisPoints* sp = t.GetSpisPoints();
    std::vector<std::array<int32_t, 3>> theirs;
    for (auto f = c.cdt.finite_faces_begin(); f != c.cdt.finite_faces_end(); ++f) {
      std::array<int32_t, 3> v{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
      std::sort(v.begin(), v.end());
      theirs.push_back(v);
    }
    std::sort(theirs.begin(), theirs.end());
    // Map our points to CGAL's by position.
    std::vector<std::pair<std::pair<double, double>, int32_t>> pos;
    for (auto v = c.cdt.finite_vertices_begin(); v != c.cdt.finite_vertices_end(); ++v)
      pos.push_back({{v->point().x(), v->point().y()}, v->info()});
    std::sort(pos.begin(), pos.end());
    auto cgalOf = [&](int32_t n) {
      const TElPoint& p = sp->Point[n - 1];
      const auto it = std::lower_bound(pos.begin(), pos.end(), std::make_pair(std::make_pair(double(p.X), double(p.Y)), INT32_MIN));
      return it != pos.end() && it->first.first == p.X && it->first.second == p.Y ? it->second : -1;
    };
    const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
    int64_t missing = 0;
    for (int32_t k = 0; k < tr->NumbTri; ++k) {
      std::array<int32_t, 3> v{cgalOf(tr->Tri[k].N1), cgalOf(tr->Tri[k].N2), cgalOf(tr->Tri[k].N3)};
      std::sort(v.begin(), v.end());
      missing += !std::binary_search(theirs.begin(), theirs.end(), v);
    }
    state.counters["ours"] = tr->NumbTri;
    state.counters["cgal"] = double(theirs.size());
    state.counters["not_in_cgal"] = double(missing);
    state.counters["not_in_cgal_pct"] = 100.0 * double(missing) / tr->NumbTri;
  }
}

}  // namespace

BENCHMARK(BM_TinOurs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TinFront)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TinCgal)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(3);
// Arg 1: queries in spatial order; 0: in random order.
BENCHMARK(BM_HeightOurs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_HeightCgal)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_DelaunayShare)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConstrainedShare)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
LS_BENCHMARK_MAIN();
