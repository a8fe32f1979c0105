// targets: geokern_static
// Heights of terrain data in the library's two hot paths, each raced
// against a plain in-house loop over the same bytes (no outside library
// does either): DemHeight at 10,000,000 points of a rotated grid over a
// 10,000 x 10,000 stored DEM, walked row by row as a resampler does, against
// a plain bilinear loop over the same cells in memory with the same no-data
// rules; and a 4 x 4 mosaic of N = 1201 terrain tiles read tile by tile
// through GetTile of the tile-list raster, against plain reads of the same
// tile files followed by the same height-range pass and head write. Each
// side runs once untimed first. The digests (sums of the heights) show both
// sides got the same values; check_passed=1 is printed when they agree.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "geokern/api/raster.h"
#include "geokern/raster/terrain/tawsmap.h"

namespace {

using benchcheck::Must;

constexpr int32_t kDem = 10000;
constexpr int32_t kSide = 3163;  // kSide^2 >= 10,000,000 points
constexpr int32_t kN = 1201;

std::string Dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/ls_bench_terrain_XXXXXX";
    return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
  }();
  return dir;
}

int16_t Height(int64_t c, int64_t r) {
  if ((c * 31 + r * 17) % 97 == 0) return 9999;
  if ((c + r) % 89 == 0) return 9998;
  return int16_t((c * 3 + r * 5) % 4000);
}

// The DEM file and its cells in memory.
struct DemFixture {
  ITransformedRaster* dem = nullptr;
  std::vector<int16_t> cells;
  std::vector<base::VERTEX> points;  // map points, row by row of the rotated grid
  double ax, bx, cx, ay, by, cy;     // map to raster position, by hand
  DemFixture() {
    const std::string p = Dir() + "/dem.raster";
    Must(CreateRaster(p.c_str(), kDem, kDem, 256, 256, 2, 0), "creating the DEM");
    BOUND b{0, 0, 10000, 10000};
    Must(WriteRasterBound((Dir() + "/dem.corners").c_str(), kDem, kDem, &b), "writing the DEM's corners");
    cells.resize(size_t(kDem) * kDem);
    for (int64_t r = 0; r < kDem; ++r)
      for (int64_t c = 0; c < kDem; ++c) cells[size_t(r * kDem + c)] = Height(c, r);
    {
      IRaster* w = OpenRaster(p.c_str(), 64, 0);
      w->AddRef();
      for (int32_t r = 0; r < kDem; r += 500)
        Must(w->SetPixelBlock(0, r, kDem, 500, &cells[size_t(r) * kDem]), "writing the DEM");
      w->Release();
    }
    dem = OpenDem(p.c_str());
    dem->AddRef();
    const base::VERTEX m[3] = {{0, 0}, {1, 0}, {0, 1}};
    base::VERTEX q[3];
    Must(dem->XY2ColRow(q, m, 3), "the DEM's cell positions of map points");
    cx = q[0].x, cy = q[0].y;
    ax = q[1].x - cx, ay = q[1].y - cy;
    bx = q[2].x - cx, by = q[2].y - cy;
    const double a = 0.5, step = 2.9;  // about 29 degrees, 2.9 cells apart
    for (int32_t i = 0; i < kSide; ++i)
      for (int32_t j = 0; j < kSide; ++j) {
        const double u = j * step - kSide * step / 2, v = i * step - kSide * step / 2;
        points.push_back({5000 + u * std::cos(a) - v * std::sin(a), 5000 + u * std::sin(a) + v * std::cos(a)});
      }
  }
  static DemFixture& Get() {
    static DemFixture f;
    return f;
  }
};

double Mix(double a, double b, double f) {
  if (a == 9998) a = 0;
  if (b == 9998) b = 0;
  if (a > 9998) return b;
  if (b > 9998) return a;
  return (1 - f) * a + f * b;
}

double PlainHeight(const DemFixture& d, double x, double y) {
  const double col = d.cx + d.ax * x + d.bx * y, row = d.cy + d.ay * x + d.by * y;
  const double fc = std::floor(col), fr = std::floor(row);
  const int64_t c = int64_t(fc), r = int64_t(fr);
  auto at = [&](int64_t cc, int64_t rr) -> double {
    return cc < 0 || rr < 0 || cc >= kDem || rr >= kDem ? 9999 : d.cells[size_t(rr * kDem + cc)];
  };
  return Mix(Mix(at(c, r), at(c + 1, r), col - fc), Mix(at(c, r + 1), at(c + 1, r + 1), col - fc), row - fr);
}

double g_dem_ours = 0, g_dem_plain = 0;

void BM_DemHeight(benchmark::State& state) {
  DemFixture& d = DemFixture::Get();
  double sum = 0;
  for (const auto& p : d.points) sum += DemHeight(d.dem, p.x, p.y);
  for (auto _ : state) {
    sum = 0;
    for (const auto& p : d.points) sum += DemHeight(d.dem, p.x, p.y);
    benchmark::DoNotOptimize(sum);
  }
  g_dem_ours = sum;
  state.counters["digest"] = sum;
}

