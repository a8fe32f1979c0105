// Drawing a raster window into a canvas at an integer zoom, and the window
// geometry: the covered part, pixels to map points and back.
#include "geokern/raster/view/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "geokern/support/templates.h"

namespace raster {

namespace {

constexpr int16_t kNoHeight = 9999;
constexpr float kNoValue = 9999.0f;
constexpr int32_t kTransformSpan = 2048;  // window pixels between the fitted points

// Right for a >= 0 and b > 0 only: 10 / 4 gives 2 + 1 = 3, but for a negative a the division
// already rounds up and the added 1 would overshoot.
int64_t CeilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0); }
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// With N known at compile time the memcpy can become a plain load and store, which matters in a
// loop run once per pixel.
template <int32_t N>
void CopySamples(uint8_t* out, const uint8_t* in, int64_t count, int64_t inStep) {
  for (int64_t k = 0; k < count; ++k) std::memcpy(out + k * N, in + k * inStep, N);
}

void CopySamples(uint8_t* out, const uint8_t* in, int64_t count, int64_t inStep, int32_t cellSize) {
  switch (cellSize) {
    case 1:
      for (int64_t k = 0; k < count; ++k) out[k] = in[k * inStep];
      return;
    case 2: return CopySamples<2>(out, in, count, inStep);
    case 3: return CopySamples<3>(out, in, count, inStep);
    case 4: return CopySamples<4>(out, in, count, inStep);
    default:
      for (int64_t k = 0; k < count; ++k) std::memcpy(out + k * cellSize, in + k * inStep, size_t(cellSize));
  }
}

template <class Grey>
void GreyRow(uint8_t* out, const uint8_t* in, int32_t width, int32_t cellSize, Grey grey) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t v = grey(in + int64_t(x) * cellSize);
    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
  }
}

}  // namespace

int64_t WindowBytes(int32_t width, int32_t height, int32_t cellSize) {
  if (width <= 0 || height <= 0 || cellSize <= 0) return -1;
  const int64_t bytes = int64_t(width) * height;  // below 2^62
  // Dividing the limit instead of multiplying the product keeps the test itself from overflowing.
  // A window of 30000 x 30000 cells of 4 bytes is refused: 900,000,000 is above 2147483647 / 4 =
  // 536870911.
  if (bytes > std::numeric_limits<int32_t>::max() / cellSize) return -1;
  return bytes * cellSize;
}

// Gives the buffer its "no data" content before a read, since the scaling functions leave pixels
// outside the image untouched. Cells of 4 bytes get 9999 only when the caller says they are
// floats; otherwise they are zeroed like the remaining sizes.
void PreFill(void* buffer, int64_t cells, int32_t cellSize, bool floats) {
  auto* p = static_cast<uint8_t*>(buffer);
  if (cellSize == 2) {
    std::fill_n(reinterpret_cast<int16_t*>(p), cells, kNoHeight);
  } else if (cellSize == 4 && floats) {
    for (int64_t k = 0; k < cells; ++k) std::memcpy(p + 4 * k, &kNoValue, 4);
  } else {
    std::memset(p, 0, size_t(cells * cellSize));
  }
}

// Zooms -1, 0 and 1 all mean one cell per pixel and go straight to GetPixelBlock.
bool ReadWindow(IRaster* raster, void* buffer, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                int32_t zoom) {
  if (zoom <= -2) return RasterDownScale(buffer, width, height, raster, rasterCol, rasterRow, zoom);
  if (zoom >= 2) return RasterUpScale(buffer, width, height, raster, rasterCol, rasterRow, zoom);
  return raster->GetPixelBlock(rasterCol, rasterRow, width, height, buffer);
}

