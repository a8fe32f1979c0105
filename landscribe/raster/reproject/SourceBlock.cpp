#include "landscribe/raster/reproject/SourceBlock.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "geokern/api/raster.h"
#include "landscribe/kernel/WideVectors.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "landscribe/raster/reproject/VectorPath.h"
#include "platform/sys/bigmem.h"

bool TSourceBlock::Read(IRaster* In, const base::VERTEX* Pos, size_t N, std::vector<uint8_t>& Buf) {
  fData = nullptr;
  const double w = In->GetImageWidth(), h = In->GetImageHeight();
  TPositionBox box;
  for (size_t i = 0; i < N; ++i) box.Add(Pos[i].x, Pos[i].y, w, h);
  return Read(In, box, Buf);
}

namespace {

// Cells of a tile the file lacks: undefined heights, zero otherwise.
void FillAbsent(uint8_t* Cells, int64_t Count, int32_t CellSize) {
  if (CellSize == 2) {
    const int16_t undef = int16_t(DemUndefValue);
    for (int64_t i = 0; i < Count; ++i) std::memcpy(Cells + 2 * i, &undef, 2);
  } else {
    std::memset(Cells, 0, size_t(Count) * size_t(CellSize));
  }
}

}  // namespace

TSourceTiles::TSourceTiles(IRaster* In, int64_t MaxBytes)
    : fIn(In),
      fW(In->GetImageWidth()),
      fH(In->GetImageHeight()),
      fTW(In->GetTileWidth()),
      fTH(In->GetTileHeight()),
      fCell(In->GetCellSize()) {
  if (fW < 1 || fH < 1 || fTW < 1 || fTH < 1 || fCell < 1) return;
  const int64_t tile = int64_t(fTW) * fTH * fCell;
  const int64_t slots = std::max<int64_t>(4, MaxBytes / tile);
  if (tile > TSourceBlock::kMaxBytes || slots > (int64_t(4) << 30) / tile) return;
  fTileBytes = size_t(tile), fSlots = size_t(slots);
  fArena = static_cast<uint8_t*>(sys::AllocBig(fSlots * fTileBytes));
  if (fArena != nullptr) fTiles.reserve(fSlots);
}

TSourceTiles::~TSourceTiles() { sys::FreeBig(fArena, fSlots * fTileBytes); }

TSourceTiles::TTile& TSourceTiles::Get(int32_t Col, int32_t Row) {
  ++fClock;
  TTile* pick = nullptr;
  for (TTile& t : fTiles) {
    if (t.Col == Col && t.Row == Row) {
      t.Used = fClock;
      return t;
    }
    if (pick == nullptr || t.Used < pick->Used) pick = &t;
  }
  if (fTiles.size() < fSlots) {
    fTiles.emplace_back();
    pick = &fTiles.back();
    pick->Cells = fArena + (fTiles.size() - 1) * fTileBytes;
  }
  TTile& t = *pick;
  t.Col = Col, t.Row = Row, t.Used = fClock;
  // The tile's cells within the image, its rows one after the other.
  const int32_t left = Col * fTW, top = Row * fTH;
  t.Width = std::min(fTW, fW - left), t.Height = std::min(fTH, fH - top);
  const int64_t count = int64_t(t.Width) * t.Height;
  FillAbsent(t.Cells, count, fCell);
  t.Stored = fIn->GetPixelBlock(left, top, t.Width, t.Height, t.Cells);
  return t;
}

bool TSourceTiles::GetBlock(int32_t Left, int32_t Top, int32_t Width, int32_t Height, uint8_t* Out) {
  if (fArena == nullptr || Width < 1 || Height < 1) return false;
  bool stored = false;
  const size_t cs = size_t(fCell), stride = size_t(Width) * cs;
  for (int32_t tr = Top / fTH; tr <= (Top + Height - 1) / fTH; ++tr) {
    for (int32_t tc = Left / fTW; tc <= (Left + Width - 1) / fTW; ++tc) {
      const TTile& t = Get(tc, tr);
      stored = stored || t.Stored;
      const int32_t x0 = std::max(Left, tc * fTW), x1 = std::min(Left + Width, tc * fTW + t.Width);
      const int32_t y0 = std::max(Top, tr * fTH), y1 = std::min(Top + Height, tr * fTH + t.Height);
      for (int32_t y = y0; y < y1; ++y)
        std::memcpy(Out + size_t(y - Top) * stride + size_t(x0 - Left) * cs,
                    t.Cells + (size_t(y - tr * fTH) * size_t(t.Width) + size_t(x0 - tc * fTW)) * cs,
                    size_t(x1 - x0) * cs);
    }
  }
  return stored;
}

