// targets: geokern_static
// A classification of 20,000 features and 50,000 attribute definitions,
// loaded and saved, beside reading and writing the same bytes with
// fread/fwrite.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_check.h"
#include "geokern/support/ini.h"
#include "geokern/vector/classify.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

using benchcheck::Must;

struct Fixture {
  TClassify cls;
  std::string text;
  std::string path;
  std::string out_path;

  Fixture() {
    for (int i = 0; i < 50000; ++i) {
      std::string id = std::to_string(100 + i);
      TAttribute* a = cls.attributes.Add(id);
      a->name1 = "Attribute " + id;
      a->anno = "annotation of attribute " + id;
      a->data_type = 1 + i % 5;
      if (i % 5 == 3) a->data_subtype = "64";
      if (i % 4 == 0) {
        a->SetMin("0");
        a->SetMax("10000");
      }
      if (i % 10 == 1) {
        a->AddValue("first", "the first value");
        a->AddValue("second", "the second value");
        a->AddValue("third", "");
        a->SetDefault("first");
      }
    }
    for (int i = 0; i < 2000; ++i) {
      TGraph* g = cls.graphs.Add("G" + std::to_string(i));
      g->anno = "graph";
      g->file_symbol = "sym" + std::to_string(i % 50);
      g->priority = i % 9;
      g->max_scale = 100000;
    }
    for (int i = 0; i < 20000; ++i) {
      std::string id = std::to_string(10000000 + i * 13) + char('1' + i % 4);
      TFeature* f = cls.features.Add(id);
      f->name1 = "Feature " + id;
      f->anno = "a feature";
      f->local = 1 + i % 4;
      f->graph = "G" + std::to_string(i % 2000);
      for (int k = 0; k < 6; ++k) f->AddAttribute(std::to_string(100 + (i * 7 + k * 131) % 50000));
    }
    for (int i = 0; i < 100; ++i) cls.groups.Add("GR" + std::to_string(i))->anno = "group";
    Must(cls.SaveText(text), "the classification as text");
    std::string base = sys::TempDir() + "/bench_classify_" + std::to_string(getpid());
    path = base + ".cls";
    out_path = base + "_out.cls";
    Must(sys::WriteWholeFile(path, text), "writing the classification file");
  }
  ~Fixture() {
    // Scratch files at the end of the run: nothing is left to tell, and the
    // output is not there when its benchmark was filtered out.
    (void)sys::DeleteFile(path);
    (void)sys::DeleteFile(out_path);
  }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_RawRead(benchmark::State& st) {
  Fixture& d = Data();
  std::string sys_path = sys::ToSystemPath(d.path);
  std::string buf(d.text.size(), '\0');
  for (auto _ : st) {
    FILE* f = std::fopen(sys_path.c_str(), "rb");
    size_t n = std::fread(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& st) {
  Fixture& d = Data();
  TClassify c;
  for (auto _ : st) {
    bool ok = c.LoadFile(d.path);
    benchmark::DoNotOptimize(ok);
  }
  st.counters["features"] = c.features.Count();
  st.counters["attributes"] = c.attributes.Count();
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// A load into a new classification: the same work without destroying the
// entries of the load before.
void BM_LoadFresh(benchmark::State& st) {
  Fixture& d = Data();
  for (auto _ : st) {
    auto c = std::make_unique<TClassify>();
    bool ok = c->LoadFile(d.path);
    benchmark::DoNotOptimize(ok);
    st.PauseTiming();
    c.reset();
    st.ResumeTiming();
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_LoadFresh)->Unit(benchmark::kMillisecond);

// The share of the load that is the INI parser's own work.
void BM_ParserOnly(benchmark::State& st) {
  Fixture& d = Data();
  for (auto _ : st) {
    TIni ini;
    bool ok = ini.LoadFile(d.path);
    benchmark::DoNotOptimize(ok);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_ParserOnly)->Unit(benchmark::kMillisecond);

// The parser's list of sections in byte order, which the classification
// reader no longer needs.
void BM_ParserSections(benchmark::State& st) {
  Fixture& d = Data();
  for (auto _ : st) {
    TIni ini;
    bool ok = ini.LoadFile(d.path);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(ini.GetSections());
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_ParserSections)->Unit(benchmark::kMillisecond);

// A floor for any reader of lines: the file read into a new buffer and its
// line ends found, nothing more.
void BM_ReadAndSplitLines(benchmark::State& st) {
  Fixture& d = Data();
  for (auto _ : st) {
    std::string text;
    bool ok = sys::ReadWholeFile(d.path, text);
    size_t lines = 0;
    for (const char *p = text.data(), *end = p + text.size(); p < end; ++lines) {
      const void* nl = std::memchr(p, '\n', size_t(end - p));
      p = nl ? static_cast<const char*>(nl) + 1 : end;
    }
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(lines);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_ReadAndSplitLines)->Unit(benchmark::kMillisecond);

// The same line ends found in bytes already in memory: one pass, no read.
void BM_SplitLinesInMemory(benchmark::State& st) {
  Fixture& d = Data();
  for (auto _ : st) {
    size_t lines = 0;
    for (const char *p = d.text.data(), *end = p + d.text.size(); p < end; ++lines) {
      const void* nl = std::memchr(p, '\n', size_t(end - p));
      p = nl ? static_cast<const char*>(nl) + 1 : end;
    }
    benchmark::DoNotOptimize(lines);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_SplitLinesInMemory)->Unit(benchmark::kMillisecond);

// Every byte looked at once, eight at a time, and the line feeds counted:
// what touching the text costs at all.
void BM_CountLineFeeds(benchmark::State& st) {
  Fixture& d = Data();
  for (auto _ : st) {
    const char* p = d.text.data();
    size_t n = d.text.size(), lines = 0;
    for (; n >= 8; p += 8, n -= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      w ^= 0x0A0A0A0A0A0A0A0Aull;  // a line feed becomes a zero byte
      uint64_t zero = ~(((w & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | w | 0x7F7F7F7F7F7F7F7Full);
      lines += size_t(((zero >> 7) * 0x0101010101010101ull) >> 56);  // one bit a zero byte, summed
    }
    lines += size_t(std::count(p, p + n, '\n'));
    benchmark::DoNotOptimize(lines);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_CountLineFeeds)->Unit(benchmark::kMillisecond);

void BM_RawWrite(benchmark::State& st) {
  Fixture& d = Data();
  std::string sys_path = sys::ToSystemPath(d.out_path);
  for (auto _ : st) {
    FILE* f = std::fopen(sys_path.c_str(), "wb");
    size_t n = std::fwrite(d.text.data(), 1, d.text.size(), f);
    std::fclose(f);
    benchmark::DoNotOptimize(n);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& st) {
  Fixture& d = Data();
  for (auto _ : st) {
    bool ok = d.cls.SaveFile(d.out_path);
    benchmark::DoNotOptimize(ok);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.text.size()));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

LS_BENCHMARK_MAIN();
