/*
 * Blends the four cells around a fractional position into one value, for grey bytes, palette
 * indices, 16-bit heights and three-byte colours. Each public routine zeroes its outputs, has a
 * position helper turn X and Y into a TNeighbourhood, gathers the cells in the order p00, p10,
 * p01, p11 and passes them to the blend for their kind. The raster and buffer variants share those
 * blends and differ in how positions are counted and cells are fetched. Nothing is kept between
 * calls. A raster read can fail partway, and the routines differ in what they return then.
 */
#include "landscribe/raster/process/RasterSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geokern/api/raster.h"

namespace {

// The 2 x 2 neighbourhood of a position: the cell at the truncated position
// (I, J), the next column I1 and row J1 (the same cell again past the edge),
// and the weights.
struct TNeighbourhood {
  int32_t I = 0, J = 0, I1 = 0, J1 = 0;
  double Dx = 0, Dy = 0;
};

// A raster position from pixel 0 to the last pixel in both directions, for
// a raster of the routine's cell size.
bool RasterPosition(IRaster* R, int32_t CellSize, double X, double Y, TNeighbourhood& N) {
  if (R == nullptr || R->GetCellSize() != CellSize) return false;
  const int32_t W = R->GetImageWidth(), H = R->GetImageHeight();
  if (W < 1 || H < 1) return false;
  // Written as a negated conjunction so that a NaN coordinate is refused too, before the casts to
  // int32_t below.
  if (!(X >= 0 && X <= W - 1 && Y >= 0 && Y <= H - 1)) return false;
  N.I = int32_t(X);
  N.J = int32_t(Y);
  N.Dx = X - N.I;
  N.Dy = Y - N.J;
  // At the last column X is exactly W - 1, so Dx is 0 and the repeated column carries no weight;
  // the clamp only keeps the read inside the image. Rows work alike.
  N.I1 = std::min(N.I + 1, W - 1);
  N.J1 = std::min(N.J + 1, H - 1);
  return true;
}

// A buffer position from cell 1 to the last cell in both directions.
bool BufPosition(const uint8_t* Buf, int32_t Width, int32_t Height, double X, double Y, TNeighbourhood& N) {
  if (Buf == nullptr || Width < 1 || Height < 1) return false;
  if (!(X >= 1 && X <= Width && Y >= 1 && Y <= Height)) return false;
  N.I = int32_t(X);
  N.J = int32_t(Y);
  N.Dx = X - N.I;
  N.Dy = Y - N.J;
  N.I1 = std::min(N.I + 1, Width);
  N.J1 = std::min(N.J + 1, Height);
  return true;
}

// The cells of one row of the neighbourhood: (I, Row) into A, (I1, Row) into
// B, with one block read that stays inside the image.
bool ReadRasterPair(IRaster* R, const TNeighbourhood& N, int32_t Row, int32_t CellSize, uint8_t* A, uint8_t* B) {
  // Room for two cells of up to 4 bytes each; the zeros give a defined value to bytes the block
  // read might leave alone.
  uint8_t cells[8] = {};
  const int32_t w = N.I1 - N.I + 1;
  if (!R->GetPixelBlock(N.I, Row, w, 1, cells)) return false;
  std::memcpy(A, cells, size_t(CellSize));
  // At the last column w is 1, so the offset is 0 and B gets the same cell as A.
  std::memcpy(B, cells + size_t(w - 1) * size_t(CellSize), size_t(CellSize));
  return true;
}

// The four cells of a buffer neighbourhood: p00, p10, p01, p11.
void ReadBufQuad(const uint8_t* Buf, int32_t Width, const TNeighbourhood& N, int32_t CellSize, uint8_t* P) {
  const int32_t cols[4] = {N.I, N.I1, N.I, N.I1}, rows[4] = {N.J, N.J, N.J1, N.J1};
  for (int k = 0; k < 4; ++k) {
    // Cells lie row after row without padding and count from 1: with Width 10, cell (3, 2) has
    // index 2 + 1 * 10 = 12. The 64-bit arithmetic keeps the product from overflowing on large
    // blocks.
    const int64_t cell = int64_t(cols[k] - 1) + int64_t(rows[k] - 1) * Width;
    std::memcpy(P + k * CellSize, Buf + cell * CellSize, size_t(CellSize));
  }
}

// The weights add up to 1. With Dx 0.25, Dy 0.5 and cells 10, 20, 30, 40 they are 0.375, 0.125,
// 0.375, 0.125, giving 22.5, which ByteOf rounds to 22.
double Bilinear(const TNeighbourhood& N, double P00, double P10, double P01, double P11) {
  return (1 - N.Dx) * (1 - N.Dy) * P00 + N.Dx * (1 - N.Dy) * P10 + (1 - N.Dx) * N.Dy * P01 + N.Dx * N.Dy * P11;
}

// One channel in single precision, clamped to a byte and rounded.
uint8_t BilinearByteF(const TNeighbourhood& N, const float* P) {
  const float dx = float(N.Dx), dy = float(N.Dy);
  float v = (1 - dx) * (1 - dy) * P[0] + dx * (1 - dy) * P[1] + (1 - dx) * dy * P[2] + dx * dy * P[3];
  // Rounding errors in the weights can push the sum slightly past 255, and converting an
  // out-of-range float to uint8_t is undefined, so the clamp comes before the cast.
  v = std::clamp(v, 0.0f, 255.0f);
  return uint8_t(std::nearbyint(v));
}

uint8_t ByteOf(double v) { return uint8_t(std::nearbyint(std::clamp(v, 0.0, 255.0))); }

uint8_t Value8(const TNeighbourhood& N, const uint8_t* P) { return ByteOf(Bilinear(N, P[0], P[1], P[2], P[3])); }

// Interpolated colour of four palette indices, as the palette's nearest
// entry.
uint8_t PalValue(IPaletteEx* Pal, const TNeighbourhood& N, const uint8_t* Idx) {
  // Colours are blended because neighbouring indices need not have similar colours; the index
  // returned may be none of the four. An index the palette cannot resolve counts as black.
  PALETTERGB c[4] = {};
  for (int k = 0; k < 4; ++k)
    if (!Pal->GetValue(&c[k], Idx[k])) c[k] = PALETTERGB{0, 0, 0};
  float r[4], g[4], b[4];
  for (int k = 0; k < 4; ++k) r[k] = c[k].r, g[k] = c[k].g, b[k] = c[k].b;
  const PALETTERGB mix{BilinearByteF(N, r), BilinearByteF(N, g), BilinearByteF(N, b)};
  const int32_t near = Pal->NearestIndex(&mix);
  return near < 0 ? 0 : uint8_t(std::min(near, 255));
}

// Heights: Keep is the value kept when a cell is undefined.
int16_t Value16(const TNeighbourhood& N, const int16_t* P, int16_t Ocean, int16_t Undef, int16_t Keep) {
  // Tested before the loop, which would turn four ocean cells into height 0 and lose the marker.
  if (P[0] == Ocean && P[1] == Ocean && P[2] == Ocean && P[3] == Ocean) return Ocean;
  double q[4];
  for (int k = 0; k < 4; ++k) {
    // One undefined cell ends the blend even where its weight is 0, because its marker is not a
    // height.
    if (P[k] == Undef) return Keep;
    q[k] = P[k] == Ocean ? 0.0 : double(P[k]);
  }
  const double v = std::min(Bilinear(N, q[0], q[1], q[2], q[3]), 32767.0);
  return int16_t(std::nearbyint(v));
}

void RgbValue(const TNeighbourhood& N, const uint8_t* P, uint8_t& B1, uint8_t& B2, uint8_t& B3) {
  uint8_t* out[3] = {&B1, &B2, &B3};
  for (int ch = 0; ch < 3; ++ch) {
    const float v[4] = {float(P[ch]), float(P[3 + ch]), float(P[6 + ch]), float(P[9 + ch])};
    *out[ch] = BilinearByteF(N, v);
  }
}

}  // namespace