bool TSourceBlock::Read(IRaster* In, const TPositionBox& Box, std::vector<uint8_t>& Buf) {
  return Read(In, nullptr, Box, Buf);
}

bool TSourceBlock::Read(TSourceTiles& Tiles, const TPositionBox& Box, std::vector<uint8_t>& Buf) {
  return Read(Tiles.Raster(), &Tiles, Box, Buf);
}

bool TSourceBlock::Read(IRaster* In, TSourceTiles* Tiles, const TPositionBox& Box, std::vector<uint8_t>& Buf) {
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
  if (Tiles != nullptr && Tiles->Usable()) {
    // Every cell comes from a tile, filled where the file lacks it.
    if (!Tiles->GetBlock(x0, y0, bw, bh, Buf.data())) return false;
  } else {
    FillAbsent(Buf.data(), int64_t(bw) * bh, cs);
    if (!In->GetPixelBlock(x0, y0, bw, bh, Buf.data())) return false;
  }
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
// The byte mask of the lanes a cell mask leaves alone: byte l is 0xFF where
// bit l is clear.
const std::array<uint64_t, 256> kKeepBytes = [] {
  std::array<uint64_t, 256> t{};
  for (int m = 0; m < 256; ++m)
    for (int l = 0; l < 8; ++l)
      if (!(m >> l & 1)) t[size_t(m)] |= uint64_t(0xFF) << (8 * l);
  return t;
}();

// How much of a run its caller vouches for: nothing (every cell is
// tested and a refused one kept), that the block takes every position, or
// that besides the block starts at the image's column 1 and row 1 or
// later.
enum class TRunKind { Tested, Taken, TakenInside };

// What finding four cells' block places takes.
struct TPlace4 {
  __m256d One, X0, Y0, W, H;
};

// Four cells' pixels I, J and fractions Dx, Dy, and for Tested runs whether
// taken (Ok), refused cells made (1, 1) (sampled harmlessly and not
// stored). I and J are the block pixels from 1 (bx, by truncated) for
// Tested and Taken runs, the image pixels for TakenInside ones.
//
// In a TakenInside run bx = (x - X0) + 1 is exact: X0 >= 1 and bx >= 1 make
// x >= X0 (x, near X0, is a multiple of 2^-53), so x - X0 is a multiple of
// x's unit no greater than x, and so is x - X0 + 1. So the block pixel is
// floor(x) - X0 + 1 and the fraction bx - i is x - floor(x), both exact: the
// same numbers with fewer operations.
template <TRunKind kKind>
LS_TARGET_AVX2 inline void Place4(const TPlace4& P, const double* X, const double* Y, __m256d& Ok, __m128i& I,
                                  __m128i& J, __m128& Dx, __m128& Dy) {
  if constexpr (kKind == TRunKind::TakenInside) {
    const __m256d x = _mm256_loadu_pd(X), y = _mm256_loadu_pd(Y);
    const __m256d fx = _mm256_floor_pd(x), fy = _mm256_floor_pd(y);
    I = _mm256_cvttpd_epi32(fx), J = _mm256_cvttpd_epi32(fy);
    Dx = _mm256_cvtpd_ps(_mm256_sub_pd(x, fx));
    Dy = _mm256_cvtpd_ps(_mm256_sub_pd(y, fy));
  } else {
    __m256d bx = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(X), P.X0), P.One);
    __m256d by = _mm256_add_pd(_mm256_sub_pd(_mm256_loadu_pd(Y), P.Y0), P.One);
    if constexpr (kKind == TRunKind::Tested) {
      Ok = _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(bx, P.One, _CMP_GE_OQ), _mm256_cmp_pd(bx, P.W, _CMP_LE_OQ)),
                         _mm256_and_pd(_mm256_cmp_pd(by, P.One, _CMP_GE_OQ), _mm256_cmp_pd(by, P.H, _CMP_LE_OQ)));
      bx = _mm256_blendv_pd(P.One, bx, Ok), by = _mm256_blendv_pd(P.One, by, Ok);
    }
    I = _mm256_cvttpd_epi32(bx), J = _mm256_cvttpd_epi32(by);
    Dx = _mm256_cvtpd_ps(_mm256_sub_pd(bx, _mm256_cvtepi32_pd(I)));
    Dy = _mm256_cvtpd_ps(_mm256_sub_pd(by, _mm256_cvtepi32_pd(J)));
  }
}

