// The orthophoto's resampling. Each output tile is worked in patches of a
// few thousand cells, small enough that their positions stay in the cache:
// the ground points of a patch, their heights from one block of relief
// cells, their photo positions, the block of photo pixels they fall on, and
// the values into the tile. The projection is Suf_Foto's, taken apart so
// that what depends on the column or the row alone is computed once, but
// with the same operations in the same order: every position is exactly
// the one Suf_Foto gives.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/georef/OrientUnit.h"
#include "landscribe/raster/reproject/Orthophoto.h"
#include "landscribe/raster/reproject/SourceBlock.h"
#include "platform/sys/mapextra.h"
#include "platform/ui/application.h"

namespace {

constexpr double kMmPerInch = 25.4;
// A patch: wide rows, so that the relief and the photo are read in few
// blocks, and few enough cells that positions and heights stay in the cache.
constexpr int32_t kPatchWidth = 256, kPatchHeight = 32;
// A patch's relief cells are read as one block unless there are more than
// this (a relief far finer than the output): then cell by cell.
constexpr int64_t kMaxReliefBlock = int64_t(1) << 22;
// nearbyint of |v| < 2^51 in the default rounding mode, without a library
// call: adding 1.5 * 2^52 leaves no bits below the unit, halves going to
// even.
constexpr double kRoundShift = 6755399441055744.0;

int32_t TilesOf(int32_t Size, int32_t Tile) { return (Size - 1) / Tile + 1; }

// The heights of a patch's ground points: the accepted height of the
// relief's nearest cell, else the mean height. The relief cells around the
// patch's corners are read as one block; a cell outside it (a georeference
// that bends) is read on its own.
class TPatchHeights {
 public:
  TPatchHeights(ITransformedRaster* Relief, double Hm) : fRelief(Relief), fHm(Hm) {
    if (Relief != nullptr) fW = Relief->GetImageWidth(), fH = Relief->GetImageHeight();
  }
  // Z[j * Cols + i] for the ground point (X[i], Y[j]).
  void Fill(const double* X, int32_t Cols, const double* Y, int32_t Rows, double* Z);

 private:
  // Reads the block of the relief cells near the patch's corners; an empty
  // block when they cannot be found or are too many.
  void ReadBlock(const double* X, int32_t Cols, const double* Y, int32_t Rows);

  ITransformedRaster* fRelief;
  double fHm;
  int32_t fW = 0, fH = 0;
  std::vector<base::VERTEX> fGround, fPos;
  std::vector<int16_t> fBlock;
  int32_t fBx = 0, fBy = 0, fBw = 0, fBh = 0;
};

void TPatchHeights::ReadBlock(const double* X, int32_t Cols, const double* Y, int32_t Rows) {
  fBw = fBh = 0;
  const base::VERTEX g[4] = {{Y[0], X[0]}, {Y[0], X[Cols - 1]}, {Y[Rows - 1], X[0]}, {Y[Rows - 1], X[Cols - 1]}};
  base::VERTEX p[4];
  if (!fRelief->XY2ColRow(p, g, 4)) return;
  double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const base::VERTEX& q : p) x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  // One cell more all round for the rounding; also false for NaN.
  if (!(x0 < fW + 1.0 && y0 < fH + 1.0 && x1 > -2.0 && y1 > -2.0)) return;
  const int32_t c0 = int32_t(std::max(0.0, std::floor(x0) - 1)), r0 = int32_t(std::max(0.0, std::floor(y0) - 1));
  const int32_t c1 = int32_t(std::min(fW - 1.0, std::ceil(x1) + 1)), r1 = int32_t(std::min(fH - 1.0, std::ceil(y1) + 1));
  if (c1 < c0 || r1 < r0 || (int64_t(c1) - c0 + 1) * (int64_t(r1) - r0 + 1) > kMaxReliefBlock) return;
  fBx = c0, fBy = r0, fBw = c1 - c0 + 1, fBh = r1 - r0 + 1;
  // Cells the block read leaves alone (absent tiles) have no height, as
  // GetPixel gives none there.
  fBlock.assign(size_t(fBw) * size_t(fBh), int16_t(DemUndefValue));
  fRelief->GetPixelBlock(fBx, fBy, fBw, fBh, fBlock.data());
}

void TPatchHeights::Fill(const double* X, int32_t Cols, const double* Y, int32_t Rows, double* Z) {
  std::fill(Z, Z + size_t(Cols) * size_t(Rows), fHm);
  if (fRelief == nullptr || fW < 1 || fH < 1 || Cols < 1 || Rows < 1) return;
  ReadBlock(X, Cols, Y, Rows);
  fGround.resize(size_t(Cols));
  fPos.resize(size_t(Cols));
  const double maxX = fW - 0.5, maxY = fH - 0.5;
  // AcceptedHeight with its two values at hand.
  const int32_t undef = DemUndefValue, ocean = DemOceanValue;
  const uint32_t bw = uint32_t(fBw), bh = uint32_t(fBh);
  const int16_t* block = fBlock.data();
  for (int32_t j = 0; j < Rows; ++j) {
    for (int32_t i = 0; i < Cols; ++i) fGround[size_t(i)] = base::VERTEX{Y[j], X[i]};  // northing first
    if (!fRelief->XY2ColRow(fPos.data(), fGround.data(), Cols)) continue;
    double* z = Z + size_t(j) * size_t(Cols);
    for (int32_t i = 0; i < Cols; ++i) {
      const double x = fPos[size_t(i)].x, y = fPos[size_t(i)].y;
      // The cells whose rounded position lies in the image (also false for NaN).
      if (!(x >= -0.5 && x <= maxX && y >= -0.5 && y <= maxY)) continue;
      const int32_t c = int32_t((x + kRoundShift) - kRoundShift), r = int32_t((y + kRoundShift) - kRoundShift);
      if (c < 0 || r < 0 || c >= fW || r >= fH) continue;
      const uint32_t bc = uint32_t(c - fBx), br = uint32_t(r - fBy);
      int16_t v = 0;
      if (bc < bw && br < bh)
        v = block[size_t(br) * bw + bc];
      else if (!fRelief->GetPixel(c, r, &v))
        continue;
      if (v < undef) z[i] = v == ocean ? 0 : v;
    }
  }
}

