// baseline: opencv4
// targets: ls_raster
// One thinning pass (the eight skeleton members, each a parallel step whose
// hits are cleared before the next member) over a 10,000 x 10,000 binary
// image of generated line work (strokes 1 to 7 pixels wide, crossings,
// corners, rings), beside the same members through OpenCV's
// cv::morphologyEx(MORPH_HITMISS) with the hits cleared by setTo, on one
// thread and on OpenCV's default threads; and the whole skeletonisation of
// that image as a raster file into a new raster (SkeletonizeRaster).
//
// Both thinning sides start from the same image every iteration (the copy
// is not timed); before timing, the two results are compared away from the
// one-pixel border (OpenCV pads the image there) and the run stops on any
// difference. The digests are the line pixels of the results.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "geokern/api/raster.h"
#include "landscribe/raster/colorsep/BinaryRasters.h"
#include "landscribe/raster/colorsep/Morph.h"
#include "tests/landscribe/raster/morph_test_util.h"

namespace {

constexpr int kSide = 10000;

// The line work once, ours (0 line, 255 background) and OpenCV's (255
// line, 0 background).
struct TInput {
  mtest::Image Ours{1, 1};
  cv::Mat Cv;
  TInput() {
    Ours = mtest::LineWork(kSide, kSide, 11);
    Cv = cv::Mat(kSide, kSide, CV_8UC1);
    for (size_t k = 0; k < Ours.px.size(); ++k) Cv.data[k] = Ours.px[k] == 0 ? 255 : 0;
  }
};
const TInput& Input() {
  static TInput in;
  return in;
}

TMorph& Morph() {
  static TMorph m;
  MorphObj = &m;
  return m;
}

std::vector<cv::Mat> Kernels() {
  std::vector<cv::Mat> ks;
  for (const TMatrByteCont& mask : Morph().MaskSkel) {
    cv::Mat k(3, 3, CV_32S);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        const uint8_t v = mask.GetVal(x + 1, y + 1);
        k.at<int>(y, x) = v == 1 ? 1 : v == 0 ? -1 : 0;
      }
    ks.push_back(k);
  }
  return ks;
}

void CvThin(cv::Mat& im, const std::vector<cv::Mat>& ks, cv::Mat& hits) {
  for (const cv::Mat& k : ks) {
    cv::morphologyEx(im, hits, cv::MORPH_HITMISS, k);
    im.setTo(0, hits);
  }
}

int64_t OurLines(const std::vector<uint8_t>& px) {
  int64_t n = 0;
  for (uint8_t b : px) n += b == 0;
  return n;
}

// The two thinning results compared once, before any timing.
void CheckSame() {
  static bool done = false;
  if (done) return;
  done = true;
  std::vector<uint8_t> ours = Input().Ours.px;
  int64_t count = 0;
  Morph();
  ThinPass(ours.data(), kSide, kSide, count);
  cv::Mat im = Input().Cv.clone(), hits;
  CvThin(im, Kernels(), hits);
  int64_t differ = 0;
  for (int y = 1; y < kSide - 1; ++y)
    for (int x = 1; x < kSide - 1; ++x)
      differ += (ours[size_t(y) * kSide + size_t(x)] == 0) != (im.at<uint8_t>(y, x) != 0);
  std::printf("thinning: %lld pixels cleared, %lld line pixels left, %lld differing from OpenCV\n",
              static_cast<long long>(count), static_cast<long long>(OurLines(ours)), static_cast<long long>(differ));
  if (differ != 0) std::abort();
}

void BM_ThinPass(benchmark::State& state) {
  CheckSame();
  std::vector<uint8_t> work;
  int64_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    work = Input().Ours.px;
    state.ResumeTiming();
    ThinPass(work.data(), kSide, kSide, count);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  state.counters["digest"] = double(OurLines(work));
}

void CvThinBench(benchmark::State& state, int threads) {
  CheckSame();
  const int was = cv::getNumThreads();
  if (threads > 0) cv::setNumThreads(threads);
  const std::vector<cv::Mat> ks = Kernels();
  cv::Mat im, hits;
  for (auto _ : state) {
    state.PauseTiming();
    Input().Cv.copyTo(im);
    state.ResumeTiming();
    CvThin(im, ks, hits);
    benchmark::DoNotOptimize(im.data);
  }
  cv::setNumThreads(was);
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  state.counters["digest"] = double(cv::countNonZero(im));
}
void BM_OpenCvHitMiss_1Thread(benchmark::State& state) { CvThinBench(state, 1); }
void BM_OpenCvHitMiss_DefaultThreads(benchmark::State& state) { CvThinBench(state, 0); }

// The whole skeletonisation, raster file to raster file.
void BM_SkeletonizeRaster(benchmark::State& state) {
  char tmpl[] = "/tmp/bench_skeleton_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string dir = tmpl, in = dir + "/map_div.raster", out = dir + "/map_div_sk.raster";
  Morph();
  if (!CreateRaster(in.c_str(), kSide, kSide, 1024, 1024, 1, 0)) {
    state.SkipWithError("input not made");
    return;
  }
  IRaster* r = OpenRaster(in.c_str(), 10, 0);
  r->AddRef();
  const bool written = r->SetPixelBlock(0, 0, kSide, kSide, Input().Ours.px.data());
  r->Release();
  if (!written) {
    state.SkipWithError("input not written");
    std::remove(in.c_str());
    rmdir(dir.c_str());
    return;
  }
  std::vector<uint8_t> result(size_t(kSide) * kSide);
  for (auto _ : state) {
    if (!SkeletonizeRaster(in, out)) {
      state.SkipWithError("skeleton not made");
      break;
    }
    state.PauseTiming();
    IRaster* o = OpenRaster(out.c_str(), 10, 1);
    o->AddRef();
    const bool read = o->GetPixelBlock(0, 0, kSide, kSide, result.data());
    o->Release();
    if (!read) {
      state.SkipWithError("skeleton not read back");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
  state.counters["digest"] = double(OurLines(result));
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir.c_str());
}

}  // namespace

BENCHMARK(BM_ThinPass)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OpenCvHitMiss_1Thread)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_OpenCvHitMiss_DefaultThreads)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SkeletonizeRaster)->Unit(benchmark::kSecond)->Iterations(1);
LS_BENCHMARK_MAIN();
