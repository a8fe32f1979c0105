// The orthophoto's resampling. Each output tile is worked in patches of a
// few thousand cells, small enough that their positions stay in the cache:
// the ground points of a patch, their heights from one block of relief
// cells, their photo positions, the block of photo pixels they fall on, and
// the values into the tile. The tile is filled in memory of its own and
// written to the file in one go: stores into the file's mapped pages fault
// every page in (and clear it) first, which took about as long as the
// sampling itself. The projection is Suf_Foto's, taken apart so
// that what depends on the column or the row alone is computed once, but
// with the same operations in the same order: every position is exactly
// the one Suf_Foto gives. The heights are looked up for whole runs
// of ground points that fall on one relief cell, and the projection and the
// grey sampling run four cells at a time where the processor has AVX2 (the
// projection eight where it has AVX-512). The
// projection keeps the extent of each row's positions, so that a row the
// photo block takes whole is sampled without a test per cell.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/georef/OrientUnit.h"
#include "landscribe/raster/reproject/Orthophoto.h"
#include "landscribe/raster/reproject/SourceBlock.h"
#include "landscribe/raster/reproject/VectorPath.h"
#include "platform/ui/application.h"

#if LS_HAVE_VECTOR_LOOPS
#include <immintrin.h>
#endif

namespace {

constexpr double kMmPerInch = 25.4;
// A patch: wide rows, so that the relief and the photo are read in few
// blocks, and few enough cells that positions and heights stay in the cache.
constexpr int32_t kPatchWidth = 512, kPatchHeight = 32;
// A patch's relief cells are read as one block unless there are more than
// this (a relief far finer than the output): then cell by cell.
constexpr int64_t kMaxReliefBlock = int64_t(1) << 22;
int32_t TilesOf(int32_t Size, int32_t Tile) { return (Size - 1) / Tile + 1; }

// The heights of a patch's ground points: the accepted height of the
// relief's nearest cell, else the mean height. The relief cells around the
// patch's corners are read as one block; a cell outside it (a georeference
// that bends) is read on its own.
//
// Not every point's relief position is worked out. The relief's
// georeference is affine (every transformed raster's is), and its inverse,
// rounded in each step, is monotone in the easting for a given northing and
// in the northing for a given easting, each in one direction throughout; so
// are the eastings in the column and the northings in the row. Hence the
// rounded relief column and row along a row of ground points only ever
// grow or only ever shrink: when two points of a row round to one relief
// cell, every point between them does. And in a rectangle of ground points
// they lie between those of its corners: when its four corners round to
// one cell, every point does.
//
// A row is worked from a few points, cut where the ends of a run differ,
// down to neighbours: first the points where the row before changed cells
// (a relief cell spans many ground points, and its edges move little from
// row to row), else every 16th point. A later row whose points at the ends
// of those runs round as they did is the same row again, and so is every
// row between (the rectangles of the runs): the rows are skipped in the
// largest steps that hold.
class TPatchHeights {
 public:
  TPatchHeights(ITransformedRaster* Relief, double Hm) : fRelief(Relief), fHm(Hm) {
    if (Relief != nullptr) fW = Relief->GetImageWidth(), fH = Relief->GetImageHeight();
  }
  // The heights of the ground points (X[i], Y[j]) as ZRow[j][i]; the rows
  // point into Z (Cols x Rows), several at one row when they are equal.
  void Fill(const double* X, int32_t Cols, const double* Y, int32_t Rows, double* Z, const double** ZRow);

 private:
  // Makes sure of a block holding the relief cells near the patch's
  // corners: the one read for an earlier patch when it holds them, else one
  // read around them, a few times larger; an empty block when their
  // positions cannot be found, the block kept when they are too many.
  void ReadBlock(const double* X, int32_t Cols, const double* Y, int32_t Rows);
  // The heights of one row of Cols points at northing Y into Z; fChanges
  // holds the points where the row before changed cells, and gets this
  // row's; fEnds gets the points worked out, with their cells in fC, fR.
  // False when the relief gives no position (the row keeps the mean
  // height).
  bool Row(const double* X, int32_t Cols, double Y, double* Z);
  // Whether the row at northing Y rounds at the points fEnds as the last
  // row worked out does; if so, it is the row worked out from then on.
  bool SameAt(const double* X, double Y);
  // The relief positions of the points fTodo of the row at northing Y into
  // U, V, rounded into C, R; false when the relief gives none.
  bool Locate(const double* X, double Y, double* C, double* R, double* U, double* V);
  // How many rows past the last row worked out its points fEnds would
  // keep their cells, as the relief positions move from row to row: a guess
  // (the rows are checked), at most Max.
  int32_t Steady(int32_t Max) const;
  // The accepted height of the relief cell at the rounded position (C, R);
  // false when it lies outside the image or has no height.
  bool CellHeight(double C, double R, double& Height) const;

