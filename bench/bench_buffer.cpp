// baseline: geos
// Buffer zones at the sizes of real work, side by side with GEOS buffer
// (round joins of 9 segments a quarter circle, like our 10-degree arcs; flat
// caps, as our side lines have no caps): one meandering line of 100,000 and
// one of 1,000,000 vertices, and 10,000 short lines of 10 vertices each.
// Each side runs once untimed first, so that both are timed with their
// working memory already mapped (the first touch of fresh pages is costly on
// virtual machines and would otherwise fall on the one timed pass of the
// slower side only). Each case runs for at least 3 s: a few passes alone
// swing by a tenth on a virtual machine. After the timed passes every side
// line is checked (SideCheck below); check_passed=1 is printed when all pass,
// an error otherwise.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/BufferZone.h"
#include "landscribe/kernel/PolyMetric.h"

namespace {

constexpr double kEps = 3.0;

std::vector<TPointDouble> Meander(int n, double x0, double y0, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jit(-0.8, 0.8);
  std::vector<TPointDouble> p;
  p.reserve(n);
  for (int i = 0; i < n; ++i) {
    const double t = i * 2.0;
    p.push_back(TPointDouble{x0 + t + jit(rng), y0 + 40 * std::sin(t * 0.01) + 10 * std::sin(t * 0.13) + jit(rng)});
  }
  return p;
}

std::vector<std::vector<TPointDouble>> Lines(int count, int n) {
  std::vector<std::vector<TPointDouble>> out;
  for (int k = 0; k < count; ++k) out.push_back(Meander(n, (k % 100) * 40.0, (k / 100) * 40.0, k + 1));
  return out;
}

// A digest of every coordinate bit and part count of both side lines: speed
// work on the buffer must leave it unchanged.
uint64_t Digest(uint64_t h, TPolyMetric& m) {
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
  };
  mix(uint64_t(m.CountPoly()));
  for (int s = 1; s <= m.CountPoly(); ++s) mix(uint64_t(m.GetArrCountVal(s)));
  const TPointDouble* p = m.GetPointerToPoints();
  for (int i = 0; i < m.CountPoints(); ++i) {
    uint64_t x, y;
    std::memcpy(&x, &p[i].X, 8);
    std::memcpy(&y, &p[i].Y, 8);
    mix(x);
    mix(y);
  }
  return h;
}

// The check of a run: every side point lies on the offset curve, within
// the sagitta of a 10-degree arc step (its distance to the source is Eps,
// give or take Eps (1 - cos 5 deg)), and no point of the side lines stands
// in two of their parts, apart from the point where a loop left the line:
// a closed part may share its end point with the part it left. Returns an
// empty string or what failed. The source is looked up through a grid of
// cells of twice the half-width: a source edge within that distance of a
// point crosses one of the 3 x 3 cells about it.
class SideCheck {
 public:
  explicit SideCheck(const std::vector<TPointDouble>& src) : fSrc(src) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const TPointDouble& q : src) {
      x0 = std::min(x0, q.X), y0 = std::min(y0, q.Y), x1 = std::max(x1, q.X), y1 = std::max(y1, q.Y);
    }
    fX0 = x0, fY0 = y0;
    fNx = int64_t((x1 - x0) / kCell) + 1, fNy = int64_t((y1 - y0) / kCell) + 1;
    std::vector<std::pair<int64_t, int32_t>> cells;
    for (size_t i = 0; i + 1 < src.size(); ++i) {
      const int64_t ax = CellX(std::min(src[i].X, src[i + 1].X)), bx = CellX(std::max(src[i].X, src[i + 1].X));
      const int64_t ay = CellY(std::min(src[i].Y, src[i + 1].Y)), by = CellY(std::max(src[i].Y, src[i + 1].Y));
      for (int64_t y = ay; y <= by; ++y)
        for (int64_t x = ax; x <= bx; ++x) cells.push_back({y * fNx + x, int32_t(i)});
    }
    std::sort(cells.begin(), cells.end());
    for (const auto& [c, e] : cells) {
      if (fKeys.empty() || fKeys.back() != c) fKeys.push_back(c), fStart.push_back(int32_t(fEdges.size()));
      fEdges.push_back(e);
    }
    fStart.push_back(int32_t(fEdges.size()));
  }

  std::string Check(TPolyMetric& side) const {
    const double tol = kEps * (1 - std::cos(5 * M_PI / 180)) + 1e-9 * kEps;
    const TPointDouble* p = side.GetPointerToPoints();
    for (int i = 0; i < side.CountPoints(); ++i) {
      const double d = Dist(p[i]);
      if (!(std::fabs(d - kEps) <= tol))
        return "side point (" + std::to_string(p[i].X) + ", " + std::to_string(p[i].Y) + ") lies " + std::to_string(d) +
               " from the source";
    }
    // (x, y, part) of every point but the closing one of a closed part;
    // sorted, no coordinates may come in two parts.
    std::vector<std::tuple<double, double, int>> pts;
    pts.reserve(size_t(side.CountPoints()));
    int off = 0;
    for (int s = 1; s <= side.CountPoly(); ++s) {
      const int c = side.GetArrCountVal(s);
      const bool closed = c > 1 && p[off].X == p[off + c - 1].X && p[off].Y == p[off + c - 1].Y;
      for (int i = off; i < off + c; ++i)
        if (!closed || (p[i].X != p[off].X || p[i].Y != p[off].Y)) pts.emplace_back(p[i].X, p[i].Y, s);
      off += c;
    }
    std::sort(pts.begin(), pts.end());
    for (size_t i = 1; i < pts.size(); ++i) {
      const auto& [x, y, s] = pts[i];
      const auto& [px, py, ps] = pts[i - 1];
      if (x == px && y == py && s != ps)
        return "point (" + std::to_string(x) + ", " + std::to_string(y) + ") stands in parts " + std::to_string(ps) +
               " and " + std::to_string(s);
    }
    return "";
  }

 private:
  static constexpr double kCell = 2 * kEps;
  int64_t CellX(double x) const { return std::clamp<int64_t>(int64_t((x - fX0) / kCell), 0, fNx - 1); }
  int64_t CellY(double y) const { return std::clamp<int64_t>(int64_t((y - fY0) / kCell), 0, fNy - 1); }
  static double DistToSegment(const TPointDouble& q, const TPointDouble& a, const TPointDouble& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((q.X - a.X) * dx + (q.Y - a.Y) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(q.X - (a.X + t * dx), q.Y - (a.Y + t * dy));
  }
  // The distance to the source; beyond the cell size it only comes out
  // larger than the cell size.
  double Dist(const TPointDouble& q) const {
    double d = INFINITY;
    const int64_t cx = int64_t(std::floor((q.X - fX0) / kCell)), cy = int64_t(std::floor((q.Y - fY0) / kCell));
    for (int64_t y = std::max<int64_t>(cy - 1, 0); y <= std::min(cy + 1, fNy - 1); ++y)
      for (int64_t x = std::max<int64_t>(cx - 1, 0); x <= std::min(cx + 1, fNx - 1); ++x) {
        const auto it = std::lower_bound(fKeys.begin(), fKeys.end(), y * fNx + x);
        if (it == fKeys.end() || *it != y * fNx + x) continue;
        const size_t k = size_t(it - fKeys.begin());
        for (int32_t j = fStart[k]; j < fStart[k + 1]; ++j)
          d = std::min(d, DistToSegment(q, fSrc[size_t(fEdges[size_t(j)])], fSrc[size_t(fEdges[size_t(j)]) + 1]));
      }
    return d;
  }

  const std::vector<TPointDouble>& fSrc;
  double fX0 = 0, fY0 = 0;
  int64_t fNx = 1, fNy = 1;
  std::vector<int64_t> fKeys;
  std::vector<int32_t> fStart, fEdges;
};

