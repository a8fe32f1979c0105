// targets: ls_relief
// Deleting and moving the files of a folder of small maps by mask, as the
// utilities window's "Удалить файлы" and "Переместить файлы" do with the
// masks as they stand ("*.sf", "*.mf", "*.hf"): under the guard that leaves
// a map a running program has open (TMapFilesGuard, through DeleteByMasks
// and MoveOrCopyByMasks) against the same searches, deletions and moves
// with every file let through, both in every iteration, in turn first. The
// guard's time is the row's; the counters give the plain side's time
// (plain_ms) and the median over the iterations of the ratio guard / plain
// of the iteration (guard_ratio, held to 1.5 by bench/compare.sh): the two
// sides of one iteration run a second apart, so that a load the machine
// takes on meanwhile falls on both alike, and an iteration it disturbs
// moves the median little. LS_BENCH_MAPS maps (default 10,000) of three
// small files each, made anew before each side in a scratch folder.
// Digest: the files each side handled, which must agree.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_scratch.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/relief/utilities/FileHousekeeping.h"

namespace {

int Maps() {
  const char* s = std::getenv("LS_BENCH_MAPS");
  return s != nullptr && std::atoi(s) > 0 ? std::atoi(s) : 10000;
}

const std::vector<std::string> kMasks = {"*.sf", "*.mf", "*.hf"};

// Every file let through: the utilities as they were before any guard.
class TAllFiles final : public TBulkFileGuard {
 public:
  bool MayTouch(const std::string&, TBulkFileOp) override { return true; }
};

// The folders: Root/src/sheets holds the maps, Root/dst takes a move.
struct TFolders {
  std::string Root = benchscratch::Folder("ls_bench_mapfiles");
  std::string Src = Root + "/src", Sheets = Src + "/sheets", Dst = Root + "/dst";
  TFolders() { Clear(); }
  ~TFolders() { std::filesystem::remove_all(Root); }
  void Clear() {
    std::filesystem::remove_all(Src);
    std::filesystem::remove_all(Dst);
    std::filesystem::create_directories(Sheets);
    std::filesystem::create_directories(Dst);
  }
  // N maps of three small files each.
  void Fill(int N) const {
    static const char kBytes[] = "a small map's file";
    for (int i = 0; i < N; ++i)
      for (const char* ext : {".sf", ".mf", ".hf"}) {
        const std::string name = Sheets + "/N-37-" + std::to_string(i) + ext;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchcheck::Must(fd >= 0 && ::write(fd, kBytes, sizeof kBytes) == ssize_t(sizeof kBytes), "a map's file made");
        ::close(fd);
      }
  }
};

double Seconds(const std::chrono::steady_clock::time_point& From) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - From).count();
}
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double gCpu = 0;

// One side: the folder filled anew, then Run timed; the files it handled.
template <class F>
double Side(TFolders& Folders, int N, int32_t& Done, F Run) {
  Folders.Clear();
  Folders.Fill(N);
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuNow();
  Done = Run();
  gCpu = CpuNow() - c0;
  return Seconds(t0);
}

void Race(benchmark::State& State, bool Move) {
  const int n = Maps();
  TFolders folders;
  double plain = 0;
  std::vector<double> ratios, cpu;
  int64_t digest = 0;
  int round = 0;
  for (auto _ : State) {
    int32_t withGuard = 0, without = 0;
    const auto guard = [&] {
      std::vector<std::string> inUse;
      const int32_t done = Move ? MoveOrCopyByMasks(false, kMasks, folders.Src, folders.Dst, inUse)
                                : DeleteByMasks(kMasks, folders.Src, inUse);
      return inUse.empty() ? done : -1;  // no map here is anyone's
    };
    const auto none = [&] {
      TAllFiles all;
      int32_t total = 0;
      for (const std::string& mask : kMasks) {
        int32_t k = 0;
        if (!(Move ? CopyOrMoveFiles(false, mask, folders.Src, k, folders.Dst, all)
                   : DeleteFilesInTree(mask, folders.Src, k, all)))
          return -1;
        total += k;
      }
      return total;
    };
    double g = 0, p = 0, gc = 0, pc = 0;
    if (round++ % 2 == 0) {
      g = Side(folders, n, withGuard, guard);
      gc = gCpu;
      p = Side(folders, n, without, none);
      pc = gCpu;
    } else {
      p = Side(folders, n, without, none);
      pc = gCpu;
      g = Side(folders, n, withGuard, guard);
      gc = gCpu;
    }
    cpu.push_back(gc / pc);
    if (!benchcheck::Same(State, "files handled under the guard", withGuard, 3 * n) ||
        !benchcheck::Same(State, "files handled without it", without, 3 * n))
      return;
    ratios.push_back(g / p);
    plain += p;
    digest += withGuard + without;
    State.SetIterationTime(g);
  }
  const double iterations = double(State.iterations());
  State.counters["plain_ms"] = plain * 1000 / iterations;
  std::sort(ratios.begin(), ratios.end());
  State.counters["guard_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
  std::sort(cpu.begin(), cpu.end());
  State.counters["cpu_ratio"] = cpu.empty() ? 0 : cpu[cpu.size() / 2];
  State.SetLabel("maps " + std::to_string(n) + " digest " + std::to_string(digest));
}

void BM_DeleteByMask(benchmark::State& State) { Race(State, false); }
void BM_MoveByMask(benchmark::State& State) { Race(State, true); }

}  // namespace

BENCHMARK(BM_DeleteByMask)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveByMask)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
LS_BENCHMARK_MAIN();