// The four neighbours of eight cells, as floats.
struct TCorners8 {
  __m256 P00, P10, P01, P11;
};

// Where a run's pixels (I, J as Place4 gives them) lie in the block: pixel
// (i, j) is byte Off + j W + i of the block (counted without a pointer
// outside it), and rows j0 <= JLast have two rows below them.
struct TFrame8 {
  int64_t Off;
  int32_t JLast;
};

// The neighbours of eight cells taken from 16 bytes of three block rows,
// when the cells lie that close together, as eight neighbouring cells of a
// row of the result mostly do: shuffles instead of gathers. False, C not
// set, when they lie farther apart or too near the block's last row (or,
// in a Tested run, at a refused or outside place). Lanes of refused cells
// (at 1, 1) are taken along like the others. The rows are read from the
// leftmost cell's left neighbour: up to 15 bytes past the block's last
// row, within its slack.
template <TRunKind kKind>
LS_TARGET_AVX2 inline bool Window(const TBlock8& B, const TFrame8& F, __m128i IA, __m128i IB, __m128i JA,
                                  __m128i JB, TCorners8& C) {
  // The sequences run one way within eight cells: their ends hold the least.
  const __m128i si = _mm_min_epi32(_mm_shuffle_epi32(IA, 0), _mm_shuffle_epi32(IB, 0xFF));
  const __m128i sj = _mm_min_epi32(_mm_shuffle_epi32(JA, 0), _mm_shuffle_epi32(JB, 0xFF));
  const int32_t i0 = _mm_cvtsi128_si32(si), j0 = _mm_cvtsi128_si32(sj);
  if (j0 > F.JLast) return false;
  if (kKind == TRunKind::Tested && (j0 < 1 || i0 < 1)) return false;
  // Offsets from the leftmost cell and the top row, saturated to 16 bits:
  // a negative or large one fails the test.
  const __m128i di = _mm_packs_epi32(_mm_sub_epi32(IA, si), _mm_sub_epi32(IB, si));
  const __m128i dj = _mm_packs_epi32(_mm_sub_epi32(JA, sj), _mm_sub_epi32(JB, sj));
  const __m128i over = _mm_or_si128(_mm_subs_epu16(di, _mm_set1_epi16(14)), _mm_subs_epu16(dj, _mm_set1_epi16(1)));
  if (!_mm_testz_si128(over, over)) return false;
  const uint8_t* row = B.Data + (F.Off + int64_t(j0) * B.W + i0);
  const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + B.W));
  const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * size_t(B.W)));
  // The left neighbours of the eight cells, then the right ones.
  const __m128i pick = _mm_add_epi8(_mm_packus_epi16(di, di), _mm_set_epi64x(0x0101010101010101, 0));
  const __m128i s0 = _mm_shuffle_epi8(r0, pick), s1 = _mm_shuffle_epi8(r1, pick), s2 = _mm_shuffle_epi8(r2, pick);
  const __m128i down16 = _mm_cmpgt_epi16(dj, _mm_setzero_si128());
  const __m128i down = _mm_packs_epi16(down16, down16);
  const __m128i upper = _mm_blendv_epi8(s0, s1, down), lower = _mm_blendv_epi8(s1, s2, down);
  C.P00 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(upper));
  C.P10 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(upper, 8)));
  C.P01 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(lower));
  C.P11 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(lower, 8)));
  return true;
}