void ColourRows(mt::TDibSection& dib, const uint8_t* cells, int32_t width, int32_t height, int32_t cellSize,
                IPalette* palette) {
  const int64_t rowBytes = int64_t(width) * cellSize;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* out = dib.Row(y);
    const uint8_t* in = cells + y * rowBytes;
    if (palette) {
      // What the palette does not convert shows the background, in a
      // bitmap used before as in a new one.
      const int32_t done = std::clamp(palette->ToRgb(out, in, cellSize, width), 0, width);
      if (done < width) std::memset(out + 3 * int64_t(done), mt::TDibSection::kBackground, size_t(width - done) * 3);
      continue;
    }
    switch (cellSize) {
      case 1: GreyRow(out, in, width, 1, [](const uint8_t* c) { return c[0]; }); break;
      case 2: GreyRow(out, in, width, 2, [](const uint8_t* c) { return c[0]; }); break;  // the low byte
      case 3:
        for (int32_t x = 0; x < width; ++x) {
          // The bitmap wants blue first, while the cell's third byte is taken as blue, so the
          // outer two bytes change places.
          out[3 * x] = in[3 * x + 2];
          out[3 * x + 1] = in[3 * x + 1];
          out[3 * x + 2] = in[3 * x];
        }
        break;
      case 4:
        GreyRow(out, in, width, 4, [](const uint8_t* c) {
          float f;
          std::memcpy(&f, c, 4);
          // Truncated to an integer; values no integer holds give grey 0.
          if (!(std::fabs(f) < 2147483648.0f)) return uint8_t(0);
          // Only the low 8 bits count, so greys repeat every 256: 300.7 becomes 300 and then 44,
          // and -1 becomes 255.
          return uint8_t(int64_t(f) & 0xFF);
        });
        break;
      default: break;
    }
  }
}

}  // namespace raster

using raster::CeilDiv;
using raster::CopySamples;
using raster::FloorDiv;

// Finds the part of a window that the image covers, in window pixels. With zoom 2, rasterCol 10,
// an image 100 wide and a window 300 wide, the image runs from c = -20 to right = 180, so x0 is 0
// and w is 180. The outputs are written only when the result is true.
GK_API bool VisibleRect2(int32_t imageWidth, int32_t imageHeight, int32_t rasterCol, int32_t rasterRow, int32_t zoom,
                         int32_t width, int32_t height, int32_t* x0, int32_t* y0, int32_t* w, int32_t* h) {
  if (!x0 || !y0 || !w || !h) return false;
  int64_t c, r, right, bottom;
  if (zoom >= 2) {
    c = -int64_t(rasterCol) * zoom;
    r = -int64_t(rasterRow) * zoom;
    right = int64_t(imageWidth) * zoom + c;
    bottom = int64_t(imageHeight) * zoom + r;
  } else {
    const int64_t m = zoom >= -1 ? 1 : -int64_t(zoom);
    // Rounded toward zero just as RasterDownScale rounds its origin, so the rectangle starts where
    // the samples do.
    c = -(rasterCol / m);
    r = -(rasterRow / m);
    right = c + imageWidth / m;
    bottom = r + imageHeight / m;
  }
  // An image that merely touches the window edge still passes, with a width or height of 0, so
  // callers must be ready for an empty rectangle.
  if (width < c || height < r || right < 0 || bottom < 0) return false;
  const int64_t left = std::max<int64_t>(c, 0), top = std::max<int64_t>(r, 0);
  *x0 = int32_t(left);
  *y0 = int32_t(top);
  *w = int32_t(std::min<int64_t>(width, right) - left);
  *h = int32_t(std::min<int64_t>(height, bottom) - top);
  return true;
}
GK_ALIAS(VisibleRect2)

GK_API bool VisibleRect(IRaster* raster, int32_t rasterCol, int32_t rasterRow, int32_t zoom, int32_t width,
                        int32_t height, int32_t* x0, int32_t* y0, int32_t* w, int32_t* h) {
  if (!raster) return false;
  return VisibleRect2(raster->GetImageWidth(), raster->GetImageHeight(), rasterCol, rasterRow, zoom, width, height, x0,
                      y0, w, h);
}
GK_ALIAS(VisibleRect)

GK_API bool RasterUpScale(void* buffer, int32_t width, int32_t height, IRaster* raster, int32_t rasterCol,
                          int32_t rasterRow, int32_t zoom) {
  if (!buffer || !raster || zoom == 0 || width <= 0 || height <= 0) return false;
  try {
    const int64_t z = zoom < 0 ? -int64_t(zoom) : zoom;
    const int32_t cs = raster->GetCellSize();
    if (cs <= 0) return false;
    // Rounded up so that a cell cut by the window edge is read too: 10 pixels at zoom 4 need 3
    // cells, the last one showing 2 pixels.
    const int32_t sw = int32_t(CeilDiv(width, z)), sh = int32_t(CeilDiv(height, z));
    std::vector<uint8_t> block(size_t(int64_t(sw) * sh * cs));
    if (!raster->GetPixelBlock(rasterCol, rasterRow, sw, sh, block.data())) return false;
    int32_t bx, by, bw, bh;
    // The block is read at one cell per pixel, hence zoom 1 here whatever the real zoom is. Having
    // nothing to show counts as success and leaves the buffer as it came.
    if (!VisibleRect(raster, rasterCol, rasterRow, 1, sw, sh, &bx, &by, &bw, &bh) || bw <= 0 || bh <= 0) return true;
    auto* out = static_cast<uint8_t*>(buffer);
    const int64_t outX = bx * z, runCells = std::min<int64_t>(int64_t(bw) * z, width - outX);
    if (runCells <= 0) return true;
    std::vector<uint8_t> run(size_t(runCells * cs));
    for (int32_t sy = by; sy < by + bh; ++sy) {
      const uint8_t* src = block.data() + (int64_t(sy) * sw + bx) * cs;
      // Each source row is widened once, every cell repeated z times, and the finished run is then
      // copied to the up to z output rows it covers.
      for (int64_t k = 0; k < runCells; ++k) std::memcpy(&run[size_t(k * cs)], src + (k / z) * cs, size_t(cs));
      for (int64_t oy = sy * z; oy < std::min<int64_t>((sy + 1) * z, height); ++oy)
        std::memcpy(out + (oy * width + outX) * cs, run.data(), run.size());
    }
    return true;
  } catch (...) {
    return false;
  }
}
GK_ALIAS(RasterUpScale)