bool GetRasterValInterp8(IRaster* Raster, double X, double Y, uint8_t& Value) {
  Value = 0;
  TNeighbourhood n;
  if (!RasterPosition(Raster, 1, X, Y, n)) return false;
  uint8_t p[4];
  if (!ReadRasterPair(Raster, n, n.J, 1, &p[0], &p[1])) return false;
  Value = p[0];
  // The first row is enough for an answer: when the second cannot be read, the unblended p00
  // stands and the call still succeeds.
  if (!ReadRasterPair(Raster, n, n.J1, 1, &p[2], &p[3])) return true;
  Value = Value8(n, p);
  return true;
}

bool GetBufValInterp8(const uint8_t* Buf, int32_t Width, int32_t Height, double X, double Y, uint8_t& Value) {
  Value = 0;
  TNeighbourhood n;
  if (!BufPosition(Buf, Width, Height, X, Y, n)) return false;
  uint8_t p[4];
  ReadBufQuad(Buf, Width, n, 1, p);
  Value = Value8(n, p);
  return true;
}

bool GetRasterPalInterp(IRaster* Raster, IPaletteEx* Palette, double X, double Y, uint8_t& Index) {
  Index = 0;
  TNeighbourhood n;
  if (Palette == nullptr || !RasterPosition(Raster, 1, X, Y, n)) return false;
  uint8_t p[4];
  if (!ReadRasterPair(Raster, n, n.J, 1, &p[0], &p[1])) return false;
  Index = p[0];
  if (!ReadRasterPair(Raster, n, n.J1, 1, &p[2], &p[3])) return true;
  Index = PalValue(Palette, n, p);
  return true;
}

