// targets: ls_raster
// One trace step (the key F of the map window) along a skeleton spiral of
// 100,000 and of 1,000,000 line pixels: the walk from the spiral's outer
// end to its centre, the thinning and smoothing of the walked path and its
// conversion to map points appended to the edited line. No outside
// library traces raster lines this way, so there is no peer; the point is
// that the time grows linearly with the pixels. The digest is the walked
// pixel count and the edited line's vertex count and last vertex.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_scratch.h"
#include "geokern/api/indices.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/trace/TraceLine.h"
#include "landscribe/raster/window/MyRastr.h"
#include "tests/landscribe/raster/raster_test_util.h"

namespace {

constexpr double kE0 = 1000, kN0 = 900000;

// The pixels of Seq drawn in a square image with a margin of 5; Outer the
// last pixel (1-based). Returns the side.
int32_t Paint(const std::vector<TPoint>& seq, std::vector<uint8_t>& Img, TPoint& Outer) {
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const TPoint& p : seq) {
    minX = std::min(minX, p.X), maxX = std::max(maxX, p.X), minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
  }
  const int32_t side = std::max(maxX - minX, maxY - minY) + 11;
  Img.assign(size_t(side) * size_t(side), 255);
  for (const TPoint& p : seq) Img[size_t(p.Y - minY + 5) * size_t(side) + size_t(p.X - minX + 5)] = 0;
  Outer = TPoint{seq.back().X - minX + 6, seq.back().Y - minY + 6};
  return side;
}

// A square spiral of Count pixels, arms 3 pixels apart, every corner pixel
// left out so that the line is one pixel wide like a skeleton. Returns the
// image side; Outer is the outer end.
int32_t Spiral(int64_t Count, std::vector<uint8_t>& Img, TPoint& Outer) {
  std::vector<TPoint> seq;
  seq.reserve(size_t(Count) + 16);
  const int32_t dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
  int32_t x = 0, y = 0, dir = 0, arm = 3;
  seq.push_back(TPoint{x, y});
  while (int64_t(seq.size()) < Count) {
    for (int32_t k = 0; k < arm && int64_t(seq.size()) < Count; ++k) {
      x += dx[dir];
      y += dy[dir];
      if (k == arm - 1) continue;  // the corner pixel
      seq.push_back(TPoint{x, y});
    }
    dir = (dir + 1) % 4;
    if (dir % 2 == 0) arm += 3;
  }
  return Paint(seq, Img, Outer);
}

// An Archimedean spiral of Count pixels, turns 4 pixels apart, drawn
// 8-connected and one pixel wide (a pixel whose neighbours along the line
// touch each other is left out, as the skeleton passes do).
int32_t CurvedSpiral(int64_t Count, std::vector<uint8_t>& Img, TPoint& Outer) {
  std::vector<TPoint> seq;
  seq.reserve(size_t(Count) + 16);
  const double b = 4.0 / (2 * M_PI);
  double th = 2 * M_PI;
  while (int64_t(seq.size()) < Count) {
    const double r = b * th;
    const TPoint p{int32_t(std::lround(r * std::cos(th))), int32_t(std::lround(r * std::sin(th)))};
    if (seq.empty() || p.X != seq.back().X || p.Y != seq.back().Y) {
      // A pixel whose predecessor already touches the new one is a corner.
      if (seq.size() >= 2 && std::abs(seq[seq.size() - 2].X - p.X) <= 1 && std::abs(seq[seq.size() - 2].Y - p.Y) <= 1)
        seq.pop_back();
      seq.push_back(p);
    }
    th += 0.3 / r;
  }
  return Paint(seq, Img, Outer);
}

void TraceSpiral(benchmark::State& state, bool Curved) {
  const int64_t count = state.range(0);
  std::vector<uint8_t> img;
  TPoint outer{};
  const int32_t side = Curved ? CurvedSpiral(count, img, outer) : Spiral(count, img, outer);
  const std::string path = benchscratch::Folder("ls_bench_trace") + (Curved ? "/curved_" : "/square_") + std::to_string(count) + ".raster";
  rtest::WriteRaster(path, 1, uint32_t(side), uint32_t(side),
                     [&](uint32_t c, uint32_t r, uint8_t* v) { *v = img[size_t(r) * side + c]; });
  rtest::WriteCorners(path, uint32_t(side), uint32_t(side), kE0, kN0, 1.0);
  TraceChain = new TTraceObj;
  EditLine = new TPolyPolyLineM;
  Project.KoefGaussScr = KoefAfType{0, 1, -kE0, -1, 0, kN0};
  XRastrBeg = YRastrBeg = 0;
  RastrScale = 1;
  TraceRastrName = path;
  TraceRastrOpened = false;
  OpenTraceRaster();
  if (TracePixels == nullptr) {
    state.SkipWithError("the trace raster did not load");
    return;
  }
  const TPointDouble start{kN0 - (outer.Y - 0.5), kE0 + (outer.X - 0.5)};
  int64_t walked = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TraceChain->ClearForNewTrace();
    EditLine->ClearAll();
    const bool started = EditLine->AddSubObj(&start, 1);
    state.ResumeTiming();
    if (!started) {
      state.SkipWithError("the trace's first point was refused");
      break;
    }
    TraceLineStep(0, 0, true);
    walked = TraceChain->CountVisited();
  }
  // The step only logs the visited pixels; the index gets them when asked.
  if (CountII64(TraceChain->IdIndex()) != walked) {
    state.SkipWithError("the visited index lost pixels");
  }
  const TPointDouble e = EditLine->GetMetricVal(EditLine->CountPoints());
  std::printf("digest %s %lld pixels: walked %lld, vertices %d, last (%.1f, %.1f)\n", Curved ? "curved" : "square", (long long)count,
              (long long)walked, EditLine->CountPoints(), e.X, e.Y);
  state.counters["walked"] = double(walked);
  state.counters["vertices"] = double(EditLine->CountPoints());
  FreeTracePixels();
  ReleaseInterface(TraceRaster);
  delete TraceChain;
  delete EditLine;
  TraceChain = nullptr;
  EditLine = nullptr;
  std::remove(path.c_str());
}
void BM_TraceStepCurvedSpiral(benchmark::State& state) { TraceSpiral(state, true); }
void BM_TraceStepSquareSpiral(benchmark::State& state) { TraceSpiral(state, false); }
BENCHMARK(BM_TraceStepCurvedSpiral)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceStepSquareSpiral)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

LS_BENCHMARK_MAIN();
