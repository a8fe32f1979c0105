// baseline: opencv4
// targets: ls_raster
// The orthophoto of a 10,000 x 10,000 grey aerial photo (150 mm lens,
// 1200 dpi scan, 3000 m above a plain with hills) on a DEM of 10 m cells,
// into the ground grid the command proposes (one photo pixel at the
// principal point), beside OpenCV's cv::remap (bilinear, constant border, one
// thread) of the same photo with the source positions precomputed by the
// same orientation and heights. Ours finds every position itself (relief
// lookup and ground-to-photo projection), reads its photo file and writes
// its output file in each pass; reading the output back for the digest is
// not timed. LS_BENCH_SIZE changes the side (default 10000).
//
// The digest of a pass is a sampled sum of the cells it wrote ("cells" a
// hash of every cell of ours); "agree" is the share of cells both sides
// wrote that agree within 1 grey level, at least 0.999 (OpenCV's side is in
// its error state otherwise).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "bench/bench_scratch.h"
#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/georef/OrientUnit.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/reproject/Orthophoto.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"

namespace {

using benchcheck::Must;
using benchscratch::Side;

const std::string& Dir() {
  static const std::string d = benchscratch::Folder("ls_bench_ortho");
  return d;
}

constexpr double kX0 = 400000, kY0 = 6000000, kFoc = 150, kDpi = 1200, kZs = 3000;

double Relief(double X, double Y) {
  return 100 + 60 * std::pow(std::sin((X - kX0) / 700), 2) * std::pow(std::sin((Y - kY0) / 900), 2);
}

struct Scene {
  int32_t N = 0;
  double Xc = 0;  // principal point, both axes
  std::string Photo, Dem;
  std::vector<uint8_t> Cells;
  TPriv Priv;
  TOrthoGrid Grid;
  std::vector<float> MapX, MapY;
};

// Ground to photo pixel of a camera turned by 1 degree about each axis.
void ToPixel(const Scene& s, double X, double Y, double Z, double& c, double& r) {
  const double a = 0.0175, ca = std::cos(a), sa = std::sin(a);
  const double S[3] = {kX0 + 2000, kY0 + 2000, kZs};
  double d[3] = {X - S[0], Y - S[1], Z - S[2]};
  // Small turns about x, then y, then z, applied to the ground vector.
  double t = d[1];
  d[1] = ca * t + sa * d[2], d[2] = -sa * t + ca * d[2];
  t = d[0];
  d[0] = ca * t - sa * d[2], d[2] = sa * t + ca * d[2];
  t = d[0];
  d[0] = ca * t + sa * d[1], d[1] = -sa * t + ca * d[1];
  c = -kFoc * d[0] / d[2] * kDpi / 25.4 + s.Xc;
  r = kFoc * d[1] / d[2] * kDpi / 25.4 + s.Xc;
}

Scene& TheScene() {
  static Scene s;
  if (s.N != 0) return s;
  s.N = Side();
  s.Xc = s.N / 2.0;
  // The photo: a texture of stripes and waves.
  s.Photo = Dir() + "/photo.frm";
  s.Cells.resize(size_t(s.N) * size_t(s.N));
  for (int32_t r = 0; r < s.N; ++r)
    for (int32_t c = 0; c < s.N; ++c)
      s.Cells[size_t(r) * size_t(s.N) + size_t(c)] =
          uint8_t(std::lround(127.5 + 70 * std::sin(c / 37.0) * std::cos(r / 53.0) + 50 * std::sin((c - r) / 91.0)));
  std::filesystem::remove(s.Photo);
  Must(CreateRaster(s.Photo.c_str(), s.N, s.N, RasterTileSize, RasterTileSize, 1, 0), "CreateRaster photo.frm");
  {
    TRef<IRaster> r(OpenRaster(s.Photo.c_str(), 64, 0));
    Must(r->SetPixelBlock(0, 0, s.N, s.N, s.Cells.data()), "writing photo.frm");
  }
  // The DEM over the scene, northing first.
  s.Dem = Dir() + "/relief.rlf";
  const int32_t dn = 600;
  std::filesystem::remove(s.Dem);
  Must(CreateRaster(s.Dem.c_str(), dn, dn, RasterTileSize, RasterTileSize, 2, 0), "CreateRaster relief.rlf");
  {
    TRef<IRaster> r(OpenRaster(s.Dem.c_str(), 16, 0));
    std::vector<int16_t> h(size_t(dn) * dn);
    for (int32_t i = 0; i < dn; ++i)
      for (int32_t j = 0; j < dn; ++j)
        h[size_t(i) * dn + size_t(j)] = int16_t(std::lround(Relief(kX0 - 1000 + 10 * j, kY0 + 5000 - 10 * i)));
    Must(r->SetPixelBlock(0, 0, dn, dn, h.data()), "writing relief.rlf");
  }
  Must(sys::WriteWholeFile(Dir() + "/relief.corners",
                           sys::FormatC("%f %f 0 0\n%f %f %d 0\n%f %f 0 %d\n", kY0 + 5000, kX0 - 1000, kY0 + 5000,
                                        kX0 - 1000 + 10.0 * (dn - 1), dn - 1, kY0 + 5000 - 10.0 * (dn - 1),
                                        kX0 - 1000, dn - 1)),
       "writing relief.corners");
  // The orientation from nine control points on the plain.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      OpoznRec p{};
      p.ID = i * 3 + j + 1;
      p.Xmap = kX0 + 1000 + 1000 * i, p.Ymap = kY0 + 1000 + 1000 * j, p.Zmap = 100, p.Q = 1;
      double c = 0, r = 0;
      ToPixel(s, p.Xmap, p.Ymap, p.Zmap, c, r);
      p.Xfoto = (c - s.Xc) / kDpi * 25.4;
      p.Yfoto = -(r - s.Xc) / kDpi * 25.4;
      Must(s.Priv.AddOpozn(p), "AddOpozn");
    }
  s.Priv.SetFoc(kFoc);
  VneshParArr par{};
  Must(s.Priv.CalcVneshPar(par), "CalcVneshPar");
  // The grid as the command proposes it, at the mean height 100.
  TOrthoGrid& g = s.Grid;
  g.Hm = 100, g.Interpolate = true, g.XRes = g.YRes = kDpi, g.xCenter = g.yCenter = s.Xc;
  const double mm = 25.4 / kDpi;
  double xmin = DBL_MAX, xmax = -DBL_MAX, ymin = DBL_MAX, ymax = -DBL_MAX;
  const double corners[4][2] = {{1 - s.Xc, s.Xc - 1}, {s.N - s.Xc, s.Xc - 1}, {1 - s.Xc, s.Xc - s.N},
                                {s.N - s.Xc, s.Xc - s.N}};
  for (const auto& c : corners) {
    double gx = 0, gy = 0;
    Must(s.Priv.Foto_Suf(c[0] * mm, c[1] * mm, g.Hm, gx, gy), "Foto_Suf of a corner");
    xmin = std::min(xmin, gx), xmax = std::max(xmax, gx), ymin = std::min(ymin, gy), ymax = std::max(ymax, gy);
  }
  double ax = 0, ay = 0, bx = 0, by = 0;
  Must(s.Priv.Foto_Suf(0, 0, g.Hm, ax, ay) && s.Priv.Foto_Suf(mm, 0, g.Hm, bx, by), "Foto_Suf of the pixel size");
  g.S = std::hypot(bx - ax, by - ay);
  g.Xmin = xmin, g.Ymin = ymin;
  g.U = int32_t(std::nearbyint((xmax - xmin) / g.S + 1));
  g.V = int32_t(std::nearbyint((ymax - ymin) / g.S + 1));
  // The source positions for cv::remap, as ours finds them.
  TRef<ITransformedRaster> dem(OpenTransformedRaster(s.Dem.c_str(), true, false));
  s.MapX.resize(size_t(g.U) * size_t(g.V));
  s.MapY.resize(s.MapX.size());
  for (int32_t r = 0; r < g.V; ++r) {
    const double Y = double(g.V - r) * g.S + g.Ymin;
    for (int32_t c = 0; c < g.U; ++c) {
      const double X = c * g.S + g.Xmin;
      double z = g.Hm;
      // Where the relief has no height, the mean height, as ours takes it.
      if (!ReliefHeight(dem.Get(), X, Y, z)) z = g.Hm;
      double xf = 0, yf = 0;
      // A ground point with no photo point: a position outside the photo,
      // which cv::remap fills with 0 as ours leaves such cells.
      const bool seen = s.Priv.Suf_Foto(X, Y, z, xf, yf);
      s.MapX[size_t(r) * size_t(g.U) + size_t(c)] = seen ? float(xf * kDpi / 25.4 + s.Xc) : -1.0f;
      s.MapY[size_t(r) * size_t(g.U) + size_t(c)] = seen ? float(-yf * kDpi / 25.4 + s.Xc) : -1.0f;
    }
  }
  return s;
}