bool GetBufPalInterp(const uint8_t* Buf, int32_t Width, int32_t Height, IPaletteEx* Palette, double X, double Y,
                     uint8_t& Index) {
  Index = 0;
  TNeighbourhood n;
  if (Palette == nullptr || !BufPosition(Buf, Width, Height, X, Y, n)) return false;
  uint8_t p[4];
  ReadBufQuad(Buf, Width, n, 1, p);
  Index = PalValue(Palette, n, p);
  return true;
}

bool GetRasterValInterp16(IRaster* Raster, double X, double Y, int16_t Ocean, int16_t Undef, int16_t& Value) {
  Value = 0;
  TNeighbourhood n;
  if (!RasterPosition(Raster, 2, X, Y, n)) return false;
  int16_t nearest = 0;
  // Read first because it serves twice: as the result when a row cannot be read, and as Keep for
  // Value16. Halves go to even, so X = 2.5 takes column 2, and rounding cannot pass the last pixel
  // since X is at most W - 1.
  if (!Raster->GetPixel(int32_t(std::nearbyint(X)), int32_t(std::nearbyint(Y)), &nearest)) return false;
  Value = nearest;
  uint8_t cells[8];
  if (!ReadRasterPair(Raster, n, n.J, 2, &cells[0], &cells[2]) ||
      !ReadRasterPair(Raster, n, n.J1, 2, &cells[4], &cells[6]))
    return true;
  int16_t p[4];
  std::memcpy(p, cells, sizeof p);
  Value = Value16(n, p, Ocean, Undef, nearest);
  return true;
}

bool GetBufValInterp16(const uint8_t* Buf, int32_t Width, int32_t Height, double X, double Y, int16_t Ocean,
                       int16_t Undef, int16_t& Value) {
  Value = 0;
  TNeighbourhood n;
  if (!BufPosition(Buf, Width, Height, X, Y, n)) return false;
  uint8_t cells[8];
  ReadBufQuad(Buf, Width, n, 2, cells);
  int16_t p[4];
  std::memcpy(p, cells, sizeof p);
  Value = Value16(n, p, Ocean, Undef, p[0]);
  return true;
}

bool GetRasterRGBInterp(IRaster* Raster, double X, double Y, uint8_t& B1, uint8_t& B2, uint8_t& B3) {
  B1 = B2 = B3 = 0;
  TNeighbourhood n;
  if (!RasterPosition(Raster, 3, X, Y, n)) return false;
  uint8_t p[12];
  const int32_t cols[4] = {n.I, n.I1, n.I, n.I1}, rows[4] = {n.J, n.J, n.J1, n.J1};
  // Here any unreadable cell fails the whole call, and the outputs are still 0 because RgbValue
  // runs only once all four are in.
  for (int k = 0; k < 4; ++k)
    if (!Raster->GetPixel(cols[k], rows[k], &p[3 * k])) return false;
  RgbValue(n, p, B1, B2, B3);
  return true;
}

bool GetBufRGBInterp(const uint8_t* Buf, int32_t Width, int32_t Height, double X, double Y, uint8_t& B1, uint8_t& B2,
                     uint8_t& B3) {
  B1 = B2 = B3 = 0;
  TNeighbourhood n;
  if (!BufPosition(Buf, Width, Height, X, Y, n)) return false;
  uint8_t p[12];
  ReadBufQuad(Buf, Width, n, 3, p);
  RgbValue(n, p, B1, B2, B3);
  return true;
}
