// targets: geokern_static
// Baseline: plain loops in the same run, no outside library.
// Cells to colours and run-length decoding at the sizes of drawing a DEM:
//  - IPalette::ToRgb of 100,000,000 2-byte heights (a DEM of 10,000-cell rows,
//    converted row by row into one reused row of colours) through a
//    65,536-entry palette coloured from the DEM, against a plain lookup loop
//    in a 3-byte table of the same colours writing the same bytes;
//  - RleDecompress of the rows of a 4,000 x 1,000 DEM with sea (9998) along
//    one side, undefined (9999) patches and terraced land, against a plain
//    loop expanding the same runs, with memcpy of the decoded rows as the floor.
// Every side runs once untimed first; the digest (a sum over the output)
// shows that both sides wrote the same bytes, and a side whose digest is not
// the others' is in its error state.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "geokern/api/raster.h"

namespace {

using benchcheck::Must;

constexpr int32_t kRowCells = 10000, kDemRows = 2000, kPasses = 5;  // 100,000,000 cells a run
constexpr int32_t kRleWidth = 4000, kRleRows = 1000;

int16_t Height(int32_t col, int32_t row) {
  const double h = 600 + 450 * std::sin(col * 0.0021) * std::cos(row * 0.0017) + 80 * std::sin((col + 2 * row) * 0.013) +
                   double((col * 7919 + row * 104729) % 7);
  return int16_t(h);
}

const std::vector<int16_t>& Dem() {
  static std::vector<int16_t> dem;
  if (!dem.empty()) return dem;
  dem.resize(size_t(kRowCells) * kDemRows);
  for (int32_t r = 0; r < kDemRows; ++r)
    for (int32_t c = 0; c < kRowCells; ++c) dem[size_t(r) * kRowCells + size_t(c)] = Height(c, r);
  return dem;
}

using benchdigest::RunAgreeing;
using benchdigest::Sum;

IPaletteEx* DemPalette() {
  static IPaletteEx* p = [] {
    IPaletteEx* q = DemValues2Palette(Dem().data(), int32_t(Dem().size()));
    q->AddRef();
    return q;
  }();
  return p;
}

void BM_ToRgb(benchmark::State& state) {
  IPaletteEx* p = DemPalette();
  const std::vector<int16_t>& dem = Dem();
  std::vector<unsigned char> row(size_t(kRowCells) * 3);
  RunAgreeing(state, "the colours of the DEM", int64_t(kRowCells) * kDemRows * kPasses * 3, [&] {
    uint64_t d = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
      for (int32_t r = 0; r < kDemRows; ++r) {
        p->ToRgb(row.data(), dem.data() + size_t(r) * kRowCells, 2, kRowCells);
        d += row[size_t(r % kRowCells) * 3];
      }
      d += Sum(row.data(), row.size());
    }
    return d;
  });
}

void BM_PlainLookup(benchmark::State& state) {
  IPaletteEx* p = DemPalette();
  std::vector<unsigned char> table(65536 * 3);
  for (int32_t k = 0; k < 65536; ++k) {
    PALETTERGB c;
    Must(p->GetValue(&c, k), "a colour of the DEM palette");
    table[size_t(k) * 3] = c.b, table[size_t(k) * 3 + 1] = c.g, table[size_t(k) * 3 + 2] = c.r;
  }
  const std::vector<int16_t>& dem = Dem();
  std::vector<unsigned char> row(size_t(kRowCells) * 3);
  RunAgreeing(state, "the colours of the DEM", int64_t(kRowCells) * kDemRows * kPasses * 3, [&] {
    uint64_t d = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
      for (int32_t r = 0; r < kDemRows; ++r) {
        const int16_t* src = dem.data() + size_t(r) * kRowCells;
        unsigned char* out = row.data();
        for (int32_t c = 0; c < kRowCells; ++c) {
          const unsigned char* e = &table[size_t(uint16_t(src[c])) * 3];
          out[0] = e[0], out[1] = e[1], out[2] = e[2];
          out += 3;
        }
        d += row[size_t(r % kRowCells) * 3];
      }
      d += Sum(row.data(), row.size());
    }
    return d;
  });
}