// Eight cells at a time; the tail one at a time. The block positions, their
// pixels and fractions are found in double exactly as the plain loop finds
// them; the weighing is done in float, eight lanes wide, as two steps along
// x and one along y. Its value differs from the double one by less than
// 3400 * 2^-24, about 2e-4 (the fractions rounded to float, then three
// products and sums of byte values, each rounded), so it rounds to the same
// byte unless it lies that near a half: the cells within 2^-11 of one
// (about one in 1000) are sampled again by the plain loop.
//
// Where the cells lie apart, each cell's two neighbour pairs come as two
// 4-byte words gathered at (i - 1, j - 1) and (i - 1, j1 - 1), the pair's
// bytes being the word's first two. On the block's last column (i1 = i) the
// second byte is the next one in the block, not the cell again; but there
// bx = i, so dx = 0 and the second byte's weight is 0: the value comes out
// the same whatever that byte is. The block is kept readable kSlack bytes
// past its end for the last row's words.
//
// In Taken and TakenInside runs no cell is tested or kept.
//
// Never inlined: compiled into the AVX-512 form it would take registers 16
// to 31, whose upper halves vzeroupper does not clear.
template <TRunKind kKind>
LS_TARGET_AVX2 __attribute__((noinline)) void SampleCells8Avx2(const TBlock8& B, const double* X, const double* Y, int32_t N, uint8_t* Out) {
  const TPlace4 P{_mm256_set1_pd(1), _mm256_set1_pd(B.X0), _mm256_set1_pd(B.Y0), _mm256_set1_pd(B.W),
                  _mm256_set1_pd(B.H)};
  // Image pixels of TakenInside runs less these are block pixels from 1.
  const int32_t shiftX = kKind == TRunKind::TakenInside ? int32_t(B.X0) - 1 : 0;
  const int32_t shiftY = kKind == TRunKind::TakenInside ? int32_t(B.Y0) - 1 : 0;
  const TFrame8 F{-(int64_t(shiftY) + 1) * B.W - (int64_t(shiftX) + 1), B.H - 2 + shiftY};
  const __m256i W = _mm256_set1_epi32(B.W), H = _mm256_set1_epi32(B.H), ones = _mm256_set1_epi32(1);
  const __m256i low = _mm256_set1_epi32(0xFF);
  const __m256 half = _mm256_set1_ps(0.5f), near = _mm256_set1_ps(1.0f / 2048);
  const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  const auto* base = reinterpret_cast<const int*>(B.Data);
  int32_t k = 0;
  for (; k + 8 <= N; k += 8) {
    __m256d okA, okB;
    __m128i iA, iB, jA, jB;
    __m128 dxA, dxB, dyA, dyB;
    Place4<kKind>(P, X + k, Y + k, okA, iA, jA, dxA, dyA);
    Place4<kKind>(P, X + k + 4, Y + k + 4, okB, iB, jB, dxB, dyB);
    int okMask = 255;
    if constexpr (kKind == TRunKind::Tested) {
      okMask = _mm256_movemask_pd(okA) | _mm256_movemask_pd(okB) << 4;
      if (okMask == 0) continue;
    }
    const __m256 dx = _mm256_set_m128(dxB, dxA), dy = _mm256_set_m128(dyB, dyA);
    TCorners8 c;
    if (!Window<kKind>(B, F, iA, iB, jA, jB, c)) {
      // Block pixels from 1.
      const __m256i bi = _mm256_sub_epi32(_mm256_set_m128i(iB, iA), _mm256_set1_epi32(shiftX));
      const __m256i bj = _mm256_sub_epi32(_mm256_set_m128i(jB, jA), _mm256_set1_epi32(shiftY));
      const __m256i at0 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(bj, ones), W), _mm256_sub_epi32(bi, ones));
      const __m256i at1 = _mm256_add_epi32(at0, _mm256_and_si256(_mm256_cmpgt_epi32(H, bj), W));
      const __m256i g0 = _mm256_i32gather_epi32(base, at0, 1), g1 = _mm256_i32gather_epi32(base, at1, 1);
      c.P00 = _mm256_cvtepi32_ps(_mm256_and_si256(g0, low));
      c.P10 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(g0, 8), low));
      c.P01 = _mm256_cvtepi32_ps(_mm256_and_si256(g1, low));
      c.P11 = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(g1, 8), low));
    }
    const __m256 upper = _mm256_add_ps(c.P00, _mm256_mul_ps(dx, _mm256_sub_ps(c.P10, c.P00)));
    const __m256 lower = _mm256_add_ps(c.P01, _mm256_mul_ps(dx, _mm256_sub_ps(c.P11, c.P01)));
    const __m256 v = _mm256_add_ps(upper, _mm256_mul_ps(dy, _mm256_sub_ps(lower, upper)));
    const __m256 off = _mm256_and_ps(_mm256_sub_ps(_mm256_sub_ps(v, _mm256_floor_ps(v)), half), magnitude);
    const int again = _mm256_movemask_ps(_mm256_cmp_ps(off, near, _CMP_LT_OQ)) & okMask;
    // v lies in 0 .. 255 and rounds half to even, as nearbyint.
    const __m256i b = _mm256_cvtps_epi32(v);
    const __m128i b16 = _mm_packus_epi32(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1));
    uint64_t put = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(b16, b16)));
    if (kKind == TRunKind::Tested && okMask != 255) {
      // Keep the refused cells' bytes.
      const uint64_t keep = kKeepBytes[size_t(okMask)];
      uint64_t was;
      std::memcpy(&was, Out + k, 8);
      put = (put & ~keep) | (was & keep);
    }
    std::memcpy(Out + k, &put, 8);
    if (again != 0)
      for (int l = 0; l < 8; ++l)
        if (again >> l & 1) SampleCells8(B, X, Y, k + l, k + l + 1, Out);
  }
  _mm256_zeroupper();
  SampleCells8(B, X, Y, k, N, Out);
}

