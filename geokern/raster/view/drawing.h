// What drawing a raster window and a raster view share: the size of a
// window's cell buffer, its pre-fill, reading the cells at a zoom and
// colouring them into the bitmap.
#pragma once
#include <cstdint>

#include "geokern/api/raster.h"
#include "geokern/raster/view/dibsection.h"

namespace raster {

// Bytes of a buffer of width x height cells, or -1 when that passes what
// one window may hold (every size of the interface is an int32).
int64_t WindowBytes(int32_t width, int32_t height, int32_t cellSize);
// 9999 in 2-byte cells, 9999.0 in 4-byte cells when floats is set, zero
// bytes otherwise.
void PreFill(void* buffer, int64_t cells, int32_t cellSize, bool floats);
// The window's cells at zoom: reduced tile by tile, read as one block, or
// magnified in memory.
[[nodiscard]] bool ReadWindow(IRaster* raster, void* buffer, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                int32_t zoom);
// Every buffer row into its bitmap row, through the palette or by the fixed
// rule of the cell size.
void ColourRows(mt::TDibSection& dib, const uint8_t* cells, int32_t width, int32_t height, int32_t cellSize,
                IPalette* palette);

}  // namespace raster