GK_API bool RasterDownScale(void* buffer, int32_t width, int32_t height, IRaster* raster, int32_t rasterCol,
                            int32_t rasterRow, int32_t zoom) {
  if (!buffer || !raster || width <= 0 || height <= 0 || zoom == 0) return false;
  try {
    const int64_t m = zoom < 0 ? -int64_t(zoom) : zoom;
    // Samples are taken at whole multiples of m, so the window starts at the multiple next to
    // rasterCol toward zero: column 10 at zoom -4 gives a = 2, and the first sample is column 8.
    const int64_t a = rasterCol / m, b = rasterRow / m;
    const int64_t fw = raster->GetTileWidth(), fh = raster->GetTileHeight();
    const int32_t cs = raster->GetCellSize();
    if (fw <= 0 || fh <= 0 || cs <= 0) return false;
    const int64_t across = CeilDiv(raster->GetImageWidth(), fw), down = CeilDiv(raster->GetImageHeight(), fh);
    // The outputs [X0, X1) below limit whose samples (origin + X) * m fall
    // in [p, q), 0 <= p < q.
    auto outputs = [m](int64_t origin, int64_t p, int64_t q, int64_t limit, int64_t& X0, int64_t& X1) {
      // With m = 4, origin 2 and the tile of cells [256, 512), X0 = 64 - 2 = 62 and X1 = 127 + 1 -
      // 2 = 126: output 62 samples cell 256 and output 125 samples cell 508.
      X0 = std::max<int64_t>(CeilDiv(p, m) - origin, 0);
      X1 = std::min<int64_t>(FloorDiv(q - 1, m) + 1 - origin, limit);
      return X0 < X1;
    };
    int64_t X0, X1, Y0, Y1;
    // Clipping to the tile grid first keeps the tile indices below in range, even when the window
    // starts left of or above the image.
    if (!outputs(a, 0, across * fw, width, X0, X1) || !outputs(b, 0, down * fh, height, Y0, Y1)) return true;
    const int64_t tc0 = (a + X0) * m / fw, tc1 = (a + X1 - 1) * m / fw;
    const int64_t tr0 = (b + Y0) * m / fh, tr1 = (b + Y1 - 1) * m / fh;
    auto* out = static_cast<uint8_t*>(buffer);
    for (int64_t tr = tr0; tr <= tr1; ++tr) {
      int64_t y0, y1;
      if (!outputs(b, tr * fh, (tr + 1) * fh, height, y0, y1)) continue;
      for (int64_t tc = tc0; tc <= tc1; ++tc) {
        int64_t x0, x1;
        // When m is larger than a tile, some tiles hold no sample and are never fetched: with
        // tiles 256 wide and m = 1024 only tiles 0, 4, 8 and so on are read.
        if (!outputs(a, tc * fw, (tc + 1) * fw, width, x0, x1)) continue;
        const auto* tile = static_cast<const uint8_t*>(raster->GetTile(int32_t(tc), int32_t(tr)));
        // A tile that cannot be had leaves its pixels as the caller filled them, and the drawing
        // goes on.
        if (!tile) continue;
        for (int64_t Y = y0; Y < y1; ++Y) {
          // Position of the first sample inside this tile. The ranges from outputs keep the later
          // steps of m cells inside it as well, so CopySamples needs no bounds test.
          const int64_t ty = (b + Y) * m - tr * fh, tx = (a + x0) * m - tc * fw;
          CopySamples(out + (Y * width + x0) * cs, tile + (ty * fw + tx) * cs, x1 - x0, m * cs, cs);
        }
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}
GK_ALIAS(RasterDownScale)

GK_API bool Raster2Dc(gdi::Canvas* dc, int32_t x, int32_t y, int32_t width, int32_t height, IRaster* raster,
                      int32_t rasterCol, int32_t rasterRow, int32_t zoom, IPalette* palette, uint32_t rop) {
  if (!dc || !raster || width <= 0 || height <= 0) return false;
  const int32_t cs = raster->GetCellSize();
  // ColourRows has its own colouring for cells of 1 to 4 bytes only; larger ones need a palette.
  if (cs <= 0 || (cs >= 5 && !palette)) return false;
  if (rasterCol >= raster->GetImageWidth() || rasterRow >= raster->GetImageHeight()) return false;
  const int64_t bytes = raster::WindowBytes(width, height, cs);
  support::TBuffer cells;
  if (bytes < 0 || !cells.Resize(size_t(bytes))) return false;
  // Must come before the read, which may fill just part of the window; the palette would otherwise
  // be given uninitialised cells.
  raster::PreFill(cells.Data(), int64_t(width) * height, cs, true);
  if (!raster::ReadWindow(raster, cells.Data(), width, height, rasterCol, rasterRow, zoom)) return false;
  mt::TDibSection dib(width, height, dc);
  raster::ColourRows(dib, static_cast<const uint8_t*>(cells.Data()), width, height, cs, palette);
  int32_t x0, y0, w, h;
  if (!VisibleRect2(raster->GetImageWidth(), raster->GetImageHeight(), rasterCol, rasterRow, zoom, width, height, &x0,
                    &y0, &w, &h))
    return false;
  // Only the covered rectangle is copied, at the same offset in source and target, so the target
  // keeps its own content beside the image.
  return dc->BitBlt(x + x0, y + y0, w, h, dib.Dc(), x0, y0, rop);
}
GK_ALIAS(Raster2Dc)

GK_API bool RasterWindow2Map(base::VERTEX* out, int32_t x, int32_t y, int32_t rasterCol, int32_t rasterRow,
                             int32_t zoom, ITransform* transform) {
  if (!out || !transform || zoom == 0) return false;
  base::VERTEX p;
  if (zoom > 0) {
    // The integer division gives all pixels of one enlarged cell the same point: at zoom 4, x = 4
    // to 7 map to rasterCol + 1.
    p.x = double(int64_t(rasterCol) + x / zoom);
    p.y = double(int64_t(rasterRow) + y / zoom);
  } else {
    // Zoom is negative here, so subtracting moves right: x = 3 at zoom -4 gives rasterCol + 12.
    p.x = double(int64_t(rasterCol) - int64_t(x) * zoom);
    p.y = double(int64_t(rasterRow) - int64_t(y) * zoom);
  }
  return transform->Forward(out, &p, 1);
}
GK_ALIAS(RasterWindow2Map)

GK_API ITransform* CreateMap2RasterWindowAffineTransform(ITransform* transform, int32_t rasterCol, int32_t rasterRow,
                                                         int32_t zoom) {
  if (!transform || zoom == 0) return nullptr;
  int32_t e = 0, d = raster::kTransformSpan;
  if (zoom > 1) {
    e = zoom / 2;
    // Puts the far points in the middle of an enlarged cell, as e does the near ones, because
    // RasterWindow2Map answers per cell. At zoom 4, e = 2 lies in cell 0 and d = 4 * 512 - 2 =
    // 2046 in cell 511.
    d = zoom * (raster::kTransformSpan / zoom) - zoom / 2;
  }
  // The corners of a square, well spread in both directions, so that the fit is not singular
  // merely from the choice of points.
  const base::VERTEX window[4] = {
      {double(e), double(e)}, {double(e), double(d)}, {double(d), double(d)}, {double(d), double(e)}};
  base::VERTEX map[4];
  for (int k = 0; k < 4; ++k)
    if (!RasterWindow2Map(&map[k], int32_t(window[k].x), int32_t(window[k].y), rasterCol, rasterRow, zoom, transform))
      return nullptr;
  // The window points come first, as the positions to reach, and the map points second, which
  // makes the result lead from map to window. It is fitted from these four pairs, so for a
  // transform that is not affine it is an approximation.
  return CreateAffineTransform(window, map, 4);
}
GK_ALIAS(CreateMap2RasterWindowAffineTransform)
