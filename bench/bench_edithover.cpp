// targets: ls_app
// The hover feedback of an object being edited in the map window: each
// mouse move finds the vertex nearest to the cursor, marks it and shows
// the edited line over the picture (drawn once into a kept layer, then
// copied while neither the line nor the picture changes). The line has
// 64,000 points (a long contour zigzagging across the window); the target
// is under 5 ms a move. No outside baseline: the floor beside it is the nearest-vertex
// search alone (BM_NearestVertexFloor), the part that cannot be skipped.
// The digest sums the vertices chosen, so that speed work cannot change
// which vertex a move marks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/bench_check.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/ui/application.h"

namespace {

using benchcheck::Must;

constexpr int kPoints = 64000;
constexpr int kMoves = 64;

struct TWindow {
  TSF_Form* Form = nullptr;
  TWindow() {
    Form = new TSF_Form;
    Form->TimerMig.SetEnabled(false);
    Form->SetClientSize(1000, 800);
    Form->Show();
    Form->FormResize();
    Project.KoefGaussScr = KoefAfType{0, 1, 0, -1, 0, 800};
    EditLine->ClearAll();
    Must(EditLine->AddEmptySubObj(), "starting the edited line");
    // Eight wavy rows of 8,000 points, 0.1 pixel apart, joined end to end.
    for (int i = 0; i < kPoints; ++i) {
      const int row = i / 8000, col = row % 2 ? 7999 - i % 8000 : i % 8000;
      Must(EditLine->AddPointToLastSubObj({100.0 + row * 80 + 10 * std::sin(col * 0.05), 100.0 + col * 0.1}),
           "adding a point to the edited line");
    }
    VertexCaptureOn = RedMode = true;
  }
};

TWindow& Window() {
  static TWindow w;
  return w;
}

int64_t Moves(bool Draw) {
  int64_t digest = 0;
  for (int m = 0; m < kMoves; ++m) {
    const int x = 100 + (m * 37) % 700, y = 50 + (m * 53) % 700;
    if (Draw) {
      EditFeedback(x, y);
      int32_t v = 0;
      // A cursor far from the line leaves no vertex active: it adds nothing.
      if (EditLine->GetActiveVertex(v)) digest += v;
    } else {
      int32_t v = 0;
      if (!EditLine->FindNearestVertex(800.0 - y, x, v)) return -1;  // the line has no points
      digest += v;
    }
  }
  return digest;
}

void BM_EditHover(benchmark::State& state) {
  Window();
  int64_t digest = Moves(true);
  for (auto _ : state) {
    const int64_t d = Moves(true);
    if (d != digest) state.SkipWithError("the chosen vertices changed between passes");
    benchmark::DoNotOptimize(d);
  }
  state.counters["per_move"] = benchmark::Counter(double(kMoves), benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
  state.SetLabel("digest " + std::to_string(digest));
}

void BM_NearestVertexFloor(benchmark::State& state) {
  Window();
  for (auto _ : state) {
    const int64_t d = Moves(false);
    if (d < 0) {
      state.SkipWithError("the edited line has no points");
      break;
    }
    benchmark::DoNotOptimize(d);
  }
  state.counters["per_move"] = benchmark::Counter(double(kMoves), benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}

BENCHMARK(BM_EditHover)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearestVertexFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application app(argc, argv);
  CreateGlobalObjects();
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