std::vector<uint8_t> OursOut;

void BM_OursOrthophoto(benchmark::State& state) {
  Scene& s = TheScene();
  const std::string out = Dir() + "/photo_tr.frm";
  // One pass: the output made, filled and closed, as the command does.
  auto pass = [&] {
    std::filesystem::remove(out);
    if (!CreateRaster(out.c_str(), s.Grid.U, s.Grid.V, RasterTileSize, RasterTileSize, 1, 0)) return false;
    TRef<IRaster> photo(OpenRaster(s.Photo.c_str(), 64, 1));
    TRef<ITransformedRaster> dem(OpenTransformedRaster(s.Dem.c_str(), true, false));
    TRef<IRaster> o(OpenRaster(out.c_str(), 10, 0));
    return ResampleOrthophoto(photo.Get(), s.Priv, dem.Get(), s.Grid, o.Get());
  };
  // Reading the whole output back for the digest and the comparison is no
  // work of the orthophoto's (OpenCV's result is in memory): not timed.
  OursOut.assign(size_t(s.Grid.U) * size_t(s.Grid.V), 0);
  auto digest = [&] {
    TRef<IRaster> o(OpenRaster(out.c_str(), 10, 1));
    Must(o->GetPixelBlock(0, 0, s.Grid.U, s.Grid.V, OursOut.data()), "reading the orthophoto back");
    return benchdigest::Sum(OursOut.data(), OursOut.size());
  };
  // Every cell, where the digest above samples: speed work must leave each
  // one as it was.
  auto everyCell = [&] {
    uint64_t h = 14695981039346656037ull;
    for (const uint8_t v : OursOut) h = (h ^ v) * 1099511628211ull;
    return h;
  };
  if (!pass()) {  // untimed warm-up
    state.SkipWithError("the orthophoto was not written whole");
    return;
  }
  uint64_t d = digest();
  for (auto _ : state) {
    if (!pass()) {
      state.SkipWithError("the orthophoto was not written whole");
      break;
    }
    state.PauseTiming();
    d = digest();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.Cells.size()));
  state.counters["digest"] = double(d % 1000000007);
  state.counters["cells"] = double(everyCell() % 1000000007);
}