  ITransformedRaster* fRelief;
  double fHm;
  int32_t fW = 0, fH = 0;
  std::vector<base::VERTEX> fGround, fPos;
  std::vector<int16_t> fBlock;
  int32_t fBx = 0, fBy = 0, fBw = 0, fBh = 0;
  // Per point of the row: the relief position (fU, fV) and rounded (fC,
  // fR), once located; the same of a later row for the comparison.
  std::vector<double> fC, fR, fU, fV, fC2, fR2, fU2, fV2;
  // How far the relief position moves from one row of the patch to the next.
  double fStepC = 0, fStepR = 0;
  std::vector<int32_t> fTodo, fChanges, fEnds, fNext;
};

// nearbyint of |v| < 2^51 in the default rounding mode, without a library
// call: adding 1.5 * 2^52 leaves no bits below the unit, halves going to
// even. Other values (also NaN) through the library.
inline double Round(double V) {
  constexpr double kShift = 6755399441055744.0;
  return std::fabs(V) < 2251799813685248.0 ? (V + kShift) - kShift : std::nearbyint(V);
}

void TPatchHeights::ReadBlock(const double* X, int32_t Cols, const double* Y, int32_t Rows) {
  const base::VERTEX g[4] = {{Y[0], X[0]}, {Y[0], X[Cols - 1]}, {Y[Rows - 1], X[0]}, {Y[Rows - 1], X[Cols - 1]}};
  base::VERTEX p[4];
  fStepC = fStepR = 0;
  if (!fRelief->XY2ColRow(p, g, 4)) {
    fBw = fBh = 0;
    return;
  }
  if (Rows > 1) fStepC = (p[2].x - p[0].x) / (Rows - 1), fStepR = (p[2].y - p[0].y) / (Rows - 1);
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const base::VERTEX& q : p) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  // One cell more all round for the rounding; also false for NaN.
  if (!(x0 < fW + 1.0 && y0 < fH + 1.0 && x1 > -2.0 && y1 > -2.0)) return;
  int32_t c0 = int32_t(std::max(0.0, std::floor(x0) - 1)), r0 = int32_t(std::max(0.0, std::floor(y0) - 1));
  int32_t c1 = int32_t(std::min(fW - 1.0, std::ceil(x1) + 1)), r1 = int32_t(std::min(fH - 1.0, std::ceil(y1) + 1));
  if (c1 < c0 || r1 < r0 || (int64_t(c1) - c0 + 1) * (int64_t(r1) - r0 + 1) > kMaxReliefBlock) return;
  // A block kept from an earlier patch holds its cells as a block read now
  // would, and a cell outside it is read on its own: it serves as well.
  if (fBw > 0 && c0 >= fBx && r0 >= fBy && c1 < fBx + fBw && r1 < fBy + fBh) return;
  // The patches after this one lie near it: a block a few times its size
  // all round is read, so that one read serves many patches.
  const int64_t gc = std::max<int64_t>(64, 4 * (int64_t(c1) - c0 + 1)), gr = std::max<int64_t>(64, 4 * (int64_t(r1) - r0 + 1));
  const int32_t e0 = int32_t(std::max<int64_t>(0, c0 - gc)), f0 = int32_t(std::max<int64_t>(0, r0 - gr));
  const int32_t e1 = int32_t(std::min<int64_t>(fW - 1, c1 + gc)), f1 = int32_t(std::min<int64_t>(fH - 1, r1 + gr));
  if ((int64_t(e1) - e0 + 1) * (int64_t(f1) - f0 + 1) <= kMaxReliefBlock) c0 = e0, r0 = f0, c1 = e1, r1 = f1;
  fBx = c0, fBy = r0, fBw = c1 - c0 + 1, fBh = r1 - r0 + 1;
  // Cells the block read leaves alone (absent tiles) have no height, as
  // GetPixel gives none there.
  fBlock.assign(size_t(fBw) * size_t(fBh), int16_t(DemUndefValue));
  // False only when no stored tile lies under the block: every cell then
  // stays without a height.
  (void)!fRelief->GetPixelBlock(fBx, fBy, fBw, fBh, fBlock.data());
}

