// Run-length coding of cell arrays: runs of a little-endian uint16 repeat
// count (1 .. 65535) followed by one cell. Coding gives up (0) as soon as the
// runs would not be shorter than the cells, so the destination needs no more
// room than the source. Decoding is on the drawing path of coded rows: the
// common 2-byte heights are expanded eight bytes at a time.
#include <cstring>

#include "geokern/api/raster.h"

namespace {

constexpr int64_t kMaxRun = 65535;
constexpr int64_t kCountBytes = 2;

// count copies of the cellSize bytes at cell, from out on.
inline void FillRun(uint8_t* out, const uint8_t* cell, int64_t count, int32_t cellSize) {
  if (count == 0) return;
  if (cellSize == 2) {
    uint16_t v;
    std::memcpy(&v, cell, 2);
    const uint64_t four = v * 0x0001000100010001ull;
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) std::memcpy(out + 2 * i, &four, 8);
    for (; i < count; ++i) std::memcpy(out + 2 * i, &v, 2);
  } else if (cellSize == 1) {
    std::memset(out, *cell, size_t(count));
  } else {
    // The first copy, then the filled part doubled until the run is full.
    const int64_t total = count * cellSize;
    std::memcpy(out, cell, size_t(cellSize));
    for (int64_t done = cellSize; done < total;) {
      const int64_t n = done < total - done ? done : total - done;
      std::memcpy(out + done, out, size_t(n));
      done += n;
    }
  }
}

// The number of cells from `first` on (at most kMaxRun and the cells left)
// equal to the first one.
inline int64_t RunLength(const uint8_t* first, int64_t cellsLeft, int32_t cellSize) {
  const int64_t limit = cellsLeft < kMaxRun ? cellsLeft : kMaxRun;
  int64_t n = 1;
  if (cellSize == 2) {
    uint16_t v, w;
    std::memcpy(&v, first, 2);
    for (; n < limit; ++n) {
      std::memcpy(&w, first + 2 * n, 2);
      if (w != v) break;
    }
  } else {
    while (n < limit && std::memcmp(first + n * cellSize, first, size_t(cellSize)) == 0) ++n;
  }
  return n;
}

}  // namespace

GK_API int32_t RleCompress(void* dst, const void* src, int32_t srcLen, int32_t cellSize) {
  // Cells cut off at the end, or none at all, do not shrink.
  if (!dst || !src || srcLen <= 0 || cellSize < 1 || srcLen % cellSize != 0) return 0;
  const auto* in = static_cast<const uint8_t*>(src);
  auto* out = static_cast<uint8_t*>(dst);
  const int64_t runBytes = kCountBytes + cellSize;
  int64_t at = 0, written = 0;
  while (at < srcLen) {
    if (written >= srcLen) return 0;
    const int64_t n = RunLength(in + at, (srcLen - at) / cellSize, cellSize);
    if (written + runBytes > srcLen) return 0;
    const uint16_t count = uint16_t(n);
    std::memcpy(out + written, &count, kCountBytes);
    std::memcpy(out + written + kCountBytes, in + at, size_t(cellSize));
    written += runBytes;
    at += n * cellSize;
  }
  return written < srcLen ? int32_t(written) : 0;
}
GK_ALIAS(RleCompress)

GK_API bool RleDecompress(void* dst, int32_t dstLen, const void* src, int32_t srcLen, int32_t cellSize) {
  if (dstLen < 0 || srcLen < 0 || cellSize < 1) return false;
  if (dstLen == 0) return true;  // nothing to produce
  if (!dst || !src) return false;
  const auto* in = static_cast<const uint8_t*>(src);
  auto* out = static_cast<uint8_t*>(dst);
  const int64_t runBytes = kCountBytes + cellSize;
  int64_t at = 0, made = 0;
  while (at < srcLen && made < dstLen) {
    // A run cut off by the end of the source, or one that would pass the
    // end of the destination, ends the decoding as a failure.
    if (srcLen - at < runBytes) return false;
    uint16_t count;
    std::memcpy(&count, in + at, kCountBytes);
    const int64_t bytes = int64_t(count) * cellSize;
    if (bytes > dstLen - made) return false;
    FillRun(out + made, in + at + kCountBytes, count, cellSize);
    made += bytes;
    at += runBytes;
  }
  return made == dstLen;
}
GK_ALIAS(RleDecompress)