// Ground to photo pixel position through the solved orientation.
class TPhotoProjection {
 public:
  TPhotoProjection(const TPriv& Priv, const TOrthoGrid& G);
  bool Valid() const { return fValid; }
  // The eastings of the patch's columns.
  void Columns(const double* X, int32_t N);
  // Positions of the patch's cells on one row (northing Y) at heights Z;
  // not finite where the ground point has no photo point.
  void Row(double Y, const double* Z, int32_t N, base::VERTEX* Pos) const;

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

void TPhotoProjection::Row(double Y, const double* Z, int32_t N, base::VERTEX* Pos) const {
  const double dY = Y - fYs;
  const double B1 = o.b1 * dY, B2 = o.b2 * dY, B3 = o.b3 * dY;
  const double c1 = o.c1, c2 = o.c2, c3 = o.c3;
  const double* A1 = fA1.data();
  const double* A2 = fA2.data();
  const double* A3 = fA3.data();
  // In locals, so that the loop's stores cannot be taken to change them.
  const double Hs = fHs, foc = fFoc, X0 = fX0, Y0 = fY0, kx = fKx, ky = fKy, xc = fXc, yc = fYc;
  // Where D is 0 Suf_Foto gives no photo point; here k is infinite and the
  // position infinite or NaN, which every sampler refuses likewise.
  for (int32_t i = 0; i < N; ++i) {
    const double dZ = Z[i] - Hs;
    const double D = A3[i] + B3 + c3 * dZ;
    const double k = foc / D;
    const double xf = X0 - k * (A1[i] + B1 + c1 * dZ);
    const double yf = Y0 - k * (A2[i] + B2 + c2 * dZ);
    Pos[i].x = xf * kx + xc;
    Pos[i].y = -yf * ky + yc;
  }
}

}  // namespace

void ResampleOrthophoto(IRaster* Photo, const TPriv& Priv, ITransformedRaster* Relief, const TOrthoGrid& G,
                        IRaster* Out) {
  const int32_t cs = Photo->GetCellSize();
  const int32_t TW = Out->GetTileWidth(), TH = Out->GetTileHeight();
  if (G.U < 1 || G.V < 1 || TW < 1 || TH < 1) return;
  const int32_t across = TilesOf(G.U, TW), down = TilesOf(G.V, TH);
  TPhotoProjection project(Priv, G);
  TPatchHeights heights(Relief, G.Hm);
  const int32_t pw = std::min(kPatchWidth, TW), ph = std::min(kPatchHeight, TH);
  std::vector<double> X(static_cast<size_t>(pw)), Y(static_cast<size_t>(ph)), Z(static_cast<size_t>(pw) * size_t(ph));
  std::vector<base::VERTEX> pos(static_cast<size_t>(pw) * size_t(ph));
  std::vector<uint8_t> buf;
  TSourceBlock block;
  const bool fast = cs == 1 && G.Interpolate;
  for (int32_t t = 0; t < down; ++t) {
    for (int32_t u = 0; u < across; ++u) {
      ui::ProcessMessages();
      auto* tile = static_cast<uint8_t*>(Out->GetTile(u, t));
      if (tile != nullptr && project.Valid()) {
        const int32_t tc0 = u * TW, tr0 = t * TH;
        const int32_t cw = std::min(TW, G.U - tc0), ch = std::min(TH, G.V - tr0);
        // The tile's pages in one go rather than a fault each.
        sys::PrefaultMemory(tile, size_t(TW) * size_t(ch) * size_t(cs), true);
        for (int32_t pr = 0; pr < ch; pr += ph) {
          const int32_t rows = std::min(ph, ch - pr);
          for (int32_t j = 0; j < rows; ++j) Y[size_t(j)] = double(G.V - (tr0 + pr + j)) * G.S + G.Ymin;
          for (int32_t pc = 0; pc < cw; pc += pw) {
            const int32_t cols = std::min(pw, cw - pc);
            for (int32_t i = 0; i < cols; ++i) X[size_t(i)] = double(tc0 + pc + i) * G.S + G.Xmin;
            heights.Fill(X.data(), cols, Y.data(), rows, Z.data());
            project.Columns(X.data(), cols);
            for (int32_t j = 0; j < rows; ++j)
              project.Row(Y[size_t(j)], Z.data() + size_t(j) * size_t(cols), cols, pos.data() + size_t(j) * size_t(cols));
            if (!block.Read(Photo, pos.data(), size_t(cols) * size_t(rows), buf)) continue;
            for (int32_t j = 0; j < rows; ++j) {
              const base::VERTEX* p = pos.data() + size_t(j) * size_t(cols);
              uint8_t* dst = tile + (size_t(pr + j) * size_t(TW) + size_t(pc)) * size_t(cs);
              if (fast) {
                block.SampleRun8(p, cols, dst);
                continue;
              }
              for (int32_t i = 0; i < cols; ++i) {
                uint8_t* cell = dst + size_t(i) * size_t(cs);
                if (G.Interpolate)
                  block.Sample(p[i], nullptr, cell);
                else
                  block.Nearest(p[i], cell);
              }
            }
          }
        }
      }
      SetProgressPos(int32_t((int64_t(t) * across + u + 1) * 100 / (int64_t(across) * down)));
    }
  }
}