// The coded rows of a DEM with sea, undefined patches and terraced land.
struct CodedDem {
  std::vector<int16_t> cells;
  std::vector<std::string> rows;
  int32_t uncoded = 0;  // rows whose runs would not be shorter (none here)
};

const CodedDem& Coded() {
  static CodedDem d;
  if (!d.rows.empty()) return d;
  d.cells.resize(size_t(kRleWidth) * kRleRows);
  for (int32_t r = 0; r < kRleRows; ++r) {
    const int32_t coast = 900 + int32_t(300 * std::sin(r * 0.01));
    for (int32_t c = 0; c < kRleWidth; ++c) {
      int16_t v;
      if (c < coast) v = 9998;
      else if ((c / 300 + r / 200) % 5 == 3 && (c % 300) < 120) v = 9999;
      else v = int16_t(10 * (Height(c, r) / 10));  // 10-metre terraces
      d.cells[size_t(r) * kRleWidth + size_t(c)] = v;
    }
    std::string coded(size_t(kRleWidth) * 2, '\0');
    const int32_t n = RleCompress(coded.data(), &d.cells[size_t(r) * kRleWidth], kRleWidth * 2, 2);
    if (n == 0) ++d.uncoded;
    coded.resize(size_t(n));
    d.rows.push_back(coded);
  }
  return d;
}

void BM_RleDecompress(benchmark::State& state) {
  const CodedDem& d = Coded();
  std::vector<int16_t> out(size_t(kRleWidth) * kRleRows);
  RunAgreeing(state, "the decoded rows", int64_t(out.size()) * 2, [&] {
    bool ok = true;
    for (int32_t r = 0; r < kRleRows; ++r) {
      const std::string& s = d.rows[size_t(r)];
      ok &= RleDecompress(&out[size_t(r) * kRleWidth], kRleWidth * 2, s.data(), int32_t(s.size()), 2);
    }
    Must(ok, "a coded row did not give a whole row");
    return Sum(out.data(), out.size() * 2);
  });
  state.counters["uncoded_rows"] = d.uncoded;
  state.counters["coded_bytes_per_cell"] = [&] {
    size_t n = 0;
    for (const std::string& s : d.rows) n += s.size();
    return double(n) / double(out.size());
  }();
}

void BM_PlainRunLoop(benchmark::State& state) {
  const CodedDem& d = Coded();
  std::vector<int16_t> out(size_t(kRleWidth) * kRleRows);
  RunAgreeing(state, "the decoded rows", int64_t(out.size()) * 2, [&] {
    for (int32_t r = 0; r < kRleRows; ++r) {
      const std::string& s = d.rows[size_t(r)];
      const auto* in = reinterpret_cast<const unsigned char*>(s.data());
      int16_t* o = &out[size_t(r) * kRleWidth];
      for (size_t at = 0; at + 4 <= s.size(); at += 4) {
        uint16_t count;
        int16_t v;
        std::memcpy(&count, in + at, 2);
        std::memcpy(&v, in + at + 2, 2);
        for (uint16_t k = 0; k < count; ++k) *o++ = v;
      }
    }
    return Sum(out.data(), out.size() * 2);
  });
}

void BM_MemcpyRows(benchmark::State& state) {
  const CodedDem& d = Coded();
  std::vector<int16_t> out(d.cells.size());
  RunAgreeing(state, "the decoded rows", int64_t(out.size()) * 2, [&] {
    for (int32_t r = 0; r < kRleRows; ++r)
      std::memcpy(&out[size_t(r) * kRleWidth], &d.cells[size_t(r) * kRleWidth], size_t(kRleWidth) * 2);
    return Sum(out.data(), out.size() * 2);
  });
}

BENCHMARK(BM_ToRgb)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainLookup)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_RleDecompress)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_PlainRunLoop)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_MemcpyRows)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace

LS_BENCHMARK_MAIN();
