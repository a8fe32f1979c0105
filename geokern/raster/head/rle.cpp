// Run-length coding of cell arrays: runs of a little-endian uint16 repeat
// count (1 .. 65535) followed by one cell. Coding gives up (0) as soon as the
// runs would not be shorter than the cells, so the destination needs no more
// room than the source. Decoding is on the drawing path of coded rows: the
// common 1- and 2-byte cells have loops of their own.
#include <cstring>

#include "geokern/api/raster.h"

namespace {

constexpr int64_t kMaxRun = 65535;
constexpr int64_t kCountBytes = 2;

// Expands whole runs of kCell-byte cells (kCell 0: cellSize bytes) until
// dstLen bytes are made or the whole runs end. True when exactly dstLen bytes
// were made; a run that would pass dstLen stops it as a failure, and so does
// a run cut off by the end of the source while bytes are still missing.
template <int32_t kCell>
[[nodiscard]] bool ExpandRuns(uint8_t* out, int64_t dstLen, const uint8_t* in, int64_t srcLen, int32_t cellSize) {
  const int64_t cell = kCell ? kCell : cellSize;
  const int64_t runBytes = kCountBytes + cell;
  const uint8_t* const end = in + srcLen / runBytes * runBytes;
  int64_t made = 0;
  for (const uint8_t* run = in; run != end && made < dstLen; run += runBytes) {
    uint16_t count;
    std::memcpy(&count, run, kCountBytes);
    const int64_t bytes = int64_t(count) * cell;
    if (bytes > dstLen - made) return false;
    uint8_t* o = out + made;
    if constexpr (kCell == 2) {
      uint16_t v;
      std::memcpy(&v, run + kCountBytes, 2);
      if (count <= 4 && dstLen - made >= 8) {
        // Short runs, the most common on land: four cells at once. The cells
        // past the run lie inside dst and are written again by the runs after it.
        const uint64_t four = v * 0x0001000100010001ull;
        std::memcpy(o, &four, 8);
      } else {
        for (int64_t k = 0; k < count; ++k) std::memcpy(o + 2 * k, &v, 2);
      }
    } else if constexpr (kCell == 1) {
      std::memset(o, run[kCountBytes], size_t(count));
    } else if (count > 0) {
      // The first copy, then the filled part doubled until the run is full.
      std::memcpy(o, run + kCountBytes, size_t(cell));
      for (int64_t done = cell; done < bytes;) {
        const int64_t n = done < bytes - done ? done : bytes - done;
        std::memcpy(o + done, o, size_t(n));
        done += n;
      }
    }
    made += bytes;
  }
  return made == dstLen;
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
  switch (cellSize) {
    case 1: return ExpandRuns<1>(out, dstLen, in, srcLen, 1);
    case 2: return ExpandRuns<2>(out, dstLen, in, srcLen, 2);
    default: return ExpandRuns<0>(out, dstLen, in, srcLen, cellSize);
  }
}
GK_ALIAS(RleDecompress)
