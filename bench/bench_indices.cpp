// targets: geokern
// The int64-keyed and string-keyed indices against std::map and
// std::unordered_map: 1,000,000 random keys inserted, all found, all deleted.
// Each benchmark's time is the whole cycle; the counters give each phase in
// nanoseconds per key. Every find must give the value the key was inserted
// with (the first one for a repeated key), and after the deletes no key may
// be found and the index must be empty; a failed check ends the program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_check.h"
#include "geokern/geokern.h"

namespace {

// Positions below this count fit in int32_t, the value type of the indices. Report divides by this
// constant, not by the vector's size, so both key sets must hold exactly this many keys.
constexpr size_t kKeys = 1000000;

// Built on the first call and kept until exit. The fixed seed gives every benchmark and every run
// the same keys, so their times can be compared.
const std::vector<int64_t>& IntKeys() {
  static const std::vector<int64_t> keys = [] {
    std::mt19937_64 rng(1);
    std::vector<int64_t> k(kKeys);
    for (auto& x : k) x = int64_t(rng());
    return k;
  }();
  return keys;
}

// 12-byte texts: letters and digits.
const std::vector<std::string>& TextKeys() {
  static const std::vector<std::string> keys = [] {
    std::mt19937_64 rng(2);
    const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<std::string> k(kKeys);
    for (auto& s : k) {
      s.resize(12);
      // 62 leaves out the terminating zero of abc. No key holds a zero byte, so c_str() later
      // passes all 12 characters.
      for (auto& c : s) c = abc[rng() % 62];
    }
    return k;
  }();
  return keys;
}

// The value each key is found with: the position of its first insertion.
template <class Key>
std::vector<int32_t> FirstPositions(const std::vector<Key>& keys) {
  std::unordered_map<Key, int32_t> first;
  std::vector<int32_t> v(keys.size());
  // try_emplace leaves an existing entry alone and returns it, so a repeat gets the earlier
  // position: keys 7, 9, 7 give 0, 1, 0. Hence v[i] == i exactly where a key occurs for the first
  // time.
  for (size_t i = 0; i < keys.size(); ++i) v[i] = first.try_emplace(keys[i], int32_t(i)).first->second;
  return v;
}

const std::vector<int32_t>& IntValues() {
  static const std::vector<int32_t> v = FirstPositions(IntKeys());
  return v;
}

const std::vector<int32_t>& TextValues() {
  static const std::vector<int32_t> v = FirstPositions(TextKeys());
  return v;
}

[[noreturn]] void Fail(const char* what, size_t i) {
  std::fprintf(stderr, "check failed: %s, key %zu\n", what, i);
  std::abort();
}

using Clock = std::chrono::steady_clock;

// The three fields are sums of nanoseconds over all iterations; only Report turns them into
// averages.
struct Phases {
  double insert = 0, find = 0, erase = 0;
  template <class F>
  static double Time(F&& f) {
    // The clock is read directly around f, so the checks made inside a phase are part of its time.
    auto t = Clock::now();
    f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t).count();
  }
  void Report(benchmark::State& state) {
    // Call after the state loop, when the iteration count is final. With 3 iterations n is
    // 3,000,000, so an insert total of 90,000,000 ns is reported as 30.
    double n = double(state.iterations()) * kKeys;
    state.counters["insert_ns"] = insert / n;
    state.counters["find_ns"] = find / n;
    state.counters["delete_ns"] = erase / n;
    state.SetItemsProcessed(int64_t(n));
  }
};

void BM_II64(benchmark::State& state) {
  const auto& keys = IntKeys();
  const auto& want = IntValues();
  Phases p;
  // Each iteration creates and frees its own index, so every pass starts empty. Keys and expected
  // values are fetched before the loop, which keeps building them out of the measured time.
  for (auto _ : state) {
    void* h = CreateII64();
    int64_t sum = 0;
    p.insert += Phases::Time([&] {
      // A key seen before is refused; every other one goes in.
      for (size_t i = 0; i < keys.size(); ++i)
        if (InsertII64(h, keys[i], int32_t(i)) != (want[i] == int32_t(i))) Fail("insert", i);
    });
    p.find += Phases::Time([&] {
      int32_t v;
      for (size_t i = 0; i < keys.size(); ++i) {
        // v is set by the find, so it is compared only after the find reports success.
        if (!FindII64(h, keys[i], &v) || v != want[i]) Fail("find", i);
        sum += v;
      }
    });
    p.erase += Phases::Time([&] {
      // A repeated key is deleted a second time when it is already gone. The result is not looked
      // at here; the untimed pass below checks the outcome.
      for (auto k : keys) DeleteII64(h, k);
    });
    // The checks would add another million lookups to the cycle time. The phase sums use their own
    // clock and have already been taken.
    state.PauseTiming();
    int32_t v;
    for (size_t i = 0; i < keys.size(); ++i)
      if (FindII64(h, keys[i], &v)) Fail("delete", i);
    if (CountII64(h) != 0) Fail("delete: count", 0);
    state.ResumeTiming();
    // Using the sum keeps the compiler from dropping the additions of found values.
    benchmark::DoNotOptimize(sum);
    FreeII64(h);
  }
  p.Report(state);
}

