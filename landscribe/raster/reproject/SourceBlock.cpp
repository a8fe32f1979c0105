#include "landscribe/raster/reproject/SourceBlock.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "landscribe/raster/reproject/VectorPath.h"

#if LS_HAVE_VECTOR_LOOPS
#include <immintrin.h>
#endif

bool TSourceBlock::Read(IRaster* In, const base::VERTEX* Pos, size_t N, std::vector<uint8_t>& Buf) {
  fData = nullptr;
  const double w = In->GetImageWidth(), h = In->GetImageHeight();
  TPositionBox box;
  for (size_t i = 0; i < N; ++i) box.Add(Pos[i].x, Pos[i].y, w, h);
  return Read(In, box, Buf);
}

bool TSourceBlock::Read(IRaster* In, const TPositionBox& Box, std::vector<uint8_t>& Buf) {
  fData = nullptr;
  const int32_t W = In->GetImageWidth(), H = In->GetImageHeight(), cs = In->GetCellSize();
  const double minX = Box.MinX, maxX = Box.MaxX, minY = Box.MinY, maxY = Box.MaxY;
  if (Box.Empty()) return false;
  const int32_t x0 = std::max(0, int32_t(std::floor(minX)) - kMargin);
  const int32_t y0 = std::max(0, int32_t(std::floor(minY)) - kMargin);
  const int32_t x1 = std::min(W - 1, int32_t(std::floor(maxX)) + kMargin + 1);
  const int32_t y1 = std::min(H - 1, int32_t(std::floor(maxY)) + kMargin + 1);
  if (x0 > x1 || y0 > y1) return false;
  const int32_t bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  const int64_t bytes = int64_t(bw) * bh * cs;
  if (bytes > kMaxBytes) return false;
  if (int64_t(Buf.size()) < bytes + int64_t(kSlack))
    Buf.resize(std::max(size_t(std::llround(double(bytes) * 1.1)), size_t(bytes) + kSlack));
  // Cells of a tile the file lacks: undefined heights, zero otherwise.
  if (cs == 2) {
    const int16_t undef = int16_t(DemUndefValue);
    for (int64_t i = 0; i < int64_t(bw) * bh; ++i) std::memcpy(Buf.data() + 2 * i, &undef, 2);
  } else {
    std::memset(Buf.data(), 0, size_t(bytes));
  }
  if (!In->GetPixelBlock(x0, y0, bw, bh, Buf.data())) return false;
  fX0 = x0, fY0 = y0, fWidth = bw, fHeight = bh, fCell = cs, fData = Buf.data();
  return true;
}

bool TSourceBlock::Sample(const base::VERTEX& P, IPaletteEx* Palette, uint8_t* Cell) const {
  if (fData == nullptr) return false;
  // The block counts from 1: source pixel fX0 is its cell 1.
  const double bx = P.x - fX0 + 1, by = P.y - fY0 + 1;
  switch (fCell) {
    case 1: {
      uint8_t v;
      if (!(Palette != nullptr ? GetBufPalInterp(fData, fWidth, fHeight, Palette, bx, by, v)
                               : GetBufValInterp8(fData, fWidth, fHeight, bx, by, v)))
        return false;
      *Cell = v;
      return true;
    }
    case 2: {
      int16_t v;
      if (!GetBufValInterp16(fData, fWidth, fHeight, bx, by, int16_t(DemOceanValue), int16_t(DemUndefValue), v))
        return false;
      std::memcpy(Cell, &v, 2);
      return true;
    }
    case 3: {
      uint8_t a, b, c;
      if (!GetBufRGBInterp(fData, fWidth, fHeight, bx, by, a, b, c)) return false;
      Cell[0] = a, Cell[1] = b, Cell[2] = c;
      return true;
    }
    default:
      return false;
  }
}

