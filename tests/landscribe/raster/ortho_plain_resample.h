// The orthophoto's resampling as it was before its speed work, one cell at a
// time through the public routines: each cell's height from ReliefHeight,
// its photo point from Suf_Foto, the photo block of the whole tile. Kept
// here only to hold the faster routine to it.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/raster/georef/OrientUnit.h"
#include "landscribe/raster/reproject/Orthophoto.h"
#include "landscribe/raster/reproject/SourceBlock.h"

namespace rtest {

inline void PlainResampleOrthophoto(IRaster* Photo, const TPriv& Priv, ITransformedRaster* Relief,
                                    const TOrthoGrid& G, IRaster* Out) {
  const int32_t cs = Photo->GetCellSize();
  const int32_t TW = Out->GetTileWidth(), TH = Out->GetTileHeight();
  const int32_t across = (G.U - 1) / TW + 1, down = (G.V - 1) / TH + 1;
  const double kx = G.XRes / 25.4, ky = G.YRes / 25.4;
  std::vector<base::VERTEX> pos(size_t(TW) * size_t(TH));
  std::vector<uint8_t> buf;
  TSourceBlock block;
  for (int32_t t = 0; t < down; ++t)
    for (int32_t u = 0; u < across; ++u) {
      auto* tile = static_cast<uint8_t*>(Out->GetTile(u, t));
      if (tile == nullptr) continue;
      const int32_t c0 = u * TW, r0 = t * TH;
      const int32_t cw = std::min(TW, G.U - c0), ch = std::min(TH, G.V - r0);
      for (int32_t r = 0; r < ch; ++r) {
        const double Y = double(G.V - (r0 + r)) * G.S + G.Ymin;
        for (int32_t c = 0; c < cw; ++c) {
          const double X = double(c0 + c) * G.S + G.Xmin;
          double z = G.Hm, xf = 0, yf = 0;
          // Where the relief has no height, z keeps the mean height: no fault.
          if (Relief != nullptr) (void)ReliefHeight(Relief, X, Y, z);  // see above
          base::VERTEX& p = pos[size_t(r) * size_t(cw) + size_t(c)];
          if (Priv.Suf_Foto(X, Y, z, xf, yf))
            p = base::VERTEX{xf * kx + G.xCenter, -yf * ky + G.yCenter};
          else
            p = base::VERTEX{std::nan(""), std::nan("")};
        }
      }
      if (!block.Read(Photo, pos.data(), size_t(cw) * size_t(ch), buf)) continue;
      for (int32_t r = 0; r < ch; ++r)
        for (int32_t c = 0; c < cw; ++c) {
          uint8_t* cell = tile + (size_t(r) * size_t(TW) + size_t(c)) * size_t(cs);
          const base::VERTEX& p = pos[size_t(r) * size_t(cw) + size_t(c)];
          if (G.Interpolate)
            block.Sample(p, nullptr, cell);
          else
            block.Nearest(p, cell);
        }
    }
}

}  // namespace rtest