// Sixteen cells of a TakenInside run at a time, the tail by the AVX2 loop:
// the same pixels and fractions (see Place4) and the same float weighing,
// lane for lane, as SampleCells8Avx2, so the same bytes. The neighbours of
// sixteen cells lying within 32 columns and two rows are picked from 32
// bytes of three block rows by byte permutes; sixteen cells lying farther
// apart, or too near the block's last row, go to the AVX2 loop. The rows
// are read from the leftmost cell's left neighbour: up to 31 bytes past
// the block's last row, within its slack.
LS_TARGET_AVX512 void SampleCells16Avx512(const TBlock8& B, const double* X, const double* Y, int32_t N,
                                          uint8_t* Out) {
  const int32_t shiftX = int32_t(B.X0) - 1, shiftY = int32_t(B.Y0) - 1;
  const int64_t off = -(int64_t(shiftY) + 1) * B.W - (int64_t(shiftX) + 1);
  const int32_t jLast = B.H - 2 + shiftY;
  const __m512 half = _mm512_set1_ps(0.5f), near = _mm512_set1_ps(1.0f / 2048);
  const __m512i first = _mm512_setzero_si512(), last = _mm512_set1_epi32(15);
  const __m512i spread = _mm512_set1_epi32(30), one = _mm512_set1_epi32(1);
  // 0 for the left neighbours' bytes, 1 for the right ones'.
  const __m256i right = _mm256_set_epi64x(0x0101010101010101, 0x0101010101010101, 0, 0);
  int32_t k = 0;
  for (; k + 16 <= N; k += 16) {
    const __m512d xa = _mm512_loadu_pd(X + k), xb = _mm512_loadu_pd(X + k + 8);
    const __m512d ya = _mm512_loadu_pd(Y + k), yb = _mm512_loadu_pd(Y + k + 8);
    const __m512d fxa = _mm512_roundscale_pd(xa, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d fxb = _mm512_roundscale_pd(xb, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d fya = _mm512_roundscale_pd(ya, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512d fyb = _mm512_roundscale_pd(yb, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512i i = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(fxa)), _mm512_cvttpd_epi32(fxb), 1);
    const __m512i j = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvttpd_epi32(fya)), _mm512_cvttpd_epi32(fyb), 1);
    // The sequences run one way within sixteen cells: their ends hold the
    // least.
    const __m512i si = _mm512_min_epi32(_mm512_permutexvar_epi32(first, i), _mm512_permutexvar_epi32(last, i));
    const __m512i sj = _mm512_min_epi32(_mm512_permutexvar_epi32(first, j), _mm512_permutexvar_epi32(last, j));
    const __m512i di = _mm512_sub_epi32(i, si), dj = _mm512_sub_epi32(j, sj);
    const int32_t i0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(si));
    const int32_t j0 = _mm_cvtsi128_si32(_mm512_castsi512_si128(sj));
    if ((_mm512_cmple_epu32_mask(di, spread) & _mm512_cmple_epu32_mask(dj, one)) != 0xFFFF || j0 > jLast) {
      _mm256_zeroupper();
      SampleCells8Avx2<TRunKind::TakenInside>(B, X + k, Y + k, 16, Out + k);
      continue;
    }
    const __m512 dx = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(_mm512_sub_pd(xa, fxa))),
                                         _mm512_cvtpd_ps(_mm512_sub_pd(xb, fxb)), 1);
    const __m512 dy = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(_mm512_sub_pd(ya, fya))),
                                         _mm512_cvtpd_ps(_mm512_sub_pd(yb, fyb)), 1);
    const uint8_t* row = B.Data + (off + int64_t(j0) * B.W + i0);
    const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + B.W));
    const __m256i r2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 2 * size_t(B.W)));
    // The left neighbours of the sixteen cells, then the right ones.
    const __m256i pick = _mm256_add_epi8(_mm256_broadcastsi128_si256(_mm512_cvtepi32_epi8(di)), right);
    const __m256i s0 = _mm256_permutexvar_epi8(pick, r0), s1 = _mm256_permutexvar_epi8(pick, r1),
                  s2 = _mm256_permutexvar_epi8(pick, r2);
    const __mmask32 down16 = _mm512_cmpgt_epi32_mask(dj, first);
    const __mmask32 down = down16 | down16 << 16;
    const __m256i upper = _mm256_mask_blend_epi8(down, s0, s1), lower = _mm256_mask_blend_epi8(down, s1, s2);
    const __m512 p00 = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm256_castsi256_si128(upper)));
    const __m512 p10 = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm256_extracti128_si256(upper, 1)));
    const __m512 p01 = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm256_castsi256_si128(lower)));
    const __m512 p11 = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(_mm256_extracti128_si256(lower, 1)));
    const __m512 up = _mm512_add_ps(p00, _mm512_mul_ps(dx, _mm512_sub_ps(p10, p00)));
    const __m512 lo = _mm512_add_ps(p01, _mm512_mul_ps(dx, _mm512_sub_ps(p11, p01)));
    const __m512 v = _mm512_add_ps(up, _mm512_mul_ps(dy, _mm512_sub_ps(lo, up)));
    const __m512 fv = _mm512_roundscale_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __mmask16 again = _mm512_cmp_ps_mask(_mm512_abs_ps(_mm512_sub_ps(_mm512_sub_ps(v, fv), half)), near,
                                               _CMP_LT_OQ);
    // v lies in 0 .. 255 and rounds half to even, as nearbyint.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + k), _mm512_cvtusepi32_epi8(_mm512_cvtps_epi32(v)));
    if (again != 0)
      for (int l = 0; l < 16; ++l)
        if (again >> l & 1) SampleCells8(B, X, Y, k + l, k + l + 1, Out);
  }
  _mm256_zeroupper();
  if (k < N) SampleCells8Avx2<TRunKind::TakenInside>(B, X + k, Y + k, N - k, Out + k);
}