bool TPatchHeights::CellHeight(double C, double R, double& Height) const {
  // ReliefHeight's test and GetPixel's (also false for NaN).
  if (!(C >= 0 && R >= 0 && C < fW && R < fH)) return false;
  const int32_t c = int32_t(C), r = int32_t(R);
  const uint32_t bc = uint32_t(c - fBx), br = uint32_t(r - fBy);
  int16_t v = 0;
  if (bc < uint32_t(fBw) && br < uint32_t(fBh))
    v = fBlock[size_t(br) * size_t(fBw) + bc];
  else if (!fRelief->GetPixel(c, r, &v))
    return false;
  return AcceptedHeight(v, Height);
}

bool TPatchHeights::Locate(const double* X, double Y, double* C, double* R, double* U, double* V) {
  const size_t n = fTodo.size();
  if (n == 0) return true;
  for (size_t k = 0; k < n; ++k) fGround[k] = base::VERTEX{Y, X[fTodo[k]]};  // northing first
  if (!fRelief->XY2ColRow(fPos.data(), fGround.data(), int32_t(n))) return false;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = size_t(fTodo[k]);
    U[i] = fPos[k].x, V[i] = fPos[k].y, C[i] = Round(fPos[k].x), R[i] = Round(fPos[k].y);
  }
  return true;
}

bool TPatchHeights::SameAt(const double* X, double Y) {
  fTodo = fEnds;
  if (!Locate(X, Y, fC2.data(), fR2.data(), fU2.data(), fV2.data())) return false;
  for (const int32_t i : fEnds)
    if (!(fC2[size_t(i)] == fC[size_t(i)] && fR2[size_t(i)] == fR[size_t(i)])) return false;
  for (const int32_t i : fEnds) fU[size_t(i)] = fU2[size_t(i)], fV[size_t(i)] = fV2[size_t(i)];
  return true;
}

int32_t TPatchHeights::Steady(int32_t Max) const {
  double rows = Max;
  auto limit = [&rows](double U, double C, double Step) {
    if (Step > 0) rows = std::min(rows, (C + 0.5 - U) / Step);
    if (Step < 0) rows = std::min(rows, (U - (C - 0.5)) / -Step);
  };
  for (const int32_t i : fEnds) limit(fU[size_t(i)], fC[size_t(i)], fStepC), limit(fV[size_t(i)], fR[size_t(i)], fStepR);
  // A little short of the guess, for the rounding of the positions.
  return rows >= 1 ? int32_t(rows * 0.99) : 0;
}

bool TPatchHeights::Row(const double* X, int32_t Cols, double Y, double* Z) {
  // The first points: the row's ends and both sides of each change of the
  // row before, else every 16th.
  fTodo.clear();
  fTodo.push_back(0);
  if (fChanges.empty()) {
    for (int32_t i = 16; i < Cols - 1; i += 16) fTodo.push_back(i);
  } else {
    for (const int32_t i : fChanges) {
      if (i - 1 > fTodo.back()) fTodo.push_back(i - 1);
      if (i > fTodo.back() && i < Cols - 1) fTodo.push_back(i);
    }
  }
  if (Cols - 1 > fTodo.back()) fTodo.push_back(Cols - 1);
  fChanges.clear();
  fEnds = fTodo;
  if (!Locate(X, Y, fC.data(), fR.data(), fU.data(), fV.data())) return false;
  // Runs between located points whose ends differ are cut into about four
  // until their ends are neighbours.
  for (;;) {
    fTodo.clear();
    fNext.clear();
    fNext.push_back(fEnds[0]);
    for (size_t k = 1; k < fEnds.size(); ++k) {
      const int32_t a = fEnds[k - 1], b = fEnds[k];
      if (b - a > 1 && (fC[size_t(a)] != fC[size_t(b)] || fR[size_t(a)] != fR[size_t(b)])) {
        const int32_t step = (b - a + 3) / 4;
        for (int32_t m = a + step; m < b; m += step) fTodo.push_back(m), fNext.push_back(m);
      }
      fNext.push_back(b);
    }
    if (fTodo.empty()) break;
    if (!Locate(X, Y, fC.data(), fR.data(), fU.data(), fV.data())) return false;
    fEnds.swap(fNext);
  }
  // Every run now has one cell at both ends, or is two neighbours.
  double c = std::nan(""), r = std::nan(""), h = fHm;
  for (size_t k = 0; k < fEnds.size(); ++k) {
    const int32_t b = fEnds[k];
    if (!(fC[size_t(b)] == c && fR[size_t(b)] == r)) {
      if (k > 0) fChanges.push_back(b);
      c = fC[size_t(b)], r = fR[size_t(b)];
      if (!CellHeight(c, r, h)) h = fHm;
      Z[b] = h;
    } else {
      std::fill(Z + fEnds[k - 1] + 1, Z + b + 1, h);
    }
  }
  // Only the runs' ends are kept for the rows after.
  const auto same = [this](int32_t a, int32_t b) {
    return fC[size_t(a)] == fC[size_t(b)] && fR[size_t(a)] == fR[size_t(b)];
  };
  fNext.clear();
  for (size_t k = 0; k < fEnds.size(); ++k)
    if (k == 0 || k + 1 == fEnds.size() || !same(fEnds[k - 1], fEnds[k]) || !same(fEnds[k], fEnds[k + 1]))
      fNext.push_back(fEnds[k]);
  fEnds.swap(fNext);
  return true;
}