// Converting to uint64_t keeps distinct keys distinct, but std::map then sorts negative keys after
// the others: -1 becomes the largest value.
template <class Map>
void BM_StdInt(benchmark::State& state) {
  const auto& keys = IntKeys();
  const auto& want = IntValues();
  Phases p;
  for (auto _ : state) {
    Map m;
    int64_t sum = 0;
    p.insert += Phases::Time([&] {
      // The result is not checked here. A repeated key keeps its first position, which the find
      // phase compares with want.
      for (size_t i = 0; i < keys.size(); ++i) m.try_emplace(uint64_t(keys[i]), int32_t(i));
    });
    p.find += Phases::Time([&] {
      for (size_t i = 0; i < keys.size(); ++i) {
        auto it = m.find(uint64_t(keys[i]));
        if (it == m.end() || it->second != want[i]) Fail("find", i);
        sum += it->second;
      }
    });
    p.erase += Phases::Time([&] {
      for (auto k : keys) m.erase(uint64_t(k));
    });
    state.PauseTiming();
    for (size_t i = 0; i < keys.size(); ++i)
      if (m.count(uint64_t(keys[i])) != 0) Fail("delete", i);
    if (!m.empty()) Fail("delete: count", 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(sum);
  }
  p.Report(state);
}

void BM_SI(benchmark::State& state) {
  const auto& keys = TextKeys();
  const auto& want = TextValues();
  Phases p;
  for (auto _ : state) {
    void* h = CreateSI();
    int64_t sum = 0;
    p.insert += Phases::Time([&] {
      // A key seen before is refused; every other one goes in.
      for (size_t i = 0; i < keys.size(); ++i)
        if (InsertSI(h, keys[i].c_str(), int32_t(i)) != (want[i] == int32_t(i))) Fail("insert", i);
    });
    p.find += Phases::Time([&] {
      int32_t v;
      for (size_t i = 0; i < keys.size(); ++i) {
        if (!FindSI(h, keys[i].c_str(), &v) || v != want[i]) Fail("find", i);
        sum += v;
      }
    });
    p.erase += Phases::Time([&] {
      for (const auto& k : keys) DeleteSI(h, k.c_str());
    });
    state.PauseTiming();
    int32_t v;
    for (size_t i = 0; i < keys.size(); ++i)
      if (FindSI(h, keys[i].c_str(), &v)) Fail("delete", i);
    if (CountSI(h) != 0) Fail("delete: count", 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(sum);
    FreeSI(h);
  }
  p.Report(state);
}

// The standard maps are given what the library's callers have: a C text.
template <class Map>
void BM_StdText(benchmark::State& state) {
  const auto& keys = TextKeys();
  const auto& want = TextValues();
  Phases p;
  for (auto _ : state) {
    Map m;
    int64_t sum = 0;
    p.insert += Phases::Time([&] {
      // Building the string from the C text is deliberately inside the timed phase, as it is for
      // find and erase.
      for (size_t i = 0; i < keys.size(); ++i) m.try_emplace(std::string(keys[i].c_str()), int32_t(i));
    });
    p.find += Phases::Time([&] {
      for (size_t i = 0; i < keys.size(); ++i) {
        auto it = m.find(std::string(keys[i].c_str()));
        if (it == m.end() || it->second != want[i]) Fail("find", i);
        sum += it->second;
      }
    });
    p.erase += Phases::Time([&] {
      for (const auto& k : keys) m.erase(std::string(k.c_str()));
    });
    state.PauseTiming();
    for (size_t i = 0; i < keys.size(); ++i)
      if (m.count(keys[i]) != 0) Fail("delete", i);
    if (!m.empty()) Fail("delete: count", 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(sum);
  }
  p.Report(state);
}

// The unit applies to the whole cycle's time; the phase counters stay in nanoseconds per key.
BENCHMARK(BM_II64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdInt<std::map<uint64_t, int32_t>>)->Name("BM_Int64_std_map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdInt<std::unordered_map<uint64_t, int32_t>>)->Name("BM_Int64_std_unordered_map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdText<std::map<std::string, int32_t>>)->Name("BM_Text_std_map")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdText<std::unordered_map<std::string, int32_t>>)->Name("BM_Text_std_unordered_map")->Unit(benchmark::kMillisecond);

}  // namespace

LS_BENCHMARK_MAIN();
