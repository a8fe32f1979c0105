// targets: ls_app
// The commit of a line drawn in the map window (CommitEditedLine: the line
// written as a new object of the map, filed into the map's drawing order,
// its undo step recorded, the window told to draw again) on the 1,000,000
// objects of the large benchmark map, opened as the program opens a map,
// on work copies. No outside baseline: the row is raced against an earlier
// commit of this program (bench/compare.sh with LS_COMPARE_ROWS=commit), so
// that what keeping the map for an interactive edit adds to it shows. The
// map is hidden in the window: the picture drawn after a commit depends on
// the view, and would drown the commit's own work, which is what the
// keeping adds to. Each pass commits one 24-point line (a new object each
// time: the map grows by a few thousand objects over the run). The run
// checks what it committed and is in its error state (the program exits
// non-zero) where it differs: the map grew by one object a pass, and the
// last one is the last line drawn, its code and its points. The counters
// give the objects added a pass and the last line's points summed from its
// own start, the same for any build that commits the same lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/bench_check.h"
#include "bench/big_map_objects.h"
#include "landscribe/app/MapList.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/app/Wiring.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

using benchcheck::Must;

constexpr int kLinePoints = 24;
// Plane extent of the big map: X northing, Y easting.
const TGabarit kExtent{5000000, 7000000, 5000000 + 1000 * 100.0, 7000000 + 1000 * 100.0};

struct TSession {
  std::string Dir;
  ui::ScriptedInteraction Answers;  // no question may reach a person
  TSession() {
    Dir = std::filesystem::temp_directory_path().string() + "/ls_bench_linecommit_" + std::to_string(::getpid());
    std::filesystem::create_directories(Dir);
    const std::string map = Dir + "/big.sf";
    Must(WriteBigMapFile(map, kExtent), "writing the map");
    WireProgram();
    SF_Form->TimerMig.SetEnabled(false);
    SF_Form->SetClientSize(160, 120);
    SF_Form->Show();
    SF_Form->FormResize();
    Must(OpenMapFile(map), "opening the map");
    Must(Project.Count == 1 && Project.ElProject[1].SFFileOpen, "the map in the first slot");
    Project.ElProject[1].SFFileVisible = false;
    // The create tool, its code given without the dialog.
    CreateMode = true;
    SmoothOnFinish = false;
    NoCodeDialog = true;
    CodeForm->Edit1->SetText("31110000");
    CodeForm->ComboBox1->SetItemIndex(1);
  }
  ~TSession() {
    CloseAllMapFiles();
    Project.Count = 0;
    std::filesystem::remove_all(Dir);
  }
};

TSession& Session() {
  static TSession s;
  return s;
}

// The line of pass k in the common plane of the view, as the create tool
// leaves it: a zigzag in the middle of the map, a little further north
// every pass.
TPointDouble LineStart(int k) { return {5050000.0 + (k % 1000) * 0.5, 7050000.0}; }
TPointDouble LinePoint(int k, int i) { return {LineStart(k).X + (i % 2) * 3.0, LineStart(k).Y + i * 2.5}; }

void DrawLine(int k) {
  const TElProject& el = Project.ElProject[1];
  TPolyMetric m;
  Must(m.AddEmptySubObj(), "starting the line");
  for (int i = 0; i < kLinePoints; ++i) Must(m.AddPointToLastSubObj(LinePoint(k, i)), "adding a point");
  Must(m.TransAfForw(el.KoefLocScr) && m.TransAfBack(Project.KoefGaussScr), "taking the line to the view's plane");
  EditLine->ClearAll();
  Must(EditLine->SetPolyMetric(m), "setting the edited line");
}

int32_t ObjectsInMap() {
  BaseSFType h{};
  Must(Project.ElProject[1].SFFile->GetSFHdr(h), "reading the map header");
  return h.Count;
}

void BM_LineCommit(benchmark::State& state) {
  TSession& s = Session();
  const size_t asked = s.Answers.Questions().size();
  const int32_t before = ObjectsInMap();
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DrawLine(k++);
    state.ResumeTiming();
    if (!CommitEditedLine(0, 0)) {
      benchcheck::Differs(state, "the line was not written");
      return;
    }
  }
  if (s.Answers.Questions().size() != asked) {
    benchcheck::Differs(state, "a question was asked: " + s.Answers.Questions().back().text);
    return;
  }
  // One new object a pass, the last line committed the active object.
  const int32_t added = ObjectsInMap() - before, last = Project.ActiveObject;
  state.counters["added_per_pass"] = k > 0 ? double(added) / k : 0;
  if (!benchcheck::Same(state, "objects added", added, k) ||
      !benchcheck::Same(state, "the active object", last, before + k))
    return;
  ISFFile* sf = Project.ElProject[1].SFFile;
  TPolyMetric m;
  if (!sf->GetNumbObject(last) || !GetObjMetric(sf, m)) {
    benchcheck::Differs(state, "the last line does not read");
    return;
  }
  if (!benchcheck::Same(state, "the last line's code", sf->GetCode(), int32_t(31110000)) ||
      !benchcheck::Same(state, "the last line's points", m.CountPoints(), kLinePoints))
    return;
  double sum = 0;
  for (int i = 0; i < kLinePoints; ++i) {
    const TPointDouble got = m.GetMetricVal(i + 1), want = LinePoint(k - 1, i);
    if (!benchcheck::Near(state, "the last line's X", got.X, want.X, 1e-3) ||
        !benchcheck::Near(state, "the last line's Y", got.Y, want.Y, 1e-3))
      return;
    sum += got.X - LineStart(k - 1).X + got.Y - LineStart(k - 1).Y;
  }
  state.counters["line_digest"] = double(std::lround(sum * 1000));
}

BENCHMARK(BM_LineCommit)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