void TPatchHeights::Fill(const double* X, int32_t Cols, const double* Y, int32_t Rows, double* Z,
                         const double** ZRow) {
  std::fill(Z, Z + Cols, fHm);
  for (int32_t j = 0; j < Rows; ++j) ZRow[j] = Z;
  if (fRelief == nullptr || fW < 1 || fH < 1 || Cols < 1 || Rows < 1) return;
  ReadBlock(X, Cols, Y, Rows);
  for (auto* v : {&fC, &fR, &fU, &fV, &fC2, &fR2, &fU2, &fV2}) v->resize(size_t(Cols));
  fGround.resize(size_t(Cols)), fPos.resize(size_t(Cols));
  fChanges.clear();
  // The relief gives a position to every point or to none.
  if (!Row(X, Cols, Y[0], Z)) return;
  int32_t j = 0;
  while (j < Rows - 1) {
    int32_t step = std::min(Steady(Rows - 1 - j), Rows - 1 - j);
    while (step >= 1 && !SameAt(X, Y[j + step])) step /= 2;
    if (step >= 1) {
      for (int32_t k = 1; k <= step; ++k) ZRow[j + k] = ZRow[j];
      j += step;
      continue;
    }
    ++j;
    double* z = Z + size_t(j) * size_t(Cols);
    Row(X, Cols, Y[j], z);
    ZRow[j] = z;
  }
}

// What the projection of one row of cells takes besides the cells' own
// values: the row's parts, the orientation, the photo's scale and centre.
struct TRowTerms {
  double B1, B2, B3, c1, c2, c3, Hs, foc, X0, Y0, kx, ky, xc, yc;
};

// Positions K .. N - 1 of a row, one at a time, into Box and the run's
// extent E. Where D is 0 Suf_Foto gives no photo point; here k is infinite
// and the position infinite or NaN, which every sampler refuses likewise.
void ProjectCells(const TRowTerms& t, const double* A1, const double* A2, const double* A3, const double* Z,
                  int32_t K, int32_t N, double* PX, double* PY, double W, double H, TPositionBox& Box,
                  TRunExtent& E) {
  for (int32_t i = K; i < N; ++i) {
    const double dZ = Z[i] - t.Hs;
    const double D = A3[i] + t.B3 + t.c3 * dZ;
    const double k = t.foc / D;
    const double xf = t.X0 - k * (A1[i] + t.B1 + t.c1 * dZ);
    const double yf = t.Y0 - k * (A2[i] + t.B2 + t.c2 * dZ);
    PX[i] = xf * t.kx + t.xc;
    PY[i] = -yf * t.ky + t.yc;
    Box.Add(PX[i], PY[i], W, H);
    E.Add(PX[i], PY[i]);
  }
}

#if LS_HAVE_VECTOR_LOOPS
// TPositionBox::Add of the positions (PX[i], PY[i]), i < N (a multiple of
// 4), four at a time.
LS_TARGET_AVX2 void BoxOfPositionsAvx2(const double* PX, const double* PY, int32_t N, double W, double H,
                                       TPositionBox& Box) {
  const __m256d lo = _mm256_set1_pd(-1), w = _mm256_set1_pd(W), h = _mm256_set1_pd(H);
  const __m256d big = _mm256_set1_pd(DBL_MAX), small = _mm256_set1_pd(-DBL_MAX);
  __m256d minX = big, maxX = small, minY = big, maxY = small;
  for (int32_t i = 0; i + 4 <= N; i += 4) {
    const __m256d px = _mm256_loadu_pd(PX + i), py = _mm256_loadu_pd(PY + i);
    const __m256d in = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(px, lo, _CMP_GE_OQ), _mm256_cmp_pd(py, lo, _CMP_GE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(px, w, _CMP_LE_OQ), _mm256_cmp_pd(py, h, _CMP_LE_OQ)));
    minX = _mm256_min_pd(minX, _mm256_blendv_pd(big, px, in));
    maxX = _mm256_max_pd(maxX, _mm256_blendv_pd(small, px, in));
    minY = _mm256_min_pd(minY, _mm256_blendv_pd(big, py, in));
    maxY = _mm256_max_pd(maxY, _mm256_blendv_pd(small, py, in));
  }
  alignas(32) double m[4][4];
  _mm256_store_pd(m[0], minX), _mm256_store_pd(m[1], maxX), _mm256_store_pd(m[2], minY), _mm256_store_pd(m[3], maxY);
  for (int l = 0; l < 4; ++l) {
    Box.MinX = std::min(Box.MinX, m[0][l]), Box.MaxX = std::max(Box.MaxX, m[1][l]);
    Box.MinY = std::min(Box.MinY, m[2][l]), Box.MaxY = std::max(Box.MaxY, m[3][l]);
  }
}

