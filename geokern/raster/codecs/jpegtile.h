// Decoding of the JPEG tiles of raster files through TurboJPEG: one image of
// exactly the tile's size, to red, green, blue cells.
#pragma once
#include <cstddef>
#include <cstdint>

namespace raster {

// The TurboJPEG flags of every tile decode: fast integer DCT, fast
// upsampling, SSE2.
int JpegTileFlags();

// Decodes the image of `size` bytes into out, width x height cells of 3
// bytes. The image's own size is read first: one of another size, a damaged
// image or a decoder that cannot be had fails, and out is not written past
// width x height x 3 bytes.
// Whether the image's head reads and names exactly width x height cells: a
// tile's memory is taken only for an image that can fill it.
[[nodiscard]] bool JpegTileSizeIs(const uint8_t* data, size_t size, int64_t width, int64_t height);
[[nodiscard]] bool DecodeJpegTile(const uint8_t* data, size_t size, int64_t width, int64_t height, uint8_t* out);

}  // namespace raster