// The extent of the positions (X[k], Y[k]), k < N.
LS_TARGET_AVX2 TRunExtent ExtentAvx2(const double* X, const double* Y, int32_t N) {
  __m256d minX = _mm256_set1_pd(DBL_MAX), maxX = _mm256_set1_pd(-DBL_MAX);
  __m256d minY = minX, maxY = maxX, nan = _mm256_setzero_pd();
  int32_t k = 0;
  for (; k + 4 <= N; k += 4) {
    const __m256d x = _mm256_loadu_pd(X + k), y = _mm256_loadu_pd(Y + k);
    // NaN lanes leave the extent alone (min and max give their second
    // operand) and are noted.
    minX = _mm256_min_pd(x, minX), maxX = _mm256_max_pd(x, maxX);
    minY = _mm256_min_pd(y, minY), maxY = _mm256_max_pd(y, maxY);
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(x, y, _CMP_UNORD_Q));
  }
  alignas(32) double m[4][4];
  _mm256_store_pd(m[0], minX), _mm256_store_pd(m[1], maxX), _mm256_store_pd(m[2], minY), _mm256_store_pd(m[3], maxY);
  TRunExtent e;
  e.Unordered = _mm256_movemask_pd(nan) != 0;
  _mm256_zeroupper();
  for (int l = 0; l < 4; ++l) {
    e.MinX = std::min(e.MinX, m[0][l]), e.MaxX = std::max(e.MaxX, m[1][l]);
    e.MinY = std::min(e.MinY, m[2][l]), e.MaxY = std::max(e.MaxY, m[3][l]);
  }
  for (; k < N; ++k) e.Add(X[k], Y[k]);
  return e;
}
#endif