// The extent of a row's first I positions from the vector forms' lanes
// (Lanes least X, then as many greatest X, least Y, greatest Y, as stored
// one after another), and Box grown by them: at once when they all lie
// within one pixel of the photo and none is NaN, else by going through
// them again, each tested.
LS_TARGET_AVX2 void SettleRowExtent(const double* M, int Lanes, bool Unordered, const double* PX, const double* PY,
                                    int32_t I, double W, double H, TPositionBox& Box, TRunExtent& E) {
  TPositionBox all;
  for (int l = 0; l < Lanes; ++l) {
    all.MinX = std::min(all.MinX, M[l]), all.MaxX = std::max(all.MaxX, M[Lanes + l]);
    all.MinY = std::min(all.MinY, M[2 * Lanes + l]), all.MaxY = std::max(all.MaxY, M[3 * Lanes + l]);
  }
  E.MinX = all.MinX, E.MaxX = all.MaxX, E.MinY = all.MinY, E.MaxY = all.MaxY;
  E.Unordered = Unordered;
  if (I > 0 && !Unordered && all.MinX >= -1 && all.MaxX <= W && all.MinY >= -1 && all.MaxY <= H) {
    Box.MinX = std::min(Box.MinX, all.MinX), Box.MaxX = std::max(Box.MaxX, all.MaxX);
    Box.MinY = std::min(Box.MinY, all.MinY), Box.MaxY = std::max(Box.MaxY, all.MaxY);
  } else {
    BoxOfPositionsAvx2(PX, PY, I, W, H, Box);
  }
}

// The same four cells at a time, the tail one at a time. The extent is
// first taken of all the positions, which costs little: when they all lie
// within one pixel of the photo (and none is NaN) it is the extent Box
// wants; else (a row at the photo's edge) the row's positions are gone
// through again, each tested.
LS_TARGET_AVX2 void ProjectCellsAvx2(const TRowTerms& t, const double* A1, const double* A2, const double* A3,
                                     const double* Z, int32_t N, double* PX, double* PY, double W, double H,
                                     TPositionBox& Box, TRunExtent& E) {
  const __m256d B1 = _mm256_set1_pd(t.B1), B2 = _mm256_set1_pd(t.B2), B3 = _mm256_set1_pd(t.B3);
  const __m256d c1 = _mm256_set1_pd(t.c1), c2 = _mm256_set1_pd(t.c2), c3 = _mm256_set1_pd(t.c3);
  const __m256d Hs = _mm256_set1_pd(t.Hs), foc = _mm256_set1_pd(t.foc);
  const __m256d X0 = _mm256_set1_pd(t.X0), Y0 = _mm256_set1_pd(t.Y0);
  const __m256d kx = _mm256_set1_pd(t.kx), ky = _mm256_set1_pd(t.ky);
  const __m256d xc = _mm256_set1_pd(t.xc), yc = _mm256_set1_pd(t.yc);
  const __m256d sign = _mm256_set1_pd(-0.0);
  // The extent's starts are the second operands of min and max, which
  // give the second operand where either is NaN: NaN positions are left out
  // (and noted).
  __m256d minX = _mm256_set1_pd(DBL_MAX), maxX = _mm256_set1_pd(-DBL_MAX);
  __m256d minY = minX, maxY = maxX, nan = _mm256_setzero_pd();
  int32_t i = 0;
  for (; i + 4 <= N; i += 4) {
    const __m256d dZ = _mm256_sub_pd(_mm256_loadu_pd(Z + i), Hs);
    const __m256d D = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(A3 + i), B3), _mm256_mul_pd(c3, dZ));
    const __m256d k = _mm256_div_pd(foc, D);
    const __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(A1 + i), B1), _mm256_mul_pd(c1, dZ));
    const __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(A2 + i), B2), _mm256_mul_pd(c2, dZ));
    const __m256d xf = _mm256_sub_pd(X0, _mm256_mul_pd(k, u));
    const __m256d yf = _mm256_sub_pd(Y0, _mm256_mul_pd(k, v));
    const __m256d px = _mm256_add_pd(_mm256_mul_pd(xf, kx), xc);
    const __m256d py = _mm256_add_pd(_mm256_mul_pd(_mm256_xor_pd(yf, sign), ky), yc);
    _mm256_storeu_pd(PX + i, px);
    _mm256_storeu_pd(PY + i, py);
    minX = _mm256_min_pd(px, minX), maxX = _mm256_max_pd(px, maxX);
    minY = _mm256_min_pd(py, minY), maxY = _mm256_max_pd(py, maxY);
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(px, py, _CMP_UNORD_Q));
  }
  alignas(32) double m[4][4];
  _mm256_store_pd(m[0], minX), _mm256_store_pd(m[1], maxX), _mm256_store_pd(m[2], minY), _mm256_store_pd(m[3], maxY);
  SettleRowExtent(m[0], 4, _mm256_movemask_pd(nan) != 0, PX, PY, i, W, H, Box, E);
  _mm256_zeroupper();
  ProjectCells(t, A1, A2, A3, Z, i, N, PX, PY, W, H, Box, E);
}