bool TSourceBlock::Nearest(const base::VERTEX& P, uint8_t* Cell) const {
  if (fData == nullptr) return false;
  const double c = std::nearbyint(P.x) - fX0, r = std::nearbyint(P.y) - fY0;
  if (!(c >= 0 && r >= 0 && c < fWidth && r < fHeight)) return false;
  std::memcpy(Cell, fData + (size_t(r) * size_t(fWidth) + size_t(c)) * size_t(fCell), size_t(fCell));
  return true;
}

namespace {

// GetBufValInterp8's arithmetic, operation for operation, so the values are
// Sample's; nearbyint of a byte value by the 1.5 * 2^52 shift, which rounds
// halves to even as nearbyint does.
constexpr double kShift = 6755399441055744.0;

// The block and its place, as the sampling loops take them.
struct TBlock8 {
  const uint8_t* Data;
  int32_t W, H;
  double X0, Y0;
};

// Cells K .. N - 1 one at a time.
void SampleCells8(const TBlock8& B, const double* X, const double* Y, int32_t K, int32_t N, uint8_t* Out) {
  // The bytes as doubles by a table: a load instead of a conversion.
  static const auto kByte = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = v;
    return t;
  }();
  const double x0 = B.X0, y0 = B.Y0, w = B.W, h = B.H;
  const int32_t W = B.W, H = B.H;
  for (int32_t k = K; k < N; ++k) {
    const double bx = X[k] - x0 + 1, by = Y[k] - y0 + 1;
    if (!(bx >= 1 && bx <= w && by >= 1 && by <= h)) continue;
    const int32_t i = int32_t(bx), j = int32_t(by);
    const double dx = bx - i, dy = by - j;
    const int32_t i1 = i < W ? i + 1 : W, j1 = j < H ? j + 1 : H;
    const uint8_t* r0 = B.Data + size_t(j - 1) * size_t(W);
    const uint8_t* r1 = B.Data + size_t(j1 - 1) * size_t(W);
    const double p00 = kByte[r0[i - 1]], p10 = kByte[r0[i1 - 1]], p01 = kByte[r1[i - 1]], p11 = kByte[r1[i1 - 1]];
    double v = (1 - dx) * (1 - dy) * p00 + dx * (1 - dy) * p10 + (1 - dx) * dy * p01 + dx * dy * p11;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    Out[k] = uint8_t((v + kShift) - kShift);
  }
}