void BM_OpenCvRemap(benchmark::State& state) {
  Scene& s = TheScene();
  cv::setNumThreads(1);
  const cv::Mat src(s.N, s.N, CV_8UC1, s.Cells.data());
  const cv::Mat mx(s.Grid.V, s.Grid.U, CV_32FC1, s.MapX.data()), my(s.Grid.V, s.Grid.U, CV_32FC1, s.MapY.data());
  cv::Mat dst;
  benchdigest::Run(state, int64_t(s.Cells.size()), [&] {
    cv::remap(src, dst, mx, my, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0));
    return benchdigest::Sum(dst.data, dst.total());
  });
  int64_t both = 0, good = 0;
  for (size_t i = 0; i < OursOut.size() && i < dst.total(); ++i) {
    if (OursOut[i] == 0 || dst.data[i] == 0) continue;
    ++both;
    good += std::abs(int(OursOut[i]) - int(dst.data[i])) <= 1;
  }
  state.counters["agree"] = both > 0 ? double(good) / double(both) : -1;
  // Where ours ran: the two bilinear resamplings part by more than a grey
  // level only where a cell's neighbours straddle the photo's edge.
  if (!OursOut.empty() && double(good) < 0.999 * double(both))
    benchcheck::Differs(state, "cells agreeing with ours " + std::to_string(good) + " of " + std::to_string(both));
  if (!OursOut.empty() && both == 0) benchcheck::Differs(state, "no cell written by both");
}

}  // namespace

BENCHMARK(BM_OursOrthophoto)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvRemap)->Iterations(1)->Unit(benchmark::kMillisecond);
LS_BENCHMARK_MAIN();