// The same eight cells at a time, operation for operation (the division
// an IEEE division in every lane), so the same positions; the tail one at
// a time.
LS_TARGET_AVX512 void ProjectCellsAvx512(const TRowTerms& t, const double* A1, const double* A2, const double* A3,
                                         const double* Z, int32_t N, double* PX, double* PY, double W, double H,
                                         TPositionBox& Box, TRunExtent& E) {
  const __m512d B1 = _mm512_set1_pd(t.B1), B2 = _mm512_set1_pd(t.B2), B3 = _mm512_set1_pd(t.B3);
  const __m512d c1 = _mm512_set1_pd(t.c1), c2 = _mm512_set1_pd(t.c2), c3 = _mm512_set1_pd(t.c3);
  const __m512d Hs = _mm512_set1_pd(t.Hs), foc = _mm512_set1_pd(t.foc);
  const __m512d X0 = _mm512_set1_pd(t.X0), Y0 = _mm512_set1_pd(t.Y0);
  const __m512d kx = _mm512_set1_pd(t.kx), ky = _mm512_set1_pd(t.ky);
  const __m512d xc = _mm512_set1_pd(t.xc), yc = _mm512_set1_pd(t.yc);
  const __m512i sign = _mm512_set1_epi64(INT64_MIN);
  // As in the AVX2 form: NaN positions are left out of the extent (the
  // second operand of min and max) and noted.
  __m512d minX = _mm512_set1_pd(DBL_MAX), maxX = _mm512_set1_pd(-DBL_MAX);
  __m512d minY = minX, maxY = maxX;
  __mmask8 nan = 0;
  int32_t i = 0;
  for (; i + 8 <= N; i += 8) {
    const __m512d dZ = _mm512_sub_pd(_mm512_loadu_pd(Z + i), Hs);
    const __m512d D = _mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(A3 + i), B3), _mm512_mul_pd(c3, dZ));
    const __m512d k = _mm512_div_pd(foc, D);
    const __m512d u = _mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(A1 + i), B1), _mm512_mul_pd(c1, dZ));
    const __m512d v = _mm512_add_pd(_mm512_add_pd(_mm512_loadu_pd(A2 + i), B2), _mm512_mul_pd(c2, dZ));
    const __m512d xf = _mm512_sub_pd(X0, _mm512_mul_pd(k, u));
    const __m512d yf = _mm512_sub_pd(Y0, _mm512_mul_pd(k, v));
    const __m512d px = _mm512_add_pd(_mm512_mul_pd(xf, kx), xc);
    const __m512d nyf = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(yf), sign));
    const __m512d py = _mm512_add_pd(_mm512_mul_pd(nyf, ky), yc);
    _mm512_storeu_pd(PX + i, px);
    _mm512_storeu_pd(PY + i, py);
    // The masked forms, all lanes taken: the plain ones start from an
    // undefined register, which the compiler warns of.
    minX = _mm512_mask_min_pd(minX, 0xFF, px, minX), maxX = _mm512_mask_max_pd(maxX, 0xFF, px, maxX);
    minY = _mm512_mask_min_pd(minY, 0xFF, py, minY), maxY = _mm512_mask_max_pd(maxY, 0xFF, py, maxY);
    nan = __mmask8(nan | _mm512_cmp_pd_mask(px, py, _CMP_UNORD_Q));
  }
  alignas(64) double m[4][8];
  _mm512_store_pd(m[0], minX), _mm512_store_pd(m[1], maxX), _mm512_store_pd(m[2], minY), _mm512_store_pd(m[3], maxY);
  _mm256_zeroupper();
  SettleRowExtent(m[0], 8, nan != 0, PX, PY, i, W, H, Box, E);
  ProjectCells(t, A1, A2, A3, Z, i, N, PX, PY, W, H, Box, E);
}
#endif

