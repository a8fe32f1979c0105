// What a benchmark does when its result is not the one it must give, so that
// a failed or different result never passes as a speed-up.
//
// Outside a benchmark's body (static data, builders shared by several
// benchmarks) a step that fails stops the program with a message naming the
// step (Fail, Must), since a time measured on a half-made input means
// nothing. Inside a body, Differs (or state.SkipWithError) puts the
// benchmark in its error state, which the report shows and the JSON output
// marks as error_occurred, and lets the other benchmarks of the program run.
// The program's main (LS_BENCHMARK_MAIN, or RunBenchmarks in a main of its
// own) then exits non-zero when any benchmark reported an error, so that a
// script running it sees the failure without reading the report.
#pragma once
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace benchcheck {

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

inline void Must(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// The benchmark's result differs from its reference: its error state, with
// what differs. Returns false, so that a check reads `if (!Same(...)) return;`.
inline bool Differs(benchmark::State& state, const std::string& what) {
  if (!state.error_occurred()) state.SkipWithError(("result differs: " + what).c_str());
  return false;
}

// Got against Want, which the run must give exactly (counts, digests).
template <class T>
bool Same(benchmark::State& state, const char* what, const T& Got, const T& Want) {
  if (Got == Want) return true;
  return Differs(state, std::string(what) + " " + std::to_string(Got) + ", not " + std::to_string(Want));
}

// Got within Tol of Want (coordinates against an outside library's).
inline bool Near(benchmark::State& state, const char* what, double Got, double Want, double Tol) {
  if (std::fabs(Got - Want) <= Tol) return true;
  return Differs(state, std::string(what) + " " + std::to_string(Got) + ", not within " + std::to_string(Tol) +
                            " of " + std::to_string(Want));
}

// A result two benchmarks of one program must share (ours and an outside
// library's on the same input, or two ways of ours): the first to give Key
// sets it, and each later one must give the same Value (within Tol), else
// it is in its error state. A benchmark run alone checks nothing here.
inline bool Agree(benchmark::State& state, const std::string& Key, double Value, double Tol = 0) {
  static std::map<std::string, double> seen;
  const auto [it, first] = seen.emplace(Key, Value);
  if (first || std::fabs(it->second - Value) <= Tol) return true;
  return Differs(state, Key + " " + std::to_string(Value) + ", where another benchmark gave " +
                            std::to_string(it->second));
}

// The report the command line asks for, passed through, with a note of
// every run in its error state.
class TErrorCount : public benchmark::BenchmarkReporter {
 public:
  explicit TErrorCount(benchmark::BenchmarkReporter* Shown) : shown_(Shown) {}
  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& report) override {
    for (const Run& r : report)
      if (r.error_occurred) ++errors_;
    shown_->ReportRuns(report);
  }
  void Finalize() override { shown_->Finalize(); }
  int Errors() const { return errors_; }

 private:
  benchmark::BenchmarkReporter* shown_;
  int errors_ = 0;
};

// Runs the benchmarks the command line names, as RunSpecifiedBenchmarks
// does; 1 when one of them reported an error (a result that differs, a step
// that failed), else 0: the program's exit status.
inline int RunBenchmarks() {
  TErrorCount report(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&report);
  if (report.Errors() > 0) std::fprintf(stderr, "%d benchmark(s) reported an error\n", report.Errors());
  return report.Errors() > 0 ? 1 : 0;
}

}  // namespace benchcheck

// BENCHMARK_MAIN, whose exit status says whether every benchmark gave its
// result.
#define LS_BENCHMARK_MAIN()                                                   \
  int main(int argc, char** argv) {                                           \
    benchmark::Initialize(&argc, argv);                                       \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;         \
    const int status = benchcheck::RunBenchmarks();                           \
    benchmark::Shutdown();                                                    \
    return status;                                                            \
  }                                                                           \
  int main(int, char**)