void BM_BufZone(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const auto lines = Lines(count, n);
  std::vector<TPolyMetric> src(lines.size());
  for (size_t k = 0; k < lines.size(); ++k)
    if (!src[k].AddSubObj(lines[k].data(), int(lines[k].size()))) {
      state.SkipWithError("a line was refused");
      return;
    }
  TBufZone buf;
  for (const TPolyMetric& m : src)
    if (!buf.SetIsxMetric(m) || !buf.BufferZone(kEps, 0, 0, nullptr)) {
      state.SkipWithError("the buffer was refused");
      return;
    }
  int64_t points = 0;
  for (auto _ : state) {
    points = 0;
    bool ok = true;
    for (const TPolyMetric& m : src) {
      ok &= buf.SetIsxMetric(m) && buf.BufferZone(kEps, 0, 0, nullptr);
      points += buf.GetMetricL().CountPoints() + buf.GetMetricR().CountPoints();
    }
    if (!ok) {
      state.SkipWithError("the buffer was refused");
      return;
    }
  }
  state.counters["out_points"] = double(points);
  uint64_t digest = 0;
  for (size_t k = 0; k < src.size(); ++k) {
    if (!buf.SetIsxMetric(src[k]) || !buf.BufferZone(kEps, 0, 0, nullptr)) {
      state.SkipWithError("the buffer was refused");
      return;
    }
    const SideCheck check(lines[k]);
    for (TPolyMetric* side : {&buf.GetMetricL(), &buf.GetMetricR()}) {
      const std::string fault = check.Check(*side);
      if (!fault.empty()) {
        state.SkipWithError(("check failed: " + fault).c_str());
        return;
      }
    }
    digest = Digest(Digest(digest, buf.GetMetricL()), buf.GetMetricR());
  }
  // Printed only when every side of every line passed the check.
  state.counters["check_passed"] = 1;
  // Shown as a number of 24 bits, which a counter holds exactly.
  state.counters["digest"] = double(digest >> 40);
  // And whole, as text: the counter shows only its first six digits.
  char hex[40];
  std::snprintf(hex, sizeof hex, "digest64=%016llx", static_cast<unsigned long long>(digest));
  state.SetLabel(hex);
}

void BM_GeosBuffer(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const auto lines = Lines(count, n);
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geoms;
  for (const auto& l : lines) {
    GEOSCoordSequence* s = GEOSCoordSeq_create_r(ctx, l.size(), 2);
    for (size_t i = 0; i < l.size(); ++i) GEOSCoordSeq_setXY_r(ctx, s, i, l[i].X, l[i].Y);
    geoms.push_back(GEOSGeom_createLineString_r(ctx, s));
  }
  for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(ctx, GEOSBufferWithStyle_r(ctx, g, kEps, 9, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND, 5.0));
  int64_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (GEOSGeometry* g : geoms) {
      GEOSGeometry* b = GEOSBufferWithStyle_r(ctx, g, kEps, 9, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_ROUND, 5.0);
      points += GEOSGetNumCoordinates_r(ctx, b);
      GEOSGeom_destroy_r(ctx, b);
    }
  }
  state.counters["out_points"] = double(points);
  for (GEOSGeometry* g : geoms) GEOSGeom_destroy_r(ctx, g);
  GEOS_finish_r(ctx);
}

}  // namespace

BENCHMARK(BM_BufZone)->Args({1, 100000})->Args({1, 1000000})->Args({10000, 10})->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_GeosBuffer)->Args({1, 100000})->Args({1, 1000000})->Args({10000, 10})->Unit(benchmark::kMillisecond)->MinTime(3);
LS_BENCHMARK_MAIN();