// Ground to photo pixel position through the solved orientation.
class TPhotoProjection {
 public:
  TPhotoProjection(const TPriv& Priv, const TOrthoGrid& G);
  bool Valid() const { return fValid; }
  // The eastings of the patch's columns.
  void Columns(const double* X, int32_t N);
  // Positions (PX[i], PY[i]) of the patch's cells on one row (northing Y)
  // at heights Z; not finite where the ground point has no photo point. The
  // positions within one pixel of a W x H photo go into Box, all of them
  // into the row's extent E.
  void Row(double Y, const double* Z, int32_t N, double* PX, double* PY, double W, double H, TPositionBox& Box,
           TRunExtent& E) const;

 private:
  bool fValid;
  OrtCosRec o;
  double fXs, fYs, fHs, fFoc, fX0, fY0;
  double fKx, fKy, fXc, fYc;
  std::vector<double> fA1, fA2, fA3;  // a1 dX, a2 dX, a3 dX per column
};

TPhotoProjection::TPhotoProjection(const TPriv& Priv, const TOrthoGrid& G)
    : fValid(Priv.FlagCalcVneshPar),
      o(Priv.OrtCos),
      fXs(Priv.VneshPar[kParXc].Par),
      fYs(Priv.VneshPar[kParYc].Par),
      fHs(Priv.VneshPar[kParH].Par),
      fFoc(Priv.VneshPar[kParFoc].Par),
      fX0(Priv.VneshPar[kParX0].Par),
      fY0(Priv.VneshPar[kParY0].Par),
      fKx(G.XRes / kMmPerInch),
      fKy(G.YRes / kMmPerInch),
      fXc(G.xCenter),
      fYc(G.yCenter) {}

void TPhotoProjection::Columns(const double* X, int32_t N) {
  fA1.resize(size_t(N)), fA2.resize(size_t(N)), fA3.resize(size_t(N));
  for (int32_t i = 0; i < N; ++i) {
    const double dX = X[i] - fXs;
    fA1[size_t(i)] = o.a1 * dX, fA2[size_t(i)] = o.a2 * dX, fA3[size_t(i)] = o.a3 * dX;
  }
}

void TPhotoProjection::Row(double Y, const double* Z, int32_t N, double* PX, double* PY, double W, double H,
                           TPositionBox& Box, TRunExtent& E) const {
  E = TRunExtent{};
  const double dY = Y - fYs;
  const TRowTerms t{o.b1 * dY, o.b2 * dY, o.b3 * dY, o.c1, o.c2, o.c3, fHs, fFoc, fX0, fY0, fKx, fKy, fXc, fYc};
#if LS_HAVE_VECTOR_LOOPS
  if (VectorUnit() == TVectorUnit::Avx512) {
    ProjectCellsAvx512(t, fA1.data(), fA2.data(), fA3.data(), Z, N, PX, PY, W, H, Box, E);
    return;
  }
  if (VectorUnit() >= TVectorUnit::Avx2) {
    ProjectCellsAvx2(t, fA1.data(), fA2.data(), fA3.data(), Z, N, PX, PY, W, H, Box, E);
    return;
  }
#endif
  ProjectCells(t, fA1.data(), fA2.data(), fA3.data(), Z, 0, N, PX, PY, W, H, Box, E);
}

}  // namespace

