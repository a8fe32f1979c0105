// The fill tool of the map window's raster page: the 4-connected area of
// equal height around one pixel of a 2-byte raster takes a new value, in
// place, in the raster's file.
//
// The raster is not read whole: a band of whole rows (one tile row, at most
// 100,000,000 bytes) is held, seeds whose row and both neighbours lie in the
// band are taken first, and the band moves only when none is left; each
// move writes back just the rectangle of changed band pixels.
#pragma once
#include <cstdint>

class IRaster;

inline constexpr const char* kFillNoRowsText = "Не хватает памяти для 5 строк";
inline constexpr const char* kFillNoBandText = "Не хватает памяти для вых. буфера: ";
inline constexpr const char* kFillCantReadText = "Не могу прочитать растр";
inline constexpr const char* kFillCantWriteText = "Не могу записать растр";

// The most bytes of the band of rows the fill holds.
constexpr int64_t kFillMaxBandBytes = 100000000;
// Fewer rows leave no room for a seed row and its two neighbours inside the
// band's inner part.
constexpr int32_t kFillMinBandRows = 5;

// Fills the area of pixel (Col, Row), counted from 0, with Value. Nothing
// happens (false) unless the raster has 2 bytes a pixel, Value fits 16 bits,
// the pixel lies inside and holds another value than Value; a band that
// cannot be had is reported and changes nothing. A fill started while
// another raster command runs (the fill lets window messages through) is
// refused. True when the area was filled.
[[nodiscard]] bool FloodFillRaster(int32_t Col, int32_t Row, IRaster* Raster, int32_t Value);

// The number of rows of the fill's band for a raster W pixels wide in tiles
// TileHeight rows high (before it is cut to the image's height).
int64_t FloodFillBandRows(int64_t W, int64_t TileHeight);