#if LS_HAVE_VECTOR_LOOPS
// Four cells at a time; the tail one at a time. Each cell's two neighbour
// pairs come as two 4-byte words gathered at (i - 1, j - 1) and (i - 1,
// j1 - 1), the pair's bytes being the word's first two. On the block's
// last column (i1 = i) the second byte is the next one in the block, not
// the cell again; but there bx = i, so dx = 0 and the second cell's weight
// is 0: the value comes out the same whatever that byte is. The block is
// kept readable kSlack bytes past its end for the last row's words.
LS_TARGET_AVX2 void SampleCells8Avx2(const TBlock8& B, const double* X, const double* Y, int32_t N, uint8_t* Out) {
  const __m256d one = _mm256_set1_pd(1), zero = _mm256_setzero_pd(), top = _mm256_set1_pd(255);
  const __m256d shift = _mm256_set1_pd(kShift);
  const __m256d x0 = _mm256_set1_pd(B.X0), y0 = _mm256_set1_pd(B.Y0);
  const __m256d w = _mm256_set1_pd(B.W), h = _mm256_set1_pd(B.H);
  const __m128i W = _mm_set1_epi32(B.W), H = _mm_set1_epi32(B.H), ones = _mm_set1_epi32(1);
  const __m128i low = _mm_set1_epi32(0xFF);
  const auto* base = reinterpret_cast<const int*>(B.Data);
  int32_t k = 0;
  for (; k + 4 <= N; k += 4) {
    const __m256d bx0 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(X + k), x0), one);
    const __m256d by0 = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(Y + k), y0), one);
    const __m256d ok = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(bx0, one, _CMP_GE_OQ), _mm256_cmp_pd(bx0, w, _CMP_LE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(by0, one, _CMP_GE_OQ), _mm256_cmp_pd(by0, h, _CMP_LE_OQ)));
    const int okMask = _mm256_movemask_pd(ok);
    if (okMask == 0) continue;
    // Refused cells sample cell (1, 1), harmlessly, and are not stored.
    const __m256d bx = _mm256_blendv_pd(one, bx0, ok), by = _mm256_blendv_pd(one, by0, ok);
    const __m128i i = _mm256_cvttpd_epi32(bx), j = _mm256_cvttpd_epi32(by);
    const __m256d dx = _mm256_sub_pd(bx, _mm256_cvtepi32_pd(i)), dy = _mm256_sub_pd(by, _mm256_cvtepi32_pd(j));
    const __m128i at0 = _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(j, ones), W), _mm_sub_epi32(i, ones));
    const __m128i at1 = _mm_add_epi32(at0, _mm_and_si128(_mm_cmplt_epi32(j, H), W));
    const __m128i g0 = _mm_i32gather_epi32(base, at0, 1), g1 = _mm_i32gather_epi32(base, at1, 1);
    const __m128i q00 = _mm_and_si128(g0, low), q01 = _mm_and_si128(g1, low);
    const __m128i q10 = _mm_and_si128(_mm_srli_epi32(g0, 8), low), q11 = _mm_and_si128(_mm_srli_epi32(g1, 8), low);
    const __m256d p00 = _mm256_cvtepi32_pd(q00), p10 = _mm256_cvtepi32_pd(q10);
    const __m256d p01 = _mm256_cvtepi32_pd(q01), p11 = _mm256_cvtepi32_pd(q11);
    const __m256d ex = _mm256_sub_pd(one, dx), ey = _mm256_sub_pd(one, dy);
    __m256d v = _mm256_mul_pd(_mm256_mul_pd(ex, ey), p00);
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(dx, ey), p10));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(ex, dy), p01));
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_mul_pd(dx, dy), p11));
    // v is a finite mean of bytes: the clamp by max and min is the plain one.
    v = _mm256_min_pd(_mm256_max_pd(v, zero), top);
    v = _mm256_sub_pd(_mm256_add_pd(v, shift), shift);
    const __m128i b = _mm256_cvttpd_epi32(v);
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(b, b), _mm_setzero_si128());
    uint32_t put = uint32_t(_mm_cvtsi128_si32(bytes));
    if (okMask != 15) {
      // Keep the refused cells' bytes.
      static constexpr uint32_t kKeep[16] = {
          0xFFFFFFFF, 0xFFFFFF00, 0xFFFF00FF, 0xFFFF0000, 0xFF00FFFF, 0xFF00FF00, 0xFF0000FF, 0xFF000000,
          0x00FFFFFF, 0x00FFFF00, 0x00FF00FF, 0x00FF0000, 0x0000FFFF, 0x0000FF00, 0x000000FF, 0x00000000};
      uint32_t was;
      std::memcpy(&was, Out + k, 4);
      put = (put & ~kKeep[okMask]) | (was & kKeep[okMask]);
    }
    std::memcpy(Out + k, &put, 4);
  }
  SampleCells8(B, X, Y, k, N, Out);
}
#endif

}  // namespace

void TSourceBlock::SampleRun8(const double* X, const double* Y, int32_t N, uint8_t* Out) const {
  if (fData == nullptr || fCell != 1) return;
  const TBlock8 b{fData, fWidth, fHeight, double(fX0), double(fY0)};
#if LS_HAVE_VECTOR_LOOPS
  if (VectorUnit() == TVectorUnit::Avx2) {
    SampleCells8Avx2(b, X, Y, N, Out);
    return;
  }
#endif
  SampleCells8(b, X, Y, 0, N, Out);
}