bool ResampleOrthophoto(IRaster* Photo, const TPriv& Priv, ITransformedRaster* Relief, const TOrthoGrid& G,
                        IRaster* Out) {
  const int32_t cs = Photo->GetCellSize();
  const int32_t TW = Out->GetTileWidth(), TH = Out->GetTileHeight();
  if (G.U < 1 || G.V < 1 || TW < 1 || TH < 1) return true;
  const int32_t across = TilesOf(G.U, TW), down = TilesOf(G.V, TH);
  const double PW = Photo->GetImageWidth(), PH = Photo->GetImageHeight();
  TPhotoProjection project(Priv, G);
  TPatchHeights heights(Relief, G.Hm);
  const int32_t pw = std::min(kPatchWidth, TW), ph = std::min(kPatchHeight, TH);
  const size_t cells = size_t(pw) * size_t(ph);
  std::vector<double> X(static_cast<size_t>(pw)), Y(static_cast<size_t>(ph)), Z(cells), PX(cells), PY(cells);
  std::vector<const double*> zrow(static_cast<size_t>(ph));
  std::vector<TRunExtent> extent(static_cast<size_t>(ph));
  std::vector<uint8_t> buf, own;
  TSourceBlock block;
  TSourceTiles photoTiles(Photo);
  const bool fast = cs == 1 && G.Interpolate;
  for (int32_t t = 0; t < down; ++t) {
    for (int32_t u = 0; u < across; ++u) {
      ui::ProcessMessages();
      if (project.Valid()) {
        const int32_t tc0 = u * TW, tr0 = t * TH;
        const int32_t cw = std::min(TW, G.U - tc0), ch = std::min(TH, G.V - tr0);
        // The tile's rows whole (an edge tile's padding too, as the file
        // holds it), so that they go out in one write. Not cleared as a
        // whole: a row of a patch that the sampling writes every cell of
        // (the photo block takes all its positions) is left to it, and
        // only the rest is cleared, so that most cells are stored once.
        if (own.size() < size_t(TW) * size_t(TH) * size_t(cs)) own.resize(size_t(TW) * size_t(TH) * size_t(cs));
        uint8_t* tile = own.data();
        const size_t rowBytes = size_t(TW) * size_t(cs), padAt = size_t(cw) * size_t(cs);
        if (cw < TW)
          for (int32_t r = 0; r < ch; ++r) std::memset(tile + size_t(r) * rowBytes + padAt, 0, rowBytes - padAt);
        bool sampled = false;
        for (int32_t pr = 0; pr < ch; pr += ph) {
          const int32_t rows = std::min(ph, ch - pr);
          for (int32_t j = 0; j < rows; ++j) Y[size_t(j)] = double(G.V - (tr0 + pr + j)) * G.S + G.Ymin;
          for (int32_t pc = 0; pc < cw; pc += pw) {
            const int32_t cols = std::min(pw, cw - pc);
            for (int32_t i = 0; i < cols; ++i) X[size_t(i)] = double(tc0 + pc + i) * G.S + G.Xmin;
            heights.Fill(X.data(), cols, Y.data(), rows, Z.data(), zrow.data());
            project.Columns(X.data(), cols);
            TPositionBox box;
            for (int32_t j = 0; j < rows; ++j) {
              const size_t at = size_t(j) * size_t(cols);
              project.Row(Y[size_t(j)], zrow[size_t(j)], cols, PX.data() + at, PY.data() + at, PW, PH, box,
                          extent[size_t(j)]);
            }
            const size_t runBytes = size_t(cols) * size_t(cs);
            if (!block.Read(photoTiles, box, buf)) {
              for (int32_t j = 0; j < rows; ++j)
                std::memset(tile + (size_t(pr + j) * size_t(TW) + size_t(pc)) * size_t(cs), 0, runBytes);
              continue;
            }
            sampled = true;
            for (int32_t j = 0; j < rows; ++j) {
              const double* px = PX.data() + size_t(j) * size_t(cols);
              const double* py = PY.data() + size_t(j) * size_t(cols);
              uint8_t* dst = tile + (size_t(pr + j) * size_t(TW) + size_t(pc)) * size_t(cs);
              // Cells the sampling refuses (outside the photo) stay 0.
              if (!(fast && block.TakesAll(extent[size_t(j)]))) std::memset(dst, 0, runBytes);
              if (fast) {
                block.SampleRun8(px, py, cols, dst, extent[size_t(j)]);
                continue;
              }
              for (int32_t i = 0; i < cols; ++i) {
                uint8_t* cell = dst + size_t(i) * size_t(cs);
                const base::VERTEX p{px[i], py[i]};
                if (G.Interpolate)
                  block.Sample(p, nullptr, cell);
                else
                  block.Nearest(p, cell);
              }
            }
          }
        }
        // A tile no photo point falls in stays as the file has it.
        if (sampled && !Out->SetPixelBlock(tc0, tr0, TW, ch, tile)) return false;
      }
      SetProgressPos(int32_t((int64_t(t) * across + u + 1) * 100 / (int64_t(across) * down)));
    }
  }
  return true;
}