void BM_PlainBilinear(benchmark::State& state) {
  DemFixture& d = DemFixture::Get();
  double sum = 0;
  for (const auto& p : d.points) sum += PlainHeight(d, p.x, p.y);
  for (auto _ : state) {
    sum = 0;
    for (const auto& p : d.points) sum += PlainHeight(d, p.x, p.y);
    benchmark::DoNotOptimize(sum);
  }
  g_dem_plain = sum;
  state.counters["digest"] = sum;
}

// The 4 x 4 mosaic of tiles and its list.
std::string Mosaic() {
  static std::string list = [] {
    std::string text;
    std::vector<char> bytes(140 + 2 * size_t(kN) * kN);
    for (int t = 0; t < 16; ++t) {
      const int west = 30 + t % 4, north = 60 - t / 4;
      raster::TTawsHead h{};
      h.Format = 1;
      h.FileSize = h.FileSize2 = int32_t(bytes.size());
      h.North = north * 3600;
      h.West = west * 3600;
      h.South = h.North - 3600;
      h.East = h.West + 3600;
      h.Size = h.Size2 = kN;
      std::memcpy(bytes.data(), &h, sizeof h);
      for (int64_t r = 0; r < kN; ++r)
        for (int64_t c = 0; c < kN; ++c) {
          const int16_t v = Height(c + t * 7, r + t * 3);
          std::memcpy(&bytes[140 + 2 * size_t(r * kN + c)], &v, 2);
        }
      const std::string name = raster::TawsTileName(west, north);
      FILE* f = std::fopen((Dir() + "/" + name + ".taws").c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      text += std::to_string(t) + "," + std::to_string(west) + "," + std::to_string(north - 1) + "," +
              std::to_string(west + 1) + "," + std::to_string(north) + "," + name + "\n";
    }
    const std::string p = Dir() + "/mosaic.tawses";
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  }();
  return list;
}

double TileSum(const int16_t* h, int64_t w, int64_t stride) {
  double s = 0;
  for (int64_t r = 0; r < w; ++r)
    for (int64_t c = 0; c < w; ++c) s += h[r * stride + c];
  return s;
}

double g_tiles_ours = 0, g_tiles_plain = 0;

void BM_GetTile(benchmark::State& state) {
  const std::string list = Mosaic();
  IRaster* r = OpenTawsesRaster(list.c_str(), 1);
  r->AddRef();
  auto pass = [&] {
    double s = 0;
    for (int32_t tr = 0; tr < 4; ++tr)
      for (int32_t tc = 0; tc < 4; ++tc) s += TileSum(static_cast<int16_t*>(r->GetTile(tc, tr)), kN - 1, kN - 1);
    return s;
  };
  double sum = pass();
  for (auto _ : state) benchmark::DoNotOptimize(sum = pass());
  r->Release();
  g_tiles_ours = sum;
  state.counters["digest"] = sum;
}

void BM_PlainTileReads(benchmark::State& state) {
  const std::string list = Mosaic();
  std::vector<int16_t> buf(size_t(kN) * kN);
  auto pass = [&] {
    double s = 0;
    for (int t = 0; t < 16; ++t) {
      const std::string name = raster::TawsTileName(30 + t % 4, 60 - t / 4);
      const int fd = ::open((Dir() + "/" + name + ".taws").c_str(), O_RDWR);
      ::pread(fd, buf.data(), buf.size() * 2, 140);
      int32_t lo = 9999, hi = 9999;
      bool any = false;
      for (int16_t h : buf) {
        if (h == 9998) h = 0;
        else if (h >= 9999) continue;
        if (!any) lo = hi = h, any = true;
        else lo = std::min<int32_t>(lo, h), hi = std::max<int32_t>(hi, h);
      }
      const int32_t range[2] = {lo, hi};
      ::pwrite(fd, range, 8, 132);
      ::close(fd);
      s += TileSum(buf.data(), kN - 1, kN);
    }
    return s;
  };
  double sum = pass();
  for (auto _ : state) benchmark::DoNotOptimize(sum = pass());
  g_tiles_plain = sum;
  state.counters["digest"] = sum;
}

BENCHMARK(BM_DemHeight)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PlainBilinear)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_GetTile)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PlainTileReads)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  const bool ok = std::fabs(g_dem_ours - g_dem_plain) <= 1e-6 * std::max(1.0, std::fabs(g_dem_plain)) &&
                  g_tiles_ours == g_tiles_plain;
  // The counters round the digests; these show every bit.
  std::printf("dem_digest ours=%a plain=%a\n", g_dem_ours, g_dem_plain);
  if (ok)
    std::printf("check_passed=1\n");
  else
    std::printf("check_passed=0 dem %.6f vs %.6f, tiles %.0f vs %.0f\n", g_dem_ours, g_dem_plain, g_tiles_ours,
                g_tiles_plain);
  std::error_code ec;
  std::filesystem::remove_all(Dir(), ec);
  return ok ? status : 1;
}