// A run the block does not take whole is sampled in pieces of this many
// cells, each found taken whole or not on its own: a row of the result
// that crosses the photo's edge is mostly inside.
constexpr int32_t kPiece = 64;

}  // namespace

void TSourceBlock::SampleRun8(const double* X, const double* Y, int32_t N, uint8_t* Out) const {
  if (fData == nullptr || fCell != 1) return;
  const TBlock8 b{fData, fWidth, fHeight, double(fX0), double(fY0)};
#if LS_HAVE_VECTOR_LOOPS
  if (VectorUnit() >= TVectorUnit::Avx2) {
    SampleCells8Avx2<TRunKind::Tested>(b, X, Y, N, Out);
    return;
  }
#endif
  SampleCells8(b, X, Y, 0, N, Out);
}

bool TSourceBlock::TakesAll(const TRunExtent& E) const {
  if (fData == nullptr || E.Unordered) return false;
  // The block positions of the extent's corners as the samplers find them
  // (also false for an empty extent).
  const double x0 = fX0, y0 = fY0;
  return (E.MinX - x0) + 1 >= 1 && (E.MaxX - x0) + 1 <= fWidth && (E.MinY - y0) + 1 >= 1 &&
         (E.MaxY - y0) + 1 <= fHeight && E.MinX <= E.MaxX && E.MinY <= E.MaxY;
}

void TSourceBlock::SampleRun8(const double* X, const double* Y, int32_t N, uint8_t* Out, const TRunExtent& E) const {
#if LS_HAVE_VECTOR_LOOPS
  const TVectorUnit unit = VectorUnit();
  if (fData == nullptr || fCell != 1) return;
  if (unit >= TVectorUnit::Avx2 && N > kPiece && !TakesAll(E)) {
    for (int32_t k = 0; k < N; k += kPiece) {
      const int32_t n = std::min(kPiece, N - k);
      SampleRun8(X + k, Y + k, n, Out + k, ExtentAvx2(X + k, Y + k, n));
    }
    return;
  }
  if (unit >= TVectorUnit::Avx2 && TakesAll(E)) {
    const TBlock8 b{fData, fWidth, fHeight, double(fX0), double(fY0)};
    if (fX0 >= 1 && fY0 >= 1 && unit == TVectorUnit::Avx512)
      SampleCells16Avx512(b, X, Y, N, Out);
    else if (fX0 >= 1 && fY0 >= 1)
      SampleCells8Avx2<TRunKind::TakenInside>(b, X, Y, N, Out);
    else
      SampleCells8Avx2<TRunKind::Taken>(b, X, Y, N, Out);
    return;
  }
#endif
  SampleRun8(X, Y, N, Out);
}
