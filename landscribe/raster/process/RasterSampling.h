// Bilinear values of a raster at fractional pixel positions, one routine per
// kind of cell and per source: an open raster (positions counted from 0, as
// the library counts pixels) or a block of cells read into memory (positions
// counted from 1). Resizing, levelling, reprojection and the orthophoto
// sample through them.
//
// Every routine first sets its outputs to 0 and returns whether the value is
// usable. A position is accepted from the first to the last pixel in both
// directions; past the last column or row the edge pixels stand in for the
// missing neighbours, so no read leaves the raster or the block.
//
// The 1-byte and 16-bit routines compute in double precision; the palette
// and RGB routines weight and sum the channels in single precision. Results
// are rounded halves to even.
#pragma once
#include <cstdint>

class IRaster;
class IPaletteEx;

// 1-byte grey values.
[[nodiscard]] bool GetRasterValInterp8(IRaster* Raster, double X, double Y, uint8_t& Value);
[[nodiscard]] bool GetBufValInterp8(const uint8_t* Buf, int32_t Width, int32_t Height, double X, double Y, uint8_t& Value);

// 1-byte palette indices: the four colours are interpolated and the
// palette's nearest entry to the result is the value (0 for an empty
// palette).
[[nodiscard]] bool GetRasterPalInterp(IRaster* Raster, IPaletteEx* Palette, double X, double Y, uint8_t& Index);
[[nodiscard]] bool GetBufPalInterp(const uint8_t* Buf, int32_t Width, int32_t Height, IPaletteEx* Palette, double X, double Y,
                     uint8_t& Index);

// Signed 16-bit heights. Four ocean cells give the ocean value; any
// undefined cell gives the nearest pixel (the raster routine) or the cell at
// the truncated position (the buffer routine) unchanged; otherwise ocean
// cells count as 0.
[[nodiscard]] bool GetRasterValInterp16(IRaster* Raster, double X, double Y, int16_t Ocean, int16_t Undef, int16_t& Value);
[[nodiscard]] bool GetBufValInterp16(const uint8_t* Buf, int32_t Width, int32_t Height, double X, double Y, int16_t Ocean,
                       int16_t Undef, int16_t& Value);

// 3-byte cells, each byte interpolated in the order it is stored.
[[nodiscard]] bool GetRasterRGBInterp(IRaster* Raster, double X, double Y, uint8_t& B1, uint8_t& B2, uint8_t& B3);
[[nodiscard]] bool GetBufRGBInterp(const uint8_t* Buf, int32_t Width, int32_t Height, double X, double Y, uint8_t& B1, uint8_t& B2,
                     uint8_t& B3);
