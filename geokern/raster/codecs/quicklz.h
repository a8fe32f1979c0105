// Decoding of QuickLZ (version 1.5, level 3) blocks, the coding of the
// compressed tiles of raster files. The block comes from a file and is not
// trusted: every read is checked against the block and every write against
// the output, and a block that would pass either fails as a whole.
#pragma once
#include <cstddef>
#include <cstdint>

namespace raster {

// The sizes a block's header gives. headerSize is 9 or 3.
struct TQlzHeader {
  size_t headerSize = 0;
  size_t compressedSize = 0;  // the whole block, header included
  size_t decompressedSize = 0;
  bool compressed = false;
};

// Reads the header of the block of `size` bytes at `data`; false when the
// block is shorter than its header.
[[nodiscard]] bool QlzReadHeader(const uint8_t* data, size_t size, TQlzHeader& header);

// Decodes the block into out, which holds `capacity` bytes; returns the
// decoded length, or 0 when the block is damaged, its decoded size is 0 or
// larger than capacity, or its compressed size passes `size`.
size_t QlzDecompress(const uint8_t* data, size_t size, uint8_t* out, size_t capacity);

// How the decoding far from the block's ends copies matches: with byte
// shuffles where the processor has them (SSSE3), else with plain moves; or
// with plain moves whatever the processor. Both give the same bytes, and
// fail on the same blocks: the tests decode each way.
enum class TQlzCopies { Best, Plain };
size_t QlzDecompress(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, TQlzCopies copies);

}  // namespace raster
