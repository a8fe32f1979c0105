// baseline: geos
// targets: ls_relief
// Joining line pieces of one code, cut from long lines in chains of 2 to 20
// pieces (shuffled, a third reversed), against GEOS line merge of the same
// pieces. Ours joins in the map through its map object, pass after pass
// until a pass makes none (the map's files are put back before each timed
// run, untimed); GEOS builds the pieces as line strings and merges them.
// Both report the lines and points they end with: the counts must agree,
// and the one run second is in its error state where they do not.
// ns_per_piece is shown in seconds per piece by the library's rate format.
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/relief/utilities/LineJoining.h"

namespace {

using benchcheck::Must;

using TPiece = std::vector<TPointDouble>;

// Long lines in bands: monotone staircases that never touch each other, cut
// into 2..20 pieces of 1..3 segments.
std::vector<TPiece> MakePieces(int n) {
  std::mt19937 rng(7);
  std::vector<TPiece> pieces;
  pieces.reserve(size_t(n));
  int line = 0;
  while (int(pieces.size()) < n) {
    const int parts = 2 + int(rng() % 19);
    const double y0 = (line % 1000) * 100.0, x0 = (line / 1000) * 1000.0;
    double x = x0, y = y0;
    TPointDouble last{x, y};
    for (int p = 0; p < parts && int(pieces.size()) < n; ++p) {
      TPiece piece{last};
      const int segs = 1 + int(rng() % 3);
      for (int s = 0; s < segs; ++s) {
        if (rng() % 2) x += 1 + rng() % 3; else y += 1;
        piece.push_back({x, y});
      }
      last = piece.back();
      if (rng() % 3 == 0) std::reverse(piece.begin(), piece.end());
      pieces.push_back(std::move(piece));
    }
    ++line;
  }
  std::shuffle(pieces.begin(), pieces.end(), rng);
  return pieces;
}

std::string MapDir() {
  const std::string d = (std::filesystem::temp_directory_path() / "ls_bench_linejoin").string();
  std::filesystem::create_directories(d);
  return d;
}

std::string WriteMaster(const std::vector<TPiece>& pieces) {
  const std::string f = MapDir() + "/master" + std::to_string(pieces.size()) + ".sf";
  TSfRawWriter w;
  Must(w.Create(f, true), "creating the map");
  for (const TPiece& p : pieces) {
    TSfRawObject o;
    o.Code = "61000000";
    o.Loc = '2';
    for (const TPointDouble& q : p) o.Points.push_back(TXYZ{q.X, q.Y, 0});
    w.Add(o);
  }
  BaseSFType& h = w.Header();
  h.GaussUnit = 1;
  Must(w.Finish(), "writing the map");
  return f;
}

// Lines and points left, and a digest of the records in map order (their
// numbers, points and attribute lines), so that a change of the joiner that
// changes its result shows. False when the map could not be read through.
bool Summary(ISFFile* SF, int64_t& Lines, int64_t& Points, uint64_t& Digest) {
  Lines = Points = 0;
  Digest = 1469598103934665603ull;
  const auto mix = [&Digest](const void* P, size_t N) {
    for (size_t i = 0; i < N; ++i) Digest = (Digest ^ static_cast<const unsigned char*>(P)[i]) * 1099511628211ull;
  };
  TPolyMetric m;
  std::string attr;
  if (!SF->Reset()) return false;
  while (SF->GetNextObject()) {
    if (!GetObjMetric(SF, m)) return false;
    ++Lines;
    Points += m.CountPoints();
    const int32_t rec = SF->GetNumbZap();
    mix(&rec, sizeof rec);
    for (int32_t i = 1; i <= m.CountPoints(); ++i) {
      const TPointDouble p = m.GetMetricVal(i);
      mix(&p.X, sizeof p.X);
      mix(&p.Y, sizeof p.Y);
    }
    // The lines have no attributes unless the joiner gave them some.
    if (GetAttribLineStr(SF, attr)) mix(attr.data(), attr.size());
  }
  return true;
}

void BM_JoinLinesInMap(benchmark::State& state) {
  const std::vector<TPiece> pieces = MakePieces(int(state.range(0)));
  const std::string master = WriteMaster(pieces);
  const std::string work = MapDir() + "/work.sf";
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  TLineJoiner joiner;
  int64_t lines = 0, points = 0;
  uint64_t digest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sf->Close();
    int32_t err = 0;
    const bool opened = CopyMapFiles(master, work) && sf->Open(work.c_str(), false, err);
    state.ResumeTiming();
    if (!opened) {
      state.SkipWithError("the work copy of the map could not be made");
      break;
    }
    int32_t joins = 0;
    do {
      joiner.JoinLinesInMap(sf, "6*", kJointExact, joins, kCrossNone, kAttrAny, 0);
      if (std::getenv("LS_BENCH_PASSES")) std::fprintf(stderr, "pass: %d joins\n", joins);
    } while (joins > 0);
    state.PauseTiming();
    const bool read = Summary(sf, lines, points, digest);
    state.ResumeTiming();
    if (!read) {
      state.SkipWithError("the joined map could not be read");
      break;
    }
  }
  FreeSFFile(sf);
  char label[32];
  std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest));
  state.SetLabel(label);
  state.counters["lines"] = double(lines);
  state.counters["points"] = double(points);
  const std::string n = " of " + std::to_string(state.range(0)) + " pieces";
  if (!state.error_occurred() && benchcheck::Agree(state, "lines" + n, double(lines)))
    benchcheck::Agree(state, "points" + n, double(points));
  state.counters["ns_per_piece"] = benchmark::Counter(double(pieces.size()) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GeosLineMerge(benchmark::State& state) {
  const std::vector<TPiece> pieces = MakePieces(int(state.range(0)));
  GEOSContextHandle_t h = GEOS_init_r();
  int64_t lines = 0, points = 0;
  for (auto _ : state) {
    std::vector<GEOSGeometry*> geoms;
    geoms.reserve(pieces.size());
    for (const TPiece& p : pieces) {
      GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(p.size()), 2);
      for (size_t i = 0; i < p.size(); ++i) GEOSCoordSeq_setXY_r(h, cs, unsigned(i), p[i].X, p[i].Y);
      geoms.push_back(GEOSGeom_createLineString_r(h, cs));
    }
    GEOSGeometry* coll = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, geoms.data(), unsigned(geoms.size()));
    GEOSGeometry* merged = GEOSLineMerge_r(h, coll);
    lines = GEOSGetNumGeometries_r(h, merged);
    points = GEOSGetNumCoordinates_r(h, merged);
    GEOSGeom_destroy_r(h, merged);
    GEOSGeom_destroy_r(h, coll);
  }
  GEOS_finish_r(h);
  state.counters["lines"] = double(lines);
  state.counters["points"] = double(points);
  const std::string n = " of " + std::to_string(state.range(0)) + " pieces";
  if (benchcheck::Agree(state, "lines" + n, double(lines))) benchcheck::Agree(state, "points" + n, double(points));
  state.counters["ns_per_piece"] = benchmark::Counter(double(pieces.size()) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_JoinLinesInMap)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GeosLineMerge)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
LS_BENCHMARK_MAIN();
